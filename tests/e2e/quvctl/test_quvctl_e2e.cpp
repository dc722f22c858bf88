// Runs inside the tool namespace of scripts/netns/run.sh, against quvsim in the device
// namespace: the quvctl program itself with its own defaults (port 5044, 255.255.255.255,
// direct port 5047).
#include "terrava/core/ConfigImage.h"
#include "terrava/core/ImageCodec.h"
#include "tests/support/Programs.h"
#include "tests/support/Pump.h"
#include "tests/support/SimFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// What a line adds for a unit in the laptop's own network that fell silent.
const QString kSilentMend = QStringLiteral("; Abhilfe: prüfen, ob das Gerät Strom hat und sein Netzwerkkabel steckt und ob "
                                           "eine Firewall das Programm blockiert, dann erneut versuchen.");

using quvtest::Outcome;

// The program under test: this build's quvctl, or the one QUV_QUVCTL names, started through
// QUV_QUVCTL_LAUNCHER where set (the Windows build under Wine).
Outcome quvctl(const QStringList &args, int timeoutMs = 20000)
{
    // QUVCTL_PATH has to be a quoted string given by the build, since QStringLiteral takes nothing
    // but a literal. The time limit covers the whole run of the program and is separate from the
    // --timeout that a test passes on for a device's reply.
    return quvtest::runQuvctl(QStringLiteral(QUVCTL_PATH), args, timeoutMs);
}

QString env(const char *name)
{
    // An unset variable gives a null string and one set to nothing an empty string; isEmpty() in
    // SetUp() is true for both, so either one stops the test.
    return qEnvironmentVariable(name);
}

using quvtest::readFile;
// Short names for the two lookups of what the simulator has stored. Default arguments are not
// carried by a function pointer, so calls through these names pass all the arguments.
const auto statePath = quvtest::simStateFile;
const auto deviceState = quvtest::simDeviceState;

// Runs a helper program to its end; false (and a failure) when it does not succeed.
bool sh(const QString &program, const QStringList &args)
{
    // Reports the failure itself, with the command and its error output, so callers just stop on
    // false and need not add a message of their own.
    QProcess p;
    p.start(program, args);
    // The order matters: waitForFinished() is also false when the program could not be started,
    // and the exit code means something only after a normal exit, so a crash is sorted out before
    // the code is read.
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ' ' << args.join(QLatin1Char(' ')).toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        // Of the failures above, running out of the 10 seconds is the one that leaves the program
        // running. It is killed and waited for here so that p is not destroyed with a live child.
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(2000);
        }
        return false;
    }
    return true;
}

// GoogleTest makes a new fixture for each test, so dir starts empty, but nothing here resets the
// simulator: what one test stores in a device stays there while that simulator runs. The devices
// and their faults come from how it was started. For example .252 takes the firmware in the batch
// of three and never acknowledges a block in the retry test, so these tests need simulators
// started differently.
class QuvctlE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so without the harness no
        // quvctl is started and nothing is sent into the real network.
        ASSERT_FALSE(env("QUVSIM_STATE_DIR").isEmpty()) << "run this through scripts/netns/run.sh";
        ASSERT_TRUE(dir.isValid());
    }

    // Only builds the name and does not look whether the file exists. The name is read as Latin-1,
    // so keep to plain characters in the literals.
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Removes the folder with its contents when the test ends, failed or not; backups and images
    // made below are gone afterwards.
    QTemporaryDir dir;
};

// A second network beside the harness's: veth "quvtool2" (10.77.0.10/24, no default
// route) to a namespace of its own in which a second quvsim plays 10.77.0.250 and answers
// every search twice. A limited broadcast leaves by the default route only, so this
// device hears a search only through its network's directed broadcast.
class SecondLink {
public:
    static constexpr const char *kToolAddress = "10.77.0.10/24";
    // The same address stands again as text in the "addr add" line of up(); change both together,
    // or the simulator plays a device on an address its interface does not have.
    static constexpr const char *kDevice = "10.77.0.250";

    // Builds the link in steps that depend on one another: a process that holds the new namespace,
    // the veth pair with one end moved into it, the interface addresses, and last the simulator
    // inside. True means that the simulator has written its ready file. On false, whatever was
    // already started stays in the members for the destructor to end. Meant to be called once per
    // object.
    bool up(const QString &workDir)
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        const QString nsenter = QStandardPaths::findExecutable(QStringLiteral("nsenter"));
        // With a list of folders given, findExecutable() looks there and not in PATH. ip often
        // lies in an sbin folder, which an ordinary user's PATH may lack.
        m_ip = QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                                    QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        if (unshare.isEmpty() || nsenter.isEmpty() || m_ip.isEmpty()) {
            ADD_FAILURE() << "unshare, nsenter and ip are needed";
            return false;
        }
        // A network namespace without a name lasts as long as something uses it, so a sleeping
        // process keeps it open. unshare replaces itself with sleep and does not fork here, so the
        // PID that QProcess knows is the one inside the namespace. The 120 seconds bound how long
        // the holder stays behind if the test program dies before the destructor runs; they must
        // also outlast the part of the test that needs the link.
        m_holder.start(unshare, {QStringLiteral("-n"), QStringLiteral("sleep"), QStringLiteral("120")});
        if (!m_holder.waitForStarted(5000))
            return false;
        const QString pid = QString::number(m_holder.processId());
        const QString ownNs = QFile::symLinkTarget(QStringLiteral("/proc/self/ns/net"));
        const QString holderNs = QStringLiteral("/proc/%1/ns/net").arg(pid);
        if (!quvtest::pumpUntil([&] {
                const QString ns = QFile::symLinkTarget(holderNs);
                return !ns.isEmpty() && ns != ownNs;
            }, 5000)) {
            ADD_FAILURE() << "the second namespace did not appear";
            return false;
        }
        // Runs ip in the holder's network namespace. With -n alone nsenter switches just the
        // network and leaves the file system as it is, so the path in m_ip, found on this side, is
        // valid there too.
        auto inside = [&](const QStringList &args) {
            return sh(nsenter, QStringList{QStringLiteral("-t"), pid, QStringLiteral("-n"), m_ip} + args);
        };
        const QString device = QLatin1String(kDevice);
        // The order is needed: an interface that moves to another namespace loses its addresses
        // and goes down, so quvdev2 gets its address and is set up after the move. The chain stops
        // at the first command that fails, and sh() has then already recorded which one it was.
        if (!sh(m_ip, words("link add quvtool2 type veth peer name quvdev2"))
            || !sh(m_ip, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("quvdev2"), QStringLiteral("netns"), pid})
            || !sh(m_ip, words("addr add 10.77.0.10/24 dev quvtool2")) || !sh(m_ip, words("link set quvtool2 up"))
            || !inside(words("link set lo up")) || !inside(words("link set quvdev2 up"))
            || !inside(words("addr add 10.77.0.250/24 dev quvdev2")))
            return false;

        // The name must not exist yet, or the wait below would end before the simulator is up.
        // workDir is the test's own new folder, so it does not.
        const QString ready = workDir + QStringLiteral("/ready2");
        // The simulator's error output goes straight to that of the test and shows up in the log,
        // while its standard output stays with the QProcess.
        m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The state folder is separate from the harness's, so statePath() and deviceState(), which
        // the tests use for the first simulator, are not meant for this device. nsenter replaces
        // itself with quvsim here, so terminate() in the destructor reaches the simulator and not
        // a wrapper.
        m_sim.start(nsenter, {QStringLiteral("-t"), pid, QStringLiteral("-n"), QStringLiteral(QUVSIM_PATH),
                              QStringLiteral("--device"), device + QStringLiteral(",Buehne,V3.00"),
                              QStringLiteral("--duplicate"), QStringLiteral("QUV_SEARCH_RESPONSE"),
                              QStringLiteral("--state-dir"), workDir + QStringLiteral("/state2"),
                              QStringLiteral("--ready-file"), ready});
        // The wait also ends when the process dies, so a simulator that refuses its arguments does
        // not cost the full 10 seconds. The state is then asked once more, because a true result
        // alone does not tell a written ready file from an early exit.
        if (!quvtest::pumpUntil([&] { return QFile(ready).size() > 0 || m_sim.state() == QProcess::NotRunning; }, 10000)
            || m_sim.state() == QProcess::NotRunning) {
            ADD_FAILURE() << "the second quvsim did not come up";
            return false;
        }
        return true;
    }

    // Also right after an up() that stopped half way: a process that was not started is in the
    // state NotRunning and is passed over.
    ~SecondLink()
    {
        // Ended by PID: the simulator first, then the namespace's holder (which takes the
        // veth pair with it).
        for (QProcess *p : {&m_sim, &m_holder}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            // A polite end first, then a forced one, with up to 3 seconds for each; both processes
            // together can hold up the end of the test for 12 seconds at worst.
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }

private:
    static QStringList words(const char *line)
    {
        // Splits at each single space and keeps empty parts: "link set lo up" gives four
        // arguments, while two spaces in a row would hand ip an empty one. Arguments with a value
        // known only at run time, such as the PID, are written as a list in up() instead.
        return QString::fromLatin1(line).split(QLatin1Char(' '));
    }

    QString m_ip;
    // Must outlive m_sim, which works in the namespace that this process created; the destructor
    // ends them in that order.
    QProcess m_holder;
    QProcess m_sim;
};

