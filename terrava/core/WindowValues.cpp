#include "terrava/core/WindowValues.h"

namespace terrava {

bool WindowValues::operator==(const WindowValues &o) const
{
    // Texts are compared character by character, so a decoded address and the same address with a
    // field's blanks are different until throughFields has fitted both.
    return dhcp == o.dhcp && ipAddress == o.ipAddress && subnet == o.subnet && gateway == o.gateway
        && knxAddr == o.knxAddr && deviceName == o.deviceName && release == o.release && autoMode == o.autoMode
        && prioMaster == o.prioMaster && volume == o.volume && level == o.level && groups == o.groups;
}

} // namespace terrava
