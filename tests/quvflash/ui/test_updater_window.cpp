#include "tests/quvflash/FirmwareFiles.h"
#include "tests/support/Wine.h"
#include "quvflash/ui/UpdaterWindow.h"
#include "quvflash/ui/PercentGauge.h"
#include "tests/support/Widgets.h"

#include "tests/support/FakeDialogs.h"
#include "tests/support/FakePeer.h"
#include "common/ui/ErrorBox.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedDevice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using quvflash::UpdaterWindow;
using quvflashtest::firmwareBytes;
using quvflashtest::writeFile;
using quvtest::FakeDialogs;
using quvtest::FakePeer;
using quvtest::Received;

namespace {

// Short enough to wait for, in the tests that watch the gate close; the others use the
// long one, so that a slow machine never closes the gate in the middle of an exchange.
constexpr int kInterval = 300;
constexpr int kLongInterval = 3000;
const QString kTitle = QStringLiteral("Update-Tool f. Terrava");
const QString kSuccess = QStringLiteral("Update erfolgreich");
const QString kFailure = QStringLiteral("Update fehlgeschlagen");
const QString kInvalid = QStringLiteral("Ungültige Firmwaredatei");
const QByteArray kReady("UPD_UPLOAD_READY");
const QByteArray kAck("UPD_UPLOAD_ACK");

devicelink::LinkSettings linkTo(const FakePeer &peer, quint16 localPort = 0)
{
    return devicelink::LinkSettings{localPort, peer.port(), QHostAddress(QHostAddress::LocalHost)};
}

class UpdaterWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeDialogs dialogs;
    FakePeer peer;
    std::unique_ptr<UpdaterWindow> form;
    Received startupSearch;

    void SetUp() override
    {
        quv::setApplicationTitle(kTitle);
        form = std::make_unique<UpdaterWindow>(dialogs, linkTo(peer));
        // The updater's gate closes four seconds after the last datagram.
        ASSERT_EQ(form->gate().interval(), 4000);
        form->gate().setInterval(kLongInterval);
        ASSERT_NE(form->localPort(), 0);
        ASSERT_TRUE(peer.waitFor(startupSearch));
    }

    void send(FakePeer &from, const QByteArray &datagram) { from.sendTo(datagram, form->localPort()); }

    // Lists one device per address byte d (127.0.0.d) and selects the first line.
    void listDevices(std::initializer_list<quint8> hosts)
    {
        for (const quint8 d : hosts)
            send(peer, quvtest::searchResponse("UPD_SEARCH_RESPONSE", 127, 0, 0, d, "Quv4", "Box"));
        ASSERT_TRUE(quvtest::pumpUntil([&] { return quvtest::child<QListWidget>(*form, "deviceList")->count() == int(hosts.size()); }));
        quvtest::child<QListWidget>(*form, "deviceList")->setCurrentRow(0);
    }

    // Shortens the gate and waits until it has closed.
    bool searchEnded()
    {
        form->gate().setInterval(kInterval);
        return quvtest::pumpUntil([&] { return !form->gate().isRunning(); }, 10 * kInterval);
    }

    void openFile(const QString &path)
    {
        dialogs.openNames.push_back(path);
        quvtest::child<QPushButton>(*form, "fileButton")->click();
    }

    void openFirmware(qint64 payload, const QString &name = QStringLiteral("fw.fir"))
    {
        openFile(writeFile(dir, name, firmwareBytes(payload)));
    }

    QByteArray next(FakePeer &at)
    {
        Received r;
        EXPECT_TRUE(at.waitFor(r)) << "nothing sent";
        return r.data;
    }
    QByteArray next() { return next(peer); }

    // Update, then the ready reply; returns block 1.
    QByteArray startTransfer()
    {
        quvtest::child<QPushButton>(*form, "updateButton")->click();
        EXPECT_EQ(next(), QByteArray("UPD_PREPAR"));
        send(peer, kReady);
        return next();
    }

    QString gauge() const { return quvtest::child<quvflash::PercentGauge>(*form, "progressGauge")->text(); }
};

