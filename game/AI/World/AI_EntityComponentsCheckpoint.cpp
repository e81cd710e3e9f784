// The checkpoint form of the component tables' bookkeeping: one routine sizes, writes and
// reads it. Reading stages every table's form and applies it only when all of them fit.

#include <cstring>
#include <vector>

#include "AI/World/AI_EntityComponents.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

namespace
{
// A byte array as the jobs read it: 32-bit length, the bytes, zero padding to 4.
void SaveBytes(utlSerializer& s, dfRunList* list)
{
    // The length goes out unpadded; padding is derived from it again on both sides, so LoadBytes
    // must use the same rounding.
    s.Serialise(&list->length, 4);
    // Rounds up to the next multiple of 4: length 5 gives (5 + 3) & ~3 = 8, length 8 stays 8. The
    // list's storage must reach that far, since the padding is read from it too.
    uint32_t padded = (list->length + 3) & ~3u;
    if (padded != 0)
        s.Serialise(list->Bytes(), padded);
}

bool LoadU32(utlSerializer& s, uint32_t& value)
{
    // A short stream is refused before the read, so value keeps what the caller put in it.
    if (s.GetRemaining() < 4)
        return false;
    s.Serialise(&value, 4);
    return true;
}

bool LoadBytes(utlSerializer& s, uint32_t expected, std::vector<uint8_t>& bytes)
{
    uint32_t length = 0;
    // The length must equal what the table expects before it sizes anything, so a damaged image
    // cannot force a large allocation.
    if (!LoadU32(s, length) || length != expected)
        return false;
    uint32_t padded = (length + 3) & ~3u;
    if (s.GetRemaining() < padded)
        return false;
    // The vector keeps the padding: 5 expected bytes give a size of 8, and Apply later copies all
    // 8.
    bytes.resize(padded);
    if (padded != 0)
        s.Serialise(bytes.data(), padded);
    return true;
}

bool LoadWords(utlSerializer& s, uint32_t count, std::vector<int32_t>& words)
{
    // The product is formed in 64 bits. In 32 bits a count of 0x40000000 would wrap to 0 and pass
    // the check.
    if (s.GetRemaining() < uint64_t(count) * 4)
        return false;
    words.resize(count);
    if (count != 0)
        s.Serialise(words.data(), count * 4);
    return true;
}
} // namespace

// Staging area for one table. Load fills it and Apply copies it over, so a rejected checkpoint
// leaves the live table as it was.
struct aiEntityComponentsImage
{
    std::vector<uint8_t> active;
    std::vector<int32_t> freeList;
    std::vector<int32_t> status;
    // Indexed by component; an entry stays empty when the table's block has no such array.
    std::vector<uint8_t> counts[aiEntityComponentType_Count];
    std::vector<uint16_t> remap[aiEntityComponentType_Count];
};

// The table's bookkeeping, reached as a friend.
class aiEntityComponentsCheckpoint
{
public:
    // The order of the writes is the format. Nothing in the stream says which blocks own counts or
    // a remap, so Load must see a table with the same blocks to stay in step.
    static void Save(aiEntityComponents& t, utlSerializer& s)
    {
        SaveBytes(s, t.m_active);
        uint32_t capacity = uint32_t(t.m_capacity);
        s.Serialise(&capacity, 4);
        std::vector<int32_t>& freeList = t.m_allocator.GetFreeList();
        uint32_t freeCount = uint32_t(freeList.size());
        s.Serialise(&freeCount, 4);
        if (freeCount != 0)
            s.Serialise(freeList.data(), freeCount * 4);
        uint32_t statusCount = uint32_t(t.m_status.size());
        s.Serialise(&statusCount, 4);
        if (statusCount != 0)
            s.Serialise(t.m_status.data(), statusCount * 4);
        for (aiEntityComponentBlock& block : t.m_blocks)
        {
            if (block.counts != nullptr)
                SaveBytes(s, block.counts);
            if (block.remap != nullptr && t.m_capacity != 0)
                s.Serialise(block.remap, uint32_t(t.m_capacity) * 2);
        }
    }

