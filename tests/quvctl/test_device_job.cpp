// What a device job's failure says about a unit in another network: the note comes with
// silence and with a refused send, never with a check that failed.
#include "common/Error.h"
#include "devicelink/DeviceLink.h"
#include "devicelink/jobs/DeviceJob.h"
#include "devicelink/jobs/JobBatch.h"
#include "quvctl/JobResults.h"
#include "quvflash/core/FirmwareFile.h"
#include "quvflash/core/FlashJob.h"
#include "terrava/core/ConfigExchange.h"
#include "terrava/core/DownloadJob.h"
#include "terrava/core/UploadJob.h"
#include "tests/quvctl/CliSupport.h"
#include "tests/quvflash/FirmwareFiles.h"
#include "tests/support/Pump.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

using devicelink::DeviceAddress;
using devicelink::DeviceJob;
using quvflash::FlashJob;
using terrava::DownloadJob;
using terrava::UploadJob;
using JobKind = devicelink::DeviceJob::Result::Kind;

namespace {

enum class Ending { Silence, CheckFails, SendRefused };

// A job that ends as told: it waits for a reply that never comes, fails a check, or has
// its first send refused by the system.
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
        JobKind kind;
    } cases[] = {
        {"silence", Ending::Silence, note, QStringLiteral("keine Antwort auf die Download-Anfrage innerhalb 100 ms; ") + note,
         JobKind::FellSilent},
        {"silence, unit in the adapter's network", Ending::Silence, QString(),
         QStringLiteral("keine Antwort auf die Download-Anfrage innerhalb 100 ms"), JobKind::FellSilent},
        {"refused send", Ending::SendRefused, note,
         QStringLiteral("Socket-Fehler # 101: Netzwerk ist nicht erreichbar; ") + note, JobKind::SendRefused},
        {"a check that failed", Ending::CheckFails, note, QStringLiteral("Prüfung fehlgeschlagen: 1 Bytes weichen ab: 7"),
         JobKind::CheckFailed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        devicelink::DeviceLink link(100, devicelink::LinkSettings{0, 9, QHostAddress(QHostAddress::LocalHost)});
        ProbeJob job(c.ending);
        job.setSilenceNote(c.note);
        job.start(link);
        ASSERT_TRUE(quvtest::pumpUntil([&] { return job.isFinished(); }, 3000));
        EXPECT_FALSE(job.result().ok());
        EXPECT_EQ(job.result().text.toStdString(), c.text.toStdString());
        EXPECT_EQ(job.result().kind, c.kind);
        job.release();
    }
}

// Cancelling a batch: the running job ends at once as cancelled, the next ones are never
// started, and run() returns without waiting for the running job's gate.
TEST(JobBatchCancel, TheRunningJobEndsNowAndNoFurtherJobStarts)
{
    devicelink::LinkOptions options{devicelink::LinkSettings{0, 9, QHostAddress(QHostAddress::LocalHost)}, 2000};
    devicelink::JobBatch batch(options, 1);
    ProbeJob first(Ending::Silence), second(Ending::Silence), third(Ending::Silence);
    QTimer::singleShot(50, [&] { batch.cancel(); });
    QElapsedTimer clock;
    clock.start();
    batch.run({&first, &second, &third});
    EXPECT_LT(clock.elapsed(), 1000) << "the gate of 2000 ms was waited for";
    ASSERT_TRUE(first.isFinished());
    EXPECT_EQ(first.result().kind, JobKind::Cancelled);
    EXPECT_EQ(first.result().text, QStringLiteral("abgebrochen"));
    EXPECT_FALSE(second.isFinished());
    EXPECT_FALSE(third.isFinished());
}

// ---------------------------------------------------------------------------------------
// Replies out of order: each job against a stand-in device that answers by a script, on a
// link of the job's own. A reply that the job's step does not await, a second one, and
// one that came in before the datagram it would answer left fail the unit and name the
// sender; the same exchange answered in order succeeds, after the gate has closed.

