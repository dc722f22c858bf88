// The reader of ETS group-address exports: every layout, separator, encoding and header
// variant gives the same group addresses; faulty rows are named by their line.
#include "terrava/core/EtsExport.h"

#include "common/Error.h"
#include "tests/support/EtsFixtures.h"

#include <gtest/gtest.h>

using namespace terrava;
using etsfixture::Row;

namespace {

// Rows that stress the cells: umlauts (the encodings), quotes, separators inside a cell, a
// type given as main type only, none, and several.
QList<Row> trickyRows()
{
    return {
        {QStringLiteral("0/0/1"), QStringLiteral("Küche \"Insel\" Licht"), QStringLiteral("Ch1Sw1; Ein/Aus, Taster"),
         QStringLiteral("DPST-1-1")},
        {QStringLiteral("0/0/2"), QStringLiteral("Saal, Bühne"), QString(), QStringLiteral("DPT-5")},
        {QStringLiteral("0/1/255"), QStringLiteral("Ohne Typ"), QStringLiteral("Ch2Byt"), QString()},
        {QStringLiteral("31/7/255"), QStringLiteral("Höchste Adresse"), QString(), QStringLiteral("DPST-9-1")},
        {QStringLiteral("1/0/1"), QStringLiteral("Zwei Typen"), QString(), QStringLiteral("DPST-1-1, DPST-1-2")},
    };
}

void expectRows(const EtsExport &ets, const QList<Row> &rows)
{
    ASSERT_EQ(ets.entries.size(), rows.size());
    EXPECT_TRUE(ets.faults.isEmpty()) << ets.faults.value(0).text.toStdString();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].address.toStdString());
        const EtsEntry &e = ets.entries[i];
        ASSERT_TRUE(e.address.has_value());
        EXPECT_EQ(e.address->text(), rows[i].address);
        EXPECT_EQ(e.name(), rows[i].name);
        EXPECT_EQ(e.description(), rows[i].description);
        EXPECT_EQ(e.typeText(), rows[i].type);
    }
}

} // namespace

TEST(EtsExport, EveryCsvVariantGivesTheSameAddresses)
{
    const QList<Row> rows = trickyRows();
    for (const etsfixture::Format &f : etsfixture::allCsvFormats()) {
        SCOPED_TRACE(etsfixture::describe(f).toStdString());
        const EtsExport ets = readEtsExport(etsfixture::csv(rows, f));
        EXPECT_EQ(ets.layout, f.layout);
        EXPECT_EQ(ets.separator, f.separator);
        EXPECT_EQ(ets.header, f.header);
        EXPECT_EQ(ets.utf8, f.encoding != etsfixture::Encoding::Cp1252);
        // Without the header the description and type columns are ETS's default ones.
        expectRows(ets, rows);
    }
}

TEST(EtsExport, XmlWithAndWithoutTypesAndDescriptions)
{
    QList<Row> rows = trickyRows();
    rows[4].type = QStringLiteral("DPST-1-1 DPST-1-2"); // the XML also separates types by blanks
    const EtsExport ets = readEtsExport(etsfixture::xml(rows));
    EXPECT_EQ(ets.layout, EtsExport::Layout::Xml);
    expectRows(ets, rows);
    ASSERT_EQ(ets.entries[4].types().size(), 2);
    EXPECT_EQ(ets.entries[4].types()[1], (EtsDatapointType{1, 2}));
    EXPECT_EQ(ets.entries[0].line, 5); // after the declaration, the root and two ranges

    const EtsExport old = readEtsExport(etsfixture::xml(rows, true));
    ASSERT_EQ(old.entries.size(), rows.size());
    for (const EtsEntry &e : old.entries) {
        EXPECT_TRUE(e.description().isEmpty());
        EXPECT_TRUE(e.types().isEmpty());
        EXPECT_TRUE(e.address.has_value());
    }
}

