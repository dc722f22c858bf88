#include "terrava/core/FieldEditor.h"
#include "terrava/core/AddressCodecs.h"
#include "tests/terrava/core/CodecTexts.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace terrava;

namespace {

// Types the keys into a field of this kind holding `start`, from the cursor: digits, "."
// and "/" as typed, "<" Backspace; with `leave` the field is then left where typing
// stopped. Gives the cells, the cursor, where leaving is refused (-1: it is not) and the
// indexes of the keys that beeped.
struct Typed { QString cells; int cursor; int refusedAt; QList<int> beeps; };
Typed typeKeys(FieldKind kind, const char *start, int cursor, const char *keys, bool leave = true)
{
    FieldEditor field(kind);
    field.setText(s(start));
    QList<int> beeps;
    const QString typed = s(keys);
    for (int i = 0; i < typed.size(); ++i) {
        if (typed[i] == QLatin1Char('<')) {
            cursor = field.backspace(cursor);
            continue;
        }
        const FieldEditor::Step step = field.typeKey(cursor, typed[i]);
        cursor = step.cursor;
        if (step.beep)
            beeps << i;
    }
    if (leave)
        cursor = field.completeTyping(cursor);
    return {field.cells(), cursor, field.leaveRefusedAt(), beeps};
}

} // namespace

