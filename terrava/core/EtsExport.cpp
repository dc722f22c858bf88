#include "terrava/core/EtsExport.h"

#include "common/Cp1252.h"
#include "common/Error.h"

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <deque>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace terrava {

QString EtsDatapointType::text() const
{
    return hasSub() ? QStringLiteral("DPST-%1-%2").arg(main).arg(sub) : QStringLiteral("DPT-%1").arg(main);
}

namespace {

char16_t unitOf(QChar c)
{
    return c.unicode();
}

char16_t unitOf(char c)
{
    return static_cast<unsigned char>(c);
}

// Reads 1 to maxDigits ASCII digits from at on; -1 when there are none or more. Of a
// QStringView or of ASCII bytes.
template<typename View>
int readNumber(View text, qsizetype &at, int maxDigits)
{
    int value = 0;
    int digits = 0;
    while (at < text.size() && unitOf(text[at]) >= '0' && unitOf(text[at]) <= '9') {
        if (++digits > maxDigits)
            return -1;
        value = value * 10 + (unitOf(text[at]) - '0');
        ++at;
    }
    return digits == 0 ? -1 : value;
}

// Skips a case-insensitive ASCII prefix.
bool skipPrefix(QStringView text, qsizetype &at, QLatin1String prefix)
{
    if (!text.mid(at).startsWith(prefix, Qt::CaseInsensitive))
        return false;
    at += prefix.size();
    return true;
}

} // namespace

std::optional<EtsDatapointType> parseDatapointType(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype at = 0;
    EtsDatapointType type;
    if (skipPrefix(t, at, QLatin1String("DPST-"))) {
        type.main = readNumber(t, at, 5);
        if (type.main < 0 || at >= t.size() || t[at] != QLatin1Char('-'))
            return std::nullopt;
        ++at;
        type.sub = readNumber(t, at, 5);
        return type.sub >= 0 && at == t.size() ? std::optional(type) : std::nullopt;
    }
    const bool dpt = skipPrefix(t, at, QLatin1String("DPT"));
    if (dpt && at < t.size() && t[at] == QLatin1Char('-'))
        ++at;
    type.main = readNumber(t, at, 5);
    if (type.main < 0)
        return std::nullopt;
    if (at == t.size())
        return dpt ? std::optional(type) : std::nullopt; // "DPT-5"; a bare "5" is no type
    if (t[at] != QLatin1Char('.'))
        return std::nullopt;
    ++at;
    type.sub = readNumber(t, at, 5);
    return type.sub >= 0 && at == t.size() ? std::optional(type) : std::nullopt;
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

namespace {

// A trimmed address text, as QStringView or as ASCII bytes.
template<typename View>
std::optional<EtsAddress> readAddress(View t)
{
    qsizetype at = 0;
    int levels[3];
    for (int level = 0; level < 3; ++level) {
        if (level > 0) {
            if (at >= t.size() || unitOf(t[at]) != '/')
                return std::nullopt;
            ++at;
        }
        levels[level] = readNumber(t, at, 3);
        if (levels[level] < 0)
            return std::nullopt;
    }
    const EtsAddress a{levels[0], levels[1], levels[2]};
    if (at != t.size() || a.main > 31 || a.middle > 7 || a.sub > 255)
        return std::nullopt;
    return a;
}

} // namespace

std::optional<EtsAddress> parseEtsAddress(QStringView text)
{
    return readAddress(text.trimmed());
}

// What the entries of an export share: the addresses' and names' text, and each pair of a
// description and a type once.
struct EtsEntryTexts {
    struct Kind {
        QString description;
        QString typeText;
        QList<EtsDatapointType> types;
    };
    QString texts;
    std::vector<Kind> kinds;
};

namespace {

const QString &noText()
{
    static const QString none;
    return none;
}

} // namespace

QStringView EtsEntry::addressTextView() const
{
    return m_texts ? QStringView(m_texts->texts).sliced(m_addressAt, m_addressSize) : QStringView();
}

QStringView EtsEntry::nameView() const
{
    return m_texts ? QStringView(m_texts->texts).sliced(m_nameAt, m_nameSize) : QStringView();
}

const QString &EtsEntry::description() const
{
    return m_texts && m_kind >= 0 ? m_texts->kinds[size_t(m_kind)].description : noText();
}

const QString &EtsEntry::typeText() const
{
    return m_texts && m_kind >= 0 ? m_texts->kinds[size_t(m_kind)].typeText : noText();
}

const QList<EtsDatapointType> &EtsEntry::types() const
{
    static const QList<EtsDatapointType> none;
    return m_texts && m_kind >= 0 ? m_texts->kinds[size_t(m_kind)].types : none;
}

// Makes what an export's entries share while they are read: each entry's address and name
// appended to the one text, each pair of description and type kept once; handed to every
// entry once all are read (appending to a text the entries shared would copy it each time).
struct EtsTextsBuilder {
    std::shared_ptr<EtsEntryTexts> shared = std::make_shared<EtsEntryTexts>();
    QString &texts = shared->texts;
    QHash<std::pair<QString, QString>, qint32> kindOf;
    qint32 lastKind = -1;

    explicit EtsTextsBuilder(qsizetype reserve) { texts.reserve(reserve); }

    // Appends a text; where it starts.
    qsizetype add(QStringView text)
    {
        const qsizetype at = texts.size();
        texts.append(text);
        return at;
    }
    qsizetype add(QLatin1String text)
    {
        const qsizetype at = texts.size();
        texts.append(text);
        return at;
    }
    static void setAddress(EtsEntry &e, qsizetype at, qsizetype size)
    {
        e.m_addressAt = qint32(at);
        e.m_addressSize = qint32(size);
    }
    static void setName(EtsEntry &e, qsizetype at, qsizetype size)
    {
        e.m_nameAt = qint32(at);
        e.m_nameSize = qint32(size);
    }
    // The entry's description and type (types: what of typeText could be read). Rows
    // mostly have the row before's.
    void setKind(EtsEntry &e, const QString &description, const QString &typeText, const QList<EtsDatapointType> &types)
    {
        if (description.isEmpty() && typeText.isEmpty()) {
            e.m_kind = -1;
            return;
        }
        if (lastKind >= 0) {
            const EtsEntryTexts::Kind &last = shared->kinds[size_t(lastKind)];
            if (last.description == description && last.typeText == typeText) {
                e.m_kind = lastKind;
                return;
            }
        }
        auto it = kindOf.constFind(std::make_pair(description, typeText));
        if (it == kindOf.cend()) {
            shared->kinds.push_back({description, typeText, types});
            it = kindOf.insert(std::make_pair(description, typeText), qint32(shared->kinds.size() - 1));
        }
        lastKind = *it;
        e.m_kind = lastKind;
    }
    void share(QList<EtsEntry> &entries) const
    {
        for (EtsEntry &e : entries)
            e.m_texts = shared;
    }
};

QList<const EtsEntry *> EtsExport::at(const EtsAddress &address) const
{
    QList<const EtsEntry *> found;
    for (const EtsEntry &e : entries)
        if (e.address && *e.address == address)
            found.append(&e);
    return found;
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
std::optional<std::pair<EtsExport::Layout, Columns>> headerColumns(const QList<QStringView> &cells)
{
    Columns c;
    int levels[3] = {0, 0, 0};
    bool name = false;
    for (int i = 0; i < cells.size(); ++i) {
        const Column column = columnOf(cells[i].toString());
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
bool looksLikeAddress(QByteArrayView cell)
{
    const QByteArrayView t = cell.trimmed();
    qsizetype at = 0;
    auto digits = [&] {
        const qsizetype from = at;
        while (at < t.size() && at - from < 5 && t[at] >= '0' && t[at] <= '9')
            ++at;
        return at > from;
    };
    if (!digits())
        return false;
    for (int level = 1; level < 3; ++level) {
        if (at >= t.size() || t[at] != '/')
            return false;
        ++at;
        if (at < t.size() && t[at] == '-')
            ++at;
        else if (!digits())
            return false;
    }
    return at == t.size();
}

bool isNumberOrEmpty(QByteArrayView cell)
{
    const QByteArrayView t = cell.trimmed();
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The layout of a file without the header line, from a row's contents.
std::optional<EtsExport::Layout> layoutOfRow(const QList<QByteArrayView> &cells)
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

// Whether the bytes are UTF-8 throughout (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool isUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned min = 0;
        unsigned code = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
            code = code << 6 | (p[i + k] & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += 1 + more;
    }
    return true;
}

// One record of a CSV: its cells and the line it starts on.
struct Record {
    int line = 0;
    QList<QByteArrayView> cells; // into the file's bytes, or into the reader's unquoted cells
    QString fault; // why it cannot be read, "" for none
};

// Hands each record of the bytes to take, until it returns false: cells separated by sep,
// quoted cells with doubled inner quotes (which may span lines), lines ended by CR LF, LF
// or CR. Empty lines are dropped. A cell that held doubled quotes is kept, undone, in
// unquoted for as long as the caller keeps that. Separators, quotes and line ends are
// ASCII, so this holds for UTF-8 and Windows-1252 alike.
template<typename Take>
void forEachRecord(QByteArrayView bytes, char sep, std::deque<QByteArray> &unquoted, Take take)
{
    Record r;
    const char *chars = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    int line = 1;
    auto atLineEnd = [&](qsizetype at) { return at >= n || chars[at] == '\n' || chars[at] == '\r'; };
    while (i < n) {
        r.line = line;
        r.cells.clear();
        r.fault.clear();
        bool more = true;
        while (more) {
            QByteArrayView cell;
            if (chars[i] == '"') {
                const qsizetype start = ++i;
                bool closed = false;
                bool doubled = false;
                while (i < n) {
                    const char c = chars[i];
                    if (c == '"') {
                        if (i + 1 < n && chars[i + 1] == '"') {
                            doubled = true;
                            i += 2;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (c == '\n' || (c == '\r' && !(i + 1 < n && chars[i + 1] == '\n')))
                        ++line;
                    ++i;
                }
                cell = QByteArrayView(chars + start, i - start);
                if (doubled) {
                    unquoted.push_back(cell.toByteArray().replace("\"\"", "\""));
                    cell = unquoted.back();
                }
                if (closed)
                    ++i;
                else if (r.fault.isEmpty())
                    r.fault = QStringLiteral("Anführungszeichen nicht geschlossen");
                if (closed && !atLineEnd(i) && chars[i] != sep) {
                    if (r.fault.isEmpty())
                        r.fault = QStringLiteral("Text nach dem schließenden Anführungszeichen einer Zelle");
                    while (!atLineEnd(i) && chars[i] != sep)
                        ++i;
                }
            } else {
                const qsizetype start = i;
                while (!atLineEnd(i) && chars[i] != sep)
                    ++i;
                cell = QByteArrayView(chars + start, i - start);
            }
            r.cells.append(cell);
            if (i < n && chars[i] == sep)
                ++i;
            else
                more = false;
            if (more && i >= n) {
                r.cells.append(QByteArrayView());
                more = false;
            }
        }
        if (i < n && chars[i] == '\r')
            ++i;
        if (i < n && chars[i] == '\n')
            ++i;
        ++line;
        if (r.cells.size() == 1 && r.cells[0].trimmed().isEmpty() && r.fault.isEmpty())
            continue;
        if (!take(std::as_const(r)))
            return;
    }
}

// The separator of the first line: the character after its first quoted cell, else the
// one of tab, ";" and "," that it holds most often outside quotes; 0 for none.
char findSeparator(QByteArrayView text)
{
    const char candidates[] = {'\t', ';', ','};
    auto isCandidate = [&](char c) { return c == '\t' || c == ';' || c == ','; };
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && text[i] == '"') {
        for (++i; i < text.size(); ++i) {
            if (text[i] != '"')
                continue;
            if (i + 1 < text.size() && text[i + 1] == '"') {
                ++i;
                continue;
            }
            if (i + 1 < text.size() && isCandidate(text[i + 1]))
                return text[i + 1];
            break;
        }
    }
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted)
            for (int k = 0; k < 3; ++k)
                counts[k] += c == candidates[k];
    }
    int best = 0;
    for (int k = 1; k < 3; ++k)
        if (counts[k] > counts[best])
            best = k;
    return counts[best] > 0 ? candidates[best] : 0;
}

bool isAscii(QByteArrayView bytes)
{
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

QByteArrayView cellAt(const QList<QByteArrayView> &cells, int column)
{
    return column >= 0 && column < cells.size() ? cells[column] : QByteArrayView();
}

void readTypes(QStringView t, QList<EtsDatapointType> &types)
{
    qsizetype i = 0;
    while (i < t.size()) {
        while (i < t.size() && (t[i] == QLatin1Char(',') || t[i].isSpace()))
            ++i;
        qsizetype j = i;
        while (j < t.size() && t[j] != QLatin1Char(',') && !t[j].isSpace())
            ++j;
        if (j > i)
            if (const std::optional<EtsDatapointType> type = parseDatapointType(t.mid(i, j - i)))
                types.append(*type);
        i = j;
    }
}

EtsExport readCsv(QByteArrayView bytes, EtsExport result)
{
    const char sep = findSeparator(bytes);
    if (sep == 0)
        throw quv::Error(QStringLiteral("keine ETS-Gruppenadressen: weder XML (GroupAddress-Export) noch CSV mit Tabulator, "
                                        "\";\" oder \",\" als Trennzeichen"));
    result.separator = QLatin1Char(sep);
    const bool utf8 = result.utf8;
    // Cell by cell, a U+FEFF at a cell's start is a character of the cell, not a mark.
    QStringDecoder fromUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    auto decode = [utf8, &fromUtf8](QByteArrayView cell) {
        // ASCII reads the same in either encoding.
        if (isAscii(cell))
            return QString::fromLatin1(cell.data(), cell.size());
        return utf8 ? QString(fromUtf8.decode(cell)) : quv::fromCp1252(cell.data(), cell.size());
    };
    std::deque<QByteArray> unquoted;
    bool first = true;
    bool found = false;
    Columns columns;
    // The layout: from the header line, else from the first row that shows one.
    forEachRecord(bytes, sep, unquoted, [&](const Record &r) {
        if (first) {
            first = false;
            QStringList texts;
            for (QByteArrayView c : r.cells)
                texts.append(decode(c));
            if (const auto header = headerColumns(QList<QStringView>(texts.cbegin(), texts.cend()))) {
                result.header = true;
                result.layout = header->first;
                columns = header->second;
                found = true;
                return false;
            }
        }
        if (r.fault.isEmpty())
            if (const std::optional<EtsExport::Layout> layout = layoutOfRow(r.cells)) {
                result.layout = *layout;
                columns = defaultColumns(*layout);
                found = true;
                return false;
            }
        return true;
    });
    if (first)
        throw quv::Error(QStringLiteral("die Datei enthält keine Gruppenadressen"));
    if (!found)
        throw quv::Error(QStringLiteral("keine ETS-Gruppenadressen: weder eine Kopfzeile noch eine Zeile im Aufbau "
                                        "1/1, 3/1 oder 3/3"));
    unquoted.clear();
    const bool threeThree = result.layout == EtsExport::Layout::Csv33;
    const int needed = threeThree ? std::max({columns.numbers[0], columns.numbers[1], columns.numbers[2]}) + 1
                                  : columns.address + 1;
    qsizetype lines = 1;
    for (const char *at = bytes.data(), *end = at + bytes.size();
         (at = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)))) != nullptr; ++at)
        ++lines;
    result.entries.reserve(lines);
    // The addresses and names, decoded, take at most as many characters as the file has bytes.
    EtsTextsBuilder texts(bytes.size());
    // Types and descriptions repeat from row to row, mostly as the row before: one string
    // each, shared, and a type read once. The keys view the file's bytes or the unquoted
    // cells, both kept to the end of the reading.
    struct Type {
        QString text;
        QList<EtsDatapointType> types;
    };
    QHash<QByteArrayView, QString> descriptions;
    QHash<QByteArrayView, Type> types;
    QByteArrayView lastDescriptionKey;
    QString lastDescription;
    QByteArrayView lastTypeKey;
    Type lastType;
    const Type noType;
    auto description = [&](QByteArrayView cell) -> const QString & {
        if (cell.isEmpty() || cell == lastDescriptionKey)
            return cell.isEmpty() ? noType.text : lastDescription;
        auto it = descriptions.constFind(cell);
        if (it == descriptions.cend())
            it = descriptions.insert(cell, decode(cell));
        lastDescriptionKey = cell;
        lastDescription = *it;
        return lastDescription;
    };
    auto type = [&](QByteArrayView cell) -> const Type & {
        if (cell.isEmpty())
            return noType;
        if (cell == lastTypeKey)
            return lastType;
        auto it = types.constFind(cell);
        if (it == types.cend()) {
            Type t;
            t.text = decode(cell).trimmed();
            readTypes(t.text, t.types);
            it = types.insert(cell, t);
        }
        lastTypeKey = cell;
        lastType = *it;
        return lastType;
    };
    bool header = result.header;
    forEachRecord(bytes, sep, unquoted, [&](const Record &r) {
        if (std::exchange(header, false))
            return true;
        if (!r.fault.isEmpty()) {
            result.faults.append({r.line, r.fault});
            return true;
        }
        if (r.cells.size() < needed) {
            result.faults.append({r.line, QStringLiteral("%1 Spalten, %2 erwartet").arg(r.cells.size()).arg(needed)});
            return true;
        }
        const qsizetype addressAt = texts.texts.size();
        std::optional<EtsAddress> address;
        if (threeThree) {
            const QByteArrayView main = cellAt(r.cells, columns.numbers[0]).trimmed();
            const QByteArrayView middle = cellAt(r.cells, columns.numbers[1]).trimmed();
            const QByteArrayView sub = cellAt(r.cells, columns.numbers[2]).trimmed();
            if (!isNumberOrEmpty(main) || !isNumberOrEmpty(middle) || !isNumberOrEmpty(sub)) {
                result.faults.append({r.line, QStringLiteral("Haupt-, Mittel- und Untergruppe sind keine Zahlen: '%1', '%2', '%3'")
                                                  .arg(decode(main), decode(middle), decode(sub))});
                return true;
            }
            if (sub.isEmpty() && !main.isEmpty())
                return true; // a main or middle group
            texts.add(QLatin1String(main));
            texts.add(QLatin1String("/"));
            texts.add(QLatin1String(middle));
            texts.add(QLatin1String("/"));
            texts.add(QLatin1String(sub));
            address = parseEtsAddress(QStringView(texts.texts).sliced(addressAt));
        } else {
            const QByteArrayView cell = cellAt(r.cells, columns.address).trimmed();
            if (cell.endsWith("/-"))
                return true; // a main or middle group
            if (isAscii(cell)) {
                // Trimmed already; digits and "/" are ASCII.
                texts.add(QLatin1String(cell));
                address = readAddress(cell);
            } else {
                // Trimmed again once decoded: a no-break space is a blank too.
                const QString decoded = decode(cell);
                const QStringView trimmed = QStringView(decoded).trimmed();
                if (trimmed.endsWith(QLatin1String("/-")))
                    return true;
                texts.add(trimmed);
                address = parseEtsAddress(trimmed);
            }
        }
        const QStringView addressText = QStringView(texts.texts).sliced(addressAt);
        if (addressText.isEmpty() || addressText == QLatin1String("//")) {
            texts.texts.truncate(addressAt);
            result.faults.append({r.line, QStringLiteral("keine Adresse")});
            return true;
        }
        EtsEntry &e = result.entries.emplaceBack();
        e.line = r.line;
        EtsTextsBuilder::setAddress(e, addressAt, addressText.size());
        e.address = address;
        // The name is the deepest level's (3/1 and 3/3 write it in the column of its level).
        for (int level = 2; level >= 0; --level)
            if (const QByteArrayView name = cellAt(r.cells, columns.names[size_t(level)]); !name.isEmpty()) {
                const qsizetype nameAt = isAscii(name) ? texts.add(QLatin1String(name)) : texts.add(decode(name));
                EtsTextsBuilder::setName(e, nameAt, texts.texts.size() - nameAt);
                break;
            }
        const Type &t = type(cellAt(r.cells, columns.type).trimmed());
        texts.setKind(e, description(cellAt(r.cells, columns.description)), t.text, t.types);
        return true;
    });
    texts.share(result.entries);
    return result;
}

EtsExport readXml(const QByteArray &bytes, EtsExport result)
{
    result.layout = EtsExport::Layout::Xml;
    QXmlStreamReader xml(bytes);
    EtsTextsBuilder texts(0);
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
        const QStringView addressText = a.value(QLatin1String("Address")).trimmed();
        if (addressText.isEmpty()) {
            result.faults.append({e.line, QStringLiteral("<GroupAddress> ohne Address")});
            continue;
        }
        if (addressText.endsWith(QLatin1String("/-"))) {
            result.faults.append({e.line, QStringLiteral("<GroupAddress> mit der Adresse einer Gruppe: %1").arg(addressText)});
            continue;
        }
        EtsTextsBuilder::setAddress(e, texts.add(addressText), addressText.size());
        const QStringView name = a.value(QLatin1String("Name"));
        EtsTextsBuilder::setName(e, texts.add(name), name.size());
        const QString typeText = a.value(QLatin1String("DPTs")).trimmed().toString();
        QList<EtsDatapointType> types;
        readTypes(typeText, types);
        texts.setKind(e, a.value(QLatin1String("Description")).toString(), typeText, types);
        e.address = parseEtsAddress(addressText);
        result.entries.append(std::move(e));
    }
    texts.share(result.entries);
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
    // Far more than any building's export; the entries' places in their text stay in range.
    constexpr qsizetype kMaxBytes = qsizetype(1) << 30;
    if (bytes.size() > kMaxBytes)
        throw quv::Error(QStringLiteral("keine ETS-Gruppenadressen: die Datei ist mit %1 MB zu groß für einen Export")
                             .arg(bytes.size() >> 20));
    EtsExport result;
    QByteArrayView view(bytes);
    // Excel's "Unicode-Text" (a list the planner edited) is UTF-16 with a byte-order mark.
    const bool littleEndian = view.startsWith("\xFF\xFE");
    if (littleEndian || view.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QByteArray utf8 = QString(decoder.decode(view.sliced(2))).toUtf8();
        if (decoder.hasError())
            throw quv::Error(QStringLiteral("kein gültiger UTF-16-Text"));
        if (QByteArrayView(utf8).trimmed().startsWith('<'))
            return readXml(bytes, result);
        return readCsv(utf8, result);
    }
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    if (view.trimmed().startsWith('<'))
        return readXml(bytes, result);
    result.utf8 = isUtf8(view);
    return readCsv(view, result);
}

} // namespace terrava
