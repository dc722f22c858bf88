// report: a backup folder as PDF (read back with pdftotext), as HTML and as CSV.
#include "tests/quvctl/BackupFolders.h"
#include "tests/quvctl/CliSupport.h"
#include "tests/support/Wine.h"

#include "common/BuildInfo.h"
#include "quvctl/Failure.h"
#include "quvctl/SiteReport.h"

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace quvctltest;
using terrava::WindowValues;

namespace {

const QString kSaalName = QStringLiteral("Saal A; Bühne \"links\"");

// Three units: one with every kind of field filled, one on DHCP, one that failed.
class SiteReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        site = dir.filePath(QStringLiteral("site"));
        writeBackupFolder(site, {
            {QStringLiteral("192.168.1.250"), QStringLiteral("Saal"), QStringLiteral("V1.00"), saal(), {}},
            {QStringLiteral("192.168.1.251"), QStringLiteral("Foyer"), QStringLiteral("V2.10"),
             configWith([](WindowValues &v) {
                 v.deviceName = QStringLiteral("Foyer");
                 v.dhcp = true;
             }),
             {}},
            {QStringLiteral("192.168.1.252"), QStringLiteral("Technik"), QStringLiteral("V1.00"), std::nullopt,
             QStringLiteral("antwortet nicht (2000 ms)")},
        });
        // The hardware address, as a backup that knows it keeps it beside the unit.
        const QString manifest = QDir(site).filePath(QStringLiteral("manifest.json"));
        QJsonObject root = QJsonDocument::fromJson(readFile(manifest)).object();
        QJsonArray devices = root.value(QStringLiteral("devices")).toArray();
        QJsonObject first = devices[0].toObject();
        first.insert(QStringLiteral("hardwareAddress"), QStringLiteral("02:00:c0:a8:01:fa"));
        devices[0] = first;
        root.insert(QStringLiteral("devices"), devices);
        writeFile(dir, QStringLiteral("site/manifest.json"), QJsonDocument(root).toJson());
    }

    static terrava::ConfigImage saal()
    {
        return configWith([](WindowValues &v) {
            v.deviceName = kSaalName;
            v.ipAddress = QStringLiteral("192.168.1.250");
            v.subnet = QStringLiteral("255.255.0.0");
            v.knxAddr = QStringLiteral("1.1.12");
            v.release = QStringLiteral("5");
            v.autoMode[0] = true;
            v.prioMaster[2] = true;
            v.volume[0] = QStringLiteral("201");
            v.level[4] = QStringLiteral("7");
            v.groups[size_t(terrava::groupSlot(terrava::GroupKind::Switch, 1, 1))] = QStringLiteral("1.2.3");
            v.groups[size_t(terrava::groupSlot(terrava::GroupKind::Dim, 2, 3))] = QStringLiteral("4.5.60");
            v.groups[size_t(terrava::groupSlot(terrava::GroupKind::Byte, 4, 1))] = QStringLiteral("15.7.255");
        });
    }

    Result report(const QString &output, const QStringList &more = {})
    {
        return runCli(QStringList{QStringLiteral("report"), site, QStringLiteral("-o"), dir.filePath(output)} + more);
    }

    QTemporaryDir dir;
    QString site;
};

