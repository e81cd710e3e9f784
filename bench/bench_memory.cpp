// Allocation and free of random sizes (16 B to 4 KiB) with 1024 blocks live:
// the memory pools (mem_Allocate / mem_Free on pool 0: thread caches in front
// of the global memory lock) against glibc malloc, mimalloc and jemalloc, on
// 1, 2, 4 ... threads as the CPU mask allows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <mimalloc.h>

#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Space.h"
#include "bench_threads.h"

// Runs one churn loop over several allocators, each wrapped in a pair of plain functions that
// benchChurn takes as template arguments. A benchPlan drawn up beforehand fixes which block is
// replaced at each step and by what size, so all allocators see the same requests. Each thread has
// its own plan and its own live blocks, and shares only the allocator under test.
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* address);
// jemalloc's own entry points, used like __libc_malloc above so that each allocator is reached by
// name, whichever one the plain malloc resolves to. Flags of 0 ask for the defaults.
extern "C" void* mallocx(size_t size, int flags);
extern "C" void dallocx(void* address, int flags);

namespace
{
constexpr size_t kLive = 1024;
// Must stay a power of two, since the churn loop wraps with a mask, and at least kLive, since the
// first kLive sizes fill the slots.
constexpr size_t kSteps = 1 << 16;

// Random numbers are drawn here so that their cost stays out of the timed loop.
struct benchPlan
{
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> slots;
    explicit benchPlan(uint32_t seed)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<uint32_t> size(16, 4096);
        std::uniform_int_distribution<uint32_t> slot(0, kLive - 1);
        for (size_t i = 0; i < kSteps; ++i)
        {
            sizes.push_back(size(random));
            slots.push_back(slot(random));
        }
    }
};

template <void* (*Allocate)(size_t), void (*Release)(void*)>
void benchChurn(benchmark::State& state)
{
    // The seed depends only on the thread index: threads differ from each other, but a thread
    // repeats its sequence for every allocator.
    const benchPlan plan(1234 + uint32_t(state.thread_index()));
    void* live[kLive];
    for (size_t i = 0; i < kLive; ++i)
        live[i] = Allocate(plan.sizes[i]);
    size_t step = 0;
    for (auto _ : state)
    {
        // Wraps through the plan: step 65537 uses entry 1.
        const size_t at = step & (kSteps - 1);
        void*& slot = live[plan.slots[at]];
        // Every slot holds a block before and after each step, so the live count returns to kLive.
        Release(slot);
        slot = Allocate(plan.sizes[at]);
        // Touches the block so that its memory is really used; the smallest size is 16, so byte 0
        // exists.
        static_cast<char*>(slot)[0] = 1;
        ++step;
    }
    for (void* block : live)
        Release(block);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void* benchPools(size_t size)
{
    return mem_Allocate(size);
}
void benchPoolsFree(void* address)
{
    mem_Free(address);
}
void* benchGlibc(size_t size)
{
    return __libc_malloc(size);
}
void benchGlibcFree(void* address)
{
    __libc_free(address);
}
void* benchMimalloc(size_t size)
{
    return mi_malloc(size);
}
void benchMimallocFree(void* address)
{
    mi_free(address);
}
void* benchJemalloc(size_t size)
{
    return mallocx(size, 0);
}
void benchJemallocFree(void* address)
{
    dallocx(address, 0);
}

// The allocator space alone, without the pool table and its lock (one thread).
memSpace* s_space = nullptr;
void* benchSpace(size_t size)
{
    return memSpace_Allocate(s_space, size);
}
void benchSpaceFree(void* address)
{
    memSpace_Free(s_space, address);
}
// The 64 MiB buffer is static and reused, with a new space laid over it on each call. Live blocks
// need at most 1024 x 4 KiB = 4 MiB of it. s_space is shared and unlocked, hence the single thread
// at registration.
void benchSpaceChurn(benchmark::State& state)
{
    static std::vector<char> memory(size_t(64) << 20);
    s_space = memSpace_Create(memory.data(), memory.size());
    benchChurn<benchSpace, benchSpaceFree>(state);
}
}  // namespace

BENCHMARK(benchChurn<benchPools, benchPoolsFree>)->Name("Pools")->Apply(twBench_Threads)->UseRealTime();
BENCHMARK(benchChurn<benchGlibc, benchGlibcFree>)->Name("GlibcMalloc")->Apply(twBench_Threads)->UseRealTime();
BENCHMARK(benchChurn<benchMimalloc, benchMimallocFree>)->Name("Mimalloc")->Apply(twBench_Threads)->UseRealTime();
BENCHMARK(benchChurn<benchJemalloc, benchJemallocFree>)->Name("Jemalloc")->Apply(twBench_Threads)->UseRealTime();
BENCHMARK(benchSpaceChurn)->Name("SpaceOnly")->Threads(1)->UseRealTime();

BENCHMARK_MAIN();
