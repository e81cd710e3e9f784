#pragma once
// Swarm actors as the entities see them: each actor keeps a pool of render instances with one
// in-use byte per instance (the byte's index is the instance index); the registries of the
// vehicle, ship, spotlight and train families find the actor of a slot (swarmActorID), and
// the debug-box actor draws the entities of a family that has none.
//
// Every pool is an actor type (gfxSwarmActorBase, with its node queries); its instances sit in a
// dataflow store that jobs read and write, at their type's alignment.

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "Graphics/Collision/Swarms/GFX_SwarmActorInstanceUtil.h"
#include "Maths/MA_Matrix.h"
#include "systemsproxy/DataFlow/DF_Store.h"

class gfxSwarmVehicleLOD;
class slEffectInstance;

// A vehicle, flak gun, train or searchlight as it is drawn: its world matrix, the LOD it is
// forced to (-1: by distance), the actor's levels it draws from, its damage (1 or more: the
// wreck) and the {elevation, heading} of each turret pair of its model.
constexpr int32_t gfxSwarmVehicleInstance_MaxTurretPairs = 40;
constexpr int32_t gfxSwarmVehicleInstance_EffectSlots = 40;
struct gfxSwarmVehicleInstance
{
    uint32_t flags = 0;
    maMatrix4x4 matrix = maMatrix4x4_Identity;
    // Times the instance was put back to its first state.
    uint32_t resetCount = 0;
    int32_t forcedLod = -1;
    // The actor's three levels (null while it has no models) and the level drawn last.
    gfxSwarmVehicleLOD* lods = nullptr;
    const gfxSwarmVehicleLOD* currentLod = nullptr;
    float damage = 0.0f;
    // Set to -100 when attached (not read by the draw).
    float attachMark = -100.0f;
    float turretAngles[gfxSwarmVehicleInstance_MaxTurretPairs][2] = {};
    // The effects the instance plays (a simple vehicle's turret k: its muzzle flash in slot k).
    // A filled slot holds one use of its instance; the slots filled since the effect system was
    // last emptied (its generation) are the only ones touched again.
    slEffectInstance* effects[gfxSwarmVehicleInstance_EffectSlots] = {};
    uint32_t effectGeneration = 0;
    float scale = 1.0f;

    void SetWorldMatrix(const maMatrix4x4& world) { matrix = world; }
    // Pairs past 40 are ignored.
    void SetTurretAngles(int32_t index, float elevation, float heading)
    {
        if (index >= 0 && index < gfxSwarmVehicleInstance_MaxTurretPairs)
        {
            turretAngles[index][0] = elevation;
            turretAngles[index][1] = heading;
        }
    }
    // The slot's effect, null when it is empty, out of range or its effect system was emptied.
    slEffectInstance* GetEffect(int32_t slot) const;
    // Drops the use the slot held and takes one on the effect (null empties the slot); a slot out
    // of range is left alone.
    void SetEffect(int32_t slot, slEffectInstance* effect);
    // Every filled slot's effect released through the particle effect manager (it goes at once)
    // and the slots cleared.
    void ReleaseEffects();
    // Forced LOD -1, no current LOD, no damage, turrets straight, the effects released (entities
    // call it when they take and give back an instance).
    void Reset();
    void Attach(gfxSwarmVehicleLOD* levels, float actorScale);
    void Detach();
};

struct gfxSwarmDebugBoxInstance
{
    maMatrix4x4 transform = maMatrix4x4_Identity;
    int32_t entity = -1;
    uint8_t unused[12] = {};
    // Drawn with its bytes reversed into the vertex colour.
    uint32_t colour = 0;
    float halfExtents[3] = {};
};

// What the entity side writes into every instance of a pool each frame: its transform, its
// damage level (0 intact .. 1 destroyed) and the aim angles of its turrets.
constexpr int32_t gfxSwarmInstance_MaxTurrets = 8;
constexpr int32_t gfxSwarmInstance_MaxSearchlights = 4;
struct gfxSwarmInstanceTransform
{
    maMatrix4x4 matrix = maMatrix4x4_Identity;
    float damageLevel = 0.0f;
    float turretAngles[gfxSwarmInstance_MaxTurrets][2] = {}; // yaw, pitch
    float searchlightAngles[gfxSwarmInstance_MaxSearchlights][2] = {};
};

class cnCollisionModelPrototype;
class gfxSwarmActorProperties;

class gfxSwarmInstancePool : public gfxSwarmActorBase
{
public:
    gfxSwarmInstancePool(const char* instanceTypeName, uint32_t count);
    ~gfxSwarmInstancePool() override;
    gfxSwarmInstancePool(const gfxSwarmInstancePool&) = delete;
    gfxSwarmInstancePool& operator=(const gfxSwarmInstancePool&) = delete;

