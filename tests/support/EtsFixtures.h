#pragma once

// ETS group-address exports built by the tests: the same rows in every layout, separator,
// encoding and header language, with the main and middle group rows ETS writes around them.

#include "common/Cp1252.h"
#include "terrava/core/EtsAssignment.h"
#include "terrava/core/EtsExport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace etsfixture {

// One group address of an export.
struct Row {
    QString address; // "1/0/1", or anything for a faulty row
    QString name;
    QString description;
    QString type;    // "DPST-1-1", "DPT-5", ""
};

enum class Encoding { Utf8, Utf8Bom, Cp1252 };

struct Format {
    terrava::EtsExport::Layout layout = terrava::EtsExport::Layout::Csv11;
    QChar separator = QLatin1Char(',');
    bool header = true;
    bool german = false;
    bool comment = false; // an added column "Comment" before Description (header only)
    Encoding encoding = Encoding::Utf8;
};

inline QString describe(const Format &f)
{
    const char *layouts[] = {"1/1", "3/1", "3/3", "XML"};
    const char *encodings[] = {"UTF-8", "UTF-8 BOM", "Windows-1252"};
    return QStringLiteral("%1 sep=%2 header=%3 german=%4 comment=%5 %6")
        .arg(QLatin1String(layouts[int(f.layout)]), f.separator == QLatin1Char('\t') ? QStringLiteral("TAB") : QString(f.separator))
        .arg(f.header)
        .arg(f.german)
        .arg(f.comment)
        .arg(QLatin1String(encodings[int(f.encoding)]));
}

inline QString quoted(QString cell)
{
    return QLatin1Char('"') + cell.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

inline QByteArray encoded(const QString &text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return text.toUtf8();
    case Encoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Cp1252: return quv::toCp1252(text);
    }
    return {};
}

// The range names ETS writes above the rows: "Haupt 1", "Mitte 1/0".
inline QString mainOf(const QString &address)
{
    return address.section(QLatin1Char('/'), 0, 0);
}
inline QString middleOf(const QString &address)
{
    return address.section(QLatin1Char('/'), 1, 1);
}

