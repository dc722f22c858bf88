// Runs inside the tool namespace of scripts/netns/run.sh, against quvsim in the device
// namespace: the core's exchanges with the tools' own defaults (port 5044, 255.255.255.255).
#include "devicelink/DeviceLink.h"
#include "devicelink/Discovery.h"
#include "devicelink/Keywords.h"
#include "quvdirect/core/CommandSender.h"
#include "quvflash/core/FirmwareFile.h"
#include "quvflash/core/UpdateSession.h"
#include "terrava/core/ConfigExchange.h"
#include "tests/quvflash/FirmwareFiles.h"
#include "tests/support/Pump.h"
#include "tests/support/SimFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace devicelink;

namespace {

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

using quvtest::readFile;
const auto deviceState = quvtest::simDeviceState;

// Holds no link: each test builds its own, so a link's lifetime ends with the test or loop pass
// that opened it.
class DeviceLinkE2E : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(env("QUVSIM_STATE_DIR").isEmpty()) << "run this through scripts/netns/run.sh"; }
};

} // namespace

TEST_F(DeviceLinkE2E, EveryDeviceAnswersTheBroadcastSearch)
{
    const QStringList devices = env("QUV_DEVICE_ADDRESSES").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(devices.size(), 3);
    for (const Discovery::For program : {Discovery::For::Configuration, Discovery::For::Update}) {
        SCOPED_TRACE(program == Discovery::For::Configuration ? "configuration" : "update");
        DeviceLink link(kConfigGateMs); // the tools' defaults: 0.0.0.0:5044, broadcast 255.255.255.255
        Discovery discovery(link, program);
        link.open();
        discovery.search();
        ASSERT_TRUE(quvtest::pumpUntil([&] { return discovery.responses().size() >= size_t(devices.size()); }, 10000));
        quvtest::pumpFor(300); // a second answer from one device would show here

        QSet<QString> answered;
        for (const SearchResponse &r : discovery.responses())
            answered.insert(r.sender.toString());
        EXPECT_EQ(answered, QSet<QString>(devices.begin(), devices.end()));
        EXPECT_EQ(discovery.responses().size(), size_t(devices.size())) << "one answer per device";

        for (const SearchResponse &r : discovery.responses()) {
            const QJsonObject state = deviceState(r.sender.toString());
            // The address in the response is the address it came from.
            EXPECT_EQ(r.address, r.sender);
            EXPECT_EQ(r.text1, state.value(QStringLiteral("name")).toString());
            EXPECT_EQ(r.text2, state.value(QStringLiteral("version")).toString());
            if (r.sender == QHostAddress(QStringLiteral("192.168.50.209"))) {
                EXPECT_EQ(r.line(), QStringLiteral("192.168.050.209Saal V2.10"));
            }
        }
    }
}

TEST_F(DeviceLinkE2E, UploadHandshakeThenDownloadGivesTheImageBack)
{
    const QHostAddress device(QStringLiteral("192.168.1.250"));
    DeviceLink link(kConfigGateMs);
    link.setSelection([&] { return device; });
    terrava::ConfigExchange exchange(link);
    std::optional<terrava::ConfigImage> downloaded;
    qsizetype replyLength = 0;
    QObject::connect(&exchange, &terrava::ConfigExchange::imageReceived,
                     [&](const terrava::ConfigImage &image, qsizetype length) {
                         downloaded = image;
                         replyLength = length;
                     });
    bool started = false;
    QObject::connect(&exchange, &terrava::ConfigExchange::startSent, [&] { started = true; });
    link.open();

    exchange.download(device);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return downloaded.has_value(); }, 3000));
    EXPECT_EQ(replyLength, terrava::ConfigExchange::kFullReplyLength);

    // Change the image where the window would: levels, a group address, the pause.
    QByteArray bytes = downloaded->toByteArray();
    for (int i = 69; i < 79; i += 2)
        bytes[i] = char(i);
    bytes[81] = 0x0A;
    bytes[82] = 0x01;
    bytes[217] = 7;
    const terrava::ConfigImage changed = terrava::ConfigImage::fromBytes(bytes);
    // The device keeps its address: no question.
    ASSERT_TRUE(exchange.upload(changed, device, QStringLiteral("192.168.001.250"), false, [] { return false; }));
    ASSERT_TRUE(quvtest::pumpUntil([&] { return started; }, 3000));

    const QString dump = env("QUVSIM_STATE_DIR") + QStringLiteral("/192.168.1.250/config.bin");
    EXPECT_TRUE(quvtest::pumpUntil([&] { return readFile(dump) == bytes; }, 5000)) << readFile(dump).toHex().constData();

    downloaded.reset();
    exchange.download(device);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return downloaded.has_value(); }, 3000));
    EXPECT_EQ(downloaded->toByteArray(), bytes);
}

