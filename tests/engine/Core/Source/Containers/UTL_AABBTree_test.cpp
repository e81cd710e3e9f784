#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "../Job/JOB_TestSupport.h"
#include "Containers/UTL_AABBTree.h"
#include "TW_TestSupport.h"

namespace
{
struct Box
{
    float v[6];
};

struct TreeDeleter
{
    void operator()(utlAlignedBoxTree* tree) const { utlAlignedBoxTree_Destroy(tree); }
};
using TreePtr = std::unique_ptr<utlAlignedBoxTree, TreeDeleter>;

void Link(utlAlignedBoxTree* tree, uint16_t index)
{
    if (tree->root == utlAlignedBoxTree_None)
        tree->root = index;
    else
        utlAlignedBoxTreeNode_InsertCoord(tree, tree->root, index, 0);
}

TreePtr Build(const std::vector<Box>& boxes)
{
    TreePtr tree(utlAlignedBoxTree_Create(static_cast<uint32_t>(boxes.size()), 4));
    for (const Box& b : boxes)
    {
        const uint16_t index = utlAlignedBoxTree_AddNode(tree.get(), b.v[0], b.v[1], b.v[2], b.v[3], b.v[4], b.v[5]);
        EXPECT_NE(index, utlAlignedBoxTree_None);
        Link(tree.get(), index);
    }
    return tree;
}

// Coordinates on a half-unit grid, so that many boxes touch exactly.
std::vector<Box> RandomBoxes(int count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<Box> boxes(count);
    for (Box& b : boxes)
        for (int a = 0; a < 3; ++a)
        {
            const float lo = static_cast<float>(random() % 200) * 0.5f;
            const float size = random() % 10 == 0 ? 0.0f : static_cast<float>(1 + random() % 16) * 0.5f;
            b.v[a] = lo;
            b.v[a + 3] = lo + size;
        }
    return boxes;
}

int32_t Collect(utlAlignedBoxTree*, uint16_t node, void* user)
{
    static_cast<std::vector<uint16_t>*>(user)->push_back(node);
    return 1;
}

std::vector<uint16_t> QueryBox(utlAlignedBoxTree* tree, const Box& q)
{
    std::vector<uint16_t> hits;
    utlAlignedBoxTree_QueryBox(tree, q.v, Collect, &hits);
    std::sort(hits.begin(), hits.end());
    return hits;
}

std::vector<uint16_t> QueryPoint(utlAlignedBoxTree* tree, const float p[3])
{
    std::vector<uint16_t> hits;
    utlAlignedBoxTree_QueryPoint(tree, p, Collect, &hits);
    std::sort(hits.begin(), hits.end());
    return hits;
}

std::vector<uint16_t> BruteBox(const utlAlignedBoxTree* tree, const Box& q)
{
    std::vector<uint16_t> hits;
    for (uint32_t i = 0; i < tree->nodeCount; ++i)
    {
        const utlAlignedBoxTreeNode& n = tree->nodes[i];
        bool overlap = n.removed == 0;
        for (int a = 0; a < 3; ++a)
            overlap = overlap && q.v[a] <= n.box[a + 3] && q.v[a + 3] >= n.box[a];
        if (overlap)
            hits.push_back(static_cast<uint16_t>(i));
    }
    return hits;
}

void ExpectMatchesBruteForce(utlAlignedBoxTree* tree, uint32_t seed, int queries)
{
    std::mt19937 random(seed);
    for (int k = 0; k < queries; ++k)
    {
        Box q;
        for (int a = 0; a < 3; ++a)
        {
            const float lo = static_cast<float>(random() % 220) * 0.5f - 5.0f;
            q.v[a] = lo;
            q.v[a + 3] = lo + static_cast<float>(random() % 30) * 0.5f;
        }
        ASSERT_EQ(QueryBox(tree, q), BruteBox(tree, q)) << "box query " << k;
        const float p[3] = {q.v[0], q.v[1], q.v[2]};
        const Box point = {{p[0], p[1], p[2], p[0], p[1], p[2]}};
        ASSERT_EQ(QueryPoint(tree, p), BruteBox(tree, point)) << "point query " << k;
    }
}

// Nodes reachable from the root.
size_t CountLinked(const utlAlignedBoxTree* tree)
{
    if (tree->root == utlAlignedBoxTree_None)
        return 0;
    std::vector<uint16_t> stack = {tree->root};
    size_t count = 0;
    while (!stack.empty())
    {
        const utlAlignedBoxTreeNode& n = tree->nodes[stack.back()];
        stack.pop_back();
        ++count;
        for (uint16_t c : {n.below, n.overlapping, n.above})
            if (c != utlAlignedBoxTree_None)
                stack.push_back(c);
    }
    return count;
}
} // namespace

