// The configuration program's exchanges as its core runs them: the device link (reply
// gate, selection), the search (Discovery) and the upload and download handshakes
// (ConfigExchange), fed what anyone on the network may send to port 5044 and driven by
// the commands a window or quvctl gives, all chosen by the input. Datagrams go to the
// exchanges through DeviceLink::receive, as the endpoint hands them over; what the core
// sends leaves through the real endpoint to a closed loopback port, where the send guard
// records it.
//
// Input: byte 0 opens the gate (bit 0); then up to 64 operations until the input ends:
//   0 datagram:  sender, length (16-bit, up to 8192), bytes (zero-padded to the length)
//   1 keyword:   sender, keyword index, tail length, tail bytes
//   2 gate:      AwaitingReply = bit 0 of the next byte
//   3 select:    index into kSelections; past them, the search answer of that number
//                (a loopback one; any other clears the selection)
//   4 expiry of the gate's timer
//   5 command:   0 search; 1 upload: image (0 start-up values, 1 zeros, 2 the next 218
//                bytes), address text (0 the device's, 1 without leading zeros, 2 another,
//                3 empty), then bit 0 DHCP and bit 1 the IP question's answer; 2 download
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
#include "terrava/core/ConfigExchange.h"
#include "terrava/core/ConfigImage.h"
#include "terrava/core/ImageCodec.h"

#include <memory>

using namespace quvfuzz;
using terrava::ConfigImage;

