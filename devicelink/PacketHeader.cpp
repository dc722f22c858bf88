/*
 * Converts between the header's fields and its 17 bytes on the wire. make fills the fields,
 * writeTo lays them out, and parse reads the same offsets back, so a change to one offset must be
 * made in both.
 */
#include "devicelink/PacketHeader.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace devicelink {

PacketHeader PacketHeader::make(QByteArrayView keyword, quint8 number, quint8 count, quint32 length)
{
    PacketHeader h;
    // A longer keyword is cut to ten characters; a shorter one leaves the rest zero.
    std::memcpy(h.keyword, keyword.data(), size_t(std::min<qsizetype>(keyword.size(), kKeywordSize)));
    h.blockNumber = number;
    h.blockCount = count;
    h.payloadLength = length;
    return h;
}

void PacketHeader::writeTo(uchar *dst) const
{
    std::memcpy(dst, keyword, kKeywordSize);
    dst[10] = 0;
    dst[11] = blockNumber;
    dst[12] = blockCount;
    // A length of 1000 (0x3E8) becomes E8 03 00 00 in bytes 13 to 16.
    qToLittleEndian<quint32>(payloadLength, dst + 13);
}

std::optional<PacketHeader> PacketHeader::parse(const uchar *src, qsizetype size)
{
    // The size test comes first: byte 10 may be read only once it is known to exist.
    if (size < kSize || src[10] != 0)
        return std::nullopt;
    PacketHeader h;
    std::memcpy(h.keyword, src, kKeywordSize);
    h.blockNumber = src[11];
    h.blockCount = src[12];
    h.payloadLength = qFromLittleEndian<quint32>(src + 13);
    return h;
}

QByteArrayView PacketHeader::keywordView() const
{
    return QByteArrayView(keyword, kKeywordSize);
}

bool PacketHeader::operator==(const PacketHeader &o) const
{
    return std::memcmp(keyword, o.keyword, kKeywordSize) == 0 && blockNumber == o.blockNumber
        && blockCount == o.blockCount && payloadLength == o.payloadLength;
}

} // namespace devicelink
