// quvctl ets import/export and quvctl check: a building with two units and other trades,
// the same export in every format, refusals, the round trip through ETS, and a site's faults.
#include "tests/quvctl/CliSupport.h"

#include "terrava/site/BackupManifest.h"
#include "terrava/core/ImageCodec.h"
#include "tests/support/EtsFixtures.h"

#include <QHostAddress>
#include <gtest/gtest.h>

using namespace quvctltest;
using etsfixture::Row;
using terrava::ConfigImage;

namespace {

int slotOf(const char *name)
{
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        if (terrava::groupFieldName(slot) == QLatin1String(name))
            return slot;
    return -1;
}

// A unit of the building: its name, its own IP and KNX address, no group address yet.
ConfigImage unit(const QString &name, quint8 ip)
{
    ConfigImage image = sampleImage();
    image.setNameBytes(terrava::deviceNameToBytes(name));
    image.setIpAddress({192, 168, 1, ip});
    image.setDhcp(0);
    image.setIndividualAddress(quint16(0x1100 | ip));
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        image.setGroupAddress(slot, 0);
    return image;
}

// The building's export: Saal's objects in main group 3, Foyer's in 4, lights, blinds and
// heating around them.
QList<Row> building()
{
    QList<Row> rows = etsfixture::otherTrades();
    rows += etsfixture::unitRows(QStringLiteral("Saal"), 3);
    rows += etsfixture::unitRows(QStringLiteral("Foyer"), 4);
    return rows;
}

ConfigImage filled(const QString &name, quint8 ip, int main)
{
    ConfigImage image = unit(name, ip);
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
        image.setGroupAddress(slot, etsfixture::unitAddress(main, slot));
    return image;
}

} // namespace

TEST(QuvctlEts, BothUnitsFilledFromEveryFormatOfOneBuilding)
{
    QTemporaryDir dir;
    const QString saal = writeFile(dir, QStringLiteral("saal.quv"), unit(QStringLiteral("Saal"), 10).toByteArray());
    const QString foyer = writeFile(dir, QStringLiteral("foyer.quv"), unit(QStringLiteral("Foyer"), 11).toByteArray());
    QList<QByteArray> exports{etsfixture::xml(building())};
    for (const etsfixture::Format &f : etsfixture::allCsvFormats())
        if (f.separator != QLatin1Char(',') || f.encoding == etsfixture::Encoding::Utf8) // a fair spread, quickly
            exports.append(etsfixture::csv(building(), f));
    for (const QByteArray &bytes : exports) {
        const QString exportFile = writeFile(dir, QStringLiteral("export.txt"), bytes);
        for (const auto &[file, main] : {std::pair{saal, 3}, std::pair{foyer, 4}}) {
            SCOPED_TRACE(bytes.left(120).toStdString());
            const QString out = dir.filePath(QStringLiteral("neu.quv"));
            QFile::remove(out);
            const Result r = runCli({QStringLiteral("ets"), QStringLiteral("import"), file, exportFile, QStringLiteral("-o"), out});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
            EXPECT_TRUE(r.out.endsWith(QStringLiteral("68 von 68 Feldern zugeordnet\n")));
            const QString name = main == 3 ? QStringLiteral("Saal") : QStringLiteral("Foyer");
            EXPECT_TRUE(r.out.startsWith(QStringLiteral("Ch1Sw1  %1/0/1  %2 Kanal 1 Schalten 1  DPST-1-1\n").arg(main).arg(name)))
                << r.out.toStdString();
            const ConfigImage result = ConfigImage::fromBytes(readFile(out));
            EXPECT_EQ(result, filled(name, main == 3 ? 10 : 11, main));
        }
    }
}

