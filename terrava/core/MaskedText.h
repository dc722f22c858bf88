#pragma once

#include "terrava/core/FieldMask.h"

#include <QString>

namespace terrava {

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

} // namespace terrava