QString collapsed(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

QString withoutSpace(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s+")));
}

// The texts every form of the report must carry, for the units above.
const QStringList &unitTexts()
{
    static const QStringList texts{
        kSaalName, QStringLiteral("192.168.001.250"), QStringLiteral("255.255.000.000"),
        QStringLiteral("192.168.001.001"), QStringLiteral("01.01.012"), QStringLiteral("5 s"),
        QStringLiteral("201"), QStringLiteral("01.2.003"), QStringLiteral("04.5.060"), QStringLiteral("15.7.255"),
        QStringLiteral("02:00:c0:a8:01:fa"), QStringLiteral("V2.10"), QStringLiteral("Foyer"),
        QStringLiteral("(ausgeblendet: DHCP)"), QStringLiteral("Technik"), QStringLiteral("antwortet nicht (2000 ms)"),
        QStringLiteral("192.168.1.250"), QStringLiteral("192.168.1.251"), QStringLiteral("192.168.1.252")};
    return texts;
}

// The line of a -layout page that starts with the caption, and its cells.
QString lineOf(const QString &page, const QString &caption)
{
    for (const QString &line : page.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(caption + QLatin1Char(' ')) || line.trimmed() == caption)
            return line;
    return QString();
}

// A spreadsheet's reading of a CSV text: ";" between values, quoted values with doubled quotes.
std::vector<QStringList> parseCsv(const QString &text)
{
    std::vector<QStringList> rows(1);
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                value += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                value += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            rows.back() << value;
            value.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            rows.back() << value;
            value.clear();
            rows.emplace_back();
            ++i;
        } else {
            value += c;
        }
    }
    if (!value.isEmpty() || !rows.back().isEmpty())
        rows.back() << value;
    if (rows.back().isEmpty())
        rows.pop_back();
    return rows;
}

} // namespace

TEST_F(SiteReportTest, ThePdfNamesEveryUnitEveryFilledFieldAndTheFailedUnitsReason)
{
    if (quvtest::underWine())
        GTEST_SKIP() << "under Wine: pdftotext is a Linux program; the PDF is read back in the Linux build";
    const Result r = report(QStringLiteral("protokoll.pdf"), {QStringLiteral("--title"), QStringLiteral("Abnahme Saal")});
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("%1: 3 Geräte, davon 1 ohne Konfiguration\n").arg(dir.filePath(QStringLiteral("protokoll.pdf"))));

    bool ok = false;
    // Ligatures ("fi") as their letters.
    const QString text = programOutput(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-layout"), dir.filePath(QStringLiteral("protokoll.pdf")), QStringLiteral("-")}, &ok)
                             .normalized(QString::NormalizationForm_KC);
    ASSERT_TRUE(ok) << "pdftotext (poppler-utils, installed by ./quv) cannot read the PDF";
    // pdftotext guesses the spaces from the glyphs' places: "5 s" may come back as "5s".
    const QString all = withoutSpace(text);
    for (const QString &expected : unitTexts())
        EXPECT_TRUE(all.contains(withoutSpace(expected))) << expected.toStdString();

    // The table of units first, then a page per unit, each with the footer.
    QStringList pages = text.split(QLatin1Char('\f'));
    if (pages.last().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_EQ(pages.size(), 4) << text.toStdString();
    const QString footer = QStringLiteral("Abnahme Saal · %1 · quvctl %2")
                               .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")), QLatin1String(quv::kVersion));
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(pages[i].contains(footer)) << i;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Seite %1 von 4").arg(i + 1))) << i;
    }
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Abnahme Saal")));
    EXPECT_TRUE(collapsed(pages[3]).contains(QStringLiteral("gescheitert: antwortet nicht (2000 ms)")));

    // The Saal unit's page: flags and levels in their channel's column, each group address
    // under its channel.
    const QString &page = pages[1];
    EXPECT_EQ(lineOf(page, QStringLiteral("Automatik")).simplified(), QStringLiteral("Automatik ja nein nein nein"));
    EXPECT_EQ(lineOf(page, QStringLiteral("Priorität-Master")).simplified(),
              QStringLiteral("Priorität-Master nein nein ja nein"));
    EXPECT_EQ(lineOf(page, QStringLiteral("Pegel")).simplified(), QStringLiteral("Pegel 20 20 20 20 7"));
    QString groupHead;
    for (const QString &line : page.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("Channel 1")))
            groupHead = line;
    // A cell of several addresses names each by its number within the cell.
    const struct {
        const char *row;
        const char *address;
        const char *column;
    } groups[] = {{"Schalten", "1: 01.2.003", "Channel 1"}, {"Dimmen", "3: 04.5.060", "Channel 2"},
                  {"Status 1 Byte", "15.7.255", "Channel 4"}};
    for (const auto &g : groups) {
        const QString line = lineOf(page, QLatin1String(g.row));
        const qsizetype at = line.indexOf(QLatin1String(g.address));
        const qsizetype column = groupHead.indexOf(QLatin1String(g.column));
        ASSERT_GE(at, 0) << g.row;
        EXPECT_LE(std::abs(int(at - column)), 4) << g.row << ": " << line.toStdString() << "\n" << groupHead.toStdString();
        EXPECT_EQ(line.simplified(), QStringLiteral("%1 %2").arg(QLatin1String(g.row), QLatin1String(g.address)));
    }
    EXPECT_EQ(lineOf(page, QStringLiteral("Wert")).simplified(), QStringLiteral("Wert"));
    EXPECT_EQ(lineOf(page, QStringLiteral("KNX phy.Adresse:")).simplified(), QStringLiteral("KNX phy.Adresse: 01.01.012"));
}

