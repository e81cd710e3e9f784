/*
 * Moves terrain tile geometry from storage into a level's group, or into a table of single tiles,
 * through two loaders. In the block loader a drawn tile's request claims a slot, a countdown lets
 * the slot's old array fall out of use and then starts the read, and a later poll hands the filled
 * buffer to the group; a prefill skips the countdown. The single-file loader has one buffer and so
 * one read at a time, whose result lands in the caller's table entry. Outside the waiting calls
 * nothing blocks, so reads finish only because callers keep asking.
 */
#include "SL_TerrainGeometryStreaming.h"

#include "Tracing/CR_Log.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

bool g_slTerrain_EnableAsyncLoading = true;

namespace
{
// Each stamp takes the value and then raises it, so between resets no two slots share a stamp and
// the smallest stamp marks the slot left unused the longest.
uint32_t s_slTerrainUseCounter = 0;

// Slot buffers come from the terrain image memory, which the groups' array grids reach.
uint8_t* slTerrainStreaming_AllocateAligned(size_t bytes)
{
    return slTerrainImage_Allocate(bytes);
}

void slTerrainStreaming_FreeAligned(uint8_t* memory)
{
    slTerrainImage_Free(memory);
}
}  // namespace

uint32_t slTerrainGeometry_GetUseCounter()
{
    return s_slTerrainUseCounter;
}

void slTerrainGeometry_ResetUseCounter()
{
    s_slTerrainUseCounter = 0;
}

slTerrainGeometryGroupArrayLoader::slTerrainGeometryGroupArrayLoader(uint32_t blockSize, uint32_t slotCount,
                                                                     uint32_t activeCount, const char* directory)
    : m_blockSize((blockSize + 15u) & ~15u),
      m_slotCount(slotCount),
      m_directory(directory != nullptr ? directory : ""),
      m_activeCount(activeCount)
{
    // Rounded block sizes keep each slot on the pool's own 16-byte alignment: 1153433 bytes become
    // 1153440, so slot 2 starts at 2306880.
    m_pool = slTerrainStreaming_AllocateAligned(size_t(m_blockSize) * m_slotCount + 16);
    m_slots = new Slot[m_slotCount > 0 ? m_slotCount : 1];
    for (uint32_t i = 0; i < m_slotCount; ++i)
        m_slots[i].buffer = m_pool + size_t(i) * m_blockSize;
}

slTerrainGeometryGroupArrayLoader::~slTerrainGeometryGroupArrayLoader()
{
    for (uint32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].request != 0 || m_slots[i].dataToFree != nullptr)
        {
            crLog_Fatal("GeometryGroupArrayLoader::~GeometryGroupArrayLoader couldn't free the pool since there are "
                        "geometry arrays still using the memory. Call FreeAllBlocks before destroying this object.");
            // The memory is kept: a read may still write into it.
            return;
        }
    delete[] m_slots;
    slTerrainStreaming_FreeAligned(m_pool);
}

int32_t slTerrainGeometryGroupArrayLoader::FindSlot(uint32_t blockX, uint32_t blockY) const
{
    return slTerrainSlots_Find(m_slots, m_slotCount, blockX, blockY);
}

// With an active count of 2 the window is 8 stamps: at counter 20 a slot stamped 13 is recent
// (distance 7), one stamped 12 is not.
bool slTerrainGeometryGroupArrayLoader::RecentlyUsed(const Slot& slot) const
{
    // Measured as a distance, so that a counter still below 4 x active count does not wrap.
    return slot.lastUse != NeverUsed && s_slTerrainUseCounter - slot.lastUse < 4u * m_activeCount;
}

// Hands the buffer to the group only on completion, under the key still stored in the slot, so
// blockX and blockY must not change while a request is open. Completion also stamps the slot,
// which protects a fresh block from being evicted at once.
slTerrainReadState slTerrainGeometryGroupArrayLoader::Poll(Slot& slot, slTerrainTileGeometryGroup* group,
                                                           const char* failure)
{
    const slTerrainReadState state = slTerrainRead_Poll(&slot.request, failure);
    if (state != slTerrainRead_Completed)
        return state;
    if (group != nullptr)
        group->EndStreamingGeometryArrayForTile({slot.blockX, slot.blockY}, slot.buffer, m_blockSize);
    slot.lastUse = s_slTerrainUseCounter++;
    return state;
}

