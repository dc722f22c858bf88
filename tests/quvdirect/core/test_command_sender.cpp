#include "quvdirect/core/CommandSender.h"
#include "common/Error.h"
#include "tests/support/FakePeer.h"
#include "common/UdpSend.h"

#include <gtest/gtest.h>

using quvdirect::CommandSender;
using quvtest::FakePeer;
using quvtest::Received;

namespace {

// Stands in for the system's name resolver and records what it was asked.
struct FakeResolver {
    QStringList asked;
    QHostInfo answer;

    CommandSender::Resolver function()
    {
        return [this](const QString &name) {
            asked << name;
            return answer;
        };
    }
};

QString sendError(CommandSender &sender, const QString &text)
{
    try {
        sender.sendCommand(text);
    } catch (const quv::Error &e) {
        return e.text();
    }
    return QString();
}

class CommandSenderTest : public ::testing::Test {
protected:
    FakePeer peer;
    FakeResolver resolver;
    CommandSender sender{peer.port(), resolver.function()};
};

} // namespace

TEST(CommandSenderStart, InitialTargetIsTheFactoryAddressAndNoSocketIsOpen)
{
    const CommandSender sender;
    EXPECT_EQ(sender.targetHost(), QStringLiteral("192.168.50.209"));
    EXPECT_EQ(sender.port(), 5047);
    EXPECT_FALSE(sender.hasSocket());
}

TEST_F(CommandSenderTest, DatagramHoldsExactlyTheCommandText)
{
    sender.setTargetHost(QStringLiteral("127.0.0.1"));
    const struct {
        const char *text;
        int size;
    } cases[] = {{"CH3:SetLevel:7", 14}, {"CH1:Automatik:Off", 17}, {"CH1:Dim:0", 9}, {"CH5:SetLevel:255", 16}};
    for (const auto &c : cases) {
        sender.sendCommand(QString::fromLatin1(c.text));
        Received r;
        ASSERT_TRUE(peer.waitFor(r)) << c.text;
        EXPECT_EQ(r.data, QByteArray(c.text)) << c.text;
        EXPECT_EQ(r.data.size(), c.size) << c.text;
    }
    EXPECT_TRUE(peer.quietFor(50));
}

TEST_F(CommandSenderTest, LocalhostAndDottedQuadsAreUsedWithoutLookup)
{
    const char *targets[] = {"127.000.000.001", "localhost", "LOCALHOST", "LocalHost", " 127.0.0.1 "};
    for (const char *target : targets) {
        sender.setTargetHost(QString::fromLatin1(target));
        EXPECT_EQ(sender.targetHost(), QString::fromLatin1(target)); // stored unchanged
        sender.sendCommand(QStringLiteral("CH1:SwitchCh:On"));
        Received r;
        ASSERT_TRUE(peer.waitFor(r)) << target;
        EXPECT_EQ(r.data, QByteArray("CH1:SwitchCh:On"));
    }
    EXPECT_TRUE(resolver.asked.isEmpty()) << resolver.asked.join(QLatin1Char(',')).toStdString();

    // Leading zeros are decimal, never octal.
    struct {
        const char *text;
        const char *address;
    } quads[] = {{"192.168.001.250", "192.168.1.250"}, {"010.000.000.010", "10.0.0.10"}};
    for (const auto &q : quads)
        EXPECT_EQ(CommandSender::resolveTarget(QString::fromLatin1(q.text), resolver.function()),
                  QHostAddress(QString::fromLatin1(q.address)))
            << q.text;
    EXPECT_TRUE(resolver.asked.isEmpty());
}

TEST_F(CommandSenderTest, DigitsAndDotsThatAreNoDottedQuadFailWithoutLookup)
{
    // "127.1" and "2130706433" are 127.0.0.1 to a resolver: the peer would receive them.
    const char *targets[] = {"192.168.1", "1.2.3.4.5", "192.168.1.256", "127.1", "2130706433", "...", " 127.1"};
    for (const char *target : targets) {
        sender.setTargetHost(QString::fromLatin1(target));
        EXPECT_EQ(sendError(sender, QStringLiteral("CH1:Dim:1")),
                  QStringLiteral("'%1' ist keine gültige IPv4-Adresse").arg(QString::fromLatin1(target)));
    }
    EXPECT_TRUE(resolver.asked.isEmpty());
    EXPECT_TRUE(peer.quietFor(100));
}

