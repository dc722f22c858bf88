#include "tests/terrava/ui/TerravaFixture.h"
#include "tests/support/FileSystemFaults.h"
#include "tests/support/Wine.h"
#include "tests/support/Widgets.h"

#include "common/BuildInfo.h"
#include "common/ui/ErrorBox.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray patternImage(char seed)
{
    QByteArray image(218, '\0');
    for (int i = 0; i < 218; ++i)
        image[i] = char(seed + i * 7);
    image[17 + 39] = 0; // keep the name terminated for a readable window
    return image;
}

} // namespace

class ConfigFiles : public TerravaWindow {
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(ConfigFiles, SaveWritesExactly218BytesWithDefaultExtensionAndOpenRoundTrips)
{
    quvtest::child<QLineEdit>(*form, "DeviceName")->setText(QStringLiteral("Küche"));
    field("Ch2Lev")->setFieldText(QStringLiteral("77"));
    quvtest::child<QCheckBox>(*form, "Ch4Prio")->setChecked(true);
    dialogs.saveNames = {path("anlage")};
    quvtest::child<QAction>(*form, "saveAction")->trigger();
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.fileSpecs.back().defaultSuffix, QStringLiteral("quv"));
    const QByteArray saved = readAll(path("anlage.quv"));
    ASSERT_EQ(saved.size(), 218);
    EXPECT_EQ(saved, form->currentImage().toByteArray());
    EXPECT_EQ(uchar(saved[17 + 1]), 0xFC); // ü in the device's 8-bit set

    // Saving again replaces the file without a question.
    quvtest::child<QLineEdit>(*form, "DeviceName")->setText(QStringLiteral("Flur"));
    dialogs.saveNames = {path("anlage.quv")};
    quvtest::child<QAction>(*form, "saveAction")->trigger();
    EXPECT_EQ(readAll(path("anlage.quv")).mid(17, 5), QByteArray("Flur\0", 5));

    quvtest::child<QLineEdit>(*form, "DeviceName")->setText(QStringLiteral("something else"));
    field("Ch2Lev")->setFieldText(QStringLiteral("5"));
    dialogs.openNames = {path("anlage.quv")};
    quvtest::child<QAction>(*form, "openAction")->trigger();
    EXPECT_EQ(quvtest::child<QLineEdit>(*form, "DeviceName")->text(), QStringLiteral("Flur"));
    EXPECT_EQ(field("Ch2Lev")->fieldText(), QStringLiteral("77"));
    EXPECT_TRUE(quvtest::child<QCheckBox>(*form, "Ch4Prio")->isChecked());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ConfigFiles, OpenTakesTheFirst218BytesAndIgnoresShortFiles)
{
    const QByteArray image = patternImage(3);
    writeFile(path("long.quv"), image + QByteArray(82, 'x'));
    writeFile(path("short.quv"), image.left(217));
    writeFile(path("noext.quv"), patternImage(9));

    dialogs.openNames = {path("long.quv")};
    quvtest::child<QAction>(*form, "openAction")->trigger();
    EXPECT_EQ(form->currentImage().toByteArray(), image);
    const QString shown = quvtest::child<QLineEdit>(*form, "DeviceName")->text();

    dialogs.openNames = {path("short.quv")};
    quvtest::child<QAction>(*form, "openAction")->trigger();
    EXPECT_EQ(form->currentImage().toByteArray(), image);
    EXPECT_EQ(quvtest::child<QLineEdit>(*form, "DeviceName")->text(), shown);

    dialogs.openNames = {path("noext")}; // the default extension is added
    quvtest::child<QAction>(*form, "openAction")->trigger();
    EXPECT_EQ(form->currentImage().toByteArray(), patternImage(9));
    EXPECT_TRUE(dialogs.boxes.empty());

    dialogs.openNames = {}; // cancelled
    quvtest::child<QAction>(*form, "openAction")->trigger();
    EXPECT_EQ(form->currentImage().toByteArray(), patternImage(9));
}

TEST_F(ConfigFiles, FailingOpenNamesThePathAndLeavesWindowAndImage)
{
    quv::setApplicationTitle(QStringLiteral("ZELM QUV4"));
    const QString missing = path("missing.quv");
    dialogs.openNames = {missing};
    quvtest::child<QAction>(*form, "openAction")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, QStringLiteral("ZELM QUV4"));
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QDir::toNativeSeparators(missing)
                                                 + QStringLiteral(" kann nicht geöffnet werden.")))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_TRUE(form->currentImage() == terrava::ConfigImage());
    EXPECT_EQ(quvtest::child<QLineEdit>(*form, "DeviceName")->text(), QStringLiteral("4_fold_Quv"));
}

