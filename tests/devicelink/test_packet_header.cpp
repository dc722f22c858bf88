#include "devicelink/Keywords.h"
#include "devicelink/PacketHeader.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace devicelink;

TEST(PacketHeader, UploadHeaderBytesAndRoundTrip)
{
    uchar out[PacketHeader::kSize];
    std::memset(out, 0xEE, sizeof out);
    PacketHeader::make(kQuvUpload, 1, 1, 218).writeTo(out);
    const uchar expected[PacketHeader::kSize] = {'Q', 'U', 'V', '_', 'U', 'P', 'L', 'O', 'A',
                                                 'D', 0,   1,   1,   0xDA, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(out, expected, sizeof out));

    const auto block = PacketHeader::make(kUpdUpload, 7, 255, 0x01020304);
    uchar b[PacketHeader::kSize];
    block.writeTo(b);
    EXPECT_EQ(b[11], 7);
    EXPECT_EQ(b[12], 255);
    EXPECT_EQ(b[13], 0x04);
    EXPECT_EQ(b[16], 0x01);
    const auto parsed = PacketHeader::parse(b, sizeof b);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(*parsed == block);
    EXPECT_EQ(parsed->keywordView(), kUpdUpload);
    EXPECT_FALSE(PacketHeader::parse(b, 16).has_value());
    b[10] = 'X';
    EXPECT_FALSE(PacketHeader::parse(b, sizeof b).has_value());
}
