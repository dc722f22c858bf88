#include "common/Error.h"
#include "devicelink/DeviceLink.h"
#include "devicelink/Keywords.h"
#include "quvflash/core/UpdateSession.h"
#include "tests/quvflash/FirmwareFiles.h"
#include "tests/support/FakePeer.h"
#include "tests/support/Texts.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

using quvflash::FirmwareFile;
using quvflash::UpdateSession;

namespace {

using quvtest::texts;

const QHostAddress kDevice(QHostAddress::LocalHost);
const QHostAddress kStranger(QStringLiteral("127.0.0.9"));

// The session on a link whose selected device is a fake peer at 127.0.0.1. Replies are
// handed to the link as the endpoint would hand them over; what the session sends is
// read back at the peer and named: "PREPAR", "B1".."Bn" (checked byte for byte), "START".
class UpdateSessionTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    quvtest::FakePeer peer;
    devicelink::DeviceLink link{devicelink::kUpdateGateMs,
                                devicelink::LinkSettings{0, peer.port(), QHostAddress(QHostAddress::LocalHost)}};
    FirmwareFile firmware;
    UpdateSession session{link, firmware};
    QByteArray file;
    QStringList events; // the session's signals, in order

    void SetUp() override
    {
        link.setSelection([] { return kDevice; });
        link.open();
        QObject::connect(&session, &UpdateSession::transferStarted,
                         [this](int n) { events << QStringLiteral("started %1").arg(n); });
        QObject::connect(&session, &UpdateSession::blockAcknowledged,
                         [this](int n) { events << QStringLiteral("ack %1").arg(n); });
        QObject::connect(&session, &UpdateSession::succeeded, [this] { events << QStringLiteral("succeeded"); });
        // A failure names its kind: "failed silence", "failed acknowledgements", "failed restarts".
        QObject::connect(&session, &UpdateSession::failed, [this] {
            using K = UpdateSession::FailureKind;
            const K kind = session.failureKind();
            events << QStringLiteral("failed ")
                    + (kind == K::Silence                   ? QStringLiteral("silence")
                           : kind == K::TooManyAcknowledgements ? QStringLiteral("acknowledgements")
                           : kind == K::TooManyRestarts         ? QStringLiteral("restarts")
                                                                : QStringLiteral("without a kind"));
        });
    }

    void load(qint64 payload)
    {
        file = quvflashtest::firmwareBytes(payload);
        ASSERT_EQ(firmware.load(quvflashtest::writeFile(dir, QStringLiteral("f.fir"), file)).kind,
                  FirmwareFile::LoadResult::Loaded);
    }

    // One step of a case: a command to the session, a reply, or the gate's expiry.
    void step(const QString &what)
    {
        if (what == QLatin1String("start"))
            session.start(kDevice);
        else if (what == QLatin1String("search")) {
            session.searchStarting();
            link.gate().request(); // as the search itself does
        }
        else if (what == QLatin1String("abandon"))
            session.abandon();
        else if (what == QLatin1String("ready"))
            link.receive("UPD_UPLOAD_READY", kDevice);
        else if (what == QLatin1String("ack"))
            link.receive("UPD_UPLOAD_ACK", kDevice);
        else if (what == QLatin1String("stranger ack"))
            link.receive("UPD_UPLOAD_ACK", kStranger);
        else if (what == QLatin1String("stranger ready"))
            link.receive("UPD_UPLOAD_READY", kStranger);
        else if (what == QLatin1String("expire"))
            Q_EMIT link.gate().expired();
        else
            FAIL() << "unknown step " << what.toStdString();
    }

    QStringList sent()
    {
        QStringList names;
        const int count = int(FirmwareFile::blockCountFor(file.size() - 12));
        for (const quvtest::Received &r : peer.collect(100)) {
            if (r.data.startsWith("UPD_UPLOAD")) {
                const int n = uchar(r.data.at(11));
                EXPECT_EQ(r.data, quvflashtest::blockPacket(file, n, count)) << "block " << n;
                names << QStringLiteral("B%1").arg(n);
            } else {
                names << QString::fromLatin1(r.data).mid(4);
            }
        }
        return names;
    }
};

