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
    // What stands beside a filled group address (e.g. its name and type in a project
    // file); a marked note is one the reader must not miss (the address is unknown there).
    struct Note {
        QString text; // "" for none
        bool marked = false;
    };
    // Asked for each filled group-address field: its slot and the address it shows.
    std::function<Note(int slot, GroupAddress address)> groupNote;

    // The page as HTML for QTextDocument (and any browser): no <html> frame, headings from <h2>.
    // The texts are those the window shows after opening the image (addresses as "01.2.003").
    QString html(const ConfigImage &image) const;
};

// "ja" / "nein" for a check box.
QString yesNo(bool ticked);

} // namespace terrava
