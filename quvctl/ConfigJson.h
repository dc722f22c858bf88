#pragma once

#include "terrava/core/ConfigImage.h"
#include "terrava/core/ImageCodec.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <vector>

namespace quvctl {

// The configuration as JSON: an object with "Format" and "Version" and one member per
// window field, named as the field, in the window's terms (read-back texts; an empty
// group address is ""; check boxes as true or false).
QByteArray configurationToJson(const terrava::ConfigImage &image);

// The members of that JSON form after "Format" and "Version", in its order: each field's
// name and value (a bool for a check box, else its text; "" for an empty group address).
struct ExportedField {
    QString name;
    QJsonValue value;
};
std::vector<ExportedField> exportedFields(const terrava::ConfigImage &image);

// The window's values from such a JSON text, before the fields fit them. A file Failure
// that lists every missing, unknown or mistyped member.
terrava::WindowValues windowValuesFromJson(const QByteArray &json);

// The image the window writes for these texts: each fitted into its field and read back,
// then encoded with the encoder's rules. A file Failure with the encoder's conversion
// error and every field whose text does not convert.
terrava::ConfigImage encodeFieldTexts(const terrava::WindowValues &values);

// Where the image stores a number other than the file's text says, as the window would
// store it (a volume in steps of two, a level or pause above 255 as 255): a line for each
// such field, "Ch1Vol wird als 41 gespeichert, nicht als 40 (...)", in the table's order.
QStringList storedNumberNotes(const terrava::WindowValues &given, const terrava::ConfigImage &image);

} // namespace quvctl