inline QByteArray csv(const QList<Row> &rows, const Format &f)
{
    using L = terrava::EtsExport::Layout;
    QStringList lines;
    auto line = [&](QStringList cells) {
        for (QString &c : cells)
            c = quoted(c);
        lines.append(cells.join(f.separator));
    };
    const bool comment = f.comment && f.header;
    // The cells after the address: Central, Unfiltered, [Comment], Description, DatapointType, Security.
    auto tail = [&](const QString &description, const QString &type) {
        QStringList t{QString(), QString()};
        if (comment)
            t.append(QStringLiteral("Kommentar, mit Komma; und \"Zitat\""));
        t << description << type << QStringLiteral("Auto");
        return t;
    };
    if (f.header) {
        const QStringList names = f.german ? QStringList{QStringLiteral("Hauptgruppe"), QStringLiteral("Mittelgruppe"),
                                                         QStringLiteral("Untergruppe")}
                                           : QStringList{QStringLiteral("Main"), QStringLiteral("Middle"), QStringLiteral("Sub")};
        QStringList t = f.german ? QStringList{QStringLiteral("Zentral"), QStringLiteral("Durchgangsfilter")}
                                 : QStringList{QStringLiteral("Central"), QStringLiteral("Unfiltered")};
        if (comment)
            t.append(f.german ? QStringLiteral("Kommentar") : QStringLiteral("Comment"));
        t += f.german ? QStringList{QStringLiteral("Beschreibung"), QStringLiteral("Datenpunkttyp"), QStringLiteral("Sicherheit")}
                      : QStringList{QStringLiteral("Description"), QStringLiteral("DatapointType"), QStringLiteral("Security")};
        const QString address = f.german ? QStringLiteral("Adresse") : QStringLiteral("Address");
        switch (f.layout) {
        case L::Csv11: line(QStringList{f.german ? QStringLiteral("Gruppenname") : QStringLiteral("Group name"), address} + t); break;
        case L::Csv31: line(names + QStringList{address} + t); break;
        case L::Csv33: line(names + names + t); break;
        case L::Xml: break;
        }
    }
    QString openMain, openMiddle;
    for (const Row &r : rows) {
        const QString main = mainOf(r.address), middle = middleOf(r.address), sub = r.address.section(QLatin1Char('/'), 2);
        if (main != openMain) {
            const QString name = QStringLiteral("Haupt ") + main;
            switch (f.layout) {
            case L::Csv11: line(QStringList{name, main + QStringLiteral("/-/-")} + tail({}, {})); break;
            case L::Csv31: line(QStringList{name, {}, {}, main + QStringLiteral("/-/-")} + tail({}, {})); break;
            case L::Csv33: line(QStringList{name, {}, {}, main, {}, {}} + tail({}, {})); break;
            case L::Xml: break;
            }
            openMain = main;
            openMiddle.clear();
        }
        if (middle != openMiddle) {
            const QString name = QStringLiteral("Mitte %1/%2").arg(main, middle);
            const QString range = QStringLiteral("%1/%2/-").arg(main, middle);
            switch (f.layout) {
            case L::Csv11: line(QStringList{name, range} + tail({}, {})); break;
            case L::Csv31: line(QStringList{{}, name, {}, range} + tail({}, {})); break;
            case L::Csv33: line(QStringList{{}, name, {}, main, middle, {}} + tail({}, {})); break;
            case L::Xml: break;
            }
            openMiddle = middle;
        }
        switch (f.layout) {
        case L::Csv11: line(QStringList{r.name, r.address} + tail(r.description, r.type)); break;
        case L::Csv31: line(QStringList{{}, {}, r.name, r.address} + tail(r.description, r.type)); break;
        case L::Csv33: line(QStringList{{}, {}, r.name, main, middle, sub} + tail(r.description, r.type)); break;
        case L::Xml: break;
        }
    }
    return encoded(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), f.encoding);
}

inline QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The XML; old: without DPTs and Description, as older ETS versions write it. dptSeparator
// stands between the types of a row written "DPST-1-1 DPST-1-2" (the test's choice).
inline QByteArray xml(const QList<Row> &rows, bool old = false)
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                               "<GroupAddress-Export xmlns=\"http://knx.org/xml/ga-export/01\">\r\n");
    QString openMain, openMiddle;
    for (const Row &r : rows) {
        const QString main = mainOf(r.address), middle = middleOf(r.address);
        if (main != openMain) {
            if (!openMiddle.isEmpty())
                x += QStringLiteral("    </GroupRange>\r\n");
            if (!openMain.isEmpty())
                x += QStringLiteral("  </GroupRange>\r\n");
            x += QStringLiteral("  <GroupRange Name=\"Haupt %1\" RangeStart=\"%2\" RangeEnd=\"%3\">\r\n")
                     .arg(main)
                     .arg(main.toInt() << 11)
                     .arg(main.toInt() << 11 | 2047);
            openMain = main;
            openMiddle.clear();
        }
        if (middle != openMiddle) {
            if (!openMiddle.isEmpty())
                x += QStringLiteral("    </GroupRange>\r\n");
            x += QStringLiteral("    <GroupRange Name=\"Mitte %1/%2\" RangeStart=\"%3\" RangeEnd=\"%4\">\r\n")
                     .arg(main, middle)
                     .arg(main.toInt() << 11 | middle.toInt() << 8)
                     .arg(main.toInt() << 11 | middle.toInt() << 8 | 255);
            openMiddle = middle;
        }
        x += QStringLiteral("      <GroupAddress Name=\"%1\" Address=\"%2\" Central=\"false\" Unfiltered=\"false\"")
                 .arg(xmlEscaped(r.name), xmlEscaped(r.address));
        if (!old) {
            if (!r.description.isEmpty())
                x += QStringLiteral(" Description=\"%1\"").arg(xmlEscaped(r.description));
            if (!r.type.isEmpty())
                x += QStringLiteral(" DPTs=\"%1\"").arg(xmlEscaped(r.type));
        }
        x += QStringLiteral(" />\r\n");
    }
    if (!openMiddle.isEmpty())
        x += QStringLiteral("    </GroupRange>\r\n");
    if (!openMain.isEmpty())
        x += QStringLiteral("  </GroupRange>\r\n");
    x += QStringLiteral("</GroupAddress-Export>\r\n");
    return x.toUtf8();
}