void slTerrainGeometryGroupArrayLoader::Request(slTerrainTileGeometryGroup* group, uint32_t level, uint32_t tileX,
                                                uint32_t tileY)
{
    if (group == nullptr || m_slotCount == 0)
        return;
    const uint32_t bx = tileX / group->m_tilesPerArrayAcross, by = tileY / group->m_tilesPerArrayDown;
    const int32_t held = FindSlot(bx, by);
    if (held >= 0)
    {
        const slTerrainReadState result =
            Poll(m_slots[held], group, "IO error streaming geometry group array ( async ID = %i )");
        // Poll has already stamped a completed slot, and a failed one keeps its old stamp so that
        // it ages and becomes a victim. In the other states the stamp is renewed here, because the
        // tile is being drawn now.
        if (result != slTerrainRead_Completed && result != slTerrainRead_Failed)
            m_slots[held].lastUse = s_slTerrainUseCounter++;
        return;
    }
    // Runs before the loaded check because it polls the other slots and may hand finished arrays
    // to the group on the way.
    const bool canStart = CanStartRequest(group);
    if (group->IsGeometryArrayForTileLoaded({bx, by}))
        crLog_Fatal("Geometry array x=%d y=%d is loaded but has no corresponding slot", int(bx), int(by));
    if (!canStart)
        return;
    const int32_t victim = ChooseVictim();
    if (victim < 0)
    {
        // Every slot is reading or waiting: nothing is requested this frame.
        crLog_Error("There is not block available. Shouldn't get here");
        return;
    }
    Slot& slot = m_slots[victim];
    if (slot.dataToFree != nullptr)
    {
        crLog_Error("This could be another reason you're gonna leak Terrain later. m_geometryDataToFree was not NULL "
                    "and it is getting set again!\n");
        slTerrainTileGeometryGroup::ReleaseGeometryArray(slot.dataToFree);
        slot.dataToFree = nullptr;
    }
    // Detaching must come before the slot's key is overwritten below, since the key names the old
    // block. The group stops serving that array now, but its memory lives on in dataToFree until
    // the countdown ends.
    if (slot.lastUse != NeverUsed && m_group != nullptr)
        slot.dataToFree = m_group->DetachGeometryArrayForTile({slot.blockX, slot.blockY});
    slot.blockX = bx;
    slot.blockY = by;
    // UpdateDelays turns 2 into 1 on its first call, and into 0 on its second, when it starts the
    // read. Until then the non-zero delay also keeps ChooseVictim away from this slot.
    slot.delay = 2;
    slot.lastUse = s_slTerrainUseCounter++;
    slot.level = level;
    m_group = group;
}

// A never used slot allows a new request at once, whatever the others are doing. Otherwise slots
// that are reading, just completed, counting down or recently used are busy, while a read that
// failed in this poll is not. With an active count of 2, one pending read and one recent slot
// already refuse.
bool slTerrainGeometryGroupArrayLoader::CanStartRequest(slTerrainTileGeometryGroup* group)
{
    uint32_t busy = 0;
    for (uint32_t i = 0; i < m_slotCount; ++i)
    {
        Slot& slot = m_slots[i];
        if (slot.lastUse == NeverUsed)
            return true;
        if (slot.request != 0)
        {
            const slTerrainReadState result =
                Poll(slot, group, "IO Error streaming geometry group ( async ID = %i )");
            if (result == slTerrainRead_Pending || result == slTerrainRead_Completed)
                ++busy;
        }
        else if (slot.delay != 0 || RecentlyUsed(slot))
            ++busy;
    }
    return busy < m_activeCount;
}

// Takes the first never used slot, else the oldest one that is neither reading nor counting down.
// The result is -1 when no slot qualifies.
int32_t slTerrainGeometryGroupArrayLoader::ChooseVictim()
{
    int32_t best = -1;
    for (uint32_t i = 0; i < m_slotCount; ++i)
    {
        const Slot& slot = m_slots[i];
        if (slot.lastUse == NeverUsed)
            return int32_t(i);
        if (slot.request == 0 && slot.delay == 0 && (best < 0 || slot.lastUse < m_slots[best].lastUse))
            best = int32_t(i);
    }
    return best;
}

void slTerrainGeometryGroupArrayLoader::UpdateDelays()
{
    for (uint32_t i = 0; i < m_slotCount; ++i)
    {
        Slot& slot = m_slots[i];
        // Passes over idle slots and those still waiting; only a delay that drops from 1 to 0 in
        // this call goes on to the release and the read.
        if (slot.delay == 0 || --slot.delay != 0)
            continue;
        // The frames that could still draw from the old array are done.
        slTerrainTileGeometryGroup::ReleaseGeometryArray(slot.dataToFree);
        slot.dataToFree = nullptr;
        std::memset(slot.buffer, 0xFF, m_blockSize);
        slot.request = m_group != nullptr ? m_group->BeginStreamingGeometryArrayForTile(
                                                m_directory.c_str(), slot.level, {slot.blockX, slot.blockY},
                                                slot.buffer, m_blockSize)
                                          : 0;
        // If no read could be started, the slot goes back to never used, which makes it the first
        // choice for the next request.
        slot.lastUse = slot.request != 0 ? s_slTerrainUseCounter++ : NeverUsed;
    }
}