TEST(EtsExport, DatapointTypes)
{
    const struct {
        const char *text;
        int main;
        int sub; // -2: not a type
    } cases[] = {
        {"DPST-1-1", 1, 1}, {"DPST-3-7", 3, 7}, {"dpst-5-1", 5, 1}, {"DPT-5", 5, -1}, {" DPT-1 ", 1, -1},
        {"DPT-9.001", 9, 1}, {"5.010", 5, 10}, {"DPST-1", 0, -2},  {"DPT", 0, -2},     {"1", 0, -2},
        {"DPST-1-1-1", 0, -2}, {"", 0, -2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<EtsDatapointType> t = parseDatapointType(QString::fromLatin1(c.text));
        if (c.sub == -2) {
            EXPECT_FALSE(t.has_value());
            continue;
        }
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->main, c.main);
        EXPECT_EQ(t->sub, c.sub);
    }
}

TEST(EtsExport, AddressesOutsideTheThreeLevelRangesAreKeptUnread)
{
    const QList<Row> rows{
        {QStringLiteral("31/7/255"), QStringLiteral("a"), {}, {}}, {QStringLiteral("32/0/1"), QStringLiteral("b"), {}, {}},
        {QStringLiteral("1/8/0"), QStringLiteral("c"), {}, {}},    {QStringLiteral("1/0/256"), QStringLiteral("d"), {}, {}},
        {QStringLiteral("1/0/x"), QStringLiteral("e"), {}, {}},    {QStringLiteral("1/2"), QStringLiteral("f"), {}, {}},
    };
    const EtsExport ets = readEtsExport(etsfixture::csv(rows, {}));
    ASSERT_EQ(ets.entries.size(), rows.size());
    EXPECT_TRUE(ets.entries[0].address.has_value());
    for (qsizetype i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].address.toStdString());
        EXPECT_FALSE(ets.entries[i].address.has_value());
        EXPECT_EQ(ets.entries[i].addressText(), rows[i].address);
    }
}

TEST(EtsExport, RowsThatCannotBeReadAreNamedByTheirLine)
{
    // Line 3 holds a cell spanning two lines, so the faulty rows after it are counted right.
    const QByteArray bytes = "\"Group name\",\"Address\",\"Central\",\"Unfiltered\",\"Description\",\"DatapointType\",\"Security\"\r\n"
                             "\"Licht\",\"1/0/1\",\"\",\"\",\"\",\"DPST-1-1\",\"Auto\"\r\n"
                             "\"Zwei\r\nZeilen\",\"1/0/2\",\"\",\"\",\"\",\"\",\"Auto\"\r\n"
                             "\"Kurz\"\r\n"
                             "\"Nach\"x,\"1/0/3\",\"\",\"\",\"\",\"\",\"\"\r\n"
                             "\"Leer\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
                             "\"Gut\",\"1/0/4\",\"\",\"\",\"\",\"\",\"\"\r\n"
                             "\"Offen,\"1/0/5\"\r\n";
    const EtsExport ets = readEtsExport(bytes);
    ASSERT_EQ(ets.entries.size(), 3);
    EXPECT_EQ(ets.entries[1].name(), QStringLiteral("Zwei\r\nZeilen"));
    EXPECT_EQ(ets.entries[2].line, 8);
    ASSERT_EQ(ets.faults.size(), 4);
    const int lines[] = {5, 6, 7, 9};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ets.faults[i].line, lines[i]) << ets.faults[i].text.toStdString();

    // In the 3/3 layout the address is three number cells: text in one of them is no
    // address and no range either.
    const QByteArray threeThree = "\"Main\";\"Middle\";\"Sub\";\"Main\";\"Middle\";\"Sub\"\r\n"
                                  "\"\";\"\";\"a\";\"3\";\"0\";\"1\"\r\n"
                                  "\"\";\"\";\"b\";\"3\";\"0\";\"Mitte/-\"\r\n";
    const EtsExport t = readEtsExport(threeThree);
    ASSERT_EQ(t.entries.size(), 1);
    ASSERT_EQ(t.faults.size(), 1);
    EXPECT_EQ(t.faults[0].line, 3);
}

