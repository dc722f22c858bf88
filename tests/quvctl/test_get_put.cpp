// get and put against a scripted device on loopback: the handshake's datagrams, the
// step that did not answer, the sender rule, the IP question and the check after upload.
#include "tests/quvctl/CliSupport.h"
#include "tests/support/Wine.h"

#include "terrava/core/ConfigImage.h"
#include "quvctl/Failure.h"
#include "tests/support/Pump.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quvctltest;
using terrava::ConfigImage;

namespace {

QByteArray uploadPacket(const ConfigImage &image)
{
    return QByteArray("QUV_UPLOAD\0\x01\x01\xDA\0\0\0", 17) + image.toByteArray();
}

// A device that keeps what it is sent, as the device stores an upload.
struct StoringDevice {
    ScriptedDevice device;
    ConfigImage stored = sampleImage();
    bool answerReady = true;
    bool answerAck = true;

    StoringDevice()
    {
        device.script = [this](const QByteArray &d, ScriptedDevice &dev) {
            if (d == "QUV_PREPAR" && answerReady)
                dev.reply("QUV_UPLOAD_READY");
            else if (d.size() == 235 && d.startsWith(QByteArray("QUV_UPLOAD\0", 11))) {
                stored = ConfigImage::fromBytes(d.mid(17));
                if (answerAck)
                    dev.reply("QUV_UPLOAD_ACK");
            } else if (d == "QUV_DOWNLOAD_REQ")
                dev.reply(downloadReply(stored));
        };
    }
};

class QuvctlConfigExchange : public ::testing::Test {
protected:
    QTemporaryDir dir;
    StoringDevice sim;

    QStringList link(int timeoutMs = 300) const { return linkArgs(sim.device, timeoutMs); }
    QString out(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(QuvctlConfigExchange, GetWritesTheImageThatFollowsTheReplyKeyword)
{
    const Result r = runCli(QStringList{QStringLiteral("get"), QStringLiteral("127.000.000.001"), QStringLiteral("-o"),
                                        out("a.quv")}
                            + link());
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    ASSERT_EQ(sim.device.received.size(), 1u);
    EXPECT_EQ(sim.device.received[0], QByteArray("QUV_DOWNLOAD_REQ"));
    EXPECT_EQ(readFile(out("a.quv")), sampleImage().toByteArray());
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST_F(QuvctlConfigExchange, GetOfAShortReplyFillsWithZerosAndSaysSo)
{
    const QByteArray full = downloadReply(sampleImage());
    sim.device.script = [&](const QByteArray &, ScriptedDevice &dev) { dev.reply(full.left(100)); };
    const Result r = runCli(QStringList{QStringLiteral("get"), QStringLiteral("127.0.0.1"), QStringLiteral("-o"),
                                        out("a.quv")}
                            + link());
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("nur 100 Bytes"))) << r.err.toStdString();
    EXPECT_EQ(readFile(out("a.quv")), full.mid(16, 84) + QByteArray(218 - 84, '\0'));
}

TEST_F(QuvctlConfigExchange, AReplyFromAnotherAddressDoesNotCountAndNoFileIsWritten)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    sim.device.script = [&](const QByteArray &, ScriptedDevice &dev) {
        // The right reply, from the wrong sender.
        QUdpSocket s;
        s.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        s.writeDatagram(downloadReply(sampleImage()), dev.lastSender(), dev.lastSenderPort());
    };
    const Result r = runCli(QStringList{QStringLiteral("get"), QStringLiteral("127.0.0.1"), QStringLiteral("-o"),
                                        out("a.quv")}
                            + link());
    EXPECT_EQ(r.code, quvctl::ExitDevice);
    EXPECT_TRUE(r.err.contains(QStringLiteral("127.000.000.001: keine Antwort auf die Download-Anfrage innerhalb 300 ms")))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out("a.quv")));
}

