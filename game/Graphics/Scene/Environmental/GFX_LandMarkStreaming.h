#pragma once
// Landmark streaming: one record per landmark type, shared by every building of the type. The
// low chunk ("landmarks/<name>.landmark_low.w32.chunk": far models, collision, textures) is read
// when the record is made; the high chunk ("landmarks/<name>.landmark_high.w32.chunk": the near
// model and, for destructible types, the damaged near model with its skeleton and animation) is
// read into one of a few slot buffers while some building holds it. Every slot is as large as
// the level's largest high chunk, so any type fits any slot.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "Containers/UTL_Dictionary.h"

struct pmModel;
struct pmTexturePack;
class gfxLandMarkStreamingManager;
class rgAnimation;
class rgSkeletonPrototype;

// Chunk buffers: models resolve in place, so every buffer starts on 16 bytes (from the pool
// current when it is allocated).
template <class T>
struct gfxLandMarkAlignedAllocator
{
    using value_type = T;
    static constexpr std::align_val_t kAlignment{16};
    gfxLandMarkAlignedAllocator() = default;
    template <class U>
    gfxLandMarkAlignedAllocator(const gfxLandMarkAlignedAllocator<U>&)
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), kAlignment)); }
    void deallocate(T* block, size_t) { ::operator delete(block, kAlignment); }
    bool operator==(const gfxLandMarkAlignedAllocator&) const { return true; }
};
using gfxLandMarkBytes = std::vector<uint8_t, gfxLandMarkAlignedAllocator<uint8_t>>;

// The low chunk's header (twelve little-endian words; offsets from the start of the main part).
struct gfxLandMarkLowHeader
{
    uint32_t lod1Offset, lod1Size;
    uint32_t lod2Offset, lod2Size;
    uint32_t damagedLod1Offset, damagedLod1Size; // size 0: not destructible
    uint32_t damagedLod2Offset, damagedLod2Size;
    uint32_t collisionOffset, collisionSize;
    uint32_t texturePackOffset, texturePackPresent;
};

// The high chunk's header (eight little-endian words; offsets from the start of the chunk).
struct gfxLandMarkHighHeader
{
    uint32_t lod0Offset, lod0Size;
    uint32_t damagedLod0Offset, damagedLod0Size;
    uint32_t skeletonOffset, unused;
    uint32_t animationOffset, damagePresent;
};

// Reads a header from a chunk's main part of size bytes; false (logged with the name) when the
// part is shorter than the header or a section it names lies outside the part.
bool gfxLandMarkLowHeader_Read(const void* data, uint32_t size, const char* name, gfxLandMarkLowHeader* out);
bool gfxLandMarkHighHeader_Read(const void* data, uint32_t size, const char* name, gfxLandMarkHighHeader* out);

// The resolved models of a record, by index.
enum gfxLandMarkModel : int32_t
{
    gfxLandMarkModel_Lod0 = 0,
    gfxLandMarkModel_Lod1,
    gfxLandMarkModel_Lod2,
    gfxLandMarkModel_DamagedLod1,
    gfxLandMarkModel_DamagedLod2,
    gfxLandMarkModel_DamagedLod0,
    gfxLandMarkModel_Count
};

class gfxStreamedLandmark
{
public:
    // Resolves the far models once the low read has finished well, under the record's pools: the
    // chunk's texture pack first (made from the main part's pack header and the whole video part;
    // its textures and the models' skip the dropped mip levels), then the models with texture
    // loads by name suppressed and vertex declarations unshared. False when the chunk's header or
    // pack is bad (the read is then treated as failed) or the read failed.
    bool BuildLowModels();
    // Resolves the near models once per streaming, in the same brackets; sets the release delay
    // to 2.
    bool BuildHighModels();
    // True when the near models are gone: refused while the delay taken is non-zero (the delay
    // counts down by one per call), and while nothing is resolved but a read is pending.
    bool ReleaseHighModels();
    // Reference counting over the slot: the first reference takes one (and sets the delay to 2),
    // the last gives it back; false when that fails (the count is then unchanged).
    bool AcquireHigh();
    bool ReleaseHigh();
    // Waits for both reads, releases every model and forgets the buffers.
    void Destroy();

    // 1 done, 0 pending, -1 failed (also for no read at all).
    int32_t GetLowRequestStatus() const;
    int32_t GetHighRequestStatus() const;
    bool AreRequestsFinished() const;
    bool HasHighRequest() const { return highRequest != 0; }
    const char* GetName() const { return name; }
    pmModel* GetModel(int32_t index) const
    {
        return index >= 0 && index < gfxLandMarkModel_Count ? models[index] : nullptr;
    }
    bool IsLowResolved() const { return lowResolved; }
    bool IsHighResolved() const { return highResolved; }
    bool IsDestructible() const { return lowHeader.damagedLod1Size != 0; }
    // The low chunk's texture pack (null when it has none, or without the pack tables).
    pmTexturePack* GetTexturePack() const { return texturePack; }
    bool HasHighDamage() const { return highResolved && highHeader.damagePresent != 0; }
    // The collision section of the low chunk (null when none or not resolved).
    const uint8_t* GetCollision(uint32_t* size) const;
    // The skeleton and animation sections of the resident high chunk (null without damage).
    const uint8_t* GetSkeletonData() const;
    const uint8_t* GetAnimationData() const;
    // The collapse's skeleton and animation fixed up in place in the resident high chunk (null
    // without them, or when an image is refused); gone with the near models.
    rgSkeletonPrototype* GetSkeleton() const { return skeleton; }
    rgAnimation* GetCollapse() const { return collapse; }

