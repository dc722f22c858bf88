// The configuration upload as a job: "QUV_PREPAR", the packet on the ready reply,
// "QUV_START" on its acknowledgement, with verify the read-back and its comparison. Only
// the reply its step awaits moves it on; an address change not confirmed sends nothing.
#include "terrava/core/UploadJob.h"
#include "tests/support/JobRunner.h"
#include "tests/terrava/core/SampleImage.h"

#include <gtest/gtest.h>

using devicelink::DeviceAddress;
using Kind = devicelink::DeviceJob::Result::Kind;
using quvtest::Faults;

TEST(UploadJob, OnlyTheAwaitedReplyMovesItOnAndTheCheckComparesTheReadBack)
{
    const terrava::ConfigImage image = terravatest::sampleImage();
    const QByteArray sample = terravatest::downloadReply(image);
    terrava::ConfigImage changed = image;
    changed.setIpAddress({127, 0, 0, 2});
    terrava::WindowValues otherAddress;
    otherAddress.ipAddress = QStringLiteral("192.168.001.077");
    const struct {
        quvtest::JobScenario scenario;
        bool verify = false;
        bool changeIp = true;
        terrava::WindowValues fields = {};
    } cases[] = {
        {{"in order"}},
        {{"acknowledged before the unit was ready", {"QUV_UPLOAD_READY", 1, Faults::Instead, "QUV_UPLOAD_ACK"},
          Kind::OutOfOrder,
          "Antwort außer der Reihe von 127.0.0.1: Upload-Bestätigung, bevor das Konfigurationspaket gesendet war",
          "QUV_START"}},
        {{"an acknowledgement waiting before the request", {}, Kind::OutOfOrder,
          "Antwort außer der Reihe von 127.0.0.1: Upload-Bestätigung, bevor das Konfigurationspaket gesendet war",
          "QUV_START", "QUV_UPLOAD_ACK"}},
        {{"a download reply, no download asked", {"QUV_UPLOAD_READY", 1, Faults::Instead, sample}, Kind::OutOfOrder,
          "Antwort außer der Reihe von 127.0.0.1: Download-Antwort ohne Download-Anfrage", "QUV_UPLOAD"}},
        {{"ready reply doubled", {"QUV_UPLOAD_READY", 1, Faults::Twice}, Kind::OutOfOrder,
          "Antwort außer der Reihe von 127.0.0.1: zweite Upload-Bereitschaft auf eine Anfrage"}},
        {{"acknowledgement doubled", {"QUV_UPLOAD_ACK", 1, Faults::TwiceLate}, Kind::OutOfOrder,
          "Antwort außer der Reihe von 127.0.0.1: Upload-Bestätigung nach dem Ende der Übertragung"}},
        {{"never ready", {"QUV_UPLOAD_READY", 1, Faults::Drop}, Kind::FellSilent, nullptr, "QUV_UPLOAD"}},
        {{"verify in order"}, true},
        {{"verify: read-back one byte short", {}, Kind::CheckFailed,
          "Prüfung fehlgeschlagen: unvollständige Antwort, 233 Bytes", nullptr, {}, sample.chopped(1)},
         true},
        {{"verify: read-back differs", {}, Kind::CheckFailed,
          "Prüfung fehlgeschlagen: 1 Bytes weichen ab: IP_Address (Offset 4)", nullptr, {},
          terravatest::downloadReply(changed)},
         true},
        {{"verify: acknowledgement doubled", {"QUV_UPLOAD_ACK", 1, Faults::Twice}, Kind::OutOfOrder,
          "Antwort außer der Reihe von 127.0.0.1: zweite Upload-Bestätigung während der Prüfung"},
         true},
        {{"another address, not confirmed: nothing sent", {}, Kind::Unconfirmed,
          "die Konfiguration setzt die IP-Adresse 192.168.001.077 (DHCP aus), die Änderung ist nicht bestätigt; es "
          "wurde nichts gesendet",
          "QUV_PREPAR"},
         false, false, otherAddress},
        {{"cancelled at its packet: no start command", {}, Kind::Cancelled, "abgebrochen", "QUV_START", {}, {},
          {"QUV_UPLOAD", 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario.what);
        terrava::UploadJob job(DeviceAddress::fromAddress(quvtest::standInAddress()), image, c.fields, c.changeIp,
                               c.verify);
        const quvtest::JobRun run = quvtest::runScenario(job, c.scenario, sample);
        quvtest::expectScenario(c.scenario, run);
        EXPECT_EQ(job.ipChangeRefused(), c.scenario.kind == Kind::Unconfirmed);
    }
}
