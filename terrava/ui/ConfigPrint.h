#pragma once

#include "terrava/core/ImageCodec.h"

class QWidget;

namespace quv {
class Dialogs;
}

namespace terrava {

// Prints the window's configuration as the page a commissioning report gives each unit,
// through the dialogs' preview and print dialog; the footer names the device, the day and
// the program's version. False when nothing was printed.
bool printConfiguration(quv::Dialogs &dialogs, QWidget *parent, const ConfigImage &image);

} // namespace terrava
