#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace terrava {

// The four kinds of masked field of the configuration window.
enum class FieldKind {
    Group,       // NN.N.NNN, no required position
    Individual,  // NN.NN.NNN, last digit of each sub-field required
    Ipv4,        // NNN.NNN.NNN.NNN, last digit of each octet required
    Number,      // NNN, no required position; a longer decoded text is kept whole
};

struct FieldPattern {
    FieldKind kind;
    QString pattern;           // 'N' a digit position, '.' a fixed separator
    QList<int> widths;         // digit positions of each sub-field
    QList<int> required;       // positions, counted from 1, that must hold a digit on leaving
    bool isAddress() const { return kind != FieldKind::Number; }
};

const FieldPattern &fieldPattern(FieldKind kind);

// Shown in a digit position that holds no digit. The separator is "." whatever the locale.
inline constexpr QChar kBlankShown = QLatin1Char('_');
inline constexpr QChar kSeparator = QLatin1Char('.');

// The keys that end a group of an address: "." and "/", the notation installers write
// group addresses in ("1/2/3").
bool isSeparatorKey(QChar c);
// A key as the field takes it: "," is the separator "." (the numpad's decimal key types
// "," on German keyboards); every other key is itself.
QChar fieldKey(QChar c);

// A field's contents ("cells") are one character per position with a blank held as a
// space. For the address kinds the cells are exactly the read-back text.

// Fitting of a text that the decoder (or the program) puts into an address field: the text
// is cut at its "." from the left into the pattern's sub-fields (the last one takes the
// rest, further "." included); each keeps its rightmost characters or is blank-filled on
// the left. A space, "_" or any other non-digit in a digit position becomes a blank.
QString fitAddressText(FieldKind kind, QStringView text);
// Fitting into a number field: right-aligned in three positions with blanks on the left;
// a longer text is kept whole. Spaces and "_" become blanks.
QString fitNumberText(QStringView text);
QString fitFieldText(FieldKind kind, QStringView text);

// Read-back text: an address field gives its whole pattern with blanks as spaces; a number
// field drops the blanks before its first non-blank and gives later blanks as spaces.
QString readBackText(FieldKind kind, QStringView cells);
// What the field shows: blanks as "_".
QString shownText(QStringView cells);

// Index (from 0) of the first required position that is blank, or -1.
int firstBlankRequired(FieldKind kind, QStringView cells);
// Leaving a field is refused when its contents changed since editing began and a required
// position is blank. Gives the index to put the cursor on, or -1 when leaving is allowed.
int leaveRefusedAt(FieldKind kind, QStringView cells, QStringView cellsWhenEditingBegan);

// An address as a person writes it ("10.1.2.3", "1/2/3"): split at every "." and "/", the
// parts read for the field's groups from firstGroup on. A part may have blanks (space or
// "_") in front of its digits and needs one digit or more and nothing else. It may not
// need more digits than its group has (zeros in front beyond the width are dropped, as the
// field's fitting drops them: the decoder writes "01.02.00000003"), and its value lies in
// the group's range: group address 0-15, 0-7, 0-255; KNX address 0-15, 0-15, 0-255; IPv4
// 0-255 each. Typing, pasting and importing read addresses by this one rule.
enum class GroupFault {
    None,
    NoDigits,     // nothing between two separators (or before the first)
    NotDigits,    // a character that is neither a digit nor a blank in front of them
    TooLong,      // more digits than the group holds
    OutOfRange,   // above the group's largest value
    NoSuchGroup,  // a part beyond the field's last group
};

struct WrittenGroup {
    int group = 0;       // the field's group it is read for, from 0
    QString text;        // the part as written
    QString digits;      // its digits, blanks and surplus zeros in front dropped
    int value = 0;
    GroupFault fault = GroupFault::None;
};

QList<WrittenGroup> readWrittenAddress(FieldKind kind, QStringView text, int firstGroup = 0);
// The largest value of a group of an address field.
int groupMaximum(FieldKind kind, int group);

// The typing rules on a field's cells: only digits go into digit positions, separators
// are skipped, deleting blanks a position. Each operation returns the new cursor index.
class MaskedText {
public:
    MaskedText(FieldKind kind, QString cells);

    const QString &cells() const { return m_cells; }
    bool isDigitPosition(int index) const;

    // Overwrites the first digit position at or after the cursor and moves past it and any
    // separator behind it; nothing happens (result -1) when no such position is left or the
    // character is not a digit.
    int typeDigit(int cursor, QChar digit);
    // Blanks the last digit position before the cursor; the cursor goes onto it.
    int backspace(int cursor);
    // Blanks the first digit position at or after the cursor; the cursor stays.
    int deleteForward(int cursor);
    // Blanks the digit positions of [from, to); the cursor goes to from.
    int blankRange(int from, int to);

