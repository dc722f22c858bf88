// The command line itself: usage errors, help, the program's exit codes, the port rule
// and the direct commands.
#include "tests/quvctl/CliSupport.h"

#include "quvctl/Failure.h"
#include "tests/support/Pump.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace quvctltest;
using quvctl::ExitCode;

namespace {

QStringList words(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

TEST(QuvctlUsage, WrongCallsEndWithUsageCodeAndSayWhy)
{
    const struct {
        const char *args;
        const char *says;
    } cases[] = {
        {"", "kein Befehl"},
        {"frobnicate", "unbekannter Befehl 'frobnicate'"},
        {"get 192.168.1.250", "-o DATEI fehlt"},
        {"get -o x.quv", "falscher Aufruf"},
        {"get 192.168.1.256 -o x.quv", "'192.168.1.256' ist keine IPv4-Adresse"},
        {"get 192.168.1 -o x.quv", "'192.168.1' ist keine IPv4-Adresse"},
        {"put 1.2.3.4.5 a.quv", "'1.2.3.4.5' ist keine IPv4-Adresse"},
        {"put geraet.local a.quv", "'geraet.local' ist keine IPv4-Adresse"},
        {"flash fw.fir 192.168.1.250 192.168.1.x", "'192.168.1.x' ist keine IPv4-Adresse"},
        {"flash fw.fir", "falscher Aufruf"},
        {"search --timeout 0", "--timeout verlangt eine ganze Zahl von 1 bis 600000, nicht '0'"},
        {"search --timeout=zwei", "nicht 'zwei'"},
        {"search --broadcast 300.1.1.1", "--broadcast verlangt eine IPv4-Adresse"},
        {"search --timeout 5 --timeout 0", "nicht '0'"}, // given twice, the last one counts
        // Like an unknown command, an unknown option says where the right ones are.
        {"get --timeot 500", "Unbekannte Option '--timeot'\n\"--help\" nach dem Befehl zeigt seine Optionen."},
        {"search --verbose", "Unbekannte Option '--verbose'"},
        {"search --verbose=3", "Unbekannte Option '--verbose=3'"},
        {"search --json=1", "Option '--json' nimmt keinen Wert"},
        {"search --json --timeout", "Option '--timeout' verlangt einen Wert"},
        {"import a.json -o", "Option '-o' verlangt einen Wert"},
        {"send 192.168.1.250", "falscher Aufruf"},
        // After "--" nothing is an option, not even help.
        {"get -- --help", "'--help' ist keine IPv4-Adresse"},
        {"send 127.0.0.1 -- CH1:SetLevel:7 --device-port 0", "'--device-port' ist kein Direktbefehl"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = runCli(words(c.args));
        EXPECT_EQ(r.code, quvctl::ExitUsage);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // The command-line parser's own English texts never reach the user.
        for (const char *english : {"Unknown option", "Missing value", "Unexpected value"})
            EXPECT_FALSE(r.err.contains(QLatin1String(english))) << r.err.toStdString();
    }
}

TEST(QuvctlUsage, EveryCommandHasHelpWithItsCallAndTheExitCodes)
{
    const char *const commands[] = {"search", "get", "put", "show", "export", "import", "diff", "flash", "backup", "restore", "send", "history", "report", "ets", "check"};
    for (const char *command : commands) {
        SCOPED_TRACE(command);
        // Help wins over everything else on the line, a missing address included.
        const Result r = runCli({QString::fromLatin1(command), QStringLiteral("--help")});
        EXPECT_EQ(r.code, quvctl::ExitOk);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Aufruf: quvctl ") + QString::fromLatin1(command)))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Rückgabewerte:")));
        EXPECT_TRUE(r.out.contains(QStringLiteral("  4  Netzwerkfehler")));
        EXPECT_EQ(runCli({QStringLiteral("help"), QString::fromLatin1(command)}).out, r.out);
        // Help wins over a mistake on the line, and over an option that would take it as
        // its value: whoever writes "-o --help" has forgotten the file's name.
        const Result mistaken = runCli({QString::fromLatin1(command), QStringLiteral("--bogus"), QStringLiteral("-o"),
                                        QStringLiteral("--help")});
        EXPECT_EQ(mistaken.code, quvctl::ExitOk);
        EXPECT_EQ(mistaken.out, r.out);
    }
    const Result overview = runCli({QStringLiteral("--help")});
    EXPECT_EQ(overview.code, quvctl::ExitOk);
    for (const char *command : commands)
        EXPECT_TRUE(overview.out.contains(QStringLiteral("  ") + QString::fromLatin1(command) + QLatin1Char(' ')))
            << command;
}

