/*
 * Ties a pack's lifetime to the two buffers it reads into. Loading looks up the sizes, allocates
 * both parts and starts the read; the owner then polls until it is done and releases everything
 * together.
 */
#include "PM_TexturePackChunk.h"

#include <algorithm>
#include <utility>

#include "FileIO/FI_TableOfContents.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "PM_TexturePack.h"
#include "Tracing/CR_Log.h"

bool pmTexturePackChunk::Load(const char* chunk)
{
    Release();
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(chunk);
    if (sizes.first == 0 && sizes.second == 0)
        return false;
    // True says only that the chunk exists. With no pack held, IsDone is true at once and IsLoaded
    // stays false.
    if (!pmTexturePack_IsStarted())
        return true;
    header = mem_Allocate(std::max<uint32_t>(sizes.first, 1));
    data = memVram_AllocateAligned(std::max<uint32_t>(sizes.second, 1), 1);
    if (header != nullptr && data != nullptr)
        pack = pmTexturePack_LoadAsync(chunk, header, data, 0);
    if (pack == nullptr)
    {
        crLog_Error("Unable to start the texture pack %s", chunk);
        Release();
    }
    return true;
}

bool pmTexturePackChunk::IsDone() const { return pack == nullptr || pmTexturePack_IsDone(pack); }

bool pmTexturePackChunk::IsLoaded() const
{
    return pack != nullptr && pmTexturePack_IsDone(pack) && !pmTexturePack_HasFailed(pack);
}

void pmTexturePackChunk::Release()
{
    // The pack goes first, because it still refers to both buffers.
    if (pack != nullptr)
        pmTexturePack_Destroy(pack);
    if (header != nullptr)
        mem_Free(header);
    if (data != nullptr)
        memVram_Free(data);
    *this = pmTexturePackChunk();
}
