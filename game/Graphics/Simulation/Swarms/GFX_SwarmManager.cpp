/*
 * Builds, streams, tags and tears down the actors that a level's swarm index lists, with one slot
 * registry per kind. gfxSwarmManager_CreateLevelActors makes the registries and fills them in
 * index order, so that slot equals position, and gfxSwarmManager_PollStreaming then drives the
 * chunks that are still loading. Rescaling, tagging and debug drawing reach the actors through
 * g_registries, where null means the kind does not exist at the moment.
 * gfxSwarmManager_DestroyLevelActors must run before the next create, and it waits for reads in
 * flight before it deletes. Each kind has its memory pool, so pushes and pops have to stay paired.
 */
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"

#include "PHY_JobCollisionModelManager.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "Collision/CN_CollisionModelPrototype.h"
#include "Core/CO_GameMemoryPools.h"
#include "Database/DB_ObjectType.h"
#include "Debugging/CR_Debug.h"
#include "FileIO/FI_FileSystem.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Graphics/Scene/Swarms/GFX_PlaneStreamingManager.h"
#include "FileIO/FI_Wad.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorCrewDefinition.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Scene/Swarms/GFX_SwarmActorLittlePersonProperties.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShipProperties.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicleProperties.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Graphics/Scene/Swarms/GFX_SwarmScaleFactorList.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmTexturePacks.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"
#include "Maths/MA_Geometry.h"
#include "Metagame/State/ME_GameState.h"
#include "PM_ModelHandle.h"
#include "PM_TexturePack.h"
#include "PM_Viewport.h"
#include "GFX_DebugShapes.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// slots is the hard limit on registered actors, prototypes the capacity handed to the kind's debug
// prototype registry, and memoryPool the pool made current while the kind's objects are created
// and destroyed.
struct gfxSwarmKindInfo
{
    const char* name;
    uint32_t slots;
    uint32_t prototypes;
    int32_t memoryPool;
    // The index list the kind's actors come from (-1: none).
    int32_t actorType;
};

// Rows are read by registry kind, so their order has to follow that enum; a row out of place would
// give a kind another's limits, pool and index list. actorType is a separate numbering, which is
// why the code carries both values: the soldiers are gfxSwarmRegistryKind_Infantry as a registry
// but gfxSwarmActorType_LittlePerson in the index.
const gfxSwarmKindInfo k_swarmKinds[gfxSwarmRegistryKind_Count] = {
    {"Plane", 128, 100, coMemoryPoolType_SwarmsPlanes, gfxSwarmActorType_Plane},
    {"Vehicle", 20, 100, coMemoryPoolType_SwarmsOthers, gfxSwarmActorType_Vehicle},
    {"Train", 10, 100, coMemoryPoolType_SwarmsOthers, gfxSwarmActorType_Train},
    {"LittlePerson", 10, 100, coMemoryPoolType_SwarmsOthers, gfxSwarmActorType_LittlePerson},
    {"Spotlight", 10, 100, coMemoryPoolType_SwarmsOthers, gfxSwarmActorType_Spotlight},
    {"Ship", 10, 100, coMemoryPoolType_SwarmsOthers, gfxSwarmActorType_Ship},
    {"DebugBox", 1, 300, coMemoryPoolType_SwarmsOthers, -1},
};

// Equal to the prototypes value of the DebugBox row; the two have to change together if every box
// is to have room for a prototype of its own.
constexpr uint32_t k_debugBoxInstances = 300;
constexpr size_t k_registryNameLength = 31;

// Each registry owns its actors. Creation refuses to start while any entry is set, and teardown
// sets the entries back to null.
gfxSwarmSlotRegistry* g_registries[gfxSwarmRegistryKind_Count] = {};
bool (*g_loadingQuery)() = nullptr;
// Fixed storage: the teardown runs while level pools are current, and must leave nothing in them.
int32_t g_teardownOrder[gfxSwarmRegistryKind_Count] = {};
int32_t g_teardownCount = 0;

// Null stands for a missing record, one without a type and one of another type, so callers need a
// single test. gfxSwarmManager_MakeActor accepts that null and still makes an actor.
const gfxSwarmActorProperties* gfxSwarmManager_Properties(gfxSwarmActorIndex& index, int32_t type, int32_t position)
{
    dbNamedObject* record = index.GetActorProperties(type, position);
    if (record == nullptr || record->GetObjectType() == nullptr ||
        !record->GetObjectType()->IsA(gfxSwarmActorProperties::GetStaticObjectType()))
        return nullptr;
    return static_cast<const gfxSwarmActorProperties*>(record);
}

// An infantry entry's properties record (null when it is not one).
const gfxSwarmActorLittlePersonProperties* gfxSwarmManager_InfantryProperties(gfxSwarmActorIndex& index, int32_t position)
{
    dbNamedObject* record = index.GetActorProperties(gfxSwarmActorType_LittlePerson, position);
    if (record == nullptr || record->GetObjectType() == nullptr ||
        !record->GetObjectType()->IsA(gfxSwarmActorLittlePersonProperties::GetStaticObjectType()))
        return nullptr;
    return static_cast<const gfxSwarmActorLittlePersonProperties*>(record);
}

