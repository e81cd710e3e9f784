#pragma once
// The records the cityscape manager shares with its pre-cull jobs (one state byte per cell of
// the placement grid, kept from frame to frame) and its cull jobs (a visibility byte, a level
// of detail and a fade per placement, for the camera view or the shadow cascades).

#include <cstdint>

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Scalar.h"

constexpr uint32_t slCityScapePreCull_CellsPerJob = 2560;
constexpr uint32_t slCityScapeCull_EntriesPerJob = 6;
constexpr uint32_t slCityScapeCull_PlacementsPerEntry = 64;

struct slCityScapePreCullCell
{
    float box[6]; // minimum x, y, z, maximum x, y, z
    maVector3D centre;
    float radius;           // half the box diagonal
    float drawDistance;     // -1 for a cell without placements; never shown at or below 0
    float impostorDistance;
};
static_assert(sizeof(slCityScapePreCullCell) == 48);

// State byte: the rejecting plane (0-5, or 6 after a full test found the cell not outside) in
// the high nibble, flags in the low one.
enum : uint8_t
{
    slCityScapePreCull_Visible = 1,
    slCityScapePreCull_Near = 2,   // nearer than the shadow range
    slCityScapePreCull_Far = 4,    // the scaled distance reaches the impostor distance
    slCityScapePreCull_Inside = 8, // the box lies wholly inside the frustum
    slCityScapePreCull_NoPlane = 6,
};

struct slCityScapePreCullParams
{
    uint32_t distanceCulling; // nonzero: cells beyond their draw distance are hidden
    float shadowRange;
    maVector3D cameraPosition;
    float distanceScale;
    maPlane depthPlane; // the view matrix's depth column
    maVector3D wideningDirection;
    float wideningReach; // 0: no widening
    maPlane planes[6];
};
static_assert(sizeof(slCityScapePreCullParams) == 38 * 4);

struct slCityScapeStructureCullInfo
{
    float box[6];
    maVector3D sphereOffset; // from the placement position
    float sphereRadius;
    float lodDistances[4]; // t0 <= t1 <= t2 and a fourth
};
static_assert(sizeof(slCityScapeStructureCullInfo) == 56);

enum : uint32_t
{
    slCityScapeCullView_Camera = 0,
    slCityScapeCullView_Shadow = 1,
    slCityScapeCullView_TestFrustum = 0x100,
};

struct slCityScapeCullViewParams
{
    uint32_t kind;  // 0 camera view, 1 shadow view
    uint32_t flags; // 0x100: test placements against the view frustum
    uint32_t reserved2[3];
    float distanceScale;
    float farDistance; // upper end of the fade of level 3
    float shadowRange;
    uint32_t reserved8[4];
    float minimumProjectedSize; // of a placement in a shadow cascade
    uint32_t cascadeMask;       // bit k: test cascade k, k = 1 to 4
    uint32_t reserved14[2];
};
static_assert(sizeof(slCityScapeCullViewParams) == 64);

struct slCityScapeCullViewRecord
{
    maPlane planes[6];
    maMatrix4x4 view;
    maMatrix4x4 projection; // elements 0 and 5 are the x and y scale
};

// The view itself, then shadow cascades 1 to 4.
struct slCityScapeCullView
{
    slCityScapeCullViewRecord records[5];
};

struct slCityScapeDepthRange
{
    float minimum[3];
    float maximum[3];
    uint32_t count;

    void Reset()
    {
        for (int i = 0; i < 3; ++i)
        {
            minimum[i] = maFloatMax;
            maximum[i] = -maFloatMax;
        }
        count = 0;
    }
    void AddSphere(const maBoundingSphere& sphere, const maMatrix4x4& view)
    {
        ++count;
        const float depth = sphere.centre.x * view.m[0][2] + sphere.centre.y * view.m[1][2] +
                            sphere.centre.z * view.m[2][2] + view.m[3][2];
        minimum[2] = minimum[2] < depth - sphere.radius ? minimum[2] : depth - sphere.radius;
        maximum[2] = maximum[2] > depth + sphere.radius ? maximum[2] : depth + sphere.radius;
    }
    void Merge(uint32_t otherCount, const slCityScapeDepthRange& other)
    {
        count += otherCount;
        minimum[2] = minimum[2] < other.minimum[2] ? minimum[2] : other.minimum[2];
        maximum[2] = maximum[2] > other.maximum[2] ? maximum[2] : other.maximum[2];
    }
};

enum : uint32_t
{
    slCityScapeCullCounter_ViewTested = 0,     // 1-4: tested against cascade 1-4
    slCityScapeCullCounter_ViewKept = 10,      // 11-14: kept in cascade 1-4
    slCityScapeCullCounter_CascadeTooSmall = 15, // 16-19: in cascade 1-4 but too small
    slCityScapeCullCounter_Count = 20,
};

struct slCityScapeCullCounters
{
    uint32_t counters[slCityScapeCullCounter_Count];

    void Reset()
    {
        for (uint32_t& c : counters)
            c = 0;
    }
};

struct slCityScapeCullOutput
{
    uint8_t visibility[slCityScapeCull_EntriesPerJob][slCityScapeCull_PlacementsPerEntry]; // bit 0 view, bit k cascade k
    uint8_t lod[slCityScapeCull_EntriesPerJob][slCityScapeCull_PlacementsPerEntry];
    // Bits 0-13 the fade fraction x 16383, bits 14-15 the level (camera view only).
    uint16_t fade[slCityScapeCull_EntriesPerJob][slCityScapeCull_PlacementsPerEntry];
};
static_assert(sizeof(slCityScapeCullOutput) == 6 * 64 * 4);

// The cityscape render statistics: the render bins add to them, the impostor render resets them.
struct slCityScapeStatsCounters
{
    uint32_t instancesRendered;
    uint32_t verticesRendered;
};
