// Runs on the laptop of scripts/netns/site.sh: Wi-Fi with the default route and no unit,
// a cable without gateway to a switch with units in namespaces of their own (two in the
// laptop's network, one at a factory address in another network, and a second unit at an
// address already taken). The real windows with the programs' own settings.
#include "devicelink/SearchNotes.h"
#include "quvflash/ui/UpdaterWindow.h"
#include "terrava/ui/ConfigWindow.h"
#include "terrava/ui/MaskedEdit.h"
#include "tests/quvflash/FirmwareFiles.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/Pump.h"
#include "tests/support/SimFiles.h"
#include "tests/support/Widgets.h"
#include "tests/support/Wine.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QTreeWidget>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolTip>
#include <gtest/gtest.h>

#include <iostream>

using quvtest::child;
using quvtest::pumpUntil;

namespace {

const QString kSaal = QStringLiteral("192.168.001.250");
const QString kFoyer = QStringLiteral("192.168.001.251");
const QString kWerk = QStringLiteral("192.168.050.209");
// Each unit has a hardware address of its own on the site; under two units at one address
// the neighbour table's one entry names neither.
const QString kWerkTip = QStringLiteral("Adapter: lan, dieser Computer: 192.168.1.10\n"
                                        "anderes Netz: dieser Computer hat keine Adresse in 192.168.50.0/24\n"
                                        "Hardware-Adresse: 02:00:00:00:50:09");
const QString kDoubled = QStringLiteral("2 Geräte antworten unter 192.168.1.250");

// The datagrams a unit's quvsim logged, by direction.
QList<QJsonObject> unitLog(const char *unit, const char *direction)
{
    // Reads the whole log afresh on each call, which lets pumpUntil() poll a file that quvsim is
    // still writing. A log that can't be opened gives an empty list, so received() counts 0 for
    // it.
    QList<QJsonObject> out;
    QFile file(QDir(qEnvironmentVariable("QUV_SITE_LOGS")).filePath(QString::fromLatin1(unit) + QStringLiteral(".log")));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // A blank or half-written line does not parse and becomes an empty object. Its direction
        // is then an empty string and matches neither "in" nor "out", so the piece after the last
        // newline drops out by itself.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("direction")).toString() == QLatin1String(direction))
            out << o;
    }
    return out;
}

int received(const char *unit, const char *keyword)
{
    // Counts over the whole log, not from the start of a test. The exact counts expected below
    // hold only if the log has no earlier request with the same keyword.
    int n = 0;
    for (const QJsonObject &o : unitLog(unit, "in"))
        n += o.value(QStringLiteral("keyword")).toString() == QLatin1String(keyword) ? 1 : 0;
    return n;
}

