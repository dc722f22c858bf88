#include "common/Error.h"
#include "devicelink/Adapters.h"
#include "devicelink/DeviceLink.h"
#include "devicelink/Discovery.h"
#include "devicelink/Keywords.h"
#include "devicelink/SearchNotes.h"
#include "tests/support/FakePeer.h"
#include "tests/support/Pump.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace devicelink;

namespace {

// Text that does not parse gives a null QHostAddress rather than an error, so a mistyped literal
// shows up as a failed comparison further on.
QHostAddress ip(const char *text)
{
    return QHostAddress(QString::fromLatin1(text));
}

// The two flags default to false, so a plain call describes an ordinary adapter, and a
// point-to-point one has to spell out loopback as false first.
NetworkInterface iface(const char *name, int index, bool up, std::vector<InterfaceAddress> addresses,
                       bool loopback = false, bool pointToPoint = false)
{
    return NetworkInterface{QString::fromLatin1(name), index, up, loopback, pointToPoint, std::move(addresses)};
}

// Keeps the order of the input, so comparing the result with a list checks the order of the
// adapters as well as which ones are there.
QStringList names(const std::vector<Adapter> &adapters)
{
    QStringList out;
    for (const Adapter &a : adapters)
        out << a.name;
    return out;
}

} // namespace

