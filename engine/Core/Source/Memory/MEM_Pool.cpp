/*
 * Pool objects are handles: a memPool stores a pool-table index, and most calls here hand that
 * index to the table's functions, which do the allocating, locking and measuring. Constructors
 * differ in the kind of table slot they create, and the destructor gives the slot back. Sub pools
 * are recorded in a slot array that the pool does not own, so SetSubPoolStorage has to run before
 * the first one is created. The rest serves templates in the header, which call these functions
 * for reports and sizes, and a scope report that compares two readings of a pool's commit.
 */
#include "Memory/MEM_Pool.h"

#include <execinfo.h>

#include <cstdio>

#include "Debugging/CR_Debug.h"
#include "Memory/MEM_Internal.h"
#include "Memory/MEM_Root.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

// ---------------------------------------------------------------------------
// memPool

memPool::memPool(memPool_DefaultTag)
    : m_base(nullptr), m_size(0), m_subPools(nullptr), m_subPoolCapacity(0), m_subPoolCount(0), m_index(-1),
      m_separateMemory(false)
{
}

memPool::memPool(const char* name, void* base, size_t size, int32_t parent)
    : m_base(base), m_size(size), m_subPools(nullptr), m_subPoolCapacity(0), m_subPoolCount(0), m_index(-1),
      m_separateMemory(false)
{
    m_index = mem_CreateDlmallocPool(name, base, size, parent);
}

memPool::memPool(const char* name, void* base, size_t size, int32_t parent, memBlockAllocator* allocator)
    : m_base(base), m_size(size), m_subPools(nullptr), m_subPoolCapacity(0), m_subPoolCount(0), m_index(-1),
      m_separateMemory(false)
{
    m_index = mem_CreateBlockPool(name, base, size, allocator, parent);
}

memPool::memPool(const char* name, void* base, size_t size, int32_t parent, memPoolAllocateCallback allocate,
                 memPoolFreeCallback free, memPoolCommitCallback commit)
    : m_base(base), m_size(size), m_subPools(nullptr), m_subPoolCapacity(0), m_subPoolCount(0), m_index(-1),
      m_separateMemory(false)
{
    // The table keeps this as a plain pointer, and the callbacks of memDoubleEndedPool cast it
    // straight back to their own type, so memPool has to stay the first base. The slot also exists
    // before a derived constructor has set its fields, so the callbacks must not run until
    // construction is complete.
    m_index = mem_CreateCallbackPool(name, base, size, allocate, free, commit, this, 0, parent);
}

memPool::~memPool()
{
    // The index stays negative for a pool built with the default tag that never got a slot. Only
    // this pool's slot is released: m_subPools is not walked, so sub pools have to go earlier
    // through DestroySubPool.
    if (m_index >= 0)
        mem_DestroyPool(m_index);
}

size_t memPool::GetTotalCommit() const
{
    return mem_GetTotalCommit(m_index);
}

void* memPool::Allocate(size_t size)
{
    return mem_AllocateFromPool(m_index, size, 0);
}

void* memPool::AllocateAligned(size_t size, size_t alignment)
{
    return mem_AllocateFromPool(m_index, size, alignment);
}

void memPool::Free(void* address)
{
    // m_index plays no part: the address alone identifies the block.
    mem_Free(address);
}

void memPool::Push()
{
    mem_PushPool(m_index);
}

void memPool::Pop()
{
    // Nothing ties the pop to this object, so Push and Pop have to nest strictly on a thread;
    // popping out of order removes another pool's entry.
    mem_PopPool();
}

void memPool::SetLocked(bool locked)
{
    mem_SetPoolLocked(m_index, locked);
}

bool memPool::IsLocked() const
{
    return mem_IsPoolLocked(m_index);
}

size_t memPool::GetFragmentation() const
{
    return mem_GetFragmentation(m_index);
}

void memPool::LogUsage() const
{
    mem_LogPoolUsage(m_index);
    for (int32_t i = 0; i < m_subPoolCount; ++i)
        m_subPools[i]->LogUsage();
}

