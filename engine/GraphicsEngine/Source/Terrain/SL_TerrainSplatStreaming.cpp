/*
 * Streams splat data from files into fixed sets of buffers, in two ways:
 * slTerrainSplatGroupArrayLoader reads blocks of many tiles into slots, and slTerrainSplatManager
 * reads single tiles into a small table. In both, asking for a missing tile returns null and
 * reserves the least recently used place. A countdown, driven by UpdateDelays or Update, then lets
 * frames drawing from the old data finish before the buffer is read into again. Later calls poll
 * the read and at last return the data, so callers must keep asking and keep the countdown
 * running.
 */
#include "SL_TerrainSplatStreaming.h"

#include "PM_RenderControl.h"
#include "Terrain/SL_TerrainGeometry.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace
{
// One counter serves all group loaders. Touch takes the current value and advances it, so a
// smaller lastUse means an older use.
uint32_t s_slSplatUseCounter = 0;
}  // namespace

uint32_t slTerrainSplat_GetRenderFrame()
{
    return pmRenderControl_GetBeginCount();
}

uint32_t slTerrainSplat_GetUseCounter()
{
    return s_slSplatUseCounter;
}

// Rounds the block size up to a multiple of 16 (1000 becomes 1008), so each slot's buffer starts a
// multiple of 16 bytes into the pool. A group passed in stays the caller's; one loaded here is
// owned and freed by the destructor.
slTerrainSplatGroupArrayLoader::slTerrainSplatGroupArrayLoader(uint32_t blockSize, uint32_t slotCount,
                                                               uint32_t activeCount,
                                                               slTerrainTileSplatGroup* inPlaceGroup,
                                                               const char* directory, char letter)
    : m_blockSize((blockSize + 15u) & ~15u),
      m_slotCount(slotCount),
      m_letter(letter),
      m_directory(directory != nullptr ? directory : ""),
      m_activeCount(activeCount)
{
    m_group = inPlaceGroup;
    if (m_group == nullptr && directory != nullptr)
    {
        m_group = slTerrainTileSplatGroup::Load(directory, letter);
        m_ownsGroup = m_group != nullptr;
    }
    // At least one slot is made, so m_slots is a real array even for a count of 0.
    m_slots = new Slot[m_slotCount > 0 ? m_slotCount : 1];
    if (m_group == nullptr)
        return;
    // Arrays are resolved where they are read: the group's grid words reach them only in the
    // terrain image memory.
    m_pool = slTerrainImage_Allocate(size_t(m_blockSize) * m_slotCount + 16);
    for (uint32_t i = 0; i < m_slotCount; ++i)
        m_slots[i].buffer = m_pool + size_t(i) * m_blockSize;
}

slTerrainSplatGroupArrayLoader::~slTerrainSplatGroupArrayLoader()
{
    // Must come first: it waits for reads still writing into the pool, and it needs the group to
    // detach the arrays.
    FreeAllBlocks();
    delete[] m_slots;
    slTerrainImage_Free(m_pool);
    if (m_ownsGroup)
        slTerrainTileSplatGroup::Free(m_group);
}

int32_t slTerrainSplatGroupArrayLoader::FindSlot(uint32_t blockX, uint32_t blockY) const
{
    return slTerrainSlots_Find(m_slots, m_slotCount, blockX, blockY);
}

// Marks a slot as used now, both in use order and in render frames. ChooseVictim needs the two
// together: the first picks the oldest slot, the second tells whether a frame may still draw from
// it.
void slTerrainSplatGroupArrayLoader::Touch(Slot& slot)
{
    slot.lastUse = s_slSplatUseCounter++;
    slot.frameOfLastUse = slTerrainSplat_GetRenderFrame();
}

slTerrainReadState slTerrainSplatGroupArrayLoader::Poll(Slot& slot, const char* failure)
{
    const slTerrainReadState state = slTerrainRead_Poll(&slot.request, failure);
    if (state != slTerrainRead_Completed)
        return state;
    // Only a completed read is handed to the group; from here on Get can find its tiles.
    m_group->EndStreamingSplatArrayForTile({slot.blockX, slot.blockY}, slot.buffer, m_blockSize);
    Touch(slot);
    return state;
}

