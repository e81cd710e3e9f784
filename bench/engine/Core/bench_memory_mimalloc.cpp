// The memory pools against mimalloc (mi_malloc / mi_free), the same churn as bench_memory.
#include <mimalloc.h>

#include "bench_churn.h"
#include "bench_threads.h"

namespace
{
void* benchMimalloc(size_t size)
{
    return mi_malloc(size);
}
void benchMimallocFree(void* address)
{
    mi_free(address);
}
}  // namespace

BENCHMARK(benchChurn<benchPools, benchPoolsFree>)->Name("Pools")->Apply(twBench_Threads)->UseRealTime();
BENCHMARK(benchChurn<benchMimalloc, benchMimallocFree>)->Name("Mimalloc")->Apply(twBench_Threads)->UseRealTime();

int main(int argc, char** argv)
{
    return benchChurnMain(argc, argv, "mimalloc", "mi_malloc", "libmimalloc");
}
