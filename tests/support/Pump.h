#pragma once

#include <functional>

namespace quvtest {

// Runs the event loop until the condition holds or the time is up; returns the condition.
bool pumpUntil(const std::function<bool()> &condition, int timeoutMs = 3000);
// Runs the event loop for the given time.
void pumpFor(int ms);

} // namespace quvtest
