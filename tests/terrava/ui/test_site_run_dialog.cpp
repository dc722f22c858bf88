// The site's backup and restore from the configuration window, against simulated units on
// loopback addresses: the folder dialog, the preview, "Zurückspielen", cancelling, the
// window's controls while a run is under way, and every unit's result.
#include "tests/support/FakeDialogs.h"
#include "tests/support/Pump.h"
#include "tests/support/Widgets.h"

#include "devicelink/NeighbourTable.h"
#include "terrava/site/BackupFolder.h"
#include "terrava/ui/ConfigWindow.h"
#include "terrava/ui/SiteRunDialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

using devicelink::Neighbour;

quint16 freePort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::AnyIPv4, 0);
    return socket.localPort();
}

QHostAddress at(const char *ip)
{
    return QHostAddress(QString::fromLatin1(ip));
}

// What the dialog lists: each unit's line, its text, and the lines beneath it.
struct Line {
    QString unit;
    QString text;
    QStringList details;
};

std::vector<Line> lines(QDialog &dialog)
{
    std::vector<Line> out;
    auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("siteResults"));
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        Line line{item->text(0), item->text(1), {}};
        for (int c = 0; c < item->childCount(); ++c)
            line.details << item->child(c)->text(1);
        out.push_back(line);
    }
    return out;
}

// The unit's line when its text or a line beneath it contains the part; null otherwise.
const Line *lineWith(const std::vector<Line> &all, const QString &unit, const QString &part)
{
    for (const Line &l : all)
        if (l.unit == unit && (l.text.contains(part) || !l.details.filter(part).isEmpty()))
            return &l;
    return nullptr;
}

QString summaryOf(QDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("siteSummary"))->text();
}

class SiteRun : public ::testing::Test {
protected:
    quvtest::FakeDialogs dialogs;
    QTemporaryDir work;
    quint16 port = freePort();
    quint16 directPort = freePort();
    // The units' hardware addresses as the neighbour table gives them; a replaced unit has
    // another one.
    std::map<QString, QString> hardware{{QStringLiteral("127.0.0.2"), QStringLiteral("02:00:00:00:01:02")},
                                        {QStringLiteral("127.0.0.3"), QStringLiteral("02:00:00:00:01:03")}};
    QProcess sim;
    int simRuns = 0;
    std::unique_ptr<terrava::ConfigWindow> form;

