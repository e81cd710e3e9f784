// Cityscape collision queries over 100,000 generated placements on a 64 x 64 grid: the segment,
// sphere and volume queries that visit only the cells the shape can touch, against the same tests
// run on every placement of the city (items are queries); the ratios follow the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapePlacements.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Projection.h"
#include "PM_Viewport.h"
#include "UTL_XmlElement.h"
#include "bench_citygen.h"
#include "bench_ratios.h"

namespace
{
// On average a cell holds about 24 placements, 100,000 over 4,096 cells, so a query that visits a
// handful of cells tests a few hundred placements where the full scan tests the whole city.
constexpr uint32_t kQueryCells = 64;
constexpr float kQueryCellSize = 200.0f;
constexpr uint32_t kQueryPlacements = 100000;
constexpr uint32_t kQueries = 256;

// Entry i of m_starts, m_ends and m_volumes belongs to one query: the segment runs from start to
// end, the sphere is centred on the start, and the volume looks out from the start. The three
// lists are filled together and must stay the same length, kQueries.
class QueryCity
{
public:
    QueryCity()
    {
        // The structure library is loaded before the placements, which look their structure up
        // through GetStructure in the tests below.
        m_structures = slCityScapeStructureManager::CreateInstance();
        // One structure, a box 10 wide, 30 high and 10 deep that stands on y = 0, serves the whole
        // city.
        const char* text = "<L name=\"StructureLibrary\" Version=\"3\" ID=\"1\"><StructureList>"
                           "<S><BoundingBox minX=\"-5\" minY=\"0\" minZ=\"-5\" maxX=\"5\" maxY=\"30\" maxZ=\"5\"/></S>"
                           "</StructureList></L>";
        utlXmlElement* document = utlXmlElement::CreateFromString(crString(text));
        m_structures->LoadLibraryFromDocument(document, "bench");
        document->Destroy();
        delete document;

        // The fixed seed gives the same city and the same queries on each run, so timings can be
        // compared between runs.
        uint32_t state = 7;
        const slCityScapePlacementsFile file = benchCityFile(kQueryCells, kQueryCellSize, kQueryPlacements, state, true);
        // The generated city is written to bytes and loaded back from memory, so the benchmark
        // goes through the loader without needing a file on disk.
        const std::vector<uint8_t> bytes = slCityScapePlacements_Write(file);
        m_city.LoadPlacementsFromMemory(bytes.data(), bytes.size());
        for (uint32_t i = 0; i < kQueries; ++i)
        {
            const maVector3D a(benchCityUnit(state) * file.boxMax.x, 10, benchCityUnit(state) * file.boxMax.z);
            // With draws from 0 to 1, d lies between -300 and 300 on x and z. A segment is then at
            // most about 424 long, little more than two cells of 200, and it may end outside the
            // city.
            const maVector3D d(benchCityUnit(state) * 600 - 300, 0, benchCityUnit(state) * 600 - 300);
            m_starts.push_back(a);
            // The end is 2 higher than the start, so a segment has a length of at least 2 even
            // when d is zero. SegmentAll divides by that length and relies on this.
            m_ends.push_back(maVector3D(a.x + d.x, 12, a.z + d.z));
            // A 60-degree view 800 deep from the start, looking along +x or +z by turns.
            maMatrix4x4 projection, view = maMatrix4x4_Identity, viewProjection;
            maMatrix4x4_MakePerspectiveFov(&projection, 1.0471976f, 1.0f, 800.0f);
            if (i % 2 == 1)
            {
                // Odd queries turn the view so that world x becomes view depth and -z becomes view
                // x; even ones keep the identity and look along +z.
                view.m[0][0] = 0.0f, view.m[0][2] = 1.0f, view.m[2][0] = -1.0f, view.m[2][2] = 0.0f;
            }
            maVector3D eye;
            maVector3D::Subtract(&eye, maVector3D(0, 0, 0), a);
            // The translation is the negated start taken through the rotation, so the start lands
            // on the view origin. For a = (1000, 10, 400) and the turned view it is (400, -10,
            // -1000), and the point (1100, 10, 400) comes out at (0, 0, 100), straight ahead.
            view.m[3][0] = eye.x * view.m[0][0] + eye.z * view.m[2][0];
            view.m[3][1] = -a.y;
            view.m[3][2] = eye.x * view.m[0][2] + eye.z * view.m[2][2];
            maMatrix4x4_Multiply(&viewProjection, projection, view);
            pmVisibilityVolume volume{};
            // The planes come from projection and view combined, so they are in world space and
            // can be tested against world-space spheres. The bounding box is derived from the
            // frustum and has to follow it.
            maFrustum_FromMatrix(&volume.frustum, viewProjection);
            maFrustum_GetBoundingBox(volume.frustum, &volume.bounds);
            m_volumes.push_back(volume);
        }
    }
    ~QueryCity() { slCityScapeStructureManager::DestroyInstance(); }