TEST(QuvctlEts, RefusedWritesNothingAndWarningsStillWrite)
{
    QTemporaryDir dir;
    const QString saal = writeFile(dir, QStringLiteral("saal.quv"), unit(QStringLiteral("Saal"), 10).toByteArray());
    const QString out = dir.filePath(QStringLiteral("neu.quv"));
    QList<Row> rows = building();
    rows.append({QStringLiteral("5/0/1"), QStringLiteral("x"), QStringLiteral("Ch4Val5"), QStringLiteral("DPST-1-1")});
    rows.append({QStringLiteral("20/0/1"), QStringLiteral("y"), QStringLiteral("Ch4Byt"), QStringLiteral("DPST-5-1")});
    const QString bad = writeFile(dir, QStringLiteral("bad.xml"), etsfixture::xml(rows));
    Result r = runCli({QStringLiteral("ets"), QStringLiteral("import"), saal, bad, QStringLiteral("-o"), out});
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.err.contains(QStringLiteral("abgewiesen: Ch4Val5 (Kanal 4 Wert 5): 5/0/1"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("abgewiesen: Ch4Byt (Kanal 4 Status 1 Byte): 20/0/1"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("nichts geschrieben")));
    EXPECT_FALSE(QFile::exists(out));

    rows = building();
    rows[rows.size() - 1].type = QStringLiteral("DPT-5"); // Foyer's Ch4Byt: does not concern Saal
    for (Row &row : rows)
        if (row.name == QLatin1String("Saal Kanal 2 Wert 3"))
            row.type = QStringLiteral("DPT-5");
    const QString warned = writeFile(dir, QStringLiteral("warned.xml"), etsfixture::xml(rows));
    r = runCli({QStringLiteral("ets"), QStringLiteral("import"), saal, warned, QStringLiteral("-o"), out});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err.toStdString(), QStringLiteral("Warnung: Ch2Val3 (Kanal 2 Wert 3): 3/1/23 (Zeile 90, „Saal Kanal 2 Wert 3“) hat nur "
                                    "den Haupttyp DPT-5; übernommen, üblich ist DPST-5-1\n").toStdString());
    EXPECT_TRUE(QFile::exists(out));

    const QString notAnExport = writeFile(dir, QStringLiteral("x.csv"), "hello\r\n");
    r = runCli({QStringLiteral("ets"), QStringLiteral("import"), saal, notAnExport, QStringLiteral("-o"), out});
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.err.contains(notAnExport + QStringLiteral(": keine ETS-Gruppenadressen"))) << r.err.toStdString();
}

TEST(QuvctlEts, ExportRenumberedInEtsComesBackByName)
{
    QTemporaryDir dir;
    const ConfigImage saal = filled(QStringLiteral("Saal"), 10, 3);
    const QString file = writeFile(dir, QStringLiteral("saal.quv"), saal.toByteArray());
    for (const char *ext : {"xml", "csv"}) {
        SCOPED_TRACE(ext);
        const QString written = dir.filePath(QStringLiteral("ets.") + QLatin1String(ext));
        Result r = runCli({QStringLiteral("ets"), QStringLiteral("export"), file, QStringLiteral("-o"), written,
                           QStringLiteral("--name"), QStringLiteral("Großer Saal")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("68 Gruppenadressfelder nach %1 geschrieben\n").arg(written));
        // ETS renumbers: main group 3 becomes 9, and writes the addresses back without the
        // Description (a planner's own export).
        const terrava::EtsExport ets = terrava::readEtsExport(readFile(written));
        ASSERT_EQ(ets.entries.size(), 68);
        EXPECT_EQ(ets.entries[0].name(), QStringLiteral("Großer Saal Kanal 1 Schalten 1"));
        QList<Row> renumbered;
        for (const terrava::EtsEntry &e : ets.entries)
            renumbered.append({QStringLiteral("9/%1/%2").arg(e.address->middle).arg(e.address->sub + 100), e.name(), QString(),
                               e.typeText()});
        const QString back = writeFile(dir, QStringLiteral("back.csv"),
                                       etsfixture::csv(renumbered, {terrava::EtsExport::Layout::Csv31, QLatin1Char(';')}));
        const QString out = dir.filePath(QStringLiteral("neu.quv"));
        r = runCli({QStringLiteral("ets"), QStringLiteral("import"), file, back, QStringLiteral("-o"), out,
                    QStringLiteral("--name"), QStringLiteral("großer  SAAL")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const ConfigImage result = ConfigImage::fromBytes(readFile(out));
        for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot) {
            const terrava::EtsAddress was = terrava::etsAddress(saal.groupAddress(slot));
            EXPECT_EQ(result.groupAddress(slot), (terrava::EtsAddress{9, was.middle, was.sub + 100}.value())) << slot;
        }
    }
    const Result r = runCli({QStringLiteral("ets"), QStringLiteral("export"), file, QStringLiteral("-o"),
                             dir.filePath(QStringLiteral("ets.txt"))});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("endet auf .xml oder .csv")));
}

