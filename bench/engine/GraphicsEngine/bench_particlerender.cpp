// The particle renderer's render jobs: 100,000 sprites written as vertex data (four 32-byte
// vertices each) through one render entry, jobs of 100 particles on 0 (the main thread), 1, 2, 4
// and 8 workers, bytes per second (channels read and vertices written) against a STREAM-like
// triad over the same bytes in the same run. And a frame's submission: 200 visible effects of 50
// sprites each culled and queued into a view's sorted phases with their render jobs finished,
// as a share of a 33.3 ms frame (the draws themselves need a device and are not timed here).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "Particles/Modules/SL_ModuleXMacro.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/SL_ParticleModuleLocation.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleSystem.h"
#include "SL_Scene.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRender.h"
#include "Particles/System/SL_ParticleRenderDecl.h"
#include "bench_jobsystem.h"
#include "bench_triad.h"

namespace
{
constexpr uint32_t kSprites = 100000;
constexpr uint32_t kSpriteMask = 0xD;  // position, colour, size
// Channels read (12 + 16 + 12) and vertices written (4 x 32) per sprite.
constexpr uint64_t kBytesPerSprite = 40 + 128;

void BM_RenderJobs(benchmark::State& state)
{
    std::unique_ptr<ScopedJobSystem> jobs;
    if (state.range(0) > 0)
        jobs = std::make_unique<ScopedJobSystem>(int(state.range(0)));
    slParticleRender::Startup("shaders\\effects\\", nullptr, 16u << 20, false);
    {
        slParticleRenderDecl* decl = slParticleRender_DetermineBestRenderDecl(slParticleDataType_Sprite, kSpriteMask);
        slParticleGroup group;
        group.Init(kSpriteMask, kSprites);
        group.Allocate(kSprites);
        for (uint32_t i = 0; i < kSprites; ++i)
        {
            auto* p = static_cast<float*>(group.GetElement(0, i));
            p[0] = float(i);
            auto* s = static_cast<float*>(group.GetElement(3, i));
            s[0] = s[1] = 1.0f;
        }
        slParticleRenderDecl_SetSource(decl, &group);
        for (auto _ : state)
        {
            slParticleRender::FrameStart();
            benchmark::DoNotOptimize(
                slParticleRender::CreateRenderEntry(decl, 0, kSprites, nullptr, nullptr, maMatrix4x4_Identity));
            slParticleRender::WaitForRenderJobs();
            benchmark::ClobberMemory();
        }
        slParticleRenderDecl_Release(decl);
    }
    slParticleRender::Shutdown();
    state.SetItemsProcessed(state.iterations() * int64_t(kSprites));
    state.SetBytesProcessed(state.iterations() * int64_t(kSprites * kBytesPerSprite));
}

constexpr int32_t kEffects = 200;
constexpr int32_t kSpritesPerEffect = 50;

void BM_SubmitVisibleEffects(benchmark::State& state)
{
    ScopedJobSystem jobs(4);
    slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr);
    {
        // One burst of sprites in a 2 m box, living long enough for the run.
        slEffectPrototype effect(nullptr);
        effect.SetName("bench");
        auto* emitter = new slParticleEmitterPrototype();
        emitter->SetName("burst");
        emitter->SetParticleDataType(slParticleDataType_Sprite);
        emitter->maxParticles = kSpritesPerEffect;
        emitter->renderPhase = 3;
        emitter->ReserveModules(3);
        for (uint32_t id : {0u, 1u, 2u})
            slCreateParticleModuleByClassID(emitter, id);
        for (int32_t i = 0; i < emitter->GetModuleCount(); ++i)
        {
            if (auto* location = dynamic_cast<slParticleModuleLocation*>(emitter->GetModule(i)))
            {
                location->SetVolumeType(slParticleModuleLocation::Box);
                location->SetSize(maVector3D(2.0f, 2.0f, 2.0f));
            }
            if (auto* lifetime = dynamic_cast<slParticleModuleLifetime*>(emitter->GetModule(i)))
            {
                lifetime->SetLifetimeMin(1000.0f);
                lifetime->SetLifetimeMax(1000.0f);
            }
        }
        emitter->Finalise();
        effect.AddComponent(emitter);
        slEffectScheduleItem& item = effect.GetSchedule().AddItem();
        item = {emitter, 0.0f, 0.0f, slEffectScheduleItem_Infinite};

        slEffectSystem system(slEffectSystemSettings{16u << 20, 4, 256, 16});
        for (int32_t e = 0; e < kEffects; ++e)
            if (slEffectInstance* instance = system.CreateInstance(&effect, nullptr))
                instance->SetPosition(float(e % 20) * 4.0f - 40.0f, float(e / 20) * 4.0f - 20.0f, -100.0f);
        for (int f = 0; f < 2; ++f)
        {
            system.UpdateVisibility(1.0f / 30.0f, nullptr, 0, nullptr);
            system.UpdateSchedules(1.0f / 30.0f);
            system.KickEmitters(1.0f / 30.0f);
            system.WaitForEmitters(1.0f / 30.0f);
            system.UpdateBounds(1.0f / 30.0f);
        }
        // A view down -z from the origin that sees every effect.
        slScene scene(0u, 32);
        for (int32_t p = 0; p < 32; ++p)
            scene.InitPhase(p, 1024, slSortMode_FarToNear);
        maProjection projection;
        maProjection_FromFieldOfView(&projection, maFieldOfView{1.2f, 1.0f, 1.0f, 10000.0f});
        maMatrix4x4 camera = maMatrix4x4_Identity;
        camera.m[0][0] = -1.0f;
        camera.m[2][2] = -1.0f;
        scene.SetView(camera, projection, 0.0f);
        slScene* scenes[1] = {&scene};
        for (auto _ : state)
        {
            slParticleRender::FrameStart();
            system.SubmitForRender(scenes, 1, 1.2f);
            slParticleRender::WaitForRenderJobs();
            benchmark::DoNotOptimize(scene.GetPhase(3)->GetCount());
            scene.ClearPhases();
        }
        state.counters["entries"] = double(slParticleRender::GetEntryCount());
        state.counters["frame_share"] =
            benchmark::Counter(double(state.iterations()) / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        system.DestroyAll();
    }
    slParticleRender::Shutdown();
    state.SetItemsProcessed(state.iterations() * kEffects);
}

void BM_StreamTriad(benchmark::State& state)
{
    BenchStreamTriad(state, size_t(kSprites * kBytesPerSprite / 12));
}
}  // namespace

BENCHMARK(BM_RenderJobs)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubmitVisibleEffects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamTriad)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
