#include "devicelink/Endpoint.h"
#include "tests/support/Wine.h"
#include "common/Error.h"
#include "tests/support/FakePeer.h"
#include "devicelink/Keywords.h"
#include "tests/support/Pump.h"

#include <QEventLoop>
#include <QFile>
#include <cerrno>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using devicelink::Endpoint;
using devicelink::LinkSettings;
using quvtest::FakePeer;
using quvtest::Received;

namespace {

struct Link {
    FakePeer peer;
    Endpoint endpoint{LinkSettings{0, peer.port(), QHostAddress(QHostAddress::LocalHost)}};
    std::vector<QByteArray> seen;

    Link()
    {
        endpoint.open();
        endpoint.setHandler([this](const QByteArray &d, const QHostAddress &, int) { seen.push_back(d); });
    }
    void toEndpoint(const QByteArray &d) { peer.sendTo(d, endpoint.localPort()); }
};

} // namespace

TEST(Endpoint, SecondEndpointOnSamePortFailsWithGermanText)
{
    Endpoint first(LinkSettings{0, 9, QHostAddress(QHostAddress::LocalHost)});
    first.open();
    Endpoint second(LinkSettings{first.localPort(), 9, QHostAddress(QHostAddress::LocalHost)});
    try {
        second.open();
        FAIL() << "second bind succeeded";
    } catch (const quv::Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt."));
    }
    EXPECT_FALSE(second.isOpen());
    // A send on the unbound endpoint tries to open it again and reports the same.
    EXPECT_THROW(second.sendKeyword(QHostAddress(QHostAddress::LocalHost), devicelink::kUpdPrepare), quv::Error);
}

#ifdef Q_OS_LINUX
namespace {

// Takes the right to bind ports below the system's unprivileged start from this thread
// (capabilities are per thread on Linux) and gives it back on leaving.
class WithoutPrivilegedPorts {
public:
    WithoutPrivilegedPorts()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[CAP_TO_INDEX(CAP_NET_BIND_SERVICE)].effective &= ~CAP_TO_MASK(CAP_NET_BIND_SERVICE);
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutPrivilegedPorts()
    {
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_saved);
    }
    bool lowered() const { return m_lowered; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

} // namespace

// A refusal other than "in use" carries the system's error number (EACCES, 13, for a
// privileged port), not Qt's error code, and the system's text after a line break.
TEST(Endpoint, OtherBindFailureGivesTheSystemsErrorNumber)
{
    QFile start(QStringLiteral("/proc/sys/net/ipv4/ip_unprivileged_port_start"));
    if (!start.open(QIODevice::ReadOnly) || start.readAll().trimmed().toInt() <= 1)
        GTEST_SKIP() << "every port may be bound here";
    WithoutPrivilegedPorts unprivileged;
    ASSERT_TRUE(unprivileged.lowered());
    Endpoint endpoint(LinkSettings{1, 9, QHostAddress(QHostAddress::LocalHost)});
    try {
        endpoint.open();
        FAIL() << "port 1 bound without the right to";
    } catch (const quv::Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Socket-Fehler # 13\n") + qt_error_string(EACCES));
        EXPECT_GT(e.text().size(), QStringLiteral("Socket-Fehler # 13\n").size());
    }
    EXPECT_FALSE(endpoint.isOpen());
}
#endif

TEST(Endpoint, KeywordsAndPacketsLeaveByteExactFromTheBoundPort)
{
    Link link;
    link.endpoint.sendKeyword(QHostAddress(QHostAddress::LocalHost), devicelink::kQuvPrepare);
    Received r;
    ASSERT_TRUE(link.peer.waitFor(r));
    EXPECT_EQ(r.data, QByteArray("QUV_PREPAR"));
    EXPECT_EQ(r.senderPort, link.endpoint.localPort());

    const uchar buffer[8] = {1, 2, 3, 0, 5, 6, 7, 8};
    link.endpoint.sendPacket(QHostAddress(QHostAddress::LocalHost), buffer, 5);
    ASSERT_TRUE(link.peer.waitFor(r));
    EXPECT_EQ(r.data, QByteArray("\x01\x02\x03\x00\x05", 5));

    // A broadcast goes to the endpoint's broadcast address (here loopback).
    link.endpoint.broadcastKeyword(devicelink::kQuvSearchRequest);
    ASSERT_TRUE(link.peer.waitFor(r));
    EXPECT_EQ(r.data, QByteArray("QUV_SEARCH_REQUEST"));
}

TEST(Endpoint, EachSendGoesToTheAddressItNames)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    // Two devices on one port at two loopback addresses, sent to in turn: a send follows
    // the address it is given, however often the one before it named another.
    FakePeer first(QHostAddress(QStringLiteral("127.0.0.1")));
    FakePeer second(QHostAddress(QStringLiteral("127.0.0.2")), first.port());
    Endpoint endpoint{LinkSettings{0, first.port(), QHostAddress(QHostAddress::LocalHost)}};
    endpoint.open();
    const QHostAddress one(QStringLiteral("127.0.0.1"));
    const QHostAddress two(QStringLiteral("127.0.0.2"));
    for (const QHostAddress &to : {one, two, two, one})
        endpoint.sendKeyword(to, devicelink::kUpdStart);
    EXPECT_EQ(first.collect(200).size(), 2u);
    EXPECT_EQ(second.collect(200).size(), 2u);
    // No line selected: a null address is refused, not sent anywhere.
    EXPECT_THROW(endpoint.sendKeyword(QHostAddress(), devicelink::kUpdStart), quv::Error);
}

