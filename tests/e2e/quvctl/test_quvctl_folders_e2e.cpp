// Backup folders as an attacker or an unlucky day leaves them: links, FIFOs, devices and
// huge files under the folder's names, manifests that point elsewhere, a backup cut off at
// any step of its writes, and a unit switched off for one backup. Runs inside the tool
// namespace of scripts/netns/run.sh against quvsim.
#include "tests/support/Programs.h"
#include "tests/support/SimFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using quvtest::Outcome;
using quvtest::readFile;

// A FIFO or a link in the way makes today's readers wait for ever: every run is bounded.
Outcome quvctl(const QStringList &args, int timeoutMs = 15000)
{
    return quvtest::runQuvctl(QStringLiteral(QUVCTL_PATH), args, timeoutMs);
}

const QStringList kQuick{QStringLiteral("--timeout"), QStringLiteral("600")};

void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void copyFolder(const QString &from, const QString &to)
{
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QString &name : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name));
}

QJsonObject manifestOf(const QString &dir)
{
    return QJsonDocument::fromJson(readFile(dir + QStringLiteral("/manifest.json"))).object();
}

QJsonObject entryOf(const QString &dir, const QString &address)
{
    for (const QJsonValue &v : manifestOf(dir).value(QStringLiteral("devices")).toArray())
        if (v[QStringLiteral("address")].toString() == address)
            return v.toObject();
    return QJsonObject();
}

// Changes the manifest entry of one address in place.
void editEntry(const QString &dir, const QString &address, const std::function<void(QJsonObject &)> &edit)
{
    QJsonObject manifest = manifestOf(dir);
    QJsonArray devices = manifest.value(QStringLiteral("devices")).toArray();
    for (int i = 0; i < devices.size(); ++i) {
        QJsonObject e = devices[i].toObject();
        if (e.value(QStringLiteral("address")).toString() == address)
            edit(e);
        devices[i] = e;
    }
    manifest.insert(QStringLiteral("devices"), devices);
    writeBytes(dir + QStringLiteral("/manifest.json"), QJsonDocument(manifest).toJson());
}

void replaceByLink(const QString &name, const QString &target)
{
    QFile::remove(name);
    ASSERT_TRUE(QFile::link(target, name)) << name.toStdString();
}

class QuvctlFoldersE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("QUVSIM_STATE_DIR").isEmpty()) << "run this through scripts/netns/run.sh";
        ASSERT_TRUE(dir.isValid());
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // A backup of the simulator's units into a new folder.
    QString backup(const QString &name, int expectedCode = 0)
    {
        const QString folder = path(name);
        const Outcome r = quvctl(QStringList{QStringLiteral("backup"), folder} + kQuick);
        EXPECT_EQ(r.code, expectedCode) << r.out.toStdString() << r.err.toStdString();
        return folder;
    }

    QTemporaryDir dir;
};

const QString kSaal = QStringLiteral("192.168.1.250");
const QString kFoyer = QStringLiteral("192.168.1.251");
const QString kTechnik = QStringLiteral("192.168.1.252");

} // namespace

