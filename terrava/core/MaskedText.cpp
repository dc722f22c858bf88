#include "terrava/core/MaskedText.h"

#include <algorithm>

namespace terrava {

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
    if (!isCellDigit(digit))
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

} // namespace terrava
