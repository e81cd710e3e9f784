#pragma once
// The effect-instance visibility job: which instances any of the frame's cameras can see, and
// the squared distance to the nearest camera. Also the byte sizes of particle attribute arrays.

#include <cstdint>

#include "Job/JOB_Types.h"
#include "Maths/MA_Projection.h"

struct slEffectInstanceVisibilityInput
{
    uint8_t active;
    uint8_t pad[3];
    maVector3D position;
    int32_t boxIndex; // into the box table
};
static_assert(sizeof(slEffectInstanceVisibilityInput) == 20);

struct slEffectInstanceView
{
    maFrustum frustum; // left, right, bottom, top, near, far; normals inwards
    maVector3D position;
};
static_assert(sizeof(slEffectInstanceView) == 108);

struct slEffectInstanceVisibility
{
    uint8_t visible;
    uint8_t pad[3];
    int32_t nearestDistanceSquared; // -1 without cameras; saturates at the largest int32
};
static_assert(sizeof(slEffectInstanceVisibility) == 8);

// Parameter words of the job: inputs in pointer slots, results in an output slot, then scalars.
enum : uint32_t
{
    slEffectInstanceJob_InstancesWord = 0,
    slEffectInstanceJob_CamerasWord = 1,
    slEffectInstanceJob_BoxesWord = 2,
    slEffectInstanceJob_ResultsWord = 12,
    slEffectInstanceJob_InstanceCountWord = 24,
    slEffectInstanceJob_CameraCountWord = 25,
    slEffectInstanceJob_FieldOfViewWord = 26,
};

void SL_EffectInstanceUpdateJob(const JobKernelArgs* args);
extern const JobType slEffectInstanceUpdateJob_Type;

// Sets a job's parameters for instances [first, first + count) of the arrays.
void slEffectInstanceUpdateJob_Fill(Job* job, const slEffectInstanceVisibilityInput* instances, uint32_t first,
                                    uint32_t count, const slEffectInstanceView* cameras, uint32_t cameraCount,
                                    const maAlignedBox* boxes, slEffectInstanceVisibility* results,
                                    int32_t fieldOfViewDegrees);
// The kernel's work on plain arrays (what one job does for its range).
void slEffectInstance_UpdateVisibility(const slEffectInstanceVisibilityInput* instances, uint32_t count,
                                       const slEffectInstanceView* cameras, uint32_t cameraCount,
                                       const maAlignedBox* boxes, slEffectInstanceVisibility* results,
                                       int32_t fieldOfViewDegrees);
// A squared distance as a 32-bit integer, truncated toward zero and saturated.
int32_t slEffectInstance_DistanceToInt(float distanceSquared);

// The bytes of one element of the attribute named by a single-bit flag; -1 for any other value.
int32_t slParticleAttribute_GetElementSize(uint32_t flag);
// count elements, rounded up to a multiple of 16 bytes (-1 for an unknown flag).
int32_t slParticleAttribute_GetArraySize(uint32_t flag, int32_t count);
