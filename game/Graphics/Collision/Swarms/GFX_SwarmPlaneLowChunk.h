#pragma once
// The plane's low-detail chunk ("planes/%s.plane_low.w32.chunk"), read in place: 134 header
// words, five level records of 19 words, the per-level node-group tables and the node streams
// of levels 0 and 1. Every offset and count is checked against the chunk's size when it is
// opened; the views read their items with memcpy, so the buffer needs no alignment.
//
// Element forms of the tables (little-endian):
//   node flags            uint32 per node
//   node lists            uint16 node indices (blades, propeller locators, spinners,
//                         nearest-node sources, nodes hidden with sub-model 0 and 1)
//   turret node pairs     {yaw node: uint16, pitch node: uint16}
//   bind pose             one row-major 4x4 float matrix per node (64 bytes)
//   hierarchy             uint16 parent per node (0xFFFF at a root)
//   node names            one NUL-terminated name per node, one after the other
//   bounding data         per node min x, y, z, max x, y, z (6 floats)
//   locator table         uint32 count, then per locator {node: uint16, 0: uint16,
//                         kind: uint32, matrix: 16 floats} (72 bytes), nodes in rising order
//   bounding sphere       centre x, y, z, radius
//   node-group table      uint32 group count, uint32 offset of G2, uint32 offset of the
//                         highlight list (both from the table start), G1 from byte 12; G1 and
//                         G2 start with one uint16 offset per group (from their own start) to
//                         a uint16 count followed by that many uint16 nodes

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Maths/MA_Matrix.h"

constexpr uint32_t gfxSwarmPlaneLowChunk_HeaderWords = 134;
constexpr uint32_t gfxSwarmPlaneLowChunk_LevelCount = 5;
constexpr uint32_t gfxSwarmPlaneLowChunk_LevelRecordWords = 19;
constexpr uint32_t gfxSwarmPlaneLowChunk_LocatorBytes = 72;

// A checked run of count items of T inside the chunk.
template <typename T>
struct gfxChunkArray
{
    const uint8_t* data = nullptr;
    uint32_t count = 0;

    T operator[](uint32_t i) const
    {
        T value;
        std::memcpy(&value, data + size_t(i) * sizeof(T), sizeof(T));
        return value;
    }
    bool Empty() const { return count == 0; }
};

// A block of the chunk (a model, the collision mesh); size 0 means absent.
struct gfxChunkBlock
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

struct gfxSwarmPlaneTurretPair
{
    uint16_t yaw;
    uint16_t pitch;
};

struct gfxSwarmPlaneLocator
{
    uint16_t node;
    uint16_t reserved;
    uint32_t kind;
    float matrix[16];
};
static_assert(sizeof(gfxSwarmPlaneLocator) == gfxSwarmPlaneLowChunk_LocatorBytes);

// A group table (G1 or G2): per group an offset from the table's start to its list.
struct gfxSwarmPlaneGroupTable
{
    const uint8_t* data = nullptr;
    uint32_t groupCount = 0;
    uint32_t byteSize = 0;  // covers every offset and list

    // Node `index` of group `group`; 0xFFFF past the end.
    uint16_t GetNode(uint32_t group, uint32_t index) const;
    uint32_t GetGroupSize(uint32_t group) const;
    // The table as 16-bit words (offsets halved by the reader of gfxSwarmLOD tables).
    std::vector<uint16_t> CopyWords() const;
};

// One level's record and tables.
struct gfxSwarmPlaneLevelTables
{
    bool wingTipFlag = false;
    uint32_t nodeCount = 0;
    gfxChunkArray<uint32_t> nodeFlags;
    uint32_t tableACount = 0;
    gfxChunkArray<uint16_t> bladeNodes;
    gfxChunkArray<uint16_t> propellerLocatorNodes;
    gfxChunkArray<uint16_t> spinnerNodes;
    gfxChunkArray<uint16_t> nearestNodeSources;
    gfxChunkArray<gfxSwarmPlaneTurretPair> turretPairs;
    gfxChunkArray<uint16_t> hiddenNodes[2];
    // Node-group table.
    gfxSwarmPlaneGroupTable groupsG1;
    gfxSwarmPlaneGroupTable groupsG2;
    gfxChunkArray<uint16_t> highlightNodes;
    // The level's bind pose (every level), hierarchy and names (levels 0 and 1 only).
    gfxChunkArray<maMatrix4x4> bindPose;
    gfxChunkArray<uint16_t> hierarchy;
    std::vector<const char*> names;  // point into the chunk
};

class gfxSwarmPlaneLowChunk
{
public:
    // Checks and maps the chunk (kept by pointer, not copied). False with the reason in error
    // when any table does not fit; the view is then empty.
    bool Open(const uint8_t* data, size_t size, std::string* error);
    bool IsOpen() const { return m_data != nullptr; }

    uint32_t GetLargestNodeCount() const { return m_largestNodeCount; }
    // Models of levels 2 to 4; an empty block for other levels.
    gfxChunkBlock GetLevelModel(int32_t level) const;
    // Animated sub-model 0 or 1: model, skeleton and animation blocks (model size 0: absent).
    struct SubModel
    {
        gfxChunkBlock model;
        const uint8_t* skeleton = nullptr;
        const uint8_t* animation = nullptr;
    };
    SubModel GetSubModel(int32_t index) const;
    gfxChunkBlock GetCollisionMesh() const { return m_collision; }
    const gfxSwarmPlaneLevelTables& GetLevel(int32_t level) const { return m_levels[level]; }
    // Level 0 only.
    gfxChunkArray<float> GetBoundingData() const { return m_boundingData; }
    gfxChunkArray<gfxSwarmPlaneLocator> GetLocators() const { return m_locators; }
    const float* GetBoundingSphere() const { return m_sphere; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    uint32_t m_largestNodeCount = 0;
    gfxChunkBlock m_models[3];
    SubModel m_subModels[2];
    gfxChunkBlock m_collision;
    gfxSwarmPlaneLevelTables m_levels[gfxSwarmPlaneLowChunk_LevelCount];
    gfxChunkArray<float> m_boundingData;
    gfxChunkArray<gfxSwarmPlaneLocator> m_locators;
    float m_sphere[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
