// Allocation and free of random sizes (16 B to 4 KiB) with 1024 blocks live: the memory pools
// (mem_Allocate / mem_Free on pool 0: thread caches in front of the global memory lock) against
// glibc malloc, on 1, 2, 4 ... threads as the CPU mask allows. No other allocator is linked: the
// startup check finds malloc and free in libc itself (bench_memory_mimalloc and
// bench_memory_jemalloc hold the other peers).
#include "bench_churn.h"
#include "Memory/MEM_Space.h"
#include "bench_threads.h"

namespace
{
using benchMallocFunction = void* (*)(size_t);
using benchFreeFunction = void (*)(void*);
benchMallocFunction s_glibcMalloc = nullptr;
benchFreeFunction s_glibcFree = nullptr;

void* benchGlibc(size_t size)
{
    return s_glibcMalloc(size);
}
void benchGlibcFree(void* address)
{
    s_glibcFree(address);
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
void benchSpaceChurn(benchmark::State& state)
{
    static std::vector<char> memory(size_t(64) << 20);
    s_space = memSpace_Create(memory.data(), memory.size());
    benchChurn<benchSpace, benchSpaceFree>(state);
}
}  // namespace

BENCHMARK(benchChurn<benchPools, benchPoolsFree>)->Name("Pools")->Apply(twBench_Threads)->UseRealTime();
BENCHMARK(benchChurn<benchGlibc, benchGlibcFree>)->Name("GlibcMalloc")->Apply(twBench_Threads)->UseRealTime();
BENCHMARK(benchSpaceChurn)->Name("SpaceOnly")->Threads(1)->UseRealTime();

int main(int argc, char** argv)
{
    s_glibcMalloc = reinterpret_cast<benchMallocFunction>(benchCheckedSymbol("malloc", "libc.so"));
    s_glibcFree = reinterpret_cast<benchFreeFunction>(benchCheckedSymbol("free", "libc.so"));
    return benchChurnMain(argc, argv, "glibc_malloc", "malloc", "libc.so");
}
