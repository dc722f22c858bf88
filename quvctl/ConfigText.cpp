#include "quvctl/ConfigText.h"

#include "terrava/core/AddressCodecs.h"
#include "quvctl/Failure.h"
#include "terrava/core/FieldRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <vector>

namespace quvctl {

using terrava::ConfigImage;
using terrava::FieldKind;
using terrava::GroupKind;
using terrava::WindowValues;

namespace {

const QString kFormatKey = QStringLiteral("Format");
const QString kFormat = QStringLiteral("Quv4-Konfig");
const QString kVersionKey = QStringLiteral("Version");
constexpr int kVersion = 1;

enum class Kind { Check, Plain, Masked };

// One window field and where its value lives in a WindowValues.
struct FieldRef {
    QString name;
    Kind kind;
    FieldKind masked;
    QString *text;
    bool *check;
};

QString channelName(int channel, const char *suffix)
{
    return QStringLiteral("Ch") + QString::number(channel) + QLatin1String(suffix);
}

// Every field that goes into the image, in the order of the JSON form: the device and
// network fields, then channel by channel, then the master level.
std::vector<FieldRef> fieldRefs(WindowValues &v)
{
    std::vector<FieldRef> f;
    auto masked = [&f](const QString &name, FieldKind kind, QString &text) {
        f.push_back({name, Kind::Masked, kind, &text, nullptr});
    };
    auto check = [&f](const QString &name, bool &value) { f.push_back({name, Kind::Check, FieldKind::Number, nullptr, &value}); };
    f.push_back({QStringLiteral("DeviceName"), Kind::Plain, FieldKind::Number, &v.deviceName, nullptr});
    check(QStringLiteral("DHCP"), v.dhcp);
    masked(QStringLiteral("IP_Address"), FieldKind::Ipv4, v.ipAddress);
    masked(QStringLiteral("Subnet"), FieldKind::Ipv4, v.subnet);
    masked(QStringLiteral("Gateway"), FieldKind::Ipv4, v.gateway);
    masked(QStringLiteral("KNXAddr"), FieldKind::Individual, v.knxAddr);
    masked(QStringLiteral("Release"), FieldKind::Number, v.release);
    for (int c = 1; c <= ConfigImage::kChannels; ++c) {
        const size_t i = size_t(c - 1);
        check(channelName(c, "Auto"), v.autoMode[i]);
        check(channelName(c, "Prio"), v.prioMaster[i]);
        masked(channelName(c, "Vol"), FieldKind::Number, v.volume[i]);
        masked(channelName(c, "Lev"), FieldKind::Number, v.level[i]);
        for (const GroupKind kind : {GroupKind::Switch, GroupKind::Dim, GroupKind::Value})
            for (int n = 1; n <= ConfigImage::kGroupsPerKind; ++n) {
                const int slot = terrava::groupSlot(kind, c, n);
                masked(terrava::groupFieldName(slot), FieldKind::Group, v.groups[size_t(slot)]);
            }
        for (const GroupKind kind : {GroupKind::Bit, GroupKind::Byte}) {
            const int slot = terrava::groupSlot(kind, c);
            masked(terrava::groupFieldName(slot), FieldKind::Group, v.groups[size_t(slot)]);
        }
    }
    masked(QStringLiteral("ChMLev"), FieldKind::Number, v.level[ConfigImage::kMasterChannel - 1]);
    return f;
}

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

QString shown(FieldKind kind, const QString &decoded)
{
    return terrava::shownText(terrava::fitFieldText(kind, decoded));
}

QString checkBox(bool checked)
{
    return checked ? QStringLiteral("[x]") : QStringLiteral("[ ]");
}

QString row(const QString &caption, const QStringList &cells)
{
    constexpr int kCaptionWidth = 18;
    constexpr int kColumnWidth = 11;
    QString line = caption.leftJustified(kCaptionWidth);
    for (const QString &cell : cells)
        line += cell.leftJustified(kColumnWidth - 1) + QLatin1Char(' ');
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line + QLatin1Char('\n');
}

} // namespace

QString showConfiguration(const ConfigImage &image)
{
    const WindowValues v = terrava::decodeImage(image);
    // The window hides the address fields while DHCP is ticked; they are still encoded.
    const QString hidden = v.dhcp ? QStringLiteral("  (ausgeblendet: DHCP)") : QString();
    QString s;
    s += row(QStringLiteral("Gerätename"), {v.deviceName});
    s += row(QStringLiteral("Umschaltpause"), {shown(FieldKind::Number, v.release) + QStringLiteral(" s")});
    s += row(QStringLiteral("DHCP"), {checkBox(v.dhcp)});
    s += row(QStringLiteral("IP-Adresse"), {shown(FieldKind::Ipv4, v.ipAddress) + hidden});
    s += row(QStringLiteral("Subnet"), {shown(FieldKind::Ipv4, v.subnet) + hidden});
    s += row(QStringLiteral("Gateway"), {shown(FieldKind::Ipv4, v.gateway) + hidden});
    s += row(QStringLiteral("KNX phy.Adresse"), {shown(FieldKind::Individual, v.knxAddr)});
    s += QLatin1Char('\n');

    QStringList head;
    for (int c = 1; c <= ConfigImage::kChannels; ++c)
        head << QStringLiteral("Channel %1").arg(c);
    head << QStringLiteral("Channel Master");
    s += row(QString(), head);

    QStringList autoCells, prioCells, volCells, levCells;
    for (size_t i = 0; i < size_t(ConfigImage::kChannels); ++i) {
        autoCells << checkBox(v.autoMode[i]);
        prioCells << checkBox(v.prioMaster[i]);
        volCells << shown(FieldKind::Number, v.volume[i]);
    }
    for (const QString &level : v.level)
        levCells << shown(FieldKind::Number, level);
    s += row(QStringLiteral("Automatik"), autoCells);
    s += row(QStringLiteral("Priorität-Master"), prioCells);
    s += row(QStringLiteral("Lautstärke"), volCells);
    s += row(QStringLiteral("Pegel"), levCells);

    const struct {
        GroupKind kind;
        const char *caption;
        int rows;
    } groupRows[] = {{GroupKind::Switch, "Schalten", 5}, {GroupKind::Dim, "Dimmen", 5}, {GroupKind::Value, "Wert", 5},
                     {GroupKind::Bit, "Status 1 Bit", 1},  {GroupKind::Byte, "Status 1 Byte", 1}};
    for (const auto &r : groupRows) {
        for (int n = 1; n <= r.rows; ++n) {
            QStringList cells;
            for (int c = 1; c <= ConfigImage::kChannels; ++c)
                cells << shown(FieldKind::Group, v.groups[size_t(terrava::groupSlot(r.kind, c, n))]);
            QString caption = QString::fromUtf8(r.caption);
            if (r.rows > 1)
                caption += QLatin1Char(' ') + QString::number(n);
            s += row(caption, cells);
        }
    }
    return s;
}

ConfigImage windowImage(const ConfigImage &image)
{
    // Every text the decoder gives converts again, so this never fails.
    return terrava::encodeImage(terrava::throughFields(terrava::decodeImage(image)));
}

QString imageFieldAt(int offset)
{
    if (offset == ConfigImage::kDhcpOffset)
        return QStringLiteral("DHCP");
    if (offset < ConfigImage::kSubnetOffset)
        return QStringLiteral("IP_Address");
    if (offset < ConfigImage::kGatewayOffset)
        return QStringLiteral("Subnet");
    if (offset < ConfigImage::kMulticastOffset)
        return QStringLiteral("Gateway");
    if (offset < ConfigImage::kNameOffset)
        return QStringLiteral("Multicast-Adresse");
    if (offset < ConfigImage::kChannelFlagsOffset)
        return QStringLiteral("DeviceName");
    if (offset < ConfigImage::kVolumeOffset) {
        const int c = offset - ConfigImage::kChannelFlagsOffset + 1;
        return channelName(c, "Auto") + QLatin1Char('/') + channelName(c, "Prio");
    }
    if (offset < ConfigImage::kLevelOffset)
        return channelName((offset - ConfigImage::kVolumeOffset) / 2 + 1, "Vol");
    if (offset < ConfigImage::kMasterLevelOffset)
        return channelName((offset - ConfigImage::kLevelOffset) / 2 + 1, "Lev");
    if (offset < ConfigImage::kIndividualAddressOffset)
        return QStringLiteral("ChMLev");
    if (offset < ConfigImage::kGroupOffset)
        return QStringLiteral("KNXAddr");
    if (offset < ConfigImage::kReleaseOffset)
        return terrava::groupFieldName((offset - ConfigImage::kGroupOffset) / 2);
    return QStringLiteral("Release");
}

QList<int> differingOffsets(const ConfigImage &a, const ConfigImage &b)
{
    QList<int> out;
    for (int i = 0; i < ConfigImage::kSize; ++i)
        if (a.byte(i) != b.byte(i))
            out.append(i);
    return out;
}

QString describeOffsets(const QList<int> &offsets)
{
    QStringList parts;
    qsizetype i = 0;
    while (i < offsets.size()) {
        const QString field = imageFieldAt(offsets[i]);
        qsizetype j = i;
        while (j + 1 < offsets.size() && offsets[j + 1] == offsets[j] + 1 && imageFieldAt(offsets[j + 1]) == field)
            ++j;
        const QString range = i == j ? QString::number(offsets[i])
                                     : QString::number(offsets[i]) + QLatin1Char('-') + QString::number(offsets[j]);
        parts << QStringLiteral("%1 (Offset %2)").arg(field, range);
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QByteArray configurationToJson(const ConfigImage &image)
{
    WindowValues v = terrava::throughFields(terrava::decodeImage(image));
    QStringList members;
    members << QStringLiteral("  \"%1\": %2").arg(kFormatKey, jsonString(kFormat));
    members << QStringLiteral("  \"%1\": %2").arg(kVersionKey).arg(kVersion);
    for (const FieldRef &f : fieldRefs(v)) {
        QString value;
        if (f.kind == Kind::Check)
            value = *f.check ? QStringLiteral("true") : QStringLiteral("false");
        else if (f.kind == Kind::Masked && f.masked == FieldKind::Group && !hasDigit(*f.text))
            value = QStringLiteral("\"\"");
        else
            value = jsonString(*f.text);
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
    for (const FieldRef &f : fieldRefs(v)) {
        known.insert(f.name);
        const QJsonValue value = object.value(f.name);
        if (value.isUndefined()) {
            problems << QStringLiteral("%1: fehlt").arg(f.name);
            continue;
        }
        if (f.kind == Kind::Check) {
            if (value.isBool())
                *f.check = value.toBool();
            else
                problems << QStringLiteral("%1: true oder false erwartet").arg(f.name);
            continue;
        }
        if (value.isString()) {
            *f.text = value.toString();
            continue;
        }
        // A number field may hold a plain JSON number.
        const double number = value.toDouble();
        if (f.kind == Kind::Masked && f.masked == FieldKind::Number && value.isDouble() && std::floor(number) == number
            && std::abs(number) <= 2147483647.0) {
            *f.text = QString::number(qint64(number));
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

ConfigImage encodeFieldTexts(const WindowValues &values)
{
    WindowValues read = terrava::throughFields(values);
    try {
        return terrava::encodeImage(read);
    } catch (const terrava::ConversionError &error) {
        // The encoder names the first text that fails; list every field that would, with
        // the text the file gave where the field made another of it.
        QStringList lines{error.text()};
        WindowValues given = values;
        const std::vector<FieldRef> readRefs = fieldRefs(read);
        const std::vector<FieldRef> givenRefs = fieldRefs(given);
        for (size_t i = 0; i < readRefs.size(); ++i) {
            const FieldRef &f = readRefs[i];
            if (f.kind != Kind::Masked)
                continue;
            const QString &text = *givenRefs[i].text;
            const QString name = text == *f.text ? f.name : QStringLiteral("%1 (\"%2\")").arg(f.name, text);
            try {
                if (f.masked == FieldKind::Group)
                    terrava::TextToGroupAddress(*f.text);
                else if (f.masked == FieldKind::Ipv4)
                    terrava::TextToIpAddress(*f.text);
                else if (f.masked == FieldKind::Individual)
                    terrava::TextToIndividualAddress(*f.text);
                else
                    terrava::TextToNumber(*f.text);
            } catch (const terrava::ConversionError &fieldError) {
                lines << QStringLiteral("  %1: %2").arg(name, fieldError.text());
            }
        }
        throw Failure(ExitFile, lines.join(QLatin1Char('\n')));
    }
}

} // namespace quvctl
