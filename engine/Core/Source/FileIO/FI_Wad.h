#pragma once
// WAD files: a 32-bit entry count, the index sorted by name key, then the files on 16-byte boundaries.

#include <cstddef>
#include <cstdint>

struct fiWadEntry
{
    uint32_t m_key;       // name key, seed 0
    uint32_t m_offset;    // data offset in units of 16 bytes from the start of the WAD
    uint32_t m_wadSlot;   // always 0
    uint32_t m_size;      // bytes
    uint32_t m_reserved;  // written as 0
};
static_assert(sizeof(fiWadEntry) == 20, "fiWadEntry is a 20-byte file record");

enum
{
    fiWadAlignment = 16,
    fiWadHeaderSize = 4,
};

// Searches a table sorted by its leading 32-bit key (records of the given stride) for key.
// Returns the index, or -1 when the key is absent.
int32_t fiSearchKey(const void* table, uint32_t count, size_t stride, uint32_t key);

// A hash index over a table of unique 32-bit leading keys (strictly ascending, as the WAD
// and table-of-contents readers check): open addressing over (key, entry) pairs, so that a
// lookup reads one slot, most often one cache line, and not the table itself. Find answers
// for the table Build was given (entries at or past count are not found); with no index
// built (small tables, memory short) it is fiSearchKey on the table passed.
struct fiKeyIndex
{
    uint64_t* m_slots = nullptr; // key | (entry index + 1) << 32; 0 is an empty slot
    uint32_t m_shift = 32;       // 32 - log2(slot count)

    // Builds the index (nothing for small tables or when memory is short).
    void Build(const void* table, uint32_t count, size_t stride);
    void Clear();
    int32_t Find(const void* table, uint32_t count, size_t stride, uint32_t key) const;
};

// Checks a WAD index read from a file of fileSize bytes: keys strictly ascending, slot 0, every
// file inside the file and behind the index. On failure writes the reason into error.
bool fiWad_ValidateIndex(const fiWadEntry* entries, uint32_t count, uint64_t fileSize,
                         char* error, size_t errorSize);

// Opens name (".wad.w32" appended, or ".wad.w32.chunk" when chunked) as the current WAD.
// Returns the bytes read (0 when the file is malformed and no WAD was opened).
size_t fiOpenWad(const char* name, bool chunked);
void fiCloseWad();
bool fiWad_IsOpen();
uint32_t fiWad_GetEntryCount();
const fiWadEntry* fiWad_GetEntries();
const fiWadEntry* fiWad_FindEntry(const char* path);
