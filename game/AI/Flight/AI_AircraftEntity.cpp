/*
 * Carries an aircraft entity from creation through taxiing, damage, crash and respawn, tying
 * together its component records, its drawn plane instance and its weapon groups. Crew and engine
 * states are kept as entity flags, so they outlast the model instance, which is allocated
 * separately. Ground and water hits start the dying state, whose record holds death type, state
 * and timer; respawn goes back to the type noted at creation. Records are reached through helpers
 * that check their size first, because their layout depends on the current type. Weapon groups are
 * kept as handles and resolved to pointers.
 */
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Network/AI_NetworkController.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Flight/AI_FlightJobs.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventTypes.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Metagame/State/ME_GameState.h"
#include "AI/Events/AI_SoundHooks.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_WeaponGroup.h"

namespace
{
// The Knowledge record's coned-target counter (complex layout only).
constexpr uint32_t k_knowledgeConedOffset = 604;
// The Controls record's ground values: landing gear (1 down, 0 up) and bomb-bay door (0 closed).
constexpr uint32_t k_controlsLandingGearOffset = 24;
constexpr uint32_t k_controlsBombBayOffset = 28;
// Share of the reference speed that ends the ground run: with a reference speed of 100, a player
// aircraft is no longer held to the terrain above 80, the speed at which GetTaxiPitch reaches
// zero.
constexpr float k_takeOffSpeedFraction = 0.8f;
// Start values of the dying record's timer: 0.1 when the local player crashes, 3.0 for other
// aircraft and 5.0 for one that spawns as a corpse.
constexpr float k_localPlayerCrashTimer = 0.1f;
constexpr float k_crashTimer = 3.0f;
constexpr float k_corpseTimer = 5.0f;
// Death types kept in the dying record. The impact code compares them before it writes, so a
// further hit does not restart the timer of a crash already under way.
constexpr int32_t k_deathGroundCrash = 8;
constexpr int32_t k_deathTaxiCrash = 1;
constexpr int32_t k_deathWaterCrash = 9;
// The action kind an AI aircraft must have before UpdateTaxiing lets it leave the ground.
constexpr int32_t k_takeOffActionKind = 1;

bool IsLivingAircraftKind(int32_t kind)
{
    return kind == aiEntityType_SimpleAIAircraft || kind == aiEntityType_ComplexAIAircraft ||
           kind == aiEntityType_PlayerAircraft;
}

// Size of the entity's record of a component in its type's table; 0 without one.
uint32_t ElementSize(const aiEntity& entity, int32_t component)
{
    // The table is the one of currentType, so the same component can have another size after a
    // type change. Ask again after each change instead of keeping the result.
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntityComponents* table = manager != nullptr ? manager->GetComponents(entity.currentType) : nullptr;
    if (table == nullptr)
        return 0;
    for (const aiEntityComponentDescriptor& descriptor : table->GetDescriptors())
        if (descriptor.component == component)
            return descriptor.elementSize;
    return 0;
}

// Without a table to ask, the record is taken as the aircraft layout its kind has.
aiFlightPhysics* FlightPhysicsOf(const aiEntity& entity)
{
    const uint32_t size = ElementSize(entity, aiEntityComponentType_Physics);
    // A known size below aiFlightPhysics means a different physics layout, and using it as one
    // would reach past the end of the record. Size 0 means the table gave no answer and is let
    // through.
    if (size != 0 && size < sizeof(aiFlightPhysics))
        return nullptr;
    return static_cast<aiFlightPhysics*>(aiEntity_GetPhysicsData(entity));
}

aiDyingRecord* DyingRecordOf(const aiEntity& entity)
{
    const uint32_t size = ElementSize(entity, aiEntityComponentType_Physics);
    // With a known size the record must have room for the whole dying layout; with size 0 the
    // current type decides. The null result keeps callers from writing dying data beyond a smaller
    // record.
    if (size != 0 ? size < sizeof(aiFlightPhysicsDying) : entity.currentType != aiEntityType_DyingAircraft)
        return nullptr;
    auto* physics = static_cast<aiFlightPhysicsDying*>(aiEntity_GetPhysicsData(entity));
    return physics != nullptr ? &physics->m_dying : nullptr;
}

float* ControlsValue(const aiEntity& entity, uint32_t offset)
{
    // The field must lie wholly inside the record: the bomb-bay value at offset 28 needs at least
    // 32 bytes. Unlike the physics helpers, this one gives null when no table answers, because
    // size 0 fails the test for every offset.
    if (ElementSize(entity, aiEntityComponentType_Controls) < offset + sizeof(float))
        return nullptr;
    auto* controls = static_cast<uint8_t*>(aiEntity_GetControlsData(entity));
    return controls != nullptr ? reinterpret_cast<float*>(controls + offset) : nullptr;
}

void SetControlsValue(const aiEntity& entity, uint32_t offset, float value)
{
    if (float* field = ControlsValue(entity, offset))
        *field = value;
}

bool IsNetworkGame()
{
    return aiNetwork_IsNetworkGame();
}

int32_t LocalPlayerId()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetPlayerEntityId() : -1;
}

float TerrainHeightUnder(const maVector3D& point)
{
    const twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    // Height 0 stands in while there is no scene manager, so GetHeightAboveTerrain then gives the
    // plain y coordinate.
    return scenes != nullptr ? scenes->GetTerrainHeight(point, nullptr) : 0.0f;
}

bool IsTerrainLoaded()
{
    const twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    return scenes != nullptr && scenes->GetTerrainCollision() != nullptr;
}

bool IsUnderWater(const maVector3D& point)
{
    const cnCollisionManager* collision = cnCollisionManager::GetInstance();
    return collision != nullptr && collision->IsUnderWater(point);
}

float RandomUnit()
{
    utlRandom* random = utlRandom_GetCurrent();
    // The upper 24 bits fit a float exactly. The largest value, 16777215, comes out just below 1,
    // so the result runs from 0 up to but not including 1, and a frequency of 1 in PickDeathType
    // is certain to hit.
    return float(utlRandom_UInt32(random) >> 8) * (1.0f / 16777216.0f);
}

bool RandomBool()
{
    return (utlRandom_UInt32(utlRandom_GetCurrent()) & 1u) != 0;
}

// Orders of the AI logic that the taxiing reads, until the logic exists.
struct aiAircraftOrders
{
    std::vector<std::pair<int32_t, int32_t>> actionKinds;
    std::vector<int32_t> takeOffOrders;
};

aiAircraftOrders& Orders()
{
    // One set of orders for all aircraft, created on first use and keyed by entity id. An entry
    // lasts until it is replaced, removed or cleared.
    static aiAircraftOrders orders;
    return orders;
}

bool HasTakeOffOrder(int32_t entityId)
{
    for (int32_t id : Orders().takeOffOrders)
        if (id == entityId)
            return true;
    return false;
}

int32_t CurrentActionKind(int32_t entityId)
{
    for (const auto& entry : Orders().actionKinds)
        if (entry.first == entityId)
            return entry.second;
    // An entity without an entry has kind 0, which is not the take-off kind, so a taxiing AI
    // aircraft stays on the ground until it is given one.
    return 0;
}

// A crashing plane breaks up only once it has a model instance; one without is logged.
bool HasInstanceOrWarn(const aiAircraftEntity& plane)
{
    if (plane.HasModelInstance())
        return true;
    crLog_Warning("Tried to damage a plane (pID %d) who has a modelInstanceID of -1 (it hasn't been assigned an "
                  "instance yet). Check that entity to see if it intersects the ground when it shouldn't",
                  plane.m_placementID);
    return false;
}

} // namespace