// Opens the soldiers' wad under the root "littlepeople" (a missing one is fatal); false
// (reported, actors left without their files) when it is malformed.
// The block the level load was in; it comes back once the soldiers are loaded.
const char* g_blockBeforeInfantry = nullptr;

// The block in force is remembered and ended before the wad is opened, because "littlepeople" has
// to be the current block for the soldiers' lookups. On failure the earlier block is begun again
// at once, so gfxSwarmManager_CloseInfantryFiles is to be called only after a true result.
bool gfxSwarmManager_OpenInfantryFiles()
{
    g_blockBeforeInfantry = fiGetCurrentBlock();
    if (g_blockBeforeInfantry != nullptr)
        fiEndBlock();
    if (fiOpenWad("wads/littlepeople", false) == 0)
    {
        crLog_Error("Unable to open wads/littlepeople.wad.w32: the infantry is not loaded\n");
        if (g_blockBeforeInfantry != nullptr)
            fiBeginBlock(g_blockBeforeInfantry);
        return false;
    }
    fiBeginBlock("littlepeople");
    return true;
}

// Undoes the opening in reverse: the soldiers' block, the wad, then the earlier block. If no block
// was current before, none is begun.
void gfxSwarmManager_CloseInfantryFiles()
{
    fiEndBlock();
    fiCloseWad();
    if (g_blockBeforeInfantry != nullptr)
        fiBeginBlock(g_blockBeforeInfantry);
    g_blockBeforeInfantry = nullptr;
}

// The LOD switches of a vehicle kind's record (none: the actor's defaults).
std::vector<float> gfxSwarmManager_LODThresholds(const gfxSwarmActorProperties* properties)
{
    // The two kinds of absence differ: without a vehicle record the list is empty, while a vehicle
    // record with empty LodThresholds still gives 0.09 and 0.035.
    const gfxSwarmActorVehiclePropertiesBase* record = gfxSwarmActorVehicleProperties_AsBase(properties);
    return record != nullptr ? record->GetLODThresholds() : std::vector<float>{};
}

// The actor of a kind for one index entry (null when it cannot be made).
gfxSwarmInstancePool* gfxSwarmManager_MakeActor(int32_t kind, const char* name, uint32_t instances,
                                                const gfxSwarmActorProperties* properties)
{
    // kind is a registry kind, not an index actor type. The caller owns the new actor until it
    // hands it to gfxSwarmSlotRegistry::Register. Planes and infantry ignore properties here,
    // since the creation loop reads their more specific records itself.
    switch (kind)
    {
        case gfxSwarmRegistryKind_Plane: return new gfxSwarmPlanePool(instances);
        case gfxSwarmRegistryKind_Vehicle:
            // The chunk streams behind the load screen (the load waits for it); the level's
            // scale factor is set before it finishes. The record comes first: its turret
            // load-out is readied as the actor is built.
            if (properties != nullptr && !properties->WeaponPoints.empty())
            {
                // Weapon points are what tell a flak gun from other vehicles: a record with at
                // least one gives this type, while an empty list or no record leads to the plain
                // vehicle below.
                gfxSwarmActorFlakGun* flak = new gfxSwarmActorFlakGun(
                    "Vehicles", name, instances, gfxSwarmManager_LODThresholds(properties), 1.0f, properties);
                for (const crString& weapon : properties->WeaponPoints)
                    flak->weaponPoints.emplace_back(weapon.c_str());
                return flak;
            }
            return new gfxSwarmActorVehicle("Vehicles", name, instances, gfxSwarmManager_LODThresholds(properties), 1.0f,
                                            properties);
        case gfxSwarmRegistryKind_Train:
            return new gfxSwarmActorTrain(name, instances, gfxSwarmManager_LODThresholds(properties), properties);
        case gfxSwarmRegistryKind_Infantry: return new gfxSwarmInfantryActor(instances);
        case gfxSwarmRegistryKind_Spotlight:
            // Its scale factor is set before the chunk finishes (the load waits for it).
            return new gfxSwarmActorSpotlight(name, instances, gfxSwarmManager_LODThresholds(properties), 1.0f,
                                              properties);
        case gfxSwarmRegistryKind_Ship:
        {
            // A ship record streams the ship's chunk; without one the actor stays empty.
            const bool isShipRecord = properties != nullptr && properties->GetObjectType() != nullptr &&
                                      properties->GetObjectType()->IsA(gfxSwarmActorShipProperties::GetStaticObjectType());
            // The downcast is made only after the IsA test. A plain gfxSwarmActorProperties record
            // passes null here, yet it still supplies the size and effect points below.
            gfxSwarmActorShip* ship = new gfxSwarmActorShip(
                "Ships", name, instances, isShipRecord ? static_cast<const gfxSwarmActorShipProperties*>(properties) : nullptr);
            if (properties != nullptr)
            {
                ship->Size = properties->Size;
                // Only a plain record's effect name is passed on here; a ship record has already
                // gone to the constructor whole.
                if (!isShipRecord)
                    ship->SetDyingEffectName(properties->DyingEffectName.c_str());
                // The position in this array is the effect point kind: 0 for smoke stacks, 1 for
                // wakes. EffectPointKinds must not exceed these two entries, so a new kind needs
                // its list added here in the matching place. The loop's own kind hides the
                // registry kind of the switch.
                const dbVector<maVector3D>* points[] = {&properties->SmokeStackPoints, &properties->WakePoints};
                for (int32_t kind = 0; kind < gfxSwarmActorShip::EffectPointKinds; ++kind)
                    for (const maVector3D& point : *points[kind])
                    {
                        // The identity with the point as its last axis is a pure translation: a
                        // point of (0, 5, -40) becomes an unrotated frame at (0, 5, -40).
                        maMatrix4x4 transform = maMatrix4x4_Identity;
                        maMatrix4x4_SetAxis(&transform, 3, point, 1.0f);
                        ship->effectPoints[kind].push_back(transform);
                    }
            }
            return ship;
        }
        default: return nullptr;
    }
}

