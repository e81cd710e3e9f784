// Physics primitives against their baselines, in one run:
//   box-box contacts: ours against Bullet's btBoxBoxDetector on the same random pairs;
//   mesh box queries and tile sphere queries: the tree walks against a scan of every triangle;
//   prototype loading from memory, in bytes per second.
#include "PHY_Actor.h"
#include "PHY_CollisionMesh.h"
#include "PHY_CollisionModelPrototype.h"
#include "PHY_Shape.h"
#include "PHY_ShapeTests.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Tracing/CR_Log.h"

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
// One pass of either detector covers this many pairs, so item counts and the touching rate are
// both scaled by it.
constexpr int kPairs = 1024;
constexpr int kQueries = 1024;

// One generator with a fixed seed feeds both Pairs() and QueryBoxes(). Whichever is called first
// takes the start of the sequence, so running a subset of the benchmarks can change the query
// boxes, though never within one process.
std::mt19937& Rng()
{
    static std::mt19937 rng(28);
    return rng;
}
float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(Rng()); }

// Dividing by the length makes a unit quaternion. The components are drawn from a cube, so the
// rotations are varied but not evenly spread over all orientations.
maQuaternion RandomRotation()
{
    maQuaternion q(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
    const float n = std::sqrt(maQuaternion_Dot(q, q));
    return maQuaternion(q.w / n, q.x / n, q.y / n, q.z / n);
}

// Random box pairs, about half of them touching, shared by both detectors.
struct BoxPair
{
    // Full edge lengths, not half extents; the Bullet setup halves them.
    maVector3D extents[2];
    maVector3D position[2];
    maQuaternion rotation[2];
};

const std::vector<BoxPair>& Pairs()
{
    // Built on the first call and then kept, so both detectors get identical pairs and no random
    // numbers are drawn in a timed loop.
    static const std::vector<BoxPair> pairs = [] {
        std::vector<BoxPair> out(kPairs);
        for (BoxPair& p : out)
            for (int i = 0; i < 2; ++i)
            {
                p.extents[i] = maVector3D(Uniform(0.5f, 2), Uniform(0.5f, 2), Uniform(0.5f, 2));
                // The first box stays at the origin and the second is offset by up to 2 on each
                // axis. With edges of 0.5 to 2 this gives a mix of hits and misses.
                p.position[i] = i == 0 ? maVector3D(0, 0, 0) : maVector3D(Uniform(-2, 2), Uniform(-2, 2), Uniform(-2, 2));
                p.rotation[i] = RandomRotation();
            }
        return out;
    }();
    return pairs;
}

void BM_BoxBox_Ours(benchmark::State& state)
{
    phyRegisterShapeTests();
    // Actors are stored two per pair in order, so pair 3 is actors 6 and 7. The vector owns them
    // for the whole run, because the timed loop uses their shapes.
    std::vector<std::unique_ptr<phyActor>> actors;
    for (const BoxPair& p : Pairs())
        for (int i = 0; i < 2; ++i)
        {
            auto actor = std::make_unique<phyActor>();
            phyShapeBox::Descriptor box;
            box.extents = p.extents[i];
            actor->SetShape(phyShape_CreateFromDescriptor(box));
            actor->body.position = p.position[i];
            actor->body.orientation = p.rotation[i];
            // Must follow the position and orientation writes, since nothing later in the setup
            // refreshes the matrix.
            actor->body.UpdateWorldMatrix();
            actors.push_back(std::move(actor));
        }
    phyContactBuffer buffer;
    int64_t contacts = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kPairs; ++i)
        {
            // The buffer is kept across pairs and iterations and emptied only when full, so most
            // tests append behind earlier contacts and the cost of clearing is spread thinly.
            if (buffer.count == phyContactBuffer::Capacity)
                buffer.Clear();
            // Counts pairs that report a hit, not contact points, to match what the Bullet loop
            // counts.
            contacts += phyTest_BoxBox(actors[i * 2]->shape, actors[i * 2 + 1]->shape, &buffer) ? 1 : 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
    // A fraction from 0 to 1. The Bullet benchmark reports the same ratio over the same pairs, so
    // a large gap between the two means the detectors disagree about what touches.
    state.counters["touching"] = double(contacts) / double(state.iterations() * kPairs);
}
BENCHMARK(BM_BoxBox_Ours);

// Receives Bullet's contact callbacks and keeps only a tally. The identifier setters are empty
// because the interface declares them pure virtual and the tally has no use for them.
struct CountingResult : btDiscreteCollisionDetectorInterface::Result
{
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override
    {
        // Bullet reports penetration as a negative distance, so points that are merely near or
        // exactly level are left out.
        if (depth < 0)
            ++points;
    }
    int points = 0;
};

void BM_BoxBox_Bullet(benchmark::State& state)
{
    // The shapes are held by pointer because the detector refers to them rather than copying them;
    // they must outlive the timed loop.
    struct BulletPair
    {
        std::unique_ptr<btBoxShape> box[2];
        btTransform transform[2];
    };
    std::vector<BulletPair> pairs(kPairs);
    for (int n = 0; n < kPairs; ++n)
    {
        const BoxPair& p = Pairs()[n];
        for (int i = 0; i < 2; ++i)
        {
            const maVector3D& e = p.extents[i];
            // Bullet takes half extents: an edge of 1.5 becomes 0.75.
            pairs[n].box[i] = std::make_unique<btBoxShape>(btVector3(e.x * 0.5f, e.y * 0.5f, e.z * 0.5f));
            // A Bullet box starts with a non-zero collision margin. Setting it to zero makes its
            // inner dimensions equal the half extents given above.
            pairs[n].box[i]->setMargin(0);
            const maQuaternion& q = p.rotation[i];
            // The component order differs: btQuaternion takes w last, while maQuaternion's
            // constructor takes it first.
            pairs[n].transform[i] = btTransform(btQuaternion(q.x, q.y, q.z, q.w),
                                                btVector3(p.position[i].x, p.position[i].y, p.position[i].z));
        }
    }
    int64_t touching = 0;
    for (auto _ : state)
    {
        for (BulletPair& pair : pairs)
        {
            // The detector, its input and the result are built for each pair inside the timed
            // loop, so their small set-up cost is part of the figure.
            btBoxBoxDetector detector(pair.box[0].get(), pair.box[1].get());
            btDiscreteCollisionDetectorInterface::ClosestPointInput input;
            input.m_transformA = pair.transform[0];
            input.m_transformB = pair.transform[1];
            CountingResult result;
            detector.getClosestPoints(input, result, nullptr);
            // The result is new for each pair, so its tally starts at zero; a pair with four
            // points still adds one.
            touching += result.points > 0 ? 1 : 0;
            benchmark::DoNotOptimize(result.points);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
    state.counters["touching"] = double(touching) / double(state.iterations() * kPairs);
}
BENCHMARK(BM_BoxBox_Bullet);

// ---------------------------------------------------------------------------
// Mesh box queries: a rolling 128 x 128-quad ground (32768 triangles).

const phyCollisionMesh& Ground()
{
    // Built once, on first use. Each benchmark calls Ground() before its timed loop, so the build
    // is never measured.
    static const std::unique_ptr<phyCollisionMesh> mesh = [] {
        // 129 x 129 vertices make 16641, which fits the 16-bit indices. A side of 256 quads would
        // need 66049 and wrap around.
        const int n = 128;
        std::vector<float> positions;
        std::vector<uint16_t> triangles;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                positions.insert(positions.end(), {float(i), std::sin(i * 0.2f) + std::cos(j * 0.15f), float(j)});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                // The corners of one quad, with rows 129 vertices apart. For i = 1, j = 2: a =
                // 259, b = 260, c = 388, d = 389, giving triangles (259, 388, 260) and (260, 388,
                // 389), which share the b-c diagonal.
                const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                               d = uint16_t(c + 1);
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        auto built = std::make_unique<phyCollisionMesh>();
        // Log output is swallowed only while the mesh is built; the null sink set afterwards ends
        // that.
        crLog_SetOutputSink([](const char*) {});
        // The counts are vertices and triangles, not array lengths: 49923 floats become 16641 and
        // 98304 indices become 32768.
        built->BuildFromGeometry(positions.data(), uint32_t(positions.size() / 3), triangles.data(),
                                 uint32_t(triangles.size() / 3), 2, 0.0f);
        built->BuildQuadTree();
        crLog_SetOutputSink(nullptr);
        return built;
    }();
    return *mesh;
}

// Cubes shared by the mesh and terrain benchmarks. Centres from 2 to 126 with a half edge of at
// most 1.2 keep every cube within 0.8 to 127.2, inside the 128-unit ground. The centre heights
// span the same -2 to 2 that bounds the surface.
const std::vector<maAlignedBox>& QueryBoxes()
{
    static const std::vector<maAlignedBox> boxes = [] {
        std::vector<maAlignedBox> out(kQueries);
        for (maAlignedBox& b : out)
        {
            const maVector3D c(Uniform(2, 126), Uniform(-2, 2), Uniform(2, 126));
            const float r = Uniform(0.3f, 1.2f);
            b = {{c.x - r, c.y - r, c.z - r}, {c.x + r, c.y + r, c.z + r}};
        }
        return out;
    }();
    return boxes;
}

void BM_MeshBoxQuery_Walk(benchmark::State& state)
{
    const phyCollisionMesh& mesh = Ground();
    int64_t found = 0;
    // Null for the first query, then the node returned by the previous walk. It carries over
    // between iterations, so only the very first query starts without one.
    phyQuadTreeNode* hint = nullptr;
    for (auto _ : state)
        for (const maAlignedBox& box : QueryBoxes())
        {
            TriangleIndexVector128 listed;
            hint = mesh.WalkQuadTreeDown(box, &listed, hint);
            // The walk only lists candidates. Each still gets the exact overlap test, so this
            // count means the same as the brute-force one.
            for (uint32_t i = 0; i < listed.count; ++i)
                found += mesh.TriangleOverlapsBox(listed.indices[i], box) ? 1 : 0;
        }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_MeshBoxQuery_Walk);

// Each iteration makes 1024 x 32768 tests, about 33.5 million, so expect few iterations. Items are
// queries here too, which keeps the rates comparable.
void BM_MeshBoxQuery_BruteForce(benchmark::State& state)
{
    const phyCollisionMesh& mesh = Ground();
    const uint32_t count = uint32_t(mesh.triangles.size());
    int64_t found = 0;
    for (auto _ : state)
        for (const maAlignedBox& box : QueryBoxes())
            for (uint32_t t = 0; t < count; ++t)
                found += mesh.TriangleOverlapsBox(t, box) ? 1 : 0;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_MeshBoxQuery_BruteForce);

// ---------------------------------------------------------------------------
// Terrain tile sphere queries: one 128 x 128-cell tile.

const slTerrainCollision& Terrain()
{
    // Uses the same height formula and 129 x 129 samples as Ground(), with x varying fastest, so
    // QueryBoxes() suits both surfaces.
    static const std::unique_ptr<slTerrainCollision> terrain = [] {
        const int n = 128;
        std::vector<float> heights;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                heights.push_back(std::sin(i * 0.2f) + std::cos(j * 0.15f));
        auto built = std::make_unique<slTerrainCollision>();
        built->BuildFromHeights(heights.data(), n, n, 0.0f, 0.0f, 1.0f, 128);
        return built;
    }();
    return *terrain;
}

void BM_TileSphereQuery_Tree(benchmark::State& state)
{
    const slTerrainCollisionTile& tile = *Terrain().GetTile(0, 0);
    uint16_t out[128];
    int64_t found = 0;
    for (auto _ : state)
        for (const maAlignedBox& box : QueryBoxes())
        {
            // Starts at zero for every query, so results refill the 128-entry array from the
            // front.
            uint32_t count = 0;
            // Turns the query cube into its inscribed sphere. A cube from 9 to 11 in x gives a
            // centre of 10 and a radius of 1; any axis would give the same radius.
            const maVector3D c((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                               (box.min.z + box.max.z) * 0.5f);
            tile.CollectTrianglesInSphere(c, (box.max.x - box.min.x) * 0.5f, out, 128, &count);
            found += count;
        }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_TileSphereQuery_Tree);

void BM_TileSphereQuery_BruteForce(benchmark::State& state)
{
    const slTerrainCollisionTile& tile = *Terrain().GetTile(0, 0);
    const slTerrainCollisionTriangle* triangles = tile.GetTriangles();
    const uint32_t count = tile.GetTriangleCount();
    int64_t found = 0;
    for (auto _ : state)
        for (const maAlignedBox& box : QueryBoxes())
        {
            const float r = (box.max.x - box.min.x) * 0.5f;
            const float cx = (box.min.x + box.max.x) * 0.5f, cy = (box.min.y + box.max.y) * 0.5f,
                        cz = (box.min.z + box.max.z) * 0.5f;
            for (uint32_t t = 0; t < count; ++t)
            {
                const slTerrainCollisionTriangle& tri = triangles[t];
                const float dx = tri.centre[0] - cx, dy = tri.centre[1] - cy, dz = tri.centre[2] - cz;
                // Two spheres touch when the distance between centres is at most the sum of the
                // radii. The triangle's radius is stored squared, so it needs a root before
                // adding, while the distance can stay squared. With r = 1 and radiusSquared = 4
                // the reach is 3, so squared distances up to 9 count.
                const float reach = r + std::sqrt(tri.radiusSquared);
                found += reach * reach >= dx * dx + dy * dy + dz * dz ? 1 : 0;
            }
        }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_TileSphereQuery_BruteForce);

// ---------------------------------------------------------------------------
// Prototype loading: a 40-node model with hit boxes and a 64 x 64-quad mesh.

void BM_PrototypeLoad(benchmark::State& state)
{
    // Declared outside the block so that the saved image outlives the prototype it came from; the
    // timed loop reads only these bytes.
    std::vector<uint8_t> bytes;
    {
        phyCollisionModelPrototype prototype;
        auto* root = new phyCollisionModelNode;
        root->name = crString("root");
        std::vector<float> positions;
        std::vector<uint16_t> triangles;
        // 65 x 65 vertices, 4225 in all, and 8192 triangles, again within 16-bit indices.
        const int n = 64;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                positions.insert(positions.end(), {float(i), std::sin(i * 0.3f), float(j)});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                               d = uint16_t(c + 1);
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        root->mesh = new phyCollisionMesh;
        crLog_SetOutputSink([](const char*) {});
        root->mesh->BuildFromGeometry(positions.data(), uint32_t(positions.size() / 3), triangles.data(),
                                      uint32_t(triangles.size() / 3), 2, 0.0f);
        root->mesh->BuildQuadTree();
        crLog_SetOutputSink(nullptr);
        // Adds 40 children with three boxes each, 120 in total, with distinct names from box00_0
        // to box39_2.
        for (int i = 0; i < 40; ++i)
        {
            auto* node = new phyCollisionModelNode;
            node->name = crString::Printf("part%02d", i);
            for (int b = 0; b < 3; ++b)
            {
                auto* box = new phyHitBox;
                box->name = crString::Printf("box%02d_%d", i, b);
                box->localMin = maVector3D(-1, -1, -1);
                box->localMax = maVector3D(1, 1, 1);
                node->boxes.push_back(box);
            }
            root->AddChild(node);
        }
        prototype.root = root;
        // Runs once the whole tree is attached and before saving, so the saved image comes from a
        // prepared prototype.
        prototype.Prepare();
        prototype.SaveToMemory(&bytes);
    }
    for (auto _ : state)
    {
        // The caller owns the loaded prototype. Deleting it inside the loop keeps memory level,
        // but the reported rate then covers destruction as well as loading.
        phyCollisionModelPrototype* loaded = phyCollisionModelPrototype::LoadFromMemory(bytes.data(), bytes.size(), "bench");
        benchmark::DoNotOptimize(loaded);
        delete loaded;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_PrototypeLoad);
}  // namespace

BENCHMARK_MAIN();
