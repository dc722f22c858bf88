// flash on loopback: the checks of the firmware file, the block packets, a batch that goes
// on past a failing device, the result lines and the progress bar.
#include "tests/quvctl/CliSupport.h"
#include "tests/support/Wine.h"

#include "quvctl/Failure.h"
#include "tests/support/Pump.h"

#include "tests/quvflash/FirmwareFiles.h"

#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace quvctltest;

namespace {

QByteArray firmwareFile(qint64 payloadLength)
{
    QByteArray bytes("\x04\x17\x00\x00\x04\x03\x02\x01\xAA\xBB\xCC\xDD", 12);
    for (qint64 i = 0; i < payloadLength; ++i)
        bytes.append(char((i * 7 + i / 1024) & 0xFF));
    return bytes;
}

// Answers "UPD_PREPAR" and each block, up to the block after which it falls silent.
struct FirmwareDevice {
    ScriptedDevice device;
    int silentAfterBlock = -1;
    bool answersPrepare = true;
    int ackDelayMs = 0;

    FirmwareDevice(const QHostAddress &address, quint16 port) : device(address, port)
    {
        device.script = [this](const QByteArray &d, ScriptedDevice &dev) {
            if (d == "UPD_PREPAR" && answersPrepare) {
                dev.reply("UPD_UPLOAD_READY");
            } else if (d.size() == 1041 && (silentAfterBlock < 0 || quint8(d[11]) <= silentAfterBlock)) {
                if (ackDelayMs == 0)
                    dev.reply("UPD_UPLOAD_ACK");
                else
                    QTimer::singleShot(ackDelayMs, &dev.context, [&dev] { dev.reply("UPD_UPLOAD_ACK"); });
            }
        };
    }
};

} // namespace

TEST(QuvctlFlash, ABatchGoesOnPastAFailingDeviceAndReportsEach)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    QTemporaryDir dir;
    const QByteArray file = firmwareFile(3 * 1024);
    const QString fir = writeFile(dir, QStringLiteral("fw.fir"), file);
    FirmwareDevice first(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    FirmwareDevice failing(QHostAddress(QStringLiteral("127.0.0.2")), first.device.port());
    FirmwareDevice last(QHostAddress(QStringLiteral("127.0.0.3")), first.device.port());
    failing.silentAfterBlock = 1;

    const Result r = runCli(QStringList{QStringLiteral("flash"), fir, QStringLiteral("127.0.0.1"),
                                        QStringLiteral("127.0.0.2"), QStringLiteral("127.000.000.003")}
                                + linkArgs(first.device, 300),
                            true);
    EXPECT_EQ(r.code, quvctl::ExitDevice);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("127.000.000.001  Update erfolgreich  (3 Blöcke, "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("127.000.000.002  Update fehlgeschlagen: keine Bestätigung für Block 2 "
                                                   "von 3 innerhalb 300 ms  (")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("127.000.000.003  Update erfolgreich"))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("2 von 3 Geräten aktualisiert"));
    EXPECT_EQ(lines[4], QStringLiteral("127.0.0.2"));

    const std::vector<QByteArray> whole{"UPD_PREPAR", quvflashtest::blockPacket(file, 1, 3), quvflashtest::blockPacket(file, 2, 3),
                                        quvflashtest::blockPacket(file, 3, 3), "UPD_START"};
    quvtest::pumpUntil([&] { return last.device.received.size() >= whole.size(); });
    EXPECT_EQ(first.device.received, whole);
    EXPECT_EQ(last.device.received, whole);
    EXPECT_EQ(failing.device.received,
              (std::vector<QByteArray>{"UPD_PREPAR", quvflashtest::blockPacket(file, 1, 3), quvflashtest::blockPacket(file, 2, 3)}));

    // The bar: the gauge's whole percentages, drawn over itself and wiped before each line.
    EXPECT_TRUE(r.err.contains(QStringLiteral("\r127.000.000.001 [##########--------------------]  33 % (1/3)")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("\r127.000.000.003 [##############################] 100 % (3/3)")));
    EXPECT_TRUE(r.err.endsWith(QLatin1Char('\r')));
}