    QString backupDir() const { return work.filePath(QStringLiteral("anlage")); }
    QString stateDir() const { return work.filePath(QStringLiteral("state")); }
    QString logPath(int run) const { return work.filePath(QStringLiteral("sim-%1.log").arg(run)); }

    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        ASSERT_NE(port, 0);
        devicelink::LinkSettings settings{0, port, QHostAddress(QHostAddress::LocalHost)};
        settings.neighbours = [this] {
            std::vector<Neighbour> table;
            for (const auto &[ip, mac] : hardware)
                table.push_back({QHostAddress(ip), 0, mac});
            return table;
        };
        form = std::make_unique<terrava::ConfigWindow>(dialogs, settings);
    }

    void TearDown() override
    {
        form.reset();
        stopUnits();
    }

    // Ended by its PID.
    void stopUnits()
    {
        if (sim.state() == QProcess::NotRunning)
            return;
        sim.terminate();
        if (!sim.waitForFinished(3000)) {
            sim.kill();
            sim.waitForFinished(3000);
        }
    }

    // Starts the simulated units (name per address), replacing those that ran before;
    // faults as quvsim's options take them ("--delay", "QUV_DOWNLOAD_ACK@127.0.0.3=1500").
    void startUnits(std::vector<std::pair<const char *, const char *>> units, QStringList faults = {})
    {
        stopUnits();
        ++simRuns;
        const QString ready = work.filePath(QStringLiteral("ready-%1").arg(simRuns));
        QStringList args{QStringLiteral("--port"), QString::number(port), QStringLiteral("--direct-port"),
                         QString::number(directPort), QStringLiteral("--state-dir"), stateDir(),
                         QStringLiteral("--log"), logPath(simRuns), QStringLiteral("--ready-file"), ready};
        for (const auto &[ip, name] : units)
            args << QStringLiteral("--device") << QStringLiteral("%1,%2,V1.00").arg(QLatin1String(ip), QString::fromUtf8(name));
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(QStringLiteral(QUVSIM_PATH), args + faults);
        ASSERT_TRUE(quvtest::pumpUntil([&] { return QFile(ready).size() > 0 || sim.state() == QProcess::NotRunning; }, 10000)
                    && sim.state() == QProcess::Running)
            << "quvsim did not come up";
    }

    QByteArray unitConfiguration(const char *ip)
    {
        QFile file(QDir(stateDir()).filePath(QString::fromLatin1(ip) + QStringLiteral("/config.bin")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // How many datagrams of the kind the units received.
    int received(const char *keyword)
    {
        int count = 0;
        const QByteArray wanted = QByteArray("\"keyword\":\"") + keyword + '"';
        for (int run = 1; run <= simRuns; ++run) {
            QFile file(logPath(run));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : file.readAll().split('\n'))
                if (line.contains("\"direction\":\"in\"") && line.contains(wanted))
                    ++count;
        }
        return count;
    }

    void trigger(const char *action)
    {
        QAction *a = form->findChild<QAction *>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }

    // Backs up the units into backupDir(); the result dialog's lines.
    std::vector<Line> backUp()
    {
        std::vector<Line> shown;
        dialogs.folderNames.push_back(backupDir());
        dialogs.whileModalOpen = [&](QDialog &dialog) { shown = lines(dialog); };
        trigger("backupSiteAction");
        dialogs.whileModalOpen = {};
        return shown;
    }
};

TEST_F(SiteRun, BackupSearchesFirstAndSavesEveryUnitAsQuvctlDoes)
{
    startUnits({{"127.0.0.2", "Saal"}, {"127.0.0.3", "Flur"}});
    QDir().mkpath(backupDir());
    std::vector<Line> shown;
    QString summary;
    dialogs.folderNames.push_back(backupDir());
    dialogs.whileModalOpen = [&](QDialog &dialog) {
        shown = lines(dialog);
        summary = summaryOf(dialog);
        EXPECT_TRUE(dialog.findChild<QPushButton *>(QStringLiteral("closeButton"))->isVisible());
    };
    trigger("backupSiteAction");

    EXPECT_EQ(dialogs.folderCaptions, QStringList{QStringLiteral("Alle Geräte sichern: Ordner wählen")});
    EXPECT_GE(received("QUV_SEARCH_REQUEST"), 1) << "the empty list is searched first";
    EXPECT_EQ(summary, QStringLiteral("2 von 2 Geräten gesichert"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(lineWith(shown, QStringLiteral("127.000.000.002"), QStringLiteral("gesichert in 127.0.0.2.quv")));
    EXPECT_TRUE(lineWith(shown, QStringLiteral("127.000.000.003"), QStringLiteral("gesichert in 127.0.0.3.quv")));

    // The folder is the one quvctl writes: the manifest with each unit's identity and file.
    const site::BackupFolder folder(backupDir());
    const std::vector<site::ManifestEntry> entries = folder.readManifest();
    ASSERT_EQ(entries.size(), 2u);
    for (const site::ManifestEntry &e : entries) {
        EXPECT_TRUE(e.ok);
        EXPECT_EQ(e.hardwareAddress, hardware[e.address.toString()]);
        EXPECT_EQ(folder.readUnitFile(e), unitConfiguration(e.address == at("127.0.0.2") ? "127.0.0.2" : "127.0.0.3"));
    }
    EXPECT_EQ(entries[0].text1 + entries[1].text1, QStringLiteral("SaalFlur"));

    // The window is the window again, its port its own.
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "searchButton")->isEnabled());
    EXPECT_TRUE(form->findChild<QAction *>(QStringLiteral("saveAction"))->isEnabled());
    EXPECT_TRUE(form->link().endpoint().isOpen());
}

TEST_F(SiteRun, RestorePreviewsThenSendsOnlyToTheUnitsSavedAndRefusesAReplacedOne)
{
    startUnits({{"127.0.0.2", "Saal"}, {"127.0.0.3", "Flur"}});
    ASSERT_EQ(backUp().size(), 2u);
    const QByteArray saved = unitConfiguration("127.0.0.2");
    const QByteArray flurBefore = unitConfiguration("127.0.0.3");
    // Afterwards 127.0.0.2 was renamed on site; 127.0.0.3 was replaced by a unit with
    // another hardware address that was given the old name and address.
    startUnits({{"127.0.0.2", "Bühne"}, {"127.0.0.3", "Flur"}});
    hardware[QStringLiteral("127.0.0.3")] = QStringLiteral("02:00:00:00:09:99");
    ASSERT_NE(unitConfiguration("127.0.0.2"), saved);
    const int uploadsBefore = received("QUV_UPLOAD");

    std::vector<Line> preview, result;
    bool restoreOffered = false, windowLocked = false;
    int uploadsDuringPreview = -1;
    QString resultSummary;
    dialogs.folderNames.push_back(backupDir());
    dialogs.modalAnswers = {quv::ModalYes, quv::ModalClosed};
    dialogs.whileModalOpen = [&](QDialog &dialog) {
        if (preview.empty()) {
            preview = lines(dialog);
            restoreOffered = dialog.findChild<QPushButton *>(QStringLiteral("restoreButton"))->isVisible();
            uploadsDuringPreview = received("QUV_UPLOAD");
            windowLocked = !quvtest::child<QPushButton>(*form, "searchButton")->isEnabled()
                && !form->findChild<QAction *>(QStringLiteral("openAction"))->isEnabled()
                && !form->findChild<QAction *>(QStringLiteral("backupSiteAction"))->isEnabled();
        } else {
            result = lines(dialog);
            resultSummary = summaryOf(dialog);
        }
    };
    trigger("restoreSiteAction");

    // The preview: the renamed unit with the field its file changes, the replaced one
    // refused with its reason; nothing was sent, the window waited.
    EXPECT_EQ(uploadsDuringPreview, uploadsBefore);
    EXPECT_TRUE(restoreOffered);
    EXPECT_TRUE(windowLocked);
    EXPECT_TRUE(lineWith(preview, QStringLiteral("127.000.000.002"), QStringLiteral("umbenannt: 'Saal' → 'Bühne'")));
    const Line *changes = lineWith(preview, QStringLiteral("127.000.000.002"), QStringLiteral("127.0.0.2.quv würde ändern:"));
    ASSERT_NE(changes, nullptr);
    ASSERT_FALSE(changes->details.isEmpty());
    EXPECT_TRUE(changes->details.join(QLatin1Char('\n')).contains(QStringLiteral("Bühne → Saal"))) << changes->details.join(QLatin1Char('\n')).toStdString();
    const Line *refused = lineWith(preview, QStringLiteral("127.000.000.003"), QStringLiteral("anderes Gerät"));
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->text.contains(QStringLiteral("02:00:00:00:09:99"))) << refused->text.toStdString();
    EXPECT_TRUE(lineWith(preview, QStringLiteral("127.000.000.003"), QStringLiteral("(abgewiesen, nichts gesendet)")));

    // "Zurückspielen": the saved unit has its file again, checked; the replaced one got nothing.
    EXPECT_TRUE(lineWith(result, QStringLiteral("127.000.000.002"),
                         QStringLiteral("Konfiguration aus 127.0.0.2.quv gesendet, Prüfung bestanden")));
    EXPECT_TRUE(lineWith(result, QStringLiteral("127.000.000.003"), QStringLiteral("nichts gesendet")));
    EXPECT_FALSE(lineWith(result, QStringLiteral("127.000.000.003"), QStringLiteral("gesendet,")));
    EXPECT_EQ(resultSummary, QStringLiteral("1 von 2 Geräten wiederhergestellt"));
    EXPECT_EQ(unitConfiguration("127.0.0.2"), saved);
    EXPECT_EQ(unitConfiguration("127.0.0.3"), flurBefore);
    EXPECT_EQ(dialogs.modalRuns, 3); // the backup's result, the preview, the restore's result
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "searchButton")->isEnabled());
}