// Every CSV variant the reader must take: the three layouts, each separator, each
// encoding, with and without header, German and English headers, an added column.
inline QList<Format> allCsvFormats()
{
    using L = terrava::EtsExport::Layout;
    QList<Format> formats;
    for (L layout : {L::Csv11, L::Csv31, L::Csv33})
        for (QChar sep : {QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(',')})
            for (Encoding enc : {Encoding::Utf8, Encoding::Utf8Bom, Encoding::Cp1252})
                for (int variant = 0; variant < 4; ++variant) {
                    Format f;
                    f.layout = layout;
                    f.separator = sep;
                    f.encoding = enc;
                    f.header = variant != 0;
                    f.german = variant == 2;
                    f.comment = variant == 3;
                    formats.append(f);
                }
    return formats;
}

// The rows ETS would hold for a unit whose addresses the planner named after the fields
// (etsName): channel c's switching objects in middle group mid, and so on; main group main.
inline QList<Row> unitRows(const QString &unitName, int main, bool withDescription = false)
{
    QList<Row> rows;
    for (int slot = 0; slot < terrava::ConfigImage::kGroupSlots; ++slot) {
        const terrava::DecodedGroupSlot s = *terrava::decodeGroupSlot(slot);
        const int middle = s.channel - 1;
        const int sub = int(s.kind) * 10 + s.number;
        const terrava::EtsFieldType t = terrava::etsFieldType(s.kind);
        rows.append({QStringLiteral("%1/%2/%3").arg(main).arg(middle).arg(sub), terrava::etsName(unitName, slot),
                     withDescription ? QStringLiteral("Objekt %1 des Geräts").arg(slot) : QString(),
                     t.usual().text()});
    }
    return rows;
}

// The address unitRows gives a slot.
inline terrava::GroupAddress unitAddress(int main, int slot)
{
    const terrava::DecodedGroupSlot s = *terrava::decodeGroupSlot(slot);
    return terrava::GroupAddress(main << 11 | (s.channel - 1) << 8 | (int(s.kind) * 10 + s.number));
}

// Other trades around the units: lights and blinds in main groups 1 and 2, a main group 20.
inline QList<Row> otherTrades()
{
    return {
        {QStringLiteral("1/0/1"), QStringLiteral("Küche Licht Schalten"), QStringLiteral("Deckenleuchte"), QStringLiteral("DPST-1-1")},
        {QStringLiteral("1/0/2"), QStringLiteral("Küche Licht Dimmen"), QString(), QStringLiteral("DPST-3-7")},
        {QStringLiteral("1/1/1"), QStringLiteral("Flur \"Nord\" Licht"), QString(), QStringLiteral("DPT-1")},
        {QStringLiteral("2/0/1"), QStringLiteral("Jalousie Süd Auf/Ab"), QString(), QStringLiteral("DPST-1-8")},
        {QStringLiteral("2/0/2"), QStringLiteral("Jalousie Süd Position"), QString(), QStringLiteral("DPST-5-1")},
        {QStringLiteral("20/3/7"), QStringLiteral("Heizung Raum 7 Ist-Temperatur"), QString(), QStringLiteral("DPST-9-1")},
    };
}

} // namespace etsfixture