TEST(UtlAlignedBoxTree, QueriesMatchBruteForce)
{
    const std::vector<Box> boxes = RandomBoxes(3000, 1);
    TreePtr tree = Build(boxes);
    EXPECT_EQ(CountLinked(tree.get()), 3000u);
    ExpectMatchesBruteForce(tree.get(), 2, 400);

    // A query around everything finds every node once.
    const Box all = {{-1, -1, -1, 200, 200, 200}};
    EXPECT_EQ(QueryBox(tree.get(), all).size(), 3000u);
}

TEST(UtlAlignedBoxTree, RemovedNodesLeaveTheTreeOnRebuild)
{
    const std::vector<Box> boxes = RandomBoxes(2000, 5);
    TreePtr tree = Build(boxes);
    std::mt19937 random(6);
    tree->nodes[tree->root].removed = 1;
    for (int i = 0; i < 600; ++i)
        tree->nodes[random() % 2000].removed = 1;
    size_t kept = 0;
    for (uint32_t i = 0; i < 2000; ++i)
        kept += tree->nodes[i].removed == 0 ? 1 : 0;
    // Before the rebuild the removed nodes are only skipped ...
    ExpectMatchesBruteForce(tree.get(), 7, 150);
    // ... afterwards they are gone, and the nodes under them are still found.
    utlAlignedBoxTree_Rebuild(tree.get());
    EXPECT_EQ(CountLinked(tree.get()), kept);
    ExpectMatchesBruteForce(tree.get(), 8, 150);

    // Nodes appended but never linked stay out of a rebuild.
    TreePtr partial(utlAlignedBoxTree_Create(10, 0));
    for (int i = 0; i < 10; ++i)
    {
        const uint16_t index = utlAlignedBoxTree_AddNode(partial.get(), 0, 0, 0, 1, 1, 1);
        if (i < 6)
            Link(partial.get(), index);
    }
    utlAlignedBoxTree_Rebuild(partial.get());
    EXPECT_EQ(CountLinked(partial.get()), 6u);
}

TEST(UtlAlignedBoxTree, RebuildRunsAsAJob)
{
    const std::vector<Box> boxes = RandomBoxes(1500, 11);
    TreePtr direct = Build(boxes);
    TreePtr viaJob = Build(boxes);
    for (uint32_t i = 0; i < 1500; i += 7)
        direct->nodes[i].removed = viaJob->nodes[i].removed = 1;
    utlAlignedBoxTree_Rebuild(direct.get());

    jobTestSystem system(2);
    std::vector<uint16_t> stack(static_cast<size_t>(viaJob->rebuildStackCapacity));
    uint16_t newRoot = 0;
    const uint16_t oldRoot = viaJob->root;
    UTL_AlignedBoxTreeRebuildJob record{viaJob.get(), stack.data(), viaJob->nodes, &newRoot};
    JobHandle handle;
    Job* job = system.Manager()->AddJob(&UTL_AlignedBoxTreeRebuildJobType, &handle);
    UTL_AlignedBoxTreeRebuildJob_Setup(job, record);
    system.Manager()->KickJob(job);
    handle.Wait();
    EXPECT_EQ(viaJob->root, oldRoot); // the tree's own header is left alone
    viaJob->root = newRoot;

    EXPECT_EQ(newRoot, direct->root);
    EXPECT_EQ(std::memcmp(viaJob->nodes, direct->nodes, sizeof(utlAlignedBoxTreeNode) * 1500), 0);
    ExpectMatchesBruteForce(viaJob.get(), 12, 100);
}

