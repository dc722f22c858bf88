#include "devicelink/DeviceLink.h"
#include "devicelink/Keywords.h"
#include "terrava/core/ConfigExchange.h"
#include "tests/support/FakePeer.h"
#include "tests/support/Texts.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

using terrava::ConfigExchange;
using terrava::ConfigImage;

namespace {

using quvtest::texts;

const QHostAddress kDevice(QHostAddress::LocalHost);
// Used only as a sender address handed to link.receive(); no peer is bound to it here.
const QHostAddress kStranger(QStringLiteral("127.0.0.9"));
const QString kDeviceText = QStringLiteral("127.000.000.001");

ConfigImage patternImage()
{
    QByteArray bytes(ConfigImage::kSize, '\0');
    // Steps of 3 modulo 256 give 218 different byte values, so an image shifted by even one byte
    // no longer equals the pattern. Byte 0 is 1, byte 85 is 0 and byte 217 is 140.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 3 + 1);
    return ConfigImage::fromBytes(bytes);
}

QByteArray downloadReply(const ConfigImage &image, int length = ConfigExchange::kFullReplyLength)
{
    // left() cuts the whole datagram, not the image: a length of 100 keeps the 16 header bytes and
    // 84 image bytes.
    return QByteArray(QByteArray("QUV_DOWNLOAD_ACK") + image.toByteArray()).left(length);
}

// The exchange on a link whose selected device is a fake peer at 127.0.0.1. Replies are
// handed over as the endpoint would; what leaves is read back at the peer and named
// "PREPAR", "PACKET" (checked byte for byte), "START", "DOWNLOAD_REQ".
class ConfigExchangeTest : public ::testing::Test {
protected:
    quvtest::FakePeer peer;
    devicelink::DeviceLink link{devicelink::kConfigGateMs,
                                devicelink::LinkSettings{0, peer.port(), QHostAddress(QHostAddress::LocalHost)}};
    ConfigExchange exchange{link};
    // The selection lambda reads this member at each call, so an assignment changes the selection
    // in the middle of an exchange. A null address stands for no selected line.
    QHostAddress selected = kDevice;
    QStringList events;
    QByteArray expectedPacket;

    void SetUp() override
    {
        link.setSelection([this] { return selected; });
        link.open();
        // The number in the event is the length of the whole datagram, header included: 234 for a
        // full reply, 100 for the short one.
        QObject::connect(&exchange, &ConfigExchange::imageReceived, [this](const ConfigImage &image, qsizetype n) {
            events << QStringLiteral("image %1 %2").arg(n).arg(image == patternImage() ? QStringLiteral("pattern") : QStringLiteral("other"));
        });
        QObject::connect(&exchange, &ConfigExchange::packetSent, [this] { events << QStringLiteral("packet"); });
        QObject::connect(&exchange, &ConfigExchange::startSent, [this] { events << QStringLiteral("start"); });
    }

    QStringList sent()
    {
        QStringList names;
        for (const quvtest::Received &r : peer.collect(100)) {
            if (r.data.startsWith("QUV_UPLOAD")) {
                // The contents are compared here because the name alone would hide a wrong byte.
                // The "upload" step has to set expectedPacket first.
                EXPECT_EQ(r.data, expectedPacket);
                names << QStringLiteral("PACKET");
            } else {
                // Drops the four characters "QUV_", so "QUV_PREPAR" becomes "PREPAR".
                names << QString::fromLatin1(r.data).mid(4);
            }
        }
        return names;
    }