TEST_F(SiteReportTest, TheHtmlFileHoldsTheSameReport)
{
    const Result r = report(QStringLiteral("protokoll.html"));
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    const QByteArray bytes = readFile(dir.filePath(QStringLiteral("protokoll.html")));
    EXPECT_TRUE(bytes.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(bytes.contains("<meta charset=\"utf-8\">"));
    QTextDocument document;
    document.setHtml(QString::fromUtf8(bytes));
    const QString text = collapsed(document.toPlainText());
    for (const QString &expected : unitTexts())
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Inbetriebnahmeprotokoll · %1 · quvctl %2")
                                  .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")), QLatin1String(quv::kVersion))));
    // A device name is text, never markup.
    EXPECT_TRUE(bytes.contains("Saal A; Bühne &quot;links&quot;"));
}

TEST_F(SiteReportTest, TheCsvHasOneLinePerUnitUnderTheExportsFieldNames)
{
    const Result r = report(QStringLiteral("protokoll.csv"));
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    const QByteArray bytes = readFile(dir.filePath(QStringLiteral("protokoll.csv")));
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const std::vector<QStringList> rows = parseCsv(QString::fromUtf8(bytes.mid(3)));
    ASSERT_EQ(rows.size(), 4u);

    // The header: the manifest's members, then the members of the export's JSON in its order.
    const Result exported = runCli({QStringLiteral("export"), QDir(site).filePath(QStringLiteral("192.168.1.250.quv"))});
    ASSERT_EQ(exported.code, quvctl::ExitOk);
    const QJsonObject json = QJsonDocument::fromJson(exported.out.toUtf8()).object();
    const QStringList head = rows[0];
    ASSERT_EQ(head.mid(0, 7), (QStringList{QStringLiteral("address"), QStringLiteral("text1"), QStringLiteral("text2"),
                                           QStringLiteral("result"), QStringLiteral("error"), QStringLiteral("time"),
                                           QStringLiteral("hardwareAddress")}));
    EXPECT_EQ(head.size(), 7 + json.size() - 2); // without "Format" and "Version"
    for (const QStringList &row : rows)
        EXPECT_EQ(row.size(), head.size()) << row.join(QLatin1Char('|')).toStdString();

    const auto value = [&](size_t row, const char *name) { return rows[row].value(head.indexOf(QLatin1String(name))); };
    EXPECT_EQ(value(1, "address"), QStringLiteral("192.168.1.250"));
    EXPECT_EQ(value(1, "DeviceName"), kSaalName);
    EXPECT_EQ(value(1, "hardwareAddress"), QStringLiteral("02:00:c0:a8:01:fa"));
    EXPECT_EQ(value(1, "Ch1Sw1"), QStringLiteral("01.2.003"));
    EXPECT_EQ(value(1, "Ch1Sw2"), QString());
    EXPECT_EQ(value(1, "Ch1Auto"), QStringLiteral("true"));
    EXPECT_EQ(value(1, "Ch2Auto"), QStringLiteral("false"));
    EXPECT_EQ(value(2, "DHCP"), QStringLiteral("true"));
    EXPECT_EQ(value(3, "result"), QStringLiteral("failed"));
    EXPECT_EQ(value(3, "error"), QStringLiteral("antwortet nicht (2000 ms)"));
    EXPECT_EQ(value(3, "DeviceName"), QString());
    // Every field of a saved unit as the export gives it.
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() == QLatin1String("Format") || it.key() == QLatin1String("Version"))
            continue;
        const QString expected = it.value().isBool() ? (it.value().toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                                     : it.value().toString();
        EXPECT_EQ(value(1, it.key().toLatin1().constData()), expected) << it.key().toStdString();
    }
}