TEST_F(ConfigFiles, SaveWithABadFieldShowsNoDialogAndWritesNothing)
{
    field("Release")->setFieldText(QString());
    dialogs.saveNames = {path("never.quv")};
    quvtest::child<QAction>(*form, "saveAction")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("'' ist kein gültiger Integerwert."));
    EXPECT_TRUE(dialogs.fileSpecs.empty());
    EXPECT_FALSE(QFile::exists(path("never.quv")));
}

TEST_F(ConfigFiles, SaveIntoAMissingFolderReportsTheCreateError)
{
    const QString target = path("no/such/folder/x.quv");
    dialogs.saveNames = {target};
    quvtest::child<QAction>(*form, "saveAction")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QDir::toNativeSeparators(target)
                                                 + QStringLiteral(" kann nicht erstellt werden.")))
        << dialogs.boxes[0].text.toStdString();
}

#ifdef QUV_HOLD_FILE_PATH
// The old file held open by another program just when it is to be replaced (a virus
// scanner, OneDrive): Windows refuses to rename over a file open without its deletion
// shared. Let go within the retries, the save goes through; held for good, the old file
// stays and the box says so.
TEST_F(ConfigFiles, AFileAnotherProgramHoldsForAMomentIsReplacedOnceFreeAndOneHeldIsKept)
{
    const QString target = path("gehalten.quv");
    writeFile(target, patternImage(3));
    struct Case {
        const char *what;
        int holdMs;
        bool saved;
    };
    int name = 0;
    for (const Case c : {Case{"let go after 300 ms", 300, true}, Case{"held for good", 20000, false}}) {
        SCOPED_TRACE(c.what);
        QProcess holder;
        holder.start(QStringLiteral(QUV_HOLD_FILE_PATH), {QDir::toNativeSeparators(target), QString::number(c.holdMs)});
        ASSERT_TRUE(holder.waitForReadyRead(20000)) << holder.errorString().toStdString();
        ASSERT_EQ(holder.readLine(), QByteArray("held\n"));
        const QByteArray before = readAll(target);
        ASSERT_EQ(before.size(), 218);
        quvtest::child<QLineEdit>(*form, "DeviceName")->setText(QStringLiteral("neu %1").arg(++name));
        dialogs.boxes.clear();
        dialogs.saveNames = {target};
        quvtest::child<QAction>(*form, "saveAction")->trigger();
        if (c.saved) {
            EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(readAll(target), form->currentImage().toByteArray());
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QDir::toNativeSeparators(target)
                                                         + QStringLiteral(" kann nicht erstellt werden.")))
                << dialogs.boxes[0].text.toStdString();
            EXPECT_EQ(readAll(target), before);
        }
        holder.kill();
        EXPECT_TRUE(holder.waitForFinished(10000));
    }
}
#endif

// Run by the terrava_save_faults test inside a private tmpfs (QUV_FAULT_DIR).
class SaveFaults : public TerravaWindow {
protected:
    QString faultDir;
    void SetUp() override
    {
        faultDir = quvtest::faultDir();
        if (faultDir.isEmpty())
            GTEST_SKIP() << "needs the private tmpfs of terrava_save_faults";
        TerravaWindow::SetUp();
    }
};

// A full and a read-only file system: the save fails with the create error and the old
// file stays as it was.
TEST_F(SaveFaults, FullOrReadOnlyFileSystemLeavesTheOldFileIntactAndSaysSo)
{
    char seed = 1;
    for (const quvtest::FileSystemFault &fault : quvtest::fileSystemFaults()) {
        SCOPED_TRACE(fault.what);
        dialogs.boxes.clear();
        const QByteArray old = patternImage(seed++);
        const QString target = fault.make(QStringLiteral("anlage.quv"), old);
        ASSERT_FALSE(target.isEmpty()) << "the fault could not be made";
        quvtest::child<QLineEdit>(*form, "DeviceName")->setText(QStringLiteral("neu"));
        dialogs.saveNames = {target};
        quvtest::child<QAction>(*form, "saveAction")->trigger();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("kann nicht erstellt werden.")))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(readAll(target), old);
        fault.clear();
    }
}