TEST_F(UpdateSessionTest, RulesOfTheExchange)
{
    struct Case {
        const char *name;
        qint64 payload;
        std::vector<const char *> steps;
        std::vector<const char *> sent;
        std::vector<const char *> events;
    };
    using L = std::vector<const char *>;
    const Case cases[] = {
        {"every block once, then start; the closing gate after success is silent", 2048 + 700,
         L{"start", "ready", "ack", "ack", "ack", "expire"}, L{"PREPAR", "B1", "B2", "B3", "START"},
         L{"started 3", "ack 1", "ack 2", "ack 3", "succeeded"}},
        {"a one-block firmware", 1024, L{"start", "ready", "ack"}, L{"PREPAR", "B1", "START"},
         L{"started 1", "ack 1", "succeeded"}},
        {"a second ready reply starts over at block one", 3 * 1024, L{"start", "ready", "ack", "ready", "ack"},
         L{"PREPAR", "B1", "B2", "B1", "B2"}, L{"started 3", "ack 1", "started 3", "ack 1"}},
        {"an acknowledgement before the ready reply belongs to no block", 1024, L{"start", "ack"}, L{"PREPAR"}, L{}},
        {"an abandoned transfer answers no acknowledgement", 2048, L{"start", "ready", "abandon", "ack"},
         L{"PREPAR", "B1"}, L{"started 2"}},
        {"replies from another address are not taken", 2048, L{"start", "stranger ready", "ready", "stranger ack"},
         L{"PREPAR", "B1"}, L{"started 2"}},
        {"an acknowledgement before the ready reply leaves one more than blocks sent: no start, failed", 2048,
         L{"start", "ack", "ready", "ack", "ack"}, L{"PREPAR", "B1", "B2"},
         L{"started 2", "ack 1", "ack 2", "failed acknowledgements"}},
        {"a lost reply: the gate closes while awaiting, once failed", 2048, L{"start", "ready", "expire", "ack"},
         L{"PREPAR", "B1"}, L{"started 2", "failed silence"}},
        {"a device that never gets ready fails", 2048, L{"start", "expire"}, L{"PREPAR"}, L{"failed silence"}},
        {"the end of a search is no failure", 2048, L{"search", "expire"}, L{}, L{}},
        {"a search in the middle of a transfer ends it quietly", 2048, L{"start", "ready", "search", "ack", "expire"},
         L{"PREPAR", "B1"}, L{"started 2"}},
        {"a late acknowledgement after success sends nothing", 1024, L{"start", "ready", "ack", "ack"},
         L{"PREPAR", "B1", "START"}, L{"started 1", "ack 1", "succeeded"}},
        {"after a quiet search the next update's failure is reported", 1024, L{"search", "start", "expire"},
         L{"PREPAR"}, L{"failed silence"}},
        {"three restarts are taken, the fourth fails the update and the gate closes quietly", 2048,
         L{"start", "ready", "ack", "ready", "ready", "ready", "ready", "ready", "ack", "expire"},
         L{"PREPAR", "B1", "B2", "B1", "B1", "B1"},
         L{"started 2", "ack 1", "started 2", "started 2", "started 2", "failed restarts"}},
        {"a new update counts its restarts afresh", 1024, L{"start", "ready", "ready", "ready", "start", "ready", "ack"},
         L{"PREPAR", "B1", "B1", "B1", "PREPAR", "B1", "START"},
         L{"started 1", "started 1", "started 1", "started 1", "ack 1", "succeeded"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.payload);
        link.gate().close();
        session.abandon();
        session.searchStarting(); // start from a quiet, idle session
        Q_EMIT link.gate().expired();
        events.clear();
        peer.collect(20);
        for (const char *s : c.steps)
            step(QString::fromLatin1(s));
        EXPECT_EQ(sent(), texts(c.sent));
        EXPECT_EQ(events, texts(c.events));
    }
}

TEST_F(UpdateSessionTest, TheFailureAfterTooManyRestartsSaysWhy)
{
    load(2048);
    session.start(kDevice);
    for (int i = 0; i <= UpdateSession::kMaxRestarts + 1; ++i)
        step(QStringLiteral("ready"));
    EXPECT_EQ(events.count(QStringLiteral("failed restarts")), 1);
    EXPECT_TRUE(session.failureReason().contains(QStringLiteral("5-mal"))) << session.failureReason().toStdString();
    EXPECT_FALSE(link.gate().awaitingReply());
    session.start(kDevice);
    EXPECT_EQ(session.failureKind(), UpdateSession::FailureKind::None);
    EXPECT_TRUE(session.failureReason().isEmpty());
}

TEST_F(UpdateSessionTest, MoreAcknowledgementsThanBlocksSaySoAndStopAwaiting)
{
    load(1024);
    for (const char *s : {"start", "ack", "ready", "ack"})
        step(QString::fromLatin1(s));
    EXPECT_EQ(events, texts({"started 1", "ack 1", "failed acknowledgements"}));
    EXPECT_EQ(session.failureReason().toStdString(),
              "Antwort außer der Reihe von 127.0.0.1: 2 Block-Bestätigungen auf 1 gesendete Blöcke; Startbefehl "
              "nicht gesendet");
    EXPECT_FALSE(link.gate().awaitingReply());
    EXPECT_TRUE(session.quietTimeout());
}

TEST_F(UpdateSessionTest, SuccessStopsAwaitingRepliesAndSetsTheQuietTimeout)
{
    load(1024);
    session.start(kDevice);
    EXPECT_TRUE(link.gate().awaitingReply());
    EXPECT_FALSE(session.quietTimeout());
    step(QStringLiteral("ready"));
    EXPECT_TRUE(session.isUnderWay());
    step(QStringLiteral("ack"));
    EXPECT_FALSE(session.isUnderWay());
    EXPECT_FALSE(link.gate().awaitingReply());
    EXPECT_TRUE(session.quietTimeout());
}

TEST_F(UpdateSessionTest, RepliesWithoutFirmwareEndTheirHandlingAndSendNothing)
{
    session.start(kDevice);
    peer.collect(50);
    const int before = link.gate().remainingTime();
    EXPECT_THROW(link.receive("UPD_UPLOAD_READY", kDevice), quv::Error);
    EXPECT_THROW(link.receive("UPD_UPLOAD_ACK", kDevice), quv::Error);
    EXPECT_TRUE(peer.quietFor(100));
    // The datagram's handling ended before the timer restart.
    EXPECT_LE(link.gate().remainingTime(), before);
}

} // namespace
