#pragma once

#include "terrava/core/ImageCodec.h"

#include <QString>
#include <functional>

namespace terrava {

// A unit's configuration as a printed page shows it, in the window's captions and with the
// texts its fields show: the device name as the heading, the network block (address fields
// marked as hidden while DHCP is ticked), the switching pause, the channels' flags, volumes
// and levels as a table of setting × channel, and the group addresses as a table of object
// × channel, an empty address as an empty cell. The terrava window prints it and quvctl's
// commissioning report puts one on a page per unit.
struct ConfigPage {
    // A line beside a filled group address (e.g. its name from a project file); empty for none.
    std::function<QString(const QString &groupAddress)> groupNote;

    // The page as HTML for QTextDocument (and any browser): no <html> frame, headings from <h2>.
    // The texts are those the window shows after opening the image (addresses as "01.2.003").
    QString html(const ConfigImage &image) const;
};

// "ja" / "nein" for a check box.
QString yesNo(bool ticked);

} // namespace terrava
