#pragma once
// Memory pool objects: handles on slots of the pool table that allocate from
// their slot, make it current on the calling thread and carve sub pools out of
// it. memExternalSubPool keeps its bookkeeping outside the memory it manages,
// memDoubleEndedPool allocates stack-wise from both ends, memPool_Tracked
// records every live allocation for leak reports.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "Memory/MEM_PoolSTLAllocator.h"
#include "Memory/MEM_PoolTable.h"

struct memPool_DefaultTag
{
};

class memPool
{
public:
    // An allocator-space pool over [base, base + size); parent -1 makes it its own fallback.
    memPool(const char* name, void* base, size_t size, int32_t parent);
    // A block-allocator pool.
    memPool(const char* name, void* base, size_t size, int32_t parent, memBlockAllocator* allocator);
    // A callbacks pool with this object as user pointer and 0 as user value.
    memPool(const char* name, void* base, size_t size, int32_t parent, memPoolAllocateCallback allocate,
            memPoolFreeCallback free, memPoolCommitCallback commit);
    virtual size_t GetTotalCommit() const;
    virtual ~memPool();

    memPool(const memPool&) = delete;
    memPool& operator=(const memPool&) = delete;

    void* Allocate(size_t size);
    void* AllocateAligned(size_t size, size_t alignment);
    void Free(void* address);
    void Push();
    void Pop();

    int32_t GetIndex() const { return m_index; }
    void* GetBase() const { return m_base; }
    size_t GetSize() const { return m_size; }
    void SetLocked(bool locked);
    bool IsLocked() const;
    size_t GetFragmentation() const;
    void LogUsage() const;

    void SetSubPoolStorage(memPool** slots, int32_t capacity);
    int32_t GetSubPoolCount() const { return m_subPoolCount; }
    int32_t GetSubPoolCapacity() const { return m_subPoolCapacity; }
    memPool* GetSubPool(int32_t slot) const;
    // Takes a sub pool out of this pool's slots and deletes it; its memory goes
    // back to this pool (for an external sub pool, its separate memory block too).
    void DestroySubPool(memPool* subPool);

    // A sub pool of class T inside this pool: the T object, then its memory,
    // then its sub-pool slots, in one block of this pool. Null on failure.
    template <class T>
    T* CreateSubPool(const char* name, size_t size, int32_t slots, size_t alignment);
    // A sub pool of class T whose object and slots come from the current pool
    // and whose memory comes from this pool. Null on failure.
    template <class T>
    T* CreateExternalSubPool(const char* name, size_t size, int32_t slots, size_t alignment);

protected:
    // No pool-table slot (for subclasses that make their slot themselves).
    explicit memPool(memPool_DefaultTag);

    // Shared parts of the sub-pool creators.
    bool CheckSubPoolCapacity(const char* function, const char* name) const;
    void AppendSubPool(memPool* subPool);

    void* m_base;
    size_t m_size;
    memPool** m_subPools;
    int32_t m_subPoolCapacity;
    int32_t m_subPoolCount;
    int32_t m_index;
    bool m_separateMemory;  // an external sub pool: its memory is a block of its owner, apart from the object
};

// ---------------------------------------------------------------------------
// An external block heap (granularity 1024 bytes) over memory that the pool never writes into.
class memExternalSubPool : public memPool
{
public:
    memExternalSubPool(const char* name, void* memory, size_t size, int32_t parent);
    ~memExternalSubPool() override;
};

// ---------------------------------------------------------------------------
// Stack-wise allocation from both ends of the pool's memory, at most N
// allocations per end. The owner chooses the end before it allocates.
template <int32_t N>
class memDoubleEndedPool : public memPool
{
public:
    static constexpr int32_t kBottom = 0;
    static constexpr int32_t kTop = 1;

    memDoubleEndedPool(const char* name, void* base, size_t size, int32_t parent);

    void SetAllocationEnd(int32_t end) { m_allocationEnd = end; }
    int32_t GetAllocationEnd() const { return m_allocationEnd; }
    size_t GetBottomOffset() const { return m_bottomOffset; }
    size_t GetTopOffset() const { return m_topOffset; }
    int32_t GetBottomCount() const { return m_bottomCount; }
    int32_t GetTopCount() const { return m_topCount; }

    static void* Allocate(size_t size, size_t alignment, void* user, uint32_t userValue);
    static void Free(void* address, void* user, uint32_t userValue);
    static size_t GetTotalCommit(void* user, uint32_t userValue);
    using memPool::Allocate;
    using memPool::Free;
    using memPool::GetTotalCommit;

    int32_t m_allocationEnd;  // 0 bottom, 1 top

private:
    size_t m_bottomOffset;
    size_t m_topOffset;
    int32_t m_bottomCount;
    int32_t m_topCount;
    void* m_bottomAddresses[N];
    void* m_topAddresses[N];
    size_t m_bottomPreviousOffsets[N];
    size_t m_topPreviousOffsets[N];
};

typedef memDoubleEndedPool<34> memDoubleEndedPool34;

