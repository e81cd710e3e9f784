/*
 * Keeps a fixed pool of fires, each a record tied to a particle effect, and hands out record
 * indices as handles. Starting a fire takes an index from the free list and creates the effect;
 * stopping it or putting it out gives the index back. An effect that was put out outlives its
 * record's interest in it, and the shared event handler releases it when it ends. Startup has to
 * run before fires can be started, and without a pool the calls fall back to failure, zero or
 * doing nothing. Save and load carry the records and the free list, but not the effects.
 */
#include "Graphics/Simulation/Effects/GFX_Fires.h"

#include <cstring>
#include <vector>

#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_EffectInstance.h"

namespace
{
// The active flag owns the index, not the effect pointer: a fire whose effect couldn't be created,
// or has ended by itself, stays active and keeps its index until it is stopped or put out.
struct FireRecord
{
    bool active = false;
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    slEffectInstance* effect = nullptr;
};

// Free indices, handed out from the back.
class FireIndexAllocator
{
public:
    explicit FireIndexAllocator(int32_t capacity) : m_capacity(capacity) { Reset(); }
    // Filled from high to low, so a fresh pool hands out 0, then 1, then 2. A returned index goes
    // to the back and is the next one taken.
    void Reset()
    {
        m_free.clear();
        m_free.reserve(size_t(m_capacity));
        for (int32_t i = m_capacity - 1; i >= 0; --i)
            m_free.push_back(i);
    }
    int32_t Take()
    {
        if (m_free.empty())
            return -1;
        const int32_t index = m_free.back();
        m_free.pop_back();
        return index;
    }
    // Doesn't look for duplicates. An index given twice would be handed to two fires, so callers
    // give it back only while the record is still active.
    void Give(int32_t index) { m_free.push_back(index); }
    std::vector<int32_t>& Free() { return m_free; }

private:
    int32_t m_capacity;
    std::vector<int32_t> m_free;
};

// Between calls an index is either in the free list or its record is active, never both; loading
// checks an image against the same rule.
struct FirePool
{
    FireRecord fires[gfxFires_PoolSize];
    FireIndexAllocator allocator{gfxFires_PoolSize};
};

FirePool* s_firePool = nullptr;
// The water reflection pass's fires of the frame.
std::vector<slEffectInstance*> s_reflectionQueue;

// Serves every fire effect: an effect that ends is forgotten by its record; one put out (no
// longer held) is released once it has finished.
class gfxBuildingFireEventHandler : public slEffectEventHandler
{
public:
    void OnEffectFinished(slEffectInstance* instance) override
    {
        // Comes before the release below, after which the instance may no longer be used.
        gfxEffects_GetSoundHandler()->OnEffectFinished(instance);
        // A record still holding the instance lets go of it, so that nothing reads it once the
        // effect system takes it back.
        if (s_firePool != nullptr)
            for (FireRecord& fire : s_firePool->fires)
                if (fire.effect == instance)
                    gfxPlaneEffectsHandler::LetGo(fire.effect);
        if (!instance->IsFinished() && instance->HasPrototype() && instance->useCount > 0)
            if (gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance())
                effects->ReleaseEffect(&instance);
    }
};

// One static object serves all fires, so it outlives the pool and the effects still bound to it
// keep a valid handler.
gfxBuildingFireEventHandler s_fireHandler;

// Turns a handle into its record. The -1 of a failed start gives null, so callers can pass it on
// unchecked.
FireRecord* FindFire(int32_t index)
{
    return s_firePool != nullptr && index >= 0 && index < gfxFires_PoolSize ? &s_firePool->fires[index] : nullptr;
}

// Copies in the machine's own byte order and moves the caller's cursor on; memcpy spares the
// buffer any alignment.
void PutFireWord(uint8_t*& at, uint32_t value)
{
    std::memcpy(at, &value, 4);
    at += 4;
}

uint32_t GetFireWord(const uint8_t*& at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, 4);
    at += 4;
    return value;
}
} // namespace

bool gfxFires_Startup()
{
    delete s_firePool;
    s_firePool = new FirePool();
    return true;
}

void gfxFires_Shutdown()
{
    // The queue holds bare effect pointers, so it is emptied even when there is no pool.
    s_reflectionQueue.clear();
    if (s_firePool == nullptr)
        return;
    for (FireRecord& fire : s_firePool->fires)
        gfxPlaneEffectsHandler::LetGo(fire.effect);
    delete s_firePool;
    s_firePool = nullptr;
}

