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
