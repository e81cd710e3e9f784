// The aligned box tree against Bullet's btDbvt on the same boxes and queries, in one run.
// Data sets (argument 0..5):
//   0 random: 4,000 small boxes scattered through a 1 km cube, 256 box queries of ~60 m;
//   1 roads:  the 2,256 long thin boxes of a 48 x 48 road grid (200 m spacing, 7 m wide, all at
//             height 0), linked in a fixed shuffled order, 256 box queries of 120 m;
//   2 scene:  1,000 boxes of 1-2 m in a 200 x 50 x 200 m volume, each box queried with itself
//             (the physics scene's pair search);
//   3..5: the same three linked in median order (utlAlignedBoxTree_MedianLinkOrder), with the
//             same queries: what a good link order gives.
// Benchmarks: box queries (through the C function and through the inline template), point
// queries, building by insertion, rebuilding; btDbvt's collideTV, insert and optimizeTopDown.
// Items are queries or nodes; counters give node visits and hits per query of our tree.
#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Containers/UTL_AABBTree.h"

namespace
{
// Measures box and point queries, building, rebuilding and median linking over six fixed data
// sets, which Data builds once and shares by reference. A benchmark picks its set by argument and
// prepares its tree before the timed loop, or inside it when building is the thing measured.
// TreeHolder links nodes one by one in the order of the boxes, so that order shapes our tree;
// DbvtHolder inserts the same boxes and then optimises. Hits are summed over all iterations and
// divided by the queries run, while CountVisits repeats the walk outside the timing.
struct Box
{
    // Minimum x, y, z, then maximum x, y, z, so v[axis] and v[axis + 3] are the two ends on one
    // axis. The tree functions get this array directly, and the median order reads a whole vector
    // of boxes from its first float, so nothing else may be added here.
    float v[6];
};

struct DataSet
{
    std::vector<Box> boxes;   // in link order
    std::vector<Box> queries; // box queries
};

Box Centred(float x, float y, float z, float hx, float hy, float hz)
{
    return {{x - hx, y - hy, z - hz, x + hx, y + hy, z + hz}};
}

DataSet MakeRandom()
{
    DataSet d;
    // The fixed seed makes a second call return the same set. Data relies on this: set 3 must hold
    // the boxes of set 0, differing only in link order.
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int i = 0; i < 4000; ++i)
        d.boxes.push_back(
            Centred(u(rng) * 1000, u(rng) * 1000, u(rng) * 1000, 1 + u(rng) * 9, 1 + u(rng) * 9, 1 + u(rng) * 9));
    for (int i = 0; i < 256; ++i)
        d.queries.push_back(Centred(u(rng) * 1000, u(rng) * 1000, u(rng) * 1000, 30, 30, 30));
    return d;
}

// Each crossing adds a road to the next one along x and another along z, except in the last column
// or row. That gives 47 x 48 = 2,256 boxes in each direction, 4,512 in all, which must fit the
// tree's 16-bit node indices.
DataSet MakeRoads()
{
    constexpr int kGrid = 48;
    constexpr float kSpacing = 200.0f;
    constexpr float kHalfWidth = 3.5f;
    DataSet d;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
        {
            const float x0 = x * kSpacing, z0 = y * kSpacing;
            // The box runs half a width past both crossings: with x0 = 200 it covers 196.5 to
            // 403.5 along x. Roads that meet therefore overlap at the crossing.
            if (x + 1 < kGrid)
                d.boxes.push_back({{x0 - kHalfWidth, -kHalfWidth, z0 - kHalfWidth, x0 + kSpacing + kHalfWidth,
                                    kHalfWidth, z0 + kHalfWidth}});
            if (y + 1 < kGrid)
                d.boxes.push_back({{x0 - kHalfWidth, -kHalfWidth, z0 - kHalfWidth, x0 + kHalfWidth, kHalfWidth,
                                    z0 + kSpacing + kHalfWidth}});
        }
    std::mt19937 rng(7);
    // The loops leave the boxes sorted by row, and link order shapes the tree, so they are mixed
    // here. The same generator draws the queries next, so a change to the shuffle moves them too.
    std::shuffle(d.boxes.begin(), d.boxes.end(), rng);
    // Centres reach up to 9,600 m while the last crossing lies at 9,400 m, and a 120 m query fits
    // in the 193 m gap between parallel roads, so a query may hit nothing.
    std::uniform_real_distribution<float> u(0.0f, kGrid * kSpacing);
    for (int i = 0; i < 256; ++i)
        d.queries.push_back(Centred(u(rng), 0.0f, u(rng), 60, 60, 60));
    return d;
}

