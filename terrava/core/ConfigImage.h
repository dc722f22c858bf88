#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <array>
#include <optional>

namespace terrava {

using IpOctets = std::array<quint8, 4>;
// KNX group address: main group bits 11-14, middle group bits 8-10, sub group bits 0-7.
// 0 stands for an empty field.
using GroupAddress = quint16;
// KNX individual address: area bits 12-15, line bits 8-11, device bits 0-7.
using IndividualAddress = quint16;

enum class GroupKind { Switch, Dim, Value, Bit, Byte };

// The device configuration as one packed 218-byte record: what the upload carries, what
// a download reply brings and what a configuration file holds. 16-bit fields sit at odd
// offsets and are read and written byte by byte, low byte first, whatever the host.
class ConfigImage {
public:
    static constexpr int kSize = 218;

    static constexpr int kDhcpOffset = 0;
    static constexpr int kIpAddressOffset = 1;
    static constexpr int kSubnetOffset = 5;
    static constexpr int kGatewayOffset = 9;
    static constexpr int kMulticastOffset = 13;
    static constexpr int kNameOffset = 17;
    static constexpr int kNameSize = 40;
    static constexpr int kMaxNameChars = kNameSize - 1;  // room for the zero byte
    static constexpr int kChannelFlagsOffset = 57;       // one byte per channel 1..4
    static constexpr int kVolumeOffset = 61;             // 16-bit code per channel 1..4
    static constexpr int kLevelOffset = 69;              // 16-bit per channel 1..4, then master
    static constexpr int kMasterLevelOffset = 77;
    static constexpr int kIndividualAddressOffset = 79;
    static constexpr int kGroupOffset = 81;
    static constexpr int kGroupSlots = 68;
    static constexpr int kReleaseOffset = 217;

    static constexpr int kChannels = 4;
    static constexpr int kMasterChannel = 5;  // the master column, for levelOffset()
    static constexpr int kGroupsPerKind = 5;  // switching, dimming and value addresses per channel
    static constexpr quint8 kAutoModeBit = 0x01;
    static constexpr quint8 kPrioMasterBit = 0x02;
    // KNXnet/IP system setup multicast address, always written by the encoder.
    static constexpr IpOctets kMulticast{224, 0, 23, 12};

    static constexpr int channelFlagsOffset(int channel) { return kChannelFlagsOffset + channel - 1; }
    static constexpr int volumeOffset(int channel) { return kVolumeOffset + 2 * (channel - 1); }
    // Channel 1..4, or kMasterChannel for the master level.
    static constexpr int levelOffset(int channel) { return kLevelOffset + 2 * (channel - 1); }
    static constexpr int groupOffset(int slot) { return kGroupOffset + 2 * slot; }

    // All 218 bytes zero.
    ConfigImage();
    // Exactly kSize bytes are read from bytes.
    explicit ConfigImage(const uchar *bytes);
    // The first kSize bytes; bytes that are not supplied read as zero, extra bytes are ignored.
    static ConfigImage fromBytes(QByteArrayView bytes);

    QByteArray toByteArray() const;
    const uchar *data() const { return m_bytes.data(); }
    uchar *data() { return m_bytes.data(); }

    quint8 byte(int offset) const;
    void setByte(int offset, quint8 value);
    quint16 word(int offset) const;  // little-endian 16-bit
    void setWord(int offset, quint16 value);
    IpOctets octets(int offset) const;
    void setOctets(int offset, const IpOctets &value);

    quint8 dhcp() const { return byte(kDhcpOffset); }
    void setDhcp(quint8 value) { setByte(kDhcpOffset, value); }
    IpOctets ipAddress() const { return octets(kIpAddressOffset); }
    void setIpAddress(const IpOctets &value) { setOctets(kIpAddressOffset, value); }
    IpOctets subnet() const { return octets(kSubnetOffset); }
    void setSubnet(const IpOctets &value) { setOctets(kSubnetOffset, value); }
    IpOctets gateway() const { return octets(kGatewayOffset); }
    void setGateway(const IpOctets &value) { setOctets(kGatewayOffset, value); }
    IpOctets multicast() const { return octets(kMulticastOffset); }
    void setMulticast(const IpOctets &value) { setOctets(kMulticastOffset, value); }

    // The name bytes up to the first zero byte, at most the 40 bytes of the field.
    QByteArray nameBytes() const;
    // Clears all 40 bytes, then stores at most kMaxNameChars bytes so a zero byte always follows.
    void setNameBytes(QByteArrayView name);

    quint8 channelFlags(int channel) const { return byte(channelFlagsOffset(channel)); }
    void setChannelFlags(int channel, quint8 value) { setByte(channelFlagsOffset(channel), value); }
    quint16 volumeCode(int channel) const { return word(volumeOffset(channel)); }
    void setVolumeCode(int channel, quint16 value) { setWord(volumeOffset(channel), value); }
    quint16 level(int channel) const { return word(levelOffset(channel)); }
    void setLevel(int channel, quint16 value) { setWord(levelOffset(channel), value); }
    IndividualAddress individualAddress() const { return word(kIndividualAddressOffset); }
    void setIndividualAddress(IndividualAddress value) { setWord(kIndividualAddressOffset, value); }
    GroupAddress groupAddress(int slot) const { return word(groupOffset(slot)); }
    void setGroupAddress(int slot, GroupAddress value) { setWord(groupOffset(slot), value); }
    quint8 release() const { return byte(kReleaseOffset); }
    void setRelease(quint8 value) { setByte(kReleaseOffset, value); }

    bool operator==(const ConfigImage &other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const ConfigImage &other) const { return !(*this == other); }

private:
    std::array<uchar, kSize> m_bytes{};
};

// The group-address slots hold, kind after kind (Switch, Dim, Value, Bit, Byte), channel
// after channel, each channel's addresses of that kind: five switching, dimming and value
// addresses, one status address of each size.
int groupAddressesPerChannel(GroupKind kind);

// Group-address slot (0..67) of a channel's address: Switch, Dim and Value take number 1..5;
// Bit and Byte (the status addresses) have one address per channel and ignore number.
int groupSlot(GroupKind kind, int channel, int number = 1);

// Whose address a slot holds: the inverse of groupSlot (number 1 for a status address).
struct DecodedGroupSlot {
    GroupKind kind;
    int channel; // 1..4
    int number;  // 1..groupAddressesPerChannel(kind)
};
// Nothing for a number outside 0..67.
std::optional<DecodedGroupSlot> decodeGroupSlot(int slot);

} // namespace terrava
