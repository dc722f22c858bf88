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

    // The separator key in an address field ends the group the cursor is in: the digits
    // typed of it (those before the cursor) stand right-aligned in the group, the rest of the
    // group is blanked, and the cursor goes to the start of the next group. Nothing happens
    // (result -1) on the last group, when no digit stands before the cursor in its group
    // (a group just filled has moved the cursor on already), and in a number field.
    int typeSeparator(int cursor);
    // A digit or a separator key as typed; anything else is taken by no position (-1).
    int typeKey(int cursor, QChar key);
    // Typing stops in the middle of a group (the field is left): when digits stand before
    // the cursor in its group and only blanks from the cursor to the group's end, they are
    // right-aligned as the separator key would put them. Gives the cursor, at the group's
    // end when it was completed.
    int completeGroup(int cursor);

    // Pasting a text: the characters are typed by the keys' rules. A whole address (as many
    // groups as the field, for a number field any number) replaces the field: it is typed
    // into the blank field and its last group completed, as typing it and leaving would
    // give. Any other text is typed over the selection [from, to), or at the cursor from
    // when from == to. Surrounding white space and blanks ("_" or space) in front of a
    // group's digits are dropped, so a field's copied text pastes as it was. The paste is
    // refused (result -1, cells unchanged) when any other character is neither a digit nor
    // a separator key, a digit finds no position left, or a separator follows digits in
    // the last group.
    int paste(int from, int to, QStringView text);

private:
    struct Group {
        int index;  // 0 for the first group
        int start;  // index of its first position
        int end;    // one past its last position
    };
    // The group the cursor stands in or at the end of; a number field is one group.
    Group groupAt(int cursor) const;
    int groupCount() const;
    int settle(int cursor);

    FieldKind m_kind;
    QString m_cells;
};

} // namespace terrava
