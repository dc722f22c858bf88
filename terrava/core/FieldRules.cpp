#include "terrava/core/FieldRules.h"

#include <algorithm>

namespace terrava {

namespace {

constexpr int kNumberPositions = 3;
constexpr QChar kBlankCell = QLatin1Char(' ');

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

FieldPattern makePattern(FieldKind kind, const char *pattern, QList<int> required)
{
    FieldPattern p{kind, QString::fromLatin1(pattern), {}, std::move(required)};
    for (const QStringView part : QStringView(p.pattern).split(kSeparator))
        p.widths.append(int(part.size()));
    return p;
}

} // namespace

bool isSeparatorKey(QChar c)
{
    return c == kSeparator || c == QLatin1Char('/');
}

QChar fieldKey(QChar c)
{
    return c == QLatin1Char(',') ? kSeparator : c;
}

const FieldPattern &fieldPattern(FieldKind kind)
{
    static const FieldPattern group = makePattern(FieldKind::Group, "NN.N.NNN", {});
    static const FieldPattern individual = makePattern(FieldKind::Individual, "NN.NN.NNN", {2, 5, 9});
    static const FieldPattern ipv4 = makePattern(FieldKind::Ipv4, "NNN.NNN.NNN.NNN", {3, 7, 11, 15});
    static const FieldPattern number = makePattern(FieldKind::Number, "NNN", {});
    switch (kind) {
    case FieldKind::Group:
        return group;
    case FieldKind::Individual:
        return individual;
    case FieldKind::Ipv4:
        return ipv4;
    case FieldKind::Number:
        break;
    }
    return number;
}

QString fitAddressText(FieldKind kind, QStringView text)
{
    const FieldPattern &p = fieldPattern(kind);
    const qsizetype parts = p.widths.size();
    QString cells;
    cells.reserve(p.pattern.size());
    QStringView rest = text;
    for (qsizetype k = 0; k < parts; ++k) {
        QStringView part;
        if (k + 1 == parts) {
            part = rest;
            rest = {};
        } else {
            const qsizetype dot = rest.indexOf(kSeparator);
            if (dot < 0) {
                part = rest;
                rest = {};
            } else {
                part = rest.left(dot);
                rest = rest.mid(dot + 1);
            }
        }
        const int width = p.widths[k];
        if (part.size() > width)
            part = part.right(width);
        if (k > 0)
            cells.append(kSeparator);
        cells.append(QString(width - part.size(), kBlankCell));
        for (const QChar c : part)
            cells.append(isDigit(c) ? c : kBlankCell);
    }
    return cells;
}

QString fitNumberText(QStringView text)
{
    QString cells;
    const qsizetype pad = std::max<qsizetype>(0, kNumberPositions - text.size());
    cells.reserve(pad + text.size());
    cells.append(QString(pad, kBlankCell));
    for (const QChar c : text)
        cells.append(c == kBlankShown ? kBlankCell : c);
    return cells;
}

QString fitFieldText(FieldKind kind, QStringView text)
{
    return kind == FieldKind::Number ? fitNumberText(text) : fitAddressText(kind, text);
}

QString readBackText(FieldKind kind, QStringView cells)
{
    if (kind != FieldKind::Number)
        return cells.toString();
    qsizetype first = 0;
    while (first < cells.size() && cells[first] == kBlankCell)
        ++first;
    return cells.mid(first).toString();
}

QString shownText(QStringView cells)
{
    QString shown = cells.toString();
    shown.replace(kBlankCell, kBlankShown);
    return shown;
}

int firstBlankRequired(FieldKind kind, QStringView cells)
{
    for (const int position : fieldPattern(kind).required) {
        const int index = position - 1;
        if (index >= cells.size() || !isDigit(cells[index]))
            return index;
    }
    return -1;
}

int leaveRefusedAt(FieldKind kind, QStringView cells, QStringView cellsWhenEditingBegan)
{
    if (cells == cellsWhenEditingBegan)
        return -1;
    return firstBlankRequired(kind, cells);
}

namespace {

// The digits among cells [from, to), in order.
QString digitsIn(QStringView cells, int from, int to)
{
    QString digits;
    for (int i = std::max(from, 0); i < to && i < cells.size(); ++i)
        if (isDigit(cells[i]))
            digits.append(cells[i]);
    return digits;
}

bool isBlankChar(QChar c)
{
    return c == kBlankCell || c == kBlankShown;
}

GroupFault readPart(FieldKind kind, WrittenGroup &w)
{
    const QList<int> &widths = fieldPattern(kind).widths;
    if (w.group < 0 || w.group >= widths.size())
        return GroupFault::NoSuchGroup;
    qsizetype i = 0;
    while (i < w.text.size() && isBlankChar(w.text[i]))
        ++i;
    QString digits = w.text.mid(i);
    if (digits.isEmpty())
        return GroupFault::NoDigits;
    if (!std::all_of(digits.begin(), digits.end(), isDigit))
        return GroupFault::NotDigits;
    const int width = widths[w.group];
    while (digits.size() > width && digits[0] == QLatin1Char('0'))
        digits.remove(0, 1);
    w.digits = digits;
    if (digits.size() > width)
        return GroupFault::TooLong;
    w.value = digits.toInt();
    if (w.value > groupMaximum(kind, w.group))
        return GroupFault::OutOfRange;
    return GroupFault::None;
}

} // namespace

int groupMaximum(FieldKind kind, int group)
{
    static const QList<int> groupAddress{15, 7, 255};
    static const QList<int> individualAddress{15, 15, 255};
    switch (kind) {
    case FieldKind::Group:
        return groupAddress.value(group, -1);
    case FieldKind::Individual:
        return individualAddress.value(group, -1);
    case FieldKind::Ipv4:
        return group >= 0 && group < 4 ? 255 : -1;
    case FieldKind::Number:
        break;
    }
    return group == 0 ? 999 : -1;
}

QList<WrittenGroup> readWrittenAddress(FieldKind kind, QStringView text, int firstGroup)
{
    QList<WrittenGroup> groups;
    qsizetype start = 0;
    for (int group = firstGroup;; ++group) {
        qsizetype end = start;
        while (end < text.size() && !isSeparatorKey(text[end]))
            ++end;
        WrittenGroup w;
        w.group = group;
        w.text = text.mid(start, end - start).toString();
        w.fault = readPart(kind, w);
        groups.append(w);
        if (end >= text.size())
            break;
        start = end + 1;
    }
    return groups;
}

MaskedText::MaskedText(FieldKind kind, QString cells) : m_kind(kind), m_cells(std::move(cells)) {}

bool MaskedText::isDigitPosition(int index) const
{
    if (index < 0 || index >= m_cells.size())
        return false;
    if (m_kind == FieldKind::Number)
        return true;
    const QString &pattern = fieldPattern(m_kind).pattern;
    return index < pattern.size() && pattern[index] == QLatin1Char('N');
}

int MaskedText::nextDigitPosition(int index) const
{
    int i = std::max(index, 0);
    while (i < m_cells.size() && !isDigitPosition(i))
        ++i;
    return std::min(i, int(m_cells.size()));
}

int MaskedText::typeDigit(int cursor, QChar digit)
{
    if (!isDigit(digit))
        return -1;
    const int i = nextDigitPosition(cursor);
    if (i >= m_cells.size())
        return -1;
    m_cells[i] = digit;
    return settle(nextDigitPosition(i + 1));
}

int MaskedText::backspace(int cursor)
{
    int i = std::min(cursor, int(m_cells.size())) - 1;
    while (i >= 0 && !isDigitPosition(i))
        --i;
    if (i < 0)
        return std::max(cursor, 0);
    m_cells[i] = kBlankCell;
    return settle(i);
}

int MaskedText::deleteForward(int cursor)
{
    const int i = nextDigitPosition(cursor);
    if (i < m_cells.size())
        m_cells[i] = kBlankCell;
    return settle(cursor);
}

int MaskedText::blankRange(int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, int(m_cells.size()));
    for (int i = from; i < to; ++i)
        if (isDigitPosition(i))
            m_cells[i] = kBlankCell;
    return settle(from);
}

