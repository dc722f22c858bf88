#pragma once

#include <QProgressBar>

namespace quvflash {

// The position as a whole percentage of the range, rounded down: 2 of 3 is 66.
int floorPercent(int value, int minimum, int maximum);

// A bar gauge whose text is the whole percentage rounded down, whatever the Qt version
// does with its own text: it must never show 100 % before the last block.
class PercentGauge : public QProgressBar {
    Q_OBJECT
public:
    explicit PercentGauge(QWidget *parent = nullptr);
    QString text() const override;

    // Sets the position at once but draws at most every kRedrawMs: QProgressBar redraws
    // on every pixel it grows, which would cost more than the block it reports.
    void setPositionLazily(int position);
    static constexpr int kRedrawMs = 40;
};

} // namespace quvflash