TEST_F(SiteReportTest, RefusesWhatItCannotReport)
{
    // A file changed after the backup: its unit only is reported without configuration.
    writeFile(dir, QStringLiteral("site/192.168.1.251.quv"), QByteArray(218, 'x'));
    Result r = report(QStringLiteral("p.csv"));
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    const std::vector<QStringList> rows = parseCsv(QString::fromUtf8(readFile(dir.filePath(QStringLiteral("p.csv"))).mid(3)));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].value(3), QStringLiteral("failed"));
    EXPECT_TRUE(rows[2].value(4).startsWith(QStringLiteral("192.168.1.251.quv ist nicht die gesicherte Datei")))
        << rows[2].value(4).toStdString();
    EXPECT_EQ(rows[1].value(3), QStringLiteral("ok"));

    const struct {
        QStringList args;
        int code;
        const char *error;
    } cases[] = {
        {{QStringLiteral("-o"), QStringLiteral("p.txt")}, quvctl::ExitUsage, "die Endung wählt die Form"},
        {{}, quvctl::ExitUsage, "-o DATEI fehlt"},
    };
    for (const auto &c : cases) {
        QStringList args{QStringLiteral("report"), site};
        for (const QString &a : c.args)
            args << (a.contains(QLatin1Char('.')) ? dir.filePath(a) : a);
        r = runCli(args);
        EXPECT_EQ(r.code, c.code) << c.error;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << r.err.toStdString();
    }
    r = runCli({QStringLiteral("report"), dir.filePath(QStringLiteral("nichts")), QStringLiteral("-o"), dir.filePath(QStringLiteral("p.pdf"))});
    EXPECT_EQ(r.code, quvctl::ExitFile) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("p.pdf"))));
}

// An ETS export for the Saal unit, in Windows-1252 as ETS 5 writes it: 1/2/3 named and typed
// for its switching field, 4/5/60 a 1-byte value on the dimming field; 15/7/255 missing.
const QByteArray kSaalExport = QByteArray(
    "\"Group name\";\"Address\";\"Central\";\"Unfiltered\";\"Description\";\"DatapointType\";\"Security\"\r\n"
    "\"Saal\";\"1/-/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
    "\"Saal Kanal 1 Schalten 1\";\"1/2/3\";\"\";\"\";\"\";\"DPST-1-1\";\"Auto\"\r\n"
    "\"B\xfchne Helligkeit\";\"4/5/60\";\"\";\"\";\"\";\"DPST-5-1\";\"Auto\"\r\n"
    "\"Licht Flur\";\"15/7/254\";\"\";\"\";\"\";\"DPST-1-1\";\"Auto\"\r\n");

// Beside each address, in the same words as check and the window's tooltips.
const struct {
    const char *row;
    const char *address;
    const char *note;
} kSaalNotes[] = {
    {"Schalten", "01.2.003", "\u201ESaal Kanal 1 Schalten 1\u201C, DPST-1-1"},
    {"Dimmen", "04.5.060", "hat im ETS-Export den Typ DPST-5-1 (\u201EB\u00fchne Helligkeit\u201C), das Feld nimmt DPT 3 (4 Bit)"},
    {"Status 1 Byte", "15.7.255", "fehlt im ETS-Export"},
};

