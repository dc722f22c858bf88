// history: the dated runs of a site and what changed from each to the next.
#include "tests/quvctl/BackupFolders.h"
#include "tests/quvctl/CliSupport.h"

#include "quvctl/Failure.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quvctltest;
using terrava::WindowValues;

namespace {

SavedUnit unit(const char *address, const char *text1, const char *text2,
               const std::function<void(WindowValues &)> &change = [](WindowValues &) {})
{
    return {QLatin1String(address), QString::fromUtf8(text1), QLatin1String(text2),
            configWith([&](WindowValues &v) {
                v.deviceName = QString::fromUtf8(text1);
                change(v);
            }),
            {}};
}

} // namespace

TEST(BackupHistory, NamesWhatChangedBetweenFourRuns)
{
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site"));
    const auto run = [&](const char *name, const std::vector<SavedUnit> &units) {
        writeBackupFolder(site + QLatin1Char('/') + QLatin1String(name), units);
    };
    const auto louder = [](WindowValues &v) {
        v.volume[1] = QStringLiteral("101");
        v.groups[0] = QStringLiteral("1.2.3");
    };
    run("2027-01-04_101500", {unit("192.168.1.250", "Saal", "V1.00"), unit("192.168.1.251", "Foyer", "V1.00"),
                              unit("192.168.1.252", "Technik", "V1.00"), unit("192.168.1.253", "Bar", "V1.00")});
    // The Saal's volume and first address changed.
    run("2027-01-05_080000", {unit("192.168.1.250", "Saal", "V1.00", louder), unit("192.168.1.251", "Foyer", "V1.00"),
                              unit("192.168.1.252", "Technik", "V1.00"), unit("192.168.1.253", "Bar", "V1.00")});
    // Technik renamed, the bar updated.
    run("2027-01-06_080000", {unit("192.168.1.250", "Saal", "V1.00", louder), unit("192.168.1.251", "Foyer", "V1.00"),
                              unit("192.168.1.252", "Technik Ost", "V1.00"), unit("192.168.1.253", "Bar", "V1.10")});
    Result r = runCli({QStringLiteral("history"), site});
    EXPECT_EQ(r.code, quvctl::ExitOk) << r.out.toStdString();

    // The foyer switched off, and a new unit.
    run("2027-01-07_080000", {unit("192.168.1.250", "Saal", "V1.00", louder), unit("192.168.1.252", "Technik Ost", "V1.00"),
                              unit("192.168.1.253", "Bar", "V1.10"), unit("192.168.1.254", "Küche", "V1.10")});
    r = runCli({QStringLiteral("history"), site});
    EXPECT_EQ(r.code, quvctl::ExitDevice);
    EXPECT_EQ(r.out, QStringLiteral("2027-01-04_101500  04.01.2027 10:15:00  4 gesichert, 0 gescheitert\n"
                                    "2027-01-05_080000  05.01.2027 08:00:00  4 gesichert, 0 gescheitert\n"
                                    "  geändert: 192.168.1.250 'Saal' (2 Felder)\n"
                                    "2027-01-06_080000  06.01.2027 08:00:00  4 gesichert, 0 gescheitert\n"
                                    "  umbenannt: 192.168.1.252 'Technik' → 'Technik Ost' (1 Feld geändert)\n"
                                    "  andere Firmware: 192.168.1.253 'Bar': 'V1.00' → 'V1.10'\n"
                                    "2027-01-07_080000  07.01.2027 08:00:00  4 gesichert, 0 gescheitert\n"
                                    "  neu: 192.168.1.254 'Küche'\n"
                                    "  fehlt: 192.168.1.251 'Foyer'\n"));
}

TEST(BackupHistory, ALatestRunThatIsNotCompleteEndsWithOne)
{
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site"));
    writeBackupFolder(site + QStringLiteral("/2027-01-04_101500"), {unit("192.168.1.250", "Saal", "V1.00")});
    SavedUnit failed = unit("192.168.1.250", "Saal", "V1.00");
    failed.image.reset();
    failed.error = QStringLiteral("antwortet nicht (2000 ms)");
    writeBackupFolder(site + QStringLiteral("/2027-01-05_080000"), {failed});
    Result r = runCli({QStringLiteral("history"), site});
    EXPECT_EQ(r.code, quvctl::ExitDevice);
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("2027-01-05_080000  05.01.2027 08:00:00  0 gesichert, 1 gescheitert\n"
                                              "  gescheitert: 192.168.1.250 'Saal': antwortet nicht (2000 ms)\n")))
        << r.out.toStdString();

    // A run ended before its manifest was written.
    ASSERT_TRUE(QDir(site).mkdir(QStringLiteral("2027-01-06_080000")));
    r = runCli({QStringLiteral("history"), site});
    EXPECT_EQ(r.code, quvctl::ExitDevice);
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("2027-01-06_080000  06.01.2027 08:00:00  unvollständig: kein Manifest (abgebrochen?)\n"
                                              "  fehlt: 192.168.1.250 'Saal'\n")))
        << r.out.toStdString();
}

// Two units under one address: each run heard one of them by chance; that is no rename, no
// unit missing and no new one.
TEST(BackupHistory, TheTextsOfAUnitNotSavedAreNotCompared)
{
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site"));
    const auto doubled = [](const char *text1, const char *text2) {
        SavedUnit u = unit("192.168.1.250", text1, text2);
        u.image.reset();
        u.error = QStringLiteral("mehrere Geräte unter dieser Adresse");
        return u;
    };
    writeBackupFolder(site + QStringLiteral("/2027-01-04_101500"), {doubled("Neu", "V1.00"), unit("192.168.1.251", "Foyer", "V1.00")});
    writeBackupFolder(site + QStringLiteral("/2027-01-05_080000"), {doubled("Saal", "V2.00"), unit("192.168.1.251", "Foyer", "V1.00")});
    const Result r = runCli({QStringLiteral("history"), site});
    EXPECT_EQ(r.code, quvctl::ExitDevice);
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("2027-01-05_080000  05.01.2027 08:00:00  1 gesichert, 1 gescheitert\n"
                                              "  gescheitert: 192.168.1.250 'Saal': mehrere Geräte unter dieser Adresse\n")))
        << r.out.toStdString();
}

TEST(BackupHistory, NoRunsIsAFileError)
{
    QTemporaryDir dir;
    const Result r = runCli({QStringLiteral("history"), dir.filePath(QStringLiteral("leer"))});
    EXPECT_EQ(r.code, quvctl::ExitFile);
    EXPECT_TRUE(r.err.contains(QStringLiteral("keine datierten Sicherungen"))) << r.err.toStdString();
}