QJsonObject byAddress(const QJsonArray &list, const char *address)
{
    for (const QJsonValue &v : list)
        if (v[QStringLiteral("address")].toString() == QLatin1String(address))
            return v.toObject();
    return QJsonObject();
}

} // namespace

TEST_F(QuvctlE2E, SearchOnOneAndOnTwoInterfaces)
{
    Outcome r = quvctl({QStringLiteral("search")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    if (!qEnvironmentVariableIsEmpty("QUV_QUVCTL_LAUNCHER")) {
        // Wine names its adapters itself and may not tell the way a datagram came in.
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("192.168.001.250\tSaal\tV1.00\t"))) << r.out.toStdString();
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("192.168.001.251\tFoyer\tV2.10\t"))) << r.out.toStdString();
        GTEST_SKIP() << "under Wine: quvctl.exe does not see a network interface that comes up after Wine's server "
                        "has started (here the second network of this case); Windows lists interfaces as they are";
    }
    // One simulator plays both units on one interface: a hardware address shared by two
    // senders names neither of them.
    EXPECT_EQ(r.out, QStringLiteral("192.168.001.250\tSaal\tV1.00\tquvtool (192.168.1.10)\t-\t-\n"
                                    "192.168.001.251\tFoyer\tV2.10\tquvtool (192.168.1.10)\t-\t-\n"));
    SecondLink link;
    ASSERT_TRUE(link.up(dir.path()));

    // Every adapter is asked without options; the device that answers twice is two lines
    // and two units under one address.
    const QStringList quick{QStringLiteral("--timeout"), QStringLiteral("700")};
    r = quvctl(QStringList{QStringLiteral("search"), QStringLiteral("--json")} + quick);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 4) << r.out.toStdString();
    const QJsonObject second = byAddress(list, SecondLink::kDevice);
    EXPECT_EQ(second.value(QStringLiteral("text1")).toString(), QStringLiteral("Buehne"));
    EXPECT_EQ(second.value(QStringLiteral("adapter")).toString(), QStringLiteral("quvtool2"));
    EXPECT_EQ(second.value(QStringLiteral("adapterAddress")).toString(), QStringLiteral("10.77.0.10"));
    EXPECT_EQ(second.value(QStringLiteral("unitsAtAddress")).toInt(), 2);
    EXPECT_EQ(byAddress(list, "192.168.1.250").value(QStringLiteral("adapter")).toString(), QStringLiteral("quvtool"));
    EXPECT_EQ(r.err, QStringLiteral("Achtung: 2 Geräte antworten unter 10.77.0.250.\n"));

    // --interface limits the search, by name or by this computer's address; --all-interfaces
    // is the default.
    r = quvctl(QStringList{QStringLiteral("search"), QStringLiteral("--interface"), QStringLiteral("10.77.0.10")} + quick);
    // Two answers under one address: the neighbour table's one entry for it names neither.
    EXPECT_EQ(r.out, QStringLiteral("010.077.000.250\tBuehne\tV3.00\tquvtool2 (10.77.0.10)\t-\t2 Geräte antworten unter 10.77.0.250\n"
                                    "010.077.000.250\tBuehne\tV3.00\tquvtool2 (10.77.0.10)\t-\t2 Geräte antworten unter 10.77.0.250\n"));
    r = quvctl(QStringList{QStringLiteral("search"), QStringLiteral("--interface"), QStringLiteral("quvtool")} + quick);
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 2) << r.out.toStdString();
    r = quvctl(QStringList{QStringLiteral("search"), QStringLiteral("--all-interfaces")} + quick);
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 4) << r.out.toStdString();
}