    // "gfxSwarmVehicleInstance" ...
    const char* GetInstanceTypeName() const { return m_instanceTypeName; }
    uint32_t GetInstanceCount() const { return uint32_t(m_inUse.size()); }
    // Sets the first free flag; its index, or -1 when every instance is in use.
    int32_t Allocate();
    // Allocate, reporting "Not enough instances (%s)!" (fatal) when every instance is in use.
    int32_t AllocateInstance();
    // Clears the flag when it is set; false when it was not (or the index is out of range).
    bool Free(int32_t index);
    bool IsInUse(int32_t index) const { return index >= 0 && size_t(index) < m_inUse.size() && m_inUse[size_t(index)]; }
    uint32_t GetUsedCount() const;
    // Render scale of every instance (the level's scale factors set it).
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    // Null out of range.
    gfxSwarmInstanceTransform* GetTransform(int32_t index)
    {
        return index >= 0 && size_t(index) < m_transforms.size() ? &m_transforms[size_t(index)] : nullptr;
    }
    // The collision prototype of the actor's model (held; null: none). Setting one gives up the
    // last (cnCollisionModelPrototype_Release: a database prototype stays the database's).
    cnCollisionModelPrototype* GetCollisionPrototype() const { return m_collisionPrototype; }
    void SetCollisionPrototype(cnCollisionModelPrototype* prototype);

private:
    const char* m_instanceTypeName;
    cnCollisionModelPrototype* m_collisionPrototype = nullptr;
    float m_scale = 1.0f;
    std::vector<uint8_t> m_inUse;
    std::vector<gfxSwarmInstanceTransform> m_transforms;
};

// Element memory of a pool's store: zeroed, at the alignment of the instance type.
void* gfxSwarmInstancePool_AllocateElements(uint32_t count, size_t stride, size_t alignment);
void gfxSwarmInstancePool_FreeElements(void* memory);

template <class Instance>
class gfxSwarmInstancePoolOf : public gfxSwarmInstancePool
{
public:
    gfxSwarmInstancePoolOf(const char* instanceTypeName, uint32_t count)
        : gfxSwarmInstancePool(instanceTypeName, count),
          m_memory(gfxSwarmInstancePool_AllocateElements(count, sizeof(Instance), alignof(Instance))),
          m_store(m_memory != nullptr ? count : 0, uint32_t(sizeof(Instance)), m_memory)
    {
        for (uint32_t i = 0; i < m_store.GetCount(); ++i)
            ::new (m_store.GetData() + size_t(i) * sizeof(Instance)) Instance();
    }
    ~gfxSwarmInstancePoolOf() override
    {
        for (uint32_t i = 0; i < m_store.GetCount(); ++i)
            reinterpret_cast<Instance*>(m_store.GetData() + size_t(i) * sizeof(Instance))->~Instance();
        gfxSwarmInstancePool_FreeElements(m_memory);
    }
    gfxSwarmInstancePoolOf(const gfxSwarmInstancePoolOf&) = delete;
    gfxSwarmInstancePoolOf& operator=(const gfxSwarmInstancePoolOf&) = delete;

    // Null out of range. Addressing an instance while the store is locked, or past the store's
    // count, logs the store's report (fatal) and gives the address all the same.
    Instance* GetInstance(int32_t index)
    {
        if (index < 0 || uint32_t(index) >= GetInstanceCount())
            return nullptr;
        return static_cast<Instance*>(m_store.GetObject(uint32_t(index)));
    }
    // The store the jobs are handed (locked while they run).
    dfBuffer& GetStore() { return m_store; }

private:
    void* m_memory;
    dfBuffer m_store;
};

// The node search of ships, vehicles and infantry: two levels of prefixes.
constexpr int32_t gfxSwarmLOD_GroundPrefixLevels = 2;
constexpr int32_t gfxSwarmLOD_PlanePrefixLevels = 5;

// FindNode of the kinds that search two levels.
uint16_t gfxSwarmPool_FindGroundNode(const gfxSwarmLODNodes& nodes, const char* name, int32_t lod);

class gfxSwarmDebugBoxActor : public gfxSwarmInstancePoolOf<gfxSwarmDebugBoxInstance>
{
public:
    explicit gfxSwarmDebugBoxActor(uint32_t count) : gfxSwarmInstancePoolOf("gfxSwarmDebugBoxInstance", count) {}
};

// The actor of a slot (an entity's swarmActorID), or none.
class gfxSwarmRegistryInterface
{
public:
    virtual ~gfxSwarmRegistryInterface() {}
    virtual gfxSwarmInstancePool* GetActor(int32_t slot) const = 0;
    // The slots that have an actor, in rising order.
    virtual std::vector<int32_t> GetSlots() const = 0;
};

// A registry filled by hand (scenes outside a level): slot -> actor (not owned).
class gfxSwarmRegistry : public gfxSwarmRegistryInterface
{
public:
    gfxSwarmInstancePool* GetActor(int32_t slot) const override;
    void SetActor(int32_t slot, gfxSwarmInstancePool* actor);
    std::vector<int32_t> GetSlots() const override;
    void Clear() { m_actors.clear(); }

private:
    std::map<int32_t, gfxSwarmInstancePool*> m_actors;
};

enum gfxSwarmFamily : int32_t
{
    gfxSwarmFamily_Vehicle = 0, // vehicles and flak guns
    gfxSwarmFamily_Spotlight,
    gfxSwarmFamily_Train,       // carriages and locomotives
    gfxSwarmFamily_Ship,
    gfxSwarmFamily_Count,
};

// The registry of a family, null while none is set (not owned).
gfxSwarmRegistryInterface* gfxSwarmRegistry_Get(int32_t family);
void gfxSwarmRegistry_Set(int32_t family, gfxSwarmRegistryInterface* registry);
// The debug-box actor, null while none is set (not owned).
gfxSwarmDebugBoxActor* gfxSwarmDebugBoxActor_Get();
void gfxSwarmDebugBoxActor_Set(gfxSwarmDebugBoxActor* actor);