void gfxFires_Clear()
{
    if (s_firePool == nullptr)
        return;
    for (FireRecord& fire : s_firePool->fires)
    {
        if (fire.effect != nullptr)
        {
            // Emission has to stop while the record still holds the pointer; letting go comes
            // after.
            fire.effect->StopEmitting();
            gfxPlaneEffectsHandler::LetGo(fire.effect);
        }
        fire.active = false;
        fire.position = maVector3D(0.0f, 0.0f, 0.0f);
    }
    // Every index comes back, or the zones of the restarted mission would find fewer fires.
    s_firePool->allocator.Reset();
}

int32_t gfxFires_StartFire(const maVector3D& position, int32_t kind)
{
    if (s_firePool == nullptr)
        return -1;
    const int32_t index = s_firePool->allocator.Take();
    if (index < 0)
        return -1;
    FireRecord& fire = s_firePool->fires[index];
    fire.position = position;
    fire.active = true;
    // The record may be a reused one, so any old pointer goes before CreateEffect writes the new
    // one.
    gfxPlaneEffectsHandler::LetGo(fire.effect);
    const slEffectID effect = gfxLevelEffect_Get(kind == 4 ? gfxLevelEffect_FireLarge : gfxLevelEffect_FireSmall);
    gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance();
    // A missing effect id, manager or instance doesn't fail the call: the fire is active with a
    // valid index, just without anything to draw.
    if (effect != nullptr && effects != nullptr && effects->CreateEffect(&fire.effect, effect, &s_fireHandler) != nullptr)
    {
        maMatrix4x4 at = maMatrix4x4_Identity;
        at.m[3][0] = position.x;
        // Only the effect is raised. A fire at height 5 burns at 15, and gfxFires_GetFirePosition
        // reports the effect's place, while the record and the checkpoint keep 5.
        at.m[3][1] = position.y + 10.0f;
        at.m[3][2] = position.z;
        fire.effect->SetTransform(at);
    }
    return index;
}

void gfxFires_StopFire(int32_t index)
{
    FireRecord* fire = FindFire(index);
    if (fire == nullptr)
        return;
    // The sound hears the end, the handler is cut loose and the effect goes at once.
    gfxPlaneEffectsHandler::ReleaseSlot(fire->effect);
    // Guards against giving the index back twice when a fire is stopped again or was already put
    // out.
    if (fire->active)
    {
        fire->active = false;
        s_firePool->allocator.Give(index);
    }
}

void gfxFires_PutOutFire(int32_t index)
{
    FireRecord* fire = FindFire(index);
    if (fire == nullptr)
        return;
    if (fire->effect != nullptr)
    {
        // Still bound to the handler, which releases it once its particles are gone.
        fire->effect->StopEmitting();
        gfxPlaneEffectsHandler::LetGo(fire->effect);
    }
    // The index can be taken by a new fire while the old particles still play. The record no
    // longer points at the old effect, so its end doesn't touch the new fire.
    if (fire->active)
    {
        fire->active = false;
        s_firePool->allocator.Give(index);
    }
}

maVector3D gfxFires_GetFirePosition(int32_t index)
{
    const FireRecord* fire = FindFire(index);
    if (fire == nullptr || fire->effect == nullptr)
        return maVector3D(0.0f, 0.0f, 0.0f);
    const float* at = fire->effect->GetPosition();
    return maVector3D(at[0], at[1], at[2]);
}

void gfxFires_Render(gfxFireDrawer draw, int32_t pass, void* context)
{
    if (s_firePool == nullptr || draw == nullptr)
        return;
    for (FireRecord& fire : s_firePool->fires)
        if (fire.active && fire.effect != nullptr && fire.effect->GetSlotCount() > 0)
            draw(fire.effect, pass, context);
}

int32_t gfxFires_RenderReflection()
{
    s_reflectionQueue.clear();
    // The lambda captures nothing, as it has to convert to the plain function pointer
    // gfxFireDrawer; that is why the queue is a static.
    gfxFires_Render(
        [](slEffectInstance* effect, int32_t, void*) { s_reflectionQueue.push_back(effect); }, 1, nullptr);
    return int32_t(s_reflectionQueue.size());
}

const std::vector<slEffectInstance*>& gfxFires_GetReflectionQueue()
{
    return s_reflectionQueue;
}

bool gfxFires_IsActive(int32_t index)
{
    const FireRecord* fire = FindFire(index);
    return fire != nullptr && fire->active;
}

