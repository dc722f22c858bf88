#include "terrava/core/FieldMask.h"

#include <algorithm>

namespace terrava {

namespace {

FieldPattern makePattern(FieldKind kind, const char *pattern, QList<int> required)
{
    FieldPattern p{kind, QString::fromLatin1(pattern), {}, std::move(required)};
    for (const QStringView part : QStringView(p.pattern).split(kSeparator))
        p.widths.append(int(part.size()));
    return p;
}

} // namespace

bool isCellDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isBlankChar(QChar c)
{
    return c == kBlankCell || c == kBlankShown;
}

QString digitsIn(QStringView cells, int from, int to)
{
    QString digits;
    for (int i = std::max(from, 0); i < to && i < cells.size(); ++i)
        if (isCellDigit(cells[i]))
            digits.append(cells[i]);
    return digits;
}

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
            cells.append(isCellDigit(c) ? c : kBlankCell);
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
        if (index >= cells.size() || !isCellDigit(cells[index]))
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
    if (!std::all_of(digits.begin(), digits.end(), isCellDigit))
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

} // namespace terrava
