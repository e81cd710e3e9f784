#include "Containers/UTL_AABBTree.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Tracing/CR_Log.h"

namespace
{
// When the tree's own rebuild stack is full, the subtree in hand is walked by a
// nested call with a stack of this many entries on the machine stack, so nothing
// is written past a stack and nothing is allocated.
constexpr int32_t kRebuildChunk = 256;

void RebuildFrom(utlAlignedBoxTree* tree, uint16_t start, uint16_t* stack, int32_t capacity, bool* reported)
{
    int32_t count = 0;
    stack[count++] = start;
    while (count > 0)
    {
        const uint16_t index = stack[--count];
        utlAlignedBoxTreeNode& node = tree->nodes[index];
        const uint16_t children[3] = {node.below, node.overlapping, node.above};
        node.below = node.overlapping = node.above = utlAlignedBoxTree_None;
        for (uint16_t child : children)
        {
            if (child == utlAlignedBoxTree_None)
                continue;
            if (count < capacity)
            {
                stack[count++] = child;
                continue;
            }
            if (!*reported)
            {
                crLog_Error("utlAlignedBoxTree_Rebuild stack overflow");
                *reported = true;
            }
            uint16_t local[kRebuildChunk];
            RebuildFrom(tree, child, local, kRebuildChunk, reported);
        }
        if (node.removed != 0)
            continue;
        if (tree->root == utlAlignedBoxTree_None)
            tree->root = index;
        else
            utlAlignedBoxTreeNode_InsertCoord(tree, tree->root, index, 0);
    }
}

} // namespace

utlAlignedBoxTree* utlAlignedBoxTree_Create(uint32_t capacity, uint32_t userDataSize)
{
    utlAlignedBoxTree* tree = new (std::nothrow) utlAlignedBoxTree;
    if (tree == nullptr)
    {
        crLog_Error("utlAlignedBoxTree_Create - could not allocate a tree of %u nodes\n", capacity);
        return nullptr;
    }
    tree->root = utlAlignedBoxTree_None;
    tree->nodeCount = 0;
    tree->capacity = capacity;
    tree->nodes = nullptr;
    tree->rebuildStack = nullptr;
    tree->rebuildStackCapacity = 0;
    tree->userDataSize = userDataSize;
    tree->userData = nullptr;
    if (capacity == 0)
        return tree;

    tree->rebuildStackCapacity = static_cast<int32_t>(4.0 * std::log(static_cast<double>(capacity)) + 1.0);
    tree->nodes = new (std::nothrow) utlAlignedBoxTreeNode[capacity];
    tree->rebuildStack = new (std::nothrow) uint16_t[tree->rebuildStackCapacity];
    tree->userData = new (std::nothrow) uint8_t[static_cast<size_t>(capacity) * userDataSize];
    if (tree->nodes == nullptr || tree->rebuildStack == nullptr || tree->userData == nullptr)
    {
        crLog_Error("utlAlignedBoxTree_Create - could not allocate a tree of %u nodes\n", capacity);
        utlAlignedBoxTree_Destroy(tree);
        return nullptr;
    }
    return tree;
}

void utlAlignedBoxTree_Destroy(utlAlignedBoxTree* tree)
{
    if (tree == nullptr)
        return;
    delete[] tree->nodes;
    delete[] tree->rebuildStack;
    delete[] tree->userData;
    delete tree;
}

uint16_t utlAlignedBoxTree_AddNode(utlAlignedBoxTree* tree, float minX, float minY, float minZ, float maxX, float maxY,
                                   float maxZ)
{
    // Index 0xFFFF means "none", so a tree holds at most 65535 nodes.
    if (tree->nodeCount >= tree->capacity || tree->nodeCount >= utlAlignedBoxTree_None)
        return utlAlignedBoxTree_None;
    const uint16_t index = static_cast<uint16_t>(tree->nodeCount++);
    utlAlignedBoxTreeNode& node = tree->nodes[index];
    node.box[0] = minX;
    node.box[1] = minY;
    node.box[2] = minZ;
    node.box[3] = maxX;
    node.box[4] = maxY;
    node.box[5] = maxZ;
    node.below = node.overlapping = node.above = utlAlignedBoxTree_None;
    node.removed = 0;
    return index;
}

void utlAlignedBoxTreeNode_InsertCoord(utlAlignedBoxTree* tree, uint16_t start, uint16_t node, int32_t axis)
{
    if (start == utlAlignedBoxTree_None || node == utlAlignedBoxTree_None)
        return;
    const float* box = tree->nodes[node].box;
    uint16_t current = start;
    while (current != node)
    {
        utlAlignedBoxTreeNode& here = tree->nodes[current];
        uint16_t* slot;
        if (here.box[axis] > box[axis + 3])
            slot = &here.below;
        else if (box[axis] > here.box[axis + 3])
            slot = &here.above;
        else
            slot = &here.overlapping;
        if (*slot == utlAlignedBoxTree_None)
        {
            *slot = node;
            return;
        }
        current = *slot;
        axis = axis == 2 ? 0 : axis + 1;
    }
    crLog_Warning("utlAlignedBoxTreeNode_InsertCoord - attempted to add node %d to self", static_cast<int>(node));
}

void utlAlignedBoxTree_Rebuild(utlAlignedBoxTree* tree)
{
    if (tree->nodeCount == 0 || tree->root == utlAlignedBoxTree_None)
        return;
    const uint16_t start = tree->root;
    tree->root = utlAlignedBoxTree_None;
    bool reported = false;
    if (tree->rebuildStackCapacity > 0)
    {
        RebuildFrom(tree, start, tree->rebuildStack, tree->rebuildStackCapacity, &reported);
    }
    else
    {
        uint16_t local[kRebuildChunk];
        RebuildFrom(tree, start, local, kRebuildChunk, &reported);
    }
}

