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

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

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

// Six planes laid out by component, tested four at a time; each plane's distance is summed in
// the same order as one plane at a time, so the answers are the same.
struct alignas(16) slCityScapeSpherePlanes
{
    slCityScapeSpherePlanes() = default;
    explicit slCityScapeSpherePlanes(const maPlane planes[6]) { Set(planes); }
    void Set(const maPlane planes[6]);

    int32_t Contains(const maBoundingSphere& sphere) const
    {
#if defined(__SSE__)
        const __m128 x = _mm_set1_ps(sphere.centre.x), y = _mm_set1_ps(sphere.centre.y);
        const __m128 z = _mm_set1_ps(sphere.centre.z), r = _mm_set1_ps(sphere.radius), zero = _mm_setzero_ps();
        int out = 0;
        for (int i = 0; i < 8; i += 4)
        {
            __m128 s = _mm_add_ps(_mm_mul_ps(_mm_load_ps(a + i), x), _mm_mul_ps(_mm_load_ps(b + i), y));
            s = _mm_add_ps(_mm_add_ps(_mm_add_ps(s, _mm_mul_ps(_mm_load_ps(c + i), z)), _mm_load_ps(d + i)), r);
            out |= _mm_movemask_ps(_mm_cmple_ps(s, zero));
        }
        return out == 0 ? 1 : 0;
#else
        int32_t in = 1;
        for (int i = 0; i < 8; ++i)
        {
            const float s = a[i] * sphere.centre.x + b[i] * sphere.centre.y + c[i] * sphere.centre.z + d[i];
            in &= !(s + sphere.radius <= 0.0f) ? 1 : 0;
        }
        return in;
#endif
    }

    float a[8], b[8], c[8], d[8]; // lanes 6 and 7 pass every sphere
};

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
