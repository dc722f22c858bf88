#include "terrava/core/ImageCodec.h"

#include "terrava/core/AddressCodecs.h"
#include "common/Cp1252.h"
#include "terrava/core/FieldMask.h"
#include "common/DottedQuad.h"

namespace terrava {

namespace {

constexpr qint32 kMaxByteValue = 255;

quint16 cappedWord(qint32 value)
{
    return quint16(value > kMaxByteValue ? kMaxByteValue : value);
}

QString viaField(FieldKind kind, const QString &text)
{
    return readBackText(kind, fitFieldText(kind, text));
}

// Runs a conversion of the named field; its conversion error carries the field's name.
template<typename Fn>
auto inField(const QString &name, Fn &&convert)
{
    try {
        return convert();
    } catch (ConversionError &error) {
        error.setFieldName(name);
        throw;
    }
}

QString channelField(const char *kind, int channel)
{
    return channel == ConfigImage::kMasterChannel ? QStringLiteral("ChM") + QLatin1String(kind)
                                                  : QStringLiteral("Ch%1").arg(channel) + QLatin1String(kind);
}

} // namespace

bool WindowValues::operator==(const WindowValues &o) const
{
    return dhcp == o.dhcp && ipAddress == o.ipAddress && subnet == o.subnet && gateway == o.gateway
        && knxAddr == o.knxAddr && deviceName == o.deviceName && release == o.release && autoMode == o.autoMode
        && prioMaster == o.prioMaster && volume == o.volume && level == o.level && groups == o.groups;
}

quint16 volumeToCode(qint32 volume)
{
    if (volume > kMaxByteValue)
        return 0;
    // 64 bits: 255 - v overflows 32 bits for the most negative volumes.
    return quint16((qint64(kMaxByteValue) - volume) / 2);
}

QString volumeCodeToText(quint16 code)
{
    return QString::number(kMaxByteValue - 2 * int(code & 0xFF));
}

QByteArray deviceNameToBytes(const QString &name)
{
    // One "?" for a character outside the 16-bit range, not one for each half of it.
    QString chars;
    chars.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            chars.append(QLatin1Char('?'));
            ++i;
        } else {
            chars.append(name[i]);
        }
    }
    return quv::toCp1252(chars).left(ConfigImage::kMaxNameChars);
}

QString deviceNameFromBytes(const QByteArray &bytes)
{
    return quv::fromCp1252(bytes.constData(), bytes.size());
}

ConfigImage encodeImage(const WindowValues &values)
{
    ConfigImage image;
    image.setDhcp(values.dhcp ? 1 : 0);
    image.setIpAddress(inField(QStringLiteral("IP_Address"), [&] { return textToIpAddress(values.ipAddress); }));
    image.setSubnet(inField(QStringLiteral("Subnet"), [&] { return textToIpAddress(values.subnet); }));
    image.setGateway(inField(QStringLiteral("Gateway"), [&] { return textToIpAddress(values.gateway); }));
    image.setMulticast(ConfigImage::kMulticast);
    image.setIndividualAddress(
        inField(QStringLiteral("KNXAddr"), [&] { return textToIndividualAddress(values.knxAddr); }));
    image.setNameBytes(deviceNameToBytes(values.deviceName));
    for (int c = 1; c <= ConfigImage::kChannels; ++c)
        if (values.autoMode[size_t(c - 1)])
            image.setChannelFlags(c, image.channelFlags(c) | ConfigImage::kAutoModeBit);
    for (int c = 1; c <= ConfigImage::kChannels; ++c)
        if (values.prioMaster[size_t(c - 1)])
            image.setChannelFlags(c, image.channelFlags(c) | ConfigImage::kPrioMasterBit);
    for (int c = 1; c <= ConfigImage::kChannels; ++c)
        image.setVolumeCode(c, volumeToCode(inField(channelField("Vol", c),
                                                    [&] { return textToNumber(values.volume[size_t(c - 1)]); })));
    for (int c = 1; c <= ConfigImage::kMasterChannel; ++c)
        image.setLevel(c, cappedWord(inField(channelField("Lev", c),
                                             [&] { return textToNumber(values.level[size_t(c - 1)]); })));
    image.setRelease(quint8(cappedWord(inField(QStringLiteral("Release"), [&] { return textToNumber(values.release); }))));
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        image.setGroupAddress(slot, inField(groupFieldName(slot),
                                            [&] { return textToGroupAddress(values.groups[size_t(slot)]); }));
    return image;
}

WindowValues decodeImage(const ConfigImage &image)
{
    WindowValues v;
    for (int c = 1; c <= ConfigImage::kChannels; ++c) {
        v.autoMode[size_t(c - 1)] = (image.channelFlags(c) & ConfigImage::kAutoModeBit) != 0;
        v.prioMaster[size_t(c - 1)] = (image.channelFlags(c) & ConfigImage::kPrioMasterBit) != 0;
    }
    v.dhcp = (image.dhcp() & 1) != 0;
    for (int c = 1; c <= ConfigImage::kChannels; ++c)
        v.volume[size_t(c - 1)] = volumeCodeToText(image.volumeCode(c));
    for (int c = 1; c <= ConfigImage::kMasterChannel; ++c)
        v.level[size_t(c - 1)] = QString::number(image.level(c));
    v.release = QString::number(image.release());
    v.ipAddress = quv::dottedQuadText(image.ipAddress());
    v.subnet = quv::dottedQuadText(image.subnet());
    v.gateway = quv::dottedQuadText(image.gateway());
    v.knxAddr = individualAddressToText(image.individualAddress());
    v.deviceName = deviceNameFromBytes(image.nameBytes());
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        v.groups[size_t(slot)] = groupAddressToText(image.groupAddress(slot));
    return v;
}

WindowValues throughFields(const WindowValues &values)
{
    WindowValues v = values;
    v.ipAddress = viaField(FieldKind::Ipv4, values.ipAddress);
    v.subnet = viaField(FieldKind::Ipv4, values.subnet);
    v.gateway = viaField(FieldKind::Ipv4, values.gateway);
    v.knxAddr = viaField(FieldKind::Individual, values.knxAddr);
    v.release = viaField(FieldKind::Number, values.release);
    for (QString &text : v.volume)
        text = viaField(FieldKind::Number, text);
    for (QString &text : v.level)
        text = viaField(FieldKind::Number, text);
    for (QString &text : v.groups)
        text = viaField(FieldKind::Group, text);
    return v;
}

WindowImage windowImage(const ConfigImage &fileImage)
{
    WindowImage w;
    w.fields = throughFields(decodeImage(fileImage));
    w.image = encodeImage(w.fields);
    return w;
}

QString groupFieldName(int slot)
{
    const std::optional<DecodedGroupSlot> owner = decodeGroupSlot(slot);
    if (!owner)
        return QString();
    static const char *const kinds[] = {"Sw", "Dim", "Val", "Bit", "Byt"}; // in the order of GroupKind
    QString name = QStringLiteral("Ch") + QString::number(owner->channel) + QLatin1String(kinds[int(owner->kind)]);
    if (groupAddressesPerChannel(owner->kind) > 1)
        name += QString::number(owner->number);
    return name;
}

} // namespace terrava