slEffectInstance* gfxFires_GetEffect(int32_t index)
{
    const FireRecord* fire = FindFire(index);
    return fire != nullptr ? fire->effect : nullptr;
}

int32_t gfxFires_GetFreeCount()
{
    return s_firePool != nullptr ? int32_t(s_firePool->allocator.Free().size()) : 0;
}

bool gfxFires_IsStarted()
{
    return s_firePool != nullptr;
}

uint32_t gfxFires_GetSaveSize()
{
    // The pool block (count and records), then the free list with its own count.
    const uint32_t pool = 4u + uint32_t(gfxFires_PoolSize) * gfxFires_RecordBytes;
    // With three fires burning, 997 indices are free: 20004 + 4 + 3988 = 23996 bytes. The size
    // changes with each start or stop, so ask for it right before saving.
    return pool + 4u + 4u * uint32_t(gfxFires_GetFreeCount());
}

bool gfxFires_Save(uint8_t* out, uint32_t size)
{
    if (s_firePool == nullptr || out == nullptr || size < gfxFires_GetSaveSize())
        return false;
    uint8_t* at = out;
    PutFireWord(at, uint32_t(gfxFires_PoolSize));
    for (const FireRecord& fire : s_firePool->fires)
    {
        // Zeroing first fixes the padding and the effect word, so no stray bytes or pointers reach
        // the image.
        std::memset(at, 0, gfxFires_RecordBytes);
        at[0] = fire.active ? 1 : 0;
        std::memcpy(at + 4, &fire.position.x, 4);
        std::memcpy(at + 8, &fire.position.y, 4);
        std::memcpy(at + 12, &fire.position.z, 4);
        at += gfxFires_RecordBytes;
    }
    const std::vector<int32_t>& free = s_firePool->allocator.Free();
    PutFireWord(at, uint32_t(free.size()));
    // Written in list order, which keeps the order in which indices will be handed out.
    for (int32_t index : free)
        PutFireWord(at, uint32_t(index));
    return true;
}

bool gfxFires_Load(const uint8_t* in, uint32_t size)
{
    const uint32_t pool = 4u + uint32_t(gfxFires_PoolSize) * gfxFires_RecordBytes;
    // Ensures that both counts and the whole record block can be read before anything is.
    if (s_firePool == nullptr || in == nullptr || size < pool + 4u)
        return false;
    const uint8_t* at = in;
    if (GetFireWord(at) != uint32_t(gfxFires_PoolSize))
        return false;
    const uint8_t* records = at;
    at += uint32_t(gfxFires_PoolSize) * gfxFires_RecordBytes;
    const uint32_t count = GetFireWord(at);
    // Save accepts a larger buffer, but here the size has to match exactly, so pass the image's
    // length and not the buffer's capacity.
    if (count > uint32_t(gfxFires_PoolSize) || size != pool + 4u + 4u * count)
        return false;
    // Every free index once, and no active record among them.
    std::vector<int32_t> free(count);
    std::vector<uint8_t> seen(size_t(gfxFires_PoolSize), 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t index = GetFireWord(at);
        // The range test comes first because the index then addresses both seen and the records.
        if (index >= uint32_t(gfxFires_PoolSize) || seen[index] != 0 || records[index * gfxFires_RecordBytes] != 0)
            return false;
        seen[index] = 1;
        free[i] = int32_t(index);
    }
    for (int32_t i = 0; i < gfxFires_PoolSize; ++i)
    {
        const uint8_t active = records[size_t(i) * gfxFires_RecordBytes];
        // The reverse check: an inactive record missing from the free list would be an index that
        // could never be used again.
        if (active > 1 || (active == 0 && seen[size_t(i)] == 0))
            return false;
    }
    // Nothing in the pool has changed up to here, which is what lets each failure above leave it
    // intact. Keep new checks before this loop.
    for (int32_t i = 0; i < gfxFires_PoolSize; ++i)
    {
        FireRecord& fire = s_firePool->fires[i];
        const uint8_t* record = records + size_t(i) * gfxFires_RecordBytes;
        if (fire.effect != nullptr)
        {
            fire.effect->StopEmitting();
            gfxPlaneEffectsHandler::LetGo(fire.effect);
        }
        // Active fires come back with index and position but no effect, so gfxFires_Render passes
        // over them.
        fire.active = record[0] != 0;
        std::memcpy(&fire.position.x, record + 4, 4);
        std::memcpy(&fire.position.y, record + 8, 4);
        std::memcpy(&fire.position.z, record + 12, 4);
    }
    s_firePool->allocator.Free() = free;
    return true;
}
