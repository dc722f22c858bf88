// End-to-end stories of quvctl backup: failing units, dated runs and the history, a parallel run.
#include "tests/e2e/quvctl/QuvctlE2E.h"

using namespace quvctl_e2e;

// Six devices (192.168.1.200 to .205), .203 never answers a download. The backup keeps
// the other five with their manifest entries and lists .203 as failed; after one device
// has been changed, restoring the backup gives every device the bytes the configuration
// window would send after opening its file.
// One device at a time (the default), its file written while the next device is asked:
// a file that cannot be written fails that device alone, each device's line comes in the
// order of the devices, and the manifest says why.
TEST_F(QuvctlE2E, ABackupFileThatCannotBeWrittenFailsThatDeviceAlone)
{
    const QString backupDir = path("blocked");
    ASSERT_TRUE(QDir().mkpath(backupDir + QStringLiteral("/192.168.1.204.quv")));
    const Outcome r = quvctl({QStringLiteral("backup"), backupDir, QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines = lines.filter(QRegularExpression(QStringLiteral("^192\\.168\\.1\\.")));
    ASSERT_EQ(lines.size(), 6) << r.out.toStdString();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("192.168.1.%1  ").arg(200 + i))) << lines[i].toStdString();
    EXPECT_TRUE(lines[4].contains(QStringLiteral("192.168.1.204.quv"))) << lines[4].toStdString();
    EXPECT_FALSE(lines[4].contains(QStringLiteral("gesichert"))) << lines[4].toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("4 von 6 Geräten gesichert\n"))) << r.out.toStdString();

    const QJsonArray entries =
        QJsonDocument::fromJson(readFile(backupDir + QStringLiteral("/manifest.json"))).object().value(QStringLiteral("devices")).toArray();
    const QJsonObject blocked = byAddress(entries, "192.168.1.204");
    EXPECT_EQ(blocked.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
    EXPECT_TRUE(blocked.value(QStringLiteral("error")).toString().contains(QStringLiteral("192.168.1.204.quv")));
    EXPECT_EQ(readFile(backupDir + QStringLiteral("/192.168.1.205.quv")), readFile(statePath(QStringLiteral("192.168.1.205"), "config.bin")));
}

// The site of e2e_quvctl_site: Saal (.250), Foyer (.251) and Technik (.252) as they should
// be; Doppel (.253) answers the search twice (two units on one address); Kurz (.254) cuts
// its download reply to 100 bytes; .249 answers its download from .250.
//
// The backup: every unit of the run in the manifest with its result; a short reply and a
// doubled address fail their unit and keep its earlier file; a reply from another address
// is named.
TEST_F(QuvctlE2E, BackupFailsShortRepliesDoubledAddressesAndStrangeSenders)
{
    const QString backupDir = path("site");
    ASSERT_TRUE(QDir().mkpath(backupDir));
    writeBytes(backupDir + QStringLiteral("/192.168.1.254.quv"), QByteArray(218, 'k'));
    writeBytes(backupDir + QStringLiteral("/192.168.1.253.quv"), QByteArray(218, 'd'));
    const Outcome r = quvctl({QStringLiteral("backup"), backupDir, QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Achtung: 2 Geräte antworten unter 192.168.1.253.\n"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("3 von 6 Geräten gesichert\n"))) << r.out.toStdString();

    const QJsonArray entries =
        QJsonDocument::fromJson(readFile(backupDir + QStringLiteral("/manifest.json"))).object().value(QStringLiteral("devices")).toArray();
    EXPECT_EQ(entries.size(), 6);
    struct Row {
        const char *address;
        const char *result;
        const char *why; // in the manifest's reason and the unit's line
    };
    const Row rows[] = {
        {"192.168.1.250", "ok", nullptr},
        {"192.168.1.251", "ok", nullptr},
        {"192.168.1.252", "ok", nullptr},
        {"192.168.1.253", "failed", "mehrere Geräte unter dieser Adresse"},
        {"192.168.1.254", "failed", "unvollständige Antwort, 100 Bytes"},
        {"192.168.1.249", "failed", "Antworten kamen von 192.168.1.250"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.address);
        const QJsonObject e = byAddress(entries, row.address);
        EXPECT_EQ(e.value(QStringLiteral("result")).toString(), QLatin1String(row.result));
        const QString file = backupDir + QLatin1Char('/') + QLatin1String(row.address) + QStringLiteral(".quv");
        if (!row.why) {
            const QByteArray bytes = readFile(file);
            EXPECT_EQ(bytes, readFile(statePath(QLatin1String(row.address), "config.bin")));
            EXPECT_EQ(e.value(QStringLiteral("sha256")).toString(), sha256(bytes));
            continue;
        }
        EXPECT_TRUE(e.value(QStringLiteral("error")).toString().contains(QString::fromUtf8(row.why)))
            << e.value(QStringLiteral("error")).toString().toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(row.why))) << r.out.toStdString();
    }
    // The earlier files stay as they were.
    EXPECT_EQ(readFile(backupDir + QStringLiteral("/192.168.1.254.quv")), QByteArray(218, 'k'));
    EXPECT_EQ(readFile(backupDir + QStringLiteral("/192.168.1.253.quv")), QByteArray(218, 'd'));
}

