// Fault cases of the configuration window and the updater, each against devices of
// quvsim that misbehave in one way (CMakeLists.txt gives every device its fault). Runs
// inside the tool namespace of scripts/netns/run.sh with the windows' own defaults:
// port 5044 and the broadcast 255.255.255.255. The gate intervals are shortened so that
// each case takes seconds; they stay long enough for a loaded machine, where a reply
// may take some hundred milliseconds.
#include "tests/quvflash/FirmwareFiles.h"
#include "tests/support/Widgets.h"

#include "tests/support/FakeDialogs.h"
#include "tests/support/Pump.h"
#include "tests/support/SimFiles.h"

#include "terrava/core/ConfigImage.h"
#include "common/Error.h"
#include "terrava/ui/ConfigWindow.h"
#include "quvflash/ui/UpdaterWindow.h"
#include "terrava/ui/MaskedEdit.h"
#include "quvflash/ui/PercentGauge.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kFailure = QStringLiteral("Update fehlgeschlagen");
const QString kSuccess = QStringLiteral("Update erfolgreich");
// What a message adds for a unit in this computer's network that never answered.
const QString kSilentMend = QStringLiteral("Abhilfe: prüfen, ob das Gerät Strom hat und sein Netzwerkkabel steckt und ob "
                                           "eine Firewall das Programm blockiert, dann erneut versuchen.");

// The devices of the run and what each does wrong.
const QString kClean = QStringLiteral("192.168.1.250");
const QString kLostReady = QStringLiteral("192.168.1.251");        // first UPD_UPLOAD_READY dropped
const QString kLostAck = QStringLiteral("192.168.1.252");          // second UPD_UPLOAD_ACK dropped
const QString kDuplicateAck = QStringLiteral("192.168.1.253");     // first UPD_UPLOAD_ACK twice, second late
const QString kOtherSender = QStringLiteral("192.168.1.254");      // ready and download replies late, from .99
const QString kOversizeDownload = QStringLiteral("192.168.1.249"); // download reply of 9000 bytes
const QString kOversizeSearch = QStringLiteral("192.168.1.248");   // search responses of 9000 bytes
const QString kTruncated100 = QStringLiteral("192.168.1.247");     // download reply cut to 100 bytes
const QString kTruncated10 = QStringLiteral("192.168.1.246");      // download reply cut to 10 bytes, late
const QString kLostUploadReady = QStringLiteral("192.168.1.245");  // first QUV_UPLOAD_READY dropped
const QString kLargestSearch = QStringLiteral("192.168.1.244");    // search response of 8192 bytes

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

using quvtest::readFile;
const auto stateFile = quvtest::simStateFile;
const auto deviceState = quvtest::simDeviceState;

// One entry of quvsim's log: direction "in" or "out", a keyword, an outcome and what the
// device made of it (the block a firmware packet carried, the faults of a reply).
struct Event {
    QString direction;
    QString keyword;
    QString outcome;
    QString detail;
};

// The entries of one device, in the order the device saw them.
std::vector<Event> events(const QString &device)
{
    std::vector<Event> out;
    for (const QJsonObject &o : quvtest::simLog()) {
        if (o.value(QStringLiteral("device")).toString() != device)
            continue;
        out.push_back({o.value(QStringLiteral("direction")).toString(), o.value(QStringLiteral("keyword")).toString(),
                       o.value(QStringLiteral("outcome")).toString(), o.value(QStringLiteral("detail")).toString()});
    }
    return out;
}

int logged(const QString &device, const char *direction, const char *keyword, const char *outcome = nullptr)
{
    int n = 0;
    for (const Event &e : events(device)) {
        if (e.direction == QLatin1String(direction) && e.keyword == QLatin1String(keyword)
            && (!outcome || e.outcome == QLatin1String(outcome)))
            ++n;
    }
    return n;
}