// The model a plane entry draws: its record's model name (or replacement), else its own name.
const char* gfxSwarmManager_PlaneModelName(gfxSwarmActorIndex& index, int32_t position, const char* name)
{
    // An entry with no record, or with one of another type, falls back to its index name, so there
    // is still a model name to load by.
    dbNamedObject* record = index.GetActorProperties(gfxSwarmActorType_Plane, position);
    if (record != nullptr && record->GetObjectType() != nullptr &&
        record->GetObjectType()->IsA(gfxSwarmActorPlaneProperties::GetStaticObjectType()))
        return static_cast<const gfxSwarmActorPlaneProperties*>(record)->GetModelName();
    return name;
}

// The plane actor of a plane-registry slot (the streaming manager's plane types).
gfxSwarmActorPlane* gfxSwarmManager_FindPlaneActor(int32_t slot)
{
    // The streaming manager calls this as its actor lookup. A missing registry, a slot outside the
    // registered range and an entry that is not a plane pool all give null.
    const gfxSwarmSlotRegistry* planes = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Plane);
    if (planes == nullptr || slot < 0 || uint32_t(slot) >= planes->GetCount())
        return nullptr;
    auto* pool = dynamic_cast<gfxSwarmPlanePool*>(planes->GetActor(slot));
    return pool != nullptr ? pool->GetRenderActor() : nullptr;
}

// The crews a plane entry's record names, by position.
void gfxSwarmManager_AssignPlaneCrew(gfxSwarmActorIndex& index, int32_t position, gfxSwarmActorPlane& actor)
{
    // Without a plane record both lists stay empty and AssignCrew still runs with them, so each
    // actor goes through the same assignment. Reflectivity is set only from a record; otherwise
    // the actor keeps the value it had.
    std::vector<std::string> pilots;
    std::vector<std::string> gunners;
    dbNamedObject* record = index.GetActorProperties(gfxSwarmActorType_Plane, position);
    if (record != nullptr && record->GetObjectType() != nullptr &&
        record->GetObjectType()->IsA(gfxSwarmActorPlaneProperties::GetStaticObjectType()))
    {
        const auto* plane = static_cast<const gfxSwarmActorPlaneProperties*>(record);
        actor.SetReflectivity(plane->Reflectivity);
        for (const crString& name : plane->CrewPilot)
            pilots.emplace_back(name.c_str());
        for (const crString& name : plane->CrewGunner)
            gunners.emplace_back(name.c_str());
    }
    actor.AssignCrew(pilots, gunners);
}

// Every plane actor's low chunk installed (the level load waits for them, pumping the reads).
void gfxSwarmManager_CompletePlaneLoads(const gfxSwarmSlotRegistry& planes)
{
    for (;;)
    {
        bool done = true;
        // CompleteRenderActorLoad stands to the left of the &&, so every pool is asked on every
        // pass. With the operands swapped, the first unfinished plane would keep the later ones
        // from being asked. If three planes report true, false and true, the pass ends as false
        // and all three are asked again after the file system update.
        for (uint32_t slot = 0; slot < planes.GetCount(); ++slot)
            if (auto* pool = dynamic_cast<gfxSwarmPlanePool*>(planes.GetActor(int32_t(slot))))
                done = pool->CompleteRenderActorLoad() && done;
        if (done)
            return;
        if (fiSystem_IsStarted())
            fiSystem_Update();
        std::this_thread::yield();
    }
}

void gfxSwarmManager_WaitWhileLoading()
{
    // With no query set this returns at once. Reads are pumped inside the loop so that a load
    // which depends on them can finish instead of stalling the wait.
    while (g_loadingQuery != nullptr && g_loadingQuery())
    {
        if (fiSystem_IsStarted())
            fiSystem_Update();
        std::this_thread::yield();
    }
}
}  // namespace