// Dated backups of a site: two runs, a unit's volume changed between them by put; history
// names it, and report reads the latest run.
TEST_F(QuvctlE2E, BackupHistoryKeepsEachRunAndHistoryNamesTheChange)
{
    const QString site = path("site");
    const QStringList backup{QStringLiteral("backup"), site, QStringLiteral("--history"), QStringLiteral("--timeout"),
                             QStringLiteral("800")};
    Outcome r = quvctl(backup);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList runs = QDir(site).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{6}$")).match(runs[0]).hasMatch()) << runs[0].toStdString();

    const QString saved = site + QLatin1Char('/') + runs[0] + QStringLiteral("/192.168.1.250.quv");
    terrava::WindowValues v = terrava::decodeImage(terrava::ConfigImage::fromBytes(readFile(saved)));
    ASSERT_NE(v.volume[0], QStringLiteral("101"));
    v.volume[0] = QStringLiteral("101");
    const QString changed = path("saal.quv");
    writeBytes(changed, terrava::encodeImage(terrava::throughFields(v)).toByteArray());
    r = quvctl({QStringLiteral("put"), QStringLiteral("192.168.1.250"), changed, QStringLiteral("--timeout"), QStringLiteral("800")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    r = quvctl(backup);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    runs = QDir(site).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(runs.size(), 2) << "the second run replaced the first";
    EXPECT_EQ(readFile(saved), readFile(site + QLatin1Char('/') + runs[0] + QStringLiteral("/192.168.1.250.quv")));

    r = quvctl({QStringLiteral("history"), site});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(runs[0] + QStringLiteral("  "))) << r.out.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("2 gesichert, 0 gescheitert")));
    EXPECT_TRUE(lines[1].startsWith(runs[1] + QStringLiteral("  ")));
    EXPECT_EQ(lines[2], QStringLiteral("  geändert: 192.168.1.250 'Saal' (1 Feld)"));

    r = quvctl({QStringLiteral("report"), site, QStringLiteral("-o"), path("protokoll.csv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString csv = QString::fromUtf8(readFile(path("protokoll.csv")));
    EXPECT_EQ(csv.count(QStringLiteral("\r\n")), 3);
    EXPECT_TRUE(csv.contains(QStringLiteral(";101;"))) << csv.toStdString();
    r = quvctl({QStringLiteral("report"), site, QStringLiteral("-o"), path("protokoll.pdf")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(path("protokoll.pdf")).startsWith("%PDF-"));
}

// .250 answers its download from .251's address, .251's own reply comes 300 ms late.
TEST_F(QuvctlE2E, ParallelBackupKeepsTheFileOfAUnitAnsweredForByAnother)
{
    const QString backupDir = path("site");
    ASSERT_TRUE(QDir().mkpath(backupDir));
    writeBytes(backupDir + QStringLiteral("/192.168.1.251.quv"), QByteArray(218, 'f'));
    const Outcome r = quvctl({QStringLiteral("backup"), backupDir, QStringLiteral("--parallel"), QStringLiteral("2"),
                              QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(lineOf(r.out, "192.168.1.251 ")
                    .contains(QStringLiteral("die Konfiguration nennt 192.168.1.250 als Adresse (DHCP aus), gefragt "
                                             "war 192.168.1.251")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Antworten außer der Reihe bei 192.168.1.251")) && r.out.contains(kAdvice))
        << r.out.toStdString();
    EXPECT_EQ(readFile(backupDir + QStringLiteral("/192.168.1.251.quv")), QByteArray(218, 'f')) << "the earlier file stays";
    const QJsonArray entries = QJsonDocument::fromJson(readFile(backupDir + QStringLiteral("/manifest.json")))
                                   .object()
                                   .value(QStringLiteral("devices"))
                                   .toArray();
    EXPECT_EQ(byAddress(entries, "192.168.1.251").value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
}
