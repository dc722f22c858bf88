#include "terrava/core/FieldEditor.h"

#include <algorithm>

namespace terrava {

FieldEditor::FieldEditor(FieldKind kind) : m_kind(kind)
{
    setText(QStringView());
}

void FieldEditor::setText(QStringView text)
{
    m_cells = fitFieldText(m_kind, text);
    m_began = m_cells;
    forgetTyping();
}

void FieldEditor::forgetTyping()
{
    m_typedUpTo = -1;
    m_hasEntry = false;
    m_entry = Entry();
    m_records = QList<Record>(MaskedText(m_kind, m_cells).groupCount());
}

void FieldEditor::clearRecordsIn(int from, int to)
{
    const MaskedText text(m_kind, m_cells);
    for (int i = std::max(from, 0); i < to && i < m_cells.size(); ++i)
        if (text.isDigitPosition(i))
            m_records[text.groupOf(i)] = Record();
}

FieldEditor::Step FieldEditor::typeKey(int cursor, QChar key)
{
    cursor = std::clamp(cursor, 0, int(m_cells.size()));
    key = fieldKey(key);
    if (!isCellDigit(key) && !isSeparatorKey(key))
        return {cursor, true};
    if (m_kind == FieldKind::Number) {
        MaskedText text(m_kind, m_cells);
        const int next = text.typeDigit(cursor, key);
        if (next < 0)
            return {cursor, false};
        m_cells = text.cells();
        m_typedUpTo = next;
        return {next, false};
    }
    if (!m_hasEntry || cursor != m_typedUpTo)
        beginEntry();
    return typeInEntry(cursor, key);
}

FieldEditor::Step FieldEditor::typeOver(int from, int to, QChar key)
{
    key = fieldKey(key);
    if (!isCellDigit(key) && !isSeparatorKey(key))
        return {from, true};
    const int cursor = blankRange(from, to);
    return typeKey(cursor, key);
}

bool FieldEditor::Entry::hasDigit() const
{
    return std::any_of(keys.begin(), keys.end(), [](const Key &k) { return isCellDigit(k.key); });
}

bool FieldEditor::Entry::strict() const
{
    return std::any_of(keys.begin(), keys.end(), [](const Key &k) { return isSeparatorKey(k.key); });
}

void FieldEditor::beginEntry()
{
    m_entry = Entry();
    m_entry.before = m_records;
    m_hasEntry = true;
}

FieldEditor::Step FieldEditor::typeInEntry(int cursor, QChar key)
{
    const bool faultyBefore = firstFaultyGroup(viewForCheck(cursor)) >= 0;
    MaskedText text(m_kind, m_cells);
    Key typed;
    typed.key = key;
    typed.cellsBefore = m_cells;
    typed.cursorBefore = cursor;
    const bool firstDigit = !m_entry.hasDigit();
    int next = cursor;
    if (isCellDigit(key)) {
        const int at = text.nextDigitPosition(cursor);
        if (at < m_cells.size()) {
            const int group = text.groupOf(at);
            // Typed into the first position of a group that holds digits: what is typed
            // replaces them.
            if (at == text.groupStart(group) && !digitsIn(m_cells, at, text.groupEnd(group)).isEmpty())
                text.blankRange(at, text.groupEnd(group));
            next = text.typeDigit(at, key);
            typed.landed = at;
        }
    } else {
        const int group = text.groupOf(cursor);
        // Right after a digit that filled its group the cursor has moved on by itself: the
        // separator ends that group, it does not move on again.
        const bool endsGroupTyped = !m_entry.keys.isEmpty() && m_entry.keys.last().landed >= 0
            && text.groupOf(m_entry.keys.last().landed) < group;
        const int moved = endsGroupTyped ? -1 : text.typeSeparator(cursor);
        if (moved >= 0)
            next = moved;
        // Before the entry's first digit a separator moves on to the next group. It ends
        // nothing in a blank group, unless the cursor stands at its start right after a
        // group that holds digits (typed full, the cursor moved on by itself).
        const bool endsGroupJustLeft = group > 0 && cursor == text.groupStart(group)
            && !digitsIn(m_cells, text.groupStart(group - 1), text.groupEnd(group - 1)).isEmpty();
        if (firstDigit && moved < 0 && !endsGroupJustLeft)
            typed.endedNothing = group;
    }
    m_entry.keys.append(typed);
    m_cells = text.cells();
    m_typedUpTo = next;
    evaluate();
    const bool faultyAfter = firstFaultyGroup(viewForCheck(next)) >= 0;
    return {next, faultyAfter && !faultyBefore};
}

void FieldEditor::evaluate()
{
    m_records = m_entry.before;
    const MaskedText text(m_kind, m_cells);
    // The groups the entry's digits went to are the entry's now.
    for (const Key &k : m_entry.keys)
        if (k.landed >= 0)
            m_records[text.groupOf(k.landed)] = Record();
    if (!m_entry.strict())
        return;
    for (const Key &k : m_entry.keys)
        if (k.endedNothing >= 0)
            m_records[k.endedNothing].fault = true;
    // What was typed from the first digit on, read as a written address from the group that
    // digit went to (the last group when no position took it).
    QString written;
    int firstGroup = -1;
    for (const Key &k : m_entry.keys) {
        if (written.isEmpty() && isCellDigit(k.key))
            firstGroup = k.landed >= 0 ? text.groupOf(k.landed) : text.groupCount() - 1;
        if (firstGroup >= 0)
            written.append(k.key);
    }
    if (firstGroup < 0)
        return;
    const QList<WrittenGroup> groups = readWrittenAddress(m_kind, written, firstGroup);
    const int last = text.groupCount() - 1;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const WrittenGroup &w = groups[i];
        if (w.fault == GroupFault::NoSuchGroup) {
            m_records[last].fault = true;  // a separator after the last group
            continue;
        }
        // The group after the last separator is not typed into yet.
        if (w.fault == GroupFault::NoDigits && i + 1 == groups.size())
            continue;
        Record &r = m_records[w.group];
        r.typed = true;
        r.fault = r.fault || w.fault != GroupFault::None;
        const int width = text.groupEnd(w.group) - text.groupStart(w.group);
        r.expected = w.digits.rightJustified(width, kBlankCell);
    }
}

