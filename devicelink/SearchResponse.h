#pragma once

#include "devicelink/UnitIdentity.h"

#include <QHostAddress>
#include <QString>

namespace devicelink {

class ReceiveBuffer;

// One answer to a search: the unit's identity (who sent it, the address the device states
// (bytes 20 to 23), its two texts (from 24 and from 69, each to its zero byte); the
// discovery adds the adapter and the hardware address) and the interface it came in on.
struct SearchResponse : UnitIdentity {
    int interfaceIndex = 0; // the interface it came in on; 0 when not known

    // Reads a search response from the received bytes (the keyword is checked by the caller).
    static SearchResponse read(const ReceiveBuffer &buffer, const QHostAddress &sender, int interfaceIndex = 0);

    // The device-list line: the stated address, the first text, one blank, the second text.
    QString line() const;
};

} // namespace devicelink