TEST_F(UpdaterWindowTest, WindowHasItsControlsInPlace)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quv4 - Updater"));
    const struct {
        const char *name;
        QRect geometry;
        const char *caption;
    } controls[] = {
        {"fileButton", {7, 7, 60, 20}, "File"},
        {"deviceList", {72, 7, 377, 78}, nullptr},
        {"searchButton", {7, 33, 60, 20}, "Search"},
        {"updateButton", {7, 59, 60, 20}, "Update"},
        {"progressGauge", {7, 91, 442, 16}, nullptr},
    };
    for (const auto &c : controls) {
        auto *w = form->findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
        if (c.caption) {
            EXPECT_EQ(static_cast<QPushButton *>(w)->text(), QLatin1String(c.caption)) << c.name;
        }
    }
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled());
    EXPECT_EQ(quvtest::child<quvflash::PercentGauge>(*form, "progressGauge")->value(), 0);
    EXPECT_EQ(quvtest::child<quvflash::PercentGauge>(*form, "progressGauge")->maximum(), 100);

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(form->frameGeometry().size(), QSize(469, 143));
    EXPECT_EQ(form->frameGeometry().center(), form->screen()->availableGeometry().center());

    // Tab order, with Update enabled so that it takes the focus too.
    quvtest::child<QPushButton>(*form, "updateButton")->setEnabled(true);
    quvtest::child<QPushButton>(*form, "fileButton")->setFocus();
    for (QWidget *expected : {static_cast<QWidget *>(quvtest::child<QListWidget>(*form, "deviceList")), static_cast<QWidget *>(quvtest::child<QPushButton>(*form, "searchButton")),
                              static_cast<QWidget *>(quvtest::child<QPushButton>(*form, "updateButton")), static_cast<QWidget *>(quvtest::child<QPushButton>(*form, "fileButton"))}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
}

TEST_F(UpdaterWindowTest, StartupSearchBroadcastsAndListsEveryResponse)
{
    EXPECT_EQ(startupSearch.data, QByteArray("UPD_SEARCH_REQUEST"));
    send(peer, quvtest::searchResponse("UPD_SEARCH_RESPONSE", 192, 168, 1, 250, "Quv4", "Halle 2"));
    send(peer, quvtest::searchResponse("UPD_SEARCH_RESPONSE", 10, 0, 0, 7, "", "Keller"));
    send(peer, quvtest::searchResponse("UPD_SEARCH_RESPONSE", 10, 0, 0, 7, "", "Keller"));
    ASSERT_TRUE(quvtest::pumpUntil([&] { return quvtest::child<QListWidget>(*form, "deviceList")->count() == 3; }));
    EXPECT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->item(0)->text(), QStringLiteral("192.168.001.250Quv4 Halle 2"));
    EXPECT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->item(1)->text(), QStringLiteral("010.000.000.007 Keller"));
    EXPECT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->item(2)->text(), QStringLiteral("010.000.000.007 Keller"));
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled());

    // The search ends silently; a late answer is not listed.
    ASSERT_TRUE(searchEnded());
    send(peer, quvtest::searchResponse("UPD_SEARCH_RESPONSE", 10, 0, 0, 8, "late", ""));
    quvtest::pumpFor(100);
    EXPECT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->count(), 3);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(UpdaterWindowTest, UpdateNeedsSelectedLineAndLoadedFirmware)
{
    listDevices({1, 2});
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled()) << "line selected, no firmware";
    openFirmware(1024);
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled()) << "firmware opened with a line selected";

    quvtest::child<QPushButton>(*form, "searchButton")->click();
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled()) << "search";
    EXPECT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->count(), 0);
    EXPECT_TRUE(form->firmware().isLoaded());
    EXPECT_EQ(next(), QByteArray("UPD_SEARCH_REQUEST"));
    listDevices({1, 2});
    quvtest::child<QListWidget>(*form, "deviceList")->clearSelection();
    quvtest::child<QListWidget>(*form, "deviceList")->setCurrentItem(nullptr);
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled());
    // A click on a line, as the user makes it.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect second = quvtest::child<QListWidget>(*form, "deviceList")->visualItemRect(quvtest::child<QListWidget>(*form, "deviceList")->item(1));
    QTest::mouseClick(quvtest::child<QListWidget>(*form, "deviceList")->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled()) << "line clicked";

    openFirmware(100, QStringLiteral("bad.fir"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ZelmQuvUpdater - bad.fir"));
    EXPECT_FALSE(form->firmware().isLoaded());
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled()) << "rejected file";
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, FakeDialogs::Box::Error);
    EXPECT_EQ(dialogs.boxes[0].caption, kTitle);
    EXPECT_EQ(dialogs.boxes[0].text, kInvalid);

    // Valid firmware without a selected line, then a line chosen by keyboard.
    quvtest::child<QPushButton>(*form, "searchButton")->click();
    next();
    listDevices({3});
    quvtest::child<QListWidget>(*form, "deviceList")->clearSelection();
    quvtest::child<QListWidget>(*form, "deviceList")->setCurrentItem(nullptr);
    openFirmware(1024);
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled()) << "no line selected";
    quvtest::child<QListWidget>(*form, "deviceList")->setFocus();
    QTest::keyClick(quvtest::child<QListWidget>(*form, "deviceList"), Qt::Key_Down);
    ASSERT_EQ(quvtest::child<QListWidget>(*form, "deviceList")->selectedItems().size(), 1);
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled()) << "line selected by keyboard";
}

