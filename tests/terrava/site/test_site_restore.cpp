// A site's restore as a class: what it reads of a folder before anything is sent (the
// notes about entries left aside, the folders it refuses, a file that fails its unit
// alone), and the units it refuses after the search, each with its reason and nothing
// sent. What a preview and the sending itself do runs in the window's and quvctl's tests.
#include "terrava/site/BackupManifest.h"
#include "terrava/site/FolderError.h"
#include "terrava/site/SiteRestore.h"
#include "tests/terrava/core/SampleImage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using site::SiteRestore;
using Kind = SiteRestore::Report::Kind;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// An entry saved ok, its file written into dir with the bytes.
site::ManifestEntry savedUnit(const QString &dir, const char *address, const char *name, const char *mac,
                              const QByteArray &bytes)
{
    site::ManifestEntry e;
    e.address = QHostAddress(QString::fromLatin1(address));
    e.sender = e.address;
    e.text1 = QString::fromUtf8(name);
    e.text2 = QStringLiteral("V1.00");
    e.hardwareAddress = QString::fromLatin1(mac);
    e.ok = true;
    e.file = site::backupFileName(e.address);
    e.size = bytes.size();
    e.sha256 = site::sha256Hex(bytes);
    e.time = QDateTime::currentDateTimeUtc();
    writeFile(QDir(dir).filePath(e.file), bytes);
    return e;
}

devicelink::SearchAnswer answer(const char *address, const char *name, const char *mac, int unitsAtAddress = 1)
{
    devicelink::SearchAnswer a;
    a.address = QHostAddress(QString::fromLatin1(address));
    a.sender = a.address;
    a.text1 = QString::fromUtf8(name);
    a.text2 = QStringLiteral("V1.00");
    a.hardwareAddress = QString::fromLatin1(mac);
    a.unitsAtAddress = unitsAtAddress;
    return a;
}

// Nothing is sent here: the batch may not even bind its port.
devicelink::LinkOptions noNetwork()
{
    return {devicelink::LinkSettings{0, 9, QHostAddress(QHostAddress::LocalHost)}, 100};
}

} // namespace