cnCollisionModelPrototype* gfxDebugPrototypeRegistry::RegisterPrototype(const maVector3D& halfExtents, float mass,
                                                                         const maVector3D& maxAngularVelocity)
{
    // A full registry refuses the box and changes nothing: with a capacity of 300, the 301st
    // prototype is logged and the caller gets null.
    if (m_prototypes.size() >= m_capacity)
    {
        crLog_Error("Tried to Register a cnCollisionModelPrototype in gfxDebugPrototypeRegistry when the "
                    "capacity(%d) was full.\n",
                    int32_t(m_capacity));
        return nullptr;
    }
    // The box is centred on the origin: half extents of (1, 2, 3) give the corners (-1, -2, -3)
    // and (1, 2, 3), a box of 2 by 4 by 6.
    maAlignedBox bounds;
    bounds.min = maVector3D(-halfExtents.x, -halfExtents.y, -halfExtents.z);
    bounds.max = halfExtents;
    cnCollisionModelPrototype* prototype = cnCollisionModelPrototype::CreateFromBounds(bounds, mass, maxAngularVelocity);
    // A failed creation takes up no capacity, and its null goes back to the caller. Stored
    // prototypes belong to this registry, so a returned pointer is good only until Clear.
    if (prototype != nullptr)
    {
        m_prototypes.push_back(prototype);
        // The projectile jobs test the boxes as they test loaded models.
        if (phyJobCollisionModelManager* models = phyJobCollisionModelManager::GetInstance();
            models != nullptr && prototype->GetEnginePrototype() != nullptr)
            models->RegisterPrototype(prototype->GetEnginePrototype());
    }
    return prototype;
}

void gfxDebugPrototypeRegistry::Clear()
{
    for (cnCollisionModelPrototype* prototype : m_prototypes)
        delete prototype;
    m_prototypes.clear();
}

gfxSwarmSlotRegistry::gfxSwarmSlotRegistry(const char* kindName, uint32_t slots, uint32_t prototypes)
    : m_kindName(kindName), m_slots(slots), m_prototypes(prototypes)
{
    // Room for every slot is taken now, while the kind's pool is current. Register refuses to go
    // past that number, so these two vectors never have to grow later.
    m_names.reserve(slots);
    m_actors.reserve(slots);
}

gfxSwarmSlotRegistry::~gfxSwarmSlotRegistry()
{
    ClearActors();
}

// Takes ownership of the actor whatever the outcome: it is stored, or deleted when the registry is
// full, so the caller must not touch it after a result of -1. A null actor still takes a slot,
// which keeps later entries at their index positions.
int32_t gfxSwarmSlotRegistry::Register(const char* name, gfxSwarmInstancePool* actor)
{
    if (m_names.size() >= m_slots)
    {
        crLog_Error("Swarm registry %s is full (%u actors): %s is left out\n", m_kindName, m_slots,
                    name != nullptr ? name : "");
        delete actor;
        return -1;
    }
    // A name longer than 31 characters is cut, so one of 35 loses its last four, and GetName
    // returns the cut text. Duplicates are not looked for: each call takes a new slot.
    std::string text = name != nullptr ? name : "";
    if (text.size() > k_registryNameLength)
        text.resize(k_registryNameLength);
    m_names.push_back(text);
    m_actors.push_back(actor);
    return int32_t(m_names.size()) - 1;
}

gfxSwarmInstancePool* gfxSwarmSlotRegistry::GetActor(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_actors.size() ? m_actors[size_t(slot)] : nullptr;
}

const char* gfxSwarmSlotRegistry::GetName(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_names.size() ? m_names[size_t(slot)].c_str() : "";
}

// A slot holding a null actor is left out, but the others keep their numbers: actors in 0 and 2
// with null in 1 give {0, 2}.
std::vector<int32_t> gfxSwarmSlotRegistry::GetSlots() const
{
    std::vector<int32_t> slots;
    for (size_t i = 0; i < m_actors.size(); ++i)
        if (m_actors[i] != nullptr)
            slots.push_back(int32_t(i));
    return slots;
}

// Names go together with the actors, so the two vectors stay the same length and the next
// registration starts again at slot 0. A second call, such as the destructor's after an explicit
// one, finds nothing to delete.
void gfxSwarmSlotRegistry::ClearActors()
{
    for (gfxSwarmInstancePool* actor : m_actors)
        delete actor;
    m_actors.clear();
    m_names.clear();
    m_prototypes.Clear();
}

uint32_t gfxSwarmRegistry_GetSlotCount(int32_t kind)
{
    return kind >= 0 && kind < gfxSwarmRegistryKind_Count ? k_swarmKinds[kind].slots : 0;
}

uint32_t gfxSwarmRegistry_GetPrototypeCount(int32_t kind)
{
    return kind >= 0 && kind < gfxSwarmRegistryKind_Count ? k_swarmKinds[kind].prototypes : 0;
}

gfxSwarmSlotRegistry* gfxSwarmManager_GetRegistry(int32_t kind)
{
    // Null means either a kind out of range or a registry that is not there at the moment, so
    // callers have to test it outside a level.
    return kind >= 0 && kind < gfxSwarmRegistryKind_Count ? g_registries[kind] : nullptr;
}

gfxSwarmScaleFactorList* gfxSwarmManager_GetScaleFactorList()
{
    // Without a game state the search runs with a null mission name. The null result is still
    // returned after the fatal log, and both callers in this code test for it.
    const meGameState* state = meGameState::GetInstance();
    gfxSwarmScaleFactorList* list = gfxSwarmScaleFactorList_Find(state != nullptr ? state->GetMissionName() : nullptr);
    if (list == nullptr)
        crLog_Fatal("Unable to find a mission specific or default scale factor list");
    return list;
}

