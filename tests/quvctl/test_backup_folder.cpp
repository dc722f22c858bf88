// The backup folder's rules on its own: which names a manifest may give, and a save that
// the file system refuses (full, read-only), which leaves the previous backup restorable.
#include "site/BackupFolder.h"
#include "site/FolderError.h"
#include "tests/support/FileSystemFaults.h"

#include <QDir>
#include <QHostAddress>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using site::BackupFolder;
using site::ManifestEntry;

namespace {

ManifestEntry unitAt(const char *address)
{
    ManifestEntry unit;
    unit.address = QHostAddress(QLatin1String(address));
    unit.text1 = QStringLiteral("Saal");
    return unit;
}

// Thrown by a step hook: the run ends there, as if the program had been killed.
struct Cut {};

} // namespace

// A run cut off at each step in turn (as the e2e test kills the program) and a run after it
// that reaches one unit only: the cut run's manifest describes every file, and the next
// run, which keeps the other unit's entry, names the version that unit's file holds.
TEST(QuvctlBackupFolder, ARunAfterACutOffOneDescribesTheFilesItKeeps)
{
    const ManifestEntry a = unitAt("192.168.1.250");
    const ManifestEntry b = unitAt("192.168.1.251");
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    const auto bytes = [](char c) { return QByteArray(218, c); };
    int cuts = 0;
    for (int stop = 1; stop <= 40; ++stop) {
        SCOPED_TRACE(stop);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        {
            BackupFolder first(dir.path());
            first.startBackup();
            ASSERT_EQ(first.stageUnit(a, bytes('a'), t0), QString());
            ASSERT_EQ(first.stageUnit(b, bytes('b'), t0), QString());
            first.finishBackup({a, b}, QString(), t0);
        }
        bool cut = false;
        {
            BackupFolder second(dir.path());
            second.startBackup();
            int steps = 0;
            second.setStepHook([&](const QString &) {
                if (++steps == stop)
                    throw Cut{};
            });
            try {
                second.stageUnit(a, bytes('A'), t0.addSecs(60));
                second.stageUnit(b, bytes('B'), t0.addSecs(60));
                second.finishBackup({a, b}, QString(), t0.addSecs(60));
            } catch (const Cut &) {
                cut = true;
            }
        }
        // Each unit's file is one its entry describes, and one of the bytes given.
        const auto check = [&](const std::vector<QByteArray> &aBytes, const std::vector<QByteArray> &bBytes) {
            const BackupFolder folder(dir.path());
            const std::vector<ManifestEntry> entries = folder.readManifest();
            ASSERT_EQ(entries.size(), 2u);
            const std::vector<QByteArray> *allowed[] = {&aBytes, &bBytes};
            for (int i = 0; i < 2; ++i) {
                QByteArray now;
                try {
                    now = folder.readUnitFile(entries[size_t(i)]);
                } catch (const site::FolderError &f) {
                    ADD_FAILURE() << f.text().toStdString();
                    continue;
                }
                EXPECT_NE(std::find(allowed[i]->begin(), allowed[i]->end(), now), allowed[i]->end())
                    << "unit " << i << " holds '" << now.left(1).toStdString() << "'";
            }
        };
        if (!cut)
            break;
        ++cuts;
        check({bytes('a'), bytes('A')}, {bytes('b'), bytes('B')});
        {
            BackupFolder third(dir.path());
            third.startBackup();
            ASSERT_EQ(third.stageUnit(a, bytes('3'), t0.addSecs(120)), QString());
            ManifestEntry missed = b;
            missed.error = QStringLiteral("antwortet nicht");
            third.finishBackup({a, missed}, QString(), t0.addSecs(120));
        }
        check({bytes('3')}, {bytes('b'), bytes('B')});
    }
    // Two units: each new file half and wholly written, the manifest (half, whole, renamed)
    // before the renames, each rename, the manifest after them.
    EXPECT_GE(cuts, 2 * 2 + 3 + 2 + 3);
}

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
            ASSERT_EQ(first.stageUnit(unit, previous, time), QString());
            first.finishBackup({}, QString(), time);
        }
        // The fault is made with the manifest as it stands.
        const QByteArray manifest = BackupFolder(dir).readFile(QStringLiteral("manifest.json"), 4096);
        ASSERT_FALSE(fault.make(QStringLiteral("manifest.json"), manifest).isEmpty()) << "the fault could not be made";

        BackupFolder folder(dir);
        folder.startBackup();
        const QString error = folder.stageUnit(unit, next, time.addSecs(60));
        EXPECT_TRUE(error.contains(QStringLiteral("kann nicht erstellt werden."))) << error.toStdString();
        ManifestEntry failed = unit;
        failed.error = error;
        EXPECT_THROW(folder.finishBackup({failed}, QString(), time), site::FolderError);

        const std::vector<ManifestEntry> entries = BackupFolder(dir).readManifest();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(entries[0].ok);
        EXPECT_FALSE(entries[0].pending.has_value());
        EXPECT_EQ(BackupFolder(dir).readUnitFile(entries[0]), previous);
        EXPECT_EQ(QDir(dir).entryList({QStringLiteral("*.neu")}, QDir::Files | QDir::Hidden), QStringList());
        fault.clear();
    }
}
