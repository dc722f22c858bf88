#include "devicelink/PacketHeader.h"

#include <algorithm>
#include <cstring>

namespace devicelink {

void writeLe16(uchar *dst, quint16 value)
{
    dst[0] = uchar(value & 0xFF);
    dst[1] = uchar(value >> 8);
}

void writeLe32(uchar *dst, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        dst[i] = uchar((value >> (8 * i)) & 0xFF);
}

quint16 readLe16(const uchar *src)
{
    return quint16(src[0] | (src[1] << 8));
}

quint32 readLe32(const uchar *src)
{
    return quint32(src[0]) | (quint32(src[1]) << 8) | (quint32(src[2]) << 16) | (quint32(src[3]) << 24);
}

PacketHeader PacketHeader::make(QByteArrayView keyword, quint8 number, quint8 count, quint32 length)
{
    PacketHeader h;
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
    writeLe32(dst + 13, payloadLength);
}

std::optional<PacketHeader> PacketHeader::parse(const uchar *src, qsizetype size)
{
    if (size < kSize || src[10] != 0)
        return std::nullopt;
    PacketHeader h;
    std::memcpy(h.keyword, src, kKeywordSize);
    h.blockNumber = src[11];
    h.blockCount = src[12];
    h.payloadLength = readLe32(src + 13);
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
