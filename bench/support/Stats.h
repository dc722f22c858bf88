#pragma once

#include <vector>

namespace bench {

// Nearest-rank statistics; the input need not be sorted. Empty input gives 0.
double median(std::vector<double> values);
double percentile(std::vector<double> values, double p); // p in [0, 100]
double minimum(const std::vector<double> &values);
double maximum(const std::vector<double> &values);

// Monotonic and wall-clock time in seconds, as doubles.
double monotonicSeconds();
double realtimeSeconds();

} // namespace bench
