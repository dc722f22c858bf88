// The backup folder's rules on its own: which names a manifest may give, and a save that
// the file system refuses (full, read-only), which leaves the previous backup restorable.
#include "quvctl/BackupFolder.h"
#include "quvctl/Failure.h"
#include "tests/support/FileSystemFaults.h"

#include <QDir>
#include <QHostAddress>
#include <gtest/gtest.h>

using quvctl::BackupFolder;
using quvctl::ManifestEntry;

TEST(QuvctlBackupFolder, AManifestNamesOnlyPlainFilesOfItsOwnFolder)
{
    const struct {
        const char *name;
        bool ok;
    } cases[] = {
        {"192.168.1.250.quv", true},
        {"Saal.QUV", true},
        {"", false},
        {"../192.168.1.250.quv", false},
        {"sub/192.168.1.250.quv", false},
        {"sub\\192.168.1.250.quv", false},
        {"C:192.168.1.250.quv", false},     // a drive's current folder on Windows
        {"a.quv:stream", false},            // an NTFS stream
        {"..quv", false},
        {"192.168.1.250.bin", false},
        {"manifest.json", false},
        {"CON.quv", false},                 // Windows' devices, whatever the ending
        {"nul.quv", false},
        {"com1.quv", false},
        {"LPT9.quv", false},
        {"COMMON.quv", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupFolder::nameProblem(QString::fromLatin1(c.name)).isEmpty(), c.ok)
            << BackupFolder::nameProblem(QString::fromLatin1(c.name)).toStdString();
    }
}

// Run by the quvctl_file_faults test inside a private tmpfs (QUV_FAULT_DIR).
class QuvctlBackupFolderFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (quvtest::faultDir().isEmpty())
            GTEST_SKIP() << "needs the private tmpfs of quvctl_file_faults";
    }
};

// A backup that cannot write (a full disk, a medium that became read-only) fails the unit
// and the manifest, and the folder still holds the previous file, described by the
// previous manifest; nothing half-written is left behind.
TEST_F(QuvctlBackupFolderFaults, ASaveTheFileSystemRefusesLeavesThePreviousBackup)
{
    ManifestEntry unit;
    unit.address = QHostAddress(QStringLiteral("192.168.1.250"));
    unit.text1 = QStringLiteral("Saal");
    unit.text2 = QStringLiteral("V1.00");
    const QByteArray previous(218, 'p');
    const QByteArray next(218, 'n');
    const QDateTime time = QDateTime::currentDateTimeUtc();
    for (const quvtest::FileSystemFault &fault : quvtest::fileSystemFaults()) {
        SCOPED_TRACE(fault.what);
        const QString dir = quvtest::faultDir() + QLatin1Char('/') + QLatin1String(fault.folder);
        ASSERT_TRUE(QDir().mkpath(dir));
        {
            BackupFolder first(dir);
            first.startBackup();
            ASSERT_EQ(first.saveUnit(unit, previous, time), QString());
            first.finishBackup({}, QString(), time);
        }
        // The fault is made with the manifest as it stands.
        const QByteArray manifest = BackupFolder(dir).readFile(QStringLiteral("manifest.json"), 4096);
        ASSERT_FALSE(fault.make(QStringLiteral("manifest.json"), manifest).isEmpty()) << "the fault could not be made";

        BackupFolder folder(dir);
        folder.startBackup();
        const QString error = folder.saveUnit(unit, next, time.addSecs(60));
        EXPECT_TRUE(error.contains(QStringLiteral("kann nicht erstellt werden."))) << error.toStdString();
        ManifestEntry failed = unit;
        failed.error = error;
        EXPECT_THROW(folder.finishBackup({failed}, QString(), time), quvctl::Failure);

        const std::vector<ManifestEntry> entries = BackupFolder(dir).readManifest();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(entries[0].ok);
        EXPECT_FALSE(entries[0].pending.has_value());
        EXPECT_EQ(BackupFolder(dir).readUnitFile(entries[0]), previous);
        EXPECT_EQ(QDir(dir).entryList({QStringLiteral("*.neu")}, QDir::Files | QDir::Hidden), QStringList());
        fault.clear();
    }
}
