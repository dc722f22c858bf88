// The configuration download as a job: only the awaited reply counts; any other, a second
// one, and one that came in before the request fail the unit as out of order and name
// the sender. In order it succeeds once the gate has closed after the reply.
#include "terrava/core/DownloadJob.h"
#include "tests/support/JobRunner.h"
#include "tests/terrava/core/SampleImage.h"

#include <gtest/gtest.h>

using devicelink::DeviceAddress;
using Kind = devicelink::DeviceJob::Result::Kind;
using quvtest::Faults;

namespace {

QByteArray replyStating(const terrava::IpOctets &address)
{
    terrava::ConfigImage image = terravatest::sampleImage();
    image.setIpAddress(address);
    return terravatest::downloadReply(image);
}

} // namespace

TEST(DownloadJob, OnlyTheAwaitedReplyCountsAndAnyOtherFailsTheUnit)
{
    const QByteArray sample = terravatest::downloadReply(terravatest::sampleImage());
    const struct {
        quvtest::JobScenario scenario;
        bool statedAddressRequired = false;
    } cases[] = {
        {{"in order"}},
        {{"reply doubled", {"QUV_DOWNLOAD_ACK", 1, Faults::Twice}, Kind::OutOfOrder,
          "Antwort außer der Reihe von 127.0.0.1: zweite Download-Antwort auf eine Anfrage"}},
        {{"a second reply within the gate", {"QUV_DOWNLOAD_ACK", 1, Faults::TwiceLate}, Kind::OutOfOrder,
          "Antwort außer der Reihe von 127.0.0.1: zweite Download-Antwort auf eine Anfrage"}},
        {{"a reply to no request, the unit's own lost", {"QUV_DOWNLOAD_ACK", 1, Faults::Drop}, Kind::OutOfOrder,
          "Antwort außer der Reihe von 127.0.0.1: Download-Antwort, die vor der Download-Anfrage ankam", nullptr,
          sample}},
        {{"an upload ready reply sends no packet", {"QUV_DOWNLOAD_ACK", 1, Faults::Instead, "QUV_UPLOAD_READY"},
          Kind::OutOfOrder, "Antwort außer der Reihe von 127.0.0.1: Upload-Bereitschaft während eines Downloads",
          "QUV_UPLOAD"}},
        {{"no reply", {"QUV_DOWNLOAD_ACK", 1, Faults::Drop}, Kind::FellSilent,
          "keine Antwort auf die Download-Anfrage innerhalb 300 ms"}},
        {{"a backup's: a configuration stating another address", {}, Kind::OutOfOrder,
          "die Konfiguration nennt 192.168.1.251 als Adresse (DHCP aus), gefragt war 127.0.0.1; vielleicht antwortete "
          "ein anderes Gerät von dieser Adresse aus",
          nullptr, {}, replyStating({192, 168, 1, 251})},
         true},
        {{"a backup's: the address it was asked at", {}, Kind::Done, nullptr, nullptr, {}, replyStating({127, 0, 0, 1})},
         true},
        {{"cancelled at its request: the reply still coming is not taken", {}, Kind::Cancelled, "abgebrochen",
          nullptr, {}, {}, {"QUV_DOWNLOAD_REQ", 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario.what);
        terrava::DownloadJob job(DeviceAddress::fromAddress(quvtest::standInAddress()));
        job.setStatedAddressRequired(c.statedAddressRequired);
        const quvtest::JobRun run = quvtest::runScenario(job, c.scenario, sample);
        quvtest::expectScenario(c.scenario, run);
        if (c.scenario.kind == Kind::Done)
            EXPECT_EQ(job.image().toByteArray(), (c.scenario.readBack.isEmpty() ? sample : c.scenario.readBack).mid(16));
    }
}