namespace {

using quvctltest::ScriptedDevice;

constexpr int kInterval = 300;
const QHostAddress kStandIn(QStringLiteral("127.0.0.1"));

enum class Kind { Download, BackupDownload, Upload, UploadVerify, Flash };

QByteArray imageStating(const terrava::IpOctets &address)
{
    terrava::ConfigImage image = quvctltest::sampleImage();
    image.setIpAddress(address);
    return image.toByteArray();
}

// Sends these replies to the job, the later ones after the given delays (ms, 0: at once).
void replyLater(ScriptedDevice &device, const QByteArray &data, int delayMs)
{
    if (delayMs == 0)
        device.reply(data);
    else
        QTimer::singleShot(delayMs, &device.context, [&device, data] { device.reply(data); });
}

const QByteArray kDownload = quvctltest::downloadReply(quvctltest::sampleImage());

// Answers each request as a unit in order does, with the faults the row asks for:
// the Nth reply of a keyword doubled (at once or later), or dropped.
struct Faults {
    const char *keyword = nullptr; // the reply touched
    int occurrence = 0;            // which one of them, from 1
    enum { None, Twice, TwiceLate, Drop, Instead } what = None;
    QByteArray instead;            // for Instead: what goes out in its place
};

ScriptedDevice::Script unitScript(const Faults &f, std::map<QByteArray, int> &counts, const QByteArray &readBack)
{
    return [&f, &counts, readBack](const QByteArray &d, ScriptedDevice &dev) {
        const auto send = [&](const QByteArray &keyword, const QByteArray &data) {
            const int n = ++counts[keyword];
            if (!f.keyword || keyword != f.keyword || n != f.occurrence) {
                dev.reply(data);
                return;
            }
            switch (f.what) {
            case Faults::None: dev.reply(data); break;
            case Faults::Twice: dev.reply(data); dev.reply(data); break;
            case Faults::TwiceLate: dev.reply(data); replyLater(dev, data, 40); break;
            case Faults::Drop: break;
            case Faults::Instead: dev.reply(f.instead); break;
            }
        };
        if (d == "QUV_DOWNLOAD_REQ")
            send("QUV_DOWNLOAD_ACK", readBack);
        else if (d == "QUV_PREPAR")
            send("QUV_UPLOAD_READY", "QUV_UPLOAD_READY");
        else if (d.size() == terrava::ConfigExchange::kUploadPacketSize && d.startsWith("QUV_UPLOAD"))
            send("QUV_UPLOAD_ACK", "QUV_UPLOAD_ACK");
        else if (d == "UPD_PREPAR")
            send("UPD_UPLOAD_READY", "UPD_UPLOAD_READY");
        else if (d.size() == 1041 && d.startsWith("UPD_UPLOAD"))
            send("UPD_UPLOAD_ACK", "UPD_UPLOAD_ACK");
    };
}

struct ReplyCase {
    const char *what;
    Kind kind;
    Faults faults;
    QByteArray waiting;        // already sent by the unit when the job starts
    QByteArray readBack = kDownload;
    const char *text;          // the result's text; nullptr: success
    const char *neverReceived; // a datagram the unit must not get; nullptr: none
};

} // namespace

