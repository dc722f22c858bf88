#include "common/DottedQuad.h"

#include <gtest/gtest.h>

TEST(DottedQuad, ReadsDecimalGroupsWithLeadingZeros)
{
    struct Case { const char *text; const char *address; };
    const Case good[] = {
        {"192.168.010.001", "192.168.10.1"},
        {"192.168.001.250", "192.168.1.250"},
        {"010.000.000.007", "10.0.0.7"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"127.000.000.001", "127.0.0.1"},
        {"0001.2.3.4", "1.2.3.4"},
    };
    for (const Case &c : good) {
        const auto a = quv::parseDottedQuad(QString::fromLatin1(c.text));
        ASSERT_TRUE(a.has_value()) << c.text;
        EXPECT_EQ(a->toString(), QString::fromLatin1(c.address)) << c.text;
    }
    const char *bad[] = {"192.168.1", "1.2.3.4.5", "192.168.1.256", "", "1..2.3", "1.2.3.", ".1.2.3",
                         " 1.2.3.4", "1.2.3.4 ", "0x1.2.3.4", "+1.2.3.4", "1.2.3.-4", "a.b.c.d", "999.1.1.1",
                         "1.2.3.00000000000000000000004x"};
    for (const char *text : bad)
        EXPECT_FALSE(quv::parseDottedQuad(QString::fromLatin1(text)).has_value()) << text;
}

// The text the devices, the device list and the address fields show: each group in three
// digits; nothing for an address that is not IPv4.
TEST(DottedQuad, WritesEachGroupInThreeDigits)
{
    EXPECT_EQ(quv::dottedQuadText({192, 168, 1, 250}), QStringLiteral("192.168.001.250"));
    EXPECT_EQ(quv::dottedQuadText({0, 0, 0, 0}), QStringLiteral("000.000.000.000"));
    EXPECT_EQ(quv::dottedQuadText(QHostAddress(QStringLiteral("10.0.0.7"))), QStringLiteral("010.000.000.007"));
    EXPECT_EQ(quv::dottedQuadText(QHostAddress()), QString());
    EXPECT_EQ(quv::dottedQuadText(QHostAddress(QStringLiteral("::1"))), QString());
}