// Also moves reads forward, since it polls each slot it passes. A read that completes here still
// counts as busy for this call. A slot never used ends the scan with true, whatever m_activeCount
// is; otherwise, with a limit of 2, one slot reading and one waiting give false.
bool slTerrainSplatGroupArrayLoader::CanStartRequest()
{
    uint32_t busy = 0;
    for (uint32_t i = 0; i < m_slotCount; ++i)
    {
        Slot& slot = m_slots[i];
        if (slot.request != 0)
        {
            ++busy;
            Poll(slot, "IO error streaming splat array group ( ID = %i )");
        }
        else if (slot.delay != 0)
            ++busy;
        if (slot.lastUse == NeverUsed)
            return true;
    }
    return busy < m_activeCount;
}

int32_t slTerrainSplatGroupArrayLoader::ChooseVictim()
{
    int32_t best = -1;
    for (uint32_t i = 0; i < m_slotCount; ++i)
    {
        const Slot& slot = m_slots[i];
        if (slot.lastUse == NeverUsed && slot.delay == 0 && slot.request == 0)
            return int32_t(i);
        if (slot.request == 0 && slot.delay == 0 && (best < 0 || slot.lastUse < m_slots[best].lastUse))
            best = int32_t(i);
    }
    // Every slot is reading or waiting: none may be taken (its buffer is still being written).
    if (best < 0)
        return -1;
    Slot& slot = m_slots[best];
    // A frame that may still draw from the block has not finished yet.
    if (slot.frameOfLastUse != NeverUsed && slTerrainSplat_GetRenderFrame() - slot.frameOfLastUse < 2)
        return -1;
    if (slot.dataToFree != nullptr)
    {
        crLog_Fatal("We are about to leak memory");
        slTerrainTileSplatGroup::ReleaseSplatArray(slot.dataToFree);
        slot.dataToFree = nullptr;
    }
    // The group loses the old array at once, so no new lookup finds it, but its memory is kept
    // until UpdateDelays releases it.
    slot.dataToFree = m_group->DetachSplatArrayForTile({slot.blockX, slot.blockY});
    return best;
}

// Returns the tile if its block is loaded. Otherwise it returns null and, if a slot can be had,
// reserves one for the block; the read itself starts later, in UpdateDelays.
slSplatData* slTerrainSplatGroupArrayLoader::Get(uint32_t x, uint32_t y)
{
    if (!HasBlocks() || x >= m_group->m_tilesAcross || y >= m_group->m_tilesDown)
        return nullptr;
    // Called before the lookups, because its polling may complete the very block asked for, which
    // is then returned by this call.
    const bool canStart = CanStartRequest();
    const uint32_t bx = x / m_group->m_tilesPerArrayAcross, by = y / m_group->m_tilesPerArrayDown;
    const int32_t held = FindSlot(bx, by);
    // Touched even while its read is still running, so a block in demand does not become the
    // oldest.
    if (held >= 0)
        Touch(m_slots[held]);
    if (m_group->IsSplatArrayForTileLoaded({bx, by}))
    {
        if (held >= 0)
            return m_group->GetTile(x, y);
        crLog_Fatal("SplatGroupArrayLoader::Get failed to find a splat array that was supposedly already loaded.");
        return nullptr;
    }
    if (held < 0 && canStart)
    {
        const int32_t victim = ChooseVictim();
        if (victim >= 0)
        {
            Slot& slot = m_slots[victim];
            slot.blockX = bx;
            slot.blockY = by;
            slot.delay = 2;
            // Counted as used now, so that no other block takes the slot while it waits.
            Touch(slot);
        }
    }
    return nullptr;
}

