/*
 * Runs a firmware transfer against a fake peer on the loopback address and compares what arrives
 * with packets built independently here. The exchange has a fixed order: a prepare command, a
 * ready reply that brings out block one, then one acknowledgement per block, the last of which
 * brings out the start command. The tests stand in for the device by calling ready() and advance()
 * directly, and read a packet at the peer before causing the next.
 */
#include "FirmwareFiles.h"
#include "FirmwareTransfer.h"

#include "Endpoint.h"
#include "Error.h"
#include "FakePeer.h"

#include <gtest/gtest.h>

using quvflash::FirmwareFile;
using quvflash::FirmwareTransfer;
using quvflashtest::firmwareBytes;
using quvflashtest::writeFile;
using quvtest::FakePeer;
using quvtest::Received;

namespace {

const QString kTarget = QStringLiteral("127.000.000.001");

// The block packet as the device expects it, written out byte by byte.
QByteArray expectedPacket(const QByteArray &file, int number, int count)
{
    // Keyword 10, zero 1, number 1, count 1 and four fixed bytes make a 17-byte header; with 1024
    // bytes of payload the packet has 1041.
    QByteArray p("UPD_UPLOAD", 10);
    p += char(0);
    p += char(number);
    p += char(count);
    // The length is given because the literal begins with a zero byte, at which a plain C string
    // would end.
    p += QByteArray("\x00\x04\x00\x00", 4);
    // Skips the file's first 12 bytes and counts blocks from one: block 3 of a 2748-byte payload
    // starts at 2060 and mid() returns the 700 bytes left, which are then filled up with 324 bytes
    // of 0xFF.
    QByteArray payload = file.mid(12 + (number - 1) * 1024, 1024);
    payload += QByteArray(1024 - payload.size(), '\xFF');
    return p + payload;
}

class FirmwareTransferTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakePeer peer;
    // The peer is declared first because its port is read here; local port 0 lets the system pick
    // a free one.
    devicelink::Endpoint endpoint{devicelink::LinkSettings{0, peer.port(), QHostAddress(QHostAddress::LocalHost)}};
    FirmwareFile firmware;
    FirmwareTransfer transfer{firmware, endpoint};

    void SetUp() override { endpoint.open(); }

    QByteArray loadFirmware(qint64 payload)
    {
        const QByteArray bytes = firmwareBytes(payload);
        EXPECT_EQ(firmware.load(writeFile(dir, QStringLiteral("f.fir"), bytes)).kind,
                  FirmwareFile::LoadResult::Loaded);
        return bytes;
    }

    QByteArray next()
    {
        Received r;
        EXPECT_TRUE(peer.waitFor(r)) << "nothing sent";
        return r.data;
    }

    // One exchange: prepare, ready reply, one acknowledgement per block.
    std::vector<QByteArray> runTransfer(int count)
    {
        std::vector<QByteArray> sent;
        transfer.start(kTarget);
        sent.push_back(next());
        EXPECT_FALSE(transfer.isUnderWay());
        EXPECT_EQ(transfer.ready(kTarget), count);
        sent.push_back(next());
        for (int n = 1; n <= count; ++n) {
            EXPECT_TRUE(transfer.isUnderWay());
            EXPECT_EQ(transfer.acknowledgedBlock(), n);
            // With three blocks the first two calls return false and send blocks 2 and 3; the
            // third returns true and sends the start command.
            EXPECT_EQ(transfer.advance(kTarget), n == count);
            sent.push_back(next());
        }
        EXPECT_FALSE(transfer.isUnderWay());
        return sent;
    }
};

TEST_F(FirmwareTransferTest, SendsEveryBlockByteForByteThenStart)
{
    for (const int count : {1, 3}) {
        const QByteArray file = loadFirmware(count == 1 ? 1024 : 2048 + 700);
        // Cleared first, so that the true checked below must come from this transfer.
        transfer.setQuietTimeout(false);
        const std::vector<QByteArray> sent = runTransfer(count);
        ASSERT_EQ(sent.size(), size_t(count + 2));
        EXPECT_EQ(sent.front(), QByteArray("UPD_PREPAR"));
        for (int n = 1; n <= count; ++n) {
            ASSERT_EQ(sent[size_t(n)].size(), 1041);
            EXPECT_EQ(sent[size_t(n)], expectedPacket(file, n, count)) << "block " << n << " of " << count;
        }
        EXPECT_EQ(sent.back(), QByteArray("UPD_START"));
        EXPECT_TRUE(transfer.QuietTimeout());
        EXPECT_TRUE(peer.quietFor(50));
    }
}

TEST_F(FirmwareTransferTest, SecondTransferRepeatsTheFirst)
{
    loadFirmware(3 * 1024);
    const auto first = runTransfer(3);
    // Begins from the state a finished transfer leaves, with no reload in between.
    const auto second = runTransfer(3);
    EXPECT_EQ(first, second);
}

TEST_F(FirmwareTransferTest, ReadyReplyStartsOverAtBlockOne)
{
    const QByteArray file = loadFirmware(3 * 1024);
    transfer.start(kTarget);
    next();
    transfer.ready(kTarget);
    next();
    transfer.advance(kTarget);
    EXPECT_EQ(next(), expectedPacket(file, 2, 3));
    transfer.ready(kTarget);
    EXPECT_EQ(next(), expectedPacket(file, 1, 3));
    EXPECT_EQ(transfer.acknowledgedBlock(), 1);
    transfer.advance(kTarget);
    EXPECT_EQ(next(), expectedPacket(file, 2, 3));
}

// Acknowledgements that belong to no block of the exchange: before its ready reply
// (the header still holds the last transfer, whose number equals its count), and after
// the transfer was abandoned. Neither may send "UPD_START" nor a block.
TEST_F(FirmwareTransferTest, AcknowledgementOutsideAnExchangeSendsNothing)
{
    loadFirmware(1024);
    EXPECT_FALSE(transfer.advance(kTarget)); // before any transfer
    runTransfer(1);
    transfer.setQuietTimeout(false);
    transfer.start(kTarget);
    EXPECT_EQ(next(), QByteArray("UPD_PREPAR"));
    EXPECT_FALSE(transfer.advance(kTarget));

    loadFirmware(2048);
    transfer.ready(kTarget);
    next();
    transfer.abandon();
    EXPECT_FALSE(transfer.advance(kTarget));
    EXPECT_FALSE(transfer.QuietTimeout());
    EXPECT_TRUE(peer.quietFor(100));
}

TEST_F(FirmwareTransferTest, RepliesWithoutFirmwareAreNotActedOn)
{
    // Without a loaded file both calls throw; with one loaded, an early advance() merely returns
    // false.
    EXPECT_THROW(transfer.ready(kTarget), quv::Error);
    EXPECT_THROW(transfer.advance(kTarget), quv::Error);
    EXPECT_TRUE(peer.quietFor(100));
}

} // namespace
