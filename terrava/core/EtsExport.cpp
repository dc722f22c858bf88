#include "terrava/core/EtsExport.h"

#include "common/Cp1252.h"
#include "common/Error.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <array>

namespace terrava {

QString EtsDatapointType::text() const
{
    return hasSub() ? QStringLiteral("DPST-%1-%2").arg(main).arg(sub) : QStringLiteral("DPT-%1").arg(main);
}

std::optional<EtsDatapointType> parseDatapointType(QStringView text)
{
    static const QRegularExpression ets(QStringLiteral("^(?:DPST-(\\d{1,5})-(\\d{1,5})|DPT-(\\d{1,5}))$"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dotted(QStringLiteral("^(?:DPT-?)?(\\d{1,5})\\.(\\d{1,5})$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString t = text.trimmed().toString();
    if (const QRegularExpressionMatch m = ets.match(t); m.hasMatch()) {
        if (m.capturedLength(3) > 0)
            return EtsDatapointType{m.captured(3).toInt(), -1};
        return EtsDatapointType{m.captured(1).toInt(), m.captured(2).toInt()};
    }
    if (const QRegularExpressionMatch m = dotted.match(t); m.hasMatch())
        return EtsDatapointType{m.captured(1).toInt(), m.captured(2).toInt()};
    return std::nullopt;
}

QString EtsAddress::text() const
{
    return QStringLiteral("%1/%2/%3").arg(main).arg(middle).arg(sub);
}

GroupAddress EtsAddress::value() const
{
    return GroupAddress((main & 0x0f) << 11 | (middle & 0x07) << 8 | (sub & 0xff));
}

EtsAddress etsAddress(GroupAddress value)
{
    return EtsAddress{(value >> 11) & 0x0f, (value >> 8) & 0x07, value & 0xff};
}

std::optional<EtsAddress> parseEtsAddress(QStringView text)
{
    static const QRegularExpression three(QStringLiteral("^(\\d{1,3})/(\\d{1,3})/(\\d{1,3})$"));
    const QRegularExpressionMatch m = three.match(text.trimmed().toString());
    if (!m.hasMatch())
        return std::nullopt;
    const EtsAddress a{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    if (a.main > 31 || a.middle > 7 || a.sub > 255)
        return std::nullopt;
    return a;
}

QList<const EtsEntry *> EtsExport::at(const EtsAddress &address) const
{
    QList<const EtsEntry *> found;
    for (const EtsEntry &e : entries)
        if (e.address && *e.address == address)
            found.append(&e);
    return found;
}

QString EtsExport::layoutName() const
{
    switch (layout) {
    case Layout::Csv11: return QStringLiteral("CSV 1/1");
    case Layout::Csv31: return QStringLiteral("CSV 3/1");
    case Layout::Csv33: return QStringLiteral("CSV 3/3");
    case Layout::Xml: return QStringLiteral("XML");
    }
    return QString();
}

namespace {

// What a column holds.
enum class Column { Other, Name, Address, Description, Type, Main, Middle, Sub };

Column columnOf(const QString &header)
{
    static const QHash<QString, Column> names{
        {QStringLiteral("group name"), Column::Name},       {QStringLiteral("gruppenname"), Column::Name},
        {QStringLiteral("name"), Column::Name},             {QStringLiteral("address"), Column::Address},
        {QStringLiteral("adresse"), Column::Address},       {QStringLiteral("gruppenadresse"), Column::Address},
        {QStringLiteral("description"), Column::Description}, {QStringLiteral("beschreibung"), Column::Description},
        {QStringLiteral("datapointtype"), Column::Type},    {QStringLiteral("datapoint type"), Column::Type},
        {QStringLiteral("datenpunkttyp"), Column::Type},    {QStringLiteral("dpt"), Column::Type},
        {QStringLiteral("main"), Column::Main},             {QStringLiteral("hauptgruppe"), Column::Main},
        {QStringLiteral("middle"), Column::Middle},         {QStringLiteral("mittelgruppe"), Column::Middle},
        {QStringLiteral("sub"), Column::Sub},               {QStringLiteral("untergruppe"), Column::Sub},
    };
    return names.value(header.simplified().toLower(), Column::Other);
}

// Where a layout's columns are.
struct Columns {
    std::array<int, 3> names{-1, -1, -1}; // 1/1: only names[0]
    std::array<int, 3> numbers{-1, -1, -1}; // 3/3
    int address = -1;
    int description = -1;
    int type = -1;
};

// ETS's default order, for a file without the header line.
Columns defaultColumns(EtsExport::Layout layout)
{
    Columns c;
    switch (layout) {
    case EtsExport::Layout::Csv11:
        c.names[0] = 0;
        c.address = 1;
        c.description = 4;
        c.type = 5;
        break;
    case EtsExport::Layout::Csv31:
        c.names = {0, 1, 2};
        c.address = 3;
        c.description = 6;
        c.type = 7;
        break;
    case EtsExport::Layout::Csv33:
        c.names = {0, 1, 2};
        c.numbers = {3, 4, 5};
        c.description = 8;
        c.type = 9;
        break;
    case EtsExport::Layout::Xml: break;
    }
    return c;
}

// The columns a header line names; nothing when it is no header of an export.
std::optional<std::pair<EtsExport::Layout, Columns>> headerColumns(const QStringList &cells)
{
    Columns c;
    int levels[3] = {0, 0, 0};
    bool name = false;
    for (int i = 0; i < cells.size(); ++i) {
        const Column column = columnOf(cells[i]);
        auto level = [&](int l) {
            if (levels[l] == 0)
                c.names[size_t(l)] = i;
            else if (levels[l] == 1)
                c.numbers[size_t(l)] = i;
            ++levels[l];
        };
        switch (column) {
        case Column::Name:
            if (!name)
                c.names[0] = i;
            name = true;
            break;
        case Column::Address:
            if (c.address < 0)
                c.address = i;
            break;
        case Column::Description:
            if (c.description < 0)
                c.description = i;
            break;
        case Column::Type:
            if (c.type < 0)
                c.type = i;
            break;
        case Column::Main: level(0); break;
        case Column::Middle: level(1); break;
        case Column::Sub: level(2); break;
        case Column::Other: break;
        }
    }
    if (levels[0] >= 2 && levels[1] >= 2 && levels[2] >= 2)
        return std::make_pair(EtsExport::Layout::Csv33, c);
    if (levels[0] >= 1 && levels[1] >= 1 && levels[2] >= 1 && c.address >= 0)
        return std::make_pair(EtsExport::Layout::Csv31, c);
    if (name && c.address >= 0) {
        c.names[1] = c.names[2] = -1;
        return std::make_pair(EtsExport::Layout::Csv11, c);
    }
    return std::nullopt;
}

// "1/0/1", "1/0/-", "1/-/-": what a row of the 1/1 and 3/1 layouts holds in its address column.
bool looksLikeAddress(const QString &cell)
{
    static const QRegularExpression form(QStringLiteral("^\\s*\\d+\\s*/\\s*(\\d+|-)\\s*/\\s*(\\d+|-)\\s*$"));
    return form.match(cell).hasMatch();
}

bool isNumberOrEmpty(const QString &cell)
{
    static const QRegularExpression digits(QStringLiteral("^\\s*\\d*\\s*$"));
    return digits.match(cell).hasMatch();
}

// The layout of a file without the header line, from a row's contents.
std::optional<EtsExport::Layout> layoutOfRow(const QStringList &cells)
{
    if (cells.size() >= 2 && looksLikeAddress(cells[1]))
        return EtsExport::Layout::Csv11;
    if (cells.size() >= 4 && looksLikeAddress(cells[3]))
        return EtsExport::Layout::Csv31;
    if (cells.size() >= 6 && !cells[3].trimmed().isEmpty() && isNumberOrEmpty(cells[3]) && isNumberOrEmpty(cells[4])
        && isNumberOrEmpty(cells[5]))
        return EtsExport::Layout::Csv33;
    return std::nullopt;
}

QString decodeText(const QByteArray &bytes, bool *utf8)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(view);
    *utf8 = !decoder.hasError();
    if (!*utf8)
        text = quv::fromCp1252(view.data(), view.size());
    return text;
}

// One record of a CSV: its cells and the line it starts on.
struct Record {
    int line = 0;
    QStringList cells;
    QString fault; // why it cannot be read, "" for none
};

// Splits the text into records: cells separated by sep, quoted cells with doubled inner
// quotes (which may span lines), lines ended by CR LF, LF or CR. Empty lines are dropped.
QList<Record> splitRecords(const QString &text, QChar sep)
{
    QList<Record> records;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    auto atLineEnd = [&](qsizetype at) { return at >= n || text[at] == QLatin1Char('\n') || text[at] == QLatin1Char('\r'); };
    auto skipLineEnd = [&] {
        if (i < n && text[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && text[i] == QLatin1Char('\n'))
            ++i;
        ++line;
    };
    while (i < n) {
        Record r;
        r.line = line;
        bool more = true;
        while (more) {
            QString cell;
            if (i < n && text[i] == QLatin1Char('"')) {
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar c = text[i];
                    if (c == QLatin1Char('"')) {
                        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                            cell += c;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && !(i + 1 < n && text[i + 1] == QLatin1Char('\n'))))
                        ++line;
                    cell += c;
                    ++i;
                }
                if (!closed && r.fault.isEmpty())
                    r.fault = QStringLiteral("Anführungszeichen nicht geschlossen");
                if (closed && !atLineEnd(i) && text[i] != sep) {
                    if (r.fault.isEmpty())
                        r.fault = QStringLiteral("Text nach dem schließenden Anführungszeichen einer Zelle");
                    while (!atLineEnd(i) && text[i] != sep)
                        ++i;
                }
            } else {
                while (!atLineEnd(i) && text[i] != sep)
                    cell += text[i++];
            }
            r.cells.append(cell);
            if (i < n && text[i] == sep)
                ++i;
            else
                more = false;
        }
        skipLineEnd();
        if (r.cells.size() == 1 && r.cells[0].trimmed().isEmpty() && r.fault.isEmpty())
            continue;
        records.append(r);
    }
    return records;
}

// The separator of the first line: the character after its first quoted cell, else the
// one of tab, ";" and "," that it holds most often outside quotes.
QChar findSeparator(const QString &text)
{
    const QString candidates = QStringLiteral("\t;,");
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ')))
        ++i;
    if (i < text.size() && text[i] == QLatin1Char('"')) {
        for (++i; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('"'))
                continue;
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                ++i;
                continue;
            }
            if (i + 1 < text.size() && candidates.contains(text[i + 1]))
                return text[i + 1];
            break;
        }
    }
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted)
            for (int k = 0; k < 3; ++k)
                counts[k] += c == candidates[k];
    }
    int best = 0;
    for (int k = 1; k < 3; ++k)
        if (counts[k] > counts[best])
            best = k;
    return counts[best] > 0 ? candidates[best] : QChar();
}

QString cellAt(const QStringList &cells, int column)
{
    return column >= 0 && column < cells.size() ? cells[column] : QString();
}

void readTypes(EtsEntry &e)
{
    const QStringList parts = e.typeText.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (const QString &p : parts)
        if (const std::optional<EtsDatapointType> t = parseDatapointType(p))
            e.types.append(*t);
}

EtsExport readCsv(const QString &text, EtsExport result)
{
    result.separator = findSeparator(text);
    if (result.separator.isNull())
        throw quv::Error(QStringLiteral("keine ETS-Gruppenadressen: weder XML (GroupAddress-Export) noch CSV mit Tabulator, "
                                        "\";\" oder \",\" als Trennzeichen"));
    const QList<Record> records = splitRecords(text, result.separator);
    qsizetype first = 0;
    Columns columns;
    if (records.isEmpty())
        throw quv::Error(QStringLiteral("die Datei enthält keine Gruppenadressen"));
    if (const auto header = headerColumns(records[0].cells)) {
        result.header = true;
        result.layout = header->first;
        columns = header->second;
        first = 1;
    } else {
        std::optional<EtsExport::Layout> layout;
        for (const Record &r : records)
            if (r.fault.isEmpty() && (layout = layoutOfRow(r.cells)))
                break;
        if (!layout)
            throw quv::Error(QStringLiteral("keine ETS-Gruppenadressen: weder eine Kopfzeile noch eine Zeile im Aufbau "
                                            "1/1, 3/1 oder 3/3"));
        result.layout = *layout;
        columns = defaultColumns(*layout);
    }
    const bool threeThree = result.layout == EtsExport::Layout::Csv33;
    const int needed = threeThree ? std::max({columns.numbers[0], columns.numbers[1], columns.numbers[2]}) + 1
                                  : columns.address + 1;
    for (qsizetype k = first; k < records.size(); ++k) {
        const Record &r = records[k];
        if (!r.fault.isEmpty()) {
            result.faults.append({r.line, r.fault});
            continue;
        }
        if (r.cells.size() < needed) {
            result.faults.append({r.line, QStringLiteral("%1 Spalten, %2 erwartet").arg(r.cells.size()).arg(needed)});
            continue;
        }
        EtsEntry e;
        e.line = r.line;
        if (threeThree) {
            const QString main = cellAt(r.cells, columns.numbers[0]).trimmed();
            const QString middle = cellAt(r.cells, columns.numbers[1]).trimmed();
            const QString sub = cellAt(r.cells, columns.numbers[2]).trimmed();
            if (sub.isEmpty() && !main.isEmpty())
                continue; // a main or middle group
            e.addressText = QStringLiteral("%1/%2/%3").arg(main, middle, sub);
        } else {
            e.addressText = cellAt(r.cells, columns.address).trimmed();
            if (e.addressText.endsWith(QLatin1String("/-")))
                continue; // a main or middle group
        }
        if (e.addressText.isEmpty() || e.addressText == QLatin1String("//")) {
            result.faults.append({r.line, QStringLiteral("keine Adresse")});
            continue;
        }
        e.address = parseEtsAddress(e.addressText);
        // The name is the deepest level's (3/1 and 3/3 write it in the column of its level).
        for (int level = 2; level >= 0; --level)
            if (const QString name = cellAt(r.cells, columns.names[size_t(level)]); !name.isEmpty()) {
                e.name = name;
                break;
            }
        e.description = cellAt(r.cells, columns.description);
        e.typeText = cellAt(r.cells, columns.type).trimmed();
        readTypes(e);
        result.entries.append(e);
    }
    return result;
}

EtsExport readXml(const QByteArray &bytes, EtsExport result)
{
    result.layout = EtsExport::Layout::Xml;
    QXmlStreamReader xml(bytes);
    bool root = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!root) {
            if (xml.name() != QLatin1String("GroupAddress-Export"))
                throw quv::Error(QStringLiteral("keine ETS-Gruppenadressen: das XML beginnt mit <%1> statt "
                                                "<GroupAddress-Export>")
                                     .arg(xml.name().toString()));
            root = true;
            continue;
        }
        if (xml.name() != QLatin1String("GroupAddress"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        EtsEntry e;
        e.line = int(xml.lineNumber());
        e.addressText = a.value(QLatin1String("Address")).toString().trimmed();
        e.name = a.value(QLatin1String("Name")).toString();
        e.description = a.value(QLatin1String("Description")).toString();
        e.typeText = a.value(QLatin1String("DPTs")).toString().trimmed();
        if (e.addressText.isEmpty()) {
            result.faults.append({e.line, QStringLiteral("<GroupAddress> ohne Address")});
            continue;
        }
        e.address = parseEtsAddress(e.addressText);
        readTypes(e);
        result.entries.append(e);
    }
    if (xml.hasError()) {
        if (!root)
            throw quv::Error(QStringLiteral("keine ETS-Gruppenadressen: kein lesbares XML (%1)").arg(xml.errorString()));
        result.faults.append({int(xml.lineNumber()), QStringLiteral("XML hier nicht lesbar (%1); der Rest der Datei "
                                                                    "ist übergangen")
                                                         .arg(xml.errorString())});
    }
    return result;
}

} // namespace

EtsExport readEtsExport(const QByteArray &bytes)
{
    EtsExport result;
    const QString text = decodeText(bytes, &result.utf8);
    if (text.trimmed().startsWith(QLatin1Char('<')))
        return readXml(bytes, result);
    return readCsv(text, result);
}

} // namespace terrava