TEST(UtlAlignedBoxTree, CapacityLimits)
{
    TreePtr empty(utlAlignedBoxTree_Create(0, 16));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->nodes, nullptr);
    EXPECT_EQ(empty->rebuildStack, nullptr);
    EXPECT_EQ(empty->userData, nullptr);
    EXPECT_EQ(utlAlignedBoxTree_AddNode(empty.get(), 0, 0, 0, 1, 1, 1), utlAlignedBoxTree_None);
    utlAlignedBoxTree_Rebuild(empty.get());
    const Box all = {{-1, -1, -1, 2, 2, 2}};
    EXPECT_TRUE(QueryBox(empty.get(), all).empty());

    TreePtr three(utlAlignedBoxTree_Create(3, 8));
    for (uint16_t i = 0; i < 3; ++i)
        EXPECT_EQ(utlAlignedBoxTree_AddNode(three.get(), 0, 0, 0, 1, 1, 1), i);
    EXPECT_EQ(utlAlignedBoxTree_AddNode(three.get(), 0, 0, 0, 1, 1, 1), utlAlignedBoxTree_None);
    EXPECT_EQ(three->nodeCount, 3u);
    EXPECT_EQ(static_cast<uint8_t*>(utlAlignedBoxTree_GetUserData(three.get(), 2)) - three->userData, 16);

    TreePtr thousand(utlAlignedBoxTree_Create(1000, 0));
    EXPECT_EQ(thousand->rebuildStackCapacity, 28);
    TreePtr one(utlAlignedBoxTree_Create(1, 0));
    EXPECT_EQ(one->rebuildStackCapacity, 1);
}

TEST(UtlAlignedBoxTree, TouchingBoxesOverlapButInsertByStrictOrder)
{
    TreePtr tree =
        Build({{{0, 0, 0, 1, 1, 1}}, {{1, 0, 0, 2, 1, 1}}, {{1.5f, 0, 0, 2, 1, 1}}, {{-1, 0, 0, -0.5f, 1, 1}}});
    const utlAlignedBoxTreeNode& root = tree->nodes[0];
    EXPECT_EQ(root.overlapping, 1); // touches at x = 1: not strictly above
    EXPECT_EQ(root.above, 2);
    EXPECT_EQ(root.below, 3);
    const float face[3] = {1.0f, 0.5f, 0.5f};
    EXPECT_EQ(QueryPoint(tree.get(), face), (std::vector<uint16_t>{0, 1}));
    const Box touching = {{-0.5f, 1, 1, 0, 2, 2}};
    EXPECT_EQ(QueryBox(tree.get(), touching), (std::vector<uint16_t>{0, 3}));
}

TEST(UtlAlignedBoxTree, VisitorCanEndTheQuery)
{
    TreePtr tree = Build(RandomBoxes(200, 3));
    int calls = 0;
    const Box all = {{-1, -1, -1, 200, 200, 200}};
    utlAlignedBoxTree_QueryBox(
        tree.get(), all.v,
        [](utlAlignedBoxTree*, uint16_t, void* user) -> int32_t
        {
            ++*static_cast<int*>(user);
            return 0;
        },
        &calls);
    EXPECT_EQ(calls, 1);
}

TEST(UtlAlignedBoxTree, InsertingANodeOnItsOwnPathWarns)
{
    TreePtr tree = Build({{{0, 0, 0, 1, 1, 1}}, {{2, 0, 0, 3, 1, 1}}});
    twLogCapture capture;
    utlAlignedBoxTreeNode_InsertCoord(tree.get(), tree->root, 0, 0);
    utlAlignedBoxTreeNode_InsertCoord(tree.get(), tree->root, 1, 0);
    const std::string log = capture.Text();
    EXPECT_NE(log.find("utlAlignedBoxTreeNode_InsertCoord - attempted to add node 0 to self"), std::string::npos);
    EXPECT_NE(log.find("utlAlignedBoxTreeNode_InsertCoord - attempted to add node 1 to self"), std::string::npos);
    EXPECT_EQ(CountLinked(tree.get()), 2u);
}

