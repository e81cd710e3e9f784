// The projectile jobs of one frame (motion, entity test, explosion query) over a full pool of
// 608 projectiles among 64 entities: the three routines called in a plain loop on one thread,
// against the stage-4 job lists run by the job system with 1 worker and with one per core.
// Every iteration starts from the same records.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "AI/Mission/AI_Enumerations.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "bench_jobsystem.h"
#include "WeaponSystem/WS_ProjectileJobs.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "bench_threads.h"

namespace
{
// Builds one crowded scene of entities, hit boxes and projectiles, then times a frame of
// projectile work on it, either by direct calls or through the pool's jobs. Scene owns the target
// data, the pool and a snapshot of the filled projectile records. Each pass copies the snapshot
// back before it moves anything, and that copy is inside the timed loop of both tests, so it adds
// to both figures.
constexpr int32_t kEntities = 64;
constexpr float kStep = 1.0f / 60.0f;

struct Scene
{
    Scene()
    {
        // The fixed seed gives both tests the same scene within one build.
        std::mt19937 random(41);
        std::uniform_real_distribution<float> place(-200.0f, 200.0f);
        std::uniform_real_distribution<float> turn(-1.0f, 1.0f);
        for (int32_t family = 0; family < 8; ++family)
        {
            // The first box index is taken before the family's four boxes are added, so family 2
            // starts at box 8. Adding the boxes first would point each model at the next family's.
            models.push_back({int32_t(boxes.size()), 4, family, 0});
            for (int32_t b = 0; b < 4; ++b)
            {
                wsJobHitBox box;
                // Centres fall at x = -4.5, -1.5, 1.5 and 4.5; with a half-width of 1.5 the boxes
                // meet edge to edge from -6 to 6. The farthest corner is about 7.3 from the
                // centre, inside the entity radius of 8.
                maMatrix4x4_MakeTranslation(&box.local, maVector3D(float(b) * 3.0f - 4.5f, 0.0f, 0.0f));
                box.hitBoxValue = b;
                box.disabled = 0;
                box.halfExtents = maVector3D(1.5f, 1.0f, 4.0f);
                boxes.push_back(box);
            }
        }
        for (int32_t i = 0; i < kEntities; ++i)
        {
            wsProjectileTargetItem item{};
            item.entityId = uint16_t(i);
            item.team = uint8_t(i % 2 == 0 ? aiTeam_Allies : aiTeam_Axis);
            item.entityType = uint8_t(aiEntityType_ComplexAIAircraft);
            item.radius = 8.0f;
            item.position = maVector3D(place(random), place(random), place(random));
            item.orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
            items.push_back(item);
        }
        // The arrays behind these pointers are members declared before the targets, so they
        // outlive them.
        wsProjectileTargets_Create(&targets, items.data(), kEntities, models.data(), int32_t(models.size()),
                                   boxes.data());
        targets.scale = {1.0f, 3.0f, 500.0f, 1.0f};
        pool.SetTargets(&targets);
        pool.SetBattleCameraActive(true);
        for (int32_t slot = 0; slot < wsProjectilePool_SlotCount; ++slot)
        {
            // Filled in place: block B is kept for the player and flak, which need a mission.
            wsProjectile* p = pool.GetProjectile(slot);
            p->slotIndex = int16_t(slot);
            p->flags = wsProjectileFlag_Active | wsProjectileFlag_NeedsTracer;
            // Each starts near an entity, heading somewhere.
            const wsProjectileTargetItem& near = items[size_t(slot % kEntities)];
            p->position = maVector3D(near.position.x + turn(random) * 30.0f, near.position.y + turn(random) * 30.0f,
                                     near.position.z + turn(random) * 30.0f);
            p->previousPosition = p->position;
            // Up to 400 on each axis, which is about 6.7 units in one step of 1/60 s.
            p->velocity = maVector3D(turn(random) * 400.0f, turn(random) * 400.0f, turn(random) * 400.0f);
            p->acceleration = maVector3D(0.0f, 0.0f, 0.0f);
            p->fuseDistance = -1.0f;
            p->distanceTravelled = 1.0f;
            p->gravity = 9.8f;
            // The same index chose the entity it starts near, so each projectile begins beside its
            // own source. With 608 slots, entities 0 to 31 get ten projectiles and the rest nine.
            p->sourceEntity = uint16_t(slot % kEntities);
            p->sourceOccupancy = p->sourceEntity;
            p->flags |= slot % 8 == 0 ? wsProjectileFlag_PlayerFired : 0u;
            // One slot in 16 has a blast, 38 in all, and each of these is also player-fired, since
            // a multiple of 16 is a multiple of 8.
            p->explosionRadius = slot % 16 == 0 ? 15.0f : 0.0f;
        }
        // Taken once all slots are filled. The copy relies on the slots lying in one block from
        // slot 0 and on the records being plain bytes, so a member that owns memory would break it
        // and Restart.
        std::memcpy(static_cast<void*>(start.data()), pool.GetProjectile(0),
                    sizeof(wsProjectile) * wsProjectilePool_SlotCount);
    }
    ~Scene() { wsProjectileTargets_Destroy(&targets); }
    // Puts back the projectile records only; the pool's hit and candidate arrays keep what the
    // last pass wrote. No job may be running on the pool when it is called.
    void Restart()
    {
        std::memcpy(static_cast<void*>(pool.GetProjectile(0)), start.data(),
                    sizeof(wsProjectile) * wsProjectilePool_SlotCount);
    }

