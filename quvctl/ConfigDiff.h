#pragma once

#include "terrava/core/ConfigDiff.h"

namespace quvctl {

using terrava::configurationDifferences;
using terrava::describeOffsets;
using terrava::differingFields;
using terrava::differingOffsets;
using terrava::imageFieldAt;

} // namespace quvctl
