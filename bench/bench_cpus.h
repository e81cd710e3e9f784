#pragma once
// Thread counts for benchmarks that follow the process's CPU mask (so that a
// run under taskset measures what it is given): 1, 2, 4, ... up to the
// processors the process may run on.
#include <benchmark/benchmark.h>

#include <sched.h>

inline int bench_CpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

// For ->Apply(): one run per thread count.
inline void bench_ThreadCounts(benchmark::internal::Benchmark* benchmark)
{
    const int cpus = bench_CpuCount();
    for (int threads = 1; threads <= cpus && threads <= 8; threads *= 2)
        benchmark->Threads(threads);
}