// A deep, branching tree: the walks outgrow their stacks and go on without
// writing past them or losing a node.
TEST(UtlAlignedBoxTree, DeepTreesOutgrowTheStacks)
{
    constexpr int kSpine = 1500;
    const std::vector<Box> boxes = RandomBoxes(3 * kSpine, 21);
    TreePtr tree(utlAlignedBoxTree_Create(3 * kSpine, 0));
    for (const Box& b : boxes)
        utlAlignedBoxTree_AddNode(tree.get(), b.v[0], b.v[1], b.v[2], b.v[3], b.v[4], b.v[5]);
    // Spine node 3k has two leaves and the next spine node under it; the walks
    // take the spine first, so the leaves pile up on their stacks.
    for (int k = 0; k < kSpine; ++k)
    {
        utlAlignedBoxTreeNode& n = tree->nodes[3 * k];
        n.below = static_cast<uint16_t>(3 * k + 1);
        n.overlapping = static_cast<uint16_t>(3 * k + 2);
        n.above = k + 1 < kSpine ? static_cast<uint16_t>(3 * k + 3) : utlAlignedBoxTree_None;
    }
    tree->root = 0;
    // A query that spans everything walks every linked node, whatever the links.
    const Box all = {{-1, -1, -1, 200, 200, 200}};
    std::vector<uint16_t> hits = QueryBox(tree.get(), all);
    ASSERT_EQ(hits.size(), static_cast<size_t>(3 * kSpine));
    for (int i = 0; i < 3 * kSpine; ++i)
        ASSERT_EQ(hits[i], i);

    twLogCapture capture;
    utlAlignedBoxTree_Rebuild(tree.get());
    EXPECT_NE(capture.Text().find("utlAlignedBoxTree_Rebuild stack overflow"), std::string::npos);
    EXPECT_EQ(CountLinked(tree.get()), static_cast<size_t>(3 * kSpine));
    ExpectMatchesBruteForce(tree.get(), 22, 200);
}

namespace
{
// The walk written out plainly: along the chain of overlapping children, the above
// subtree before the below subtree, and the node itself before both.
struct ReferenceWalk
{
    const utlAlignedBoxTree* tree;
    Box q;
    size_t stopAfter; // the visitor returns 0 on this call (0: never)
    std::vector<uint16_t> visits;

    bool Visit(uint16_t index)
    {
        visits.push_back(index);
        return visits.size() != stopAfter;
    }
    bool Walk(uint16_t index, int axis)
    {
        for (; index != utlAlignedBoxTree_None; axis = (axis + 1) % 3)
        {
            const utlAlignedBoxTreeNode& n = tree->nodes[index];
            const int next = (axis + 1) % 3;
            if (q.v[axis] > n.box[axis + 3])
            {
                if (!Walk(n.above, next))
                    return false;
            }
            else if (q.v[axis + 3] < n.box[axis])
            {
                if (!Walk(n.below, next))
                    return false;
            }
            else
            {
                bool hit = n.removed == 0;
                for (int a : {next, (next + 1) % 3})
                    hit = hit && q.v[a] <= n.box[a + 3] && q.v[a + 3] >= n.box[a];
                if (hit && !Visit(index))
                    return false;
                if (q.v[axis + 3] >= n.box[axis + 3] && !Walk(n.above, next))
                    return false;
                if (q.v[axis] <= n.box[axis] && !Walk(n.below, next))
                    return false;
            }
            index = n.overlapping;
        }
        return true;
    }
};

std::vector<uint16_t> Reference(const utlAlignedBoxTree* tree, const Box& q, size_t stopAfter)
{
    ReferenceWalk walk{tree, q, stopAfter, {}};
    walk.Walk(tree->root, 0);
    return walk.visits;
}

struct OrderCollector
{
    std::vector<uint16_t> visits;
    size_t stopAfter = 0;
};

int32_t CollectInOrder(utlAlignedBoxTree*, uint16_t node, void* user)
{
    OrderCollector& c = *static_cast<OrderCollector*>(user);
    c.visits.push_back(node);
    return c.visits.size() == c.stopAfter ? 0 : 1;
}
} // namespace

