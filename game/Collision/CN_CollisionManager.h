#pragma once
// The collision manager, least form: the level's water (shape list, water grid, highest
// surface) with its queries, and the box tests against ground and water. Entity collision,
// hit tests and collision settings are not part of this form.

#include "Collision/CN_HitTests.h"
#include "Collision/CN_WaterCollisionShape.h"
#include "Collision/CN_WaterGrid.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "Memory/MEM_PoolSTLAllocator.h"
#include "Utility/CR_Singleton.h"

#include <memory>
#include <vector>

class gfxLevelWater;
class phyShape;
class phyShapeBox;

class cnCollisionManager : public crSingleton<cnCollisionManager>
{
public:
    // The record of one ray hit test against entities.
    using HitTest = cnHitTest;

    static constexpr float WaterCellSize = 800.0f;

    cnCollisionManager();
    ~cnCollisionManager() override;

    // Collects the water shapes of the level's rivers and other water bodies and builds the
    // grid; a second call builds both again. Null: a level without water.
    void SetupWater(const gfxLevelWater* water);

    bool GetWaterHeight(const maVector3D& point, float* height) const;
    float GetWaterHeightAbove(const maVector3D& point, float floor) const;
    bool IsUnderWater(const maVector3D& point) const;
    // True when the segment's t was lowered.
    bool ClipRayToWater(cnWaterSegment& segment) const;
    bool TestShapeAgainstWater(phyShape* shape) const;

    // A temporary box of the side lengths times scale, at the world matrix (its rotation
    // orthonormalised), against the water or the terrain. On a terrain contact depth gets the
    // deepest signed corner distance (0 or below) and normal the triangle's upward normal.
    bool TestBox(const maMatrix4x4& world, const maVector3D& sides, bool water, float scale, bool allHits,
                 float* depth, maVector3D* normal) const;
    // TestBox with the world matrix of the shape's owner and the box's side lengths.
    bool TestActorBox(phyShapeBox* shape, bool water, float scale, bool allHits, float* depth,
                      maVector3D* normal) const;

    float GetWaterTop() const { return m_waterTop; }
    bool HasSea() const { return m_hasSea; }
    float GetSeaLevel() const { return m_seaLevel; }
    const cnWaterGrid* GetWaterGrid() const { return m_waterGrid.get(); }
    size_t GetWaterShapeCount() const { return m_waterShapes.size(); }
    // How far from the origin water shapes may reach; further ones are refused.
    void SetWaterExtentLimit(float extent) { m_waterExtentLimit = extent; }

private:
    std::vector<cnWaterCollisionShape*, memPoolSTLAllocator<cnWaterCollisionShape*>> m_waterShapes;
    std::unique_ptr<cnWaterGrid> m_waterGrid;
    float m_waterTop;
    bool m_hasSea = false;
    float m_seaLevel = 0.0f;
    float m_waterExtentLimit = cnWaterGrid::DefaultMaxExtent;
};