QStringList lines(const QListWidget &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

int rowStarting(const QListWidget &list, const QString &prefix, int from = 0)
{
    // To go through several rows with one prefix, pass the last hit plus one as from. A from
    // beyond the last row skips the loop and gives -1, which ends such a walk.
    for (int i = from; i < list.count(); ++i) {
        if (list.item(i)->text().startsWith(prefix))
            return i;
    }
    return -1;
}

// Offscreen under Wine, Qt finds none of Windows' fonts and measures every glyph as a wide
// box: whether a text fits is then not the text's own, and is looked at on a screenshot
// under Wine's Windows platform instead.
bool measuresGlyphs()
{
    return !(quvtest::underWine() && QGuiApplication::platformName() == QLatin1String("offscreen"));
}
const char *const kNoGlyphsUnderWine = "under Wine offscreen: no fonts, every glyph a wide box; whether the note fits "
                                       "without scrolling is not checked here";

// With QUV_SITE_SHOTS set (the README's pictures, under Xvfb), the screen as it is now.
void shot(QWidget &window, const char *name)
{
    const QString dir = qEnvironmentVariable("QUV_SITE_SHOTS");
    if (dir.isEmpty())
        return;
    quvtest::pumpFor(300);
    QScreen *screen = window.screen();
    const QRect frame = window.frameGeometry().adjusted(-4, -4, 320, 120);
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

// Whether a line's icon shows a mark: an unmarked line's icon is empty (transparent).
bool showsMark(const QListWidgetItem &item)
{
    const QImage image = item.icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

void showToolTip(QListWidget &list, int row)
{
    // The row must exist, as item(-1) is null. The rectangle is in viewport coordinates, hence the
    // mapping through viewport() and not through the list.
    const QRect rect = list.visualItemRect(list.item(row));
    QToolTip::showText(list.viewport()->mapToGlobal(rect.center()), list.item(row)->toolTip(), &list);
}

// Each test gets its own fixture, so recorded boxes, answers and modalRuns start fresh. The
// dialogs belong to the fixture and outlive the windows that the test bodies build on them.
class Site : public ::testing::Test {
protected:
    quvtest::FakeDialogs dialogs;

    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running.
        ASSERT_FALSE(qEnvironmentVariable("QUV_SITE_LOGS").isEmpty()) << "run through scripts/netns/site.sh";
    }

    // One "Suchen" and its whole wait.
    static void search(terrava::ConfigWindow &form)
    {
        // Must stay void, because ASSERT_TRUE returns from the function it stands in. On a timeout
        // it leaves only this helper and the calling test goes on.
        child<QPushButton>(form, "searchButton")->click();
        ASSERT_TRUE(pumpUntil([&] { return !form.link().gate().awaitingReply(); }, 8000));
    }
};

} // namespace

TEST_F(Site, TerravaListsEveryUnitOnceWithItsAdapterAndMarks)
{
    terrava::ConfigWindow form(dialogs);
    form.show();
    search(form);
    auto &list = *child<QListWidget>(form, "deviceList");
    QStringList got = lines(list);
    got.sort();
    EXPECT_EQ(got, QStringList({QStringLiteral("192.168.001.250Neu V2.10"), QStringLiteral("192.168.001.250Saal V2.10"),
                                QStringLiteral("192.168.001.251Foyer V2.10"), QStringLiteral("192.168.050.209Werk V2.10")}))
        << "the Wi-Fi's default route must not keep the cable's units from being asked, and each hears it once";
    EXPECT_FALSE(child<QPlainTextEdit>(form, "searchHint")->isVisible());

    const int foyer = rowStarting(list, kFoyer);
    ASSERT_GE(foyer, 0);
    EXPECT_EQ(list.item(foyer)->toolTip(),
              QStringLiteral("Adapter: lan, dieser Computer: 192.168.1.10\nHardware-Adresse: 02:00:00:00:01:51"));
    EXPECT_FALSE(showsMark(*list.item(foyer)));
    const int werk = rowStarting(list, kWerk);
    EXPECT_EQ(list.item(werk)->toolTip(), kWerkTip);
    EXPECT_TRUE(showsMark(*list.item(werk)));
    for (int row = rowStarting(list, kSaal); row >= 0; row = rowStarting(list, kSaal, row + 1)) {
        EXPECT_TRUE(list.item(row)->toolTip().endsWith(kDoubled)) << list.item(row)->toolTip().toStdString();
        EXPECT_TRUE(showsMark(*list.item(row)));
    }
    list.setCurrentRow(werk);
    showToolTip(list, werk);
    shot(form, "site-terrava-foreign");
    list.setCurrentRow(rowStarting(list, kSaal));
    showToolTip(list, list.currentRow());
    shot(form, "site-terrava-doubled");
}

TEST_F(Site, TheUnitInAnotherNetworkIsConfiguredThroughTheCable)
{
    quvtest::noteWhatWineCannotShowOfWindowsRouting();
    terrava::ConfigWindow form(dialogs);
    search(form);
    auto &list = *child<QListWidget>(form, "deviceList");
    list.setCurrentRow(rowStarting(list, kWerk));

    // Download through "lan", although no route leads to 192.168.50.0/24 but the Wi-Fi's.
    child<QPushButton>(form, "downloadButton")->click();
    ASSERT_TRUE(pumpUntil([&] { return child<QLineEdit>(form, "DeviceName")->text() == QStringLiteral("Werk"); }, 5000))
        << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(received("werk", "QUV_DOWNLOAD_REQ"), 1);

    // Upload an address in the site's network: the IP question, then the device holds it.
    auto *ip = form.findChild<terrava::MaskedEdit *>(QStringLiteral("IP_Address"));
    ip->setFieldText(QStringLiteral("192.168.001.060"));
    dialogs.modalAnswers = {quv::ModalYes};
    child<QPushButton>(form, "uploadButton")->click();
    EXPECT_EQ(dialogs.modalRuns, 1);
    EXPECT_TRUE(child<QLabel>(form, "warning")->text().isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return received("werk", "QUV_START") == 1; }, 5000));
    ASSERT_TRUE(pumpUntil([&] { return !form.link().gate().awaitingReply(); }, 5000));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    const QByteArray config = quvtest::readFile(
        QDir(qEnvironmentVariable("QUV_SITE_STATE")).filePath(QStringLiteral("werk/192.168.50.209/config.bin")));
    EXPECT_EQ(form.currentImage().toByteArray(), config);

    // The IP question warns of an address another listed unit holds, or this computer.
    ip->setFieldText(QStringLiteral("192.168.001.251"));
    dialogs.modalAnswers = {quv::ModalNo};
    child<QPushButton>(form, "uploadButton")->click();
    EXPECT_EQ(child<QLabel>(form, "warning")->text(),
              QStringLiteral("Achtung: 192.168.1.251 ist schon die Adresse eines anderen Geräts der Liste."));
    ip->setFieldText(QStringLiteral("192.168.001.010"));
    dialogs.modalAnswers = {quv::ModalNo};
    child<QPushButton>(form, "uploadButton")->click();
    EXPECT_EQ(child<QLabel>(form, "warning")->text(),
              QStringLiteral("Achtung: 192.168.1.10 ist eine Adresse dieses Computers (lan)."));
}