// The firmware exchange of a device as lines "in UPD_UPLOAD accepted: block 1 of 4" and
// "out UPD_UPLOAD_ACK sent: duplicate", searches left out.
QStringList firmwareExchange(const QString &device)
{
    QStringList out;
    for (const Event &e : events(device)) {
        if (!e.keyword.startsWith(QLatin1String("UPD_")) || e.keyword.contains(QLatin1String("SEARCH")))
            continue;
        QString line = e.direction + QLatin1Char(' ') + e.keyword + QLatin1Char(' ') + e.outcome;
        if (!e.detail.isEmpty())
            line += QStringLiteral(": ") + e.detail;
        out << line;
    }
    return out;
}

QString threeDigits(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    QStringList padded;
    for (const QString &p : parts)
        padded << QStringLiteral("%1").arg(p.toInt(), 3, 10, QLatin1Char('0'));
    return padded.join(QLatin1Char('.'));
}

// Lines of a device list by their address.
QStringList listedAddresses(const QListWidget &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text().left(15);
    return out;
}

bool select(QListWidget &list, const QString &device)
{
    const int row = int(listedAddresses(list).indexOf(threeDigits(device)));
    if (row < 0)
        return false;
    list.setCurrentRow(row);
    return true;
}

// Resident memory of this process. Memory that is free but still held by the allocator
// is given back first, so that only what is in use counts.
qint64 residentKiB()
{
    malloc_trim(0);
    for (const QByteArray &line : readFile(QStringLiteral("/proc/self/status")).split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The receive queue of the window's endpoint (UDP port 5044 in this network namespace):
// the bytes waiting in it and the datagrams it has dropped for want of room; -1 where
// /proc does not tell.
struct EndpointQueue {
    qint64 bytes = -1;
    qint64 drops = -1;
};

EndpointQueue endpointQueue()
{
    EndpointQueue q;
    FILE *f = std::fopen("/proc/self/net/udp", "r");
    if (!f)
        return q;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        // sl local_address rem_address st tx_queue:rx_queue tr:when retrnsmt uid timeout inode ref pointer drops
        const QList<QByteArray> fields = QByteArray(line).simplified().split(' ');
        if (fields.size() < 13 || fields[1] != "00000000:13B4")
            continue;
        q.bytes = fields[4].split(':').value(1).toLongLong(nullptr, 16);
        q.drops = fields[12].toLongLong();
        break;
    }
    std::fclose(f);
    return q;
}

// The most room the system grants a socket's receive queue: twice the limit that a
// program may ask for (the endpoint asks for more).
qint64 receiveBufferLimit()
{
    const qint64 max = readFile(QStringLiteral("/proc/sys/net/core/rmem_max")).trimmed().toLongLong();
    return max > 0 ? 2 * max : 2 * 212992;
}

// Sends count junk datagrams to 127.0.0.1:5044 from a thread of its own: random bytes,
// reply keywords with random tails (from an address no line names), and every tenth a
// search response, which any sender may give. It sends as fast as it can, but never
// fills the endpoint's receive queue beyond a mark well below its room: no datagram is
// lost, so whatever the window makes of the flood can be counted. It gives up after
// kLongestMs.
class Flood {
public:
    static constexpr qint64 kHighWater = 1024 * 1024;
    static constexpr int kLongestMs = 30000;

    explicit Flood(int count)
    {
        m_thread = std::thread([this, count] { run(count); });
    }
    ~Flood() { wait(); }
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool done() const { return m_done; }
    int sent() const { return m_sent; }
    // The most bytes seen waiting in the endpoint's queue.
    qint64 fullestQueue() const { return m_fullest; }
    int searchResponses(const char *keyword) const
    {
        return qstrcmp(keyword, "QUV_SEARCH_RESPONSE") == 0 ? m_quvResponses : m_updResponses;
    }

private:
    void run(int count)
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kLongestMs);
        std::mt19937 random(5044);
        const char *const keywords[] = {"QUV_UPLOAD_ACK", "QUV_UPLOAD_READY", "QUV_DOWNLOAD_ACK", "UPD_UPLOAD_ACK",
                                        "UPD_UPLOAD_READY", "QUV_SEARCH_REQUEST", ""};
        const qint64 highWater = std::min(kHighWater, receiveBufferLimit() / 2);
        // A queued datagram of up to 620 bytes takes at most 2 KiB of room.
        const int checkEvery = int(std::clamp<qint64>(highWater / 4096, 10, 200));
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(5044);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; fd >= 0 && i < count && Clock::now() < deadline; ++i) {
            // Reading the queue walks the system's whole UDP table: not for every datagram.
            if (i % checkEvery == 0) {
                qint64 queued = endpointQueue().bytes;
                m_fullest = std::max<qint64>(m_fullest, queued);
                while (queued > highWater && Clock::now() < deadline) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    queued = endpointQueue().bytes;
                }
            }
            QByteArray d;
            if (i % 10 == 0)
                d = QByteArray(i % 20 == 0 ? "QUV_SEARCH_RESPONSE" : "UPD_SEARCH_RESPONSE");
            else
                d = QByteArray(keywords[random() % 7]);
            const int tail = int(random() % 600);
            for (int k = 0; k < tail; ++k)
                d.append(char(random()));
            if (::sendto(fd, d.constData(), size_t(d.size()), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to)
                != d.size())
                continue;
            ++m_sent;
            if (i % 10 == 0)
                ++(i % 20 == 0 ? m_quvResponses : m_updResponses);
        }
        if (fd >= 0)
            ::close(fd);
        m_done = true;
    }

    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_sent{0};
    std::atomic<int> m_quvResponses{0};
    std::atomic<int> m_updResponses{0};
    std::atomic<qint64> m_fullest{0};
};

