// The kit runtime's hot paths against their best peers: Allocate / Free through the kit memory
// manager (a 16-byte header and the manager's lock around its write, over glibc malloc) against
// glibc malloc itself, with the churn of bench_memory; and a log line built in the kit's text
// stream against snprintf and {fmt} (format_to into a stack buffer, as std::format would).
#include <fmt/format.h>

#include <cinttypes>
#include <cstdio>

#include "bench_churn.h"
#include "bench_threads.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/StringStream.h"

namespace
{
using benchMallocFunction = void* (*)(size_t);
using benchFreeFunction = void (*)(void*);
benchMallocFunction s_kitGlibcMalloc = nullptr;
benchFreeFunction s_kitGlibcFree = nullptr;

void* benchKit(size_t size)
{
    return Ostrel::MemoryManager::Allocate(Ostrel::MemoryManager::GetDefault(), size);
}
void benchKitFree(void* address)
{
    Ostrel::MemoryManager::Free(Ostrel::MemoryManager::GetDefault(), address);
}
void* benchKitGlibc(size_t size)
{
    return s_kitGlibcMalloc(size);
}
void benchKitGlibcFree(void* address)
{
    s_kitGlibcFree(address);
}

// One log line: a name, three integers (one in hexadecimal), a 64-bit time and a text.
const char* const kLineNames[4] = {"JobConnectEndPoint", "JobProcessProtocolMessage", "SchedulerDispatch", "Login"};

void BM_KitStringStreamLine(benchmark::State& state)
{
    uint32_t i = 0;
    for (auto _ : state)
    {
        Ostrel::StringStream line;
        line << "Job " << kLineNames[i & 3] << " step " << i << " of " << int32_t(i * 7) << " at "
             << uint64_t(1000000007ull * i) << " ms, result " << Ostrel::StringStream::Hex << (0x80010000u | i)
             << Ostrel::StringStream::Dec << " (" << "origin Core" << ")";
        benchmark::DoNotOptimize(line.CStr());
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_KitStringStreamLine);

void BM_SnprintfLine(benchmark::State& state)
{
    uint32_t i = 0;
    for (auto _ : state)
    {
        char line[256];
        snprintf(line, sizeof(line), "Job %s step %u of %d at %" PRIu64 " ms, result 0x%x (%s)", kLineNames[i & 3], i,
                 int32_t(i * 7), uint64_t(1000000007ull * i), 0x80010000u | i, "origin Core");
        benchmark::DoNotOptimize(line);
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SnprintfLine);

void BM_FmtLine(benchmark::State& state)
{
    uint32_t i = 0;
    for (auto _ : state)
    {
        fmt::memory_buffer line;
        fmt::format_to(std::back_inserter(line), "Job {} step {} of {} at {} ms, result {:#x} ({})", kLineNames[i & 3],
                       i, int32_t(i * 7), uint64_t(1000000007ull * i), 0x80010000u | i, "origin Core");
        line.push_back(0);
        benchmark::DoNotOptimize(line.data());
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FmtLine);
}  // namespace

BENCHMARK(benchChurn<benchKit, benchKitFree>)->Name("KitAllocate")->Apply(twBench_Threads)->UseRealTime();
BENCHMARK(benchChurn<benchKitGlibc, benchKitGlibcFree>)->Name("GlibcMalloc")->Apply(twBench_Threads)->UseRealTime();

int main(int argc, char** argv)
{
    s_kitGlibcMalloc = reinterpret_cast<benchMallocFunction>(benchCheckedSymbol("malloc", "libc.so"));
    s_kitGlibcFree = reinterpret_cast<benchFreeFunction>(benchCheckedSymbol("free", "libc.so"));
    return benchChurnMain(argc, argv, "glibc", "malloc", "libc.so");
}
