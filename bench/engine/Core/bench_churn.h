#pragma once
// Allocation and free of random sizes (16 B to 4 KiB) with 1024 blocks live, the same plan for
// every allocator; the allocator programs (bench_memory*) each hold the pools and one peer, so
// that no peer replaces another's malloc. Startup checks name the library each peer runs in.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Memory/MEM_PoolTable.h"

namespace benchChurnDetail
{
constexpr size_t kLive = 1024;
constexpr size_t kSteps = 1 << 16;
}  // namespace benchChurnDetail

struct benchPlan
{
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> slots;
    explicit benchPlan(uint32_t seed)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<uint32_t> size(16, 4096);
        std::uniform_int_distribution<uint32_t> slot(0, benchChurnDetail::kLive - 1);
        for (size_t i = 0; i < benchChurnDetail::kSteps; ++i)
        {
            sizes.push_back(size(random));
            slots.push_back(slot(random));
        }
    }
};

template <void* (*Allocate)(size_t), void (*Release)(void*)>
void benchChurn(benchmark::State& state)
{
    using namespace benchChurnDetail;
    const benchPlan plan(1234 + uint32_t(state.thread_index()));
    void* live[kLive];
    for (size_t i = 0; i < kLive; ++i)
        live[i] = Allocate(plan.sizes[i]);
    size_t step = 0;
    for (auto _ : state)
    {
        const size_t at = step & (kSteps - 1);
        void*& slot = live[plan.slots[at]];
        Release(slot);
        slot = Allocate(plan.sizes[at]);
        static_cast<char*>(slot)[0] = 1;
        ++step;
    }
    for (void* block : live)
        Release(block);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

inline void* benchPools(size_t size)
{
    return mem_Allocate(size);
}
inline void benchPoolsFree(void* address)
{
    mem_Free(address);
}

// The file name of the shared object that holds the address ("" when none).
inline const char* benchLibraryOf(const void* address)
{
    Dl_info info;
    return dladdr(address, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

// The global definition of a symbol, checked to live in a library whose file name holds
// `library`; the program stops with a message otherwise.
inline void* benchCheckedSymbol(const char* symbol, const char* library)
{
    void* address = dlsym(RTLD_DEFAULT, symbol);
    const char* file = address != nullptr ? benchLibraryOf(address) : "";
    if (address == nullptr || std::strstr(file, library) == nullptr)
    {
        std::fprintf(stderr, "%s resolves to '%s', not to %s: this peer would measure the wrong allocator\n",
                     symbol, file, library);
        std::exit(1);
    }
    return address;
}

// The program's main: the peer's symbol checked (its library named in the run's context), then
// the benchmarks.
inline int benchChurnMain(int argc, char** argv, const char* peer, const char* symbol, const char* library)
{
    const char* file = benchLibraryOf(benchCheckedSymbol(symbol, library));
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext(peer, file);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
