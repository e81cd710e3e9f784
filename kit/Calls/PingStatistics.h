#pragma once
// Minimum, maximum, mean and median of a set of round-trip samples in ms (all ones: no answer).

#include <cstdint>
#include <vector>

namespace Ostrel
{
struct PingStatistics
{
    static constexpr uint32_t NoAnswer = 0xFFFFFFFFu;

    // From samples sorted ascending; all four 0 for none. The mean is the unsigned sum over the
    // count (all ones when the maximum is); an even count's median is the halved sum of the two
    // middle samples (all ones when the upper one is).
    static PingStatistics Of(const std::vector<uint32_t>& sorted);
    // A set has an answer when its maximum is not all ones.
    bool HasAnswer() const { return maximum != NoAnswer; }

    uint32_t minimum = 0;
    uint32_t maximum = 0;
    uint32_t mean = 0;
    uint32_t median = 0;
};
}  // namespace Ostrel