// Every query, through the C functions and the inline template, visits the same nodes in
// the same order as the plain walk, and stops at once when told to.
TEST(UtlAlignedBoxTree, VisitOrderAndEarlyStopMatchThePlainWalk)
{
    struct Case
    {
        uint32_t seed;
        int nodes;
        bool removeSome;
    };
    const Case cases[] = {{101, 1, false}, {102, 7, false}, {103, 60, true},  {104, 400, false},
                          {105, 400, true}, {106, 1500, false}, {107, 3000, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seed);
        TreePtr tree = Build(RandomBoxes(c.nodes, c.seed));
        std::mt19937 random(c.seed * 7u);
        if (c.removeSome)
            for (int i = 0; i < c.nodes / 5; ++i)
                tree->nodes[random() % uint32_t(c.nodes)].removed = 1;
        for (int k = 0; k < 60; ++k)
        {
            Box q;
            for (int a = 0; a < 3; ++a)
            {
                const float lo = static_cast<float>(random() % 220) * 0.5f - 5.0f;
                q.v[a] = lo;
                q.v[a + 3] = lo + static_cast<float>(random() % (k < 5 ? 240 : 40)) * 0.5f;
            }
            // A point is a box of zero size.
            const bool point = k % 4 == 3;
            if (point)
                for (int a = 0; a < 3; ++a)
                    q.v[a + 3] = q.v[a];
            const std::vector<uint16_t> all = Reference(tree.get(), q, 0);
            const size_t stops[] = {0, 1, all.size() / 2, all.size()};
            for (size_t stop : stops)
            {
                const std::vector<uint16_t> expected = stop == 0 ? all : Reference(tree.get(), q, stop);
                OrderCollector viaC;
                viaC.stopAfter = stop;
                if (point)
                    utlAlignedBoxTree_QueryPoint(tree.get(), q.v, CollectInOrder, &viaC);
                else
                    utlAlignedBoxTree_QueryBox(tree.get(), q.v, CollectInOrder, &viaC);
                ASSERT_EQ(viaC.visits, expected) << "query " << k << " stop " << stop;

                std::vector<uint16_t> inlined;
                auto visit = [&](uint16_t node)
                {
                    inlined.push_back(node);
                    return inlined.size() != stop;
                };
                if (point)
                    utlAlignedBoxTree_VisitPoint(tree.get(), q.v, visit);
                else
                    utlAlignedBoxTree_VisitBox(tree.get(), q.v, visit);
                ASSERT_EQ(inlined, expected) << "query " << k << " stop " << stop;
            }
        }
    }
}