// Serves as the scale list's changed hook, so that actors already made follow a changed list. The
// infantry shares one global value, while vehicles and searchlights look theirs up by registered
// name. Planes, trains and ships are not rescaled here.
void gfxSwarmManager_ApplyScaleFactors()
{
    const gfxSwarmScaleFactorList* list = gfxSwarmManager_GetScaleFactorList();
    if (list == nullptr)
        return;
    struct Scaled
    {
        int32_t kind;
        int32_t actorType;
    };
    for (const Scaled& scaled : {Scaled{gfxSwarmRegistryKind_Vehicle, gfxSwarmActorType_Vehicle},
                                 Scaled{gfxSwarmRegistryKind_Infantry, gfxSwarmActorType_LittlePerson},
                                 Scaled{gfxSwarmRegistryKind_Spotlight, gfxSwarmActorType_Spotlight}})
    {
        const gfxSwarmSlotRegistry* registry = g_registries[scaled.kind];
        for (uint32_t slot = 0; registry != nullptr && slot < registry->GetCount(); ++slot)
        {
            gfxSwarmInstancePool* actor = registry->GetActor(int32_t(slot));
            if (actor == nullptr)
                continue;
            actor->SetScale(scaled.kind == gfxSwarmRegistryKind_Infantry
                                ? list->littlePeopleGlobalScale
                                : list->GetScaleFactor(registry->GetName(int32_t(slot)), scaled.actorType));
        }
    }
}

