// Memory hunks: a graph of plain records gathered from many blocks into one
// relocatable image with a table of pointer fix-ups ("HUNK", format 2).
// Loaded pointer words are self-relative (crRelPtr, see docs/design.md).
#pragma once

#include "InPlaceData/CR_RelPtr.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

constexpr uint32_t sfHunk_Magic = 0x4B4E5548u;  // "HUNK"
constexpr uint32_t sfHunk_FormatVersion = 2;
constexpr uint32_t sfHunk_HeaderSize = 32;
// The fix-up table and the extra data each pass through a scratch buffer of this size.
constexpr uint32_t sfHunk_ScratchSize = 131072;

struct sfHunkFile
{
    uint32_t m_magic;
    uint32_t m_formatVersion;
    uint32_t m_contentVersion;
    uint32_t m_alignment;
    uint32_t m_imageSize;
    uint32_t m_fixupSize;
    uint32_t m_extraSize;
    uint32_t m_extraCount;
};
static_assert(sizeof(sfHunkFile) == sfHunk_HeaderSize, "hunk header is eight 32-bit words");

// Called with (content version, -1) before loading, then, unless it is
// sfHunk_DefaultLoadCallback, with (address of an extra-data record's data,
// record type) for each record; that answer is stored in the record's word.
typedef uint32_t (*sfHunkLoadCallback)(uintptr_t value, int32_t type);
uint32_t sfHunk_DefaultLoadCallback(uintptr_t value, int32_t type);

class sfHunk;

// The hunk and the key of the block that nested data is written from.
struct sfHunkBlockRef
{
    sfHunk* m_hunk;
    const void* m_key;
};

class sfHunk
{
public:
    sfHunk();
    ~sfHunk();
    sfHunk(const sfHunk&) = delete;
    sfHunk& operator=(const sfHunk&) = delete;

    void PushAlignment(uint32_t alignment);
    void PopAlignment();
    uint32_t GetAlignment() const;
    uint32_t GetLargestAlignment() const { return m_largestAlignment; }

    // 0: the running machine's byte order; 1: everything byte-reversed.
    void SetByteOrderMode(uint32_t mode) { m_byteOrderMode = mode; }

    // The block's key, or null when the same block was registered already.
    const void* RegisterBlock(const void* address, uint32_t size);
    // The pointer word at location (inside the block key) refers to target.
    void RegisterPointer(const void* location, const void* target, const void* key);
    void RegisterEndianSwap(uint32_t elementSize, const void* address, uint32_t count, const void* key);
    void AddExtraData(const void* location, const void* data, const void* key, uint32_t length, uint32_t type);

    uint32_t GetImageSize() const;
    bool Save(const char* path, uint32_t contentVersion);
    // A block from mem_Allocate holding the file's bytes; free with mem_Free.
    uint8_t* SaveToMemory(uint32_t* size, uint32_t contentVersion);
    bool CheckEndianSwaps();

    // Loaders. Each answers the image (free the first two with sfHunk_Free) or
    // null with an error logged; a malformed hunk never reads or writes past
    // its buffer. A fix-up table or extra data above sfHunk_ScratchSize is fatal.
    static uint8_t* LoadFromFile(const char* path, sfHunkLoadCallback callback);
    static uint8_t* LoadCopy(const void* buffer, size_t size, sfHunkLoadCallback callback);
    // Resolves the image where it lies (buffer + 32, which must meet the
    // hunk's alignment); on failure the buffer is left as it was.
    static uint8_t* LoadInPlace(void* buffer, size_t size, sfHunkLoadCallback callback);

private:
    struct Block
    {
        const uint8_t* m_start;
        uint32_t m_size;       // rounded up to a multiple of 4
        uint32_t m_alignment;
        uint32_t m_bytes;      // the caller's bytes; the rest of the rounded size is zero
    };
    struct Pointer
    {
        const uint8_t* m_location;
        const uint8_t* m_target;
        const uint8_t* m_key;
    };
    struct Swap
    {
        uint32_t m_elementSize;
        const uint8_t* m_address;
        uint32_t m_count;
        const uint8_t* m_key;
    };
    struct Extra
    {
        const uint8_t* m_location;
        std::vector<uint8_t> m_data;
        const uint8_t* m_key;
        uint32_t m_type;
    };
    struct Range
    {
        const uint8_t* m_address;
        size_t m_length;
    };

    std::vector<uint32_t> BlockOffsets(uint32_t* imageSize) const;
    bool BuildImage(std::vector<uint8_t>* image, std::vector<uint32_t>* fixups);
    void Forget();

    std::vector<Block> m_blocks;
    std::vector<Pointer> m_pointers;
    std::vector<Swap> m_swaps;
    std::vector<Extra> m_extras;
    std::deque<uint32_t> m_alignments;
    uint32_t m_largestAlignment;
    uint32_t m_byteOrderMode;
    std::vector<Range> m_swappedRanges;
};

uint8_t* sfHunk_LoadFile(const char* path, sfHunkLoadCallback callback);
void sfHunk_Free(void* image);

// The fields of one record for byte swapping.
class sfHunkSwapLayout
{
public:
    void AddField(uint32_t elementSize, uint32_t count, bool swap);
    uint32_t GetElementSize() const;
    void RegisterArray(const sfHunkBlockRef& ref, const void* data, uint32_t recordCount) const;

private:
    struct Field
    {
        uint32_t m_elementSize;
        uint32_t m_count;
        bool m_swap;
    };
    std::vector<Field> m_fields;
};
