// Sweep pace: a 10-second sweep of the console (Start clicked, Stop clicked 10 s later)
// received on loopback by a peer that keeps the kernel's receive time of every datagram.
// Beside it in the same run: a bare precise 10 ms QTimer whose only work is sending the
// step's four level commands from a plain socket.
//
//   bench_sweep [--seconds S]
#include "bench/support/BenchDialogs.h"
#include "bench/support/Rows.h"
#include "bench/support/Stats.h"
#include "bench/sweep/sweep_peer.h"
#include "bench/support/Controls.h"

#include "quvdirect/core/SweepPolicy.h"
#include "quvdirect/ui/ConsoleWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kIntervalMs = quvdirect::SweepPolicy::kIntervalMs;
constexpr int kChannels = quvdirect::SweepPolicy::kChannelCount;

// The level commands a sweep from all sliders at 0, all directions down, sends in order;
// written out here apart from the console's own policy, so that the order it checks is
// not the console's word for itself.
class SweepRule {
public:
    std::string next()
    {
        if (m_channel == 0) {
            for (int i = 0; i < kChannels; ++i) {
                if (m_position[i] == 0)
                    m_up[i] = true;
                else if (m_position[i] == 255)
                    m_up[i] = false;
            }
        }
        const int i = m_channel;
        m_position[i] += m_up[i] ? 1 : -1;
        m_channel = (m_channel + 1) % kChannels;
        return "CH" + std::to_string(i + 1) + ":SetLevel:" + std::to_string(m_position[i]);
    }

private:
    int m_position[kChannels] = {0, 0, 0, 0};
    bool m_up[kChannels] = {false, false, false, false};
    int m_channel = 0;
};

struct Analysis {
    int received = 0;
    int firstWrong = -1; // index of the first datagram out of order, -1 when all are right
    std::vector<double> deviationMs;
    std::vector<double> intervalMs;
    std::vector<double> spreadMs; // first to last datagram of one step
};