// What else the window gets to do while datagrams pour in: a zero-interval timer fires
// once in every turn of the event loop, and a 10 ms timer shows the longest pause.
class Heartbeat {
public:
    Heartbeat()
    {
        QObject::connect(&m_turn, &QTimer::timeout, [this] { ++m_turns; });
        m_turn.start(0);
        m_clock.start();
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longestGapMs = std::max(m_longestGapMs, m_clock.restart());
            ++m_ticks;
        });
        m_tick.start(10);
    }
    int turns() const { return m_turns; }
    int ticks() const { return m_ticks; }
    qint64 longestGapMs() const { return std::max(m_longestGapMs, m_clock.elapsed()); }

private:
    QTimer m_turn;
    QTimer m_tick;
    QElapsedTimer m_clock;
    int m_turns = 0;
    int m_ticks = 0;
    qint64 m_longestGapMs = 0;
};

class FaultsEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(env("QUVSIM_STATE_DIR").isEmpty()) << "run this through scripts/netns/run.sh";
    }
    quvtest::FakeDialogs dialogs;
};

// ---------------------------------------------------------------------------------------
// The updater.

class UpdaterFaults : public FaultsEnvironment {
protected:
    static constexpr int kInterval = 1500;
    QTemporaryDir dir;
    std::unique_ptr<quvflash::UpdaterWindow> form;

    void SetUp() override
    {
        FaultsEnvironment::SetUp();
        open(dialogs, form);
    }

public:
    // Opens the updater (port 5044; it searches at once) and waits for its search to end.
    static void open(quvtest::FakeDialogs &dialogs, std::unique_ptr<quvflash::UpdaterWindow> &form)
    {
        form = std::make_unique<quvflash::UpdaterWindow>(dialogs);
        ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(quvtest::pumpUntil([&] { return listedAddresses(*quvtest::child<QListWidget>(*form, "deviceList")).contains(threeDigits(kClean)); },
                                       5000));
        form->gate().setInterval(kInterval);
        ASSERT_TRUE(quvtest::pumpUntil([&] { return !form->gate().isRunning(); }, 4 * kInterval));
        ASSERT_TRUE(dialogs.boxes.empty()) << "the search's timeout is silent";
    }

protected:
    QByteArray openFirmware(qint64 payload)
    {
        const QByteArray bytes = quvflashtest::firmwareBytes(payload);
        dialogs.openNames = {quvflashtest::writeFile(dir, QStringLiteral("fw.fir"), bytes)};
        quvtest::child<QPushButton>(*form, "fileButton")->click();
        EXPECT_TRUE(form->firmware().isLoaded());
        return bytes;
    }

