#pragma once

// What the end-to-end stories of quvctl share: the program, the harness's network and a
// second one, and the files they write and read.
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

namespace quvctl_e2e {

// What a line adds for a unit in the laptop's own network that fell silent.
inline const QString kSilentMend = QStringLiteral("; Abhilfe: prüfen, ob das Gerät Strom hat und sein Netzwerkkabel steckt und ob "
                                           "eine Firewall das Programm blockiert, dann erneut versuchen.");

using quvtest::Outcome;

// The program under test: this build's quvctl, or the one QUV_QUVCTL names, started through
// QUV_QUVCTL_LAUNCHER where set (the Windows build under Wine).
inline Outcome quvctl(const QStringList &args, int timeoutMs = 20000)
{
    return quvtest::runQuvctl(QStringLiteral(QUVCTL_PATH), args, timeoutMs);
}

inline QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

using quvtest::readFile;
inline const auto statePath = quvtest::simStateFile;
inline const auto deviceState = quvtest::simDeviceState;

// Runs a helper program to its end; false (and a failure) when it does not succeed.
inline bool sh(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ' ' << args.join(QLatin1Char(' ')).toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(2000);
        }
        return false;
    }
    return true;
}

class QuvctlE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(env("QUVSIM_STATE_DIR").isEmpty()) << "run this through scripts/netns/run.sh";
        ASSERT_TRUE(dir.isValid());
    }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

// A second network beside the harness's: veth "quvtool2" (10.77.0.10/24, no default
// route) to a namespace of its own in which a second quvsim plays 10.77.0.250 and answers
// every search twice. A limited broadcast leaves by the default route only, so this
// device hears a search only through its network's directed broadcast.
class SecondLink {
public:
    static constexpr const char *kToolAddress = "10.77.0.10/24";
    static constexpr const char *kDevice = "10.77.0.250";

    bool up(const QString &workDir)
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        const QString nsenter = QStandardPaths::findExecutable(QStringLiteral("nsenter"));
        m_ip = QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                                    QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        if (unshare.isEmpty() || nsenter.isEmpty() || m_ip.isEmpty()) {
            ADD_FAILURE() << "unshare, nsenter and ip are needed";
            return false;
        }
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
        auto inside = [&](const QStringList &args) {
            return sh(nsenter, QStringList{QStringLiteral("-t"), pid, QStringLiteral("-n"), m_ip} + args);
        };
        const QString device = QLatin1String(kDevice);
        if (!sh(m_ip, words("link add quvtool2 type veth peer name quvdev2"))
            || !sh(m_ip, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("quvdev2"), QStringLiteral("netns"), pid})
            || !sh(m_ip, words("addr add 10.77.0.10/24 dev quvtool2")) || !sh(m_ip, words("link set quvtool2 up"))
            || !inside(words("link set lo up")) || !inside(words("link set quvdev2 up"))
            || !inside(words("addr add 10.77.0.250/24 dev quvdev2")))
            return false;

        const QString ready = workDir + QStringLiteral("/ready2");
        m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_sim.start(nsenter, {QStringLiteral("-t"), pid, QStringLiteral("-n"), QStringLiteral(QUVSIM_PATH),
                              QStringLiteral("--device"), device + QStringLiteral(",Buehne,V3.00"),
                              QStringLiteral("--duplicate"), QStringLiteral("QUV_SEARCH_RESPONSE"),
                              QStringLiteral("--state-dir"), workDir + QStringLiteral("/state2"),
                              QStringLiteral("--ready-file"), ready});
        if (!quvtest::pumpUntil([&] { return QFile(ready).size() > 0 || m_sim.state() == QProcess::NotRunning; }, 10000)
            || m_sim.state() == QProcess::NotRunning) {
            ADD_FAILURE() << "the second quvsim did not come up";
            return false;
        }
        return true;
    }

    ~SecondLink()
    {
        // Ended by PID: the simulator first, then the namespace's holder (which takes the
        // veth pair with it).
        for (QProcess *p : {&m_sim, &m_holder}) {
            if (p->state() == QProcess::NotRunning)
                continue;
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
        return QString::fromLatin1(line).split(QLatin1Char(' '));
    }

    QString m_ip;
    QProcess m_holder;
    QProcess m_sim;
};

inline QJsonObject byAddress(const QJsonArray &list, const char *address)
{
    for (const QJsonValue &v : list)
        if (v[QStringLiteral("address")].toString() == QLatin1String(address))
            return v.toObject();
    return QJsonObject();
}


// A valid firmware file of so many blocks, each block's bytes different; its bytes.
inline QByteArray writeFirmware(const QString &fileName, int blocks)
{
    QByteArray firmware("\x04\x17\x00\x00\x04\x03\x02\x01\x00\x00\x00\x00", 12);
    for (int i = 0; i < blocks * 1024; ++i)
        firmware.append(char((i * 13 + i / 1024) & 0xFF));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(firmware) != firmware.size())
        ADD_FAILURE() << "cannot write " << fileName.toStdString();
    return firmware;
}

inline void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName.toStdString();
    f.write(bytes);
}

// A copy of a backup folder (files only).
inline void copyBackup(const QString &from, const QString &to)
{
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QString &name : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name));
}

// Changes the manifest's entries in place.
inline void editManifest(const QString &dir, const std::function<void(QJsonObject &)> &edit)
{
    const QString file = dir + QStringLiteral("/manifest.json");
    QJsonObject manifest = QJsonDocument::fromJson(readFile(file)).object();
    QJsonArray devices = manifest.value(QStringLiteral("devices")).toArray();
    for (int i = 0; i < devices.size(); ++i) {
        QJsonObject e = devices[i].toObject();
        edit(e);
        devices[i] = e;
    }
    manifest.insert(QStringLiteral("devices"), devices);
    writeBytes(file, QJsonDocument(manifest).toJson());
}

inline QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}


// Replies out of order in parallel runs: one unit's replies from another unit's address,
// late, doubled or lost. Every such unit fails with what came, and the closing line names
// it for a run one at a time; none is reported as backed up, sent or updated.
inline const QString kAdvice = QStringLiteral("diese Geräte mit --parallel 1 erneut bearbeiten");

inline QString lineOf(const QString &out, const char *unit)
{
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String(unit)))
            return line;
    return QString();
}

} // namespace quvctl_e2e
