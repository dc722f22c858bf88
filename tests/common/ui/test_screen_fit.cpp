#include "common/ui/ScreenFit.h"

#include <gtest/gtest.h>

// The scroll view a window too large for its screen gets: the room where the contents
// do not fit, their own size where they do, and a scroll bar's breadth across from
// the side that scrolls, which may make the other side scroll too.
TEST(WindowPlacement, ScrollViewTakesTheRoomTheContentsNeed)
{
    const QSize bars(15, 16); // vertical bar's width, horizontal bar's height
    struct Case { QSize contents; QSize room; QSize expected; };
    const Case cases[] = {
        {{500, 300}, {800, 600}, {500, 300}},   // fits: the contents' size
        {{800, 600}, {800, 600}, {800, 600}},   // fits exactly
        {{754, 646}, {1000, 560}, {769, 560}},  // too high: widened by the vertical bar
        {{1307, 315}, {798, 560}, {798, 331}},  // too wide: heightened by the horizontal bar
        {{754, 646}, {760, 560}, {760, 560}},   // the vertical bar leaves too little width
        {{810, 590}, {800, 600}, {800, 600}},   // the horizontal bar leaves too little height
        {{100, 100}, {5, 5}, {15, 16}},         // no room at all: a scroll bar's worth
    };
    for (const Case &c : cases)
        EXPECT_EQ(quv::scrollViewSize(c.contents, c.room, bars), c.expected)
            << c.contents.width() << "x" << c.contents.height() << " in " << c.room.width() << "x" << c.room.height();
}
