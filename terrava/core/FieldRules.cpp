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

int MaskedText::typeDigit(int cursor, QChar digit)
{
    if (!isDigit(digit))
        return -1;
    int i = std::max(cursor, 0);
    while (i < m_cells.size() && !isDigitPosition(i))
        ++i;
    if (i >= m_cells.size())
        return -1;
    m_cells[i] = digit;
    int next = i + 1;
    while (next < m_cells.size() && !isDigitPosition(next))
        ++next;
    return settle(next);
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
    int i = std::max(cursor, 0);
    while (i < m_cells.size() && !isDigitPosition(i))
        ++i;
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

int MaskedText::groupCount() const
{
    return m_kind == FieldKind::Number ? 1 : int(fieldPattern(m_kind).widths.size());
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

} // namespace

int MaskedText::typeSeparator(int cursor)
{
    if (m_kind == FieldKind::Number)
        return -1;
    const Group g = groupAt(cursor);
    if (g.index + 1 >= groupCount())
        return -1;
    const QString typed = digitsIn(m_cells, g.start, std::clamp(cursor, g.start, g.end));
    if (typed.isEmpty())
        return -1;
    m_cells.replace(g.start, g.end - g.start, QString(g.end - g.start - typed.size(), kBlankCell) + typed);
    return g.end + 1;
}

int MaskedText::typeKey(int cursor, QChar key)
{
    if (isDigit(key))
        return typeDigit(cursor, key);
    if (isSeparatorKey(key))
        return typeSeparator(cursor);
    return -1;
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

int MaskedText::paste(int from, int to, QStringView text)
{
    const QStringView pasted = text.trimmed();
    if (pasted.isEmpty())
        return -1;
    const auto separators = std::count_if(pasted.begin(), pasted.end(), isSeparatorKey);
    const bool whole = m_kind == FieldKind::Number ? separators == 0 : separators + 1 == groupCount();

    MaskedText work(m_kind, whole ? fitFieldText(m_kind, QStringView()) : m_cells);
    int cursor = 0;
    if (!whole)
        cursor = from < to ? work.blankRange(from, to) : std::clamp(from, 0, int(m_cells.size()));
    bool digitInPart = false;
    for (const QChar c : pasted) {
        // A field's own text copied ("_1.2.__3") has blanks in front of a group's digits.
        if ((c == kBlankShown || c == kBlankCell) && !digitInPart)
            continue;
        if (!isDigit(c) && !(isSeparatorKey(c) && m_kind != FieldKind::Number))
            return -1;
        digitInPart = isDigit(c);
        const int next = work.typeKey(cursor, c);
        if (next >= 0) {
            cursor = next;
            continue;
        }
        if (isDigit(c))
            return -1;  // no position left
        // A separator that ends nothing: right after a group was filled it is what the
        // text has there; after digits in the last group it begins a group the field lacks.
        const Group g = work.groupAt(cursor);
        if (g.index + 1 == groupCount() && !digitsIn(work.m_cells, g.start, std::min(cursor, g.end)).isEmpty())
            return -1;
    }
    if (whole)
        cursor = work.completeGroup(cursor);
    m_cells = work.m_cells;
    return cursor;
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

} // namespace terrava