// Fills slots never used, one after another, and starts each read at once: nothing can be drawing
// from such a slot, so it needs no delay and evicts nothing. False means that no slot is left or
// there are no blocks; a tile outside the group or already held gives true and uses no slot.
bool slTerrainSplatGroupArrayLoader::Request(uint32_t x, uint32_t y)
{
    if (!HasBlocks())
        return false;
    // Slots that drawing has taken meanwhile are not filled again.
    while (m_usedSlots < m_slotCount && (m_slots[m_usedSlots].lastUse != NeverUsed ||
                                         m_slots[m_usedSlots].delay != 0 || m_slots[m_usedSlots].request != 0))
        ++m_usedSlots;
    if (m_usedSlots >= m_slotCount)
        return false;
    if (x >= m_group->m_tilesAcross || y >= m_group->m_tilesDown)
        return true;
    const uint32_t bx = x / m_group->m_tilesPerArrayAcross, by = y / m_group->m_tilesPerArrayDown;
    const int32_t held = FindSlot(bx, by);
    if (held >= 0)
    {
        Touch(m_slots[held]);
        return true;
    }
    if (m_group->IsSplatArrayForTileLoaded({bx, by}))
        return true;
    Slot& slot = m_slots[m_usedSlots];
    slot.blockX = bx;
    slot.blockY = by;
    slot.request =
        m_group->BeginStreamingSplatArrayForTile(m_directory.c_str(), m_letter, {bx, by}, slot.buffer, m_blockSize);
    Touch(slot);
    ++m_usedSlots;
    return true;
}

void slTerrainSplatGroupArrayLoader::PrefetchNeighbours(uint32_t x, uint32_t y)
{
    if (!HasBlocks())
        return;
    const uint32_t w = m_group->m_tilesPerArrayAcross, h = m_group->m_tilesPerArrayDown;
    // Unsigned: a step left of column 0 wraps to a tile outside the group, which Get refuses.
    const uint32_t nx = x % w < w / 2 ? x - w : x + w;
    const uint32_t ny = y % h < h / 2 ? y - h : y + h;
    // The results are dropped: the calls matter for reserving the block beside, the one above or
    // below and the diagonal one, and for keeping them recently used.
    Get(nx, y);
    Get(x, ny);
    Get(nx, ny);
}

void slTerrainSplatGroupArrayLoader::UpdateDelays()
{
    if (!HasBlocks())
        return;
    for (uint32_t i = 0; i < m_slotCount; ++i)
    {
        Slot& slot = m_slots[i];
        // A delay of 2 drops to 1 on the first call and to 0 on the second, which goes on to start
        // the read.
        if (slot.delay == 0 || --slot.delay != 0)
            continue;
        // The frames that could still draw from the old block are done.
        slTerrainTileSplatGroup::ReleaseSplatArray(slot.dataToFree);
        slot.dataToFree = nullptr;
        // The old array was built with this same buffer, so its release has to come before the
        // fill and the new read.
        std::memset(slot.buffer, 0xFF, m_blockSize);
        slot.request = m_group->BeginStreamingSplatArrayForTile(m_directory.c_str(), m_letter,
                                                                {slot.blockX, slot.blockY}, slot.buffer, m_blockSize);
        if (slot.request != 0)
            Touch(slot);
        else
        {
            // No read was started, so the slot goes back to unused and ChooseVictim can take it
            // again without waiting.
            slot.lastUse = NeverUsed;
            slot.frameOfLastUse = NeverUsed;
        }
    }
}

// Does not stop at the first pending slot, so each call moves all the reads forward.
bool slTerrainSplatGroupArrayLoader::PollAll()
{
    bool pending = false;
    for (uint32_t i = 0; i < m_slotCount && HasBlocks(); ++i)
        if (Poll(m_slots[i], "IO error streaming splat array group ( async ID = %i )") == slTerrainRead_Pending)
            pending = true;
    return pending;
}

// Blocks the calling thread until no read is pending, then releases both the loaded arrays and
// those still waiting out a delay. The slots are reset but keep their buffers, which belong to the
// pool.
void slTerrainSplatGroupArrayLoader::FreeAllBlocks()
{
    if (!HasBlocks())
        return;
    while (PollAll())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (uint32_t i = 0; i < m_slotCount; ++i)
    {
        Slot& slot = m_slots[i];
        if (slot.lastUse != NeverUsed)
            slTerrainTileSplatGroup::ReleaseSplatArray(m_group->DetachSplatArrayForTile({slot.blockX, slot.blockY}));
        slTerrainTileSplatGroup::ReleaseSplatArray(slot.dataToFree);
        slot = Slot{NeverUsed, NeverUsed, NeverUsed, NeverUsed, slot.buffer, 0, 0, nullptr};
    }
}

