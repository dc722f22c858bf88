#pragma once

#include "terrava/core/FieldMask.h"
#include "terrava/core/MaskedText.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace terrava {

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
