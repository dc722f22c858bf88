#include "devicelink/Keywords.h"
#include "devicelink/PacketHeader.h"
#include "devicelink/ReceiveBuffer.h"
#include "devicelink/SenderRule.h"
#include "devicelink/SearchResponse.h"
#include "common/DottedQuad.h"

#include <gtest/gtest.h>

using namespace devicelink;

namespace {
// Stops at the first zero byte, so a datagram with a zero inside has to be built with an explicit
// length instead.
QByteArray bytes(const char *s)
{
    return QByteArray(s);
}
} // namespace

TEST(KeywordMatch, ComparesExactlyTheKeywordsOwnLength)
{
    struct Case {
        QByteArray datagram;
        QByteArrayView keyword;
        bool matches;
    };
    // A match is a case-sensitive prefix test: bytes after the keyword are ignored, while a
    // datagram shorter than the keyword fails.
    const Case cases[] = {
        {bytes("QUV_UPLOAD_ACK"), kQuvUploadAck, true},
        {bytes("QUV_UPLOAD_ACK and more bytes"), kQuvUploadAck, true},
        {bytes("QUV_UPLOAD_AC"), kQuvUploadAck, false},          // 13 of 14 characters
        {QByteArray("QUV_UPLOAD\0ACK", 14), kQuvUploadAck, false}, // a zero byte inside
        {QByteArray(), kQuvUploadAck, false},                      // empty datagram
        {bytes("QUV_SEARCH_REQUEST"), kQuvSearchResponse, false},  // own broadcast looped back
        {bytes("QUV_UPLOAD_READY"), kQuvUploadAck, false},
        {bytes("QUV_UPLOAD_READY"), kQuvUploadReady, true},
        {bytes("quv_upload_ack"), kQuvUploadAck, false},
        {bytes("UPD_UPLOAD_ACK"), kQuvUploadAck, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReceiveBuffer(c.datagram).startsWith(c.keyword), c.matches) << c.datagram.constData();
}

TEST(KeywordMatch, OnlyFirst256BytesAreLookedAt)
{
    // Longer than the 256 bytes looked at, so index 255 is the last one that counts. Text from 250
    // therefore covers 250 to 255, six bytes, although the datagram goes on to 299.
    QByteArray big(300, 'x');
    big.replace(0, 3, "abc");
    big[255] = 'Z';
    const ReceiveBuffer buffer(big);
    EXPECT_EQ(buffer.at(0), 'a');
    EXPECT_EQ(buffer.at(255), 'Z');
    // A text running to the buffer's end stops there.
    EXPECT_EQ(buffer.textAt(250).size(), 6);
}

TEST(PacketHeader, UploadHeaderBytesAndRoundTrip)
{
    uchar out[PacketHeader::kSize];
    // A non-zero fill makes any byte that writeTo leaves untouched show up in the comparison,
    // including those expected to be zero.
    std::memset(out, 0xEE, sizeof out);
    PacketHeader::make(kQuvUpload, 1, 1, 218).writeTo(out);
    // Ten keyword characters, a zero, two single-byte numbers, then the length in four bytes,
    // lowest first: 218 is DA 00 00 00.
    const uchar expected[PacketHeader::kSize] = {'Q', 'U', 'V', '_', 'U', 'P', 'L', 'O', 'A',
                                                 'D', 0,   1,   1,   0xDA, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(out, expected, sizeof out));

    // Four different length bytes reveal a wrong byte order, and 255 is the largest value its
    // single byte can hold.
    const auto block = PacketHeader::make(kUpdUpload, 7, 255, 0x01020304);
    uchar b[PacketHeader::kSize];
    block.writeTo(b);
    EXPECT_EQ(b[11], 7);
    EXPECT_EQ(b[12], 255);
    EXPECT_EQ(b[13], 0x04);
    EXPECT_EQ(b[16], 0x01);
    const auto parsed = PacketHeader::parse(b, sizeof b);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(*parsed == block);
    EXPECT_EQ(parsed->keywordView(), kUpdUpload);
    // One byte short of the full 17-byte header is refused.
    EXPECT_FALSE(PacketHeader::parse(b, 16).has_value());
    // Byte 10 must be the zero after the keyword; anything else there makes parse refuse the
    // header.
    b[10] = 'X';
    EXPECT_FALSE(PacketHeader::parse(b, sizeof b).has_value());
}

TEST(DeviceEntry, FormatsAddressAndTexts)
{
    struct Case {
        QByteArray response;
        const char *line;
    };
    QByteArray full(256, '\0');
    std::memcpy(full.data(), "QUV_SEARCH_RESPONSE", 19);
    full[19] = 'x'; // not read
    full[20] = char(192);
    full[21] = char(168);
    full[22] = 1;
    full[23] = char(250);
    std::memcpy(full.data() + 24, "Halle", 5);
    std::memcpy(full.data() + 69, "V1.2", 4);

    QByteArray noTexts = full;
    std::memset(noTexts.data() + 24, 0, 232);

    QByteArray shortOne = full.left(30); // the second text is missing: reads as empty
    QByteArray addressOnly = full.left(22); // bytes 22, 23 missing read as zero

    QByteArray tenOhOhSeven = noTexts;
    tenOhOhSeven[20] = 10;
    tenOhOhSeven[21] = 0;
    tenOhOhSeven[22] = 0;
    tenOhOhSeven[23] = 7;

    QByteArray unterminated = full;
    std::memset(unterminated.data() + 69, 'B', 187); // runs to the buffer's end
    QByteArray longer = unterminated + QByteArray(100, 'C');

    QByteArray umlaut = noTexts;
    umlaut[24] = char(0xC4); // Ä in the devices' 8-bit set

    const Case cases[] = {
        {full, "192.168.001.250Halle V1.2"},
        {noTexts, "192.168.001.250 "},
        {shortOne, "192.168.001.250Halle "},
        {addressOnly, "192.168.000.000 "},
        {tenOhOhSeven, "010.000.000.007 "},
        {umlaut, "192.168.001.250\xC3\x84 "},
    };
    const QHostAddress sender(QStringLiteral("10.9.8.7"));
    auto lineOf = [&](const QByteArray &response) { return SearchResponse::read(ReceiveBuffer(response), sender).line(); };
    for (const Case &c : cases)
        EXPECT_EQ(lineOf(c.response), QString::fromUtf8(c.line));

    const QString line = lineOf(longer);
    EXPECT_EQ(line, QStringLiteral("192.168.001.250Halle ") + QString(187, QLatin1Char('B')));
    EXPECT_EQ(lineOf(unterminated), line);

    // The stated address is a value of its own, apart from the sender's.
    const SearchResponse response = SearchResponse::read(ReceiveBuffer(full), sender);
    EXPECT_EQ(response.address, QHostAddress(QStringLiteral("192.168.1.250")));
    EXPECT_EQ(response.sender, sender);
    EXPECT_EQ(response.text1, QStringLiteral("Halle"));
    EXPECT_EQ(response.text2, QStringLiteral("V1.2"));
    EXPECT_EQ(quv::dottedQuadText(QHostAddress(QStringLiteral("10.0.0.7"))), QStringLiteral("010.000.000.007"));
    EXPECT_EQ(quv::dottedQuadText(QHostAddress()), QString());
}

TEST(SenderRule, ReplyCountsOnlyFromSelectedLine)
{
    const ReceiveBuffer ack(bytes("QUV_DOWNLOAD_ACK"));
    const ReceiveBuffer search(bytes("QUV_SEARCH_RESPONSE"));
    const QHostAddress device(QStringLiteral("10.0.0.7"));
    const QHostAddress other(QStringLiteral("10.0.0.8"));
    const QHostAddress line(QStringLiteral("10.0.0.7"));

    EXPECT_TRUE(replyMatches(ack, kQuvDownloadAck, device, line));
    EXPECT_FALSE(replyMatches(ack, kQuvDownloadAck, other, line));
    EXPECT_FALSE(replyMatches(ack, kQuvDownloadAck, device, QHostAddress())); // nothing selected
    // A search response counts from any sender, with or without a selection, since devices must be
    // found before one can be selected.
    EXPECT_TRUE(replyMatches(search, kQuvSearchResponse, other, QHostAddress()));
    EXPECT_TRUE(replyMatches(search, kQuvSearchResponse, other, line));
    // The right sender is not enough: the keyword must match too.
    EXPECT_FALSE(replyMatches(ack, kQuvSearchResponse, device, line));
    // The IPv4-mapped form of the selected address is the same sender.
    EXPECT_TRUE(replyMatches(ack, kQuvDownloadAck, QHostAddress(QStringLiteral("::ffff:10.0.0.7")), line));
}