    // Takes the table as const and fills only the image. It stops at the first mismatch, which
    // leaves the serializer partway through the data.
    static bool Load(const aiEntityComponents& t, utlSerializer& s, aiEntityComponentsImage& image)
    {
        const uint32_t capacity = uint32_t(t.m_capacity);
        uint32_t value = 0;
        if (!LoadBytes(s, capacity, image.active))
            return Reject(t, "slot active bytes");
        if (!LoadU32(s, value) || value != capacity)
            return Reject(t, "capacity");
        // The free list may be shorter than the capacity but not longer. The bound is tested
        // before LoadWords, so it also limits the allocation.
        if (!LoadU32(s, value) || value > capacity || !LoadWords(s, value, image.freeList))
            return Reject(t, "free slot count");
        // Each id must name a slot of this table: with capacity 64, ids 0 to 63 pass.
        for (int32_t id : image.freeList)
            if (id < 0 || uint32_t(id) >= capacity)
                return Reject(t, "free slot id");
        if (!LoadU32(s, value) || value != capacity || !LoadWords(s, value, image.status))
            return Reject(t, "status count");
        for (int32_t status : image.status)
            if (status < aiComponentStatus_Free || status > aiComponentStatus_Active)
                return Reject(t, "slot status");
        for (int32_t component = 0; component < aiEntityComponentType_Count; ++component)
        {
            const aiEntityComponentBlock& block = t.m_blocks[component];
            if (block.counts != nullptr && !LoadBytes(s, capacity, image.counts[component]))
                return Reject(t, "instance counts");
            // Mirrors the condition in Save, which writes no indices for a table without slots.
            if (block.remap == nullptr || capacity == 0)
                continue;
            if (s.GetRemaining() < capacity * 2)
                return Reject(t, "first instance indices");
            image.remap[component].resize(capacity);
            s.Serialise(image.remap[component].data(), capacity * 2);
            // The instances must lie back to back inside the store.
            const uint32_t storeCount = block.store != nullptr ? block.store->GetCount() : 0;
            // Running sum of the instances before each slot. Masked counts 2, 0, 3 require indices
            // 0, 2, 2 and end at 5, which the store must be able to hold.
            uint32_t expected = 0;
            for (uint32_t slot = 0; slot < capacity; ++slot)
            {
                if (image.remap[component][slot] != expected)
                    return Reject(t, "first instance indices");
                // Only the masked bits of the byte are the count; the others must not enter the
                // sum.
                expected += image.counts[component][slot] & aiComponentCountMask;
            }
            if (expected > storeCount)
                return Reject(t, "instance counts");
        }
        return true;
    }

    static void Apply(aiEntityComponents& t, aiEntityComponentsImage& image)
    {
        // An empty vector may hand out a null pointer, which memcpy must not get even for 0 bytes.
        if (!image.active.empty())
            std::memcpy(t.m_active->Bytes(), image.active.data(), image.active.size());
        // GetFreeList returns a reference, so this replaces the allocator's own list.
        t.m_allocator.GetFreeList() = image.freeList;
        t.m_status = image.status;
        for (int32_t component = 0; component < aiEntityComponentType_Count; ++component)
        {
            aiEntityComponentBlock& block = t.m_blocks[component];
            if (block.counts != nullptr && !image.counts[component].empty())
                std::memcpy(block.counts->Bytes(), image.counts[component].data(), image.counts[component].size());
            if (block.remap != nullptr && t.m_capacity != 0)
                std::memcpy(block.remap, image.remap[component].data(), size_t(t.m_capacity) * 2);
        }
    }

private:
    // Returns false so that Load can log and fail in one statement.
    static bool Reject(const aiEntityComponents& t, const char* what)
    {
        crLog_Error("aiEntityComponents - checkpoint %s do not match the %s table; checkpoint not loaded\n", what,
                    k_aiEntityTypeNames[t.m_type]);
        return false;
    }
};

bool aiEntityComponents::Serialise(utlSerializer& serializer)
{
    // A single table takes the same path as a group, so both share one format and the same
    // all-or-nothing loading.
    aiEntityComponents* table = this;
    return aiEntityComponents_SerialiseTables(&table, 1, serializer);
}

bool aiEntityComponents_SerialiseTables(aiEntityComponents* const* tables, int32_t count, utlSerializer& serializer)
{
    // Saving runs each table through Save twice: once into the real stream, once into a sizer
    // whose total serves only the log line.
    if (!serializer.IsLoading())
    {
        utlSerialSizer sizer;
        for (int32_t i = 0; i < count; ++i)
        {
            if (tables[i] == nullptr)
                continue;
            aiEntityComponentsCheckpoint::Save(*tables[i], serializer);
            aiEntityComponentsCheckpoint::Save(*tables[i], sizer);
        }
        crLog_Info("EntityComponentsDataSize size: %d\n", int32_t(sizer.GetSize()));
        return true;
    }
    // A negative count becomes 0 here; cast directly to size_t it would ask for an enormous
    // vector.
    std::vector<aiEntityComponentsImage> images(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
    {
        // A null entry takes no space in the stream, so the same entries must be null when saving
        // and when loading.
        if (tables[i] == nullptr)
            continue;
        // Returning here changes no table, because nothing is applied until every Load has
        // succeeded.
        if (!aiEntityComponentsCheckpoint::Load(*tables[i], serializer, images[size_t(i)]))
            return false;
    }
    for (int32_t i = 0; i < count; ++i)
        if (tables[i] != nullptr)
            aiEntityComponentsCheckpoint::Apply(*tables[i], images[size_t(i)]);
    return true;
}
