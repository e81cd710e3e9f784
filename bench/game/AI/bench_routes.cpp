// Road proximity queries of the road and rail network over a level-sized grid of roads:
//   ours: the network's box tree (built once at mission start, roads linked in median order);
//   Bullet's btDbvt over the same boxes (the comparison baseline);
//   a linear scan of the road bounds (the floor any index must beat).
// Each iteration runs the same 256 queries; the items processed are queries.
#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <vector>

#include "AI/Mission/AI_RoadAndRailMap.h"
#include "Utility/UTL_Random.h"

namespace
{
// 48 by 48 gives 2304 junctions and 2 x 48 x 47 = 4512 roads. The last junction stands at 47 x 200
// = 9400, while query points range up to 9600, so some fall beyond the outermost roads.
constexpr int kGrid = 48;         // junctions per side
constexpr float kSpacing = 200.0f;
constexpr int kQueries = 256;
constexpr float kRadius = 60.0f;

// A grid of junctions joined by straight roads to the east and the north.
struct RoadGrid
{
    RoadGrid()
    {
        map = static_cast<aiRoadAndRailMap*>(aiRoadAndRailMap::Create(nullptr, nullptr, nullptr));
        // All junctions are made before the first road, row by row, so junction (x, y) has index y
        // * kGrid + x. AddRoad holds references into this array, and adding junctions while it
        // runs could leave them dangling.
        for (int y = 0; y < kGrid; ++y)
        {
            for (int x = 0; x < kGrid; ++x)
            {
                aiRoadJunction junction;
                junction.Waypoint = uint32_t(y * kGrid + x);
                map->RoadJunctions.push_back(junction);
            }
        }
        for (int y = 0; y < kGrid; ++y)
        {
            for (int x = 0; x < kGrid; ++x)
            {
                if (x + 1 < kGrid)
                    AddRoad(x, y, x + 1, y);
                if (y + 1 < kGrid)
                    AddRoad(x, y, x, y + 1);
            }
        }
        // Prepare runs once, after the last road is in place, so that what it builds covers the
        // whole grid.
        map->Prepare();
        utlRandom random;
        utlRandom_Seed(&random, 7);
        for (int i = 0; i < kQueries; ++i)
            points.push_back(maVector3D(utlRandomRange(&random, 0.0f, kGrid * kSpacing), 0.0f,
                                        utlRandomRange(&random, 0.0f, kGrid * kSpacing)));
    }
    ~RoadGrid() { aiRoadAndRailMap::Destroy(map, false); }

    // Links a road both ways: each junction gets an entry naming the road, and the road stores
    // both junctions and its entry's position in each. The first road in the grid runs from
    // junction 0 to 1 and the third from 1 to 2, so the third finds junction 1 already holding one
    // entry and stores StartJunctionEntryID 1.
    void AddRoad(int x0, int y0, int x1, int y1)
    {
        const uint32_t road = uint32_t(map->RoadSegments.size());
        const maVector3D a(x0 * kSpacing, 0.0f, y0 * kSpacing);
        const maVector3D b(x1 * kSpacing, 0.0f, y1 * kSpacing);
        aiRoadJunction& start = map->RoadJunctions[size_t(y0 * kGrid + x0)];
        aiRoadJunction& end = map->RoadJunctions[size_t(y1 * kGrid + x1)];
        aiRoadJunctionEntry entry;
        entry.RoadID = road;
        entry.CentrePoint = a;
        start.Entries.push_back(entry);
        entry.CentrePoint = b;
        end.Entries.push_back(entry);
        aiRoadSegment segment;
        segment.StartJunctionID = uint32_t(y0 * kGrid + x0);
        // The entry was just appended, so its index is the size less one. This needs two different
        // junctions: with a single one, both entries would be in before this line and the start
        // would get the end's index.
        segment.StartJunctionEntryID = uint32_t(start.Entries.size() - 1);
        segment.EndJunctionID = uint32_t(y1 * kGrid + x1);
        segment.EndJunctionEntryID = uint32_t(end.Entries.size() - 1);
        // Control points at one and two thirds of the way keep the curve straight and evenly
        // paced. From x = 200 to 400 they lie at about 266.7 and 333.3.
        segment.ControlPoint1 = maVector3D(a.x + (b.x - a.x) / 3, 0.0f, a.z + (b.z - a.z) / 3);
        segment.ControlPoint2 = maVector3D(a.x + 2 * (b.x - a.x) / 3, 0.0f, a.z + 2 * (b.z - a.z) / 3);
        segment.LaneCount = 2;
        segment.LaneWidth = 3.5f;
        map->RoadSegments.push_back(segment);
    }

