#pragma once

#include <QHostAddress>
#include <QString>

namespace devicelink {

// A unit's address as a job addresses it. Datagrams go to, and replies are taken from,
// the address; the text is its form in the device list ("192.168.001.250"), as the
// windows and quvctl name the unit.
struct DeviceAddress {
    QHostAddress address;
    QString text; // three digits per group

    // An IPv4 address as a unit states it (a search answer, a manifest, a command line).
    static DeviceAddress fromAddress(const QHostAddress &address);
};

} // namespace devicelink
