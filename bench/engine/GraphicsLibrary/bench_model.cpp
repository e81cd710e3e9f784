// Models on the null device:
// - loading and resolving a ".msf" image of 200 nodes in place (copy into the buffer,
//   relocation, the load checks of every stream, resolve of materials and geometry) against
//   memcpy of the same bytes. Bytes are the file's.
// - drawing the 200-node model by its command stream (node matrices, materials, batches)
//   against a hand loop of the same draws (push, material, buffers, draw, pop). Items are nodes.
#include "bench_model.h"

namespace
{
void BM_ModelLoadResolve_Tarnwing(benchmark::State& state)
{
    ModelDevice& device = Device(false);
    if (!device.ready)
    {
        state.SkipWithError("no model");
        return;
    }
    const std::vector<uint8_t>& file = File();
    uint8_t* buffer = static_cast<uint8_t*>(mem_AllocateAligned(file.size(), 64));
    for (auto _ : state)
    {
        std::memcpy(buffer, file.data(), file.size());
        pmModel* model = pmModel_LoadFromMemory(buffer, file.size());
        benchmark::DoNotOptimize(model);
        pmModel_Destroy(model);
    }
    mem_Free(buffer);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ModelLoadResolve_Tarnwing)->UseRealTime();

void BM_ModelLoadResolve_Memcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& file = File();
    std::vector<uint8_t> buffer(file.size());
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ModelLoadResolve_Memcpy)->UseRealTime();

void BM_ModelDraw_Null_Tarnwing(benchmark::State& state) { ModelDrawCommands(state, false); }
void BM_ModelDraw_Null_HandLoop(benchmark::State& state) { ModelDrawHand(state, false); }
BENCHMARK(BM_ModelDraw_Null_Tarnwing)->UseRealTime();
BENCHMARK(BM_ModelDraw_Null_HandLoop)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
