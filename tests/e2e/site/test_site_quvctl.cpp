// quvctl on the laptop of scripts/netns/site.sh: Wi-Fi with the default route and no unit,
// a cable without gateway to units in namespaces of their own (two in the laptop's
// network, one at a factory address in another network, a second unit at a taken
// address). The program itself with its own defaults.
#include "tests/quvflash/FirmwareFiles.h"
#include "tests/support/Programs.h"
#include "tests/support/Pump.h"
#include "tests/support/SimFiles.h"
#include "tests/support/Wine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using quvtest::Outcome;

// Expected mark of the unit outside the laptop's network. The text output carries it in the last
// column, the JSON output as the only entry of "marks", so both are held to the same wording.
const QString kWerkMark = QStringLiteral("anderes Netz: dieser Computer hat keine Adresse in 192.168.50.0/24");
// Both search and flash --all write this to stderr. The tests compare all of stderr with it plus a
// newline, so a second warning or any other line there fails them.
const QString kDoubledWarning = QStringLiteral("Achtung: 2 Geräte antworten unter 192.168.1.250.");

// Runs the quvctl binary whose path the build passes in as QUVCTL_PATH. Flashing needs longer than
// the default limit and passes its own.
Outcome quvctl(const QStringList &args, int timeoutMs = 30000)
{
    return quvtest::runQuvctl(QStringLiteral(QUVCTL_PATH), args, timeoutMs);
}

// The keywords a unit's quvsim logged receiving.
QStringList received(const char *unit)
{
    // A log that cannot be opened gives the same empty list as a unit that received nothing. The
    // log is read from its beginning, so counts taken from this list include everything logged
    // before the calling test began.
    QStringList out;
    QFile file(QDir(qEnvironmentVariable("QUV_SITE_LOGS")).filePath(QString::fromLatin1(unit) + QStringLiteral(".log")));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // Each line is a JSON object of its own. The empty piece after the last newline parses to an
    // empty object, has no "direction" and drops out.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("direction")).toString() == QLatin1String("in"))
            out << o.value(QStringLiteral("keyword")).toString();
    }
    return out;
}

QString unitState(const char *unit, const char *address, const char *file)
{
    return QDir(qEnvironmentVariable("QUV_SITE_STATE"))
        .filePath(QStringLiteral("%1/%2/%3").arg(QLatin1String(unit), QLatin1String(address), QLatin1String(file)));
}

QStringList sortedLines(const QString &text)
{
    // Sorting makes the comparison independent of the order in which units answer. The expected
    // list has to be written in sorted order too: 001 before 050, and "Neu" before "Saal" under
    // the same address.
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// Each test gets a temporary directory of its own for firmware and backups. The fatal checks in
// SetUp keep the test body from running when the site's environment is not there.
class SiteQuvctl : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("QUV_SITE_LOGS").isEmpty()) << "run through scripts/netns/site.sh";
        ASSERT_TRUE(dir.isValid());
    }
};

} // namespace

