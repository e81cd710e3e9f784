#pragma once
// Garbage-collected pool: variable-sized, reference-counted blocks packed end
// to end in a caller's buffer and reached only through ids (memGCHandle),
// because Compact moves the live blocks. A block whose count falls to zero has
// its destructor run at once; its space is reclaimed by the next Compact,
// after which its id is unknown (Lookup answers null). An id is found through an
// open-addressed index of the live ids (one or two probes), not a search.
//
// Block layout (16-byte header, data rounded up to 8 bytes so every header
// and data address stays 8-byte aligned):
//   int16 reference count (-1 here marks the end of the blocks instead)
//   int16 data size in bytes (at most 32767)
//   4 bytes unused
//   destructor (function taking the data address, or null)
//   data
// The pool has no lock; its owner serialises access.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Memory/MEM_PoolSTLAllocator.h"

typedef void (*memGCDestructor)(void* data);
class memGarbageCollectedPool;
// Called as a pool is destroyed (after its blocks), so that a table that names pools forgets it.
typedef void (*memGCPoolDestroyHook)(memGarbageCollectedPool* pool);

class memGarbageCollectedPool
{
public:
    struct Entry
    {
        int32_t id;
        void* data;
    };

    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kEndMarkerSize = 2;
    static constexpr int32_t kMaxBlockSize = 32767;

    // The buffer belongs to the creator and must outlive the pool. The entry
    // storage comes from the pool current on the constructing thread.
    memGarbageCollectedPool(void* buffer, uint32_t capacity, uint32_t entryReserve);
    ~memGarbageCollectedPool();
    memGarbageCollectedPool(const memGarbageCollectedPool&) = delete;
    memGarbageCollectedPool& operator=(const memGarbageCollectedPool&) = delete;

    // New block of size bytes; its count starts at 1 when referenced, else 0.
    // Answers the id, or -1 when it does not fit (nothing changes).
    int32_t Allocate(uint32_t size, bool referenced, memGCDestructor destructor);
    // Data address of the block with that id; null for an unknown id
    // (including one whose block compaction removed).
    void* Lookup(int32_t id) const
    {
        const Entry* entry = FindEntry(id);
        return entry ? entry->data : nullptr;
    }
    void AddRefById(int32_t id);
    // Adds a reference when the id names a live block; false (and nothing logged) otherwise.
    bool AddRefIfLive(int32_t id)
    {
        Entry* entry = FindEntry(id);
        if (entry == nullptr)
            return false;
        BlockHeader* header = HeaderOf(entry->data);
        if (header->referenceCount == INT16_MAX)
            ReportTooManyReferences(id);
        else
            ++header->referenceCount;
        return true;
    }
    void ReleaseById(int32_t id);
    // The data of a live block with a count above 0, else null (no report).
    void* LookupCounted(int32_t id) const
    {
        const Entry* entry = FindEntry(id);
        return entry != nullptr && HeaderOf(entry->data)->referenceCount > 0 ? entry->data : nullptr;
    }
    // Releases one reference of a known id; an unknown id is left silently.
    void ReleaseIfKnown(int32_t id)
    {
        if (Entry* entry = FindEntry(id))
        {
            // A count that stays above 0 needs neither the report nor the destructor.
            BlockHeader* header = HeaderOf(entry->data);
            if (header->referenceCount > 1)
                --header->referenceCount;
            else
                Release(*entry);
        }
    }
    // Reference count of a block, -1 for an unknown id.
    int32_t GetRefCountById(int32_t id) const;
    void Compact();
    void ReportLeaks() const;
    // The one hook every pool's destruction calls (null: none); answers the one before.
    static memGCPoolDestroyHook SetDestroyHook(memGCPoolDestroyHook hook);

    // Bytes used by blocks (headers included), from the buffer's start to the end marker.
    uint32_t GetUsedBytes() const { return static_cast<uint32_t>(m_write - m_buffer); }
    uint32_t GetCapacity() const { return m_capacity; }
    size_t GetEntryCount() const { return m_entries.size(); }
    int32_t GetPool() const { return m_entries.get_allocator().GetPool(); }

private:
    struct BlockHeader
    {
        int16_t referenceCount;
        int16_t size;
        uint32_t unused;
        memGCDestructor destructor;
    };
    static_assert(sizeof(BlockHeader) == kHeaderSize, "block header");

