#include "quvdirect/core/SweepStep.h"

#include <gtest/gtest.h>

using quvdirect::SweepStep;

namespace {

// Runs whole sweep steps on the positions as the console does.
void step(SweepStep::Directions &up, SweepStep::Positions &pos)
{
    SweepStep::turnAtEnds(up, pos);
    for (int i = 0; i < SweepStep::ChannelCount; ++i)
        pos[i] = SweepStep::nextPosition(up[i], pos[i]);
}

} // namespace

TEST(SweepStep, TurnsOnlyAtTheEnds)
{
    SweepStep::Directions up{false, true, false, true};
    SweepStep::turnAtEnds(up, {0, 255, 100, 1});
    EXPECT_EQ(up, (SweepStep::Directions{true, false, false, true}));

    EXPECT_EQ(SweepStep::nextPosition(true, 0), 1);
    EXPECT_EQ(SweepStep::nextPosition(false, 255), 254);
    EXPECT_EQ(SweepStep::nextPosition(false, 100), 99);
}

TEST(SweepStep, RunsUpAndBackInFiveHundredTenSteps)
{
    SweepStep::Directions up{};
    SweepStep::Positions pos{0, 0, 0, 0};
    for (int n = 1; n <= 255; ++n) {
        step(up, pos);
        ASSERT_EQ(pos[0], n);
    }
    EXPECT_EQ(pos, (SweepStep::Positions{255, 255, 255, 255}));
    step(up, pos);
    EXPECT_EQ(pos[0], 254);
    for (int n = 0; n < 253; ++n)
        step(up, pos);
    EXPECT_EQ(pos, (SweepStep::Positions{1, 1, 1, 1}));
    step(up, pos); // step 510
    EXPECT_EQ(pos, (SweepStep::Positions{0, 0, 0, 0}));
    step(up, pos);
    EXPECT_EQ(pos, (SweepStep::Positions{1, 1, 1, 1}));
}

TEST(SweepStep, ChannelBetweenTheEndsStartsDownwards)
{
    // All directions are downwards at creation.
    SweepStep::Directions up{};
    SweepStep::Positions pos{100, 0, 255, 3};
    step(up, pos);
    EXPECT_EQ(pos, (SweepStep::Positions{99, 1, 254, 2}));
    for (int n = 0; n < 99; ++n)
        step(up, pos);
    EXPECT_EQ(pos[0], 0);
    step(up, pos);
    EXPECT_EQ(pos[0], 1);
}
