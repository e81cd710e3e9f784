#pragma once
// Streaming of the splat data that clipmap rendering draws. A channel with splat groups streams
// whole blocks into a fixed pool of slots (recycled by least recent use, never before two render
// frames after a slot's last use); a channel without reads one ".tsd" file per tile into an
// eight-entry least-recently-used cache. Both answer null while the data is on its way.

#include "SL_TerrainBlockSlots.h"
#include "SL_TerrainSplatData.h"

#include <cstdint>
#include <string>

// The render frame number the two-frame rule counts (the render control's begin count).
uint32_t slTerrainSplat_GetRenderFrame();
// The program-wide counter of splat slot use (never reset).
uint32_t slTerrainSplat_GetUseCounter();

class slTerrainSplatGroupArrayLoader
{
public:
    static constexpr uint32_t NeverUsed = slTerrainSlot_NeverUsed;

    struct Slot
    {
        uint32_t blockX = NeverUsed;
        uint32_t blockY = NeverUsed;
        uint32_t lastUse = NeverUsed;
        uint32_t frameOfLastUse = NeverUsed;
        uint8_t* buffer = nullptr;
        uint32_t request = 0;
        uint32_t delay = 0;
        slTerrainTileSplatGroup::SplatArray* dataToFree = nullptr;  // the block held before, freed when the delay runs out
    };

    // blockSize is rounded up to a multiple of 16. With inPlaceGroup null the channel's group is
    // loaded from directory (and owned); the pool is made only when a group exists.
    slTerrainSplatGroupArrayLoader(uint32_t blockSize, uint32_t slotCount, uint32_t activeCount,
                                   slTerrainTileSplatGroup* inPlaceGroup, const char* directory, char letter);
    ~slTerrainSplatGroupArrayLoader();
    slTerrainSplatGroupArrayLoader(const slTerrainSplatGroupArrayLoader&) = delete;
    slTerrainSplatGroupArrayLoader& operator=(const slTerrainSplatGroupArrayLoader&) = delete;

    // The tile's splat data, or null while its block is not resident (its read is then arranged).
    slSplatData* Get(uint32_t x, uint32_t y);
    // Prefill before anything is drawn: the next unfilled slot starts its read at once; false
    // once every slot has been filled.
    bool Request(uint32_t x, uint32_t y);
    // Asks for the three blocks next to the tile's block on the side of its nearer edges.
    void PrefetchNeighbours(uint32_t x, uint32_t y);
    // Counts the delays down and starts the reads whose delay ran out.
    void UpdateDelays();
    // Polls every read; true as soon as one is still pending.
    bool PollAll();
    // Waits for every read, then gives every block back to the group.
    void FreeAllBlocks();
    // Raises the clip fade of the tiles of every resident block by 0.033 (up to 1) and sets the
    // fade of the tiles of blocks still on their way to 0. fades holds tilesX x tilesY values.
    void UpdateFades(float* fades, uint32_t tilesX, uint32_t tilesY) const;

    bool HasBlocks() const { return m_group != nullptr && m_pool != nullptr; }
    slTerrainTileSplatGroup* GetGroup() const { return m_group; }
    uint32_t GetBlockSize() const { return m_blockSize; }
    uint32_t GetSlotCount() const { return m_slotCount; }
    uint32_t GetUsedSlots() const { return m_usedSlots; }
    const Slot& GetSlot(uint32_t index) const { return m_slots[index]; }
    int32_t FindSlot(uint32_t blockX, uint32_t blockY) const;

private:
    slTerrainReadState Poll(Slot& slot, const char* failure);
    bool CanStartRequest();
    int32_t ChooseVictim();
    void Touch(Slot& slot);

    uint32_t m_blockSize;
    uint32_t m_slotCount;
    uint8_t* m_pool = nullptr;
    bool m_ownsGroup = false;
    char m_letter;
    slTerrainTileSplatGroup* m_group = nullptr;
    std::string m_directory;
    uint32_t m_usedSlots = 0;
    uint32_t m_activeCount;
    Slot* m_slots = nullptr;
};

class slTerrainSplatManager
{
public:
    static constexpr uint32_t EntryCount = 8;
    static constexpr uint32_t BufferSize = 32768;
    static constexpr uint32_t StampFold = 3221225472u;
    static constexpr uint32_t StampHalf = 2147483648u;

    struct Buffer
    {
        uint8_t bytes[BufferSize];
        uint32_t size = 0;
        slSplatData* data = nullptr;
        bool parsed = false;
    };
    struct Entry
    {
        uint32_t stamp = 0;  // 0: free
        int32_t key = 0;
        Buffer* buffer = nullptr;
    };

    slTerrainSplatManager(char letter, uint32_t tilesX, const char* directory);
    ~slTerrainSplatManager();
    slTerrainSplatManager(const slTerrainSplatManager&) = delete;
    slTerrainSplatManager& operator=(const slTerrainSplatManager&) = delete;

    // The tile's splat data, or null while it is read (one read at a time).
    slSplatData* GetSplatData(uint32_t x, uint32_t y);
    // Once per clipmap level render: counts the pending read's delay down and starts it.
    void Update();
    // Waits for a read in flight.
    void Finish();

    const Entry& GetEntry(uint32_t index) const { return m_entries[index]; }
    uint32_t GetStampCounter() const { return m_stamp; }
    void SetStampCounter(uint32_t stamp) { m_stamp = stamp; }
    bool IsReading() const { return m_pendingEntry >= 0; }

private:
    enum Progress
    {
        Idle,
        Busy,
    };
    Progress ReadProgress();
    int32_t Find(int32_t key) const;
    slSplatData* Parse(Buffer* buffer);
    uint32_t NextStamp();

    char m_letter;
    uint32_t m_tilesX;
    std::string m_directory;
    Entry m_entries[EntryCount];
    uint32_t m_stamp = 1;
    uint32_t m_request = 0;
    int32_t m_pendingEntry = -1;
    int32_t m_pendingKey = 0;
    uint32_t m_delay = 0;
    std::string m_pendingName;
};