TEST(DeviceJobReplies, OnlyTheAwaitedReplyCountsAndAnyOtherFailsTheUnit)
{
    QTemporaryDir dir;
    quvflash::FirmwareFile firmware;
    const QByteArray fir = quvflashtest::firmwareBytes(3 * 1024);
    ASSERT_EQ(firmware.load(quvflashtest::writeFile(dir, QStringLiteral("f.fir"), fir)).kind,
              quvflash::FirmwareFile::LoadResult::Loaded);
    using F = Faults;
    const QByteArray shortReadBack = kDownload.chopped(1);
    const ReplyCase cases[] = {
        // Download.
        {"download in order", Kind::Download, {}, {}, kDownload, nullptr, nullptr},
        {"download reply doubled", Kind::Download, {"QUV_DOWNLOAD_ACK", 1, F::Twice}, {}, kDownload,
         "Antwort außer der Reihe von 127.0.0.1: zweite Download-Antwort auf eine Anfrage", nullptr},
        {"a second download reply within the gate", Kind::Download, {"QUV_DOWNLOAD_ACK", 1, F::TwiceLate}, {},
         kDownload, "Antwort außer der Reihe von 127.0.0.1: zweite Download-Antwort auf eine Anfrage", nullptr},
        {"a download reply to no request, the unit's own lost", Kind::Download, {"QUV_DOWNLOAD_ACK", 1, F::Drop},
         kDownload, kDownload, "Antwort außer der Reihe von 127.0.0.1: Download-Antwort, die vor der Download-Anfrage ankam",
         nullptr},
        {"an upload ready reply to a download sends no packet", Kind::Download,
         {"QUV_DOWNLOAD_ACK", 1, F::Instead, "QUV_UPLOAD_READY"}, {}, kDownload,
         "Antwort außer der Reihe von 127.0.0.1: Upload-Bereitschaft während eines Downloads", "QUV_UPLOAD"},
        {"backup: a configuration stating another address", Kind::BackupDownload, {}, {},
         "QUV_DOWNLOAD_ACK" + imageStating({192, 168, 1, 251}),
         "die Konfiguration nennt 192.168.1.251 als Adresse (DHCP aus), gefragt war 127.0.0.1; vielleicht antwortete "
         "ein anderes Gerät von dieser Adresse aus",
         nullptr},
        // Upload.
        {"upload in order", Kind::Upload, {}, {}, kDownload, nullptr, nullptr},
        {"upload acknowledged before the unit was ready", Kind::Upload,
         {"QUV_UPLOAD_READY", 1, F::Instead, "QUV_UPLOAD_ACK"}, {}, kDownload,
         "Antwort außer der Reihe von 127.0.0.1: Upload-Bestätigung, bevor das Konfigurationspaket gesendet war",
         "QUV_START"},
        {"an acknowledgement waiting before the request", Kind::Upload, {}, "QUV_UPLOAD_ACK", kDownload,
         "Antwort außer der Reihe von 127.0.0.1: Upload-Bestätigung, bevor das Konfigurationspaket gesendet war",
         "QUV_START"},
        {"a download reply to an upload, no download asked", Kind::Upload,
         {"QUV_UPLOAD_READY", 1, F::Instead, kDownload}, {}, kDownload,
         "Antwort außer der Reihe von 127.0.0.1: Download-Antwort ohne Download-Anfrage", "QUV_UPLOAD"},
        {"ready reply doubled", Kind::Upload, {"QUV_UPLOAD_READY", 1, F::Twice}, {}, kDownload,
         "Antwort außer der Reihe von 127.0.0.1: zweite Upload-Bereitschaft auf eine Anfrage", nullptr},
        {"upload acknowledgement doubled", Kind::Upload, {"QUV_UPLOAD_ACK", 1, F::TwiceLate}, {}, kDownload,
         "Antwort außer der Reihe von 127.0.0.1: Upload-Bestätigung nach dem Ende der Übertragung", nullptr},
        {"verify in order", Kind::UploadVerify, {}, {}, kDownload, nullptr, nullptr},
        {"verify: read-back one byte short", Kind::UploadVerify, {}, {}, shortReadBack,
         "Prüfung fehlgeschlagen: unvollständige Antwort, 233 Bytes", nullptr},
        {"verify: acknowledgement doubled", Kind::UploadVerify, {"QUV_UPLOAD_ACK", 1, F::Twice}, {},
         kDownload, "Antwort außer der Reihe von 127.0.0.1: zweite Upload-Bestätigung während der Prüfung", nullptr},
        // Flash, three blocks.
        {"flash in order", Kind::Flash, {}, {}, kDownload, nullptr, nullptr},
        {"second acknowledgement doubled, the last lost", Kind::Flash, {"UPD_UPLOAD_ACK", 2, F::Twice}, {},
         kDownload,
         "Update fehlgeschlagen: Antwort außer der Reihe von 127.0.0.1: Block-Bestätigung, die ankam, bevor Block 3 "
         "gesendet war (eine Kopie der vorigen?)",
         "UPD_START"},
        {"a late copy of an acknowledgement: one more than blocks sent, after the start command", Kind::Flash,
         {"UPD_UPLOAD_ACK", 2, F::TwiceLate}, {}, kDownload,
         "Update fehlgeschlagen: Antwort außer der Reihe von 127.0.0.1: eine Block-Bestätigung mehr, als Blöcke "
         "gesendet wurden (3)",
         nullptr},
        {"an acknowledgement while no block is outstanding", Kind::Flash,
         {"UPD_UPLOAD_READY", 1, F::Instead, "UPD_UPLOAD_ACK"}, {}, kDownload,
         "Update fehlgeschlagen: Antwort außer der Reihe von 127.0.0.1: Block-Bestätigung, während kein Block "
         "aussteht",
         "UPD_UPLOAD"},
        {"ready reply doubled", Kind::Flash, {"UPD_UPLOAD_READY", 1, F::Twice}, {}, kDownload,
         "Update fehlgeschlagen: Antwort außer der Reihe von 127.0.0.1: zweite Update-Bereitschaft auf eine Anfrage",
         nullptr},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDevice unit(kStandIn);
        std::map<QByteArray, int> counts;
        unit.script = unitScript(c.faults, counts, c.readBack);
        devicelink::DeviceLink link(kInterval, devicelink::LinkSettings{0, unit.port(), kStandIn});
        link.setSelection([] { return kStandIn; });
        link.open();
        const DeviceAddress device = DeviceAddress::fromAddress(kStandIn);
        std::unique_ptr<DeviceJob> job;
        switch (c.kind) {
        case Kind::Download:
        case Kind::BackupDownload: {
            auto download = std::make_unique<DownloadJob>(device);
            download->setStatedAddressRequired(c.kind == Kind::BackupDownload);
            job = std::move(download);
            break;
        }
        case Kind::Upload:
        case Kind::UploadVerify:
            job = std::make_unique<UploadJob>(device, quvctltest::sampleImage(), terrava::WindowValues{}, true,
                                              c.kind == Kind::UploadVerify);
            break;
        case Kind::Flash:
            job = std::make_unique<FlashJob>(device, firmware);
            break;
        }
        if (!c.waiting.isEmpty()) {
            // On loopback the datagram is in the endpoint's queue when the write returns.
            QUdpSocket early;
            ASSERT_TRUE(early.bind(kStandIn, 0));
            ASSERT_EQ(early.writeDatagram(c.waiting, kStandIn, link.endpoint().localPort()), c.waiting.size());
        }
        job->start(link);
        ASSERT_TRUE(quvtest::pumpUntil([&] { return job->isFinished(); }, 5000));
        quvtest::pumpFor(60); // what the unit was still sent
        job->release();
        if (c.text) {
            EXPECT_FALSE(job->result().ok());
            EXPECT_EQ(job->result().text.toStdString(), c.text);
            EXPECT_TRUE(job->result().kind == JobKind::OutOfOrder || c.kind == Kind::UploadVerify);
        } else {
            EXPECT_TRUE(job->result().ok()) << job->result().text.toStdString();
            // The job listened out its gate after the last reply.
            EXPECT_GE(job->result().elapsedMs, kInterval - 20);
        }
        if (c.neverReceived)
            for (const QByteArray &d : unit.received)
                EXPECT_FALSE(d.startsWith(c.neverReceived)) << d.left(20).toStdString();
    }
}

