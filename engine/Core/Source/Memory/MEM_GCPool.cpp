/*
 * Implements bump allocation, reference counting and sliding compaction, plus the handle that owns
 * one count. Allocate writes a header at m_write, records the id and moves the end marker; walks
 * over the buffer step from header to header until that marker. Three structures must agree:
 * m_entries holds data addresses, the index holds positions in m_entries, and the recent table
 * holds pointers into it. Code that moves entries must therefore refresh the other two. Handles
 * turn copying and clearing into AddRefById and ReleaseById, and Compact later closes the gaps.
 */
#include "Memory/MEM_GCPool.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "Tracing/CR_Log.h"

namespace
{
// Sits where a header would keep its reference count. The two cannot be confused, because Release
// refuses to take a count below 0.
constexpr int16_t kEndMarker = -1;
constexpr size_t kMinimumIndexSlots = 16;
std::atomic<memGCPoolDestroyHook> s_destroyHook{nullptr};
} // namespace

memGCPoolDestroyHook memGarbageCollectedPool::SetDestroyHook(memGCPoolDestroyHook hook)
{
    return s_destroyHook.exchange(hook);
}

memGarbageCollectedPool::memGarbageCollectedPool(void* buffer, uint32_t capacity, uint32_t entryReserve)
    : m_buffer(static_cast<char*>(buffer)), m_capacity(capacity), m_write(nullptr), m_entries(),
      m_index(m_entries.get_allocator()), m_indexShift(32), m_nextId(0), m_destroying(false),
      m_mayHaveDead(false)
{
    // Done before the buffer is checked: FindEntry masks with the slot count minus 1 and needs an
    // empty slot to stop at, even in a pool that failed to set up.
    RebuildIndex(kMinimumIndexSlots);
    // Keep headers 8-byte aligned whatever the caller's buffer.
    const uintptr_t address = reinterpret_cast<uintptr_t>(m_buffer);
    // An address ending in 5 skips 3 bytes; an aligned one skips 0 thanks to the outer mask.
    const uintptr_t skip = (8 - (address & 7u)) & 7u;
    // On failure m_write stays null, which Allocate, Compact, ReportLeaks and the destructor test
    // before touching the buffer.
    if (m_buffer == nullptr || capacity < skip + kEndMarkerSize)
    {
        crLog_Fatal("memGarbageCollectedPool - a buffer of %u bytes at %p cannot hold a pool", capacity, buffer);
        m_capacity = 0;
        return;
    }
    m_buffer += skip;
    m_capacity -= static_cast<uint32_t>(skip);
    m_write = m_buffer;
    WriteEndMarker(m_write);
    m_entries.reserve(entryReserve);
    RebuildIndex(size_t(entryReserve) * 2);
}

void memGarbageCollectedPool::RebuildIndex(size_t minimumSlots)
{
    // The slot count must be a power of two for masking, and at least twice the entries so that
    // probing meets an empty slot. With 20 entries it goes 16, 32, 64, giving 6 bits and a shift
    // of 26.
    size_t slots = kMinimumIndexSlots;
    uint32_t bits = 4;
    while (slots < minimumSlots || slots < m_entries.size() * 2)
    {
        slots *= 2;
        ++bits;
    }
    m_indexShift = 32 - bits;
    m_index.assign(slots, IndexSlot{-1, 0});
    for (size_t i = 0; i < m_entries.size(); ++i)
        InsertIndex(m_entries[i].id, int32_t(i));
}

// Does not look for the id first, so inserting one twice would leave two slots for it. The caller
// must also have left an empty slot.
void memGarbageCollectedPool::InsertIndex(int32_t id, int32_t position)
{
    const uint32_t mask = uint32_t(m_index.size() - 1);
    uint32_t slot = IndexSlotOf(id);
    while (m_index[slot].id != -1)
        slot = (slot + 1) & mask;
    m_index[slot] = IndexSlot{id, position};
}

memGarbageCollectedPool::~memGarbageCollectedPool()
{
    if (m_write != nullptr && m_write != m_buffer)
    {
        // Blocks without a count go first, so whatever remains is still referenced and counts as
        // leaked.
        Compact();
        if (m_write != m_buffer)
        {
            crLog_Warning("Destroying leaked memory in memGarbageCollectedPool.");
            // A leaked block's destructor may release other blocks. With this set, Release lowers
            // their counts but leaves their destructors to this walk, so they do not run twice.
            m_destroying = true;
            for (char* p = m_buffer; !IsEndMarker(p);)
            {
                BlockHeader* header = reinterpret_cast<BlockHeader*>(p);
                if (header->destructor)
                    header->destructor(p + kHeaderSize);
                p += Stride(header->size);
            }
        }
    }
    if (const memGCPoolDestroyHook hook = s_destroyHook.load())
        hook(this);
}

