#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <optional>

namespace devicelink {

// The 17 bytes in front of a byte packet: ten keyword characters and a zero byte,
// block number, block count, and the payload length as 32-bit little-endian at the
// odd offset 13. Written and read byte by byte, whatever the host.
struct PacketHeader {
    static constexpr int kSize = 17;
    static constexpr int kKeywordSize = 10;

    char keyword[kKeywordSize] = {};
    quint8 blockNumber = 0;
    quint8 blockCount = 0;
    quint32 payloadLength = 0;

    static PacketHeader make(QByteArrayView keyword, quint8 number, quint8 count, quint32 length);

    void writeTo(uchar *dst) const;
    // Reads the first 17 bytes; no value when fewer are given or byte 10 is not zero.
    static std::optional<PacketHeader> parse(const uchar *src, qsizetype size);

    QByteArrayView keywordView() const;
    bool operator==(const PacketHeader &other) const;
};

} // namespace devicelink
