#include "devicelink/Keywords.h"
#include "devicelink/ReceiveBuffer.h"

#include <gtest/gtest.h>

using namespace devicelink;

namespace {
QByteArray bytes(const char *s)
{
    return QByteArray(s);
}
} // namespace

TEST(KeywordMatch, ComparesExactlyTheKeywordsOwnLength)
{
    struct Case {
        QByteArray datagram;
        QByteArrayView keyword;
        bool matches;
    };
    const Case cases[] = {
        {bytes("QUV_UPLOAD_ACK"), kQuvUploadAck, true},
        {bytes("QUV_UPLOAD_ACK and more bytes"), kQuvUploadAck, true},
        {bytes("QUV_UPLOAD_AC"), kQuvUploadAck, false},          // 13 of 14 characters
        {QByteArray("QUV_UPLOAD\0ACK", 14), kQuvUploadAck, false}, // a zero byte inside
        {QByteArray(), kQuvUploadAck, false},                      // empty datagram
        {bytes("QUV_SEARCH_REQUEST"), kQuvSearchResponse, false},  // own broadcast looped back
        {bytes("QUV_UPLOAD_READY"), kQuvUploadAck, false},
        {bytes("QUV_UPLOAD_READY"), kQuvUploadReady, true},
        {bytes("quv_upload_ack"), kQuvUploadAck, false},
        {bytes("UPD_UPLOAD_ACK"), kQuvUploadAck, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReceiveBuffer(c.datagram).startsWith(c.keyword), c.matches) << c.datagram.constData();
}

TEST(KeywordMatch, OnlyFirst256BytesAreLookedAt)
{
    QByteArray big(300, 'x');
    big.replace(0, 3, "abc");
    big[255] = 'Z';
    const ReceiveBuffer buffer(big);
    EXPECT_EQ(buffer.at(0), 'a');
    EXPECT_EQ(buffer.at(255), 'Z');
    // A text running to the buffer's end stops there.
    EXPECT_EQ(buffer.textAt(250).size(), 6);
}