TEST_F(UpdaterWindowTest, OpeningSetsCaptionAndCancelChangesNothing)
{
    listDevices({1});
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub/dir")));
    openFile(writeFile(dir, QStringLiteral("sub/dir/update.fir"), firmwareBytes(2048)));
    ASSERT_EQ(dialogs.fileSpecs.size(), 1u);
    EXPECT_EQ(dialogs.fileSpecs[0].filter, QStringLiteral("Firmware (*.fir)"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ZelmQuvUpdater - update.fir"));
    ASSERT_TRUE(form->firmware().isLoaded());
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled());

    quvtest::child<QPushButton>(*form, "fileButton")->click(); // cancelled
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ZelmQuvUpdater - update.fir"));
    EXPECT_EQ(form->firmware().blockCount(), 2);
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled());
    EXPECT_TRUE(dialogs.boxes.empty());

    openFile(dir.filePath(QStringLiteral("missing.fir")));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, kTitle);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("kann nicht geöffnet werden.")));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ZelmQuvUpdater - missing.fir"));
    EXPECT_EQ(form->firmware().blockCount(), 2);
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled());
}

TEST_F(UpdaterWindowTest, PortTakenShowsErrorAndEachSendRetries)
{
    auto blocker = std::make_unique<QUdpSocket>();
    ASSERT_TRUE(blocker->bind(QHostAddress(QHostAddress::AnyIPv4), 0, QUdpSocket::DontShareAddress));
    const quint16 taken = blocker->localPort();
    FakeDialogs otherDialogs;
    FakePeer otherPeer;
    UpdaterWindow second(otherDialogs, linkTo(otherPeer, taken));
    const QString text = QStringLiteral("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt.");
    ASSERT_EQ(otherDialogs.boxes.size(), 1u);
    EXPECT_EQ(otherDialogs.boxes[0].kind, FakeDialogs::Box::Error);
    EXPECT_EQ(otherDialogs.boxes[0].caption, kTitle);
    EXPECT_EQ(otherDialogs.boxes[0].text, text);
    EXPECT_FALSE(second.gate().isRunning()) << "no start-up search";
    EXPECT_TRUE(otherPeer.quietFor(100));

    quvtest::child<QPushButton>(second, "searchButton")->click();
    ASSERT_EQ(otherDialogs.boxes.size(), 2u);
    EXPECT_EQ(otherDialogs.boxes[1].text, text);

    blocker.reset();
    quvtest::child<QPushButton>(second, "searchButton")->click();
    EXPECT_EQ(otherDialogs.boxes.size(), 2u);
    EXPECT_EQ(next(otherPeer), QByteArray("UPD_SEARCH_REQUEST"));
    EXPECT_EQ(second.localPort(), taken);
}

