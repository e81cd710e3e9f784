/*
 * Streams chunks of collision tiles into a fixed set of slots and keeps a grid of pointers into
 * the loaded buffers. Request does nearly all the work: while looking for the wanted chunk it
 * polls the reads in flight, publishes finished tiles through SetChunkTiles and picks a slot to
 * reuse. A slot's coordinates say which chunk it stands for, and a nonzero request says its buffer
 * is still being written. Grid pointers last only until their slot is reused, so callers should
 * fetch them again with GetTile after a Request.
 */
#include "SL_CollisionArrayLoader.h"

#include "Memory/MEM_PoolTable.h"
#include "SL_TerrainFileIO.h"
#include "Tracing/CR_Log.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

std::string slCollisionArrayLoader_ChunkName(const char* directory, int32_t column, int32_t row)
{
    char name[64];
    // Column 3, row 12 gives "tcf_0003_0012.w32.chunk". The directory is put in front as it is, so
    // it must end with its own separator.
    std::snprintf(name, sizeof(name), "tcf_%04d_%04d%s.chunk", int(column), int(row), ".w32");
    return std::string(directory != nullptr ? directory : "") + name;
}

bool slCollisionArrayLoader_ResolveChunk(uint8_t* image, size_t size, const slTerrainCollisionTileRecord* tiles[4])
{
    const auto* root = static_cast<const slTerrainHiResChunk*>(slTerrainImage_Resolve(image, size));
    const uint8_t* end = image + size;
    const auto* rootBytes = reinterpret_cast<const uint8_t*>(root);
    if (root == nullptr || rootBytes > end || size_t(end - rootBytes) < sizeof(*root) ||
        reinterpret_cast<uintptr_t>(root) % 4 != 0)
        return false;
    const crRelPtr<slTerrainCollisionTileRecord>* list = root->m_tiles.Get();
    const auto* listBytes = reinterpret_cast<const uint8_t*>(list);
    // The pointer is compared with the end before subtracting; a negative difference cast to
    // size_t would pass the size test.
    if (list == nullptr || listBytes < image || listBytes > end || size_t(end - listBytes) < 4 * sizeof(*list) ||
        reinterpret_cast<uintptr_t>(list) % 4 != 0)
        return false;
    for (int i = 0; i < 4; ++i)
    {
        tiles[i] = list[i].Get();
        // A null tile is allowed and stays null. On a false return some of tiles may already be
        // written, so the caller must ignore them all.
        if (tiles[i] != nullptr && !slTerrainCollisionTileRecord_Check(tiles[i], image, end))
            return false;
    }
    return true;
}

slCollisionArrayLoader* slCollisionArrayLoader::Create(uint32_t width, uint32_t height, const char* directory,
                                                       uint32_t blockSize, uint32_t slotCount)
{
    auto* loader = new slCollisionArrayLoader();
    loader->m_directory = directory != nullptr ? directory : "";
    loader->m_slotCount = slotCount;
    // Rounding, for example 1000 to 1008, keeps each slot's buffer on a 16-byte boundary within
    // the one aligned allocation.
    loader->m_blockSize = (blockSize + 15u) & ~15u;
    loader->m_width = width;
    loader->m_height = height;
    const size_t cells = size_t(width) * height;
    // The trailing parentheses zero the grid, so GetTile returns null until a chunk arrives.
    loader->m_grid = new const slTerrainCollisionTileRecord*[cells > 0 ? cells : 1]();
    const size_t bytes = size_t(slotCount) * loader->m_blockSize;
    loader->m_blocks = static_cast<uint8_t*>(mem_AllocateAligned(bytes > 0 ? bytes : 16, 16));
    if (loader->m_blocks != nullptr)
        std::memset(loader->m_blocks, 0, bytes);
    loader->m_slots = new Slot[slotCount > 0 ? slotCount : 1];
    for (uint32_t i = 0; i < slotCount; ++i)
        loader->m_slots[i] = {0, -1, -1, loader->m_blocks + size_t(i) * loader->m_blockSize, 0};
    return loader;
}

void slCollisionArrayLoader::Destroy(slCollisionArrayLoader* loader)
{
    if (loader == nullptr)
        return;
    // Reads in flight write into the slot buffers, so they must end before the blocks are freed.
    for (uint32_t i = 0; i < loader->m_slotCount; ++i)
        loader->WaitForRead(loader->m_slots[i]);
    mem_Free(loader->m_blocks);
    delete[] loader->m_grid;
    delete[] loader->m_slots;
    delete loader;
}

slTerrainFileIO* slCollisionArrayLoader::IO() const
{
    // Looked up on each use. A request number belongs to the I/O object that issued it, so
    // SetFileIO should not switch objects while a read is in flight.
    return m_io != nullptr ? m_io : slTerrainFileIO_Get();
}

void slCollisionArrayLoader::WaitForRead(const Slot& slot) const
{
    if (slot.request == 0)
        return;
    slTerrainFileIO* io = IO();
    // Status 0 means pending, negative failed and positive finished. The loop drives the I/O
    // itself and blocks the calling thread until the read ends either way.
    while (io->GetRequestStatus(slot.request) == 0)
    {
        io->Update();
        std::this_thread::yield();
    }
}

void slCollisionArrayLoader::CompleteReads()
{
    for (uint32_t i = 0; i < m_slotCount; ++i)
    {
        const Slot& slot = m_slots[i];
        if (slot.request == 0)
            continue;
        WaitForRead(slot);
        // Asking for the slot's own chunk polls it (and the slots before it) and starts nothing.
        Request(slot.column * 2, slot.row * 2, slot.priority);
    }
}