namespace
{
size_t MaxDepth(const utlAlignedBoxTree* tree)
{
    size_t deepest = 0;
    std::vector<std::pair<uint16_t, size_t>> stack = {{tree->root, 1}};
    while (!stack.empty())
    {
        const auto [index, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        const utlAlignedBoxTreeNode& n = tree->nodes[index];
        for (uint16_t c : {n.below, n.overlapping, n.above})
            if (c != utlAlignedBoxTree_None)
                stack.push_back({c, depth + 1});
    }
    return deepest;
}

std::vector<Box> Reordered(const std::vector<Box>& boxes, const std::vector<uint32_t>& order)
{
    std::vector<Box> out;
    for (uint32_t i : order)
        out.push_back(boxes[i]);
    return out;
}
} // namespace

// Linked in median order, every node is the median of its subtree: the root is the
// median by x, a row of boxes along x gives a balanced tree, and queries still find
// exactly what overlaps.
TEST(UtlAlignedBoxTree, MedianLinkOrderBuildsShallowTrees)
{
    struct Case
    {
        const char* name;
        std::vector<Box> boxes;
        size_t maxDepth; // 0: no bound checked
    };
    std::vector<Box> row;    // 1000 unit boxes along x, in a poor (sorted) order
    std::vector<Box> stacked; // identical boxes: one long chain whatever the order
    for (int i = 0; i < 1000; ++i)
    {
        row.push_back({{float(i), 0, 0, float(i) + 0.5f, 1, 1}});
        stacked.push_back({{0, 0, 0, 1, 1, 1}});
    }
    std::vector<Box> withNaN = RandomBoxes(300, 31);
    withNaN[17].v[0] = withNaN[40].v[4] = std::numeric_limits<float>::quiet_NaN();
    // Each level on x halves the row; the y and z levels below it are single-child hops.
    const Case cases[] = {{"row", row, 3 * 10},
                          {"random", RandomBoxes(3000, 32), 0},
                          {"stacked", stacked, 1000},
                          {"with NaN", withNaN, 0},
                          {"one", RandomBoxes(1, 33), 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t n = static_cast<uint32_t>(c.boxes.size());
        std::vector<uint32_t> order(n);
        ASSERT_TRUE(utlAlignedBoxTree_MedianLinkOrder(c.boxes[0].v, n, order.data()));
        std::vector<uint32_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(sorted[i], i);
        std::vector<uint32_t> again(n);
        utlAlignedBoxTree_MedianLinkOrder(c.boxes[0].v, n, again.data());
        EXPECT_EQ(again, order);

        TreePtr tree = Build(Reordered(c.boxes, order));
        EXPECT_EQ(CountLinked(tree.get()), n);
        if (c.maxDepth != 0)
        {
            EXPECT_LE(MaxDepth(tree.get()), c.maxDepth);
        }
        ExpectMatchesBruteForce(tree.get(), 34, 100);
    }

    // The root of the row is its median; the shuffled random set is shallower than linked as is.
    std::vector<uint32_t> order(1000);
    utlAlignedBoxTree_MedianLinkOrder(row[0].v, 1000, order.data());
    EXPECT_EQ(order[0], 500u);
    const std::vector<Box> random = RandomBoxes(3000, 35);
    std::vector<uint32_t> randomOrder(3000);
    utlAlignedBoxTree_MedianLinkOrder(random[0].v, 3000, randomOrder.data());
    EXPECT_LT(MaxDepth(Build(Reordered(random, randomOrder)).get()), MaxDepth(Build(random).get()));
}

// The order is what the game's queries visit in, so the AI's choices hang on it: a fixed set of
// boxes (ties on a grid, a NaN, a coincident pair) keeps the order it was first given.
TEST(UtlAlignedBoxTree, MedianLinkOrderKeepsItsOrder)
{
    std::mt19937 random(2024);
    std::vector<float> boxes;
    for (int i = 0; i < 2000; ++i)
    {
        const float radius = float(random() % 40);
        for (int a = 0; a < 3; ++a)
            boxes.push_back(float(random() % 500) * 4.0f - radius);
        for (int a = 0; a < 3; ++a)
            boxes.push_back(boxes[boxes.size() - 3] + 2.0f * radius);
    }
    boxes[6 * 17 + 1] = std::numeric_limits<float>::quiet_NaN();
    for (int k = 0; k < 6; ++k)
        boxes[6 * 40 + k] = boxes[6 * 41 + k];
    const uint32_t n = uint32_t(boxes.size() / 6);
    // On the calling thread alone and split among job workers: the same order.
    for (int32_t workers : {0, 1, 4})
    {
        SCOPED_TRACE(workers);
        std::unique_ptr<jobTestSystem> jobs = workers > 0 ? std::make_unique<jobTestSystem>(workers) : nullptr;
        std::vector<uint32_t> order(n);
        ASSERT_TRUE(utlAlignedBoxTree_MedianLinkOrder(boxes.data(), n, order.data()));
        EXPECT_EQ(std::vector<uint32_t>(order.begin(), order.begin() + 3), (std::vector<uint32_t>{1515, 1089, 1029}));
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t v : order)
            for (int k = 0; k < 4; ++k)
                hash = (hash ^ ((v >> (8 * k)) & 0xFF)) * 1099511628211ull;
        EXPECT_EQ(hash, 12553356094540829815ull);
    }
}

// Linking in median order directly gives the very links (root, below, overlapping, above of every
// node) that inserting the nodes from the root in their median link order gives: the queries then
// visit in the same order. A subset of the nodes in a scrambled order exercises node ids that are
// not the boxes' indices; refusals leave the tree unlinked. Sets of a thousand boxes and more are
// split among the job workers when they run: the links are the same with none, one or four.
TEST(UtlAlignedBoxTree, LinkInMedianOrderMatchesInsertingInThatOrder)
{
    std::vector<Box> row, stacked, longRow;
    for (int i = 0; i < 700; ++i)
    {
        row.push_back({{float(i), 0, 0, float(i) + 0.5f, 1, 1}});
        stacked.push_back({{0, 0, 0, 1, 1, 1}});
    }
    for (int i = 0; i < 4000; ++i)
        longRow.push_back({{float(i % 1000), float(i / 1000), 0, float(i % 1000) + 0.5f, float(i / 1000) + 2.0f, 1}});
    std::vector<Box> special = RandomBoxes(400, 41);
    special[17].v[0] = special[40].v[4] = std::numeric_limits<float>::quiet_NaN();
    special[60].v[2] = -0.0f;
    special[60].v[5] = 0.0f;
    special[61].v[2] = 0.0f;
    special[61].v[5] = -0.0f;
    special[80].v[3] = std::numeric_limits<float>::infinity();
    special[81].v[1] = -std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        std::vector<Box> boxes;
    } cases[] = {{"row", row},           {"stacked", stacked},   {"random", RandomBoxes(3000, 42)},
                 {"special", special},   {"one", RandomBoxes(1, 43)}, {"large", RandomBoxes(9000, 44)},
                 {"long row", longRow}};
    for (int32_t workers : {0, 1, 4})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(workers);
            std::unique_ptr<jobTestSystem> jobs = workers > 0 ? std::make_unique<jobTestSystem>(workers) : nullptr;
            const uint32_t total = uint32_t(c.boxes.size());
            // Every third node left out (bar a tree of one), the rest named in a scrambled order.
            std::vector<uint16_t> nodes;
            for (uint32_t i = 0; i < total; ++i)
                if (total == 1 || i % 3 != 1)
                    nodes.push_back(uint16_t(i));
            std::shuffle(nodes.begin(), nodes.end(), std::mt19937(7));
            const uint32_t n = uint32_t(nodes.size());
            std::vector<float> boxes;
            for (uint16_t node : nodes)
                boxes.insert(boxes.end(), c.boxes[node].v, c.boxes[node].v + 6);
            const auto fresh = [&]()
            {
                TreePtr tree(utlAlignedBoxTree_Create(total, 4));
                for (const Box& b : c.boxes)
                    utlAlignedBoxTree_AddNode(tree.get(), b.v[0], b.v[1], b.v[2], b.v[3], b.v[4], b.v[5]);
                return tree;
            };
            TreePtr inserted = fresh();
            std::vector<uint32_t> order(n);
            ASSERT_TRUE(utlAlignedBoxTree_MedianLinkOrder(boxes.data(), n, order.data()));
            for (uint32_t i : order)
                Link(inserted.get(), nodes[i]);
            TreePtr linked = fresh();
            ASSERT_TRUE(utlAlignedBoxTree_LinkInMedianOrder(linked.get(), nodes.data(), n));
            EXPECT_EQ(linked->root, inserted->root);
            for (uint32_t i = 0; i < total; ++i)
            {
                const utlAlignedBoxTreeNode& a = linked->nodes[i];
                const utlAlignedBoxTreeNode& b = inserted->nodes[i];
                ASSERT_EQ(a.below, b.below) << "node " << i;
                ASSERT_EQ(a.overlapping, b.overlapping) << "node " << i;
                ASSERT_EQ(a.above, b.above) << "node " << i;
            }
        }
    }

    TreePtr tree(utlAlignedBoxTree_Create(4, 4));
    for (int i = 0; i < 4; ++i)
        utlAlignedBoxTree_AddNode(tree.get(), float(i), 0, 0, float(i) + 1, 1, 1);
    const uint16_t repeated[] = {0, 2, 2};
    const uint16_t outside[] = {0, 4};
    EXPECT_FALSE(utlAlignedBoxTree_LinkInMedianOrder(tree.get(), repeated, 3));
    EXPECT_FALSE(utlAlignedBoxTree_LinkInMedianOrder(tree.get(), outside, 2));
    EXPECT_EQ(tree->root, utlAlignedBoxTree_None);
    EXPECT_TRUE(utlAlignedBoxTree_LinkInMedianOrder(tree.get(), repeated, 0));
    EXPECT_EQ(tree->root, utlAlignedBoxTree_None);
    const uint16_t all[] = {3, 1, 0, 2};
    ASSERT_TRUE(utlAlignedBoxTree_LinkInMedianOrder(tree.get(), all, 4));
    EXPECT_NE(tree->root, utlAlignedBoxTree_None);
    // A tree that has a root already is not linked again.
    EXPECT_FALSE(utlAlignedBoxTree_LinkInMedianOrder(tree.get(), all, 4));
    EXPECT_FALSE(utlAlignedBoxTree_LinkInMedianOrder(nullptr, all, 4));
}