// Both refusals come before anything is created, so a false result leaves nothing to undo. With
// waitForStreaming false, the caller has to poll the vehicle, train, searchlight and ship kinds
// itself until each reports false.
bool gfxSwarmManager_CreateLevelActors(gfxSwarmActorIndex& index, bool waitForStreaming)
{
    for (int32_t kind = 0; kind < gfxSwarmRegistryKind_Count; ++kind)
    {
        if (g_registries[kind] != nullptr)
        {
            crDebug_FatalError(
                "Singleton initialised twice.  Can't tell you which one <template>, need to check the callstack.\n");
            return false;
        }
    }
    // Registries have no room beyond their slots: refuse an index that does not fit.
    bool fits = true;
    for (int32_t kind = 0; kind < gfxSwarmRegistryKind_Count; ++kind)
    {
        const gfxSwarmKindInfo& info = k_swarmKinds[kind];
        // The debug boxes have no index list and count as 0. A level with 20 vehicles fits the 20
        // slots and one with 21 is refused; the loop goes on after a misfit so that each list that
        // is too long gets logged.
        const int32_t count = info.actorType >= 0 ? index.GetActorCount(info.actorType) : 0;
        if (count > int32_t(info.slots))
        {
            crLog_Error("The level's %s list holds %d actors, more than the %u its registry has\n", info.name, count,
                        info.slots);
            fits = false;
        }
    }
    if (!fits)
        return false;

    // Registries: planes first, then infantry, vehicles, trains, searchlights, ships, debug boxes.
    for (int32_t kind : {int32_t(gfxSwarmRegistryKind_Plane), int32_t(gfxSwarmRegistryKind_Infantry),
                         int32_t(gfxSwarmRegistryKind_Vehicle), int32_t(gfxSwarmRegistryKind_Train),
                         int32_t(gfxSwarmRegistryKind_Spotlight), int32_t(gfxSwarmRegistryKind_Ship),
                         int32_t(gfxSwarmRegistryKind_DebugBox)})
    {
        const gfxSwarmKindInfo& info = k_swarmKinds[kind];
        // The registry and its reserved vectors are allocated in the same pool that teardown makes
        // current when it deletes them.
        coMemoryPools::PushPool(info.memoryPool);
        g_registries[kind] = new gfxSwarmSlotRegistry(info.name, info.slots, info.prototypes);
        // The plane streaming manager goes with the plane registry, in its pool.
        if (kind == gfxSwarmRegistryKind_Plane)
            gfxPlaneStreamingManager::CreateInstance(index.GetActorCount(gfxSwarmActorType_Plane), 2, 5, 10, 8, 4);
        coMemoryPools::PopPool(info.memoryPool);
    }
    // Fetched once for the whole loop; later changes to the list reach the actors through the hook
    // installed near the end.
    const gfxSwarmScaleFactorList* scales = gfxSwarmManager_GetScaleFactorList();
    gfxSwarmInfantry_SeedPhaseChoices(gfxSwarmInfantry_PhaseSeed);

    // Actors in list order, so that each one's slot is its position in the index.
    for (int32_t kind : {int32_t(gfxSwarmRegistryKind_Plane), int32_t(gfxSwarmRegistryKind_Vehicle),
                         int32_t(gfxSwarmRegistryKind_Train), int32_t(gfxSwarmRegistryKind_Infantry),
                         int32_t(gfxSwarmRegistryKind_Spotlight), int32_t(gfxSwarmRegistryKind_Ship)})
    {
        const gfxSwarmKindInfo& info = k_swarmKinds[kind];
        coMemoryPools::PushPool(info.memoryPool);
        // The ships' shared textures come with the first ship.
        if (kind == gfxSwarmRegistryKind_Ship && index.GetActorCount(info.actorType) > 0 &&
            !gfxSwarmManager_LoadCommonShipTextures())
            crLog_Error("Unable to find the common ship textures ships/common.texpack.w32.chunk\n");
        // The soldiers' files come from their wad, looked up under the root "littlepeople".
        const bool infantryFiles = kind == gfxSwarmRegistryKind_Infantry && index.GetActorCount(info.actorType) > 0 &&
                                   gfxSwarmInfantry_GetLoader() != nullptr && gfxSwarmManager_OpenInfantryFiles();
        for (int32_t position = 0; position < index.GetActorCount(info.actorType); ++position)
        {
            int32_t instances = 1;
            const char* name = index.GetActorName(info.actorType, position, &instances);
            // A negative count is raised to 0 before the conversion, because -1 as a uint32_t
            // would ask for 4294967295 instances. The properties may be null here.
            gfxSwarmInstancePool* actor = gfxSwarmManager_MakeActor(
                kind, name, uint32_t(std::max(instances, 0)), gfxSwarmManager_Properties(index, info.actorType, position));
            // Trains and ships take no scale from the list. The kinds scaled here are the three
            // that gfxSwarmManager_ApplyScaleFactors handles, so the two places have to be kept in
            // step.
            if (actor != nullptr && scales != nullptr)
            {
                if (kind == gfxSwarmRegistryKind_Infantry)
                    actor->SetScale(scales->littlePeopleGlobalScale);
                else if (kind == gfxSwarmRegistryKind_Vehicle || kind == gfxSwarmRegistryKind_Spotlight)
                    actor->SetScale(scales->GetScaleFactor(name, info.actorType));
            }
            if (kind == gfxSwarmRegistryKind_Plane && actor != nullptr)
                // The planes of a level draw their colours and decals (a network player's choice).
                static_cast<gfxSwarmPlanePool*>(actor)->StartRenderActor(
                    gfxSwarmManager_PlaneModelName(index, position, name), true);
            // infantryFiles is true only for the infantry kind, which is what makes the cast
            // valid. Without a loader, or when the wad does not open, the soldiers are still
            // registered, just without files.
            if (infantryFiles && actor != nullptr)
                static_cast<gfxSwarmInfantryActor*>(actor)->LoadFiles(
                    name, gfxSwarmManager_InfantryProperties(index, position));
            // This runs even for a null actor, so that slot stays equal to position: crews,
            // streaming and the player's plane all find a plane by its index position. Ownership
            // passes to the registry here, hence the slot test before the actor is used again.
            const int32_t slot = g_registries[kind]->Register(name, actor);
            // The infantry groups find their soldiers' render records by slot.
            if (kind == gfxSwarmRegistryKind_Infantry && slot >= 0)
                gfxSwarmInfantry_SetStore(uint32_t(slot), &static_cast<gfxSwarmInfantryActor*>(actor)->store);
        }
        if (infantryFiles)
            gfxSwarmManager_CloseInfantryFiles();
        // Once every plane actor exists: the streaming slots, and the player's plane first.
        if (kind == gfxSwarmRegistryKind_Plane)
        {
            // Crews are assigned only after this returns, so AssignCrew works on plane actors
            // whose low chunks are installed.
            gfxSwarmManager_CompletePlaneLoads(*g_registries[kind]);
            for (uint32_t slot = 0; slot < g_registries[kind]->GetCount(); ++slot)
                if (auto* pool = dynamic_cast<gfxSwarmPlanePool*>(g_registries[kind]->GetActor(int32_t(slot))))
                    if (gfxSwarmActorPlane* actor = pool->GetRenderActor())
                        gfxSwarmManager_AssignPlaneCrew(index, int32_t(slot), *actor);
            gfxPlaneStreamingManager* streaming = gfxPlaneStreamingManager::GetInstance();
            // The lookup is set before Initialise, so the manager can turn a slot into a plane
            // actor from the start.
            streaming->SetActorLookup(&gfxSwarmManager_FindPlaneActor);
            streaming->Initialise();
            // A negative index means the level names no player plane, and then nothing is
            // requested ahead of time.
            if (index.GetPlayerPlaneActor() >= 0)
            {
                streaming->RequestHighTextures(index.GetPlayerPlaneActor(), 0);
                streaming->RequestHighModel(index.GetPlayerPlaneActor());
                streaming->FinishReads();
            }
        }
        // The pool is popped before the wait, since gfxSwarmManager_PollStreaming pushes the
        // kind's pool for itself. For planes and infantry that poll returns false at once, so they
        // add no wait.
        coMemoryPools::PopPool(info.memoryPool);
        // The vehicle, train, searchlight and ship chunks stream behind the load screen: here, or
        // in the caller's own steps.
        if (waitForStreaming)
            while (gfxSwarmManager_PollStreaming(kind))
            {
                if (fiSystem_IsStarted())
                    fiSystem_Update();
                std::this_thread::yield();
            }
    }
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsOthers);
    // The one actor fills the registry's one slot, and the separate boxes are its 300 instances.
    g_registries[gfxSwarmRegistryKind_DebugBox]->Register("DebugBox", new gfxSwarmDebugBoxActor(k_debugBoxInstances));
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsOthers);
    // Installed once all actors exist. Teardown has to remove it before it empties the registries
    // the hook walks.
    gfxSwarmScaleFactorList_SetChangedHook(&gfxSwarmManager_ApplyScaleFactors);
    // A swarm weapon for every weapon spec with a visual model (keyed by the spec's index).
    gfxSwarmWeapons_Startup(32);
    if (const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
        for (int32_t i = 0; i < weapons->GetWeaponSpecCount(); ++i)
        {
            // A spec with empty VisualModel text gets no swarm weapon. The key is spec->index, so
            // lookups must use that and not the loop position.
            const wsWeaponSpec* spec = weapons->GetWeaponSpec(i);
            if (spec != nullptr && spec->VisualModel[0] != '\0')
                gfxSwarmWeapons_GetOrCreate(spec->index, spec->VisualModel, spec->VisualModelOnPlane,
                                            gfxSwarmWeapon_InstanceCount);
        }
    return true;
}

