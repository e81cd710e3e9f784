// syMutex against std::mutex: uncontended, and two threads incrementing one counter.
#include <benchmark/benchmark.h>

#include <mutex>

#include "SY_Mutex.h"

namespace
{
// Each iteration is one lock, one increment and one unlock; the mutexes and counter are global so
// that both benchmark threads contend for the same ones.
syMutex s_syMutex = {0, 0, 0};
std::mutex s_stdMutex;
// Not atomic: the mutex of the running benchmark is all that protects it.
int64_t s_counter = 0;

void BM_syMutex(benchmark::State& state)
{
    for (auto _ : state)
    {
        syMutex_Lock(&s_syMutex);
        ++s_counter;
        syMutex_Unlock(&s_syMutex);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_syMutex)->Threads(1)->Threads(2)->UseRealTime();

void BM_stdMutex(benchmark::State& state)
{
    for (auto _ : state)
    {
        s_stdMutex.lock();
        ++s_counter;
        s_stdMutex.unlock();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_stdMutex)->Threads(1)->Threads(2)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
