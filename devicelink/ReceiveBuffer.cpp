#include "ReceiveBuffer.h"

#include "Cp1252.h"
#include "DottedQuad.h"
#include "Keywords.h"

#include <algorithm>
#include <cstring>

namespace devicelink {

ReceiveBuffer::ReceiveBuffer(QByteArrayView datagram)
{
    const auto n = std::min<qsizetype>(datagram.size(), kSize);
    if (n > 0)
        std::memcpy(m_bytes.data(), datagram.data(), size_t(n));
}

bool ReceiveBuffer::startsWith(QByteArrayView keyword) const
{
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
    const uchar *zero = std::find(begin, end, uchar(0));
    return quv::fromCp1252(reinterpret_cast<const char *>(begin), zero - begin);
}

bool isFromSelectedDevice(const QHostAddress &sender, const QString &selectedAddressText)
{
    if (selectedAddressText.isEmpty())
        return false;
    const auto selected = quv::parseDottedQuad(selectedAddressText);
    if (!selected)
        return false;
    bool ok = false;
    const quint32 senderV4 = sender.toIPv4Address(&ok);
    return ok && senderV4 == selected->toIPv4Address();
}

bool replyMatches(const ReceiveBuffer &buffer, QByteArrayView keyword, const QHostAddress &sender,
                  const QString &selectedAddressText)
{
    if (!buffer.startsWith(keyword))
        return false;
    if (keyword == kQuvSearchResponse || keyword == kUpdSearchResponse)
        return true;
    return isFromSelectedDevice(sender, selectedAddressText);
}

QString deviceEntry(const ReceiveBuffer &response)
{
    QString line;
    line.reserve(64);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            line += QLatin1Char('.');
        line += QStringLiteral("%1").arg(int(response.at(20 + i)), 3, 10, QLatin1Char('0'));
    }
    line += response.textAt(24);
    line += QLatin1Char(' ');
    line += response.textAt(69);
    return line;
}

} // namespace devicelink
