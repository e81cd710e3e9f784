// The physics scene and the water queries against their baselines, in one run:
//   broad phase: 1,000 moving boxes through the scene's job stage (update, rebuild, insert,
//     pair detection), a brute-force overlap scan and Bullet's btDbvtBroadphase;
//   a full step (job stage and Simulate) of 500 actors, beside Bullet's dynamics world stepping
//     the same boxes;
//   water heights through the water grid against a scan of every water shape.
// Compare items per second of the benchmarks of one group.
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Job/JOB_Batch.h"
#include "PHY_Scene.h"
#include "Tracing/CR_Log.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <benchmark/benchmark.h>

#include <cfloat>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Times the scene, the broad phases and the water lookups over seeded random worlds, with the
// variants of a group starting from the same data. MakeBoxes supplies the boxes, which then live
// in a scene, a plain array or Bullet objects; each iteration moves them one kDt further, so state
// carries over between iterations. Scene benchmarks keep a fixed order: bounce, set the time step,
// run the job batch, wait, then read the pairs or call Simulate. The water benchmarks share one
// level, built on first use, and set-up stays outside the timed loops.
constexpr int kMovingBoxes = 1000;
constexpr int kStepActors = 500;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kWorld = 200.0f; // the boxes move in [0, kWorld] x [0, kWorld / 4] x [0, kWorld]

struct MovingBox
{
    maVector3D position;
    maVector3D velocity;
    // Full edge lengths, from 1 to 2 as MakeBoxes fills them. Advance and the Bullet set-up halve
    // them to get from the centre to a face.
    maVector3D extents;
};

// The same count and seed give the same boxes, which is what makes the variants of a group
// comparable; change the seed in all of them or in none.
std::vector<MovingBox> MakeBoxes(int count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<MovingBox> boxes(static_cast<size_t>(count));
    for (MovingBox& b : boxes)
    {
        b.position = maVector3D(u(rng) * kWorld, u(rng) * kWorld * 0.25f, u(rng) * kWorld);
        // Sideways speeds run from -10 to 10 and vertical ones from -2 to 2; a draw of 0.75 gives
        // 5 sideways. At kDt the fastest box moves about 0.17 units a frame along an axis, well
        // under its own size.
        b.velocity = maVector3D(u(rng) * 20.0f - 10.0f, u(rng) * 4.0f - 2.0f, u(rng) * 20.0f - 10.0f);
        b.extents = maVector3D(1.0f + u(rng), 1.0f + u(rng), 1.0f + u(rng));
    }
    return boxes;
}

// Keeps a box inside the world by turning its velocity around at the walls.
void Bounce(maVector3D& p, maVector3D& v)
{
    // A velocity flips only while it points outward, so a box still beyond the wall but already
    // heading back is not turned out again. The test uses the centre and leaves the position
    // alone, so a box may stick out by half its size plus one step.
    if ((p.x < 0.0f && v.x < 0.0f) || (p.x > kWorld && v.x > 0.0f))
        v.x = -v.x;
    if ((p.y < 0.0f && v.y < 0.0f) || (p.y > kWorld * 0.25f && v.y > 0.0f))
        v.y = -v.y;
    if ((p.z < 0.0f && v.z < 0.0f) || (p.z > kWorld && v.z > 0.0f))
        v.z = -v.z;
}

// One frame of a box moved outside the scene; returns its new box (min xyz, max xyz).
void Advance(MovingBox& b, float out[6])
{
    // Turning comes before moving, on last frame's position, the same order as in the scene
    // benchmarks, which bounce the bodies before running the jobs.
    Bounce(b.position, b.velocity);
    b.position = maVector3D(b.position.x + b.velocity.x * kDt, b.position.y + b.velocity.y * kDt,
                            b.position.z + b.velocity.z * kDt);
    // A centre at 10 with an extent of 1.5 gives 9.25 here and 10.75 in out[3].
    out[0] = b.position.x - b.extents.x * 0.5f;
    out[1] = b.position.y - b.extents.y * 0.5f;
    out[2] = b.position.z - b.extents.z * 0.5f;
    out[3] = b.position.x + b.extents.x * 0.5f;
    out[4] = b.position.y + b.extents.y * 0.5f;
    out[5] = b.position.z + b.extents.z * 0.5f;
}