Analysis analyse(const sweep_record *records, int count)
{
    Analysis a;
    SweepRule rule;
    double previous = -1;
    for (int i = 0; i < count; ++i) {
        const sweep_record &r = records[i];
        if (std::strncmp(r.text, "CH", 2) != 0)
            continue;
        ++a.received;
        const std::string expected = rule.next();
        if (a.firstWrong < 0 && (r.length != int(expected.size()) || expected != r.text))
            a.firstWrong = a.received - 1;
        if (std::strncmp(r.text, "CH1:", 4) == 0) {
            if (previous >= 0) {
                const double interval = (r.when - previous) * 1e3;
                a.intervalMs.push_back(interval);
                a.deviationMs.push_back(std::fabs(interval - kIntervalMs));
            }
            previous = r.when;
        } else if (std::strncmp(r.text, "CH4:", 4) == 0 && previous >= 0) {
            a.spreadMs.push_back((r.when - previous) * 1e3);
        }
    }
    return a;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);
    if (seconds <= 0 || seconds > 60) {
        std::fprintf(stderr, "usage: bench_sweep [--seconds 1..60]\n");
        return 2;
    }
    const int sweepMs = seconds * 1000;
    const int ideal = sweepMs / kIntervalMs * kChannels;
    const int capacity = ideal * 2 + 100;

    // The console, retargeted to the peer before the sweep starts.
    sweep_peer *toolPeer = sweep_peer_start(capacity);
    if (!toolPeer) {
        std::fprintf(stderr, "bench_sweep: no peer socket\n");
        return 1;
    }
    bench::BenchDialogs dialogs;
    Analysis tool;
    {
        quvdirect::ConsoleWindow form(dialogs, sweep_peer_port(toolPeer));
        form.show();
        runFor(200);
        bench::control<QLineEdit>(form, "targetAddress")->setText(QStringLiteral("127.0.0.1"));
        bench::control<QPushButton>(form, "openButton")->click();
        QTimer::singleShot(sweepMs, Qt::PreciseTimer, bench::control<QPushButton>(form, "stopButton"), &QPushButton::click);
        bench::control<QPushButton>(form, "startButton")->click();
        runFor(sweepMs + 300);
        const sweep_record *records = nullptr;
        const int count = sweep_peer_stop(toolPeer, &records);
        tool = analyse(records, count);
        if (!dialogs.errors.isEmpty())
            bench::printNote("sweep: the console reported: " + dialogs.errors.join(QStringLiteral("; ")).toStdString());
    }
    sweep_peer_free(toolPeer);

    // The bare timer: nothing but the sends.
    sweep_peer *basePeer = sweep_peer_start(capacity);
    if (!basePeer)
        return 1;
    Analysis base;
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(sweep_peer_port(basePeer));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
        SweepRule rule;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(kIntervalMs);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (int i = 0; i < kChannels; ++i) {
                const std::string text = rule.next();
                ::send(fd, text.data(), text.size(), 0);
            }
        });
        QTimer::singleShot(sweepMs, Qt::PreciseTimer, &timer, &QTimer::stop);
        timer.start();
        runFor(sweepMs + 300);
        const sweep_record *records = nullptr;
        const int count = sweep_peer_stop(basePeer, &records);
        base = analyse(records, count);
        ::close(fd);
    }
    sweep_peer_free(basePeer);

    auto percent = [&](int n) { return bench::fixed(100.0 * n / ideal, 2) + " %"; };
    bench::Row received;
    received.figure = "Sweep: commands received in " + std::to_string(seconds) + " s (quvdirect window), ideal "
                      + std::to_string(ideal);
    received.value = std::to_string(tool.received) + " (" + percent(tool.received) + ")";
    received.baseline = std::to_string(base.received) + " (" + percent(base.received) + ", bare PreciseTimer)";
    received.ratio = base.received ? double(tool.received) / base.received : 0.0;
    received.goal = ">= 99 % of ideal";
    received.met = tool.received >= int(std::ceil(0.99 * ideal));
    bench::printRow(received);

    auto order = [](const Analysis &a) {
        return a.firstWrong < 0 ? std::string("correct") : "wrong from #" + std::to_string(a.firstWrong + 1);
    };
    bench::Row ordered;
    ordered.figure = "Sweep: order (channels 1-4 each step, levels by the sweep rule)";
    ordered.value = order(tool);
    ordered.baseline = order(base);
    ordered.ratio = (tool.firstWrong < 0) == (base.firstWrong < 0) ? 1.0 : 0.0;
    ordered.goal = "correct";
    ordered.met = tool.firstWrong < 0 && tool.received > 0;
    bench::printRow(ordered);

    const double t = bench::percentile(tool.deviationMs, 99);
    const double b = bench::percentile(base.deviationMs, 99);
    bench::Row pace;
    pace.figure = "Sweep: step interval deviation from 10 ms, 99th percentile";
    pace.value = bench::fixed(t, 3) + " ms";
    pace.baseline = bench::fixed(b, 3) + " ms (bare PreciseTimer)";
    pace.ratio = b > 0 ? t / b : 0.0;
    pace.goal = "< 1 ms";
    pace.met = t < 1.0 && !tool.deviationMs.empty();
    bench::printRow(pace);
    bench::printNote("sweep: step interval median " + bench::fixed(bench::median(tool.intervalMs), 3) + " ms, worst deviation "
                     + bench::fixed(bench::maximum(tool.deviationMs), 3) + " ms (window); median "
                     + bench::fixed(bench::median(base.intervalMs), 3) + " ms, worst "
                     + bench::fixed(bench::maximum(base.deviationMs), 3) + " ms (bare timer); one step's four datagrams span "
                     + bench::fixed(bench::median(tool.spreadMs) * 1e3, 1) + " us median (window) vs "
                     + bench::fixed(bench::median(base.spreadMs) * 1e3, 1) + " us (bare timer)");
    return 0;
}