// What a person types is what the field holds, or leaving the field is refused. Each row:
// the field's kind and contents, where the cursor starts, the keys, the cells after
// leaving, where leaving is refused and which key beeped.
TEST(TypingRules, TypedIsWhatTheFieldHoldsOrLeavingIsRefused)
{
    struct Case {
        FieldKind kind; const char *start; int cursor; const char *keys;
        const char *cells; int refusedAt; QList<int> beeps;
    };
    const Case cases[] = {
        // Separators end groups; leaving ends the last one.
        {FieldKind::Group, "", 0, "1.2.3", " 1.2.  3", -1, {}},
        {FieldKind::Group, "", 0, "1/2/3", " 1.2.  3", -1, {}},
        {FieldKind::Group, "", 0, "15/7/255", "15.7.255", -1, {}},
        {FieldKind::Group, "", 0, "01.2.003", "01.2.003", -1, {}},  // a separator after a full group ends it
        {FieldKind::Ipv4, "", 0, "10.1.2.3", " 10.  1.  2.  3", -1, {}},
        {FieldKind::Ipv4, "", 0, "192.168.1.250", "192.168.  1.250", -1, {}},
        {FieldKind::Individual, "", 0, "1.1.12", " 1. 1. 12", -1, {}},
        // Digits only keep the mask's run-on.
        {FieldKind::Group, "", 0, "012003", "01.2.003", -1, {}},
        {FieldKind::Ipv4, "", 0, "010001002003", "010.001.002.003", -1, {}},
        // A group typed too long: the digits ran on into the next group. The key that made
        // the difference beeps; leaving is refused at the group typed wrongly.
        {FieldKind::Group, "", 0, "1/10/5", " 1.1. 05", 3, {3}},
        {FieldKind::Group, "", 0, "123/1/1", "12.3. 11", 0, {3}},
        {FieldKind::Ipv4, "", 0, "192.1688.1.1", "192.168.  8. 11", 4, {7}},
        {FieldKind::Individual, "", 0, "12.345.6", "12.34. 56", 3, {4}},  // line 34: already above 15
        {FieldKind::Ipv4, "", 0, "192.168.1.2550", "192.168.  1.255", 12, {13}},
        // A separator that ended nothing: after the last group, between two separators.
        {FieldKind::Group, "", 0, "1.2.3.", " 1.2.  3", 5, {5}},
        {FieldKind::Group, "", 0, "1.2.34.5", " 1.2.345", 5, {6}},
        {FieldKind::Ipv4, "", 0, "1..2", "  1.  2.   .   ", 4, {2}},
        {FieldKind::Group, "", 0, ".1.2", " 1.2.   ", 0, {0}},
        // Out of range.
        {FieldKind::Individual, "15.15.255", 0, "16.1.1", "16. 1.  1", 0, {2}},
        {FieldKind::Individual, "15.15.255", 0, "1.16.1", " 1.16.  1", 3, {3}},
        {FieldKind::Ipv4, "192.168.001.250", 0, "300.1.1.1", "300.  1.  1.  1", 0, {3}},
        {FieldKind::Group, "", 0, "16.0.1", "16.0.  1", 0, {2}},
        {FieldKind::Group, "", 0, "1.8.1", " 1.8.  1", 3, {2}},
        // A separator typed inside a filled group moves to the next group and deletes nothing.
        {FieldKind::Group, "15.7.255", 1, ".", "15.7.255", -1, {}},
        {FieldKind::Group, "15.7.255", 1, ".5", "15.5.255", -1, {}},
        {FieldKind::Ipv4, "192.168.001.250", 5, ".2", "192.168.  2.250", -1, {}},
        // Typed over a filled field from a group's first position: the group takes only
        // what is typed.
        {FieldKind::Ipv4, "192.168.001.250", 0, "10.1.2.3", " 10.  1.  2.  3", -1, {}},
        {FieldKind::Ipv4, "192.168.001.250", 0, "10.", " 10.168.001.250", -1, {}},
        {FieldKind::Ipv4, "192.168.001.250", 4, "1.", "192.  1.001.250", -1, {}},
        {FieldKind::Ipv4, "192.168.001.250", 12, "3", "192.168.001.  3", -1, {}},
        {FieldKind::Individual, "15.15.255", 0, "1.1.12", " 1. 1. 12", -1, {}},
        {FieldKind::Group, "15.7.255", 0, "1.2.3", " 1.2.  3", -1, {}},
        // Digits only over a filled field: an octet or an area typed above the range is
        // the encoder's to refuse (below), typing leaves it.
        {FieldKind::Ipv4, "192.168.001.250", 0, "300", "300.168.001.250", -1, {}},
        {FieldKind::Individual, "15.15.255", 0, "16", "16.15.255", -1, {}},
        // Backspace takes back the last key typed: the field is as if it never was.
        {FieldKind::Group, "", 0, "1/10</5", " 1.1.  5", -1, {3}},
        {FieldKind::Ipv4, "", 0, "1.2.3.45<", "  1.  2.  3.  4", -1, {}},
        {FieldKind::Group, "", 0, "1.2.3.<", " 1.2.  3", -1, {5}},
        {FieldKind::Ipv4, "", 0, "10.<", " 10.   .   .   ", 6, {}},  // back in the first group; the rest blank
        // A number field has no groups to end.
        {FieldKind::Number, "", 0, "2.0", "20 ", -1, {}},
        // "," is the separator: the numpad's decimal key types it on German keyboards.
        {FieldKind::Ipv4, "192.168.001.250", 0, "192,168,1,25", "192.168.  1. 25", -1, {}},
        {FieldKind::Ipv4, "192.168.001.250", 0, "10,1,2,3", " 10.  1.  2.  3", -1, {}},
        {FieldKind::Ipv4, "", 0, "1,,2", "  1.  2.   .   ", 4, {2}},
        {FieldKind::Group, "15.7.255", 0, "1,2,3", " 1.2.  3", -1, {}},
        {FieldKind::Individual, "15.15.255", 0, "1,1,12", " 1. 1. 12", -1, {}},
        {FieldKind::Number, "", 0, "2,0", "20 ", -1, {}},
        // Any other key beeps and changes nothing.
        {FieldKind::Ipv4, "192.168.001.250", 0, "1a9;2", "192.168.001.250", -1, {1, 3}},
        {FieldKind::Ipv4, "192.168.001.250", 4, " -+1", "192.  1.001.250", -1, {0, 1, 2}},
        {FieldKind::Group, "", 0, "1\\2", "12. .   ", -1, {1}},
        {FieldKind::Number, "", 0, "2x0", "20 ", -1, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " into '" + c.start + "' at " + std::to_string(c.cursor));
        const Typed t = typeKeys(c.kind, c.start, c.cursor, c.keys);
        EXPECT_EQ(t.cells, s(c.cells));
        EXPECT_EQ(t.refusedAt, c.refusedAt);
        EXPECT_EQ(t.beeps, c.beeps);
    }
}