void memPool::SetSubPoolStorage(memPool** slots, int32_t capacity)
{
    m_subPools = slots;
    // A null array forces capacity 0, which makes CheckSubPoolCapacity refuse every creation.
    // Resetting the count forgets earlier sub pools without destroying them.
    m_subPoolCapacity = slots != nullptr ? capacity : 0;
    m_subPoolCount = 0;
}

memPool* memPool::GetSubPool(int32_t slot) const
{
    return slot >= 0 && slot < m_subPoolCount ? m_subPools[slot] : nullptr;
}

void memPool::DestroySubPool(memPool* subPool)
{
    // A pool not found in the slots is left untouched and not deleted.
    for (int32_t i = 0; i < m_subPoolCount; ++i)
    {
        if (m_subPools[i] == subPool)
        {
            // Closing the gap keeps creation order: removing B from A, B, C moves C to slot 1 and
            // leaves a count of 2.
            for (int32_t j = i + 1; j < m_subPoolCount; ++j)
                m_subPools[j - 1] = m_subPools[j];
            --m_subPoolCount;
            // A sub pool made by CreateSubPool shares one block with its object;
            // an external one has its memory in a block of its own.
            void* separate = subPool->m_separateMemory ? subPool->m_base : nullptr;
            // The base was read above because the object is gone after this line. The separate
            // memory is freed only afterwards, since the destructor still has to shut down the
            // heap that manages it.
            delete subPool;
            mem_Free(separate);
            return;
        }
    }
}

bool memPool::CheckSubPoolCapacity(const char* function, const char* name) const
{
    // The creators ask this before they allocate, so a refusal leaves nothing to undo.
    if (m_subPoolCount < m_subPoolCapacity)
        return true;
    crDebug_FatalError("%s exceeded the max sub pool count (%d) for sub pool %s", function, m_subPoolCapacity,
                       name != nullptr ? name : "");
    return false;
}

void memPool::AppendSubPool(memPool* subPool)
{
    // There is no bounds check here; callers must have passed CheckSubPoolCapacity first.
    m_subPools[m_subPoolCount++] = subPool;
}

void memPool_ReportSubPoolAllocationFailure(const char* function, const char* name)
{
    crLog_Fatal("%s failed allocating the sub pool %s", function, name != nullptr ? name : "");
}

size_t memPool_SubPoolHeaderSize(size_t objectSize, size_t alignment)
{
    // The sub pool's memory follows the object, aligned as asked (at least to 16 bytes).
    const size_t align = alignment > 16 ? alignment : 16;
    // Dividing and multiplying rounds up without needing a power of two. An object of 100 bytes
    // gives 128 at alignment 32, and 112 at alignment 0, where 16 applies.
    return (objectSize + align - 1) / align * align;
}

// ---------------------------------------------------------------------------
// memExternalSubPool

memExternalSubPool::memExternalSubPool(const char* name, void* memory, size_t size, int32_t parent)
    : memPool(memPool_DefaultTag())
{
    // The default-tag base makes no slot, so the fields are filled here and the pool gets just the
    // external heap slot.
    m_base = memory;
    m_size = size;
    m_index = mem_CreateExternalHeapPool(name, memory, size, parent);
}

memExternalSubPool::~memExternalSubPool()
{
    // The index is kept, so ~memPool runs next and passes the same slot to mem_DestroyPool.
    if (m_index >= 0)
        mem_ShutdownExternalHeapPool(m_index);
}

// ---------------------------------------------------------------------------
// memDoubleEndedPool

void memDoubleEndedPool_ReportOutOfOrder(const void* address)
{
    // A block of a sub pool destroyed before it was freed lands here: the report names that pool.
    char gone[mem_PoolNameSize];
    // The fixed text takes 50 characters, so the 64 extra bytes leave room for the longest name
    // and the terminator. It stays empty when no destroyed pool matches.
    char cause[mem_PoolNameSize + 64] = "";
    if (mem_FindDestroyedPoolOfAddress(address, gone, sizeof(gone)))
        crCStr_Format(cause, sizeof(cause), " (a block of pool %s, destroyed before it was freed)", gone);
    const enEnvironment* environment = enEnvironment_GetInstance();
    const int32_t level = environment != nullptr && environment->IsShuttingDown() ? memReport_Error : memReport_Fatal;
    // The freeing call's stack names the owner that outlived its pool: it goes to standard error,
    // which the run's log keeps.
    if (level == memReport_Fatal)
    {
        void* frames[48];
        const int count = backtrace(frames, 48);
        std::fputs("Out-of-order free, the freeing stack:\n", stderr);
        // backtrace_symbols_fd writes to the descriptor directly, past stdio's buffer, so the
        // heading is flushed to come out first. It also avoids malloc, which matters in a free
        // path that may hold the memory lock.
        std::fflush(stderr);
        backtrace_symbols_fd(frames, count, 2);
    }
    mem_Report(level, 0, "Trying to free allocation %p out of order in double-ended pool%s", address, cause);
}

