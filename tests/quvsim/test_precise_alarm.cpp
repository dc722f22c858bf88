#include "quvsim/PreciseAlarm.h"

#include "tests/support/Pump.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using quvsim::PreciseAlarm;

namespace {

constexpr qint64 kHourNs = 3600LL * 1000 * 1000 * 1000;

struct Counted {
    PreciseAlarm alarm;
    int rings = 0;
    qint64 rangAtNs = 0; // the clock when it last rang
    Counted()
    {
        QObject::connect(&alarm, &PreciseAlarm::rang, [this] {
            ++rings;
            rangAtNs = PreciseAlarm::nowNs();
        });
    }
};

} // namespace

TEST(PreciseAlarm, RingsOnceForTheLastTimeSetAndNeverWhenCancelled)
{
    const qint64 now = PreciseAlarm::nowNs();
    const struct {
        const char *name;
        std::vector<qint64> times; // set one after the other; -1 cancels
        int rings;
    } cases[] = {
        {"a time already passed", {now - 1000}, 1},
        {"set again for a passed time", {now - 1000, now - 500}, 1},
        {"replaced by a time an hour away", {now - 1000, now + kHourNs}, 0},
        {"an hour away, then passed", {now + kHourNs, now - 1000}, 1},
        {"cancelled", {now - 1000, -1}, 0},
        {"cancelled, then set", {now + kHourNs, -1, now - 1000}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Counted counted;
        for (const qint64 t : c.times) {
            if (t < 0)
                counted.alarm.cancel();
            else
                counted.alarm.setAt(t);
        }
        EXPECT_EQ(counted.alarm.isSet(), c.times.back() >= 0);
        if (c.rings > 0) {
            EXPECT_TRUE(quvtest::pumpUntil([&] { return counted.rings > 0; }, 3000));
        }
        // Once rung it stays quiet until it is set again.
        quvtest::pumpFor(50);
        EXPECT_EQ(counted.rings, c.rings);
        EXPECT_EQ(counted.alarm.isSet(), c.times.back() >= 0 && c.rings == 0);
    }
}

TEST(PreciseAlarm, RingsAgainWhenSetAgainAfterRinging)
{
    Counted counted;
    counted.alarm.setAt(PreciseAlarm::nowNs());
    ASSERT_TRUE(quvtest::pumpUntil([&] { return counted.rings == 1; }, 3000));
    counted.alarm.setAt(PreciseAlarm::nowNs() + 2000000);
    EXPECT_TRUE(quvtest::pumpUntil([&] { return counted.rings == 2; }, 3000));
    EXPECT_GE(counted.rangAtNs, counted.alarm.dueNs()) << "rang before its time";
}