TEST_F(Site, AnAddressTwoUnitsAnswerUnderIsAskedAboutFirst)
{
    terrava::ConfigWindow form(dialogs);
    search(form);
    auto &list = *child<QListWidget>(form, "deviceList");
    // Takes whichever of the two units was listed first. The test can't tell which one a request
    // will reach, so the counts below add up both logs.
    list.setCurrentRow(rowStarting(list, kSaal));
    const QString question =
        QStringLiteral("2 Geräte antworten unter 192.168.1.250. Nur eines davon wird erreicht. Trotzdem fortfahren?");

    dialogs.questionAnswers = {false};
    child<QPushButton>(form, "downloadButton")->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, quvtest::FakeDialogs::Box::Question);
    EXPECT_EQ(dialogs.boxes[0].text, question);
    EXPECT_FALSE(form.link().gate().awaitingReply()) << "Nein sends nothing";
    // Gives a datagram sent in spite of the "Nein" time to reach a log before zero is expected.
    quvtest::pumpFor(300);
    EXPECT_EQ(received("saal", "QUV_DOWNLOAD_REQ") + received("neu", "QUV_DOWNLOAD_REQ"), 0);

    dialogs.questionAnswers = {true};
    child<QPushButton>(form, "downloadButton")->click();
    EXPECT_EQ(dialogs.boxes.back().text, question);
    // Exactly one of the two gets the request. If both logged it, the sum would be 2 and the wait
    // would run out.
    ASSERT_TRUE(pumpUntil([&] { return received("saal", "QUV_DOWNLOAD_REQ") + received("neu", "QUV_DOWNLOAD_REQ") == 1; }, 5000));

    dialogs.questionAnswers = {false};
    // Counting from here keeps the upload's question apart from the boxes of the two downloads.
    const size_t before = dialogs.boxes.size();
    child<QPushButton>(form, "uploadButton")->click();
    ASSERT_EQ(dialogs.boxes.size(), before + 1);
    EXPECT_EQ(dialogs.boxes.back().text, question);
    EXPECT_EQ(dialogs.modalRuns, 0) << "the IP question comes only after a Ja";
}

