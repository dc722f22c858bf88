#include "quvsim/DueQueue.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using quvsim::DueQueue;

namespace {

struct Push {
    qint64 due;
    int id;
};

struct Take {
    qint64 now;
    std::vector<int> ids; // what leaves at that time, in order
};

} // namespace

TEST(DueQueue, ItemsLeaveWhenDueEarliestFirstAndTiesInTheirOrder)
{
    const struct {
        const char *name;
        std::vector<Push> pushes;
        std::vector<Take> takes;
    } cases[] = {
        {"pushed latest first", {{30, 1}, {20, 2}, {10, 3}}, {{30, {3, 2, 1}}}},
        {"same time, in the order pushed", {{10, 1}, {10, 2}, {5, 3}, {10, 4}}, {{10, {3, 1, 2, 4}}}},
        {"nothing before its time", {{10, 1}}, {{9, {}}, {10, {1}}, {11, {}}}},
        {"in steps", {{5, 1}, {15, 2}, {25, 3}, {15, 4}}, {{14, {1}}, {20, {2, 4}}, {100, {3}}}},
        {"a time already passed", {{-5, 1}, {0, 2}}, {{0, {1, 2}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DueQueue<int> queue;
        for (const Push &p : c.pushes)
            queue.push(p.due, p.id);
        for (const Take &t : c.takes)
            EXPECT_EQ(queue.takeDue(t.now), t.ids) << "at " << t.now;
        EXPECT_TRUE(queue.isEmpty());
    }
}

TEST(DueQueue, NextDueIsTheEarliestLeft)
{
    DueQueue<std::string> queue;
    queue.push(40, "late");
    queue.push(10, "early");
    queue.push(25, "middle");
    EXPECT_EQ(queue.nextDueNs(), 10);
    EXPECT_EQ(queue.takeDue(10), std::vector<std::string>{"early"});
    EXPECT_EQ(queue.nextDueNs(), 25);
    EXPECT_EQ(queue.size(), 2);
    // Pushed while others wait: it goes before them when it is due earlier.
    queue.push(20, "pushed later, due sooner");
    EXPECT_EQ(queue.nextDueNs(), 20);
    EXPECT_EQ(queue.takeDue(30), (std::vector<std::string>{"pushed later, due sooner", "middle"}));
}
