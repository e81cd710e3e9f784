// The entity sound handlers' per-frame update against the 33.3 ms frame of the game: 256
// aircraft handlers (engine, common, dive, damage and machine-gun components of a fighter's
// sound type) given a moving frame record each; one iteration is one frame. The components run
// their logic (RPM, load, dive build, fly-by test, range and cool-downs) without a sound module,
// so records name no sounds. "us_per_frame" is one frame's update, "frame_fraction" its share of
// a 33.3 ms frame (the peer is the frame budget itself). The bomber row adds to each aircraft a
// turret component of two turrets that reads its two gunners' at-gun flags every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AI/World/AI_CrewManager.h"
#include "AI/World/AI_Entity.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneCrew.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SO_EntityEffects.h"
#include "Sound/Records/SO_PlaneType.h"
#include "Sound/Records/SO_WeaponType.h"
#include "Sound/SO_WeaponComponents.h"
#include "Tracing/CR_Log.h"
#include "bench_frame.h"

namespace
{
// The frame's record of aircraft i of count, circling the listener.
void SetRecord(soComponentUpdateInfo& info, uint32_t frame, int32_t i, int32_t count)
{
    const float angle = 0.01f * float(frame) + 6.2831853f * float(i) / float(count);
    const float radius = 100.0f + 10.0f * float(i);
    info.position = maVector3D(radius * std::cos(angle), 500.0f, radius * std::sin(angle));
    info.velocity = maVector3D(-std::sin(angle) * 100.0f, -10.0f, std::cos(angle) * 100.0f);
    info.distanceSquared = radius * radius;
}

// gunners: each aircraft also has a turret component of two turrets and two gunners.
void RunEntitySoundUpdate(benchmark::State& state, bool gunners)
{
    const int32_t count = int32_t(state.range(0));
    soPlaneEngineType engine;
    engine.RPMFractionMinimum = 0.2f;
    engine.RPMFractionMinimumInAir = 0.3f;
    engine.RPMSmooth = 0.5f;
    engine.LoadSmooth = 0.5f;
    engine.LoadScale = 1.0f;
    soDamageType damage;
    soPlaneType type;
    type.PlaneEngineType = &engine;
    type.DamageType = &damage;
    soGunWeaponType gun;
    SNV::SoundProperties fire;
    fire.MaxDistance = 10000.0f;
    std::vector<std::unique_ptr<soPlaneEffectsHandler>> handlers;
    std::vector<std::unique_ptr<aiEntity>> entities;
    std::vector<std::unique_ptr<soTurretComponent>> turrets;
    if (gunners)
        gfxSwarmPlaneCrew_Set(1, {{maVector3D(0.0f, 0.0f, 1.0f)}, {maVector3D(0.0f, 1.0f, -4.0f), maVector3D(0.0f, 1.0f, -5.0f)}});
    for (int32_t i = 0; i < count; ++i)
    {
        soPlaneBuild build;
        build.soundType = &type;
        build.hasMachineGun = true;
        build.gunTypes[0] = &gun;
        handlers.push_back(std::make_unique<soPlaneEffectsHandler>());
        handlers.back()->Build(soComponentSetup(), build);
        if (!gunners)
            continue;
        entities.push_back(std::make_unique<aiEntity>());
        entities.back()->type = aiEntityType_ComplexAIAircraft;
        entities.back()->swarmActorID = 1;
        entities.back()->entityID = uint32_t(i);
        soComponentSetup setup;
        setup.entity = entities.back().get();
        turrets.push_back(std::make_unique<soTurretComponent>(setup, std::vector<SNV::SoundProperties*>{&fire, &fire}));
    }
    std::vector<aiEntity*> table;
    for (const auto& entity : entities)
        table.push_back(entity.get());
    if (gunners)
        aiCrewManager::CreateInstance(table);
    soComponentUpdateInfo info;
    info.active = true;
    info.volume = 1.0f;
    info.frequency = 1.0f;
    info.timeStep = 1.0f / 30.0f;
    uint32_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int32_t i = 0; i < count; ++i)
        {
            SetRecord(info, frame, i, count);
            handlers[size_t(i)]->UpdateComponents(info);
            if (gunners)
                turrets[size_t(i)]->Update(info);
        }
        benchmark::ClobberMemory();
    }
    if (gunners)
    {
        aiCrewManager::DestroyInstance();
        gfxSwarmPlaneCrew_Clear();
    }
}

void BM_EntitySoundUpdate(benchmark::State& state)
{
    RunEntitySoundUpdate(state, false);
}

void BM_EntitySoundUpdateBombers(benchmark::State& state)
{
    RunEntitySoundUpdate(state, true);
}
} // namespace

BENCHMARK(BM_EntitySoundUpdate)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EntitySoundUpdateBombers)->Arg(256)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return twBench_FrameMain(argc, argv);
}
