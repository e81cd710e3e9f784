#pragma once
// The actor types of the running level: seven registries keyed by slot (an actor's position in
// its kind's list of the actor index), each with its debug collision prototypes, made by
// gfxSwarmManager_CreateLevelActors from the index and freed by gfxSwarmManager_DestroyLevelActors.

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Maths/MA_Vector.h"

class cnCollisionModelPrototype;
class gfxSwarmActorIndex;
class gfxSwarmScaleFactorList;

enum gfxSwarmRegistryKind : int32_t
{
    gfxSwarmRegistryKind_Plane = 0,
    gfxSwarmRegistryKind_Vehicle,
    gfxSwarmRegistryKind_Train,
    gfxSwarmRegistryKind_Infantry,
    gfxSwarmRegistryKind_Spotlight,
    gfxSwarmRegistryKind_Ship,
    gfxSwarmRegistryKind_DebugBox,
    gfxSwarmRegistryKind_Count,
};

// Box collision prototypes made on demand for entities without a model; a fixed capacity.
class gfxDebugPrototypeRegistry
{
public:
    explicit gfxDebugPrototypeRegistry(uint32_t capacity) : m_capacity(capacity) { m_prototypes.reserve(capacity); }
    ~gfxDebugPrototypeRegistry() { Clear(); }
    gfxDebugPrototypeRegistry(const gfxDebugPrototypeRegistry&) = delete;
    gfxDebugPrototypeRegistry& operator=(const gfxDebugPrototypeRegistry&) = delete;

    // A box from -halfExtents to +halfExtents with the mass and angular limit; null (and the
    // capacity error) when the list is full.
    cnCollisionModelPrototype* RegisterPrototype(const maVector3D& halfExtents, float mass,
                                                 const maVector3D& maxAngularVelocity);
    uint32_t GetCount() const { return uint32_t(m_prototypes.size()); }
    uint32_t GetCapacity() const { return m_capacity; }
    cnCollisionModelPrototype* GetPrototype(uint32_t index) const
    {
        return index < m_prototypes.size() ? m_prototypes[index] : nullptr;
    }
    // Deletes every prototype; the storage stays.
    void Clear();

private:
    uint32_t m_capacity;
    std::vector<cnCollisionModelPrototype*> m_prototypes;
};

// The actors of one kind by slot (owned), with their names cut to 31 characters.
class gfxSwarmSlotRegistry : public gfxSwarmRegistryInterface
{
public:
    gfxSwarmSlotRegistry(const char* kindName, uint32_t slots, uint32_t prototypes);
    ~gfxSwarmSlotRegistry() override;
    gfxSwarmSlotRegistry(const gfxSwarmSlotRegistry&) = delete;
    gfxSwarmSlotRegistry& operator=(const gfxSwarmSlotRegistry&) = delete;

    // Takes the actor into slot GetCount(); refused (logged with the kind, the actor deleted)
    // when every slot is taken. The slot, or -1.
    int32_t Register(const char* name, gfxSwarmInstancePool* actor);
    uint32_t GetCount() const { return uint32_t(m_names.size()); }
    uint32_t GetSlotCount() const { return m_slots; }
    const char* GetKindName() const { return m_kindName; }
    gfxSwarmInstancePool* GetActor(int32_t slot) const override;
    const char* GetName(int32_t slot) const;
    std::vector<int32_t> GetSlots() const override;
    // Deletes every actor and the debug prototypes; the count goes to 0.
    void ClearActors();
    gfxDebugPrototypeRegistry& GetPrototypes() { return m_prototypes; }
    const gfxDebugPrototypeRegistry& GetPrototypes() const { return m_prototypes; }

private:
    const char* m_kindName;
    uint32_t m_slots;
    std::vector<std::string> m_names;
    std::vector<gfxSwarmInstancePool*> m_actors;
    gfxDebugPrototypeRegistry m_prototypes;
};

// Slots (N) and debug prototypes (M) of each kind.
uint32_t gfxSwarmRegistry_GetSlotCount(int32_t kind);
uint32_t gfxSwarmRegistry_GetPrototypeCount(int32_t kind);
// The running level's registry of a kind, null outside a level.
gfxSwarmSlotRegistry* gfxSwarmManager_GetRegistry(int32_t kind);

// The mission's scale-factor list, else "default"; fatal-level message and null without both.
gfxSwarmScaleFactorList* gfxSwarmManager_GetScaleFactorList();
// Scales every vehicle, infantry and searchlight actor of the level from the list.
void gfxSwarmManager_ApplyScaleFactors();

// Makes the registries, the plane streaming manager (the index's plane count; 2, 5, 10, 8, 4) and
// every actor of the index (planes, vehicles, trains, infantry, searchlights, ships, then one
// debug-box actor of 300 instances); the streaming manager then takes the player's plane. False, with nothing made, when
// a list holds more actors than its kind has slots; a second creation is fatal. With
// waitForStreaming false the vehicle, train, searchlight and ship chunks are left streaming: the
// caller polls each kind with gfxSwarmManager_PollStreaming until it answers false.
bool gfxSwarmManager_CreateLevelActors(gfxSwarmActorIndex& index, bool waitForStreaming = true);
// One streaming step of the level's vehicle, train, searchlight or ship actors (for ships, the
// common ship textures too), in the kind's pool: true while one of them has not resolved. False
// for any other kind and outside a level.
bool gfxSwarmManager_PollStreaming(int32_t kind);
// Waits while anything of the swarms is still loading (pumping the file system), then frees the
// actors and registries: ships, searchlights, vehicles, infantry, trains, debug boxes, planes.
void gfxSwarmManager_DestroyLevelActors();
// Asked once per pass of the teardown's wait: true while a swarm read is pending. Null: nothing.
void gfxSwarmManager_SetLoadingQuery(bool (*query)());
// The kinds in the order the last teardown cleared them (for checks).
std::vector<int32_t> gfxSwarmManager_GetTeardownOrder();

// Writes (actor type, index) into the collision prototypes the swarms and landmarks own, so that
// a hit leads back to its actor: each plane, ship, vehicle, searchlight and train actor's
// prototype (0, 6, 1, 5, 3 with its slot), each debug-box registry prototype (2, its position:
// buildings) and each landmark's (7, its landmark index). Returns the prototypes tagged.
int32_t gfxSwarmManager_TagCollisionPrototypes();

// The debug-box pass: every in-use box of every debug-box actor in slot order, a solid box of its
// half extents and colour under its transform (after the current matrix). Returns the boxes drawn.
int32_t gfxSwarmActorDebugBox_RenderAll();
// One actor's boxes.
int32_t gfxSwarmActorDebugBox_Render(gfxSwarmDebugBoxActor& actor);