TEST(QuvctlFlash, ADeviceThatNeverGetsReadyFailsWithoutAProgressBarOffATerminal)
{
    QTemporaryDir dir;
    const QString fir = writeFile(dir, QStringLiteral("fw.fir"), firmwareFile(1024));
    FirmwareDevice mute(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    mute.answersPrepare = false;
    const Result r = runCli(QStringList{QStringLiteral("flash"), fir, QStringLiteral("127.0.0.1")}
                            + linkArgs(mute.device, 300));
    EXPECT_EQ(r.code, quvctl::ExitDevice);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Update fehlgeschlagen: keine Antwort auf die Update-Anfrage innerhalb 300 ms")))
        << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(mute.device.received, (std::vector<QByteArray>{"UPD_PREPAR"}));
}

// On a terminal, transfers under way at once share a board of progress lines, one per
// device, redrawn in place; the finished ones appear in the closing table only.
TEST(QuvctlFlash, ParallelTransfersOnATerminalShareOneBoardAndEndInTheTable)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    QTemporaryDir dir;
    const QString fir = writeFile(dir, QStringLiteral("fw.fir"), firmwareFile(3 * 1024));
    FirmwareDevice first(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    FirmwareDevice second(QHostAddress(QStringLiteral("127.0.0.2")), first.device.port());
    first.ackDelayMs = second.ackDelayMs = 150; // both under way when the board is redrawn

    const Result r = runCli(QStringList{QStringLiteral("flash"), fir, QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"),
                                        QStringLiteral("--parallel"), QStringLiteral("2")}
                                + linkArgs(first.device, 1000),
                            true);
    EXPECT_EQ(r.code, quvctl::ExitOk) << r.out.toStdString() << r.err.toStdString();
    // Two lines drawn over the two before them, the first device's above the second's.
    const QString twoRows = QStringLiteral("\x1b[2A\r\x1b[J127.000.000.001 [");
    ASSERT_TRUE(r.err.contains(twoRows)) << r.err.toStdString();
    const QString afterUp = r.err.mid(r.err.indexOf(twoRows) + twoRows.size());
    const QStringList rows = afterUp.split(QLatin1Char('\n'));
    ASSERT_GE(rows.size(), 2);
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("127.000.000.002 ["))) << rows[1].toStdString();
    // Wiped at the end: nothing of the board stays under the table.
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("\r\x1b[J"))) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Gerät"))) << "no line per device before the table";
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("127.000.000.001  erfolgreich"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("127.000.000.002  erfolgreich"))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("2 von 2 Geräten aktualisiert"));
}

// Many at once on a terminal: the board only where the terminal takes escape codes (a
// Windows console without virtual-terminal processing shows them raw); elsewhere the one
// bar drawn over itself with carriage returns, and each device's line as it ends.
TEST(QuvctlFlash, ParallelTransfersDrawTheBoardOnlyWhereTheTerminalTakesEscapeCodes)
{
    QTemporaryDir dir;
    const QString fir = writeFile(dir, QStringLiteral("fw.fir"), firmwareFile(2 * 1024));
    struct Case {
        bool escapes;
        bool board;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.escapes ? "escape codes" : "no escape codes");
        FirmwareDevice device(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        const Result r = runCli(QStringList{QStringLiteral("flash"), fir, QStringLiteral("127.0.0.1"),
                                            QStringLiteral("--parallel"), QStringLiteral("2")}
                                    + linkArgs(device.device, 1000),
                                true, {}, c.escapes);
        EXPECT_EQ(r.code, quvctl::ExitOk) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(r.err.contains(QLatin1Char('\x1b')), c.board) << r.err.toStdString();
        EXPECT_EQ(r.err.contains(QStringLiteral("\r127.000.000.001 [###############---------------]  50 % (1/2)")),
                  !c.board)
            << r.err.toStdString();
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), c.board ? 3 : 4) << r.out.toStdString();
        if (!c.board) {
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("127.000.000.001  Update erfolgreich  (2 Blöcke, ")))
                << lines[0].toStdString();
        }
        EXPECT_TRUE(lines[c.board ? 0 : 1].startsWith(QStringLiteral("Gerät"))) << r.out.toStdString();
    }
}