TEST_F(SiteRun, LeavingThePreviewSendsNothing)
{
    startUnits({{"127.0.0.2", "Saal"}});
    ASSERT_EQ(backUp().size(), 1u);
    startUnits({{"127.0.0.2", "Bühne"}});
    const QByteArray before = unitConfiguration("127.0.0.2");
    dialogs.folderNames.push_back(backupDir());
    dialogs.modalAnswers = {quv::ModalClosed}; // "Abbrechen" or the frame's close
    trigger("restoreSiteAction");
    EXPECT_EQ(received("QUV_UPLOAD"), 0);
    EXPECT_EQ(received("QUV_PREPAR"), 0);
    EXPECT_EQ(unitConfiguration("127.0.0.2"), before);
    EXPECT_EQ(dialogs.modalRuns, 2);
}

TEST_F(SiteRun, CancelEndsTheRunningBackupAndTheUnitKeepsItsEarlierFile)
{
    startUnits({{"127.0.0.2", "Saal"}, {"127.0.0.3", "Flur"}});
    ASSERT_EQ(backUp().size(), 2u);
    const site::BackupFolder folder(backupDir());
    const std::vector<site::ManifestEntry> first = folder.readManifest();
    // Now 127.0.0.3 is slow to answer the download: the run is cancelled while it waits.
    startUnits({{"127.0.0.2", "Saal"}, {"127.0.0.3", "Flur"}},
               {QStringLiteral("--delay"), QStringLiteral("QUV_DOWNLOAD_ACK@127.0.0.3=1500")});

    bool cancelClicked = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<terrava::SiteRunDialog *>(w);
            if (!dialog || !dialog->isVisible() || !dialog->isRunning() || lines(*dialog).empty())
                continue;
            // The first unit is saved; the second one's download is under way.
            EXPECT_FALSE(quvtest::child<QPushButton>(*form, "searchButton")->isEnabled());
            dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
            cancelClicked = true;
            poll.stop();
        }
    });
    poll.start();
    QElapsedTimer clock;
    clock.start();
    std::vector<Line> shown;
    QString summary;
    dialogs.folderNames.push_back(backupDir());
    dialogs.whileModalOpen = [&](QDialog &dialog) {
        shown = lines(dialog);
        summary = summaryOf(dialog);
    };
    trigger("backupSiteAction");
    ASSERT_TRUE(cancelClicked);
    EXPECT_LT(clock.elapsed(), 2000 + 1400) << "the search and the first unit, not the slow reply";
    EXPECT_TRUE(summary.startsWith(QStringLiteral("Abgebrochen: 1 von 2 Geräten gesichert"))) << summary.toStdString();
    EXPECT_TRUE(lineWith(shown, QStringLiteral("127.000.000.003"), QStringLiteral("abgebrochen")));

    // The cancelled unit keeps the file and entry of the first backup, marked as not reached.
    const std::vector<site::ManifestEntry> second = folder.readManifest();
    ASSERT_EQ(second.size(), 2u);
    const auto flur = std::find_if(second.begin(), second.end(), [](const auto &e) { return e.address == at("127.0.0.3"); });
    ASSERT_NE(flur, second.end());
    EXPECT_TRUE(flur->missed.contains(QStringLiteral("abgebrochen"))) << flur->missed.toStdString();
    EXPECT_EQ(flur->sha256, first[1].address == flur->address ? first[1].sha256 : first[0].sha256);
    EXPECT_FALSE(folder.readUnitFile(*flur).isEmpty());
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "searchButton")->isEnabled());
}

