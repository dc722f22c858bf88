// Discovery at scale: one "Suchen" of the configuration window, with its default
// settings, answered by many simulated devices at once. Runs inside the namespace
// harness (scripts/netns/run.sh --devices N -- bench_discovery ...) on the tool side.
// Beside it, alternating in the same run: a plain recvfrom loop in C receiving the same
// burst. A packet socket on the tool's interface gives when each answer arrived.
//
//   bench_discovery --devices N [--rounds R] [--interface quvtool] [--baseline 0|1]
#include "bench/support/BenchDialogs.h"
#include "bench/support/Rows.h"
#include "bench/support/Stats.h"
#include "bench/discovery/arrivals.h"
#include "bench/discovery/discovery_baseline.h"
#include "bench/support/Controls.h"

#include "devicelink/Endpoint.h"
#include "terrava/ui/ConfigWindow.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr quint16 kDevicePort = 5044;
constexpr int kIdleMs = 1500;     // a burst is over after this long without an answer
constexpr int kRoundLimitMs = 15000;

// Datagrams the UDP layer of this namespace dropped for want of receive buffer room.
long udpReceiveBufferErrors()
{
    QFile f(QStringLiteral("/proc/net/snmp"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QList<QByteArray> names;
    // Files in /proc have no size: read them whole, never test atEnd().
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("Udp: "))
            continue;
        const QList<QByteArray> fields = line.mid(5).split(' ');
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        const qsizetype i = names.indexOf("RcvbufErrors");
        return i >= 0 && i < fields.size() ? fields[i].toLong() : -1;
    }
    return -1;
}

// The receive buffer the kernel granted the window's endpoint: found among this
// process's own descriptors by its bound port.
int grantedReceiveBuffer(quint16 port)
{
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files);
    for (const QString &name : fds) {
        const int fd = name.toInt();
        sockaddr_in a{};
        socklen_t len = sizeof a;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0 || a.sin_family != AF_INET)
            continue;
        int type = 0;
        socklen_t tlen = sizeof type;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tlen) != 0 || type != SOCK_DGRAM || ntohs(a.sin_port) != port)
            continue;
        int value = 0;
        socklen_t vlen = sizeof value;
        if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &value, &vlen) == 0)
            return value;
    }
    return -1;
}

// Bytes waiting unread in the receive queue of the UDP socket bound to the port, or -1.
long receiveQueueBytes(quint16 port)
{
    QFile f(QStringLiteral("/proc/net/udp"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local = QByteArray(":") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 4 && fields[1].endsWith(local)) {
            const QList<QByteArray> queues = fields[4].split(':'); // tx_queue:rx_queue
            return queues.size() == 2 ? queues[1].toLong(nullptr, 16) : -1;
        }
    }
    return -1;
}

