#pragma once

#include "terrava/core/ConfigFields.h"
#include "terrava/core/ConfigImage.h"
#include "terrava/core/ImageOffsets.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quvctl {

using terrava::describeOffsets;
using terrava::differingOffsets;
using terrava::imageFieldAt;

// The fields the window shows differently after opening each image, in the table's order.
std::vector<const terrava::ConfigField *> differingFields(const terrava::ConfigImage &a, const terrava::ConfigImage &b);

// What differs between two configurations as the window shows them after opening each: a
// line "Caption: text of a → text of b" for each field, in the table's order, then one line
// naming the bytes that differ without changing a field (the multicast address, bytes the
// window does not keep). Empty when the images are equal byte for byte.
QStringList configurationDifferences(const terrava::ConfigImage &a, const terrava::ConfigImage &b);

} // namespace quvctl