    // Update, then wait until the transfer has ended and the gate has closed again.
    void updateAndSettle()
    {
        const size_t boxes = dialogs.boxes.size();
        ASSERT_TRUE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled());
        quvtest::child<QPushButton>(*form, "updateButton")->click();
        ASSERT_TRUE(quvtest::pumpUntil([&] { return dialogs.boxes.size() > boxes; }, 10000)) << "no result shown";
        // A second box (a failure after a success, a failure reported twice) would show now.
        ASSERT_TRUE(quvtest::pumpUntil([&] { return !form->gate().isRunning(); }, 10000));
        // With the gate closed only a late datagram could still bring a box.
        quvtest::pumpFor(500);
    }
};

// A lost ready reply and a lost acknowledgement in the middle of a transfer both end in
// one failure; the firmware stays loaded and a new Update carries it whole.
TEST_F(UpdaterFaults, LostReplyFailsOnceAndANewUpdateWorks)
{
    const struct {
        const char *what;
        QString device;
        int blocksBeforeStall;
        QString message;
    } cases[] = {
        {"lost ready reply", kLostReady, 0,
         kFailure + QStringLiteral("\nKeine Antwort auf die Update-Anfrage innerhalb 1500 ms.\n\n") + kSilentMend},
        {"lost acknowledgement of block 2", kLostAck, 2,
         kFailure + QStringLiteral("\nKeine Bestätigung für Block 2 von 3 innerhalb 1500 ms.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        const QByteArray firmware = openFirmware(3 * 1024);
        ASSERT_TRUE(select(*quvtest::child<QListWidget>(*form, "deviceList"), c.device));

        updateAndSettle();
        ASSERT_EQ(dialogs.texts(), QStringList{c.message});
        EXPECT_EQ(dialogs.boxes[0].kind, quvtest::FakeDialogs::Box::Error);
        // Nothing is sent again after the loss: the device saw only the blocks before it.
        EXPECT_EQ(logged(c.device, "in", "UPD_UPLOAD"), c.blocksBeforeStall);
        EXPECT_EQ(logged(c.device, "in", "UPD_UPLOAD", "accepted"), c.blocksBeforeStall);
        EXPECT_EQ(logged(c.device, "in", "UPD_START"), 0);
        EXPECT_TRUE(form->firmware().isLoaded());
        EXPECT_TRUE(quvtest::child<QPushButton>(*form, "updateButton")->isEnabled());
        EXPECT_EQ(deviceState(c.device).value(QStringLiteral("firmwareUpdates")).toInt(), 0);

        dialogs.boxes.clear();
        updateAndSettle();
        EXPECT_EQ(dialogs.texts(), QStringList{kSuccess});
        EXPECT_EQ(deviceState(c.device).value(QStringLiteral("firmwareUpdates")).toInt(), 1);
        EXPECT_EQ(readFile(stateFile(c.device, "firmware.bin")), firmware.mid(12));
    }
}

// Each acknowledgement moves the transfer on by one block, whatever it acknowledges, so
// a doubled one makes the updater skip ahead by one block: it sends the next two blocks
// at once and counts the transfer complete one acknowledgement early. The device holds
// back its acknowledgement of block 2 for a second, which shows it: block 3, block 4 and
// UPD_START all reach the device before that acknowledgement leaves, and when it comes
// in the gate is closed and it starts nothing.
TEST_F(UpdaterFaults, DuplicatedAcknowledgementSkipsAheadByOneBlock)
{
    const QByteArray firmware = openFirmware(4 * 1024);
    ASSERT_TRUE(select(*quvtest::child<QListWidget>(*form, "deviceList"), kDuplicateAck));
    updateAndSettle();
    EXPECT_EQ(dialogs.texts(), QStringList{kSuccess});
    EXPECT_EQ(quvtest::child<quvflash::PercentGauge>(*form, "progressGauge")->value(), 4);
    EXPECT_EQ(quvtest::child<quvflash::PercentGauge>(*form, "progressGauge")->maximum(), 4);
    const QStringList expected = {
        QStringLiteral("in UPD_PREPAR accepted"),
        QStringLiteral("out UPD_UPLOAD_READY sent"),
        QStringLiteral("in UPD_UPLOAD accepted: block 1 of 4"),
        QStringLiteral("out UPD_UPLOAD_ACK sent: duplicate"),
        QStringLiteral("out UPD_UPLOAD_ACK sent: duplicate"),
        QStringLiteral("in UPD_UPLOAD accepted: block 2 of 4"),
        QStringLiteral("in UPD_UPLOAD accepted: block 3 of 4"), // sent for the second copy
        QStringLiteral("out UPD_UPLOAD_ACK sent"),
        QStringLiteral("in UPD_UPLOAD accepted: block 4 of 4"),
        QStringLiteral("out UPD_UPLOAD_ACK sent"),              // the updater's fourth
        QStringLiteral("in UPD_START accepted: firmware of 4 blocks kept"),
        QStringLiteral("out UPD_UPLOAD_ACK sent: delay 1000ms"), // block 2's, too late
    };
    EXPECT_EQ(firmwareExchange(kDuplicateAck), expected);
    EXPECT_EQ(deviceState(kDuplicateAck).value(QStringLiteral("firmwareUpdates")).toInt(), 1);
    EXPECT_EQ(readFile(stateFile(kDuplicateAck, "firmware.bin")), firmware.mid(12));
}

// The ready reply comes from another address than the selected line's, 700 ms after the
// request: it is not taken and no block is sent, yet it restarts the timer, so the
// failure comes one interval after it and not one interval after the request.
TEST_F(UpdaterFaults, ReadyReplyFromAnotherAddressOnlyRestartsTheTimer)
{
    openFirmware(1024);
    ASSERT_TRUE(select(*quvtest::child<QListWidget>(*form, "deviceList"), kOtherSender));
    QElapsedTimer clock;
    clock.start();
    quvtest::child<QPushButton>(*form, "updateButton")->click();
    ASSERT_TRUE(quvtest::pumpUntil([&] { return !dialogs.boxes.empty(); }, 10000));
    const qint64 failedAfter = clock.elapsed();
    ASSERT_TRUE(quvtest::pumpUntil([&] { return !form->gate().isRunning(); }, 10000));
    quvtest::pumpFor(300);
    EXPECT_EQ(dialogs.texts(),
              QStringList{kFailure + QStringLiteral("\nKeine Antwort auf die Update-Anfrage innerhalb 1500 ms.\n\n") + kSilentMend});
    EXPECT_GE(failedAfter, 700 + kInterval - 100) << "the reply from another address did not restart the timer";
    EXPECT_EQ(firmwareExchange(kOtherSender),
              QStringList({QStringLiteral("in UPD_PREPAR accepted"),
                           QStringLiteral("out UPD_UPLOAD_READY sent: delay 700ms, answer-from 192.168.1.99 "
                                          "(from 192.168.1.99)")}));
    EXPECT_EQ(deviceState(kOtherSender).value(QStringLiteral("firmwareUpdates")).toInt(), 0);
}

// 10,000 junk datagrams from an address that no line names, with a transfer of 20 blocks
// started in the middle of them: the junk acknowledgements and ready replies move
// nothing, the transfer completes once and the device holds the whole firmware.
TEST_F(UpdaterFaults, FloodDuringATransferDoesNotDisturbIt)
{
    const QByteArray firmware = openFirmware(20 * 1024);
    ASSERT_TRUE(select(*quvtest::child<QListWidget>(*form, "deviceList"), kClean));
    const int linesBefore = quvtest::child<QListWidget>(*form, "deviceList")->count();
    const qint64 dropsBefore = endpointQueue().drops;
    Flood flood(10000);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return flood.sent() >= 2000; }, 10000));
    const int sentAtUpdate = flood.sent();
    updateAndSettle();
    ASSERT_TRUE(quvtest::pumpUntil([&] { return flood.done(); }, Flood::kLongestMs + 5000));
    flood.wait();
    ASSERT_TRUE(quvtest::pumpUntil([&] { return !form->gate().isRunning(); }, 4 * kInterval));
    std::printf("flood during a transfer: update at datagram %d\n", sentAtUpdate);

    ASSERT_EQ(flood.sent(), 10000);
    EXPECT_EQ(endpointQueue().drops, dropsBefore) << "datagrams were lost: the case tells nothing";
    EXPECT_EQ(dialogs.texts(), QStringList{kSuccess});
    EXPECT_EQ(logged(kClean, "in", "UPD_UPLOAD", "accepted"), 20);
    EXPECT_EQ(logged(kClean, "in", "UPD_UPLOAD", "rejected"), 0);
    EXPECT_EQ(deviceState(kClean).value(QStringLiteral("firmwareUpdates")).toInt(), 1);
    EXPECT_EQ(readFile(stateFile(kClean, "firmware.bin")), firmware.mid(12));
    // Junk search responses are listed while replies are awaited, and only the updater's:
    // some were, so the flood went on during the transfer.
    EXPECT_GT(quvtest::child<QListWidget>(*form, "deviceList")->count(), linesBefore);
    EXPECT_LE(quvtest::child<QListWidget>(*form, "deviceList")->count(), linesBefore + flood.searchResponses("UPD_SEARCH_RESPONSE"));
}

