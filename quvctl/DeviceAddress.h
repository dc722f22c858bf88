#pragma once

#include "terrava/core/ConfigImage.h"

#include <QHostAddress>
#include <QString>

namespace quvctl {

// A device given on the command line. Datagrams go to, and replies are taken from, its
// address text in the device list's form ("192.168.001.250"), as in the windows.
struct DeviceAddress {
    QHostAddress address;
    terrava::IpOctets octets{};
    QString text; // three digits per group

    static DeviceAddress fromOctets(const terrava::IpOctets &octets);
    // An IPv4 address as a unit states it (a search answer, a manifest).
    static DeviceAddress fromAddress(const QHostAddress &address);
};

// Reads a dotted quad with decimal groups from 0 to 255, leading zeros allowed and never
// octal. Raises a usage Failure for anything else.
DeviceAddress parseDeviceAddress(const QString &text);

} // namespace quvctl
