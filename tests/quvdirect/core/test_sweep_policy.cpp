#include "quvdirect/core/SweepPolicy.h"

#include <gtest/gtest.h>

using quvdirect::SweepPolicy;
using Levels = SweepPolicy::Levels;
using Directions = SweepPolicy::Directions;

TEST(SweepPolicy, OneTickTurnsAtTheEndsThenStepsEachChannel)
{
    const struct {
        const char *what;
        Directions before;
        Levels current;
        Levels next;
        Directions after;
    } cases[] = {
        {"all at the bottom at the start", {false, false, false, false}, {0, 0, 0, 0}, {1, 1, 1, 1}, {true, true, true, true}},
        {"all at the top, running up", {true, true, true, true}, {255, 255, 255, 255}, {254, 254, 254, 254}, {false, false, false, false}},
        {"between the ends at the start: down first", {false, false, false, false}, {100, 3, 254, 1}, {99, 2, 253, 0}, {false, false, false, false}},
        {"between the ends each keeps its way", {true, false, true, false}, {1, 254, 128, 2}, {2, 253, 129, 1}, {true, false, true, false}},
        {"mixed: bottom, top, rising, falling", {false, true, true, false}, {0, 255, 254, 1}, {1, 254, 255, 0}, {true, false, true, false}},
        {"at an end already turned", {true, false, true, false}, {0, 255, 0, 255}, {1, 254, 1, 254}, {true, false, true, false}},
        {"one channel at each place", {false, false, true, true}, {255, 0, 7, 200}, {254, 1, 8, 201}, {false, true, true, true}},
    };
    for (const auto &c : cases) {
        SweepPolicy policy;
        EXPECT_EQ(policy.directions(), (Directions{false, false, false, false})) << c.what;
        policy.setDirections(c.before);
        EXPECT_EQ(policy.next(c.current), c.next) << c.what;
        EXPECT_EQ(policy.directions(), c.after) << c.what;
    }
}

TEST(SweepPolicy, RunsUpAndBackInFiveHundredTenTicks)
{
    SweepPolicy policy;
    Levels levels{0, 0, 0, 0};
    for (int n = 1; n <= 255; ++n) {
        levels = policy.next(levels);
        ASSERT_EQ(levels[0], n);
    }
    EXPECT_EQ(levels, (Levels{255, 255, 255, 255}));
    levels = policy.next(levels);
    EXPECT_EQ(levels[0], 254);
    for (int n = 0; n < 253; ++n)
        levels = policy.next(levels);
    EXPECT_EQ(levels, (Levels{1, 1, 1, 1}));
    levels = policy.next(levels); // tick 510
    EXPECT_EQ(levels, (Levels{0, 0, 0, 0}));
    levels = policy.next(levels);
    EXPECT_EQ(levels, (Levels{1, 1, 1, 1}));
}

TEST(SweepPolicy, ChannelBetweenTheEndsRunsDownToTheBottomThenUp)
{
    SweepPolicy policy;
    Levels levels{100, 0, 255, 3};
    levels = policy.next(levels);
    EXPECT_EQ(levels, (Levels{99, 1, 254, 2}));
    for (int n = 0; n < 99; ++n)
        levels = policy.next(levels);
    EXPECT_EQ(levels[0], 0);
    levels = policy.next(levels);
    EXPECT_EQ(levels[0], 1);
}
