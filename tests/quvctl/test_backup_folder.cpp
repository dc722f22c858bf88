// The backup folder's rules on its own: which names a manifest may give, and a save that
// the file system refuses (full, read-only), which leaves the previous backup restorable.
#include "terrava/site/BackupFolder.h"
#include "terrava/site/FolderError.h"
#include "tests/support/FileSystemFaults.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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

// A symbolic link at LINK to TARGET (a folder when FOLDER); empty, or why the system made none.
QString makeLink(const QString &link, const QString &target, bool folder)
{
#ifdef Q_OS_WIN
    // Without administrator rights Windows makes a link only in developer mode.
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    const std::wstring native = QDir::toNativeSeparators(link).toStdWString();
    if (!::CreateSymbolicLinkW(native.c_str(), QDir::toNativeSeparators(target).toStdWString().c_str(), flags))
        return QStringLiteral("Windows made no symbolic link (error %1; without administrator rights it makes one "
                              "in developer mode only)").arg(::GetLastError());
    // Wine 8 answers that it made the link and makes nothing.
    if (::GetFileAttributesW(native.c_str()) == INVALID_FILE_ATTRIBUTES)
        return QStringLiteral("the system said it made the link, and there is none (Wine makes no symbolic links)");
    return QString();
#else
    Q_UNUSED(folder);
    return QFile::link(target, link) ? QString() : QStringLiteral("no symbolic link could be made");
#endif
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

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

// A name of the folder that is not a plain file of its own is neither read nor written
// through, on every system: opened without following a link (on Windows a link, a
// junction or a mount point is opened as itself and refused), and a link's target keeps
// its bytes.
TEST(QuvctlBackupFolder, ALinkOrAFolderInAFilesPlaceIsNeitherReadNorWrittenThrough)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString outside = dir.filePath(QStringLiteral("outside.quv"));
    const QByteArray outsideBytes(218, 'o');
    const ManifestEntry unit = unitAt("192.168.1.250");
    const QString name = QStringLiteral("192.168.1.250.quv");
    QString folder; // a folder of each row's own
    QString place;

    struct Row {
        const char *what;
        std::function<QString()> make; // empty, or why the system cannot make the case
        const char *kind;              // as the refusal names it; nullptr: read as it is
    };
    const Row rows[] = {
        {"a plain file", [&] { writeBytes(place, QByteArray(218, 'p')); return QString(); }, nullptr},
        {"a folder", [&] { return QDir().mkpath(place) ? QString() : QStringLiteral("no folder"); }, "ein Verzeichnis"},
        {"a link to a file outside", [&] { return makeLink(place, outside, false); }, "ein symbolischer Verweis"},
        {"a link to a folder outside", [&] { return makeLink(place, dir.path(), true); }, "ein symbolischer Verweis"},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        folder = dir.filePath(QStringLiteral("backup%1").arg(n++));
        ASSERT_TRUE(QDir().mkpath(folder));
        place = folder + QLatin1Char('/') + name;
        writeBytes(outside, outsideBytes);
        const QString why = row.make();
        if (!why.isEmpty()) {
            std::cout << "not checked, " << row.what << ": " << why.toStdString() << "\n";
            continue;
        }
        BackupFolder backup(folder);
        if (!row.kind) {
            EXPECT_EQ(backup.readFile(name, 4096), QByteArray(218, 'p'));
            EXPECT_EQ(backup.stageUnit(unit, QByteArray(218, 'n'), QDateTime::currentDateTimeUtc()), QString());
            continue;
        }
        const QString refused = QStringLiteral(" ist %1, keine gewöhnliche Datei; ").arg(QString::fromUtf8(row.kind));
        try {
            backup.readFile(name, 4096);
            ADD_FAILURE() << "read";
        } catch (const site::FolderError &f) {
            EXPECT_TRUE(f.text().contains(refused + QStringLiteral("nicht gelesen"))) << f.text().toStdString();
        }
        const QString error = backup.stageUnit(unit, QByteArray(218, 'n'), QDateTime::currentDateTimeUtc());
        EXPECT_TRUE(error.contains(refused + QStringLiteral("nicht überschrieben"))) << error.toStdString();
        QFile target(outside);
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        EXPECT_EQ(target.readAll(), outsideBytes);
    }
}