// Reports a free out of order in a double-ended pool (fatal, an error while shutting down).
void memDoubleEndedPool_ReportOutOfOrder(const void* address);

// ---------------------------------------------------------------------------
// A pool of class T that records every live allocation once StartTracking ran.
struct memPoolTrackingRecord
{
    int32_t id;
    void* address;
    size_t size;
};

// The pool that tracking records live in: the root debug pool when it exists, else the current pool.
int32_t memPool_Tracked_GetRecordPool();
void memPool_Tracked_ReportBreak(int32_t id);
void memPool_Tracked_ReportLeakHeader();
void memPool_Tracked_ReportLeak(const memPoolTrackingRecord& record);

template <class T>
class memPool_Tracked : public T
{
public:
    template <class... Arguments>
    explicit memPool_Tracked(Arguments&&... arguments)
        : T(std::forward<Arguments>(arguments)...),
          m_records(memPoolSTLAllocator<memPoolTrackingRecord>(memPool_Tracked_GetRecordPool())),
          m_allocationCounter(0),
          m_breakId(-1)
    {
    }
    ~memPool_Tracked() override
    {
        mem_SetPoolHooks(this->m_index, nullptr, nullptr, nullptr, 0);
        std::vector<memPoolTrackingRecord, memPoolSTLAllocator<memPoolTrackingRecord>>(m_records.get_allocator())
            .swap(m_records);
    }

    // Installs the hooks and reserves room for capacity records; the record
    // list never grows after this (the hooks run inside the global memory lock).
    void StartTracking(size_t capacity)
    {
        mem_SetPoolHooks(this->m_index, OnAllocate, OnFree, this, 0);
        m_records.reserve(capacity);
    }
    void ReportLeaks() const
    {
        if (m_records.empty())
            return;
        memPool_Tracked_ReportLeakHeader();
        for (const memPoolTrackingRecord& record : m_records)
            memPool_Tracked_ReportLeak(record);
    }

    void SetBreakId(int32_t id) { m_breakId = id; }
    int32_t GetBreakId() const { return m_breakId; }
    int32_t GetAllocationCounter() const { return m_allocationCounter; }
    size_t GetRecordCount() const { return m_records.size(); }
    const memPoolTrackingRecord& GetRecord(size_t i) const { return m_records[i]; }

    static void OnAllocate(void* address, size_t size, void* pool, uint32_t)
    {
        memPool_Tracked* self = static_cast<memPool_Tracked*>(pool);
        if (self->m_records.capacity() == 0 || self->m_records.size() >= self->m_records.capacity())
            return;
        if (self->m_allocationCounter == self->m_breakId)
            memPool_Tracked_ReportBreak(self->m_breakId);
        self->m_records.push_back(memPoolTrackingRecord{self->m_allocationCounter, address, size});
        ++self->m_allocationCounter;
    }
    static void OnFree(void* address, void* pool, uint32_t)
    {
        // From the newest record: most blocks freed are the frame's recent ones, and an address
        // recorded twice (a free missed while the hooks were off) is live as its newest record.
        memPool_Tracked* self = static_cast<memPool_Tracked*>(pool);
        for (size_t i = self->m_records.size(); i-- > 0;)
        {
            if (self->m_records[i].address == address)
            {
                if (self->m_records[i].id == self->m_breakId)
                    memPool_Tracked_ReportBreak(self->m_breakId);
                self->m_records.erase(self->m_records.begin() + std::ptrdiff_t(i));
                return;
            }
        }
    }

private:
    std::vector<memPoolTrackingRecord, memPoolSTLAllocator<memPoolTrackingRecord>> m_records;
    int32_t m_allocationCounter;
    int32_t m_breakId;
};

// ---------------------------------------------------------------------------
// Measures what a stretch of code allocated in the current pool and VRAM pool.
class memScopeUsageReport
{
public:
    explicit memScopeUsageReport(const char* label);
    void Report() const;

private:
    char m_label[128];
    int32_t m_pool;
    int32_t m_vramPool;
    size_t m_poolUsedAtStart;
    size_t m_vramUsedAtStart;
};

// ---------------------------------------------------------------------------
// Template definitions.

void memPool_ReportSubPoolAllocationFailure(const char* function, const char* name);
size_t memPool_SubPoolHeaderSize(size_t objectSize, size_t alignment);

template <class T>
T* memPool::CreateSubPool(const char* name, size_t size, int32_t slots, size_t alignment)
{
    if (!CheckSubPoolCapacity("memPool::CreateSubPool", name))
        return nullptr;
    const int32_t parent = mem_GetPoolParent(m_index);
    const size_t header = memPool_SubPoolHeaderSize(sizeof(T), alignment);
    const size_t slotOffset = header + ((size + alignof(memPool*) - 1) & ~(alignof(memPool*) - 1));
    const size_t slotCount = slots > 0 ? size_t(slots) : 0;
    const size_t total = slotOffset + slotCount * sizeof(memPool*);
    char* block = static_cast<char*>(mem_AllocateFromPool(m_index, total, alignment));
    if (block == nullptr)
    {
        memPool_ReportSubPoolAllocationFailure("memPool::CreateSubPool", name);
        return nullptr;
    }
    T* subPool = ::new (block) T(name, block + header, size, parent);
    subPool->SetSubPoolStorage(slotCount ? reinterpret_cast<memPool**>(block + slotOffset) : nullptr, int32_t(slotCount));
    AppendSubPool(subPool);
    return subPool;
}

