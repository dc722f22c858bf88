// The firmware updater's exchanges as its core runs them: the device link (reply gate,
// selection), the search (Discovery) and the firmware transfer (UpdateSession reading a
// FirmwareFile), fed what anyone on the network may send to port 5044 and driven by the
// commands a window or quvctl gives, all chosen by the input. Datagrams go to the
// exchanges through DeviceLink::receive, as the endpoint hands them over; what the core
// sends leaves through the real endpoint to a closed loopback port, where the send guard
// records it. The harness keeps its own model of the transfer and checks every step
// against it.
//
// Input: byte 0 picks the firmware loaded first (see kFirmware); then up to 64 operations
// until the input ends:
//   0 datagram:  sender, length (16-bit, up to 8192), bytes (zero-padded to the length)
//   1 keyword:   sender, keyword index, tail length, tail bytes
//   2 gate:      AwaitingReply = bit 0 of the next byte
//   3 select:    index into kSelections; past them, the search answer of that number
//                (a loopback one; any other clears the selection)
//   4 expiry of the gate's timer
//   5 command:   0 search; 1 update; 2 load firmware (then its index)
#include "fuzz/support/ByteReader.h"
#include "fuzz/support/LinkOperations.h"
#include "fuzz/support/FuzzApp.h"
#include "fuzz/support/LoopbackOnly.h"
#include "fuzz/support/ReceiveStep.h"
#include "fuzz/targets/DatagramOracle.h"

#include "common/Error.h"
#include "devicelink/DeviceLink.h"
#include "devicelink/Discovery.h"
#include "devicelink/Keywords.h"
#include "quvflash/core/FirmwareFile.h"
#include "quvflash/core/UpdateSession.h"

#include <QFile>
#include <memory>
#include <utility>

using namespace quvfuzz;
using quvflash::FirmwareFile;

