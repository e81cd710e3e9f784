/*
 * Finds entries by 32-bit key in sorted tables and manages the one open WAD file in g_fiSystem.
 * fiOpenWad closes the previous WAD, reads and validates the index and builds a hash index over
 * it, which fiWad_FindEntry then uses. The hash index only speeds things up: when it is absent,
 * fiKeyIndex::Find falls back to a binary search, which is why the tables must be sorted by key.
 */
#include "FileIO/FI_Wad.h"

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_FileSystemInternal.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

static_assert(std::endian::native == std::endian::little, "file records are read in place");

// Starts in the middle and moves by a step that halves on each miss. It needs ascending keys at
// the start of each record and returns the record's index or -1.
int32_t fiSearchKey(const void* table, uint32_t count, size_t stride, uint32_t key)
{
    if (count == 0)
        return -1;
    const uint8_t* base = static_cast<const uint8_t*>(table);
    int64_t step = count / 2;
    int64_t probe = step;
    // Halving rounds down, so the steps alone may not reach the ends; the budget grants extra
    // moves of one. With 7 entries the probes for the last key are 3, 4, 5 and 6, the last two
    // paid from the budget. It also ends the search when the probe swings between two neighbours
    // of an absent key.
    int32_t budget = 1;
    for (;;)
    {
        if (probe < 0 || probe >= static_cast<int64_t>(count))
            return -1;
        uint32_t probed;
        std::memcpy(&probed, base + static_cast<size_t>(probe) * stride, sizeof(probed));
        if (probed == key)
            return static_cast<int32_t>(probe);
        if (step > 1)
        {
            step /= 2;
            ++budget;
        }
        else if (budget == 0)
            return -1;
        else
            --budget;
        probe += probed < key ? step : -step;
    }
}

namespace
{
// The home slot of a key: its multiplicative hash's top bits (keys packed into a narrow range
// still spread).
inline uint32_t fiKeyIndex_Home(uint32_t key, uint32_t shift)
{
    return (key * 0x9E3779B1u) >> shift;
}
} // namespace

// Fills an open-addressing table with linear probing. Small tables, tables that are too large and
// a failed allocation leave m_slots null, and Find then uses the binary search.
void fiKeyIndex::Build(const void* table, uint32_t count, size_t stride)
{
    if (count < 16)
    {
        Clear();
        return;
    }
    // Between a third and two thirds full. A table loaded again with as many slots keeps its
    // storage.
    const uint32_t bits = std::min<uint32_t>(static_cast<uint32_t>(std::bit_width(count + count / 2)), 28);
    // 21 entries give bit_width(31) = 5 and so 32 slots, about 66% full; 22 give bit_width(33) = 6
    // and 64 slots, about 34% full.
    const size_t size = size_t(1) << bits;
    if (static_cast<uint64_t>(count) * 3 > static_cast<uint64_t>(size) * 2)
    {
        Clear(); // too many entries for the largest index: the search serves
        return;
    }
    // The shift stands for the slot count, so an equal shift means the old array has the right
    // size.
    if (m_slots == nullptr || m_shift != 32 - bits)
    {
        Clear();
        m_slots = new (std::nothrow) uint64_t[size];
        if (m_slots == nullptr)
            return;
        m_shift = 32 - bits;
    }
    std::memset(m_slots, 0, size * sizeof(uint64_t));
    const uint8_t* base = static_cast<const uint8_t*>(table);
    const size_t mask = size - 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t key;
        std::memcpy(&key, base + static_cast<size_t>(i) * stride, sizeof(key));
        for (size_t slot = fiKeyIndex_Home(key, m_shift);; slot = (slot + 1) & mask)
        {
            if (m_slots[slot] == 0)
            {
                // The key sits in the low half and the entry index plus one in the high half. The
                // added one keeps entry 0 with key 0 from looking like an empty slot.
                m_slots[slot] = key | static_cast<uint64_t>(i + 1) << 32;
                break;
            }
            if (static_cast<uint32_t>(m_slots[slot]) == key)
                break; // a repeated key keeps its first entry
        }
    }
}

void fiKeyIndex::Clear()
{
    delete[] m_slots;
    m_slots = nullptr;
    // 32 goes with having no slots. Shifting a 32-bit key by it would be undefined, so the home
    // slot is computed only while m_slots is set.
    m_shift = 32;
}

int32_t fiKeyIndex::Find(const void* table, uint32_t count, size_t stride, uint32_t key) const
{
    if (m_slots == nullptr)
        return fiSearchKey(table, count, stride, key);
    const size_t mask = (size_t(1) << (32 - m_shift)) - 1;
    // The probe ends because Build leaves at least a third of the slots empty.
    for (size_t slot = fiKeyIndex_Home(key, m_shift);; slot = (slot + 1) & mask)
    {
        const uint64_t entry = m_slots[slot];
        if (entry == 0)
            return -1;
        if (static_cast<uint32_t>(entry) == key)
        {
            const uint32_t index = static_cast<uint32_t>(entry >> 32) - 1;
            // The caller's count may be smaller than at Build: a table load that fails midway
            // leaves the count at 0 and the old index in place, and this test turns its stale hits
            // into misses.
            return index < count ? static_cast<int32_t>(index) : -1;
        }
    }
}

