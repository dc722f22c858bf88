// Runs inside the tool namespace of scripts/netns/run.sh, against quvsim in the device
// namespace: the shared endpoint with its own defaults (port 5044, 255.255.255.255).
#include "Endpoint.h"
#include "Keywords.h"
#include "PacketHeader.h"
#include "Pump.h"
#include "SimFiles.h"
#include "ReceiveBuffer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUdpSocket>
#include <array>
#include <gtest/gtest.h>
#include <vector>

using namespace devicelink;

namespace {

constexpr int kConfigImageSize = 218;

struct Datagram {
    QByteArray data;
    QHostAddress sender;
};

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

using quvtest::readFile;
const auto deviceState = quvtest::simDeviceState;

QString threeDigits(const QHostAddress &a)
{
    const quint32 v = a.toIPv4Address();
    return QString::asprintf("%03u.%03u.%03u.%03u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

class DeviceLinkE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(env("QUVSIM_STATE_DIR").isEmpty()) << "run this through scripts/netns/run.sh";
        endpoint.setHandler([this](const QByteArray &data, const QHostAddress &sender) {
            received.push_back({data, sender});
            if (onDatagram)
                onDatagram(data, sender);
        });
        endpoint.open();
    }

    // Waits until a datagram beginning with the keyword has come, and returns it.
    std::optional<Datagram> awaitReply(QByteArrayView keyword, int timeoutMs = 3000)
    {
        std::optional<Datagram> found;
        quvtest::pumpUntil([&] {
            for (auto it = received.begin(); it != received.end(); ++it) {
                if (it->data.startsWith(keyword.toByteArray())) {
                    found = *it;
                    received.erase(it);
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }

    Endpoint endpoint; // the tools' defaults: 0.0.0.0:5044, broadcast 255.255.255.255
    std::vector<Datagram> received;
    std::function<void(const QByteArray &, const QHostAddress &)> onDatagram;
};

} // namespace

TEST_F(DeviceLinkE2E, EveryDeviceAnswersTheBroadcastSearch)
{
    const QStringList devices = env("QUV_DEVICE_ADDRESSES").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(devices.size(), 3);
    const struct {
        QByteArrayView request;
        QByteArrayView response;
    } searches[] = {{kQuvSearchRequest, kQuvSearchResponse}, {kUpdSearchRequest, kUpdSearchResponse}};
    for (const auto &search : searches) {
        SCOPED_TRACE(search.request.toByteArray().constData());
        received.clear();
        endpoint.sendKeyword(QLatin1String(kBroadcastText), search.request);
        QSet<QString> answered;
        auto collect = [&] {
            for (const Datagram &d : received) {
                if (d.data.startsWith(search.response.toByteArray()))
                    answered.insert(d.sender.toString());
            }
            received.erase(std::remove_if(received.begin(), received.end(),
                                          [&](const Datagram &d) { return d.data.startsWith(search.response.toByteArray()); }),
                           received.end());
        };
        std::vector<Datagram> responses;
        quvtest::pumpUntil([&] {
            for (const Datagram &d : received) {
                if (d.data.startsWith(search.response.toByteArray()))
                    responses.push_back(d);
            }
            collect();
            return answered.size() >= devices.size();
        }, 10000);
        quvtest::pumpFor(300); // a second answer from one device would show here
        for (const Datagram &d : received) {
            if (d.data.startsWith(search.response.toByteArray()))
                responses.push_back(d);
        }
        collect();
        EXPECT_EQ(answered, QSet<QString>(devices.begin(), devices.end()));
        EXPECT_EQ(responses.size(), size_t(devices.size())) << "one answer per device";

        for (const Datagram &d : responses) {
            const ReceiveBuffer buffer(d.data);
            const QJsonObject state = deviceState(d.sender.toString());
            // The address in the response is the address it came from.
            EXPECT_EQ(deviceEntry(buffer),
                      threeDigits(d.sender) + state.value(QStringLiteral("name")).toString() + QLatin1Char(' ')
                          + state.value(QStringLiteral("version")).toString());
            EXPECT_EQ(buffer.at(19), 0);
            if (d.sender == QHostAddress(QStringLiteral("192.168.50.209"))) {
                EXPECT_EQ(deviceEntry(buffer), QStringLiteral("192.168.050.209Saal V2.10"));
            }
        }
    }
}

TEST_F(DeviceLinkE2E, UploadHandshakeThenDownloadGivesTheImageBack)
{
    const QString target = QStringLiteral("192.168.001.250");
    endpoint.sendKeyword(target, kQuvDownloadRequest);
    const auto first = awaitReply(kQuvDownloadAck);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->sender, QHostAddress(QStringLiteral("192.168.1.250")));
    ASSERT_EQ(first->data.size(), 16 + kConfigImageSize);

    // Change the image where the window would: levels, a group address, the pause.
    std::array<uchar, kConfigImageSize> image{};
    std::memcpy(image.data(), first->data.constData() + 16, kConfigImageSize);
    for (int i = 69; i < 79; i += 2)
        image[size_t(i)] = uchar(i);
    image[81] = 0x0A;
    image[82] = 0x01;
    image[217] = 7;

    std::array<uchar, 256> sendBuffer{};
    PacketHeader::make(kQuvUpload, 1, 1, kConfigImageSize).writeTo(sendBuffer.data());
    std::memcpy(sendBuffer.data() + PacketHeader::kSize, image.data(), kConfigImageSize);
    onDatagram = [&](const QByteArray &data, const QHostAddress &) {
        if (data.startsWith(kQuvUploadReady.toByteArray()))
            endpoint.sendPacket(target, sendBuffer.data(), PacketHeader::kSize + kConfigImageSize);
        else if (data.startsWith(kQuvUploadAck.toByteArray()))
            endpoint.sendKeyword(target, kQuvStart);
    };
    endpoint.sendKeyword(target, kQuvPrepare);
    ASSERT_TRUE(awaitReply(kQuvUploadReady).has_value());
    ASSERT_TRUE(awaitReply(kQuvUploadAck).has_value());
    onDatagram = nullptr;

    const QByteArray expected(reinterpret_cast<const char *>(image.data()), kConfigImageSize);
    const QString dump = env("QUVSIM_STATE_DIR") + QStringLiteral("/192.168.1.250/config.bin");
    EXPECT_TRUE(quvtest::pumpUntil([&] { return readFile(dump) == expected; }, 5000))
        << readFile(dump).toHex().constData();

    endpoint.sendKeyword(target, kQuvDownloadRequest);
    const auto second = awaitReply(kQuvDownloadAck);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->data.mid(16), expected);
}

TEST_F(DeviceLinkE2E, FirmwareBlocksArriveByteExact)
{
    const QString target = QStringLiteral("192.168.001.251");
    constexpr int kBlocks = 3;
    QByteArray payload(kBlocks * 1024, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 131 + (i >> 10) * 17) & 0xFF);

    std::array<uchar, 1051> sendBuffer{};
    int block = 0;
    bool started = false;
    auto sendBlock = [&](int n) {
        block = n;
        PacketHeader::make(kUpdUpload, quint8(n), kBlocks, 1024).writeTo(sendBuffer.data());
        std::memcpy(sendBuffer.data() + PacketHeader::kSize, payload.constData() + (n - 1) * 1024, 1024);
        endpoint.sendPacket(target, sendBuffer.data(), PacketHeader::kSize + 1024);
    };
    onDatagram = [&](const QByteArray &data, const QHostAddress &) {
        if (data.startsWith(kUpdUploadReady.toByteArray())) {
            sendBlock(1);
        } else if (data.startsWith(kUpdUploadAck.toByteArray())) {
            if (block < kBlocks) {
                sendBlock(block + 1);
            } else {
                endpoint.sendKeyword(target, kUpdStart);
                started = true;
            }
        }
    };
    endpoint.sendKeyword(target, kUpdPrepare);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return started; }, 10000)) << "stopped after block " << block;

    const QString dump = env("QUVSIM_STATE_DIR") + QStringLiteral("/192.168.1.251/firmware.bin");
    EXPECT_TRUE(quvtest::pumpUntil([&] {
        return readFile(dump) == payload
            && deviceState(QStringLiteral("192.168.1.251")).value(QStringLiteral("firmwareUpdates")).toInt() == 1;
    }, 5000));
}

