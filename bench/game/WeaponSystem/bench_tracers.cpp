// The tracer update of one system with every shot the pool can hand out flying and drawn (500
// machine-gun shots from block A), against a plain scan of the pool's 608 slots that copies each
// active shot's position and velocity (the least any mirror of the projectiles must do).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Graphics/Effects/GFX_Tracers.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/Modules/SL_ParticleModules.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleSystem.h"
#include "SL_EffectPrototype.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// A pool full of flying machine-gun shots and a tracer system that has drawn each of them.
struct TracerScene
{
    // The order of this setup matters: the particle modules and the manager's settings come before
    // the manager, the effect system before the first Frame(), which dereferences it, and the
    // prototype before the tracer system that is set up with it.
    TracerScene()
    {
        factory.SetInstanceCapacity(8);
        slParticleModules_Startup();
        gfxParticleEffectManager_Settings.maxEmittersPerEffect = 2;
        effects = std::make_unique<gfxParticleEffectManager>(gfxParticleEffectManager::kDefaultHeapSize);
        effects->CreateEffectSystem();
        prototype = std::make_unique<slEffectPrototype>(nullptr);
        prototype->SetName("plane_mgtracerfire");
        auto* emitter = new slParticleEmitterPrototype();
        emitter->SetName("main");
        emitter->SetParticleDataType(slParticleDataType_Sprite);
        emitter->Finalise();
        // The prototype gets this one emitter, within the two per effect allowed above.
        prototype->AddComponent(emitter);
        prototype->GetSchedule().AddItem() = {nullptr, 0.0f, 1.0f, 0};
        wsWeaponSpec_Reset(&spec);
        // Set after the reset, which would otherwise overwrite it.
        spec.Type = wsWeaponType_MachineGun;
        gfxTracers_SetUp(system, prototype.get(), gfxTracer_MachineGun);
        Frame();
        // A null from Allocate ends the loop, so the pool itself decides how many shots there are
        // and the count is taken as they are handed out.
        for (wsProjectile* shot = pool.Allocate(-1); shot != nullptr; shot = pool.Allocate(-1))
        {
            // Each shot points at the scene's one spec, so the spec has to stay in place as long
            // as the shots are used.
            shot->spec = &spec;
            shot->velocity = maVector3D(0.0f, 0.0f, 800.0f);
            ++shots;
        }
        // The first update, in which the tracer system meets the new shots, is done here and so
        // stays out of the timed loop.
        gfxTracers_UpdateSystem(system, pool, 1.0f);
    }
    // The effects go before the prototype they were made from, and the modules shut down last. The
    // factory, as the first member declared, is destroyed after all the others.
    ~TracerScene()
    {
        effects->DestroyAllEffects();
        effects.reset();
        prototype.reset();
        slParticleModules_Shutdown();
    }
    // One effect step of a thirtieth of a second. WaitForEmitters must follow KickEmitters, so
    // that the bounds are updated from finished emitters.
    void Frame()
    {
        slEffectSystem& s = *effects->GetEffectSystem();
        s.UpdateVisibility(1.0f / 30.0f, nullptr, 0, nullptr);
        s.UpdateSchedules(1.0f / 30.0f);
        s.KickEmitters(1.0f / 30.0f);
        s.WaitForEmitters(1.0f / 30.0f);
        s.UpdateBounds(1.0f / 30.0f);
    }

    slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype> factory;
    std::unique_ptr<gfxParticleEffectManager> effects;
    std::unique_ptr<slEffectPrototype> prototype;
    gfxTracerSystem system;
    wsProjectilePool pool;
    wsWeaponSpec spec{};
    int32_t shots = 0;
};

void BM_TracerUpdate(benchmark::State& state)
{
    TracerScene scene;
    for (auto _ : state)
    {
        // Nothing moves or frees a shot between passes, so each pass meets the same full pool.
        gfxTracers_UpdateSystem(scene.system, scene.pool, 1.0f);
        benchmark::ClobberMemory();
    }
    state.counters["shots"] = double(scene.shots);
    // Items are pool slots, not shots, in both benchmarks, so their rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * wsProjectilePool_SlotCount);
}
BENCHMARK(BM_TracerUpdate);

void BM_PlainPoolScan(benchmark::State& state)
{
    TracerScene scene;
    std::vector<maVector3D> positions(wsProjectilePool_SlotCount);
    std::vector<maVector3D> velocities(wsProjectilePool_SlotCount);
    for (auto _ : state)
    {
        for (int32_t j = 0; j < wsProjectilePool_SlotCount; ++j)
            if (scene.pool.IsActive(j))
            {
                const wsProjectile& shot = *scene.pool.GetProjectile(j);
                positions[size_t(j)] = shot.position;
                // The scaling gives the scan a little arithmetic per shot: a speed of 800 along z
                // is stored as 640.
                velocities[size_t(j)] = maVector3D(shot.velocity.x * 0.8f, shot.velocity.y * 0.8f, shot.velocity.z * 0.8f);
            }
        // The vectors are never read, so these calls keep the compiler from dropping the stores.
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(velocities.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * wsProjectilePool_SlotCount);
}
BENCHMARK(BM_PlainPoolScan);
} // namespace

BENCHMARK_MAIN();
