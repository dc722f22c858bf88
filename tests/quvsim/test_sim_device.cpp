#include "quvsim/SimDevice.h"

#include "devicelink/Keywords.h"
#include "devicelink/ReceiveBuffer.h"
#include "devicelink/SearchResponse.h"
#include "tests/quvsim/SimTestSupport.h"

#include <gtest/gtest.h>

using namespace quvsim;
using namespace quvsimtest;
using namespace devicelink;

namespace {

// The default name and version are the ones most tests use. A test passes its own where it looks
// for them in a reply.
DeviceIdentity identity(const char *address, QByteArray name = "4_fold_Quv", QByteArray version = "V1.00")
{
    DeviceIdentity id;
    id.address = QHostAddress(QString::fromLatin1(address));
    id.name = std::move(name);
    id.version = std::move(version);
    return id;
}

QByteArray only(const DatagramOutcome &h)
{
    EXPECT_EQ(h.replies.size(), 1u);
    return h.replies.empty() ? QByteArray() : h.replies.front().data;
}

} // namespace

TEST(SimDeviceSearch, ResponsesFollowTheLayoutForBothTools)
{
    SimDevice device(identity("192.168.50.209", "Saal", "V2.1"));
    const struct {
        QByteArrayView request;
        QByteArrayView response;
    } cases[] = {{kQuvSearchRequest, kQuvSearchResponse}, {kUpdSearchRequest, kUpdSearchResponse}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.toByteArray().constData());
        const DatagramOutcome h = device.handleControl(c.request);
        EXPECT_TRUE(h.accepted);
        const QByteArray data = only(h);
        ASSERT_GE(data.size(), 72);
        EXPECT_EQ(data.first(19), c.response.toByteArray());
        EXPECT_EQ(data[19], '\0');
        EXPECT_EQ(data.mid(20, 4), QByteArray::fromHex("c0a832d1"));
        EXPECT_EQ(data.mid(24, 5), QByteArray("Saal", 5));
        EXPECT_EQ(data.mid(69), QByteArray("V2.1", 5));
        // What a tool makes of it.
        EXPECT_EQ(devicelink::SearchResponse::read(ReceiveBuffer(data), QHostAddress()).line(), QStringLiteral("192.168.050.209Saal V2.1"));
    }
}

TEST(SimDeviceSearch, LongestNameStillEndsBeforeTheSecondText)
{
    // From offset 24 the 39 characters fill bytes 24 to 62, which leaves room for a zero before
    // the second text at 69. Without that zero the name would run on into what follows.
    const QByteArray name(39, 'N');
    SimDevice device(identity("10.0.0.7", name, "FW"));
    const ReceiveBuffer response(only(device.handleControl(kQuvSearchRequest)));
    EXPECT_EQ(response.textAt(24), QString::fromLatin1(name));
    EXPECT_EQ(response.textAt(69), QStringLiteral("FW"));
}

TEST(SimDeviceConfig, StartsWithTheWindowDefaultsAndItsOwnAddress)
{
    SimDevice device(identity("192.168.50.209"));
    // The whole image is compared, so every byte not set below must be zero.
    QByteArray expected(218, '\0');
    // One zero byte, then four groups of four: the device's own address at offset 1, followed by
    // three fixed groups. That makes 17 bytes, and the name starts right behind them.
    const uchar head[] = {0, 192, 168, 50, 209, 255, 255, 255, 0, 192, 168, 1, 1, 224, 0, 23, 12};
    expected.replace(0, qsizetype(sizeof head), QByteArrayView(head, qsizetype(sizeof head)));
    expected.replace(17, 10, QByteArrayView("4_fold_Quv"));
    // Every second byte is set: 61, 63, 65 and 67. The bytes between them stay zero, as they do in
    // the next loop, which sets 69 to 77.
    for (int i = 0; i < 4; ++i)
        expected[61 + 2 * i] = char(117);
    for (int i = 0; i < 5; ++i)
        expected[69 + 2 * i] = char(20);
    expected[79] = char(255);
    expected[80] = char(255);
    expected[217] = char(20);
    EXPECT_EQ(configBytes(device.configuration()), expected);
}

// Each test gets a fresh device along with a valid upload packet. The packet is built from the
// image, so the image has to be declared before it. The pattern differs from the default
// configuration, which lets a test see whether it was applied.
class SimDeviceUpload : public ::testing::Test {
protected:
    SimDevice device{identity("192.168.1.250")};
    QByteArray image = pattern(218, 3);
    QByteArray good = packet(kQuvUpload, 1, 1, 218, image);
};

