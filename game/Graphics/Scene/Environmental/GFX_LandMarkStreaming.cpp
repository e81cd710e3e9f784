/*
 * Streams landmark types in two parts: the low chunk is requested as soon as a type's record is
 * made, the high chunk is read into a shared slot buffer while the record is referenced. The
 * manager owns records and slots; a record takes a slot on its first reference and returns it on
 * its last. Once a read has ended the caller runs BuildLowModels or BuildHighModels, which check
 * the header and resolve the models inside the read buffer. That buffer must stay put until the
 * models are released, so teardown goes models first, memory last.
 */
#include "Graphics/Scene/Environmental/GFX_LandMarkStreaming.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Debugging/CR_Debug.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Character/RG_SkeletonPrototype.h"
#include "Interpolation/RG_Animation.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "PM_Model.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_VertexDecl.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"

namespace
{
// Read whenever a resolve bracket opens, so a new value reaches chunks built after the change and
// leaves models already resolved as they are.
uint32_t g_droppedMipMaps = 0;

// Makes a remembered pair of pools current for a scope (-1: the current one stays).
class LmPools
{
public:
    // The two flags record which pushes were made, so that the destructor pops exactly those, in
    // reverse order; a pop without its push would unbalance the pool stack for the caller.
    LmPools(int32_t pool, int32_t videoPool) : m_pool(pool >= 0), m_video(videoPool >= 0)
    {
        if (m_pool)
            mem_PushPool(pool);
        if (m_video)
            memVram_PushPool(videoPool);
    }
    ~LmPools()
    {
        if (m_video)
            memVram_PopPool();
        if (m_pool)
            mem_PopPool();
    }
    LmPools(const LmPools&) = delete;
    LmPools& operator=(const LmPools&) = delete;

private:
    bool m_pool;
    bool m_video;
};

// While a chunk's models resolve: textures skip the dropped mip levels, texture loads by name are
// suppressed (the pack brings them) and vertex declarations are not shared.
class LmResolveBracket
{
public:
    // The sharing flag is saved before it is switched off, because the dictionary may already have
    // been disabled by the caller and must then stay disabled afterwards.
    LmResolveBracket() : m_sharing(pmVertexDeclDictionary_IsEnabled())
    {
        pmTexture_SetSizeShift(int32_t(g_droppedMipMaps));
        pmTexturePack_SetSizeShift(int32_t(g_droppedMipMaps));
        pmVertexDeclDictionary_SetEnabled(false);
        pmTexture_SetLoadSuppressed(1);
    }
    // The size shifts and the load suppression go back to 0, not to an earlier value, so a bracket
    // must not be opened inside another: the inner one would end both for the rest of the outer.
    ~LmResolveBracket()
    {
        pmTexture_SetLoadSuppressed(0);
        pmVertexDeclDictionary_SetEnabled(m_sharing);
        pmTexturePack_SetSizeShift(0);
        pmTexture_SetSizeShift(0);
    }
    LmResolveBracket(const LmResolveBracket&) = delete;
    LmResolveBracket& operator=(const LmResolveBracket&) = delete;

private:
    bool m_sharing;
};

// Assembles the word byte by byte, so neither the alignment of data nor the byte order of the
// machine matters: the bytes 10 02 00 00 (hex) give 0x210, which is 528.
uint32_t ReadWord(const uint8_t* data, uint32_t index)
{
    const uint8_t* p = data + index * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A section of size bytes at offset lies within the part (size 0: nothing to check).
bool SectionFits(uint32_t offset, uint32_t size, uint32_t partSize)
{
    // The sum is made in 64 bits because a corrupt offset could wrap in 32: offset 0xFFFFFFF0 with
    // size 0x20 would come out as 0x10 and pass.
    return size == 0 || uint64_t(offset) + size <= partSize;
}

// Header must consist of 32-bit words alone, since the decoded words are copied over it as one
// block. On failure out is left untouched.
template <class Header>
bool ReadHeader(const void* data, uint32_t size, Header* out)
{
    constexpr uint32_t words = sizeof(Header) / 4;
    if (data == nullptr || size < sizeof(Header))
        return false;
    uint32_t values[words];
    for (uint32_t i = 0; i < words; ++i)
        values[i] = ReadWord(static_cast<const uint8_t*>(data), i);
    std::memcpy(out, values, sizeof(Header));
    return true;
}

// The model of a section resolved in place; null for an empty section.
pmModel* ResolveModel(uint8_t* part, uint32_t offset, uint32_t size)
{
    return size != 0 ? pmModel_LoadFromMemory(part + offset, size) : nullptr;
}

// Switches declaration sharing off around the stream release, the same setting the model was
// resolved under, then restores it. The pointer is taken by reference and nulled, so a second call
// on the same table entry does nothing.
void ReleaseModel(pmModel*& model)
{
    if (model == nullptr)
        return;
    const bool sharing = pmVertexDeclDictionary_IsEnabled();
    pmVertexDeclDictionary_SetEnabled(false);
    pmModel_ReleaseStreams(model);
    pmVertexDeclDictionary_SetEnabled(sharing);
    pmModel_Destroy(model);
    model = nullptr;
}

// Request id 0 stands for no read and reports -1, so callers that test for 0 (pending) never wait
// on a read that was not issued.
int32_t RequestStatus(uint32_t request)
{
    return request != 0 ? fiAsync_GetRequestStatus(request) : -1;
}
} // namespace

void gfxLandMarkStreaming_SetDroppedMipMaps(uint32_t levels) { g_droppedMipMaps = levels; }

uint32_t gfxLandMarkStreaming_GetDroppedMipMaps() { return g_droppedMipMaps; }

void gfxLandMarkStreaming_LowChunkName(char* out, size_t size, const char* name)
{
    std::snprintf(out, size, "landmarks/%s.landmark_low.w32.chunk", name);
}

void gfxLandMarkStreaming_HighChunkName(char* out, size_t size, const char* name)
{
    std::snprintf(out, size, "landmarks/%s.landmark_high.w32.chunk", name);
}

// Checks the sections before anything is resolved, as the later code adds the offsets to the
// buffer without a further look. The texture pack has no size of its own, so just its start is
// checked; it runs to the end of the part. The result goes to out after the last check, so a
// failed read leaves out as it was.
bool gfxLandMarkLowHeader_Read(const void* data, uint32_t size, const char* name, gfxLandMarkLowHeader* out)
{
    gfxLandMarkLowHeader header = {};
    bool good = ReadHeader(data, size, &header);
    good = good && SectionFits(header.lod1Offset, header.lod1Size, size) &&
           SectionFits(header.lod2Offset, header.lod2Size, size) &&
           SectionFits(header.damagedLod1Offset, header.damagedLod1Size, size) &&
           SectionFits(header.damagedLod2Offset, header.damagedLod2Size, size) &&
           SectionFits(header.collisionOffset, header.collisionSize, size) &&
           (header.texturePackPresent == 0 || header.texturePackOffset < size);
    if (!good)
    {
        crLog_Error("%s(%d): bad low chunk of landmark %s (%u bytes)", __FILE__, __LINE__, name != nullptr ? name : "",
                    size);
        return false;
    }
    *out = header;
    return true;
}

// Works like the low header's check, but the skeleton and animation offsets are tested when the
// damage flag is set and ignored otherwise.
bool gfxLandMarkHighHeader_Read(const void* data, uint32_t size, const char* name, gfxLandMarkHighHeader* out)
{
    gfxLandMarkHighHeader header = {};
    bool good = ReadHeader(data, size, &header);
    good = good && SectionFits(header.lod0Offset, header.lod0Size, size) &&
           SectionFits(header.damagedLod0Offset, header.damagedLod0Size, size) &&
           (header.damagePresent == 0 || (header.skeletonOffset < size && header.animationOffset < size));
    if (!good)
    {
        crLog_Error("%s(%d): bad high chunk of landmark %s (%u bytes)", __FILE__, __LINE__,
                    name != nullptr ? name : "", size);
        return false;
    }
    *out = header;
    return true;
}

int32_t gfxStreamedLandmark::GetLowRequestStatus() const { return RequestStatus(lowRequest); }

int32_t gfxStreamedLandmark::GetHighRequestStatus() const { return RequestStatus(highRequest); }

// A failed read counts as finished too; only a status of 0 holds this back.
bool gfxStreamedLandmark::AreRequestsFinished() const
{
    return (lowRequest == 0 || GetLowRequestStatus() != 0) && (highRequest == 0 || GetHighRequestStatus() != 0);
}

// May be called again at no cost: the first success sets lowResolved and later calls return at
// once. On failure the header is zeroed, so that IsDestructible does not answer from a rejected
// chunk.
bool gfxStreamedLandmark::BuildLowModels()
{
    if (lowResolved)
        return true;
    if (GetLowRequestStatus() != 1 ||
        !gfxLandMarkLowHeader_Read(lowMain.data(), uint32_t(lowMain.size()), name, &lowHeader))
    {
        lowHeader = {};
        return false;
    }
    uint8_t* part = lowMain.data();
    // The pack's header part runs from its offset to the end of the main part; its images are the
    // whole video part.
    uint8_t* packHeader = lowHeader.texturePackPresent != 0 ? part + lowHeader.texturePackOffset : nullptr;
    // With a main part of 4096 bytes and the pack at 3072, the pack header gets 1024 bytes.
    // Without a pack the value goes unused.
    const uint32_t packHeaderSize = uint32_t(lowMain.size()) - lowHeader.texturePackOffset;
    if (packHeader != nullptr)
        if (const char* reason = pmTexturePack_CheckHeader(packHeader, packHeaderSize, lowVideo.size()))
        {
            crLog_Error("%s(%d): bad texture pack in the low chunk of landmark %s: %s", __FILE__, __LINE__, name,
                        reason);
            lowHeader = {};
            return false;
        }
    // The pools are declared before the bracket, so the bracket closes first and its restoring
    // calls still run under the record's pools.
    LmPools pools(memoryPool, videoPool);
    LmResolveBracket bracket;
    // The pack has to exist before the models resolve: the bracket suppresses texture loads by
    // name, so the textures have to come from here.
    if (packHeader != nullptr && pmTexturePack_IsStarted())
        texturePack = pmTexturePack_CreateFromMemorySized(packHeader, packHeaderSize, lowVideo.data(),
                                                          uint32_t(lowVideo.size()));
    models[gfxLandMarkModel_Lod1] = ResolveModel(part, lowHeader.lod1Offset, lowHeader.lod1Size);
    models[gfxLandMarkModel_Lod2] = ResolveModel(part, lowHeader.lod2Offset, lowHeader.lod2Size);
    // The size of damaged LOD1 decides for both damaged levels, matching IsDestructible; a damaged
    // LOD2 alone is not resolved.
    if (lowHeader.damagedLod1Size != 0)
    {
        models[gfxLandMarkModel_DamagedLod1] =
            ResolveModel(part, lowHeader.damagedLod1Offset, lowHeader.damagedLod1Size);
        models[gfxLandMarkModel_DamagedLod2] =
            ResolveModel(part, lowHeader.damagedLod2Offset, lowHeader.damagedLod2Size);
    }
    // From here on models and collision data point into lowMain, so that vector must not be
    // resized until Destroy has released them.
    lowResolved = true;
    return true;
}

// Needs a slot buffer and a read that ended well. When several buildings share the record, the
// first call resolves the models and the others return true at once and pick up the same pointers.
bool gfxStreamedLandmark::BuildHighModels()
{
    if (highResolved)
        return true;
    if (highBuffer == nullptr || GetHighRequestStatus() != 1 ||
        !gfxLandMarkHighHeader_Read(highBuffer, highSize, name, &highHeader))
    {
        highHeader = {};
        return false;
    }
    LmPools pools(memoryPool, videoPool);
    LmResolveBracket bracket;
    models[gfxLandMarkModel_Lod0] = ResolveModel(highBuffer, highHeader.lod0Offset, highHeader.lod0Size);
    if (highHeader.damagePresent != 0)
        models[gfxLandMarkModel_DamagedLod0] =
            ResolveModel(highBuffer, highHeader.damagedLod0Offset, highHeader.damagedLod0Size);
    // The collapse: the skeleton runs up to the animation, the animation to the chunk's end.
    if (highHeader.damagePresent != 0 && highHeader.skeletonOffset != 0 &&
        highHeader.animationOffset > highHeader.skeletonOffset)
    {
        // Neither section stores a size, so the offsets give them: in a chunk of 10000 bytes with
        // the skeleton at 6000 and the animation at 7000, the skeleton gets 1000 bytes and the
        // animation 3000.
        skeleton = rgSkeletonPrototype::FixUp(highBuffer + highHeader.skeletonOffset,
                                              highHeader.animationOffset - highHeader.skeletonOffset);
        collapse = rgAnimation::FixUp(highBuffer + highHeader.animationOffset, highSize - highHeader.animationOffset);
        if (skeleton != nullptr && collapse != nullptr)
            collapse->BindToSkeleton(*skeleton);
    }
    releaseDelay = 2;
    highResolved = true;
    return true;
}

// Without resolved models it only has to wait for a pending read, so a failed read can be given up
// at once. With them the delay postpones the release: starting from 2, the first call takes 2 and
// the second takes 1, both refused, and the third takes 0 and frees the models.
bool gfxStreamedLandmark::ReleaseHighModels()
{
    if (!highResolved)
        return !(highRequest != 0 && GetHighRequestStatus() == 0);
    const int32_t delay = releaseDelay--;
    if (delay != 0)
        return false;
    // The decrement above has just left -1 here; back to 0, so that the counter does not start the
    // next round below zero.
    releaseDelay = 0;
    ReleaseModel(models[gfxLandMarkModel_Lod0]);
    ReleaseModel(models[gfxLandMarkModel_DamagedLod0]);
    skeleton = nullptr;
    collapse = nullptr;
    highHeader = {};
    highResolved = false;
    return true;
}

// The slot is requested before the count goes up, so a refusal leaves the record unreferenced and
// the caller can try again. A further reference also resets the delay, which restarts a release
// that was already counting down.
bool gfxStreamedLandmark::AcquireHigh()
{
    if (referenceCount == 0 && !manager->AcquireHighSlot(this))
        return false;
    ++referenceCount;
    releaseDelay = 2;
    return true;
}

// While the last reference cannot be given up the count stays at 1, so the slot remains owned and
// the caller has to call again until this returns true. An unreferenced record reports success.
bool gfxStreamedLandmark::ReleaseHigh()
{
    if (referenceCount <= 0)
        return true;
    if (referenceCount == 1 && !manager->ReleaseHighSlot(this))
        return false;
    --referenceCount;
    return true;
}

void gfxStreamedLandmark::Destroy()
{
    // A pending read still writes into lowMain, lowVideo or the slot, so nothing may be freed
    // before it ends. The loop drives the file system itself, so the wait does not depend on
    // another caller doing so.
    while ((lowRequest != 0 && GetLowRequestStatus() == 0) || (highRequest != 0 && GetHighRequestStatus() == 0))
    {
        fiSystem_Update();
        syThread_Yield();
    }
    // Zeroing the delay makes the next call free the near models at the first attempt instead of
    // the third.
    releaseDelay = 0;
    ReleaseHighModels();
    if (lowResolved)
    {
        ReleaseModel(models[gfxLandMarkModel_Lod1]);
        ReleaseModel(models[gfxLandMarkModel_Lod2]);
        ReleaseModel(models[gfxLandMarkModel_DamagedLod1]);
        ReleaseModel(models[gfxLandMarkModel_DamagedLod2]);
        lowResolved = false;
    }
    // The pack goes after the models that were resolved with its textures, and before lowMain and
    // lowVideo, the memory it was made from.
    if (texturePack != nullptr)
        pmTexturePack_Destroy(texturePack);
    texturePack = nullptr;
    gfxLandMarkBytes().swap(lowMain);
    gfxLandMarkBytes().swap(lowVideo);
    lowRequest = 0;
    highRequest = 0;
    highBuffer = nullptr;
}

// The pointer leads into lowMain and is valid until Destroy. The size is written in both cases, 0
// when there is no section.
const uint8_t* gfxStreamedLandmark::GetCollision(uint32_t* size) const
{
    const bool present = lowResolved && lowHeader.collisionSize != 0;
    if (size != nullptr)
        *size = present ? lowHeader.collisionSize : 0;
    return present ? lowMain.data() + lowHeader.collisionOffset : nullptr;
}

// Points into the slot buffer, so it must not be kept past the release of the near models: the
// slot may then be filled with another type's chunk.
const uint8_t* gfxStreamedLandmark::GetSkeletonData() const
{
    return HasHighDamage() ? highBuffer + highHeader.skeletonOffset : nullptr;
}

const uint8_t* gfxStreamedLandmark::GetAnimationData() const
{
    return HasHighDamage() ? highBuffer + highHeader.animationOffset : nullptr;
}

gfxLandMarkStreamingManager::gfxLandMarkStreamingManager(uint32_t capacity, uint32_t slotCount)
    : m_capacity(capacity), m_slotCount(slotCount), m_memoryPool(mem_GetCurrentPool()),
      m_videoPool(memVram_GetCurrentPool())
{
    if (m_slotCount > kMaxSlots)
    {
        crLog_Error("%s(%d): MaxLod0Landmarks %u is more than the %u landmark slots: %u used", __FILE__, __LINE__,
                    slotCount, kMaxSlots, kMaxSlots);
        m_slotCount = kMaxSlots;
    }
    m_dictionary.Initialise((m_capacity + 3) / 4, m_capacity, false);
    // Sized once to the full capacity and never grown, because the dictionary, the slot owners and
    // the buildings hold plain pointers to these records.
    m_records.resize(m_capacity);
    m_owners.assign(m_slotCount, nullptr);
}

gfxLandMarkStreamingManager::~gfxLandMarkStreamingManager() { Destroy(); }

gfxStreamedLandmark* gfxLandMarkStreamingManager::GetOrCreate(const char* name, bool lod0Disabled)
{
    (void)lod0Disabled; // the high chunk's prefetch hint does nothing on this platform
    if (name == nullptr)
        return nullptr;
    // The name is cut to 63 characters before the lookup, so that the lookup, the chunk names and
    // the record's own name agree even for a longer input.
    char stored[64];
    std::snprintf(stored, sizeof(stored), "%s", name);
    if (void* found = m_dictionary.Find(stored))
        return static_cast<gfxStreamedLandmark*>(found);
    LmPools pools(m_memoryPool, m_videoPool);
    if (m_count >= m_capacity)
        crDebug_FatalError("Out of StreamedLandmarks");
    // With at most 63 characters of name, the longest chunk name takes 10 + 63 + 24 = 97
    // characters, so it fits.
    char chunk[160];
    gfxLandMarkStreaming_HighChunkName(chunk, sizeof(chunk), stored);
    const uint32_t highSize = fiAsync_GetChunkSizes(chunk).first;
    // Measured before the low chunk is checked, so a type that is then turned down can still raise
    // the slot size.
    m_largestHighSize = std::max(m_largestHighSize, highSize);
    gfxLandMarkStreaming_LowChunkName(chunk, sizeof(chunk), stored);
    const std::pair<uint32_t, uint32_t> lowSizes = fiAsync_GetChunkSizes(chunk);
    if (lowSizes.first == 0)
        return nullptr;
    gfxStreamedLandmark& record = m_records[m_count++];
    // The entry may hold values from before a Destroy of the manager; it is reset before the new
    // type's values go in.
    record = gfxStreamedLandmark();
    record.manager = this;
    record.memoryPool = m_memoryPool;
    record.videoPool = m_videoPool;
    std::memcpy(record.name, stored, sizeof(record.name));
    record.highSize = highSize;
    record.lowMain.resize(lowSizes.first);
    record.lowVideo.resize(lowSizes.second);
    record.lowRequest = fiAsync_RequestChunk(chunk, record.lowMain.data(),
                                             lowSizes.second != 0 ? record.lowVideo.data() : nullptr, 1);
    m_dictionary.Insert(record.name, &record);
    return &record;
}

// Runs once: with slots present a later call returns at once, so types added afterwards do not
// enlarge them and AcquireHighSlot has to compare sizes.
void gfxLandMarkStreamingManager::AllocateHighBuffers()
{
    if (m_largestHighSize == 0 || m_slotCount == 0 || HasSlotBuffers())
        return;
    LmPools pools(m_memoryPool, m_videoPool);
    // Rounds up to a multiple of 16: a largest chunk of 1000 bytes gives slots of 1008, so the
    // second slot begins on 16 bytes just as the first does.
    m_slotSize = (m_largestHighSize + 15u) & ~15u;
    m_slotBlock.assign(size_t(m_slotCount) * m_slotSize, 0);
    for (uint32_t i = 0; i < m_slotCount; ++i)
        m_slots[i] = m_slotBlock.data() + size_t(i) * m_slotSize;
}

// Expects a record that owns no slot; AcquireHigh guarantees this by calling it at a count of 0.
// With no slot free nothing is queued, and the caller has to ask again.
bool gfxLandMarkStreamingManager::AcquireHighSlot(gfxStreamedLandmark* record)
{
    // A type without a high chunk has no near model: nothing to stream.
    if (record->highSize == 0)
        return true;
    if (!HasSlotBuffers())
        return false;
    if (record->highSize > m_slotSize)
    {
        crLog_Error("%s(%d): the high chunk of landmark %s (%u bytes) is larger than a landmark slot (%u bytes)",
                    __FILE__, __LINE__, record->name, record->highSize, m_slotSize);
        return false;
    }
    for (uint32_t i = 0; i < m_slotCount; ++i)
    {
        if (m_owners[i] != nullptr)
            continue;
        char chunk[160];
        gfxLandMarkStreaming_HighChunkName(chunk, sizeof(chunk), record->name);
        record->highBuffer = m_slots[i];
        record->highRequest = fiAsync_RequestChunk(chunk, m_slots[i], nullptr, 1);
        m_owners[i] = record;
        return true;
    }
    return false;
}

bool gfxLandMarkStreamingManager::ReleaseHighSlot(gfxStreamedLandmark* record)
{
    const auto owned = std::find(m_owners.begin(), m_owners.end(), record);
    if (owned == m_owners.end())
        return true;
    // Ownership ends only after the models are gone. Were the slot freed earlier, the next type's
    // read would overwrite models that are still in use.
    if (!record->ReleaseHighModels())
        return false;
    record->highBuffer = nullptr;
    record->highRequest = 0;
    *owned = nullptr;
    return true;
}

void gfxLandMarkStreamingManager::Destroy()
{
    if (m_dictionary.GetCapacity() != 0)
        m_dictionary.Deinitialise();
    // Each record waits for its reads and releases its models here, so the slot block they live in
    // must be freed after this loop.
    for (uint32_t i = 0; i < m_count; ++i)
        m_records[i].Destroy();
    m_count = 0;
    std::fill(m_owners.begin(), m_owners.end(), nullptr);
    std::fill(std::begin(m_slots), std::end(m_slots), nullptr);
    gfxLandMarkBytes().swap(m_slotBlock);
    m_slotSize = 0;
}