// Drops log output for as long as it lives and then puts back the sink it replaced, so that
// printing does not enter the timings.
struct QuietLog
{
    QuietLog() { previous = crLog_SetOutputSink([](const char*) {}); }
    ~QuietLog() { crLog_SetOutputSink(previous); }
    crLogOutputSink previous;
};

// Appends the actors in the order of the boxes. The scene is sized for exactly these boxes, and
// gravity is zero so that they drift as they do in the Bullet world and in Advance.
std::unique_ptr<phyScene> MakeScene(const std::vector<MovingBox>& boxes, std::vector<phyActor*>* actors)
{
    phySceneDesc desc;
    desc.maxActors = uint32_t(boxes.size());
    desc.gravity = maVector3D(0.0f, 0.0f, 0.0f);
    auto scene = std::make_unique<phyScene>(desc);
    for (const MovingBox& b : boxes)
    {
        // The shape lives for one pass of the loop, so the pointer put in actorDesc is good only
        // up to the end of that pass.
        phyShapeBox::Descriptor shape;
        shape.extents = b.extents;
        phyActorDesc actorDesc;
        // The position goes in the fourth row of the matrix; the other elements keep what
        // phyActorDesc sets up.
        actorDesc.transform.m[3][0] = b.position.x;
        actorDesc.transform.m[3][1] = b.position.y;
        actorDesc.transform.m[3][2] = b.position.z;
        actorDesc.shape = &shape;
        phyActor* actor = scene->AddActor(actorDesc);
        actor->body.SetMass(1.0f);
        actor->body.linearVelocity = b.velocity;
        // Large enough to keep bodies awake for the whole run, the counterpart of
        // DISABLE_DEACTIVATION in the Bullet world; sleeping bodies would make later iterations
        // cheaper.
        actor->body.timeToSleep = 1.0e9f;
        actors->push_back(actor);
    }
    scene->InsertActors();
    return scene;
}

// ---------------------------------------------------------------------------
// Broad phase

void BM_BroadPhase_SceneStage(benchmark::State& state)
{
    // Declared before the scene and so destroyed after it, which keeps the scene's tear-down quiet
    // too.
    QuietLog quiet;
    phyRegisterShapeTests();
    std::vector<phyActor*> actors;
    auto scene = MakeScene(MakeBoxes(kMovingBoxes, 29), &actors);
    JobBatch batch("Bench", 0, 0, 128, 1);
    // The jobs are added once and the same batch runs again in every iteration, so filling it is
    // not timed.
    scene->AddJobs(batch);
    uint64_t pairs = 0;
    for (auto _ : state)
    {
        for (phyActor* a : actors)
            Bounce(a->body.position, a->body.linearVelocity);
        // The step length must be in place before the batch runs, and the pairs are read only
        // after WaitForJobs. Simulate is left out, so just the job stage is timed.
        scene->SetTimeStep(kDt);
        JobBatch_RunInline(batch);
        scene->WaitForJobs();
        pairs += scene->GetPairs().count;
        benchmark::DoNotOptimize(scene->GetPairs().count);
    }
    // An item is one box for one frame, not a pair, so the rates of the three variants can be
    // compared directly.
    state.SetItemsProcessed(state.iterations() * kMovingBoxes);
    state.counters["pairs"] = double(pairs) / double(state.iterations());
}
BENCHMARK(BM_BroadPhase_SceneStage);

void BM_BroadPhase_BruteForce(benchmark::State& state)
{
    std::vector<MovingBox> boxes = MakeBoxes(kMovingBoxes, 29);
    std::vector<float> aabb(boxes.size() * 6);
    uint64_t pairs = 0;
    for (auto _ : state)
    {
        // All boxes move before any test; otherwise a box would be compared with neighbours still
        // at last frame's position.
        for (size_t i = 0; i < boxes.size(); ++i)
            Advance(boxes[i], &aabb[i * 6]);
        uint32_t found = 0;
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            const float* a = &aabb[i * 6];
            // Starting at i + 1 tests each pair once: 1,000 boxes make 499,500 tests.
            for (size_t j = i + 1; j < boxes.size(); ++j)
            {
                const float* b = &aabb[j * 6];
                // Two boxes overlap unless they are apart on some axis. The comparisons are
                // strict, so touching counts: a maximum x of 3 against a minimum x of 3 is an
                // overlap.
                found += !(a[0] > b[3] || b[0] > a[3] || a[1] > b[4] || b[1] > a[4] || a[2] > b[5] || b[2] > a[5]);
            }
        }
        pairs += found;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kMovingBoxes);
    state.counters["pairs"] = double(pairs) / double(state.iterations());
}
BENCHMARK(BM_BroadPhase_BruteForce);

