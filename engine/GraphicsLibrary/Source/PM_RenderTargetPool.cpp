/*
 * Holds a fixed list of render-target textures and lends them out by size, format and level count.
 * Creation publishes the pool in s_rtpPool, runs the game's callback, which hands over the entry
 * list, and then turns each entry into a slot with a texture. Acquire marks matching slots as in
 * use and hands out references; Release clears the mark and gives the reference back. Device loss
 * drops the pool and the reset runs the stored callback again, so the callback and the memory pool
 * number live outside the pool.
 */
#include "PM_RenderTargetPool.h"

#include <cstring>

#include "Memory/MEM_PoolTable.h"
#include "PM_RenderControl.h"
#include "Tracing/CR_Log.h"

namespace
{
struct pmRtpSlot
{
    // Null when the creation failed; RtpTake then passes over the slot.
    pmTexture* texture;
    // Set by RtpTake and cleared by Release; the texture stays in the slot either way.
    int32_t inUse;
    // Takes since the counters were last zeroed, not the number of present users.
    int32_t useCount;
};

struct pmRtpPool
{
    pmRenderTargetPoolEntry* entries;
    int32_t count;
    // Parallel to entries: slot i belongs to entry i. Null until RtpAllocate has run.
    pmRtpSlot* slots;
    int32_t memoryPool;
    // Non-zero while the creation callback runs, the one time SetEntries accepts a list.
    int32_t inCallback;
    int32_t statsRequested;
    // Set once the counters have been zeroed for a request; the next print then reports.
    int32_t statsArmed;
};

pmRtpPool* s_rtpPool = nullptr;
pmRenderTargetPoolCallback s_rtpCallback = nullptr;
int32_t s_rtpMemoryPool = -1;  // current when the last pool was created

void RtpAllocate(pmRtpPool* pool)
{
    if (pool->slots != nullptr)
    {
        crLog_Error("pmRenderTargetPoolInternal_AllocateRenderTargets called when render targets have already been "
                    "allocated. Aborting function.");
        return;
    }
    // At least one zeroed slot, so a pool without entries also has a non-null array, which is the
    // sign that allocation took place.
    pool->slots = new pmRtpSlot[pool->count > 0 ? pool->count : 1]();
    for (int32_t i = 0; i < pool->count; ++i)
    {
        const pmRenderTargetPoolEntry& e = pool->entries[i];
        // Mode 4 doubles both sides, mode 3 the height alone: 640x360 becomes 1280x720 in mode 4
        // and 640x720 in mode 3. Acquire scales a request in the same way, so the two places must
        // change together.
        const uint32_t width = e.multisampleMode == 4 ? e.width * 2 : e.width;
        const uint32_t height = e.multisampleMode == 3 || e.multisampleMode == 4 ? e.height * 2 : e.height;
        pool->slots[i].texture = pmTexture_Create2D("render_target", width, height, e.format, e.levels);
        if (pool->slots[i].texture == nullptr)
            crLog_Error("pmRenderTargetPoolInternal_AllocateRenderTargets failed to allocate target %d with width=%d "
                        "height=%d mips=%d format=%d multisample=%d. Continuing.\n",
                        i, int(e.width), int(e.height), int(e.levels), int(e.format), int(e.multisampleMode));
    }
}

void RtpFree(pmRtpPool* pool)
{
    if (pool->slots == nullptr)
    {
        crLog_Error("pmRenderTargetPoolInternal_FreeRenderTargets called when render targets have not been allocated. "
                    "Aborting function.");
        return;
    }
    // The pool gives up its textures whether or not their slots are marked as in use.
    for (int32_t i = 0; i < pool->count; ++i)
        if (pool->slots[i].texture != nullptr)
            pmTexture_Destroy(pool->slots[i].texture);
    delete[] pool->slots;
    pool->slots = nullptr;
}

// The first free slot whose texture has the size, the format and (unless 0) the level count.
pmTexture* RtpTake(pmRtpPool* pool, uint32_t width, uint32_t height, pmTextureFormat format, uint32_t levels)
{
    for (int32_t i = 0; i < pool->count; ++i)
    {
        pmRtpSlot& slot = pool->slots[i];
        // The size compared is that of the real texture, so the caller passes sizes already scaled
        // for multisampling.
        if (slot.inUse || slot.texture == nullptr || pmTexture_GetWidth(slot.texture) != width ||
            pmTexture_GetHeight(slot.texture) != height || pmTexture_GetFormat(slot.texture) != format ||
            (levels != 0 && pmTexture_GetLevelCount(slot.texture) != levels))
            continue;
        ++slot.useCount;
        slot.inUse = 1;
        // The caller gets a reference of its own; Release gives it back while the slot keeps the
        // texture for later requests.
        return pmTexture_AddReference(slot.texture);
    }
    return nullptr;
}
}  // namespace

