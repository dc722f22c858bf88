#include "common/ui/WindowPlacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, MovesOnlyWhatWouldStandOutsideTheScreen)
{
    const QRect full(0, 0, 1920, 1080);
    struct Case { QRect frame; QRect area; QPoint expected; };
    const Case cases[] = {
        {QRect(233, 775, 1309, 317), QRect(0, 0, 1920, 1200), QPoint(233, 775)}, // fits: stays
        {QRect(233, 775, 1309, 317), full, QPoint(233, 763)},                     // lifted just enough
        {QRect(233, 775, 1309, 317), QRect(0, 0, 1366, 768), QPoint(57, 451)},    // small laptop
        {QRect(233, 775, 1309, 317), QRect(0, 0, 800, 600), QPoint(0, 283)},      // wider than the screen
        {QRect(-50, -20, 300, 200), full, QPoint(0, 0)},
        {QRect(2100, 10, 300, 200), QRect(1920, 0, 1280, 1024), QPoint(2100, 10)}, // second screen
    };
    for (const Case &c : cases)
        EXPECT_EQ(quv::placeWithin(c.frame, c.area), c.expected) << c.frame.x() << "," << c.frame.y();
}