DataSet MakeScene()
{
    DataSet d;
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int i = 0; i < 1000; ++i)
        d.boxes.push_back(Centred(u(rng) * 200, u(rng) * 50, u(rng) * 200, 0.5f + u(rng) * 0.5f,
                                  0.5f + u(rng) * 0.5f, 0.5f + u(rng) * 0.5f));
    // A query finds its own box, and two overlapping boxes find each other, so a pair counts
    // twice: 50 such pairs among the 1,000 boxes would give 1 + 100 / 1,000 = 1.1 hits per query.
    d.queries = d.boxes;
    return d;
}

// The same boxes, reordered for linking.
DataSet InMedianOrder(DataSet d)
{
    std::vector<uint32_t> order(d.boxes.size());
    utlAlignedBoxTree_MedianLinkOrder(d.boxes[0].v, uint32_t(d.boxes.size()), order.data());
    // A separate vector, because writing into d.boxes while picking from it by index would
    // overwrite boxes still to be copied. The queries keep their order.
    std::vector<Box> ordered;
    for (uint32_t i : order)
        ordered.push_back(d.boxes[i]);
    d.boxes = ordered;
    return d;
}

// The first call builds all six sets, whichever is asked for, and they live until the program
// ends, so the references stay valid. The index is not checked and must be 0 to 5; callers fetch
// their set before the timed loop.
const DataSet& Data(int64_t which)
{
    static const DataSet sets[6] = {MakeRandom(),
                                    MakeRoads(),
                                    MakeScene(),
                                    InMedianOrder(MakeRandom()),
                                    InMedianOrder(MakeRoads()),
                                    InMedianOrder(MakeScene())};
    return sets[which];
}

struct TreeHolder
{
    // The capacity is exactly one node per box. AddNode returns the new node's index but leaves
    // the node unlinked, hence the call to Link around it.
    explicit TreeHolder(const DataSet& d) : tree(utlAlignedBoxTree_Create(uint32_t(d.boxes.size()), 0))
    {
        for (const Box& b : d.boxes)
            Link(utlAlignedBoxTree_AddNode(tree, b.v[0], b.v[1], b.v[2], b.v[3], b.v[4], b.v[5]));
    }
    ~TreeHolder() { utlAlignedBoxTree_Destroy(tree); }
    // An insertion needs a root to descend from, so the first node becomes the root itself. The
    // root goes with axis 0, as in CountVisits.
    void Link(uint16_t node)
    {
        if (tree->root == utlAlignedBoxTree_None)
            tree->root = node;
        else
            utlAlignedBoxTreeNode_InsertCoord(tree, tree->root, node, 0);
    }
    utlAlignedBoxTree* tree;
};

struct DbvtHolder
{
    explicit DbvtHolder(const DataSet& d)
    {
        // The box index travels as the leaf's data pointer. It is a number and not an address, so
        // it must not be dereferenced; Counter ignores it.
        for (size_t i = 0; i < d.boxes.size(); ++i)
            tree.insert(Volume(d.boxes[i]), reinterpret_cast<void*>(i));
        tree.optimizeTopDown();
    }
    static btDbvtVolume Volume(const Box& b)
    {
        return btDbvtVolume::FromMM(btVector3(b.v[0], b.v[1], b.v[2]), btVector3(b.v[3], b.v[4], b.v[5]));
    }
    btDbvt tree;
};

