/*
 * Updates the caller's slider directions at either end, so that nextPosition then moves away from
 * it.
 */
#include "quvdirect/core/SweepStep.h"

namespace quvdirect {

void SweepStep::turnAtEnds(Directions &sweepUp, const Positions &positions)
{
    for (int i = 0; i < ChannelCount; ++i) {
        if (positions[i] <= Bottom)
            sweepUp[i] = true;
        else if (positions[i] >= Top)
            sweepUp[i] = false;
    }
}

} // namespace quvdirect
