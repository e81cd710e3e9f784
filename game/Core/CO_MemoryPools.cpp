#include "Core/CO_MemoryPools.h"

#include <cstdlib>
#include <new>

#include "Memory/MEM_Internal.h"
#include "Memory/MEM_Pool.h"
#include "Utility/CR_Time.h"

namespace
{
// A pool object outside every pool (in the run-time library's heap).
memPool* coMemoryPools_MakePool(const char* name, void* memory, size_t size, int slots)
{
    void* object = malloc(sizeof(memPool) + sizeof(memPool*) * size_t(slots));
    if (object == nullptr)
        return nullptr;
    memPool* pool = ::new (object) memPool(name, memory, size, -1);
    if (slots > 0)
        pool->SetSubPoolStorage(reinterpret_cast<memPool**>(static_cast<char*>(object) + sizeof(memPool)), slots);
    return pool;
}
}  // namespace

// The pools' memory comes straight from the system: it is reserved, and
// committed only where it is used.
void coCreateRootPools(memRoot* root)
{
    crTime_Init();

    void* mainMemory = mem_MapSystemMemory(coMemoryPools_MainPoolSize);
    if (mainMemory != nullptr)
        root->mainPool = coMemoryPools_MakePool("pool0", mainMemory, coMemoryPools_MainPoolSize,
                                                coMemoryPools_MainSubPoolSlots);

    void* debugMemory = mem_MapSystemMemory(coMemoryPools_DebugPoolSize);
    if (debugMemory != nullptr)
        root->debugPool = coMemoryPools_MakePool("debug", debugMemory, coMemoryPools_DebugPoolSize, 0);

    if (root->debugPool != nullptr && root->mainPool != nullptr)
    {
        root->trackingTable = root->debugPool->Allocate(coMemoryPools_TrackingTableSize);
        if (root->trackingTable != nullptr)
            memAlwaysOnTracking_Initialise(root->trackingTable, coMemoryPools_TrackingTableSize,
                                           root->mainPool->GetBase(), coMemoryPools_MainPoolSize);
    }
}

void coDestroyRootPools(memRoot* root)
{
    crTime_Shutdown();
    // Tracking stops before its table goes: later frees must not write into it.
    memAlwaysOnTracking_Initialise(nullptr, 0, nullptr, 0);
    if (root->debugPool != nullptr)
    {
        if (root->trackingTable != nullptr)
            root->debugPool->Free(root->trackingTable);
        root->trackingTable = nullptr;
        void* memory = root->debugPool->GetBase();
        root->debugPool->~memPool();
        free(root->debugPool);
        root->debugPool = nullptr;
        mem_UnmapSystemMemory(memory, coMemoryPools_DebugPoolSize);
    }
}

// Handed to the memory core, which makes the root pools on the first allocation.
MEM_ROOT_POOL_FUNCTIONS(coCreateRootPools, coDestroyRootPools);