const slTerrainCollisionTileRecord* slCollisionArrayLoader::GetTile(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || uint32_t(column) >= m_width || uint32_t(row) >= m_height)
        return nullptr;
    return m_grid[size_t(row) * m_width + size_t(column)];
}

void slCollisionArrayLoader::ResetPriorities()
{
    for (uint32_t i = 0; i < m_slotCount; ++i)
        m_slots[i].priority = 0;
}

void slCollisionArrayLoader::SetPriority(int32_t column, int32_t row, int32_t priority)
{
    // Halving turns tile coordinates into chunk coordinates: tiles (4, 2) to (5, 3) all belong to
    // chunk (2, 1).
    for (uint32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].column == column >> 1 && m_slots[i].row == row >> 1)
        {
            m_slots[i].priority = priority;
            return;
        }
}

int32_t slCollisionArrayLoader::GetPriority(int32_t column, int32_t row) const
{
    for (uint32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].column == column >> 1 && m_slots[i].row == row >> 1)
            return m_slots[i].priority;
    return 0;
}

void slCollisionArrayLoader::SetChunkTiles(int32_t column, int32_t row, const slTerrainCollisionTileRecord* const tiles[4])
{
    // A chunk on an odd right or bottom edge has tiles past the grid: they are skipped.
    for (int i = 0; i < 4; ++i)
    {
        // Bit 0 of i picks the column and bit 1 the row: in chunk (2, 1), i = 3 is tile (5, 3).
        const int32_t c = 2 * column + (i & 1), r = 2 * row + (i >> 1);
        if (c >= 0 && r >= 0 && uint32_t(c) < m_width && uint32_t(r) < m_height)
            m_grid[size_t(r) * m_width + size_t(c)] = tiles != nullptr ? tiles[i] : nullptr;
    }
}

void slCollisionArrayLoader::Empty(Slot& slot)
{
    // The buffer stays with the slot. The grid needs no clearing here, because the slot's old
    // tiles were removed when its failed read was set up.
    slot.column = -1;
    slot.row = -1;
    slot.request = 0;
    slot.priority = 0;
}

void slCollisionArrayLoader::Request(int32_t column, int32_t row, int32_t priority)
{
    const int32_t x = column >> 1, y = row >> 1;
    slTerrainFileIO* io = IO();
    Slot* candidate = nullptr;
    for (uint32_t i = 0; i < m_slotCount; ++i)
    {
        Slot& slot = m_slots[i];
        const bool holds = slot.column == x && slot.row == y;
        // A request can raise the priority of a chunk already held but not lower it;
        // ResetPriorities and SetPriority do that.
        if (holds && slot.priority < priority)
            slot.priority = priority;
        if (slot.request != 0)
        {
            const int32_t status = io->GetRequestStatus(slot.request);
            if (status < 0)
            {
                // Saved first, because Empty overwrites the coordinates that the message and the
                // test below need.
                const int32_t failedColumn = slot.column, failedRow = slot.row;
                Empty(slot);
                crLog_Error("Error occurred while streaming hi res collision for (%d, %d)", int(failedColumn),
                            int(failedRow));
                // A failed read of the wanted chunk is not retried in this call; a later Request
                // may start it again.
                if (failedColumn == x && failedRow == y)
                    return;
                candidate = &slot;
                break;
            }
            if (status > 0)
            {
                const slTerrainCollisionTileRecord* tiles[4];
                // An unsound chunk publishes nothing, but its slot keeps the coordinates. The
                // chunk thus counts as held and is not read again until the slot is reused.
                if (slCollisionArrayLoader_ResolveChunk(slot.buffer, m_blockSize, tiles))
                    SetChunkTiles(slot.column, slot.row, tiles);
                else
                    crLog_Error("Hi res collision chunk (%d, %d) is not a sound chunk; the low resolution tiles "
                                "stay in use",
                                int(slot.column), int(slot.row));
                slot.request = 0;
                if (holds)
                    return;
                continue;
            }
            if (holds)
                return;
            continue;
        }
        if (holds)
            return;
        // The comparison is strict, so an idle slot whose priority equals the request's keeps its
        // chunk. Among several lower ones the last wins: priorities 0, 1, 2 and a request of 2
        // choose the second slot.
        if (slot.priority < priority)
            candidate = &slot;
    }
    if (candidate == nullptr)
        return;
    // The old chunk's grid pointers lead into this buffer, so they must go before the new read
    // overwrites it.
    if (candidate->column >= 0)
        SetChunkTiles(candidate->column, candidate->row, nullptr);
    candidate->column = x;
    candidate->row = y;
    const std::string name = slCollisionArrayLoader_ChunkName(m_directory.c_str(), x, y);
    const uint32_t size = io->GetChunkSize(name.c_str());
    // The slot keeps the new coordinates without a request, so a chunk of size zero counts as held
    // and is not looked up on each call. An oversized chunk below is treated the same way.
    if (size == 0)
        return;
    if (size > m_blockSize)
    {
        crLog_Error("Chunk %s excess the size of hi res collision block size (chunkSize=%d, blockSize=%d)",
                    name.c_str(), int(size), int(m_blockSize));
        return;
    }
    candidate->request = io->RequestChunk(name.c_str(), candidate->buffer);
    // Zero is also the mark for no read in flight, so the slot is emptied; otherwise the chunk
    // would pass for loaded and not be asked for again.
    if (candidate->request == 0)
    {
        crLog_Error("Error occurred while trying to stream in %s", name.c_str());
        Empty(*candidate);
    }
}