struct Round {
    int listed = 0;      // lines listed / answers received
    int arrived = 0;     // answers that reached the interface
    double firstArrival = 0, lastArrival = 0;
    double lastListed = 0;
    long dropped = 0;    // RcvbufErrors during the round
    long unread = 0;     // bytes left in the window's receive queue after the round
    double span() const { return lastListed - firstArrival; }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int devices = 0, rounds = 5;
    bool withBaseline = true;
    std::string ifname = "quvtool";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--devices")
            devices = std::atoi(argv[i + 1]);
        else if (key == "--rounds")
            rounds = std::atoi(argv[i + 1]);
        else if (key == "--interface")
            ifname = argv[i + 1];
        else if (key == "--baseline")
            withBaseline = std::atoi(argv[i + 1]) != 0;
    }
    if (devices <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_discovery --devices N [--rounds R] [--interface NAME] [--baseline 0|1]\n");
        return 2;
    }
    const int recorder = arrivals_open(ifname.c_str());
    if (recorder < 0) {
        std::fprintf(stderr, "bench_discovery: no packet socket on %s (CAP_NET_RAW in this namespace?)\n", ifname.c_str());
        return 1;
    }

    bench::BenchDialogs dialogs;
    terrava::ConfigWindow form(dialogs);
    form.show();
    QCoreApplication::processEvents();
    const int granted = grantedReceiveBuffer(kDevicePort);

    int rows = 0;
    double lastRow = 0;
    QObject::connect(bench::control<QListWidget>(form, "deviceList")->model(), &QAbstractItemModel::rowsInserted, &form,
                     [&](const QModelIndex &, int first, int last) {
                         rows += last - first + 1;
                         lastRow = bench::realtimeSeconds();
                     });

    auto toolRound = [&]() {
        Round r;
        arrivals_clear(recorder);
        const long before = udpReceiveBufferErrors();
        rows = 0;
        lastRow = 0;
        QEventLoop loop;
        QTimer watch;
        QElapsedTimer total;
        double quietSince = bench::monotonicSeconds();
        int seen = 0;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (rows != seen) {
                seen = rows;
                quietSince = bench::monotonicSeconds();
            }
            if (rows >= devices || (bench::monotonicSeconds() - quietSince) * 1e3 > kIdleMs
                || total.elapsed() > kRoundLimitMs)
                loop.quit();
        });
        watch.start(50);
        total.start();
        bench::control<QPushButton>(form, "searchButton")->click();
        loop.exec();
        r.listed = bench::control<QListWidget>(form, "deviceList")->count();
        r.lastListed = lastRow;
        r.arrived = arrivals_collect(recorder, kDevicePort, "QUV_SEARCH_RESPONSE", &r.firstArrival, &r.lastArrival);
        r.dropped = udpReceiveBufferErrors() - before;
        r.unread = receiveQueueBytes(kDevicePort);
        return r;
    };

    int baselineGranted = 0;
    auto baselineRound = [&]() {
        Round r;
        if (!withBaseline)
            return r;
        arrivals_clear(recorder);
        const long before = udpReceiveBufferErrors();
        discovery_result res{};
        if (discovery_baseline(kDevicePort, devices, kIdleMs, devicelink::Endpoint::kReceiveBufferBytes, &res) != 0)
            return r;
        baselineGranted = res.granted_rcvbuf;
        r.listed = res.received;
        r.lastListed = res.last;
        r.arrived = arrivals_collect(recorder, res.port, "QUV_SEARCH_RESPONSE", &r.firstArrival, &r.lastArrival);
        r.dropped = udpReceiveBufferErrors() - before;
        return r;
    };

    // Lets stragglers and the window's own repaints pass, asleep in the event loop. Before
    // a search of the window, longer than its reply timeout: every datagram restarts the
    // window's gate timer (the C loop's broadcast reaches the window too), and a search
    // clicked while that timer runs keeps its time left, so the gate could close between
    // the click and the first answer and the whole burst would go unlisted.
    auto settle = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    const int beforeWindowMs = devicelink::kConfigGateMs + 600;
    const int beforeBaselineMs = 500;

    std::vector<Round> tool, base;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            settle(beforeWindowMs);
            tool.push_back(toolRound());
            settle(beforeBaselineMs);
            base.push_back(baselineRound());
        } else {
            settle(beforeBaselineMs);
            base.push_back(baselineRound());
            settle(beforeWindowMs);
            tool.push_back(toolRound());
        }
        std::fprintf(stderr, "round %d: window %d listed (%d arrived, %ld dropped, %ld bytes left unread, %.1f ms); C %d (%d arrived, %ld dropped, %.1f ms)\n",
                     i + 1, tool.back().listed, tool.back().arrived, tool.back().dropped, tool.back().unread,
                     tool.back().listed > 0 ? tool.back().span() * 1e3 : 0.0,
                     base.back().listed, base.back().arrived, base.back().dropped, base.back().span() * 1e3);
    }

    int toolMin = devices, baseMin = devices;
    long unreadMax = 0;
    long toolDropped = 0, baseDropped = 0;
    std::vector<double> toolSpan, baseSpan, burst;
    for (const Round &r : tool) {
        toolMin = std::min(toolMin, r.listed);
        toolDropped += r.dropped;
        unreadMax = std::max(unreadMax, r.unread);
        if (r.listed > 0)
            toolSpan.push_back(r.span());
        burst.push_back(r.lastArrival - r.firstArrival);
    }
    for (const Round &r : base) {
        baseMin = std::min(baseMin, r.listed);
        baseDropped += r.dropped;
        if (r.listed > 0)
            baseSpan.push_back(r.span());
        burst.push_back(r.lastArrival - r.firstArrival);
    }

    const std::string n = std::to_string(devices);
    const std::string per = std::to_string(rounds);
    bench::Row listed;
    listed.figure = "Discovery: devices listed of " + n + " (terrava window, worst of " + per + " searches)";
    listed.value = std::to_string(toolMin);
    listed.baseline = std::to_string(baseMin) + " (recvfrom loop in C)";
    listed.ratio = baseMin > 0 ? double(toolMin) / baseMin : 0.0;
    listed.goal = n + " (no answer lost)";
    listed.met = toolMin == devices;
    bench::printRow(listed);

    const double t = bench::median(toolSpan) * 1e3;
    const double b = bench::median(baseSpan) * 1e3;
    bench::Row span;
    span.figure = "Discovery: first answer to last line listed (median of " + per + ")";
    span.value = bench::fixed(t, 1) + " ms";
    span.baseline = bench::fixed(b, 1) + " ms (recvfrom loop in C)";
    span.ratio = b > 0 ? t / b : 0.0;
    span.goal = "< 100 ms";
    span.met = t < 100.0 && toolMin == devices;
    bench::printRow(span);

    QFile rmemMax(QStringLiteral("/proc/sys/net/core/rmem_max"));
    const std::string rmem = rmemMax.open(QIODevice::ReadOnly) ? rmemMax.readAll().trimmed().toStdString() : "?";
    bench::printNote("discovery: SO_RCVBUF asked " + std::to_string(devicelink::Endpoint::kReceiveBufferBytes)
                     + ", granted " + std::to_string(granted) + " to the window and " + std::to_string(baselineGranted)
                     + " to the C loop (net.core.rmem_max in the tool namespace " + rmem
                     + "); UDP receive-buffer drops over all searches: window " + std::to_string(toolDropped)
                     + ", C loop " + std::to_string(baseDropped));
    if (unreadMax > 0)
        bench::printNote("discovery: the window left up to " + std::to_string(unreadMax)
                         + " bytes unread in its socket's receive queue after a search: its endpoint had stopped "
                           "reading (nothing dropped, nothing listed)");
    bench::printNote("discovery: the devices' burst itself, first to last arrival at the tool's interface, "
                     + bench::fixed(bench::median(burst) * 1e3, 1) + " ms median");
    return 0;
}
