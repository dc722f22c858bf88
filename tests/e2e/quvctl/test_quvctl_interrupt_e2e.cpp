// Ctrl+C during a batch: quvctl started against quvsim units that store each block (or
// answer each download) slowly, SIGINT sent by its PID while the first units are under
// way. Runs inside the tool namespace of scripts/netns/run.sh.
#include "tests/support/Programs.h"
#include "tests/support/Pump.h"
#include "tests/support/SimFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace {

using quvtest::Outcome;
using quvtest::readFile;

Outcome quvctl(const QStringList &args, int timeoutMs = 30000)
{
    return quvtest::runQuvctl(QStringLiteral(QUVCTL_PATH), args, timeoutMs);
}

const QStringList kUnits{QStringLiteral("192.168.1.250"), QStringLiteral("192.168.1.251"), QStringLiteral("192.168.1.252")};

// Datagrams the units were sent (the log's "in" entries), each with its unit and time.
struct Sent {
    QString device;
    QString keyword;
    QDateTime time;
};

std::vector<Sent> sentToUnits()
{
    std::vector<Sent> sent;
    for (const QJsonObject &o : quvtest::simLog())
        if (o.value(QStringLiteral("direction")).toString() == QStringLiteral("in"))
            sent.push_back({o.value(QStringLiteral("device")).toString(), o.value(QStringLiteral("keyword")).toString(),
                            QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs)});
    return sent;
}

// A quvctl run interrupted by SIGINT once `started` holds (polled on the simulator's
// log): what it printed, its exit code, and when the signal went.
struct Interrupted {
    Outcome outcome;
    QDateTime signalled;
    qint64 endedAfterMs = -1;
};

Interrupted interruptWhen(const QStringList &args, const std::function<bool(const std::vector<Sent> &)> &started)
{
    Interrupted r;
    QProcess p;
    p.start(qEnvironmentVariable("QUV_QUVCTL", QStringLiteral(QUVCTL_PATH)), args);
    if (!p.waitForStarted(5000)) {
        ADD_FAILURE() << "quvctl did not start";
        return r;
    }
    const bool under = quvtest::pumpUntil([&] { return started(sentToUnits()); }, 15000);
    if (!under) {
        QStringList keywords;
        for (const Sent &s : sentToUnits())
            keywords << s.keyword;
        keywords.removeDuplicates();
        ADD_FAILURE() << "the batch did not get under way; sent: " << keywords.join(QLatin1Char(' ')).toStdString();
    }
    r.signalled = QDateTime::currentDateTimeUtc();
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(p.processId()), SIGINT);
    // A cancelled batch ends at once: no reply is waited for.
    if (!p.waitForFinished(5000)) {
        ADD_FAILURE() << "quvctl did not end within 5 s of Ctrl+C";
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.endedAfterMs = clock.elapsed();
    r.outcome.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.outcome.out = QString::fromUtf8(p.readAllStandardOutput());
    r.outcome.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Nothing reached a unit later than the signal and the time to handle it; what was in
// flight when it came (sent before) may still be answered.
void expectNothingSentAfter(const QDateTime &signalled)
{
    quvtest::pumpUntil([] { return false; }, 1000); // what would come late has come
    for (const Sent &s : sentToUnits())
        EXPECT_LE(s.time, signalled.addMSecs(250))
            << s.keyword.toStdString() << " sent to " << s.device.toStdString() << " after Ctrl+C";
}

QString lineOf(const QString &out, const QString &start)
{
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(start))
            return line;
    return QString();
}

class QuvctlInterruptE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("QUVSIM_STATE_DIR").isEmpty()) << "run this through scripts/netns/run.sh";
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