struct Counter : btDbvt::ICollide
{
    void Process(const btDbvtNode*) override { ++hits; }
    size_t hits = 0;
};

int32_t CountHit(utlAlignedBoxTree*, uint16_t, void* user)
{
    ++*static_cast<size_t*>(user);
    return 1;
}

// Nodes a box query reads (hits or not), walked the plain way.
size_t CountVisits(const utlAlignedBoxTree* tree, const Box& q)
{
    // The splitting axis changes with each level, in the turn x, y, z, x, and a node has three
    // children: below, overlapping and above. A node counts once when it leaves the stack, even if
    // its own box misses the query. An empty tree gives 0.
    size_t visits = 0;
    std::vector<std::pair<uint16_t, int>> stack;
    if (tree->root != utlAlignedBoxTree_None)
        stack.push_back({tree->root, 0});
    while (!stack.empty())
    {
        const auto [index, axis] = stack.back();
        stack.pop_back();
        ++visits;
        const utlAlignedBoxTreeNode& n = tree->nodes[index];
        const int next = (axis + 1) % 3;
        // a means the query lies wholly above the node on this axis, b wholly below. Both tests
        // are strict, so touching counts as overlap.
        const bool a = q.v[axis] > n.box[axis + 3];
        const bool b = q.v[axis + 3] < n.box[axis];
        // Take a node from 10 to 20 on this axis. A query from 12 to 15 walks neither side, 5 to
        // 12 only below, 5 to 25 both, and 25 to 30 only above, because a rules out below.
        const bool below = !a && (b || q.v[axis] <= n.box[axis]);
        const bool above = a || (!b && q.v[axis + 3] >= n.box[axis + 3]);
        // The overlapping child is followed whatever the query: its boxes can reach past the node
        // on either side, so the node's own extent rules none of them out.
        for (uint16_t c : {n.overlapping, below ? n.below : utlAlignedBoxTree_None,
                           above ? n.above : utlAlignedBoxTree_None})
            if (c != utlAlignedBoxTree_None)
                stack.push_back({c, next});
    }
    return visits;
}

void BM_Query_Ours(benchmark::State& state)
{
    const DataSet& d = Data(state.range(0));
    TreeHolder t(d);
    size_t hits = 0;
    for (auto _ : state)
        for (const Box& q : d.queries)
            utlAlignedBoxTree_QueryBox(t.tree, q.v, CountHit, &hits);
    // One untimed pass over the queries, so this sum is divided by their number alone. The walk
    // fills a vector as it goes and would distort the timed loop.
    size_t visits = 0;
    for (const Box& q : d.queries)
        visits += CountVisits(t.tree, q);
    state.SetItemsProcessed(int64_t(state.iterations() * d.queries.size()));
    state.counters["hits"] = double(hits) / double(state.iterations() * d.queries.size());
    state.counters["visits"] = double(visits) / double(d.queries.size());
}
BENCHMARK(BM_Query_Ours)->DenseRange(0, 5);

#ifndef BEFORE
// The visitor is a lambda known at compile time, so its call can be inlined, where BM_Query_Ours
// passes a pointer to CountHit. Defining BEFORE leaves this benchmark out.
void BM_Query_OursInline(benchmark::State& state)
{
    const DataSet& d = Data(state.range(0));
    TreeHolder t(d);
    size_t hits = 0;
    for (auto _ : state)
        for (const Box& q : d.queries)
            utlAlignedBoxTree_VisitBox(t.tree, q.v,
                                    [&hits](uint16_t)
                                    {
                                        ++hits;
                                        return true;
                                    });
    state.SetItemsProcessed(int64_t(state.iterations() * d.queries.size()));
    state.counters["hits"] = double(hits) / double(state.iterations() * d.queries.size());
}
BENCHMARK(BM_Query_OursInline)->DenseRange(0, 2);
#endif