void aiAircraft_SetTakeOffOrder(int32_t entityId, bool pending)
{
    auto& orders = Orders().takeOffOrders;
    // Removing first keeps at most one entry per entity: repeated orders do not pile up, and a
    // single call with false withdraws the order.
    std::erase(orders, entityId);
    if (pending)
        orders.push_back(entityId);
}

void aiAircraft_SetCurrentActionKind(int32_t entityId, int32_t kind)
{
    auto& kinds = Orders().actionKinds;
    // CurrentActionKind returns the first match, so the old entry has to go before the new one is
    // appended, or the new kind would not be seen.
    std::erase_if(kinds, [entityId](const auto& entry) { return entry.first == entityId; });
    kinds.emplace_back(entityId, kind);
}

int32_t aiAircraft_GetCurrentActionKind(int32_t entityId)
{
    return CurrentActionKind(entityId);
}

void aiAircraft_ClearOrders()
{
    Orders() = aiAircraftOrders();
}

aiAircraftEntity::aiAircraftEntity() {}

aiAircraftEntity::~aiAircraftEntity()
{
    // The entity owns the flare properties made in BuildWeaponGroups. The pointer is null for an
    // aircraft without a flare, which delete accepts.
    delete m_flareWeaponProperties;
}

// ---------------------------------------------------------------------------
// Plane type and instance

gfxPlaneType* aiAircraftEntity::GetPlaneType() const
{
    return gfxSwarmPlaneRegistry_FindType(int32_t(swarmActorID));
}

bool aiAircraftEntity::HasModelInstance() const
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && manager->GetSwarmInstance(GetId()) != -1;
}

gfxSwarmPlaneInstance* aiAircraftEntity::GetPlaneInstance() const
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // The index counts within the pool of the plane type that swarmActorID names, so it means
    // nothing without that type. The result is null when the manager, the index, the type or the
    // pool is missing.
    const int32_t index = manager != nullptr ? manager->GetSwarmInstance(GetId()) : -1;
    if (index == -1)
        return nullptr;
    const gfxPlaneType* planeType = GetPlaneType();
    return planeType != nullptr && planeType->pool != nullptr ? planeType->pool->GetInstance(index) : nullptr;
}

bool aiAircraftEntity::IsLocalPlayer() const
{
    // The test for -1 is needed because LocalPlayerId also gives -1 while there is no game state;
    // two missing ids would otherwise count as a match.
    return GetId() != -1 && GetId() == LocalPlayerId();
}

void aiAircraftEntity::SetDyingParameters(int32_t deathType, int32_t state, float timer, float factor)
{
    // Without a dying record nothing is written and nothing is reported, so the change to the
    // dying type has to come before this call, as it does in OnBeginDying.
    if (aiDyingRecord* record = DyingRecordOf(*this))
        aiFlightPhysicsDying_Begin(*record, state, timer, deathType, factor);
}

int32_t aiAircraftEntity::GetDyingDeathType() const
{
    const aiDyingRecord* record = DyingRecordOf(*this);
    // The value -1 equals none of the crash death types, so the impact code treats an aircraft
    // without a dying record as not yet crashed.
    return record != nullptr ? record->m_deathType : -1;
}

float aiAircraftEntity::GetHeightAboveTerrain() const
{
    const maVector3D position = GetPosition();
    return position.y - TerrainHeightUnder(position);
}

// ---------------------------------------------------------------------------
// Components

void aiAircraftEntity::CreateComponents(aiEntityComponents& table)
{
    aiEntity::CreateComponents(table);
    // In a network game: who simulates it.
    aiNetwork_OnEntityComponentsCreated(*this);
    // Dying changes the entity's type, so the one it was created with is noted here. OnRespawn
    // goes back to it, and PickDeathType uses it to recognise an aircraft placed as the player's.
    m_placedType = type;
    if (gfxSwarmPlaneInstance* instance = GetPlaneInstance())
        instance->SetCrewEnabled(true);
    // The flag is set whether or not there is an instance, because AllocateModelInstance reads it
    // to set up the crew of an instance made later.
    m_stateFlags |= aiEntityFlag_CrewEnabled;

    aiFlightPhysics* physics = FlightPhysicsOf(*this);
    if (physics != nullptr)
    {
        if (type == aiEntityType_ComplexAIAircraft)
            physics->m_flightFlags |= aiFlightFlag_Complex;
        if (IsTaxiing)
        {
            // The snap itself is left to UpdateTaxiing, which waits for the terrain to be loaded.
            // The watch makes that method hold a player aircraft to the ground until it is fast
            // enough to take off.
            m_groundSnapPending = 1;
            m_takeOffWatch = 1;
            physics->m_flightFlags |= aiFlightFlag_OnGround;
        }
    }

    if (const gfxPlaneType* planeType = GetPlaneType())
    {
        m_unitType = aiUnitType(planeType->flight.unitType);
        if (physics != nullptr)
        {
            physics->m_common.m_trajectory.m_speed = planeType->flight.referenceSpeed;
            if (m_unitType == aiUnitType_Bomber)
                physics->m_flightFlags |= aiFlightFlag_Bomber;
        }
        SetControlsValue(*this, k_controlsBombBayOffset, 0.0f);
        // Simple AI aircraft get no weapon groups here, so code that asks for one must be ready
        // for null.
        if (type != aiEntityType_SimpleAIAircraft)
            BuildWeaponGroups(*planeType);
    }
    if (type == aiEntityType_ComplexAIAircraft)
        FillPrioritySlots();
    m_stateFlags |= aiEntityFlag_EnginesEnabled;
}

// Fills the three priority slots with indices into the mission spec, where -1 means no priority.
// Without a mission spec the slots are not touched.
void aiAircraftEntity::FillPrioritySlots()
{
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    if (spec == nullptr)
        return;
    // The group's priorities first; each of the placement's own that resolves overrides its slot.
    int32_t indices[3] = {-1, -1, -1};
    if (priorityGroup != -1)
        if (const aiMissionSpec::PriorityGroup* group = spec->FindPriorityGroup(priorityGroup))
        {
            indices[0] = spec->FindPriorityIndex(group->PrimaryPriority);
            indices[1] = spec->FindPriorityIndex(group->SecondaryPriority);
            indices[2] = spec->FindPriorityIndex(group->TertiaryPriority);
        }
    const int32_t own[3] = {primaryPriority, secondaryPriority, tertiaryPriority};
    // If the group resolves to 4, 7 and -1, and of the aircraft's own priorities only the
    // secondary resolves, to 2, the slots become 4, 2 and -1. An own priority that is unset or not
    // found leaves the group's index standing.
    for (int32_t level = 0; level < 3; ++level)
    {
        const int32_t index = own[level] != -1 ? spec->FindPriorityIndex(own[level]) : -1;
        if (index != -1)
            indices[level] = index;
        SetPriority(level, indices[level]);
    }
}

