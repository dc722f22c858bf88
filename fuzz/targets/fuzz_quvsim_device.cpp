// The device stand-in's parsers: whatever reaches a simulated device on its device port
// or its direct command port. The device answers with well-formed replies only, changes
// its configuration and firmware only at the end of a complete exchange, keeps its
// channels in range, and takes exactly the command texts that the console writes.
//
// Input: byte 0 bit 0 puts a few fault rules in force; then operations:
//   0 datagram:   length (16-bit, up to 2048), bytes
//   1 keyword:    keyword index, tail length, tail
//   2 block:      number, count, length field choice, fill byte, size change
//   3 upload:     number, count, length field choice, then the 218 image bytes
//   4 command:    length, bytes (direct port)
//   5 console:    a text the console writes (fixed command or level)
#include "fuzz/support/ByteReader.h"
#include "fuzz/support/FuzzApp.h"

#include "quvsim/DirectCommandParser.h"
#include "quvsim/Faults.h"
#include "devicelink/Keywords.h"
#include "devicelink/PacketHeader.h"
#include "quvsim/SimDevice.h"

// The console's command texts, to compare with what the device takes.
#include "quvdirect/core/DirectCommand.h"

using namespace quvfuzz;

namespace {

const QByteArray kKeywords[] = {
    "QUV_SEARCH_REQUEST", "QUV_PREPAR", "QUV_UPLOAD", "QUV_START", "QUV_DOWNLOAD_REQ", "UPD_SEARCH_REQUEST",
    "UPD_PREPAR",         "UPD_UPLOAD", "UPD_START",  "QUV_UPLOAD_ACK", "UPD_UPLOAD_ACK", "",
};

// Builds the header alone; the caller appends the payload, so payloadSize must match what it adds
// for the length to be truthful. A length choice of 0 to 199 writes payloadSize, while 200 to 255
// reads a further 32-bit value and writes that instead.
QByteArray packet(const char *keyword, ByteReader &in, int payloadSize)
{
    // Separate statements fix the order in which the input is consumed. As arguments of one call
    // these reads could be evaluated in any order, and a saved input might replay differently with
    // another compiler.
    const quint8 number = in.u8();
    const quint8 count = in.u8();
    const quint8 lengthChoice = in.u8();
    const quint32 length = lengthChoice < 200 ? quint32(payloadSize) : in.u32();
    QByteArray bytes(devicelink::PacketHeader::kSize, '\0');
    devicelink::PacketHeader::make(QByteArrayView(keyword), number, count, length)
        .writeTo(reinterpret_cast<uchar *>(bytes.data()));
    return bytes;
}

// Members are destroyed in reverse order, so the device goes before the plan whose address it was
// given.
struct Device {
    quvsim::FaultPlan plan;
    std::unique_ptr<quvsim::SimDevice> device;
};

void checkReplies(const quvsim::DatagramOutcome &handled, const quvsim::SimDevice &device, bool faults)
{
    for (const quvsim::OutgoingDatagram &r : handled.replies) {
        FUZZ_CHECK(r.data.size() <= 65507, "reply of %lld bytes", qlonglong(r.data.size()));
        if (faults)
            continue;
        FUZZ_CHECK(r.data.startsWith(r.keyword), "reply does not begin with its keyword");
        if (r.keyword.endsWith("SEARCH_RESPONSE"))
            FUZZ_CHECK(r.data.size() <= 256 && r.data.endsWith('\0'), "search response of %lld bytes",
                       qlonglong(r.data.size()));
        else if (r.keyword == "QUV_DOWNLOAD_ACK")
            FUZZ_CHECK(r.data.size() == 16 + 218
                           && r.data.mid(16) == QByteArrayView(device.configuration().data(), 218),
                       "download reply is not the device's image");
        else
            FUZZ_CHECK(r.data == r.keyword, "reply '%s' carries more than its keyword", r.keyword.constData());
    }
    if (!faults)
        FUZZ_CHECK(handled.replies.size() <= 1, "%zu replies to one datagram", handled.replies.size());
}

void control(Device &d, const QByteArray &datagram, bool faults)
{
    quvsim::SimDevice &device = *d.device;
    const quvsim::ConfigBytes config = device.configuration();
    const int updates = device.firmwareUpdates();
    const QByteArray firmware = device.firmware();
    const quvsim::DatagramOutcome handled = device.handleControl(datagram);
    checkReplies(handled, device, faults);
    const bool applied = handled.accepted && handled.keyword == "QUV_START";
    FUZZ_CHECK(applied || device.configuration() == config, "configuration changed by '%s'",
               datagram.left(20).toHex().constData());
    const bool flashed = handled.accepted && handled.keyword == "UPD_START";
    FUZZ_CHECK(device.firmwareUpdates() == updates + (flashed ? 1 : 0), "firmware counter");
    FUZZ_CHECK(flashed || device.firmware() == firmware, "firmware changed by '%s'",
               datagram.left(20).toHex().constData());
    if (flashed)
        FUZZ_CHECK(!device.firmware().isEmpty() && device.firmware().size() % 1024 == 0
                       && device.firmware().size() <= 255 * 1024,
                   "firmware of %lld bytes kept", qlonglong(device.firmware().size()));
    if (!handled.accepted)
        FUZZ_CHECK(handled.replies.empty(), "a rejected datagram was answered");
}

void direct(Device &d, const QByteArray &text)
{
    quvsim::SimDevice &device = *d.device;
    const int accepted = device.commandsAccepted();
    const quvsim::DatagramOutcome handled = device.handleDirect(text);
    const bool parsed = quvsim::parseDirectCommand(text).has_value();
    FUZZ_CHECK(handled.accepted == parsed && handled.replies.empty(), "direct command handling");
    FUZZ_CHECK(device.commandsAccepted() == accepted + (parsed ? 1 : 0), "accepted counter");
    const bool console = quvdirect::DirectCommand::isValid(QString::fromLatin1(text));
    FUZZ_CHECK(parsed == console, "'%s': device takes it %d, console writes it %d", text.toHex().constData(), parsed,
               console);
    for (const quvsim::ChannelState &c : device.channels())
        FUZZ_CHECK(c.level >= 0 && c.level <= 255 && int(c.dimming) >= 0 && int(c.dimming) <= 2, "channel state");
}

} // namespace

