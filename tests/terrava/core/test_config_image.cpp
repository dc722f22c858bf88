#include "terrava/core/ConfigImage.h"
#include "terrava/core/ImageCodec.h"
#include "tests/terrava/core/CodecTexts.h"

#include <QSet>
#include <optional>
#include <gtest/gtest.h>

using namespace terrava;

TEST(ConfigImage, ZeroAtStartLittleEndianFieldsAndByteArrays)
{
    ConfigImage image;
    EXPECT_EQ(image.toByteArray(), QByteArray(ConfigImage::kSize, '\0'));

    image.setIndividualAddress(0x1234);
    image.setLevel(ConfigImage::kMasterChannel, 0xABCD);
    image.setGroupAddress(67, 0x0A03);
    EXPECT_EQ(image.byte(79), 0x34);
    EXPECT_EQ(image.byte(80), 0x12);
    EXPECT_EQ(image.byte(77), 0xCD);
    EXPECT_EQ(image.byte(78), 0xAB);
    EXPECT_EQ(image.byte(215), 0x03);
    EXPECT_EQ(image.byte(216), 0x0A);
    EXPECT_EQ(image.byte(217), 0);

    // From outside: what is missing reads as zero, what is more is ignored.
    const QByteArray bytes = image.toByteArray();
    EXPECT_EQ(ConfigImage::fromBytes(bytes), image);
    EXPECT_EQ(ConfigImage::fromBytes(QByteArray(bytes + QByteArray(82, '\x55'))), image);
    const ConfigImage shortImage = ConfigImage::fromBytes(bytes.left(80));
    EXPECT_EQ(shortImage.byte(79), 0x34);
    EXPECT_EQ(shortImage.byte(80), 0);
    EXPECT_EQ(ConfigImage(reinterpret_cast<const uchar *>(bytes.constData())), image);
}

TEST(ConfigImage, GroupSlotsAndTheirFieldNames)
{
    struct Case { GroupKind kind; int channel; int number; int offset; const char *name; };
    const Case cases[] = {
        {GroupKind::Switch, 1, 1, 81, "Ch1Sw1"},  {GroupKind::Switch, 1, 5, 89, "Ch1Sw5"},
        {GroupKind::Switch, 2, 1, 91, "Ch2Sw1"},  {GroupKind::Switch, 4, 5, 119, "Ch4Sw5"},
        {GroupKind::Dim, 1, 1, 121, "Ch1Dim1"},   {GroupKind::Dim, 3, 2, 143, "Ch3Dim2"},
        {GroupKind::Dim, 4, 5, 159, "Ch4Dim5"},   {GroupKind::Value, 1, 1, 161, "Ch1Val1"},
        {GroupKind::Value, 4, 5, 199, "Ch4Val5"}, {GroupKind::Bit, 1, 1, 201, "Ch1Bit"},
        {GroupKind::Bit, 4, 1, 207, "Ch4Bit"},    {GroupKind::Byte, 1, 1, 209, "Ch1Byt"},
        {GroupKind::Byte, 4, 1, 215, "Ch4Byt"},
    };
    for (const Case &c : cases) {
        const int slot = groupSlot(c.kind, c.channel, c.number);
        EXPECT_EQ(ConfigImage::groupOffset(slot), c.offset) << c.name;
        EXPECT_EQ(groupFieldName(slot), s(c.name)) << c.offset;
        const std::optional<DecodedGroupSlot> decoded = decodeGroupSlot(slot);
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(decoded->kind, c.kind) << c.name;
        EXPECT_EQ(decoded->channel, c.channel) << c.name;
        EXPECT_EQ(decoded->number, c.number) << c.name;
    }
    QSet<QString> names;
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot) {
        names.insert(groupFieldName(slot));
        const std::optional<DecodedGroupSlot> decoded = decodeGroupSlot(slot);
        ASSERT_TRUE(decoded) << slot;
        EXPECT_EQ(groupSlot(decoded->kind, decoded->channel, decoded->number), slot);
    }
    EXPECT_EQ(names.size(), ConfigImage::kGroupSlots);
    EXPECT_FALSE(names.contains(QString()));
    for (int outside : {-1, ConfigImage::kGroupSlots, 1000}) {
        EXPECT_FALSE(decodeGroupSlot(outside)) << outside;
        EXPECT_EQ(groupFieldName(outside), QString()) << outside;
    }
}