    slCityScape m_city;
    std::vector<maVector3D> m_starts, m_ends;
    std::vector<pmVisibilityVolume> m_volumes;

private:
    slCityScapeStructureManager* m_structures = nullptr;
};

QueryCity& City()
{
    // Built on the first call and then shared by the six benchmarks, so the grid queries and the
    // full scans run on the same placements and shapes.
    static QueryCity city;
    return city;
}

// The hit callback for the grid queries. It adds to the caller's counter rather than setting it,
// so hits delivered over several calls, or over several queries, add up.
int32_t QueryCount(slCityScape*, void* user, uint32_t, uint32_t count, slCityScapePlacement* const*,
                   const slCityScapePlacementId*, const int32_t*, const slCityScapeHitRecord*)
{
    *static_cast<uint32_t*>(user) += count;
    return int32_t(count);
}

// The same placement tests over the whole city.
uint32_t SegmentAll(slCityScape& city, const maVector3D& start, const maVector3D& end)
{
    maVector3D direction;
    maVector3D::Subtract(&direction, end, start);
    const float length = maVector3D::Length(direction);
    // The sphere test takes a unit direction and a length, while the box test further down takes
    // the two end points.
    const maVector3D unit(direction.x / length, direction.y / length, direction.z / length);
    uint32_t hits = 0;
    for (slCityScapeCell& cell : city.GetGrid().cells)
        for (slCityScapePlacement& p : cell.placements)
        {
            const slCityScapeStructure* s = p.GetStructure();
            maVector3D centre, a, b, normal;
            p.TransformPoint(&centre, s->Centre);
            const float r = p.ScaleRadius(s->Radius);
            // The bounding sphere is a cheap first test that spares most placements the two
            // transforms and the box test. It takes the squared radius, and no contact result is
            // asked for.
            if (maSegment_SphereContact(nullptr, start, unit, length, centre, r * r) == 0)
                continue;
            // The segment is brought into the placement's own space, where the structure's box is
            // axis-aligned whatever way the placement is turned.
            p.WorldToLocal(&a, start);
            p.WorldToLocal(&b, end);
            float t;
            hits += maSegment_IntersectBox(&t, a, b, s->GetBoundsMin(), s->GetBoundsMax(), &normal) ? 1 : 0;
        }
    return hits;
}

uint32_t SphereAll(slCityScape& city, const maVector3D& centre, float radius)
{
    uint32_t hits = 0;
    for (slCityScapeCell& cell : city.GetGrid().cells)
        for (slCityScapePlacement& p : cell.placements)
        {
            const slCityScapeStructure* s = p.GetStructure();
            maVector3D c, d;
            p.TransformPoint(&c, s->Centre);
            const float r = p.ScaleRadius(s->Radius);
            maVector3D::Subtract(&d, c, centre);
            // Comparing squares avoids a square root. Spheres that just touch do not count: with
            // radii 50 and 10 at a distance of 60, 3600 > 3600 is false.
            hits += (radius + r) * (radius + r) > maVector3D::LengthSquared(d) ? 1 : 0;
        }
    return hits;
}

// The placement's bounding sphere is the whole test here; the structure's box is not looked at, so
// a hit means that the sphere passed.
uint32_t VolumeAll(slCityScape& city, const pmVisibilityVolume& volume)
{
    uint32_t hits = 0;
    for (slCityScapeCell& cell : city.GetGrid().cells)
        for (slCityScapePlacement& p : cell.placements)
        {
            const slCityScapeStructure* s = p.GetStructure();
            maBoundingSphere sphere;
            p.TransformPoint(&sphere.centre, s->Centre);
            sphere.radius = p.ScaleRadius(s->Radius);
            hits += pmVisibilityVolume_TestSphere(&volume, sphere) ? 1 : 0;
        }
    return hits;
}

// Runs query(city, i, hits) over the prepared query shapes in turn.
template <class Query>
void RunCityQueries(benchmark::State& state, Query query)
{
    // Fetched before the timed loop, so building the city is not part of the measurement.
    QueryCity& city = City();
    uint32_t i = 0, hits = 0;
    for (auto _ : state)
    {
        query(city, i, hits);
        // The index wraps from 255 to 0, so long runs go through the same 256 shapes again and the
        // time is an average over them.
        i = (i + 1) % kQueries;
    }
    // The running total is handed on after the loop so that the compiler cannot drop the queries
    // as unused work.
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_CitySegmentGrid(benchmark::State& state)
{
    RunCityQueries(state, [](QueryCity& city, uint32_t i, uint32_t& hits) {
        city.m_city.CollideSegment(city.m_starts[i], city.m_ends[i], false, QueryCount, &hits, sizeof(hits));
    });
}

void BM_CitySegmentAll(benchmark::State& state)
{
    RunCityQueries(state, [](QueryCity& city, uint32_t i, uint32_t& hits) {
        hits += SegmentAll(city.m_city, city.m_starts[i], city.m_ends[i]);
    });
}

void BM_CitySphereGrid(benchmark::State& state)
{
    RunCityQueries(state, [](QueryCity& city, uint32_t i, uint32_t& hits) {
        // A sphere 100 across can overlap at most two cells of 200 on each axis, four in all.
        // SphereAll gets the same centre and radius.
        city.m_city.CollideSphere(city.m_starts[i], 50.0f, QueryCount, &hits, sizeof(hits));
    });
}

void BM_CitySphereAll(benchmark::State& state)
{
    RunCityQueries(state, [](QueryCity& city, uint32_t i, uint32_t& hits) {
        hits += SphereAll(city.m_city, city.m_starts[i], 50.0f);
    });
}

void BM_CityVolumeGrid(benchmark::State& state)
{
    RunCityQueries(state, [](QueryCity& city, uint32_t i, uint32_t& hits) {
        city.m_city.CollideVolume(&city.m_volumes[i], QueryCount, &hits, sizeof(hits));
    });
}

void BM_CityVolumeAll(benchmark::State& state)
{
    RunCityQueries(state, [](QueryCity& city, uint32_t i, uint32_t& hits) {
        hits += VolumeAll(city.m_city, city.m_volumes[i]);
    });
}
} // namespace

BENCHMARK(BM_CitySegmentGrid);
BENCHMARK(BM_CitySegmentAll);
BENCHMARK(BM_CitySphereGrid);
BENCHMARK(BM_CitySphereAll);
BENCHMARK(BM_CityVolumeGrid);
BENCHMARK(BM_CityVolumeAll);

// The two words are the endings of the benchmark names above, so a renamed benchmark should keep
// its ending. A false result becomes exit code 1.
int main(int argc, char** argv) { return benchRatios_Run(argc, argv, "Grid", "All") ? 0 : 1; }
