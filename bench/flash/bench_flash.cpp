// Firmware transfer: the updater window carries a 255-block firmware to a minimal
// answerer on loopback, driven as a user drives it (Update clicked, replies handled by
// the window's event loop). Beside it, in the same run and alternating with it: the
// same exchange over blocking sockets in C, and where given, a TFTP download of the
// same payload.
//
//   bench_flash --port P [--runs N] [--work DIR]
//               [--tftp-port T --atftp PATH]   (a tftpd serving DIR on 127.0.0.1:T)
#include "bench/support/BenchDialogs.h"
#include "bench/support/Rows.h"
#include "bench/support/Stats.h"
#include "bench/flash/firmware_pattern.h"
#include "bench/flash/flash_baseline.h"
#include "bench/support/Controls.h"

#include "quvflash/ui/UpdaterWindow.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

// Longest wait for one window transfer; when it runs out, the transfer counts as failed.
constexpr int kTransferLimitMs = 10000;

// Port 0 and an empty path mean "not given". The answerer's port is required, while the TFTP
// comparison runs only when both its port and its program are set.
struct Options {
    quint16 port = 0;
    int runs = 15;
    QString work = QDir::tempPath();
    quint16 tftpPort = 0;
    QString atftp;
};

// Reads key and value in pairs and fails on an unknown key. Text that is not a number converts to
// 0, which the final check refuses for the port and the run count.
bool parse(int argc, char **argv, Options &o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == "--port")
            o.port = quint16(value.toUInt());
        else if (key == "--runs")
            o.runs = value.toInt();
        else if (key == "--work")
            o.work = value;
        else if (key == "--tftp-port")
            o.tftpPort = quint16(value.toUInt());
        else if (key == "--atftp")
            o.atftp = value;
        else
            return false;
    }
    return o.port != 0 && o.runs > 0;
}

// Appends the lowest byte first whatever the host's byte order: 0x00001704 becomes 04 17 00 00.
void writeLe32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Each byte depends only on its index, so every run carries the same content and the TFTP result
// can be compared with it later. The array may start uninitialized because the loop writes all of
// it.
QByteArray payload()
{
    QByteArray bytes(BENCH_PAYLOAD, Qt::Uninitialized);
    for (int i = 0; i < BENCH_PAYLOAD; ++i)
        bytes[i] = char(bench_payload_byte(unsigned(i)));
    return bytes;
}

bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Runs a program to its end; returns the seconds from spawn to reaped exit, or -1.
double timedRun(const std::vector<std::string> &args)
{
    // These pointers lead into the strings of args, which must stay unchanged until the spawn. The
    // list ends with a null pointer, and its first entry must be a path because posix_spawn does
    // not search PATH.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output is discarded so that it cannot mix with the printed result rows.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double t0 = bench::monotonicSeconds();
    pid_t pid = -1;
    // The error comes back as the return value; when it is not 0 there is no child to wait for.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1.0;
    // A program that does not end within 20 s (a TFTP client without its server retries
    // for long) is ended by its PID and the run counts as failed.
    int status = 0;
    pid_t reaped = 0;
    // With WNOHANG, waitpid gives 0 while the child runs, its PID once it has ended and -1 on an
    // error. The short sleep keeps the end time close to the real exit without spinning.
    while ((reaped = waitpid(pid, &status, WNOHANG)) == 0 && bench::monotonicSeconds() - t0 < 20.0)
        usleep(50);
    const double t1 = bench::monotonicSeconds();
    // Still 0 here means the time limit passed. The second waitpid blocks until the killed child
    // is reaped, so no zombie remains.
    if (reaped == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1.0;
    }
    return reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t1 - t0 : -1.0;
}

