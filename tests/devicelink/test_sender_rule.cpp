#include "devicelink/Keywords.h"
#include "devicelink/ReceiveBuffer.h"
#include "devicelink/SenderRule.h"

#include <gtest/gtest.h>

using namespace devicelink;

TEST(SenderRule, ReplyCountsOnlyFromSelectedLine)
{
    const ReceiveBuffer ack(QByteArray("QUV_DOWNLOAD_ACK"));
    const ReceiveBuffer search(QByteArray("QUV_SEARCH_RESPONSE"));
    const QHostAddress device(QStringLiteral("10.0.0.7"));
    const QHostAddress other(QStringLiteral("10.0.0.8"));
    const QHostAddress line(QStringLiteral("10.0.0.7"));

    EXPECT_TRUE(replyMatches(ack, kQuvDownloadAck, device, line));
    EXPECT_FALSE(replyMatches(ack, kQuvDownloadAck, other, line));
    EXPECT_FALSE(replyMatches(ack, kQuvDownloadAck, device, QHostAddress())); // nothing selected
    EXPECT_TRUE(replyMatches(search, kQuvSearchResponse, other, QHostAddress()));
    EXPECT_TRUE(replyMatches(search, kQuvSearchResponse, other, line));
    EXPECT_FALSE(replyMatches(ack, kQuvSearchResponse, device, line));
    // The IPv4-mapped form of the selected address is the same sender.
    EXPECT_TRUE(replyMatches(ack, kQuvDownloadAck, QHostAddress(QStringLiteral("::ffff:10.0.0.7")), line));
}
