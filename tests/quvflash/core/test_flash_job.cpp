// The firmware update as a job: an acknowledgement counts only for the block under way
// and only when it came in after that block left, a ready reply only after the request;
// any other fails the unit. A cancel sends no further block and no start command.
#include "quvflash/core/FirmwareFile.h"
#include "quvflash/core/FlashJob.h"
#include "tests/quvflash/FirmwareFiles.h"
#include "tests/support/JobRunner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using devicelink::DeviceAddress;
using Kind = devicelink::DeviceJob::Result::Kind;
using quvtest::Faults;

TEST(FlashJob, OnlyTheAwaitedReplyCountsAndACancelSendsNothingMore)
{
    QTemporaryDir dir;
    quvflash::FirmwareFile firmware;
    ASSERT_EQ(firmware.load(quvflashtest::writeFile(dir, QStringLiteral("f.fir"), quvflashtest::firmwareBytes(3 * 1024)))
                  .kind,
              quvflash::FirmwareFile::LoadResult::Loaded);
    const struct {
        quvtest::JobScenario scenario;
        int retries = 0;
    } cases[] = {
        {{"in order, three blocks", {}, Kind::Done, "Update erfolgreich"}},
        {{"second acknowledgement doubled, the last lost", {"UPD_UPLOAD_ACK", 2, Faults::Twice}, Kind::OutOfOrder,
          "Update fehlgeschlagen: Antwort außer der Reihe von 127.0.0.1: Block-Bestätigung, die ankam, bevor Block 3 "
          "gesendet war (eine Kopie der vorigen?)",
          "UPD_START"}},
        {{"a late copy: one acknowledgement more than blocks, after the start command",
          {"UPD_UPLOAD_ACK", 2, Faults::TwiceLate}, Kind::OutOfOrder,
          "Update fehlgeschlagen: Antwort außer der Reihe von 127.0.0.1: eine Block-Bestätigung mehr, als Blöcke "
          "gesendet wurden (3)"}},
        {{"an acknowledgement while no block is outstanding", {"UPD_UPLOAD_READY", 1, Faults::Instead, "UPD_UPLOAD_ACK"},
          Kind::OutOfOrder,
          "Update fehlgeschlagen: Antwort außer der Reihe von 127.0.0.1: Block-Bestätigung, während kein Block "
          "aussteht",
          "UPD_UPLOAD"}},
        {{"ready reply doubled", {"UPD_UPLOAD_READY", 1, Faults::Twice}, Kind::OutOfOrder,
          "Update fehlgeschlagen: Antwort außer der Reihe von 127.0.0.1: zweite Update-Bereitschaft auf eine Anfrage"}},
        {{"silent during the transfer, no retry", {"UPD_UPLOAD_ACK", 2, Faults::Drop}, Kind::FellSilent,
          "Update fehlgeschlagen: keine Bestätigung für Block 2 von 3 innerhalb 300 ms", "UPD_START"}},
        {{"silent during the transfer, once: the retry succeeds", {"UPD_UPLOAD_ACK", 2, Faults::Drop}, Kind::Done,
          "Update erfolgreich"},
         1},
        {{"cancelled at its second block: no third, no start command", {}, Kind::Cancelled,
          "Update fehlgeschlagen: abgebrochen", "UPD_START", {}, {}, {"UPD_UPLOAD", 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario.what);
        quvflash::FlashJob job(DeviceAddress::fromAddress(quvtest::standInAddress()), firmware, c.retries);
        const quvtest::JobRun run = quvtest::runScenario(job, c.scenario, QByteArray());
        quvtest::expectScenario(c.scenario, run);
        if (c.scenario.cancel.datagram) {
            const auto blocks = std::count_if(run.received.begin(), run.received.end(),
                                              [](const QByteArray &d) { return d.startsWith("UPD_UPLOAD"); });
            EXPECT_EQ(blocks, 2);
        }
    }
}