TEST(QuvctlUsage, EveryOptionTheHelpNamesIsTaken)
{
    // "  --timeout MS   ..." or "  -o, --output DATEI   ...": the option, and its value's name.
    const QRegularExpression optionLine(QStringLiteral("^  (?:-\\w, )?(--[a-z-]+)(?: ([A-Z.]+))?  "),
                                        QRegularExpression::MultilineOption);
    const char *const commands[] = {"search", "get", "put", "show", "export", "import", "diff", "flash", "backup", "restore", "send", "history", "report"};
    int named = 0;
    for (const char *command : commands) {
        const QString help = runCli({QString::fromLatin1(command), QStringLiteral("--help")}).out;
        for (auto it = optionLine.globalMatch(help); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            SCOPED_TRACE(std::string(command) + ' ' + m.captured(1).toStdString());
            ++named;
            // Each line is wrong otherwise (a value missing, or too many arguments for the
            // command), so that nothing is sent; the option itself must not be what is wrong.
            const bool takesValue = m.hasCaptured(2);
            const Result r = runCli(takesValue ? QStringList{QString::fromLatin1(command), m.captured(1)}
                                               : QStringList{QString::fromLatin1(command), m.captured(1),
                                                             QStringLiteral("x"), QStringLiteral("y"),
                                                             QStringLiteral("z")});
            EXPECT_EQ(r.code, quvctl::ExitUsage);
            EXPECT_FALSE(r.err.contains(QStringLiteral("Unbekannte Option"))) << r.err.toStdString();
            EXPECT_EQ(r.err.contains(QStringLiteral("verlangt einen Wert")), takesValue) << r.err.toStdString();
        }
    }
    EXPECT_EQ(named, 65); // as many as the thirteen helps name
}

