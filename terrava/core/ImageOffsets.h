#pragma once

#include "terrava/core/ConfigImage.h"

#include <QList>
#include <QString>

namespace terrava {

// The window field an image byte belongs to ("Gateway", "Ch2Vol", "Ch3Sw4", ...); empty
// for the bytes of no field.
QString imageFieldAt(int offset);
// The offsets at which two images differ, in order.
QList<int> differingOffsets(const ConfigImage &a, const ConfigImage &b);
// "DeviceName (Offset 20-23), Ch1Sw1 (Offset 81)"; the bytes of no field as
// "Offset 13-16 (kein Feld; das Fenster schreibt dort immer 224.0.23.12)".
QString describeOffsets(const QList<int> &offsets);

} // namespace terrava