// Fills slots in index order, without victims or delays, and m_usedSlots falls back only in Reset.
// Tiles that share a block merely renew its stamp, and a block the group already has takes no
// slot.
bool slTerrainGeometryGroupArrayLoader::PrefillRequest(slTerrainTileGeometryGroup* group, uint32_t level,
                                                       uint32_t tileX, uint32_t tileY)
{
    if (group == nullptr || m_usedSlots >= m_slotCount)
        return false;
    const uint32_t bx = tileX / group->m_tilesPerArrayAcross, by = tileY / group->m_tilesPerArrayDown;
    const int32_t held = FindSlot(bx, by);
    if (held >= 0)
    {
        m_slots[held].lastUse = s_slTerrainUseCounter++;
        return true;
    }
    if (group->IsGeometryArrayForTileLoaded({bx, by}))
        return true;
    Slot& slot = m_slots[m_usedSlots];
    slot.blockX = bx;
    slot.blockY = by;
    std::memset(slot.buffer, 0xFF, m_blockSize);
    m_group = group;
    slot.request =
        group->BeginStreamingGeometryArrayForTile(m_directory.c_str(), level, {bx, by}, slot.buffer, m_blockSize);
    slot.level = level;
    slot.lastUse = s_slTerrainUseCounter++;
    ++m_usedSlots;
    return true;
}

bool slTerrainGeometryGroupArrayLoader::PollAll(slTerrainTileGeometryGroup* group)
{
    bool pending = false;
    // The loop does not stop at a pending slot, so one slow read never holds up the hand-over of
    // the others.
    for (uint32_t i = 0; i < m_slotCount; ++i)
        if (Poll(m_slots[i], group, "IO error streaming geometry group array ( async ID = %i )") ==
            slTerrainRead_Pending)
            pending = true;
    return pending;
}

void slTerrainGeometryGroupArrayLoader::WaitAll(slTerrainTileGeometryGroup* group)
{
    while (PollAll(group))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void slTerrainGeometryGroupArrayLoader::FreeAllBlocks(slTerrainTileGeometryGroup* group)
{
    // Waiting comes first because an open read still writes into its slot's buffer, and what
    // completes here is attached to the group, from which the loop below takes it back.
    WaitAll(group);
    for (uint32_t i = 0; i < m_slotCount; ++i)
    {
        Slot& slot = m_slots[i];
        if (slot.lastUse != NeverUsed && group != nullptr)
            slTerrainTileGeometryGroup::ReleaseGeometryArray(group->DetachGeometryArrayForTile({slot.blockX, slot.blockY}));
        slTerrainTileGeometryGroup::ReleaseGeometryArray(slot.dataToFree);
        slot.dataToFree = nullptr;
        slot.lastUse = NeverUsed;
        slot.request = 0;
        slot.delay = 0;
    }
}

void slTerrainGeometryGroupArrayLoader::Reset(slTerrainTileGeometryGroup* group)
{
    FreeAllBlocks(group);
    m_usedSlots = 0;
    m_group = nullptr;
}

// ---------------------------------------------------------------------------
slTerrainGeometryLoader::slTerrainGeometryLoader() : m_buffer(slTerrainStreaming_AllocateAligned(BufferSize)) {}

slTerrainGeometryLoader::~slTerrainGeometryLoader()
{
    // A pending read writes into m_buffer and then into the caller's entry, so that entry must
    // still exist when the loader is destroyed.
    Finish();
    slTerrainStreaming_FreeAligned(m_buffer);
}

bool slTerrainGeometryLoader::Poll()
{
    const slTerrainReadState state =
        slTerrainRead_Poll(&m_request, "IO Error streaming low lod geometry ( async ID = %i )");
    if (state == slTerrainRead_Pending)
        return false;
    if (state == slTerrainRead_Completed && m_entry != nullptr)
    {
        if (*m_entry != nullptr && *m_entry != FailedMarker())
            slTerrainTileGeometry::Free(*m_entry);
        *m_entry = slTerrainTileGeometry::LoadFromMemory(m_buffer, m_size);
        // A file that does not resolve is not asked for again.
        if (*m_entry == nullptr)
            *m_entry = FailedMarker();
    }
    // After a failed read the entry stays null, unlike after a file that does not resolve, so a
    // later Try asks for it again.
    m_entry = nullptr;
    return true;
}

void slTerrainGeometryLoader::Try(slTerrainTileGeometry** entry, const char* fileName)
{
    if (!Poll())
        return;
    // Tested after Poll, because that call may just have filled this very entry.
    if (entry == nullptr || *entry != nullptr)
        return;
    const uint32_t size = slTerrainFileIO_Get()->GetChunkSize(fileName);
    if (size == 0)
    {
        *entry = FailedMarker();
        return;
    }
    // A file of exactly 65536 bytes still fits; anything larger is marked as failed and not tried
    // again.
    if (size > BufferSize)
    {
        crLog_Warning("slTerrain::Renderer::GeometryLoader::Try failed to read a file in because the file size (%d) "
                      "was bigger than the buffer (%d).",
                      int(size), int(BufferSize));
        *entry = FailedMarker();
        return;
    }
    m_size = size;
    m_entry = entry;
    m_request = slTerrainFileIO_Get()->RequestChunk(fileName, m_buffer);
    if (m_request == 0)
    {
        m_entry = nullptr;
        *entry = FailedMarker();
    }
}

void slTerrainGeometryLoader::Finish()
{
    while (!Poll())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
