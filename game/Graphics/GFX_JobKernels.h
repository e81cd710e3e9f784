#pragma once
// The graphics job kernels that run on the job workers: the plane cull ("SwarmActorPlaneJob")
// culls one chunk of plane instances of one actor type against the view and ranks the survivors
// by distance. A job touches only the block handed to it.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"

struct JobType;
struct Job;

// One instance's result, in instance order: visible (0 or 1), squared distance from the camera,
// draw slot (rank among the visible by distance, nearest 0; -1 when not visible), instance index.
struct gfxCullRecord
{
    int32_t visible;
    float distance;
    int32_t slot;
    int32_t index;
};
static_assert(sizeof(gfxCullRecord) == 16);

// 1 when a lies further than b, -1 when nearer; equal distances order by instance index, so two
// distinct records never compare equal.
int32_t gfxCullRecord_CompareDistance(const gfxCullRecord& a, const gfxCullRecord& b);
// a's instance index minus b's.
int32_t gfxCullRecord_CompareIndex(const gfxCullRecord& a, const gfxCullRecord& b);
void gfxCullRecord_SortByDistance(gfxCullRecord* records, uint32_t count);
void gfxCullRecord_SortByIndex(gfxCullRecord* records, uint32_t count);

// Multiplies the first three components of the first three rows by the factor.
void maMatrix4x4_ScaleRotationInPlace(maMatrix4x4* m, float factor);

// The instances of one chunk (at most gfxPlaneCull_ChunkSize) and where their results go.
struct gfxPlaneCullParameters
{
    const maMatrix4x4* matrices = nullptr;
    const float* scales = nullptr;
    const uint8_t* enabled = nullptr;
    maFrustum frustum{};
    float sphere[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // the actor type's bounds in model space: centre, radius
    float camera[3] = {0.0f, 0.0f, 0.0f};
    gfxCullRecord* results = nullptr;
    uint32_t count = 0;
    int32_t fieldOfViewDegrees = 0;  // vertical, truncated to whole degrees
};

constexpr uint32_t gfxPlaneCull_ChunkSize = 128;

// The cull of one chunk: every record written, back in instance order.
void gfxPlaneCull_Run(const gfxPlaneCullParameters& parameters);

// The job type; its block holds a pointer to the parameters in input word 0.
extern const JobType gfxPlaneCullJobType;
void gfxPlaneCull_SetupJob(Job* job, const gfxPlaneCullParameters* parameters);
