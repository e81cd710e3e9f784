// The particle renderer's render jobs: 100,000 sprites written as vertex data (four 32-byte
// vertices each) through one render entry, jobs of 100 particles on 0 (the main thread), 1, 2, 4
// and 8 workers, bytes per second (channels read and vertices written) against a STREAM-like
// triad over the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "Particles/System/SL_ParticleEmitterPrototype.h"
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

void BM_StreamTriad(benchmark::State& state)
{
    BenchStreamTriad(state, size_t(kSprites * kBytesPerSprite / 12));
}
}  // namespace

BENCHMARK(BM_RenderJobs)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamTriad)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
