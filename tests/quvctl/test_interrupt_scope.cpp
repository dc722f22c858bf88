// The first Ctrl+C within an InterruptScope is a call in the event loop, the next one
// ends the program; outside a scope Ctrl+C ends it as always.
#include "quvctl/Interrupt.h"
#include "tests/support/Pump.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <csignal>

// The signals of a Linux program. On Windows the scope is told by the console's control
// handler, which a test process cannot be sent Ctrl+C through (Wine refuses the event for
// the whole console): that path is not tested here.
#ifndef _WIN32

namespace {

using quvctl::InterruptScope;

// A while of the event loop, for a call that must not come.
void pumpAWhile()
{
    quvtest::pumpUntil([] { return false; }, 200);
}

// A process whose scope has taken one Ctrl+C already (the callback ran), for the death
// tests: the next signal must end it.
void interruptOnceThenRaise(int second)
{
    int calls = 0;
    const InterruptScope scope([&calls] { ++calls; });
    std::raise(SIGINT);
    quvtest::pumpUntil([&calls] { return calls == 1; }, 2000);
    if (calls != 1)
        std::_Exit(3);
    std::raise(second);
    std::_Exit(0); // still alive: the test fails
}

void raiseAfterAScope()
{
    { const InterruptScope scope([] {}); }
    std::raise(SIGINT);
    std::_Exit(0);
}

} // namespace

TEST(InterruptScope, TheFirstSignalIsOneCallInTheEventLoop)
{
    for (const int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        int calls = 0;
        const InterruptScope scope([&calls] { ++calls; });
        std::raise(number);
        EXPECT_EQ(calls, 0) << "called from the signal handler, not from the event loop";
        EXPECT_TRUE(quvtest::pumpUntil([&calls] { return calls == 1; }, 2000));
        pumpAWhile();
        EXPECT_EQ(calls, 1);
    }
}

// A signal taken while one scope lived but not yet handled when it ended is not handed to
// the next scope.
TEST(InterruptScope, ASignalLeftOverFromAnEndedScopeReachesNoLaterOne)
{
    {
        const InterruptScope scope([] { ADD_FAILURE() << "called after its scope ended"; });
        std::raise(SIGINT);
    }
    int calls = 0;
    const InterruptScope later([&calls] { ++calls; });
    pumpAWhile();
    EXPECT_EQ(calls, 0);
}

// Started to ignore Ctrl+C (nohup, "&" in a script): the scope leaves it ignored.
TEST(InterruptScope, ASignalIgnoredBeforeStaysIgnored)
{
    struct sigaction before;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &before), 0);
    int calls = 0;
    {
        const InterruptScope scope([&calls] { ++calls; });
        std::raise(SIGINT);
        pumpAWhile();
    }
    struct sigaction after;
    ::sigaction(SIGINT, &before, &after);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

TEST(InterruptScopeDeathTest, TheSecondSignalAndOneOutsideAScopeEndTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(interruptOnceThenRaise(SIGINT), ::testing::KilledBySignal(SIGINT), "");
    EXPECT_EXIT(interruptOnceThenRaise(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(raiseAfterAScope(), ::testing::KilledBySignal(SIGINT), "");
}

#endif // _WIN32