int FieldEditor::firstFaultyGroup(const QString &cells) const
{
    const MaskedText text(m_kind, cells);
    for (qsizetype g = 0; g < m_records.size(); ++g) {
        const Record &r = m_records[g];
        const int start = text.groupStart(int(g));
        if (r.fault || (r.typed && cells.mid(start, text.groupEnd(int(g)) - start) != r.expected))
            return int(g);
    }
    return -1;
}

// The cells as they are when typing stops at the cursor and the field is left.
QString FieldEditor::viewForCheck(int cursor) const
{
    if (m_typedUpTo < 0 || cursor != m_typedUpTo)
        return m_cells;
    MaskedText text(m_kind, m_cells);
    text.completeGroup(cursor);
    return text.cells();
}

int FieldEditor::backspace(int cursor)
{
    // Right after a key typed: Backspace takes it back. A digit is blanked where it went; a
    // separator, or a key that no position took, is undone whole.
    if (m_hasEntry && !m_entry.keys.isEmpty() && cursor == m_typedUpTo) {
        const Key last = m_entry.keys.last();
        MaskedText text(m_kind, m_cells);
        int at = std::min(cursor, int(m_cells.size())) - 1;
        while (at >= 0 && !text.isDigitPosition(at))
            --at;
        const bool digitBlanked = last.landed >= 0 && last.landed == at;
        if (digitBlanked || last.landed < 0) {
            m_entry.keys.removeLast();
            if (digitBlanked) {
                m_cells[at] = kBlankCell;
                cursor = at;
            } else {
                m_cells = last.cellsBefore;
                cursor = last.cursorBefore;
            }
            m_typedUpTo = cursor;
            evaluate();
            return cursor;
        }
    }
    MaskedText text(m_kind, m_cells);
    const int next = text.backspace(cursor);
    return editedByHand(text, next, next + 1, next);
}

