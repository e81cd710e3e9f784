#pragma once
// The aligned box tree: a fixed array of axis-aligned boxes. Each node splits the
// nodes inserted under it into those entirely below it, those overlapping it and
// those entirely above it on one axis; the axis cycles x, y, z with the depth.
// Nodes are appended once, linked by insertion and re-linked by a rebuild (also
// available as a job). Every node has a record of caller data of fixed size.

#include <cstdint>

#include "Job/JOB_Types.h"

constexpr uint16_t utlAlignedBoxTree_None = 0xFFFF;

struct utlAlignedBoxTreeNode
{
    float box[6];         // minimum x, y, z, maximum x, y, z
    uint16_t below;       // first of the nodes entirely below this one on its axis
    uint16_t overlapping; // the nodes that overlap it on the axis
    uint16_t above;       // the nodes entirely above it
    uint16_t removed;     // non-zero: skipped by queries, dropped by a rebuild
};
static_assert(sizeof(utlAlignedBoxTreeNode) == 32);

struct utlAlignedBoxTree
{
    uint16_t root;
    uint32_t nodeCount;
    uint32_t capacity;
    utlAlignedBoxTreeNode* nodes;
    uint16_t* rebuildStack;
    int32_t rebuildStackCapacity; // integer part of 4 ln(capacity) + 1
    uint32_t userDataSize;
    uint8_t* userData;
};

// Visitor of a query: 0 ends the query.
typedef int32_t (*utlAlignedBoxTreeVisitor)(utlAlignedBoxTree* tree, uint16_t node, void* user);

// Null when the header cannot be allocated. Arrays come from the current pool.
utlAlignedBoxTree* utlAlignedBoxTree_Create(uint32_t capacity, uint32_t userDataSize);
void utlAlignedBoxTree_Destroy(utlAlignedBoxTree* tree);
// Appends an unlinked node; utlAlignedBoxTree_None when the tree is full.
uint16_t utlAlignedBoxTree_AddNode(utlAlignedBoxTree* tree, float minX, float minY, float minZ, float maxX, float maxY,
                                   float maxZ);
// Links node below start (whose axis is given), following the below/overlapping/above slots.
void utlAlignedBoxTreeNode_InsertCoord(utlAlignedBoxTree* tree, uint16_t start, uint16_t node, int32_t axis);
// Re-links every reachable node that is not removed.
void utlAlignedBoxTree_Rebuild(utlAlignedBoxTree* tree);
// Calls the visitor for every node that is not removed and overlaps the box (min xyz, max xyz),
// or contains the point; comparisons are inclusive.
void utlAlignedBoxTree_QueryBox(utlAlignedBoxTree* tree, const float box[6], utlAlignedBoxTreeVisitor visitor,
                                void* user);
void utlAlignedBoxTree_QueryPoint(utlAlignedBoxTree* tree, const float point[3], utlAlignedBoxTreeVisitor visitor,
                                  void* user);

// A link order for count boxes (6 floats each, min xyz then max xyz): fills order
// with a permutation of 0 .. count - 1 such that, linked from the root in that
// order, every node is the median (by centre on its axis) of the nodes under it,
// which keeps the tree as shallow as its splits allow. Deterministic (ties go by
// index). False, with order untouched, when its work stack cannot be allocated.
bool utlAlignedBoxTree_MedianLinkOrder(const float* boxes, uint32_t count, uint32_t* order);
// Links the nodes (unlinked) into the empty tree exactly as inserting them from
// the root in their median link order would, without walking from the root for each. False,
// with nothing linked, when the tree has a root, a node repeats or is outside the tree, or the
// work arrays cannot be allocated: the caller then inserts them one by one.
bool utlAlignedBoxTree_LinkInMedianOrder(utlAlignedBoxTree* tree, const uint16_t* nodes, uint32_t count);

// The box query as an inline template for C++ callers: visit(uint16_t node) -> bool,
// false ends the query. Same walk, same visits in the same order as
// utlAlignedBoxTree_QueryBox; box is min xyz then max xyz.
template <class Visit>
void utlAlignedBoxTree_VisitBox(const utlAlignedBoxTree* tree, const float box[6], Visit&& visit);
template <class Visit>
void utlAlignedBoxTree_VisitPoint(const utlAlignedBoxTree* tree, const float point[3], Visit&& visit);

inline utlAlignedBoxTreeNode* utlAlignedBoxTree_GetNode(utlAlignedBoxTree* tree, uint16_t index)
{
    return &tree->nodes[index];
}
inline void* utlAlignedBoxTree_GetUserData(utlAlignedBoxTree* tree, uint16_t index)
{
    return tree->userData + static_cast<size_t>(index) * tree->userDataSize;
}

// The rebuild as a job. The job copies the tree's header, points the copy at the
// given stack (rebuildStackCapacity entries) and node array, rebuilds the copy and
// stores its root; the tree's own header is not touched. Parameters: tree in word 0,
// stack in word 1, node array in word 2, where to store the new 16-bit root in word 12.
struct UTL_AlignedBoxTreeRebuildJob
{
    utlAlignedBoxTree* tree;
    uint16_t* stack;
    utlAlignedBoxTreeNode* nodes;
    uint16_t* newRoot;
};
extern const JobType UTL_AlignedBoxTreeRebuildJobType;
void UTL_AlignedBoxTreeRebuildJob_Kernel(const JobKernelArgs* args);
// Fills a job's parameter area from the record.
void UTL_AlignedBoxTreeRebuildJob_Setup(Job* job, const UTL_AlignedBoxTreeRebuildJob& record);
void UTL_AlignedBoxTreeRebuildJob_Run(const UTL_AlignedBoxTreeRebuildJob& record);