// Three units, two at a time, each storing a block in 300 ms: Ctrl+C during the first two
// transfers ends both "abgebrochen", the third is never started, nothing is sent after,
// the program fails with 1; the next run updates all three.
TEST_F(QuvctlInterruptE2E, CtrlCCancelsAFlashAndTheNextRunUpdatesEveryUnit)
{
    QByteArray firmware("\x04\x17\x00\x00\x04\x03\x02\x01\x00\x00\x00\x00", 12);
    for (int i = 0; i < 8 * 1024; ++i)
        firmware.append(char((i * 7 + i / 1024) & 0xFF));
    QFile file(path(QStringLiteral("fw.fir")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(firmware), firmware.size());
    file.close();
    const QStringList args = QStringList{QStringLiteral("flash"), file.fileName()} + kUnits
                             + QStringList{QStringLiteral("--parallel"), QStringLiteral("2")};

    // Under way: both first units have had a block beyond their first.
    const Interrupted r = interruptWhen(args, [](const std::vector<Sent> &sent) {
        std::map<QString, int> blocks;
        for (const Sent &s : sent)
            if (s.keyword == QStringLiteral("UPD_UPLOAD"))
                ++blocks[s.device];
        return blocks[kUnits[0]] >= 2 && blocks[kUnits[1]] >= 2;
    });
    const QString out = r.outcome.out;
    EXPECT_EQ(r.outcome.code, 1) << out.toStdString() << r.outcome.err.toStdString();
    EXPECT_LT(r.endedAfterMs, 2000);
    EXPECT_TRUE(lineOf(out, QStringLiteral("192.168.001.250  Update fehlgeschlagen: abgebrochen  (")).size()) << out.toStdString();
    EXPECT_TRUE(lineOf(out, QStringLiteral("192.168.001.251  Update fehlgeschlagen: abgebrochen  (")).size()) << out.toStdString();
    EXPECT_TRUE(lineOf(out, QStringLiteral("192.168.001.252  Update fehlgeschlagen: abgebrochen, bevor etwas gesendet wurde")).size())
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("0 von 3 Geräten aktualisiert\n"))) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("192.168.1.250 192.168.1.251 192.168.1.252\n"))) << out.toStdString();
    expectNothingSentAfter(r.signalled);
    for (const Sent &s : sentToUnits())
        EXPECT_FALSE(s.device == kUnits[2] && s.keyword.startsWith(QStringLiteral("UPD_"))
                     && !s.keyword.contains(QStringLiteral("SEARCH")))
            << s.keyword.toStdString() << ": the unit waiting was sent part of an update";

    const Outcome again = quvctl(args);
    EXPECT_EQ(again.code, 0) << again.out.toStdString() << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("3 von 3 Geräten aktualisiert\n"))) << again.out.toStdString();
    for (const QString &unit : kUnits)
        EXPECT_EQ(readFile(quvtest::simStateFile(unit, "firmware.bin")), firmware.mid(12)) << unit.toStdString();
}

// Three units backed up one at a time, each answering its download 1200 ms late: Ctrl+C
// during the second ends it "abgebrochen", the third is not asked; the manifest still
// names every unit truly (the first unit's new file, the earlier file of the others) and
// restore finds all three restorable.
TEST_F(QuvctlInterruptE2E, CtrlCCancelsABackupThatStillWritesATrueManifest)
{
    const QString folder = path(QStringLiteral("site"));
    const QStringList args{QStringLiteral("backup"), folder, QStringLiteral("--timeout"), QStringLiteral("3000")};
    const Outcome first = quvctl(args);
    ASSERT_EQ(first.code, 0) << first.out.toStdString() << first.err.toStdString();
    std::map<QString, QByteArray> earlier;
    for (const QString &unit : kUnits)
        earlier[unit] = readFile(folder + QLatin1Char('/') + unit + QStringLiteral(".quv"));
    const qsizetype sentBefore = qsizetype(sentToUnits().size());

    const Interrupted r = interruptWhen(args, [sentBefore](const std::vector<Sent> &sent) {
        int downloads = 0;
        for (size_t i = size_t(sentBefore); i < sent.size(); ++i)
            if (sent[i].keyword == QStringLiteral("QUV_DOWNLOAD_REQ"))
                ++downloads;
        return downloads >= 2; // the second unit asked
    });
    const QString out = r.outcome.out;
    EXPECT_EQ(r.outcome.code, 1) << out.toStdString() << r.outcome.err.toStdString();
    EXPECT_LT(r.endedAfterMs, 2000);
    EXPECT_EQ(lineOf(out, QStringLiteral("192.168.1.250  ")), QStringLiteral("192.168.1.250  gesichert in 192.168.1.250.quv"))
        << out.toStdString();
    EXPECT_TRUE(lineOf(out, QStringLiteral("192.168.1.251  ")).contains(QStringLiteral("abgebrochen"))) << out.toStdString();
    EXPECT_TRUE(lineOf(out, QStringLiteral("192.168.1.252  ")).contains(QStringLiteral("abgebrochen"))) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("1 von 3 Geräten gesichert\n"))) << out.toStdString();
    expectNothingSentAfter(r.signalled);

    const QJsonArray entries =
        QJsonDocument::fromJson(readFile(folder + QStringLiteral("/manifest.json"))).object().value(QStringLiteral("devices")).toArray();
    ASSERT_EQ(entries.size(), 3) << readFile(folder + QStringLiteral("/manifest.json")).toStdString();
    for (const QJsonValue &e : entries) {
        const QString unit = e[QStringLiteral("address")].toString();
        SCOPED_TRACE(unit.toStdString());
        const QByteArray bytes = readFile(folder + QLatin1Char('/') + unit + QStringLiteral(".quv"));
        EXPECT_EQ(bytes, earlier[unit]);
        EXPECT_EQ(e[QStringLiteral("sha256")].toString(),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }
    const Outcome dry = quvctl({QStringLiteral("restore"), folder, QStringLiteral("--dry-run"), QStringLiteral("--timeout"),
                                QStringLiteral("3000")});
    EXPECT_EQ(dry.code, 0) << dry.out.toStdString() << dry.err.toStdString();
    EXPECT_TRUE(dry.out.endsWith(QStringLiteral("3 von 3 Geräten geprüft (nichts gesendet)\n"))) << dry.out.toStdString();
}