TEST_F(SiteReportTest, WithAnEtsExportEachAddressCarriesItsNameAndTypeOrSaysWhatIsWrong)
{
    writeFile(dir, QStringLiteral("ets.csv"), kSaalExport);
    const QStringList ets{QStringLiteral("--ets"), dir.filePath(QStringLiteral("ets.csv"))};

    Result r = report(QStringLiteral("protokoll.html"), ets);
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    const QByteArray html = readFile(dir.filePath(QStringLiteral("protokoll.html")));
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    const QString text = collapsed(document.toPlainText());
    EXPECT_TRUE(text.contains(QStringLiteral("Gruppenadressen aus dem ETS-Export %1 (3 Adressen)")
                                  .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("ets.csv"))))))
        << text.toStdString();
    for (const auto &n : kSaalNotes) {
        const QString note = QString::fromUtf8(n.note);
        EXPECT_TRUE(text.contains(QStringLiteral("%1 %2").arg(QLatin1String(n.address), note))) << n.row << "\n" << text.toStdString();
        // The marked ones stand out; the one the export knows does not.
        const bool marked = !note.startsWith(QChar(0x201E));
        EXPECT_EQ(html.contains(QStringLiteral("<b>%1</b>").arg(note.toHtmlEscaped()).toUtf8()), marked) << n.row;
    }

    if (quvtest::underWine())
        GTEST_SKIP() << "under Wine: pdftotext is a Linux program; the PDF is read back in the Linux build";
    r = report(QStringLiteral("protokoll.pdf"), ets);
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    bool ok = false;
    const QString pdf = programOutput(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), dir.filePath(QStringLiteral("protokoll.pdf")), QStringLiteral("-")}, &ok)
                            .normalized(QString::NormalizationForm_KC);
    ASSERT_TRUE(ok) << "pdftotext (poppler-utils, installed by ./quv) cannot read the PDF";
    // A cell's text may wrap, and pdftotext guesses the spaces from the glyphs' places.
    const QString all = withoutSpace(pdf);
    for (const auto &n : kSaalNotes)
        EXPECT_TRUE(all.contains(withoutSpace(QStringLiteral("%1 %2").arg(QLatin1String(n.address), QString::fromUtf8(n.note)))))
            << n.row << "\n" << pdf.toStdString();
}

TEST_F(SiteReportTest, AnExportThatCannotBeReadFailsTheReportBeforeAnythingIsWritten)
{
    writeFile(dir, QStringLiteral("kein-export.csv"), QByteArray("Einkaufsliste\r\nBrot\r\n"));
    writeFile(dir, QStringLiteral("ets.csv"), kSaalExport);
    const struct {
        const char *output;
        const char *ets;
        int code;
        const char *error;
    } cases[] = {
        {"p.pdf", "kein-export.csv", quvctl::ExitFile, "keine ETS-Gruppenadressen"},
        {"p.html", "kein-export.csv", quvctl::ExitFile, "keine ETS-Gruppenadressen"},
        {"p.html", "fehlt.csv", quvctl::ExitFile, "fehlt.csv"},
        {"p.csv", "ets.csv", quvctl::ExitUsage, "--ets gilt für .pdf und .html"},
    };
    for (const auto &c : cases) {
        const Result r = report(QLatin1String(c.output), {QStringLiteral("--ets"), dir.filePath(QLatin1String(c.ets))});
        EXPECT_EQ(r.code, c.code) << c.output << " " << c.ets << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QLatin1String(c.output)))) << c.output << " " << c.ets;
    }
}

// A unit's texts are the unit's: a cell that a spreadsheet would take for a formula is
// written as text, everything else as it is.
TEST(SiteReportCsv, ACellThatLooksLikeAFormulaIsWrittenAsText)
{
    const struct {
        const char *value;
        const char *cell;
    } rows[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+49 30", "'+49 30"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"Saal = Bühne", "Saal = Bühne"},
        {"01.2.003", "01.2.003"},
        {"", ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(quvctl::csvValue(QString::fromUtf8(row.value)), QString::fromUtf8(row.cell)) << row.value;
}
