#pragma once

// What both datagram targets share: the peers they pick from, the input's datagram
// operations, and the fuzzers' own reading of the rules, written apart from the product's.

#include "fuzz/support/ByteReader.h"
#include "fuzz/support/FuzzApp.h"
#include "fuzz/support/LoopbackOnly.h"
#include "common/Cp1252.h"
#include "devicelink/Discovery.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QString>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace quvfuzz {

// An address as the rules see it: the IPv4 value a reply from it (or to it) is compared
// with, if it has one, and whether a datagram can be sent to it (IPv4 proper only).
struct Peer {
    const char *text;
    std::optional<quint32> v4;
    bool sendable;
    QHostAddress address; // made once from text
};

// Senders of datagrams: loopback ones that a selection can name, and foreign ones that no
// selection names.
inline Peer kSenders[] = {
    {"127.0.0.1", 0x7F000001, true, {}},     {"127.0.0.2", 0x7F000002, true, {}},
    {"127.0.0.3", 0x7F000003, true, {}},     {"127.1.2.3", 0x7F010203, true, {}},
    {"192.168.1.250", 0xC0A801FA, true, {}}, {"10.0.0.1", 0x0A000001, true, {}},
    {"::1", std::nullopt, false, {}},        {"::ffff:127.0.0.2", 0x7F000002, false, {}},
    {"0.0.0.0", 0x00000000, true, {}},       {"255.255.255.255", 0xFFFFFFFF, true, {}},
};
inline constexpr int kSenderCount = int(sizeof kSenders / sizeof kSenders[0]);

// Devices the harness may select (whatever it selects receives the exchanges' datagrams,
// so loopback only): none, loopback devices, and one that is no IPv4 address. Past these,
// the selection index names an answer of the search.
inline Peer kSelections[] = {
    {"", std::nullopt, false, {}},       {"127.0.0.1", 0x7F000001, true, {}}, {"127.0.0.2", 0x7F000002, true, {}},
    {"127.1.2.3", 0x7F010203, true, {}}, {"::1", std::nullopt, false, {}},
};
inline constexpr int kSelectionCount = int(sizeof kSelections / sizeof kSelections[0]);

// Makes the addresses and checks that Qt reads them as the tables say.
inline void preparePeers()
{
    auto prepare = [](Peer &p) {
        p.address = *p.text ? QHostAddress(QString::fromLatin1(p.text)) : QHostAddress();
        bool ok = false;
        const quint32 v4 = p.address.toIPv4Address(&ok);
        const bool sendable = p.address.protocol() == QAbstractSocket::IPv4Protocol;
        FUZZ_CHECK(ok == p.v4.has_value() && (!ok || v4 == *p.v4) && sendable == p.sendable,
                   "the table's reading of %s is not Qt's", p.text);
    };
    for (Peer &p : kSenders)
        prepare(p);
    for (Peer &p : kSelections)
        prepare(p);
}

// The device's address text as the upload compares it and the device list shows it:
// three digits a group; empty for an address without an IPv4 value.
inline QString threeDigitText(std::optional<quint32> v4)
{
    if (!v4)
        return QString();
    return QString::asprintf("%03u.%03u.%03u.%03u", *v4 >> 24, (*v4 >> 16) & 0xFF, (*v4 >> 8) & 0xFF, *v4 & 0xFF);
}

// The first 256 bytes of a datagram, zero-padded: all that any reply rule looks at.
inline QByteArray firstBytes(const QByteArray &datagram)
{
    QByteArray first(256, '\0');
    std::memcpy(first.data(), datagram.constData(), size_t(std::min<qsizetype>(datagram.size(), 256)));
    return first;
}

// The address a search response states: bytes 20 to 23, most significant first.
inline quint32 statedAddress(const QByteArray &first)
{
    return (quint32(uchar(first[20])) << 24) | (quint32(uchar(first[21])) << 16) | (quint32(uchar(first[22])) << 8)
        | quint32(uchar(first[23]));
}

// The text from an offset up to its zero byte, never past the first 256 bytes.
inline QString textFrom(const QByteArray &first, int from)
{
    const qsizetype zero = first.indexOf('\0', from);
    return quv::fromCp1252(first.constData() + from, (zero < 0 ? 256 : zero) - from);
}

// The device line a search response must give: the stated address in three-digit
// groups, the text from 24, a blank, the text from 69.
inline QString expectedDeviceLine(const QByteArray &first)
{
    return threeDigitText(statedAddress(first)) + textFrom(first, 24) + QLatin1Char(' ') + textFrom(first, 69);
}

// A reply the exchanges act on: the gate awaits replies, the first bytes are the keyword,
// and (unless anySender) the sender has the selected device's IPv4 value.
inline bool replyCounts(bool awaiting, const QByteArray &first, QByteArrayView keyword, bool anySender,
                        const Peer &sender, const Peer &selected)
{
    return awaiting && first.startsWith(keyword)
        && (anySender || (sender.v4 && selected.v4 && *sender.v4 == *selected.v4));
}

// Input operations both targets read the same way.

inline const Peer &pickSender(ByteReader &in)
{
    return kSenders[in.u8() % kSenderCount];
}

// A datagram of any bytes: a length up to 8192 (16-bit), then the bytes, zero-padded to it.
inline QByteArray anyDatagram(ByteReader &in)
{
    const int length = in.u16() % 8193;
    const QByteArray given = in.bytes(size_t(length));
    QByteArray bytes(length, '\0');
    std::memcpy(bytes.data(), given.constData(), size_t(given.size()));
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

// A datagram operation of the input handed to the target's deliver(bytes, sender): the
// sender first, then any bytes or one of the keywords with its tail.
template<size_t N>
void inputDatagram(ByteReader &in, bool keyword, const QByteArray (&keywords)[N],
                   void (*deliver)(const QByteArray &, const Peer &))
{
    const Peer &from = pickSender(in);
    deliver(keyword ? keywordDatagram(in, keywords) : anyDatagram(in), from);
}

// A datagram the harness expects on the wire, as the send guard recorded it.
inline bool sentTo(const SentDatagram &d, const Peer &to, quint16 port)
{
    return to.sendable && to.v4 && d.ipv4 == *to.v4 && d.port == port;
}

// After a datagram: a search response added one answer (and one signal of it), with its
// sender, the address it states and its line as it came, which joins answers; any other
// datagram added none.
inline void checkSearchAnswer(const devicelink::Discovery &discovery, size_t answersBefore, int foundBefore,
                              int foundNow, bool search, const QByteArray &first, const Peer &sender,
                              std::vector<quint32> &answers)
{
    const auto &responses = discovery.responses();
    FUZZ_CHECK(responses.size() == answersBefore + (search ? 1 : 0) && foundNow == foundBefore + (search ? 1 : 0),
               "%zu answers, %zu before, search response %d", responses.size(), answersBefore, search);
    if (!search)
        return;
    const devicelink::SearchResponse &r = responses.back();
    FUZZ_CHECK(r.line() == expectedDeviceLine(first), "device line '%s'", qPrintable(r.line()));
    FUZZ_CHECK(r.address == QHostAddress(statedAddress(first)) && r.sender == sender.address,
               "answer from %s states %s", qPrintable(r.sender.toString()), qPrintable(r.address.toString()));
    answers.push_back(statedAddress(first));
}

} // namespace quvfuzz