// Moves the fade of each tile whose block has a slot, and leaves the other tiles as they are. The
// std::min bounds cut off blocks that reach past the tile grid.
void slTerrainSplatGroupArrayLoader::UpdateFades(float* fades, uint32_t tilesX, uint32_t tilesY) const
{
    if (!HasBlocks() || fades == nullptr)
        return;
    for (uint32_t i = 0; i < m_slotCount; ++i)
    {
        const Slot& slot = m_slots[i];
        if (slot.lastUse == NeverUsed || slot.blockX >= m_group->m_arraysAcross || slot.blockY >= m_group->m_arraysDown)
            continue;
        const bool loaded = m_group->IsSplatArrayForTileLoaded({slot.blockX, slot.blockY});
        const uint32_t x0 = slot.blockX * m_group->m_tilesPerArrayAcross, y0 = slot.blockY * m_group->m_tilesPerArrayDown;
        for (uint32_t y = y0; y < std::min(y0 + m_group->m_tilesPerArrayDown, tilesY); ++y)
            for (uint32_t x = x0; x < std::min(x0 + m_group->m_tilesPerArrayAcross, tilesX); ++x)
            {
                float& fade = fades[size_t(y) * tilesX + x];
                // Fades in by 0.033 a call, so a tile goes from 0 to 1 in 31 calls, but drops to 0
                // at once when its block is not loaded.
                fade = loaded ? std::min(1.0f, fade + 0.033f) : 0.0f;
            }
    }
}

// ---------------------------------------------------------------------------
slTerrainSplatManager::slTerrainSplatManager(char letter, uint32_t tilesX, const char* directory)
    : m_letter(letter), m_tilesX(tilesX), m_directory(directory != nullptr ? directory : "")
{
    // Eight buffers under dummy keys, inserted in turn, so that the oldest is taken first.
    for (uint32_t i = 0; i < EntryCount; ++i)
    {
        m_entries[i].buffer = new Buffer;
        // Keys run from -1 down, so they match no tile, whose key is zero or more.
        m_entries[i].key = -int32_t(i) - 1;
        m_entries[i].stamp = NextStamp();
    }
}

slTerrainSplatManager::~slTerrainSplatManager()
{
    // Reads write into the entries' buffers, so they must end before the buffers are deleted.
    Finish();
    for (Entry& entry : m_entries)
    {
        slSplatData::Destroy(entry.buffer->data);
        delete entry.buffer;
    }
}

// Hands out rising stamps, starting over lower when StampFold is reached. A stamp of 0 is never
// shifted, because it marks an entry that holds no usable tile.
uint32_t slTerrainSplatManager::NextStamp()
{
    const uint32_t stamp = m_stamp;
    if (++m_stamp < StampFold)
        return stamp;
    // Folded: recent stamps keep their order, older ones become 1.
    uint32_t folded = stamp > StampHalf ? stamp - StampHalf : 1;
    for (Entry& entry : m_entries)
        if (entry.stamp > StampHalf)
            entry.stamp -= StampHalf;
        else if (entry.stamp != 0)
            entry.stamp = 1;
    m_stamp -= StampHalf;
    // Shifted by the same amount as the table, so the caller's entry still ranks as the newest.
    return folded;
}

int32_t slTerrainSplatManager::Find(int32_t key) const
{
    // Entries with stamp 0 are passed over: their key is still that of the old tile, but the
    // buffer is being refilled or its read failed.
    for (uint32_t i = 0; i < EntryCount; ++i)
        if (m_entries[i].stamp != 0 && m_entries[i].key == key)
            return int32_t(i);
    return -1;
}

slSplatData* slTerrainSplatManager::Parse(Buffer* buffer)
{
    if (!buffer->parsed)
    {
        buffer->data = slSplatData::LoadFromMemory(buffer->bytes, buffer->size);
        // Kept apart from data, so that a null result is remembered too and the same bytes are not
        // parsed again on each request.
        buffer->parsed = true;
    }
    return buffer->data;
}

// Busy means that the one read allowed at a time is still waiting or running. Idle means that a
// new one may start, whether the last succeeded or failed.
slTerrainSplatManager::Progress slTerrainSplatManager::ReadProgress()
{
    // During the delay the read has not been requested yet, so there is nothing to poll.
    if (m_delay != 0)
        return Busy;
    const slTerrainReadState state = slTerrainRead_Poll(&m_request, "Error reading splat data for async id %i");
    if (state == slTerrainRead_Pending)
        return Busy;
    if (state == slTerrainRead_Completed)
    {
        Entry& entry = m_entries[m_pendingEntry];
        Parse(entry.buffer);
        // Key and stamp are set only now, which makes the entry visible to Find. After a failed
        // read the stamp stays 0 and the entry is the first to be reused.
        entry.key = m_pendingKey;
        entry.stamp = NextStamp();
    }
    m_pendingEntry = -1;
    return Idle;
}

