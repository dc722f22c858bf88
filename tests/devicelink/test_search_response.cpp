#include "devicelink/ReceiveBuffer.h"
#include "devicelink/SearchResponse.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace devicelink;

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
}