// ---------------------------------------------------------------------------------------
// The configuration window.

class TerravaFaults : public FaultsEnvironment {
protected:
    static constexpr int kInterval = 1000;
    std::unique_ptr<terrava::ConfigWindow> form;

    void SetUp() override
    {
        FaultsEnvironment::SetUp();
        open(dialogs, form);
    }

public:
    // Opens the configuration window (port 5044) and searches once.
    static void open(quvtest::FakeDialogs &dialogs, std::unique_ptr<terrava::ConfigWindow> &form)
    {
        form = std::make_unique<terrava::ConfigWindow>(dialogs);
        form->link().gate().setInterval(kInterval);
        search(*form);
    }

    static void search(terrava::ConfigWindow &form)
    {
        quvtest::child<QPushButton>(form, "searchButton")->click();
        ASSERT_TRUE(quvtest::pumpUntil([&] { return !form.link().gate().isRunning(); }, 10000));
        ASSERT_TRUE(listedAddresses(*quvtest::child<QListWidget>(form, "deviceList")).contains(threeDigits(kClean)));
    }

protected:
    void search() { search(*form); }

    // The button pressed, then the gate's close awaited; gives the milliseconds between.
    qint64 press(QPushButton *button)
    {
        EXPECT_TRUE(button->isEnabled());
        QElapsedTimer clock;
        clock.start();
        button->click();
        EXPECT_TRUE(quvtest::pumpUntil([&] { return !form->link().gate().isRunning(); }, 10 * kInterval))
            << "the gate did not close";
        return clock.elapsed();
    }

