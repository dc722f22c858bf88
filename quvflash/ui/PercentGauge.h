#pragma once

#include <QProgressBar>
#include <optional>

namespace quvflash {

// The position as a whole percentage of the range, rounded down: 2 of 3 is 66.
int floorPercent(int value, int minimum, int maximum);

// A bar gauge whose text is the whole percentage rounded down, whatever the Qt version
// does with its own text: it must never show 100 % before the last block. It draws
// itself, a black bar on white in a thin frame with the text over it, the same with
// every style: the platform styles draw their own colours and shapes, at several
// times the cost of a few rectangles.
class PercentGauge : public QProgressBar {
    Q_OBJECT
public:
    explicit PercentGauge(QWidget *parent = nullptr);
    QString text() const override;

    // Takes the newest of the positions given within kRedrawMs when that time ends, so
    // that the bar changes, and draws, at most every kRedrawMs: QProgressBar redraws on
    // every pixel it grows and tells every change to accessibility, which at a block per
    // few microseconds would cost more than the block it reports.
    void setPositionLazily(int position);
    // Takes the position at once; one still held back is dropped.
    void setPosition(int position);
    // Takes a held-back position at once: the end of a transfer shows where it ended.
    void showHeldPosition();
    static constexpr int kRedrawMs = 40;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_holding = false;
    std::optional<int> m_held;
};

} // namespace quvflash