TEST(Endpoint, DropsOversizedDatagramsAndGoesOnAfterHandlerErrors)
{
    Link link;
    link.endpoint.setHandler([&](const QByteArray &d, const QHostAddress &, int) {
        link.seen.push_back(d);
        if (d == "boom")
            throw quv::Error(QStringLiteral("send failed"));
    });
    link.toEndpoint(QByteArray(8193, 'x'));
    link.toEndpoint(QByteArray(8192, 'y'));
    link.toEndpoint("boom");
    link.toEndpoint("after");
    ASSERT_TRUE(quvtest::pumpUntil([&] { return link.seen.size() >= 3; }));
    quvtest::pumpFor(50);
    ASSERT_EQ(link.seen.size(), 3u);
    EXPECT_EQ(link.seen[0].size(), 8192);
    EXPECT_EQ(link.seen[1], QByteArray("boom"));
    EXPECT_EQ(link.seen[2], QByteArray("after"));
}

TEST(Endpoint, HandlerRunningAModalLoopSeesNoFurtherDatagramUntilItReturns)
{
    Link link;
    bool inside = false;
    bool overlapped = false;
    link.endpoint.setHandler([&](const QByteArray &d, const QHostAddress &, int) {
        if (inside)
            overlapped = true;
        link.seen.push_back(d);
        if (d == "first") {
            inside = true;
            link.toEndpoint("second"); // arrives while the "box" is open
            QEventLoop loop;
            QTimer::singleShot(150, &loop, &QEventLoop::quit);
            loop.exec();
            inside = false;
        }
    });
    link.toEndpoint("first");
    ASSERT_TRUE(quvtest::pumpUntil([&] { return link.seen.size() == 2; }));
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(link.seen[1], QByteArray("second"));
}

TEST(Endpoint, BurstOfAnswersIsHandledCompletelyInArrivalOrder)
{
    Link link;
    constexpr int kBurst = 1000;
    for (int i = 0; i < kBurst; ++i)
        link.toEndpoint(QByteArray::number(i));
    ASSERT_TRUE(quvtest::pumpUntil([&] { return int(link.seen.size()) == kBurst; }, 5000)) << link.seen.size();
    for (int i = 0; i < kBurst; ++i)
        ASSERT_EQ(link.seen[size_t(i)], QByteArray::number(i));
}

TEST(Endpoint, KeepsReadingAfterBurstsLargerThanOneBatch)
{
    // Bursts that pile up while the UI thread is busy, each followed by a datagram on its
    // own: every one must be handled, the last bursts as the first.
    Link link;
    constexpr int kBurst = 1000;
    for (int cycle = 0; cycle < 4; ++cycle) {
        link.seen.clear();
        for (int i = 0; i < kBurst; ++i)
            link.toEndpoint("ANSWER");
        QThread::msleep(20);
        quvtest::pumpFor(100);
        link.toEndpoint("LATE");
        ASSERT_TRUE(quvtest::pumpUntil([&] { return int(link.seen.size()) == kBurst + 1; }, 3000))
            << "cycle " << cycle << ": handled " << link.seen.size();
        EXPECT_EQ(link.seen.back(), QByteArray("LATE"));
    }
}

TEST(Endpoint, LongBurstLetsTheEventLoopTurnBetweenBatches)
{
    // A flood must not hold the window: what the first datagram's handler posts runs
    // before the whole burst is handled.
    Link link;
    constexpr int kBurst = 1000;
    for (int i = 0; i < kBurst; ++i)
        link.toEndpoint("JUNK");
    QThread::msleep(20);
    int seenWhenLoopTurned = -1;
    bool posted = false;
    link.endpoint.setHandler([&](const QByteArray &d, const QHostAddress &, int) {
        link.seen.push_back(d);
        if (!posted) {
            posted = true;
            QTimer::singleShot(0, [&] { seenWhenLoopTurned = int(link.seen.size()); });
        }
    });
    ASSERT_TRUE(quvtest::pumpUntil([&] { return int(link.seen.size()) == kBurst; }, 5000)) << link.seen.size();
    EXPECT_GE(seenWhenLoopTurned, 1);
    EXPECT_LT(seenWhenLoopTurned, kBurst);
}

