#include "Pump.h"
#include "ReplyGate.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using devicelink::ReplyGate;

TEST(ReplyGate, StartKeepsRemainingTimeRestartGivesFullInterval)
{
    ReplyGate gate(400);
    gate.request();
    EXPECT_TRUE(gate.AwaitingReply());
    EXPECT_TRUE(gate.isRunning());
    quvtest::pumpFor(200);
    const int left = gate.remainingTime();
    EXPECT_LT(left, 300);

    gate.request(); // a second request does not lengthen the wait
    EXPECT_LE(gate.remainingTime(), left);

    gate.restart(); // a received datagram
    EXPECT_GT(gate.remainingTime(), 300);
}

TEST(ReplyGate, ExpiresOnceAfterLastRestartAndCloseStopsIt)
{
    ReplyGate gate(150);
    QSignalSpy spy(&gate, &ReplyGate::expired);
    QObject::connect(&gate, &ReplyGate::expired, &gate, &ReplyGate::close);
    gate.request();
    quvtest::pumpFor(100);
    gate.restart();
    quvtest::pumpFor(100);
    EXPECT_EQ(spy.count(), 0); // restarted before it could expire
    ASSERT_TRUE(quvtest::pumpUntil([&] { return spy.count() > 0; }, 2000));
    EXPECT_FALSE(gate.AwaitingReply());
    EXPECT_FALSE(gate.isRunning());
    quvtest::pumpFor(300);
    EXPECT_EQ(spy.count(), 1);
}

TEST(ReplyGate, DatagramWhileClosedRestartsTimerWithoutOpeningGate)
{
    ReplyGate gate(150);
    QSignalSpy spy(&gate, &ReplyGate::expired);
    QObject::connect(&gate, &ReplyGate::expired, &gate, &ReplyGate::close);
    gate.restart(); // datagram while idle
    EXPECT_FALSE(gate.AwaitingReply());
    EXPECT_TRUE(gate.isRunning());
    ASSERT_TRUE(quvtest::pumpUntil([&] { return spy.count() == 1; }, 2000));
    EXPECT_FALSE(gate.isRunning());
}
