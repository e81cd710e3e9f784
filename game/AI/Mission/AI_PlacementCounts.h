#pragma once
// Least form of the mission specification's placement counts: one count per entity type
// (0 SimpleAIAircraft .. 16 Anchor) of the loaded mission, all zero until a mission sets them.

#include <cstdint>

constexpr int32_t aiPlacementCounts_TypeCount = 17;
constexpr int32_t aiPlacementCounts_AnchorType = 16;

struct aiPlacementCounts
{
    int32_t counts[aiPlacementCounts_TypeCount] = {};

    // Every placement that gets a physics actor: all types but anchors.
    uint32_t SumWithoutAnchors() const
    {
        int64_t sum = 0;
        for (int32_t type = 0; type < aiPlacementCounts_TypeCount; ++type)
            if (type != aiPlacementCounts_AnchorType && counts[type] > 0)
                sum += counts[type];
        return static_cast<uint32_t>(sum);
    }
};

// The loaded mission's counts.
inline aiPlacementCounts& aiMissionSpec_GetPlacementCounts()
{
    static aiPlacementCounts counts;
    return counts;
}
