#include "terrava/core/AddressCodecs.h"
#include "terrava/core/FieldMask.h"
#include "common/DottedQuad.h"
#include "tests/terrava/core/CodecTexts.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace terrava;

TEST(NumberRule, ConvertsLeadingSpacesSignAndDigitsOnly)
{
    struct Case { const char *text; qint32 value; };
    const Case good[] = {
        {" 7", 7}, {"7", 7}, {"+5", 5}, {"-145", -145}, {"   020", 20}, {"0", 0},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"00000000000000000012", 12},
    };
    for (const Case &c : good)
        EXPECT_EQ(textToNumber(s(c.text)), c.value) << c.text;

    const char *bad[] = {"", "   ", "7 ", "2 0", "+", "-", " - 5", "+-5", "1.5", "x1", "1x", "\t7",
                         "2147483648", "-2147483649", "99999999999999999999", "\xd9\xa3" /* Arabic-Indic 3 */};
    for (const char *text : bad) {
        EXPECT_FALSE(tryTextToNumber(s(text)).has_value()) << text;
        EXPECT_EQ(failedText([&] { textToNumber(s(text)); }), s(text)) << text;
    }
}

TEST(NumberRule, ConversionErrorIsAQuvErrorWithTheGermanText)
{
    try {
        textToNumber(s("2 0"));
        FAIL() << "no error";
    } catch (const quv::Error &e) {
        EXPECT_EQ(e.text(), s("'2 0' ist kein gültiger Integerwert"));
    }
    EXPECT_EQ(ConversionError(QString()).text(), s("'' ist kein gültiger Integerwert"));
}

TEST(GroupAddressCodec, TextToValue)
{
    struct Case { const char *text; int value; };
    const Case cases[] = {
        {"01.2.003", 0x0A03}, {" 1.2.  3", 0x0A03}, {"15.7.255", 0x7FFF}, {"00.0.001", 0x0001},
        {"00.0.000", 0},
        {"  . .   ", 0}, {"", 0},  // the empty field: no address
    };
    for (const Case &c : cases)
        EXPECT_EQ(textToGroupAddress(s(c.text)), c.value) << c.text;
}

// A field that is filled in but holds no complete address in range is reported with its
// whole text; it never goes out as 0.
TEST(GroupAddressCodec, FilledInButIncompleteOrOutOfRangeIsAConversionError)
{
    const char *bad[] = {
        "1 .2.003",  // blank after a digit within a group
        " 1.2.3  ",  // the sub group typed but not right-aligned
        "01. .003",  // a group empty while the others are filled
        "  .2.  3", "01.2.   ",
        "16.0.000",  // main above 15
        "01.8.003",  // middle above 7
        "01.2.256",  // sub above 255
        "99.9.999", "xx.x.xxx", "+1.2.003", "01", "01.2.0033",
    };
    for (const char *text : bad) {
        EXPECT_EQ(failedText([&] { textToGroupAddress(s(text)); }), s(text)) << text;
    }
}

TEST(GroupAddressCodec, ValueToTextAndAsAFieldShowsIt)
{
    struct Case { int value; const char *text; const char *shown; };
    const Case cases[] = {
        {0, "", "__._.___"},
        {0x0A03, "01.02.00000003", "01.2.003"},
        {0x7FFF, "15.07.00000255", "15.7.255"},
        {0x8000, "00.00.00000000", "00.0.000"},  // bit 15 ignored, yet not the empty text
        {0xFFFF, "15.07.00000255", "15.7.255"},
    };
    for (const Case &c : cases) {
        const QString text = groupAddressToText(GroupAddress(c.value));
        EXPECT_EQ(text, s(c.text)) << c.value;
        const QString cells = fitAddressText(FieldKind::Group, text);
        EXPECT_EQ(shownText(cells), s(c.shown)) << c.value;
        // What the field gives back converts to the value without bit 15.
        EXPECT_EQ(textToGroupAddress(readBackText(FieldKind::Group, cells)), c.value & 0x7FFF) << c.value;
    }
}

