// The entity sound handlers' per-frame update against the 33.3 ms frame of the game: 256
// aircraft handlers (engine, common, dive, damage and machine-gun components of a fighter's
// sound type) given a moving frame record each; one iteration is one frame. The components run
// their logic (RPM, load, dive build, fly-by test, range and cool-downs) without a sound module,
// so records name no sounds. "us_per_frame" is one frame's update, "frame_fraction" its share of
// a 33.3 ms frame (the peer is the frame budget itself).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Sound/SO_EntityEffects.h"
#include "Sound/SO_PlaneType.h"
#include "Sound/SO_WeaponType.h"
#include "Tracing/CR_Log.h"
#include "bench_frame.h"

namespace
{
void BM_EntitySoundUpdate(benchmark::State& state)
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
    std::vector<std::unique_ptr<soPlaneEffectsHandler>> handlers;
    for (int32_t i = 0; i < count; ++i)
    {
        soPlaneBuild build;
        build.soundType = &type;
        build.hasMachineGun = true;
        build.gunTypes[0] = &gun;
        handlers.push_back(std::make_unique<soPlaneEffectsHandler>());
        handlers.back()->Build(soComponentSetup(), build);
    }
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
            const float angle = 0.01f * float(frame) + 6.2831853f * float(i) / float(count);
            const float radius = 100.0f + 10.0f * float(i);
            info.position = maVector3D(radius * std::cos(angle), 500.0f, radius * std::sin(angle));
            info.velocity = maVector3D(-std::sin(angle) * 100.0f, -10.0f, std::cos(angle) * 100.0f);
            info.distanceSquared = radius * radius;
            handlers[size_t(i)]->UpdateComponents(info);
        }
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_EntitySoundUpdate)->Arg(256)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return twBench_FrameMain(argc, argv);
}