TEST(Endpoint, EmptyDatagramReachesTheHandler)
{
    Link link;
    link.toEndpoint(QByteArray());
    link.toEndpoint("next");
    ASSERT_TRUE(quvtest::pumpUntil([&] { return link.seen.size() == 2; }));
    EXPECT_TRUE(link.seen[0].isEmpty());
}

namespace {

QHostAddress ip(const char *text)
{
    return QHostAddress(QString::fromLatin1(text));
}

} // namespace

using namespace devicelink;

TEST(EndpointArrival, EachDatagramTellsTheInterfaceItCameInOn)
{
    quvtest::FakePeer peer;
    Endpoint endpoint{LinkSettings{0, peer.port(), QHostAddress(QHostAddress::LocalHost)}};
    endpoint.open();
    int arrivedOn = -1;
    endpoint.setHandler([&](const QByteArray &, const QHostAddress &, int index) { arrivedOn = index; });
    peer.sendTo("QUV_SEARCH_RESPONSE", endpoint.localPort());
    ASSERT_TRUE(quvtest::pumpUntil([&] { return arrivedOn != -1; }));
    EXPECT_EQ(arrivedOn, quvtest::loopbackIndex());

    // A route decides the interface: one that does not exist fails the send.
    const QHostAddress device(QHostAddress::LocalHost);
    endpoint.setRoute(device, Route{999999, QHostAddress()});
    EXPECT_THROW(endpoint.sendKeyword(device, kQuvPrepare), quv::Error);
    endpoint.clearRoutes();
    endpoint.sendKeyword(device, kQuvPrepare);
    quvtest::Received got;
    ASSERT_TRUE(peer.waitFor(got));
    EXPECT_EQ(got.data, QByteArray("QUV_PREPAR"));
}

TEST(EndpointRoutes, EndpointsMadeWithOneRouteTableShareItsRoutes)
{
    // The command line searches on one endpoint and transfers on another: the routes the
    // search set must hold for the transfers. Endpoints without a table given keep their own.
    LinkSettings settings;
    settings.routes = std::make_shared<RouteTable>();
    Endpoint search(settings);
    Endpoint transfers(settings);
    Endpoint window;
    Endpoint otherWindow;
    search.setRoute(ip("192.168.50.209"), Route{3, ip("192.168.1.10")});
    window.setRoute(ip("192.168.1.250"), Route{2, ip("10.0.0.5")});

    const Route *route = transfers.routeTo(ip("192.168.50.209"));
    ASSERT_TRUE(route);
    EXPECT_EQ(route->interfaceIndex, 3);
    EXPECT_EQ(route->source, ip("192.168.1.10"));
    EXPECT_FALSE(window.routeTo(ip("192.168.50.209")));
    EXPECT_FALSE(otherWindow.routeTo(ip("192.168.1.250")));
    EXPECT_FALSE(transfers.routeTo(ip("192.168.1.250")));

    search.clearRoutes(); // a new search
    EXPECT_FALSE(transfers.routeTo(ip("192.168.50.209")));
    EXPECT_TRUE(window.routeTo(ip("192.168.1.250")));
}

// A datagram that was waiting in the socket when a send left counts as come before that
// send, for the send's address only; one that comes after it does not. Also for a send
// made while a datagram is handled: the one behind it was waiting then. The order of
// handling stays the order of arrival.
TEST(Endpoint, DatagramsWaitingAtASendCountAsComeBeforeIt)
{
    const QHostAddress peerAddress(QStringLiteral("127.0.0.1"));
    const QHostAddress other(QStringLiteral("127.0.0.2"));
    Link link;
    struct Seen {
        QByteArray data;
        bool beforeSendToPeer;
        bool beforeSendToOther;
    };
    std::vector<Seen> seen;
    link.endpoint.setHandler([&](const QByteArray &d, const QHostAddress &, int) {
        seen.push_back({d, link.endpoint.arrivedBeforeLastSendTo(peerAddress), link.endpoint.arrivedBeforeLastSendTo(other)});
        if (d == "answer me")
            link.endpoint.sendKeyword(peerAddress, "REPLY");
    });

    // On loopback a datagram is in the receiving socket's queue when the send returns.
    link.toEndpoint("early");
    link.endpoint.sendKeyword(peerAddress, "REQUEST");
    link.toEndpoint("late");
    link.toEndpoint("answer me");
    link.toEndpoint("behind it");
    ASSERT_TRUE(quvtest::pumpUntil([&] { return seen.size() == 4; }, 3000)) << seen.size();
    const Seen expected[] = {
        {"early", true, false},
        {"late", false, false},
        {"answer me", false, false},
        {"behind it", true, false},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].data.toStdString());
        EXPECT_EQ(seen[i].data, expected[i].data);
        EXPECT_EQ(seen[i].beforeSendToPeer, expected[i].beforeSendToPeer);
        EXPECT_EQ(seen[i].beforeSendToOther, expected[i].beforeSendToOther);
    }
    EXPECT_FALSE(link.endpoint.arrivedBeforeLastSendTo(peerAddress)) << "outside a handler";
}