TEST(QuvctlCheck, FindsExactlyThePlantedFault)
{
    const ConfigImage saal = filled(QStringLiteral("Saal"), 10, 3);
    const ConfigImage foyer = filled(QStringLiteral("Foyer"), 11, 4);
    const QByteArray fullExport = etsfixture::xml(building());
    const struct {
        const char *fault;
        std::function<void(ConfigImage &saal, ConfigImage &foyer)> plant;
        bool withEts;
        const char *finding; // "" for a clean site
    } cases[] = {
        {"clean", [](ConfigImage &, ConfigImage &) {}, false, ""},
        {"clean against the export", [](ConfigImage &, ConfigImage &) {}, true, ""},
        {"one DHCP unit shares an IP", [](ConfigImage &, ConfigImage &f) { f.setIpAddress({192, 168, 1, 10}); f.setDhcp(1); },
         false, ""},
        {"two senders", [](ConfigImage &, ConfigImage &f) { f.setGroupAddress(slotOf("Ch2Bit"), etsfixture::unitAddress(3, slotOf("Ch1Bit"))); },
         false, "Statusadresse 3/0/31 wird von 2 Objekten gesendet: foyer.quv Ch2Bit, saal.quv Ch1Bit"},
        {"sizes", [](ConfigImage &s, ConfigImage &) { s.setGroupAddress(slotOf("Ch1Val1"), etsfixture::unitAddress(3, slotOf("Ch1Sw2"))); },
         false, "Gruppenadresse 3/0/2 auf Objekten verschiedener Größe: saal.quv Ch1Sw2 (1 Bit), saal.quv Ch1Val1 (1 Byte)"},
        {"status is command", [](ConfigImage &s, ConfigImage &) { s.setGroupAddress(slotOf("Ch2Sw1"), etsfixture::unitAddress(3, slotOf("Ch1Bit"))); },
         false, "saal.quv: Statusadresse 3/0/31 (Ch1Bit) ist auch Befehlsadresse (Ch2Sw1)"},
        {"IP", [](ConfigImage &, ConfigImage &f) { f.setIpAddress({192, 168, 1, 10}); }, false,
         "IP-Adresse 192.168.1.10 bei 2 Geräten: foyer.quv, saal.quv"},
        {"KNX", [](ConfigImage &, ConfigImage &f) { f.setIndividualAddress(0x110a); }, false,
         "KNX-Adresse 1.1.10 bei 2 Geräten: foyer.quv, saal.quv"},
        {"name", [](ConfigImage &, ConfigImage &f) { f.setNameBytes("Saal"); }, false,
         "Gerätename \"Saal\" bei 2 Geräten: foyer.quv, saal.quv"},
        {"not in the export", [](ConfigImage &s, ConfigImage &) { s.setGroupAddress(slotOf("Ch3Dim2"), 0x1f01); }, true,
         "saal.quv Ch3Dim2: 3/7/1 fehlt im ETS-Export"},
        {"type in the export", [](ConfigImage &s, ConfigImage &) { s.setGroupAddress(slotOf("Ch4Val1"), 0x0801); }, true,
         "saal.quv Ch4Val1: 1/0/1 hat im ETS-Export den Typ DPST-1-1 („Küche Licht Schalten“), das Feld nimmt DPT 5 (1 Byte)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        QTemporaryDir dir;
        ConfigImage s = saal, f = foyer;
        c.plant(s, f);
        writeFile(dir, QStringLiteral("saal.quv"), s.toByteArray());
        writeFile(dir, QStringLiteral("foyer.quv"), f.toByteArray());
        QStringList args{QStringLiteral("check"), dir.path()};
        if (c.withEts)
            args << QStringLiteral("--ets") << writeFile(dir, QStringLiteral("ets.xml"), fullExport);
        const Result r = runCli(args);
        if (*c.finding == 0) {
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(r.out, QString());
            EXPECT_TRUE(r.err.contains(QStringLiteral("2 Geräte geprüft, keine Befunde"))) << r.err.toStdString();
            continue;
        }
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out.toStdString(), std::string(c.finding) + "\n");
    }
}

TEST(QuvctlCheck, BackupFolderIsReadThroughItsManifest)
{
    QTemporaryDir dir;
    const ConfigImage saal = filled(QStringLiteral("Saal"), 10, 3);
    ConfigImage foyer = filled(QStringLiteral("Foyer"), 11, 4);
    foyer.setIpAddress({192, 168, 1, 10});
    std::vector<site::ManifestEntry> entries(3);
    const QByteArray bytes[] = {saal.toByteArray(), foyer.toByteArray()};
    for (int i = 0; i < 2; ++i) {
        entries[size_t(i)].address = QHostAddress(QStringLiteral("192.168.1.%1").arg(10 + i));
        entries[size_t(i)].text1 = i == 0 ? QStringLiteral("Quv4") : QStringLiteral("Quv4");
        entries[size_t(i)].text2 = i == 0 ? QStringLiteral("Saal") : QStringLiteral("Foyer");
        entries[size_t(i)].ok = true;
        entries[size_t(i)].file = site::backupFileName(entries[size_t(i)].address);
        entries[size_t(i)].size = bytes[i].size();
        entries[size_t(i)].sha256 = site::sha256Hex(bytes[i]);
        writeFile(dir, entries[size_t(i)].file, bytes[i]);
    }
    entries[2].address = QHostAddress(QStringLiteral("192.168.1.12"));
    entries[2].error = QStringLiteral("keine Antwort");
    writeFile(dir, QString::fromLatin1(site::kManifestName), site::manifestJson(entries));
    writeFile(dir, QStringLiteral("stray.quv"), saal.toByteArray()); // not in the manifest: not a unit of the site
    const Result r = runCli({QStringLiteral("check"), dir.path()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QStringLiteral("IP-Adresse 192.168.1.10 bei 2 Geräten: 192.168.1.10 Quv4 Saal, 192.168.1.11 Quv4 Foyer\n"));
}
