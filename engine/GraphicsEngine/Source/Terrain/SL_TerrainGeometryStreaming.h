#pragma once
// Streaming of terrain tile geometry: a level's blocks go through a fixed pool of equal slots,
// read asynchronously and recycled by least recent use; a level without a group reads one
// per-tile file at a time into a 64 KiB buffer.

#include "SL_TerrainBlockSlots.h"
#include "SL_TerrainGeometry.h"

#include <cstdint>
#include <string>

// Program-wide: asynchronous terrain loading (the game sets it from its settings).
extern bool g_slTerrain_EnableAsyncLoading;

// One counter of geometry use shared by every block loader; reset when a renderer is made.
uint32_t slTerrainGeometry_GetUseCounter();
void slTerrainGeometry_ResetUseCounter();

class slTerrainGeometryGroupArrayLoader
{
public:
    static constexpr uint32_t NeverUsed = slTerrainSlot_NeverUsed;

    struct Slot
    {
        uint32_t blockX = 0;
        uint32_t blockY = 0;
        uint32_t lastUse = NeverUsed;
        uint8_t* buffer = nullptr;
        uint32_t request = 0;
        uint32_t level = 0;
        uint32_t delay = 0;
        slTerrainTileGeometryGroup::GeometryArray* dataToFree = nullptr;  // the array held before, freed when the delay runs out
    };

    // blockSize is rounded up to a multiple of 16.
    slTerrainGeometryGroupArrayLoader(uint32_t blockSize, uint32_t slotCount, uint32_t activeCount,
                                      const char* directory);
    ~slTerrainGeometryGroupArrayLoader();
    slTerrainGeometryGroupArrayLoader(const slTerrainGeometryGroupArrayLoader&) = delete;
    slTerrainGeometryGroupArrayLoader& operator=(const slTerrainGeometryGroupArrayLoader&) = delete;

    // On-demand request while drawing: refreshes a slot that holds the tile's block, or gives a
    // victim slot the block with a delay of 2 frames when fewer than the active count are busy.
    void Request(slTerrainTileGeometryGroup* group, uint32_t level, uint32_t tileX, uint32_t tileY);
    // Prefill before anything is drawn: the next unfilled slot starts its read at once; false
    // once every slot has been filled.
    bool PrefillRequest(slTerrainTileGeometryGroup* group, uint32_t level, uint32_t tileX, uint32_t tileY);
    // Once a frame: counts the delays down and starts the reads whose delay ran out.
    void UpdateDelays();
    // Polls every request; true as soon as one is still pending.
    bool PollAll(slTerrainTileGeometryGroup* group);
    void WaitAll(slTerrainTileGeometryGroup* group);
    // Waits for every request, then gives every block back to the group and frees the slots.
    void FreeAllBlocks(slTerrainTileGeometryGroup* group);
    // FreeAllBlocks, and the prefill starts again from the first slot: the loader as it was made.
    void Reset(slTerrainTileGeometryGroup* group);

    uint32_t GetBlockSize() const { return m_blockSize; }
    uint32_t GetSlotCount() const { return m_slotCount; }
    uint32_t GetActiveCount() const { return m_activeCount; }
    uint32_t GetUsedSlots() const { return m_usedSlots; }
    const Slot& GetSlot(uint32_t index) const { return m_slots[index]; }
    // The slot that holds a block, or -1.
    int32_t FindSlot(uint32_t blockX, uint32_t blockY) const;

private:
    slTerrainReadState Poll(Slot& slot, slTerrainTileGeometryGroup* group, const char* failure);
    bool CanStartRequest(slTerrainTileGeometryGroup* group);
    int32_t ChooseVictim();
    bool RecentlyUsed(const Slot& slot) const;

    uint32_t m_blockSize;
    uint32_t m_slotCount;
    uint8_t* m_pool;
    std::string m_directory;
    slTerrainTileGeometryGroup* m_group = nullptr;
    uint32_t m_usedSlots = 0;
    uint32_t m_activeCount;
    Slot* m_slots;
};

// The single-file loader of per-tile geometry.
class slTerrainGeometryLoader
{
public:
    static constexpr uint32_t BufferSize = 65536;
    // The tile table's marker of a file that is not there (or too big): not asked for again.
    static slTerrainTileGeometry* FailedMarker() { return reinterpret_cast<slTerrainTileGeometry*>(uintptr_t(1)); }

    slTerrainGeometryLoader();
    ~slTerrainGeometryLoader();
    slTerrainGeometryLoader(const slTerrainGeometryLoader&) = delete;
    slTerrainGeometryLoader& operator=(const slTerrainGeometryLoader&) = delete;

    // Finishes the pending read (into its entry) if it is done, then starts the read of this
    // file into entry; nothing new while a read is pending.
    void Try(slTerrainTileGeometry** entry, const char* fileName);
    // Waits for a pending read and finishes it.
    void Finish();
    bool IsPending() const { return m_request != 0; }

private:
    // True when no read is pending any more.
    bool Poll();

    uint8_t* m_buffer;
    uint32_t m_size = 0;
    uint32_t m_request = 0;
    slTerrainTileGeometry** m_entry = nullptr;
};
