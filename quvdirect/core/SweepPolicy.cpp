/*
 * Steps four levels by one per call, remembering each direction between calls.
 */
#include "quvdirect/core/SweepPolicy.h"

#include "quvdirect/core/DirectCommand.h"

namespace quvdirect {

SweepPolicy::Levels SweepPolicy::next(const Levels &current)
{
    for (int i = 0; i < kChannelCount; ++i) {
        if (current[i] <= 0)
            m_upwards[i] = true;
        else if (current[i] >= DirectCommand::kMaxLevel)
            m_upwards[i] = false;
    }
    Levels moved;
    // Levels from 0 to 255 stay in range: 255 gives 254, 0 gives 1.
    for (int i = 0; i < kChannelCount; ++i)
        moved[i] = m_upwards[i] ? current[i] + 1 : current[i] - 1;
    return moved;
}

} // namespace quvdirect
