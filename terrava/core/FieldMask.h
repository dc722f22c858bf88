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
inline constexpr QChar kBlankCell = QLatin1Char(' ');
// A number field has three positions (a longer decoded text is kept whole).
inline constexpr int kNumberPositions = 3;
bool isCellDigit(QChar c);
// A blank as a field holds it or shows it.
bool isBlankChar(QChar c);
// The digits among cells [from, to), in order.
QString digitsIn(QStringView cells, int from, int to);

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

} // namespace terrava
