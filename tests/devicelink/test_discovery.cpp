#include "common/Error.h"
#include "devicelink/DeviceLink.h"
#include "devicelink/Discovery.h"
#include "devicelink/Keywords.h"
#include "tests/support/FakePeer.h"
#include "tests/support/Pump.h"

#include <QStringList>
#include <memory>
#include <gtest/gtest.h>

using namespace devicelink;

namespace {

const QHostAddress kFirst(QStringLiteral("127.0.0.1"));
const QHostAddress kSecond(QStringLiteral("127.0.0.2"));

class DiscoveryTest : public ::testing::Test {
protected:
    quvtest::FakePeer peer;
    DeviceLink link{kConfigGateMs, LinkSettings{0, peer.port(), QHostAddress(QHostAddress::LocalHost)}};
    Discovery discovery{link, Discovery::For::Configuration};
    QStringList found; // lines, as the found signal told them

    void SetUp() override
    {
        link.open();
        QObject::connect(&discovery, &Discovery::found,
                         [this](const SearchResponse &r) { found << r.line(); });
    }

    QStringList lines() const
    {
        QStringList out;
        for (const SearchResponse &r : discovery.responses())
            out << r.line();
        return out;
    }
};

TEST_F(DiscoveryTest, EveryAnswerWhileTheGateIsOpenIsListedInArrivalOrder)
{
    discovery.search();
    quvtest::Received request;
    ASSERT_TRUE(peer.waitFor(request));
    EXPECT_EQ(request.data, QByteArray("QUV_SEARCH_REQUEST"));
    EXPECT_TRUE(link.gate().awaitingReply());

    // Search responses count from any sender, whatever is selected; a device that answers
    // twice is listed twice; the updater's keyword and our own request are not answers.
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 250, "Saal", "V2.1"), kSecond);
    link.receive(quvtest::searchResponse("UPD_SEARCH_RESPONSE", 10, 0, 0, 1, "x", "y"), kFirst);
    link.receive("QUV_SEARCH_REQUEST", kFirst);
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 10, 0, 0, 7, "Foyer", "V1"), kFirst);
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 250, "Saal", "V2.1"), kSecond);
    const QStringList expected{QStringLiteral("192.168.001.250Saal V2.1"), QStringLiteral("010.000.000.007Foyer V1"),
                               QStringLiteral("192.168.001.250Saal V2.1")};
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(discovery.responses().front().sender, kSecond);
    EXPECT_EQ(discovery.responses().front().address, QHostAddress(QStringLiteral("192.168.1.250")));

    // Once the gate has closed, answers are no longer taken; a new search forgets the old ones.
    Q_EMIT link.gate().expired();
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 10, 0, 0, 8, "Spät", "V1"), kFirst);
    EXPECT_EQ(lines().size(), 3);
    discovery.search();
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(DiscoveryTest, ADatagramRestartsTheGateUnlessItsHandlingFails)
{
    link.gate().setInterval(10000);
    discovery.search();
    QStringList errors;
    link.setReplyErrorHandler([&](const QString &text) { errors << text; });
    link.setSelection([] { return kFirst; });
    link.addReplyHandler([](const Reply &r) {
        if (r.is(kQuvUploadAck))
            throw quv::Error(QStringLiteral("kaputt"));
    });

    quvtest::pumpFor(300);
    const int waited = link.gate().remainingTime();
    ASSERT_LT(waited, 9800);
    link.receive("noise", kFirst); // any datagram restarts the timer
    EXPECT_GT(link.gate().remainingTime(), waited + 200);

    quvtest::pumpFor(300);
    const int before = link.gate().remainingTime();
    EXPECT_THROW(link.receive("QUV_UPLOAD_ACK", kFirst), quv::Error);
    EXPECT_LE(link.gate().remainingTime(), before) << "a failed handling restarted the timer";
    EXPECT_EQ(errors, QStringList{QStringLiteral("kaputt")});
}