TEST(TypingRules, WhatWasTypedStaysWithAGroupUntilItIsEditedAgain)
{
    // "1/10" made the middle group faulty; leaving by a click elsewhere in the field does not
    // make it right.
    FieldEditor field(FieldKind::Group);
    int cursor = 0;
    for (const QChar key : s("1/10"))
        cursor = field.typeKey(cursor, key).cursor;
    EXPECT_EQ(field.leaveRefusedAt(), 3);
    cursor = field.completeTyping(0);  // the cursor was moved away: nothing completed
    EXPECT_EQ(field.cells(), s(" 1.1.0  "));
    EXPECT_EQ(field.leaveRefusedAt(), 3);
    // Typed again, the middle group holds what was typed for it.
    EXPECT_FALSE(field.typeKey(3, QLatin1Char('1')).beep);
    EXPECT_EQ(field.leaveRefusedAt(), -1);

    // Delete in a faulty group takes it out of the typing's hands.
    field.setText(QString());
    cursor = 0;
    for (const QChar key : s("1/10"))
        cursor = field.typeKey(cursor, key).cursor;
    field.deleteForward(3);
    EXPECT_EQ(field.leaveRefusedAt(), -1);

    // Escape undoes it all, even where the cells did not change.
    field.setText(s("15.7.255"));
    EXPECT_TRUE(field.typeKey(8, QLatin1Char('.')).beep);
    EXPECT_FALSE(field.isChanged());
    EXPECT_EQ(field.leaveRefusedAt(), 5);
    EXPECT_TRUE(field.undo());
    EXPECT_EQ(field.leaveRefusedAt(), -1);
    EXPECT_FALSE(field.undo());
}

TEST(TypingRules, TypedAddressesEncodeToTheAddressMeant)
{
    EXPECT_EQ(textToGroupAddress(typeKeys(FieldKind::Group, "", 0, "1.2.3").cells), 0x0A03);
    EXPECT_EQ(textToGroupAddress(typeKeys(FieldKind::Group, "", 0, "1/2/3").cells), 0x0A03);
    EXPECT_EQ(textToIpAddress(typeKeys(FieldKind::Ipv4, "", 0, "10.1.2.3").cells), (IpOctets{10, 1, 2, 3}));
    EXPECT_EQ(textToIpAddress(typeKeys(FieldKind::Ipv4, "192.168.001.250", 0, "10.1.2.3").cells),
              (IpOctets{10, 1, 2, 3}));
    EXPECT_EQ(textToIndividualAddress(typeKeys(FieldKind::Individual, "", 0, "1.1.12").cells), 0x110C);
    // Run on past the range without a separator: the encoder stops it.
    EXPECT_EQ(failedText([] { textToIpAddress(typeKeys(FieldKind::Ipv4, "192.168.001.250", 0, "300").cells); }),
              s("300"));
    EXPECT_EQ(failedText([] { textToIndividualAddress(typeKeys(FieldKind::Individual, "15.15.255", 0, "16").cells); }),
              s("16"));
}