void memGarbageCollectedPool::WriteEndMarker(char* at)
{
    std::memcpy(at, &kEndMarker, sizeof(kEndMarker));
}

bool memGarbageCollectedPool::IsEndMarker(const char* at) const
{
    int16_t value;
    std::memcpy(&value, at, sizeof(value));
    return value == kEndMarker;
}

int32_t memGarbageCollectedPool::Allocate(uint32_t size, bool referenced, memGCDestructor destructor)
{
    if (m_write == nullptr || size > uint32_t(kMaxBlockSize))
        return -1;
    const uint32_t stride = Stride(static_cast<int16_t>(size));
    const uint32_t used = GetUsedBytes();
    // The sum is 64-bit so it cannot wrap, and the end marker needs its own room. A 20-byte block
    // has a stride of 16 + 24 = 40, so an empty pool must have a capacity of at least 42.
    if (uint64_t(used) + stride + kEndMarkerSize > m_capacity)
        return -1;
    if (m_nextId < 0)
        return -1; // every id has been used

    BlockHeader* header = reinterpret_cast<BlockHeader*>(m_write);
    header->referenceCount = referenced ? 1 : 0;
    // A block made without a reference can be reclaimed at once, so Compact must not take its
    // early return.
    if (!referenced)
        m_mayHaveDead = true;
    header->size = static_cast<int16_t>(size);
    header->unused = 0;
    header->destructor = destructor;
    void* data = m_write + kHeaderSize;
    const int32_t id = m_nextId;
    // At full capacity push_back moves the entries to new storage, which would leave the recent
    // table pointing at the old one.
    if (m_entries.size() == m_entries.capacity())
        ForgetRecentEntries();
    m_entries.push_back(Entry{id, data});
    // The new entry is already in m_entries, so a rebuild indexes it too; it must not be inserted
    // again. With 16 slots the ninth entry triggers growth to 32.
    if (m_entries.size() * 2 > m_index.size())
        RebuildIndex(m_index.size() * 2);
    else
        InsertIndex(id, int32_t(m_entries.size() - 1));
    ++m_nextId;
    m_write += stride;
    WriteEndMarker(m_write);
    return id;
}

int32_t memGarbageCollectedPool::GetRefCountById(int32_t id) const
{
    const Entry* entry = FindEntry(id);
    return entry ? HeaderOf(entry->data)->referenceCount : -1;
}

void memGarbageCollectedPool::AddRefById(int32_t id)
{
    if (!AddRefIfLive(id))
        crLog_Error("memGarbageCollectedPool::AddRefById - unknown id %d\n", id);
}

void memGarbageCollectedPool::ReportTooManyReferences(int32_t id)
{
    crLog_Fatal("memGarbageCollectedPool::AddRefById - block %d has too many references\n", id);
}

void memGarbageCollectedPool::ReleaseById(int32_t id)
{
    Entry* entry = FindEntry(id);
    if (entry == nullptr)
    {
        crLog_Error("memGarbageCollectedPool::ReleaseById - unknown id %d\n", id);
        return;
    }
    Release(*entry);
}

// At zero the block keeps its id and space until Compact, so Lookup still finds it while
// LookupCounted does not. The entry is not touched after the destructor call, since a destructor
// that allocates may move m_entries.
void memGarbageCollectedPool::Release(Entry& entry)
{
    BlockHeader* header = HeaderOf(entry.data);
    if (header->referenceCount <= 0)
    {
        crLog_Error("memGarbageCollectedPool::ReleaseById - block %d has no reference to release\n", entry.id);
        return;
    }
    if (--header->referenceCount != 0)
        return;
    m_mayHaveDead = true;
    if (header->destructor != nullptr && !m_destroying)
        header->destructor(entry.data);
}