TEST_F(SiteQuvctl, SearchWithoutOptionsListsEveryUnitOnceWithItsAdapter)
{
    Outcome r = quvctl({QStringLiteral("search")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString lan = QStringLiteral("lan (192.168.1.10)");
    const QString doubled = QStringLiteral("2 Geräte antworten unter 192.168.1.250");
    EXPECT_EQ(sortedLines(r.out),
              QStringList({QStringLiteral("192.168.001.250\tNeu\tV2.10\t%1\t-\t%2").arg(lan, doubled),
                           QStringLiteral("192.168.001.250\tSaal\tV2.10\t%1\t-\t%2").arg(lan, doubled),
                           QStringLiteral("192.168.001.251\tFoyer\tV2.10\t%1\t02:00:00:00:01:51\t-").arg(lan),
                           QStringLiteral("192.168.050.209\tWerk\tV2.10\t%1\t02:00:00:00:50:09\t%2").arg(lan, kWerkMark)}))
        << "the Wi-Fi's default route must not keep the cable's units from being asked";
    EXPECT_EQ(r.err, kDoubledWarning + QLatin1Char('\n')) << r.err.toStdString();

    r = quvctl({QStringLiteral("search"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 4) << r.out.toStdString();
    for (const QJsonValue &v : list) {
        EXPECT_EQ(v[QStringLiteral("adapter")].toString(), QStringLiteral("lan"));
        EXPECT_EQ(v[QStringLiteral("adapterAddress")].toString(), QStringLiteral("192.168.1.10"));
        // The doubled address's units have none: the neighbour table holds one entry for both.
        const QString name = v[QStringLiteral("text1")].toString();
        const QJsonValue hardware = v[QStringLiteral("hardwareAddress")];
        if (name == QLatin1String("Foyer"))
            EXPECT_EQ(hardware.toString(), QStringLiteral("02:00:00:00:01:51"));
        else if (name == QLatin1String("Werk"))
            EXPECT_EQ(hardware.toString(), QStringLiteral("02:00:00:00:50:09"));
        else
            EXPECT_TRUE(hardware.isNull()) << name.toStdString();
        if (v[QStringLiteral("address")].toString() == QLatin1String("192.168.50.209")) {
            EXPECT_EQ(v[QStringLiteral("foreignNetwork")].toString(), QStringLiteral("192.168.50.0/24"));
            EXPECT_EQ(v[QStringLiteral("marks")].toArray(), QJsonArray{kWerkMark});
        } else {
            EXPECT_TRUE(v[QStringLiteral("foreignNetwork")].isUndefined());
        }
    }

    // Only through the Wi-Fi: nobody is there, and the note says which adapter was asked.
    r = quvctl({QStringLiteral("search"), QStringLiteral("--interface"), QStringLiteral("wlan"), QStringLiteral("--timeout"),
                QStringLiteral("700")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    const QStringList err = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(err.size(), 3) << r.err.toStdString();
    EXPECT_EQ(err[0], QStringLiteral("Kein Gerät hat geantwortet."));
    EXPECT_EQ(err[1], QStringLiteral("Gefragt über: wlan (10.0.0.5)"));
    EXPECT_EQ(err[2], QStringLiteral("Mögliche Ursachen:"));
}

TEST_F(SiteQuvctl, FlashAllLeavesTheDoubledAddressAloneAndReachesTheForeignUnit)
{
    quvtest::noteWhatWineCannotShowOfWindowsRouting();
    const QByteArray firmware = quvflashtest::firmwareBytes(2 * 1024);
    const QString file = quvflashtest::writeFile(dir, QStringLiteral("fw.fir"), firmware);
    const Outcome r = quvctl({QStringLiteral("flash"), file, QStringLiteral("--all"), QStringLiteral("--timeout"),
                              QStringLiteral("1500")},
                             60000);
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.err, kDoubledWarning + QLatin1Char('\n')) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("192.168.001.250  FEHLER          0.0 s  mehrere Geräte unter dieser Adresse")))
        << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("2 von 3 Geräten aktualisiert"))) << r.out.toStdString();
    EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("192.168.1.250"));
    for (const char *unit : {"saal", "neu"}) {
        SCOPED_TRACE(unit);
        EXPECT_FALSE(received(unit).contains(QStringLiteral("UPD_PREPAR")));
    }
    // The unit at a factory address in another network got it through the cable, although
    // the only route towards 192.168.50.0/24 is the Wi-Fi's default route.
    EXPECT_EQ(received("werk").count(QStringLiteral("UPD_PREPAR")), 1);
    for (const auto &[unit, address] : {std::pair{"werk", "192.168.50.209"}, std::pair{"foyer", "192.168.1.251"}}) {
        SCOPED_TRACE(unit);
        EXPECT_TRUE(quvtest::pumpUntil(
            [&] { return quvtest::readFile(unitState(unit, address, "firmware.bin")) == firmware.mid(12); }, 5000));
    }
}