TEST(PasteRules, WholeAddressesReplaceTheFieldOthersTypeAtTheCursorAndMisfitsChangeNothing)
{
    struct Case { FieldKind kind; const char *start; int from; int to; const char *text; const char *cells; };
    const Case cases[] = {
        // A whole address replaces the field wherever the cursor is, as typing it into the
        // blank field and leaving gives.
        {FieldKind::Ipv4, "192.168.001.250", 0, 0, "10.1.2.3", " 10.  1.  2.  3"},
        {FieldKind::Ipv4, "192.168.001.250", 5, 5, "010.001.002.003", "010.001.002.003"},
        {FieldKind::Ipv4, "192.168.001.250", 0, 15, " 10.1.2.3\n", " 10.  1.  2.  3"},
        {FieldKind::Ipv4, "", 0, 0, "  1.  2.  3.  4", "  1.  2.  3.  4"},
        {FieldKind::Group, "", 0, 0, "1/2/3", " 1.2.  3"},
        {FieldKind::Group, "01.2.003", 3, 3, "1.2.3", " 1.2.  3"},
        {FieldKind::Group, "", 0, 0, "_1.2.__3", " 1.2.  3"},    // a field's own text copied
        {FieldKind::Group, "01.2.003", 0, 0, "__._.___", "  . .   "},
        {FieldKind::Individual, "15.15.255", 0, 0, "1.1.12", " 1. 1. 12"},
        // "," is the separator, as typed.
        {FieldKind::Ipv4, "192.168.001.250", 0, 0, "10,1,2,3", " 10.  1.  2.  3"},
        {FieldKind::Ipv4, "192.168.001.250", 4, 7, "1,", "192.  1.001.250"},
        {FieldKind::Group, "", 0, 0, "1,2,3", " 1.2.  3"},
        {FieldKind::Individual, "15.15.255", 0, 0, "1,1,12", " 1. 1. 12"},
        // A number is a whole value of its field: right-aligned.
        {FieldKind::Number, " 20", 0, 0, "35", " 35"},
        {FieldKind::Number, " 20", 0, 3, "7", "  7"},
        {FieldKind::Number, "1000", 0, 0, "_20", " 20"},
        // Less than a whole address: typed over the selection or at the cursor.
        {FieldKind::Group, "", 0, 0, "012003", "01.2.003"},
        {FieldKind::Ipv4, "192.168.001.250", 4, 7, "10", "192.10 .001.250"},
        {FieldKind::Ipv4, "192.168.001.250", 4, 7, "10.", "192. 10.001.250"},
        // Refused: no change at all. What typing refuses, paste refuses.
        {FieldKind::Ipv4, "192.168.001.250", 0, 15, "10.1.2.3.4", nullptr},  // a group too many
        {FieldKind::Ipv4, "192.168.001.250", 0, 15, "1234.5.6.7", nullptr},  // spills into a group too many
        {FieldKind::Ipv4, "192.168.001.250", 0, 15, "10.1.2.x", nullptr},
        {FieldKind::Ipv4, "192.168.001.250", 0, 15, "10;1;2;3", nullptr},
        {FieldKind::Ipv4, "192.168.001.250", 0, 0, "", nullptr},
        {FieldKind::Ipv4, "192.168.001.250", 15, 15, "7", nullptr},          // no position left
        {FieldKind::Ipv4, "192.168.001.250", 0, 0, "192.1688.1.1", nullptr},
        {FieldKind::Ipv4, "192.168.001.250", 0, 0, "300.1.1.1", nullptr},
        {FieldKind::Ipv4, "192.168.001.250", 4, 4, "1688.1", nullptr},       // part of an address, too long
        {FieldKind::Group, "", 0, 0, "1/10/5", nullptr},
        {FieldKind::Group, "", 0, 0, "123/1/1", nullptr},
        {FieldKind::Group, "", 0, 0, "16.0.1", nullptr},
        {FieldKind::Group, "", 0, 0, "1.2.3.4", nullptr},
        {FieldKind::Group, "", 0, 0, "0120034", nullptr},
        {FieldKind::Group, "", 0, 0, "1_2.3.4", nullptr},  // a blank after a digit
        {FieldKind::Individual, "15.15.255", 0, 0, "12.345.6", nullptr},
        {FieldKind::Individual, "15.15.255", 0, 0, "1.16.1", nullptr},
        {FieldKind::Number, " 20", 0, 3, "1000", nullptr},
        {FieldKind::Number, " 20", 0, 3, "-5", nullptr},
        {FieldKind::Number, " 20", 0, 3, "2.0", nullptr},
    };
    for (const Case &c : cases) {
        FieldEditor field(c.kind);
        field.setText(s(c.start));
        const QString start = field.cells();
        const int cursor = field.paste(c.from, c.to, s(c.text));
        if (c.cells) {
            EXPECT_GE(cursor, 0) << c.text;
            EXPECT_EQ(field.cells(), s(c.cells)) << c.text;
            if (c.kind != FieldKind::Number && field.cells() == fitAddressText(c.kind, s(c.text))) {
                field.completeTyping(cursor);  // a whole address: leaving takes it as it is
                EXPECT_EQ(field.leaveRefusedAt(), -1) << c.text;
            }
        } else {
            EXPECT_EQ(cursor, -1) << c.text;
            EXPECT_EQ(field.cells(), start) << c.text;
        }
    }
}
