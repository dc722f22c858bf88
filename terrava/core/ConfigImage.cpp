#include "terrava/core/ConfigImage.h"

#include "devicelink/PacketHeader.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace terrava {

static_assert(ConfigImage::kReleaseOffset + 1 == ConfigImage::kSize, "the record ends with the switching pause");
static_assert(ConfigImage::groupOffset(ConfigImage::kGroupSlots) == ConfigImage::kReleaseOffset,
              "the group slots end where the switching pause starts");
static_assert(ConfigImage::kNameOffset + ConfigImage::kNameSize == ConfigImage::kChannelFlagsOffset,
              "the name field ends before the channel flags");
static_assert(ConfigImage::levelOffset(ConfigImage::kMasterChannel) == ConfigImage::kMasterLevelOffset,
              "the master level follows the channel levels");

ConfigImage::ConfigImage() = default;

ConfigImage::ConfigImage(const uchar *bytes)
{
    std::memcpy(m_bytes.data(), bytes, kSize);
}

ConfigImage ConfigImage::fromBytes(QByteArrayView bytes)
{
    ConfigImage image;
    const qsizetype n = std::min<qsizetype>(bytes.size(), kSize);
    if (n > 0)
        std::memcpy(image.m_bytes.data(), bytes.data(), size_t(n));
    return image;
}

QByteArray ConfigImage::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()), kSize);
}

quint8 ConfigImage::byte(int offset) const
{
    Q_ASSERT(offset >= 0 && offset < kSize);
    return m_bytes[size_t(offset)];
}

void ConfigImage::setByte(int offset, quint8 value)
{
    Q_ASSERT(offset >= 0 && offset < kSize);
    m_bytes[size_t(offset)] = value;
}

quint16 ConfigImage::word(int offset) const
{
    Q_ASSERT(offset >= 0 && offset + 1 < kSize);
    return qFromLittleEndian<quint16>(m_bytes.data() + offset);
}

void ConfigImage::setWord(int offset, quint16 value)
{
    Q_ASSERT(offset >= 0 && offset + 1 < kSize);
    qToLittleEndian<quint16>(value, m_bytes.data() + offset);
}

IpOctets ConfigImage::octets(int offset) const
{
    Q_ASSERT(offset >= 0 && offset + 3 < kSize);
    return {m_bytes[size_t(offset)], m_bytes[size_t(offset + 1)], m_bytes[size_t(offset + 2)],
            m_bytes[size_t(offset + 3)]};
}

void ConfigImage::setOctets(int offset, const IpOctets &value)
{
    Q_ASSERT(offset >= 0 && offset + 3 < kSize);
    std::copy(value.begin(), value.end(), m_bytes.begin() + offset);
}

QByteArray ConfigImage::nameBytes() const
{
    const auto *start = reinterpret_cast<const char *>(m_bytes.data() + kNameOffset);
    const auto *end = std::find(start, start + kNameSize, '\0');
    return QByteArray(start, end - start);
}

void ConfigImage::setNameBytes(QByteArrayView name)
{
    std::fill_n(m_bytes.begin() + kNameOffset, kNameSize, uchar(0));
    const qsizetype n = std::min<qsizetype>(name.size(), kMaxNameChars);
    if (n > 0)
        std::memcpy(m_bytes.data() + kNameOffset, name.data(), size_t(n));
}

namespace {
constexpr GroupKind kSlotKinds[] = {GroupKind::Switch, GroupKind::Dim, GroupKind::Value, GroupKind::Bit, GroupKind::Byte};
} // namespace

int groupAddressesPerChannel(GroupKind kind)
{
    return kind == GroupKind::Bit || kind == GroupKind::Byte ? 1 : ConfigImage::kGroupsPerKind;
}

int groupSlot(GroupKind kind, int channel, int number)
{
    Q_ASSERT(channel >= 1 && channel <= ConfigImage::kChannels);
    Q_ASSERT(kind == GroupKind::Bit || kind == GroupKind::Byte
             || (number >= 1 && number <= ConfigImage::kGroupsPerKind));
    int first = 0; // the first slot of the kind
    for (GroupKind k : kSlotKinds) {
        const int perChannel = groupAddressesPerChannel(k);
        if (k == kind)
            return first + perChannel * (channel - 1) + (perChannel == 1 ? 0 : number - 1);
        first += perChannel * ConfigImage::kChannels;
    }
    return -1;
}

std::optional<DecodedGroupSlot> decodeGroupSlot(int slot)
{
    if (slot < 0)
        return std::nullopt;
    int first = 0;
    for (GroupKind kind : kSlotKinds) {
        const int perChannel = groupAddressesPerChannel(kind);
        const int within = slot - first;
        if (within < perChannel * ConfigImage::kChannels)
            return DecodedGroupSlot{kind, within / perChannel + 1, within % perChannel + 1};
        first += perChannel * ConfigImage::kChannels;
    }
    return std::nullopt;
}

} // namespace terrava
