#include "quvflash/core/FirmwareFile.h"
#include "tests/quvflash/FirmwareFiles.h"

#include "common/Error.h"

#include <QFile>
#include <gtest/gtest.h>

using quvflash::FirmwareFile;
using quvflashtest::firmwareBytes;
using quvflashtest::writeFile;

namespace {

QByteArray block(const FirmwareFile &f, int n)
{
    QByteArray out(FirmwareFile::kBlockSize, '\0');
    f.copyBlock(n, reinterpret_cast<uchar *>(out.data()));
    return out;
}

class FirmwareFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FirmwareFile firmware;

    FirmwareFile::LoadResult::Kind load(const QByteArray &bytes, const QString &name = QStringLiteral("f.fir"))
    {
        return firmware.load(writeFile(dir, name, bytes)).kind;
    }
};

TEST_F(FirmwareFileTest, AcceptsFirmwareAndCutsPayloadIntoBlocks)
{
    const QByteArray bytes = firmwareBytes(4096);
    ASSERT_EQ(load(bytes), FirmwareFile::LoadResult::Loaded);
    EXPECT_TRUE(firmware.isLoaded());
    EXPECT_EQ(firmware.firmwareLength(), 12 + 4096);
    ASSERT_EQ(firmware.blockCount(), 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(firmware.data()), bytes.size()), bytes);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(block(firmware, n), bytes.mid(12 + (n - 1) * 1024, 1024)) << "block " << n;
    EXPECT_EQ(block(firmware, 4), bytes.mid(3084, 1024));
}

TEST_F(FirmwareFileTest, RejectsWhatIsNoFirmwareFile)
{
    const QByteArray good = firmwareBytes(4096);
    QByteArray swapped = good;
    const unsigned char otherOrder[8] = {0x00, 0x00, 0x17, 0x04, 0x01, 0x02, 0x03, 0x04};
    for (int i = 0; i < 8; ++i)
        swapped[i] = char(otherOrder[i]);
    QByteArray secondWrong = good;
    secondWrong[7] = 0x02;

    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"other byte order", swapped},
        {"second word wrong", secondWrong},
        {"0 bytes", QByteArray()},
        {"4 bytes", good.left(4)},
        {"8 bytes", good.left(8)},
        {"11 bytes", good.left(11)},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(load(good), FirmwareFile::LoadResult::Loaded);
        EXPECT_EQ(load(c.bytes), FirmwareFile::LoadResult::Rejected) << c.what;
        // The firmware loaded before was released before the new file was checked.
        EXPECT_FALSE(firmware.isLoaded()) << c.what;
        EXPECT_EQ(firmware.blockCount(), 0) << c.what;
    }
}

TEST(FirmwareBlockCount, RoundsToNearestWithTiesToEven)
{
    const struct {
        qint64 payload;
        qint64 count;
    } cases[] = {
        {0, 0}, {511, 0}, {512, 0}, {513, 1}, {1024, 1}, {1535, 1}, {1536, 2}, {2560, 2},
        {2561, 3}, {3 * 1024 + 511, 3}, {3 * 1024 + 513, 4}, {255 * 1024, 255}, {261632, 256},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FirmwareFile::blockCountFor(c.payload), c.count) << c.payload;
}

// Only payloads that 1 to 255 blocks carry whole are accepted; a payload the rounding
// would cut short or that the count byte cannot describe is refused at open.
TEST_F(FirmwareFileTest, AcceptsOnlyPayloadsTheTransferCarriesWhole)
{
    const struct {
        qint64 payload;
        int count; // 0: refused
    } cases[] = {
        {0, 0},
        {512, 0},                // count 0
        {1024 + 100, 0},         // count 1 would drop 100 bytes
        {2560, 0},               // tie to even: count 2 would drop 512 bytes
        {254 * 1024 + 512, 0},   // tie to even at the top
        {255 * 1024 + 1, 0},     // would drop 1 byte
        {255 * 1024 + 513, 0},   // count 256
        {513, 1},
        {1024, 1},
        {1536, 2},               // tie to odd neighbour goes up
        {3 * 1024 + 513, 4},
        {255 * 1024, 255},
    };
    for (const auto &c : cases) {
        const auto kind = load(firmwareBytes(c.payload));
        if (c.count == 0) {
            EXPECT_EQ(kind, FirmwareFile::LoadResult::Rejected) << c.payload;
            EXPECT_FALSE(firmware.isLoaded()) << c.payload;
        } else {
            ASSERT_EQ(kind, FirmwareFile::LoadResult::Loaded) << c.payload;
            EXPECT_EQ(firmware.blockCount(), c.count) << c.payload;
        }
    }
}

TEST_F(FirmwareFileTest, RejectsHugeFileByItsSize)
{
    // Sparse: a right header and far more bytes than memory should ever take.
    const QString path = writeFile(dir, QStringLiteral("huge.fir"), firmwareBytes(1024));
    QFile file(path);
    ASSERT_TRUE(file.resize(qint64(3) * 1024 * 1024 * 1024));
    EXPECT_EQ(firmware.load(path).kind, FirmwareFile::LoadResult::Rejected);
    EXPECT_FALSE(firmware.isLoaded());
}

TEST_F(FirmwareFileTest, LastBlockPastTheEndOfTheFileIsFilledWithErasedFlash)
{
    const QByteArray bytes = firmwareBytes(1024 + 600);
    ASSERT_EQ(load(bytes), FirmwareFile::LoadResult::Loaded);
    ASSERT_EQ(firmware.blockCount(), 2);
    EXPECT_EQ(block(firmware, 1), bytes.mid(12, 1024));
    EXPECT_EQ(block(firmware, 2), bytes.mid(12 + 1024) + QByteArray(424, '\xFF'));
}

TEST_F(FirmwareFileTest, ThirdHeaderWordIsIgnored)
{
    ASSERT_EQ(load(firmwareBytes(2048, 0), QStringLiteral("a.fir")), FirmwareFile::LoadResult::Loaded);
    const QByteArray a1 = block(firmware, 1), a2 = block(firmware, 2);
    ASSERT_EQ(load(firmwareBytes(2048, 0xDEADBEEF), QStringLiteral("b.fir")), FirmwareFile::LoadResult::Loaded);
    EXPECT_EQ(firmware.blockCount(), 2);
    EXPECT_EQ(block(firmware, 1), a1);
    EXPECT_EQ(block(firmware, 2), a2);
}

TEST_F(FirmwareFileTest, FileThatCannotBeOpenedKeepsTheEarlierFirmware)
{
    const QByteArray bytes = firmwareBytes(3072);
    ASSERT_EQ(load(bytes), FirmwareFile::LoadResult::Loaded);
    const QString missing = dir.filePath(QStringLiteral("missing.fir"));
    try {
        firmware.load(missing);
        FAIL() << "no error raised";
    } catch (const quv::Error &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("kann nicht geöffnet werden."))) << e.what();
        EXPECT_TRUE(e.text().contains(QStringLiteral("missing.fir"))) << e.what();
    }
    ASSERT_TRUE(firmware.isLoaded());
    EXPECT_EQ(firmware.blockCount(), 3);
    EXPECT_EQ(block(firmware, 3), bytes.mid(12 + 2048, 1024));
}

} // namespace
