#pragma once
// The core's own job kernels (job type ids 1-3, 30, 32 and 33).
//
// Parameter words (pointers in 8-byte slots, see JOB_Types.h):
//  ReferenceJob:           24 text
//  SkinningJob:            0 bone remap table (4 bytes per entry, first byte used), 1 source vertices,
//                          2 bone matrices (3 rows of 4 floats); 12 destination vertices; 24 first vertex,
//                          25 last vertex (inclusive), 26 stride, 27 base vertex, 28 position offset,
//                          29 normal offset, 30 blend-weight offset, 31 blend-index offset
//  CityScapeJob:           0 placements (36 bytes), 1 models (220 bytes), 2 frustum (6 planes); 12 one
//                          32-bit result per placement; 24 placement count
//  SkeletonBoundingBoxJob: 0 joint matrices, 1 excluded joint indices (32-bit), 2 model matrix; 12 box
//                          (min xyz, max xyz); 24 joint count, 25 excluded count, 26 extra joint (-1 none)
//  PrototypeEntityPhysicsJob: 0 steering (float per entity), 1 headings (3 floats, updated), 2 entity
//                          matrices (updated); 24 entity count
//  PrototypeEntityAIJob:   0 waypoints (matrices), 1 entity matrices, 2 controllers (updated), 3 output
//                          steering (float per entity); 24 entity count, 25 waypoint count

#include <cstdint>

#include "Job/JOB_Types.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"

constexpr uint32_t CityScapeJob_ModelRecordSize = 220;
constexpr uint32_t CityScapeJob_ModelCentreOffset = 172;
constexpr uint32_t CityScapeJob_ModelRadiusOffset = 184;
constexpr float PrototypeEntity_TimeStep = 0.1666667f;

// A PID controller over the last ten heading errors (27 words).
struct PrototypeEntityController
{
    float pGain;
    float iGain;
    float dGain;
    float samples[10];
    float timeSteps[10];
    int32_t latestIndex;
    int32_t previousIndex;
    int32_t sampleCount;
    float integral; // sum of sample x time step over the samples held

    void AddSample(float sample, float timeStep);
    float GetOutput() const;
};
static_assert(sizeof(PrototypeEntityController) == 27 * 4);

void ReferenceJob(const JobKernelArgs* args);
void SkinningJob(const JobKernelArgs* args);
void CityScapeJob(const JobKernelArgs* args);
void SkeletonBoundingBoxJob(const JobKernelArgs* args);
void PrototypeEntityPhysicsJob(const JobKernelArgs* args);
void PrototypeEntityAIJob(const JobKernelArgs* args);

// Blends up to four bones' 3x4 rows by the vertex weights; stops at the first weight not above 0.
void SkinningJob_BlendVertex(float blended[3][4], const float (*boneRows)[4], const uint8_t rowIndices[4],
                             const float weights[4]);
// Index of the waypoint nearest to the position (the first of equal distances), -1 without waypoints.
int32_t PrototypeEntity_FindNearestWaypoint(const maMatrix4x4* waypoints, int32_t count, const maVector3D& position);