template <class T>
T* memPool::CreateExternalSubPool(const char* name, size_t size, int32_t slots, size_t alignment)
{
    if (!CheckSubPoolCapacity("memPool::CreateExternalSubPool", name))
        return nullptr;
    const int32_t parent = mem_GetPoolParent(m_index);
    const size_t header = (sizeof(T) + alignof(memPool*) - 1) & ~(alignof(memPool*) - 1);
    const size_t slotCount = slots > 0 ? size_t(slots) : 0;
    char* object = static_cast<char*>(mem_Allocate(header + slotCount * sizeof(memPool*)));
    void* memory = mem_AllocateFromPool(m_index, size, alignment);
    if (object == nullptr || memory == nullptr)
    {
        mem_Free(object);
        mem_Free(memory);
        memPool_ReportSubPoolAllocationFailure("memPool::CreateExternalSubPool", name);
        return nullptr;
    }
    T* subPool = ::new (object) T(name, memory, size, parent);
    subPool->SetSubPoolStorage(slotCount ? reinterpret_cast<memPool**>(object + header) : nullptr, int32_t(slotCount));
    subPool->m_separateMemory = true;
    AppendSubPool(subPool);
    return subPool;
}

template <int32_t N>
memDoubleEndedPool<N>::memDoubleEndedPool(const char* name, void* base, size_t size, int32_t parent)
    : memPool(name, base, size, parent, &memDoubleEndedPool::Allocate, &memDoubleEndedPool::Free,
              &memDoubleEndedPool::GetTotalCommit),
      m_allocationEnd(kBottom),
      m_bottomOffset(0),
      m_topOffset(size),
      m_bottomCount(0),
      m_topCount(0),
      m_bottomAddresses(),
      m_topAddresses(),
      m_bottomPreviousOffsets(),
      m_topPreviousOffsets()
{
}

template <int32_t N>
void* memDoubleEndedPool<N>::Allocate(size_t size, size_t alignment, void* user, uint32_t)
{
    memDoubleEndedPool* self = static_cast<memDoubleEndedPool*>(user);
    char* const base = static_cast<char*>(self->m_base);
    if (self->m_allocationEnd == kBottom)
    {
        size_t start = self->m_bottomOffset;
        if (alignment != 0)
            start = (start + alignment - 1) & ~(alignment - 1);
        if (start > self->m_topOffset || size > self->m_topOffset - start || self->m_bottomCount >= N)
            return nullptr;
        self->m_bottomPreviousOffsets[self->m_bottomCount] = self->m_bottomOffset;
        self->m_bottomOffset = start + size;
        self->m_bottomAddresses[self->m_bottomCount] = base + start;
        ++self->m_bottomCount;
        return base + start;
    }

    const size_t top = self->m_topOffset;
    if (top < size)
        return nullptr;
    size_t start;
    if (alignment != 0)
    {
        if (top < alignment || (top & ~(alignment - 1)) < size)
            return nullptr;
        start = (top - size) & ~(alignment - 1);
    }
    else
    {
        start = top - size;
    }
    if (start < self->m_bottomOffset || self->m_topCount >= N)
        return nullptr;
    self->m_topPreviousOffsets[self->m_topCount] = top;
    self->m_topOffset = start;
    self->m_topAddresses[self->m_topCount] = base + start;
    ++self->m_topCount;
    return base + start;
}

template <int32_t N>
void memDoubleEndedPool<N>::Free(void* address, void* user, uint32_t)
{
    memDoubleEndedPool* self = static_cast<memDoubleEndedPool*>(user);
    if (self->m_bottomCount != 0 && self->m_bottomAddresses[self->m_bottomCount - 1] == address)
    {
        --self->m_bottomCount;
        self->m_bottomOffset = self->m_bottomPreviousOffsets[self->m_bottomCount];
        return;
    }
    if (self->m_topCount != 0 && self->m_topAddresses[self->m_topCount - 1] == address)
    {
        --self->m_topCount;
        self->m_topOffset = self->m_topPreviousOffsets[self->m_topCount];
        return;
    }
    const char* const base = static_cast<const char*>(self->m_base);
    const char* const at = static_cast<const char*>(address);
    if (at >= base && at <= base + self->m_size)
        memDoubleEndedPool_ReportOutOfOrder(address);
}

template <int32_t N>
size_t memDoubleEndedPool<N>::GetTotalCommit(void* user, uint32_t)
{
    const memDoubleEndedPool* self = static_cast<const memDoubleEndedPool*>(user);
    return self->m_bottomOffset + self->m_size - self->m_topOffset;
}
