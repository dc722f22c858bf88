// What a device job's failure says about a unit in another network: the note comes with
// silence and with a refused send, never with a check that failed.
#include "common/Error.h"
#include "devicelink/DeviceLink.h"
#include "quvctl/jobs/DeviceJob.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

using namespace quvctl;

namespace {

enum class Ending { Silence, CheckFails, SendRefused };

// A job that ends as told: it waits for a reply that never comes, fails a check, or has
// its first send refused by the system.
class ProbeJob : public DeviceJob {
public:
    explicit ProbeJob(Ending ending) : DeviceJob(parseDeviceAddress(QStringLiteral("192.168.50.209"))), m_ending(ending) {}

protected:
    void begin(devicelink::DeviceLink &link) override
    {
        await("QUV_DOWNLOAD_ACK");
        switch (m_ending) {
        case Ending::Silence:
            link.gate().request();
            break;
        case Ending::CheckFails:
            fail(QStringLiteral("Prüfung fehlgeschlagen: 1 Bytes weichen ab: 7"));
            break;
        case Ending::SendRefused:
            throw quv::Error(QStringLiteral("Socket-Fehler # 101: Netzwerk ist nicht erreichbar"));
        }
    }

private:
    Ending m_ending;
};

} // namespace

TEST(DeviceJobNote, SilenceAndARefusedSendCarryTheNoteACheckDoesNot)
{
    const QString note = QStringLiteral("Das Gerät ist in einem anderen Netz: … Abhilfe: …");
    const struct {
        const char *what;
        Ending ending;
        QString note;
        QString text;
        ExitCode code;
    } cases[] = {
        {"silence", Ending::Silence, note, QStringLiteral("keine Antwort auf die Download-Anfrage innerhalb 100 ms; ") + note,
         ExitDevice},
        {"silence, unit in the adapter's network", Ending::Silence, QString(),
         QStringLiteral("keine Antwort auf die Download-Anfrage innerhalb 100 ms"), ExitDevice},
        {"refused send", Ending::SendRefused, note,
         QStringLiteral("Socket-Fehler # 101: Netzwerk ist nicht erreichbar; ") + note, ExitNetwork},
        {"a check that failed", Ending::CheckFails, note, QStringLiteral("Prüfung fehlgeschlagen: 1 Bytes weichen ab: 7"),
         ExitDevice},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        devicelink::DeviceLink link(100, devicelink::LinkSettings{0, 9, QHostAddress(QHostAddress::LocalHost)});
        ProbeJob job(c.ending);
        job.setSilenceNote(c.note);
        job.start(link);
        ASSERT_TRUE(quvtest::pumpUntil([&] { return job.isFinished(); }, 3000));
        EXPECT_FALSE(job.result().ok);
        EXPECT_EQ(job.result().text.toStdString(), c.text.toStdString());
        EXPECT_EQ(job.result().code, c.code);
        job.release();
    }
}
