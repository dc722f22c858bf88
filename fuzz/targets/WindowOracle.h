#pragma once

#include "fuzz/support/ByteReader.h"
#include "common/Cp1252.h"

#include <QByteArray>
#include <QHostAddress>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <optional>

namespace quvfuzz {

// The fuzzers' own reading of a dotted-quad text, written apart from the product's:
// four "."-separated groups of ASCII digits, each at most 255, leading zeros decimal.
inline std::optional<quint32> dottedQuad(const QString &text)
{
    const QStringList groups = text.split(QLatin1Char('.'));
    if (groups.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString &g : groups) {
        if (g.isEmpty())
            return std::nullopt;
        quint32 value = 0;
        for (const QChar c : g) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + quint32(c.unicode() - u'0');
            if (value > 255)
                return std::nullopt;
        }
        address = (address << 8) | value;
    }
    return address;
}

// The address of a device line as a reply from that device is compared with: the
// dotted quad in its first 15 characters, if they hold one.
inline std::optional<quint32> lineV4(const QString &line)
{
    return dottedQuad(line.left(15));
}

// The selected line's address, read from the list's own selection (not through the
// windows' helper, which is under test here too).
inline std::optional<quint32> selectedV4(const QListWidget &list)
{
    const QList<QListWidgetItem *> items = list.selectedItems();
    return items.size() == 1 ? lineV4(items.front()->text()) : std::nullopt;
}

// The sender's IPv4 address as a reply from it would be compared, if it has one.
inline std::optional<quint32> senderV4(const QHostAddress &sender)
{
    bool ok = false;
    const quint32 v = sender.toIPv4Address(&ok);
    return ok ? std::optional<quint32>(v) : std::nullopt;
}

// The device line a search response must give, read from the datagram as it came: the
// address bytes at 20..23 in three-digit groups, the text from 24 up to its zero byte, a
// blank, the text from 69 up to its zero byte; nothing beyond the first 256 bytes counts.
inline QString expectedDeviceLine(const QByteArray &datagram)
{
    QByteArray first = datagram.left(256);
    first.append(QByteArray(256 - first.size(), '\0'));
    auto text = [&](int from) {
        const qsizetype zero = first.indexOf('\0', from);
        return quv::fromCp1252(first.constData() + from, (zero < 0 ? 256 : zero) - from);
    };
    return QString::asprintf("%03u.%03u.%03u.%03u", uchar(first[20]), uchar(first[21]), uchar(first[22]),
                             uchar(first[23]))
        + text(24) + QLatin1Char(' ') + text(69);
}

// Sources the fuzzers pick datagrams from: loopback ones that list lines can name, and
// foreign ones that no line the harness selects can name.
inline const char *const kSenders[] = {
    "127.0.0.1", "127.0.0.2",   "127.0.0.3", "127.1.2.3", "192.168.1.250", "10.0.0.1",
    "::1",       "::ffff:127.0.0.2", "0.0.0.0", "255.255.255.255",
};
inline constexpr int kSenderCount = int(sizeof kSenders / sizeof kSenders[0]);

// Address parts of the list lines the harness adds; the last index takes raw text.
inline const char *const kLineAddresses[] = {
    "127.000.000.001", "127.000.000.002", "127.0.0.3      ", "127.001.002.003",
    "192.168.001.250", "010.000.000.001", "",
};
inline constexpr int kLineAddressCount = int(sizeof kLineAddresses / sizeof kLineAddresses[0]);

// Input operations both window targets read the same way.

// The sender of a datagram, one of kSenders.
inline QHostAddress pickSender(ByteReader &in)
{
    return QHostAddress(QString::fromLatin1(kSenders[in.u8() % kSenderCount]));
}

// A datagram of any bytes: a length up to 8192 (16-bit), then the bytes, zero-padded to it.
inline QByteArray anyDatagram(ByteReader &in)
{
    const int length = in.u16() % 8193;
    QByteArray bytes = in.bytes(size_t(length));
    bytes.append(QByteArray(length - bytes.size(), '\0'));
    return bytes;
}

// One of the keywords followed by a tail of up to 255 bytes.
template<size_t N>
QByteArray keywordDatagram(ByteReader &in, const QByteArray (&keywords)[N])
{
    QByteArray bytes = keywords[in.u8() % N];
    bytes += in.bytes(in.u8());
    return bytes;
}

// A list line: one of kLineAddresses and a Latin-1 tail of up to 255 characters.
inline void addLine(QListWidget &list, ByteReader &in)
{
    const int index = in.u8() % kLineAddressCount;
    list.addItem(QString::fromLatin1(kLineAddresses[index]) + QString::fromLatin1(in.bytes(in.u8())));
}

} // namespace quvfuzz