// Each row turns one name of a good backup folder against the user; the command named
// refuses it with a line naming it, without waiting on it, without reading a huge file
// whole and without writing through a link. `outside` is a file elsewhere that a link
// points at: it keeps its bytes.
TEST_F(QuvctlFoldersE2E, FoldersThatCannotBeTurnedAgainstTheUser)
{
    const QString good = backup(QStringLiteral("good"));
    const QString outside = path(QStringLiteral("outside.txt"));
    const QByteArray outsideBytes("a file elsewhere\n");
    const QString saalFile = QStringLiteral("/192.168.1.250.quv");

    enum Command { Restore, Diff, Backup };
    struct Run {
        Command command;
        int code;
    };
    // A unit's file refused: restore fails that unit (1), diff does not compare it (3).
    // A manifest refused: nothing is restored or compared (3).
    const std::vector<Run> unitRefused{{Restore, 1}, {Diff, 3}};
    const std::vector<Run> manifestRefused{{Restore, 3}, {Diff, 3}};
    struct Row {
        const char *what;
        std::function<void(const QString &dir)> change;
        std::vector<Run> runs;
        QString text; // on the output or error stream, %1 the case's folder
    };
    const QString notRegular = QStringLiteral("%1") + saalFile + QStringLiteral(" ist %2, keine gewöhnliche Datei; ");
    const std::vector<Row> rows = {
        {"unit file a link to a file outside",
         [&](const QString &d) { replaceByLink(d + saalFile, outside); },
         unitRefused,
         notRegular.arg(QStringLiteral("%1"), QStringLiteral("ein symbolischer Verweis")) + QStringLiteral("nicht gelesen")},
        {"unit file a link: backup leaves it",
         [&](const QString &d) { replaceByLink(d + saalFile, outside); },
         {{Backup, 1}},
         QStringLiteral("192.168.1.250.quv ist ein symbolischer Verweis, keine gewöhnliche Datei; nicht überschrieben")},
        {"manifest a link to a file outside",
         [&](const QString &d) { replaceByLink(d + QStringLiteral("/manifest.json"), outside); },
         {{Backup, 3}},
         QStringLiteral("%1/manifest.json ist ein symbolischer Verweis, keine gewöhnliche Datei; nicht überschrieben, "
                        "nichts gesichert")},
        {"unit file a FIFO",
         [&](const QString &d) {
             QFile::remove(d + saalFile);
             ASSERT_EQ(::mkfifo(QFile::encodeName(d + saalFile).constData(), 0600), 0);
         },
         unitRefused,
         notRegular.arg(QStringLiteral("%1"), QStringLiteral("eine benannte Pipe (FIFO)")) + QStringLiteral("nicht gelesen")},
        {"unit file a link to /dev/zero",
         [&](const QString &d) { replaceByLink(d + saalFile, QStringLiteral("/dev/zero")); },
         unitRefused,
         notRegular.arg(QStringLiteral("%1"), QStringLiteral("ein symbolischer Verweis")) + QStringLiteral("nicht gelesen")},
        {"manifest names /dev/zero",
         [&](const QString &d) { editEntry(d, kSaal, [](QJsonObject &e) { e.insert(QStringLiteral("file"), QStringLiteral("/dev/zero")); }); },
         manifestRefused,
         QStringLiteral("Eintrag 192.168.1.250 nennt keine Datei dieses Verzeichnisses: '/dev/zero' ist kein Dateiname")},
        {"unit file huge (sparse)",
         [&](const QString &d) { ASSERT_EQ(::truncate(QFile::encodeName(d + saalFile).constData(), qint64(64) << 30), 0); },
         unitRefused,
         QStringLiteral("192.168.1.250.quv ist nicht die gesicherte Datei (68719476736 Bytes, gesichert 218 Bytes")},
        {"manifest names ../",
         [&](const QString &d) {
             ASSERT_TRUE(QFile::copy(d + saalFile, path(QStringLiteral("stolen.quv"))));
             editEntry(d, kSaal, [](QJsonObject &e) { e.insert(QStringLiteral("file"), QStringLiteral("../stolen.quv")); });
         },
         manifestRefused,
         QStringLiteral("Eintrag 192.168.1.250 nennt keine Datei dieses Verzeichnisses: '../stolen.quv'")},
        {"an entry names another entry's file",
         [&](const QString &d) {
             const QJsonObject saal = entryOf(d, kSaal);
             editEntry(d, kFoyer, [&](QJsonObject &e) {
                 for (const char *key : {"file", "size", "sha256"})
                     e.insert(QLatin1String(key), saal.value(QLatin1String(key)));
             });
         },
         manifestRefused,
         QStringLiteral("die Einträge 192.168.1.250 und 192.168.1.251 nennen dieselbe Datei 192.168.1.250.quv")},
        {"an address of three groups",
         [&](const QString &d) { editEntry(d, kSaal, [](QJsonObject &e) { e.insert(QStringLiteral("address"), QStringLiteral("192.168.1")); }); },
         manifestRefused,
         QStringLiteral("Eintrag ohne gültige Adresse ('192.168.1')")},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        writeBytes(outside, outsideBytes);
        const QString d = path(QStringLiteral("case%1").arg(n++));
        copyFolder(good, d);
        row.change(d);
        for (const Run &run : row.runs) {
            const QStringList args = run.command == Restore ? QStringList{QStringLiteral("restore"), d, QStringLiteral("--dry-run")}
                                     : run.command == Diff  ? QStringList{QStringLiteral("diff"), d, good}
                                                            : QStringList{QStringLiteral("backup"), d};
            SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
            const Outcome r = quvctl(args + (run.command == Diff ? QStringList() : kQuick));
            EXPECT_EQ(r.code, run.code) << r.out.toStdString() << r.err.toStdString();
            EXPECT_TRUE(QString(r.out + r.err).contains(row.text.arg(d))) << row.text.arg(d).toStdString() << "\n"
                                                                           << r.out.toStdString() << r.err.toStdString();
            // A link's target outside the folder is never written.
            EXPECT_EQ(readFile(outside), outsideBytes);
        }
    }
    // The refusals are the row's own: the good folder restores and compares.
    const Outcome r = quvctl(QStringList{QStringLiteral("restore"), good, QStringLiteral("--dry-run")} + kQuick);
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(quvctl({QStringLiteral("diff"), good, good}).code, 0);
}

