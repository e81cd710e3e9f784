// The level's cityscape as collision sees it: the heights of its structures, a segment test
// against them and its placements by id. Levels have no cityscape yet, so the base answers
// "none" everywhere; the cityscape renderer derives from it and fills in the answers.
#pragma once

#include "Cityscape/SL_CityScapePlacement.h"
#include "Maths/MA_Vector.h"

#include <cfloat>
#include <utility>
#include <vector>
#include <cstdint>

// What a segment test reports of the structure it struck.
struct slCityScapeHit
{
    int32_t placementId = -1;
    maVector3D point{0.0f, 0.0f, 0.0f};
    maVector3D normal{0.0f, 1.0f, 0.0f};
};

class slCityScape
{
public:
    // The height of the tallest structure standing in the level.
    static constexpr float NoStructureHeight = -1000.0f;

    slCityScape() = default;
    virtual ~slCityScape() = default;
    slCityScape(const slCityScape&) = delete;
    slCityScape& operator=(const slCityScape&) = delete;

    // NoStructureHeight when the level has no structure.
    virtual float GetTallestStructureHeight() const { return NoStructureHeight; }
    // The highest top of any cell, -FLT_MAX when there is none.
    virtual float GetHighestCellTop() const { return -FLT_MAX; }
    // The segment start + fraction x (end - start) against the structures: true when it struck
    // one nearer than fraction, which it then lowers, and the hit record is filled.
    virtual bool IntersectSegment(const maVector3D& /*start*/, const maVector3D& /*end*/, float& /*fraction*/,
                                  slCityScapeHit* /*hit*/) const
    {
        return false;
    }
    // Null for an id the cityscape does not hold.
    virtual slCityScapePlacement* GetPlacement(int32_t /*placementId*/) const { return nullptr; }
    // A placement by its cell and its index there; null when the cityscape holds none.
    virtual slCityScapePlacement* GetPlacementInCell(int32_t /*cell*/, int32_t /*index*/) const { return nullptr; }
    // Appends {cell, index} of every placement whose position lies within the sphere.
    virtual void FindPlacementsInSphere(const maVector3D& /*centre*/, float /*radius*/,
                                        std::vector<std::pair<int32_t, int32_t>>& /*found*/) const
    {
    }
};
