#include "Containers/UTL_AABBTree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <vector>

#include "Job/JOB_Tasks.h"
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

namespace
{
// A range of the order being built that becomes one subtree, with the node it hangs from (an
// index into the boxes, kNoParent for the root) and the slot it fills there (0 below,
// 1 overlapping, 2 above).
constexpr uint32_t kNoParent = 0xFFFFFFFFu;

struct MedianRange
{
    uint32_t begin;
    uint32_t end;
    int32_t axis;
    uint32_t parent;
    int32_t slot;
};

// A box in the order being built: its centre on the axis of the range that holds it with its
// index as one key (ordered as the centre, then the index), and its minimum and maximum on that
// axis. The selections and partitions read the items they move, not the boxes they name.
struct MedianItem
{
    uint64_t key;
    float low;
    float high;
    uint32_t Index() const { return uint32_t(key); }
};

// The centre as an unsigned key that orders as the float does: NaN as +infinity (sorting last)
// and -0 as +0 (equal to it), so that equal centres go by index.
inline uint32_t CentreKey(float low, float high)
{
    float c = low + high;
    c = c == c ? c + 0.0f : HUGE_VALF;
    const uint32_t bits = std::bit_cast<uint32_t>(c);
    // Negative values flip every bit, the others only the sign.
    return bits ^ (uint32_t(int32_t(bits) >> 31) | 0x80000000u);
}

// The centre key and the axis's extent of box index on an axis.
template <class BoxOf> inline void LoadItem(const BoxOf& boxOf, MedianItem& item, uint32_t index, int32_t axis)
{
    const float* box = boxOf(index);
    item.low = box[axis];
    item.high = box[axis + 3];
    item.key = uint64_t(CentreKey(item.low, item.high)) << 32 | index;
}

// One split of a range as linking in median order makes it: the range's median is taken
// (emit(index, parent, slot)) and put first, the rest split into the three parts the
// insertion's tests give, their items loaded for the next axis, and push(part) is called for
// each part that is not empty (below, overlapping, above).
template <class BoxOf, class Emit, class Push>
void SplitRange(const MedianRange& range, MedianItem* items, const BoxOf& boxOf, const Emit& emit, const Push& push)
{
    const auto keyLess = [](const MedianItem& l, const MedianItem& r) { return l.key < r.key; };
    MedianItem* first = items + range.begin;
    MedianItem* last = items + range.end;
    std::nth_element(first, first + (last - first) / 2, last, keyLess);
    std::swap(*first, first[(last - first) / 2]);
    const uint32_t median = first->Index();
    emit(median, range.parent, range.slot);
    const float splitLow = first->low;
    const float splitHigh = first->high;
    // The same tests as the insertion: below, overlapping, above.
    MedianItem* overlapStart = std::partition(first + 1, last, [&](const MedianItem& i) { return splitLow > i.high; });
    MedianItem* aboveStart =
        std::partition(overlapStart, last, [&](const MedianItem& i) { return !(i.low > splitHigh); });
    const int32_t next = range.axis == 2 ? 0 : range.axis + 1;
    const uint32_t bounds[4] = {static_cast<uint32_t>(first + 1 - items), static_cast<uint32_t>(overlapStart - items),
                                static_cast<uint32_t>(aboveStart - items), range.end};
    for (int part = 0; part < 3; ++part)
        if (bounds[part] < bounds[part + 1])
        {
            for (uint32_t i = bounds[part]; i < bounds[part + 1]; ++i)
                LoadItem(boxOf, items[i], items[i].Index(), next);
            push(MedianRange{bounds[part], bounds[part + 1], next, median, part});
        }
}

// Splits a range and all it holds, its work stack at stack (room for one entry per box of the
// range: every pending range holds a box not yet taken).
template <class BoxOf, class Emit>
void SplitWhole(const MedianRange& whole, MedianItem* items, MedianRange* stack, const BoxOf& boxOf, const Emit& emit)
{
    uint32_t pending = 0;
    stack[pending++] = whole;
    while (pending > 0)
    {
        const MedianRange range = stack[--pending];
        SplitRange(range, items, boxOf, emit, [&](const MedianRange& part) { stack[pending++] = part; });
    }
}

// Below this many boxes a tree is split on the calling thread alone.
constexpr uint32_t kSharedSplitBoxes = 1024;
// The shared split goes on level by level until it has this many ranges per participant.
constexpr uint32_t kRangesPerParticipant = 3;

// Splits count boxes (boxOf(i) gives box i, min xyz then max xyz) as linking in median order
// does, parents emitted before their children. items ends as the link order. Large sets are
// split on the job workers: the first levels a range at a time (each level's ranges side by
// side), then the ranges left each whole. The ranges are disjoint runs of items, so the order
// and the links are the same on any number of threads. False when the work arrays cannot be
// allocated.
template <class BoxOf, class Emit>
bool MedianSplit(uint32_t count, MedianItem* items, const BoxOf& boxOf, const Emit& emit)
{
    // Every range holds at least one box that is taken after it is pushed: count entries do.
    MedianRange* ranges = new (std::nothrow) MedianRange[count];
    if (ranges == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        LoadItem(boxOf, items[i], i, 0);
    const MedianRange root = {0, count, 0, kNoParent, 0};
    const int32_t participants = count >= kSharedSplitBoxes ? JobSystem_TaskParticipants() : 1;
    // With one worker beside the caller the hand-overs cost more than they share.
    if (participants <= 2)
    {
        SplitWhole(root, items, ranges, boxOf, emit);
        delete[] ranges;
        return true;
    }
    // A level's ranges, and for each its up to three parts for the next level.
    std::vector<MedianRange> level = {root};
    std::vector<MedianRange> parts;
    std::vector<uint8_t> partCounts;
    const size_t wanted = size_t(participants) * kRangesPerParticipant;
    while (!level.empty() && level.size() < wanted)
    {
        parts.resize(level.size() * 3);
        partCounts.assign(level.size(), 0);
        JobSystem_ForEachTask("utlAlignedBoxTree median level", uint32_t(level.size()),
                              [&](uint32_t task)
                              {
                                  MedianRange* out = &parts[size_t(task) * 3];
                                  uint8_t& made = partCounts[task];
                                  SplitRange(level[task], items, boxOf, emit,
                                             [&](const MedianRange& part) { out[made++] = part; });
                              });
        std::vector<MedianRange> next;
        for (size_t i = 0; i < level.size(); ++i)
            next.insert(next.end(), parts.begin() + ptrdiff_t(i * 3), parts.begin() + ptrdiff_t(i * 3 + partCounts[i]));
        level.swap(next);
    }
    // The largest first, so that a long one does not start last. Each range's work stack is its
    // own run of the stack array.
    std::sort(level.begin(), level.end(), [](const MedianRange& l, const MedianRange& r)
              { return l.end - l.begin != r.end - r.begin ? l.end - l.begin > r.end - r.begin : l.begin < r.begin; });
    JobSystem_ForEachTask("utlAlignedBoxTree median ranges", uint32_t(level.size()),
                          [&](uint32_t task)
                          { SplitWhole(level[task], items, ranges + level[task].begin, boxOf, emit); });
    delete[] ranges;
    return true;
}

} // namespace

bool utlAlignedBoxTree_MedianLinkOrder(const float* boxes, uint32_t count, uint32_t* order)
{
    if (count == 0)
        return true;
    MedianItem* items = new (std::nothrow) MedianItem[count];
    if (items == nullptr ||
        !MedianSplit(count, items, [boxes](uint32_t i) { return boxes + size_t(i) * 6; }, [](uint32_t, uint32_t, int32_t) {}))
    {
        delete[] items;
        crLog_Error("utlAlignedBoxTree_MedianLinkOrder - could not allocate %u ranges\n", count);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        order[i] = items[i].Index();
    delete[] items;
    return true;
}

bool utlAlignedBoxTree_LinkInMedianOrder(utlAlignedBoxTree* tree, const uint16_t* nodes, uint32_t count)
{
    if (tree == nullptr || tree->root != utlAlignedBoxTree_None)
        return false;
    if (count == 0)
        return true;
    // A node named twice or outside the tree is left to the insertion, which reports it.
    uint8_t* seen = new (std::nothrow) uint8_t[tree->nodeCount]();
    if (seen == nullptr)
        return false;
    bool usable = true;
    for (uint32_t i = 0; i < count && usable; ++i)
    {
        const uint16_t node = nodes[i];
        usable = node < tree->nodeCount && seen[node] == 0;
        if (usable)
            seen[node] = 1;
    }
    delete[] seen;
    MedianItem* items = usable ? new (std::nothrow) MedianItem[count] : nullptr;
    // The nodes' boxes side by side: every level reads each one again.
    float* boxes = items != nullptr ? new (std::nothrow) float[size_t(count) * 6] : nullptr;
    if (boxes == nullptr)
    {
        delete[] items;
        return false;
    }
    utlAlignedBoxTreeNode* records = tree->nodes;
    for (uint32_t i = 0; i < count; ++i)
    {
        utlAlignedBoxTreeNode& record = records[nodes[i]];
        record.below = record.overlapping = record.above = utlAlignedBoxTree_None;
        std::copy_n(record.box, 6, boxes + size_t(i) * 6);
    }
    // Each part's median is linked before the rest of its part, so its insertion would stop
    // at the empty slot of the range's median: the slot is filled directly.
    const bool linked = MedianSplit(
        count, items, [boxes](uint32_t i) { return boxes + size_t(i) * 6; },
        [tree, records, nodes](uint32_t index, uint32_t parent, int32_t slot)
        {
            const uint16_t node = nodes[index];
            if (parent == kNoParent)
                tree->root = node;
            else if (slot == 0)
                records[nodes[parent]].below = node;
            else if (slot == 1)
                records[nodes[parent]].overlapping = node;
            else
                records[nodes[parent]].above = node;
        });
    delete[] items;
    delete[] boxes;
    if (!linked)
        crLog_Error("utlAlignedBoxTree_LinkInMedianOrder - could not allocate %u ranges\n", count);
    return linked;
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