    terrava::MaskedEdit *field(const char *name) const
    {
        return form->findChild<terrava::MaskedEdit *>(QString::fromLatin1(name));
    }
};

// Download replies that must not fill the window: from another address, too large for
// the listener, too short to hold even the keyword. Each device did answer. The first
// and the last come 500 ms after the request and reach the handler: not taken, they
// still restart the timer, so the gate closes one interval after them. The large one
// never reaches the handler; were it taken, it would carry a whole image.
TEST_F(TerravaFaults, DownloadRepliesThatAreNotTakenLeaveTheWindowAsItWas)
{
    const struct {
        const char *what;
        QString device;
        bool restartsTheTimer;
    } cases[] = {
        {"reply from another address", kOtherSender, true},
        {"reply of 9000 bytes", kOversizeDownload, false},
        {"reply of 10 bytes", kTruncated10, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        ASSERT_TRUE(select(*quvtest::child<QListWidget>(*form, "deviceList"), c.device));
        quvtest::child<QLineEdit>(*form, "DeviceName")->setText(QStringLiteral("unverändert"));
        const qint64 closedAfter = press(quvtest::child<QPushButton>(*form, "downloadButton"));
        EXPECT_EQ(logged(c.device, "out", "QUV_DOWNLOAD_ACK", "sent"), 1) << "the device did answer";
        EXPECT_TRUE(form->currentImage() == terrava::ConfigImage());
        EXPECT_EQ(quvtest::child<QLineEdit>(*form, "DeviceName")->text(), QStringLiteral("unverändert"));
        // No reply was taken: the window says so, as for a unit that never answered.
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Keine Antwort von %1.\nKeine Antwort auf die Download-Anfrage "
                                                              "innerhalb 1000 ms.\n")
                                                   .arg(c.device)
                                               + kSilentMend});
        if (c.restartsTheTimer) {
            EXPECT_GE(closedAfter, 500 + kInterval - 100) << "the reply did not restart the timer";
        }
    }
}