TEST_F(SiteQuvctl, BackupDownloadsTheForeignUnitThroughTheCable)
{
    quvtest::noteWhatWineCannotShowOfWindowsRouting();
    const QString backupDir = dir.filePath(QStringLiteral("site"));
    const Outcome r = quvctl({QStringLiteral("backup"), backupDir});
    EXPECT_EQ(received("werk").count(QStringLiteral("QUV_DOWNLOAD_REQ")), 1) << r.out.toStdString() << r.err.toStdString();
    const QByteArray saved = quvtest::readFile(backupDir + QStringLiteral("/192.168.50.209.quv"));
    EXPECT_FALSE(saved.isEmpty()) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(saved, quvtest::readFile(unitState("werk", "192.168.50.209", "config.bin")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("192.168.50.209  gesichert in 192.168.50.209.quv"))) << r.out.toStdString();
}

// A command that names one address finds the unit as the search does: Werk, at its factory
// address in another network, through the cable (the Wi-Fi holds the default route); the
// address Saal and Neu both answer under is refused before either gets anything.
TEST_F(SiteQuvctl, CommandsWithOneAddressFindTheirUnitAsTheSearchDoes)
{
    quvtest::noteWhatWineCannotShowOfWindowsRouting();
    const QByteArray firmware = quvflashtest::firmwareBytes(2 * 1024);
    const QString fw = quvflashtest::writeFile(dir, QStringLiteral("fw.fir"), firmware);
    const QString werkFile = dir.filePath(QStringLiteral("werk.quv"));
    ASSERT_TRUE(QFile::copy(unitState("werk", "192.168.50.209", "config.bin"), werkFile));

    const QString got = dir.filePath(QStringLiteral("got.quv"));
    Outcome r = quvctl({QStringLiteral("get"), QStringLiteral("192.168.50.209"), QStringLiteral("-o"), got});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(quvtest::readFile(got), quvtest::readFile(werkFile));
    r = quvctl({QStringLiteral("put"), QStringLiteral("192.168.50.209"), werkFile, QStringLiteral("--verify")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(received("werk").count(QStringLiteral("QUV_START")), 1);
    r = quvctl({QStringLiteral("diff"), QStringLiteral("192.168.50.209"), werkFile});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    r = quvctl({QStringLiteral("flash"), fw, QStringLiteral("192.168.50.209")}, 60000);
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(quvtest::pumpUntil(
        [&] { return quvtest::readFile(unitState("werk", "192.168.50.209", "firmware.bin")) == firmware.mid(12); }, 5000));
    r = quvctl({QStringLiteral("send"), QStringLiteral("192.168.50.209"), QStringLiteral("CH1:SetLevel:7")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(quvtest::pumpUntil(
        [&] {
            const QJsonObject state = QJsonDocument::fromJson(quvtest::readFile(unitState("werk", "192.168.50.209", "state.json"))).object();
            return state.value(QStringLiteral("channels")).toArray()[0][QStringLiteral("level")].toInt() == 7;
        },
        5000));

    // Two units under one address: nothing for either of them, whatever the command.
    const QString refusal =
        QStringLiteral("2 Geräte antworten unter 192.168.1.250: ein Gerät abtrennen und ihm eine eigene Adresse geben, dann erneut");
    const QStringList commands[] = {
        {QStringLiteral("get"), QStringLiteral("192.168.1.250"), QStringLiteral("-o"), dir.filePath(QStringLiteral("x.quv"))},
        {QStringLiteral("put"), QStringLiteral("192.168.1.250"), werkFile, QStringLiteral("--change-ip")},
        {QStringLiteral("diff"), QStringLiteral("192.168.1.250"), werkFile},
        {QStringLiteral("send"), QStringLiteral("192.168.1.250"), QStringLiteral("CH1:SetLevel:7")},
        {QStringLiteral("flash"), fw, QStringLiteral("192.168.1.250")},
    };
    for (const QStringList &args : commands) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        r = quvctl(args, 60000);
        EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(refusal)) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("erfolgreich"))) << r.out.toStdString();
    }
    for (const char *unit : {"saal", "neu"}) {
        SCOPED_TRACE(unit);
        const QStringList got = received(unit);
        EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](const QString &k) {
            return k == QLatin1String("QUV_SEARCH_REQUEST") || k == QLatin1String("UPD_SEARCH_REQUEST");
        })) << got.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.quv"))));

    // --force: one of the two, as asked.
    r = quvctl({QStringLiteral("get"), QStringLiteral("192.168.1.250"), QStringLiteral("-o"), dir.filePath(QStringLiteral("x.quv")),
                QStringLiteral("--force")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

// Werk answers the search only (site.sh --silent-foreign): each batch that searched first
// knows it is in another network, and its failure says so and how to mend it.
TEST_F(SiteQuvctl, ASilentUnitInAnotherNetworkIsExplainedWithTheMend)
{
    quvtest::noteWhatWineCannotShowOfWindowsRouting();
    const QString mend = QStringLiteral(
        "; Das Gerät ist in einem anderen Netz: dieser Computer hat keine Adresse in 192.168.50.0/24. "
        "Abhilfe: dem Adapter „lan“ eine Adresse in diesem Netz geben, z. B. 192.168.50.10 / 255.255.255.0, "
        "und erneut versuchen.");
    const QString backupDir = dir.filePath(QStringLiteral("backup"));
    const QString restoreDir = dir.filePath(QStringLiteral("restore"));
    ASSERT_TRUE(QDir().mkpath(restoreDir));
    ASSERT_TRUE(QFile::copy(unitState("werk", "192.168.50.209", "config.bin"),
                            restoreDir + QStringLiteral("/192.168.50.209.quv")));
    const QString firmware = quvflashtest::writeFile(dir, QStringLiteral("fw.fir"), quvflashtest::firmwareBytes(2 * 1024));
    const QString timeout = QStringLiteral("700");
    const struct {
        const char *what;
        QStringList args;
        QString line; // how Werk's line starts (flash's ends with the time)
    } cases[] = {
        {"backup", {QStringLiteral("backup"), backupDir, QStringLiteral("--timeout"), timeout},
         QStringLiteral("192.168.50.209  keine Antwort auf die Download-Anfrage innerhalb 700 ms") + mend},
        {"restore",
         {QStringLiteral("restore"), restoreDir, QStringLiteral("--without-manifest"), QStringLiteral("--timeout"), timeout},
         QStringLiteral("192.168.50.209: keine Antwort auf die Upload-Anfrage innerhalb 700 ms") + mend},
        {"flash --all", {QStringLiteral("flash"), firmware, QStringLiteral("--all"), QStringLiteral("--timeout"), timeout},
         QStringLiteral("192.168.050.209  Update fehlgeschlagen: keine Antwort auf die Update-Anfrage innerhalb 700 ms") + mend
             + QStringLiteral("  (")},
        // The commands with one address searched first too.
        {"get", {QStringLiteral("get"), QStringLiteral("192.168.50.209"), QStringLiteral("-o"), dir.filePath(QStringLiteral("w.quv")),
                 QStringLiteral("--timeout"), timeout},
         QStringLiteral("quvctl get: 192.168.050.209: keine Antwort auf die Download-Anfrage innerhalb 700 ms") + mend},
        {"flash ADDRESS", {QStringLiteral("flash"), firmware, QStringLiteral("192.168.50.209"), QStringLiteral("--timeout"), timeout},
         QStringLiteral("192.168.050.209  Update fehlgeschlagen: keine Antwort auf die Update-Anfrage innerhalb 700 ms") + mend
             + QStringLiteral("  (")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = quvctl(c.args, 60000);
        EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
        const QStringList lines = QString(r.out + r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
            return l == c.line || (c.line.endsWith(QLatin1Char('(')) && l.startsWith(c.line));
        })) << r.out.toStdString();
        // Only the unit in another network is explained so (flash's table names it again).
        for (const QString &l : lines)
            EXPECT_TRUE(!l.contains(mend) || l.contains(QStringLiteral("192.168.050.209")) || l.startsWith(QStringLiteral("192.168.50.209")))
                << l.toStdString();
    }
    // The manifest keeps the same reason.
    QFile manifest(backupDir + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QJsonArray devices = QJsonDocument::fromJson(manifest.readAll())[QStringLiteral("devices")].toArray();
    QString werkError;
    for (const QJsonValue &d : devices)
        if (d[QStringLiteral("address")].toString() == QLatin1String("192.168.50.209"))
            werkError = d[QStringLiteral("error")].toString();
    EXPECT_EQ(werkError.toStdString(), QString(QStringLiteral("keine Antwort auf die Download-Anfrage innerhalb 700 ms") + mend).toStdString());
}

// Needs the units switched off beforehand; the test does not do that itself. All of stderr is
// compared, including the order of the adapters and of the causes.
TEST_F(SiteQuvctl, WithTheUnitsOffSearchSaysWhyNothingWasFound)
{
    const Outcome r = quvctl({QStringLiteral("search"), QStringLiteral("--timeout"), QStringLiteral("700")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList({QStringLiteral("Kein Gerät hat geantwortet."),
                           QStringLiteral("Gefragt über: wlan (10.0.0.5), lan (192.168.1.10)"),
                           QStringLiteral("Mögliche Ursachen:"),
                           QStringLiteral("– Eine Firewall blockiert das Programm. Unter Windows: das Programm für private "
                                          "Netzwerke zulassen."),
                           QStringLiteral("– Das Netzwerk ist als „Öffentlich“ eingestellt."),
                           QStringLiteral("– Kein Adapter ist im Netz der Geräte."),
                           QStringLiteral("– Die Geräte haben keinen Strom oder kein Kabel.")}));
}

namespace {

const QString kSaalReplaced = QStringLiteral("02:00:00:00:01:99");

// The units in a backup's manifest, by address.
QJsonObject manifestEntry(const QString &backupDir, const char *address)
{
    const QJsonArray devices =
        QJsonDocument::fromJson(quvtest::readFile(backupDir + QStringLiteral("/manifest.json")))[QStringLiteral("devices")].toArray();
    for (const QJsonValue &d : devices)
        if (d[QStringLiteral("address")].toString() == QLatin1String(address))
            return d.toObject();
    return {};
}

// A copy of a backup folder whose manifest the change edited.
QString editedCopy(const QString &from, const QString &to, const std::function<void(QJsonObject &entry)> &change)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
    QJsonObject manifest = QJsonDocument::fromJson(quvtest::readFile(to + QStringLiteral("/manifest.json"))).object();
    QJsonArray devices = manifest[QStringLiteral("devices")].toArray();
    for (QJsonValueRef d : devices) {
        QJsonObject o = d.toObject();
        change(o);
        d = o;
    }
    manifest[QStringLiteral("devices")] = devices;
    QFile file(to + QStringLiteral("/manifest.json"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(manifest).toJson());
    return to;
}

QStringList outLines(const Outcome &r)
{
    return r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// site.sh --units apart --version-after-update V3.00: the routine of an installer on site.
// A firmware update changes every unit's second text and leaves it the same unit; a unit
// swapped for another one with the same name and address gets nothing.
TEST_F(SiteQuvctl, TheSiteRoutineAfterAnUpdateAndAfterAReplacement)
{
    quvtest::noteWhatWineCannotShowOfWindowsRouting();
    const QString timeout = QStringLiteral("800");
    const QString before = dir.filePath(QStringLiteral("vorher"));
    Outcome r = quvctl({QStringLiteral("backup"), before, QStringLiteral("--timeout"), timeout});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(manifestEntry(before, "192.168.1.250")[QStringLiteral("hardwareAddress")].toString(),
              QStringLiteral("02:00:00:00:01:50"));
    EXPECT_EQ(manifestEntry(before, "192.168.50.209")[QStringLiteral("hardwareAddress")].toString(),
              QStringLiteral("02:00:00:00:50:09"));

    const QString firmware = quvflashtest::writeFile(dir, QStringLiteral("fw.fir"), quvflashtest::firmwareBytes(2 * 1024));
    r = quvctl({QStringLiteral("flash"), firmware, QStringLiteral("--all"), QStringLiteral("--timeout"), timeout}, 60000);
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    r = quvctl({QStringLiteral("search"), QStringLiteral("--timeout"), timeout});
    EXPECT_EQ(r.out.count(QStringLiteral("\tV3.00\t")), 3) << r.out.toStdString();

    // Every unit is itself: restored without --force, its new firmware named.
    r = quvctl({QStringLiteral("restore"), before, QStringLiteral("--verify"), QStringLiteral("--timeout"), timeout});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    for (const char *address : {"192.168.1.250", "192.168.1.251", "192.168.50.209"}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(outLines(r).contains(QStringLiteral("%1: Firmware V2.10 → V3.00").arg(QLatin1String(address))))
            << r.out.toStdString();
        EXPECT_TRUE(outLines(r).contains(QStringLiteral("%1: Konfiguration aus %1.quv gesendet, Prüfung bestanden")
                                             .arg(QLatin1String(address))))
            << r.out.toStdString();
    }
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("3 von 3 Geräten wiederhergestellt\n"))) << r.out.toStdString();

    // The backups before and after the update pair every unit.
    const QString after = dir.filePath(QStringLiteral("nachher"));
    ASSERT_EQ(quvctl({QStringLiteral("backup"), after, QStringLiteral("--timeout"), timeout}).code, 0);
    r = quvctl({QStringLiteral("diff"), before, after});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // In the order the units answered the first backup's search.
    EXPECT_EQ(sortedLines(r.out), QStringList({QStringLiteral("192.168.1.250 'Saal': gleich; Firmware V2.10 → V3.00"),
                                               QStringLiteral("192.168.1.251 'Foyer': gleich; Firmware V2.10 → V3.00"),
                                               QStringLiteral("192.168.50.209 'Werk': gleich; Firmware V2.10 → V3.00")}))
        << r.out.toStdString();

    // Saal is swapped for another unit set up with the same name and address.
    ASSERT_EQ(QProcess::execute(qEnvironmentVariable("QUV_SITE_REPLACE"), {QStringLiteral("saal"), kSaalReplaced}), 0);
    const QString refusal = QStringLiteral(
        "192.168.1.250: anderes Gerät: Hardware-Adresse 02:00:00:00:01:99 ('Saal'), gesichert war 02:00:00:00:01:50 "
        "('Saal'); nichts gesendet; mit --force 192.168.1.250 trotzdem senden");
    r = quvctl({QStringLiteral("restore"), before, QStringLiteral("--dry-run"), QStringLiteral("--timeout"), timeout});
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(outLines(r).contains(refusal)) << r.out.toStdString();
    EXPECT_TRUE(outLines(r).contains(QStringLiteral("192.168.1.250: 192.168.1.250.quv: keine Änderung (abgewiesen, nichts gesendet)")))
        << r.out.toStdString();
    // The dry run loads the configuration of the unit that answers; the restore sends it nothing.
    const qsizetype saalBefore = received("saal").size();
    r = quvctl({QStringLiteral("restore"), before, QStringLiteral("--timeout"), timeout});
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(outLines(r).contains(refusal)) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("2 von 3 Geräten wiederhergestellt\n"))) << r.out.toStdString();
    const QStringList saalGot = received("saal").mid(saalBefore);
    EXPECT_EQ(saalGot, QStringList{QStringLiteral("QUV_SEARCH_REQUEST")});
    // The backup made after the swap has the new unit; diff does not take it for the old one.
    const QString swapped = dir.filePath(QStringLiteral("getauscht"));
    ASSERT_EQ(quvctl({QStringLiteral("backup"), swapped, QStringLiteral("--timeout"), timeout}).code, 0);
    r = quvctl({QStringLiteral("diff"), after, swapped});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(outLines(r).contains(QStringLiteral("192.168.1.250 'Saal': nur in %1").arg(after))) << r.out.toStdString();
    EXPECT_TRUE(outLines(r).contains(QStringLiteral("192.168.1.250 'Saal': nur in %1").arg(swapped))) << r.out.toStdString();
    r = quvctl({QStringLiteral("restore"), before, QStringLiteral("--force"), QStringLiteral("192.168.1.250"),
                QStringLiteral("--timeout"), timeout});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
}

// The identity rows against the units' hardware addresses, each a backup whose manifest
// tells another story than the units do now.
TEST_F(SiteQuvctl, RestoreKnowsAUnitByItsHardwareAddress)
{
    quvtest::noteWhatWineCannotShowOfWindowsRouting();
    const QString timeout = QStringLiteral("800");
    const QString backup = dir.filePath(QStringLiteral("sicherung"));
    ASSERT_EQ(quvctl({QStringLiteral("backup"), backup, QStringLiteral("--timeout"), timeout}).code, 0);
    const QString foyerMac = manifestEntry(backup, "192.168.1.251")[QStringLiteral("hardwareAddress")].toString();
    ASSERT_FALSE(foyerMac.isEmpty());
    const QString foyerText2 = manifestEntry(backup, "192.168.1.251")[QStringLiteral("text2")].toString();
    const auto foyer = [](QJsonObject &e) { return e[QStringLiteral("address")].toString() == QLatin1String("192.168.1.251"); };
    const struct Row {
        const char *name;
        std::function<void(QJsonObject &)> change;
        bool dryRun;
        int code;
        QStringList lines;
    } rows[] = {
        {"same hardware address, both texts new: restored without --force",
         [&](QJsonObject &e) {
             if (foyer(e)) {
                 e[QStringLiteral("text1")] = QStringLiteral("Foyer alt");
                 e[QStringLiteral("text2")] = QStringLiteral("V0.90");
             }
         },
         false, 0,
         {QStringLiteral("192.168.1.251: umbenannt: 'Foyer alt' → 'Foyer'"),
          QStringLiteral("192.168.1.251: Firmware V0.90 → %1").arg(foyerText2),
          QStringLiteral("192.168.1.251: Konfiguration aus 192.168.1.251.quv gesendet")}},
        {"another hardware address with the old texts: refused with the exact --force",
         [&](QJsonObject &e) {
             if (foyer(e))
                 e[QStringLiteral("hardwareAddress")] = QStringLiteral("02:00:00:00:01:77");
         },
         true, 1,
         {QStringLiteral("192.168.1.251: anderes Gerät: Hardware-Adresse %1 ('Foyer'), gesichert war 02:00:00:00:01:77 "
                         "('Foyer'); nichts gesendet; mit --force 192.168.1.251 trotzdem senden")
              .arg(foyerMac),
          QStringLiteral("192.168.1.251: 192.168.1.251.quv: keine Änderung (abgewiesen, nichts gesendet)")}},
        {"an old manifest without hardware addresses: a new version is a note",
         [&](QJsonObject &e) {
             e.remove(QStringLiteral("hardwareAddress"));
             if (foyer(e))
                 e[QStringLiteral("text2")] = QStringLiteral("V0.90");
         },
         true, 0,
         {QStringLiteral("192.168.1.251: Firmware V0.90 → %1").arg(foyerText2),
          QStringLiteral("192.168.1.251: 192.168.1.251.quv: keine Änderung")}},
        {"an old manifest without hardware addresses: the name decides",
         [&](QJsonObject &e) {
             e.remove(QStringLiteral("hardwareAddress"));
             if (foyer(e))
                 e[QStringLiteral("text1")] = QStringLiteral("Foyer alt");
         },
         true, 1,
         {QStringLiteral("192.168.1.251: antwortet als 'Foyer', gesichert war 'Foyer alt' (Hardware-Adresse in der "
                         "Sicherung nicht bekannt); nichts gesendet; mit --force 192.168.1.251 trotzdem senden")}},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString copy = editedCopy(backup, dir.filePath(QStringLiteral("fall%1").arg(n++)), row.change);
        QStringList args{QStringLiteral("restore"), copy, QStringLiteral("--timeout"), timeout};
        if (row.dryRun)
            args << QStringLiteral("--dry-run");
        const Outcome r = quvctl(args);
        EXPECT_EQ(r.code, row.code) << r.out.toStdString() << r.err.toStdString();
        for (const QString &line : row.lines)
            EXPECT_TRUE(outLines(r).contains(line)) << line.toStdString() << "\n" << r.out.toStdString();
    }
}