namespace {

const QByteArray kKeywords[] = {
    "UPD_SEARCH_RESPONSE", "UPD_UPLOAD_ACK", "UPD_UPLOAD_READY", "UPD_SEARCH_REQUEST", "QUV_UPLOAD_ACK",
    "QUV_UPLOAD_READY",    "UPD_UPLOAD_AC",  "",
};

// The firmware files the input may load: payload length (negative: a file that is no
// firmware, which releases the one loaded before) and the block count it must give.
struct Firmware {
    qint64 payload;
    int blocks;
};
constexpr Firmware kFirmware[] = {{-1, 0}, {1024, 1}, {3072, 3}, {1024 + 600, 2}, {255 * 1024, 255}, {-2, 0}};
constexpr int kFirmwareCount = int(sizeof kFirmware / sizeof kFirmware[0]);

// The ready replies one update takes: the first and three restarts. The next one fails the
// update, and the session takes no further ready reply until the next update command.
constexpr int kReadyRepliesTaken = 4;

struct Told {
    int found = 0;
    int started = 0;
    int startedCount = 0;
    int acknowledged = 0;
    int acknowledgedBlock = 0;
    int succeeded = 0;
    int failed = 0;
    int handled = 0;
    int closed = 0;
    QStringList errors;
};

// What the transfer must be doing, by the harness's own reading of the rules.
struct Model {
    int loaded = 0;         // index into kFirmware of the firmware loaded; 0 for none
    bool underWay = false;
    int block = 0;          // the block the next acknowledgement confirms
    bool quiet = false;
    int readyReplies = 0;   // ready replies taken since the last update command
    bool gaveUp = false;    // one too many came since the last update command
    bool readyCame = false; // a ready reply came since then, taken or not
    int acknowledgements = 0; // acknowledgements taken with firmware loaded since then
    int blocksSent = 0;       // block packets sent since then
};

// The firmware the index gives: its own index for a firmware file, 0 (none) for one that
// is not.
int effective(int index)
{
    return kFirmware[index].payload > 0 ? index : 0;
}

struct Harness {
    std::unique_ptr<devicelink::DeviceLink> link;
    std::unique_ptr<devicelink::Discovery> discovery;
    FirmwareFile firmware;
    std::unique_ptr<quvflash::UpdateSession> session;
    quint16 devicePort = 0;
    QString files[kFirmwareCount];
    QByteArray contents[kFirmwareCount];
    // Every file loaded once, by FirmwareFile::load, at the start. Loading the 255-block file
    // takes about 2 ms under the sanitizers, a hundred inputs' time; so a load during an input
    // swaps the loaded file into the session's FirmwareFile (the same object, as after a
    // load), and what it held goes to the pool. pooled[i] is the firmware pool[i] holds.
    FirmwareFile pool[kFirmwareCount];
    int pooled[kFirmwareCount] = {};
    Told told;
    Model model;
    Peer selected = kSelections[0];
    std::vector<quint32> answers;
};
Harness *h = nullptr;

QByteArray firmwareBytes(qint64 payload)
{
    if (payload < 0)
        return QByteArray("not a firmware file at all").repeated(int(-payload));
    QByteArray b("\x04\x17\0\0\x04\x03\x02\x01\xAA\xBB\xCC\xDD", 12);
    for (qint64 i = 0; i < payload; ++i)
        b.append(char((i * 7 + i / 1024) & 0xFF));
    return b;
}

int blockCount()
{
    return kFirmware[h->model.loaded].blocks;
}

// The session's state agrees with the model.
void checkState(const char *after)
{
    const quvflash::UpdateSession &s = *h->session;
    FUZZ_CHECK(s.isUnderWay() == h->model.underWay && s.quietTimeout() == h->model.quiet,
               "after %s: under way %d (model %d), quiet %d (model %d)", after, s.isUnderWay(), h->model.underWay,
               s.quietTimeout(), h->model.quiet);
    if (h->model.underWay)
        FUZZ_CHECK(s.acknowledgedBlock() == h->model.block && s.blockCount() == blockCount(),
                   "after %s: block %d of %d, model %d of %d", after, s.acknowledgedBlock(), s.blockCount(),
                   h->model.block, blockCount());
}

// A block packet: "UPD_UPLOAD", a zero byte, number, count, the length 1024 as 32-bit
// little-endian, then the file's bytes of that block, 0xFF past the file's end.
void checkBlock(const SentDatagram &d, int number)
{
    const QByteArray &file = h->contents[h->model.loaded];
    const int count = blockCount();
    FUZZ_CHECK(sentTo(d, h->selected, h->devicePort), "block sent to %08x:%u", d.ipv4, d.port);
    FUZZ_CHECK(d.data.size() == 1041, "block packet of %lld bytes", qlonglong(d.data.size()));
    FUZZ_CHECK(d.data.startsWith(QByteArray("UPD_UPLOAD\0", 11)), "block packet keyword");
    FUZZ_CHECK(uchar(d.data[11]) == number && uchar(d.data[12]) == count, "block %d of %d sent, %d of %d expected",
               uchar(d.data[11]), uchar(d.data[12]), number, count);
    FUZZ_CHECK(d.data.mid(13, 4) == QByteArray("\0\x04\0\0", 4), "length field %s",
               d.data.mid(13, 4).toHex().constData());
    QByteArray payload = file.mid(12 + qint64(number - 1) * 1024, 1024);
    payload.append(QByteArray(1024 - payload.size(), '\xFF'));
    FUZZ_CHECK(d.data.mid(17) == payload, "payload of block %d differs from the file", number);
}

void datagram(const QByteArray &bytes, const Peer &sender)
{
    devicelink::DeviceLink &link = *h->link;
    Model &m = h->model;
    const bool awaiting = link.gate().awaitingReply();
    const QByteArray first = firstBytes(bytes);
    const bool search = replyCounts(awaiting, first, "UPD_SEARCH_RESPONSE", true, sender, h->selected);
    const bool ack = replyCounts(awaiting, first, "UPD_UPLOAD_ACK", false, sender, h->selected);
    const bool ready = replyCounts(awaiting, first, "UPD_UPLOAD_READY", false, sender, h->selected);
    const bool loaded = m.loaded != 0;
    // Once the update has given up, a ready reply is passed over. Otherwise, without
    // firmware a reply of the transfer has nothing to act on: its handling ends.
    const bool readyActs = ready && !m.gaveUp;
    m.readyCame = m.readyCame || ready;
    const bool mustRaise = (ack || readyActs) && !loaded;

    const size_t answersBefore = h->discovery->responses().size();
    const ReceiveStep<Told> step = receiveDatagram(link, bytes, sender.address, mustRaise, h->told);
    const Told &before = step.before;
    const bool raised = step.raised;
    const std::vector<SentDatagram> &sent = step.sent;
    const Told &now = h->told;

    FUZZ_CHECK(now.errors.size() == before.errors.size() + (raised ? 1 : 0)
                   && (!raised || now.errors.back() == QStringLiteral("Keine Firmware geladen")),
               "error handler told %lld texts", qlonglong(now.errors.size() - before.errors.size()));
    FUZZ_CHECK(now.closed == before.closed, "a datagram closed the gate");

    // Only a search response adds an answer.
    checkSearchAnswer(*h->discovery, answersBefore, before.found, now.found, search, first, sender, h->answers);

    // What the model says this datagram does.
    int ackTold = 0, startTold = 0, successTold = 0, failTold = 0;
    const int ackBlock = m.block;
    bool expectStart = false;
    int expectBlock = 0;
    bool awaitingAfter = awaiting;
    if (loaded && readyActs && ++m.readyReplies > kReadyRepliesTaken) {
        // One ready reply too many: the update fails, says why, and awaits no more replies.
        m.gaveUp = true;
        m.underWay = false;
        m.quiet = true;
        awaitingAfter = false;
        failTold = 1;
    } else if (loaded && readyActs) {
        // Also in the middle of a transfer: it starts again from block 1.
        m.underWay = true;
        m.block = 1;
        expectBlock = 1;
        startTold = 1;
    } else if (loaded && ack && m.underWay) {
        ackTold = 1;
        ++m.acknowledgements;
        if (m.block >= blockCount() && m.acknowledgements > m.blocksSent) {
            // More acknowledgements than blocks sent: the last one is no proof that the
            // unit has them all; the update fails and the start command stays unsent.
            m.underWay = false;
            m.quiet = true;
            awaitingAfter = false;
            failTold = 1;
        } else if (m.block >= blockCount()) {
            expectStart = true;
            m.underWay = false;
            m.quiet = true;
            awaitingAfter = false;
            successTold = 1;
        } else {
            expectBlock = ++m.block;
        }
    } else if (loaded && ack) {
        // Taken while no block is under way: it still counts against the blocks sent.
        ++m.acknowledgements;
    }
    if (expectBlock)
        ++m.blocksSent;

    FUZZ_CHECK(link.gate().awaitingReply() == awaitingAfter, "AwaitingReply %d, expected %d",
               link.gate().awaitingReply(), awaitingAfter);
    FUZZ_CHECK(now.started == before.started + startTold && (!startTold || now.startedCount == blockCount()),
               "transfer start told %d times, %d blocks", now.started - before.started, now.startedCount);
    FUZZ_CHECK(now.acknowledged == before.acknowledged + ackTold
                   && (!ackTold || now.acknowledgedBlock == ackBlock),
               "acknowledgement told %d times, block %d", now.acknowledged - before.acknowledged,
               now.acknowledgedBlock);
    FUZZ_CHECK(now.succeeded == before.succeeded + successTold, "success told %d times",
               now.succeeded - before.succeeded);
    FUZZ_CHECK(now.failed == before.failed + failTold
                   && (!failTold
                       || h->session->failureReason().startsWith(
                           m.gaveUp ? QStringLiteral("das Gerät meldete sich %1-mal von vorn bereit").arg(m.readyReplies)
                                    : QStringLiteral("Antwort außer der Reihe von "))),
               "a datagram failed the update %d times (model %d), the %d. ready reply, reason '%s'",
               now.failed - before.failed, failTold, m.readyReplies, qPrintable(h->session->failureReason()));
    FUZZ_CHECK(sent.size() == size_t(expectStart || expectBlock ? 1 : 0), "%zu datagrams sent, block %d, start %d",
               sent.size(), expectBlock, expectStart);
    if (expectStart)
        FUZZ_CHECK(sentTo(sent[0], h->selected, h->devicePort) && sent[0].data == "UPD_START",
                   "after the last block: %s", sent[0].data.left(24).toHex().constData());
    if (expectBlock)
        checkBlock(sent[0], expectBlock);
    checkState("a datagram");
}

void expiry()
{
    devicelink::DeviceLink &link = *h->link;
    const bool awaiting = link.gate().awaitingReply();
    const Told before = h->told;
    Q_EMIT link.gate().expired();
    // The gate closing while a transfer awaited replies is the failure, unless it is quiet.
    const bool failure = awaiting && !h->model.quiet;
    h->model.underWay = false;
    h->model.quiet = false;
    FUZZ_CHECK(!link.gate().awaitingReply() && !link.gate().isRunning(), "expiry left the gate open");
    FUZZ_CHECK(h->told.closed == before.closed + 1 && h->told.failed == before.failed + (failure ? 1 : 0),
               "expiry: failure told %d times, awaiting %d", h->told.failed - before.failed, awaiting);
    FUZZ_CHECK(h->told.succeeded == before.succeeded && takeSent().empty(), "expiry sent or succeeded");
    checkState("expiry");
}

void search()
{
    h->session->searchStarting();
    h->discovery->search();
    h->answers.clear();
    h->model.quiet = true;
    h->model.underWay = false;
    const std::vector<SentDatagram> sent = takeSent();
    FUZZ_CHECK(sent.size() == 1 && sent[0].data == "UPD_SEARCH_REQUEST" && sent[0].ipv4 == 0x7F000001
                   && sent[0].port == h->devicePort,
               "search request not broadcast");
    FUZZ_CHECK(h->discovery->responses().empty() && h->link->gate().awaitingReply() && h->link->gate().isRunning(),
               "search did not start afresh");
    checkState("search");
}

void update()
{
    bool raised = false;
    try {
        h->session->start(h->selected.address);
    } catch (const quv::Error &) {
        raised = true;
    }
    // The update counts its ready replies afresh, also where its request could not be sent.
    h->model.underWay = false;
    h->model.quiet = false;
    h->model.readyReplies = 0;
    h->model.gaveUp = false;
    h->model.readyCame = false;
    h->model.acknowledgements = 0;
    h->model.blocksSent = 0;
    const std::vector<SentDatagram> sent = takeSent();
    FUZZ_CHECK(h->link->gate().awaitingReply() && h->link->gate().isRunning(), "update did not open the gate");
    FUZZ_CHECK(raised == !h->selected.sendable && sent.size() == (raised ? 0u : 1u), "update raised %d, sent %zu",
               raised, sent.size());
    if (!raised)
        FUZZ_CHECK(sentTo(sent[0], h->selected, h->devicePort) && sent[0].data == "UPD_PREPAR", "update sent %s",
                   sent[0].data.toHex().constData());
    checkState("update");
}

// Makes the session's firmware the file of that index, as loading it does: a file that is
// no firmware leaves none loaded.
void useFirmware(int index)
{
    const int wanted = effective(index);
    if (h->model.loaded == wanted)
        return;
    for (int i = 0; i < kFirmwareCount; ++i) {
        if (h->pooled[i] == wanted) {
            std::swap(h->firmware, h->pool[i]);
            h->pooled[i] = h->model.loaded;
            h->model.loaded = wanted;
            return;
        }
    }
    FUZZ_CHECK(false, "no firmware %d in the pool", wanted);
}

// A firmware file opened as the callers do: the file replaces the one before (a file that
// is no firmware releases it); either way the exchange under way ends.
void load(int index)
{
    useFirmware(index);
    h->session->abandon();
    h->model.underWay = false;
    FUZZ_CHECK(h->firmware.isLoaded() == (kFirmware[index].payload > 0)
                   && h->firmware.blockCount() == kFirmware[index].blocks,
               "firmware %d: %d blocks", index, h->firmware.blockCount());
    checkState("loading");
}

void select(ByteReader &in)
{
    const int index = in.u8();
    if (index < kSelectionCount) {
        h->selected = kSelections[index];
        return;
    }
    const size_t answer = size_t(index - kSelectionCount);
    if (answer < h->answers.size() && isLoopbackV4(h->answers[answer]))
        h->selected = Peer{"", h->answers[answer], true, h->discovery->responses()[answer].address};
    else
        h->selected = kSelections[0];
}

void command(ByteReader &in)
{
    switch (in.u8() % 3) {
    case 0:
        search();
        break;
    case 1:
        update();
        break;
    default:
        load(in.u8() % kFirmwareCount);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureApplication();
    preparePeers();
    h = new Harness;
    for (int i = 0; i < kFirmwareCount; ++i) {
        h->contents[i] = firmwareBytes(kFirmware[i].payload);
        h->files[i] = scratchDir() + QStringLiteral("/fw%1.fir").arg(i);
        QFile file(h->files[i]);
        if (!file.open(QIODevice::WriteOnly) || file.write(h->contents[i]) != h->contents[i].size())
            std::abort();
    }
    for (int i = 0; i < kFirmwareCount; ++i) {
        const FirmwareFile::LoadResult result = h->pool[i].load(h->files[i]);
        const bool firmware = kFirmware[i].payload > 0;
        h->pooled[i] = effective(i);
        FUZZ_CHECK(result.kind == (firmware ? FirmwareFile::LoadResult::Loaded : FirmwareFile::LoadResult::Rejected)
                       && h->pool[i].isLoaded() == firmware && h->pool[i].blockCount() == kFirmware[i].blocks,
                   "firmware %d: result %d, %d blocks", i, int(result.kind), h->pool[i].blockCount());
    }
    const devicelink::LinkSettings settings = loopbackLink();
    h->devicePort = settings.devicePort;
    h->link = std::make_unique<devicelink::DeviceLink>(devicelink::kUpdateGateMs, settings);
    h->discovery = std::make_unique<devicelink::Discovery>(*h->link, devicelink::Discovery::For::Update);
    h->session = std::make_unique<quvflash::UpdateSession>(*h->link, h->firmware);
    h->link->setSelection([] { return h->selected.address; });
    h->link->setReplyErrorHandler([](const QString &text) { h->told.errors << text; });
    Told &t = h->told;
    QObject::connect(h->discovery.get(), &devicelink::Discovery::found, [&t] { ++t.found; });
    QObject::connect(h->session.get(), &quvflash::UpdateSession::transferStarted, [&t](int count) {
        ++t.started;
        t.startedCount = count;
    });
    QObject::connect(h->session.get(), &quvflash::UpdateSession::blockAcknowledged, [&t](int block) {
        ++t.acknowledged;
        t.acknowledgedBlock = block;
    });
    QObject::connect(h->session.get(), &quvflash::UpdateSession::succeeded, [&t] { ++t.succeeded; });
    QObject::connect(h->session.get(), &quvflash::UpdateSession::failed, [&t] { ++t.failed; });
    QObject::connect(h->link.get(), &devicelink::DeviceLink::datagramHandled, [&t] { ++t.handled; });
    QObject::connect(h->link.get(), &devicelink::DeviceLink::gateClosed, [&t] { ++t.closed; });
    h->link->open();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every input starts from the same state: no answers, the gate closed, no transfer
    // under way and no quiet timeout (as after a search whose time has passed), no ready
    // reply taken since the last update command, nothing selected, the chosen firmware
    // loaded. Only what the last input changed is reset. The ready replies are counted
    // by the session until the next update command, across searches and expiries, and
    // libFuzzer runs some inputs twice (to look for leaks): so a count left over would make
    // an input's outcome depend on the inputs run before it. After any ready reply, an
    // update to 127.0.0.1 (the closed port) clears it.
    if (h->model.readyCame) {
        h->selected = kSelections[1];
        update();
    }
    if (!h->discovery->responses().empty() || h->link->gate().awaitingReply() || h->link->gate().isRunning()
        || h->session->quietTimeout() || h->session->isUnderWay()) {
        search();
        expiry();
    }
    h->answers.clear();
    h->selected = kSelections[0];
    h->told.errors.clear();
    ByteReader in(data, size);
    useFirmware(in.u8() % kFirmwareCount);

    runLinkOperations(in, h->link->gate(), {[](ByteReader &r) { inputDatagram(r, false, kKeywords, datagram); },
                                        [](ByteReader &r) { inputDatagram(r, true, kKeywords, datagram); },
                                        [](ByteReader &r) { select(r); }, expiry, command});
    takeSent();
    settle();
    return 0;
}