    std::vector<wsJobCollisionModel> models;
    std::vector<wsJobHitBox> boxes;
    std::vector<wsProjectileTargetItem> items;
    wsProjectileTargets targets;
    wsProjectilePool pool;
    // Given its full size here because the constructor copies straight into its storage, which
    // does not grow the vector.
    std::vector<wsProjectile> start = std::vector<wsProjectile>(wsProjectilePool_SlotCount);
};

void BM_ProjectileFramePlainLoop(benchmark::State& state)
{
    Scene scene;
    wsProjectilePool& pool = scene.pool;
    for (auto _ : state)
    {
        scene.Restart();
        uint32_t past[3] = {};
        // Motion comes first so that both queries below read the moved records.
        wsProjectileJobs_Move(pool.GetProjectile(0), wsProjectilePool_SlotCount, kStep, true);
        wsProjectileJobs_TestEntities(&scene.targets, pool.GetProjectile(0), wsProjectilePool_SlotCount,
                                      pool.GetEntityHits(), pool.GetNearEntities(0), &past[0], &past[1]);
        wsProjectileJobs_FindBlastCandidates(&scene.targets, pool.GetProjectile(0), wsProjectilePool_SlotCount,
                                             pool.GetBlastCandidates(0), &past[2]);
        benchmark::DoNotOptimize(past);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * wsProjectilePool_SlotCount);
}
BENCHMARK(BM_ProjectileFramePlainLoop)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ProjectileFrameJobs(benchmark::State& state)
{
    // Declared first, so the workers outlive the batch and the scene.
    ScopedJobSystem system(static_cast<int>(state.range(0)));
    Scene scene;
    JobBatch batch("SimulationGodBatch", 4, 0, 128, 1);
    // Registered once; each pass then only prepares and kicks the same lists.
    scene.pool.AddJobs(&batch);
    for (auto _ : state)
    {
        scene.Restart();
        scene.pool.PrepareJobs(kStep);
        batch.Kick();
        // The pool's jobs and then the whole batch must finish before the next Restart overwrites
        // the records they work on.
        scene.pool.WaitForJobs();
        batch.WaitForAllJobsToFinish(false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * wsProjectilePool_SlotCount);
}
BENCHMARK(BM_ProjectileFrameJobs)->Arg(1)->Arg(twBench_Cores())->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