    void step(const QString &what)
    {
        if (what == QLatin1String("upload")) {
            // The explicit length of 17 keeps the zero bytes of the literal, which would otherwise
            // end after "QUV_UPLOAD". 0xDA is 218, the number of image bytes that follow, which
            // makes 235 in all.
            expectedPacket = QByteArray("QUV_UPLOAD\0\1\1\xDA\0\0\0", 17) + patternImage().toByteArray();
            // The address text equals the device's, so no question is due. If the callback were
            // asked all the same, its "no" would make upload() return false and fail here.
            EXPECT_TRUE(exchange.upload(patternImage(), kDevice, kDeviceText, false, [] { return false; }));
        } else if (what == QLatin1String("download")) {
            exchange.download(kDevice);
        } else if (what == QLatin1String("ready")) {
            link.receive("QUV_UPLOAD_READY", kDevice);
        } else if (what == QLatin1String("ack")) {
            link.receive("QUV_UPLOAD_ACK", kDevice);
        } else if (what == QLatin1String("reply")) {
            link.receive(downloadReply(patternImage()), kDevice);
        } else if (what == QLatin1String("short reply")) {
            link.receive(downloadReply(patternImage(), 100), kDevice);
        } else if (what == QLatin1String("stranger reply")) {
            link.receive(downloadReply(patternImage()), kStranger);
        } else if (what == QLatin1String("stranger ready")) {
            link.receive("QUV_UPLOAD_READY", kStranger);
        } else if (what == QLatin1String("deselect")) {
            selected = QHostAddress();
        } else if (what == QLatin1String("expire")) {
            // Raises the gate's signal by hand instead of waiting for its timer.
            Q_EMIT link.gate().expired();
        } else {
            // FAIL() leaves only step(), so the remaining steps of the case still run.
            FAIL() << "unknown step " << what.toStdString();
        }
    }
};

TEST_F(ConfigExchangeTest, RulesOfTheExchange)
{
    // The steps are words step() knows, the sent names are those sent() builds, and the events are
    // the texts of the handlers in SetUp(). An empty list demands that nothing happened.
    struct Case {
        const char *name;
        std::vector<const char *> steps;
        std::vector<const char *> sent;
        std::vector<const char *> events;
    };
    using L = std::vector<const char *>;
    const Case cases[] = {
        {"upload handshake", L{"upload", "ready", "ack"}, L{"PREPAR", "PACKET", "START"}, L{"packet", "start"}},
        {"every ready reply sends the packet, every acknowledgement the start", L{"upload", "ready", "ready", "ack", "ack"},
         L{"PREPAR", "PACKET", "PACKET", "START", "START"}, L{"packet", "packet", "start", "start"}},
        {"an acknowledgement without a packet before it", L{"upload", "ack"}, L{"PREPAR", "START"}, L{"start"}},
        {"download", L{"download", "reply"}, L{"DOWNLOAD_REQ"}, L{"image 234 pattern"}},
        {"a short reply reads the missing bytes as zero", L{"download", "short reply"}, L{"DOWNLOAD_REQ"},
         L{"image 100 other"}},
        {"a download reply counts while the gate is open after an upload", L{"upload", "reply"}, L{"PREPAR"},
         L{"image 234 pattern"}},
        {"replies from another address are not taken", L{"download", "stranger reply", "upload", "stranger ready"},
         L{"DOWNLOAD_REQ", "PREPAR"}, L{}},
        {"with no line selected nothing counts", L{"download", "deselect", "reply"}, L{"DOWNLOAD_REQ"}, L{}},
        {"replies after the gate closed are not taken", L{"upload", "expire", "ready", "ack", "reply"}, L{"PREPAR"}, L{}},
        {"replies outside any exchange are not taken", L{"ready", "ack", "reply"}, L{}, L{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A "deselect" step in the case before leaves this null.
        selected = kDevice;
        // Closes a gate the case before left open, which would let this case's replies through.
        Q_EMIT link.gate().expired();
        events.clear();
        // Takes leftover datagrams off the peer so that they do not count for this case.
        peer.collect(20);
        for (const char *s : c.steps)
            step(QString::fromLatin1(s));
        EXPECT_EQ(sent(), texts(c.sent));
        EXPECT_EQ(events, texts(c.events));
    }
}

TEST_F(ConfigExchangeTest, TheImageOfTheReplyStartsAtOffsetSixteen)
{
    ConfigImage received;
    QObject::connect(&exchange, &ConfigExchange::imageReceived,
                     [&](const ConfigImage &image, qsizetype) { received = image; });
    exchange.download(kDevice);
    // "QUV_DOWNLOAD_ACK" is 16 bytes long and the image follows at once; with the pattern's
    // distinct bytes, reading from 15 or 17 would fail the comparison.
    link.receive(downloadReply(patternImage()), kDevice);
    EXPECT_EQ(received.toByteArray(), patternImage().toByteArray());
}

TEST_F(ConfigExchangeTest, TheIpQuestionComesOnlyWhenTheAddressTextDiffersAndDhcpIsOff)
{
    struct Case {
        const char *windowAddress;
        bool dhcp;
        bool answer;
        bool asked;
        bool sent;
    };
    const Case cases[] = {
        {"127.000.000.001", false, false, false, true},
        {"010.000.000.001", false, true, true, true},
        {"010.000.000.001", false, false, true, false},
        {"010.000.000.001", true, false, false, true},
        // The same address written with blanks for leading zeros is another text.
        {"127.  0.  0.  1", false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.windowAddress);
        // Starts from a closed gate, so a gate found open after upload() was opened by that call.
        Q_EMIT link.gate().expired();
        peer.collect(20);
        bool asked = false;
        const bool wentOut = exchange.upload(patternImage(), kDevice, QString::fromLatin1(c.windowAddress), c.dhcp, [&] {
            asked = true;
            return c.answer;
        });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(wentOut, c.sent);
        // "Nein" leaves the gate as it was; the packet is built all the same.
        EXPECT_EQ(link.gate().awaitingReply(), c.sent);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(exchange.sendBuffer().data()) + 17, ConfigImage::kSize),
                  patternImage().toByteArray());
        EXPECT_EQ(sent() == QStringList{QStringLiteral("PREPAR")}, c.sent);
    }
}

} // namespace