// Creates the primary group, then one group per secondary weapon and the flare last: two
// secondaries and a flare take indices 0 to 2, with the flare at 2. Handles and kinds are parallel
// arrays, so a push to one needs a push to the other; BindWeaponGroups would otherwise look up a
// handle in the wrong list.
void aiAircraftEntity::BuildWeaponGroups(const gfxPlaneType& planeType)
{
    wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    if (weapons == nullptr)
        return;
    const gfxSwarmActorPlaneProperties* properties = planeType.properties;
    if (properties == nullptr)
        return;
    const wsWeaponLoadOutSpec* loadout =
        properties->ChooseWeaponLoadOut(type == aiEntityType_PlayerAircraft, IsNetworkGame(), weaponLoadOutVariant);
    // Without a fitting variant no group is made at all, the flare included.
    if (loadout == nullptr)
    {
        crDebug_FatalError("Weapon loadout variant out of range. Entity [pid=%d] is trying to load [index=%d] but "
                           "only [0..%d] variants are valid",
                           m_placementID, int32_t(weaponLoadOutVariant), int32_t(properties->WeaponLoadoutAI.size()) - 1);
        return;
    }

    if (loadout->HasPrimaryWeapon())
        m_primaryWeaponGroupHandle =
            weapons->CreateGroup(wsWeaponList_MachineGun, loadout->GetPrimaryWeaponGroup(), GetId(), 0);

    const size_t secondaries = loadout->HasSecondaryWeapons() ? loadout->SecondaryWeaponGroups.size() : 0;
    const size_t groups = secondaries + (HasFlareWeapon ? 1 : 0);
    m_weaponGroupHandles.reserve(groups);
    m_weaponGroupKinds.reserve(groups);
    for (size_t i = 0; i < secondaries; ++i)
    {
        const wsWeaponGroupProperties& group = loadout->SecondaryWeaponGroups[i];
        const int32_t kind = int32_t(group.GetFirstWeaponType());
        m_weaponGroupHandles.push_back(weapons->CreateGroup(wsWeaponSystem::ListForKind(kind), group, GetId(), 1));
        m_weaponGroupKinds.push_back(kind);
    }

    if (HasFlareWeapon)
    {
        // A player aircraft has a fixed flare weapon, any other the one named in its plane
        // properties. A name the weapon system does not know is reported, and the aircraft keeps
        // its other groups but gets no flare group.
        const char* flare = type == aiEntityType_PlayerAircraft ? "PlayerFlareGun" : properties->FlareWeapon.c_str();
        const wsWeaponSpecProxy* proxy = wsWeaponSystem::FindWeaponSpecProxy(flare);
        if (proxy == nullptr)
        {
            crDebug_FatalError("Failed to find '%s' in the weapon system, it should be in the database at "
                               "/global/weapons/%s",
                               flare, flare);
        }
        else
        {
            // The properties are held by the entity, not by a local variable, so they outlast this
            // call. Building again replaces the previous set.
            delete m_flareWeaponProperties;
            m_flareWeaponProperties = new wsWeaponGroupProperties();
            wsWeaponPoint point;
            point.WeaponSpec = proxy;
            m_flareWeaponProperties->AddWeaponPoint(point);
            m_weaponGroupHandles.push_back(
                weapons->CreateGroup(wsWeaponList_General, *m_flareWeaponProperties, GetId(), 1));
            // BindWeaponGroups derives the weapon list from this kind, so ListForKind must map it
            // to the general list in which the group was just created.
            m_weaponGroupKinds.push_back(aiAircraft_FlareGroupKind);
        }
    }
    BindWeaponGroups();
}

// Pointers, handles and kinds are emptied together because other methods index them in step. The
// model instance goes back to its pool before the base class takes its own part down.
void aiAircraftEntity::DestroyComponents()
{
    aiNetwork_OnEntityComponentsDestroyed(*this);
    m_weaponGroups = {};
    m_weaponGroupHandles = {};
    m_weaponGroupKinds = {};
    m_primaryWeaponGroup = nullptr;
    m_primaryWeaponGroupHandle = -1;
    delete m_flareWeaponProperties;
    m_flareWeaponProperties = nullptr;
    if (HasModelInstance())
        DeallocateModelInstance();
    aiEntity::DestroyComponents();
}

float aiAircraftEntity::GetModelScale() const
{
    const gfxSwarmPlaneInstance* instance = GetPlaneInstance();
    // Scale 1 without an instance keeps the height sums in SnapToGround and UpdateTaxiing usable
    // while no model is allocated.
    return instance != nullptr ? instance->GetModelScale() : 1.0f;
}

aiUnitType aiAircraftEntity::GetUnitType() const
{
    return m_unitType;
}

int32_t aiAircraftEntity::GetConedTargetCount() const
{
    // The counter ends at byte 608 (604 plus 4). A shorter record does not have it, and neither
    // does an entity whose table gives size 0; both count no targets.
    if (ElementSize(*this, aiEntityComponentType_Knowledge) < k_knowledgeConedOffset + sizeof(int32_t))
        return 0;
    const auto* knowledge = static_cast<const uint8_t*>(aiEntity_GetKnowledgeData(*this));
    if (knowledge == nullptr)
        return 0;
    int32_t count;
    // Copying the bytes avoids any demand on the alignment of the record.
    std::memcpy(&count, knowledge + k_knowledgeConedOffset, sizeof(count));
    return count;
}

// ---------------------------------------------------------------------------
// Weapons

void aiAircraftEntity::BindWeaponGroups()
{
    // The handles are the lasting reference and the pointers are derived from them, so this can be
    // run again to refresh the pointers. Without a weapon system every pointer becomes null while
    // the handles stay, and a later call can still resolve them.
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    m_primaryWeaponGroup =
        weapons != nullptr ? weapons->Resolve(wsWeaponList_MachineGun, m_primaryWeaponGroupHandle) : nullptr;
    m_weaponGroups.resize(m_weaponGroupHandles.size());
    for (size_t i = 0; i < m_weaponGroupHandles.size(); ++i)
        m_weaponGroups[i] =
            weapons != nullptr
                ? weapons->Resolve(wsWeaponSystem::ListForKind(m_weaponGroupKinds[i]), m_weaponGroupHandles[i])
                : nullptr;
}

wsWeaponGroup* aiAircraftEntity::GetPrimaryWeaponGroup() const
{
    return m_primaryWeaponGroup;
}

wsWeaponGroup* aiAircraftEntity::GetSelectedWeaponGroup() const
{
    return GetWeaponGroup(m_selectedWeaponGroup);
}

wsWeaponGroup* aiAircraftEntity::GetWeaponGroup(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_weaponGroups.size())
        return nullptr;
    wsWeaponGroup* group = m_weaponGroups[size_t(index)];
    // A disabled group is reported as null, just like a missing one, so callers that fire or stop
    // weapons do not have to test for it.
    return group != nullptr && group->IsEnabled() ? group : nullptr;
}

wsWeaponGroup* aiAircraftEntity::GetCameraWeaponGroup() const
{
    if (m_cameraWeaponGroup < 0 || size_t(m_cameraWeaponGroup) >= m_weaponGroups.size())
        return nullptr;
    // Unlike GetWeaponGroup, this also returns a group that is disabled.
    return m_weaponGroups[size_t(m_cameraWeaponGroup)];
}

wsWeaponGroup* aiAircraftEntity::FindWeaponGroupOfKind(int32_t weaponType) const
{
    // Disabled groups are found too. EnableFlares depends on this: with a filter on enabled
    // groups, a flare once switched off could not be switched on again.
    for (wsWeaponGroup* group : m_weaponGroups)
        if (group != nullptr && group->GetWeaponType() == weaponType)
            return group;
    return nullptr;
}

int32_t aiAircraftEntity::GetWeaponGroupCount() const
{
    // Counts handles, including those of disabled or unresolved groups, so GetWeaponGroup can
    // return null for an index below this count.
    return int32_t(m_weaponGroupHandles.size());
}

int32_t aiAircraftEntity::GetWeaponPointCount(int32_t category) const
{
    const gfxSwarmPlaneInstance* instance = GetPlaneInstance();
    // Weapon points belong to the drawn instance, so an aircraft without one has none. The
    // category is checked here on behalf of the two methods below, which index the same arrays.
    if (instance == nullptr || category < 0 || size_t(category) >= instance->weaponPoints.size())
        return 0;
    return int32_t(instance->weaponPoints[size_t(category)].size());
}