TEST_F(Site, TheUpdaterListsEveryUnitOnceAndAsksAboutTheDoubledAddress)
{
    quvflash::UpdaterWindow window(dialogs);
    window.show();
    auto &list = *child<QListWidget>(window, "deviceList");
    // No button is clicked: the window searches by itself at start-up. The fourth row alone is not
    // enough, as the search may still be waiting for replies when it appears.
    ASSERT_TRUE(pumpUntil([&] { return list.count() == 4 && !window.gate().awaitingReply(); }, 10000)) << list.count();
    QStringList got = lines(list);
    got.sort();
    EXPECT_EQ(got, QStringList({QStringLiteral("192.168.001.250Neu V2.10"), QStringLiteral("192.168.001.250Saal V2.10"),
                                QStringLiteral("192.168.001.251Foyer V2.10"), QStringLiteral("192.168.050.209Werk V2.10")}));
    EXPECT_EQ(list.item(rowStarting(list, kWerk))->toolTip(), kWerkTip);
    EXPECT_TRUE(list.item(rowStarting(list, kSaal))->toolTip().endsWith(kDoubled));
    shot(window, "site-quvflash");

    // Update to the doubled address asks first; "Nein" sends nothing.
    QTemporaryDir dir;
    // The path the faked file dialog hands back, so it is set before fileButton is clicked. The
    // file lasts as long as dir, to the end of the test.
    dialogs.openNames = {quvflashtest::writeFile(dir, QStringLiteral("v2.fir"), quvflashtest::firmwareBytes(3000))};
    child<QPushButton>(window, "fileButton")->click();
    list.setCurrentRow(rowStarting(list, kSaal));
    // Clicking a disabled button does nothing. Without this check, a button still locked would
    // look like a missing question.
    ASSERT_TRUE(child<QPushButton>(window, "updateButton")->isEnabled());
    dialogs.questionAnswers = {false};
    child<QPushButton>(window, "updateButton")->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.boxes[0].kind, quvtest::FakeDialogs::Box::Question);
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("2 Geräte antworten unter 192.168.1.250. Nur eines davon wird erreicht. Trotzdem fortfahren?"));
    quvtest::pumpFor(300);
    EXPECT_EQ(received("saal", "UPD_PREPAR") + received("neu", "UPD_PREPAR"), 0);
}