TEST(DeviceJobReplies, AParallelRunNamesTheUnitsToRunOneAtATime)
{
    // Two finished jobs, one failed on a reply out of order: only that one is named, and
    // only where several ran at once.
    ScriptedDevice unit(kStandIn);
    std::map<QByteArray, int> counts;
    const Faults doubled{"QUV_DOWNLOAD_ACK", 1, Faults::Twice};
    unit.script = unitScript(doubled, counts, kDownload);
    devicelink::DeviceLink link(kInterval, devicelink::LinkSettings{0, unit.port(), kStandIn});
    link.setSelection([] { return kStandIn; });
    DownloadJob job(DeviceAddress::fromAddress(kStandIn));
    job.start(link);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return job.isFinished(); }, 5000));
    job.release();
    ProbeJob other(Ending::CheckFails);
    devicelink::DeviceLink otherLink(kInterval, devicelink::LinkSettings{0, 9, kStandIn});
    other.start(otherLink);
    other.release();
    const std::vector<DeviceJob *> jobs{&job, &other};
    EXPECT_EQ(quvctl::parallelAdvice(jobs, 2).toStdString(),
              "Antworten außer der Reihe bei 127.0.0.1: mehrere Geräte zugleich können einander stören; diese Geräte "
              "mit --parallel 1 erneut bearbeiten\n");
    EXPECT_TRUE(quvctl::parallelAdvice(jobs, 1).isEmpty());
}
