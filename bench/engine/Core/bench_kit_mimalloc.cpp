// The kit memory manager over mimalloc (its hooks set to mi_malloc / mi_free) against mimalloc
// itself, with the churn of bench_memory: what the kit's header and lock add to the allocator.
#include <mimalloc.h>

#include "bench_churn.h"
#include "bench_threads.h"
#include "kit/Core/MemoryManager.h"

namespace
{
void* benchKitMimalloc(size_t size)
{
    return Ostrel::MemoryManager::Allocate(Ostrel::MemoryManager::GetDefault(), size);
}
void benchKitMimallocFree(void* address)
{
    Ostrel::MemoryManager::Free(Ostrel::MemoryManager::GetDefault(), address);
}
void* benchMimalloc(size_t size)
{
    return mi_malloc(size);
}
void benchMimallocFree(void* address)
{
    mi_free(address);
}
}  // namespace

BENCHMARK(benchChurn<benchKitMimalloc, benchKitMimallocFree>)->Name("KitAllocate")->Apply(twBench_Threads)->UseRealTime();
BENCHMARK(benchChurn<benchMimalloc, benchMimallocFree>)->Name("Mimalloc")->Apply(twBench_Threads)->UseRealTime();

int main(int argc, char** argv)
{
    Ostrel::MemoryManager::SetHooks(mi_malloc, mi_free);
    return benchChurnMain(argc, argv, "mimalloc", "mi_malloc", "libmimalloc");
}
