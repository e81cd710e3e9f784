/*
 * Keeps the pointer to the level's cityscape and one damage callback, and passes area damage on
 * only while both are set. It also builds a cityscape by hand: adding a placement creates the
 * single cell on first use, and the lookups read that same cell, so the index returned by the add
 * is the id to look up with.
 */
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"

namespace
{
slCityScape* s_cityscape = nullptr;
gfxEnvironmentSphereDamage s_sphereDamage = nullptr;
} // namespace

slCityScape* gfxEnvironment_GetCityScape() { return s_cityscape; }

void gfxEnvironment_SetCityScape(slCityScape* cityscape) { s_cityscape = cityscape; }

void gfxEnvironment_SetSphereDamage(gfxEnvironmentSphereDamage damage) { s_sphereDamage = damage; }

void gfxEnvironment_ApplySphereDamage(const maVector3D& centre, float radius, const evEvent_DamageEffect& record)
{
    if (s_cityscape != nullptr && s_sphereDamage != nullptr)
        s_sphereDamage(centre, radius, record);
}

int32_t gfxPlacedCityScape::AddPlacement(const maVector3D& position)
{
    // The one cell holds them, so that the cityscape's damage reaches them by their ids.
    slCityScapeGrid& grid = GetGrid();
    if (grid.cells.empty())
    {
        grid.cells.resize(1);
        grid.cellsX = grid.cellsZ = 1;
    }
    slCityScapePlacement placement{};
    placement.position = position;
    // Appending may move the vector's storage, so a pointer to a placement in it must be fetched
    // again by id afterwards.
    grid.cells[0].placements.push_back(placement);
    return int32_t(grid.cells[0].placements.size()) - 1;
}

slCityScapePlacement* gfxPlacedCityScape::GetPlacement(int32_t placementId) const
{
    return GetPlacementInCell(0, placementId);
}

void gfxPlacedCityScape::FindPlacementsInSphere(const maVector3D& centre, float radius,
                                                std::vector<std::pair<int32_t, int32_t>>& found) const
{
    // Before the first add there is no cell 0 to index. Results are appended, so what found
    // already holds stays.
    if (GetGrid().cells.empty())
        return;
    const std::vector<slCityScapePlacement>& placements = GetGrid().cells[0].placements;
    for (size_t i = 0; i < placements.size(); ++i)
        if (maVector3D::Distance(placements[i].position, centre) <= radius)
            found.emplace_back(0, int32_t(i));
}
