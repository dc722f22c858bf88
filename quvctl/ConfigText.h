#pragma once

#include "terrava/core/ConfigImage.h"
#include "terrava/core/WindowValues.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quvctl {

// The window's fields as the configuration window would show them after opening the
// image: captions, check boxes as [x] or [ ], masked fields with blanks as "_".
QString showConfiguration(const terrava::ConfigImage &image);

// The image the window writes after opening this one: decoded into the fields, read back
// and encoded. Equal to the image for every file the window wrote itself.
terrava::ConfigImage windowImage(const terrava::ConfigImage &image);

// The window field an image byte belongs to ("Gateway", "Ch2Vol", "Ch3Sw4", ...).
QString imageFieldAt(int offset);
QList<int> differingOffsets(const terrava::ConfigImage &a, const terrava::ConfigImage &b);
// "DeviceName (Offset 20-23), Ch1Sw1 (Offset 81)".
QString describeOffsets(const QList<int> &offsets);

// What differs between two configurations as the window shows them after opening each: a
// line "Caption: text of a → text of b" for each field, in the table's order, then one line
// naming the bytes that differ without changing a field (the multicast address, bytes the
// window does not keep). Empty when the images are equal byte for byte.
QStringList configurationDifferences(const terrava::ConfigImage &a, const terrava::ConfigImage &b);

// The configuration as JSON: an object with "Format" and "Version" and one member per
// window field, named as the field, in the window's terms (read-back texts; an empty
// group address is ""; check boxes as true or false).
QByteArray configurationToJson(const terrava::ConfigImage &image);

// The window's values from such a JSON text, before the fields fit them. A file Failure
// that lists every missing, unknown or mistyped member.
terrava::WindowValues windowValuesFromJson(const QByteArray &json);

// The image the window writes for these texts: each fitted into its field and read back,
// then encoded with the encoder's rules. A file Failure with the encoder's conversion
// error and every field whose text does not convert.
terrava::ConfigImage encodeFieldTexts(const terrava::WindowValues &values);

} // namespace quvctl
