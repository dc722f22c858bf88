#pragma once

#include "terrava/core/ConfigImage.h"

#include <QString>

namespace quvctl {

// The window's fields as the configuration window would show them after opening the
// image, as the show command prints them: the network block a line a field, then the
// channel grid as the window lays it out. Captions as the window's, check boxes as [x] or
// [ ], masked fields with blanks as "_".
QString showConfiguration(const terrava::ConfigImage &image);

} // namespace quvctl