// One block; the success box is held open longer than the interval, as a user might.
TEST_F(UpdaterWindowTest, OneBlockTransferSucceedsAndNoFailureFollows)
{
    listDevices({1});
    openFirmware(1024);
    ASSERT_TRUE(searchEnded());
    bool awaitingWhileOpen = true;
    dialogs.whileBoxOpen = [&](const FakeDialogs::Box &box) {
        if (box.kind == FakeDialogs::Box::Information) {
            awaitingWhileOpen = form->gate().awaitingReply();
            quvtest::pumpFor(3 * kInterval);
        }
    };
    for (int round = 1; round <= 2; ++round) {
        const QByteArray block = startTransfer();
        ASSERT_EQ(block.size(), 1041);
        EXPECT_EQ(block[11], 1);
        EXPECT_EQ(block[12], 1);
        EXPECT_EQ(gauge(), round == 1 ? QStringLiteral("0%") : QStringLiteral("100%"));
        send(peer, kAck);
        EXPECT_EQ(next(), QByteArray("UPD_START"));
        ASSERT_TRUE(quvtest::pumpUntil([&] { return dialogs.boxes.size() == size_t(round); }));
        EXPECT_EQ(dialogs.boxes.back().kind, FakeDialogs::Box::Information);
        EXPECT_EQ(dialogs.boxes.back().caption, kTitle);
        EXPECT_EQ(dialogs.boxes.back().text, kSuccess);
        EXPECT_FALSE(awaitingWhileOpen);
        EXPECT_EQ(gauge(), QStringLiteral("100%"));
        quvtest::pumpFor(3 * kInterval);
        EXPECT_TRUE(std::none_of(dialogs.boxes.begin(), dialogs.boxes.end(),
                                 [](const FakeDialogs::Box &b) { return b.kind == FakeDialogs::Box::Error; }))
            << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled());
    }
    EXPECT_TRUE(peer.quietFor(50));
}

TEST_F(UpdaterWindowTest, ThreeBlocksMoveTheGaugeInWholePercent)
{
    listDevices({1});
    openFirmware(3 * 1024);
    QByteArray block = startTransfer();
    const char *expected[] = {"0%", "33%", "66%"};
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(block.size(), 1041);
        EXPECT_EQ(block[11], char(n));
        EXPECT_EQ(block[12], 3);
        // The gauge takes an acknowledgement within its redraw hold, never one ahead.
        EXPECT_TRUE(quvtest::pumpUntil([&] { return gauge() == QLatin1String(expected[n - 1]); }, 1000))
            << "before acknowledgement " << n << ": " << gauge().toStdString();
        EXPECT_TRUE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled());
        send(peer, kAck);
        block = next();
    }
    EXPECT_EQ(block, QByteArray("UPD_START"));
    ASSERT_TRUE(quvtest::pumpUntil([&] { return dialogs.count(FakeDialogs::Box::Information, kSuccess) == 1; }));
    EXPECT_EQ(gauge(), QStringLiteral("100%"));

    // A shorter firmware next: the gauge position drops to the new maximum, not to nothing.
    openFirmware(1024, QStringLiteral("one.fir"));
    startTransfer();
    EXPECT_EQ(quvtest::child<quvflash::PercentGauge>(*form, "progressGauge")->maximum(), 1);
    EXPECT_EQ(quvtest::child<quvflash::PercentGauge>(*form, "progressGauge")->value(), 1);
    EXPECT_EQ(gauge(), QStringLiteral("100%"));
}

// A device that never answers the update gives one failure box and nothing is sent
// again, whether the search's gate had closed when Update was pressed or was still open.
struct NeverAnswersCase {
    const char *name;
    bool searchGateClosed;
    friend void PrintTo(const NeverAnswersCase &c, std::ostream *os) { *os << c.name; }
};

class DeviceThatNeverAnswers : public UpdaterWindowTest, public ::testing::WithParamInterface<NeverAnswersCase> {};

