#pragma once
// The level environment's cityscape: none until the level loader hands one over.

#include <cstdint>
#include <utility>
#include <vector>

#include "Cityscape/SL_CityScape.h"

// Null while the level has no cityscape.
slCityScape* gfxEnvironment_GetCityScape();
// The level loader's hand-over (null when the level is unloaded); the cityscape stays the caller's.
void gfxEnvironment_SetCityScape(slCityScape* cityscape);

// A cityscape of placed buildings in one cell, in the order they were added (entry i is
// {0, i}); it answers placement and sphere queries. Levels without a cityscape renderer can hand
// one of these to the environment; tests build their cities with it.
class gfxPlacedCityScape : public slCityScape
{
public:
    // The new placement's entry index.
    int32_t AddPlacement(const maVector3D& position);
    slCityScapePlacement* GetPlacement(int32_t placementId) const override;
    slCityScapePlacement* GetPlacementInCell(int32_t cell, int32_t index) const override;
    // Every placement whose position lies within the sphere (on its surface included), in order.
    void FindPlacementsInSphere(const maVector3D& centre, float radius,
                                std::vector<std::pair<int32_t, int32_t>>& found) const override;
    int32_t GetPlacementCount() const { return int32_t(m_placements.size()); }

private:
    mutable std::vector<slCityScapePlacement> m_placements;
};