// ---------------------------------------------------------------------------
namespace utlAlignedBoxTreeDetail
{
// A query's stack holds node << 2 | axis entries. When it is full, the entry in
// hand is walked at once by a nested call with a fresh stack, so nothing is
// written past a stack and nothing is allocated.
constexpr int32_t kQueryChunk = 64;

// The node is hit when it overlaps the query on its own axis (neither a nor b),
// is not removed and overlaps on the two other axes (next and the one after).
inline bool Hit(const utlAlignedBoxTreeNode& node, const float* q, uint32_t next, bool a, bool b)
{
    const uint32_t after = next == 2 ? 0u : next + 1u;
    const float* box = node.box;
    return !(a | b) & (node.removed == 0) & (q[next] <= box[next + 3]) & (q[next + 3] >= box[next]) &
           (q[after] <= box[after + 3]) & (q[after + 3] >= box[after]);
}

// Walks from one entry; false when the visitor ended the query. q is min xyz, max xyz.
template <class Visit>
bool QueryFrom(const utlAlignedBoxTreeNode* nodes, const float* q, uint32_t startEntry, Visit& visit)
{
    uint32_t stack[kQueryChunk];
    int32_t count = 0;
    uint32_t entry = startEntry;
    // Pushing in the order overlapping, below, above walks the above subtree
    // first, then the below subtree, then the rest of the chain. The entry that
    // would be pushed last and popped at once is kept in hand instead.
    for (;;)
    {
        const uint32_t index = entry >> 2;
        const uint32_t axis = entry & 3u;
        const uint32_t next = axis == 2 ? 0u : axis + 1u;
        const utlAlignedBoxTreeNode& node = nodes[index];
        const float lo = node.box[axis];
        const float hi = node.box[axis + 3];
        const float qlo = q[axis];
        const float qhi = q[axis + 3];
        // Entirely above (a) or entirely below (b) the node on its axis; else it
        // overlaps and both sides may hold hits. Written with the same comparisons
        // as the three-way branch, so that NaNs and inverted boxes walk the same.
        const bool a = qlo > hi;
        const bool b = qhi < lo;
        const bool takeBelow = !a && (b || qlo <= lo);
        const bool takeAbove = a || (!b && qhi >= hi);
        if (count <= kQueryChunk - 3)
        {
            // Room for all three pushes: no overflow checks.
            constexpr uint32_t kNone = 0xFFFFFFFFu;
            uint32_t inHand = kNone;
            if (node.overlapping != utlAlignedBoxTree_None)
                inHand = static_cast<uint32_t>(node.overlapping) << 2 | next;
            if (takeBelow && node.below != utlAlignedBoxTree_None)
            {
                if (inHand != kNone)
                    stack[count++] = inHand;
                inHand = static_cast<uint32_t>(node.below) << 2 | next;
            }
            if (takeAbove && node.above != utlAlignedBoxTree_None)
            {
                if (inHand != kNone)
                    stack[count++] = inHand;
                inHand = static_cast<uint32_t>(node.above) << 2 | next;
            }
            if (Hit(node, q, next, a, b) && !visit(static_cast<uint16_t>(index)))
                return false;
            if (inHand != kNone)
            {
                entry = inHand;
                continue;
            }
        }
        else
        {
            // Near the end of the stack a push may walk its subtree at once, which
            // comes before this node's visit for the overlapping child.
            auto push = [&](uint16_t child) -> bool
            {
                if (child == utlAlignedBoxTree_None)
                    return true;
                const uint32_t childEntry = static_cast<uint32_t>(child) << 2 | next;
                if (count < kQueryChunk)
                {
                    stack[count++] = childEntry;
                    return true;
                }
                return QueryFrom(nodes, q, childEntry, visit);
            };
            if (!push(node.overlapping))
                return false;
            if (Hit(node, q, next, a, b) && !visit(static_cast<uint16_t>(index)))
                return false;
            if (takeBelow && !push(node.below))
                return false;
            if (takeAbove && !push(node.above))
                return false;
        }
        if (count == 0)
            return true;
        entry = stack[--count];
    }
}
} // namespace utlAlignedBoxTreeDetail

template <class Visit>
void utlAlignedBoxTree_VisitBox(const utlAlignedBoxTree* tree, const float box[6], Visit&& visit)
{
    if (tree == nullptr || tree->root == utlAlignedBoxTree_None)
        return;
    const float q[6] = {box[0], box[1], box[2], box[3], box[4], box[5]};
    utlAlignedBoxTreeDetail::QueryFrom(tree->nodes, q, static_cast<uint32_t>(tree->root) << 2, visit);
}

template <class Visit>
void utlAlignedBoxTree_VisitPoint(const utlAlignedBoxTree* tree, const float point[3], Visit&& visit)
{
    if (tree == nullptr || tree->root == utlAlignedBoxTree_None)
        return;
    const float q[6] = {point[0], point[1], point[2], point[0], point[1], point[2]};
    utlAlignedBoxTreeDetail::QueryFrom(tree->nodes, q, static_cast<uint32_t>(tree->root) << 2, visit);
}
