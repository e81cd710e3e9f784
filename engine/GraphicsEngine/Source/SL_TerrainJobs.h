#pragma once
// The terrain's per-frame jobs: for one view, the tiles whose boxes meet the frustum sorted
// near to far (with the camera view's depth range); and the level-of-detail grid, a level and
// blend fraction per tile from its distance to the camera.

#include <cstdint>

#include "Job/JOB_Types.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Terrain/Collision/SL_TerrainCullRecords.h"

// Parameter words of the cull-and-sort job.
enum : uint32_t
{
    slTerrainCullJob_ParamsWord = 0,    // slTerrainCullPassParams
    slTerrainCullJob_BoxesWord = 1,     // width x height boxes of six floats
    slTerrainCullJob_PlanesWord = 2,    // six maPlane
    slTerrainCullJob_ViewWord = 3,      // maMatrix4x4
    slTerrainCullJob_EnableWord = 4,    // uint8_t
    slTerrainCullJob_TileIdsWord = 12,  // slTerrainCullOutput::tileIds
    slTerrainCullJob_CountWord = 13,    // slTerrainCullOutput::count
    slTerrainCullJob_RangeWord = 14,    // slTerrainCullOutput::depthRange
    slTerrainCullJob_MaxTilesWord = 24, // 1024
};

// Parameter words of the level-of-detail grid job.
enum : uint32_t
{
    slTerrainLodJob_ParamsWord = 0,  // slTerrainLodGridParams
    slTerrainLodJob_HeightsWord = 1, // width x height floats
    slTerrainLodJob_GridWord = 12,   // width x height floats
    slTerrainLodJob_OneWord = 24,
    slTerrainLodJob_CellsWord = 25,
};

void SL_TerrainCullAndSortJob(const JobKernelArgs* args);
void SL_TerrainLodGridJob(const JobKernelArgs* args);
extern const JobType slTerrainCullAndSortJob_Type;
extern const JobType slTerrainLodGridJob_Type;

// Sets a cull-and-sort job's words and zeroes the output count; the job's scratch request is
// fatal when the workers' scratch holds less than the sort needs.
void slTerrainCullAndSortJob_Fill(Job* job, const slTerrainCullPassParams* params, const float* tileBoxes,
                                  const maPlane planes[6], const maMatrix4x4* view, const uint8_t* enable,
                                  slTerrainCullOutput* output);
void slTerrainLodGridJob_Fill(Job* job, const slTerrainLodGridParams* params, const float* tileHeights, float* grid);

// The pass record of a view slot: the depth range for slot 0, the shadow flag for the others.
slTerrainCullPassParams slTerrainCullPassParams_Make(const slTerrainHeader& header, uint32_t slot);