// A backup ended as kill -9 ends it, after each step of its writes in turn (each file half
// and wholly written, each rename, each manifest): the folder then holds, for every unit,
// a file its manifest describes, the previous one or the new one, and restore takes every
// unit. The units' configurations differ from the previous backup's, so both kinds show.
TEST_F(QuvctlFoldersE2E, ABackupCutOffAtAnyStepLeavesEveryUnitRestorable)
{
    const QString before = backup(QStringLiteral("before"));
    const QStringList units{kSaal, kFoyer, kTechnik};
    std::map<QString, QByteArray> previous;
    for (const QString &unit : units)
        previous[unit] = readFile(before + QLatin1Char('/') + unit + QStringLiteral(".quv"));
    // Each unit gets another group address (not its name: the search answer stays).
    for (const QString &unit : units) {
        const QString json = path(unit + QStringLiteral(".json"));
        const QString changed = path(unit + QStringLiteral(".quv"));
        ASSERT_EQ(quvctl({QStringLiteral("export"), before + QLatin1Char('/') + unit + QStringLiteral(".quv"), QStringLiteral("-o"), json}).code, 0);
        QJsonObject o = QJsonDocument::fromJson(readFile(json)).object();
        o.insert(QStringLiteral("Ch2Sw3"), QStringLiteral("1.2.3"));
        writeBytes(json, QJsonDocument(o).toJson());
        ASSERT_EQ(quvctl({QStringLiteral("import"), json, QStringLiteral("-o"), changed}).code, 0);
        ASSERT_EQ(quvctl({QStringLiteral("put"), unit, changed}).code, 0);
    }

    int steps = 0;
    const int kMaxSteps = 60;
    for (int stop = 1; stop <= kMaxSteps; ++stop) {
        SCOPED_TRACE(stop);
        const QString d = path(QStringLiteral("cut%1").arg(stop));
        copyFolder(before, d);
        qputenv("QUV_TEST_BACKUP_STOP_AFTER", QByteArray::number(stop));
        const Outcome cut = quvctl(QStringList{QStringLiteral("backup"), d} + kQuick);
        qunsetenv("QUV_TEST_BACKUP_STOP_AFTER");
        const bool stopped = cut.err.contains(QStringLiteral("Test: beendet nach Schritt %1 ").arg(stop));
        if (!stopped) {
            // The run had fewer steps: it ended by itself, every unit saved.
            EXPECT_EQ(cut.code, 0) << cut.out.toStdString() << cut.err.toStdString();
            break;
        }
        steps = stop;
        EXPECT_EQ(cut.code, -1) << "ended as by kill -9";
        const Outcome r = quvctl(QStringList{QStringLiteral("restore"), d, QStringLiteral("--dry-run")} + kQuick);
        EXPECT_EQ(r.code, 0) << cut.err.toStdString() << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.endsWith(QStringLiteral("3 von 3 Geräten geprüft (nichts gesendet)\n")))
            << cut.err.toStdString() << r.out.toStdString();
        for (const QString &unit : units) {
            const QByteArray file = readFile(d + QLatin1Char('/') + unit + QStringLiteral(".quv"));
            const QByteArray now = readFile(quvtest::simStateFile(unit, "config.bin"));
            EXPECT_TRUE(file == previous[unit] || file == now) << unit.toStdString() << ": " << cut.err.toStdString();
        }
    }
    // Three units: each new file half and wholly written, the manifest (half, whole,
    // renamed) before the renames, each rename, the manifest after them.
    EXPECT_GE(steps, 3 * 2 + 3 + 3 + 3) << "the backup was cut off after fewer steps than it writes";
    EXPECT_LT(steps, kMaxSteps);
}

// A unit switched off for the second backup (quvsim drops its second search answer)
// keeps its earlier file and entry, marked with this run's reason, and restore still
// takes it. The run says so and does not count it as saved.
TEST_F(QuvctlFoldersE2E, AUnitNotReachedKeepsItsEarlierBackup)
{
    const QString folder = backup(QStringLiteral("site"));
    const QJsonObject first = entryOf(folder, kFoyer);
    ASSERT_EQ(first.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
    const QByteArray firstFile = readFile(folder + QStringLiteral("/192.168.1.251.quv"));

    Outcome r = quvctl(QStringList{QStringLiteral("backup"), folder} + kQuick);
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral(
        "192\\.168\\.1\\.251  diesmal nicht erreicht: hat auf die Suche nicht geantwortet; die Sicherung vom "
        "\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d bleibt\n"))))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("1 von 2 Geräten gesichert\n"))) << r.out.toStdString();

    const QJsonObject kept = entryOf(folder, kFoyer);
    EXPECT_EQ(kept.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
    for (const char *key : {"file", "size", "sha256", "time", "text1", "text2"})
        EXPECT_EQ(kept.value(QLatin1String(key)), first.value(QLatin1String(key))) << key;
    EXPECT_EQ(kept.value(QStringLiteral("missed")).toString(),
              QStringLiteral("diesmal nicht erreicht: hat auf die Suche nicht geantwortet"));
    EXPECT_TRUE(QDateTime::fromString(kept.value(QStringLiteral("missedTime")).toString(), Qt::ISODateWithMs).isValid());
    EXPECT_EQ(readFile(folder + QStringLiteral("/192.168.1.251.quv")), firstFile);

    // The unit is back: restore takes its kept file and says from when it is.
    r = quvctl(QStringList{QStringLiteral("restore"), folder, QStringLiteral("--dry-run")} + kQuick);
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("192.168.1.251: 192.168.1.251.quv: keine Änderung\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QRegularExpression(QStringLiteral(
        "192\\.168\\.1\\.251: Stand vom [0-9. :]+ \\(letzte Sicherung am [0-9. :]+: diesmal nicht erreicht: hat auf die "
        "Suche nicht geantwortet\\)"))))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("2 von 2 Geräten geprüft (nichts gesendet)\n"))) << r.out.toStdString();
}
