// syMutex against std::mutex and glibc's adaptive mutex: threads incrementing
// one counter (uncontended with one thread), thread counts from the CPU mask.
#include <benchmark/benchmark.h>

#include <mutex>
#include <pthread.h>

#include "SY_Mutex.h"
#include "bench_threads.h"

namespace
{
// Runs the same tiny critical section, one increment, under three kinds of mutex. The benchmarks
// run one after another and share the counter, which is guarded by whichever mutex the current one
// locks.
syMutex s_syMutex = {0, {0}, {0}};
std::mutex s_stdMutex;
pthread_mutex_t s_adaptiveMutex;
int64_t s_counter = 0;

// The adaptive type needs a run-time attribute, so a static object initialises the mutex before
// main starts. Destroying the attribute object afterwards does not affect the mutex.
struct benchAdaptiveSetUp
{
    benchAdaptiveSetUp()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&s_adaptiveMutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
} s_adaptiveSetUp;

void BM_syMutex(benchmark::State& state)
{
    for (auto _ : state)
    {
        syMutex_Lock(&s_syMutex);
        ++s_counter;
        syMutex_Unlock(&s_syMutex);
    }
    // Each thread reports its own iterations, and the library adds them up.
    state.SetItemsProcessed(state.iterations());
}
// Wall time is needed here because blocked threads use little CPU time.
BENCHMARK(BM_syMutex)->Apply(twBench_Threads)->UseRealTime();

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
BENCHMARK(BM_stdMutex)->Apply(twBench_Threads)->UseRealTime();

void BM_adaptiveMutex(benchmark::State& state)
{
    for (auto _ : state)
    {
        pthread_mutex_lock(&s_adaptiveMutex);
        ++s_counter;
        pthread_mutex_unlock(&s_adaptiveMutex);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_adaptiveMutex)->Apply(twBench_Threads)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
