// The static triangle mesh of a collision model, with a quad tree over the horizontal plane
// (x and z; y is up) so that queries touch only the triangles near a point, a box or a segment.
#pragma once

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Vector.h"

#include <cstdint>
#include <vector>

struct phyMeshVertex
{
    float x, y, z;
};
struct phyMeshTriangle
{
    uint16_t index[3];
};
static_assert(sizeof(phyMeshVertex) == 12 && sizeof(phyMeshTriangle) == 6);

struct phyQuadTreeNode
{
    std::vector<uint32_t> triangles;  // empty once split
    maAlignedBox box;
    phyQuadTreeNode* parent = nullptr;
    phyQuadTreeNode* children[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t depth = 0;

    ~phyQuadTreeNode();
};

// A list filled without repeats; its owner allocates the storage and resets the count.
class TriangleIndexList
{
public:
    TriangleIndexList() = default;
    explicit TriangleIndexList(uint32_t capacity) { Allocate(capacity); }
    virtual ~TriangleIndexList() { delete[] indices; }
    TriangleIndexList(const TriangleIndexList&) = delete;
    TriangleIndexList& operator=(const TriangleIndexList&) = delete;

    void Allocate(uint32_t capacity_)
    {
        delete[] indices;
        indices = capacity_ > 0 ? new uint32_t[capacity_] : nullptr;
        capacity = capacity_;
        count = 0;
    }
    virtual void Clear()
    {
        delete[] indices;
        indices = nullptr;
        count = 0;
        capacity = 0;
    }
    bool Contains(uint32_t index) const;

    uint32_t* indices = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

// Fixed vectors filled with repeats.
template <uint32_t N>
struct TriangleIndexVector
{
    static constexpr uint32_t Capacity = N;
    uint32_t indices[N];
    uint32_t count = 0;
};
using TriangleIndexVector64 = TriangleIndexVector<64>;
using TriangleIndexVector128 = TriangleIndexVector<128>;

class phyMeshGeometry
{
public:
    virtual ~phyMeshGeometry() = default;

    std::vector<phyMeshVertex> vertices;
    std::vector<phyMeshTriangle> triangles;
    maVector3D gridStep{1.0f, 1.0f, 1.0f};
    maAlignedBox bounds = maAlignedBox_Empty;
};

class phyCollisionMesh : public phyMeshGeometry
{
public:
    static constexpr int32_t LeafTriangles = 16;
    static constexpr int32_t MaxDepth = 8;

    phyCollisionMesh() = default;
    ~phyCollisionMesh() override { delete root; }
    phyCollisionMesh(const phyCollisionMesh&) = delete;
    phyCollisionMesh& operator=(const phyCollisionMesh&) = delete;

    phyQuadTreeNode* WalkQuadTree(float x, float z, TriangleIndexList* list, phyQuadTreeNode* start) const;
    phyQuadTreeNode* WalkQuadTreeDown(const maAlignedBox& box, TriangleIndexVector64* out,
                                      phyQuadTreeNode* start) const;
    phyQuadTreeNode* WalkQuadTreeDown(const maAlignedBox& box, TriangleIndexVector128* out,
                                      phyQuadTreeNode* start) const;
    phyQuadTreeNode* WalkQuadTreeDownForLineIntersection(const maVector3D& start, const maVector3D& end,
                                                         TriangleIndexList* list, phyQuadTreeNode* startNode) const;
    bool GetHeightAt(float x, float z, float* height, phyQuadTreeNode** startNode, int32_t* triangle) const;
    bool IntersectLine(const maVector3D& start, const maVector3D& end, maVector3D* hit, phyQuadTreeNode** startNode,
                       maVector3D* normal) const;
    void GetTriangleVertices(uint32_t triangle, maVector3D out[3]) const;
    void LinkParents();
    void BuildFromGeometry(const float* positions, uint32_t positionCount, const uint16_t* indexTriples,
                           uint32_t triangleCount, int32_t resolution, float horizontalScale);
    void BuildQuadTree();
    size_t GetMemoryUsage() const;
    void PrintStats() const;

    // Triangles overlapping the box, counting past limit stops (limit -1: no limit).
    int32_t CountTrianglesInBox(const maAlignedBox& box, int32_t limit) const;
    bool TriangleOverlapsBox(uint32_t triangle, const maAlignedBox& box) const;

    phyQuadTreeNode* root = nullptr;

private:
    void BuildNode(phyQuadTreeNode* node);
    template <uint32_t N>
    phyQuadTreeNode* WalkBox(const maAlignedBox& box, TriangleIndexVector<N>* out, phyQuadTreeNode* start,
                             const char* overflowMessage) const;
};

// The box of quadrant i (0..3) of a node's box.
maAlignedBox phyQuadrantBox(const maAlignedBox& box, int quadrant);
// Akenine-Moller separating axes; touching counts as overlap.
bool phyTriangleOverlapsBox(const maVector3D& a, const maVector3D& b, const maVector3D& c, const maAlignedBox& box);
// Arms the three "no free entries" warnings of the walks again (once per physics step).
void phyCollisionMesh_RearmWarnings();