void BM_BroadPhase_BulletDbvt(benchmark::State& state)
{
    std::vector<MovingBox> boxes = MakeBoxes(kMovingBoxes, 29);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    std::vector<btBroadphaseProxy*> proxies;
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const MovingBox& b = boxes[i];
        const btVector3 half(b.extents.x * 0.5f, b.extents.y * 0.5f, b.extents.z * 0.5f);
        const btVector3 centre(b.position.x, b.position.y, b.position.z);
        proxies.push_back(broadphase.createProxy(centre - half, centre + half, BOX_SHAPE_PROXYTYPE, &boxes[i],
                                                 int(btBroadphaseProxy::DefaultFilter),
                                                 int(btBroadphaseProxy::AllFilter), &dispatcher));
    }
    uint64_t pairs = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            float a[6];
            Advance(boxes[i], a);
            broadphase.setAabb(proxies[i], btVector3(a[0], a[1], a[2]), btVector3(a[3], a[4], a[5]), &dispatcher);
        }
        // Timed together with the setAabb calls, since Bullet spreads tree upkeep and pair finding
        // over both. Its pair cache persists between frames and can hold pairs that no longer
        // overlap, so its counter may exceed the brute-force one.
        broadphase.calculateOverlappingPairs(&dispatcher);
        pairs += uint64_t(broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
    }
    // Proxies go back while the broad phase and dispatcher still exist, outside the timed loop.
    for (btBroadphaseProxy* proxy : proxies)
        broadphase.destroyProxy(proxy, &dispatcher);
    state.SetItemsProcessed(state.iterations() * kMovingBoxes);
    state.counters["pairs"] = double(pairs) / double(state.iterations());
}
BENCHMARK(BM_BroadPhase_BulletDbvt);

// ---------------------------------------------------------------------------
// A full step

void BM_FullStep500_Scene(benchmark::State& state)
{
    QuietLog quiet;
    phyRegisterShapeTests();
    std::vector<phyActor*> actors;
    auto scene = MakeScene(MakeBoxes(kStepActors, 500), &actors);
    JobBatch batch("Bench", 0, 0, 128, 1);
    scene->AddJobs(batch);
    uint64_t contacts = 0;
    for (auto _ : state)
    {
        for (phyActor* a : actors)
            Bounce(a->body.position, a->body.linearVelocity);
        scene->SetTimeStep(kDt);
        JobBatch_RunInline(batch);
        scene->WaitForJobs();
        // Runs after WaitForJobs because it follows on from the finished job stage; the contacts
        // are read after it.
        scene->Simulate(kDt);
        contacts += scene->GetContacts().count;
    }
    state.SetItemsProcessed(state.iterations() * kStepActors);
    state.counters["contacts"] = double(contacts) / double(state.iterations());
}
BENCHMARK(BM_FullStep500_Scene);

void BM_FullStep500_BulletWorld(benchmark::State& state)
{
    const std::vector<MovingBox> boxes = MakeBoxes(kStepActors, 500);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, 0, 0));
    // Bodies hold raw pointers to their shape and motion state. The unique_ptrs keep those
    // addresses fixed as the vectors grow, and declaring bodies last destroys them first.
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (const MovingBox& b : boxes)
    {
        // btBoxShape takes half extents, hence the factor of 0.5.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.extents.x, b.extents.y, b.extents.z) * 0.5f));
        btVector3 inertia(0, 0, 0);
        shapes.back()->calculateLocalInertia(1.0f, inertia);
        btTransform start;
        start.setIdentity();
        start.setOrigin(btVector3(b.position.x, b.position.y, b.position.z));
        motions.push_back(std::make_unique<btDefaultMotionState>(start));
        bodies.push_back(std::make_unique<btRigidBody>(1.0f, motions.back().get(), shapes.back().get(), inertia));
        bodies.back()->setLinearVelocity(btVector3(b.velocity.x, b.velocity.y, b.velocity.z));
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
    }
    for (auto _ : state)
    {
        for (auto& body : bodies)
        {
            // The position is only read, to decide on a bounce; just the velocity is written back,
            // and moving the body is left to stepSimulation.
            maVector3D p(body->getWorldTransform().getOrigin().x(), body->getWorldTransform().getOrigin().y(),
                         body->getWorldTransform().getOrigin().z());
            const btVector3 bv = body->getLinearVelocity();
            maVector3D v(bv.x(), bv.y(), bv.z());
            Bounce(p, v);
            body->setLinearVelocity(btVector3(v.x, v.y, v.z));
        }
        // With zero substeps Bullet takes exactly one step of the length given, without splitting
        // or interpolating, which matches the single Simulate call of the scene.
        world.stepSimulation(kDt, 0);
    }
    // The bodies are destroyed before the world, being declared after it, so they must be taken
    // out first or the world's destructor would reach freed bodies.
    for (auto& body : bodies)
        world.removeRigidBody(body.get());
    state.SetItemsProcessed(state.iterations() * kStepActors);
}
BENCHMARK(BM_FullStep500_BulletWorld);