// Slides the counted blocks down over the gaps, keeping their order. Data addresses obtained
// earlier may be stale afterwards; ids of the kept blocks stay valid. Destructors are not run
// here.
void memGarbageCollectedPool::Compact()
{
    if (m_write == nullptr || !m_mayHaveDead)
        return;
    m_mayHaveDead = false;
    char* destination = m_buffer;
    size_t cursor = 0;
    // Entries are appended in block order and compaction keeps it, so the entry at the cursor
    // normally matches. The full search is the fallback and sets the cursor again.
    auto entryFor = [&](void* data) -> Entry* {
        if (cursor < m_entries.size() && m_entries[cursor].data == data)
            return &m_entries[cursor];
        for (size_t i = 0; i < m_entries.size(); ++i)
        {
            if (m_entries[i].data == data)
            {
                cursor = i;
                return &m_entries[i];
            }
        }
        return nullptr;
    };

    for (char* p = m_buffer; !IsEndMarker(p);)
    {
        BlockHeader* header = reinterpret_cast<BlockHeader*>(p);
        // Read before the move, because memmove may overwrite this header when the ranges overlap.
        // If a dead block of stride 40 precedes a live one of stride 24, the live one moves from
        // offset 40 to 0 and the end marker lands at 24.
        const uint32_t stride = Stride(header->size);
        Entry* entry = entryFor(p + kHeaderSize);
        if (header->referenceCount != 0)
        {
            if (p != destination)
            {
                std::memmove(destination, p, stride);
                if (entry)
                    entry->data = destination + kHeaderSize;
            }
            destination += stride;
        }
        else if (entry)
        {
            entry->data = nullptr;
        }
        // Dead entries stay in place until the walk is over, so the cursor passes them as well.
        if (entry)
            ++cursor;
        p += stride;
    }
    const auto removed =
        std::remove_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.data == nullptr; });
    // With nothing removed, the positions and entry pointers still hold, as only the data
    // addresses inside the entries changed. Otherwise both lookups are reset: 20 entries in 256
    // slots shrink the index to 64.
    if (removed != m_entries.end())
    {
        ForgetRecentEntries();
        m_entries.erase(removed, m_entries.end());
        // The positions moved: the index is made again, smaller when most blocks went.
        RebuildIndex(m_index.size() > kMinimumIndexSlots * 4 && m_entries.size() * 8 < m_index.size()
                         ? m_index.size() / 4
                         : m_index.size());
    }
    m_write = destination;
    WriteEndMarker(m_write);
}

// Counts the blocks still in the buffer, including dead ones not yet compacted, grouped by
// destructor address. Bytes are data sizes without headers or rounding.
void memGarbageCollectedPool::ReportLeaks() const
{
    struct Totals
    {
        int count = 0;
        int bytes = 0;
    };
    std::map<uintptr_t, Totals> byDestructor;
    if (m_write != nullptr)
    {
        for (const char* p = m_buffer; !IsEndMarker(p);)
        {
            const BlockHeader* header = reinterpret_cast<const BlockHeader*>(p);
            Totals& totals = byDestructor[reinterpret_cast<uintptr_t>(header->destructor)];
            ++totals.count;
            totals.bytes += header->size;
            p += Stride(header->size);
        }
    }
    for (const auto& [destructor, totals] : byDestructor)
    {
        crLog_Info("%d objects with destructor %p for a total size of %d.\n", totals.count,
                   reinterpret_cast<void*>(destructor), totals.bytes);
    }
}

// ---------------------------------------------------------------------------

void memGCHandle::Init(memGarbageCollectedPool* pool, int32_t id)
{
    // Safe even when the old and new ids are the same block: the caller's reference is counted
    // separately, so this release cannot take the count to zero.
    Clear();
    m_pool = pool;
    m_id = pool ? id : -1;
}

void memGCHandle::Clear()
{
    if (m_id != -1 && m_pool != nullptr)
        m_pool->ReleaseById(m_id);
    m_pool = nullptr;
    m_id = -1;
}

// Overwrites the members without releasing, so it must be used on a handle that holds no
// reference.
void memGCHandle::CopyConstruct(const memGCHandle& other)
{
    m_pool = other.m_pool;
    m_id = other.m_id;
    if (m_id != -1 && m_pool != nullptr)
        m_pool->AddRefById(m_id);
}

void memGCHandle::Assign(const memGCHandle& other)
{
    if (&other == this)
        return;
    // Add the new reference first: both handles may name the same block.
    if (other.m_id != -1 && other.m_pool != nullptr)
        other.m_pool->AddRefById(other.m_id);
    if (m_id != -1 && m_pool != nullptr)
        m_pool->ReleaseById(m_id);
    m_pool = other.m_pool;
    m_id = other.m_id;
}

// The address holds until the next Compact, so fetch it again afterwards.
void* memGCHandle::Get() const
{
    if (m_id == -1 || m_pool == nullptr)
        return nullptr;
    return m_pool->Lookup(m_id);
}

void memGCHandle::AddRef()
{
    if (m_id != -1 && m_pool != nullptr)
        m_pool->AddRefById(m_id);
}

// The handle keeps its id, so Clear will still release once more; an extra Release here needs a
// matching AddRef.
void memGCHandle::Release()
{
    if (m_id != -1 && m_pool != nullptr)
        m_pool->ReleaseById(m_id);
}

uint16_t memGCHandle::GetRefCount() const
{
    if (m_id == -1 || m_pool == nullptr)
        return 0xFFFF;
    const int32_t count = m_pool->GetRefCountById(m_id);
    // Counts stop at 32767, so 0xFFFF cannot be a real count.
    return count < 0 ? uint16_t(0xFFFF) : static_cast<uint16_t>(count);
}