TEST_F(DeviceLinkE2E, DirectCommandsReachTheConsoleDefaultTarget)
{
    // As the console sends them: an unbound socket, one command per datagram, port 5047.
    QUdpSocket console;
    const QHostAddress device(QStringLiteral("192.168.50.209"));
    const QByteArray commands[] = {"CH3:SetLevel:7", "CH3:SwitchCh:On", "CH2:Automatik:On", "CH1:Prio:On",
                                   "CH4:Dim:1", "CH5:SetLevel:255", "CH5:Dim:1", "CH1:SetLevel:007"};
    for (const QByteArray &c : commands)
        ASSERT_EQ(console.writeDatagram(c, device, 5047), c.size());

    auto channel = [&](int n) {
        return deviceState(device.toString()).value(QStringLiteral("channels")).toArray().at(n - 1).toObject();
    };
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
    for (const QJsonObject &o : quvtest::simLog()) {
        if (o.value(QStringLiteral("port")).toInt() == 5047 && o.value(QStringLiteral("device")).toString() == device.toString())
            outcomes << o.value(QStringLiteral("keyword")).toString() + QLatin1Char('=') + o.value(QStringLiteral("outcome")).toString();
    }
    EXPECT_TRUE(outcomes.contains(QStringLiteral("CH5:Dim:1=rejected"))) << outcomes.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(outcomes.contains(QStringLiteral("CH1:SetLevel:007=rejected")));
    EXPECT_TRUE(outcomes.contains(QStringLiteral("CH3:SetLevel:7=accepted")));
}
