// The command line itself: usage errors, help and the manual page from the command table,
// the program's exit codes and the port rule.
#include "tests/quvctl/CliSupport.h"

#include "quvctl/Failure.h"
#include "quvctl/commands/CommandTable.h"
#include "tests/support/Pump.h"

#include <QFile>
#include <QProcess>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace quvctltest;
using quvctl::ExitCode;

namespace {

// Splits at blanks and drops empty pieces, so "" gives an empty list, the call without a command.
// There is no quoting: an argument with a blank in it has to be built as a QStringList.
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
    // The exit codes a command's help gives: 3 where it reaches files, 1 and 4 where it
    // sends to devices, 1 where it has a meaning of its own.
    const struct {
        const char *command;
        bool one, three, four;
    } commands[] = {
        {"search", true, false, true}, {"get", true, true, true},     {"put", true, true, true},
        {"show", false, true, false},  {"export", false, true, false}, {"import", false, true, false},
        {"diff", true, true, true},    {"flash", true, true, true},    {"backup", true, true, true},
        {"restore", true, true, true}, {"send", true, false, true},    {"history", true, true, false},
        {"report", false, true, false}, {"ets", false, true, false},   {"check", true, true, false},
    };
    for (const auto &c : commands) {
        const QString command = QString::fromLatin1(c.command);
        SCOPED_TRACE(c.command);
        // Help wins over everything else on the line, a missing address included.
        const Result r = runCli({command, QStringLiteral("--help")});
        EXPECT_EQ(r.code, quvctl::ExitOk);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Aufruf: quvctl ") + command)) << r.out.toStdString();
        // What the command does and an example come before its options.
        const qsizetype example = r.out.indexOf(QStringLiteral("\nBeispiel:\n  quvctl ") + command + QLatin1Char(' '));
        EXPECT_GT(example, 0);
        const qsizetype options = r.out.indexOf(QStringLiteral("\nOptionen:\n"));
        if (options >= 0) {
            EXPECT_LT(example, options);
        }
        const qsizetype codes = r.out.indexOf(QStringLiteral("Rückgabewerte:\n  0  erfolgreich\n"));
        ASSERT_GT(codes, example);
        const QString exits = r.out.mid(codes);
        EXPECT_EQ(exits.contains(QStringLiteral("\n  1  ")), c.one);
        EXPECT_TRUE(exits.contains(QStringLiteral("\n  2  falscher Aufruf")));
        EXPECT_EQ(exits.contains(QStringLiteral("\n  3  Dateifehler")), c.three);
        EXPECT_EQ(exits.contains(QStringLiteral("\n  4  Netzwerkfehler")), c.four);
        EXPECT_EQ(runCli({QStringLiteral("help"), command}).out, r.out);
        // Help wins over a mistake on the line, and over an option that would take it as
        // its value: whoever writes "-o --help" has forgotten the file's name.
        const Result mistaken = runCli({command, QStringLiteral("--bogus"), QStringLiteral("-o"), QStringLiteral("--help")});
        EXPECT_EQ(mistaken.code, quvctl::ExitOk);
        EXPECT_EQ(mistaken.out, r.out);
    }
    const Result overview = runCli({QStringLiteral("--help")});
    EXPECT_EQ(overview.code, quvctl::ExitOk);
    for (const auto &c : commands)
        EXPECT_TRUE(overview.out.contains(QStringLiteral("\n  ") + QString::fromLatin1(c.command) + QLatin1Char(' ')))
            << c.command;
    EXPECT_TRUE(overview.out.contains(QStringLiteral("\n  4  Netzwerkfehler")));
}

TEST(QuvctlUsage, EveryOptionOfTheTableIsTakenAndInTheHelp)
{
    for (const quvctl::Command &command : quvctl::commands()) {
        const QString help = runCli({command.name, QStringLiteral("--help")}).out;
        for (const quvctl::OptionRow &row : command.options) {
            const QString option = QStringLiteral("--") + row.names.first();
            SCOPED_TRACE(QString(command.name + QLatin1Char(' ') + option).toStdString());
            EXPECT_TRUE(help.contains(QStringLiteral("\n  ") + row.term() + QStringLiteral("  ")));
            // A default stands in the sentence as the table holds it.
            if (!row.fallback.isNull()) {
                EXPECT_TRUE(help.simplified().contains(QStringLiteral("Vorgabe ") + row.fallback.toString()));
            }
            // Each line is wrong otherwise (a value missing, or too many arguments for the
            // command), so that nothing is sent; the option itself must not be what is wrong.
            const bool takesValue = !row.argument.isEmpty();
            const Result r = runCli(takesValue ? QStringList{command.name, option}
                                               : QStringList{command.name, option, QStringLiteral("x"),
                                                             QStringLiteral("y"), QStringLiteral("z")});
            EXPECT_EQ(r.code, quvctl::ExitUsage);
            EXPECT_FALSE(r.err.contains(QStringLiteral("Unbekannte Option"))) << r.err.toStdString();
            EXPECT_EQ(r.err.contains(QStringLiteral("verlangt einen Wert")), takesValue) << r.err.toStdString();
        }
    }
}

TEST(QuvctlUsage, TheManualPageHoldsEveryCommandAndOption)
{
    const QString page = quvctl::manualPage(QStringLiteral("9.8"), QStringLiteral("2027-01-04"));
    EXPECT_TRUE(page.startsWith(QStringLiteral(".\\\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("\n.TH QUVCTL 1 \"2027-01-04\" \"quv4\\-tools 9.8\"")));
    // Nothing beyond ASCII: every other character is a named glyph.
    for (const QChar ch : page)
        ASSERT_LT(ch.unicode(), 0x80);
    for (const quvctl::Command &command : quvctl::commands()) {
        SCOPED_TRACE(command.name.toStdString());
        EXPECT_TRUE(page.contains(QStringLiteral("\n.SS \"quvctl ") + command.name + QStringLiteral("\"\n")));
        for (const quvctl::OptionRow &row : command.options)
            EXPECT_TRUE(page.contains(QStringLiteral("\n.B ") + row.term().replace(QLatin1Char('-'), QStringLiteral("\\-"))
                                      + QLatin1Char('\n')))
                << row.term().toStdString();
    }
    EXPECT_TRUE(page.contains(QStringLiteral("\n.SH EXIT STATUS\n.TP\n.B 0\n")));
}

// Starts the built program instead of calling quvctl::run, so the exit code and the two streams
// are those a shell would see. The codes stand as numbers: renumbering ExitCode fails here, while
// tests that use the names would not notice.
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
        // This is false as well when the program could not be started. The exit status is checked
        // before the exit code, which means nothing after a crash.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.code);
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(out.isEmpty(), !c.toOut);
        EXPECT_EQ(err.isEmpty(), c.toOut);
    }
}

// The holder keeps a port bound for the whole test and each command is told to use that same port,
// so its bind fails. The four calls must report this alike and stop before the first datagram.
TEST(QuvctlNetwork, ATakenPortIsANetworkErrorAndNothingIsSent)
{
    ScriptedDevice device;
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    const QString port = QString::number(holder.localPort());
    QTemporaryDir dir;
    const QString quv = writeFile(dir, QStringLiteral("a.quv"), sampleImage().toByteArray());
    // The length 12 is needed because the literal holds zero bytes; without it QByteArray would
    // stop at the first one and keep two bytes.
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
    // The device learns of a datagram only while an event loop runs, so a stray one gets time to
    // arrive before the list is called empty.
    quvtest::pumpFor(200);
    EXPECT_TRUE(device.received.empty());
}