TEST_F(SimDeviceUpload, HandshakeAppliesTheImageOnStartAndDownloadReturnsIt)
{
    EXPECT_EQ(only(device.handleControl(kQuvPrepare)), QByteArray("QUV_UPLOAD_READY"));
    ASSERT_EQ(good.size(), 235);
    EXPECT_EQ(only(device.handleControl(good)), QByteArray("QUV_UPLOAD_ACK"));
    EXPECT_NE(configBytes(device.configuration()), image) << "applied before QUV_START";

    const DatagramOutcome start = device.handleControl(kQuvStart);
    EXPECT_TRUE(start.accepted);
    EXPECT_TRUE(start.changed);
    EXPECT_TRUE(start.replies.empty());
    EXPECT_EQ(configBytes(device.configuration()), image);

    const QByteArray download = only(device.handleControl(kQuvDownloadRequest));
    ASSERT_EQ(download.size(), 16 + 218);
    EXPECT_EQ(download.first(16), QByteArray("QUV_DOWNLOAD_ACK"));
    EXPECT_EQ(download.mid(16), image);
}

TEST_F(SimDeviceUpload, BadPacketsAndOrderAreRejectedWithoutAReply)
{
    const QByteArray before = configBytes(device.configuration());
    // Without QUV_PREPAR first.
    EXPECT_FALSE(device.handleControl(good).accepted);
    EXPECT_FALSE(device.handleControl(kQuvStart).accepted);

    device.handleControl(kQuvPrepare);
    QByteArray noTerminator = good;
    noTerminator[10] = 'X';
    const QByteArray bad[] = {
        packet(kQuvUpload, 2, 1, 218, image),   // block number
        packet(kQuvUpload, 1, 2, 218, image),   // block count
        packet(kQuvUpload, 1, 1, 217, image),   // length field
        packet(kQuvUpload, 1, 1, 218, image.first(217)),
        packet(kQuvUpload, 1, 1, 218, image + '\0'),
        packet(kUpdUpload, 1, 1, 218, image),   // another keyword
        noTerminator,
        QByteArray("QUV_PREPAR", 11),           // keyword with a terminator
        QByteArray("QUV_UPLOAD_READY"),         // a reply, not a request
    };
    for (const QByteArray &datagram : bad) {
        SCOPED_TRACE(datagram.left(12).toHex().constData());
        const DatagramOutcome h = device.handleControl(datagram);
        EXPECT_FALSE(h.accepted);
        EXPECT_TRUE(h.replies.empty());
        EXPECT_FALSE(h.detail.isEmpty());
    }
    EXPECT_FALSE(device.handleControl(kQuvStart).accepted) << "no good packet came";
    EXPECT_EQ(configBytes(device.configuration()), before);
}

TEST_F(SimDeviceUpload, NewNameShowsInTheNextSearch)
{
    // Starting from the device's current image keeps the other settings as they are.
    QByteArray renamed = configBytes(device.configuration());
    // The sixth byte is the terminating zero. The rest of the old name, _Quv, stays behind it but
    // is no longer read.
    renamed.replace(17, 6, QByteArrayView("Foyer", 6));
    device.handleControl(kQuvPrepare);
    device.handleControl(packet(kQuvUpload, 1, 1, 218, renamed));
    device.handleControl(kQuvStart);
    EXPECT_EQ(ReceiveBuffer(only(device.handleControl(kQuvSearchRequest))).textAt(24), QStringLiteral("Foyer"));
}

class SimDeviceFirmware : public ::testing::Test {
protected:
    QByteArray block(int number, int count = 3, quint32 length = 1024)
    {
        return packet(kUpdUpload, quint8(number), quint8(count), length, pattern(1024, number));
    }
    bool acked(const DatagramOutcome &h)
    {
        return h.accepted && h.replies.size() == 1 && h.replies.front().data == QByteArray("UPD_UPLOAD_ACK");
    }
    SimDevice device{identity("192.168.1.250")};
};

TEST_F(SimDeviceFirmware, BlocksInOrderAreKeptOnStart)
{
    EXPECT_EQ(only(device.handleControl(kUpdPrepare)), QByteArray("UPD_UPLOAD_READY"));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(acked(device.handleControl(block(n)))) << n;
    EXPECT_TRUE(device.firmware().isEmpty()) << "kept before UPD_START";
    const DatagramOutcome start = device.handleControl(kUpdStart);
    EXPECT_TRUE(start.accepted);
    EXPECT_TRUE(start.changed);
    EXPECT_EQ(device.firmware(), pattern(1024, 1) + pattern(1024, 2) + pattern(1024, 3));
    EXPECT_EQ(device.firmwareUpdates(), 1);
}

