// One tile of the terrain's collision geometry: its triangles in a tree of bounding spheres with
// two children per node, stored with its vertices in one block.
#pragma once

#include "InPlaceData/CR_RelPtr.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Vector.h"

#include <cstdint>

struct slTerrainCollisionNode
{
    float centre[3];
    float radiusSquared;  // not above 0: empty, skipped
    uint16_t children[2];
};

struct slTerrainCollisionTriangle
{
    float centre[3];
    float radiusSquared;
    uint16_t vertices[3];  // 0xFFFF: no vertex, read as (0, 0, 0)
    uint16_t attribute;
};

struct slTerrainCollisionVertex
{
    float x, y, z;
};

static_assert(sizeof(slTerrainCollisionNode) == 20);
static_assert(sizeof(slTerrainCollisionTriangle) == 24);
static_assert(sizeof(slTerrainCollisionVertex) == 12);

// A tile as images hold it (48 bytes): the terrain collision image and the hi-res chunks.
struct slTerrainCollisionTileRecord
{
    uint16_t nodeCount;
    uint16_t triangleCount;
    uint16_t vertexCount;
    uint16_t firstLeafNode;
    float boxMin[3];
    float boxMax[3];
    uint32_t storage;  // run time only
    crRelPtr<slTerrainCollisionNode> nodes;
    crRelPtr<slTerrainCollisionTriangle> triangles;
    crRelPtr<slTerrainCollisionVertex> vertices;
};
static_assert(sizeof(slTerrainCollisionTileRecord) == 48);

// True when a resolved record and its arrays lie in [begin, end) and its links and corners name
// entries that exist.
bool slTerrainCollisionTileRecord_Check(const slTerrainCollisionTileRecord* tile, const uint8_t* begin,
                                        const uint8_t* end);

class slTerrainCollisionTile
{
public:
    static constexpr uint16_t NoVertex = 0xFFFF;

    slTerrainCollisionTile() = default;
    ~slTerrainCollisionTile() { Free(); }
    slTerrainCollisionTile(const slTerrainCollisionTile&) = delete;
    slTerrainCollisionTile& operator=(const slTerrainCollisionTile&) = delete;

    // Sets the header (first leaf 0) and allocates the block; the node area starts zeroed.
    bool Initialise(uint16_t nodeCount, uint16_t triangleCount, uint16_t vertexCount, const maAlignedBox& bounds);
    // Reads a checked record's arrays where they lie (the tile owns nothing; the record must
    // outlive the attachment); null leaves the tile empty.
    void Attach(const slTerrainCollisionTileRecord* record);
    void Free();

    bool GetHeight(float x, float z, float* height, int32_t* triangle) const;
    // Only the one triangle: true with its plane's height when (x, z) lies over it.
    bool GetTriangleHeight(uint32_t triangle, float x, float z, float* height) const;
    bool CollectTrianglesInSphere(const maVector3D& centre, float radius, uint16_t* out, uint32_t capacity,
                                  uint32_t* count) const;
    bool IntersectSegment(const maVector3D& start, const maVector3D& end, maVector3D* hit, float* distanceSquared,
                          int32_t* triangle, maVector3D* direction) const;
    void GetTriangleVertices(uint32_t triangle, maVector3D out[3]) const;
    uint16_t GetTriangleAttribute(uint32_t triangle) const { return m_triangles[triangle].attribute; }
    void SetTriangleAttribute(uint32_t triangle, uint16_t value) { m_triangles[triangle].attribute = value; }

    // A node is internal when it is below the first leaf (tiles of more than one node), or when
    // it is node 0 and the first leaf is 0.
    bool IsInternal(uint32_t node) const
    {
        return (m_nodeCount > 1 && node < m_firstLeaf) || (node == 0 && m_firstLeaf == 0);
    }

    uint16_t GetNodeCount() const { return m_nodeCount; }
    uint16_t GetTriangleCount() const { return m_triangleCount; }
    uint16_t GetVertexCount() const { return m_vertexCount; }
    uint16_t GetFirstLeaf() const { return m_firstLeaf; }
    void SetFirstLeaf(uint16_t index) { m_firstLeaf = index; }
    const maAlignedBox& GetBounds() const { return m_bounds; }
    slTerrainCollisionNode* GetNodes() { return m_nodes; }
    slTerrainCollisionTriangle* GetTriangles() { return m_triangles; }
    slTerrainCollisionVertex* GetVertices() { return m_vertices; }
    const slTerrainCollisionNode* GetNodes() const { return m_nodes; }
    const slTerrainCollisionTriangle* GetTriangles() const { return m_triangles; }
    const slTerrainCollisionVertex* GetVertices() const { return m_vertices; }

private:
    bool HeightAtNode(uint32_t node, float x, float z, float* height, int32_t* triangle, int depth) const;
    void CollectAtNode(uint32_t node, const maVector3D& centre, float radius, uint16_t* out, uint32_t capacity,
                       uint32_t* count, bool* full, int depth) const;
    maVector3D VertexAt(uint16_t index) const;

    uint16_t m_nodeCount = 0;
    uint16_t m_triangleCount = 0;
    uint16_t m_vertexCount = 0;
    uint16_t m_firstLeaf = 0;
    maAlignedBox m_bounds = maAlignedBox_Empty;
    uint8_t* m_block = nullptr;
    slTerrainCollisionNode* m_nodes = nullptr;
    slTerrainCollisionTriangle* m_triangles = nullptr;
    slTerrainCollisionVertex* m_vertices = nullptr;
};
