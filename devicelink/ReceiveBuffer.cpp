#include "devicelink/ReceiveBuffer.h"

#include "common/Cp1252.h"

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

} // namespace devicelink
