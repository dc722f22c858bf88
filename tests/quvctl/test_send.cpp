// quvctl send: the direct commands go out one datagram each, and none when one is wrong.
#include "tests/quvctl/CliSupport.h"

#include "quvctl/Failure.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

using namespace quvctltest;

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