maMatrix4x4 aiAircraftEntity::GetWeaponPointTransform(int32_t category, int32_t index) const
{
    const gfxSwarmPlaneInstance* instance = GetPlaneInstance();
    // GetWeaponPointCount gives 0 for a bad category, so this one test covers both subscripts used
    // below. An identity result cannot be told from a real transform; callers who need the
    // difference check the count first.
    if (instance == nullptr || index < 0 || index >= GetWeaponPointCount(category))
        return maMatrix4x4_Identity;
    maMatrix4x4 world;
    // The instance's state matrix is the one the plane batch keeps up with the flight.
    maMatrix4x4_Multiply(&world, instance->State().matrix,
                         instance->weaponPoints[size_t(category)][size_t(index)].transform);
    return world;
}

bool aiAircraftEntity::IsWeaponPointUsable(int32_t category, int32_t index) const
{
    const gfxSwarmPlaneInstance* instance = GetPlaneInstance();
    if (instance == nullptr || index < 0 || index >= GetWeaponPointCount(category))
        return false;
    const int32_t node = instance->weaponPoints[size_t(category)][size_t(index)].hitLocationNode;
    if (node == -1)
        return false;
    // With no collision model there are no hit locations that could rule the point out, so it
    // counts as usable.
    if (m_collisionModel == nullptr)
        return true;
    // Only the hit locations the model has.
    for (int32_t i = 0; i < m_collisionModel->GetHitLocationCount(); ++i)
    {
        const cnHitLocation* location = m_collisionModel->GetHitLocation(i);
        // Only a hit location in damage state 2 can take weapon points out of use; in any other
        // state its nodes are not even compared.
        if (location == nullptr || location->GetDamageState() != 2 || location->GetTemplate() == nullptr)
            continue;
        const cnHitLocationTemplate* hitTemplate = location->GetTemplate();
        for (int32_t n = 0; n < hitTemplate->GetNodeCount(); ++n)
        {
            const cnHitLocationNode* entry = hitTemplate->GetNodeEntry(n);
            // The point's node is compared with the first entry of lodNodes alone, so weapon
            // points have to name their node by that same numbering.
            if (entry != nullptr && entry->lodNodes[0] == uint32_t(node))
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Damage

void aiAircraftEntity::TakeDamage(const evEvent_DamageEffect& damage)
{
    if (!IsInvulnerable())
    {
        // A crash is not decided here for a remote aircraft, nor for one that is inactive, already
        // dead or without a model. The base class still receives the damage at the end in all
        // these cases.
        if (!aiNetwork_IsRemote(GetId()) && IsActive() && !IsDead() && HasModelInstance())
        {
            // The one-shot flag lets a ground or water hit through although the aircraft is
            // invulnerable. It is read before it is updated below, so what counts here is the
            // state the previous hit left.
            if ((m_stateFlags & aiEntityFlag_IgnoreInvulnerableOnce) != 0 ||
                (m_stateFlags & aiEntityFlag_Invulnerable) == 0)
            {
                if ((damage.m_flags & evDamageFlag_Ground) != 0)
                    ApplyLethalHit(damage);
                else if ((damage.m_flags & evDamageFlag_Water) != 0)
                    ApplyWaterImpact(damage);
            }
            // An ace kill leaves the flag set for the base class call below and for the next hit,
            // unless the aircraft is invulnerable to ace kills. Any other hit that gets this far
            // clears it, so the exemption does not linger.
            if (damage.IsAceKill() && (m_stateFlags & aiEntityFlag_InvulnerableToAceKill) == 0)
                m_stateFlags |= aiEntityFlag_IgnoreInvulnerableOnce;
            else
                m_stateFlags &= ~aiEntityFlag_IgnoreInvulnerableOnce;
        }
        // This stands outside the inner test, so the hit clock also restarts on remote and dead
        // aircraft that have an instance; only IsInvulnerable prevents it.
        if (gfxSwarmPlaneInstance* instance = GetPlaneInstance())
            instance->hitClock = 0.0f;
    }
    aiEntity::TakeDamage(damage);
}

// Turns a hard enough ground hit into a crash: it starts the dying state, sets the crash type and
// timer, and breaks the model up. The order matters, since the dying record written here is not
// available to a living aircraft.
void aiAircraftEntity::ApplyLethalHit(const evEvent_DamageEffect& damage)
{
    // A hit equal to the remaining health kills. With health 100 and scale 2, an amount of 40
    // gives 80 and the aircraft survives; an amount of 50 gives 100 and it crashes.
    if (currentHealth > GetLethalDamageScale() * damage.m_amount)
        return;
    const bool local = IsLocalPlayer();
    // This has to be read before BeginDying, which changes the answer. It keeps the camera from
    // jumping when the local player was already falling before hitting the ground.
    const bool wasDying = IsDying();
    // The -1 is the value PickDeathType gives for a ground hit; ApplyWaterImpact passes -2, its
    // value for water.
    const evEvent_EntityDying dying(GetId(), team, -1, damage, -1);
    aiEntityModify::BeginDying(GetId(), dying);
    const maVector3D position = GetPosition();
    // An aircraft already under water is finished at once: there is no ground effect, no crash
    // timer, no camera move and no breakup.
    if (IsUnderWater(position))
    {
        if (aiDyingRecord* record = DyingRecordOf(*this))
        {
            record->m_deathType = k_deathTaxiCrash;
            record->m_dyingState = aiDyingState_Finished;
        }
        return;
    }
    if (gfxPlaneEffectsHandler* effects = gfxPlaneEffects_GetHandler(GetId()))
        effects->StartGroundCrash();
    if (aiFlightPhysics* physics = FlightPhysicsOf(*this))
        physics->m_flightFlags |= aiFlightFlag_NoGroundPush;
    const int32_t deathType = GetDyingDeathType();
    // A fall started by OnBeginDying has death type 0 and passes this test, so its endless timer
    // is replaced by a real one. A crash that already has type 8 or 1 keeps its timer when the
    // ground is hit again.
    if (deathType != k_deathGroundCrash && deathType != k_deathTaxiCrash)
    {
        SetDyingParameters(IsTaxiing ? k_deathTaxiCrash : k_deathGroundCrash, aiDyingState_Running,
                           local ? k_localPlayerCrashTimer : k_crashTimer, 1.0f);
        // The record stores the death type first; the setter takes it in that order.
        if (local && !wasDying)
            CameraFollowCrash();
    }
    if (!HasInstanceOrWarn(*this))
        return;
    SetCrewEnabled(false);
    if (cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance())
        chunks->BreakIntoPieces(this, local || IsTaxiing, false, false);
}

// The water counterpart of ApplyLethalHit, with the same threshold. It does not ask whether the
// aircraft was already dying, so the camera also moves when the local player falls into the water
// after being shot down.
void aiAircraftEntity::ApplyWaterImpact(const evEvent_DamageEffect& damage)
{
    if (currentHealth > GetLethalDamageScale() * damage.m_amount)
        return;
    const bool local = IsLocalPlayer();
    const evEvent_EntityDying dying(GetId(), team, -2, damage, -1);
    aiEntityModify::BeginDying(GetId(), dying);
    // The height of the model's top is added so that the water test is made there: at y = -5 with
    // an upper bound of 3 the point tested is at -2. An aircraft other than the local player's
    // starts the water crash effect only once it is fully under.
    maVector3D raised = GetPosition();
    if (m_collisionModel != nullptr)
        raised.y += m_collisionModel->GetModelBounds().max.y;
    if (local || IsUnderWater(raised))
    {
        if (gfxPlaneEffectsHandler* effects = gfxPlaneEffects_GetHandler(GetId()))
        {
            effects->OnEntityDeactivated();
            effects->StartWaterCrash();
        }
    }
    // Further water hits find type 9 in the record and leave timer and camera alone, though they
    // still go on to the breakup.
    if (GetDyingDeathType() != k_deathWaterCrash)
    {
        SetDyingParameters(k_deathWaterCrash, aiDyingState_Running, local ? k_localPlayerCrashTimer : k_crashTimer,
                           1.0f);
        if (local)
            CameraFollowCrash();
    }
    if (!HasInstanceOrWarn(*this))
        return;
    SetCrewEnabled(false);
    if (cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance())
        chunks->BreakIntoPieces(this, local, true, false);
}

bool aiAircraftEntity::IsOnGround() const
{
    // Only the three living aircraft kinds can be on the ground. A wreck gives false even if the
    // ground flag is still set in its physics record.
    if (!IsLivingAircraftKind(type))
        return false;
    const aiFlightPhysics* physics = FlightPhysicsOf(*this);
    return physics != nullptr && (physics->m_flightFlags & aiFlightFlag_OnGround) != 0;
}

// ---------------------------------------------------------------------------
// Model instance

void aiAircraftEntity::AllocateModelInstance()
{
    aiEntityManager* manager = aiEntityManager::GetInstance();
    // An aircraft that already has an instance keeps it, so calling this twice does not take a
    // second slot from the pool.
    if (manager == nullptr || HasModelInstance())
        return;
    gfxPlaneType* planeType = GetPlaneType();
    if (planeType == nullptr || planeType->pool == nullptr)
        return;
    if (gfxSwarmPlaneRegistry* registry = gfxSwarmPlaneRegistry::GetInstance(); registry != nullptr && registry->batchRunning)
    {
        // The plane swarm-actor batch writes the instances.
        ++registry->batchWaits;
        registry->batchRunning = false;
    }
    const int32_t index = planeType->pool->Allocate();
    if (index < 0)
        crLog_Error("Not enough instances (%s)!\n", planeType->pool->GetInstanceTypeName());
    manager->SetSwarmInstance(GetId(), index, int32_t(swarmActorID));
    gfxSwarmPlaneInstance* instance = planeType->pool->GetInstance(index);
    if (instance == nullptr)
        return;
    // Pool slots are used again after being freed, so the reset has to come before every setting
    // below; done later, it would wipe them out.
    instance->ResetForEntity();
    // The instance draws its type's model: its parts, crews and skins come from that actor.
    instance->SetActor(planeType->pool->GetRenderActor(), 0);
    // Crew and engine states may have changed while there was no instance to carry them; the
    // entity flags bring the new one up to date.
    instance->SetCrewEnabled((m_stateFlags & aiEntityFlag_CrewEnabled) != 0);
    instance->enginesRunning = (m_stateFlags & aiEntityFlag_EnginesEnabled) != 0 ? 1 : 0;
    instance->entityId = GetId();
    instance->playerByte = type == aiEntityType_PlayerAircraft ? 1 : 0;
    instance->SetModelScale(planeType->scale);
    instance->matrix = GetWorldMatrix();
    // GetModelMatrix and GetWeaponPointTransform read the state matrix, so it has to be right from
    // the start and not only after the next plane batch.
    instance->State().matrix = instance->matrix;
    gfxSwarmInstance_SetForEntity(GetId(), instance);
    if (instance->GetColorScheme() != nullptr)
        ApplyPlayerCustomisation(*instance, GetId());
    if (const aiMission* mission = aiMission::GetInstance())
    {
        // An index must lie within the plane type's crew, negative ones included.
        for (const aiMission::CrewOverride& entry : mission->pilotOverrides)
            if (entry.entityId == GetId() && entry.index >= 0 && uint32_t(entry.index) < planeType->pilotCount)
                instance->SetPilotVariant(uint32_t(entry.index), entry.variant);
        for (const aiMission::CrewOverride& entry : mission->gunnerOverrides)
            if (entry.entityId == GetId() && entry.index >= 0 && uint32_t(entry.index) < planeType->gunnerCount)
                instance->SetGunnerVariant(uint32_t(entry.index), entry.variant);
    }
    if (HasModelSkin())
        instance->SetSkin(modelSkin.c_str());
    instance->defaultPropertiesApplied = true;
}

// Gives the slot back to the pool, then clears both the pointer and the index registered for the
// entity. These two are cleared even if the plane type is no longer found, so HasModelInstance is
// false afterwards and a second call returns early.
void aiAircraftEntity::DeallocateModelInstance()
{
    aiEntityManager* manager = aiEntityManager::GetInstance();
    const int32_t index = manager != nullptr ? manager->GetSwarmInstance(GetId()) : -1;
    if (index == -1)
        return;
    const gfxPlaneType* planeType = GetPlaneType();
    if (planeType != nullptr && planeType->pool != nullptr)
        planeType->pool->Free(index);
    else
        crLog_Error("Guarded this, since it crashed on me once.  aiAircraftEntity[%d]::DeallocateModelInstance(), "
                    "since it HasModelInstance %d, but there is no registered plane for modelID %d\n",
                    GetId(), index, int32_t(swarmActorID));
    gfxSwarmInstance_SetForEntity(GetId(), nullptr);
    manager->SetSwarmInstance(GetId(), -1);
}

maMatrix4x4 aiAircraftEntity::GetModelMatrix() const
{
    const gfxSwarmPlaneInstance* instance = GetPlaneInstance();
    // Without an instance the entity's own world matrix takes its place, so callers get a usable
    // transform either way.
    return instance != nullptr ? instance->State().matrix : GetWorldMatrix();
}

void aiAircraftEntity::SetEnginesEnabled(bool on)
{
    if (gfxSwarmPlaneInstance* instance = GetPlaneInstance())
    {
        instance->enginesRunning = on ? 1 : 0;
        // Switching off also zeroes the per-engine values, since they would otherwise keep their
        // last reading. Switching on leaves them as they are.
        if (!on)
            for (float& value : instance->engineValues)
                value = 0.0f;
    }
    if (on)
        m_stateFlags |= aiEntityFlag_EnginesEnabled;
    else
        m_stateFlags &= ~aiEntityFlag_EnginesEnabled;
    // The engine's sound follows (only while the game has sound on).
    if (const meGameState* state = meGameState::GetInstance(); state != nullptr && state->IsSoundEnabled())
        aiSound_SetEngineSound(GetId(), on);
}

// Sets the crew on the instance, if there is one, and in the entity flags in every case, so that
// an instance allocated later starts out the same.
void aiAircraftEntity::SetCrewEnabled(bool on)
{
    if (gfxSwarmPlaneInstance* instance = GetPlaneInstance())
        instance->SetCrewEnabled(on);
    if (on)
        m_stateFlags |= aiEntityFlag_CrewEnabled;
    else
        m_stateFlags &= ~aiEntityFlag_CrewEnabled;
}

void aiAircraftEntity::SetBombBayDoorValue(float value)
{
    SetControlsValue(*this, k_controlsBombBayOffset, value);
}

float aiAircraftEntity::GetBombBayDoorValue() const
{
    const float* field = ControlsValue(*this, k_controlsBombBayOffset);
    // An aircraft whose controls record has no such field reads as having its doors closed.
    return field != nullptr ? *field : 0.0f;
}

void aiAircraftEntity::SetLandingGearValue(float value)
{
    SetControlsValue(*this, k_controlsLandingGearOffset, value);
}

float aiAircraftEntity::GetLandingGearValue() const
{
    const float* field = ControlsValue(*this, k_controlsLandingGearOffset);
    return field != nullptr ? *field : 0.0f;
}

// Opening and closing are two flags that must not both be set, so each request sets its own and
// clears the other in one write. Without an instance the request is dropped, not stored for later.
void aiAircraftEntity::RequestBombBayDoors(bool open)
{
    gfxSwarmPlaneInstance* instance = GetPlaneInstance();
    if (instance == nullptr)
        return;
    const uint32_t set = open ? aiPlaneInstanceFlag_OpenBombBay : aiPlaneInstanceFlag_CloseBombBay;
    const uint32_t clear = open ? aiPlaneInstanceFlag_CloseBombBay : aiPlaneInstanceFlag_OpenBombBay;
    instance->SetInstanceFlags((instance->GetInstanceFlags() | set) & ~clear);
}

// Returns false if the aircraft has no resolved flare group. The flare timer restarts when
// switching off as well as on.
bool aiAircraftEntity::EnableFlares(bool on)
{
    wsWeaponGroup* flare = FindWeaponGroupOfKind(wsWeaponType_Flare);
    if (flare == nullptr)
        return false;
    flare->SetEnabled(on);
    m_flareTimer = 0.0f;
    return true;
}

void aiAircraftEntity::ApplyPlayerCustomisation(gfxSwarmPlaneInstance& instance, int32_t entityId)
{
    // A negative entity id gives aiNetwork_MaxPlayers, one past the last slot, which the range
    // test below turns away before any property is read.
    const int32_t slot = entityId >= 0 ? int32_t(aiNetwork_FindNetPlayerByEntity(entityId)) : aiNetwork_MaxPlayers;
    uint32_t customised = 0;
    if (slot < 0 || slot >= aiNetwork_MaxPlayers || !aiNetwork_GetPlayerProperty(slot, "isCustomized", &customised) ||
        customised == 0)
        return;
    static const char* const colourNames[3] = {"Color0", "Color1", "Color2"};
    for (int32_t i = 0; i < 3; ++i)
    {
        // Starting from 0 means that a colour property which is not written comes out black.
        uint32_t value = 0;
        aiNetwork_GetPlayerProperty(slot, colourNames[i], &value);
        // The colour is packed as red, green and blue from the top byte down, and the lowest byte
        // is not used: 0xFF800000 gives red 1.0, green 128/255 or about 0.5, and blue 0.
        instance.SetCustomColour(i, maVector3D(float((value >> 24) & 0xFF) / 255.0f, float((value >> 16) & 0xFF) / 255.0f,
                                               float((value >> 8) & 0xFF) / 255.0f));
    }
    // The model has at most four decal slots; a peer's index outside the decal list empties its slot.
    const int32_t slots = std::min(instance.GetDecalSlotCount(), 4);
    static const char* const decalNames[4] = {"DecalIndex0", "DecalIndex1", "DecalIndex2", "DecalIndex3"};
    for (int32_t i = 0; i < slots; ++i)
    {
        uint32_t value = 0;
        aiNetwork_GetPlayerProperty(slot, decalNames[i], &value);
        instance.SetCustomDecal(i, int32_t(value));
    }
}

// ---------------------------------------------------------------------------
// Activation, cloning, dying and respawn

void aiAircraftEntity::OnActivate()
{
    aiEntity::OnActivate();
    if (IsLocalPlayer())
        gfxFullScreenEffects_SetDeathEffectState(1);
    if (!SpawnAsCorpse)
        return;
    // A corpse is put on the terrain before its death is started, so that it breaks up at ground
    // level and not at the height where it was placed.
    maVector3D ground = GetPosition();
    ground.y = TerrainHeightUnder(ground);
    SetPosition(ground, true);
    // Nobody shot this aircraft, so the dying event carries a damage record that holds only its
    // defaults.
    const evEvent_DamageEffect cleared;
    const evEvent_EntityDying dying(GetId(), team, -1, cleared, -1);
    aiEntityModify::BeginDying(GetId(), dying);
    if (aiFlightPhysics* physics = FlightPhysicsOf(*this))
        physics->m_flightFlags |= aiFlightFlag_NoGroundPush;
    if (GetDyingDeathType() != k_deathGroundCrash)
        SetDyingParameters(k_deathGroundCrash, aiDyingState_Running, k_corpseTimer, 1.0f);
    if (gfxSwarmPlaneInstance* instance = GetPlaneInstance())
        instance->SetCrewEnabled(false);
    m_stateFlags &= ~aiEntityFlag_CrewEnabled;
    if (cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance())
        chunks->BreakIntoPieces(this, true, false, true);
    // Set last, once the wreck is in place. From here on TakeDamage passes over ground and water
    // hits unless the one-shot exemption is set.
    m_stateFlags |= aiEntityFlag_Invulnerable;
}

void aiAircraftEntity::OnDeactivate()
{
    // Effects are told first, while the entity has not yet gone through the base class's
    // deactivation.
    if (gfxPlaneEffectsHandler* effects = gfxPlaneEffects_GetHandler(GetId()))
        effects->OnEntityDeactivated();
    aiEntity::OnDeactivate();
}

// Copies the prototype's flight state, team and skin, but not its identity. The physics part is
// skipped unless both entities have a record of the flight layout.
void aiAircraftEntity::CloneFromPrototype(aiEntity& prototype)
{
    aiEntity::CloneFromPrototype(prototype);
    const aiFlightPhysics* from = FlightPhysicsOf(prototype);
    aiFlightPhysics* to = FlightPhysicsOf(*this);
    if (from != nullptr && to != nullptr)
    {
        to->m_common.m_physicsFlags = from->m_common.m_physicsFlags;
        to->m_common.m_propertiesIndex = from->m_common.m_propertiesIndex;
        to->m_common.m_trajectory = from->m_common.m_trajectory;
        to->m_flightFlags = from->m_flightFlags;
        // The physics record carries the id of its entity, so it is set to the clone's own and not
        // copied.
        to->m_common.m_entityId = uint32_t(GetId());
    }
    if (const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(&prototype))
    {
        IsTaxiing = aircraft->IsTaxiing;
        if (IsTaxiing)
        {
            m_groundSnapPending = 1;
            // The flags were overwritten by the copy above, so the ground flag is set after it.
            // The pending snap makes UpdateTaxiing settle the clone at its own height.
            if (to != nullptr)
                to->m_flightFlags |= aiFlightFlag_OnGround;
        }
    }
    team = prototype.team;
    modelSkin = prototype.modelSkin;
    // The groups belong to the clone; the reset gives it weapons in their starting state.
    if (m_primaryWeaponGroup != nullptr)
        m_primaryWeaponGroup->Reset();
    for (wsWeaponGroup* group : m_weaponGroups)
        if (group != nullptr)
            group->Reset();
}

// The type change comes first because SetDyingParameters finds a dying record only on an entity
// that already has the dying layout. In the other order the parameters would be lost without a
// message.
void aiAircraftEntity::OnBeginDying(const evEvent_EntityDying& dying)
{
    ChangeType(aiEntityType_DyingAircraft);
    ngPrintf("Entity (%d) is now a DyingAircraft.\n", GetId());
    // FLT_MAX keeps the timer from running out while the aircraft falls. Death type 0 is none of
    // the crash types, so the impact with ground or water replaces these values with its own.
    SetDyingParameters(0, aiDyingState_Falling, FLT_MAX, 1.0f);
    if (m_primaryWeaponGroup != nullptr)
        m_primaryWeaponGroup->StopFiring();
    if (!m_weaponGroups.empty())
        if (wsWeaponGroup* selected = GetWeaponGroup(m_selectedWeaponGroup))
            selected->StopFiring();
    if (gfxSwarmPlaneInstance* instance = GetPlaneInstance())
        instance->dying = true;
    aiEntity::OnBeginDying(dying);
}

// Brings a dead or dying aircraft back as the type noted at creation; one that is still alive is
// left alone. FinaliseRespawn then supplies the model, the spawn point and the engines.
void aiAircraftEntity::OnRespawn(const evEvent_EntityRespawn& respawn)
{
    if (!IsDeadOrDying())
        return;
    const aiEntityType placed = m_placedType != aiEntityType_None ? m_placedType : aiEntityType_ComplexAIAircraft;
    ChangeType(placed);
    if (placed == aiEntityType_ComplexAIAircraft)
    {
        const aiEntity* source = GetPrototype();
        // Without a prototype the aircraft restarts from its own placement fields.
        if (source == nullptr)
            source = this;
        if (aiFlightPhysics* physics = FlightPhysicsOf(*this))
        {
            physics->m_common.m_trajectory.m_position = source->position;
            physics->m_common.m_trajectory.m_orientation = source->orientation;
            // Assigned, not added, so flags from the last life, such as the ground flag and the
            // one set by the crash, are gone.
            physics->m_flightFlags = aiFlightFlag_Complex;
            if (const gfxPlaneType* planeType = GetPlaneType())
                physics->m_common.m_trajectory.m_speed = planeType->flight.referenceSpeed;
        }
    }
    else
        crLog_Error("Unimplemented entity type %d when respawning!", int32_t(placed));
    FinaliseRespawn(respawn);
}

// Completes a respawn after the type has been restored. The spawner's position is written over the
// one OnRespawn chose; if no spawner is found, that earlier position stays.
void aiAircraftEntity::FinaliseRespawn(const evEvent_EntityRespawn& respawn)
{
    if (HasModelInstance())
        ngPrintf("aiAircraftEntity::FinaliseRespawn(%d) - didn't allocate a model instance\n", GetId());
    else
        AllocateModelInstance();
    const bool ownSpawn = aiNetwork_IsSimulatedLocally(GetId());
    int32_t spawner = respawn.spawnerId;
    // Only the machine that simulates the aircraft picks a respawn point itself. Elsewhere the id
    // in the event is used as it is, because a local choice could differ from the owner's.
    if (ownSpawn && spawner == -1)
        spawner = FindRespawnPoint();
    aiScriptManager* scripts = spawner != -1 ? aiScriptManager::GetInstance() : nullptr;
    if (const aiSpawner* record = scripts != nullptr ? scripts->FindSpawner(spawner) : nullptr)
        if (aiPhysics* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*this)))
        {
            physics->m_trajectory.m_position = record->position;
            physics->m_trajectory.m_orientation = record->orientation;
        }
    // The size comes from the table of the type just restored. If the table gives none, it is 0
    // and the memset touches nothing.
    if (!ownSpawn)
        if (void* avoidance = aiEntity_GetAvoidanceData(*this))
            std::memset(avoidance, 0, ElementSize(*this, aiEntityComponentType_AvoidanceData));
    aiEntity::FinaliseRespawn(respawn);
    SetEnginesEnabled(true);
    // Undoes the mark set in OnBeginDying, which a kept instance would otherwise still carry.
    if (gfxSwarmPlaneInstance* instance = GetPlaneInstance())
        instance->dying = false;
}

// Negative results are causes, not table entries: -1 for ground, -2 for water and -3 for a height
// too low for a death in the air. A result from 0 up is an index into the collision model's
// deaths.
int32_t aiAircraftEntity::PickDeathType(const evEvent_DamageEffect& damage)
{
    if ((damage.m_flags & evDamageFlag_Ground) != 0)
        return -1;
    if ((damage.m_flags & evDamageFlag_Water) != 0)
        return -2;
    if (const gfxPlaneType* planeType = GetPlaneType())
        if (!(GetHeightAboveTerrain() > planeType->flight.groundClearance))
            return -3;
    cnCollisionModelPrototype* prototype = m_collisionModel != nullptr ? m_collisionModel->GetPrototype() : nullptr;
    // Only an aircraft placed as the player's, outside a network game, skips the choice by hit
    // location and goes to the two named deaths at the end.
    if (IsNetworkGame() || m_placedType != aiEntityType_PlayerAircraft)
    {
        if (m_collisionModel != nullptr)
            for (int32_t i = 0; i < evDamage_PairCount; ++i)
            {
                const cnHitLocation* location = m_collisionModel->GetHitLocation(damage.m_hitLocations[i]);
                const cnHitLocationTemplate* hitTemplate = location != nullptr ? location->GetTemplate() : nullptr;
                if (hitTemplate == nullptr || hitTemplate->GetDeath() == nullptr)
                    continue;
                // An ace kill without the projectile flag takes the death of the first hit
                // location that has one. Any other hit has to win the roll below.
                if ((damage.m_flags & evDamageFlag_AceKill) != 0 && (damage.m_flags & evDamageFlag_ProjectileAceKill) == 0)
                    return hitTemplate->GetDeathIndex();
                // Each hit location rolls for itself, in the order of the damage record. With a
                // frequency of 0.25 about one roll in four succeeds; a failed roll passes the
                // choice to the next location, and in the end to the prototype.
                if (RandomUnit() < hitTemplate->CustomDeathFreq)
                    return hitTemplate->GetDeathIndex();
            }
        return prototype != nullptr ? prototype->PickDeath() : 0;
    }
    const char* name = RandomBool() ? "Octopus1" : "Squid1";
    return prototype != nullptr ? prototype->FindDeathIndex(name) : 0;
}

// ---------------------------------------------------------------------------
// Checkpoint and ground handling

void aiAircraftEntity::SerialiseState(utlSerializer& serializer)
{
    // The order of these bytes is the saved format, the same for saving and loading. The bool goes
    // through a byte so that its stored size is fixed.
    uint8_t taxiing = IsTaxiing ? 1 : 0;
    serializer.Serialise(&taxiing, 1);
    serializer.Serialise(&m_groundSnapPending, 1);
    serializer.Serialise(&m_takeOffWatch, 1);
    if (serializer.IsLoading())
        IsTaxiing = taxiing != 0;
    // The flare byte exists only for aircraft with a flare weapon, so this property must be the
    // same on loading as on saving, or everything after it would be read out of step.
    if (!HasFlareWeapon)
        return;
    wsWeaponGroup* flare = FindWeaponGroupOfKind(wsWeaponType_Flare);
    // A byte is written even if the flare group could not be resolved, which keeps the length
    // independent of the weapon system.
    uint8_t enabled = flare != nullptr && flare->IsEnabled() ? 1 : 0;
    serializer.Serialise(&enabled, 1);
    if (!serializer.IsLoading())
        return;
    if (flare != nullptr)
        flare->SetEnabled(enabled != 0);
    m_selectedWeaponGroup = 0;
}

void aiAircraftEntity::OnCheckpointRestored()
{
    if (IsLivingAircraftKind(type))
        SetControlsValue(*this, k_controlsBombBayOffset, 0.0f);
}

// Decides after a settling move whether the aircraft stands or flies, and sets flag, speed and
// landing gear to match. Moves without settling change none of these.
void aiAircraftEntity::OnPositionChanged(bool settle)
{
    if (!settle)
        return;
    aiFlightPhysics* physics = FlightPhysicsOf(*this);
    const gfxPlaneType* planeType = GetPlaneType();
    if (physics == nullptr || planeType == nullptr)
        return;
    // The 3 is slack above the ground clearance: with a clearance of 2, an aircraft up to 5 above
    // the terrain is put down and one at 5.5 flies on at its reference speed.
    if (!(GetHeightAboveTerrain() > planeType->flight.groundClearance + 3.0f))
    {
        // The flag must be set before the snap, because SnapToGround returns at once without it.
        physics->m_flightFlags |= aiFlightFlag_OnGround;
        SnapToGround();
        physics->m_common.m_trajectory.m_speed = 0.0f;
        SetControlsValue(*this, k_controlsLandingGearOffset, 1.0f);
        SetControlsValue(*this, k_controlsBombBayOffset, 0.0f);
    }
    else
    {
        physics->m_common.m_trajectory.m_speed = planeType->flight.referenceSpeed;
        physics->m_flightFlags &= uint16_t(~aiFlightFlag_OnGround);
        SetControlsValue(*this, k_controlsLandingGearOffset, 0.0f);
    }
}

// Gives the nose angle for the current taxi speed: the full taxi angle up to half the take-off
// speed, then falling evenly to zero at the take-off speed.
float aiAircraftEntity::GetTaxiPitch() const
{
    const aiFlightPhysics* physics = FlightPhysicsOf(*this);
    const gfxPlaneType* planeType = GetPlaneType();
    if (physics == nullptr || planeType == nullptr)
        return 0.0f;
    const gfxPlaneFlightProperties& flight = planeType->flight;
    const float a = k_takeOffSpeedFraction * flight.referenceSpeed;
    // With a reference speed of 100, a is 80: a speed of 40 gives 1, 60 gives 0.5 and 80 gives 0.
    // Speeds outside that span are clamped in the next step. A reference speed of zero would
    // divide by zero, so it gets the full angle.
    float lift = a > 0.0f ? 1.0f - (physics->m_common.m_trajectory.m_speed - 0.5f * a) / (a - 0.5f * a) : 1.0f;
    lift = std::fmin(std::fmax(lift, 0.0f), 1.0f);
    return flight.taxiAngle * lift;
}

// Puts the aircraft on the terrain so that its wheels touch at the current taxi pitch. It does
// nothing unless the ground flag is set. The taxi angle must be in radians, as it goes straight
// into the sine and cosine.
void aiAircraftEntity::SnapToGround()
{
    aiFlightPhysics* physics = FlightPhysicsOf(*this);
    const gfxPlaneType* planeType = GetPlaneType();
    if (physics == nullptr || planeType == nullptr || (physics->m_flightFlags & aiFlightFlag_OnGround) == 0)
        return;
    const gfxPlaneFlightProperties& flight = planeType->flight;
    const float pitch = GetTaxiPitch();
    // The wheel point rotated about X by minus the pitch.
    const float y = -flight.groundClearance;
    const float z = flight.wheelOffset;
    const float offsetY = y * std::cos(-pitch) - z * std::sin(-pitch);
    maVector3D& position = physics->m_common.m_trajectory.m_position;
    // At pitch 0 the offset is minus the clearance: terrain at 100, clearance 2 and scale 1.5 put
    // the aircraft at 103. A raised nose changes the offset through the wheel point's distance
    // along z.
    position.y = TerrainHeightUnder(position) - GetModelScale() * offsetY;
    SetControlsValue(*this, k_controlsLandingGearOffset, 1.0f);
}

void aiAircraftEntity::UpdateTaxiing()
{
    if (m_groundSnapPending != 0)
    {
        // The pending mark stays set, so the snap is tried again on each call until there is
        // terrain to stand on.
        if (!IsTerrainLoaded())
            return;
        m_groundSnapPending = 0;
        SnapToGround();
        if (aiFlightPhysics* physics = FlightPhysicsOf(*this))
            physics->m_common.m_trajectory.m_speed = 0.0f;
        return;
    }
    aiFlightPhysics* physics = FlightPhysicsOf(*this);
    if (physics == nullptr || (physics->m_flightFlags & aiFlightFlag_OnGround) == 0)
        return;
    const gfxPlaneType* planeType = GetPlaneType();
    const float referenceSpeed = planeType != nullptr ? planeType->flight.referenceSpeed : 0.0f;
    const float speed = physics->m_common.m_trajectory.m_speed;
    if (type == aiEntityType_PlayerAircraft)
    {
        const float clearance = planeType != nullptr ? planeType->flight.groundClearance : 0.0f;
        // With scale 1 and clearance 2 the margin is 2.1. The extra 0.1 keeps an aircraft that
        // merely stands on its wheels from counting as airborne.
        const float margin = GetModelScale() * clearance + 0.1f;
        const auto* avoidance = static_cast<const float*>(aiEntity_GetAvoidanceData(*this));
        const float ground = avoidance != nullptr ? avoidance[3] : TerrainHeightUnder(GetPosition());
        const float height = (m_collisionModel != nullptr ? m_collisionModel->GetPosition().y : GetPosition().y) - ground;
        if (m_takeOffWatch != 0)
        {
            // Once past the take-off speed the watch ends for good and the snap no longer pulls
            // the aircraft down. It still counts as taxiing until it has climbed above the margin.
            if (speed > k_takeOffSpeedFraction * referenceSpeed)
                m_takeOffWatch = 0;
            else
                SnapToGround();
        }
        if (!(height > margin))
            return;
    }
    else
    {
        // An AI aircraft at rest with no take-off order is kept on the terrain. Once it moves or
        // has an order, it waits without being snapped until its action kind is the take-off one.
        if (std::fabs(speed) <= 1.19e-7f && !HasTakeOffOrder(GetId()))
        {
            SnapToGround();
            return;
        }
        if (CurrentActionKind(GetId()) != k_takeOffActionKind)
            return;
    }
    // Both marks are cleared before the script is told, so a script that asks sees a flying
    // aircraft. With the ground flag gone, later calls return early and the take-off is reported
    // once.
    IsTaxiing = false;
    physics->m_flightFlags &= uint16_t(~aiFlightFlag_OnGround);
    if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        scripts->On_Takeoff(GetId());
}

// ---------------------------------------------------------------------------
// Smoke trails and cameras

void aiAircraftEntity::StartSmokeTrail(int32_t kind)
{
    gfxPlaneEffectsHandler* effects = gfxPlaneEffects_GetHandler(GetId());
    if (effects == nullptr)
        return;
    // Only red starts a trail. White and black leave a warning, and any other kind is ignored
    // without one.
    if (kind == SmokeTrailType_Red)
        effects->StartSmokeTrail("smoketrail_red");
    else if (kind == SmokeTrailType_White || kind == SmokeTrailType_Black)
        crLog_Warning("aiAircraftEntity::StartSmokeTrail no longer supports smoke type %d", kind);
}

void aiAircraftEntity::StopSmokeTrail()
{
    if (gfxPlaneEffectsHandler* effects = gfxPlaneEffects_GetHandler(GetId()))
        effects->StopSmokeTrail();
}

void aiAircraftEntity::CameraFollowCrash()
{
    maVector3D forward = GetForwardVector();
    const maVector3D position = GetPosition();
    // The eye sits 100 behind the aircraft and 1000 above it. Only the horizontal part of the
    // heading is used, so a dive does not alter the height: at (0, 500, 0) heading along +z the
    // eye is at (0, 1500, -100), looking along (0, -1000, 100).
    const maVector3D eye(position.x - 100.0f * forward.x, position.y + 1000.0f, position.z - 100.0f * forward.z);
    maMatrix4x4 view;
    maMatrix4x4_MakeOrientation(&view, eye, maVector3D(position.x - eye.x, position.y - eye.y, position.z - eye.z),
                                maVector3D(0.0f, 1.0f, 0.0f));
    gfxCamera_SetCameraTransform(view);
    if (gfxCameraManipulator* manipulator = gfxCamera_GetManipulator(1))
        manipulator->SetWeight(0.0f);
}

bool aiAircraftEntity::AvoidGround()
{
    const aiFlightPhysics* physics = FlightPhysicsOf(*this);
    if (physics == nullptr)
        return false;
    const maVector3D position = GetPosition();
    const maVector3D forward = GetForwardVector();
    const float ahead = physics->m_common.m_trajectory.m_speed * 4.5f;
    const maVector3D future(position.x + forward.x * ahead, position.y + forward.y * ahead,
                            position.z + forward.z * ahead);
    const float hereTerrain = TerrainHeightUnder(position);
    const float futureTerrain = TerrainHeightUnder(future);
    const float clearance = std::fmin(position.y - hereTerrain, future.y - futureTerrain);
    // The AI's pull-up step comes with the AI behaviour; until then nothing is demanded.
    (void)clearance;
    return false;
}