TEST_F(CommandSenderTest, HostNameIsLookedUpAtEverySendAndItsFirstIPv4AddressUsed)
{
    resolver.answer.setAddresses({QHostAddress(QStringLiteral("::1")), QHostAddress(QHostAddress::LocalHost),
                                  QHostAddress(QStringLiteral("127.0.0.2"))});
    sender.setTargetHost(QStringLiteral("quv-device"));
    EXPECT_TRUE(resolver.asked.isEmpty()); // retargeting looks nothing up
    for (const char *text : {"CH2:Prio:On", "CH2:Prio:Off"}) {
        sender.sendCommand(QString::fromLatin1(text));
        Received r;
        ASSERT_TRUE(peer.waitFor(r));
        EXPECT_EQ(r.data, QByteArray(text));
    }
    EXPECT_EQ(resolver.asked, (QStringList{QStringLiteral("quv-device"), QStringLiteral("quv-device")}));
}

TEST_F(CommandSenderTest, FailedLookupIsAnErrorOfThatSend)
{
    sender.setTargetHost(QStringLiteral("nowhere"));
    resolver.answer.setError(QHostInfo::HostNotFound);
    resolver.answer.setErrorString(QStringLiteral("Host not found"));
    EXPECT_EQ(sendError(sender, QStringLiteral("CH1:Dim:1")),
              quv::socketErrorText(int(QHostInfo::HostNotFound), QStringLiteral("Host not found")));

    resolver.answer = QHostInfo();
    resolver.answer.setAddresses({QHostAddress(QStringLiteral("::1"))});
    EXPECT_EQ(sendError(sender, QStringLiteral("CH1:Dim:1")),
              QStringLiteral("Keine IPv4-Adresse für 'nowhere' gefunden"));
    EXPECT_EQ(resolver.asked.size(), 2);
    EXPECT_TRUE(peer.quietFor(100));
}

TEST_F(CommandSenderTest, BroadcastTargetsAreRefusedByTheSystem)
{
    // The loopback broadcast is refused only without broadcast permission; this guards
    // the next send, which must never leave the machine.
    sender.setTargetHost(QStringLiteral("127.255.255.255"));
    const QString loopbackError = sendError(sender, QStringLiteral("CH1:SwitchCh:On"));
    ASSERT_TRUE(loopbackError.startsWith(QStringLiteral("Socket-Fehler # "))) << loopbackError.toStdString();
    EXPECT_FALSE(loopbackError.startsWith(QStringLiteral("Socket-Fehler # 0\n")));
    // Nothing is retried: the next send fails the same way.
    EXPECT_EQ(sendError(sender, QStringLiteral("CH1:SwitchCh:On")), loopbackError);

    sender.setTargetHost(QStringLiteral("255.255.255.255"));
    const QString limitedError = sendError(sender, QStringLiteral("CH1:SwitchCh:On"));
    EXPECT_TRUE(limitedError.startsWith(QStringLiteral("Socket-Fehler # "))) << limitedError.toStdString();
}

TEST_F(CommandSenderTest, OneLocalPortUntilTheTargetChanges)
{
    EXPECT_FALSE(sender.hasSocket());
    sender.setTargetHost(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(sender.hasSocket());
    EXPECT_TRUE(peer.quietFor(50)); // retargeting sends nothing

    auto portsOfSends = [&](int count) {
        QList<quint16> ports;
        for (int i = 0; i < count; ++i) {
            sender.sendCommand(QStringLiteral("CH4:SetLevel:%1").arg(i));
            Received r;
            if (!peer.waitFor(r))
                break;
            EXPECT_EQ(r.sender, QHostAddress(QHostAddress::LocalHost));
            ports << r.senderPort;
        }
        return ports;
    };

    const QList<quint16> first = portsOfSends(3);
    ASSERT_EQ(first.size(), 3);
    EXPECT_NE(first[0], 0);
    EXPECT_EQ(first[1], first[0]);
    EXPECT_EQ(first[2], first[0]);

    sender.setTargetHost(QStringLiteral("127.0.0.1"));
    const QList<quint16> second = portsOfSends(2);
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[1], second[0]);
    EXPECT_NE(second[0], first[0]);
}