TEST(SiteRestoreRead, TheFolderIsCheckedBeforeAnythingIsSent)
{
    const QByteArray image = terravatest::sampleImage().toByteArray();
    const struct Row {
        const char *what;
        bool withoutManifest;
        std::function<void(const QString &dir)> make;
        QString error;       // the FolderError's text, in part; empty when it reads
        QStringList notes;   // told about the folder
        int units;           // read, when it reads
        QString failure;     // of the first unit, in part
    } rows[] = {
        {"no manifest", false, [](const QString &) {},
         QStringLiteral("manifest.json fehlt: ohne Manifest lässt sich kein Gerät prüfen; nichts gesendet"), {}, 0, {}},
        {"a failed entry and a file the manifest does not name are left aside", false,
         [&](const QString &dir) {
             site::ManifestEntry failed;
             failed.address = QHostAddress(QStringLiteral("127.0.0.3"));
             failed.error = QStringLiteral("keine Antwort");
             writeFile(QDir(dir).filePath(QStringLiteral("fremd.quv")), image);
             writeFile(QDir(dir).filePath(QLatin1String(site::kManifestName)),
                       site::manifestJson({savedUnit(dir, "127.0.0.2", "Saal", "02:00:00:00:01:02", image), failed}));
         },
         {},
         {QStringLiteral("127.0.0.3: bei der Sicherung gescheitert (keine Antwort); übergangen"),
          QStringLiteral("fremd.quv übergangen: nicht im Manifest")},
         1, {}},
        {"a file that is not what the manifest says fails its unit alone", false,
         [&](const QString &dir) {
             const site::ManifestEntry e = savedUnit(dir, "127.0.0.2", "Saal", "02:00:00:00:01:02", image);
             writeFile(QDir(dir).filePath(QLatin1String(site::kManifestName)), site::manifestJson({e}));
             QByteArray changed = image;
             changed[20] = char(changed[20] ^ 1);
             writeFile(QDir(dir).filePath(e.file), changed);
         },
         {}, {}, 1, QStringLiteral("127.0.0.2.quv")},
        {"without a manifest, two files for one address", true,
         [&](const QString &dir) {
             writeFile(QDir(dir).filePath(QStringLiteral("127.0.0.2.quv")), image);
             writeFile(QDir(dir).filePath(QStringLiteral("127.000.000.002.quv")), image);
         },
         QStringLiteral("nennen dieselbe Adresse 127.0.0.2; nichts gesendet"), {}, 0, {}},
        {"without a manifest, a name that is no address and a file too short", true,
         [&](const QString &dir) {
             writeFile(QDir(dir).filePath(QStringLiteral("Saal.quv")), image);
             writeFile(QDir(dir).filePath(QStringLiteral("127.0.0.2.quv")), image.left(100));
         },
         {}, {QStringLiteral("Saal.quv übergangen: der Name ist keine Adresse")}, 1,
         QStringLiteral("127.0.0.2.quv: keine Konfigurationsdatei: 100 Bytes, eine Konfiguration hat 218")},
        {"nothing to restore", false,
         [](const QString &dir) { writeFile(QDir(dir).filePath(QLatin1String(site::kManifestName)), site::manifestJson({})); },
         QStringLiteral("nichts wiederherzustellen"), {}, 0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        row.make(dir.path());
        SiteRestore restore(dir.path(), noNetwork(), 1);
        QStringList notes;
        SiteRestore::Hooks hooks;
        hooks.note = [&notes](const QString &text) { notes << text; };
        QString error;
        try {
            restore.read(row.withoutManifest, hooks);
        } catch (const site::FolderError &e) {
            error = e.text();
        }
        if (!row.error.isEmpty()) {
            EXPECT_TRUE(error.contains(row.error)) << error.toStdString();
            continue;
        }
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(notes, row.notes);
        ASSERT_EQ(int(restore.units().size()), row.units);
        EXPECT_EQ(restore.units()[0].failure.isEmpty(), row.failure.isEmpty()) << restore.units()[0].failure.toStdString();
        EXPECT_TRUE(restore.units()[0].failure.contains(row.failure)) << restore.units()[0].failure.toStdString();
    }
}

// The units the search shows not to be the ones saved get nothing, each with its reason;
// a unit whose file failed is told so. No exchange is made for any of them.
TEST(SiteRestoreRun, UnitsThatAreNotTheOnesSavedAreRefusedWithTheirReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray image = terravatest::sampleImage().toByteArray();
    std::vector<site::ManifestEntry> entries = {
        savedUnit(dir.path(), "127.0.0.2", "Saal", "02:00:00:00:01:02", image),
        savedUnit(dir.path(), "127.0.0.3", "Foyer", "02:00:00:00:01:03", image),
        savedUnit(dir.path(), "127.0.0.4", "Werk", "02:00:00:00:01:04", image),
        savedUnit(dir.path(), "127.0.0.5", "Bühne", "", image),
        savedUnit(dir.path(), "127.0.0.6", "Lager", "02:00:00:00:01:06", image),
    };
    writeFile(dir.filePath(QLatin1String(site::kManifestName)), site::manifestJson(entries));
    writeFile(dir.filePath(QStringLiteral("127.0.0.6.quv")), image.left(10)); // no longer what was saved

    SiteRestore restore(dir.path(), noNetwork(), 1);
    std::vector<SiteRestore::Report> reports;
    QStringList warnings;
    SiteRestore::Hooks hooks;
    hooks.report = [&reports](const SiteRestore::Report &r) { reports.push_back(r); };
    hooks.warning = [&warnings](const QString &w) { warnings << w; };
    restore.read(false, hooks);
    const std::vector<devicelink::SearchAnswer> answers = {
        answer("127.0.0.2", "Saal", "02:00:00:00:09:99"),     // replaced: another hardware address
        answer("127.0.0.4", "Werk", "02:00:00:00:01:04", 2),  // two units answer there
        answer("127.0.0.5", "Lager", ""),                     // hardware unknown: the name decides
    };
    const SiteRestore::Summary summary = restore.run(answers, {}, hooks);

    const struct {
        const char *address;
        Kind kind;
        bool anotherUnit;
        QString text;
    } expected[] = {
        {"127.0.0.2", Kind::Refused, true,
         QStringLiteral("anderes Gerät: Hardware-Adresse 02:00:00:00:09:99 ('Saal'), gesichert war 02:00:00:00:01:02 "
                        "('Saal'); nichts gesendet")},
        {"127.0.0.3", Kind::Refused, false, QStringLiteral("antwortet nicht, gesichert war 'Foyer'; nichts gesendet")},
        {"127.0.0.4", Kind::Refused, false, QStringLiteral("mehrere Geräte unter dieser Adresse; nichts gesendet")},
        {"127.0.0.5", Kind::Refused, true, QStringLiteral("antwortet als 'Lager', gesichert war 'Bühne'")},
        {"127.0.0.6", Kind::Failed, false, QStringLiteral("127.0.0.6.quv")},
    };
    ASSERT_EQ(reports.size(), std::size(expected));
    for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(expected[i].address);
        EXPECT_EQ(reports[i].address, QHostAddress(QString::fromLatin1(expected[i].address)));
        EXPECT_EQ(reports[i].kind, expected[i].kind);
        EXPECT_EQ(reports[i].anotherUnit, expected[i].anotherUnit);
        EXPECT_TRUE(reports[i].text.startsWith(expected[i].text)) << reports[i].text.toStdString();
        EXPECT_TRUE(reports[i].text.endsWith(QStringLiteral("; nichts gesendet"))) << reports[i].text.toStdString();
    }
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(summary.total, 5);
    EXPECT_EQ(summary.failed, 5);
    EXPECT_TRUE(restore.jobs().empty());
}
