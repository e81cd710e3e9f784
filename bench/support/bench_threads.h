#pragma once
// Thread counts of the benchmarks follow the process's CPU mask (taskset), not
// the machine's processor count.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <thread>

// Processors the process may run on.
inline int twBench_Cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

// Arguments 1, 2, 4 ... up to one per processor of the mask.
inline void twBench_ThreadArgs(benchmark::internal::Benchmark* b)
{
    const int cores = twBench_Cores();
    for (int n = 1; n < cores; n *= 2)
        b->Arg(n);
    b->Arg(cores);
}

// Thread counts for ->Threads(): 1, 2, 4 ... up to one per processor of the mask (at most 8).
inline void twBench_Threads(benchmark::internal::Benchmark* b)
{
    const int cores = twBench_Cores();
    for (int n = 1; n <= cores && n <= 8; n *= 2)
        b->Threads(n);
}
