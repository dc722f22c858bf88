#pragma once

#include "terrava/core/ConfigFields.h"
#include "terrava/core/ConfigImage.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quvctl {

// The window field an image byte belongs to ("Gateway", "Ch2Vol", "Ch3Sw4", ...); empty
// for the bytes of no field.
QString imageFieldAt(int offset);
QList<int> differingOffsets(const terrava::ConfigImage &a, const terrava::ConfigImage &b);
// "DeviceName (Offset 20-23), Ch1Sw1 (Offset 81)"; the bytes of no field as
// "Offset 13-16 (kein Feld; das Fenster schreibt dort immer 224.0.23.12)".
QString describeOffsets(const QList<int> &offsets);

// The fields the window shows differently after opening each image, in the table's order.
std::vector<const terrava::ConfigField *> differingFields(const terrava::ConfigImage &a, const terrava::ConfigImage &b);

// What differs between two configurations as the window shows them after opening each: a
// line "Caption: text of a → text of b" for each field, in the table's order, then one line
// naming the bytes that differ without changing a field (the multicast address, bytes the
// window does not keep). Empty when the images are equal byte for byte.
QStringList configurationDifferences(const terrava::ConfigImage &a, const terrava::ConfigImage &b);

} // namespace quvctl