TEST_P(DeviceThatNeverAnswers, GivesOneFailure)
{
    listDevices({1});
    openFirmware(2048);
    if (GetParam().searchGateClosed)
        ASSERT_TRUE(searchEnded());
    else
        ASSERT_TRUE(form->gate().awaitingReply()); // the search's gate is still open
    quvtest::child<QPushButton>(*form, "updateButton")->click();
    EXPECT_EQ(next(), QByteArray("UPD_PREPAR"));
    EXPECT_TRUE(dialogs.boxes.empty());
    ASSERT_TRUE(quvtest::pumpUntil([&] { return !dialogs.boxes.empty(); }, 10 * kInterval));
    quvtest::pumpFor(3 * kInterval);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, FakeDialogs::Box::Error);
    EXPECT_EQ(dialogs.boxes[0].caption, kTitle);
    // The reason on the second line; a unit that never answered is told what to check.
    EXPECT_EQ(dialogs.boxes[0].text,
              kFailure + QStringLiteral("\nKeine Antwort auf die Update-Anfrage innerhalb %1 ms.\n\n"
                                        "Abhilfe: prüfen, ob das Gerät Strom hat und sein Netzwerkkabel steckt und ob "
                                        "eine Firewall das Programm blockiert, dann erneut versuchen.")
                             .arg(GetParam().searchGateClosed ? kInterval : kLongInterval))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_FALSE(form->gate().awaitingReply());
    EXPECT_TRUE(form->firmware().isLoaded());
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled());
    EXPECT_TRUE(peer.quietFor(50)) << "nothing retried";
}

INSTANTIATE_TEST_SUITE_P(UpdaterWindowTest, DeviceThatNeverAnswers,
                         ::testing::Values(NeverAnswersCase{"SearchGateClosed", true},
                                           NeverAnswersCase{"SearchGateStillOpen", false}),
                         [](const ::testing::TestParamInfo<NeverAnswersCase> &info) { return std::string(info.param.name); });

TEST_F(UpdaterWindowTest, RepliesFollowTheSelectedLineOnly)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    FakePeer other(QHostAddress(QStringLiteral("127.0.0.2")), peer.port());
    listDevices({1, 2});
    openFirmware(3 * 1024);
    EXPECT_EQ(startTransfer()[11], 1);

    send(other, kAck); // not the selected device
    EXPECT_TRUE(peer.quietFor(100));
    EXPECT_TRUE(other.quietFor(0));
    EXPECT_EQ(gauge(), QStringLiteral("0%"));

    quvtest::child<QListWidget>(*form, "deviceList")->setCurrentRow(1);
    send(peer, kAck); // no longer the selected device
    EXPECT_TRUE(peer.quietFor(100));
    send(other, kAck);
    const QByteArray block = next(other);
    ASSERT_EQ(block.size(), 1041);
    EXPECT_EQ(block[11], 2);
    EXPECT_TRUE(quvtest::pumpUntil([&] { return gauge() == QStringLiteral("33%"); }, 1000)) << gauge().toStdString();
    EXPECT_TRUE(peer.quietFor(0));
}

// The header of a finished transfer has its number equal to its count: an
// acknowledgement that belongs to no block must not take that for completion.
TEST_F(UpdaterWindowTest, AcknowledgementBeforeReadyReplyDoesNothing)
{
    listDevices({1});
    openFirmware(1024);
    quvtest::child<QPushButton>(*form, "searchButton")->click();
    next();
    listDevices({1});
    send(peer, kAck);
    EXPECT_TRUE(peer.quietFor(150)) << "during a search, before any transfer";
    EXPECT_TRUE(form->gate().awaitingReply());

    startTransfer();
    send(peer, kAck);
    EXPECT_EQ(next(), QByteArray("UPD_START"));
    ASSERT_TRUE(quvtest::pumpUntil([&] { return dialogs.boxes.size() == 1; }));

    quvtest::child<QPushButton>(*form, "updateButton")->click();
    EXPECT_EQ(next(), QByteArray("UPD_PREPAR"));
    send(peer, kAck);
    EXPECT_TRUE(peer.quietFor(150)) << "after UPD_PREPAR, before the ready reply";
    EXPECT_TRUE(form->gate().awaitingReply());
    EXPECT_EQ(dialogs.count(FakeDialogs::Box::Information, kSuccess), 1);
}