// True means the kind still has work, so callers repeat the call until it gives false. False is
// also the answer for a kind out of range, a missing registry, and planes, infantry and debug
// boxes, for which nothing is streamed here.
bool gfxSwarmManager_PollStreaming(int32_t kind)
{
    if (kind < 0 || kind >= gfxSwarmRegistryKind_Count || g_registries[kind] == nullptr)
        return false;
    // What the chunks make as they arrive goes into their kind's pool.
    coMemoryPools::PushPool(k_swarmKinds[kind].memoryPool);
    bool streaming = false;
    if (kind == gfxSwarmRegistryKind_Vehicle || kind == gfxSwarmRegistryKind_Train ||
        kind == gfxSwarmRegistryKind_Spotlight)
        streaming = gfxSwarmVehicles_UpdateStreaming(*g_registries[kind]);
    else if (kind == gfxSwarmRegistryKind_Ship)
    {
        // The shared textures are asked about only once the ships report no more work, and either
        // one unfinished keeps the result true. The answer is taken before the texture packs'
        // update, so a pack that completes in that update is noticed by the next poll.
        streaming = gfxSwarmManager_StreamShips() || !gfxSwarmManager_AreCommonShipTexturesDone();
        // The common pack moves on only through the texture packs' update.
        pmTexturePack_UpdateAll();
    }
    coMemoryPools::PopPool(k_swarmKinds[kind].memoryPool);
    return streaming;
}

void gfxSwarmManager_DestroyLevelActors()
{
    // This wait comes first because the steps below walk the registries and then delete them,
    // which must not happen while a load is still running.
    gfxSwarmManager_WaitWhileLoading();
    // Actors a stopped load left streaming: their reads end before they go.
    for (int32_t kind : {int32_t(gfxSwarmRegistryKind_Ship), int32_t(gfxSwarmRegistryKind_Spotlight),
                         int32_t(gfxSwarmRegistryKind_Vehicle), int32_t(gfxSwarmRegistryKind_Train)})
        while (gfxSwarmManager_PollStreaming(kind))
        {
            if (fiSystem_IsStarted())
                fiSystem_Update();
            std::this_thread::yield();
        }
    // The weapons' models have to finish before the shutdown below. Both the file system and the
    // asynchronous models are pumped, as this loop is what moves them on.
    while (gfxSwarmWeapons_UpdateStreaming())
    {
        if (fiSystem_IsStarted())
            fiSystem_Update();
        if (pmAsyncModel_IsStarted())
            pmAsyncModel_UpdateAll();
        std::this_thread::yield();
    }
    gfxSwarmWeapons_Shutdown();
    gfxSwarmManager_ReleaseCommonShipTextures();
    gfxSwarmScaleFactorList_SetChangedHook(nullptr);
    // The held record must not be carried into the next level; the next request looks it up
    // afresh.
    gfxSwarmActorVehicleAllProperties_Forget();
    // The record of the order starts anew with each teardown, so a call that finds no registries
    // leaves it empty.
    g_teardownCount = 0;
    for (int32_t kind : {int32_t(gfxSwarmRegistryKind_Ship), int32_t(gfxSwarmRegistryKind_Spotlight),
                         int32_t(gfxSwarmRegistryKind_Vehicle), int32_t(gfxSwarmRegistryKind_Infantry),
                         int32_t(gfxSwarmRegistryKind_Train), int32_t(gfxSwarmRegistryKind_DebugBox),
                         int32_t(gfxSwarmRegistryKind_Plane)})
    {
        gfxSwarmSlotRegistry* registry = g_registries[kind];
        if (registry == nullptr)
            continue;
        coMemoryPools::PushPool(k_swarmKinds[kind].memoryPool);
        // Each store is a member of its infantry actor, so the pointers are withdrawn before
        // ClearActors deletes the actors; otherwise they would point into freed memory.
        if (kind == gfxSwarmRegistryKind_Infantry)
            for (uint32_t slot = 0; slot < registry->GetCount(); ++slot)
                gfxSwarmInfantry_SetStore(slot, nullptr);
        // The streamed packs fill the plane actors' textures: they go first.
        if (kind == gfxSwarmRegistryKind_Plane)
            gfxPlaneStreamingManager::DestroyInstance();
        registry->ClearActors();
        delete registry;
        // This null is what lets the next gfxSwarmManager_CreateLevelActors pass its first test.
        g_registries[kind] = nullptr;
        if (kind == gfxSwarmRegistryKind_Plane)
            gfxSwarmActorCrew::ClearCrewTypeNames();
        coMemoryPools::PopPool(k_swarmKinds[kind].memoryPool);
        g_teardownOrder[g_teardownCount++] = kind;
    }
    // The soldiers' and crews' shared textures outlive their models.
    gfxSwarmManager_ReleaseSwarmTexturePacks();
}

