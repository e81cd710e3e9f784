#pragma once
// The cityscape's culling jobs. The pre-cull job classifies each cell of the placement grid
// against the camera frustum, widened towards where shadows fall, and against its distances,
// keeping the rejecting plane in the cell's state byte so that a cell that stays hidden costs
// one plane test a frame. The cull job tests the placements of up to six entries of 64 as
// spheres for one view (the camera view, or the shadow view's four cascades) and writes their
// visibility, level of detail and fade, the depth range of what it kept and its counters.

#include <cstdint>

#include "Cityscape/SL_CityScapeCullRecords.h"
#include "Cityscape/SL_CityScapePlacement.h"
#include "Job/JOB_Types.h"

// Parameter words of the pre-cull job.
enum : uint32_t
{
    slCityScapePreCullJob_StatesWord = 0,
    slCityScapePreCullJob_ParamsWord = 1,
    slCityScapePreCullJob_CellsWord = 2,
    slCityScapePreCullJob_CountWord = 24,
    slCityScapePreCullJob_StatesAgainWord = 25, // a pointer slot of the scalar region
};

// Parameter words of the cull job.
enum : uint32_t
{
    slCityScapeCullJob_InfoWord = 0,
    slCityScapeCullJob_ViewParamsWord = 1,
    slCityScapeCullJob_ViewWord = 2,
    slCityScapeCullJob_FirstPlacementWord = 3, // 3-8: entry k's first placement (null when empty)
    slCityScapeCullJob_RangeWord = 12,
    slCityScapeCullJob_CountersWord = 13,
    slCityScapeCullJob_OutputWord = 14,
    slCityScapeCullJob_InsideMaskWord = 24,
    slCityScapeCullJob_FirstCountWord = 27, // 27-32: entry k's placement count
};

void SL_CityscapePreCullJob(const JobKernelArgs* args);
void SL_CityscapeCullJob(const JobKernelArgs* args);
extern const JobType slCityscapePreCullJob_Type;
extern const JobType slCityscapeCullJob_Type;

// 1 when the sphere is not wholly on or behind any plane (one touching a plane from behind is out).
int32_t slCityScape_SphereInFrustum(const maPlane planes[6], const maBoundingSphere& sphere);

void slCityscapePreCullJob_Fill(Job* job, uint8_t* states, const slCityScapePreCullParams* params,
                                const slCityScapePreCullCell* cells, uint32_t cellCount);

// One entry of a cull job: consecutive placements of one cell, at most 64.
struct slCityScapeCullJobEntry
{
    const slCityScapePlacement* placements;
    uint32_t count;
    bool inside; // the cell lies wholly inside the view: no frustum test
};
// Up to six entries; the rest of the job's entries are empty.
void slCityscapeCullJob_Fill(Job* job, const slCityScapeStructureCullInfo* info,
                             const slCityScapeCullViewParams* viewParams, const slCityScapeCullView* view,
                             const slCityScapeCullJobEntry* entries, uint32_t entryCount, slCityScapeDepthRange* range,
                             slCityScapeCullCounters* counters, slCityScapeCullOutput* output);

extern slCityScapeStatsCounters slCityScapeStats;
void slCityScapeStats_Reset();
void slCityScapeStats_Shutdown();