// Opening a file releases the firmware a transfer reads: the transfer is abandoned and
// its stall is reported once the gate closes.
TEST_F(UpdaterWindowTest, OpeningAnotherFileAbandonsTheTransfer)
{
    listDevices({1});
    for (const qint64 newPayload : {qint64(2048), qint64(100)}) {
        dialogs.boxes.clear();
        openFirmware(3 * 1024);
        ASSERT_TRUE(searchEnded());
        EXPECT_EQ(startTransfer()[11], 1);
        openFirmware(newPayload, QStringLiteral("other.fir"));
        send(peer, kAck);
        EXPECT_TRUE(peer.quietFor(100)) << newPayload;
        const QString failure = kFailure + QStringLiteral("\nKeine Bestätigung für Block 1 von 3 innerhalb 300 ms.");
        ASSERT_TRUE(quvtest::pumpUntil([&] { return dialogs.count(FakeDialogs::Box::Error, failure) == 1; },
                                       10 * kInterval))
            << newPayload << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dialogs.count(FakeDialogs::Box::Information, kSuccess), 0);
    }
}

} // namespace

// Several lines selected: each unit is updated by the batch runner on the window's own
// port. The units stand in on 127.0.0.N, all on the port the window sends to.
class UpdaterWindowBatchTest : public UpdaterWindowTest {
protected:
    struct Unit {
        std::unique_ptr<quvtest::ScriptedDevice> device;
        bool answers = true;
        int blocks = 0; // blocks received
        std::function<void(Unit &)> onBlock;
    };
    std::vector<std::unique_ptr<Unit>> units;

    QListWidget *list() const { return quvtest::child<QListWidget>(*form, "deviceList"); }

    // A unit per host byte, listed with the second text "V1.00"; hosts repeated in
    // doubled are listed twice (two units answering under one address).
    void listUnits(std::initializer_list<quint8> hosts, std::initializer_list<quint8> doubled = {})
    {
        for (const quint8 d : hosts) {
            auto unit = std::make_unique<Unit>();
            unit->device = std::make_unique<quvtest::ScriptedDevice>(
                QHostAddress(QStringLiteral("127.0.0.%1").arg(d)), peer.port());
            Unit *u = unit.get();
            unit->device->script = [u](const QByteArray &datagram, quvtest::ScriptedDevice &device) {
                if (!u->answers)
                    return;
                if (datagram == "UPD_PREPAR") {
                    device.reply(kReady);
                } else if (datagram.size() == 1041 && datagram.startsWith("UPD_UPLOAD")) {
                    ++u->blocks;
                    if (u->onBlock)
                        u->onBlock(*u);
                    device.reply(kAck);
                }
            };
            units.push_back(std::move(unit));
            send(peer, quvtest::searchResponse("UPD_SEARCH_RESPONSE", 127, 0, 0, d, "Quv4", "V1.00"));
        }
        for (const quint8 d : doubled)
            send(peer, quvtest::searchResponse("UPD_SEARCH_RESPONSE", 127, 0, 0, d, "Quv4 zwei", "V1.00"));
        const int lines = int(hosts.size() + doubled.size());
        ASSERT_TRUE(quvtest::pumpUntil([&] { return list()->count() == lines; }));
        ASSERT_TRUE(searchEnded());
        // The batch's gates: short, so that a silent unit fails within the test.
        form->gate().setInterval(kInterval);
    }

    void selectAll()
    {
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
    }