// The query is called again on every pass of the teardown's wait, so it has to turn false in the
// end. Passing null removes it.
void gfxSwarmManager_SetLoadingQuery(bool (*query)())
{
    g_loadingQuery = query;
}

// The vector is allocated when this is called, in whatever pool is current then. Kinds without a
// registry are absent; a full teardown gives seven entries, ships first and planes last.
std::vector<int32_t> gfxSwarmManager_GetTeardownOrder()
{
    return std::vector<int32_t>(g_teardownOrder, g_teardownOrder + g_teardownCount);
}

// Meant to run once the chunks are in, because an actor whose prototype is still null is passed
// over. The tag holds the index actor type rather than the registry kind. The result counts the
// tags set: four planes with prototypes, two debug boxes and one landmark give 7.
int32_t gfxSwarmManager_TagCollisionPrototypes()
{
    int32_t tagged = 0;
    struct Tagged
    {
        int32_t kind;
        int32_t actorType;
    };
    // Each actor's own prototype carries (kind, slot).
    for (const Tagged& entry : {Tagged{gfxSwarmRegistryKind_Plane, gfxSwarmActorType_Plane},
                                Tagged{gfxSwarmRegistryKind_Ship, gfxSwarmActorType_Ship},
                                Tagged{gfxSwarmRegistryKind_Vehicle, gfxSwarmActorType_Vehicle},
                                Tagged{gfxSwarmRegistryKind_Spotlight, gfxSwarmActorType_Spotlight},
                                Tagged{gfxSwarmRegistryKind_Train, gfxSwarmActorType_Train}})
    {
        const gfxSwarmSlotRegistry* registry = g_registries[entry.kind];
        for (uint32_t slot = 0; registry != nullptr && slot < registry->GetCount(); ++slot)
        {
            const gfxSwarmInstancePool* actor = registry->GetActor(int32_t(slot));
            if (actor != nullptr && actor->GetCollisionPrototype() != nullptr)
            {
                actor->GetCollisionPrototype()->SetSwarmTag(entry.actorType, int32_t(slot));
                ++tagged;
            }
        }
    }
    // The debug boxes' prototypes are buildings, by position.
    if (gfxSwarmSlotRegistry* boxes = g_registries[gfxSwarmRegistryKind_DebugBox])
    {
        // A box is tagged with its place in the prototype registry, which is the order of the
        // RegisterPrototype calls and not the instance number of a drawn box.
        gfxDebugPrototypeRegistry& prototypes = boxes->GetPrototypes();
        for (uint32_t i = 0; i < prototypes.GetCount(); ++i)
            prototypes.GetPrototype(i)->SetSwarmTag(gfxSwarmActorType_Building, int32_t(i));
        tagged += int32_t(prototypes.GetCount());
    }
    for (gfxLandMarkBuilding* landmark : gfxLandMarks_GetAll())
    {
        // A landmark carries its own index, not its place in the list, and one without a prototype
        // is not counted.
        if (landmark->collisionPrototype != nullptr)
        {
            landmark->collisionPrototype->SetSwarmTag(gfxSwarmActorType_Landmark, landmark->index);
            ++tagged;
        }
    }
    return tagged;
}

int32_t gfxSwarmActorDebugBox_Render(gfxSwarmDebugBoxActor& actor)
{
    int32_t drawn = 0;
    for (uint32_t i = 0; i < actor.GetInstanceCount(); ++i)
    {
        if (!actor.IsInUse(int32_t(i)))
            continue;
        const gfxSwarmDebugBoxInstance* box = actor.GetInstance(int32_t(i));
        // The push and pop enclose a single box, so transforms do not build up from one box to the
        // next.
        pmMatrixStack_PushPostMultiplyMatrix(box->transform);
        gfxDebugDraw_SolidBox(maVector3D(box->halfExtents[0], box->halfExtents[1], box->halfExtents[2]), box->colour);
        pmMatrixStack_PopMatrix();
        ++drawn;
    }
    return drawn;
}

int32_t gfxSwarmActorDebugBox_RenderAll()
{
    // Without a registry the loop never starts and the result is 0, so this can also be called
    // between levels.
    const gfxSwarmSlotRegistry* registry = g_registries[gfxSwarmRegistryKind_DebugBox];
    int32_t drawn = 0;
    for (uint32_t slot = 0; registry != nullptr && slot < registry->GetCount(); ++slot)
        if (auto* actor = dynamic_cast<gfxSwarmDebugBoxActor*>(registry->GetActor(int32_t(slot))))
            drawn += gfxSwarmActorDebugBox_Render(*actor);
    return drawn;
}