// ---------------------------------------------------------------------------
// Water heights

constexpr int kLakes = 400;
// Also the item count per iteration in both water benchmarks, so it must stay equal to the number
// of query points.
constexpr int kWaterQueries = 4096;

struct WaterLevel
{
    WaterLevel()
    {
        std::mt19937 rng(105);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        // The sea lies at 0 and the lakes at 5 to 55, so a point inside a lake gets a height above
        // the sea's.
        water.SetSea(true, 0.0f);
        for (int i = 0; i < kLakes; ++i)
        {
            const float x = u(rng) * 40000.0f - 20000.0f, z = u(rng) * 40000.0f - 20000.0f;
            const float r = 100.0f + u(rng) * 600.0f;
            auto* body = new gfxWaterBody;
            body->height = 5.0f + u(rng) * 50.0f;
            // Hides the member of the same name inside this loop; the query points go into the
            // member further down.
            std::vector<gfxWaterPoint> points;
            for (int k = 0; k < 8; ++k)
            {
                // Steps of an eighth of a turn make a regular octagon: k = 2 gives a quarter turn
                // and the corner (x, z + r).
                const float a = float(k) * 0.7853982f;
                points.push_back({x + r * std::cos(a), z + r * std::sin(a)});
            }
            body->shapes.push_back(new cnWaterCollisionShape(gfxWaterPolygon(points), body->height));
            water.AddWaterBody(body);
        }
        for (int i = 0; i < kWaterQueries; ++i)
            points.push_back(maVector3D(u(rng) * 40000.0f - 20000.0f, 0.0f, u(rng) * 40000.0f - 20000.0f));
    }
    gfxLevelWater water;
    std::vector<maVector3D> points;
};

// The level is built on the first call and kept until exit, so repeated runs of a benchmark
// function do not rebuild it.
WaterLevel& Level()
{
    static WaterLevel level;
    return level;
}

void BM_WaterHeight_Grid(benchmark::State& state)
{
    WaterLevel& level = Level();
    cnCollisionManager manager;
    // The manager receives a pointer to the shared water, which outlives it because the level is
    // static.
    manager.SetupWater(&level.water);
    float sum = 0.0f;
    for (auto _ : state)
        for (const maVector3D& p : level.points)
        {
            float h = 0.0f;
            manager.GetWaterHeight(p, &h);
            sum += h;
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kWaterQueries);
}
BENCHMARK(BM_WaterHeight_Grid);

void BM_WaterHeight_LinearScan(benchmark::State& state)
{
    WaterLevel& level = Level();
    std::vector<const cnWaterCollisionShape*> shapes;
    // Gathers the shapes into one flat list beforehand, so that the baseline times the scan alone.
    for (const gfxWaterSurface* body : level.water.GetWaterBodies())
        for (const cnWaterCollisionShape* shape : body->shapes)
            shapes.push_back(shape);
    float sum = 0.0f;
    for (auto _ : state)
        for (const maVector3D& p : level.points)
        {
            float h = level.water.GetSeaLevel();
            // The highest shape containing the point wins, with the sea as the floor. The cheap
            // height test comes first: once a lake at 30 is found, one at 12 is skipped without a
            // polygon test.
            for (const cnWaterCollisionShape* shape : shapes)
                if (shape->height > h && shape->ContainsPoint(p.x, p.z))
                    h = shape->height;
            sum += h;
        }
    // Using the sum keeps the compiler from dropping the lookups as dead code.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kWaterQueries);
}
BENCHMARK(BM_WaterHeight_LinearScan);
} // namespace

BENCHMARK_MAIN();
