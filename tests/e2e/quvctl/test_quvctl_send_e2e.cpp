// End-to-end stories of quvctl send: the direct port, and an invalid list that sends nothing.
#include "tests/e2e/quvctl/QuvctlE2E.h"

using namespace quvctl_e2e;

TEST_F(QuvctlE2E, SendReachesTheDirectPortAndAnInvalidListSendsNothing)
{
    const QString device = QStringLiteral("192.168.1.250");
    Outcome r = quvctl({QStringLiteral("send"), device, QStringLiteral("CH1:SetLevel:7"), QStringLiteral("CH2:SwitchCh:On"),
                    QStringLiteral("CH3:Automatik:On")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(quvtest::pumpUntil([&] { return deviceState(device).value(QStringLiteral("commandsAccepted")).toInt() == 3; }, 5000));
    const QJsonArray channels = deviceState(device).value(QStringLiteral("channels")).toArray();
    EXPECT_EQ(channels[0][QStringLiteral("level")].toInt(), 7);
    EXPECT_TRUE(channels[1][QStringLiteral("on")].toBool());
    EXPECT_TRUE(channels[2][QStringLiteral("automatic")].toBool());

    r = quvctl({QStringLiteral("send"), device, QStringLiteral("CH1:SetLevel:8"), QStringLiteral("CH5:Dim:1")});
    EXPECT_EQ(r.code, 2);
    quvtest::pumpFor(300);
    const QJsonObject state = deviceState(device);
    EXPECT_EQ(state.value(QStringLiteral("commandsAccepted")).toInt(), 3);
    EXPECT_EQ(state.value(QStringLiteral("commandsRejected")).toInt(), 0);
    EXPECT_EQ(state.value(QStringLiteral("channels")).toArray()[0][QStringLiteral("level")].toInt(), 7);
}
