#include "quvflash/ui/PercentGauge.h"

#include "tests/support/Pump.h"

#include <QColor>
#include <QImage>
#include <QList>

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

// Positions wait for the end of the hold that the first of them starts, and only the
// newest is taken; the end of a transfer takes it at once, and a position set directly
// drops it.
TEST(PercentGauge, HoldsPositionsBackAndTakesTheNewest)
{
    quvflash::PercentGauge gauge;
    gauge.setRange(0, 255);
    gauge.setPosition(0);
    QList<int> shown;
    QObject::connect(&gauge, &QProgressBar::valueChanged, &gauge, [&](int value) { shown << value; });
    for (int block = 1; block <= 3; ++block)
        gauge.setPositionLazily(block);
    EXPECT_EQ(gauge.value(), 0);
    EXPECT_TRUE(quvtest::pumpUntil([&] { return gauge.value() == 3; }, 1000));
    EXPECT_EQ(shown, QList<int>{3});

    gauge.setPositionLazily(4);
    gauge.setPositionLazily(5);
    gauge.showHeldPosition();
    EXPECT_EQ(gauge.value(), 5);

    gauge.setPositionLazily(6);
    gauge.setPosition(0); // a new transfer: the held position must not come back
    quvtest::pumpFor(3 * quvflash::PercentGauge::kRedrawMs);
    EXPECT_EQ(gauge.value(), 0);
    EXPECT_EQ(shown, (QList<int>{3, 5, 0}));
}

// The bar is black on white in a frame, under any style and system colours: the filled
// part is as wide as the position's share of the inside.
TEST(PercentGauge, DrawsABlackBarOnWhite)
{
    quvflash::PercentGauge gauge;
    gauge.resize(442, 16);
    gauge.setRange(0, 4);
    gauge.setPosition(1); // a quarter of the 440 pixels inside: 110
    QImage image(gauge.size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    gauge.render(&image);
    const int middle = 8;
    EXPECT_EQ(image.pixelColor(0, middle), QColor(Qt::darkGray)); // the frame
    EXPECT_EQ(image.pixelColor(5, middle), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(110, middle), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(112, middle), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(430, middle), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(441, middle), QColor(Qt::darkGray));
}