// A download reply cut to 100 bytes fills the image with its 84 image bytes and zeros;
// the window shows that and can encode it again.
TEST_F(TerravaFaults, TruncatedDownloadReplyReadsMissingBytesAsZero)
{
    ASSERT_TRUE(select(*quvtest::child<QListWidget>(*form, "deviceList"), kTruncated100));
    press(quvtest::child<QPushButton>(*form, "downloadButton"));
    const QByteArray config = readFile(stateFile(kTruncated100, "config.bin"));
    ASSERT_EQ(config.size(), terrava::ConfigImage::kSize);
    const QByteArray expected = config.left(100 - 16) + QByteArray(terrava::ConfigImage::kSize - 84, '\0');
    EXPECT_EQ(form->currentImage().toByteArray(), expected);
    EXPECT_EQ(quvtest::child<QLineEdit>(*form, "DeviceName")->text(), QStringLiteral("4_fold_Quv"));
    EXPECT_EQ(field("Ch1Lev")->fieldText(), QStringLiteral("20")); // offset 69, before the cut
    EXPECT_EQ(field("Release")->fieldText(), QStringLiteral("0"));  // offset 217, past it
    EXPECT_EQ(field("Ch4Byt")->fieldText(), QStringLiteral("  . .   "));
    EXPECT_NO_THROW(form->imageFromFields());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A lost ready reply ends the upload silently and the device keeps its configuration;
// the next Upload carries it.
TEST_F(TerravaFaults, LostUploadReadyLeavesTheDeviceUnchangedAndTheNextUploadWorks)
{
    ASSERT_TRUE(select(*quvtest::child<QListWidget>(*form, "deviceList"), kLostUploadReady));
    field("IP_Address")->setFieldText(threeDigits(kLostUploadReady)); // no IP question
    quvtest::child<QLineEdit>(*form, "DeviceName")->setText(QStringLiteral("Probe"));
    press(quvtest::child<QPushButton>(*form, "uploadButton"));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Keine Antwort von %1.\nKeine Antwort auf die Upload-Anfrage "
                                                          "innerhalb 1000 ms.\n")
                                               .arg(kLostUploadReady)
                                           + kSilentMend});
    dialogs.boxes.clear();
    EXPECT_EQ(deviceState(kLostUploadReady).value(QStringLiteral("configurationUploads")).toInt(), 0);
    EXPECT_EQ(logged(kLostUploadReady, "in", "QUV_UPLOAD"), 0);

    press(quvtest::child<QPushButton>(*form, "uploadButton"));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(deviceState(kLostUploadReady).value(QStringLiteral("configurationUploads")).toInt(), 1);
    EXPECT_EQ(deviceState(kLostUploadReady).value(QStringLiteral("name")).toString(), QStringLiteral("Probe"));
}

// Search responses of 9000 bytes, too large for the listener, are dropped unseen by either
// window; the other devices' answers to the same search are listed, in the configuration
// window one of exactly 8192 bytes too.
class WindowFaults : public FaultsEnvironment {};

