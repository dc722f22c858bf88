#include "quvdirect/core/DirectCommand.h"

#include <QSet>
#include <gtest/gtest.h>

using quvdirect::CommandColumn;
using quvdirect::DirectCommand;

namespace {

// The device's command set as the device documentation lists it.
const char *const kDeviceCommands[] = {
    "CH1:Dim:1", "CH1:Dim:2", "CH1:Dim:0", "CH1:SwitchCh:On", "CH1:SwitchCh:Off", "CH1:Automatik:On",
    "CH1:Automatik:Off", "CH1:Prio:On", "CH1:Prio:Off",
    "CH2:Dim:1", "CH2:Dim:2", "CH2:Dim:0", "CH2:SwitchCh:On", "CH2:SwitchCh:Off", "CH2:Automatik:On",
    "CH2:Automatik:Off", "CH2:Prio:On", "CH2:Prio:Off",
    "CH3:Dim:1", "CH3:Dim:2", "CH3:Dim:0", "CH3:SwitchCh:On", "CH3:SwitchCh:Off", "CH3:Automatik:On",
    "CH3:Automatik:Off", "CH3:Prio:On", "CH3:Prio:Off",
    "CH4:Dim:1", "CH4:Dim:2", "CH4:Dim:0", "CH4:SwitchCh:On", "CH4:SwitchCh:Off", "CH4:Automatik:On",
    "CH4:Automatik:Off", "CH4:Prio:On", "CH4:Prio:Off",
    "CH5:SwitchCh:On", "CH5:SwitchCh:Off", "CH5:Automatik:On", "CH5:Automatik:Off", "CH5:Prio:On",
    "CH5:Prio:Off",
};

} // namespace

TEST(DirectCommand, FixedTextsAreExactlyTheDeviceCommandSet)
{
    QSet<QString> expected;
    for (const char *t : kDeviceCommands)
        expected.insert(QString::fromLatin1(t));

    QSet<QString> table;
    for (const auto &c : DirectCommand::fixedCommands()) {
        const QString text = QString::fromLatin1(c.text);
        table.insert(text);
        // The channel and column of a row agree with its text.
        EXPECT_TRUE(text.startsWith(QStringLiteral("CH%1:").arg(c.channel))) << c.text;
        EXPECT_EQ(DirectCommand::fixed(c.channel, c.column), text);
    }
    EXPECT_EQ(table, expected);
    EXPECT_EQ(table.size(), DirectCommand::kFixedCount);

    // Channel 5 has no dimming; the columns stay in their places on every channel.
    EXPECT_TRUE(DirectCommand::fixed(5, CommandColumn::Louder).isEmpty());
    EXPECT_TRUE(DirectCommand::fixed(5, CommandColumn::StopDimming).isEmpty());
    EXPECT_EQ(DirectCommand::fixed(2, CommandColumn::StopDimming), QStringLiteral("CH2:Dim:0"));
    EXPECT_EQ(DirectCommand::fixed(4, CommandColumn::Softer), QStringLiteral("CH4:Dim:2"));
    EXPECT_EQ(DirectCommand::fixed(5, CommandColumn::AutoOn), QStringLiteral("CH5:Automatik:On"));
    EXPECT_EQ(DirectCommand::fixed(3, CommandColumn::PrioSub), QStringLiteral("CH3:Prio:Off"));
}

TEST(DirectCommand, LevelCommandsArePrefixAndPlainDecimal)
{
    EXPECT_EQ(DirectCommand::level(3, 7), QStringLiteral("CH3:SetLevel:7"));
    EXPECT_EQ(DirectCommand::level(1, 0), QStringLiteral("CH1:SetLevel:0"));
    EXPECT_EQ(DirectCommand::level(5, 255), QStringLiteral("CH5:SetLevel:255"));
    EXPECT_EQ(DirectCommand::level(2, 10), QStringLiteral("CH2:SetLevel:10"));
    for (int ch = 1; ch <= 5; ++ch)
        EXPECT_EQ(DirectCommand::levelPrefix(ch), QStringLiteral("CH%1:SetLevel:").arg(ch));
    EXPECT_TRUE(DirectCommand::levelPrefix(0).isEmpty());
    EXPECT_TRUE(DirectCommand::levelPrefix(6).isEmpty());
}

TEST(DirectCommand, ValidationAcceptsTheCommandSetOnly)
{
    for (const char *t : kDeviceCommands)
        EXPECT_TRUE(DirectCommand::isValid(QString::fromLatin1(t))) << t;
    for (int ch = 1; ch <= 5; ++ch)
        for (int level : {0, 1, 9, 10, 99, 100, 254, 255})
            EXPECT_TRUE(DirectCommand::isValid(DirectCommand::level(ch, level))) << ch << ' ' << level;

    const char *refused[] = {
        "", "CH5:Dim:1", "CH5:Dim:0", "CH6:Prio:On", "CH0:SetLevel:1", "ch1:Dim:1", "CH1:dim:1",
        "CH1:Dim:3", "CH1:Dim:1 ", " CH1:Dim:1", "CH1:Dim:1\n", "CH1:SetLevel:", "CH1:SetLevel:256",
        "CH1:SetLevel:1000", "CH1:SetLevel:007", "CH1:SetLevel:00", "CH1:SetLevel:+1", "CH1:SetLevel:-1",
        "CH1:SetLevel:1a", "CH1:SetLevel: 1", "CH1:SwitchCh:on", "CH1:Automatik", "CH6:SetLevel:1",
    };
    for (const char *t : refused)
        EXPECT_FALSE(DirectCommand::isValid(QString::fromLatin1(t))) << '"' << t << '"';
}
