#include "quvsim/EventLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quvsim;

// Each log line is one compact JSON object, the same bytes whichever way it was written:
// read back and written again by QJsonDocument it does not change.
TEST(EventLogLine, IsCompactJsonWithItsMembersInOrder)
{
    EventLog::Entry plainEntry;
    plainEntry.device = QHostAddress(QStringLiteral("192.168.1.250"));
    plainEntry.port = 5044;
    plainEntry.direction = "out";
    plainEntry.peer = QHostAddress(QStringLiteral("192.168.1.10"));
    plainEntry.peerPort = 5044;
    plainEntry.keyword = "UPD_UPLOAD_ACK";
    plainEntry.length = 14;
    plainEntry.outcome = QStringLiteral("sent");
    EventLog::Entry withDetail = plainEntry;
    withDetail.detail = QStringLiteral("block 3 of 255");
    EventLog::Entry escaped = withDetail;
    escaped.keyword = QByteArray("QUV\x01\"x\\", 7);
    escaped.detail = QStringLiteral("Gerät \"A\"\n");
    for (const EventLog::Entry &e : {plainEntry, withDetail, escaped}) {
        const QByteArray line = EventLog::line(e);
        SCOPED_TRACE(line.toStdString());
        ASSERT_TRUE(line.endsWith('\n'));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        EXPECT_EQ(doc.toJson(QJsonDocument::Compact) + '\n', line);
        const QJsonObject o = doc.object();
        EXPECT_EQ(o.value(QStringLiteral("keyword")).toString(), QString::fromLatin1(e.keyword));
        EXPECT_EQ(o.value(QStringLiteral("detail")).toString(), e.detail);
        EXPECT_EQ(o.value(QStringLiteral("peer")).toString(), QStringLiteral("192.168.1.10:5044"));
        EXPECT_EQ(o.value(QStringLiteral("length")).toInt(), 14);
        EXPECT_EQ(o.size(), e.detail.isEmpty() ? 8 : 9);
    }
}
