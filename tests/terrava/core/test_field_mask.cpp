#include "terrava/core/FieldMask.h"
#include "tests/terrava/core/CodecTexts.h"

#include <gtest/gtest.h>

using namespace terrava;

TEST(FittingRule, AddressTextsCutAtDotsAndFittedToTheSubFields)
{
    struct Case { FieldKind kind; const char *text; const char *shown; };
    const Case cases[] = {
        {FieldKind::Group, "01.02.00000003", "01.2.003"},
        {FieldKind::Group, "", "__._.___"},
        {FieldKind::Group, "  . .   ", "__._.___"},
        {FieldKind::Group, "1.2.3", "_1.2.__3"},
        {FieldKind::Group, "123", "23._.___"},           // no "." : the rest is the first sub-field
        {FieldKind::Group, "1.2", "_1.2.___"},
        {FieldKind::Group, "1.2.3.4", "_1.2.3_4"},       // the last sub-field takes the rest, "." blanked
        {FieldKind::Group, "a1.x.9y9", "_1._.9_9"},     // non-digits become blanks
        {FieldKind::Individual, "15.015.255", "15.15.255"},
        {FieldKind::Individual, "15.15.255", "15.15.255"},
        {FieldKind::Individual, "1.2.3", "_1._2.__3"},
        {FieldKind::Ipv4, "192.168.001.250", "192.168.001.250"},
        {FieldKind::Ipv4, "10.0.0.7", "_10.__0.__0.__7"},
        {FieldKind::Ipv4, "  1.  2.  3.  4", "__1.__2.__3.__4"},
        {FieldKind::Ipv4, "1234.5", "234.__5.___.___"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shownText(fitAddressText(c.kind, s(c.text))), s(c.shown)) << c.text;

    // Read back: the whole pattern, blanks as spaces.
    EXPECT_EQ(readBackText(FieldKind::Group, fitAddressText(FieldKind::Group, QString())), s("  . .   "));
    EXPECT_EQ(readBackText(FieldKind::Ipv4, fitAddressText(FieldKind::Ipv4, s("10.0.0.7"))), s(" 10.  0.  0.  7"));
}

TEST(FittingRule, NumberTextsRightAlignedOrKeptWholeAndReadBack)
{
    struct Case { const char *text; const char *shown; const char *readBack; };
    const Case cases[] = {
        {"20", "_20", "20"}, {"7", "__7", "7"}, {"255", "255", "255"}, {"", "___", ""},
        {"1000", "1000", "1000"}, {"-145", "-145", "-145"}, {"-13", "-13", "-13"}, {"-1", "_-1", "-1"},
        {"65535", "65535", "65535"}, {"2 0", "2_0", "2 0"}, {"_20", "_20", "20"}, {"20 ", "20_", "20 "},
    };
    for (const Case &c : cases) {
        const QString cells = fitNumberText(s(c.text));
        EXPECT_EQ(shownText(cells), s(c.shown)) << c.text;
        EXPECT_EQ(readBackText(FieldKind::Number, cells), s(c.readBack)) << c.text;
    }
}

TEST(FieldPatterns, WidthsAndRequiredPositions)
{
    EXPECT_EQ(fieldPattern(FieldKind::Group).widths, (QList<int>{2, 1, 3}));
    EXPECT_EQ(fieldPattern(FieldKind::Individual).widths, (QList<int>{2, 2, 3}));
    EXPECT_EQ(fieldPattern(FieldKind::Ipv4).widths, (QList<int>{3, 3, 3, 3}));
    EXPECT_EQ(fieldPattern(FieldKind::Number).widths, (QList<int>{3}));

    // The first blank required position, counted from 0, or -1.
    EXPECT_EQ(firstBlankRequired(FieldKind::Individual, s("15.15.255")), -1);
    EXPECT_EQ(firstBlankRequired(FieldKind::Individual, s("1 .1 .25 ")), 1);
    EXPECT_EQ(firstBlankRequired(FieldKind::Individual, s(" 1. 1.  5")), -1);
    EXPECT_EQ(firstBlankRequired(FieldKind::Individual, s(" 1.1 .  5")), 4);
    EXPECT_EQ(firstBlankRequired(FieldKind::Ipv4, s("192.168.001.25 ")), 14);
    EXPECT_EQ(firstBlankRequired(FieldKind::Ipv4, s("  1.  2.  3.  4")), -1);
    EXPECT_EQ(firstBlankRequired(FieldKind::Ipv4, s("  1.  2.   .   ")), 10);
    EXPECT_EQ(firstBlankRequired(FieldKind::Group, s("  . .   ")), -1);
    EXPECT_EQ(firstBlankRequired(FieldKind::Number, s("   ")), -1);

    // Leaving is refused only for changed contents.
    EXPECT_EQ(leaveRefusedAt(FieldKind::Ipv4, s("   .   .   .   "), s("   .   .   .   ")), -1);
    EXPECT_EQ(leaveRefusedAt(FieldKind::Ipv4, s("  1.   .   .   "), s("   .   .   .   ")), 6);
}

TEST(WrittenAddress, SplitAtDotsAndSlashesEachGroupCheckedAgainstItsWidthAndRange)
{
    // The groups' digits, "-" for a group that is refused, "!" for a group the field lacks.
    struct Case { FieldKind kind; const char *text; int firstGroup; const char *groups; };
    const Case cases[] = {
        {FieldKind::Group, "1/2/3", 0, "1 2 3"},
        {FieldKind::Group, "1.2.3", 0, "1 2 3"},
        {FieldKind::Group, "15/7/255", 0, "15 7 255"},
        {FieldKind::Group, "01.02.00000003", 0, "01 2 003"},   // the decoder's text: zeros in front drop
        {FieldKind::Group, "_1.2.__3", 0, "1 2 3"},          // a field's own text
        {FieldKind::Group, "1/10/5", 0, "1 - 5"},           // middle too long
        {FieldKind::Group, "123/1/1", 0, "- 1 1"},          // main too long
        {FieldKind::Group, "1.20.3", 0, "1 - 3"},
        {FieldKind::Group, "100.2.3", 0, "- 2 3"},
        {FieldKind::Group, "1.2.1000", 0, "1 2 -"},
        {FieldKind::Group, "16.0.0", 0, "- 0 0"},           // main above 15
        {FieldKind::Group, "1.8.3", 0, "1 - 3"},            // middle above 7
        {FieldKind::Group, "1.2.256", 0, "1 2 -"},
        {FieldKind::Group, "1.2.3.4", 0, "1 2 3 !"},
        {FieldKind::Group, "1..3", 0, "1 - 3"},             // nothing between two separators
        {FieldKind::Group, "1 .2.3", 0, "- 2 3"},           // a blank after a digit
        {FieldKind::Group, "2.3", 1, "2 3"},                // read from the middle group on
        {FieldKind::Individual, "12.345.6", 0, "12 - 6"},
        {FieldKind::Individual, "16.1.1", 0, "- 1 1"},
        {FieldKind::Individual, "1.16.1", 0, "1 - 1"},
        {FieldKind::Individual, "15.015.255", 0, "15 15 255"},  // the decoder's text
        {FieldKind::Ipv4, "192.1688.1.1", 0, "192 - 1 1"},
        {FieldKind::Ipv4, "192.168.1.2550", 0, "192 168 1 -"},
        {FieldKind::Ipv4, "300.1.1.1", 0, "- 1 1 1"},
        {FieldKind::Ipv4, "010.001.002.003", 0, "010 001 002 003"},
        {FieldKind::Ipv4, "10.1.2.x", 0, "10 1 2 -"},
    };
    for (const Case &c : cases) {
        QStringList groups;
        int expectedGroup = c.firstGroup;
        for (const WrittenGroup &g : readWrittenAddress(c.kind, s(c.text), c.firstGroup)) {
            EXPECT_EQ(g.group, expectedGroup++) << c.text;
            groups << (g.fault == GroupFault::None ? g.digits : g.fault == GroupFault::NoSuchGroup ? s("!") : s("-"));
        }
        EXPECT_EQ(groups.join(QLatin1Char(' ')), s(c.groups)) << c.text;
    }
    // Which fault: the import names it.
    auto fault = [](FieldKind kind, const char *text, int group) {
        return readWrittenAddress(kind, s(text)).value(group).fault;
    };
    EXPECT_EQ(fault(FieldKind::Group, "1/10/5", 1), GroupFault::TooLong);
    EXPECT_EQ(fault(FieldKind::Group, "1.8.3", 1), GroupFault::OutOfRange);
    EXPECT_EQ(fault(FieldKind::Group, "1..3", 1), GroupFault::NoDigits);
    EXPECT_EQ(fault(FieldKind::Group, "1 .2.3", 0), GroupFault::NotDigits);
    EXPECT_EQ(fault(FieldKind::Ipv4, "192.168.1.2550", 3), GroupFault::TooLong);
    EXPECT_EQ(readWrittenAddress(FieldKind::Group, s("15.7.255"))[2].value, 255);
}