    std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        for (int row = 0; row < list()->count(); ++row)
            if (list()->item(row)->isSelected())
                rows.push_back(row);
        return rows;
    }

    int prepares(const Unit &unit) const
    {
        return int(std::count(unit.device->received.begin(), unit.device->received.end(), QByteArray("UPD_PREPAR")));
    }

    static QImage image(const QIcon &icon) { return icon.pixmap(16, 16).toImage(); }
    QImage styleIcon(QStyle::StandardPixmap which) const { return image(list()->style()->standardIcon(which)); }

    // Answers the search after the batch for the hosts, with their new second text.
    void answerSearch(const std::vector<std::pair<quint8, const char *>> &answers)
    {
        Received request;
        ASSERT_TRUE(peer.waitFor(request));
        ASSERT_EQ(request.data, QByteArray("UPD_SEARCH_REQUEST"));
        for (const auto &[d, text2] : answers)
            send(peer, quvtest::searchResponse("UPD_SEARCH_RESPONSE", 127, 0, 0, d, "Quv4", text2));
        ASSERT_TRUE(quvtest::pumpUntil([&] { return list()->count() == int(answers.size()); }));
    }
};

TEST_F(UpdaterWindowBatchTest, UpdatesEachSelectedUnitShowsStatesAndLeavesTheFailedSelected)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    listUnits({2, 3, 4, 5});
    openFirmware(3 * 1024);
    units[2]->answers = false;
    // The fourth unit falls silent after its first block.
    units[3]->onBlock = [](Unit &u) { u.answers = u.blocks < 1; };
    units[3]->answers = true;
    const QStringList texts = [&] {
        QStringList t;
        for (int row = 0; row < list()->count(); ++row)
            t << list()->item(row)->text();
        return t;
    }();
    // While the batch runs: the first unit's second block has arrived.
    bool looked = false;
    units[0]->onBlock = [&](Unit &u) {
        if (u.blocks != 2 || looked)
            return;
        looked = true;
        // One block of three confirmed: its line says so, its text stays.
        EXPECT_TRUE(list()->item(0)->toolTip().startsWith(QStringLiteral("Update läuft: 33 %"))) << list()->item(0)->toolTip().toStdString();
        EXPECT_EQ(list()->item(0)->text(), texts[0]);
        EXPECT_NE(image(list()->item(0)->icon()), styleIcon(QStyle::SP_DialogApplyButton));
        // The gauge counts the blocks of all four units together.
        const auto *gaugeWidget = quvtest::child<quvflash::PercentGauge>(*form, "progressGauge");
        EXPECT_EQ(gaugeWidget->maximum(), 4 * 3);
        // Nothing else starts an exchange meanwhile.
        for (const char *button : {"fileButton", "searchButton", "updateButton"})
            EXPECT_FALSE(quvtest::child<QPushButton>(*form, button)->isEnabled()) << button;
    };
    selectAll();
    ASSERT_EQ(selectedRows().size(), 4u);
    quvtest::child<QPushButton>(*form, "updateButton")->click();
    EXPECT_TRUE(looked);

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, FakeDialogs::Box::Error);
    const QStringList lines = dialogs.boxes[0].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Update fehlgeschlagen: 2 von 4 Geräten"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("127.000.000.004: keine Antwort"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("127.000.000.005: keine Bestätigung"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("Block 2 von 3"))) << lines[2].toStdString();
    // Every unit was asked once; the two that answered got their three blocks.
    for (const auto &u : units)
        EXPECT_EQ(prepares(*u), 1);
    EXPECT_EQ(units[0]->blocks, 3);
    EXPECT_EQ(units[1]->blocks, 3);
    // 7 of the 12 blocks confirmed: the failed units keep the gauge short of the end.
    EXPECT_EQ(gauge(), QStringLiteral("58%"));

    // The failed lines stay selected, the others not; texts unchanged; states as icons.
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 3}));
    ASSERT_EQ(list()->count(), 4);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list()->item(row)->text(), texts[row]);
        const bool ok = row < 2;
        EXPECT_EQ(image(list()->item(row)->icon()),
                  styleIcon(ok ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxCritical));
        EXPECT_TRUE(list()->item(row)->toolTip().startsWith(ok ? kSuccess : kFailure + QStringLiteral(": keine ")))
            << list()->item(row)->toolTip().toStdString();
    }

    // The window searches again; the updated units answer with their new second text, or
    // the same one.
    answerSearch({{2, "V2.00"}, {3, "V1.00"}, {4, "V1.00"}, {5, "V1.00"}});
    form->gate().setInterval(kInterval);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return list()->item(0)->toolTip().contains(QStringLiteral("Firmware")); }, 3000));
    EXPECT_TRUE(list()->item(0)->toolTip().startsWith(QStringLiteral("Update erfolgreich\nFirmware vorher V1.00, jetzt V2.00")))
        << list()->item(0)->toolTip().toStdString();
    EXPECT_TRUE(list()->item(1)->toolTip().contains(QStringLiteral("Firmware V1.00 unverändert")))
        << list()->item(1)->toolTip().toStdString();
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 3}));
    // The states stay in view after the search: the updated lines alike, the failed ones not.
    EXPECT_FALSE(list()->item(0)->icon().isNull());
    EXPECT_EQ(image(list()->item(0)->icon()), image(list()->item(1)->icon()));
    EXPECT_EQ(image(list()->item(2)->icon()), image(list()->item(3)->icon()));
    EXPECT_NE(image(list()->item(0)->icon()), image(list()->item(2)->icon()));
    ASSERT_TRUE(searchEnded());

    // The next "Update" tries exactly the failed ones.
    units[2]->answers = true;
    units[3]->answers = true;
    units[3]->onBlock = nullptr;
    dialogs.boxes.clear();
    form->gate().setInterval(kInterval);
    quvtest::child<QPushButton>(*form, "updateButton")->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, FakeDialogs::Box::Information);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Update erfolgreich: 2 von 2 Geräten"));
    EXPECT_EQ(prepares(*units[0]), 1);
    EXPECT_EQ(prepares(*units[1]), 1);
    EXPECT_EQ(prepares(*units[2]), 2);
    EXPECT_EQ(prepares(*units[3]), 2);
    EXPECT_TRUE(selectedRows().empty());
}