void pmRenderTargetPool_SetCreationCallback(pmRenderTargetPoolCallback callback) { s_rtpCallback = callback; }

void pmRenderTargetPool_Create()
{
    // An existing pool is kept, so a second call does not run the callback again.
    if (s_rtpPool != nullptr)
        return;
    pmRtpPool* pool = new pmRtpPool();
    if (pool == nullptr)
    {
        crLog_Error("pmRenderTargetPool_Create failed allocating memory. Aborting function.");
        return;
    }
    std::memset(pool, 0, sizeof(*pool));
    // Also remembered outside the pool, so that OnDeviceReset can rebuild in the same memory pool
    // after this object is gone.
    pool->memoryPool = s_rtpMemoryPool = mem_GetCurrentPool();
    // Must be published before the callback runs, since SetEntries stores its list through
    // s_rtpPool.
    s_rtpPool = pool;
    if (s_rtpCallback != nullptr)
    {
        pool->inCallback = 1;
        s_rtpCallback(pmRenderControl_GetRequestedWidth(), pmRenderControl_GetRequestedHeight());
        pool->inCallback = 0;
    }
    RtpAllocate(pool);
}

void pmRenderTargetPool_SetEntries(const pmRenderTargetPoolEntry* entries, int32_t count)
{
    if (s_rtpPool == nullptr || !s_rtpPool->inCallback)
    {
        crLog_Error("pmRenderTargetPool_SetEntries called outside the render target pool creation callback. This "
                    "function may only ever be called from within the render target pool creation callback. Aborting "
                    "function.");
        return;
    }
    if (s_rtpPool->entries != nullptr)
    {
        crLog_Warning("pmRenderTargetPool_SetEntries appears to have been called more than once. Using the entry list "
                      "from the latest call.");
        delete[] s_rtpPool->entries;
        s_rtpPool->entries = nullptr;
        s_rtpPool->count = 0;
    }
    // An empty list is accepted; with an earlier list dropped just above, the pool is then left
    // without entries.
    if (count <= 0 || entries == nullptr)
        return;
    // The list is copied, so the callback may pass a temporary array.
    s_rtpPool->entries = new pmRenderTargetPoolEntry[size_t(count)];
    std::memcpy(s_rtpPool->entries, entries, sizeof(pmRenderTargetPoolEntry) * size_t(count));
    s_rtpPool->count = count;
}

void pmRenderTargetPool_Destroy()
{
    if (s_rtpPool == nullptr)
        return;
    RtpFree(s_rtpPool);
    delete[] s_rtpPool->entries;
    delete s_rtpPool;
    s_rtpPool = nullptr;
}

bool pmRenderTargetPool_Exists() { return s_rtpPool != nullptr; }

int32_t pmRenderTargetPool_Acquire(pmRenderTargetSet* set, const pmRenderTargetRequest* request)
{
    if (s_rtpPool == nullptr)
    {
        crLog_Error("pmRenderTargetPoolInternal_Acquire called when the pool is NULL. Aborting function.");
        return 1;
    }
    if (set == nullptr)
    {
        crLog_Error("pmRenderTargetPoolInternal_Acquire called with NULL acquisition parameter. Aborting function.");
        return 1;
    }
    if (request == nullptr)
    {
        crLog_Error("pmRenderTargetPoolInternal_Acquire called with a NULL request parameter. Aborting function.");
        return 1;
    }
    // Cleared first, so that a miss or an unused place reads as null.
    std::memset(set, 0, sizeof(*set));
    const pmTargetParameters& p = request->params;
    const uint32_t width = p.multisampleMode == 4 ? p.width * 2 : p.width;
    const uint32_t height = p.multisampleMode == 3 || p.multisampleMode == 4 ? p.height * 2 : p.height;
    // A miss does not undo the other takes. With two colours found and the depth missing, the
    // result is 1 and two slots stay in use until the caller releases those textures.
    int32_t misses = 0;
    for (uint32_t i = 0; i < p.colourCount && i < 4; ++i)
        if ((set->textures[i] = RtpTake(s_rtpPool, width, height, p.colourFormats[i], request->levels[i])) == nullptr)
            ++misses;
    if (p.depthFormat != pmTextureFormat_None &&
        (set->textures[4] = RtpTake(s_rtpPool, width, height, p.depthFormat, request->levels[4])) == nullptr)
        ++misses;
    return misses;
}