// The old file held by another program when it is to be replaced (a virus scanner, a sync
// client): here a file mounted over it, which the system refuses to rename over (EBUSY).
// Freed within the retries, the save goes through; held for good, the old file stays and
// the box says so.
TEST_F(SaveFaults, AFileHeldForAMomentIsReplacedOnceFreeAndOneHeldForGoodIsKept)
{
    const QString target = faultDir + QStringLiteral("/gehalten.quv");
    const QString holder = faultDir + QStringLiteral("/holder");
    const QByteArray old = patternImage(3);
    writeFile(target, old);
    writeFile(holder, QByteArray("held"));
    const QString mount = QStringLiteral("mount --bind '%1' '%2'").arg(holder, target);
    const QString unmount = QStringLiteral("umount '%1'").arg(target);

    ASSERT_EQ(0, std::system(qPrintable(mount)));
    quvtest::child<QLineEdit>(*form, "DeviceName")->setText(QStringLiteral("frei"));
    // Freed while the save waits to try again.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(0, std::system(qPrintable(unmount)));
    });
    dialogs.saveNames = {target};
    quvtest::child<QAction>(*form, "saveAction")->trigger();
    release.join();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    const QByteArray saved = readAll(target);
    ASSERT_EQ(saved.size(), 218);
    EXPECT_NE(saved, old);

    ASSERT_EQ(0, std::system(qPrintable(mount)));
    dialogs.saveNames = {target};
    quvtest::child<QAction>(*form, "saveAction")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(target + QStringLiteral(" kann nicht erstellt werden.")))
        << dialogs.boxes[0].text.toStdString();
    ASSERT_EQ(0, std::system(qPrintable(unmount)));
    EXPECT_EQ(readAll(target), saved);
}

// Saving from the menu while still typing in a group field: the address counts as typed,
// its last group completed, as leaving the field would.
TEST_F(ConfigFiles, SavingFromTheMenuCompletesTheGroupBeingTyped)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    terrava::MaskedEdit *group = field("Ch2Sw3");
    group->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return group->hasFocus(); }));
    group->selectAll();
    QTest::keyClicks(group, QStringLiteral("1.2.3"));
    dialogs.saveNames = {path("typing")};
    quvtest::child<QAction>(*form, "saveAction")->trigger();
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(group->hasFocus());
    EXPECT_EQ(group->fieldText(), QStringLiteral(" 1.2.  3"));
    EXPECT_EQ(terrava::ConfigImage::fromBytes(readAll(path("typing.quv"))).groupAddress(7), 0x0A03);
}

// Printing: what Save would write of the window's fields, through the dialogs' printer,
// here a PDF file read back with pdftotext.
TEST_F(ConfigFiles, PrintGivesTheWindowsFieldsOnAPageWithItsFooter)
{
    if (quvtest::underWine())
        GTEST_SKIP() << "under Wine: pdftotext is a Linux program; the printing is read back in the Linux build";
    quvtest::child<QLineEdit>(*form, "DeviceName")->setText(QStringLiteral("Küche Nord"));
    field("KNXAddr")->setFieldText(QStringLiteral("1.1.12"));
    field("Ch3Sw2")->setFieldText(QStringLiteral("3.4.5"));
    quvtest::child<QCheckBox>(*form, "Ch2Auto")->setChecked(true);

    // Cancelled: nothing printed, nothing asked.
    quvtest::child<QAction>(*form, "printAction")->trigger();
    ASSERT_EQ(dialogs.printTitles, QStringList{QStringLiteral("Konfiguration Küche Nord")});
    EXPECT_TRUE(dialogs.boxes.empty());

    dialogs.printFiles = {path("druck.pdf")};
    quvtest::child<QAction>(*form, "printAction")->trigger();
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path("druck.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000) && pdftotext.exitCode() == 0)
        << "pdftotext (poppler-utils, installed by ./quv) cannot read the printed PDF";
    // Ligatures ("fi") as their letters.
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    const auto line = [&](const QString &caption) {
        for (const QString &l : text.split(QLatin1Char('\n')))
            if (l.trimmed().startsWith(caption))
                return l.simplified();
        return QString();
    };
    EXPECT_EQ(line(QStringLiteral("Gerätename:")), QStringLiteral("Gerätename: Küche Nord"));
    EXPECT_EQ(line(QStringLiteral("KNX phy.Adresse:")), QStringLiteral("KNX phy.Adresse: 01.01.012"));
    EXPECT_EQ(line(QStringLiteral("Automatik")), QStringLiteral("Automatik nein ja nein nein"));
    EXPECT_EQ(line(QStringLiteral("Schalten")), QStringLiteral("Schalten 2: 03.4.005"));
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1"))) << text.toStdString();
    EXPECT_TRUE(text.simplified().contains(QStringLiteral("Konfiguration Küche Nord · %1 · terrava %2")
                                               .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
                                                    QLatin1String(quv::kVersion))))
        << text.toStdString();
}
