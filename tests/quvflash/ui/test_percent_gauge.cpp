#include "quvflash/ui/PercentGauge.h"

#include <gtest/gtest.h>

TEST(PercentGauge, ShowsWholePercentRoundedDown)
{
    quvflash::PercentGauge gauge;
    const struct {
        int value, maximum;
        const char *text;
    } cases[] = {{0, 100, "0%"}, {1, 3, "33%"}, {2, 3, "66%"}, {3, 3, "100%"}, {199, 200, "99%"}, {1, 1, "100%"}};
    for (const auto &c : cases) {
        gauge.setRange(0, c.maximum);
        gauge.setValue(c.value);
        EXPECT_EQ(gauge.text(), QLatin1String(c.text)) << c.value << "/" << c.maximum;
    }
}