void BM_Query_Dbvt(benchmark::State& state)
{
    const DataSet& d = Data(state.range(0));
    DbvtHolder t(d);
    std::vector<btDbvtVolume> volumes;
    for (const Box& q : d.queries)
        volumes.push_back(DbvtHolder::Volume(q));
    Counter counter;
    for (auto _ : state)
        for (const btDbvtVolume& v : volumes)
            t.tree.collideTV(t.tree.m_root, v, counter);
    state.SetItemsProcessed(int64_t(state.iterations() * d.queries.size()));
    state.counters["hits"] = double(counter.hits) / double(state.iterations() * d.queries.size());
}
BENCHMARK(BM_Query_Dbvt)->DenseRange(0, 5);

// Points: the centres of the queries.
void BM_Point_Ours(benchmark::State& state)
{
    const DataSet& d = Data(state.range(0));
    TreeHolder t(d);
    std::vector<Box> points;
    for (const Box& q : d.queries)
        points.push_back({{(q.v[0] + q.v[3]) * 0.5f, (q.v[1] + q.v[4]) * 0.5f, (q.v[2] + q.v[5]) * 0.5f}});
    size_t hits = 0;
    for (auto _ : state)
        for (const Box& p : points)
            utlAlignedBoxTree_QueryPoint(t.tree, p.v, CountHit, &hits);
    state.SetItemsProcessed(int64_t(state.iterations() * points.size()));
    state.counters["hits"] = double(hits) / double(state.iterations() * points.size());
}
BENCHMARK(BM_Point_Ours)->DenseRange(0, 2);

void BM_Point_Dbvt(benchmark::State& state)
{
    const DataSet& d = Data(state.range(0));
    DbvtHolder t(d);
    std::vector<btDbvtVolume> points;
    for (const Box& q : d.queries)
    {
        const btVector3 c((q.v[0] + q.v[3]) * 0.5f, (q.v[1] + q.v[4]) * 0.5f, (q.v[2] + q.v[5]) * 0.5f);
        // A volume whose two corners are the same point. Bullet's overlap test is inclusive, so a
        // box that holds the point still counts as a hit.
        points.push_back(btDbvtVolume::FromMM(c, c));
    }
    Counter counter;
    for (auto _ : state)
        for (const btDbvtVolume& v : points)
            t.tree.collideTV(t.tree.m_root, v, counter);
    state.SetItemsProcessed(int64_t(state.iterations() * points.size()));
    state.counters["hits"] = double(counter.hits) / double(state.iterations() * points.size());
}
BENCHMARK(BM_Point_Dbvt)->DenseRange(0, 2);

// Building: every node appended and linked from the root.
void BM_Build_Ours(benchmark::State& state)
{
    const DataSet& d = Data(state.range(0));
    for (auto _ : state)
    {
        // Created and destroyed in each iteration, so the figure includes allocating and freeing
        // the tree.
        TreeHolder t(d);
        benchmark::DoNotOptimize(t.tree->root);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * d.boxes.size()));
}
BENCHMARK(BM_Build_Ours)->DenseRange(0, 2);

void BM_Build_Dbvt(benchmark::State& state)
{
    const DataSet& d = Data(state.range(0));
    std::vector<btDbvtVolume> volumes;
    for (const Box& b : d.boxes)
        volumes.push_back(DbvtHolder::Volume(b));
    for (auto _ : state)
    {
        // Insertion only: optimizeTopDown is timed by BM_Rebuild_Dbvt. Freeing the tree falls
        // inside the timing, as it does for ours.
        btDbvt tree;
        for (size_t i = 0; i < volumes.size(); ++i)
            tree.insert(volumes[i], reinterpret_cast<void*>(i));
        benchmark::DoNotOptimize(tree.m_root);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * d.boxes.size()));
}
BENCHMARK(BM_Build_Dbvt)->DenseRange(0, 2);

