#pragma once

#include <QJsonObject>
#include <QString>

namespace quvsim {

class SimDevice;

// The device's state as JSON: identity, channels and counters.
QJsonObject stateJson(const SimDevice &device);

// Writes one device's state below dir, in a folder named after its address:
//   config.bin    the current 218-byte configuration image
//   firmware.bin  the payload of the last complete firmware transfer (once there is one)
//   state.json    stateJson()
// Each file is replaced whole, so a reader never sees half of it. False on a write error.
bool writeDeviceState(const QString &dir, const SimDevice &device, QString *error = nullptr);

} // namespace quvsim