TEST(IndividualAddressCodec, BothWays)
{
    EXPECT_EQ(textToIndividualAddress(s("15.15.255")), 0xFFFF);
    EXPECT_EQ(textToIndividualAddress(s(" 1. 2.  3")), 0x1203);
    EXPECT_EQ(individualAddressToText(0xFFFF), s("15.015.255"));
    EXPECT_EQ(individualAddressToText(0), s("00.000.000"));
    EXPECT_EQ(shownText(fitAddressText(FieldKind::Individual, individualAddressToText(0xFFFF))), s("15.15.255"));
    EXPECT_EQ(shownText(fitAddressText(FieldKind::Individual, individualAddressToText(0))), s("00.00.000"));

    // The first sub-field that fails names the error, spaces included.
    struct Case { const char *text; const char *failed; };
    const Case bad[] = {
        {"1 .15.255", "1 "}, {"15.1 .255", "1 "}, {"15.15.2 5", "2 5"}, {"  .  .   ", "  "},
        {"15.  .   ", "  "}, {"15.15.   ", "   "},
        // Typed out of range: refused, never cut to the bits (16 would be area 0).
        {"16.15.255", "16"}, {"15.16.255", "16"}, {"15.15.256", "256"}, {"99.99.999", "99"},
    };
    for (const Case &c : bad)
        EXPECT_EQ(failedText([&] { textToIndividualAddress(s(c.text)); }), s(c.failed)) << c.text;
}

TEST(IpAddressCodec, BothWays)
{
    struct Case { const char *text; IpOctets octets; };
    const Case good[] = {
        {"192.168.001.250", {192, 168, 1, 250}},
        {"  1.  2.  3.  4", {1, 2, 3, 4}},
        {"010.000.000.007", {10, 0, 0, 7}},  // never octal
        {"255.255.255.000", {255, 255, 255, 0}},
    };
    for (const Case &c : good)
        EXPECT_EQ(textToIpAddress(s(c.text)), c.octets) << c.text;

    struct Bad { const char *text; const char *failed; };
    const Bad bad[] = {
        {"192.168.1 1.001", "1 1"}, {"1  .168.001.001", "1  "}, {"192.168.001.   ", "   "},
        {"   .   .   .   ", "   "}, {"192.168.001.25 ", "25 "},
        // An octet typed above 255 is refused, never cut to its low byte (350 would be 94).
        {"300.000.000.001", "300"}, {"192.168.001.350", "350"}, {"192.256.001.001", "256"},
    };
    for (const Bad &c : bad)
        EXPECT_EQ(failedText([&] { textToIpAddress(s(c.text)); }), s(c.failed)) << c.text;
}

// Every text the decoder writes still converts to its value, and still reads without a
// fault as written (as the import reads it), now that out-of-range groups are refused.
TEST(AddressCodecs, EveryDecodedTextRoundTripsAndReadsAsWritten)
{
    auto readsClean = [](FieldKind kind, const QString &text) {
        const QList<WrittenGroup> groups = readWrittenAddress(kind, text);
        return groups.size() == fieldPattern(kind).widths.size()
            && std::all_of(groups.begin(), groups.end(), [](const WrittenGroup &g) { return g.fault == GroupFault::None; });
    };
    for (int value = 0; value <= 0xFFFF; ++value) {
        const QString individual = individualAddressToText(IndividualAddress(value));
        ASSERT_EQ(textToIndividualAddress(readBackText(FieldKind::Individual, fitAddressText(FieldKind::Individual, individual))),
                  value) << individual.toStdString();
        ASSERT_TRUE(readsClean(FieldKind::Individual, individual)) << individual.toStdString();
        const QString group = groupAddressToText(GroupAddress(value));
        ASSERT_EQ(textToGroupAddress(readBackText(FieldKind::Group, fitAddressText(FieldKind::Group, group))), value & 0x7FFF);
        ASSERT_TRUE(group.isEmpty() || readsClean(FieldKind::Group, group)) << group.toStdString();
    }
    for (int octet = 0; octet <= 255; ++octet) {
        const IpOctets octets{quint8(octet), quint8(255 - octet), quint8(octet), 0};
        const QString ip = quv::dottedQuadText(octets);
        ASSERT_EQ(textToIpAddress(readBackText(FieldKind::Ipv4, fitAddressText(FieldKind::Ipv4, ip))), octets);
        ASSERT_TRUE(readsClean(FieldKind::Ipv4, ip));
    }
}
