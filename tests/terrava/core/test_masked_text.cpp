#include "terrava/core/MaskedText.h"
#include "tests/terrava/core/CodecTexts.h"

#include <gtest/gtest.h>

using namespace terrava;

TEST(TypingRules, DigitsOverwriteSkippingSeparatorsAndDeletingBlanks)
{
    MaskedText group(FieldKind::Group, fitAddressText(FieldKind::Group, QString()));
    int cursor = 0;
    for (const char c : {'0', '1', '2', '0', '0', '3'})
        cursor = group.typeDigit(cursor, QLatin1Char(c));
    EXPECT_EQ(group.cells(), s("01.2.003"));
    EXPECT_EQ(cursor, 8);
    EXPECT_EQ(group.typeDigit(cursor, QLatin1Char('9')), -1);  // no position left
    EXPECT_EQ(group.typeDigit(0, QLatin1Char('x')), -1);
    EXPECT_EQ(group.typeDigit(2, QLatin1Char('7')), 5);         // typed on the separator: goes to the next digit
    EXPECT_EQ(group.cells(), s("01.7.003"));
    EXPECT_EQ(group.backspace(5), 3);                          // skips the separator leftwards
    EXPECT_EQ(group.cells(), s("01. .003"));
    EXPECT_EQ(group.deleteForward(2), 2);
    EXPECT_EQ(group.cells(), s("01. .003"));                   // the next digit position was blank already
    EXPECT_EQ(group.blankRange(0, 8), 0);
    EXPECT_EQ(group.cells(), s("  . .   "));

    // A number field showing a longer text shrinks back to three positions when blanked in front.
    MaskedText number(FieldKind::Number, fitNumberText(s("1000")));
    EXPECT_EQ(number.deleteForward(0), 0);
    EXPECT_EQ(number.cells(), s("000"));
    EXPECT_EQ(number.backspace(0), 0);
    EXPECT_EQ(number.cells(), s("000"));
    EXPECT_EQ(number.typeDigit(0, QLatin1Char('4')), 1);
    EXPECT_EQ(number.cells(), s("400"));
}

TEST(TypingRules, SeparatorMovesOnOrDoesNothing)
{
    // -1 where it does nothing, the field unchanged.
    struct Nothing { FieldKind kind; const char *cells; int cursor; };
    const Nothing nothing[] = {
        {FieldKind::Group, "01.2.003", 6},   // last group, mid-group
        {FieldKind::Group, "01.2.003", 8},   // last group, full
        {FieldKind::Group, "  . .   ", 0},   // nothing in the group
        {FieldKind::Ipv4, "192.168.001.250", 15},
        {FieldKind::Number, " 20", 2},
    };
    for (const Nothing &c : nothing) {
        MaskedText field(c.kind, s(c.cells));
        EXPECT_EQ(field.typeSeparator(c.cursor), -1) << c.cells << " at " << c.cursor;
        EXPECT_EQ(field.cells(), s(c.cells));
    }
    // In a group holding digits it moves to the next group and deletes nothing; digits
    // before the cursor with only blanks behind are right-aligned first.
    struct Moves { const char *cells; int cursor; const char *after; int next; };
    const Moves moves[] = {
        {"01.2.003", 2, "01.2.003", 3}, {"01.2.003", 3, "01.2.003", 5}, {"15.7.255", 1, "15.7.255", 3},
        {"1 .2.003", 1, " 1.2.003", 3},
    };
    for (const Moves &c : moves) {
        MaskedText field(FieldKind::Group, s(c.cells));
        EXPECT_EQ(field.typeSeparator(c.cursor), c.next) << c.cells << " at " << c.cursor;
        EXPECT_EQ(field.cells(), s(c.after));
    }
}