// ---------------------------------------------------------------------------
// memPool_Tracked

int32_t memPool_Tracked_GetRecordPool()
{
    // Read once, while a memPool_Tracked is constructed: without a debug pool, the records stay in
    // whichever pool was current then.
    const memPool* debugPool = memRoot::GetDebugPool();
    return debugPool != nullptr ? debugPool->GetIndex() : mem_GetCurrentPool();
}

void memPool_Tracked_ReportBreak(int32_t id)
{
    // The tracking hooks call this under the global memory lock, so it goes through mem_Report,
    // which defers the message, and not straight to the log as the leak reports do.
    mem_Report(memReport_Info, 0, "Breaking on allocation id %d.\n", id);
}

void memPool_Tracked_ReportLeakHeader()
{
    crLog_Info("Note : Cannot track file and line numbers in release. Switch to debug if you want to find the source "
               "of memory leaks.\n");
}

void memPool_Tracked_ReportLeak(const memPoolTrackingRecord& record)
{
    crLog_Info("\tAllocation %p of size %zu (id %d).\n", record.address, record.size, record.id);
}

// ---------------------------------------------------------------------------
// memScopeUsageReport

memScopeUsageReport::memScopeUsageReport(const char* label)
    : m_pool(mem_GetCurrentPool()), m_vramPool(memVram_GetCurrentPool()), m_poolUsedAtStart(0), m_vramUsedAtStart(0)
{
    crCStr_Copy(m_label, label != nullptr ? label : "", sizeof(m_label));
    // Both baselines belong to the pools recorded above, not to whichever pools are current later.
    m_poolUsedAtStart = mem_GetTotalCommit(m_pool);
    m_vramUsedAtStart = mem_GetTotalCommit(m_vramPool);
}

void memScopeUsageReport::Report() const
{
    const int32_t pool = mem_GetCurrentPool();
    const char* recordedName = mem_GetPoolName(m_pool);
    // A difference makes sense only against the same pool: 1000 bytes at the start and 1600 now
    // report 600. After a switch, just the two names are logged.
    if (pool == m_pool)
        crLog_Info("[%s] Mem used in %s: %zu\n", m_label, recordedName != nullptr ? recordedName : "",
                   mem_GetTotalCommit(pool) - m_poolUsedAtStart);
    else
        crLog_Info("[%s] Mem pool changed from %s to %s\n", m_label, recordedName != nullptr ? recordedName : "",
                   mem_GetPoolName(pool) != nullptr ? mem_GetPoolName(pool) : "");

    const int32_t vramPool = memVram_GetCurrentPool();
    const char* recordedVram = mem_GetPoolName(m_vramPool);
    if (vramPool == m_vramPool)
        crLog_Info("[%s] VRAM used in %s: %zu\n", m_label, recordedVram != nullptr ? recordedVram : "",
                   mem_GetTotalCommit(vramPool) - m_vramUsedAtStart);
    else
        crLog_Info("[%s] VRAM pool changed from %s to %s\n", m_label, recordedVram != nullptr ? recordedVram : "",
                   mem_GetPoolName(vramPool) != nullptr ? mem_GetPoolName(vramPool) : "");
}

// ---------------------------------------------------------------------------
// memPoolSTLAllocator

void memPoolSTLAllocator_ReportFailure(int32_t pool, size_t bytes)
{
    crLog_Fatal("memPoolSTLAllocator failed allocating %zu bytes from pool %d\n", bytes, pool);
}