    aiRoadAndRailMap* map;
    std::vector<maVector3D> points;
};

// The grid is built on the first call and then shared, so all three rows search the same roads
// with the same points. Each row calls this before its timed loop, which keeps the building out of
// the result.
RoadGrid& Grid()
{
    static RoadGrid grid;
    return grid;
}

void BM_RoadsNear_Tree(benchmark::State& state)
{
    RoadGrid& grid = Grid();
    aiRoadSegmentList list;
    // The list is emptied but reused for each query, and the space reserved up front keeps
    // allocation from weighing on the timing.
    list.reserve(64);
    size_t found = 0;
    for (auto _ : state)
    {
        for (const maVector3D& point : grid.points)
        {
            list.clear();
            grid.map->FindRoadSegmentsNear(point, kRadius, list);
            found += list.size();
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_RoadsNear_Tree);

void BM_RoadsNear_BulletDbvt(benchmark::State& state)
{
    RoadGrid& grid = Grid();
    btDbvt tree;
    for (size_t i = 0; i < grid.map->RoadSegments.size(); ++i)
    {
        const maAlignedBox b = grid.map->RoadSegments[i].GetBounds();
        // The leaf carries the road's index in its data pointer, not an address. Collector casts
        // it back and adds it to the start of the road array, which stays put because no road is
        // added after the grid is built.
        tree.insert(btDbvtVolume::FromMM(btVector3(b.min.x, b.min.y, b.min.z), btVector3(b.max.x, b.max.y, b.max.z)),
                    reinterpret_cast<void*>(i));
    }
    // Rebuilds the tree from the top once all the boxes are in, before timing starts, so the
    // queries do not depend on the shape that one-by-one insertion left.
    tree.optimizeTopDown();
    struct Collector : btDbvt::ICollide
    {
        std::vector<aiRoadSegment*>* list;
        aiRoadSegment* roads;
        void Process(const btDbvtNode* leaf) override { list->push_back(roads + reinterpret_cast<size_t>(leaf->data)); }
    };
    std::vector<aiRoadSegment*> list;
    list.reserve(64);
    Collector collector;
    collector.list = &list;
    collector.roads = grid.map->RoadSegments.data();
    size_t found = 0;
    for (auto _ : state)
    {
        for (const maVector3D& p : grid.points)
        {
            list.clear();
            // The query is a cube of 120 a side around the point, so a road is reported when its
            // box overlaps the cube, even if the road itself is farther away than kRadius.
            tree.collideTV(tree.m_root,
                           btDbvtVolume::FromMM(btVector3(p.x - kRadius, p.y - kRadius, p.z - kRadius),
                                                btVector3(p.x + kRadius, p.y + kRadius, p.z + kRadius)),
                           collector);
            found += list.size();
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_RoadsNear_BulletDbvt);

void BM_RoadsNear_Linear(benchmark::State& state)
{
    RoadGrid& grid = Grid();
    // The boxes are computed beforehand into one contiguous array, so the scan pays only for the
    // comparisons. Box i belongs to road i, which is how a hit finds its segment.
    std::vector<maAlignedBox> bounds;
    for (const aiRoadSegment& road : grid.map->RoadSegments)
        bounds.push_back(road.GetBounds());
    std::vector<aiRoadSegment*> list;
    list.reserve(64);
    size_t found = 0;
    for (auto _ : state)
    {
        for (const maVector3D& p : grid.points)
        {
            list.clear();
            for (size_t i = 0; i < bounds.size(); ++i)
            {
                const maAlignedBox& b = bounds[i];
                // The comparisons include the ends, so boxes that only touch count as hits: for a
                // point at x = 260 the cube starts at 200, and a box ending at 200 still passes on
                // that axis.
                if (b.min.x <= p.x + kRadius && b.max.x >= p.x - kRadius && b.min.y <= p.y + kRadius &&
                    b.max.y >= p.y - kRadius && b.min.z <= p.z + kRadius && b.max.z >= p.z - kRadius)
                    list.push_back(&grid.map->RoadSegments[i]);
            }
            found += list.size();
        }
    }
    // Using the running total keeps the compiler from discarding the searches as work without a
    // result.
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_RoadsNear_Linear);
}  // namespace

BENCHMARK_MAIN();
