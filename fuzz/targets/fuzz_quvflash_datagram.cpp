// The updater window's datagram handling and firmware transfer: what anyone on the
// network may send to port 5044, with the gate, the device list, the selection, the
// loaded firmware and the timer's expiry chosen by the input.
//
// Input: byte 0 picks the firmware opened first (see kFirmware); then operations:
//   0 datagram:  sender, length (16-bit, up to 8192), bytes (zero-padded to the length)
//   1 keyword:   sender, keyword index, tail length, tail bytes
//   2 gate:      AwaitingReply = bit 0 of the next byte
//   3 add line:  address index, text length, text (Latin-1)
//   4 select:    row + 1 (0 clears the selection)
//   5 expiry of the inactivity timer
//   6 click:     Search / Update / open firmware (then its index)
#include "fuzz/support/ByteReader.h"
#include "tests/support/FakeDialogs.h"
#include "fuzz/support/FuzzApp.h"
#include "fuzz/support/LoopbackOnly.h"
#include "fuzz/targets/WindowOracle.h"
#include "tests/support/Widgets.h"

#include "common/Error.h"
#include "quvflash/core/FirmwareFile.h"
#include "quvflash/ui/UpdaterWindow.h"
#include "devicelink/PacketHeader.h"
#include "quvflash/ui/PercentGauge.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <memory>

using namespace quvfuzz;

