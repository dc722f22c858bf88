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

// Runs a conversion of a field's text; its conversion error carries the field.
template<typename Fn>
auto inField(const ConfigField &field, Fn &&convert)
{
    try {
        return convert();
    } catch (ConversionError &error) {
        error.setField(&field);
        throw;
    }
}

// The field of a channel's row; channel 5 is the master's column.
const ConfigField &channelField(ConfigGrid::Row row, int channel)
{
    return configField(channel - 1, row, 1);
}

const ConfigField &groupField(int slot)
{
    const DecodedGroupSlot owner = *decodeGroupSlot(slot);
    return configField(owner.channel - 1, ConfigGrid::groupRow(owner.kind), owner.number);
}

} // namespace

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
    image.setIpAddress(inField(configField(NetworkRow::IpAddress), [&] { return textToIpAddress(values.ipAddress); }));
    image.setSubnet(inField(configField(NetworkRow::Subnet), [&] { return textToIpAddress(values.subnet); }));
    image.setGateway(inField(configField(NetworkRow::Gateway), [&] { return textToIpAddress(values.gateway); }));
    image.setMulticast(ConfigImage::kMulticast);
    image.setIndividualAddress(
        inField(configField(NetworkRow::KnxAddr), [&] { return textToIndividualAddress(values.knxAddr); }));
    image.setNameBytes(deviceNameToBytes(values.deviceName));
    for (int c = 1; c <= ConfigImage::kChannels; ++c)
        if (values.autoMode[size_t(c - 1)])
            image.setChannelFlags(c, image.channelFlags(c) | ConfigImage::kAutoModeBit);
    for (int c = 1; c <= ConfigImage::kChannels; ++c)
        if (values.prioMaster[size_t(c - 1)])
            image.setChannelFlags(c, image.channelFlags(c) | ConfigImage::kPrioMasterBit);
    for (int c = 1; c <= ConfigImage::kChannels; ++c)
        image.setVolumeCode(c, volumeToCode(inField(channelField(ConfigGrid::VolumeRow, c),
                                                    [&] { return textToNumber(values.volume[size_t(c - 1)]); })));
    for (int c = 1; c <= ConfigImage::kMasterChannel; ++c)
        image.setLevel(c, cappedWord(inField(channelField(ConfigGrid::LevelRow, c),
                                             [&] { return textToNumber(values.level[size_t(c - 1)]); })));
    image.setRelease(quint8(cappedWord(inField(configField(NetworkRow::Release), [&] { return textToNumber(values.release); }))));
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        image.setGroupAddress(slot, inField(groupField(slot),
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


} // namespace terrava
