#pragma once

#include "devicelink/PacketHeader.h"
#include "quvsim/SimDevice.h"

#include <QByteArray>
#include <QByteArrayView>

namespace quvsimtest {

// A byte packet as the tools build it: header, then the payload.
inline QByteArray packet(QByteArrayView keyword, quint8 number, quint8 count, quint32 length, const QByteArray &payload)
{
    QByteArray out(devicelink::PacketHeader::kSize, '\0');
    devicelink::PacketHeader::make(keyword, number, count, length).writeTo(reinterpret_cast<uchar *>(out.data()));
    return out + payload;
}

// Payload bytes that differ from block to block and from offset to offset.
inline QByteArray pattern(int size, int seed)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + seed * 31 + (i >> 8)) & 0xFF);
    return out;
}

inline QByteArray configBytes(const quvsim::ConfigBytes &c)
{
    return QByteArray(reinterpret_cast<const char *>(c.data()), int(c.size()));
}

} // namespace quvsimtest