int FieldEditor::deleteForward(int cursor)
{
    MaskedText text(m_kind, m_cells);
    const int at = text.nextDigitPosition(cursor);
    return editedByHand(text, at, at + 1, text.deleteForward(cursor));
}

int FieldEditor::blankRange(int from, int to)
{
    MaskedText text(m_kind, m_cells);
    return editedByHand(text, from, to, text.blankRange(from, to));
}

// A change other than typing: the entry ends, and the groups of [from, to) are no longer
// held to what was typed for them.
int FieldEditor::editedByHand(const MaskedText &text, int from, int to, int cursor)
{
    m_hasEntry = false;
    m_typedUpTo = -1;
    if (m_kind != FieldKind::Number)
        clearRecordsIn(from, to);
    m_cells = text.cells();
    return cursor;
}

int FieldEditor::paste(int from, int to, QStringView text)
{
    QString keys = text.trimmed().toString();
    for (QChar &c : keys)
        c = fieldKey(c);
    const QStringView pasted = keys;
    if (pasted.isEmpty())
        return -1;
    const bool number = m_kind == FieldKind::Number;
    const auto separators = std::count_if(pasted.begin(), pasted.end(), isSeparatorKey);
    const int groups = MaskedText(m_kind, m_cells).groupCount();
    const bool whole = number ? separators == 0 : separators + 1 == groups;

    FieldEditor work = *this;
    int cursor = 0;
    if (whole) {
        work.m_cells = fitFieldText(m_kind, QStringView());
        work.forgetTyping();
        // A blank field's own text ("__._.___") blanks the field.
        if (std::none_of(pasted.begin(), pasted.end(), isCellDigit)) {
            if (!std::all_of(pasted.begin(), pasted.end(), [](QChar c) { return isBlankChar(c) || isSeparatorKey(c); }))
                return -1;
            *this = work;
            return 0;
        }
    } else {
        cursor = from < to ? work.blankRange(from, to) : std::clamp(from, 0, int(m_cells.size()));
        work.m_typedUpTo = -1;
    }
    bool digitInPart = false;
    for (const QChar c : pasted) {
        // A field's own text copied ("_1.2.__3") has blanks in front of a group's digits.
        if (isBlankChar(c) && !digitInPart)
            continue;
        if (!isCellDigit(c) && !(isSeparatorKey(c) && !number))
            return -1;
        digitInPart = isCellDigit(c);
        if (digitInPart && MaskedText(m_kind, work.m_cells).nextDigitPosition(cursor) >= work.m_cells.size())
            return -1;  // no position left
        cursor = work.typeKey(cursor, c).cursor;
    }
    if (whole) {
        MaskedText completed(m_kind, work.m_cells);
        cursor = completed.completeGroup(cursor);
        work.m_cells = completed.cells();
    }
    if (work.firstFaultyGroup(work.viewForCheck(cursor)) >= 0)
        return -1;
    *this = work;
    m_typedUpTo = cursor;
    return cursor;
}

int FieldEditor::completeTyping(int cursor)
{
    const bool typing = m_typedUpTo >= 0 && cursor == m_typedUpTo;
    m_typedUpTo = -1;
    if (!typing || m_kind == FieldKind::Number)
        return cursor;
    MaskedText text(m_kind, m_cells);
    cursor = text.completeGroup(cursor);
    m_cells = text.cells();
    return cursor;
}

int FieldEditor::leaveRefusedAt() const
{
    const int blank = isChanged() ? firstBlankRequired(m_kind, m_cells) : -1;
    const int group = firstFaultyGroup(m_cells);
    const int faulty = group >= 0 ? MaskedText(m_kind, m_cells).groupStart(group) : -1;
    if (blank < 0 || faulty < 0)
        return std::max(blank, faulty);
    return std::min(blank, faulty);
}

void FieldEditor::accept()
{
    m_began = m_cells;
    forgetTyping();
}

bool FieldEditor::undo()
{
    const bool anything = isChanged() || isFaulty();
    m_cells = m_began;
    forgetTyping();
    return anything;
}

} // namespace terrava
