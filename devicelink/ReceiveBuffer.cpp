/*
 * Keeps the start of a datagram in a fixed, zero-filled buffer and decides whether it is an
 * expected reply. replyMatches first compares the keyword bytes, then, except for search
 * responses, the sender with the selected device.
 */
#include "devicelink/ReceiveBuffer.h"

#include "common/Cp1252.h"
#include "devicelink/Keywords.h"

#include <algorithm>
#include <cstring>

namespace devicelink {

ReceiveBuffer::ReceiveBuffer(QByteArrayView datagram)
{
    const auto n = std::min<qsizetype>(datagram.size(), kSize);
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0)
        std::memcpy(m_bytes.data(), datagram.data(), size_t(n));
}

bool ReceiveBuffer::startsWith(QByteArrayView keyword) const
{
    // Keeps the comparison below inside the 256 bytes.
    if (keyword.size() > kSize)
        return false;
    return std::memcmp(m_bytes.data(), keyword.data(), size_t(keyword.size())) == 0;
}

QString ReceiveBuffer::textAt(int offset) const
{
    if (offset < 0 || offset >= kSize)
        return QString();
    const uchar *begin = m_bytes.data() + offset;
    const uchar *end = m_bytes.data() + kSize;
    // Without a zero byte the search returns end, so the text runs to the buffer's last byte.
    const uchar *zero = std::find(begin, end, uchar(0));
    return quv::fromCp1252(reinterpret_cast<const char *>(begin), zero - begin);
}

bool isFromSelectedDevice(const QHostAddress &sender, const QHostAddress &selected)
{
    bool selectedOk = false;
    const quint32 selectedV4 = selected.toIPv4Address(&selectedOk);
    bool senderOk = false;
    const quint32 senderV4 = sender.toIPv4Address(&senderOk);
    // A failed conversion yields 0, so without both flags two null addresses would count as equal.
    return selectedOk && senderOk && senderV4 == selectedV4;
}

bool replyMatches(const ReceiveBuffer &buffer, QByteArrayView keyword, const QHostAddress &sender,
                  const QHostAddress &selected)
{
    if (!buffer.startsWith(keyword))
        return false;
    if (keyword == kQuvSearchResponse || keyword == kUpdSearchResponse)
        return true;
    return isFromSelectedDevice(sender, selected);
}

} // namespace devicelink
