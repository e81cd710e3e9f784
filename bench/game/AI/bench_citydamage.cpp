// The level city's queries as the game asks them (gfxCityScape): the nearest struck placement of
// a segment and area damage (one cityscape damage event per standing placement in the sphere),
// through the city's grid against a scan of every placement with the same per-placement tests
// (items are queries). Two cities: the demo level's (728 placements on 8 x 8 cells, its structure
// library and placements text built as twcity builds them) and 100,000 generated placements on
// 64 x 64 cells. The ratios of the scans to the grid are printed after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapePlacements.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "CT_Tool.h"
#include "Graphics/Environmental/GFX_CityScape.h"
#include "Maths/MA_Geometry.h"
#include "UTL_XmlElement.h"
#include "bench_citygen.h"
#include "bench_ratios.h"

namespace
{
// 64 cells of 200 units make the generated city 12,800 units on a side, and 100,000 placements
// over 4,096 cells come to about 24 per cell.
constexpr uint32_t kDamageCells = 64;
constexpr float kDamageCellSize = 200.0f;
constexpr uint32_t kDamagePlacements = 100000;
// The three query vectors hold this many entries each, and both the checks and the timed loops
// index them with the same number.
constexpr uint32_t kDamageQueries = 256;

// The values are the benchmarks' Arg numbers and reach City as int64_t, so they must stay distinct
// from the -1 that marks no city built yet.
enum DamageCityKind
{
    DamageCity_Demo = 0,
    DamageCity_Generated = 1,
};

std::string DamageReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A failed open leaves its fail bit on the input stream and the copy does not clear it, so the
    // one test after the copy is enough. An empty file passes that test and comes back as an empty
    // string.
    text << in.rdbuf();
    if (!in)
    {
        std::fprintf(stderr, "bench_citydamage: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return text.str();
}

// Parses the text, hands the document to the structure manager under the given name and then frees
// it. The manager singleton must already exist, and a library that does not load ends the program
// with status 1.
void DamageLoadLibrary(const std::string& text, const char* name)
{
    utlXmlElement* document = utlXmlElement::CreateFromString(crString(text.c_str()));
    if (!slCityScapeStructureManager::GetInstance()->LoadLibraryFromDocument(document, name))
    {
        std::fprintf(stderr, "bench_citydamage: the %s structure library does not load\n", name);
        std::exit(1);
    }
    document->Destroy();
    delete document;
}

// The game city with its placements, the event manager its damage events go to, and the query
// shapes: segments from above a placement down through it or across the city at roof height, and
// blast centres over placements.
class DamageCity
{
public:
    explicit DamageCity(int64_t kind)
    {
        // The managers come first because the rest of the constructor works through them: the
        // libraries load into the structure manager, and the placements load into the engine city
        // held by gfxCityScape.
        m_events = evEventManager::CreateInstance();
        m_city = gfxCityScape::CreateInstance();
        slCityScapeStructureManager::CreateInstance();
        std::vector<uint8_t> bytes;
        // The fixed start makes the choice of targets and segments the same on every run, so
        // timings of separate runs compare the same work.
        uint32_t state = 5;
        if (kind == DamageCity_Demo)
        {
            const std::string folder = std::string(TW_BENCH_SOURCE_DIR) + "/data/levels/demo/cityscape/";
            // The queries read the boxes; the model references would need the model library.
            std::string library = DamageReadText(folder + "demo.mcsl");
            // Each erase pulls the following text down to the same position, so the next search
            // starts there again instead of past it. 18 is the length of the closing tag, which
            // goes out together with the block.
            for (size_t at = library.find("<ModelReferences>"); at != std::string::npos;
                 at = library.find("<ModelReferences>", at))
                library.erase(at, library.find("</ModelReferences>", at) + 18 - at);
            DamageLoadLibrary(library, "demo");
            std::string error;
            if (!ctTool_BuildPlacements(DamageReadText(folder + "demo.csp.txt"), &bytes, &error, folder))
            {
                std::fprintf(stderr, "bench_citydamage: demo.csp.txt: %s\n", error.c_str());
                std::exit(1);
            }
            m_radius = 30.0f;
        }
        else
        {
            // A single structure with a box 10 wide, 30 high and 10 deep, standing on its local
            // ground plane and centred in x and z.
            DamageLoadLibrary("<L name=\"StructureLibrary\" Version=\"3\" ID=\"1\"><StructureList>"
                              "<S TotalHealth=\"500\"><BoundingBox minX=\"-5\" minY=\"0\" minZ=\"-5\" maxX=\"5\" "
                              "maxY=\"30\" maxZ=\"5\"/></S></StructureList></L>",
                              "bench");
            const slCityScapePlacementsFile file =
                benchCityFile(kDamageCells, kDamageCellSize, kDamagePlacements, state, true);
            bytes = slCityScapePlacements_Write(file);
            // The blast is 200 units across, the width of one cell, so a centre near a cell's edge
            // reaches into neighbouring cells as well.
            m_radius = 100.0f;
        }
        slCityScape& city = *m_city->GetEngineCityScape();
        city.LoadPlacementsFromMemory(bytes.data(), bytes.size());
        // Flattens the cells into one list so that a single random number can pick any placement
        // with equal weight. The pointers refer into the grid's own vectors and are used only
        // inside this constructor.
        std::vector<const slCityScapePlacement*> all;
        for (const slCityScapeCell& cell : city.GetGrid().cells)
            for (const slCityScapePlacement& p : cell.placements)
                all.push_back(&p);
        m_placements = uint32_t(all.size());
        const maVector3D& hi = city.GetGrid().boxMax;
        for (uint32_t i = 0; i < kDamageQueries; ++i)
        {
            // The remainder needs at least one loaded placement.
            const slCityScapePlacement& target = *all[benchCityNext(state) % all.size()];
            m_centres.push_back(target.position);
            if (i % 2 == 0)
            {
                // Even queries fall steeply beside the target's origin. The heights are absolute,
                // not relative to the placement: for an unscaled box 30 high standing at height 0,
                // the segment enters the roof at (60 - 30) / 61, about 0.49 of its length, and
                // 1.03 units from the origin in x, well inside the half width of 5.
                m_starts.push_back(maVector3D(target.position.x + 3.0f, 60.0f, target.position.z - 2.0f));
                m_ends.push_back(maVector3D(target.position.x - 1.0f, -1.0f, target.position.z + 1.0f));
            }
            else
            {
                // Odd queries cross the whole width in x, so they pass many cells. The end drifts
                // in z by 300 times a draw less one half: a draw of 0.75 moves it by 75. The
                // target is not used for the segment, but its centre is still stored, which keeps
                // the three vectors the same length.
                const float z = benchCityUnit(state) * hi.z;
                m_starts.push_back(maVector3D(0.0f, 4.0f, z));
                m_ends.push_back(maVector3D(hi.x, 4.0f, z + 300.0f * (benchCityUnit(state) - 0.5f)));
            }
        }
    }
    ~DamageCity()
    {
        // The city goes first, while the structures its placements refer to and the event manager
        // still exist.
        gfxCityScape::DestroyInstance();
        slCityScapeStructureManager::DestroyInstance();
        evEventManager::DestroyInstance();
    }

    gfxCityScape* m_city = nullptr;
    evEventManager* m_events = nullptr;
    uint32_t m_placements = 0;
    float m_radius = 0.0f;
    std::vector<maVector3D> m_starts, m_ends, m_centres;
};

// Returns the city of this kind and builds it when the last call asked for another. A change of
// kind destroys the former city, so a reference from an earlier call must not be used after it.
DamageCity& City(int64_t kind)
{
    // One city at a time: the cityscape's singletons serve one level.
    static std::unique_ptr<DamageCity> s_city;
    static int64_t s_kind = -1;
    if (s_kind != kind)
    {
        // The old city must be gone before the new one is constructed. With the assignment alone,
        // make_unique would run first and the old destructor would then tear down the singletons
        // the new city had just created.
        s_city.reset();
        s_city = std::make_unique<DamageCity>(kind);
        s_kind = kind;
    }
    return *s_city;
}

// The nearest placement box the segment strikes below the fraction, over every placement (the
// bounding sphere first, then the box in the placement's frame).
bool SegmentAll(slCityScape& city, const maVector3D& start, const maVector3D& end, float& fraction,
                slCityScapePlacementId* id)
{
    // The sphere test takes a unit direction and a length. The division needs a start and an end
    // that differ, which holds for the stored segments.
    maVector3D direction;
    maVector3D::Subtract(&direction, end, start);
    const float length = maVector3D::Length(direction);
    const maVector3D unit(direction.x / length, direction.y / length, direction.z / length);
    // Kept so the return value tells whether this call lowered the fraction. On a miss both the
    // fraction and the id stay as the caller left them.
    const float before = fraction;
    std::vector<slCityScapeCell>& cells = city.GetGrid().cells;
    for (uint32_t c = 0; c < cells.size(); ++c)
        for (uint32_t k = 0; k < cells[c].placements.size(); ++k)
        {
            const slCityScapePlacement& p = cells[c].placements[k];
            const slCityScapeStructure* s = p.GetStructure();
            if (s == nullptr || p.GetDamageState() == slCityScapePlacement::State_Destroyed)
                continue;
            maVector3D centre, a, b, normal;
            p.TransformPoint(&centre, s->Centre);
            const float r = p.ScaleRadius(s->Radius);
            // The world-space sphere rejects most far placements before the two transforms and the
            // box test are paid for.
            if (maSegment_SphereContact(nullptr, start, unit, length, centre, r * r) == 0)
                continue;
            p.WorldToLocal(&a, start);
            p.WorldToLocal(&b, end);
            float t;
            // The parameter runs along the segment from 0 to 1 and is unchanged by the move into
            // the placement's frame, so values from differently turned and scaled placements
            // compare directly. Hits at 0.6, 0.4 and 0.5 leave 0.4. The strict comparison keeps
            // the first of two equal hits.
            if (maSegment_IntersectBox(&t, a, b, s->GetBoundsMin(), s->GetBoundsMax(), &normal) && t < fraction)
            {
                fraction = t;
                *id = {c, k};
            }
        }
    return fraction < before;
}

// One damage event per standing placement whose box the sphere reaches, over every placement.
void AreaDamageAll(slCityScape& city, const maVector3D& centre, float radius, const evEvent_DamageEffect& record)
{
    std::vector<slCityScapeCell>& cells = city.GetGrid().cells;
    for (uint32_t c = 0; c < cells.size(); ++c)
        for (uint32_t k = 0; k < cells[c].placements.size(); ++k)
        {
            const slCityScapePlacement& p = cells[c].placements[k];
            const slCityScapeStructure* s = p.GetStructure();
            if (s == nullptr || p.GetDamageState() == slCityScapePlacement::State_Destroyed)
                continue;
            maVector3D sphereCentre, d, local;
            p.TransformPoint(&sphereCentre, s->Centre);
            const float sphereRadius = p.ScaleRadius(s->Radius);
            maVector3D::Subtract(&d, sphereCentre, centre);
            // Compares squares to avoid a root. Spheres that only touch are left out: radii 30 and
            // 15 at a distance of 45 give 2025 on both sides and are skipped.
            if ((radius + sphereRadius) * (radius + sphereRadius) <= maVector3D::LengthSquared(d))
                continue;
            p.WorldToLocal(&local, centre);
            const float sx = slCityScapePlacement::DecodeScale(p.scaleX);
            const float sz = slCityScapePlacement::DecodeScale(p.scaleZ);
            const float* box = s->BoundingBox;
            // Signed offsets from the blast centre to the box's low and high faces, measured in
            // the placement's frame. Multiplying x and z by the decoded scales turns them back
            // into world lengths, so they can be held against the world radius; y carries no
            // scale.
            const float lo[3] = {(box[0] - local.x) * sx, box[1] - local.y, (box[2] - local.z) * sz};
            const float hi[3] = {(box[3] - local.x) * sx, box[4] - local.y, (box[5] - local.z) * sz};
            float distanceSquared = 0.0f;
            // An axis adds its gap only when the centre lies outside the box on that axis. For a
            // box from -5 to 5 at scale 1 and a centre at 12, the high offset is -7 and adds 49; a
            // centre between the faces adds nothing.
            for (int axis = 0; axis < 3; ++axis)
                distanceSquared += lo[axis] > 0.0f ? lo[axis] * lo[axis] : hi[axis] < 0.0f ? hi[axis] * hi[axis] : 0.0f;
            if (distanceSquared > radius * radius)
                continue;
            // The falloff is fed the gap to the box less the bounding sphere's radius, never below
            // zero: a gap of 20 and a sphere of 15 give 5.
            const float distance = std::max(0.0f, std::sqrt(distanceSquared) - sphereRadius);
            evEvent_CityscapeDamage event;
            // Cell index and index within the cell identify the placement. CheckDamageCity sorts
            // and compares by this pair.
            event.blockKey[0] = int32_t(c);
            event.blockKey[1] = int32_t(k);
            event.position[0] = p.position.x;
            event.position[1] = p.position.y;
            event.position[2] = p.position.z;
            event.sizeClass = evEvent_CityscapeDamage::SizeClassOfWeapon(record.m_weaponType);
            event.damagePoints = gfxCityScape::AreaDamageAt(record.m_amount, distance, radius);
            event.damage = record;
            evEventManager_RaiseEvent(evEventType_CityscapeDamage, &event);
        }
}

const char* DamageCityLabel(int64_t kind) { return kind == DamageCity_Demo ? "demo city" : "100,000 generated"; }

// The shared timing loop, one query per iteration, walking round the 256 stored queries. The query
// is a template parameter so that a lambda can be inlined and its call adds little to the measured
// time.
template <class Query>
void RunDamageQueries(benchmark::State& state, Query query)
{
    // Fetched before the timed loop, so building a city on a change of kind is not counted.
    DamageCity& city = City(state.range(0));
    uint32_t i = 0, hits = 0;
    for (auto _ : state)
    {
        hits += query(city, i);
        i = (i + 1) % kDamageQueries;
    }
    // Makes the sum of the results observable, so the compiler cannot discard the queries as
    // unused.
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel(DamageCityLabel(state.range(0)));
}

void BM_GameCitySegmentGrid(benchmark::State& state)
{
    RunDamageQueries(state, [](DamageCity& city, uint32_t i) {
        // Built anew for each query because the segment carries its best fraction, which the test
        // updates. A reused one would start with the previous hit as its limit.
        gfxCityScape::Segment segment{city.m_starts[i], city.m_ends[i], 1.0f};
        slCityScapePlacementId id;
        return city.m_city->TestSegment(segment, 0, &id) ? 1u : 0u;
    });
}

void BM_GameCitySegmentAll(benchmark::State& state)
{
    RunDamageQueries(state, [](DamageCity& city, uint32_t i) {
        float fraction = 1.0f;
        slCityScapePlacementId id;
        return SegmentAll(*city.m_city->GetEngineCityScape(), city.m_starts[i], city.m_ends[i], fraction, &id) ? 1u
                                                                                                                 : 0u;
    });
}

// The events of each blast are dropped before the next (the frame's reset).
void BM_GameCityAreaDamageGrid(benchmark::State& state)
{
    evEvent_DamageEffect record(0, -1, 400.0f);
    record.m_weaponType = 4;
    RunDamageQueries(state, [&](DamageCity& city, uint32_t i) {
        city.m_city->ApplySphereDamage(city.m_centres[i], city.m_radius, record);
        // The reset is inside the timed query here and in the scan, so both carry the cost of
        // dropping their events.
        city.m_events->Reset();
        return 1u;
    });
}

void BM_GameCityAreaDamageAll(benchmark::State& state)
{
    evEvent_DamageEffect record(0, -1, 400.0f);
    record.m_weaponType = 4;
    RunDamageQueries(state, [&](DamageCity& city, uint32_t i) {
        AreaDamageAll(*city.m_city->GetEngineCityScape(), city.m_centres[i], city.m_radius, record);
        city.m_events->Reset();
        return 1u;
    });
}

// Both sides answer alike: the same nearest placement and fraction, the same events.
std::vector<evEvent_CityscapeDamage> s_seen;
void DamageSee(const void* payload) { s_seen.push_back(*static_cast<const evEvent_CityscapeDamage*>(payload)); }

// Runs each stored query through the grid and through the scan and ends the program with status 1
// at the first disagreement, so no ratio is printed for two sides that do different work.
void CheckDamageCity(int64_t kind)
{
    DamageCity& city = City(kind);
    city.m_events->AddCityscapeDamageListener(&DamageSee);
    uint32_t segmentHits = 0, events = 0;
    for (uint32_t i = 0; i < kDamageQueries; ++i)
    {
        gfxCityScape::Segment segment{city.m_starts[i], city.m_ends[i], 1.0f};
        slCityScapePlacementId grid, all;
        const bool a = city.m_city->TestSegment(segment, 0, &grid);
        float fraction = 1.0f;
        const bool b = SegmentAll(*city.m_city->GetEngineCityScape(), city.m_starts[i], city.m_ends[i], fraction, &all);
        // The ids are compared only when both sides hit, since a miss leaves them unset. The
        // fractions may differ by rounding up to 1e-5.
        if (a != b || (a && (!(grid == all) || std::fabs(fraction - segment.bestFraction) > 1e-5f)))
        {
            std::fprintf(stderr, "bench_citydamage: %s: segment %u differs\n", DamageCityLabel(kind), i);
            std::exit(1);
        }
        segmentHits += a ? 1 : 0;

        evEvent_DamageEffect record(0, -1, 400.0f);
        record.m_weaponType = 4;
        std::vector<evEvent_CityscapeDamage> sides[2];
        for (int side = 0; side < 2; ++side)
        {
            // Side 0 is the grid and side 1 the scan; the printed differences use the same
            // numbers.
            if (side == 0)
                city.m_city->ApplySphereDamage(city.m_centres[i], city.m_radius, record);
            else
                AreaDamageAll(*city.m_city->GetEngineCityScape(), city.m_centres[i], city.m_radius, record);
            // Raised events wait in the queue until this call passes them to DamageSee. It has to
            // run once per side, or the events of both would land in one list.
            city.m_events->DispatchEvents();
            sides[side].swap(s_seen);
            s_seen.clear();
            auto key = [](const evEvent_CityscapeDamage& e) { return std::make_pair(e.blockKey[0], e.blockKey[1]); };
            // The grid may visit cells in another order than the scan. Sorting by cell and index
            // makes the lists comparable element by element.
            std::sort(sides[side].begin(), sides[side].end(),
                      [&](const evEvent_CityscapeDamage& x, const evEvent_CityscapeDamage& y) { return key(x) < key(y); });
        }
        // Sizes are compared first, which keeps the loop's index valid in both lists. Damage
        // points must be exactly equal.
        bool same = sides[0].size() == sides[1].size();
        for (size_t e = 0; same && e < sides[0].size(); ++e)
            same = sides[0][e].blockKey[0] == sides[1][e].blockKey[0] &&
                   sides[0][e].blockKey[1] == sides[1][e].blockKey[1] &&
                   sides[0][e].damagePoints == sides[1][e].damagePoints;
        if (!same)
        {
            for (int side = 0; side < 2; ++side)
                for (const evEvent_CityscapeDamage& e : sides[side])
                {
                    const slCityScapePlacement* p =
                        city.m_city->GetEngineCityScape()->GetPlacementInCell(e.blockKey[0], e.blockKey[1]);
                    std::fprintf(stderr, "  %d: %d,%d %d at %g %g (centre %g %g)\n", side, e.blockKey[0], e.blockKey[1],
                                 e.damagePoints, p->position.x, p->position.z, city.m_centres[i].x, city.m_centres[i].z);
                }
            std::fprintf(stderr, "bench_citydamage: %s: blast %u differs (%zu and %zu events)\n",
                         DamageCityLabel(kind), i, sides[0].size(), sides[1].size());
            std::exit(1);
        }
        events += uint32_t(sides[0].size());
    }
    city.m_events->RemoveCityscapeDamageListener(&DamageSee);
    std::fprintf(stderr, "bench_citydamage: %s: %u placements, %u of %u segments strike, %.1f events a blast\n",
                 DamageCityLabel(kind), city.m_placements, segmentHits, kDamageQueries,
                 double(events) / kDamageQueries);
}
} // namespace

BENCHMARK(BM_GameCitySegmentGrid)->Arg(DamageCity_Demo)->Arg(DamageCity_Generated);
BENCHMARK(BM_GameCitySegmentAll)->Arg(DamageCity_Demo)->Arg(DamageCity_Generated);
BENCHMARK(BM_GameCityAreaDamageGrid)->Arg(DamageCity_Demo)->Arg(DamageCity_Generated);
BENCHMARK(BM_GameCityAreaDamageAll)->Arg(DamageCity_Demo)->Arg(DamageCity_Generated);

int main(int argc, char** argv)
{
    // The checks run before any timing. The two suffixes passed below pair the benchmarks for the
    // ratios, so a new pair needs names that end in Grid and All.
    CheckDamageCity(DamageCity_Demo);
    CheckDamageCity(DamageCity_Generated);
    return benchRatios_Run(argc, argv, "Grid", "All") ? 0 : 1;
}