TEST_F(UpdaterWindowBatchTest, AnAddressTwoUnitsAnswerUnderIsLeftOutOfTheBatch)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    listUnits({2, 3}, {3});
    openFirmware(1024);
    selectAll();
    quvtest::child<QPushButton>(*form, "updateButton")->click();
    // No question as for one line: the batch leaves the address alone and says why.
    ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("Update fehlgeschlagen: 1 von 2 Geräten\n127.000.000.003: 2 Geräte antworten unter "
                             "127.0.0.3: ein Gerät abtrennen und ihm eine eigene Adresse geben, dann erneut"));
    EXPECT_EQ(prepares(*units[0]), 1);
    EXPECT_TRUE(units[1]->device->received.empty());
    ASSERT_EQ(list()->count(), 3);
    for (int row : {1, 2}) {
        EXPECT_TRUE(list()->item(row)->toolTip().startsWith(kFailure + QStringLiteral(": 2 Geräte antworten unter")))
            << list()->item(row)->toolTip().toStdString();
        EXPECT_TRUE(list()->item(row)->isSelected());
    }
}

TEST_F(UpdaterWindowBatchTest, ClosingTheWindowCancelsTheBatchAtOnce)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    listUnits({2, 3});
    openFirmware(3 * 1024);
    form->gate().setInterval(kLongInterval);
    QElapsedTimer sinceClose;
    units[0]->onBlock = [&](Unit &) {
        if (!sinceClose.isValid()) {
            sinceClose.start();
            form->close();
        }
    };
    selectAll();
    quvtest::child<QPushButton>(*form, "updateButton")->click();
    ASSERT_TRUE(sinceClose.isValid());
    // No gate waited out, no box, and nothing sent after the close.
    EXPECT_LT(sinceClose.elapsed(), kLongInterval / 2);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    const size_t first = units[0]->device->received.size();
    const size_t second = units[1]->device->received.size();
    EXPECT_TRUE(peer.quietFor(200));
    EXPECT_EQ(units[0]->device->received.size(), first);
    EXPECT_EQ(units[1]->device->received.size(), second);
    EXPECT_EQ(units[0]->blocks, 1);
}