// Each input gets a fresh device, so results do not depend on earlier inputs, yet that device
// serves all operations of the input, which lets uploads and starts build on one another.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ByteReader in(data, size);
    Device d;
    const bool faults = in.u8() & 1;
    if (faults) {
        using Kind = quvsim::FaultRule::Kind;
        const std::pair<Kind, const char *> rules[] = {
            {Kind::Duplicate, "UPD_UPLOAD_ACK#2"}, {Kind::Truncate, "QUV_DOWNLOAD_ACK=20"},
            {Kind::Oversize, "UPD_UPLOAD_READY"},  {Kind::Drop, "QUV_UPLOAD_ACK#1@192.168.1.250"},
        };
        for (const auto &[kind, text] : rules) {
            QString error;
            const auto rule = quvsim::FaultRule::parse(kind, QString::fromLatin1(text), &error);
            FUZZ_CHECK(rule.has_value(), "rule '%s': %s", text, qPrintable(error));
            d.plan.add(*rule);
        }
    }
    // The address is the one the Drop rule above names; change both together.
    d.device = std::make_unique<quvsim::SimDevice>(
        quvsim::DeviceIdentity{QHostAddress(QStringLiteral("192.168.1.250")), "Saal", "V2.10"}, faults ? &d.plan : nullptr);

    for (int ops = 0; ops < 128 && !in.atEnd(); ++ops) {
        switch (in.u8() % 6) {
        case 0:
            control(d, in.bytes(in.u16() % 2049), faults);
            break;
        case 1: {
            QByteArray bytes = kKeywords[in.u8() % (sizeof kKeywords / sizeof kKeywords[0])];
            control(d, bytes + in.bytes(in.u8()), faults);
            break;
        }
        case 2: {
            QByteArray bytes = packet("UPD_UPLOAD", in, 1024);
            bytes += QByteArray(1024, char(in.u8()));
            const int change = int(in.u8() % 5) - 2; // a byte or two more or less now and then
            // The header was written before this resize and keeps its length field, so a changed
            // size can make the two disagree.
            bytes.resize(std::max<qsizetype>(0, bytes.size() + (change == 2 ? 0 : change)));
            control(d, bytes, faults);
            break;
        }
        case 3: {
            QByteArray bytes = packet("QUV_UPLOAD", in, 218);
            QByteArray image = in.bytes(218);
            // Pads a short read near the end of the input: 100 image bytes are followed by 118
            // zeros, so the block keeps its full size.
            bytes += image + QByteArray(218 - image.size(), '\0');
            control(d, bytes, faults);
            break;
        }
        case 4:
            direct(d, in.bytes(in.u8() % 32));
            break;
        default: {
            // Values 0 to 127 choose a fixed command, the rest a level. The channel byte is
            // consumed either way, the level byte only in the second case.
            const int which = in.u8();
            const int channel = 1 + in.u8() % 5;
            const auto &fixed = quvdirect::DirectCommand::fixedCommands();
            const QString text = which < 128 ? QString::fromLatin1(fixed[size_t(which % fixed.size())].text)
                                             : quvdirect::DirectCommand::level(channel, in.u8());
            direct(d, text.toLatin1());
            break;
        }
        }
    }
    return 0;
}