// Takes one image through each form it can have: the device's bytes, a .quv file, JSON, and back
// to the device. Each step uses the file of the step before, so most exit codes are fatal checks.
// The device keeps the new name "Saal Nord" afterwards, and a test that expects "Saal" would fail
// against the same running simulator.
TEST_F(QuvctlE2E, GetExportEditImportPutVerify)
{
    const QString device = QStringLiteral("192.168.1.250");
    Outcome r = quvctl({QStringLiteral("get"), device, QStringLiteral("-o"), path("a.quv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The simulator's stored image is the reference here: get must write it to the file without
    // altering a byte.
    EXPECT_EQ(readFile(path("a.quv")), readFile(statePath(device, "config.bin")));

    r = quvctl({QStringLiteral("export"), path("a.quv"), QStringLiteral("-o"), path("a.json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject json = QJsonDocument::fromJson(readFile(path("a.json"))).object();
    // Fatal, because the edits below insert by key: into an empty object, from JSON that did not
    // parse, they would still go through and make a file with four fields only.
    ASSERT_EQ(json.value(QStringLiteral("IP_Address")).toString(), QStringLiteral("192.168.001.250"));

    // Unchanged, the round trip gives the device's bytes back.
    r = quvctl({QStringLiteral("import"), path("a.json"), QStringLiteral("-o"), path("same.quv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(path("same.quv")), readFile(path("a.quv")));

    // One field of each kind: a text, a number that the JSON carries as a string, a group address
    // in its short spelling, and a switch as a true boolean. A fault in converting one kind shows
    // in the image or in the output of show.
    json.insert(QStringLiteral("DeviceName"), QStringLiteral("Saal Nord"));
    json.insert(QStringLiteral("Ch2Lev"), QStringLiteral("99"));
    json.insert(QStringLiteral("Ch1Sw1"), QStringLiteral("1.2.3"));
    json.insert(QStringLiteral("Ch4Prio"), true);
    QFile edited(path("b.json"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(QJsonDocument(json).toJson());
    // Closing flushes the buffered text to the disk; quvctl is another process and could otherwise
    // read an empty or cut file.
    edited.close();
    r = quvctl({QStringLiteral("import"), path("b.json"), QStringLiteral("-o"), path("b.quv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // The address is given padded here and unpadded for get above; both spellings must reach the
    // same device.
    r = quvctl({QStringLiteral("put"), QStringLiteral("192.168.001.250"), path("b.quv"), QStringLiteral("--verify")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Prüfung bestanden"))) << r.out.toStdString();
    // The simulator stores its state in its own process, so the file may lag behind the end of
    // quvctl. Hence a wait of up to 5 seconds and not a single comparison.
    EXPECT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(device, "config.bin")) == readFile(path("b.quv")); }, 5000));

    r = quvctl({QStringLiteral("show"), path("b.quv")});
    // The address entered as 1.2.3 is shown padded to two, one and three digits, as 01.2.003. The
    // second address of the pair is unset and shows as underscores.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Schalten 1        01.2.003   __._.___"))) << r.out.toStdString();
    r = quvctl({QStringLiteral("search"), QStringLiteral("--timeout"), QStringLiteral("500")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("192.168.001.250\tSaal Nord\t"))) << r.out.toStdString();
}

TEST_F(QuvctlE2E, EachSilentStepIsNamed)
{
    Outcome r = quvctl({QStringLiteral("get"), QStringLiteral("192.168.1.250"), QStringLiteral("-o"), path("a.quv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // quvsim drops this device's upload acknowledgement.
    r = quvctl({QStringLiteral("put"), QStringLiteral("192.168.1.251"), path("a.quv"), QStringLiteral("--change-ip"),
                QStringLiteral("--timeout"), QStringLiteral("500")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("192.168.001.251: keine Bestätigung der gesendeten Konfiguration innerhalb 500 ms")))
        << r.err.toStdString();

    // No device there at all.
    r = quvctl({QStringLiteral("get"), QStringLiteral("192.168.1.99"), QStringLiteral("-o"), path("none.quv"),
                QStringLiteral("--timeout"), QStringLiteral("500")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("192.168.001.099: keine Antwort auf die Download-Anfrage innerhalb 500 ms; "
                                              "Auch auf die Suche hat unter 192.168.1.99 kein Gerät geantwortet. "
                                              "Abhilfe: die Adresse prüfen")))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("none.quv")));

    // This one sends only the first 100 bytes of its download reply.
    r = quvctl({QStringLiteral("get"), QStringLiteral("192.168.1.252"), QStringLiteral("-o"), path("short.quv")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nur 100 Bytes"))) << r.err.toStdString();
    EXPECT_EQ(readFile(path("short.quv")).size(), 218);
}

TEST_F(QuvctlE2E, SendReachesTheDirectPortAndAnInvalidListSendsNothing)
{
    const QString device = QStringLiteral("192.168.1.250");
    Outcome r = quvctl({QStringLiteral("send"), device, QStringLiteral("CH1:SetLevel:7"), QStringLiteral("CH2:SwitchCh:On"),
                    QStringLiteral("CH3:Automatik:On")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The counter runs from the simulator's start, so exactly 3 also requires that no earlier test
    // has sent commands to this device. Once it is reached, the channels below can be read without
    // a further wait.
    EXPECT_TRUE(quvtest::pumpUntil([&] { return deviceState(device).value(QStringLiteral("commandsAccepted")).toInt() == 3; }, 5000));
    const QJsonArray channels = deviceState(device).value(QStringLiteral("channels")).toArray();
    // The list counts from 0 and the commands from 1: index 0 is CH1, index 1 is CH2 and index 2
    // is CH3.
    EXPECT_EQ(channels[0][QStringLiteral("level")].toInt(), 7);
    EXPECT_TRUE(channels[1][QStringLiteral("on")].toBool());
    EXPECT_TRUE(channels[2][QStringLiteral("automatic")].toBool());

    // The first command is valid and would set level 8, the second is not. The whole list must be
    // refused before anything leaves, which exit code 2 reports.
    r = quvctl({QStringLiteral("send"), device, QStringLiteral("CH1:SetLevel:8"), QStringLiteral("CH5:Dim:1")});
    EXPECT_EQ(r.code, 2);
    // That nothing arrives cannot be waited for, so the test allows 300 ms in which a wrongly sent
    // command would still show up in the state.
    quvtest::pumpFor(300);
    const QJsonObject state = deviceState(device);
    EXPECT_EQ(state.value(QStringLiteral("commandsAccepted")).toInt(), 3);
    // The three checks belong together: no rejected command means the bad one did not go out,
    // while a count still at 3 and a level still at 7, not 8, mean the good one was held back too.
    EXPECT_EQ(state.value(QStringLiteral("commandsRejected")).toInt(), 0);
    EXPECT_EQ(state.value(QStringLiteral("channels")).toArray()[0][QStringLiteral("level")].toInt(), 7);
}

TEST_F(QuvctlE2E, APortHeldByAnotherProgramIsReported)
{
    // Holds the port until the end of the test. It is the port that quvctl binds by default, and
    // both programs run in the same network namespace, so they do collide.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(QHostAddress::AnyIPv4), 5044));
    const Outcome r = quvctl({QStringLiteral("search")});
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt.")))
        << r.err.toStdString();
}

// A valid firmware file of so many blocks, each block's bytes different; its bytes.
QByteArray writeFirmware(const QString &fileName, int blocks)
{
    // The length is given because the text holds zero bytes: without it the array would end at the
    // first of them and be 2 bytes long instead of 12. Tests drop these 12 bytes with mid(12)
    // before comparing with what a device stored.
    QByteArray firmware("\x04\x17\x00\x00\x04\x03\x02\x01\x00\x00\x00\x00", 12);
    // 13 * 1024 is a multiple of 256, so i * 13 alone would repeat in each block. Adding the block
    // number sets the blocks apart: byte 0 is 0 in the first, byte 1024 is (13312 + 1) & 0xFF = 1,
    // and byte 2048 is 2. A block that is swapped or sent twice therefore changes the result.
    // Blocks stay distinct up to 256 of them.
    for (int i = 0; i < blocks * 1024; ++i)
        firmware.append(char((i * 13 + i / 1024) & 0xFF));
    QFile file(fileName);
    // ADD_FAILURE and not ASSERT, because the fatal macros need a function that returns void. The
    // bytes are returned even after a failed write, and the test goes on with the failure
    // recorded. The file is closed, and so flushed, when the function returns.
    if (!file.open(QIODevice::WriteOnly) || file.write(firmware) != firmware.size())
        ADD_FAILURE() << "cannot write " << fileName.toStdString();
    return firmware;
}

TEST_F(QuvctlE2E, FlashABatchOfThreeWithOneFailing)
{
    const QByteArray firmware = writeFirmware(path("fw.fir"), 3);

    const Outcome r = quvctl({QStringLiteral("flash"), path("fw.fir"), QStringLiteral("192.168.1.250"),
                          QStringLiteral("192.168.1.251"), QStringLiteral("192.168.1.252")});
    EXPECT_EQ(r.code, 1);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("192.168.001.250  Update erfolgreich  (3 Blöcke")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(
        "192.168.001.251  Update fehlgeschlagen: keine Bestätigung für Block 2 von 3 innerhalb 4000 ms")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("192.168.001.252  Update erfolgreich  (3 Blöcke")));
    EXPECT_EQ(lines[3], QStringLiteral("2 von 3 Geräten aktualisiert"));
    EXPECT_EQ(lines[4], QStringLiteral("192.168.1.251")) << "the failed ones last, ready for the next command";
    EXPECT_TRUE(r.err.isEmpty()) << "no progress bar off a terminal";

    const QByteArray payload = firmware.mid(12);
    for (const char *device : {"192.168.1.250", "192.168.1.252"}) {
        SCOPED_TRACE(device);
        EXPECT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(QLatin1String(device), "firmware.bin")) == payload; }, 5000));
    }
    EXPECT_EQ(deviceState(QStringLiteral("192.168.1.251")).value(QStringLiteral("firmwareUpdates")).toInt(), 0);
}

// Four devices, two tries more for each that falls silent during its transfer: .250 needs
// none, .251 loses its second acknowledgement once, .252 never acknowledges a block, .253
// is never ready. Each try is a line; a device that never got ready is not tried again.
TEST_F(QuvctlE2E, FlashRetriesTheDevicesThatFellSilentDuringTheirTransfer)
{
    const QByteArray firmware = writeFirmware(path("fw.fir"), 3);
    const Outcome r = quvctl({QStringLiteral("flash"), path("fw.fir"), QStringLiteral("--retries"), QStringLiteral("2"),
                              QStringLiteral("--timeout"), QStringLiteral("500"), QStringLiteral("192.168.1.250"),
                              QStringLiteral("192.168.1.251"), QStringLiteral("192.168.1.252"),
                              QStringLiteral("192.168.1.253")},
                             30000);
    EXPECT_EQ(r.code, 1);
    const QString silent = QStringLiteral("Update fehlgeschlagen: keine Bestätigung für Block %1 von 3 "
                                          "innerhalb 500 ms  (");
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 14) << r.out.toStdString();
    const struct {
        const char *start;
        const char *end;
    } tries[] = {
        {"192.168.001.250  Update erfolgreich  (3 Blöcke, ", " s)"},  // at the first try: no word of tries
        {"192.168.001.251  Update fehlgeschlagen: keine Bestätigung für Block 2 von 3", ", Versuch 1 von 3)"},
        {"192.168.001.251  Update erfolgreich  (3 Blöcke, ", ", Versuch 2 von 3)"},
        {"192.168.001.252  Update fehlgeschlagen: keine Bestätigung für Block 1 von 3", ", Versuch 1 von 3)"},
        {"192.168.001.252  Update fehlgeschlagen: keine Bestätigung für Block 1 von 3", ", Versuch 2 von 3)"},
        {"192.168.001.252  Update fehlgeschlagen: keine Bestätigung für Block 1 von 3", ", Versuch 3 von 3)"},
        {"192.168.001.253  Update fehlgeschlagen: keine Antwort auf die Update-Anfrage innerhalb 500 ms", ", Versuch 1 von 3)"},
    };
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QString::fromUtf8(tries[i].start))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith(QString::fromUtf8(tries[i].end))) << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[1].contains(silent.arg(2))) << lines[1].toStdString();
    EXPECT_EQ(lines[7], QStringLiteral("Gerät            Ergebnis        Dauer  Versuche  Meldung"));
    const struct {
        const char *device;
        const char *result;
        int tries;
    } rows[] = {{"192.168.001.250", "erfolgreich", 1}, {"192.168.001.251", "erfolgreich", 2},
                {"192.168.001.252", "FEHLER     ", 3}, {"192.168.001.253", "FEHLER     ", 1}};
    for (int i = 0; i < 4; ++i) {
        const QString row = lines[8 + i];
        EXPECT_TRUE(row.startsWith(QStringLiteral("%1  %2").arg(QLatin1String(rows[i].device), QLatin1String(rows[i].result))))
            << row.toStdString();
        EXPECT_EQ(row.mid(40, 8), QStringLiteral("%1").arg(rows[i].tries, 8)) << row.toStdString();
    }
    EXPECT_EQ(lines[12], QStringLiteral("2 von 4 Geräten aktualisiert"));
    EXPECT_EQ(lines[13], QStringLiteral("192.168.1.252 192.168.1.253")) << "the failed ones last";

    const QByteArray payload = firmware.mid(12);
    for (const char *device : {"192.168.1.250", "192.168.1.251"}) {
        SCOPED_TRACE(device);
        EXPECT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(QLatin1String(device), "firmware.bin")) == payload; }, 5000));
    }
}

// Twenty devices (192.168.1.200 to .219), eight at a time: .205 never answers "UPD_PREPAR",
// .212 loses the acknowledgement of its block 3. Each fails alone and with its reason;
// every other device keeps the firmware byte for byte after "UPD_START".
TEST_F(QuvctlE2E, FlashTwentyEightAtATimeWithTwoFailing)
{
    const QByteArray firmware = writeFirmware(path("fw.fir"), 6);
    QStringList args{QStringLiteral("flash"), path("fw.fir"), QStringLiteral("--parallel"), QStringLiteral("8"),
                     QStringLiteral("--timeout"), QStringLiteral("1500")};
    QStringList devices;
    for (int i = 200; i < 220; ++i)
        devices << QStringLiteral("192.168.1.%1").arg(i);
    const QString neverReady = QStringLiteral("192.168.1.205");
    const QString losesAck = QStringLiteral("192.168.1.212");

    QElapsedTimer clock;
    clock.start();
    const Outcome r = quvctl(args + devices, 60000);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << "no progress lines off a terminal: " << r.err.toStdString();

    // One line per finished device, then the table of all in the order given.
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    const qsizetype tableStart = lines.indexOf(QStringLiteral("Gerät            Ergebnis        Dauer  Meldung"));
    ASSERT_EQ(tableStart, 21) << r.out.toStdString();
    EXPECT_TRUE(lines[20].isEmpty());
    EXPECT_EQ(lines[tableStart + 21], QStringLiteral("18 von 20 Geräten aktualisiert"));
    EXPECT_EQ(lines[tableStart + 22], QStringLiteral("192.168.1.205 192.168.1.212"));
    QStringList finished = lines.mid(0, 20);
    for (int i = 0; i < 20; ++i) {
        const QString device = devices[i];
        SCOPED_TRACE(device.toStdString());
        const QString text = QStringLiteral("192.168.001.%1").arg(200 + i);
        const QString row = lines[tableStart + 1 + i];
        EXPECT_TRUE(row.startsWith(text)) << row.toStdString();
        EXPECT_EQ(std::count_if(finished.begin(), finished.end(), [&](const QString &l) { return l.startsWith(text); }), 1);
        if (device == neverReady) {
            EXPECT_TRUE(row.contains(QStringLiteral("FEHLER")));
            EXPECT_TRUE(row.endsWith(QStringLiteral("Update fehlgeschlagen: keine Antwort auf die Update-Anfrage innerhalb 1500 ms")
                                     + kSilentMend))
                << row.toStdString();
        } else if (device == losesAck) {
            EXPECT_TRUE(row.contains(QStringLiteral("FEHLER")));
            EXPECT_TRUE(row.endsWith(QStringLiteral(
                "Update fehlgeschlagen: keine Bestätigung für Block 3 von 6 innerhalb 1500 ms") + kSilentMend))
                << row.toStdString();
        } else {
            EXPECT_TRUE(row.contains(QStringLiteral("erfolgreich")));
            EXPECT_TRUE(row.endsWith(QStringLiteral("Update erfolgreich, 6 Blöcke"))) << row.toStdString();
        }
    }

    const QByteArray payload = firmware.mid(12);
    for (const QString &device : devices) {
        SCOPED_TRACE(device.toStdString());
        const bool fails = device == neverReady || device == losesAck;
        if (fails) {
            EXPECT_EQ(deviceState(device).value(QStringLiteral("firmwareUpdates")).toInt(), 0);
            continue;
        }
        EXPECT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(device, "firmware.bin")) == payload; }, 5000));
        EXPECT_EQ(deviceState(device).value(QStringLiteral("firmwareUpdates")).toInt(), 1);
    }
    int starts = 0;
    for (const QJsonObject &o : quvtest::simLog())
        if (o.value(QStringLiteral("direction")).toString() == QStringLiteral("in")
            && o.value(QStringLiteral("keyword")).toString() == QStringLiteral("UPD_START"))
            ++starts;
    EXPECT_EQ(starts, 18);
    // Eight at a time: three rounds' worth, not twenty devices one after the other (each
    // failure alone waits 1500 ms).
    EXPECT_LT(elapsed, 15000);
}