TEST_F(DiscoveryTest, ClosingTellsWhetherRepliesWereAwaited)
{
    std::vector<bool> closings;
    QObject::connect(&link, &DeviceLink::gateClosed, [&](bool awaiting) { closings.push_back(awaiting); });
    discovery.search();
    Q_EMIT link.gate().expired();
    Q_EMIT link.gate().expired();
    EXPECT_EQ(closings, (std::vector<bool>{true, false}));
    EXPECT_FALSE(link.gate().awaitingReply());
    EXPECT_FALSE(link.gate().isRunning());
}

} // namespace

// A link outlives the objects that handle its replies (a search made for one look, an
// exchange of a job): the handler of an object gone is no longer called, the others are.
TEST_F(DiscoveryTest, TheHandlerOfAnObjectGoneLeavesTheLink)
{
    link.setSelection([] { return kFirst; });
    link.gate().request();
    int called = 0;
    auto owner = std::make_unique<QObject>();
    link.addReplyHandler(owner.get(), [&](const Reply &) { ++called; });
    int others = 0;
    link.addReplyHandler([&](const Reply &) { ++others; });
    link.receive("noise", kFirst);
    EXPECT_EQ(called, 1);
    owner.reset();
    link.receive("noise", kFirst);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(others, 2);

    // A second search on the same link, gone before a late answer comes.
    auto late = std::make_unique<Discovery>(link, Discovery::For::Configuration);
    late->search();
    late.reset();
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 250, "Saal", "V2.1"), kFirst);
    EXPECT_EQ(others, 3);
}

// Once the search's wait is over, each answer has its unit's hardware address from the
// neighbour table, where the table can tell it.
TEST(DiscoveryHardware, EachAnswerGetsItsSendersHardwareAddressWhereItNamesOneUnit)
{
    quvtest::FakePeer peer;
    const auto at = [](const char *ip) { return QHostAddress(QString::fromLatin1(ip)); };
    LinkSettings settings{0, peer.port(), QHostAddress(QHostAddress::LocalHost)};
    int lookups = 0;
    settings.neighbours = [&] {
        ++lookups;
        return std::vector<Neighbour>{
            {at("127.0.0.11"), 0, QStringLiteral("02:00:00:00:00:11")},
            {at("127.0.0.12"), 0, QStringLiteral("02:00:00:00:00:12")},
            {at("127.0.0.14"), 0, QStringLiteral("02:00:00:00:00:14")}, // two units answer from here
            {at("127.0.0.15"), 0, QStringLiteral("02:00:00:00:00:99")}, // one hardware address,
            {at("127.0.0.16"), 0, QStringLiteral("02:00:00:00:00:99")}, // two senders
            {at("127.0.0.17"), 0, QStringLiteral("02:00:00:00:00:98")}, // one hardware address for
            {at("10.0.0.1"), 0, QStringLiteral("02:00:00:00:00:98")},   // a unit and another address
        };
    };
    DeviceLink link{kConfigGateMs, settings};
    Discovery discovery{link, Discovery::For::Configuration};
    QStringList atFinish;
    QObject::connect(&discovery, &Discovery::finished, [&] {
        for (const SearchResponse &r : discovery.responses())
            atFinish << r.hardwareAddress;
    });
    link.open();
    discovery.search();
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 250, "Saal", "V1"), at("127.0.0.11"));
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 251, "Foyer", "V1"), at("127.0.0.12"));
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 50, 9, "Werk", "V1"), at("127.0.0.13"));
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 252, "A", "V1"), at("127.0.0.14"));
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 252, "B", "V1"), at("127.0.0.14"));
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 253, "C", "V1"), at("127.0.0.15"));
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 254, "D", "V1"), at("127.0.0.16"));
    link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, 1, 249, "E", "V1"), at("127.0.0.17"));
    EXPECT_EQ(lookups, 0) << "the table is read once, when the wait is over";
    Q_EMIT link.gate().expired();
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(atFinish, QStringList({QStringLiteral("02:00:00:00:00:11"), QStringLiteral("02:00:00:00:00:12"), QString(),
                                     QString(), QString(), QString(), QString(), QString()}));
}