TEST_F(SimDeviceFirmware, OutOfOrderOrChangedBlocksGetNoAck)
{
    device.handleControl(kUpdPrepare);
    const QByteArray bad[] = {
        block(2),                 // not from 1
        block(1, 0),              // count 0
        block(1, 3, 1000),        // length field
        block(1).first(1040),     // short datagram
    };
    for (const QByteArray &datagram : bad) {
        const DatagramOutcome h = device.handleControl(datagram);
        EXPECT_FALSE(h.accepted) << h.detail.toStdString();
        EXPECT_TRUE(h.replies.empty());
    }
    EXPECT_TRUE(acked(device.handleControl(block(1))));
    EXPECT_FALSE(device.handleControl(block(1)).accepted) << "repeated block";
    EXPECT_FALSE(device.handleControl(block(3)).accepted) << "skipped block";
    EXPECT_FALSE(device.handleControl(block(2, 4)).accepted) << "count changed";
    // A rejected block leaves the transfer where it was.
    EXPECT_TRUE(acked(device.handleControl(block(2))));
    EXPECT_FALSE(device.handleControl(kUpdStart).accepted) << "block 3 missing";
    EXPECT_TRUE(device.firmware().isEmpty());
    EXPECT_TRUE(acked(device.handleControl(block(3))));
    EXPECT_FALSE(device.handleControl(block(4)).accepted) << "beyond the count";
    EXPECT_TRUE(device.handleControl(kUpdStart).accepted);
    EXPECT_EQ(device.firmware().size(), 3 * 1024);
}

TEST_F(SimDeviceFirmware, PrepareStartsOverAndBlocksNeedIt)
{
    EXPECT_FALSE(device.handleControl(block(1)).accepted) << "no UPD_PREPAR yet";
    device.handleControl(kUpdPrepare);
    EXPECT_TRUE(acked(device.handleControl(block(1, 2))));
    // A new prepare discards block 1 and its count of 2. Block 2 is therefore refused, and a
    // transfer with a count of 1 can begin.
    device.handleControl(kUpdPrepare);
    EXPECT_FALSE(device.handleControl(block(2, 2)).accepted);
    EXPECT_TRUE(acked(device.handleControl(block(1, 1))));
    EXPECT_TRUE(device.handleControl(kUpdStart).accepted);
    EXPECT_EQ(device.firmware(), pattern(1024, 1));
    // The accepted start has used up the transfer. A refused one must neither clear the firmware
    // nor store it again.
    EXPECT_FALSE(device.handleControl(kUpdStart).accepted) << "a second start needs a new transfer";
    EXPECT_EQ(device.firmware(), pattern(1024, 1)) << "the kept firmware stays";
}

// A unit answers with its new version once an update is complete, not before, and not
// after a start that was refused.
TEST(SimDeviceFirmwareVersion, TheSecondTextChangesOnlyWithACompleteUpdate)
{
    DeviceIdentity id = identity("192.168.1.250", "Saal", "V1.00");
    id.versionAfterUpdate = "V2.00";
    SimDevice device(id);
    const auto version = [&] { return ReceiveBuffer(only(device.handleControl(kUpdSearchRequest))).textAt(69); };
    device.handleControl(kUpdPrepare);
    device.handleControl(packet(kUpdUpload, 1, 2, 1024, pattern(1024, 1)));
    EXPECT_FALSE(device.handleControl(kUpdStart).accepted) << "one block of two";
    EXPECT_EQ(version(), QStringLiteral("V1.00"));
    device.handleControl(packet(kUpdUpload, 2, 2, 1024, pattern(1024, 2)));
    EXPECT_TRUE(device.handleControl(kUpdStart).accepted);
    EXPECT_EQ(version(), QStringLiteral("V2.00"));
    EXPECT_EQ(ReceiveBuffer(only(device.handleControl(kQuvSearchRequest))).textAt(69), QStringLiteral("V2.00"));
}

// A device that takes time to store each block holds back the acknowledgement of a block
// by that time (the simulator sends it by a timer), and nothing else.
TEST(SimDeviceFirmwareTime, OnlyTheBlockAcknowledgementWaitsForTheBlockTime)
{
    DeviceIdentity slow = identity("192.168.1.250");
    slow.blockTimeMs = 5;
    SimDevice device(slow);
    const DatagramOutcome ready = device.handleControl(kUpdPrepare);
    ASSERT_EQ(ready.replies.size(), 1u);
    EXPECT_EQ(ready.replies.front().delayMs, 0);
    const DatagramOutcome acked =
        device.handleControl(packet(kUpdUpload, 1, 1, 1024, pattern(1024, 1)));
    ASSERT_EQ(acked.replies.size(), 1u);
    EXPECT_EQ(acked.replies.front().data, QByteArray("UPD_UPLOAD_ACK"));
    EXPECT_EQ(acked.replies.front().delayMs, 5);
    const DatagramOutcome download = device.handleControl("QUV_DOWNLOAD_REQ");
    ASSERT_EQ(download.replies.size(), 1u);
    EXPECT_EQ(download.replies.front().delayMs, 0);
}
