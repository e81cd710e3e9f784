/*
 * Hands out swarm render instances by index and keeps the lookups that lead to their pools. A pool
 * marks each index used or free in a byte array, which allocating, freeing and counting all go
 * through, while the typed template in the header takes its element memory from here. Vehicle
 * instances hold counted uses of effects, and a generation number tells them when the pointers
 * they stored are stale. The registries and the debug-box actor are plain pointers in file-level
 * state, so whoever sets one must clear it before destroying the object.
 */
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"

#include <cstring>

#include "Collision/CN_CollisionModelPrototype.h"
#include "Debugging/CR_Debug.h"
#include "Memory/MEM_PoolTable.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_EffectInstance.h"
#include "SL_EffectReference.h"
#include "Particles/System/SL_ParticleSystem.h"

gfxSwarmInstancePool::gfxSwarmInstancePool(const char* instanceTypeName, uint32_t count)
    : m_instanceTypeName(instanceTypeName), m_inUse(count, 0), m_transforms(count)
{
}

gfxSwarmInstancePool::~gfxSwarmInstancePool()
{
    cnCollisionModelPrototype_Release(m_collisionPrototype);
}

void gfxSwarmInstancePool::SetCollisionPrototype(cnCollisionModelPrototype* prototype)
{
    // Setting the prototype already held must not release it, or the pool would keep a pointer it
    // had given up.
    if (prototype != m_collisionPrototype)
        cnCollisionModelPrototype_Release(m_collisionPrototype);
    m_collisionPrototype = prototype;
}

int32_t gfxSwarmInstancePool::Allocate()
{
    // The lowest free index wins: flags 1, 0, 1 give 1. The slot's transform keeps what its last
    // user wrote.
    for (size_t i = 0; i < m_inUse.size(); ++i)
    {
        if (m_inUse[i] == 0)
        {
            m_inUse[i] = 1;
            return int32_t(i);
        }
    }
    return -1;
}

int32_t gfxSwarmInstancePool::AllocateInstance()
{
    const int32_t instance = Allocate();
    if (instance < 0)
        crDebug_FatalError("Not enough instances (%s)!\n", m_instanceTypeName);
    // Still -1 here if the fatal report returns, so the index needs a check before use.
    return instance;
}

void* gfxSwarmInstancePool_AllocateElements(uint32_t count, size_t stride, size_t alignment)
{
    // Widened before multiplying, so a large pool does not wrap at 32 bits. A null result makes
    // the template build a store of count 0 and construct nothing.
    const size_t size = size_t(count) * stride;
    if (size == 0)
        return nullptr;
    void* memory = mem_AllocateAligned(size, alignment < 8 ? 8 : alignment);
    if (memory != nullptr)
        std::memset(memory, 0, size);
    return memory;
}

void gfxSwarmInstancePool_FreeElements(void* memory)
{
    mem_Free(memory);
}

slEffectInstance* gfxSwarmVehicleInstance::GetEffect(int32_t slot) const
{
    // After the effect system is emptied the stored pointers are stale, so a generation mismatch
    // reads as an empty slot.
    if (slot < 0 || slot >= gfxSwarmVehicleInstance_EffectSlots || effectGeneration != slEffectSystem::GetGeneration())
        return nullptr;
    return effects[slot];
}

void gfxSwarmVehicleInstance::SetEffect(int32_t slot, slEffectInstance* effect)
{
    if (slot < 0 || slot >= gfxSwarmVehicleInstance_EffectSlots)
        return;
    const uint32_t generation = slEffectSystem::GetGeneration();
    if (effectGeneration != generation)
    {
        // The instances the slots named lost their binding: nothing of them is touched.
        std::memset(effects, 0, sizeof(effects));
        effectGeneration = generation;
    }
    // The new use is taken before the old one is dropped: setting the effect a slot already holds
    // then never brings its count to zero in between.
    if (effect != nullptr)
        ++effect->useCount;
    slEffectPointer{effects[slot]}.Release();
    effects[slot] = effect;
}

void gfxSwarmVehicleInstance::ReleaseEffects()
{
    // With an older generation the slots are only nulled, since their pointers may no longer be
    // followed.
    const bool live = effectGeneration == slEffectSystem::GetGeneration();
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    for (slEffectInstance*& effect : effects)
    {
        if (effect != nullptr && live)
        {
            if (manager != nullptr)
                manager->ReleaseEffect(&effect);
            else
                slEffectPointer{effect}.Release();
        }
        effect = nullptr;
    }
}

void gfxSwarmVehicleInstance::Reset()
{
    // Matrix, flags, scale and levels stay as they are; only Attach and Detach change the levels.
    forcedLod = -1;
    currentLod = nullptr;
    damage = 0.0f;
    std::memset(turretAngles, 0, sizeof(turretAngles));
    ReleaseEffects();
    ++resetCount;
}

void gfxSwarmVehicleInstance::Attach(gfxSwarmVehicleLOD* levels, float actorScale)
{
    lods = levels;
    Reset();
    attachMark = -100.0f;
    scale = actorScale;
}

void gfxSwarmVehicleInstance::Detach()
{
    lods = nullptr;
    Reset();
}

uint16_t gfxSwarmPool_FindGroundNode(const gfxSwarmLODNodes& nodes, const char* name, int32_t lod)
{
    const gfxSwarmLOD* level = nodes.GetLOD(lod);
    return level != nullptr ? gfxSwarmLOD_FindNode(*level, name, gfxSwarmLOD_GroundPrefixLevels) : gfxSwarmLOD_NoNode;
}

// A second free of the same index returns false and changes nothing.
bool gfxSwarmInstancePool::Free(int32_t index)
{
    if (!IsInUse(index))
        return false;
    m_inUse[size_t(index)] = 0;
    return true;
}

uint32_t gfxSwarmInstancePool::GetUsedCount() const
{
    uint32_t used = 0;
    for (uint8_t flag : m_inUse)
        used += flag != 0 ? 1u : 0u;
    return used;
}

gfxSwarmInstancePool* gfxSwarmRegistry::GetActor(int32_t slot) const
{
    const auto found = m_actors.find(slot);
    return found != m_actors.end() ? found->second : nullptr;
}

void gfxSwarmRegistry::SetActor(int32_t slot, gfxSwarmInstancePool* actor)
{
    // A null actor removes the entry, so GetSlots lists only slots that have an actor.
    if (actor != nullptr)
        m_actors[slot] = actor;
    else
        m_actors.erase(slot);
}

std::vector<int32_t> gfxSwarmRegistry::GetSlots() const
{
    std::vector<int32_t> indices;
    for (const auto& entry : m_actors)
        indices.push_back(entry.first);
    return indices;
}

namespace
{
gfxSwarmRegistryInterface* s_registries[gfxSwarmFamily_Count] = {};
gfxSwarmDebugBoxActor* s_debugBoxActor = nullptr;
}  // namespace

gfxSwarmRegistryInterface* gfxSwarmRegistry_Get(int32_t family)
{
    return family >= 0 && family < gfxSwarmFamily_Count ? s_registries[family] : nullptr;
}

void gfxSwarmRegistry_Set(int32_t family, gfxSwarmRegistryInterface* registry)
{
    if (family >= 0 && family < gfxSwarmFamily_Count)
        s_registries[family] = registry;
}

gfxSwarmDebugBoxActor* gfxSwarmDebugBoxActor_Get()
{
    return s_debugBoxActor;
}

void gfxSwarmDebugBoxActor_Set(gfxSwarmDebugBoxActor* actor)
{
    s_debugBoxActor = actor;
}
