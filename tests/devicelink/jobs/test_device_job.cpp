// How a device job ends: the kind and the text of each ending, what a failure says about a
// unit in another network (with silence and a refused send, never with a check that
// failed or a cancel), and cancel at each point of a job's life.
#include "common/Error.h"
#include "devicelink/DeviceLink.h"
#include "devicelink/jobs/DeviceJob.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

using devicelink::DeviceAddress;
using devicelink::DeviceJob;
using Kind = devicelink::DeviceJob::Result::Kind;

namespace {

enum class Ending { Silence, CheckFails, SendRefused, Settles };

// A job that ends as told: it waits for a reply that never comes, fails a check, has its
// first send refused by the system, or completes its exchange at once and listens out
// its gate.
class ProbeJob : public DeviceJob {
public:
    explicit ProbeJob(Ending ending)
        : DeviceJob(DeviceAddress::fromAddress(QHostAddress(QStringLiteral("192.168.50.209")))), m_ending(ending)
    {
    }

protected:
    void begin(devicelink::DeviceLink &link) override
    {
        await("QUV_DOWNLOAD_ACK");
        switch (m_ending) {
        case Ending::Silence:
            link.gate().request();
            break;
        case Ending::CheckFails:
            fail(QStringLiteral("Prüfung fehlgeschlagen: 1 Bytes weichen ab: 7"), Result::Kind::CheckFailed);
            break;
        case Ending::SendRefused:
            throw quv::Error(QStringLiteral("Socket-Fehler # 101: Netzwerk ist nicht erreichbar"));
        case Ending::Settles:
            settle(QStringLiteral("gesendet"));
            break;
        }
    }

private:
    Ending m_ending;
};

devicelink::LinkSettings nowhere()
{
    return devicelink::LinkSettings{0, 9, QHostAddress(QHostAddress::LocalHost)};
}

} // namespace

TEST(DeviceJob, EachEndingHasItsKindAndOnlySilenceAndARefusedSendCarryTheNote)
{
    const QString note = QStringLiteral("Das Gerät ist in einem anderen Netz: … Abhilfe: …");
    const struct {
        const char *what;
        Ending ending;
        QString note;
        Kind kind;
        QString text;
    } cases[] = {
        {"silence", Ending::Silence, note, Kind::FellSilent,
         QStringLiteral("keine Antwort auf die Download-Anfrage innerhalb 100 ms; ") + note},
        {"silence, unit in the adapter's network", Ending::Silence, QString(), Kind::FellSilent,
         QStringLiteral("keine Antwort auf die Download-Anfrage innerhalb 100 ms")},
        {"refused send", Ending::SendRefused, note, Kind::SendRefused,
         QStringLiteral("Socket-Fehler # 101: Netzwerk ist nicht erreichbar; ") + note},
        {"a check that failed", Ending::CheckFails, note, Kind::CheckFailed,
         QStringLiteral("Prüfung fehlgeschlagen: 1 Bytes weichen ab: 7")},
        {"an exchange complete, once the gate has closed", Ending::Settles, note, Kind::Done,
         QStringLiteral("gesendet")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        devicelink::DeviceLink link(100, nowhere());
        ProbeJob job(c.ending);
        job.setSilenceNote(c.note);
        job.start(link);
        ASSERT_TRUE(quvtest::pumpUntil([&] { return job.isFinished(); }, 3000));
        EXPECT_EQ(job.result().kind, c.kind);
        EXPECT_EQ(job.result().ok(), c.kind == Kind::Done);
        EXPECT_EQ(job.result().text.toStdString(), c.text.toStdString());
        job.release();
    }
}

TEST(DeviceJob, CancelEndsAJobAtOnceExceptOneWhoseExchangeIsComplete)
{
    enum class When { BeforeStart, Awaiting, Listening, Finished };
    const struct {
        const char *what;
        Ending ending;
        When when;
        Kind kind;
        const char *text;
    } cases[] = {
        {"never started", Ending::Silence, When::BeforeStart, Kind::Cancelled, "abgebrochen, bevor etwas gesendet wurde"},
        {"awaiting a reply: no note, no wait for the gate", Ending::Silence, When::Awaiting, Kind::Cancelled,
         "abgebrochen"},
        {"listening out its gate: the unit has it all", Ending::Settles, When::Listening, Kind::Done, "gesendet"},
        {"finished: its result stays", Ending::CheckFails, When::Finished, Kind::CheckFailed,
         "Prüfung fehlgeschlagen: 1 Bytes weichen ab: 7"},
    };
    constexpr int kInterval = 200;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        devicelink::DeviceLink link(kInterval, nowhere());
        ProbeJob job(c.ending);
        job.setSilenceNote(QStringLiteral("Abhilfe: …"));
        int finished = 0;
        QObject::connect(&job, &DeviceJob::finished, [&] { ++finished; });
        if (c.when == When::BeforeStart) {
            job.cancel();
        } else {
            job.start(link);
            quvtest::pumpFor(20);
            job.cancel();
        }
        EXPECT_TRUE(job.isFinished());
        EXPECT_LT(job.result().elapsedMs, kInterval / 2);
        // The gate that would have closed later ends nothing a second time.
        quvtest::pumpFor(kInterval + 100);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(job.result().kind, c.kind);
        EXPECT_EQ(job.result().text.toStdString(), c.text);
        job.release();
    }
}
