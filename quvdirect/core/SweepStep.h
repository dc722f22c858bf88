#pragma once

#include <array>

namespace quvdirect {

// The sweep test's movement of the level sliders of channels 1 to 4: each step every
// slider moves one position towards its current end and turns when it gets there, so
// that it runs from 0 up to 255 and back in 510 steps.
class SweepStep {
public:
    static constexpr int ChannelCount = 4;
    static constexpr int Bottom = 0;
    static constexpr int Top = 255;

    using Directions = std::array<bool, ChannelCount>; // true: upwards
    using Positions = std::array<int, ChannelCount>;

    // First part of a step: a slider at the bottom turns upwards, one at the top
    // downwards; any other keeps its direction.
    static void turnAtEnds(Directions &sweepUp, const Positions &positions);

    // Second part: where a slider moves from its position.
    static int nextPosition(bool sweepUp, int position) { return sweepUp ? position + 1 : position - 1; }
};

} // namespace quvdirect