void utlAlignedBoxTree_QueryBox(utlAlignedBoxTree* tree, const float box[6], utlAlignedBoxTreeVisitor visitor,
                                void* user)
{
    if (visitor == nullptr)
        return;
    utlAlignedBoxTree_VisitBox(tree, box, [&](uint16_t node) { return visitor(tree, node, user) != 0; });
}

void utlAlignedBoxTree_QueryPoint(utlAlignedBoxTree* tree, const float point[3], utlAlignedBoxTreeVisitor visitor,
                                  void* user)
{
    if (visitor == nullptr)
        return;
    utlAlignedBoxTree_VisitPoint(tree, point, [&](uint16_t node) { return visitor(tree, node, user) != 0; });
}

bool utlAlignedBoxTree_MedianLinkOrder(const float* boxes, uint32_t count, uint32_t* order)
{
    if (count == 0)
        return true;
    // Pending ranges of order, each to become one subtree; every range holds at least
    // one box that is emitted after it is pushed, so count entries are enough.
    struct Range
    {
        uint32_t begin;
        uint32_t end;
        int32_t axis;
    };
    // A box in the order being built, with its centre key, minimum and maximum on the axis of
    // the range that holds it: the selections and partitions below read the items they move,
    // not the boxes they name. A range's items are given the next axis's values as it is
    // pushed.
    struct Item
    {
        float centre;
        float low;
        float high;
        uint32_t index;
    };
    Range* ranges = new (std::nothrow) Range[count];
    Item* items = new (std::nothrow) Item[count];
    if (ranges == nullptr || items == nullptr)
    {
        delete[] ranges;
        delete[] items;
        crLog_Error("utlAlignedBoxTree_MedianLinkOrder - could not allocate %u ranges\n", count);
        return false;
    }
    const auto load = [boxes](Item& item, int32_t axis)
    {
        const float low = boxes[size_t(item.index) * 6 + size_t(axis)];
        const float high = boxes[size_t(item.index) * 6 + size_t(axis) + 3];
        // A strict total order: NaN centres sort last, ties go by index.
        const float c = low + high;
        item.centre = c == c ? c : HUGE_VALF;
        item.low = low;
        item.high = high;
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        items[i].index = i;
        load(items[i], 0);
    }
    uint32_t pending = 0;
    ranges[pending++] = {0, count, 0};
    // Linking depends only on the nodes above, so the subtrees may come in any order
    // after their root: each range's median goes first, then the three parts it splits
    // the rest into, each on the next axis.
    const auto centreLess = [](const Item& l, const Item& r)
    { return l.centre < r.centre || (l.centre == r.centre && l.index < r.index); };
    while (pending > 0)
    {
        const Range range = ranges[--pending];
        Item* first = items + range.begin;
        Item* last = items + range.end;
        std::nth_element(first, first + (last - first) / 2, last, centreLess);
        std::swap(*first, first[(last - first) / 2]);
        const float splitLow = first->low;
        const float splitHigh = first->high;
        // The same tests as the insertion: below, overlapping, above.
        Item* overlapStart = std::partition(first + 1, last, [&](const Item& i) { return splitLow > i.high; });
        Item* aboveStart = std::partition(overlapStart, last, [&](const Item& i) { return !(i.low > splitHigh); });
        const int32_t next = range.axis == 2 ? 0 : range.axis + 1;
        const uint32_t bounds[4] = {static_cast<uint32_t>(first + 1 - items), static_cast<uint32_t>(overlapStart - items),
                                    static_cast<uint32_t>(aboveStart - items), range.end};
        for (int part = 0; part < 3; ++part)
            if (bounds[part] < bounds[part + 1])
            {
                for (uint32_t i = bounds[part]; i < bounds[part + 1]; ++i)
                    load(items[i], next);
                ranges[pending++] = {bounds[part], bounds[part + 1], next};
            }
    }
    for (uint32_t i = 0; i < count; ++i)
        order[i] = items[i].index;
    delete[] ranges;
    delete[] items;
    return true;
}

// ---------------------------------------------------------------------------
void UTL_AlignedBoxTreeRebuildJob_Run(const UTL_AlignedBoxTreeRebuildJob& record)
{
    utlAlignedBoxTree copy = *record.tree;
    copy.rebuildStack = record.stack;
    copy.nodes = record.nodes;
    utlAlignedBoxTree_Rebuild(&copy);
    *record.newRoot = copy.root;
}

void UTL_AlignedBoxTreeRebuildJob_Kernel(const JobKernelArgs* args)
{
    UTL_AlignedBoxTreeRebuildJob record;
    record.tree = static_cast<utlAlignedBoxTree*>(args->GetPointer(0));
    record.stack = static_cast<uint16_t*>(args->GetPointer(1));
    record.nodes = static_cast<utlAlignedBoxTreeNode*>(args->GetPointer(2));
    record.newRoot = static_cast<uint16_t*>(args->GetPointer(Job_OutputWord));
    UTL_AlignedBoxTreeRebuildJob_Run(record);
}

void UTL_AlignedBoxTreeRebuildJob_Setup(Job* job, const UTL_AlignedBoxTreeRebuildJob& record)
{
    job->SetPointer(0, record.tree);
    job->SetPointer(1, record.stack);
    job->SetPointer(2, record.nodes);
    job->SetPointer(Job_OutputWord, record.newRoot);
}

const JobType UTL_AlignedBoxTreeRebuildJobType = {UTL_AlignedBoxTreeRebuildJob_Kernel, "UTL_AlignedBoxTreeRebuildJob"};