TEST_F(Site, WithTheUnitsOffTheListSaysWhyNothingWasFound)
{
    {
        terrava::ConfigWindow form(dialogs);
        form.show();
        search(form);
        auto *hint = child<QPlainTextEdit>(form, "searchHint");
        ASSERT_TRUE(hint->isVisible());
        const QStringList text = hint->toPlainText().split(QLatin1Char('\n'));
        EXPECT_EQ(text.value(0), QStringLiteral("Kein Gerät hat geantwortet."));
        EXPECT_TRUE(text.value(1).startsWith(QStringLiteral("Gefragt über: "))) << text.value(1).toStdString();
        EXPECT_TRUE(text.value(1).contains(QStringLiteral("wlan (10.0.0.5)")));
        EXPECT_TRUE(text.value(1).contains(QStringLiteral("lan (192.168.1.10)")));
        EXPECT_TRUE(hint->toPlainText().contains(QStringLiteral("für private Netzwerke zulassen")));
        EXPECT_TRUE(dialogs.boxes.empty()) << "no modal box";
        // Every cause shows without scrolling, and the note stays within the window.
        if (!measuresGlyphs())
            std::cout << kNoGlyphsUnderWine << "\n";
        else
            EXPECT_EQ(hint->verticalScrollBar()->maximum(), 0);
        EXPECT_LE(hint->geometry().bottom(), hint->parentWidget()->height());
        shot(form, "site-terrava-empty");
        // Until the next search.
        child<QPushButton>(form, "searchButton")->click();
        EXPECT_FALSE(hint->isVisible());
    }

    // The updater's start-up search, once the configuration program has let go of the port.
    quvflash::UpdaterWindow window(dialogs);
    auto *updaterHint = child<QPlainTextEdit>(window, "searchHint");
    ASSERT_TRUE(pumpUntil([&] { return updaterHint->isVisibleTo(&window); }, 10000));
    EXPECT_TRUE(updaterHint->toPlainText().startsWith(QStringLiteral("Kein Gerät hat geantwortet.")));
    window.show();
    EXPECT_TRUE(pumpUntil(
        [&] { return updaterHint->isVisible() && (!measuresGlyphs() || updaterHint->verticalScrollBar()->maximum() == 0); },
        2000))
        << updaterHint->verticalScrollBar()->maximum();
    shot(window, "site-quvflash-empty");
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(Site, ASilentUnitInAnotherNetworkIsExplained)
{
    quvtest::noteWhatWineCannotShowOfWindowsRouting();
    {
        terrava::ConfigWindow form(dialogs);
        search(form);
        auto &list = *child<QListWidget>(form, "deviceList");
        list.setCurrentRow(rowStarting(list, kWerk));
        child<QPushButton>(form, "downloadButton")->click();
        ASSERT_TRUE(pumpUntil([&] { return !dialogs.boxes.empty(); }, 6000));
        EXPECT_EQ(received("werk", "QUV_DOWNLOAD_REQ"), 1) << "the request reached it through the cable";
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].kind, quvtest::FakeDialogs::Box::Error);
        EXPECT_EQ(dialogs.boxes[0].text,
                  QStringLiteral("Keine Antwort von 192.168.50.209.\n"
                                 "Das Gerät ist in einem anderen Netz: dieser Computer hat keine Adresse in 192.168.50.0/24.\n"
                                 "Abhilfe: dem Adapter „lan“ eine Adresse in diesem Netz geben, z. B. 192.168.50.10 / "
                                 "255.255.255.0, und erneut versuchen."));
        // A unit in the laptop's network that answers gets no such message.
        list.setCurrentRow(rowStarting(list, kFoyer));
        child<QPushButton>(form, "downloadButton")->click();
        ASSERT_TRUE(pumpUntil([&] { return !form.link().gate().awaitingReply(); }, 5000));
        EXPECT_EQ(dialogs.boxes.size(), 1u);
    }

    // The updater: "Update fehlgeschlagen", the request that went unanswered, then the mend.
    dialogs.boxes.clear();
    quvflash::UpdaterWindow window(dialogs);
    auto &list = *child<QListWidget>(window, "deviceList");
    ASSERT_TRUE(pumpUntil([&] { return list.count() == 4 && !window.gate().awaitingReply(); }, 10000)) << list.count();
    QTemporaryDir dir;
    dialogs.openNames = {quvflashtest::writeFile(dir, QStringLiteral("v2.fir"), quvflashtest::firmwareBytes(3000))};
    child<QPushButton>(window, "fileButton")->click();
    list.setCurrentRow(rowStarting(list, kWerk));
    child<QPushButton>(window, "updateButton")->click();
    ASSERT_TRUE(pumpUntil([&] { return !dialogs.boxes.empty(); }, 10000));
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Update fehlgeschlagen\n"
                                         "Keine Antwort auf die Update-Anfrage innerhalb 4000 ms.\n\n"
                                         "Das Gerät ist in einem anderen Netz: dieser Computer hat keine Adresse in "
                                         "192.168.50.0/24.\n"
                                         "Abhilfe: dem Adapter „lan“ eine Adresse in diesem Netz geben, z. B. 192.168.50.10 / "
                                         "255.255.255.0, und erneut versuchen.")});
}

