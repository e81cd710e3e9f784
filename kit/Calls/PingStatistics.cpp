#include "kit/Calls/PingStatistics.h"

#include <cstddef>

namespace Ostrel
{
PingStatistics PingStatistics::Of(const std::vector<uint32_t>& sorted)
{
    PingStatistics s;
    if (sorted.empty())
        return s;
    const size_t count = sorted.size();
    s.minimum = sorted.front();
    s.maximum = sorted.back();
    uint32_t sum = 0;
    for (uint32_t sample : sorted)
        sum += sample;
    s.mean = s.maximum == NoAnswer ? NoAnswer : uint32_t(sum / count);
    if (count % 2 == 1)
        s.median = sorted[count / 2];
    else
    {
        const uint32_t lower = sorted[count / 2 - 1];
        const uint32_t upper = sorted[count / 2];
        s.median = upper == NoAnswer ? NoAnswer : uint32_t((uint64_t(lower) + upper) / 2);
    }
    return s;
}
}  // namespace Ostrel
