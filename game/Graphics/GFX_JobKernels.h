#pragma once
// The graphics job kernels that run on the job workers: the shadow fit ("GFX_ShadowFrustumJob")
// fits the scene shadow's cascades to this frame's shadow casters; the plane cull
// ("SwarmActorPlaneJob") culls one chunk of plane instances of one actor type against the view
// and ranks the survivors by distance. A job touches only the block handed to it.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"
#include "Cityscape/SL_CityScapeCullRecords.h"
#include "DeferredShading/SL_SceneShadows.h"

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

// The shadow kinds of a frame (bit 0 cityscape, bit 1 terrain, bit 2 landmarks; a kind the game
// does not render is dropped), what is present and the landmark casters.
enum : uint32_t
{
    gfxShadowKind_Cityscape = 1u << 0,
    gfxShadowKind_Terrain = 1u << 1,
    gfxShadowKind_Landmarks = 1u << 2,
};
struct gfxShadowFlags
{
    uint32_t enabled = 0;
    uint8_t terrainPresent = 0;
    uint8_t cityscapePresent = 0;
    uint8_t pad[2] = {0, 0};
    int32_t landmarkCount = 0;
    float landmarkBox[6] = {0, 0, 0, 0, 0, 0};  // min x, y, z, max x, y, z
};

// Bytes the job carries over from one frame's results to the next, untouched.
constexpr uint32_t gfxShadowFrustum_CarriedBytes = 1520;

// One cascade as the scene shadow hands it out, and whether it was refitted this frame.
struct gfxShadowCascade
{
    maPlane cullFrustum[6];
    maMatrix4x4 WtoV;
    maMatrix4x4 proj;
    maMatrix4x4 WtoVP;
    uint8_t refitted = 0;
};

struct gfxShadowFrustumOutput
{
    int32_t casterCount = 0;
    float casterBox[6] = {0, 0, 0, 0, 0, 0};
    slShadowFrustumData state{};
    gfxShadowCascade cascades[slSceneShadow_MaxSplits];
    maFrustum planes[slSceneShadow_MaxSplits];  // each cascade's light frustum in world space
    maMatrix4x4 worldToLight[slSceneShadow_MaxSplits];  // each cascade's view
    uint8_t fitted = 0;  // 1 when there were casters: the cascades' casters are culled
    uint8_t carried[gfxShadowFrustum_CarriedBytes] = {};
};

struct gfxShadowFrustumParameters
{
    gfxShadowFlags flags;
    int32_t terrainCasterCount = 0;
    float terrainBox[6] = {0, 0, 0, 0, 0, 0};
    // The cityscape's caster records, handed on to the scene shadow's bounds query.
    const slShadowBoundsRecord* cityscapeRecords = nullptr;
    int32_t cityscapeRecordCount = 0;
    const uint8_t* previous = nullptr;  // gfxShadowFrustum_CarriedBytes, or none
    const slShadowFrustumData* shadow = nullptr;
    gfxShadowFrustumOutput* output = nullptr;
    // Optional: four cull records (planes, view, projection) the cascades' caster culls read,
    // written from the fitted cascades.
    slCityScapeCullViewRecord* cityscapeSplitRecords = nullptr;
};

// The shadow fit of one frame, written to parameters.output.
void gfxShadowFrustum_Run(const gfxShadowFrustumParameters& parameters);

// The job type; its block holds a pointer to the parameters in input word 0.
extern const JobType gfxShadowFrustumJobType;
void gfxShadowFrustum_SetupJob(Job* job, const gfxShadowFrustumParameters* parameters);
