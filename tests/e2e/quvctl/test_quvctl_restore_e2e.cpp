// End-to-end stories of quvctl restore: the site backed up and restored, only to the units the backup saw, in parallel.
#include "tests/e2e/quvctl/QuvctlE2E.h"

using namespace quvctl_e2e;

TEST_F(QuvctlE2E, BackupAndRestoreTheSite)
{
    const QString backupDir = path("site");
    Outcome r = quvctl({QStringLiteral("backup"), backupDir, QStringLiteral("--parallel"), QStringLiteral("4"),
                        QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("5 von 6 Geräten gesichert\n"))) << r.out.toStdString();

    const QJsonArray entries =
        QJsonDocument::fromJson(readFile(backupDir + QStringLiteral("/manifest.json"))).object().value(QStringLiteral("devices")).toArray();
    ASSERT_EQ(entries.size(), 6);
    for (int i = 200; i < 206; ++i) {
        const QString device = QStringLiteral("192.168.1.%1").arg(i);
        SCOPED_TRACE(device.toStdString());
        const QJsonObject e = byAddress(entries, device.toLatin1().constData());
        EXPECT_EQ(e.value(QStringLiteral("text1")).toString(), QStringLiteral("4_fold_Quv"));
        EXPECT_EQ(e.value(QStringLiteral("text2")).toString(), QStringLiteral("V1.00"));
        const QString file = backupDir + QLatin1Char('/') + device + QStringLiteral(".quv");
        if (i == 203) {
            EXPECT_EQ(e.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
            EXPECT_TRUE(e.value(QStringLiteral("error")).toString().contains(QStringLiteral("keine Antwort auf die Download-Anfrage")));
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        const QByteArray bytes = readFile(file);
        EXPECT_EQ(bytes, readFile(statePath(device, "config.bin")));
        EXPECT_EQ(e.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(e.value(QStringLiteral("file")).toString(), device + QStringLiteral(".quv"));
        EXPECT_EQ(e.value(QStringLiteral("size")).toInt(), 218);
        EXPECT_EQ(e.value(QStringLiteral("sha256")).toString(),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        EXPECT_TRUE(QDateTime::fromString(e.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).isValid());
    }

    // Change .201: another name and a group address.
    const QString changed = QStringLiteral("192.168.1.201");
    r = quvctl({QStringLiteral("export"), backupDir + QStringLiteral("/192.168.1.201.quv"), QStringLiteral("-o"), path("c.json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject json = QJsonDocument::fromJson(readFile(path("c.json"))).object();
    json.insert(QStringLiteral("DeviceName"), QStringLiteral("Umgebaut"));
    json.insert(QStringLiteral("Ch2Sw3"), QStringLiteral("1.2.3"));
    QFile edited(path("c.json"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(QJsonDocument(json).toJson());
    edited.close();
    ASSERT_EQ(quvctl({QStringLiteral("import"), path("c.json"), QStringLiteral("-o"), path("c.quv")}).code, 0);
    ASSERT_EQ(quvctl({QStringLiteral("put"), changed, path("c.quv")}).code, 0);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(changed, "config.bin")) == readFile(path("c.quv")); }, 5000));

    // The changed unit answers under its new name: it is named and gets nothing until
    // --force names it; every other unit gets its own file back.
    const QStringList restore{QStringLiteral("restore"), backupDir, QStringLiteral("--verify"), QStringLiteral("--parallel"),
                              QStringLiteral("4"), QStringLiteral("--timeout"), QStringLiteral("800")};
    const QByteArray changedBytes = readFile(statePath(changed, "config.bin"));
    r = quvctl(restore);
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    // One simulator plays every unit here, so they share one hardware address, which then
    // names none of them: the name decides.
    EXPECT_TRUE(r.out.contains(QStringLiteral("192.168.1.201: antwortet als 'Umgebaut', gesichert war '4_fold_Quv' "
                                              "(Hardware-Adresse nicht bekannt); nichts gesendet; mit --force "
                                              "192.168.1.201 trotzdem senden\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("4 von 5 Geräten wiederhergestellt\n"))) << r.out.toStdString();
    EXPECT_EQ(readFile(statePath(changed, "config.bin")), changedBytes);
    r = quvctl(restore + QStringList{QStringLiteral("--force"), changed});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("5 von 5 Geräten wiederhergestellt\n"))) << r.out.toStdString();
    for (int i = 200; i < 206; ++i) {
        if (i == 203)
            continue;
        const QString device = QStringLiteral("192.168.1.%1").arg(i);
        SCOPED_TRACE(device.toStdString());
        const QByteArray file = readFile(backupDir + QLatin1Char('/') + device + QStringLiteral(".quv"));
        const terrava::ConfigImage windowImage =
            terrava::encodeImage(terrava::throughFields(terrava::decodeImage(terrava::ConfigImage::fromBytes(file))));
        EXPECT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(device, "config.bin")) == windowImage.toByteArray(); }, 5000));
        EXPECT_EQ(windowImage.toByteArray(), file); // images the devices keep are images the window writes
    }
}

// Restore checks every unit and every file before it sends: each row is a backup folder
// changed one way, restored with --dry-run (which sends nothing, so the rows stay apart),
// and what the run says of the units.
TEST_F(QuvctlE2E, RestoreSendsOnlyToTheUnitsTheBackupSaw)
{
    const QString backupDir = path("site");
    Outcome r = quvctl({QStringLiteral("backup"), backupDir, QStringLiteral("--timeout"), QStringLiteral("800")});
    ASSERT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString(); // .249, .253 and .254 fail
    const QString saal = QStringLiteral("192.168.1.250");
    const QString foyer = QStringLiteral("192.168.1.251");

    // Foyer's configuration changed since the backup (a group address, not its name).
    r = quvctl({QStringLiteral("export"), backupDir + QStringLiteral("/192.168.1.251.quv"), QStringLiteral("-o"), path("f.json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject json = QJsonDocument::fromJson(readFile(path("f.json"))).object();
    json.insert(QStringLiteral("Ch2Sw3"), QStringLiteral("1.2.3"));
    writeBytes(path("f.json"), QJsonDocument(json).toJson());
    ASSERT_EQ(quvctl({QStringLiteral("import"), path("f.json"), QStringLiteral("-o"), path("f.quv")}).code, 0);
    ASSERT_EQ(quvctl({QStringLiteral("put"), foyer, path("f.quv")}).code, 0);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(foyer, "config.bin")) == readFile(path("f.quv")); }, 5000));
    const QByteArray foyerNow = readFile(statePath(foyer, "config.bin"));

    struct Row {
        const char *name;
        std::function<void(const QString &dir)> change;
        QStringList extra;
        int code;
        QStringList out; // lines the run prints
        QString err;     // a text on the error stream
    };
    const QString sent = QStringLiteral("192.168.1.252: 192.168.1.252.quv: keine Änderung");
    const std::vector<Row> rows = {
        {"dry run: the fields that would change, per unit",
         [](const QString &) {},
         {},
         0,
         {QStringLiteral("192.168.1.251: 192.168.1.251.quv würde ändern:"), QStringLiteral("  Channel 2 / Schalten 3: 01.2.003 → __._.___"),
          QStringLiteral("192.168.1.250: 192.168.1.250.quv: keine Änderung"), sent},
         QStringLiteral("192.168.1.253: bei der Sicherung gescheitert")},
        {"units changed places",
         [](const QString &dir) {
             editManifest(dir, [](QJsonObject &e) {
                 const QString a = e.value(QStringLiteral("address")).toString();
                 if (a == QLatin1String("192.168.1.250"))
                     e.insert(QStringLiteral("address"), QStringLiteral("192.168.1.251"));
                 else if (a == QLatin1String("192.168.1.251"))
                     e.insert(QStringLiteral("address"), QStringLiteral("192.168.1.250"));
             });
         },
         {},
         1,
         // The units share one hardware address here (one simulator): the names decide. The
         // dry run shows what each file would change on the unit that answers.
         {QStringLiteral("192.168.1.250: antwortet als 'Saal', gesichert war 'Foyer' (Hardware-Adresse nicht bekannt); "
                         "nichts gesendet; mit --force 192.168.1.250 trotzdem senden"),
          QStringLiteral("192.168.1.251: antwortet als 'Foyer', gesichert war 'Saal' (Hardware-Adresse nicht bekannt); "
                         "nichts gesendet; mit --force 192.168.1.251 trotzdem senden"),
          QStringLiteral("192.168.1.250: 192.168.1.251.quv würde ändern (abgewiesen, nichts gesendet):"),
          QStringLiteral("  Gerätename: Saal → Foyer"), sent},
         QString()},
        {"new firmware is a note; a renamed unit with --force",
         [](const QString &dir) {
             editManifest(dir, [](QJsonObject &e) {
                 const QString a = e.value(QStringLiteral("address")).toString();
                 if (a == QLatin1String("192.168.1.250"))
                     e.insert(QStringLiteral("text2"), QStringLiteral("V0.90"));
                 else if (a == QLatin1String("192.168.1.252"))
                     e.insert(QStringLiteral("text1"), QStringLiteral("Technik alt"));
             });
         },
         {QStringLiteral("--force"), QStringLiteral("192.168.001.252")},
         0,
         {QStringLiteral("192.168.1.250: Firmware V0.90 → V1.00"), QStringLiteral("192.168.1.250: 192.168.1.250.quv: keine Änderung"),
          sent},
         QStringLiteral("192.168.1.252: antwortet als 'Technik', gesichert war 'Technik alt' (Hardware-Adresse nicht bekannt); "
                        "mit --force trotzdem")},
        {"unit missing",
         [](const QString &dir) {
             editManifest(dir, [](QJsonObject &e) {
                 if (e.value(QStringLiteral("address")).toString() == QLatin1String("192.168.1.250"))
                     e.insert(QStringLiteral("address"), QStringLiteral("192.168.1.240"));
             });
         },
         {},
         1,
         {QStringLiteral("192.168.1.240: antwortet nicht, gesichert war 'Saal'; nichts gesendet"), sent},
         QString()},
        {"file changed after the backup",
         [](const QString &dir) {
             QByteArray bytes = readFile(dir + QStringLiteral("/192.168.1.250.quv"));
             bytes[30] = char(bytes[30] ^ 1);
             writeBytes(dir + QStringLiteral("/192.168.1.250.quv"), bytes);
         },
         {},
         1,
         {QStringLiteral("192.168.1.250: 192.168.1.250.quv ist nicht die gesicherte Datei (218 Bytes, gesichert 218 "
                         "Bytes; SHA-256 anders); nichts gesendet"),
          sent},
         QString()},
        {"file not in the manifest",
         [](const QString &dir) {
             ASSERT_TRUE(QFile::copy(dir + QStringLiteral("/192.168.1.250.quv"), dir + QStringLiteral("/192.168.1.77.quv")));
         },
         {},
         0,
         {sent},
         QStringLiteral("192.168.1.77.quv übergangen: nicht im Manifest")},
        {"two units on one address",
         [](const QString &dir) {
             editManifest(dir, [](QJsonObject &e) {
                 if (e.value(QStringLiteral("address")).toString() == QLatin1String("192.168.1.250")) {
                     e.insert(QStringLiteral("address"), QStringLiteral("192.168.1.253"));
                     e.insert(QStringLiteral("text1"), QStringLiteral("Doppel"));
                 }
             });
         },
         {},
         1,
         {QStringLiteral("192.168.1.253: mehrere Geräte unter dieser Adresse; nichts gesendet"), sent},
         QStringLiteral("Achtung: 2 Geräte antworten unter 192.168.1.253.")},
        {"short file fails its unit alone",
         [](const QString &dir) {
             const QByteArray cut = readFile(dir + QStringLiteral("/192.168.1.250.quv")).left(100);
             writeBytes(dir + QStringLiteral("/192.168.1.250.quv"), cut);
             editManifest(dir, [&cut](QJsonObject &e) {
                 if (e.value(QStringLiteral("address")).toString() == QLatin1String("192.168.1.250")) {
                     e.insert(QStringLiteral("size"), 100);
                     e.insert(QStringLiteral("sha256"), sha256(cut));
                 }
             });
         },
         {},
         1,
         {QStringLiteral("192.168.1.250: 192.168.1.250.quv: keine Konfigurationsdatei: 100 Bytes, eine Konfiguration "
                         "hat 218; nichts gesendet"),
          sent},
         QString()},
        {"no manifest",
         [](const QString &dir) { QFile::remove(dir + QStringLiteral("/manifest.json")); },
         {},
         2,
         {},
         QStringLiteral("manifest.json fehlt")},
        {"without a manifest, two names of one address",
         [](const QString &dir) {
             QFile::remove(dir + QStringLiteral("/manifest.json"));
             ASSERT_TRUE(QFile::copy(dir + QStringLiteral("/192.168.1.250.quv"), dir + QStringLiteral("/192.168.001.250.quv")));
         },
         {QStringLiteral("--without-manifest")},
         3,
         {},
         QStringLiteral("192.168.001.250.quv und 192.168.1.250.quv nennen dieselbe Adresse 192.168.1.250; nichts gesendet")},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString dir = path("case") + QString::number(n++);
        copyBackup(backupDir, dir);
        row.change(dir);
        r = quvctl(QStringList{QStringLiteral("restore"), dir, QStringLiteral("--dry-run"), QStringLiteral("--timeout"),
                               QStringLiteral("800")}
                   + row.extra);
        EXPECT_EQ(r.code, row.code) << r.out.toStdString() << r.err.toStdString();
        for (const QString &line : row.out)
            EXPECT_TRUE(r.out.split(QLatin1Char('\n')).contains(line)) << line.toStdString() << "\n" << r.out.toStdString();
        if (!row.err.isEmpty()) {
            EXPECT_TRUE(r.err.contains(row.err)) << r.err.toStdString();
        }
    }
    // A dry run sends nothing.
    EXPECT_EQ(readFile(statePath(foyer, "config.bin")), foyerNow);

    // Two backups unit by unit: the one taken now differs in Foyer's group address; a unit
    // renamed in one manifest is a unit only in one.
    const QString now = path("now");
    r = quvctl({QStringLiteral("backup"), now, QStringLiteral("--timeout"), QStringLiteral("800")});
    ASSERT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    r = quvctl({QStringLiteral("diff"), backupDir, now});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("192.168.1.250 'Saal': gleich\n"
                                    "192.168.1.251 'Foyer': geändert\n"
                                    "  Channel 2 / Schalten 3: __._.___ → 01.2.003\n"
                                    "192.168.1.252 'Technik': gleich\n"));
    r = quvctl({QStringLiteral("diff"), now, now});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    editManifest(now, [](QJsonObject &e) {
        if (e.value(QStringLiteral("address")).toString() == QLatin1String("192.168.1.252"))
            e.insert(QStringLiteral("text1"), QStringLiteral("Technik neu"));
    });
    r = quvctl({QStringLiteral("diff"), backupDir, now});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("192.168.1.252 'Technik': nur in %1\n").arg(backupDir))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("192.168.1.252 'Technik neu': nur in %1\n").arg(now))) << r.out.toStdString();

    // The real run: every unit that is itself gets its own configuration.
    r = quvctl({QStringLiteral("restore"), backupDir, QStringLiteral("--verify"), QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("3 von 3 Geräten wiederhergestellt\n"))) << r.out.toStdString();
    EXPECT_TRUE(quvtest::pumpUntil(
        [&] { return readFile(statePath(foyer, "config.bin")) == readFile(backupDir + QStringLiteral("/192.168.1.251.quv")); },
        5000));
    EXPECT_EQ(readFile(statePath(saal, "config.bin")), readFile(backupDir + QStringLiteral("/192.168.1.250.quv")));
}

// .250's upload acknowledgement comes from .251's address, .251's ready reply 400 ms late.
TEST_F(QuvctlE2E, ParallelRestoreTakesNoAcknowledgementBeforeTheUnitIsReady)
{
    const QString backupDir = path("site");
    const Outcome backup = quvctl({QStringLiteral("backup"), backupDir, QStringLiteral("--timeout"), QStringLiteral("800")});
    ASSERT_EQ(backup.code, 0) << backup.out.toStdString() << backup.err.toStdString();
    const Outcome r = quvctl({QStringLiteral("restore"), backupDir, QStringLiteral("--parallel"), QStringLiteral("2"),
                              QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    const QString line = lineOf(r.out, "192.168.1.251:");
    EXPECT_TRUE(line.contains(QStringLiteral("Antwort außer der Reihe von 192.168.1.251: Upload-Bestätigung, bevor "
                                             "das Konfigurationspaket gesendet war")))
        << r.out.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("gesendet,"))) << line.toStdString();
    EXPECT_TRUE(r.out.contains(kAdvice)) << r.out.toStdString();
    EXPECT_EQ(deviceState(QStringLiteral("192.168.1.251")).value(QStringLiteral("configurationUploads")).toInt(), 0);
}
