/*
 * Turns the bytes of a search answer into a SearchResponse and writes addresses for the device
 * list. read() takes each field from its fixed offset, and line() later builds the list text
 * through deviceAddressText().
 */
#include "devicelink/SearchResponse.h"

#include "devicelink/ReceiveBuffer.h"

namespace devicelink {

namespace {
constexpr int kAddressOffset = 20;
constexpr int kText1Offset = 24;
constexpr int kText2Offset = 69;
} // namespace

QString deviceAddressText(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok)
        return QString();
    QString text;
    text.reserve(15);
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24)
            text += QLatin1Char('.');
        text += QStringLiteral("%1").arg(int((v4 >> shift) & 0xFF), 3, 10, QLatin1Char('0'));
    }
    return text;
}

SearchResponse SearchResponse::read(const ReceiveBuffer &buffer, const QHostAddress &sender, int interfaceIndex)
{
    SearchResponse r;
    r.sender = sender;
    r.interfaceIndex = interfaceIndex;
    // Most significant byte first: 192, 168, 1, 250 gives 0xC0A801FA. Each byte is widened first,
    // as shifting 128 or more by 24 overflows a signed int.
    const quint32 v4 = (quint32(buffer.at(kAddressOffset)) << 24) | (quint32(buffer.at(kAddressOffset + 1)) << 16)
        | (quint32(buffer.at(kAddressOffset + 2)) << 8) | quint32(buffer.at(kAddressOffset + 3));
    r.address = QHostAddress(v4);
    r.text1 = buffer.textAt(kText1Offset);
    r.text2 = buffer.textAt(kText2Offset);
    return r;
}

QString SearchResponse::line() const
{
    // No blank follows the address: its groups are padded to 15 characters.
    return deviceAddressText(address) + text1 + QLatin1Char(' ') + text2;
}

} // namespace devicelink
