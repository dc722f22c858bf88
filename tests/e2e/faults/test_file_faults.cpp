// Files that cannot be read, opened in the two windows: no read permission, a folder in
// place of a file, and a firmware file whose length promises more than can be read.
// The permission cases need a user without the power to override file modes; CTest runs
// this program through as_unprivileged.sh, and as root they are skipped.
#include "tests/quvflash/FirmwareFiles.h"
#include "tests/support/Widgets.h"

#include "tests/support/FakeDialogs.h"
#include "tests/support/FakePeer.h"
#include "common/ui/ErrorBox.h"

#include "terrava/core/ConfigImage.h"
#include "terrava/ui/ConfigWindow.h"
#include "quvflash/ui/UpdaterWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kOpenFailed = QStringLiteral(" kann nicht geöffnet werden.");

// A file of these bytes that this process may not read, or an empty path when the
// process may read it anyway (root).
QString unreadableFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = quvflashtest::writeFile(dir, name, bytes);
    QFile::setPermissions(path, QFileDevice::Permissions());
    QFile probe(path);
    return probe.open(QIODevice::ReadOnly) ? QString() : path;
}

struct Unopenable {
    const char *what;
    QString path;
};

// The names that cannot be opened: a folder, and a file without read permission where
// this process is bound by file modes.
std::vector<Unopenable> unopenable(const QTemporaryDir &dir, const QByteArray &validContents, const char *suffix)
{
    const QString folder = dir.filePath(QStringLiteral("folder.") + QLatin1String(suffix));
    EXPECT_TRUE(QDir().mkpath(folder));
    std::vector<Unopenable> out{{"a folder", folder}};
    const QString locked = unreadableFile(dir, QStringLiteral("locked.") + QLatin1String(suffix), validContents);
    if (!locked.isEmpty())
        out.push_back({"no read permission", locked});
    else
        std::fprintf(stderr, "note: file modes do not bind this process; the permission case is left out\n");
    return out;
}

devicelink::LinkSettings loopback(const quvtest::FakePeer &peer)
{
    return devicelink::LinkSettings{0, peer.port(), QHostAddress(QHostAddress::LocalHost)};
}

// Exactly one box, naming the path and saying it cannot be opened.
void expectOneOpenFailure(const quvtest::FakeDialogs &dialogs, const QString &path)
{
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QDir::toNativeSeparators(path) + kOpenFailed))
        << dialogs.boxes[0].text.toStdString();
}

} // namespace

// The configuration window reports the path and the reason and keeps its fields.
TEST(ConfigurationFileFaults, FileThatCannotBeOpenedChangesNothing)
{
    quvtest::FakeDialogs dialogs;
    quvtest::FakePeer device;
    terrava::ConfigWindow form(dialogs, loopback(device));
    QTemporaryDir dir;
    for (const Unopenable &c : unopenable(dir, QByteArray(terrava::ConfigImage::kSize, '\x07'), "quv")) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        dialogs.openNames = {c.path};
        quvtest::child<QAction>(form, "openAction")->trigger();
        expectOneOpenFailure(dialogs, c.path);
        EXPECT_TRUE(form.currentImage() == terrava::ConfigImage());
        EXPECT_EQ(quvtest::child<QLineEdit>(form, "DeviceName")->text(), QStringLiteral("4_fold_Quv"));
    }
}

// The updater reports the path and the reason and keeps the firmware loaded before.
TEST(FirmwareFileFaults, FileThatCannotBeOpenedKeepsTheLoadedFirmware)
{
    quvtest::FakeDialogs dialogs;
    quvtest::FakePeer device;
    quvflash::UpdaterWindow form(dialogs, loopback(device));
    QTemporaryDir dir;
    const QByteArray firmware = quvflashtest::firmwareBytes(2048);
    dialogs.openNames = {quvflashtest::writeFile(dir, QStringLiteral("good.fir"), firmware)};
    quvtest::child<QPushButton>(form, "fileButton")->click();
    ASSERT_TRUE(form.firmware().isLoaded());
    for (const Unopenable &c : unopenable(dir, firmware, "fir")) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        dialogs.openNames = {c.path};
        quvtest::child<QPushButton>(form, "fileButton")->click();
        expectOneOpenFailure(dialogs, c.path);
        EXPECT_TRUE(form.firmware().isLoaded());
        EXPECT_EQ(form.firmware().blockCount(), 2);
    }
}

// A file whose length says 4096 bytes but that ends sooner (a kernel attribute file):
// the read error is shown, and no firmware is loaded afterwards, the earlier one
// included.
TEST(FirmwareFileFaults, FileThatEndsBeforeItsLengthLoadsNothing)
{
    const QString shortRead = QStringLiteral("/sys/devices/system/cpu/online");
    QFile probe(shortRead);
    if (QFileInfo(shortRead).size() != 4096 || !probe.open(QIODevice::ReadOnly) || probe.readAll().size() >= 4096)
        GTEST_SKIP() << "no file here whose length promises more than it holds";
    quvtest::FakeDialogs dialogs;
    quvtest::FakePeer device;
    quvflash::UpdaterWindow form(dialogs, loopback(device));
    QTemporaryDir dir;
    dialogs.openNames = {quvflashtest::writeFile(dir, QStringLiteral("good.fir"), quvflashtest::firmwareBytes(1024)),
                         shortRead};
    quvtest::child<QPushButton>(form, "fileButton")->click();
    ASSERT_TRUE(form.firmware().isLoaded());
    quvtest::child<QPushButton>(form, "fileButton")->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.boxes[0].kind, quvtest::FakeDialogs::Box::Error);
    // The read error itself, not the verdict on contents that were never read whole.
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Stream-Lesefehler."));
    EXPECT_FALSE(form.firmware().isLoaded());
    EXPECT_FALSE(quvtest::child<QPushButton>(form, "updateButton")->isEnabled());
}
