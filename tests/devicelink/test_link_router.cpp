#include "devicelink/DeviceLink.h"
#include "tests/support/Wine.h"
#include "devicelink/Keywords.h"
#include "devicelink/LinkRouter.h"
#include "tests/support/FakePeer.h"
#include "tests/support/Pump.h"

#include <QSignalSpy>
#include <array>
#include <gtest/gtest.h>

using devicelink::DeviceLink;
using devicelink::LinkRouter;

namespace {

const QHostAddress kA(QStringLiteral("192.168.1.250"));
const QHostAddress kB(QStringLiteral("192.168.1.251"));
const QHostAddress kStranger(QStringLiteral("192.168.1.99"));

// Two devices on one router, each link with its own gate and an exchange that counts the
// acknowledgements it takes (matched by keyword and by the sender rule).
struct TwoDevices {
    explicit TwoDevices(int intervalMs = devicelink::kUpdateGateMs)
        : router(devicelink::LinkSettings{0, 5044, QHostAddress(QHostAddress::LocalHost)}),
          links{std::make_unique<DeviceLink>(intervalMs, router.endpoint()),
                std::make_unique<DeviceLink>(intervalMs, router.endpoint())}
    {
        const QHostAddress devices[2] = {kA, kB};
        for (int i = 0; i < 2; ++i) {
            const QHostAddress device = devices[i];
            links[i]->setSelection([device] { return device; });
            links[i]->addReplyHandler([this, i](const devicelink::Reply &r) {
                if (r.is(devicelink::kUpdUploadAck))
                    ++acks[i];
            });
            links[i]->gate().request();
            router.add(device, *links[i]);
        }
    }

    LinkRouter router;
    std::array<std::unique_ptr<DeviceLink>, 2> links;
    std::array<int, 2> acks{};
};

} // namespace

TEST(LinkRouter, EachReplyReachesTheLinkOfItsSenderOnly)
{
    struct Case {
        const char *name;
        QHostAddress sender;
        bool removeA;
        std::array<int, 2> acks;
        qint64 strangers;
    };
    const Case cases[] = {
        {"from A", kA, false, {1, 0}, 0},
        {"from B", kB, false, {0, 1}, 0},
        {"from a stranger", kStranger, false, {0, 0}, 1},
        {"from A as IPv4-mapped IPv6", QHostAddress(QStringLiteral("::ffff:192.168.1.250")), false, {1, 0}, 0},
        {"from A after A is removed", kA, true, {0, 0}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TwoDevices two;
        if (c.removeA)
            two.router.remove(kA);
        QSignalSpy handledA(two.links[0].get(), &DeviceLink::datagramHandled);
        QSignalSpy handledB(two.links[1].get(), &DeviceLink::datagramHandled);
        two.router.receive(QByteArray("UPD_UPLOAD_ACK"), c.sender);
        EXPECT_EQ(two.acks, c.acks);
        // Only the link that got the datagram restarted its gate.
        EXPECT_EQ(handledA.count(), c.acks[0]);
        EXPECT_EQ(handledB.count(), c.acks[1]);
        EXPECT_EQ(two.router.strangers(), c.strangers);
    }
}

TEST(LinkRouter, OneDevicesSilenceClosesOnlyItsOwnGate)
{
    TwoDevices two(200);
    QSignalSpy closedA(two.links[0].get(), &DeviceLink::gateClosed);
    QSignalSpy closedB(two.links[1].get(), &DeviceLink::gateClosed);
    // B answers every 50 ms for 600 ms, A never; nor does a stranger's traffic keep A's
    // gate open.
    for (int i = 0; i < 12; ++i) {
        two.router.receive(QByteArray("UPD_UPLOAD_ACK"), kB);
        two.router.receive(QByteArray("UPD_UPLOAD_ACK"), kStranger);
        quvtest::pumpFor(50);
    }
    ASSERT_EQ(closedA.count(), 1);
    EXPECT_TRUE(closedA.at(0).at(0).toBool()); // replies were still awaited
    EXPECT_FALSE(two.links[0]->gate().awaitingReply());
    EXPECT_EQ(closedB.count(), 0);
    EXPECT_TRUE(two.links[1]->gate().awaitingReply());
    EXPECT_EQ(two.acks[1], 12);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return closedB.count() == 1; }, 2000));
}

// Over sockets: two devices on two loopback addresses with the same port. Each link's
// datagrams leave from the one shared port to its own device, and each device's answer
// comes back to its own link.
TEST(LinkRouter, TwoDevicesOnOneSocket)
{
    QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES();
    quvtest::FakePeer a(QHostAddress(QStringLiteral("127.0.0.2")));
    quvtest::FakePeer b(QHostAddress(QStringLiteral("127.0.0.3")), a.port());
    ASSERT_EQ(b.port(), a.port());
    LinkRouter router(devicelink::LinkSettings{0, a.port(), QHostAddress(QHostAddress::LocalHost)});
    router.open();
    std::array<int, 2> acks{};
    std::vector<std::unique_ptr<DeviceLink>> links;
    for (int i = 0; i < 2; ++i) {
        const QHostAddress device = i == 0 ? a.address() : b.address();
        links.push_back(std::make_unique<DeviceLink>(devicelink::kUpdateGateMs, router.endpoint()));
        links[i]->setSelection([device] { return device; });
        links[i]->addReplyHandler([&acks, i](const devicelink::Reply &r) {
            if (r.is(devicelink::kUpdUploadAck))
                ++acks[i];
        });
        links[i]->gate().request();
        router.add(device, *links[i]);
    }
    links[0]->endpoint().sendKeyword(a.address(), devicelink::kUpdPrepare);
    links[1]->endpoint().sendKeyword(b.address(), devicelink::kUpdStart);
    quvtest::Received got;
    ASSERT_TRUE(a.waitFor(got));
    EXPECT_EQ(got.data, QByteArray("UPD_PREPAR"));
    EXPECT_EQ(got.senderPort, router.endpoint().localPort());
    ASSERT_TRUE(b.waitFor(got));
    EXPECT_EQ(got.data, QByteArray("UPD_START"));
    EXPECT_EQ(got.senderPort, router.endpoint().localPort());

    b.sendTo("UPD_UPLOAD_ACK", router.endpoint().localPort());
    b.sendTo("UPD_UPLOAD_ACK", router.endpoint().localPort());
    a.sendTo("UPD_UPLOAD_ACK", router.endpoint().localPort());
    ASSERT_TRUE(quvtest::pumpUntil([&] { return acks[0] == 1 && acks[1] == 2; }, 3000));
    EXPECT_EQ(router.strangers(), 0);
}
