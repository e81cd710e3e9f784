// Animations: four tables of key-framed channels over a fixed duration, kept as the memory image
// they were read as (84-byte header, channel records of Interpolation/RG_Channel.h). Animations
// loaded by path are shared through a cache that counts their users.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Interpolation/RG_Channel.h"

class rgSkeletonPrototype;

constexpr uint32_t rgAnimation_Version = 4;
constexpr uint32_t rgAnimation_HeaderSize = 84;

enum rgChannelTableIndex : uint32_t
{
    rgTable_Rotation = 0,
    rgTable_Translation = 1,
    rgTable_Auxiliary = 2,
    rgTable_Extra = 3,
    rgTable_Count = 4,
};

struct rgChannelTable
{
    crRelPtr<crRelPtr<rgChannel>> m_entries;
    uint32_t m_count;
    uint32_t m_capacity;

    rgChannel* Get(uint32_t i) const { return i < m_count ? m_entries[i].Get() : nullptr; }
};

class rgAnimation
{
public:
    // The cached animation of the path (its count raised), or the file read whole into one block
    // of the current pool, fixed up and entered in the cache with count 1. Null when the file
    // does not open (nothing logged) or its image is refused (logged).
    static rgAnimation* Load(const char* path);
    // Checks and fixes up an image lying in memory (not cached; the caller owns it).
    static rgAnimation* FixUp(void* image, size_t size);
    static const char* CheckImage(const void* image, size_t size);
    static bool IsVersionSupported(uint32_t version);
    // Lowers the count; true when it went to 0 or below (the cache entry is then gone). Frees nothing.
    static bool Release(rgAnimation* animation);
    // Release, and frees the block when the last reference went.
    static bool ReleaseAndDestroy(rgAnimation* animation);
    // Number of cached paths (tests and debug pages).
    static size_t GetCacheSize();

    // A copy in one new block of the current pool (free with mem_Free); its count is 0.
    rgAnimation* Clone() const;
    // Turns this animation, lying in one block at its own address, back into an image (offsets
    // from the block start); byte-swapped when swap is set. The animation is not usable afterwards.
    void PrepareForWrite(bool swap);

    void FindMotionChannels(const char* name);
    rgChannel* FindRotationChannel(int32_t joint) const;
    rgChannel* FindTranslationChannel(int32_t joint, uint32_t kind) const;
    rgChannel* FindAuxiliaryChannel(int32_t joint, uint32_t kind) const;
    rgChannel* FindExtraChannel(int32_t joint, uint32_t kind) const;
    rgChannel* FindExtraChannelByName(const char* name, uint32_t kind) const;
    void BindToSkeleton(const rgSkeletonPrototype& prototype);

    maQuaternion GetMotionRotation(float time) const;
    maVector3D GetMotionTranslation(float time) const;
    maQuaternion GetMotionRotationDelta(float time, float span) const;
    maVector3D GetMotionTranslationDelta(float time, float span) const;

    const rgChannelTable& GetTable(uint32_t table) const { return m_tables[table]; }
    float GetDuration() const { return m_duration; }
    const char* GetName() const { return m_name.Text() != nullptr ? m_name.Text() : ""; }
    int32_t GetRefCount() const { return m_refCount; }
    uint32_t GetVersion() const { return m_version; }
    int32_t GetMotionRotationIndex() const { return m_motionRotation; }
    int32_t GetMotionTranslationIndex() const { return m_motionTranslation; }
    uint32_t GetSpare() const { return m_spare; }

private:
    rgChannel* FindIn(uint32_t table, int32_t joint, uint32_t kind) const;

    rgChannelTable m_tables[rgTable_Count];
    uint32_t m_spare;
    rgStoredString m_name;
    float m_duration;
    int32_t m_motionRotation;
    int32_t m_motionTranslation;
    uint32_t m_version;
    int32_t m_refCount;
};
static_assert(sizeof(rgAnimation) == rgAnimation_HeaderSize, "animation header is 84 bytes");
