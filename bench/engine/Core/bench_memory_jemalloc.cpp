// The memory pools against jemalloc (mallocx / dallocx), the same churn as bench_memory.
#include "bench_churn.h"
#include "bench_threads.h"

extern "C" void* mallocx(size_t size, int flags);
extern "C" void dallocx(void* address, int flags);

namespace
{
void* benchJemalloc(size_t size)
{
    return mallocx(size, 0);
}
void benchJemallocFree(void* address)
{
    dallocx(address, 0);
}
}  // namespace

BENCHMARK(benchChurn<benchPools, benchPoolsFree>)->Name("Pools")->Apply(twBench_Threads)->UseRealTime();
BENCHMARK(benchChurn<benchJemalloc, benchJemallocFree>)->Name("Jemalloc")->Apply(twBench_Threads)->UseRealTime();

int main(int argc, char** argv)
{
    return benchChurnMain(argc, argv, "jemalloc", "mallocx", "libjemalloc");
}