namespace {

const QByteArray kKeywords[] = {
    "QUV_SEARCH_RESPONSE", "QUV_UPLOAD_ACK", "QUV_UPLOAD_READY", "QUV_DOWNLOAD_ACK", "QUV_SEARCH_REQUEST",
    "UPD_SEARCH_RESPONSE", "UPD_UPLOAD_ACK", "UPD_UPLOAD_READY", "QUV_UPLOAD_AC",    "",
};

// What the exchanges told, counted by their signals.
struct Told {
    int found = 0;
    int images = 0;
    int packets = 0;
    int starts = 0;
    int handled = 0;
    int closed = 0;
    bool closedAwaiting = false;
    ConfigImage image;
    qsizetype replyLength = -1;
    QStringList errors;
};

struct Harness {
    std::unique_ptr<devicelink::DeviceLink> link;
    std::unique_ptr<devicelink::Discovery> discovery;
    std::unique_ptr<terrava::ConfigExchange> exchange;
    quint16 devicePort = 0;
    ConfigImage startupImage;
    Told told;
    // The harness's own record of the state the rules depend on.
    Peer selected = kSelections[0];
    std::vector<quint32> answers;  // stated addresses of the answers, in order
    QByteArray packet;             // what the next ready reply must send
    QByteArray zeroPacket;         // the packet of a zero image, where every input starts
};
Harness *h = nullptr;

// The upload packet for an image, as the protocol lays it out: "QUV_UPLOAD", a zero byte,
// block 1 of 1, the image length 218 as 32-bit little-endian, the image.
QByteArray uploadPacket(const ConfigImage &image)
{
    QByteArray p("QUV_UPLOAD\0\x01\x01\xDA\0\0\0", 17);
    p.append(reinterpret_cast<const char *>(image.data()), ConfigImage::kSize);
    return p;
}

void datagram(const QByteArray &bytes, const Peer &sender)
{
    devicelink::DeviceLink &link = *h->link;
    const bool awaiting = link.gate().awaitingReply();
    const QByteArray first = firstBytes(bytes);
    const bool search = replyCounts(awaiting, first, "QUV_SEARCH_RESPONSE", true, sender, h->selected);
    const bool ack = replyCounts(awaiting, first, "QUV_UPLOAD_ACK", false, sender, h->selected);
    const bool ready = replyCounts(awaiting, first, "QUV_UPLOAD_READY", false, sender, h->selected);
    const bool download = replyCounts(awaiting, first, "QUV_DOWNLOAD_ACK", false, sender, h->selected);
    // A reply that must be answered to a selection that takes no datagram ends in an error.
    const bool mustRaise = (ack || ready) && !h->selected.sendable;

    const size_t answersBefore = h->discovery->responses().size();
    const ReceiveStep<Told> step = receiveDatagram(link, bytes, sender.address, mustRaise, h->told);
    const Told &before = step.before;
    const bool raised = step.raised;
    const std::vector<SentDatagram> &sent = step.sent;
    const Told &now = h->told;

    FUZZ_CHECK(link.gate().awaitingReply() == awaiting, "a datagram changed AwaitingReply");
    FUZZ_CHECK(now.errors.size() == before.errors.size() + (raised ? 1 : 0)
                   && (!raised || now.errors.back().startsWith(QStringLiteral("Ungültige Zieladresse"))),
               "error handler told %lld texts", qlonglong(now.errors.size() - before.errors.size()));
    FUZZ_CHECK(now.closed == before.closed, "a datagram closed the gate");

    // Only a search response adds an answer.
    checkSearchAnswer(*h->discovery, answersBefore, before.found, now.found, search, first, sender, h->answers);

    // One QUV_START per acknowledgement, one upload packet per ready reply, to the selected
    // device's port only; nothing for anything else.
    FUZZ_CHECK(now.starts == before.starts + (ack && !raised ? 1 : 0), "QUV_START told %d times",
               now.starts - before.starts);
    FUZZ_CHECK(now.packets == before.packets + (ready && !raised ? 1 : 0), "packet told %d times",
               now.packets - before.packets);
    FUZZ_CHECK(sent.size() == size_t((ack || ready) && !raised ? 1 : 0), "%zu datagrams sent", sent.size());
    for (const SentDatagram &d : sent) {
        FUZZ_CHECK(sentTo(d, h->selected, h->devicePort), "sent to %08x:%u", d.ipv4, d.port);
        if (ack)
            FUZZ_CHECK(d.data == "QUV_START", "answer to the acknowledgement: %s", d.data.toHex().constData());
        if (ready)
            FUZZ_CHECK(d.data == h->packet, "upload packet of %lld bytes: %s", qlonglong(d.data.size()),
                       d.data.left(32).toHex().constData());
    }

    // A download reply gives its image: the bytes from 16, those it lacks zero.
    FUZZ_CHECK(now.images == before.images + (download ? 1 : 0), "image told %d times", now.images - before.images);
    if (download) {
        FUZZ_CHECK(now.image.toByteArray() == first.mid(16, ConfigImage::kSize) && now.replyLength == bytes.size(),
                   "download reply of %lld bytes gave an image of %lld", qlonglong(bytes.size()),
                   qlonglong(now.replyLength));
    }
}

void expiry()
{
    devicelink::DeviceLink &link = *h->link;
    const bool awaiting = link.gate().awaitingReply();
    const Told before = h->told;
    Q_EMIT link.gate().expired();
    FUZZ_CHECK(!link.gate().awaitingReply() && !link.gate().isRunning(), "expiry left the gate open");
    FUZZ_CHECK(h->told.closed == before.closed + 1 && h->told.closedAwaiting == awaiting,
               "gate closed told %d times, awaiting %d", h->told.closed - before.closed, h->told.closedAwaiting);
    FUZZ_CHECK(takeSent().empty(), "expiry sent a datagram");
}

// A request opens the gate and sends its keyword to the selected device, or raises where
// the selection takes no datagram.
void checkRequest(bool raised, const char *keyword)
{
    const std::vector<SentDatagram> sent = takeSent();
    FUZZ_CHECK(h->link->gate().awaitingReply() && h->link->gate().isRunning(), "%s did not open the gate", keyword);
    FUZZ_CHECK(raised == !h->selected.sendable, "%s raised %d", keyword, raised);
    FUZZ_CHECK(sent.size() == (raised ? 0u : 1u), "%s: %zu datagrams", keyword, sent.size());
    if (!raised)
        FUZZ_CHECK(sentTo(sent[0], h->selected, h->devicePort) && sent[0].data == keyword, "%s sent as %s to %08x",
                   keyword, sent[0].data.toHex().constData(), sent[0].ipv4);
}

void upload(ByteReader &in)
{
    devicelink::DeviceLink &link = *h->link;
    ConfigImage image;
    switch (in.u8() % 3) {
    case 0:
        image = h->startupImage;
        break;
    case 1:
        break;
    default:
        image = ConfigImage::fromBytes(in.bytes(ConfigImage::kSize));
        break;
    }
    const QString deviceText = threeDigitText(h->selected.v4);
    QString text;
    switch (in.u8() % 4) {
    case 0:
        text = deviceText;
        break;
    case 1:
        text = h->selected.v4 ? QHostAddress(*h->selected.v4).toString() : QStringLiteral("0.0.0.0");
        break;
    case 2:
        text = QStringLiteral("192.168.001.250");
        break;
    default:
        break;
    }
    const uchar bits = in.u8();
    const bool dhcp = bits & 1;
    const bool answer = bits & 2;
    const bool mustAsk = text != deviceText && !dhcp;

    const bool awaiting = link.gate().awaitingReply();
    const bool running = link.gate().isRunning();
    int asked = 0;
    bool raised = false;
    bool sentPrepare = false;
    try {
        sentPrepare = h->exchange->upload(image, h->selected.address, text, dhcp, [&] {
            ++asked;
            return answer;
        });
    } catch (const quv::Error &) {
        raised = true;
    }
    // The packet is built before the question, whatever the answer.
    h->packet = uploadPacket(image);
    FUZZ_CHECK(QByteArray(reinterpret_cast<const char *>(h->exchange->sendBuffer().data()), 235) == h->packet,
               "upload packet built wrong");
    FUZZ_CHECK(asked == (mustAsk ? 1 : 0), "IP question asked %d times, text '%s', device '%s'", asked,
               qPrintable(text), qPrintable(deviceText));
    if (mustAsk && !answer) {
        FUZZ_CHECK(!sentPrepare && !raised && takeSent().empty(), "upload went on after no");
        FUZZ_CHECK(link.gate().awaitingReply() == awaiting && link.gate().isRunning() == running,
                   "upload declined changed the gate");
        return;
    }
    FUZZ_CHECK(sentPrepare != raised, "upload returned %d and raised %d", sentPrepare, raised);
    checkRequest(raised, "QUV_PREPAR");
}

void command(ByteReader &in)
{
    switch (in.u8() % 3) {
    case 0: {
        h->discovery->search();
        h->answers.clear();
        const std::vector<SentDatagram> sent = takeSent();
        FUZZ_CHECK(sent.size() == 1 && sent[0].data == "QUV_SEARCH_REQUEST" && sent[0].ipv4 == 0x7F000001
                       && sent[0].port == h->devicePort,
                   "search request not broadcast");
        FUZZ_CHECK(h->discovery->responses().empty() && h->link->gate().awaitingReply() && h->link->gate().isRunning(),
                   "search did not start afresh");
        break;
    }
    case 1:
        upload(in);
        break;
    default: {
        bool raised = false;
        try {
            h->exchange->download(h->selected.address);
        } catch (const quv::Error &) {
            raised = true;
        }
        checkRequest(raised, "QUV_DOWNLOAD_REQ");
        break;
    }
    }
}

void select(ByteReader &in)
{
    const int index = in.u8();
    if (index < kSelectionCount) {
        h->selected = kSelections[index];
        return;
    }
    const size_t answer = size_t(index - kSelectionCount);
    if (answer < h->answers.size() && isLoopbackV4(h->answers[answer])) {
        const quint32 v4 = h->answers[answer];
        h->selected = Peer{"", v4, true, h->discovery->responses()[answer].address};
    } else {
        h->selected = kSelections[0];
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureApplication();
    preparePeers();
    h = new Harness;
    const devicelink::LinkSettings settings = loopbackLink();
    h->devicePort = settings.devicePort;
    h->link = std::make_unique<devicelink::DeviceLink>(devicelink::kConfigGateMs, settings);
    h->discovery = std::make_unique<devicelink::Discovery>(*h->link, devicelink::Discovery::For::Configuration);
    h->exchange = std::make_unique<terrava::ConfigExchange>(*h->link);
    h->link->setSelection([] { return h->selected.address; });
    h->link->setReplyErrorHandler([](const QString &text) { h->told.errors << text; });
    Told &t = h->told;
    QObject::connect(h->discovery.get(), &devicelink::Discovery::found, [&t] { ++t.found; });
    QObject::connect(h->exchange.get(), &terrava::ConfigExchange::imageReceived,
                     [&t](const ConfigImage &image, qsizetype length) {
                         ++t.images;
                         t.image = image;
                         t.replyLength = length;
                     });
    QObject::connect(h->exchange.get(), &terrava::ConfigExchange::packetSent, [&t] { ++t.packets; });
    QObject::connect(h->exchange.get(), &terrava::ConfigExchange::startSent, [&t] { ++t.starts; });
    QObject::connect(h->link.get(), &devicelink::DeviceLink::datagramHandled, [&t] { ++t.handled; });
    QObject::connect(h->link.get(), &devicelink::DeviceLink::gateClosed, [&t](bool wasAwaiting) {
        ++t.closed;
        t.closedAwaiting = wasAwaiting;
    });
    h->startupImage = terrava::encodeImage(terrava::throughFields(terrava::startupWindowValues()));
    h->link->open();
    h->exchange->upload(ConfigImage(), QHostAddress(), QStringLiteral("-"), false, [] { return false; });
    h->zeroPacket = h->packet = uploadPacket(ConfigImage());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    devicelink::DeviceLink &link = *h->link;
    // Every input starts from the same state: no answers, nothing selected, the gate
    // closed, the upload packet built from a zero image (an upload declined at the IP
    // question builds it and sends nothing). Only what the last input changed is reset.
    if (!h->discovery->responses().empty())
        h->discovery->search();
    if (link.gate().awaitingReply() || link.gate().isRunning())
        Q_EMIT link.gate().expired();
    if (h->packet != h->zeroPacket) {
        h->exchange->upload(ConfigImage(), QHostAddress(), QStringLiteral("-"), false, [] { return false; });
        h->packet = h->zeroPacket;
    }
    h->answers.clear();
    h->selected = kSelections[0];
    takeSent();
    h->told.errors.clear();

    ByteReader in(data, size);
    link.gate().setAwaitingReply(in.u8() & 1);
    runLinkOperations(in, link.gate(), {[](ByteReader &r) { inputDatagram(r, false, kKeywords, datagram); },
                                        [](ByteReader &r) { inputDatagram(r, true, kKeywords, datagram); },
                                        [](ByteReader &r) { select(r); }, expiry, command});
    takeSent();
    settle();
    return 0;
}
