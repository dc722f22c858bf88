#pragma once

#include <QIcon>
#include <QWidget>

namespace terrava {

// The small pictures on the window's buttons: the arrows of Upload and Download and the
// tick and cross of the IP question. Drawn here rather than taken from the style, whose
// icons go through the desktop's icon theme: looking that up at start cost the window
// about a quarter of its start-up work, for four pictures.
enum class Glyph { ArrowUp, ArrowDown, Yes, No };

// The glyph at any size, drawn for the pixel ratio of the screen that shows it, so that
// it stays sharp on a screen scaled to 125 or 150 %.
QIcon glyphIcon(Glyph glyph);

// The device area's picture, a drawing of the four-channel amplifier. It paints itself,
// at the resolution of the screen it is on.
class DevicePicture : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace terrava