// One device after the other as many at once: a device's wait is restarted by its own
// datagrams only. A neighbour that keeps sending to the tool's port does not keep a
// silent device's transfer alive.
TEST(QuvctlFlash, OnlyTheDevicesOwnDatagramsKeepItsWaitGoing)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    QTemporaryDir dir;
    const QString fir = writeFile(dir, QStringLiteral("fw.fir"), firmwareFile(3 * 1024));
    FirmwareDevice silent(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    silent.silentAfterBlock = 1;
    QUdpSocket neighbour;
    ASSERT_TRUE(neighbour.bind(QHostAddress(QStringLiteral("127.0.0.7")), 0));
    // Every 50 ms for at most 10 s: far longer than the command needs when it keeps the rule.
    int sent = 0;
    QTimer chatter;
    QObject::connect(&chatter, &QTimer::timeout, [&] {
        if (silent.device.lastSenderPort() != 0)
            neighbour.writeDatagram(QByteArray("UPD_UPLOAD_ACK"), QHostAddress(QStringLiteral("127.0.0.1")),
                                    silent.device.lastSenderPort());
        if (++sent >= 200)
            chatter.stop();
    });

    for (const char *parallel : {"1", "2"}) {
        SCOPED_TRACE(parallel);
        sent = 0;
        chatter.start(50);
        const Result r = runCli(QStringList{QStringLiteral("flash"), fir, QStringLiteral("127.0.0.1"),
                                            QStringLiteral("--parallel"), QLatin1String(parallel)}
                                + linkArgs(silent.device, 300));
        EXPECT_EQ(r.code, quvctl::ExitDevice);
        EXPECT_TRUE(r.out.contains(QStringLiteral("Update fehlgeschlagen: keine Bestätigung für Block 2 von 3 "
                                                  "innerhalb 300 ms")))
            << r.out.toStdString();
        EXPECT_TRUE(chatter.isActive()) << "the command waited for the neighbour to fall silent";
        chatter.stop();
    }
}

TEST(QuvctlFlash, FilesTheUpdaterRefusesAreRefusedBeforeAnythingIsSent)
{
    QTemporaryDir dir;
    QByteArray swapped = firmwareFile(1024);
    swapped.replace(0, 8, QByteArray("\x00\x00\x17\x04\x01\x02\x03\x04", 8));
    const struct {
        const char *name;
        QString path;
        const char *says;
    } cases[] = {
        {"other byte order", writeFile(dir, QStringLiteral("swapped.fir"), swapped), "Ungültige Firmwaredatei"},
        {"11 bytes", writeFile(dir, QStringLiteral("short.fir"), firmwareFile(0).left(11)), "Ungültige Firmwaredatei"},
        {"no whole block", writeFile(dir, QStringLiteral("tiny.fir"), firmwareFile(512)), "Ungültige Firmwaredatei"},
        {"missing", dir.filePath(QStringLiteral("missing.fir")), "kann nicht geöffnet werden."},
    };
    FirmwareDevice device(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = runCli(QStringList{QStringLiteral("flash"), c.path, QStringLiteral("127.0.0.1"),
                                            QStringLiteral("--retries"), QStringLiteral("3")}
                                + linkArgs(device.device, 300));
        EXPECT_EQ(r.code, quvctl::ExitFile);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    quvtest::pumpFor(100);
    EXPECT_TRUE(device.device.received.empty());
}

#ifdef Q_OS_WIN
// While the transfer runs the machine is kept from sleeping, and only then. The state is
// read by setting it to what it should be: the call gives back the state before.
TEST(QuvctlFlash, WindowsIsKeptFromSleepingWhileTheTransferRunsAndOnlyThen)
{
    constexpr EXECUTION_STATE kAwake = ES_CONTINUOUS | ES_SYSTEM_REQUIRED;
    SetThreadExecutionState(ES_CONTINUOUS);
    QTemporaryDir dir;
    const QString fir = writeFile(dir, QStringLiteral("fw.fir"), firmwareFile(1024));
    FirmwareDevice device(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    const ScriptedDevice::Script answer = device.device.script;
    EXECUTION_STATE during = 0;
    device.device.script = [&](const QByteArray &d, ScriptedDevice &dev) {
        if (d == "UPD_PREPAR")
            during = SetThreadExecutionState(kAwake);
        answer(d, dev);
    };
    const Result r = runCli(QStringList{QStringLiteral("flash"), fir, QStringLiteral("127.0.0.1")}
                            + linkArgs(device.device, 1000));
    ASSERT_EQ(r.code, quvctl::ExitOk) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(during, kAwake) << std::hex << during;
    const EXECUTION_STATE after = SetThreadExecutionState(ES_CONTINUOUS);
    EXPECT_EQ(after, EXECUTION_STATE(ES_CONTINUOUS)) << std::hex << after;
}
#endif