    static BlockHeader* HeaderOf(void* data) { return reinterpret_cast<BlockHeader*>(static_cast<char*>(data) - kHeaderSize); }
    static uint32_t Stride(int16_t size) { return kHeaderSize + ((uint32_t(size) + 7u) & ~7u); }
    // An index slot: a live id and its position in m_entries (id -1: an empty slot).
    struct IndexSlot
    {
        int32_t id;
        int32_t position;
    };
    // The live entry of an id through the index (linear probing), or null. Inline: every count
    // taken or given back by a script value goes through it.
    // The ids found last are answered from a small table first (one compare).
    Entry* FindEntry(int32_t id)
    {
        RecentEntry& recent = m_recent[uint32_t(id) & (kRecentEntries - 1)];
        if (recent.id == id) [[likely]]
            return recent.entry->data != nullptr ? recent.entry : nullptr;
        if (id < 0)
            return nullptr;
        const uint32_t mask = uint32_t(m_index.size() - 1);
        for (uint32_t slot = IndexSlotOf(id);; slot = (slot + 1) & mask)
        {
            const IndexSlot& probe = m_index[slot];
            if (probe.id == id)
            {
                Entry& entry = m_entries[size_t(probe.position)];
                recent.id = id;
                recent.entry = &entry;
                return entry.data != nullptr ? &entry : nullptr;
            }
            if (probe.id == -1)
                return nullptr;
        }
    }
    const Entry* FindEntry(int32_t id) const { return const_cast<memGarbageCollectedPool*>(this)->FindEntry(id); }
    void Release(Entry& entry);
    static void ReportTooManyReferences(int32_t id);
    // Forgets the recent ids: the entries moved (an entry added may move them all).
    void ForgetRecentEntries()
    {
        for (RecentEntry& recent : m_recent)
            recent = RecentEntry{};
    }
    // Rebuilds the index of every entry at a size of at least twice the entries.
    void RebuildIndex(size_t minimumSlots);
    void InsertIndex(int32_t id, int32_t position);
    // Ids in a run take neighbouring slots (blocks made together are mostly visited together, so
    // their lookups share cache lines); each run of a table's size starts at a scattered offset, so
    // ids a table's size apart do not pile onto one slot.
    uint32_t IndexSlotOf(int32_t id) const
    {
        const uint32_t bits = 32 - m_indexShift;
        return (uint32_t(id) + (uint32_t(id) >> bits) * 0x9E3779B9u) & ((1u << bits) - 1);
    }
    void WriteEndMarker(char* at);
    bool IsEndMarker(const char* at) const;

    char* m_buffer;
    uint32_t m_capacity;
    char* m_write;
    std::vector<Entry, memPoolSTLAllocator<Entry>> m_entries;
    std::vector<IndexSlot, memPoolSTLAllocator<IndexSlot>> m_index;
    uint32_t m_indexShift;
    int32_t m_nextId;
    bool m_destroying;
    // Set once a block may have no count (made without one, or its last count given back): a
    // compaction with it clear has nothing to reclaim and returns at once.
    bool m_mayHaveDead;
    // An id and its entry; an empty one names no live block (its entry has no data).
    static inline Entry s_noEntry{-1, nullptr};
    struct RecentEntry
    {
        int32_t id = INT32_MIN;
        Entry* entry = &s_noEntry;
    };
    static constexpr uint32_t kRecentEntries = 8;
    RecentEntry m_recent[kRecentEntries];
};

// A counted reference to a block of a garbage-collected pool. Copying a handle
// adds a reference; destroying or overwriting one releases it.
class memGCHandle
{
public:
    memGCHandle() : m_pool(nullptr), m_id(-1) {}
    // Takes over one reference the caller holds (as Allocate with referenced
    // set gives): no reference is added.
    memGCHandle(memGarbageCollectedPool* pool, int32_t id) : m_pool(pool), m_id(id) {}
    memGCHandle(const memGCHandle& other) : m_pool(nullptr), m_id(-1) { CopyConstruct(other); }
    memGCHandle& operator=(const memGCHandle& other)
    {
        Assign(other);
        return *this;
    }
    ~memGCHandle() { Clear(); }

    // Adopts one reference to id (see the constructor); the old one is released.
    void Init(memGarbageCollectedPool* pool, int32_t id);
    void Clear();
    void CopyConstruct(const memGCHandle& other);
    void Assign(const memGCHandle& other);

    // The data address; null for the empty handle or a block that is gone.
    void* Get() const;
    void AddRef();
    void Release();
    void ReleaseRef() { Release(); }
    // The count, 0xFFFF for the empty handle (and for a block that is gone).
    uint16_t GetRefCount() const;

    memGarbageCollectedPool* GetPool() const { return m_pool; }
    int32_t GetId() const { return m_id; }
    bool IsEmpty() const { return m_id == -1; }

private:
    memGarbageCollectedPool* m_pool;
    int32_t m_id;
};
