// Cityscape render bins: entries added to a bin's pooled blocks against appends to a reserved
// std::vector (items are entries); impostor instance vertices written by the impostor jobs on
// 1, 2, 4 ... workers against the same fill on the calling thread alone (items are vertices).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "Cityscape/Renderer/SL_CityScapeRenderBin.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexBuffer.h"
#include "bench_jobsystem.h"
#include "bench_threads.h"

namespace
{
constexpr uint32_t kEntries = 10000;
constexpr uint32_t kImpostorBins = 20;
constexpr uint32_t kImpostorEntries = 1000; // per bin

// Twenty bytes without padding: three floats, then eight single bytes. The record is handed to
// AddEntry by address and copied in part with memcpy, so the order and sizes of its fields matter.
struct CityPlacementBytes
{
    float x, y, z;
    uint8_t bytes[8];
};

std::vector<CityPlacementBytes> CityPlacements(uint32_t count)
{
    std::vector<CityPlacementBytes> out(count);
    // The values depend on the index alone, so every run sees the same records. For i = 300: x is
    // 300, z is 300 % 97 = 9, the first byte is 300 % 31 = 21 and the second is 300 wrapped to 44.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = {float(i), 1.0f, float(i % 97), {uint8_t(i % 31), uint8_t(i), 10, 20, 30, 40, 0xFF, 0}};
    return out;
}

// The bin registry, and the null device with an instance buffer pool for the impostor runs.
class CityBenchSetup
{
public:
    // Without a device the constructor stops after the bin registry and m_control stays null,
    // which is how the destructor knows what it has to undo.
    explicit CityBenchSetup(bool device)
    {
        slCityScapeRenderBinSettings settings;
        settings.allocationSize = 8u << 20;
        settings.maxEntriesPerBuffer = 1024;
        slCityScapeRenderBins_Startup(settings);
        if (!device)
            return;
        pmRenderControl_SetBackEnd(pmBackEnd_Null);
        pmDirect3D_Startup();
        pmRenderControlParams params = {2, 64, 64, 3, 2, 2, nullptr, 0, 0};
        m_control = pmRenderControl_Create(&params);
        pmShaderSymbols_Startup(256);
        // 512 instance vertices of 20 bytes give the 10240 passed here. The same 512 goes to the
        // next call and to SetEntriesPerBlock in CityImpostorFrames, so change them together.
        m_pool = pmVertexBufferPool_Create(512 * 20, 64);
        slCityScapeInstanceBuffers_Set(m_pool, 512);
    }
    ~CityBenchSetup()
    {
        slCityScapeRenderBins_Shutdown();
        if (m_control == nullptr)
            return;
        slCityScapeInstanceBuffers_Set(nullptr, 0);
        pmVertexBufferPool_Destroy(m_pool);
        pmShaderSymbols_Shutdown();
        pmRenderControl_Destroy(m_control);
        pmDirect3D_Shutdown();
    }
    // The destructor shuts down global state, so a copy would run that teardown twice.
    CityBenchSetup(const CityBenchSetup&) = delete;
    CityBenchSetup& operator=(const CityBenchSetup&) = delete;

private:
    pmRenderControl* m_control = nullptr;
    pmVertexBufferPool* m_pool = nullptr;
};

void BM_CityBinAddEntries(benchmark::State& state)
{
    CityBenchSetup setup(false);
    const std::vector<CityPlacementBytes> placements = CityPlacements(kEntries);
    slCityScapeRenderBin* bin = slCityScapeRenderBins_Register(new slCityScapeModelEntry_Model::RenderBin(0));
    for (auto _ : state)
    {
        // The reset is inside the timed loop and counts towards the cost. It starts a new frame,
        // so that iterations do not pile their 10,000 entries on top of each other.
        slCityScapeRenderBins_FrameReset();
        for (const CityPlacementBytes& p : placements)
            benchmark::DoNotOptimize(bin->AddEntry(&p));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_CityBinAddEntries)->Unit(benchmark::kMicrosecond);

void BM_CityVectorAppend(benchmark::State& state)
{
    const std::vector<CityPlacementBytes> placements = CityPlacements(kEntries);
    std::vector<slCityScapeRenderBinEntry> entries;
    entries.reserve(kEntries);
    for (auto _ : state)
    {
        // clear keeps the reserved capacity, so the loop appends without allocating.
        entries.clear();
        for (const CityPlacementBytes& p : placements)
        {
            // The 19 bytes copied are the 12 of the position and 7 of the 8 that follow; the
            // record's last byte is left out.
            slCityScapeRenderBinEntry& e = entries.emplace_back();
            std::memcpy(&e, &p, 19);
        }
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_CityVectorAppend)->Unit(benchmark::kMicrosecond);

// One frame of the impostor bins: vertices written (by jobs when a job system runs), then the
// pass that waits and hands the buffers back.
void CityImpostorFrames(benchmark::State& state)
{
    const std::vector<CityPlacementBytes> placements = CityPlacements(kImpostorEntries);
    // The caller must hold a CityBenchSetup(true). The bins are filled once, before timing, so the
    // loop measures the vertex writing and the pass but not AddEntry.
    for (uint32_t b = 0; b < kImpostorBins; ++b)
    {
        auto* bin = new slCityScapeModelEntry_Impostor::RenderBin(nullptr);
        slCityScapeRenderBins_Register(bin);
        bin->SetEntriesPerBlock(512);
        for (const CityPlacementBytes& p : placements)
            bin->AddEntry(&p);
    }
    for (auto _ : state)
    {
        slCityScapeRenderBins_PrepareImpostors();
        slCityScapeRenderBins_DrawImpostorPass();
    }
    // One vertex an entry: 20 bins of 1,000 make 20,000 items an iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * kImpostorBins * kImpostorEntries);
}

void BM_CityImpostorVerticesOneThread(benchmark::State& state)
{
    CityBenchSetup setup(true);
    CityImpostorFrames(state);
}
BENCHMARK(BM_CityImpostorVerticesOneThread)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CityImpostorVerticesJobs(benchmark::State& state)
{
    CityBenchSetup setup(true);
    // Declared after setup and so destroyed before it: the job system ends while the bins and the
    // buffer pool still exist.
    ScopedJobSystem system(static_cast<int>(state.range(0)), false);
    CityImpostorFrames(state);
}
// Wall-clock time, because work done on the workers does not show in the calling thread's CPU
// time. The one-thread run uses the same clock, so the two compare.
BENCHMARK(BM_CityImpostorVerticesJobs)->Apply(twBench_ThreadArgs)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
