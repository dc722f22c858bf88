#pragma once

#include <array>

namespace quvdirect {

// The sweep test: on every tick the level sliders of channels 1 to 4 each move one step.
// A slider that stands at the lowest level turns upwards and one at the highest level
// downwards, before any of them moves; the others keep their direction. So a slider runs
// from 0 up to 255 and back down in 510 ticks. All directions point downwards at the
// start, so a slider that stands between the ends runs down first.
class SweepPolicy {
public:
    static constexpr int kIntervalMs = 10; // one tick
    static constexpr int kChannelCount = 4; // channels 1 to 4; channel 5 takes no part

    using Levels = std::array<int, kChannelCount>;      // channel 1 first
    using Directions = std::array<bool, kChannelCount>; // true: upwards

    // One tick from the sliders' current levels: turns at the ends, then gives the level
    // each slider moves to.
    Levels next(const Levels &current);

    const Directions &directions() const { return m_upwards; }
    void setDirections(const Directions &upwards) { m_upwards = upwards; }

private:
    Directions m_upwards{};
};

} // namespace quvdirect
