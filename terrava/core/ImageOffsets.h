#pragma once

#include "terrava/core/ConfigImage.h"

#include <QList>
#include <QString>

namespace terrava {

// The window field an image byte belongs to ("Gateway", "Ch2Vol", "Ch3Sw4", ...).
QString imageFieldAt(int offset);
// The offsets at which two images differ, in order.
QList<int> differingOffsets(const ConfigImage &a, const ConfigImage &b);
// "DeviceName (Offset 20-23), Ch1Sw1 (Offset 81)".
QString describeOffsets(const QList<int> &offsets);

} // namespace terrava
