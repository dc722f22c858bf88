#include "quvctl/ConfigJson.h"

#include "quvctl/Failure.h"
#include "terrava/core/AddressCodecs.h"
#include "terrava/core/ConfigFields.h"
#include "terrava/core/ImageCodec.h"
#include "terrava/core/FieldMask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace quvctl {

using terrava::ConfigField;
using terrava::ConfigImage;
using terrava::FieldKind;
using terrava::WindowValues;

namespace {

const QString kFormatKey = QStringLiteral("Format");
const QString kFormat = QStringLiteral("Quv4-Konfig");
const QString kVersionKey = QStringLiteral("Version");
constexpr int kVersion = 1;

bool hasDigit(const QString &text)
{
    for (const QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

std::vector<ExportedField> exportedFields(const ConfigImage &image)
{
    const WindowValues v = terrava::throughFields(terrava::decodeImage(image));
    std::vector<ExportedField> fields;
    for (const ConfigField &f : terrava::configFields()) {
        if (f.control == ConfigField::Control::CheckBox)
            fields.push_back({f.name, *f.check(v)});
        else if (f.control == ConfigField::Control::Masked && f.kind == FieldKind::Group && !hasDigit(*f.text(v)))
            fields.push_back({f.name, QString()});
        else
            fields.push_back({f.name, *f.text(v)});
    }
    return fields;
}

QByteArray configurationToJson(const ConfigImage &image)
{
    QStringList members;
    members << QStringLiteral("  \"%1\": %2").arg(kFormatKey, jsonString(kFormat));
    members << QStringLiteral("  \"%1\": %2").arg(kVersionKey).arg(kVersion);
    for (const ExportedField &f : exportedFields(image)) {
        const QString value = f.value.isBool() ? (f.value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                               : jsonString(f.value.toString());
        members << QStringLiteral("  \"%1\": %2").arg(f.name, value);
    }
    return (QStringLiteral("{\n") + members.join(QStringLiteral(",\n")) + QStringLiteral("\n}\n")).toUtf8();
}

WindowValues windowValuesFromJson(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw Failure(ExitFile, QStringLiteral("kein gültiges JSON: %1 (bei Zeichen %2)")
                                    .arg(parseError.errorString())
                                    .arg(parseError.offset));
    if (!doc.isObject())
        throw Failure(ExitFile, QStringLiteral("kein JSON-Objekt"));
    const QJsonObject object = doc.object();
    if (object.value(kFormatKey).toString() != kFormat || object.value(kVersionKey).toInt(-1) != kVersion)
        throw Failure(ExitFile, QStringLiteral("keine Quv4-Konfiguration: \"%1\": \"%2\" und \"%3\": %4 erwartet")
                                    .arg(kFormatKey, kFormat, kVersionKey)
                                    .arg(kVersion));

    WindowValues v;
    QStringList problems;
    QSet<QString> known{kFormatKey, kVersionKey};
    for (const ConfigField &f : terrava::configFields()) {
        known.insert(f.name);
        const QJsonValue value = object.value(f.name);
        if (value.isUndefined()) {
            problems << QStringLiteral("%1: fehlt").arg(f.name);
            continue;
        }
        if (f.control == ConfigField::Control::CheckBox) {
            if (value.isBool())
                *f.check(v) = value.toBool();
            else
                problems << QStringLiteral("%1: true oder false erwartet").arg(f.name);
            continue;
        }
        if (value.isString()) {
            *f.text(v) = value.toString();
            continue;
        }
        // A number field may hold a plain JSON number.
        const double number = value.toDouble();
        if (f.control == ConfigField::Control::Masked && f.kind == FieldKind::Number && value.isDouble()
            && std::floor(number) == number && std::abs(number) <= 2147483647.0) {
            *f.text(v) = QString::number(qint64(number));
            continue;
        }
        problems << QStringLiteral("%1: Text erwartet").arg(f.name);
    }
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!known.contains(it.key()))
            problems << QStringLiteral("%1: unbekanntes Feld").arg(it.key());
    if (!problems.isEmpty())
        throw Failure(ExitFile, problems.join(QStringLiteral("\n")));
    return v;
}

namespace {

QString groupFaultText(FieldKind kind, const terrava::WrittenGroup &g)
{
    const int width = terrava::fieldPattern(kind).widths.value(g.group);
    const QString group = QStringLiteral("Gruppe %1").arg(g.group + 1);
    switch (g.fault) {
    case terrava::GroupFault::NoDigits:
        return group + QStringLiteral(" ist leer");
    case terrava::GroupFault::NotDigits:
        return QStringLiteral("%1 \"%2\" ist keine Zahl").arg(group, g.text);
    case terrava::GroupFault::TooLong:
        return QStringLiteral("%1 \"%2\" hat mehr als %3 %4")
            .arg(group, g.text)
            .arg(width)
            .arg(width == 1 ? QStringLiteral("Stelle") : QStringLiteral("Stellen"));
    case terrava::GroupFault::OutOfRange:
        return QStringLiteral("%1 \"%2\" liegt nicht in 0-%3").arg(group, g.text).arg(terrava::groupMaximum(kind, g.group));
    case terrava::GroupFault::NoSuchGroup:
        return QStringLiteral("mehr als %1 Gruppen").arg(terrava::fieldPattern(kind).widths.size());
    case terrava::GroupFault::None:
        break;
    }
    return QString();
}

// Each address text read as it is written, split at "." and "/", before its field fits
// it: fitting keeps a group's last digits and would make another valid address of a group
// too long ("1.20.3" to 1/0/3). A group address without any digit is the empty address.
// Gives the address texts in the window's terms ("/" as "." ) or raises a file Failure
// naming every field and text that is refused.
WindowValues readAddressesAsWritten(const WindowValues &values)
{
    WindowValues read = values;
    QStringList refused;
    for (const ConfigField &f : terrava::configFields()) {
        if (f.control != ConfigField::Control::Masked || f.kind == FieldKind::Number)
            continue;
        const QString &text = *f.text(values);
        if (f.kind == FieldKind::Group && !hasDigit(text))
            continue;
        for (const terrava::WrittenGroup &g : terrava::readWrittenAddress(f.kind, text)) {
            if (g.fault != terrava::GroupFault::None) {
                refused << QStringLiteral("  %1 (\"%2\"): %3").arg(f.name, text, groupFaultText(f.kind, g));
                break;
            }
        }
        f.text(read)->replace(QLatin1Char('/'), QLatin1Char('.'));
    }
    if (!refused.isEmpty())
        throw Failure(ExitFile, QStringLiteral("Adressen, deren Gruppen nicht in ihr Feld passen:\n")
                                    + refused.join(QLatin1Char('\n')));
    return read;
}

} // namespace

ConfigImage encodeFieldTexts(const WindowValues &values)
{
    WindowValues read = terrava::throughFields(readAddressesAsWritten(values));
    try {
        return terrava::encodeImage(read);
    } catch (const terrava::ConversionError &error) {
        // The encoder names the first text that fails; list every field that would, with
        // the text the file gave where the field made another of it.
        QStringList lines{error.text()};
        for (const ConfigField &f : terrava::configFields()) {
            if (f.control != ConfigField::Control::Masked)
                continue;
            const QString &text = *f.text(values);
            const QString &fitted = *f.text(read);
            const QString name = text == fitted ? f.name : QStringLiteral("%1 (\"%2\")").arg(f.name, text);
            try {
                if (f.kind == FieldKind::Group)
                    terrava::textToGroupAddress(fitted);
                else if (f.kind == FieldKind::Ipv4)
                    terrava::textToIpAddress(fitted);
                else if (f.kind == FieldKind::Individual)
                    terrava::textToIndividualAddress(fitted);
                else
                    terrava::textToNumber(fitted);
            } catch (const terrava::ConversionError &fieldError) {
                lines << QStringLiteral("  %1: %2").arg(name, fieldError.text());
            }
        }
        throw Failure(ExitFile, lines.join(QLatin1Char('\n')));
    }
}

QStringList storedNumberNotes(const WindowValues &given, const ConfigImage &image)
{
    constexpr int kLargestStored = 255;
    const WindowValues stored = terrava::decodeImage(image);
    QStringList notes;
    for (const ConfigField &f : terrava::configFields()) {
        if (f.control != ConfigField::Control::Masked || f.kind != FieldKind::Number)
            continue;
        const std::optional<qint32> from = terrava::tryTextToNumber(*f.text(given));
        const std::optional<qint32> to = terrava::tryTextToNumber(*f.text(stored));
        if (!from || !to || *from == *to)
            continue;
        const bool volume = f.area == ConfigField::Area::Grid && f.row == terrava::ConfigGrid::VolumeRow;
        const QString why = *from > kLargestStored ? QStringLiteral("höchstens %1").arg(kLargestStored)
            : volume                               ? QStringLiteral("Lautstärken in Zweierschritten")
                                                   : QString();
        notes << QStringLiteral("%1 wird als %2 gespeichert, nicht als %3 (wie im Fenster%4)")
                     .arg(f.name)
                     .arg(*to)
                     .arg(*from)
                     .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    }
    return notes;
}

} // namespace quvctl