// Six devices (192.168.1.200 to .205), .203 never answers a download. The backup keeps
// the other five with their manifest entries and lists .203 as failed; after one device
// has been changed, restoring the backup gives every device the bytes the configuration
// window would send after opening its file.
// One device at a time (the default), its file written while the next device is asked:
// a file that cannot be written fails that device alone, each device's line comes in the
// order of the devices, and the manifest says why.
TEST_F(QuvctlE2E, ABackupFileThatCannotBeWrittenFailsThatDeviceAlone)
{
    const QString backupDir = path("blocked");
    ASSERT_TRUE(QDir().mkpath(backupDir + QStringLiteral("/192.168.1.204.quv")));
    const Outcome r = quvctl({QStringLiteral("backup"), backupDir, QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines = lines.filter(QRegularExpression(QStringLiteral("^192\\.168\\.1\\.")));
    ASSERT_EQ(lines.size(), 6) << r.out.toStdString();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("192.168.1.%1  ").arg(200 + i))) << lines[i].toStdString();
    EXPECT_TRUE(lines[4].contains(QStringLiteral("192.168.1.204.quv"))) << lines[4].toStdString();
    EXPECT_FALSE(lines[4].contains(QStringLiteral("gesichert"))) << lines[4].toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("4 von 6 Geräten gesichert\n"))) << r.out.toStdString();

    const QJsonArray entries =
        QJsonDocument::fromJson(readFile(backupDir + QStringLiteral("/manifest.json"))).object().value(QStringLiteral("devices")).toArray();
    const QJsonObject blocked = byAddress(entries, "192.168.1.204");
    EXPECT_EQ(blocked.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
    EXPECT_TRUE(blocked.value(QStringLiteral("error")).toString().contains(QStringLiteral("192.168.1.204.quv")));
    EXPECT_EQ(readFile(backupDir + QStringLiteral("/192.168.1.205.quv")), readFile(statePath(QStringLiteral("192.168.1.205"), "config.bin")));
}