    gfxLandMarkStreamingManager* manager = nullptr;
    uint8_t* highBuffer = nullptr;
    uint32_t highRequest = 0;
    uint32_t highSize = 0;
    gfxLandMarkBytes lowMain;
    gfxLandMarkBytes lowVideo;
    uint32_t lowRequest = 0;
    pmTexturePack* texturePack = nullptr;
    // The memory and video-memory pools current when the record was made; every later
    // allocation for it comes from them.
    int32_t memoryPool = -1;
    int32_t videoPool = -1;
    bool lowResolved = false;
    bool highResolved = false;
    int32_t releaseDelay = 0;
    int32_t referenceCount = 0;
    gfxLandMarkLowHeader lowHeader = {};
    gfxLandMarkHighHeader highHeader = {};
    pmModel* models[gfxLandMarkModel_Count] = {};
    rgSkeletonPrototype* skeleton = nullptr;
    rgAnimation* collapse = nullptr;
    char name[64] = {};
};

class gfxLandMarkStreamingManager
{
public:
    static constexpr uint32_t kMaxSlots = 8;

    // capacity: the level's "MaxLandmarkTypes"; slotCount: its "MaxLod0Landmarks" (above 8: 8,
    // logged). The pools current now serve the records and the slot block.
    gfxLandMarkStreamingManager(uint32_t capacity, uint32_t slotCount);
    ~gfxLandMarkStreamingManager();
    gfxLandMarkStreamingManager(const gfxLandMarkStreamingManager&) = delete;
    gfxLandMarkStreamingManager& operator=(const gfxLandMarkStreamingManager&) = delete;

    // The record of the type, made (and its low chunk requested) on first use; null when the
    // type has no low chunk. Fatal "Out of StreamedLandmarks" past the capacity.
    gfxStreamedLandmark* GetOrCreate(const char* name, bool lod0Disabled);
    // Once every landmark exists: one block of slotCount slots of the largest high chunk (rounded
    // up to 16 bytes, so that every slot's models resolve in place), from the manager's pool;
    // nothing when no type has a high chunk.
    void AllocateHighBuffers();
    // False without slot buffers or with every slot owned; true without taking a slot when the
    // type has no high chunk; else the high chunk is requested into the first free slot. A type
    // made after the slots were sized whose high chunk is larger than a slot is refused (logged).
    bool AcquireHighSlot(gfxStreamedLandmark* record);
    // True when the record owns no slot; false while its near models refuse to go; else the slot
    // is freed.
    bool ReleaseHighSlot(gfxStreamedLandmark* record);
    // Destroys every record and frees the blocks.
    void Destroy();

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetSlotCount() const { return m_slotCount; }
    uint32_t GetLargestHighSize() const { return m_largestHighSize; }
    // The size of every slot buffer (0 before the block exists).
    uint32_t GetSlotSize() const { return HasSlotBuffers() ? m_slotSize : 0; }
    const uint8_t* GetSlotBuffer(uint32_t slot) const { return slot < kMaxSlots ? m_slots[slot] : nullptr; }
    int32_t GetMemoryPool() const { return m_memoryPool; }
    bool HasSlotBuffers() const { return m_slots[0] != nullptr; }
    // The record owning a slot; null when free or out of range.
    const gfxStreamedLandmark* GetSlotOwner(uint32_t slot) const
    {
        return slot < m_slotCount ? m_owners[slot] : nullptr;
    }
    gfxStreamedLandmark* GetRecord(uint32_t index) { return index < m_count ? &m_records[index] : nullptr; }

private:
    crDictionary m_dictionary;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    uint32_t m_slotCount = 0;
    uint32_t m_largestHighSize = 0;
    uint32_t m_slotSize = 0;
    int32_t m_memoryPool = -1;
    int32_t m_videoPool = -1;
    uint8_t* m_slots[kMaxSlots] = {};
    gfxLandMarkBytes m_slotBlock;
    std::vector<gfxStreamedLandmark> m_records;
    std::vector<gfxStreamedLandmark*> m_owners;
};

// The graphics setting "LandmarkTexturesDroppedMipMaps": the top mip levels the landmarks'
// textures skip (0 by default).
void gfxLandMarkStreaming_SetDroppedMipMaps(uint32_t levels);
uint32_t gfxLandMarkStreaming_GetDroppedMipMaps();

// The chunk names of a landmark type.
void gfxLandMarkStreaming_LowChunkName(char* out, size_t size, const char* name);
void gfxLandMarkStreaming_HighChunkName(char* out, size_t size, const char* name);
