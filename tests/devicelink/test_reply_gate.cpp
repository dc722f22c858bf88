#include "tests/support/Pump.h"
#include "devicelink/ReplyGate.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using devicelink::ReplyGate;

TEST(ReplyGate, StartKeepsRemainingTimeRestartGivesFullInterval)
{
    ReplyGate gate(400);
    gate.request();
    EXPECT_TRUE(gate.awaitingReply());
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
    EXPECT_FALSE(gate.awaitingReply());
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
    EXPECT_FALSE(gate.awaitingReply());
    EXPECT_TRUE(gate.isRunning());
    ASSERT_TRUE(quvtest::pumpUntil([&] { return spy.count() == 1; }, 2000));
    EXPECT_FALSE(gate.isRunning());
}

// A transfer restarts the gate with every acknowledgement: however many restarts come,
// the expiry comes no sooner than one interval after the last of them, and once.
TEST(ReplyGate, ExpiryFollowsTheLastOfManyRestarts)
{
    ReplyGate gate(120);
    QSignalSpy spy(&gate, &ReplyGate::expired);
    QObject::connect(&gate, &ReplyGate::expired, &gate, &ReplyGate::close);
    gate.request();
    for (int i = 0; i < 40; ++i) { // 400 ms of datagrams, each well within the interval
        quvtest::pumpFor(10);
        gate.restart();
    }
    EXPECT_EQ(spy.count(), 0);
    QElapsedTimer sinceLast;
    sinceLast.start();
    EXPECT_GT(gate.remainingTime(), 60);
    ASSERT_TRUE(quvtest::pumpUntil([&] { return spy.count() > 0; }, 2000));
    EXPECT_GE(sinceLast.elapsed(), 115); // the timer's own rounding aside, never early
    quvtest::pumpFor(300);
    EXPECT_EQ(spy.count(), 1);
}

// An expiry whose handler leaves the gate open comes again one interval later; a new
// interval set while running starts the wait afresh.
TEST(ReplyGate, ExpiryNotClosedRepeatsAndNewIntervalRestarts)
{
    ReplyGate gate(60);
    QSignalSpy spy(&gate, &ReplyGate::expired);
    gate.request();
    ASSERT_TRUE(quvtest::pumpUntil([&] { return spy.count() >= 2; }, 2000));
    EXPECT_TRUE(gate.isRunning());
    gate.setInterval(5000);
    EXPECT_EQ(gate.interval(), 5000);
    EXPECT_GT(gate.remainingTime(), 4000);
    const int before = spy.count();
    quvtest::pumpFor(200);
    EXPECT_EQ(spy.count(), before);
    gate.stop();
    EXPECT_EQ(gate.remainingTime(), -1);
}