TEST(SearchAdapters, EveryUpIpv4AdapterButLoopbackAndPointToPointIsAsked)
{
    // The refused rows each miss one condition, so a failure points at a single rule: an up state,
    // an IPv4 address, a nonzero index, and neither the loopback nor the point-to-point flag.
    struct Case {
        const char *what;
        NetworkInterface interface;
        bool asked;
    };
    const Case cases[] = {
        {"cable", iface("lan", 2, true, {{ip("192.168.1.10"), 24}}), true},
        {"wi-fi with IPv6 beside IPv4", iface("wlan", 3, true, {{ip("fe80::1"), 64}, {ip("10.0.0.5"), 24}}), true},
        {"loopback", iface("lo", 1, true, {{ip("127.0.0.1"), 8}}, true), false},
        {"down", iface("eth1", 5, false, {{ip("192.168.2.10"), 24}}), false},
        {"IPv6 only", iface("eth2", 6, true, {{ip("fe80::2"), 64}}), false},
        {"no address", iface("eth3", 7, true, {}), false},
        {"point-to-point (VPN)", iface("tun0", 8, true, {{ip("10.8.0.2"), 32}}, false, true), false},
        {"no index", iface("odd", 0, true, {{ip("192.168.3.10"), 24}}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(searchAdapters({c.interface}).size(), c.asked ? 1u : 0u);
    }
    // In the system's order; each adapter once whatever its number of addresses, named by
    // its first IPv4 address, its others counting for its networks.
    std::vector<NetworkInterface> all;
    // All eight rows go in together, then "dock" at the end; the five refused ones must drop out
    // without disturbing the order of lan, wlan and dock.
    for (const Case &c : cases)
        all.push_back(c.interface);
    all.push_back(iface("dock", 9, true, {{ip("192.168.50.10"), 24}, {ip("172.16.0.1"), 16}}));
    const std::vector<Adapter> adapters = searchAdapters(all);
    EXPECT_EQ(names(adapters), QStringList({QStringLiteral("lan"), QStringLiteral("wlan"), QStringLiteral("dock")}));
    // The IPv6 address fe80::1 stands first in wlan's list, yet the adapter is known by 10.0.0.5.
    EXPECT_EQ(adapters[1].address(), ip("10.0.0.5"));
    EXPECT_EQ(adapters[2].label(), QStringLiteral("dock (192.168.50.10)"));
    EXPECT_TRUE(adapters[2].reaches(ip("172.16.9.9")));
    EXPECT_FALSE(adapters[0].reaches(ip("192.168.50.209")));
}

TEST(SearchAdapters, NetworkTextMasksTheHostPart)
{
    // A prefix of 24 keeps the first three numbers and clears the last, 209 becoming 0; with 8,
    // just the 10 survives.
    EXPECT_EQ(networkText(ip("192.168.50.209"), 24), QStringLiteral("192.168.50.0/24"));
    EXPECT_EQ(networkText(ip("10.1.2.3"), 8), QStringLiteral("10.0.0.0/8"));
}

namespace {

// A search whose adapters the test gives: "lan" is this namespace's loopback interface
// under another name, so the request really leaves through it to the fake device.
class AdapterSearch : public ::testing::Test {
protected:
    quvtest::FakePeer peer;
    std::vector<NetworkInterface> interfaces;
    DeviceLink link{kConfigGateMs, LinkSettings{0, peer.port(), QHostAddress(QHostAddress::LocalHost),
                                               [this] { return interfaces; }}};
    Discovery discovery{link, Discovery::For::Configuration};
    int lo = quvtest::loopbackIndex();

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on with index 0
        // as its "lan".
        ASSERT_GT(lo, 0);
        link.open();
    }
    void answer(quint8 d, const QByteArray &text, int arrivedOn, quint8 c = 1)
    {
        link.receive(quvtest::searchResponse("QUV_SEARCH_RESPONSE", 192, 168, c, d, text, "V1"), ip("127.0.0.1"),
                     arrivedOn);
    }
};

} // namespace

TEST_F(AdapterSearch, TheRequestLeavesOnceThroughEachAdapterAndAFailingOneIsSkippedAndNamed)
{
    // "lan" and "lo" carry the same index and differ in the loopback flag, so a request sent for
    // both would reach the peer twice. Index 999999 is meant to match no interface, which makes
    // the send through "weg" fail.
    interfaces = {iface("lan", lo, true, {{ip("127.0.0.1"), 8}}),
                  iface("weg", 999999, true, {{ip("10.0.0.5"), 24}}),
                  iface("lo", lo, true, {{ip("127.0.0.1"), 8}}, true)};
    discovery.search();
    const auto requests = peer.collect(300);
    ASSERT_EQ(requests.size(), 1u) << "once through lan, never through loopback, not through the missing one";
    EXPECT_EQ(requests.front().data, QByteArray("QUV_SEARCH_REQUEST"));
    EXPECT_EQ(names(discovery.asked()), QStringList({QStringLiteral("lan")}));
    ASSERT_EQ(discovery.skipped().size(), 1u);
    EXPECT_EQ(discovery.skipped().front().adapter.name, QStringLiteral("weg"));
    EXPECT_TRUE(discovery.skipped().front().error.startsWith(QStringLiteral("Socket-Fehler # ")));
    EXPECT_EQ(skippedAdaptersText(discovery.skipped()).section(QLatin1Char(':'), 0, 1),
              QStringLiteral("Nicht gefragt: weg (10.0.0.5)"));

    // Only when every send fails is the search's error raised, with the gate open as before.
    interfaces = {iface("weg", 999999, true, {{ip("10.0.0.5"), 24}})};
    try {
        discovery.search();
        FAIL() << "a search that reached no adapter raised nothing";
    } catch (const quv::Error &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Socket-Fehler # ")));
    }
    EXPECT_TRUE(link.gate().awaitingReply());
}

TEST_F(AdapterSearch, AnAnswerRoutesItsUnitThroughItsAdapterAndIsMarked)
{
    interfaces = {iface("lan", lo, true, {{ip("127.0.0.1"), 24}, {ip("192.168.1.10"), 24}})};
    discovery.search();
    answer(250, "Saal", lo);
    answer(209, "Werk", lo, 50); // a factory address in another network
    answer(7, "Fremd", 0);       // the system did not tell the interface

    // Rows are numbered in the order the answers came in: 0 is Saal, 1 is Werk, 2 is Fremd.
    const AnswerMarks saal = discovery.marks(0);
    ASSERT_TRUE(saal.adapter);
    EXPECT_EQ(saal.adapter->name, QStringLiteral("lan"));
    EXPECT_TRUE(saal.foreignNetwork.isEmpty());
    EXPECT_EQ(answerToolTip(saal), QStringLiteral("Adapter: lan, dieser Computer: 127.0.0.1"));
    const AnswerMarks werk = discovery.marks(1);
    EXPECT_EQ(werk.foreignNetwork, QStringLiteral("192.168.50.0/24"));
    EXPECT_EQ(answerToolTip(werk), QStringLiteral("Adapter: lan, dieser Computer: 127.0.0.1\n"
                                                  "anderes Netz: dieser Computer hat keine Adresse in 192.168.50.0/24"));
    EXPECT_EQ(silentForeignUnitText(ip("192.168.50.209"), werk),
              QStringLiteral("Keine Antwort von 192.168.50.209.\n"
                             "Das Gerät ist in einem anderen Netz: dieser Computer hat keine Adresse in 192.168.50.0/24.\n"
                             "Abhilfe: dem Adapter „lan“ eine Adresse in diesem Netz geben, z. B. 192.168.50.10 / "
                             "255.255.255.0, und erneut versuchen."));
    EXPECT_TRUE(silentForeignUnitText(ip("192.168.1.250"), saal).isEmpty());
    // Without a known interface there is no adapter to judge the address by, so the row names no
    // foreign network either.
    EXPECT_FALSE(discovery.marks(2).adapter);
    EXPECT_TRUE(discovery.marks(2).foreignNetwork.isEmpty());

    // Every later datagram to an answered unit leaves through the adapter it answered on,
    // with this computer's address there as its source.
    const Route *route = link.endpoint().routeTo(ip("192.168.50.209"));
    ASSERT_TRUE(route);
    EXPECT_EQ(route->interfaceIndex, lo);
    EXPECT_EQ(route->source, ip("127.0.0.1"));
    // The unit that answered with index 0 gets no route, since nothing tells which adapter leads
    // to it.
    EXPECT_FALSE(link.endpoint().routeTo(ip("192.168.1.7")));
    // A new search forgets the routes.
    interfaces.clear();
    // An empty interface list is expected to pass without an exception, unlike a list whose sends
    // all fail.
    discovery.search();
    EXPECT_FALSE(link.endpoint().routeTo(ip("192.168.50.209")));
}

TEST_F(AdapterSearch, AnAddressIsDoubledWhenOneAdapterBringsTwoAnswersOrTwoBringDifferentTexts)
{
    interfaces = {iface("lan", lo, true, {{ip("127.0.0.1"), 24}, {ip("192.168.1.10"), 24}}),
                  iface("dock", lo, true, {{ip("127.0.0.1"), 24}, {ip("192.168.1.11"), 24}})};
    discovery.search();
    ASSERT_EQ(discovery.asked().size(), 2u);
    // "dock" shares lan's index here; a second adapter of its own is told by index 0 below.
    QSignalSpy doubled(&discovery, &Discovery::doubled);

    // The expected units agree with the larger of two numbers: the most answers through one
    // adapter, and the count of different texts. Saal through lo and Saal through 0 gives max(1,
    // 1) = 1, one unit heard twice; Saal twice through lo gives max(2, 1) = 2.
    struct Case {
        const char *what;
        std::vector<std::pair<QByteArray, int>> answers; // text, interface
        int units;
    };
    const Case cases[] = {
        {"one answer", {{"Saal", lo}}, 1},
        {"two answers through one adapter, same texts", {{"Saal", lo}, {"Saal", lo}}, 2},
        {"one unit seen through two adapters", {{"Saal", lo}, {"Saal", 0}}, 1},
        {"two adapters, different texts", {{"Saal", lo}, {"Neu", 0}}, 2},
        {"three through one adapter", {{"A", lo}, {"B", lo}, {"C", lo}}, 3},
    };
    quint8 d = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++d;
        for (const auto &[text, arrivedOn] : c.answers)
            answer(d, text, arrivedOn);
        const QHostAddress address(QStringLiteral("192.168.1.%1").arg(d));
        EXPECT_EQ(discovery.unitsAt(address), c.units);
        const std::vector<size_t> rows = discovery.rowsStating(address);
        // Every answer keeps its own row, even where two count as one unit; each of those rows
        // then carries the count for the whole address.
        ASSERT_EQ(rows.size(), c.answers.size());
        for (const size_t row : rows)
            EXPECT_EQ(discovery.marks(row).unitsAtAddress, c.units);
    }
    // Told once per new count: 2, 2, 2 then 3.
    EXPECT_EQ(doubled.count(), 4);
    EXPECT_EQ(doubledAddressQuestion(2, ip("192.168.1.250")),
              QStringLiteral("2 Geräte antworten unter 192.168.1.250. Nur eines davon wird erreicht. Trotzdem fortfahren?"));

    // The IP question's warnings: another listed unit's address, or this computer's.
    EXPECT_EQ(newAddressWarning(ip("192.168.1.2"), ip("192.168.1.3"), discovery),
              QStringLiteral("Achtung: 192.168.1.2 ist schon die Adresse eines anderen Geräts der Liste."));
    EXPECT_EQ(newAddressWarning(ip("192.168.1.11"), ip("192.168.1.3"), discovery),
              QStringLiteral("Achtung: 192.168.1.11 ist eine Adresse dieses Computers (dock)."));
    EXPECT_TRUE(newAddressWarning(ip("192.168.1.99"), ip("192.168.1.3"), discovery).isEmpty());
    EXPECT_TRUE(newAddressWarning(ip("192.168.1.3"), ip("192.168.1.3"), discovery).isEmpty());
}

TEST_F(AdapterSearch, AWaitThatClosesWithoutAnswerTellsWhoWasAskedAndTheUsualCauses)
{
    interfaces = {iface("lan", lo, true, {{ip("127.0.0.1"), 24}}), iface("weg", 999999, true, {{ip("10.0.0.5"), 24}})};
    QSignalSpy finished(&discovery, &Discovery::finished);
    discovery.search();
    // Ends the wait at once by emitting the gate's signal, which spares the test the real reply
    // time.
    Q_EMIT link.gate().expired();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(discovery.responses().empty());
    const QStringList lines = emptySearchLines(discovery.asked(), discovery.skipped());
    // Stops the test before lines[0] to lines[2] are read from a list that is too short.
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("Kein Gerät hat geantwortet."));
    EXPECT_EQ(lines[1], QStringLiteral("Gefragt über: lan (127.0.0.1)"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Nicht gefragt: weg (10.0.0.5): Socket-Fehler # ")));
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("für private Netzwerke zulassen")));
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("„Öffentlich“")));
    // Only a search's wait is told: the gate of an exchange closing is not.
    link.gate().request();
    Q_EMIT link.gate().expired();
    EXPECT_EQ(finished.count(), 1);
}
