#pragma once
// A quadtree of boxes over the terrain's tile grid, flattened depth-first into one node array
// with subtree sizes, so a view is culled in one forward walk. Stored as an in-place image
// ("<name>.w32"; the terrain's is "TerrainBoundingHierarchy.tbh").

#include "InPlaceData/CR_RelPtr.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"

#include <cstddef>
#include <cstdint>


// The terrain's box: minimum x, y, z, maximum x, y, z.
struct slTerrainBox
{
    float m_box[6];

    void Union(const slTerrainBox& other);
    // The bounds of the eight corners under the matrix (w = 1), x, y and z divided by |w|.
    void ProjectedBounds(const maMatrix4x4& matrix, float minimum[3], float maximum[3]) const;
    // The pixels the box covers in the viewport being rendered; 2^48 when a corner lies behind
    // the far side of the projection (depth above 1).
    double ScreenArea() const;
};

struct slTerrainBoundingNode
{
    float m_box[6];
    uint16_t m_skip;  // nodes in the subtree, this one included; bit 15 on leaves
    uint16_t m_reserved;
};
static_assert(sizeof(slTerrainBoundingNode) == 28);

struct slTerrainBoundingRegion
{
    uint16_t m_column;
    uint16_t m_row;
    uint16_t m_columns;
    uint16_t m_rows;
};
static_assert(sizeof(slTerrainBoundingRegion) == 8);

constexpr uint16_t slTerrainBoundingNode_Leaf = 0x8000;

class slTerrainBoundingHierarchy
{
public:
    // "<name>.w32"; null with a warning when it cannot be read or is not sound.
    static slTerrainBoundingHierarchy* Load(const char* name);
    // An image the caller read (16-byte aligned, from mem_AllocateAligned), owned on success.
    static slTerrainBoundingHierarchy* LoadFromImage(void* image, size_t size);
    // From columns x rows tile-local boxes (row-major pointers to six floats each), tile (c, r)
    // offset by (c * tileSize + origin x, origin y, r * tileSize + origin z). Null without tiles.
    static slTerrainBoundingHierarchy* Build(uint32_t columns, uint32_t rows, float tileSize,
                                             const float* const* tileBoxes, const float origin[3]);
    // Writes "<name><platform extension>" in the platform's byte order; false when it cannot.
    static bool Save(slTerrainBoundingHierarchy* hierarchy, const char* name, int32_t platform);
    static void Free(slTerrainBoundingHierarchy* hierarchy);

    // Writes the indices of the nodes to draw (inside subtrees as one index, intersecting leaves)
    // and answers their number, at most arraySize.
    uint32_t Cull(uint16_t* regionIndexArray, uint32_t regionIndexArraySize, const maPlane planes[6]) const;

    // True when a resolved hierarchy lying in [begin, end) is sound.
    bool CheckInImage(const uint8_t* begin, const uint8_t* end) const;

    uint32_t GetNodeCount() const { return m_nodeCount; }
    const slTerrainBoundingNode* GetNodes() const { return m_nodes.Get(); }
    const slTerrainBoundingRegion* GetRegions() const { return m_regions.Get(); }

    uint32_t m_kind;
    uint32_t m_nodeCount;
    crRelPtr<slTerrainBoundingNode> m_nodes;
    crRelPtr<slTerrainBoundingRegion> m_regions;
    crRelPtr<uint8_t> m_image;
};
static_assert(sizeof(slTerrainBoundingHierarchy) == 20);
