#include "quvsim/DirectCommandParser.h"
#include "quvsim/SimDevice.h"

#include <gtest/gtest.h>

using namespace quvsim;

TEST(DirectCommandParse, AcceptsEveryFormTheConsoleSends)
{
    const struct {
        const char *text;
        int channel;
        Verb verb;
        int value;
    } cases[] = {
        {"CH1:SetLevel:0", 1, Verb::SetLevel, 0},
        {"CH3:SetLevel:7", 3, Verb::SetLevel, 7},
        {"CH5:SetLevel:255", 5, Verb::SetLevel, 255},
        {"CH2:SetLevel:100", 2, Verb::SetLevel, 100},
        {"CH1:Dim:1", 1, Verb::Dim, 1},
        {"CH4:Dim:2", 4, Verb::Dim, 2},
        {"CH4:Dim:0", 4, Verb::Dim, 0},
        {"CH5:SwitchCh:On", 5, Verb::SwitchCh, 1},
        {"CH1:SwitchCh:Off", 1, Verb::SwitchCh, 0},
        {"CH2:Automatik:On", 2, Verb::Automatik, 1},
        {"CH1:Automatik:Off", 1, Verb::Automatik, 0},
        {"CH3:Prio:On", 3, Verb::Prio, 1},
        {"CH5:Prio:Off", 5, Verb::Prio, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto command = parseDirectCommand(QByteArrayView(c.text));
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->channel, c.channel);
        EXPECT_EQ(command->verb, c.verb);
        EXPECT_EQ(command->value, c.value);
    }
}

TEST(DirectCommandParse, RejectsEverythingElse)
{
    const QByteArray cases[] = {
        "CH5:Dim:1",            // no dimming on the master
        "CH1:SetLevel:256",
        "CH1:SetLevel:007",
        "CH1:SetLevel:00",
        "CH1:SetLevel:+7",
        "CH1:SetLevel:-1",
        "CH1:SetLevel:",
        "CH1:SetLevel:1a",
        "ch1:SwitchCh:On",
        "CH1:switchch:On",
        "CH1:SwitchCh:ON",
        "CH1:SwitchCh:On\n",
        QByteArray("CH1:SwitchCh:On\0", 16),
        "CH1:SwitchCh:On ",
        " CH1:SwitchCh:On",
        "CH1: SwitchCh:On",
        "CH0:SwitchCh:On",
        "CH6:SwitchCh:On",
        "CH1:Dim:3",
        "CH1:Dim:",
        "CH1:Dim:10",
        "CH1:Stopp:On",
        "CH1:Prio:On:Off",
        "CH1-Prio:On",
        "CH1:Prio",
        "CH1:Dim",
        "",
        "CH1:Automatik:Offf",   // 18 bytes
    };
    for (const QByteArray &text : cases) {
        SCOPED_TRACE(text.toHex().constData());
        QString reason;
        EXPECT_FALSE(parseDirectCommand(text, &reason).has_value());
        EXPECT_FALSE(reason.isEmpty());
    }
}

TEST(DirectCommandApply, ChangesOnlyTheNamedChannelAndRejectedTextsNothing)
{
    DeviceIdentity id;
    id.address = QHostAddress(QStringLiteral("192.168.50.209"));
    SimDevice device(id);
    const ChannelStates initial = device.channels();
    EXPECT_EQ(initial[0].level, 20) << "the level of the configuration";

    for (const char *text : {"CH2:SetLevel:99", "CH2:SwitchCh:On", "CH2:Automatik:On", "CH2:Prio:On", "CH2:Dim:2",
                             "CH5:SetLevel:3"}) {
        const DatagramOutcome h = device.handleDirect(QByteArrayView(text));
        EXPECT_TRUE(h.accepted) << text;
        EXPECT_TRUE(h.changed) << text;
    }
    const DatagramOutcome bad = device.handleDirect(QByteArrayView("CH2:SetLevel:007"));
    EXPECT_FALSE(bad.accepted);
    EXPECT_FALSE(bad.detail.isEmpty());

    const ChannelStates &now = device.channels();
    EXPECT_EQ(now[1].level, 99);
    EXPECT_TRUE(now[1].on);
    EXPECT_TRUE(now[1].automatic);
    EXPECT_TRUE(now[1].priorityMaster);
    EXPECT_EQ(now[1].dimming, Dimming::Down);
    EXPECT_EQ(now[4].level, 3);
    for (int ch : {0, 2, 3}) {
        EXPECT_EQ(now[size_t(ch)].level, initial[size_t(ch)].level);
        EXPECT_EQ(now[size_t(ch)].on, initial[size_t(ch)].on);
    }
    device.handleDirect(QByteArrayView("CH2:Dim:0"));
    device.handleDirect(QByteArrayView("CH2:SwitchCh:Off"));
    EXPECT_EQ(device.channels()[1].dimming, Dimming::Stop);
    EXPECT_FALSE(device.channels()[1].on);
    EXPECT_EQ(device.commandsAccepted(), 8);
    EXPECT_EQ(device.commandsRejected(), 1);
}
