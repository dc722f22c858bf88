// The updater window updating every unit of the harness (quvsim's, each storing a block
// for a while before it acknowledges it), 8 at once on the window's one port, against one
// such unit in the same run, alternating. The one unit is updated by the same flash job on
// the same endpoint (it listens out its gate after the start command as each unit of the
// batch does); beside it, the window's usual update of one line, which does not.
//
//   bench_updater_batch --rounds N --work DIR    (inside scripts/netns/run.sh)
#include "bench/support/BenchDialogs.h"
#include "devicelink/ui/SearchListView.h"
#include "bench/support/Rows.h"
#include "bench/support/Stats.h"
#include "bench/support/Controls.h"

#include "devicelink/DeviceLink.h"
#include "quvflash/core/UpdateBatch.h"
#include "quvflash/ui/UpdaterWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Waits, handling events, until done() or the time is up.
bool pumpUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

std::string joined(const std::vector<double> &values)
{
    std::string out;
    for (const double v : values)
        out += " " + bench::fixed(v, 0);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 3;
    QString work = QDir::tempPath();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--rounds")
            rounds = std::max(1, QString::fromLocal8Bit(argv[i + 1]).toInt());
        else if (key == "--work")
            work = QString::fromLocal8Bit(argv[i + 1]);
    }
    const int devices = qEnvironmentVariable("QUV_DEVICE_ADDRESSES").split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    const std::string name = "Updater window: " + std::to_string(devices)
        + " units storing each block for 5 ms, 8 at once, against one unit by the same flash job (same run)";
    const double goal = 1.1 * std::ceil(devices / 8.0);
    const std::string goalText = "ratio <= " + bench::fixed(goal, 1);
    const auto failed = [&](const std::string &why) {
        std::fprintf(stderr, "bench_updater_batch: %s\n", why.c_str());
        std::printf("ROW|%s|FAILED|-|-|%s|FAILED\n", name.c_str(), goalText.c_str());
        return 1;
    };
    if (devices < 2)
        return failed("QUV_DEVICE_ADDRESSES lists fewer than two units");

    // 255 full blocks after the header the updater accepts.
    QByteArray firmware("\x04\x17\x00\x00\x04\x03\x02\x01\x00\x00\x00\x00", 12);
    for (int i = 0; i < 255 * 1024; ++i)
        firmware.append(char((i * 131 + 7) & 0xFF));
    const QString file = QDir(work).filePath(QStringLiteral("bench.fir"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(firmware) != firmware.size())
            return failed("cannot write " + file.toStdString());
    }

    bench::BenchDialogs dialogs;
    dialogs.fileName = file;
    quvflash::UpdaterWindow window(dialogs);
    auto &list = *bench::control<QListWidget>(window, "deviceList");
    auto &update = *bench::control<QPushButton>(window, "updateButton");
    const auto searched = [&] { return list.count() == devices && !window.gate().awaitingReply(); };
    if (!pumpUntil(searched, 20000))
        return failed("the search listed " + std::to_string(list.count()) + " of " + std::to_string(devices));
    bench::control<QPushButton>(window, "fileButton")->click();
    if (!window.firmware().isLoaded())
        return failed("the firmware was not taken");

    // One unit through the flash job on the window's endpoint.
    const auto oneJob = [&]() -> double {
        quvflash::UpdateBatch batch(window.firmware());
        batch.add(devicelink::DeviceAddress::fromAddress(devicelink::addressOf(*list.item(0))));
        const double t0 = bench::monotonicSeconds();
        batch.run(window.link().endpoint(), window.gate().interval());
        const double t1 = bench::monotonicSeconds();
        return batch.failures() == 0 ? (t1 - t0) * 1e3 : -1.0;
    };
    // The window's usual update of one line, to its "Update erfolgreich".
    const auto oneLine = [&]() -> double {
        list.clearSelection();
        list.setCurrentRow(0);
        const qsizetype before = dialogs.informations.size();
        const double t0 = bench::monotonicSeconds();
        update.click();
        if (!pumpUntil([&] { return dialogs.informations.size() > before || !dialogs.errors.isEmpty(); }, 30000))
            return -1.0;
        const double t1 = bench::monotonicSeconds();
        // Its last acknowledgement's gate, before the next exchange.
        pumpUntil([&] { return !window.gate().isRunning(); }, 10000);
        return dialogs.errors.isEmpty() ? (t1 - t0) * 1e3 : -1.0;
    };
    const auto all = [&]() -> double {
        list.selectAll();
        const qsizetype before = dialogs.informations.size();
        const double t0 = bench::monotonicSeconds();
        update.click(); // returns once the summary was shown
        const double t1 = bench::monotonicSeconds();
        const QString want = QStringLiteral("Update erfolgreich: %1 von %1 Geräten").arg(devices);
        if (dialogs.informations.size() != before + 1 || dialogs.informations.constLast() != want)
            return -1.0;
        // The window searches again; the next round starts once that search has ended.
        QElapsedTimer pause;
        pause.start();
        pumpUntil([&] { return pause.elapsed() > quvflash::UpdaterWindow::kRecheckDelayMs + 200; }, 5000);
        if (!pumpUntil(searched, 30000))
            return -1.0;
        return (t1 - t0) * 1e3;
    };

    std::vector<double> jobMs, lineMs, allMs;
    for (int r = 0; r <= rounds; ++r) { // round 0 warms up and is not counted
        double a = 0, j = 0, l = 0;
        if (r % 2) {
            j = oneJob();
            l = oneLine();
            a = all();
        } else {
            a = all();
            j = oneJob();
            l = oneLine();
        }
        if (a < 0 || j < 0 || l < 0)
            return failed("round " + std::to_string(r) + ": " + dialogs.errors.join(QLatin1Char('|')).toStdString());
        std::fprintf(stderr, "round %d: all %.0f ms, one job %.0f ms, one line %.0f ms\n", r, a, j, l);
        if (r == 0)
            continue;
        allMs.push_back(a);
        jobMs.push_back(j);
        lineMs.push_back(l);
    }
    const double a = bench::median(allMs), j = bench::median(jobMs), l = bench::median(lineMs);
    bench::Row row;
    row.figure = name + " (median of " + std::to_string(rounds) + ")";
    row.value = bench::fixed(a, 0) + " ms";
    row.baseline = bench::fixed(j, 0) + " ms (one unit)";
    row.ratio = a / j;
    row.goal = goalText;
    row.met = row.ratio <= goal;
    bench::printRow(row);
    // Both sides listen out the gate once after the start command (in the batch only the
    // last units do: a unit that only listens leaves its place to the next one). The same
    // figures without it: what the batch makes of the transfers themselves.
    const int gate = window.gate().interval();
    bench::Row transfers;
    transfers.figure = "Updater window: the same " + std::to_string(devices)
        + " units, without the one gate interval each side listens out after the start command (median of "
        + std::to_string(rounds) + ")";
    transfers.value = bench::fixed(a - gate, 0) + " ms";
    transfers.baseline = bench::fixed(j - gate, 0) + " ms (one unit)";
    transfers.ratio = (a - gate) / (j - gate);
    transfers.goal = goalText;
    transfers.met = transfers.ratio <= goal;
    bench::printRow(transfers);
    bench::printNote("updater batch: wall ms per round, " + std::to_string(devices) + " units:" + joined(allMs)
                     + "; one unit by the flash job:" + joined(jobMs) + "; one line by the window's usual update:"
                     + joined(lineMs));
    bench::printNote("updater batch: " + std::to_string(int(std::ceil(devices / 8.0))) + " waves of "
                     + bench::fixed((a - gate) / std::ceil(devices / 8.0), 0) + " ms each against "
                     + bench::fixed(j - gate, 0) + " ms for one unit alone; were each wave to wait for its units' "
                       "listening, " + bench::fixed(std::ceil(devices / 8.0) * j, 0) + " ms; against the window's usual "
                       "update of one line (which ends at the start command, without listening): ratio "
                     + bench::fixed(a / l, 3));
    return 0;
}
