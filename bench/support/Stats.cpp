#include "bench/support/Stats.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace bench {

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(p / 100.0 * double(values.size()));
    const size_t index = rank < 1.0 ? 0 : std::min(values.size() - 1, size_t(rank) - 1);
    return values[index];
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double minimum(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

double maximum(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

static double secondsOf(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double monotonicSeconds()
{
    return secondsOf(CLOCK_MONOTONIC);
}

double realtimeSeconds()
{
    return secondsOf(CLOCK_REALTIME);
}

} // namespace bench
