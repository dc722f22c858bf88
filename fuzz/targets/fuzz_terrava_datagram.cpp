// The configuration window's datagram handling: what anyone on the network may send to
// port 5044, with the reply gate, the device list and its selection chosen by the input.
//
// Input: byte 0 opens the gate (bit 0); then operations until the input ends:
//   0 datagram:  sender, length (16-bit, up to 8192), bytes (zero-padded to the length)
//   1 keyword:   sender, keyword index, tail length, tail bytes
//   2 gate:      AwaitingReply = bit 0 of the next byte
//   3 add line:  address index, text length, text (Latin-1)
//   4 select:    row + 1 (0 clears the selection)
//   5 expiry of the inactivity timer
//   6 click:     Suchen / Upload (then the IP question's answer) / Download / DHCP
#include "fuzz/support/ByteReader.h"
#include "tests/support/FakeDialogs.h"
#include "fuzz/support/FuzzApp.h"
#include "fuzz/support/LoopbackOnly.h"
#include "fuzz/targets/WindowOracle.h"
#include "tests/support/Widgets.h"

#include "terrava/core/ConfigImage.h"
#include "common/ui/Dialogs.h"
#include "common/Error.h"
#include "common/ui/Handler.h"
#include "terrava/ui/ConfigWindow.h"
#include "terrava/ui/MaskedEdit.h"
#include "terrava/core/WindowValues.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <memory>

using namespace quvfuzz;