MaskedText::Group MaskedText::groupAt(int cursor) const
{
    if (m_kind == FieldKind::Number)
        return {0, 0, int(m_cells.size())};
    const QList<int> &widths = fieldPattern(m_kind).widths;
    int start = 0;
    for (int k = 0; k < widths.size(); ++k) {
        const int end = start + widths[k];
        if (cursor <= end || k + 1 == widths.size())
            return {k, start, end};
        start = end + 1;  // past the separator
    }
    return {0, 0, 0};
}

int MaskedText::groupOf(int index) const
{
    return groupAt(index).index;
}

int MaskedText::groupStart(int group) const
{
    if (m_kind == FieldKind::Number)
        return 0;
    const QList<int> &widths = fieldPattern(m_kind).widths;
    int start = 0;
    for (int k = 0; k < group && k < widths.size(); ++k)
        start += widths[k] + 1;
    return start;
}

int MaskedText::groupEnd(int group) const
{
    if (m_kind == FieldKind::Number)
        return int(m_cells.size());
    return groupStart(group) + fieldPattern(m_kind).widths.value(group);
}

int MaskedText::groupCount() const
{
    return m_kind == FieldKind::Number ? 1 : int(fieldPattern(m_kind).widths.size());
}

int MaskedText::typeSeparator(int cursor)
{
    if (m_kind == FieldKind::Number)
        return -1;
    const Group g = groupAt(cursor);
    if (g.index + 1 >= groupCount() || digitsIn(m_cells, g.start, g.end).isEmpty())
        return -1;
    completeGroup(cursor);
    return g.end + 1;
}

int MaskedText::completeGroup(int cursor)
{
    const Group g = groupAt(cursor);
    const int upTo = std::clamp(cursor, g.start, g.end);
    for (int i = upTo; i < g.end; ++i)
        if (m_cells[i] != kBlankCell)
            return cursor;
    const QString typed = digitsIn(m_cells, g.start, upTo);
    if (typed.isEmpty())
        return cursor;
    m_cells.replace(g.start, g.end - g.start, QString(g.end - g.start - typed.size(), kBlankCell) + typed);
    return g.end;
}

// A number field that showed a longer text shrinks back towards its three positions as
// its leading characters are blanked, so it never shows a row of blanks beyond them.
int MaskedText::settle(int cursor)
{
    if (m_kind == FieldKind::Number) {
        while (m_cells.size() > kNumberPositions && m_cells[0] == kBlankCell) {
            m_cells.remove(0, 1);
            cursor = std::max(cursor - 1, 0);
        }
    }
    return std::min(cursor, int(m_cells.size()));
}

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
    if (!isDigit(key) && !isSeparatorKey(key))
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
    if (!isDigit(key) && !isSeparatorKey(key))
        return {from, true};
    const int cursor = blankRange(from, to);
    return typeKey(cursor, key);
}

bool FieldEditor::Entry::hasDigit() const
{
    return std::any_of(keys.begin(), keys.end(), [](const Key &k) { return isDigit(k.key); });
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
    if (isDigit(key)) {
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
        if (written.isEmpty() && isDigit(k.key))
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
        if (std::none_of(pasted.begin(), pasted.end(), isDigit)) {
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
        if (!isDigit(c) && !(isSeparatorKey(c) && !number))
            return -1;
        digitInPart = isDigit(c);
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
