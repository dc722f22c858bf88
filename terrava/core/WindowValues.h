#pragma once

#include "terrava/core/ConfigImage.h"

#include <QString>
#include <array>

namespace terrava {

// Everything of the configuration window that goes into a ConfigImage: the check boxes and
// the field texts as the fields read them back (masked fields) or hold them (device name).
struct WindowValues {
    bool dhcp = false;
    QString ipAddress;   // IP_Address, IPv4 field
    QString subnet;      // Subnet, IPv4 field
    QString gateway;     // Gateway, IPv4 field
    QString knxAddr;     // KNXAddr, individual-address field
    QString deviceName;  // DeviceName, plain text
    QString release;     // Release, number field (switching pause in seconds)
    std::array<bool, 4> autoMode{};    // Ch1Auto .. Ch4Auto
    std::array<bool, 4> prioMaster{};  // Ch1Prio .. Ch4Prio
    std::array<QString, 4> volume;     // Ch1Vol .. Ch4Vol, number fields
    std::array<QString, 5> level;      // Ch1Lev .. Ch4Lev, ChMLev, number fields
    std::array<QString, ConfigImage::kGroupSlots> groups;  // group-address fields in slot order

    bool operator==(const WindowValues &other) const;
    bool operator!=(const WindowValues &other) const { return !(*this == other); }
};

} // namespace terrava
