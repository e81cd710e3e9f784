#pragma once
// Tables of contents (".toc.w32"), big files (".big.w32" and continuations) and loose chunk files.

#include <cstddef>
#include <cstdint>
#include <utility>

enum : uint32_t
{
    fiTocIdent = 0x636F74,   // "toc" in the low 24 bits, the version above
    fiBigIdent = 0x676962,   // "big" in the low 24 bits
    fiIdentMask = 0xFFFFFF,
};

enum
{
    fiMaxBigFiles = 128,
    fiTocHeaderSize = 16,
    fiTocEntrySize = 28,
    fiBigFileHeaderSize = 12,
    fiChunkFileHeaderSize = 32,
    fiCacheBigFile = -1,      // fiTocEntry::m_bigFile of a chunk in the cache file
};

struct fiTableOfContents
{
    uint32_t m_ident;
    uint32_t m_chunkCount;
    uint32_t m_bigFileCount;
    uint32_t m_seed;
};
static_assert(sizeof(fiTableOfContents) == fiTocHeaderSize);

struct fiTocEntry
{
    uint32_t m_key;          // name key with the table's seed
    uint32_t m_offset;       // big file: units of 16 bytes; cache file: bytes
    int32_t m_bigFile;       // big-file index, -1 for the cache file
    uint32_t m_size0;        // main-memory sub-chunk
    uint32_t m_firstPiece0;  // 0: stored uncompressed
    uint32_t m_size1;        // video-memory sub-chunk
    uint32_t m_firstPiece1;
};
static_assert(sizeof(fiTocEntry) == fiTocEntrySize);

struct fiBigFileHeader
{
    uint32_t m_ident;
    int32_t m_firstIndex;
    int32_t m_continuations;
};
static_assert(sizeof(fiBigFileHeader) == fiBigFileHeaderSize);

struct fiChunkFileHeader
{
    uint32_t m_words[8];     // word 2: sub-chunk 0 size, word 5: sub-chunk 1 size
};
static_assert(sizeof(fiChunkFileHeader) == fiChunkFileHeaderSize);

struct fiBigFileSlot
{
    int32_t m_continuations;  // -1 for a continuation file
    void* m_handle;           // platform handle; with loose chunk files the big-file name
};

struct fiBigFileTable
{
    fiBigFileSlot m_slots[fiMaxBigFiles];
};

// Checks everything of a table of contents after its header (bodySize bytes): the entries fit,
// keys strictly ascending, big-file indices in range, every big-file name inside the body.
bool fiToc_ValidateBody(const fiTableOfContents* header, const uint8_t* body, size_t bodySize,
                        char* error, size_t errorSize);

// Writes the name of a continuation file: path, the digit character ('0' + number), ".big.w32".
bool fiToc_MakeBigFileName(char* out, size_t outSize, const char* path, int32_t number);

bool fiAsync_LoadTableOfContents(const char* path);
bool fiAsync_ReloadTableOfContents();
bool fiAsync_OpenBigFiles(const char* path);

const fiTocEntry* fiAsync_FindChunk(const char* name);
// The same lookup without the miss warning: for callers that read a loose file when the table
// has no chunk of that name.
const fiTocEntry* fiAsync_LookUpChunk(const char* name);
std::pair<uint32_t, uint32_t> fiAsync_GetChunkSizes(const char* name);
uint32_t fiAsync_GetChunkSize(const char* name);
uint32_t fiAsync_GetChunkHash(const char* name);

// Loaded table: header values and the big-file table.
uint32_t fiAsync_GetTocChunkCount();
uint32_t fiAsync_GetTocBigFileCount();
uint32_t fiAsync_GetTocSeed();
uint32_t fiAsync_GetTocVersion();
const fiTocEntry* fiAsync_GetTocEntries();
const char* fiAsync_GetTocBigFileName(uint32_t index, uint32_t* length);
const fiBigFileSlot* fiAsync_GetBigFileSlot(int32_t index);