// Rebuilding in place; our rebuild re-links in its own order, so each run starts from the
// tree as built.
void BM_Rebuild_Ours(benchmark::State& state)
{
    const DataSet& d = Data(state.range(0));
    TreeHolder t(d);
    // A copy of the nodes with their links. The root index belongs to the tree and not to a node,
    // so it is saved and restored separately.
    const std::vector<utlAlignedBoxTreeNode> built(t.tree->nodes, t.tree->nodes + t.tree->nodeCount);
    const uint16_t root = t.tree->root;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::copy(built.begin(), built.end(), t.tree->nodes);
        t.tree->root = root;
        state.ResumeTiming();
        utlAlignedBoxTree_Rebuild(t.tree);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * d.boxes.size()));
}
BENCHMARK(BM_Rebuild_Ours)->DenseRange(0, 2);

void BM_Rebuild_Dbvt(benchmark::State& state)
{
    const DataSet& d = Data(state.range(0));
    DbvtHolder t(d);
    for (auto _ : state)
        t.tree.optimizeTopDown();
    state.SetItemsProcessed(int64_t(state.iterations() * d.boxes.size()));
}
BENCHMARK(BM_Rebuild_Dbvt)->DenseRange(0, 2);

// A tree linked in median order from unlinked nodes, as the occupancy and projectile trees are
// every frame: directly, and by the median link order then an insertion from the root per node.
void BM_MedianLink_Direct(benchmark::State& state)
{
    const DataSet& d = Data(state.range(0));
    const uint32_t n = uint32_t(d.boxes.size());
    // Nodes are added in box order to an empty tree, so node i holds box i and the list of nodes
    // to link is simply 0 to n - 1.
    std::vector<uint16_t> nodes(n);
    for (uint32_t i = 0; i < n; ++i)
        nodes[i] = uint16_t(i);
    utlAlignedBoxTree* tree = utlAlignedBoxTree_Create(n, 0);
    for (const Box& b : d.boxes)
        utlAlignedBoxTree_AddNode(tree, b.v[0], b.v[1], b.v[2], b.v[3], b.v[4], b.v[5]);
    for (auto _ : state)
    {
        tree->root = utlAlignedBoxTree_None;
        utlAlignedBoxTree_LinkInMedianOrder(tree, nodes.data(), n);
        benchmark::DoNotOptimize(tree->root);
    }
    utlAlignedBoxTree_Destroy(tree);
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}
BENCHMARK(BM_MedianLink_Direct)->DenseRange(0, 2);

void BM_MedianLink_Insert(benchmark::State& state)
{
    const DataSet& d = Data(state.range(0));
    const uint32_t n = uint32_t(d.boxes.size());
    utlAlignedBoxTree* tree = utlAlignedBoxTree_Create(n, 0);
    for (const Box& b : d.boxes)
        utlAlignedBoxTree_AddNode(tree, b.v[0], b.v[1], b.v[2], b.v[3], b.v[4], b.v[5]);
    std::vector<uint32_t> order(n);
    for (auto _ : state)
    {
        tree->root = utlAlignedBoxTree_None;
        // The nodes still hold the links of the previous iteration, and an insertion descends
        // along such links, so all must be cleared before a new root is set. This is part of the
        // timed work.
        for (uint32_t i = 0; i < n; ++i)
            tree->nodes[i].below = tree->nodes[i].overlapping = tree->nodes[i].above = utlAlignedBoxTree_None;
        // Computed afresh in each iteration, so the figure covers ordering and linking. The box
        // indices it yields serve as node indices, which works because the nodes were added in box
        // order.
        utlAlignedBoxTree_MedianLinkOrder(d.boxes[0].v, n, order.data());
        for (uint32_t i : order)
        {
            if (tree->root == utlAlignedBoxTree_None)
                tree->root = uint16_t(i);
            else
                utlAlignedBoxTreeNode_InsertCoord(tree, tree->root, uint16_t(i), 0);
        }
        benchmark::DoNotOptimize(tree->root);
    }
    utlAlignedBoxTree_Destroy(tree);
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}
BENCHMARK(BM_MedianLink_Insert)->DenseRange(0, 2);
} // namespace

BENCHMARK_MAIN();