void pmRenderTargetPool_Release(pmTexture* texture)
{
    if (s_rtpPool == nullptr)
    {
        crLog_Error("pmRenderTargetPoolInternal_Release called when the pool is NULL. Aborting function.");
        return;
    }
    if (texture == nullptr)
    {
        crLog_Error("pmRenderTargetPoolInternal_Release called with a NULL texture. Aborting function.");
        return;
    }
    for (int32_t i = 0; i < s_rtpPool->count; ++i)
    {
        pmRtpSlot& slot = s_rtpPool->slots[i];
        if (slot.texture != texture)
            continue;
        // A second release of the same texture stops here, before its reference would be given
        // back twice.
        if (!slot.inUse)
        {
            crLog_Error("pmRenderTargetPoolInternal_Release called with a texture that came from the pool, but is not "
                        "in use. Aborting function.");
            return;
        }
        slot.inUse = 0;
        pmTexture_Destroy(texture);
        return;
    }
    crLog_Error("pmRenderTargetPoolInternal_Release called with a texture that doesn't appear to have come from the "
                "render target pool. Aborting function.");
}

void pmRenderTargetPool_RequestStats()
{
    if (s_rtpPool != nullptr)
        s_rtpPool->statsRequested = 1;
}

// A report takes two calls after a request: the first zeroes the counters and arms, the second
// prints the takes made in between and clears both flags. Without a request nothing is logged.
void pmRenderTargetPool_PrintStats()
{
    if (s_rtpPool == nullptr || !s_rtpPool->statsRequested)
        return;
    if (s_rtpPool->slots == nullptr)
    {
        crLog_Error("pmRenderTargetPoolInternal_GetAndReset called when render targets have not been allocated. "
                    "Aborting function.");
        return;
    }
    if (!s_rtpPool->statsArmed)
    {
        for (int32_t i = 0; i < s_rtpPool->count; ++i)
            s_rtpPool->slots[i].useCount = 0;
        s_rtpPool->statsArmed = 1;
        return;
    }
    crLog_Info("Render Target Stats:\n");
    for (int32_t i = 0; i < s_rtpPool->count; ++i)
    {
        const pmRenderTargetPoolEntry& e = s_rtpPool->entries[i];
        pmRtpSlot& slot = s_rtpPool->slots[i];
        if (slot.inUse)
            crLog_Info("%d, %d x %d mips: %d, in use\n", i, int(e.width), int(e.height), int(e.levels));
        else
            crLog_Info("%d, %d x %d mips: %d count: %d\n", i, int(e.width), int(e.height), int(e.levels), slot.useCount);
        slot.useCount = 0;
    }
    s_rtpPool->statsArmed = 0;
    s_rtpPool->statsRequested = 0;
}

int32_t pmRenderTargetPool_GetEntryCount() { return s_rtpPool != nullptr ? s_rtpPool->count : 0; }

// Gives the slot's own pointer without adding a reference. The result is also null for a target
// that could not be created.
pmTexture* pmRenderTargetPool_GetEntryTexture(int32_t index)
{
    if (s_rtpPool == nullptr || s_rtpPool->slots == nullptr || index < 0 || index >= s_rtpPool->count)
        return nullptr;
    return s_rtpPool->slots[index].texture;
}

int32_t pmRenderTargetPool_GetInUseCount()
{
    if (s_rtpPool == nullptr || s_rtpPool->slots == nullptr)
        return 0;
    int32_t inUse = 0;
    for (int32_t i = 0; i < s_rtpPool->count; ++i)
        inUse += s_rtpPool->slots[i].inUse != 0 ? 1 : 0;
    return inUse;
}

void pmRenderTargetPool_OnDeviceLost() { pmRenderTargetPool_Destroy(); }

// Create does nothing while a pool exists, so OnDeviceLost has to run first for a rebuild to
// happen.
void pmRenderTargetPool_OnDeviceReset()
{
    // Before the first pool the remembered number is -1; the current pool is then pushed again,
    // which keeps the pop below balanced.
    mem_PushPool(s_rtpMemoryPool >= 0 ? s_rtpMemoryPool : mem_GetCurrentPool());
    pmRenderTargetPool_Create();
    mem_PopPool();
}