namespace {

// The lines of a site run's dialog: "unit | result", with the lines beneath as "  line".
QStringList siteLines(QDialog &dialog)
{
    QStringList out;
    auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("siteResults"));
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        out << item->text(0) + QStringLiteral(" | ") + item->text(1);
        for (int c = 0; c < item->childCount(); ++c)
            out << QStringLiteral("  ") + item->child(c)->text(1);
    }
    return out;
}

// With QUV_SITE_SHOTS set, the dialog and the window behind it.
void dialogShot(QDialog &dialog, const char *name)
{
    const QString dir = qEnvironmentVariable("QUV_SITE_SHOTS");
    if (dir.isEmpty())
        return;
    dialog.raise();
    quvtest::pumpFor(300);
    const QRect frame = dialog.frameGeometry().united(dialog.parentWidget()->frameGeometry()).adjusted(-4, -4, 4, 4);
    dialog.screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace

// The README's site routine in the window: "Alle Geräte sichern…", Foyer's name changed on
// the unit, Saal swapped for another unit set up with the same name and address; then
// "Sicherung zurückspielen…": the preview names Foyer's change and refuses Saal, and
// "Zurückspielen" restores every unit but Saal, which gets nothing.
TEST_F(Site, TerravaBacksUpTheSiteAndRestoresAllButAReplacedUnit)
{
    // The unit is swapped by the site's shell script, which a Windows program under Wine
    // cannot start; the same window code runs this story in the Linux build.
    if (quvtest::underWine())
        GTEST_SKIP() << "under Wine: the unit swap ($QUV_SITE_REPLACE) is a Linux script a Windows program cannot start";
    quvtest::noteWhatWineCannotShowOfWindowsRouting();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString backup = work.filePath(QStringLiteral("Anlage"));
    terrava::ConfigWindow form(dialogs);
    form.show();

    QStringList saved;
    dialogs.folderNames = {backup};
    dialogs.whileModalOpen = [&](QDialog &dialog) {
        saved = siteLines(dialog);
        dialogShot(dialog, "site-terrava-backup");
    };
    form.findChild<QAction *>(QStringLiteral("backupSiteAction"))->trigger();
    for (const auto &[unit, file] : {std::pair{kSaal, "192.168.1.250.quv"}, std::pair{kFoyer, "192.168.1.251.quv"},
                                      std::pair{kWerk, "192.168.50.209.quv"}})
        EXPECT_TRUE(saved.contains(QStringLiteral("%1 | gesichert in %2").arg(unit, QLatin1String(file))))
            << saved.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(QDir(backup).filePath(QStringLiteral("manifest.json"))));

    // Foyer is renamed on the unit through the window: Download, a new name, Upload.
    auto &list = *child<QListWidget>(form, "deviceList");
    list.setCurrentRow(rowStarting(list, kFoyer));
    child<QPushButton>(form, "downloadButton")->click();
    ASSERT_TRUE(pumpUntil([&] { return child<QLineEdit>(form, "DeviceName")->text() == QStringLiteral("Foyer"); }, 5000));
    ASSERT_TRUE(pumpUntil([&] { return !form.link().gate().awaitingReply(); }, 5000));
    child<QLineEdit>(form, "DeviceName")->setText(QStringLiteral("Foyer neu"));
    child<QPushButton>(form, "uploadButton")->click();
    ASSERT_TRUE(pumpUntil([&] { return received("foyer", "QUV_START") == 1; }, 5000));
    ASSERT_TRUE(pumpUntil([&] { return !form.link().gate().awaitingReply(); }, 5000));
    const QString state = qEnvironmentVariable("QUV_SITE_STATE");
    const QByteArray foyerSaved = quvtest::readFile(QDir(backup).filePath(QStringLiteral("192.168.1.251.quv")));
    ASSERT_NE(quvtest::readFile(QDir(state).filePath(QStringLiteral("foyer/192.168.1.251/config.bin"))), foyerSaved);

    // Saal is swapped for another unit with the same name and address.
    ASSERT_EQ(QProcess::execute(qEnvironmentVariable("QUV_SITE_REPLACE"), {QStringLiteral("saal"), QStringLiteral("02:00:00:00:01:99")}), 0);
    const int saalBefore = int(unitLog("saal", "in").size());

    QStringList preview, result;
    QString previewSummary, resultSummary;
    bool offered = false;
    int uploadsInPreview = -1;
    dialogs.folderNames = {backup};
    dialogs.modalAnswers = {quv::ModalYes, quv::ModalClosed};
    dialogs.whileModalOpen = [&](QDialog &dialog) {
        const QString summary = dialog.findChild<QLabel *>(QStringLiteral("siteSummary"))->text();
        if (preview.isEmpty()) {
            preview = siteLines(dialog);
            previewSummary = summary;
            offered = dialog.findChild<QPushButton *>(QStringLiteral("restoreButton"))->isVisible();
            uploadsInPreview = received("foyer", "QUV_UPLOAD") + received("werk", "QUV_UPLOAD") + received("saal", "QUV_UPLOAD");
            dialogShot(dialog, "site-terrava-restore-preview");
        } else {
            result = siteLines(dialog);
            resultSummary = summary;
            dialogShot(dialog, "site-terrava-restore-result");
        }
    };
    form.findChild<QAction *>(QStringLiteral("restoreSiteAction"))->trigger();
    dialogs.whileModalOpen = {};
    const std::string shown = (preview + QStringList{QStringLiteral("--")} + result).join(QLatin1Char('\n')).toStdString();

    // The preview: Foyer's name back, Saal refused with both hardware addresses; nothing sent.
    EXPECT_EQ(uploadsInPreview, 1) << "only the window's own Upload to Foyer";
    EXPECT_TRUE(offered);
    EXPECT_TRUE(preview.contains(kFoyer + QStringLiteral(" | 192.168.1.251.quv würde ändern:"))) << shown;
    EXPECT_TRUE(preview.filter(QStringLiteral("Foyer neu → Foyer")).size() == 1) << shown;
    EXPECT_TRUE(preview.contains(kSaal + QStringLiteral(
        " | anderes Gerät: Hardware-Adresse 02:00:00:00:01:99 ('Saal'), gesichert war 02:00:00:00:01:50 "
        "('Saal'); nichts gesendet")))
        << shown;
    EXPECT_TRUE(previewSummary.startsWith(QStringLiteral("Vorschau: 2 von 3 Geräten"))) << previewSummary.toStdString();

    // "Zurückspielen": Foyer and Werk have their files again, Saal got nothing but the
    // searches and the preview's download.
    EXPECT_TRUE(result.contains(kFoyer + QStringLiteral(" | Konfiguration aus 192.168.1.251.quv gesendet, Prüfung bestanden"))) << shown;
    EXPECT_TRUE(result.contains(kWerk + QStringLiteral(" | Konfiguration aus 192.168.50.209.quv gesendet, Prüfung bestanden"))) << shown;
    EXPECT_EQ(resultSummary, QStringLiteral("2 von 3 Geräten wiederhergestellt"));
    EXPECT_EQ(quvtest::readFile(QDir(state).filePath(QStringLiteral("foyer/192.168.1.251/config.bin"))), foyerSaved);
    QStringList saalGot;
    for (const QJsonObject &o : unitLog("saal", "in").mid(saalBefore))
        saalGot << o.value(QStringLiteral("keyword")).toString();
    saalGot.removeDuplicates();
    saalGot.sort();
    EXPECT_EQ(saalGot, (QStringList{QStringLiteral("QUV_DOWNLOAD_REQ"), QStringLiteral("QUV_SEARCH_REQUEST")})) << shown;
    EXPECT_TRUE(child<QPushButton>(form, "searchButton")->isEnabled());
}