namespace {

const QByteArray kKeywords[] = {
    "QUV_SEARCH_RESPONSE", "QUV_UPLOAD_ACK", "QUV_UPLOAD_READY", "QUV_DOWNLOAD_ACK", "QUV_SEARCH_REQUEST",
    "UPD_SEARCH_RESPONSE", "UPD_UPLOAD_ACK", "UPD_UPLOAD_READY", "QUV_UPLOAD_AC",    "",
};

struct Harness {
    quvtest::FakeDialogs dialogs;
    std::unique_ptr<terrava::ConfigWindow> form;
    terrava::ConfigImage startImage;
    quint16 devicePort = 0;
    // The fields or the image may differ from the start: restore them before the next input.
    bool changed = true;
};
Harness *h = nullptr;

// Everything the window shows of a configuration, as the fields read it back.
QStringList shown(const terrava::ConfigWindow &f)
{
    QStringList s;
    for (int c = 0; c < 4; ++c)
        s << QString::number(f.ChAuto[c]->isChecked()) << QString::number(f.ChPrio[c]->isChecked())
          << f.ChVol[c]->fieldText();
    for (auto *l : f.ChLev)
        s << l->fieldText();
    for (auto *g : f.GroupFields)
        s << g->fieldText();
    s << f.Release->fieldText() << QString::number(quvtest::child<QCheckBox>(f, "DHCP")->isChecked()) << QString::number(quvtest::child<terrava::MaskedEdit>(f, "IP_Address")->isHidden())
      << quvtest::child<terrava::MaskedEdit>(f, "IP_Address")->fieldText() << quvtest::child<terrava::MaskedEdit>(f, "Subnet")->fieldText() << quvtest::child<terrava::MaskedEdit>(f, "Gateway")->fieldText() << f.KNXAddr->fieldText()
      << quvtest::child<QLineEdit>(f, "DeviceName")->text();
    return s;
}

QStringList shown(const terrava::WindowValues &v)
{
    QStringList s;
    for (int c = 0; c < 4; ++c)
        s << QString::number(v.autoMode[c]) << QString::number(v.prioMaster[c]) << v.volume[c];
    for (const QString &l : v.level)
        s << l;
    for (const QString &g : v.groups)
        s << g;
    s << v.release << QString::number(v.dhcp) << QString::number(v.dhcp) << v.ipAddress << v.subnet << v.gateway
      << v.knxAddr << v.deviceName;
    return s;
}

std::optional<quint32> selectedV4()
{
    return quvfuzz::selectedV4(*h->form->DeviceList);
}

// A line may be selected when no reply could make the window send anywhere but loopback.
bool selectable(int row)
{
    const auto v4 = lineV4(h->quvtest::child<QListWidget>(*form, "deviceList")->item(row)->text());
    return !v4 || isLoopbackV4(*v4);
}

void datagram(const QByteArray &bytes, const QHostAddress &sender)
{
    terrava::ConfigWindow &f = *h->form;
    const bool awaiting = f.link().gate().awaitingReply();
    const int lines = quvtest::child<QListWidget>(f, "deviceList")->count();
    const terrava::ConfigImage image = f.currentImage();
    const QStringList before = shown(f);
    const auto selected = selectedV4();
    const auto from = senderV4(sender);
    QByteArray buffer = bytes.left(256);
    buffer.append(QByteArray(256 - buffer.size(), '\0'));
    auto matches = [&](const char *keyword, bool anySender) {
        const QByteArray k(keyword);
        return awaiting && buffer.startsWith(k) && (anySender || (selected && from && *selected == *from));
    };
    const bool search = matches("QUV_SEARCH_RESPONSE", true);
    const bool ack = matches("QUV_UPLOAD_ACK", false);
    const bool ready = matches("QUV_UPLOAD_READY", false);
    const bool download = matches("QUV_DOWNLOAD_ACK", false);

    f.link().gate().stop();
    takeSent();
    const size_t boxes = h->dialogs.boxes.size();
    bool raised = false;
    try {
        f.IdUDPServer1UDPRead(bytes, sender);
    } catch (const quv::Error &) {
        raised = true; // the endpoint drops such a datagram's handling silently
    }
    const std::vector<SentDatagram> sent = takeSent();

    FUZZ_CHECK(f.link().gate().awaitingReply() == awaiting, "a datagram changed AwaitingReply");
    FUZZ_CHECK(raised || f.link().gate().isRunning(), "a handled datagram did not restart the timer");
    FUZZ_CHECK(h->dialogs.boxes.size() == boxes, "a datagram showed a box");
    FUZZ_CHECK(!raised || !search, "a search response raised an error");

    if (search) {
        FUZZ_CHECK(quvtest::child<QListWidget>(f, "deviceList")->count() == lines + 1, "search response not listed");
        const QString line = quvtest::child<QListWidget>(f, "deviceList")->item(lines)->text();
        FUZZ_CHECK(line == expectedDeviceLine(bytes), "device line '%s'", qPrintable(line));
    } else {
        FUZZ_CHECK(quvtest::child<QListWidget>(f, "deviceList")->count() == lines, "a line appeared from no search response");
    }

    // Sends go to the selected device only, one per matching reply.
    const size_t expected = (ack ? 1 : 0) + (ready ? 1 : 0);
    FUZZ_CHECK(sent.size() == (raised ? sent.size() : expected), "%zu datagrams sent, %zu expected", sent.size(),
               expected);
    FUZZ_CHECK(sent.size() <= expected, "%zu datagrams sent, at most %zu expected", sent.size(), expected);
    for (const SentDatagram &d : sent) {
        FUZZ_CHECK(selected && d.ipv4 == *selected && d.port == h->devicePort, "sent to %08x:%u", d.ipv4, d.port);
        if (ack)
            FUZZ_CHECK(d.data == "QUV_START", "answer to the acknowledgement: %s", d.data.toHex().constData());
        if (ready)
            FUZZ_CHECK(d.data.size() == 235
                           && d.data == QByteArray(reinterpret_cast<const char *>(f.exchange().sendBuffer().data()), 235),
                       "upload packet of %lld bytes", qlonglong(d.data.size()));
    }

    if (download)
        h->changed = true;
    if (download && !raised) {
        // The image is taken whole and shown; what the window shows encodes again.
        const terrava::ConfigImage expectedImage(reinterpret_cast<const uchar *>(buffer.constData()) + 16);
        FUZZ_CHECK(f.setCurrentImage(= expectedImage, "download reply not taken as the image"));
        const terrava::WindowValues values = terrava::throughFields(terrava::decodeImage(expectedImage));
        FUZZ_CHECK(shown(f) == shown(values), "window does not show the downloaded image");
        try {
            f.imageFromFields();
        } catch (const quv::Error &e) {
            FUZZ_CHECK(false, "downloaded image does not encode again: %s", e.what());
        }
        FUZZ_CHECK(f.setCurrentImage(= terrava::encodeImage(values), "encoding the window differs from the model"));
        f.setCurrentImage(expectedImage);
    } else if (!download) {
        FUZZ_CHECK(f.setCurrentImage(= image, "the image changed without a download reply"));
        FUZZ_CHECK(shown(f) == before, "the window changed without a download reply");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureApplication();
    h = new Harness;
    const devicelink::LinkSettings link = loopbackLink();
    h->devicePort = link.devicePort;
    h->form = std::make_unique<terrava::ConfigWindow>(h->dialogs, link);
    h->form->imageFromFields();
    h->startImage = h->form->currentImage();
    settle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    terrava::ConfigWindow &f = *h->form;
    // Every input starts from the same window.
    h->dialogs.boxes.clear();
    h->dialogs.modalAnswers.clear();
    f.link().gate().close();
    quvtest::child<QListWidget>(f, "deviceList")->clear();
    f.exchange().sendBuffer().fill(0);
    if (h->changed) {
        f.setCurrentImage(h->startImage);
        f.fieldsFromImage();
        h->changed = false;
    }
    takeSent();

    ByteReader in(data, size);
    f.link().gate().setAwaitingReply(in.u8() & 1);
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
            f.link().gate().setAwaitingReply(in.u8() & 1);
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
            break;
        }
        case 5:
            f.UDPTimeOutTimer();
            FUZZ_CHECK(!f.link().gate().awaitingReply() && !f.link().gate().isRunning(), "expiry left the gate open");
            break;
        case 6: {
            h->changed = true;
            const int which = in.u8() % 4;
            if (which == 1)
                h->dialogs.modalAnswers = {in.u8() & 1 ? quv::MrYes : quv::MrNo};
            quv::runHandler(h->dialogs, &f, [&] {
                switch (which) {
                case 0:
                    f.SeekClick();
                    FUZZ_CHECK(quvtest::child<QListWidget>(f, "deviceList")->count() == 0 && f.link().gate().awaitingReply(), "search did not start afresh");
                    break;
                case 1:
                    f.UploadClick();
                    break;
                case 2:
                    f.DownloadClick();
                    break;
                default:
                    quvtest::child<QCheckBox>(f, "DHCP")->toggle();
                    break;
                }
            });
            takeSent();
            break;
        }
        }
    }
    settle();
    return 0;
}