TEST_F(QuvctlE2E, BackupAndRestoreTheSite)
{
    const QString backupDir = path("site");
    Outcome r = quvctl({QStringLiteral("backup"), backupDir, QStringLiteral("--parallel"), QStringLiteral("4"),
                        QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("5 von 6 Geräten gesichert\n"))) << r.out.toStdString();

    const QJsonArray entries =
        QJsonDocument::fromJson(readFile(backupDir + QStringLiteral("/manifest.json"))).object().value(QStringLiteral("devices")).toArray();
    ASSERT_EQ(entries.size(), 6);
    for (int i = 200; i < 206; ++i) {
        const QString device = QStringLiteral("192.168.1.%1").arg(i);
        SCOPED_TRACE(device.toStdString());
        const QJsonObject e = byAddress(entries, device.toLatin1().constData());
        EXPECT_EQ(e.value(QStringLiteral("text1")).toString(), QStringLiteral("4_fold_Quv"));
        EXPECT_EQ(e.value(QStringLiteral("text2")).toString(), QStringLiteral("V1.00"));
        const QString file = backupDir + QLatin1Char('/') + device + QStringLiteral(".quv");
        if (i == 203) {
            EXPECT_EQ(e.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
            EXPECT_TRUE(e.value(QStringLiteral("error")).toString().contains(QStringLiteral("keine Antwort auf die Download-Anfrage")));
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        const QByteArray bytes = readFile(file);
        EXPECT_EQ(bytes, readFile(statePath(device, "config.bin")));
        EXPECT_EQ(e.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(e.value(QStringLiteral("file")).toString(), device + QStringLiteral(".quv"));
        EXPECT_EQ(e.value(QStringLiteral("size")).toInt(), 218);
        EXPECT_EQ(e.value(QStringLiteral("sha256")).toString(),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        EXPECT_TRUE(QDateTime::fromString(e.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).isValid());
    }

    // Change .201: another name and a group address.
    const QString changed = QStringLiteral("192.168.1.201");
    r = quvctl({QStringLiteral("export"), backupDir + QStringLiteral("/192.168.1.201.quv"), QStringLiteral("-o"), path("c.json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject json = QJsonDocument::fromJson(readFile(path("c.json"))).object();
    json.insert(QStringLiteral("DeviceName"), QStringLiteral("Umgebaut"));
    json.insert(QStringLiteral("Ch2Sw3"), QStringLiteral("1.2.3"));
    QFile edited(path("c.json"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(QJsonDocument(json).toJson());
    edited.close();
    ASSERT_EQ(quvctl({QStringLiteral("import"), path("c.json"), QStringLiteral("-o"), path("c.quv")}).code, 0);
    ASSERT_EQ(quvctl({QStringLiteral("put"), changed, path("c.quv")}).code, 0);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(changed, "config.bin")) == readFile(path("c.quv")); }, 5000));

    // The changed unit answers under its new name: it is named and gets nothing until
    // --force names it; every other unit gets its own file back.
    const QStringList restore{QStringLiteral("restore"), backupDir, QStringLiteral("--verify"), QStringLiteral("--parallel"),
                              QStringLiteral("4"), QStringLiteral("--timeout"), QStringLiteral("800")};
    const QByteArray changedBytes = readFile(statePath(changed, "config.bin"));
    r = quvctl(restore);
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    // One simulator plays every unit here, so they share one hardware address, which then
    // names none of them: the name decides.
    EXPECT_TRUE(r.out.contains(QStringLiteral("192.168.1.201: antwortet als 'Umgebaut', gesichert war '4_fold_Quv' "
                                              "(Hardware-Adresse nicht bekannt); nichts gesendet; mit --force "
                                              "192.168.1.201 trotzdem senden\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("4 von 5 Geräten wiederhergestellt\n"))) << r.out.toStdString();
    EXPECT_EQ(readFile(statePath(changed, "config.bin")), changedBytes);
    r = quvctl(restore + QStringList{QStringLiteral("--force"), changed});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("5 von 5 Geräten wiederhergestellt\n"))) << r.out.toStdString();
    for (int i = 200; i < 206; ++i) {
        if (i == 203)
            continue;
        const QString device = QStringLiteral("192.168.1.%1").arg(i);
        SCOPED_TRACE(device.toStdString());
        const QByteArray file = readFile(backupDir + QLatin1Char('/') + device + QStringLiteral(".quv"));
        const terrava::ConfigImage windowImage =
            terrava::encodeImage(terrava::throughFields(terrava::decodeImage(terrava::ConfigImage::fromBytes(file))));
        EXPECT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(device, "config.bin")) == windowImage.toByteArray(); }, 5000));
        EXPECT_EQ(windowImage.toByteArray(), file); // images the devices keep are images the window writes
    }
}

namespace {

void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    // A fatal failure in a helper leaves the helper only. The test goes on with the failure
    // recorded, so callers must not rely on the file being there.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName.toStdString();
    f.write(bytes);
}

// A copy of a backup folder (files only).
void copyBackup(const QString &from, const QString &to)
{
    // The target should be a new folder, because QFile::copy() does not overwrite and fails for a
    // name that exists.
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QString &name : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name));
}

// Changes the manifest's entries in place.
void editManifest(const QString &dir, const std::function<void(QJsonObject &)> &edit)
{
    // Calls edit once per entry, in order. A manifest that is missing or does not parse reads as
    // an empty object, and the function would then write one without devices, so copy the backup
    // first.
    const QString file = dir + QStringLiteral("/manifest.json");
    QJsonObject manifest = QJsonDocument::fromJson(readFile(file)).object();
    QJsonArray devices = manifest.value(QStringLiteral("devices")).toArray();
    for (int i = 0; i < devices.size(); ++i) {
        // toObject() returns a copy, so the edited entry has to be put back into the array, and
        // the array back into the manifest below; otherwise the edit would be lost.
        QJsonObject e = devices[i].toObject();
        edit(e);
        devices[i] = e;
    }
    manifest.insert(QStringLiteral("devices"), devices);
    writeBytes(file, QJsonDocument(manifest).toJson());
}

