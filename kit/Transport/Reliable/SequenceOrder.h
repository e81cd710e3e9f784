#pragma once
// The order of 16-bit sequence ids: the distance a - b reduced into -32768..32768 across the wrap;
// a comes after b when the distance is positive. Of two ids exactly 32768 apart the numerically
// larger one comes first.

#include <cstdint>

namespace Ostrel
{
inline int32_t SequenceDistance(uint16_t a, uint16_t b)
{
    int32_t d = int32_t(a) - int32_t(b);
    if (d >= 32768)
        d -= 65536;
    else if (d <= -32768)
        d += 65536;
    return d;
}

// Orders ids by sequence within any window of less than half the id space.
struct SequenceLess
{
    bool operator()(uint16_t a, uint16_t b) const { return SequenceDistance(a, b) < 0; }
};
}  // namespace Ostrel