TEST(EtsExport, UnreadableFilesAreRefusedAsAWhole)
{
    const char *const files[] = {
        "",
        "just some text\r\nwithout separators\r\n",
        "\"a\",\"b\",\"c\"\r\n\"d\",\"e\",\"f\"\r\n",
        "<?xml version=\"1.0\"?><Project/>",
        "<?xml version=\"1.0\"?><GroupAddress-Export",
    };
    for (const char *f : files) {
        SCOPED_TRACE(f);
        EXPECT_THROW(readEtsExport(QByteArray(f)), quv::Error);
    }
}

TEST(EtsExport, BrokenXmlAfterSomeAddressesKeepsThemAndNamesTheLine)
{
    const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<GroupAddress-Export xmlns=\"http://knx.org/xml/ga-export/01\">\n"
                             "<GroupAddress Name=\"a\" Address=\"1/0/1\" DPTs=\"DPST-1-1\"/>\n"
                             "<GroupAddress Name=\"b\"/>\n"
                             "<GroupAddress Name=\"c\" Address=\"1/0/3\" <oops/>\n";
    const EtsExport ets = readEtsExport(bytes);
    ASSERT_EQ(ets.entries.size(), 1);
    ASSERT_EQ(ets.faults.size(), 2);
    EXPECT_EQ(ets.faults[0].line, 4);
    EXPECT_EQ(ets.faults[1].line, 5);
}

TEST(EtsExport, ValidUtf8IsUtf8AndAnythingElseWindows1252)
{
    // "Küche" in Windows-1252 is not valid UTF-8; the same in UTF-8 must not be read as
    // Windows-1252 ("KÃ¼che").
    const QByteArray header = "\"Group name\";\"Address\"\r\n";
    EXPECT_EQ(readEtsExport(header + "\"K\xFC" "che\";\"1/0/1\"\r\n").entries.value(0).name(), QStringLiteral("Küche"));
    EXPECT_EQ(readEtsExport(header + "\"K\xC3\xBC" "che\";\"1/0/1\"\r\n").entries.value(0).name(), QStringLiteral("Küche"));
    EXPECT_EQ(readEtsExport(header + "\"\x80 \x84\";\"1/0/1\"\r\n").entries.value(0).name(), QStringLiteral("€ „"));
    // A no-break space after a range row's address is a blank in either encoding: the row
    // stays a range, not an address.
    for (const QByteArray &blank : {QByteArray("\xA0"), QByteArray("\xC2\xA0")}) {
        const EtsExport ranges = readEtsExport(header + "\"Saal\";\"3/0/-" + blank + "\"\r\n\"Licht\";\"3/0/1" + blank + "\"\r\n");
        ASSERT_EQ(ranges.entries.size(), 1) << blank.toHex().constData();
        EXPECT_EQ(ranges.entries[0].addressText(), QStringLiteral("3/0/1"));
        EXPECT_TRUE(ranges.faults.isEmpty());
    }
    // A U+FEFF at the start of a cell is the cell's, not a byte-order mark.
    EXPECT_EQ(readEtsExport(header + "\"\xEF\xBB\xBFKüche\";\"1/0/1\"\r\n").entries.value(0).name(), QStringLiteral("\uFEFFKüche"));
    // Saved again by Excel as "Unicode-Text": UTF-16 with its byte-order mark.
    const QString text = QStringLiteral("\"Group name\"\t\"Address\"\r\n\"Küche\"\t\"1/0/1\"\r\n");
    QByteArray utf16("\xFF\xFE");
    for (QChar c : text)
        utf16 += char(c.unicode() & 0xff), utf16 += char(c.unicode() >> 8);
    const EtsExport ets = readEtsExport(utf16);
    ASSERT_EQ(ets.entries.size(), 1);
    EXPECT_EQ(ets.entries[0].name(), QStringLiteral("Küche"));
    EXPECT_EQ(ets.entries[0].addressText(), QStringLiteral("1/0/1"));
}