// Sends a firmware whose last block is not full and compares the device's dump byte by byte,
// including the filling.
TEST_F(DeviceLinkE2E, FirmwareBlocksArriveByteExact)
{
    const QHostAddress device(QStringLiteral("192.168.1.251"));
    QTemporaryDir dir;
    // 2972 payload bytes: two full blocks of 1024 and a last one of 924, which leaves 100 bytes to
    // fill.
    const QByteArray fileBytes = quvflashtest::firmwareBytes(3 * 1024 - 100);
    quvflash::FirmwareFile firmware;
    ASSERT_EQ(firmware.load(quvflashtest::writeFile(dir, QStringLiteral("three.fir"), fileBytes)).kind,
              quvflash::FirmwareFile::LoadResult::Loaded);

    // An update uses a gate time of its own, not the reply gate of the search and the
    // configuration exchange.
    DeviceLink link(kUpdateGateMs);
    link.setSelection([&] { return device; });
    quvflash::UpdateSession session(link, firmware);
    bool succeeded = false;
    QObject::connect(&session, &quvflash::UpdateSession::succeeded, [&] { succeeded = true; });
    link.open();
    session.start(device);
    // Only success ends the wait early. An update that breaks off runs into the time limit, and
    // the message then names the last acknowledged block.
    ASSERT_TRUE(quvtest::pumpUntil([&] { return succeeded; }, 10000)) << "stopped at block " << session.acknowledgedBlock();

    // The payload, its last block filled up with 0xFF.
    const QByteArray expected = fileBytes.mid(quvflash::FirmwareFile::kHeaderSize) + QByteArray(100, char(0xFF));
    const QString dump = env("QUVSIM_STATE_DIR") + QStringLiteral("/192.168.1.251/firmware.bin");
    // Content and counter are polled together, as both are written on the device's side. The
    // counter has to be exactly 1, so this device must not have taken an update earlier in the
    // same state directory.
    EXPECT_TRUE(quvtest::pumpUntil([&] {
        return readFile(dump) == expected
            && deviceState(device.toString()).value(QStringLiteral("firmwareUpdates")).toInt() == 1;
    }, 5000));
}

// Sends eight commands without setting a target and then reads from the device's state which of
// them took effect.
TEST_F(DeviceLinkE2E, DirectCommandsReachTheConsoleDefaultTarget)
{
    // The console's own sender with its default target, one command per datagram to port
    // 5047; two texts the device must refuse go the same way.
    quvdirect::CommandSender console;
    // Used only for reading state and log; the console is never told this address.
    const QHostAddress device(QStringLiteral("192.168.50.209"));
    // Six are valid and two are not: "CH5:Dim:1", although channel 5 does take a level, and
    // "CH1:SetLevel:007", whose leading zeros are refused while a plain "7" is accepted.
    const char *commands[] = {"CH3:SetLevel:7", "CH3:SwitchCh:On", "CH2:Automatik:On", "CH1:Prio:On",
                              "CH4:Dim:1",      "CH5:SetLevel:255", "CH5:Dim:1",       "CH1:SetLevel:007"};
    for (const char *c : commands)
        console.sendCommand(QString::fromLatin1(c));

    // Channels count from 1, the array from 0. The state is read afresh on each call, so a result
    // is never older than the check using it.
    auto channel = [&](int n) {
        return deviceState(device.toString()).value(QStringLiteral("channels")).toArray().at(n - 1).toObject();
    };
    // 2 rejected and 6 accepted add up to the eight commands sent, so all of them have been
    // handled before the channels are looked at. Both counters are compared exactly and must start
    // at zero.
    ASSERT_TRUE(quvtest::pumpUntil([&] {
        return deviceState(device.toString()).value(QStringLiteral("commandsRejected")).toInt() == 2
            && deviceState(device.toString()).value(QStringLiteral("commandsAccepted")).toInt() == 6;
    }, 5000));
    EXPECT_EQ(channel(3).value(QStringLiteral("level")).toInt(), 7);
    EXPECT_TRUE(channel(3).value(QStringLiteral("on")).toBool());
    EXPECT_TRUE(channel(2).value(QStringLiteral("automatic")).toBool());
    EXPECT_TRUE(channel(1).value(QStringLiteral("priorityMaster")).toBool());
    EXPECT_EQ(channel(4).value(QStringLiteral("dimming")).toString(), QStringLiteral("up"));
    EXPECT_EQ(channel(5).value(QStringLiteral("level")).toInt(), 255);
    EXPECT_EQ(channel(1).value(QStringLiteral("level")).toInt(), 20) << "the rejected level changed nothing";

    // The log names each command with its outcome.
    QStringList outcomes;
    // Port and device narrow the log down to direct commands for this unit; each becomes
    // keyword=outcome, for example "CH5:Dim:1=rejected".
    for (const QJsonObject &o : quvtest::simLog()) {
        if (o.value(QStringLiteral("port")).toInt() == 5047 && o.value(QStringLiteral("device")).toString() == device.toString())
            outcomes << o.value(QStringLiteral("keyword")).toString() + QLatin1Char('=') + o.value(QStringLiteral("outcome")).toString();
    }
    EXPECT_TRUE(outcomes.contains(QStringLiteral("CH5:Dim:1=rejected"))) << outcomes.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(outcomes.contains(QStringLiteral("CH1:SetLevel:007=rejected")));
    EXPECT_TRUE(outcomes.contains(QStringLiteral("CH3:SetLevel:7=accepted")));
}
