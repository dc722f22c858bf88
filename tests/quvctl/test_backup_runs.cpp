// Dated runs of a backup folder: their names, their order, and the folder an argument names.
#include "tests/quvctl/BackupFolders.h"
#include "tests/quvctl/CliSupport.h"

#include "terrava/site/BackupRuns.h"
#include "terrava/site/FolderError.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quvctltest;

TEST(BackupRuns, ARunNeverTakesAnEarlierRunsFolder)
{
    QTemporaryDir dir;
    const QDateTime now(QDate(2027, 1, 4), QTime(10, 15, 0));
    const QString first = site::createRunFolder(dir.path(), now);
    const QString second = site::createRunFolder(dir.path(), now);
    const QString third = site::createRunFolder(dir.path(), now);
    EXPECT_EQ(QDir(first).dirName(), QStringLiteral("2027-01-04_101500"));
    EXPECT_EQ(QDir(second).dirName(), QStringLiteral("2027-01-04_101500_2"));
    EXPECT_EQ(QDir(third).dirName(), QStringLiteral("2027-01-04_101500_3"));
    for (const QString &run : {first, second, third})
        EXPECT_TRUE(QFileInfo(run).isDir());
}

TEST(BackupRuns, RunsSortByTheirNameAndOtherFoldersAreNone)
{
    QTemporaryDir dir;
    for (const char *name : {"2027-01-04_101500_10", "2027-01-04_101500_2", "2027-01-05_080000", "2027-01-04_101500",
                             "2026-12-31_235959", "Notizen", "2027-13-40_101500", "2027-01-04_1015"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(QLatin1String(name)));
    EXPECT_EQ(site::backupRuns(dir.path()),
              (QStringList{QStringLiteral("2026-12-31_235959"), QStringLiteral("2027-01-04_101500"),
                           QStringLiteral("2027-01-04_101500_2"), QStringLiteral("2027-01-04_101500_10"),
                           QStringLiteral("2027-01-05_080000")}));
    EXPECT_EQ(site::runStart(QStringLiteral("2027-01-04_101500_2")), QDateTime(QDate(2027, 1, 4), QTime(10, 15, 0)));
}

TEST(BackupRuns, AnArgumentNamesAFolderItsLatestRunOrOneRun)
{
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    writeBackupFolder(plain, {});
    for (const char *run : {"2027-01-04_101500", "2027-01-05_080000", "2027-01-05_080000_2"})
        writeBackupFolder(site + QLatin1Char('/') + QLatin1String(run), {});
    const struct {
        QString argument;
        QString folder;
    } cases[] = {
        {site, site + QStringLiteral("/2027-01-05_080000_2")},
        {site + QStringLiteral("@2027-01-04_101500"), site + QStringLiteral("/2027-01-04_101500")},
        {site + QStringLiteral("/2027-01-05_080000"), site + QStringLiteral("/2027-01-05_080000")},
        {plain, plain},
        {dir.filePath(QStringLiteral("fehlt")), dir.filePath(QStringLiteral("fehlt"))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QDir::cleanPath(site::resolveBackupFolder(c.argument)), QDir::cleanPath(c.folder)) << c.argument.toStdString();

    try {
        site::resolveBackupFolder(site + QStringLiteral("@2027-01-06_000000"));
        ADD_FAILURE() << "a run that is not there";
    } catch (const site::FolderError &f) {
        EXPECT_EQ(f.text(), QStringLiteral("%1: keine datierte Sicherung 2027-01-06_000000; vorhanden: 2027-01-04_101500, "
                                           "2027-01-05_080000, 2027-01-05_080000_2")
                                .arg(site));
    }
}

TEST(BackupRuns, DiffAndRestoreReadTheRunTheArgumentNames)
{
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site"));
    const auto saal = [](const char *name) {
        return SavedUnit{QStringLiteral("192.168.1.250"), QStringLiteral("Saal"), QStringLiteral("V1.00"),
                         configWith([name](terrava::WindowValues &v) { v.deviceName = QLatin1String(name); }), {}};
    };
    writeBackupFolder(site + QStringLiteral("/2027-01-04_101500"), {saal("Saal alt")});
    writeBackupFolder(site + QStringLiteral("/2027-01-05_080000"), {saal("Saal neu")});

    // The site itself is its latest run.
    Result r = runCli({QStringLiteral("diff"), site + QStringLiteral("@2027-01-04_101500"), site});
    EXPECT_EQ(r.code, quvctl::ExitDiffer) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("192.168.1.250 'Saal': geändert\n  Gerätename: Saal alt → Saal neu\n"));
    r = runCli({QStringLiteral("diff"), site + QStringLiteral("/2027-01-05_080000"), site});
    EXPECT_EQ(r.code, quvctl::ExitOk) << r.out.toStdString();

    // restore reads the run's manifest (here it finds no unit and sends nothing).
    r = runCli({QStringLiteral("restore"), site + QStringLiteral("@2027-01-09_000000"), QStringLiteral("--dry-run")});
    EXPECT_EQ(r.code, quvctl::ExitFile);
    EXPECT_TRUE(r.err.contains(QStringLiteral("keine datierte Sicherung 2027-01-09_000000"))) << r.err.toStdString();
}