// Sends one datagram without waiting for an answer; 10 is the length of the text without its
// terminating zero.
void tellResponderToQuit(quint16 port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, "BENCH_QUIT", 10, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_flash --port P [--runs N] [--work DIR] [--tftp-port T --atftp PATH]\n");
        return 2;
    }

    const QByteArray bytes = payload();
    QByteArray firmware;
    writeLe32(firmware, 0x00001704);
    writeLe32(firmware, 0x01020304);
    writeLe32(firmware, 0);
    firmware += bytes;
    const QString firmwarePath = o.work + QStringLiteral("/bench.fir");
    const QString payloadPath = o.work + QStringLiteral("/payload.bin");
    if (!writeFile(firmwarePath, firmware) || !writeFile(payloadPath, bytes)) {
        std::fprintf(stderr, "bench_flash: cannot write to %s\n", qPrintable(o.work));
        return 1;
    }

    bench::BenchDialogs dialogs;
    dialogs.fileName = firmwarePath;
    devicelink::LinkSettings link;
    link.port = 0;
    link.devicePort = o.port;
    link.broadcastAddress = QHostAddress(QHostAddress::LocalHost);
    quvflash::UpdaterWindow form(dialogs, link);
    form.show();

    // The window's own search at start lists the answerer.
    {
        QEventLoop listed;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &listed, [&] {
            if (bench::control<QListWidget>(form, "deviceList")->count() > 0)
                listed.quit();
        });
        poll.start(10);
        QTimer::singleShot(3000, &listed, &QEventLoop::quit);
        listed.exec();
    }
    if (bench::control<QListWidget>(form, "deviceList")->count() == 0) {
        std::fprintf(stderr, "bench_flash: the answerer was not listed\n");
        return 1;
    }
    bench::control<QListWidget>(form, "deviceList")->setCurrentRow(0);
    bench::control<QPushButton>(form, "fileButton")->click();
    if (!bench::control<QPushButton>(form, "updateButton")->isEnabled() || !dialogs.errors.isEmpty()) {
        std::fprintf(stderr, "bench_flash: the firmware did not load (%s)\n", qPrintable(dialogs.errors.join(u';')));
        return 1;
    }

    QEventLoop loop;
    double finished = 0.0;
    bool succeeded = false;
    dialogs.onInformation = [&](const QString &text) {
        finished = bench::monotonicSeconds();
        succeeded = text == QStringLiteral("Update erfolgreich");
        loop.quit();
    };
    dialogs.onError = [&](const QString &) { loop.quit(); };

    auto toolTransfer = [&]() -> double {
        succeeded = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(kTransferLimitMs);
        const double t0 = bench::monotonicSeconds();
        bench::control<QPushButton>(form, "updateButton")->click();
        if (!succeeded)
            loop.exec();
        return succeeded ? finished - t0 : -1.0;
    };

    const bool withTftp = o.tftpPort != 0 && !o.atftp.isEmpty();
    const std::string tftpOut = (o.work + QStringLiteral("/tftp.out")).toStdString();
    const std::vector<std::string> tftpGet = {o.atftp.toStdString(), "--option", "blksize 1024", "-g", "-r",
                                              "payload.bin", "-l", tftpOut, "127.0.0.1",
                                              std::to_string(o.tftpPort)};
    const std::vector<std::string> tftpSpawnOnly = {o.atftp.toStdString(), "-V"};

    std::vector<double> tool, base, tftp, spawnOnly;
    int failures = 0;
    // One of each to warm caches and the answerer; not counted.
    const int total = o.runs + 1;
    for (int i = 0; i < total; ++i) {
        double t = -1, b = -1;
        if (i % 2 == 0) {
            t = toolTransfer();
            b = flash_baseline_transfer(o.port);
        } else {
            b = flash_baseline_transfer(o.port);
            t = toolTransfer();
        }
        double g = -1, s = -1;
        if (withTftp) {
            g = timedRun(tftpGet);
            s = timedRun(tftpSpawnOnly);
        }
        if (t < 0 || b < 0 || (withTftp && (g < 0 || s < 0))) {
            ++failures;
            continue;
        }
        if (i == 0)
            continue;
        tool.push_back(t);
        base.push_back(b);
        if (withTftp) {
            tftp.push_back(g);
            spawnOnly.push_back(s);
        }
    }
    tellResponderToQuit(o.port);

    if (withTftp) {
        QFile got(QString::fromStdString(tftpOut));
        if (!got.open(QIODevice::ReadOnly) || got.readAll() != bytes) {
            std::fprintf(stderr, "bench_flash: the TFTP download differs from the payload\n");
            tftp.clear();
        }
    }
    if (failures)
        bench::printNote("firmware transfer: " + std::to_string(failures) + " round(s) failed and were left out");
    if (tool.empty() || base.empty()) {
        std::fprintf(stderr, "bench_flash: no complete transfer\n");
        return 1;
    }

    const double t = bench::median(tool) * 1e3;
    const double b = bench::median(base) * 1e3;
    bench::Row row;
    row.figure = "Firmware transfer, 255 blocks (quvflash window, median of " + std::to_string(tool.size()) + ")";
    row.value = bench::fixed(t, 2) + " ms";
    row.baseline = bench::fixed(b, 2) + " ms (blocking C client)";
    row.ratio = t / b;
    row.goal = "ratio <= 1.2";
    row.met = row.ratio <= 1.2;
    bench::printRow(row);
    bench::printNote("firmware transfer: per block round trip " + bench::fixed(t / BENCH_BLOCKS * 1e3, 1)
                     + " us (window) vs " + bench::fixed(b / BENCH_BLOCKS * 1e3, 1)
                     + " us (C); window min/max " + bench::fixed(bench::minimum(tool) * 1e3, 2) + "/"
                     + bench::fixed(bench::maximum(tool) * 1e3, 2) + " ms");

    if (withTftp && !tftp.empty()) {
        const double spawn = bench::median(spawnOnly) * 1e3;
        const double g = bench::median(tftp) * 1e3 - spawn;
        bench::Row peer;
        peer.figure = "Firmware transfer vs TFTP peer (atftp from tftpd-hpa, blksize 1024, same payload)";
        peer.value = bench::fixed(t, 2) + " ms";
        peer.baseline = bench::fixed(g, 2) + " ms (TFTP)";
        peer.ratio = t / g;
        peer.goal = "ratio < 1 (faster than TFTP)";
        peer.met = peer.ratio < 1.0;
        bench::printRow(peer);
        bench::printNote("TFTP: whole atftp run " + bench::fixed(bench::median(tftp) * 1e3, 2)
                         + " ms less its bare start and exit (atftp -V) " + bench::fixed(spawn, 2) + " ms");
    }
    return 0;
}
