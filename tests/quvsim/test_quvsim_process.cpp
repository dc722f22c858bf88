// The simulator as a process, on loopback addresses only (127.0.0.2 and 127.0.0.3 are
// local on Linux), with ports of its own so that it never meets a real tool.
#include "devicelink/Keywords.h"
#include "tests/support/Pump.h"
#include "devicelink/ReceiveBuffer.h"
#include "devicelink/SearchResponse.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace devicelink;

namespace {

const QHostAddress kFirst(QStringLiteral("127.0.0.2"));
const QHostAddress kSecond(QStringLiteral("127.0.0.3"));

// Runs the simulator program for one test and talks to it through a UDP client socket. SetUp picks
// the ports, then the test calls start() with its own options, and TearDown ends a process that is
// still running. Each test has its own directory for the log, the state and the ready file.
class QuvsimProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Two distinct free ports: hold the first while asking for the second.
        QUdpSocket a, b;
        // Port 0 lets the system choose a free port. Both sockets close at the end of SetUp, which
        // frees the ports for the simulator.
        ASSERT_TRUE(a.bind(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(b.bind(QHostAddress::LocalHost, 0));
        port = a.localPort();
        directPort = b.localPort();
        // Bound while the other two sockets still hold their ports, so the client's port differs
        // from both.
        ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
    }

    void TearDown() override
    {
        // Reached when a test stopped early or did not end the process itself. The wait lets the
        // process finish before its directory is removed.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    void start(const QStringList &extra)
    {
        QStringList args{QStringLiteral("--no-wildcard"),
                         QStringLiteral("--port"), QString::number(port),
                         QStringLiteral("--direct-port"), QString::number(directPort),
                         QStringLiteral("--log"), path(QStringLiteral("log.jsonl")),
                         QStringLiteral("--state-dir"), path(QStringLiteral("state")),
                         QStringLiteral("--ready-file"), path(QStringLiteral("ready"))};
        process.start(QStringLiteral(QUVSIM_PATH), args + extra);
        ASSERT_TRUE(process.waitForStarted(5000));
        // waitForStarted only tells that the program runs. A datagram sent before its sockets are
        // bound would be lost, so the test waits for the file that reports it ready. On a timeout
        // the error output of the program is shown.
        ASSERT_TRUE(quvtest::pumpUntil([&] { return QFile::exists(path(QStringLiteral("ready"))); }, 10000))
            << process.readAllStandardError().constData();
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Takes one datagram per call, so two replies need two calls. Returns false when none arrives
    // in time and then leaves the output as it was, which lets a test also check for silence.
    bool receive(QNetworkDatagram &out, int timeoutMs = 3000)
    {
        if (!quvtest::pumpUntil([&] { return client.hasPendingDatagrams(); }, timeoutMs))
            return false;
        out = client.receiveDatagram();
        return true;
    }

    // Gives an empty object while the file is absent or cannot be parsed, so it can be polled
    // while the simulator is still writing.
    QJsonObject state(const QHostAddress &device)
    {
        QFile f(path(QStringLiteral("state/")) + device.toString() + QStringLiteral("/state.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    QTemporaryDir dir;
    QProcess process;
    QUdpSocket client;
    quint16 port = 0;
    quint16 directPort = 0;
};

} // namespace

TEST_F(QuvsimProcess, RepliesFromOwnAddressRecordsStateAndEndsCleanlyOnSigterm)
{
    start({QStringLiteral("--device"), QStringLiteral("127.0.0.2,Alpha"), QStringLiteral("--device"),
           QStringLiteral("127.0.0.3"), QStringLiteral("--answer-from"),
           QStringLiteral("QUV_DOWNLOAD_ACK@127.0.0.2=127.0.0.3")});

    client.writeDatagram(kQuvSearchRequest.toByteArray(), kFirst, port);
    QNetworkDatagram reply;
    ASSERT_TRUE(receive(reply));
    EXPECT_EQ(reply.senderAddress(), kFirst);
    EXPECT_EQ(reply.senderPort(), port);
    // The option gave only a name, so the version is the default V1.00. The line shows the address
    // with three digits per part.
    EXPECT_EQ(devicelink::SearchResponse::read(ReceiveBuffer(reply.data()), QHostAddress()).line(), QStringLiteral("127.000.000.002Alpha V1.00"));

    // The answer-from fault: the first device's download reply leaves from the second.
    client.writeDatagram(kQuvDownloadRequest.toByteArray(), kFirst, port);
    ASSERT_TRUE(receive(reply));
    EXPECT_EQ(reply.senderAddress(), kSecond);
    ASSERT_EQ(reply.data().size(), 234);
    // The image follows the 16 bytes of the keyword and has the device address at its offset 1,
    // hence 17. The bytes 7f000002 are 127.0.0.2.
    EXPECT_EQ(reply.data().mid(17, 4), QByteArray::fromHex("7f000002")) << "still the first device's image";

    client.writeDatagram(QByteArray("CH1:SetLevel:77"), kFirst, directPort);
    client.writeDatagram(QByteArray("CH1:SetLevel:077"), kFirst, directPort);
    // Direct commands are observed here through the state file, so it is polled. Waiting for the
    // rejected count as well makes sure that the second datagram has been handled before the test
    // goes on.
    EXPECT_TRUE(quvtest::pumpUntil([&] {
        const QJsonObject s = state(kFirst);
        return s.value(QStringLiteral("commandsRejected")).toInt() == 1
            && s.value(QStringLiteral("channels")).toArray().at(0).toObject().value(QStringLiteral("level")).toInt() == 77;
    }));
    EXPECT_EQ(state(kSecond).value(QStringLiteral("commandsAccepted")).toInt(), 0);

    // On Linux terminate() sends SIGTERM. A process killed by the signal would show as CrashExit,
    // so NormalExit with code 0 proves that it handled the signal and left by itself.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    // Read after the process has ended, when no more lines can be added.
    QFile log(path(QStringLiteral("log.jsonl")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    int rejected = 0;
    int fields = 0;
    for (const QByteArray &line : lines) {
        // Splitting at the newline leaves an empty piece behind the last line.
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        for (const char *key : {"time", "device", "direction", "keyword", "length", "outcome"})
            fields += o.contains(QLatin1String(key)) ? 1 : 0;
        if (o.value(QStringLiteral("keyword")).toString() == QStringLiteral("CH1:SetLevel:077")) {
            EXPECT_EQ(o.value(QStringLiteral("outcome")).toString(), QStringLiteral("rejected"));
            EXPECT_EQ(o.value(QStringLiteral("device")).toString(), QStringLiteral("127.0.0.2"));
            ++rejected;
        }
    }
    EXPECT_EQ(rejected, 1);
    // search in/out, download in/out, two commands: six lines of six fields each
    EXPECT_EQ(fields, 6 * 6);
}

TEST_F(QuvsimProcess, FaultsShapeWhatLeavesTheSocket)
{
    start({QStringLiteral("--device"), QStringLiteral("127.0.0.2"), QStringLiteral("--delay"),
           QStringLiteral("QUV_UPLOAD_READY=400"), QStringLiteral("--oversize"), QStringLiteral("QUV_SEARCH_RESPONSE"),
           QStringLiteral("--duplicate"), QStringLiteral("QUV_DOWNLOAD_ACK")});
    QNetworkDatagram reply;

    client.writeDatagram(kQuvPrepare.toByteArray(), kFirst, port);
    // The reply is held back for 400 ms, so a wait of 150 ms must end without one. The next wait
    // is long enough for a slow machine.
    EXPECT_FALSE(receive(reply, 150)) << "came before its delay";
    ASSERT_TRUE(receive(reply, 5000));
    EXPECT_EQ(reply.data(), QByteArray("QUV_UPLOAD_READY"));

    client.writeDatagram(kQuvSearchRequest.toByteArray(), kFirst, port);
    ASSERT_TRUE(receive(reply));
    EXPECT_EQ(reply.data().size(), 9000);
    EXPECT_TRUE(reply.data().startsWith("QUV_SEARCH_RESPONSE"));

    client.writeDatagram(kQuvDownloadRequest.toByteArray(), kFirst, port);
    QNetworkDatagram again;
    ASSERT_TRUE(receive(reply));
    ASSERT_TRUE(receive(again));
    // The copy is a second datagram with the same bytes, not one datagram of double size.
    EXPECT_EQ(reply.data(), again.data());
    EXPECT_EQ(reply.data().size(), 234);
}

TEST_F(QuvsimProcess, EachDeviceKeepsItsOwnDelay)
{
    // The first device's long wait holds up no reply of the second that is due sooner,
    // and no undelayed reply of its own.
    start({QStringLiteral("--device"), QStringLiteral("127.0.0.2"), QStringLiteral("--device"),
           QStringLiteral("127.0.0.3"), QStringLiteral("--delay"), QStringLiteral("QUV_UPLOAD_READY@127.0.0.2=800"),
           QStringLiteral("--delay"), QStringLiteral("QUV_UPLOAD_READY@127.0.0.3=50")});
    client.writeDatagram(kQuvPrepare.toByteArray(), kFirst, port);
    client.writeDatagram(kQuvPrepare.toByteArray(), kSecond, port);
    QNetworkDatagram reply;
    ASSERT_TRUE(receive(reply, 5000));
    EXPECT_EQ(reply.senderAddress(), kSecond);
    EXPECT_EQ(reply.data(), QByteArray("QUV_UPLOAD_READY"));
    // Asked once the second has answered: still before the first's ready reply.
    client.writeDatagram(kQuvDownloadRequest.toByteArray(), kFirst, port);
    ASSERT_TRUE(receive(reply, 5000));
    EXPECT_EQ(reply.senderAddress(), kFirst);
    EXPECT_TRUE(reply.data().startsWith("QUV_DOWNLOAD_ACK")) << reply.data().constData();
    ASSERT_TRUE(receive(reply, 5000));
    EXPECT_EQ(reply.senderAddress(), kFirst);
    EXPECT_EQ(reply.data(), QByteArray("QUV_UPLOAD_READY"));
}

TEST_F(QuvsimProcess, BadStartsFailWithAMessage)
{
    const struct {
        QStringList args;
        int code;
        const char *message;
    } cases[] = {
        {{QStringLiteral("--devices"), QStringLiteral("0")}, 2, "--devices"},
        {{QStringLiteral("--no-wildcard"), QStringLiteral("--port"), QString::number(port), QStringLiteral("--device"),
          QStringLiteral("192.0.2.1")}, 1, "cannot bind"},
    };
    for (const auto &c : cases) {
        // Started directly and not through start(), which would wait for a ready file.
        QProcess p;
        p.start(QStringLiteral(QUVSIM_PATH), c.args);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), c.code) << c.message;
        EXPECT_TRUE(p.readAllStandardError().contains(c.message)) << c.message;
    }
}