TEST_F(WindowFaults, SearchResponsesAboveTheListenerLimitAreNotListed)
{
    const struct {
        const char *window;
        const char *keyword;
        QString alsoListed;
        std::function<std::unique_ptr<QWidget>(quvtest::FakeDialogs &)> open;
    } cases[] = {
        {"configuration window", "QUV_SEARCH_RESPONSE", kLargestSearch,
         [](quvtest::FakeDialogs &d) {
             std::unique_ptr<terrava::ConfigWindow> form;
             TerravaFaults::open(d, form);
             return std::unique_ptr<QWidget>(std::move(form));
         }},
        {"updater", "UPD_SEARCH_RESPONSE", kLostReady,
         [](quvtest::FakeDialogs &d) {
             std::unique_ptr<quvflash::UpdaterWindow> form;
             UpdaterFaults::open(d, form);
             return std::unique_ptr<QWidget>(std::move(form));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        const std::unique_ptr<QWidget> form = c.open(dialogs);
        ASSERT_FALSE(HasFatalFailure());
        const QStringList listed = listedAddresses(*quvtest::child<QListWidget>(*form, "deviceList"));
        EXPECT_FALSE(listed.contains(threeDigits(kOversizeSearch)));
        EXPECT_GE(logged(kOversizeSearch, "out", c.keyword, "sent"), 1) << "the device did answer";
        EXPECT_TRUE(listed.contains(threeDigits(c.alsoListed)));
    }
}

// 10,000 junk datagrams while the search gate is open, twice: the first brings in every
// allocation and code page that handling them needs, so that the second shows what the
// window keeps of a flood. Through the flood the event loop keeps turning and a 10 ms
// timer keeps firing, every junk search response is listed (any sender may give one) and
// nothing else is, resident memory stays where it was, and a download right after works.
TEST_F(TerravaFaults, FloodKeepsTheWindowResponsiveAndMemoryBounded)
{
    const int devices = quvtest::child<QListWidget>(*form, "deviceList")->count();
    struct Outcome {
        int sent = 0;
        int listedJunk = 0;
        int junkResponses = 0;
        qint64 drops = 0;
        qint64 floodMs = 0;
        int turns = 0;
        int ticks = 0;
        qint64 longestGapMs = 0;
    };
    const auto floodDuringSearch = [&] {
        Outcome o;
        quvtest::child<QPushButton>(*form, "searchButton")->click();
        const qint64 dropsBefore = endpointQueue().drops;
        QElapsedTimer clock;
        clock.start();
        Heartbeat heartbeat;
        Flood flood(10000);
        EXPECT_TRUE(quvtest::pumpUntil([&] { return flood.done(); }, Flood::kLongestMs + 5000));
        o.floodMs = clock.elapsed();
        o.turns = heartbeat.turns();
        o.ticks = heartbeat.ticks();
        o.longestGapMs = heartbeat.longestGapMs();
        flood.wait();
        EXPECT_TRUE(quvtest::pumpUntil([&] { return !form->link().gate().isRunning(); }, 10000));
        o.sent = flood.sent();
        o.junkResponses = flood.searchResponses("QUV_SEARCH_RESPONSE");
        o.listedJunk = quvtest::child<QListWidget>(*form, "deviceList")->count() - devices;
        o.drops = endpointQueue().drops - dropsBefore;
        std::printf("flood: %d datagrams in %lld ms, %d turns of the event loop, %d ticks, longest gap %lld ms, "
                    "queue up to %lld bytes, %lld dropped\n",
                    o.sent, qint64(o.floodMs), o.turns, o.ticks, qint64(o.longestGapMs),
                    qint64(flood.fullestQueue()), qint64(o.drops));
        return o;
    };

    floodDuringSearch();
    const qint64 before = residentKiB();
    const Outcome o = floodDuringSearch();
    const qint64 grown = residentKiB() - before;
    std::printf("resident memory: %lld KiB before the second flood, grown by %lld KiB\n", qint64(before), qint64(grown));

    ASSERT_EQ(o.sent, 10000);
    EXPECT_EQ(o.drops, 0) << "datagrams were lost: the counts below tell nothing";
    EXPECT_EQ(o.listedJunk, o.junkResponses);
    // Even a window that never catches up turns its event loop between batches of 256.
    EXPECT_GE(o.turns, 20) << "the window took the flood in few long runs";
    EXPECT_GT(o.ticks, 0);
    EXPECT_LT(o.longestGapMs, 1000) << "the window stood still for a while";
    EXPECT_LT(grown, 1024) << "resident memory grew by " << grown << " KiB";
    EXPECT_TRUE(dialogs.boxes.empty());

    search();
    ASSERT_TRUE(select(*quvtest::child<QListWidget>(*form, "deviceList"), kClean));
    press(quvtest::child<QPushButton>(*form, "downloadButton"));
    EXPECT_EQ(form->currentImage().toByteArray(), readFile(stateFile(kClean, "config.bin")));
}

} // namespace