bool fiWad_ValidateIndex(const fiWadEntry* entries, uint32_t count, uint64_t fileSize, char* error,
                         size_t errorSize)
{
    // Summed in 64 bits, so a large count from the file cannot wrap to a small index size.
    const uint64_t indexEnd = fiWadHeaderSize + static_cast<uint64_t>(count) * sizeof(fiWadEntry);
    if (indexEnd > fileSize)
    {
        crCStr_Format(error, errorSize, "%u entries need %llu bytes of index, the file has %llu", count,
                      static_cast<unsigned long long>(indexEnd), static_cast<unsigned long long>(fileSize));
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const fiWadEntry& e = entries[i];
        if (i > 0 && e.m_key <= entries[i - 1].m_key)
        {
            crCStr_Format(error, errorSize, "entry %u (key 0x%08x) is not above the key before it (0x%08x)", i,
                          e.m_key, entries[i - 1].m_key);
            return false;
        }
        if (e.m_wadSlot != 0)
        {
            crCStr_Format(error, errorSize, "entry %u names WAD slot %u", i, e.m_wadSlot);
            return false;
        }
        const uint64_t start = static_cast<uint64_t>(e.m_offset) * fiWadAlignment;
        // An entry with data must start behind the index, while an empty one may start anywhere up
        // to the end of the file. Neither may end beyond it.
        if ((e.m_size > 0 && start < indexEnd) || start + e.m_size > fileSize)
        {
            crCStr_Format(error, errorSize, "entry %u (bytes %llu..%llu) lies outside the data of a %llu-byte file", i,
                          static_cast<unsigned long long>(start),
                          static_cast<unsigned long long>(start + e.m_size),
                          static_cast<unsigned long long>(fileSize));
            return false;
        }
    }
    return true;
}

// Returns the size of the header and index in bytes, or 0 on failure. The previous WAD is closed
// first, so a failed open leaves none open.
size_t fiOpenWad(const char* name, bool chunked)
{
    fiSystemState& s = g_fiSystem;
    fiCloseWad();

    char path[fiMaxPath];
    if (crCStr_Format(path, sizeof(path), chunked ? "%s.wad%s.chunk" : "%s.wad%s", name != nullptr ? name : "",
                      ".w32") < 0)
    {
        crLog_Fatal("Failed to open WAD file %s", path);
        return 0;
    }
    // Raised only around this one fiOpen call and lowered again before the result is looked at.
    s.m_openingWad = true;
    fiHandle* handle = fiOpen(path, fiOpen_Existing, fiKind_Read);
    s.m_openingWad = false;
    if (handle == nullptr)
    {
        crLog_Fatal("Failed to open WAD file %s", path);
        return 0;
    }

    char error[256];
    const uint64_t fileSize = fiGetSize(handle);
    uint32_t count = 0;
    fiWadEntry* entries = nullptr;
    if (fiRead(handle, &count, sizeof(count)) != sizeof(count))
        crCStr_Copy(error, "the file is shorter than its entry count", sizeof(error));
    else if (fiWadHeaderSize + static_cast<uint64_t>(count) * sizeof(fiWadEntry) > fileSize)
        fiWad_ValidateIndex(nullptr, count, fileSize, error, sizeof(error));
    else
    {
        const size_t indexBytes = static_cast<size_t>(count) * sizeof(fiWadEntry);
        entries = count > 0 ? new (std::nothrow) fiWadEntry[count] : nullptr;
        if (count > 0 && entries == nullptr)
            crCStr_Format(error, sizeof(error), "no memory for %u index entries", count);
        else if (fiRead(handle, entries, indexBytes) != indexBytes)
            crCStr_Copy(error, "the index could not be read", sizeof(error));
        else if (fiWad_ValidateIndex(entries, count, fileSize, error, sizeof(error)))
        {
            s.m_wadHandle = handle;
            // An empty WAD still gets a one-element array, because fiWad_IsOpen and
            // fiWad_FindEntry take a null entry pointer to mean that no WAD is open.
            s.m_wadEntries = entries != nullptr ? entries : new fiWadEntry[1];
            s.m_wadEntryCount = count;
            s.m_wadKeyIndex.Build(s.m_wadEntries, count, sizeof(fiWadEntry));
            return fiWadHeaderSize + indexBytes;
        }
    }

    crLog_Error("Malformed WAD file %s: %s\n", path, error);
    delete[] entries;
    fiClose(handle);
    return 0;
}

// May be called with no WAD open. Pointers from fiWad_GetEntries and fiWad_FindEntry are invalid
// afterwards.
void fiCloseWad()
{
    fiSystemState& s = g_fiSystem;
    if (s.m_wadHandle != nullptr)
        fiClose(s.m_wadHandle);
    delete[] s.m_wadEntries;
    s.m_wadHandle = nullptr;
    s.m_wadEntries = nullptr;
    s.m_wadEntryCount = 0;
    s.m_wadKeyIndex.Clear();
}

bool fiWad_IsOpen()
{
    return g_fiSystem.m_wadEntries != nullptr;
}

uint32_t fiWad_GetEntryCount()
{
    return g_fiSystem.m_wadEntryCount;
}

const fiWadEntry* fiWad_GetEntries()
{
    return g_fiSystem.m_wadEntries;
}

const fiWadEntry* fiWad_FindEntry(const char* path)
{
    const fiSystemState& s = g_fiSystem;
    if (s.m_wadEntries == nullptr)
        return nullptr;
    // WAD keys use seed 0, unlike the table of contents, whose header supplies its own seed.
    const int32_t index =
        s.m_wadKeyIndex.Find(s.m_wadEntries, s.m_wadEntryCount, sizeof(fiWadEntry), fiNormaliseName(0, path));
    return index >= 0 ? &s.m_wadEntries[index] : nullptr;
}