QString sha256(const QByteArray &bytes)
{
    // Hexadecimal in small letters, the same spelling as in the manifest, so the two can be
    // compared as text.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// The site of e2e_quvctl_site: Saal (.250), Foyer (.251) and Technik (.252) as they should
// be; Doppel (.253) answers the search twice (two units on one address); Kurz (.254) cuts
// its download reply to 100 bytes; .249 answers its download from .250.
//
// The backup: every unit of the run in the manifest with its result; a short reply and a
// doubled address fail their unit and keep its earlier file; a reply from another address
// is named.
TEST_F(QuvctlE2E, BackupFailsShortRepliesDoubledAddressesAndStrangeSenders)
{
    const QString backupDir = path("site");
    ASSERT_TRUE(QDir().mkpath(backupDir));
    // Filled with one repeated letter at the full 218 bytes, which no download here would produce:
    // if backup overwrote or removed the file, the comparison at the end would show it.
    writeBytes(backupDir + QStringLiteral("/192.168.1.254.quv"), QByteArray(218, 'k'));
    writeBytes(backupDir + QStringLiteral("/192.168.1.253.quv"), QByteArray(218, 'd'));
    const Outcome r = quvctl({QStringLiteral("backup"), backupDir, QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Achtung: 2 Geräte antworten unter 192.168.1.253.\n"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("3 von 6 Geräten gesichert\n"))) << r.out.toStdString();

    const QJsonArray entries =
        QJsonDocument::fromJson(readFile(backupDir + QStringLiteral("/manifest.json"))).object().value(QStringLiteral("devices")).toArray();
    // Six entries although .253 answers twice: the manifest has one entry per address.
    EXPECT_EQ(entries.size(), 6);
    struct Row {
        // A row without a reason is a unit that must succeed, and the loop chooses its checks by
        // that: the file and its hash for success, the reason in the manifest and in the output
        // for failure.
        const char *address;
        const char *result;
        const char *why; // in the manifest's reason and the unit's line
    };
    const Row rows[] = {
        {"192.168.1.250", "ok", nullptr},
        {"192.168.1.251", "ok", nullptr},
        {"192.168.1.252", "ok", nullptr},
        {"192.168.1.253", "failed", "mehrere Geräte unter dieser Adresse"},
        {"192.168.1.254", "failed", "unvollständige Antwort, 100 Bytes"},
        {"192.168.1.249", "failed", "Antworten kamen von 192.168.1.250"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.address);
        const QJsonObject e = byAddress(entries, row.address);
        EXPECT_EQ(e.value(QStringLiteral("result")).toString(), QLatin1String(row.result));
        const QString file = backupDir + QLatin1Char('/') + QLatin1String(row.address) + QStringLiteral(".quv");
        if (!row.why) {
            const QByteArray bytes = readFile(file);
            EXPECT_EQ(bytes, readFile(statePath(QLatin1String(row.address), "config.bin")));
            EXPECT_EQ(e.value(QStringLiteral("sha256")).toString(), sha256(bytes));
            continue;
        }
        // fromUtf8 because the reasons hold umlauts, which would be misread as Latin-1; the plain
        // addresses and results above can do with QLatin1String.
        EXPECT_TRUE(e.value(QStringLiteral("error")).toString().contains(QString::fromUtf8(row.why)))
            << e.value(QStringLiteral("error")).toString().toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(row.why))) << r.out.toStdString();
    }
    // The earlier files stay as they were.
    EXPECT_EQ(readFile(backupDir + QStringLiteral("/192.168.1.254.quv")), QByteArray(218, 'k'));
    EXPECT_EQ(readFile(backupDir + QStringLiteral("/192.168.1.253.quv")), QByteArray(218, 'd'));
}

// Restore checks every unit and every file before it sends: each row is a backup folder
// changed one way, restored with --dry-run (which sends nothing, so the rows stay apart),
// and what the run says of the units.
TEST_F(QuvctlE2E, RestoreSendsOnlyToTheUnitsTheBackupSaw)
{
    const QString backupDir = path("site");
    Outcome r = quvctl({QStringLiteral("backup"), backupDir, QStringLiteral("--timeout"), QStringLiteral("800")});
    ASSERT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString(); // .249, .253 and .254 fail
    const QString saal = QStringLiteral("192.168.1.250");
    const QString foyer = QStringLiteral("192.168.1.251");

    // Foyer's configuration changed since the backup (a group address, not its name).
    r = quvctl({QStringLiteral("export"), backupDir + QStringLiteral("/192.168.1.251.quv"), QStringLiteral("-o"), path("f.json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject json = QJsonDocument::fromJson(readFile(path("f.json"))).object();
    json.insert(QStringLiteral("Ch2Sw3"), QStringLiteral("1.2.3"));
    writeBytes(path("f.json"), QJsonDocument(json).toJson());
    ASSERT_EQ(quvctl({QStringLiteral("import"), path("f.json"), QStringLiteral("-o"), path("f.quv")}).code, 0);
    ASSERT_EQ(quvctl({QStringLiteral("put"), foyer, path("f.quv")}).code, 0);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return readFile(statePath(foyer, "config.bin")) == readFile(path("f.quv")); }, 5000));
    const QByteArray foyerNow = readFile(statePath(foyer, "config.bin"));

    struct Row {
        const char *name;
        std::function<void(const QString &dir)> change;
        QStringList extra;
        int code;
        QStringList out; // lines the run prints
        QString err;     // a text on the error stream
    };
    const QString sent = QStringLiteral("192.168.1.252: 192.168.1.252.quv: keine Änderung");
    const std::vector<Row> rows = {
        {"dry run: the fields that would change, per unit",
         [](const QString &) {},
         {},
         0,
         {QStringLiteral("192.168.1.251: 192.168.1.251.quv würde ändern:"), QStringLiteral("  Channel 2 / Schalten 3: 01.2.003 → __._.___"),
          QStringLiteral("192.168.1.250: 192.168.1.250.quv: keine Änderung"), sent},
         QStringLiteral("192.168.1.253: bei der Sicherung gescheitert")},
        {"units changed places",
         [](const QString &dir) {
             editManifest(dir, [](QJsonObject &e) {
                 const QString a = e.value(QStringLiteral("address")).toString();
                 if (a == QLatin1String("192.168.1.250"))
                     e.insert(QStringLiteral("address"), QStringLiteral("192.168.1.251"));
                 else if (a == QLatin1String("192.168.1.251"))
                     e.insert(QStringLiteral("address"), QStringLiteral("192.168.1.250"));
             });
         },
         {},
         1,
         // The units share one hardware address here (one simulator): the names decide. The
         // dry run shows what each file would change on the unit that answers.
         {QStringLiteral("192.168.1.250: antwortet als 'Saal', gesichert war 'Foyer' (Hardware-Adresse nicht bekannt); "
                         "nichts gesendet; mit --force 192.168.1.250 trotzdem senden"),
          QStringLiteral("192.168.1.251: antwortet als 'Foyer', gesichert war 'Saal' (Hardware-Adresse nicht bekannt); "
                         "nichts gesendet; mit --force 192.168.1.251 trotzdem senden"),
          QStringLiteral("192.168.1.250: 192.168.1.251.quv würde ändern (abgewiesen, nichts gesendet):"),
          QStringLiteral("  Gerätename: Saal → Foyer"), sent},
         QString()},
        {"new firmware is a note; a renamed unit with --force",
         [](const QString &dir) {
             editManifest(dir, [](QJsonObject &e) {
                 const QString a = e.value(QStringLiteral("address")).toString();
                 if (a == QLatin1String("192.168.1.250"))
                     e.insert(QStringLiteral("text2"), QStringLiteral("V0.90"));
                 else if (a == QLatin1String("192.168.1.252"))
                     e.insert(QStringLiteral("text1"), QStringLiteral("Technik alt"));
             });
         },
         {QStringLiteral("--force"), QStringLiteral("192.168.001.252")},
         0,
         {QStringLiteral("192.168.1.250: Firmware V0.90 → V1.00"), QStringLiteral("192.168.1.250: 192.168.1.250.quv: keine Änderung"),
          sent},
         QStringLiteral("192.168.1.252: antwortet als 'Technik', gesichert war 'Technik alt' (Hardware-Adresse nicht bekannt); "
                        "mit --force trotzdem")},
        {"unit missing",
         [](const QString &dir) {
             editManifest(dir, [](QJsonObject &e) {
                 if (e.value(QStringLiteral("address")).toString() == QLatin1String("192.168.1.250"))
                     e.insert(QStringLiteral("address"), QStringLiteral("192.168.1.240"));
             });
         },
         {},
         1,
         {QStringLiteral("192.168.1.240: antwortet nicht, gesichert war 'Saal'; nichts gesendet"), sent},
         QString()},
        {"file changed after the backup",
         [](const QString &dir) {
             QByteArray bytes = readFile(dir + QStringLiteral("/192.168.1.250.quv"));
             bytes[30] = char(bytes[30] ^ 1);
             writeBytes(dir + QStringLiteral("/192.168.1.250.quv"), bytes);
         },
         {},
         1,
         {QStringLiteral("192.168.1.250: 192.168.1.250.quv ist nicht die gesicherte Datei (218 Bytes, gesichert 218 "
                         "Bytes; SHA-256 anders); nichts gesendet"),
          sent},
         QString()},
        {"file not in the manifest",
         [](const QString &dir) {
             ASSERT_TRUE(QFile::copy(dir + QStringLiteral("/192.168.1.250.quv"), dir + QStringLiteral("/192.168.1.77.quv")));
         },
         {},
         0,
         {sent},
         QStringLiteral("192.168.1.77.quv übergangen: nicht im Manifest")},
        {"two units on one address",
         [](const QString &dir) {
             editManifest(dir, [](QJsonObject &e) {
                 if (e.value(QStringLiteral("address")).toString() == QLatin1String("192.168.1.250")) {
                     e.insert(QStringLiteral("address"), QStringLiteral("192.168.1.253"));
                     e.insert(QStringLiteral("text1"), QStringLiteral("Doppel"));
                 }
             });
         },
         {},
         1,
         {QStringLiteral("192.168.1.253: mehrere Geräte unter dieser Adresse; nichts gesendet"), sent},
         QStringLiteral("Achtung: 2 Geräte antworten unter 192.168.1.253.")},
        {"short file fails its unit alone",
         [](const QString &dir) {
             const QByteArray cut = readFile(dir + QStringLiteral("/192.168.1.250.quv")).left(100);
             writeBytes(dir + QStringLiteral("/192.168.1.250.quv"), cut);
             editManifest(dir, [&cut](QJsonObject &e) {
                 if (e.value(QStringLiteral("address")).toString() == QLatin1String("192.168.1.250")) {
                     e.insert(QStringLiteral("size"), 100);
                     e.insert(QStringLiteral("sha256"), sha256(cut));
                 }
             });
         },
         {},
         1,
         {QStringLiteral("192.168.1.250: 192.168.1.250.quv: keine Konfigurationsdatei: 100 Bytes, eine Konfiguration "
                         "hat 218; nichts gesendet"),
          sent},
         QString()},
        {"no manifest",
         [](const QString &dir) { QFile::remove(dir + QStringLiteral("/manifest.json")); },
         {},
         2,
         {},
         QStringLiteral("manifest.json fehlt")},
        {"without a manifest, two names of one address",
         [](const QString &dir) {
             QFile::remove(dir + QStringLiteral("/manifest.json"));
             ASSERT_TRUE(QFile::copy(dir + QStringLiteral("/192.168.1.250.quv"), dir + QStringLiteral("/192.168.001.250.quv")));
         },
         {QStringLiteral("--without-manifest")},
         3,
         {},
         QStringLiteral("192.168.001.250.quv und 192.168.1.250.quv nennen dieselbe Adresse 192.168.1.250; nichts gesendet")},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString dir = path("case") + QString::number(n++);
        copyBackup(backupDir, dir);
        row.change(dir);
        r = quvctl(QStringList{QStringLiteral("restore"), dir, QStringLiteral("--dry-run"), QStringLiteral("--timeout"),
                               QStringLiteral("800")}
                   + row.extra);
        EXPECT_EQ(r.code, row.code) << r.out.toStdString() << r.err.toStdString();
        for (const QString &line : row.out)
            EXPECT_TRUE(r.out.split(QLatin1Char('\n')).contains(line)) << line.toStdString() << "\n" << r.out.toStdString();
        if (!row.err.isEmpty()) {
            EXPECT_TRUE(r.err.contains(row.err)) << r.err.toStdString();
        }
    }
    // A dry run sends nothing.
    EXPECT_EQ(readFile(statePath(foyer, "config.bin")), foyerNow);

    // Two backups unit by unit: the one taken now differs in Foyer's group address; a unit
    // renamed in one manifest is a unit only in one.
    const QString now = path("now");
    r = quvctl({QStringLiteral("backup"), now, QStringLiteral("--timeout"), QStringLiteral("800")});
    ASSERT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    r = quvctl({QStringLiteral("diff"), backupDir, now});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("192.168.1.250 'Saal': gleich\n"
                                    "192.168.1.251 'Foyer': geändert\n"
                                    "  Channel 2 / Schalten 3: __._.___ → 01.2.003\n"
                                    "192.168.1.252 'Technik': gleich\n"));
    r = quvctl({QStringLiteral("diff"), now, now});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    editManifest(now, [](QJsonObject &e) {
        if (e.value(QStringLiteral("address")).toString() == QLatin1String("192.168.1.252"))
            e.insert(QStringLiteral("text1"), QStringLiteral("Technik neu"));
    });
    r = quvctl({QStringLiteral("diff"), backupDir, now});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("192.168.1.252 'Technik': nur in %1\n").arg(backupDir))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("192.168.1.252 'Technik neu': nur in %1\n").arg(now))) << r.out.toStdString();

    // The real run: every unit that is itself gets its own configuration.
    r = quvctl({QStringLiteral("restore"), backupDir, QStringLiteral("--verify"), QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("3 von 3 Geräten wiederhergestellt\n"))) << r.out.toStdString();
    EXPECT_TRUE(quvtest::pumpUntil(
        [&] { return readFile(statePath(foyer, "config.bin")) == readFile(backupDir + QStringLiteral("/192.168.1.251.quv")); },
        5000));
    EXPECT_EQ(readFile(statePath(saal, "config.bin")), readFile(backupDir + QStringLiteral("/192.168.1.250.quv")));
}

