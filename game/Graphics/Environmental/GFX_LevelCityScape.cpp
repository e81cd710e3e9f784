/*
 * Holds the environment's single cityscape pointer, and answers lookups and sphere queries from a
 * flat list whose index serves as both placement id and index within cell 0.
 */
#include "Graphics/Environmental/GFX_LevelCityScape.h"

namespace
{
slCityScape* s_cityscape = nullptr;
}

slCityScape* gfxEnvironment_GetCityScape() { return s_cityscape; }

void gfxEnvironment_SetCityScape(slCityScape* cityscape) { s_cityscape = cityscape; }

int32_t gfxPlacedCityScape::AddPlacement(const maVector3D& position)
{
    slCityScapePlacement placement{};
    placement.position = position;
    m_placements.push_back(placement);
    return int32_t(m_placements.size()) - 1;
}

slCityScapePlacement* gfxPlacedCityScape::GetPlacement(int32_t placementId) const
{
    return GetPlacementInCell(0, placementId);
}

slCityScapePlacement* gfxPlacedCityScape::GetPlacementInCell(int32_t cell, int32_t index) const
{
    if (cell != 0 || index < 0 || index >= int32_t(m_placements.size()))
        return nullptr;
    // Points into the vector's own storage, so an AddPlacement that makes it reallocate leaves
    // earlier pointers dangling.
    return &m_placements[size_t(index)];
}

void gfxPlacedCityScape::FindPlacementsInSphere(const maVector3D& centre, float radius,
                                                std::vector<std::pair<int32_t, int32_t>>& found) const
{
    // Matches are appended without clearing found, so results of earlier queries stay in front.
    for (size_t i = 0; i < m_placements.size(); ++i)
        if (maVector3D::Distance(m_placements[i].position, centre) <= radius)
            found.emplace_back(0, int32_t(i));
}