TEST_F(SiteRun, ClosingTheWindowDuringARunCancelsItWithoutHanging)
{
    startUnits({{"127.0.0.2", "Saal"}, {"127.0.0.3", "Flur"}},
               {QStringLiteral("--delay"), QStringLiteral("QUV_DOWNLOAD_ACK=1500")});
    bool closed = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (received("QUV_DOWNLOAD_REQ") > 0) {
            form->close();
            closed = true;
            poll.stop();
        }
    });
    poll.start();
    QElapsedTimer clock;
    clock.start();
    dialogs.folderNames.push_back(backupDir());
    trigger("backupSiteAction");
    ASSERT_TRUE(closed);
    EXPECT_LT(clock.elapsed(), 2000 + 1200);
    EXPECT_EQ(dialogs.modalRuns, 0) << "no result box for a window that closed";
    EXPECT_EQ(received("QUV_DOWNLOAD_REQ"), 1) << "the second unit is not asked";
}

TEST_F(SiteRun, AFolderWithoutManifestIsRefusedBeforeAnythingIsSent)
{
    startUnits({{"127.0.0.2", "Saal"}});
    QDir().mkpath(backupDir());
    dialogs.folderNames = {QString(), backupDir()};
    trigger("restoreSiteAction"); // the folder dialog cancelled
    EXPECT_TRUE(dialogs.boxes.empty());
    trigger("restoreSiteAction");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("manifest.json fehlt"))) << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(received("QUV_SEARCH_REQUEST") + received("QUV_DOWNLOAD_REQ"), 0);
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "searchButton")->isEnabled());
}

} // namespace