    // The separator key in an address field moves on to the next group. Where digits stand
    // before the cursor in its group and only blanks from the cursor to the group's end
    // (a group being typed), they are right-aligned first; a group holding other digits is
    // left as it is. Nothing happens (result -1) on the last group, in a group without a
    // digit, and in a number field.
    int typeSeparator(int cursor);
    // Typing stops in the middle of a group (the field is left): when digits stand before
    // the cursor in its group and only blanks from the cursor to the group's end, they are
    // right-aligned as the separator key would put them. Gives the cursor, at the group's
    // end when it was completed.
    int completeGroup(int cursor);

    // The group (from 0) of a position; a number field is one group.
    int groupOf(int index) const;
    int groupStart(int group) const;
    int groupEnd(int group) const;
    int groupCount() const;
    // The first digit position at or after the index, or the field's size.
    int nextDigitPosition(int index) const;

private:
    struct Group {
        int index;  // 0 for the first group
        int start;  // index of its first position
        int end;    // one past its last position
    };
    // The group the cursor stands in or at the end of; a number field is one group.
    Group groupAt(int cursor) const;
    int settle(int cursor);

    FieldKind m_kind;
    QString m_cells;
};

// One masked field as it is edited: its cells, the cells editing began with (the field
// was last left or set), and what was typed since.
//
// Keys typed one after the other, each where the one before left the cursor, make an
// entry. An entry that holds a "." or "/" is read as the address was written (see
// readWrittenAddress, from the group its first digit went to): each group it typed into
// must hold exactly the number typed for it, or the field is faulty. That catches a group
// typed too long or out of range, digits that ran on into the next group, and a separator
// that ended nothing. An entry of digits only keeps the mask's run-on ("012003" gives
// 01.2.003). A digit typed into the first position of a group that holds digits replaces
// them (a separator or leaving completes the group with only what was typed). What an
// entry found stays with each group until the group is edited again, the field is left,
// set or undone.
class FieldEditor {
public:
    explicit FieldEditor(FieldKind kind);

    FieldKind kind() const { return m_kind; }
    const QString &cells() const { return m_cells; }
    // Puts a text in by the fitting rules; editing begins anew.
    void setText(QStringView text);
    bool isChanged() const { return m_cells != m_began; }
    // Something typed is not what the field holds.
    bool isFaulty() const { return firstFaultyGroup(m_cells) >= 0; }

    struct Step {
        int cursor;  // where the cursor goes (where it was when no position took the key)
        bool beep;   // this key made the field faulty
    };
    // A digit or separator key at the cursor (see fieldKey); any other key changes nothing
    // and beeps.
    Step typeKey(int cursor, QChar key);
    // A key typed over the selection [from, to): the selection is blanked first.
    Step typeOver(int from, int to, QChar key);
    // Backspace takes back the last digit typed when that is the digit it blanks.
    int backspace(int cursor);
    int deleteForward(int cursor);
    int blankRange(int from, int to);

    // Pasting a text is typing it: a whole address (as many groups as the field, for a
    // number field any number) replaces the field, typed into the blank field and its last
    // group completed; any other text is typed over the selection [from, to), or at the
    // cursor from when from == to. A "," is a "." (see fieldKey). Surrounding white space
    // and blanks ("_" or space) in front of a group's digits are dropped, so a field's
    // copied text pastes as it was.
    // Refused (result -1, nothing changed) when a character is neither a digit nor a
    // separator key, a digit finds no position left, or the typing would make the field
    // faulty.
    int paste(int from, int to, QStringView text);

    // The field is being left with the cursor here: a group whose typing stopped midway
    // is completed. Gives the cursor.
    int completeTyping(int cursor);
    // Where to hold the cursor when leaving is refused, or -1: the first blank required
    // position of a changed field, or the first position of a faulty group.
    int leaveRefusedAt() const;
    // The field was left: its cells are where the next undo goes back to.
    void accept();
    // Escape: back to the cells editing began with. False when there was nothing to undo.
    bool undo();

private:
    struct Record {
        bool typed = false;   // a strict entry typed into this group
        QString expected;     // the cells the group must hold
        bool fault = false;   // the written group itself is refused, or a separator ended nothing
    };
    struct Key {
        QChar key;
        int landed = -1;        // where a digit went
        int endedNothing = -1;  // the group where a separator ended nothing
        QString cellsBefore;
        int cursorBefore = 0;
    };
    struct Entry {
        QList<Key> keys;
        QList<Record> before;  // the records when the entry began
        bool hasDigit() const;
        bool strict() const;   // a separator was typed
    };

    Step typeInEntry(int cursor, QChar key);
    void beginEntry();
    void evaluate();
    // The first faulty group, or -1.
    int firstFaultyGroup(const QString &cells) const;
    QString viewForCheck(int cursor) const;
    void forgetTyping();
    void clearRecordsIn(int from, int to);
    int editedByHand(const MaskedText &text, int from, int to, int cursor);

    FieldKind m_kind;
    QString m_cells;
    QString m_began;
    int m_typedUpTo = -1;  // where the last key typed left the cursor; -1 after any other edit
    Entry m_entry;
    bool m_hasEntry = false;
    QList<Record> m_records;
};

} // namespace terrava
