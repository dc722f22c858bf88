// The update of several units at once: each unit's state and reason, the blocks of all
// together, and the summary the window shows.
#include "devicelink/Endpoint.h"
#include "quvflash/core/FirmwareFile.h"
#include "quvflash/core/UpdateBatch.h"
#include "tests/quvflash/FirmwareFiles.h"
#include "tests/support/JobRunner.h"
#include "tests/support/Wine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using quvflash::UpdateBatch;
using State = UpdateBatch::Unit::State;
using quvtest::Faults;

TEST(UpdateBatch, EachUnitEndsWithItsStateAndTheSummaryNamesTheFailedOnes)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    QTemporaryDir dir;
    quvflash::FirmwareFile firmware;
    ASSERT_EQ(firmware.load(quvflashtest::writeFile(dir, QStringLiteral("f.fir"), quvflashtest::firmwareBytes(2 * 1024)))
                  .kind,
              quvflash::FirmwareFile::LoadResult::Loaded);
    enum class Unit { Answers, LosesSecondAck, Refused };
    const struct {
        const char *what;
        std::vector<Unit> units;
        std::vector<State> states;
        int acknowledged; // blocks of all units confirmed at the end
        int total;
        const char *summary;
    } cases[] = {
        {"every unit answers", {Unit::Answers, Unit::Answers}, {State::Done, State::Done}, 4, 4,
         "Update erfolgreich: 2 von 2 Geräten"},
        {"one falls silent after its first block, one is refused",
         {Unit::Answers, Unit::LosesSecondAck, Unit::Refused},
         {State::Done, State::Failed, State::Failed},
         3,
         4,
         "Update fehlgeschlagen: 2 von 3 Geräten\n"
         "127.000.000.002: keine Bestätigung für Block 2 von 2 innerhalb 300 ms\n"
         "127.000.000.003: zwei Geräte hier"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<quvtest::ScriptedDevice>> devices;
        std::vector<std::unique_ptr<Faults>> faults;
        std::vector<std::unique_ptr<std::map<QByteArray, int>>> counts;
        UpdateBatch batch(firmware);
        int lastAcknowledged = -1, lastTotal = -1;
        QObject::connect(&batch, &UpdateBatch::progress, [&](int acknowledged, int total) {
            lastAcknowledged = acknowledged;
            lastTotal = total;
        });
        for (size_t i = 0; i < c.units.size(); ++i) {
            const QHostAddress address(QStringLiteral("127.0.0.%1").arg(i + 1));
            devices.push_back(std::make_unique<quvtest::ScriptedDevice>(address, i == 0 ? 0 : devices[0]->port()));
            faults.push_back(std::make_unique<Faults>());
            if (c.units[i] == Unit::LosesSecondAck)
                *faults.back() = Faults{"UPD_UPLOAD_ACK", 2, Faults::Drop};
            counts.push_back(std::make_unique<std::map<QByteArray, int>>());
            devices.back()->script = quvtest::unitScript(*faults.back(), *counts.back(), {});
            const auto device = devicelink::DeviceAddress::fromAddress(address);
            if (c.units[i] == Unit::Refused)
                batch.refuse(device, QStringLiteral("zwei Geräte hier"));
            else
                batch.add(device);
        }
        devicelink::Endpoint endpoint(devicelink::LinkSettings{0, devices[0]->port(), QHostAddress(QHostAddress::LocalHost)});
        endpoint.open();
        batch.run(endpoint, quvtest::kJobInterval);
        ASSERT_EQ(batch.units().size(), c.states.size());
        for (size_t i = 0; i < c.states.size(); ++i)
            EXPECT_EQ(batch.units()[i].state, c.states[i]) << i;
        EXPECT_EQ(lastAcknowledged, c.acknowledged);
        EXPECT_EQ(lastTotal, c.total);
        EXPECT_EQ(batch.summaryText().toStdString(), c.summary);
        // A refused unit got nothing.
        for (size_t i = 0; i < c.units.size(); ++i)
            if (c.units[i] == Unit::Refused)
                EXPECT_TRUE(devices[i]->received.empty());
    }
}

TEST(UpdateBatch, TheFirmwareNoteSaysWhetherTheSecondTextChanged)
{
    EXPECT_EQ(quvflash::firmwareChangeText(QStringLiteral("V1.00"), QStringLiteral("V2.00")),
              QStringLiteral("Firmware vorher V1.00, jetzt V2.00"));
    EXPECT_EQ(quvflash::firmwareChangeText(QStringLiteral("V1.00"), QStringLiteral("V1.00")),
              QStringLiteral("Firmware V1.00 unverändert"));
}