// The installer selects every unit and updates them at once; the unit in another network
// answers the search only. The second "Update" tries that one alone.
TEST_F(Site, TheUpdaterUpdatesEverySelectedUnitAndRetriesOnlyTheFailedOne)
{
    quvflash::UpdaterWindow window(dialogs);
    window.show();
    auto &list = *child<QListWidget>(window, "deviceList");
    ASSERT_TRUE(pumpUntil([&] { return list.count() == 3 && !window.gate().awaitingReply(); }, 10000)) << list.count();
    QTemporaryDir dir;
    dialogs.openNames = {quvflashtest::writeFile(dir, QStringLiteral("v3.fir"), quvflashtest::firmwareBytes(3000))};
    child<QPushButton>(window, "fileButton")->click();
    // The summary as the installer sees it, for the README's pictures.
    int boxShots = 0;
    dialogs.whileBoxOpen = [&](const quvtest::FakeDialogs::Box &b) {
        if (qEnvironmentVariable("QUV_SITE_SHOTS").isEmpty())
            return;
        QMessageBox box(b.kind == quvtest::FakeDialogs::Box::Error ? QMessageBox::Critical : QMessageBox::Information,
                        b.caption, b.text, QMessageBox::Ok, &window);
        box.show();
        shot(box, ++boxShots == 1 ? "quvflash-batch-summary" : "quvflash-batch-retry");
    };
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(list.selectedItems().size(), 3);
    child<QPushButton>(window, "updateButton")->click();

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, quvtest::FakeDialogs::Box::Error);
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("Update fehlgeschlagen: 1 von 3 Geräten\n"
                             "192.168.050.209: keine Antwort auf die Update-Anfrage innerhalb 4000 ms; "
                             "anderes Netz: dieser Computer hat keine Adresse in 192.168.50.0/24"));
    for (const char *unit : {"saal", "foyer", "werk"})
        EXPECT_EQ(received(unit, "UPD_PREPAR"), 1) << unit;
    EXPECT_EQ(received("saal", "UPD_START"), 1);
    EXPECT_EQ(received("foyer", "UPD_START"), 1);
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_TRUE(list.selectedItems()[0]->text().startsWith(kWerk));
    // The summary box has just gone (in the pictures), and a tooltip goes with it.
    quvtest::pumpFor(300);
    showToolTip(list, rowStarting(list, kWerk));
    shot(window, "quvflash-batch-states");

    // The window searches again: the updated units answer with their new version.
    ASSERT_TRUE(pumpUntil([&] {
        const int saal = rowStarting(list, kSaal);
        return list.count() == 3 && saal >= 0 && list.item(saal)->toolTip().contains(QStringLiteral("Firmware"));
    }, 15000));
    EXPECT_TRUE(list.item(rowStarting(list, kSaal))
                    ->toolTip()
                    .startsWith(QStringLiteral("Update erfolgreich\nFirmware vorher V2.10, jetzt V3.00")))
        << list.item(rowStarting(list, kSaal))->toolTip().toStdString();
    ASSERT_TRUE(pumpUntil([&] { return !window.gate().awaitingReply(); }, 8000));
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_TRUE(list.selectedItems()[0]->text().startsWith(kWerk));
    showToolTip(list, rowStarting(list, kSaal));
    shot(window, "quvflash-batch-after-search");

    // The second "Update" tries the failed one alone (one line: the usual update).
    child<QPushButton>(window, "updateButton")->click();
    ASSERT_TRUE(pumpUntil([&] { return dialogs.boxes.size() == 2; }, 10000));
    // As for any one line: what went unanswered, then why and what to do.
    EXPECT_TRUE(dialogs.boxes[1].text.startsWith(QStringLiteral("Update fehlgeschlagen\nKeine Antwort auf die Update-Anfrage")))
        << dialogs.boxes[1].text.toStdString();
    EXPECT_TRUE(dialogs.boxes[1].text.contains(QStringLiteral("Abhilfe: dem Adapter „lan“"))) << dialogs.boxes[1].text.toStdString();
    EXPECT_EQ(received("werk", "UPD_PREPAR"), 2);
    EXPECT_EQ(received("saal", "UPD_PREPAR"), 1);
    EXPECT_EQ(received("foyer", "UPD_PREPAR"), 1);
}