TEST(QuvctlProgram, ExitCodesAndStreamsOfTheProgramItself)
{
    const struct {
        QStringList args;
        int code;
        bool toOut;
    } cases[] = {
        {{QStringLiteral("--help")}, 0, true},
        {{QStringLiteral("show"), QStringLiteral("/nonexistent/a.quv")}, 3, false},
        {{QStringLiteral("nix")}, 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QProcess p;
        p.start(QStringLiteral(QUVCTL_PATH), c.args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.code);
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(out.isEmpty(), !c.toOut);
        EXPECT_EQ(err.isEmpty(), c.toOut);
    }
}

TEST(QuvctlNetwork, ATakenPortIsANetworkErrorAndNothingIsSent)
{
    ScriptedDevice device;
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    const QString port = QString::number(holder.localPort());
    QTemporaryDir dir;
    const QString quv = writeFile(dir, QStringLiteral("a.quv"), sampleImage().toByteArray());
    const QString fir = writeFile(dir, QStringLiteral("a.fir"), QByteArray("\x04\x17\0\0\x04\x03\x02\x01\0\0\0\0", 12)
                                                                      + QByteArray(1024, 'x'));
    const QStringList link{QStringLiteral("--port"), port, QStringLiteral("--device-port"),
                           QString::number(device.port())};
    const QStringList calls[] = {
        QStringList{QStringLiteral("search"), QStringLiteral("--broadcast"), QStringLiteral("127.0.0.1")} + link,
        QStringList{QStringLiteral("get"), QStringLiteral("127.0.0.1"), QStringLiteral("-o"), dir.filePath(QStringLiteral("b.quv"))} + link,
        QStringList{QStringLiteral("put"), QStringLiteral("127.0.0.1"), quv} + link,
        QStringList{QStringLiteral("flash"), fir, QStringLiteral("127.0.0.1")} + link,
    };
    for (const QStringList &call : calls) {
        SCOPED_TRACE(call.first().toStdString());
        const Result r = runCli(call);
        EXPECT_EQ(r.code, quvctl::ExitNetwork);
        EXPECT_TRUE(r.err.contains(
            QStringLiteral("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt.")))
            << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.quv"))));
    quvtest::pumpFor(200);
    EXPECT_TRUE(device.received.empty());
}

TEST(QuvctlSend, CommandsGoOutOneDatagramEachExactlyAsWritten)
{
    ScriptedDevice device;
    const QStringList commands{QStringLiteral("CH3:SetLevel:7"), QStringLiteral("CH1:Automatik:Off"),
                               QStringLiteral("CH5:SwitchCh:On"), QStringLiteral("CH4:Dim:0")};
    const Result r = runCli(QStringList{QStringLiteral("send"), QStringLiteral("127.000.000.001")} + commands
                            + QStringList{QStringLiteral("--device-port"), QString::number(device.port())});
    EXPECT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    quvtest::pumpUntil([&] { return device.received.size() >= size_t(commands.size()); });
    ASSERT_EQ(device.received.size(), size_t(commands.size()));
    for (qsizetype i = 0; i < commands.size(); ++i)
        EXPECT_EQ(device.received[size_t(i)], commands[i].toLatin1());
}

TEST(QuvctlSend, SaysHowManyCommandsWentOut)
{
    struct Case { QStringList commands; const char *says; };
    const Case cases[] = {
        {{QStringLiteral("CH2:Prio:On")}, "127.000.000.001: 1 Befehl an Port %1 gesendet\n"},
        {{QStringLiteral("CH2:Prio:On"), QStringLiteral("CH2:Prio:Off")}, "127.000.000.001: 2 Befehle an Port %1 gesendet\n"},
    };
    for (const Case &c : cases) {
        ScriptedDevice device;
        const Result r = runCli(QStringList{QStringLiteral("send"), QStringLiteral("127.0.0.1")} + c.commands
                                + QStringList{QStringLiteral("--device-port"), QString::number(device.port())});
        EXPECT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
        EXPECT_EQ(r.out, QString::fromUtf8(c.says).arg(device.port()));
    }
}

TEST(QuvctlSend, OfAnOptionGivenTwiceTheLastCounts)
{
    ScriptedDevice device;
    const Result r = runCli({QStringLiteral("send"), QStringLiteral("--device-port"), QStringLiteral("9"),
                             QStringLiteral("127.0.0.1"), QStringLiteral("CH2:Prio:On"), QStringLiteral("--device-port"),
                             QString::number(device.port())});
    EXPECT_EQ(r.code, quvctl::ExitOk) << r.err.toStdString();
    quvtest::pumpUntil([&] { return !device.received.empty(); });
    ASSERT_EQ(device.received.size(), 1u);
    EXPECT_EQ(device.received.front(), QByteArray("CH2:Prio:On"));
}

TEST(QuvctlSend, OneInvalidCommandMeansNoneIsSent)
{
    ScriptedDevice device;
    const Result r = runCli({QStringLiteral("send"), QStringLiteral("127.0.0.1"), QStringLiteral("CH1:SetLevel:7"),
                             QStringLiteral("CH5:Dim:1"), QStringLiteral("CH1:SetLevel:007"),
                             QStringLiteral("--device-port"), QString::number(device.port())});
    EXPECT_EQ(r.code, quvctl::ExitUsage);
    EXPECT_TRUE(r.err.contains(QStringLiteral("'CH5:Dim:1' ist kein Direktbefehl")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("'CH1:SetLevel:007' ist kein Direktbefehl")));
    EXPECT_FALSE(r.err.contains(QStringLiteral("'CH1:SetLevel:7'")));
    quvtest::pumpFor(200);
    EXPECT_TRUE(device.received.empty());
}