namespace {

// The handler is private to the window; the endpoint calls it through the function the
// window gives it. Naming the member in an explicit instantiation is allowed whatever its
// access, so the fuzzer calls the very same function without changing the window.
using ReadFn = void (quvflash::UpdaterWindow::*)(const QByteArray &, const QHostAddress &);
template<ReadFn Fn, typename Tag>
struct Expose {
    friend ReadFn handlerOf(Tag) { return Fn; }
};
struct ReadTag {
    friend ReadFn handlerOf(ReadTag);
};
template struct Expose<&quvflash::UpdaterWindow::IdUDPServer1UDPRead, ReadTag>;

const QByteArray kKeywords[] = {
    "UPD_SEARCH_RESPONSE", "UPD_UPLOAD_ACK", "UPD_UPLOAD_READY", "UPD_SEARCH_REQUEST", "QUV_UPLOAD_ACK",
    "QUV_UPLOAD_READY",    "UPD_UPLOAD_AC",  "",
};

// Payload lengths of the firmware files the input may open; a negative one is a file
// that is no firmware (it releases the one loaded before, and nothing is loaded).
constexpr qint64 kFirmware[] = {-1, 1024, 3072, 1024 + 600, 255 * 1024, -2};
constexpr int kFirmwareCount = int(sizeof kFirmware / sizeof kFirmware[0]);

struct Harness {
    quvtest::FakeDialogs dialogs;
    std::unique_ptr<quvflash::UpdaterWindow> form;
    quint16 devicePort = 0;
    QString files[kFirmwareCount];
    QByteArray contents[kFirmwareCount];
    int loaded = 0;       // index into kFirmware of what is loaded now
    int lastBlock = 0;    // number of the last block packet sent, 0 before any
};
Harness *h = nullptr;

QByteArray firmwareBytes(qint64 payload)
{
    QByteArray b;
    if (payload < 0)
        return QByteArray("not a firmware file at all").repeated(int(-payload));
    const uchar header[12] = {0x04, 0x17, 0, 0, 0x04, 0x03, 0x02, 0x01, 0xAA, 0xBB, 0xCC, 0xDD};
    b.append(reinterpret_cast<const char *>(header), 12);
    for (qint64 i = 0; i < payload; ++i)
        b.append(char((i * 7 + i / 1024) & 0xFF));
    return b;
}

std::optional<quint32> selectedV4()
{
    return quvfuzz::selectedV4(*h->form->DeviceList);
}

bool selectable(int row)
{
    const auto v4 = lineV4(h->quvtest::child<QListWidget>(*form, "deviceList")->item(row)->text());
    return !v4 || isLoopbackV4(*v4);
}

void openFirmware(int index)
{
    h->dialogs.openNames = {h->files[index]};
    h->form->OpenFileClick();
    h->loaded = kFirmware[index] > 0 ? index : 0;
    FUZZ_CHECK(h->form->firmware().isLoaded() == (kFirmware[index] > 0), "firmware %d not loaded as it should", index);
}

// A block packet: header as the transfer sets it, payload the block's file bytes.
void checkBlock(const SentDatagram &d, int expectedNumber)
{
    const QByteArray &file = h->contents[h->loaded];
    const int count = h->form->firmware().blockCount();
    FUZZ_CHECK(d.data.size() == 1041, "block packet of %lld bytes", qlonglong(d.data.size()));
    const uchar *p = reinterpret_cast<const uchar *>(d.data.constData());
    FUZZ_CHECK(d.data.startsWith(QByteArray("UPD_UPLOAD\0", 11)), "block packet keyword");
    FUZZ_CHECK(p[11] == expectedNumber && p[12] == count && count >= 1 && count <= 255,
               "block %d of %d sent, block %d of %d expected", p[11], p[12], expectedNumber, count);
    FUZZ_CHECK(devicelink::readLe32(p + 13) == 1024, "length field %u", devicelink::readLe32(p + 13));
    const qint64 offset = 12 + qint64(expectedNumber - 1) * 1024;
    QByteArray payload = file.mid(offset, 1024);
    payload.append(QByteArray(1024 - payload.size(), '\xFF'));
    FUZZ_CHECK(d.data.mid(17) == payload, "payload of block %d differs from the file", expectedNumber);
    h->lastBlock = expectedNumber;
}

void datagram(const QByteArray &bytes, const QHostAddress &sender)
{
    quvflash::UpdaterWindow &f = *h->form;
    const bool awaiting = f.gate().awaitingReply();
    const int lines = quvtest::child<QListWidget>(f, "deviceList")->count();
    const auto selected = selectedV4();
    const auto from = senderV4(sender);
    const bool loaded = f.firmware().isLoaded();
    const bool underWay = f.session().isUnderWay();
    auto matches = [&](const char *keyword, bool anySender) {
        return awaiting && bytes.startsWith(QByteArray(keyword))
            && (anySender || (selected && from && *selected == *from));
    };
    const bool search = matches("UPD_SEARCH_RESPONSE", true);
    const bool ack = matches("UPD_UPLOAD_ACK", false);
    const bool ready = matches("UPD_UPLOAD_READY", false);

    f.gate().stop();
    takeSent();
    const size_t boxes = h->dialogs.boxes.size();
    bool raised = false;
    try {
        (f.*handlerOf(ReadTag{}))(bytes, sender);
    } catch (const quv::Error &) {
        raised = true; // the endpoint drops such a datagram's handling silently
    }
    const std::vector<SentDatagram> sent = takeSent();

    FUZZ_CHECK(raised || f.gate().isRunning(), "a handled datagram did not restart the timer");
    FUZZ_CHECK(!raised || ((ack || ready) && !loaded), "handling raised with firmware loaded or for no reply");
    FUZZ_CHECK(quvtest::child<QListWidget>(f, "deviceList")->count() == lines + (search ? 1 : 0), "device list %d lines, %d before", quvtest::child<QListWidget>(f, "deviceList")->count(),
               lines);
    if (search)
        FUZZ_CHECK(quvtest::child<QListWidget>(f, "deviceList")->item(lines)->text() == expectedDeviceLine(bytes), "device line '%s'",
                   qPrintable(quvtest::child<QListWidget>(f, "deviceList")->item(lines)->text()));
    FUZZ_CHECK(quvtest::child<quvflash::PercentGauge>(f, "progressGauge")->value() >= 0 && quvtest::child<quvflash::PercentGauge>(f, "progressGauge")->value() <= quvtest::child<quvflash::PercentGauge>(f, "progressGauge")->maximum(),
               "gauge %d of %d", quvtest::child<quvflash::PercentGauge>(f, "progressGauge")->value(), quvtest::child<quvflash::PercentGauge>(f, "progressGauge")->maximum());
    for (const SentDatagram &d : sent)
        FUZZ_CHECK(selected && d.ipv4 == *selected && d.port == h->devicePort, "sent to %08x:%u", d.ipv4, d.port);

    const size_t newBoxes = h->dialogs.boxes.size() - boxes;
    if (!loaded || !(ack || ready)) {
        FUZZ_CHECK(sent.empty() && newBoxes == 0, "%zu datagrams, %zu boxes for a datagram that asks for nothing",
                   sent.size(), newBoxes);
        FUZZ_CHECK(f.gate().awaitingReply() == awaiting, "AwaitingReply changed");
        return;
    }
    if (ready) {
        // Starts over at block 1, whatever came before.
        FUZZ_CHECK(sent.size() == 1 && newBoxes == 0, "ready reply: %zu datagrams", sent.size());
        checkBlock(sent[0], 1);
        FUZZ_CHECK(f.gate().awaitingReply(), "ready reply closed the gate");
        return;
    }
    // An acknowledgement moves an exchange under way one block on, or completes it.
    if (!underWay) {
        FUZZ_CHECK(sent.empty() && newBoxes == 0, "acknowledgement outside an exchange acted on");
        return;
    }
    FUZZ_CHECK(sent.size() == 1, "acknowledgement: %zu datagrams", sent.size());
    if (sent[0].data == "UPD_START") {
        FUZZ_CHECK(h->lastBlock == f.firmware().blockCount(), "UPD_START after block %d of %d", h->lastBlock,
                   f.firmware().blockCount());
        FUZZ_CHECK(newBoxes == 1 && h->dialogs.boxes.back().text == QStringLiteral("Update erfolgreich"),
                   "no success box after UPD_START");
        FUZZ_CHECK(!f.gate().awaitingReply() && f.session().QuietTimeout() && !f.session().isUnderWay(),
                   "completed transfer left the gate or the quiet flag wrong");
        FUZZ_CHECK(quvtest::child<quvflash::PercentGauge>(f, "progressGauge")->value() == quvtest::child<quvflash::PercentGauge>(f, "progressGauge")->maximum(), "gauge not full after the last block");
    } else {
        FUZZ_CHECK(newBoxes == 0, "box in the middle of a transfer");
        checkBlock(sent[0], h->lastBlock + 1);
    }
}

void search()
{
    quvflash::UpdaterWindow &f = *h->form;
    f.SearchClick();
    const auto sent = takeSent();
    FUZZ_CHECK(sent.size() == 1 && sent[0].data == "UPD_SEARCH_REQUEST" && sent[0].ipv4 == 0x7F000001,
               "search request not broadcast");
    FUZZ_CHECK(quvtest::child<QListWidget>(f, "deviceList")->count() == 0 && f.gate().awaitingReply() && f.session().QuietTimeout(),
               "search did not start afresh");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureApplication();
    h = new Harness;
    for (int i = 0; i < kFirmwareCount; ++i) {
        h->contents[i] = firmwareBytes(kFirmware[i]);
        h->files[i] = scratchDir() + QStringLiteral("/fw%1.fir").arg(i);
        QFile file(h->files[i]);
        if (!file.open(QIODevice::WriteOnly) || file.write(h->contents[i]) != h->contents[i].size())
            std::abort();
    }
    const devicelink::LinkSettings link = loopbackLink();
    h->devicePort = link.devicePort;
    h->form = std::make_unique<quvflash::UpdaterWindow>(h->dialogs, link);
    takeSent();
    settle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    quvflash::UpdaterWindow &f = *h->form;
    // Every input starts from the same window: a search whose timeout has passed,
    // nothing selected, the gauge at 0 %, the chosen firmware loaded.
    h->dialogs.boxes.clear();
    search();
    Q_EMIT f.gate().expired();
    quvtest::child<quvflash::PercentGauge>(f, "progressGauge")->setRange(0, 100);
    quvtest::child<quvflash::PercentGauge>(f, "progressGauge")->setValue(0);
    h->lastBlock = 0;
    ByteReader in(data, size);
    const int first = in.u8() % kFirmwareCount;
    if (first != h->loaded || kFirmware[first] < 0)
        openFirmware(first);
    FUZZ_CHECK(h->dialogs.boxes.size() == (kFirmware[first] < 0 ? 1u : 0u), "unexpected box at the start");
    h->dialogs.boxes.clear();

    for (int ops = 0; ops < 64 && !in.atEnd(); ++ops) {
        switch (in.u8() % 7) {
        case 0: {
            const QHostAddress from = pickSender(in);
            datagram(anyDatagram(in), from);
            break;
        }
        case 1: {
            const QHostAddress from = pickSender(in);
            datagram(keywordDatagram(in, kKeywords), from);
            break;
        }
        case 2:
            f.gate().setAwaitingReply(in.u8() & 1);
            break;
        case 3:
            addLine(*f.DeviceList, in);
            break;
        case 4: {
            const int row = int(in.u8()) % (quvtest::child<QListWidget>(f, "deviceList")->count() + 1) - 1;
            if (row >= 0 && selectable(row))
                quvtest::child<QListWidget>(f, "deviceList")->setCurrentRow(row);
            else
                quvtest::child<QListWidget>(f, "deviceList")->clearSelection();
            FUZZ_CHECK(quvtest::child<QPushButton>(f, "updateButton")->isEnabled() == (row >= 0 && selectable(row) && f.firmware().isLoaded()),
                       "Update button does not follow selection and firmware");
            break;
        }
        case 5: {
            const bool awaiting = f.gate().awaitingReply();
            const bool quiet = f.session().QuietTimeout();
            const size_t boxes = h->dialogs.boxes.size();
            Q_EMIT f.gate().expired();
            const bool failure = h->dialogs.boxes.size() == boxes + 1
                && h->dialogs.boxes.back().text == QStringLiteral("Update fehlgeschlagen");
            FUZZ_CHECK(failure == (awaiting && !quiet) && h->dialogs.boxes.size() <= boxes + 1,
                       "expiry: failure box %d, awaiting %d, quiet %d", failure, awaiting, quiet);
            FUZZ_CHECK(!f.gate().awaitingReply() && !f.gate().isRunning() && !f.session().QuietTimeout(),
                       "expiry left the gate open or the quiet flag set");
            break;
        }
        case 6: {
            const int which = in.u8() % 3;
            if (which == 0) {
                search();
            } else if (which == 1) {
                if (quvtest::child<QPushButton>(f, "updateButton")->isEnabled() && selectedV4()) {
                    f.UpdateClick();
                    const auto sent = takeSent();
                    FUZZ_CHECK(sent.size() == 1 && sent[0].data == "UPD_PREPAR" && !f.session().isUnderWay(),
                               "Update did not send UPD_PREPAR");
                }
            } else {
                openFirmware(in.u8() % kFirmwareCount);
            }
            break;
        }
        }
    }
    takeSent();
    settle();
    return 0;
}