// Dated backups of a site: two runs, a unit's volume changed between them by put; history
// names it, and report reads the latest run.
TEST_F(QuvctlE2E, BackupHistoryKeepsEachRunAndHistoryNamesTheChange)
{
    const QString site = path("site");
    const QStringList backup{QStringLiteral("backup"), site, QStringLiteral("--history"), QStringLiteral("--timeout"),
                             QStringLiteral("800")};
    Outcome r = quvctl(backup);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList runs = QDir(site).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{6}$")).match(runs[0]).hasMatch()) << runs[0].toStdString();

    const QString saved = site + QLatin1Char('/') + runs[0] + QStringLiteral("/192.168.1.250.quv");
    terrava::WindowValues v = terrava::decodeImage(terrava::ConfigImage::fromBytes(readFile(saved)));
    ASSERT_NE(v.volume[0], QStringLiteral("101"));
    v.volume[0] = QStringLiteral("101");
    const QString changed = path("saal.quv");
    writeBytes(changed, terrava::encodeImage(terrava::throughFields(v)).toByteArray());
    r = quvctl({QStringLiteral("put"), QStringLiteral("192.168.1.250"), changed, QStringLiteral("--timeout"), QStringLiteral("800")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    r = quvctl(backup);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    runs = QDir(site).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(runs.size(), 2) << "the second run replaced the first";
    EXPECT_EQ(readFile(saved), readFile(site + QLatin1Char('/') + runs[0] + QStringLiteral("/192.168.1.250.quv")));

    r = quvctl({QStringLiteral("history"), site});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(runs[0] + QStringLiteral("  "))) << r.out.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("2 gesichert, 0 gescheitert")));
    EXPECT_TRUE(lines[1].startsWith(runs[1] + QStringLiteral("  ")));
    EXPECT_EQ(lines[2], QStringLiteral("  geändert: 192.168.1.250 'Saal' (1 Feld)"));

    r = quvctl({QStringLiteral("report"), site, QStringLiteral("-o"), path("protokoll.csv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString csv = QString::fromUtf8(readFile(path("protokoll.csv")));
    EXPECT_EQ(csv.count(QStringLiteral("\r\n")), 3);
    EXPECT_TRUE(csv.contains(QStringLiteral(";101;"))) << csv.toStdString();
    r = quvctl({QStringLiteral("report"), site, QStringLiteral("-o"), path("protokoll.pdf")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(path("protokoll.pdf")).startsWith("%PDF-"));
}

// Replies out of order in parallel runs: one unit's replies from another unit's address,
// late, doubled or lost. Every such unit fails with what came, and the closing line names
// it for a run one at a time; none is reported as backed up, sent or updated.
namespace {

const QString kAdvice = QStringLiteral("diese Geräte mit --parallel 1 erneut bearbeiten");

QString lineOf(const QString &out, const char *unit)
{
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String(unit)))
            return line;
    return QString();
}

} // namespace

// .250 answers its download from .251's address, .251's own reply comes 300 ms late.
TEST_F(QuvctlE2E, ParallelBackupKeepsTheFileOfAUnitAnsweredForByAnother)
{
    const QString backupDir = path("site");
    ASSERT_TRUE(QDir().mkpath(backupDir));
    writeBytes(backupDir + QStringLiteral("/192.168.1.251.quv"), QByteArray(218, 'f'));
    const Outcome r = quvctl({QStringLiteral("backup"), backupDir, QStringLiteral("--parallel"), QStringLiteral("2"),
                              QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(lineOf(r.out, "192.168.1.251 ")
                    .contains(QStringLiteral("die Konfiguration nennt 192.168.1.250 als Adresse (DHCP aus), gefragt "
                                             "war 192.168.1.251")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Antworten außer der Reihe bei 192.168.1.251")) && r.out.contains(kAdvice))
        << r.out.toStdString();
    EXPECT_EQ(readFile(backupDir + QStringLiteral("/192.168.1.251.quv")), QByteArray(218, 'f')) << "the earlier file stays";
    const QJsonArray entries = QJsonDocument::fromJson(readFile(backupDir + QStringLiteral("/manifest.json")))
                                   .object()
                                   .value(QStringLiteral("devices"))
                                   .toArray();
    EXPECT_EQ(byAddress(entries, "192.168.1.251").value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
}

// .250's upload acknowledgement comes from .251's address, .251's ready reply 400 ms late.
TEST_F(QuvctlE2E, ParallelRestoreTakesNoAcknowledgementBeforeTheUnitIsReady)
{
    const QString backupDir = path("site");
    const Outcome backup = quvctl({QStringLiteral("backup"), backupDir, QStringLiteral("--timeout"), QStringLiteral("800")});
    ASSERT_EQ(backup.code, 0) << backup.out.toStdString() << backup.err.toStdString();
    const Outcome r = quvctl({QStringLiteral("restore"), backupDir, QStringLiteral("--parallel"), QStringLiteral("2"),
                              QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    const QString line = lineOf(r.out, "192.168.1.251:");
    EXPECT_TRUE(line.contains(QStringLiteral("Antwort außer der Reihe von 192.168.1.251: Upload-Bestätigung, bevor "
                                             "das Konfigurationspaket gesendet war")))
        << r.out.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("gesendet,"))) << line.toStdString();
    EXPECT_TRUE(r.out.contains(kAdvice)) << r.out.toStdString();
    EXPECT_EQ(deviceState(QStringLiteral("192.168.1.251")).value(QStringLiteral("configurationUploads")).toInt(), 0);
}

// Six blocks each. .250 acknowledges from .251's address while .251's ready reply is late,
// and .251 loses its last acknowledgement (in parallel). (Acknowledgements carry no block
// number: one that comes from another unit while a block of .251's is under way cannot be
// told from .251's own, so the row holds .251 back until .250's first one has come.) alone, .252 doubles its second acknowledgement and loses
// its last; .253 sends a copy of its second one 50 ms later, all others as they should be.
TEST_F(QuvctlE2E, FlashTakesOnlyAUnitsOwnAcknowledgementsOfBlocksSent)
{
    writeFirmware(path("fw.fir"), 6);
    const Outcome pair = quvctl({QStringLiteral("flash"), path("fw.fir"), QStringLiteral("192.168.1.250"),
                                 QStringLiteral("192.168.1.251"), QStringLiteral("--parallel"), QStringLiteral("2"),
                                 QStringLiteral("--timeout"), QStringLiteral("1500")});
    EXPECT_EQ(pair.code, 1);
    EXPECT_TRUE(lineOf(pair.out, "192.168.001.251").contains(QStringLiteral("Antwort außer der Reihe von 192.168.1.251")))
        << pair.out.toStdString();
    EXPECT_FALSE(lineOf(pair.out, "192.168.001.251").contains(QStringLiteral("Update erfolgreich")));
    EXPECT_TRUE(pair.out.contains(kAdvice)) << pair.out.toStdString();

    // .252's copy leaves the unit right after its original. Mostly it is waiting in the
    // socket when block 3 leaves, and is refused; on a busy machine it may come in only
    // after that send, and then it cannot be told from the acknowledgement of block 3 (the
    // acknowledgements carry no number): block 4 leaves early, every later block follows,
    // and the unit holds all six blocks when the start command comes. So: refused, or an
    // update that the unit really took whole, never a success the unit did not have.
    const struct {
        const char *unit;
        const char *line;
        const char *why;
        bool mayBeWholeWhenLate;
    } alone[] = {
        {"192.168.1.252", "192.168.001.252",
         "Antwort außer der Reihe von 192.168.1.252: Block-Bestätigung, die ankam, bevor Block 3 gesendet war", true},
        {"192.168.1.253", "192.168.001.253",
         "Antwort außer der Reihe von 192.168.1.253: eine Block-Bestätigung mehr, als Blöcke gesendet wurden (6)", false},
    };
    for (const auto &c : alone) {
        SCOPED_TRACE(c.unit);
        const int updatesBefore = deviceState(QLatin1String(c.unit)).value(QStringLiteral("firmwareUpdates")).toInt();
        const Outcome r = quvctl({QStringLiteral("flash"), path("fw.fir"), QLatin1String(c.unit), QStringLiteral("--timeout"),
                                  QStringLiteral("1500")});
        EXPECT_FALSE(r.out.contains(kAdvice)) << "one unit at a time needs no advice";
        const int updates = deviceState(QLatin1String(c.unit)).value(QStringLiteral("firmwareUpdates")).toInt();
        if (c.mayBeWholeWhenLate && r.code == 0) {
            EXPECT_TRUE(lineOf(r.out, c.line).contains(QStringLiteral("Update erfolgreich"))) << r.out.toStdString();
            EXPECT_EQ(updates, updatesBefore + 1) << "a success the unit did not take whole";
            continue;
        }
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(lineOf(r.out, c.line).contains(QString::fromUtf8(c.why))) << r.out.toStdString();
    }
}

// .254 cuts its download reply to 233 bytes, one short: the check fails.
TEST_F(QuvctlE2E, VerifyRefusesAReadBackOneByteShort)
{
    const Outcome got = quvctl({QStringLiteral("get"), QStringLiteral("192.168.1.254"), QStringLiteral("-o"),
                                path("unit.quv"), QStringLiteral("--timeout"), QStringLiteral("800")});
    ASSERT_EQ(got.code, 0) << got.out.toStdString() << got.err.toStdString();
    const Outcome r = quvctl({QStringLiteral("put"), QStringLiteral("192.168.1.254"), path("unit.quv"),
                              QStringLiteral("--verify"), QStringLiteral("--timeout"), QStringLiteral("800")});
    EXPECT_NE(r.code, 0) << r.out.toStdString();
    const QString said = r.out + r.err;
    EXPECT_TRUE(said.contains(QStringLiteral("unvollständige Antwort, 233 Bytes"))) << said.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Prüfung bestanden")));
}
