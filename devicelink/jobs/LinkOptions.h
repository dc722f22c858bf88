#pragma once

#include "devicelink/DeviceLink.h"

namespace devicelink {

// Where the endpoint of a batch of jobs listens and sends; the programs' defaults unless
// a test says otherwise.
struct LinkOptions {
    LinkSettings settings;
    int intervalMs = kConfigGateMs; // the reply gate's inactivity interval
};

} // namespace devicelink