slSplatData* slTerrainSplatManager::GetSplatData(uint32_t x, uint32_t y)
{
    static int32_t s_missing = 0, s_another = 0;
    // Row by row: with 32 tiles across, tile (5, 2) has key 69.
    const int32_t key = int32_t(y * m_tilesX + x);
    int32_t found = Find(key);
    if (found < 0 && m_pendingEntry >= 0 && m_pendingKey == key)
    {
        // This tile's read: done once it is in the table.
        ReadProgress();
        found = Find(key);
        if (found < 0)
            return nullptr;
    }
    if (found >= 0)
    {
        Entry& entry = m_entries[found];
        // Takes the next stamp without using it up, so entries hit between two loads share one
        // value. The search below settles such ties by the lower index.
        entry.stamp = m_stamp;
        return Parse(entry.buffer);
    }
    // Also finishes a read for some other tile, whose data then stays in the table until its entry
    // is reused.
    if (ReadProgress() == Idle)
    {
        const std::string name = slSplatData_TileFileName(m_directory.c_str(), x, y, m_letter);
        const uint32_t size = slTerrainFileIO_Get()->GetChunkSize(name.c_str());
        if (size == 0)
            crLog_WarningRepeated(++s_missing, "slTerrainTextureCache::SplatManager::GetSplatData couldn't load \"%s\".",
                                  name.c_str());
        else if (size > BufferSize)
            crLog_Warning("slTerrainTextureCache::SplatManager::GetSplatData failed reading splat data because the file "
                          "size (%d) was bigger than the buffer size (%d).",
                          int(size), int(BufferSize));
        else
        {
            // An entry left free by a failed read first, else the least recently used one.
            int32_t oldest = -1;
            for (uint32_t i = 0; i < EntryCount && oldest < 0; ++i)
                if (m_entries[i].stamp == 0)
                    oldest = int32_t(i);
            // If the loop above found a free entry, its stamp of 0 makes this condition false
            // throughout, so that choice stands.
            for (uint32_t i = 0; i < EntryCount; ++i)
                if (m_entries[i].stamp != 0 &&
                    (oldest < 0 || (m_entries[oldest].stamp != 0 && m_entries[i].stamp < m_entries[oldest].stamp)))
                    oldest = int32_t(i);
            if (oldest < 0)
                crLog_Error("slTerrainTextureCache::SplatManager::GetSplatData failed to find a least recently used "
                            "slot.");
            else
            {
                Entry& entry = m_entries[oldest];
                // Hides the old tile from Find at once, though its data lives on until Update
                // destroys it.
                entry.stamp = 0;
                entry.buffer->size = size;
                m_pendingEntry = oldest;
                m_pendingKey = key;
                m_delay = 2;
                // Kept because the read is requested only when Update ends the delay.
                m_pendingName = name;
            }
        }
    }
    crLog_InfoRepeated(++s_another, "can we load another?");
    return nullptr;
}

void slTerrainSplatManager::Update()
{
    // With a delay of 2, the second call gets past this line and starts the read.
    if (m_delay == 0 || --m_delay != 0 || m_pendingEntry < 0)
        return;
    // The frames that could still draw from the old data are done.
    Buffer* buffer = m_entries[m_pendingEntry].buffer;
    slSplatData::Destroy(buffer->data);
    buffer->data = nullptr;
    // Without this, Parse would return the null just stored and never look at the new bytes.
    buffer->parsed = false;
    m_request = slTerrainFileIO_Get()->RequestChunk(m_pendingName.c_str(), buffer->bytes);
}

// Tests m_request first on purpose: a tile still in its delay has no read to wait for, and
// ReadProgress would report Busy without end, since only Update counts the delay down.
void slTerrainSplatManager::Finish()
{
    // A read in flight still writes into its buffer.
    while (m_request != 0 && ReadProgress() == Busy)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
