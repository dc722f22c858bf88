#pragma once

#include <QIcon>

namespace terrava {

// The small pictures on the window's buttons: the arrows of Upload and Download and the
// tick and cross of the IP question. Drawn here rather than taken from the style, whose
// icons go through the desktop's icon theme: looking that up at start cost the window
// about a quarter of its start-up work, for four pictures.
enum class Glyph { ArrowUp, ArrowDown, Yes, No };

// The glyph at 16 and 32 pixels (the buttons ask for either).
QIcon glyphIcon(Glyph glyph);

} // namespace terrava
