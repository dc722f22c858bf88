#pragma once

#include "devicelink/jobs/DeviceAddress.h"

#include <QString>

namespace quvctl {

using devicelink::DeviceAddress;

// Reads a unit's address given on the command line: a dotted quad with decimal groups
// from 0 to 255, leading zeros allowed and never octal. Raises a usage Failure for
// anything else.
DeviceAddress parseDeviceAddress(const QString &text);

} // namespace quvctl
