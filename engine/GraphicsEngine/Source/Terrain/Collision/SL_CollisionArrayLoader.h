#pragma once
// The terrain's hi-res collision streamer: a fixed set of slots, each the buffer of one chunk
// ("<directory>tcf_CCCC_RRRR.w32.chunk", an in-place image of the hi-res tiles of a 2 x 2 block of
// terrain tiles), and a grid of pointers to the hi-res tiles that are resident. Chunk coordinates
// are tile coordinates halved. Everything is allocated at creation.

#include "SL_TerrainCollisionTile.h"

class slTerrainFileIO;

#include <cstdint>
#include <string>

// The root of a chunk: its second word points to the four tiles (2c, 2r), (2c + 1, 2r),
// (2c, 2r + 1), (2c + 1, 2r + 1).
struct slTerrainHiResChunk
{
    uint32_t m_version;
    crRelPtr<crRelPtr<slTerrainCollisionTileRecord>> m_tiles;
};
static_assert(sizeof(slTerrainHiResChunk) == 8);

class slCollisionArrayLoader
{
public:
    struct Slot
    {
        uint32_t request;  // 0 when no read is in flight
        int32_t column;    // -1, -1 when the slot holds nothing
        int32_t row;
        uint8_t* buffer;
        int32_t priority;
    };

    // directory is the folder of the chunks (the file manager's path slot resolved by the caller);
    // blockSize is rounded up to a multiple of 16.
    static slCollisionArrayLoader* Create(uint32_t width, uint32_t height, const char* directory, uint32_t blockSize,
                                          uint32_t slotCount);
    // Waits for every read in flight, then frees everything.
    static void Destroy(slCollisionArrayLoader* loader);

    // Null outside the grid or where no hi-res tile is resident.
    const slTerrainCollisionTileRecord* GetTile(int32_t column, int32_t row) const;
    void ResetPriorities();
    // The first slot holding the chunk of (column, row).
    void SetPriority(int32_t column, int32_t row, int32_t priority);
    int32_t GetPriority(int32_t column, int32_t row) const;
    // Advances the slots and, when a slot of lower priority is free, starts streaming the chunk
    // of (column, row).
    void Request(int32_t column, int32_t row, int32_t priority);
    // Waits for every read in flight and takes its tiles in (or empties its slot on failure), so
    // that which tiles are resident depends on the requests alone, not on the reads' timing.
    void CompleteReads();
    // The files the streamer reads (null: the terrain's, slTerrainFileIO_Get).
    void SetFileIO(slTerrainFileIO* io) { m_io = io; }

    uint32_t GetSlotCount() const { return m_slotCount; }
    uint32_t GetBlockSize() const { return m_blockSize; }
    const Slot& GetSlot(uint32_t index) const { return m_slots[index]; }

private:
    slCollisionArrayLoader() = default;
    ~slCollisionArrayLoader() = default;
    // Writes the chunk's four tiles into the grid (null clears them); tiles outside the grid are
    // skipped.
    void SetChunkTiles(int32_t column, int32_t row, const slTerrainCollisionTileRecord* const tiles[4]);
    void Empty(Slot& slot);
    slTerrainFileIO* IO() const;
    void WaitForRead(const Slot& slot) const;

    std::string m_directory;
    slTerrainFileIO* m_io = nullptr;
    uint32_t m_slotCount = 0;
    uint32_t m_blockSize = 0;
    const slTerrainCollisionTileRecord** m_grid = nullptr;
    uint8_t* m_blocks = nullptr;
    Slot* m_slots = nullptr;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

std::string slCollisionArrayLoader_ChunkName(const char* directory, int32_t column, int32_t row);
// The four tiles of a chunk read into [image, image + size): resolved and checked; false (image
// unusable) when it is not a sound chunk.
bool slCollisionArrayLoader_ResolveChunk(uint8_t* image, size_t size, const slTerrainCollisionTileRecord* tiles[4]);