TEST_F(QuvctlConfigExchange, PutRunsTheHandshakeWithTheFilesImage)
{
    const ConfigImage image = sampleImage();
    sim.stored = ConfigImage();
    const QString file = writeFile(dir, QStringLiteral("a.quv"), image.toByteArray());
    const Result r = runCli(QStringList{QStringLiteral("put"), QStringLiteral("127.0.0.1"), file} + link());
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    quvtest::pumpUntil([&] { return sim.device.received.size() >= 3; });
    ASSERT_EQ(sim.device.received.size(), 3u);
    EXPECT_EQ(sim.device.received[0], QByteArray("QUV_PREPAR"));
    EXPECT_EQ(sim.device.received[1], uploadPacket(image));
    EXPECT_EQ(sim.device.received[2], QByteArray("QUV_START"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST_F(QuvctlConfigExchange, PutNamesTheReplyThatDidNotCome)
{
    const QString file = writeFile(dir, QStringLiteral("a.quv"), sampleImage().toByteArray());
    const struct {
        bool ready, ack;
        const char *says;
        size_t sent;
    } cases[] = {
        {false, true, "127.000.000.001: keine Antwort auf die Upload-Anfrage innerhalb 300 ms", 1},
        {true, false, "127.000.000.001: keine Bestätigung der gesendeten Konfiguration innerhalb 300 ms", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        sim.device.received.clear();
        sim.answerReady = c.ready;
        sim.answerAck = c.ack;
        const Result r = runCli(QStringList{QStringLiteral("put"), QStringLiteral("127.0.0.1"), file} + link());
        EXPECT_EQ(r.code, quvctl::ExitDevice);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_EQ(sim.device.received.size(), c.sent) << "no QUV_START without an acknowledgement";
    }
}

TEST_F(QuvctlConfigExchange, VerifyReportsEveryDifferingFieldWithItsOffsets)
{
    const QString file = writeFile(dir, QStringLiteral("a.quv"), sampleImage().toByteArray());
    const QStringList call = QStringList{QStringLiteral("put"), QStringLiteral("127.0.0.1"), file,
                                         QStringLiteral("--verify")}
        + link();

    Result r = runCli(call);
    EXPECT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Prüfung bestanden")));
    EXPECT_EQ(sim.device.received.back(), QByteArray("QUV_DOWNLOAD_REQ"));

    // A device that keeps a different level and name than it was sent.
    sim.device.script = [&, original = sim.device.script](const QByteArray &d, ScriptedDevice &dev) {
        if (d != "QUV_DOWNLOAD_REQ")
            return original(d, dev);
        ConfigImage kept = sim.stored;
        kept.setLevel(2, 78);
        kept.setByte(ConfigImage::kNameOffset + 5, 'S');
        dev.reply(downloadReply(kept));
    };
    r = runCli(call);
    EXPECT_EQ(r.code, quvctl::ExitDevice);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Prüfung fehlgeschlagen: 2 Bytes weichen ab: DeviceName (Offset 22), "
                                              "Ch2Lev (Offset 71)")))
        << r.err.toStdString();
}

TEST_F(QuvctlConfigExchange, ANewDeviceAddressWithoutDhcpIsSentOnlyWhenConfirmed)
{
    // sampleImage sets 127.000.000.001, the device's own address.
    ConfigImage moving = sampleImage();
    moving.setIpAddress({127, 0, 0, 9});
    ConfigImage dhcp = moving;
    dhcp.setDhcp(1);
    const struct {
        const char *name;
        ConfigImage image;
        bool confirm;
        bool sent;
    } cases[] = {
        {"same address", sampleImage(), false, true},
        {"new address", moving, false, false},
        {"new address, confirmed", moving, true, true},
        {"new address with DHCP", dhcp, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim.device.received.clear();
        const QString file = writeFile(dir, QStringLiteral("a.quv"), c.image.toByteArray());
        QStringList call = QStringList{QStringLiteral("put"), QStringLiteral("127.0.0.1"), file} + link();
        if (c.confirm)
            call << QStringLiteral("--change-ip");
        const Result r = runCli(call);
        if (c.sent) {
            EXPECT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
            quvtest::pumpUntil([&] { return sim.device.received.size() >= 3; });
            EXPECT_EQ(sim.device.received.size(), 3u);
        } else {
            EXPECT_EQ(r.code, quvctl::ExitUsage);
            EXPECT_TRUE(r.err.contains(QStringLiteral("IP-Adresse verändern? Die Konfiguration setzt 127.000.000.009 "
                                                      "(DHCP aus), das Gerät ist 127.000.000.001.")))
                << r.err.toStdString();
            quvtest::pumpFor(100);
            EXPECT_TRUE(sim.device.received.empty());
        }
    }
}

TEST_F(QuvctlConfigExchange, AForeignFileGoesOutAsTheWindowWouldWriteIt)
{
    ConfigImage foreign = sampleImage();
    foreign.setMulticast({1, 2, 3, 4});
    foreign.setChannelFlags(4, 0xFF);
    QByteArray bytes = foreign.toByteArray() + QByteArray(82, '\x55'); // a longer file: its first 218 bytes count
    const QString file = writeFile(dir, QStringLiteral("a.quv"), bytes);
    const Result r = runCli(QStringList{QStringLiteral("put"), QStringLiteral("127.0.0.1"), file} + link());
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    ConfigImage expected = sampleImage();
    expected.setChannelFlags(4, 0x03);
    EXPECT_EQ(sim.stored, expected);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Offset 13-16 (kein Feld; das Fenster schreibt dort immer 224.0.23.12), "
                                              "Ch4Auto/Ch4Prio (Offset 60)")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("hat 300 Bytes")));
}

TEST_F(QuvctlConfigExchange, FilesThatAreNoConfigurationAreFileErrors)
{
    const QString shortFile = writeFile(dir, QStringLiteral("short.quv"), QByteArray(217, '\0'));
    const struct {
        QString file;
        const char *says;
    } cases[] = {
        {shortFile, "keine Konfigurationsdatei: 217 Bytes"},
        {dir.filePath(QStringLiteral("missing.quv")), "missing.quv kann nicht geöffnet werden."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        const Result r = runCli(QStringList{QStringLiteral("put"), QStringLiteral("127.0.0.1"), c.file} + link());
        EXPECT_EQ(r.code, quvctl::ExitFile);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    quvtest::pumpFor(100);
    EXPECT_TRUE(sim.device.received.empty());
}
