/*
 * Builds, runs and tears down the simulated side of a mission around one table of entities indexed
 * by entity id. FromSpec turns the mission spec into that table, and the constructor then creates
 * the other managers, a component table per entity type and each entity's components, in an order
 * where later steps use what earlier ones made. At run time an entity is found through its current
 * type and its slot in that type's table; activation, type changes and checkpoint restores alter
 * those two and must then refresh the entity's component cache, the activation lists and the
 * entity lists. Table changes first wait for the swarm batch that reads the type. The destructor
 * takes everything down again but leaves the entities themselves alive.
 */
#include "AI/World/AI_EntityManager.h"

#include <algorithm>
#include <new>

#include "Containers/UTL_AABBTree.h"
#include "AI/Player/AI_PlayerEffects.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "AI/Decisions/AI_Priorities.h"
#include "AI/Wingmen/AI_Wingmen.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/SkyDefences/AI_FlakBattery.h"

#include <cstring>

#include "AI/World/AI_CallbackBinding.h"
#include "AI/World/AI_CrewManager.h"
#include "AI/Damage/AI_DamageFactors.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityList.h"
#include "AI/Flight/AI_FlightJobs.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/World/AI_JobSets.h"
#include "AI/Mission/AI_ContainmentField.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_LgcY_Physics.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "AI/World/AI_TimeManager.h"
#include "AI/Flight/AI_VehicleLogic.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Squads/AI_LittlePeopleManager.h"
#include "AI/Squads/AI_LittlePeopleOrders.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Damage/AI_PlaneDamageSettings.h"
#include "AI/Player/AI_PlayerLogic.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Mission/AI_RoadAndRailMap.h"
#include "AI/Mission/AI_Waypoint.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"
#include "AI/Events/AI_SoundHooks.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveHealthBars.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "systemsproxy/Invoke/IV_Results.h"

namespace
{
// Objective messages are held back while the local player is dying in a single-player game.
bool ObjectiveMessagesHeld()
{
    // A network game goes on while the local player dies, so messages are not held there.
    if (aiNetwork_IsNetworkGame())
        return false;
    // No manager or no player entity counts as not held, so messages still pass outside a mission.
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* player = manager != nullptr ? manager->GetPlayerEntity() : nullptr;
    return player != nullptr && player->IsDeadOrDying();
}

// The hook is set during static initialisation, so it can be called while no manager exists. The
// comma expression yields true just to give the variable a value.
[[maybe_unused]] const bool s_aiObjectiveMessagesHookSet =
    (gfxObjectiveNotify_SetMessagesHeldHook(&ObjectiveMessagesHeld), true);

// Health of an entity list's members, each within 0..its maximum, for the HUD's list bars.
bool EntityListHealth(int32_t listId, float* health, float* maximum)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // False means there is no such list. In that case the two outputs are left untouched.
    const aiRuntimeEntityList* list = manager != nullptr ? manager->GetEntityList(listId) : nullptr;
    if (list == nullptr)
        return false;
    *health = 0.0f;
    *maximum = 0.0f;
    // Ids that resolve to no entity are skipped and add to neither sum.
    for (uint32_t i = 0; i < list->GetList().GetCount(); ++i)
        if (const aiEntity* member = manager->GetEntity(list->GetList().GetMember(i)))
        {
            // Health is clamped per member before summing, so an overkilled member cannot eat into
            // the others' health. Members at 50 of 100 and -10 of 80 give 50 of 180.
            const float most = member->GetMaxHealth();
            *health += std::clamp(member->currentHealth, 0.0f, std::max(most, 0.0f));
            *maximum += most;
        }
    // A list without any resolvable member also gets here, with both sums at 0, so a caller must
    // not divide by the maximum untested.
    return true;
}

[[maybe_unused]] const bool s_aiListHealthHookSet =
    (gfxObjectiveHealthBars_SetListHealthHook(&EntityListHealth), true);

// ActivateEntity and DeactivateEntity ask this to leave the activation lists alone during a
// restore, because OnCheckpointRestored rebuilds them from the slot states afterwards.
bool IsRestoringCheckpoint()
{
    const meCheckpointManager* checkpoint = meCheckpointManager::GetInstance();
    return checkpoint != nullptr && checkpoint->IsRestoring();
}

// The slot belongs to the table of currentType, not of type: the two differ once
// ChangeEntityComponents has moved the entity. Without a manager or a table the entity counts as
// not active.
bool StatusIsActive(const aiEntity* entity)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntityComponents* table = manager != nullptr ? manager->GetComponents(entity->currentType) : nullptr;
    return table != nullptr && table->GetStatus(entity->m_componentSlot) == aiComponentStatus_Active;
}
// The exact complement of StatusIsActive, so at any moment an entity satisfies the condition of
// one activation list and not of the other.
bool StatusIsNotActive(const aiEntity* entity)
{
    return !StatusIsActive(entity);
}

// Waypoints placed on an entity follow it.
bool LookUpEntityPosition(uint32_t placementId, maVector3D* position)
{
    // The position is written only on success; false leaves the caller's value as it was.
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr ? manager->FindEntityByPlacementId(int32_t(placementId)) : nullptr;
    if (entity == nullptr)
        return false;
    *position = entity->GetPosition();
    return true;
}

// Adds up the placement counts of the given types. A type named twice would be counted twice.
uint32_t CountTypes(const aiEntityManagerMission& mission, std::initializer_list<aiEntityType> types)
{
    uint32_t count = 0;
    for (aiEntityType type : types)
        count += mission.typeCounts[type];
    return count;
}

// Per-entity pipe room of the entities that call the manager from jobs.
constexpr uint32_t kRemoteCallBytesPerEntity = 80;
// Complex AI aircraft get a larger share of their own and are therefore left out of the job caller
// count in the constructor.
constexpr uint32_t kRemoteCallBytesPerComplexAircraft = 146;
} // namespace

// Turns placements, which come in any order, into a table indexed by entity id. The road map is
// not filled in here; it stays null unless the caller sets it before constructing the manager.
aiEntityManagerMission aiEntityManagerMission::FromSpec(const aiMissionSpec& spec)
{
    aiEntityManagerMission mission;
    // Slots start null and stay so for ids without an entity placement, which is why loops over
    // the table test for null.
    mission.entities.assign(spec.GetEntityCount(), nullptr);
    const uint32_t count = spec.GetEntityPlacementCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Placements that are not entities fail the cast and are passed over.
        aiEntity* entity = dynamic_cast<aiEntity*>(spec.GetEntityPlacement(i));
        if (entity == nullptr)
            continue;
        // The id is used as an index below, so an id equal to the entity count is already too
        // large: with 50 entities the last valid id is 49.
        if (entity->entityID >= mission.entities.size())
        {
            crLog_Error("aiEntityManager - entity %s has id %u, outside the mission's %zu entities\n",
                        entity->GetName(), entity->entityID, mission.entities.size());
            continue;
        }
        mission.entities[entity->entityID] = entity;
    }
    for (int32_t type = 0; type < aiEntityType_Count; ++type)
        mission.typeCounts[type] = spec.GetEntityTypeCount(type);
    for (uint32_t i = 0; i < spec.GetEntityListCount(); ++i)
        if (const aiEntityList* list = spec.GetEntityListByIndex(i))
            mission.lists.push_back(list);
    aiQueryManager_SetMission(&spec);
    return mission;
}

// Order matters throughout: tables are built before entities are placed in them, entities are
// placed before the player is looked up, and the update resources come last, when everything else
// exists.
aiEntityManager::aiEntityManager(const aiEntityManagerMission& mission)
    : m_roadMap(mission.roadMap), m_activeList(StatusIsActive), m_inactiveList(StatusIsNotActive)
{
    // The singleton first: the managers made below may look the entity manager up.
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    SetInstance(this);
    // Null when the database has none: aircraft then show no damage levels.
    m_planeDamageSettings = aiPlaneDamageSettings_Find();
    // The pilots' pursuit constants, published for the mission's life.
    if (aiLogicPropertiesArchive* logicProperties = aiLogicPropertiesArchive::GetInstance())
        logicProperties->LoadGlobalLogicProperties();
    aiPlayerEffectsListener::CreateInstance();
    // Sized by the number of groups, and made before PlaceEntities, which adds each group to it.
    aiLittlePeopleManager::CreateInstance(int32_t(mission.typeCounts[aiEntityType_LittlePeopleGroup]));

    aiComponentDataClass_RegisterAll();

    // Complex AI aircraft are missing on purpose: they have their own byte rate in the capacity
    // below.
    const uint32_t jobCallers =
        CountTypes(mission, {aiEntityType_PlayerAircraft, aiEntityType_ComplexVehicle, aiEntityType_SimpleVehicle,
                             aiEntityType_LittlePeopleGroup, aiEntityType_TrainLocomotive});
    // With 10 job callers and 4 complex AI aircraft this is 80 * 10 + 146 * 4 = 1384 bytes. The
    // count word is not part of the capacity, so the buffer is 4 bytes longer.
    m_remoteCallCapacity = kRemoteCallBytesPerEntity * jobCallers +
                           kRemoteCallBytesPerComplexAircraft * mission.typeCounts[aiEntityType_ComplexAIAircraft];
    // Each pipe starts with its zero count word.
    m_remoteCallPipe.assign(size_t(m_remoteCallCapacity) + 4, 0);
    m_entityModifyPipe.assign(size_t(kEntityModifyPipeBytes) + 4, 0);
    m_resultsSlots = 2 * jobCallers;
    aiManagerRecord_Add("pipes", true);

    const int32_t entityCount = int32_t(mission.entities.size());
    aiQueryManager::CreateInstance(uint32_t(entityCount));
    // One node per entity id (16-bit node ids), each out of the tree until its entity is active.
    const uint32_t nodes = uint32_t(std::min<int32_t>(entityCount, int32_t(utlAlignedBoxTree_None)));
    // The node count is capped at utlAlignedBoxTree_None, so the highest node id stays one below
    // the value that means no node.
    m_occupancyTree = utlAlignedBoxTree_Create(nodes, uint32_t(sizeof(aiEntityOccupancyData)));
    for (uint32_t i = 0; i < nodes && m_occupancyTree != nullptr; ++i)
    {
        const uint16_t node = utlAlignedBoxTree_AddNode(m_occupancyTree, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        // The node exists with an empty box but is marked removed, so the tree does not treat it
        // as present yet.
        m_occupancyTree->nodes[node].removed = 1;
        // The tree only reserves raw bytes for user data, so the record has to be constructed in
        // place before anything reads it.
        new (utlAlignedBoxTree_GetUserData(m_occupancyTree, node)) aiEntityOccupancyData();
    }
    aiWingmenManager::CreateInstance();
    aiDeathCutsceneManager::CreateInstance();
    // Publishes what the player's flight step reads of speed matching (64); the player's input
    // publishes the control data (63).
    aiPlayerSupport::CreateInstance();
    aiMission::CreateInstance();

    const uint32_t anchors = mission.typeCounts[aiEntityType_Anchor];
    // Anchors get no collision model. The count covers every id slot, empty ones included: 120
    // slots with 20 anchors give 100 models. The comparison keeps the unsigned subtraction from
    // wrapping when there are only anchors.
    m_collisionModels = std::make_unique<aiCollisionModelPool>(
        entityCount > int32_t(anchors) ? uint32_t(entityCount) - anchors : 0);

    m_entities = mission.entities;
    m_activeList.Reserve(m_entities.size());
    m_inactiveList.Reserve(m_entities.size());
    // Entries stay null until BuildComponentTables fills them, and GetComponents hands that null
    // on for a type without a table.
    m_components.assign(aiEntityType_Count, nullptr);
    // The three swarm arrays are parallel to the entity table and indexed by entity id; -1 stands
    // for no instance and no slot.
    m_swarmInstances.assign(m_entities.size(), -1);
    m_swarmSlots.assign(m_entities.size(), -1);
    m_swarmFlags.assign(m_entities.size(), 0);

    aiCrewManager::CreateInstance(m_entities);
    // The turret archive sizes the Turret components.
    aiTurretPropertiesArchive_BuildForMission(aiNetwork_IsNetworkGame());
    aiTurrets_ResetClock();
    // Has to follow the turret archive, which determines the size of the Turret components, and
    // precede PlaceEntities, which takes slots in these tables.
    BuildComponentTables(mission);
    aiManagerRecord_Add("componentTables", true);
    // The legacy flight data of every plane type, rebuilt for each mission.
    lgcyFlightModelData_BuildList(aiNetwork_IsNetworkGame());
    // Flight, surface physics and local time steps are part of every mission.
    aiTimeManager_Install();
    aiTimeManager_PublishEvents();
    aiFlightJobs_Register();
    aiKnowledge_ClearKnownFoeCounts();
    aiJobKernels_InstallEntityRoutine(aiEntityJob_KnowledgeUpdate, aiKnowledge_KernelRoutine);
    aiJobKernels_InstallEntityRoutine(aiEntityJob_PrioritiesUpdate, aiPriorities_KernelRoutine);
    aiJobKernels_InstallEntityRoutine(aiEntityJob_ObjectivesUpdate, aiObjectives_KernelRoutine);
    aiJobKernels_InstallEntityRoutine(aiEntityJob_PlanUpdate, aiPlan_KernelRoutine);
    aiTurret_InstallJobRoutine();
    aiTurret_RegisterCallbacks();
    aiContainmentField_InstallActivation(aiContainmentField_ApplyToEntities);
    aiVehiclePhysics_RegisterCallbacks();
    aiLittlePeopleOrders_RegisterCallbacks();
    aiPlayerLogic_Register();
    // The priority records (constant 60) and the token system's storage for this mission.
    if (const meGameState* state = meGameState::GetInstance())
        if (const aiMissionSpec* spec = state->GetMissionSpec())
            aiPriority_LoadTable(*spec);
    if (aiTokenSystem* tokens = aiTokenSystem::GetInstance())
        tokens->PrepareForMission(mission.typeCounts[aiEntityType_ComplexAIAircraft]);
    aiVehicleLogic_RegisterCallbacks();
    // The AI program's bindings, and the dispatcher that runs the program, with a pipe sized
    // from the bindings (a fixed size overflows in big missions).
    m_executeTable = std::make_unique<aiExecuteTable>(m_components.data());
    m_resultsBuffer = ivResultsBuffer_Create(ivResults_GetGameRegistry(), m_resultsSlots, 132);
    // A pool that already exists is used as it is. The flag records who made it, so the destructor
    // destroys it only when this manager did.
    if (vnPipePool_Get() == nullptr)
    {
        const vnPipePoolRow dispatcher = {aiRemoteCallDispatcher_Consume, 0};
        vnPipePool_Create(1, &dispatcher, m_executeTable->GetProgramBytes());
        m_ownsPipePool = true;
    }
    m_phases.SetAll(1);
    m_anchors.reserve(anchors);
    PlaceEntities();

    // The local player must fly a player aircraft; a network game may be about to end anyway.
    const aiEntity* player = GetPlayerEntity();
    // Neither case stops construction: the manager is finished without a usable player, and
    // callers of GetPlayerEntity must expect null.
    if (player == nullptr)
        crLog_Warning("There is no local player in the aiEntityManager (or its someone else with delusions of "
                      "grandeur.)\nNot gonna fatal, since I'm hoping we're a network game and about to bug out.\n");
    else if (player->type != aiEntityType_PlayerAircraft)
        crLog_Warning("The local player in aiEntityManager has no target manager.\nNot gonna fatal, since I'm "
                      "hoping we're a network game and about to bug out.\n");
    aiWingmen_LoadMission(GetPlayerEntityId());

    if (m_roadMap != nullptr)
        m_roadMap->Prepare();
    {
        const meGameState* state = meGameState::GetInstance();
        // The squad manager is created even without a game state and then gets a null spec; the
        // flak batteries need the spec and are skipped.
        aiSquadManager::CreateInstance(state != nullptr ? state->GetMissionSpec() : nullptr);
        if (state != nullptr && state->GetMissionSpec() != nullptr)
            aiFlakBatteries_Create(*state->GetMissionSpec());
    }

    for (const aiEntityList* list : mission.lists)
    {
        if (list == nullptr)
            continue;
        // Each list is held by its own unique_ptr, so the raw pointers kept in the two maps stay
        // valid when the vector grows.
        m_lists.push_back(std::make_unique<aiRuntimeEntityList>(*list, *this));
        aiRuntimeEntityList* runtime = m_lists.back().get();
        m_listsById[list->GetId()] = runtime;
        for (uint32_t i = 0; i < list->GetCount(); ++i)
        {
            // Reverse index from entity id to the lists that contain it. MarkListsDirty uses it to
            // avoid searching every list on each activation.
            std::vector<aiRuntimeEntityList*>& containing = m_listsByMember[list->GetMember(i)];
            // A list may name the same member twice. Lists are handled one at a time, so a repeat
            // finds its own list at the back: members 7, 9, 7 enter the list once under 7.
            if (containing.empty() || containing.back() != runtime)
                containing.push_back(runtime);
        }
    }
    aiManagerRecord_Add("entityLists", true);
    aiDamageFactorManager::CreateInstance();
    aiManagerRecord_Add("aiDamageFactorManager", true);
    // Set once the entities are in the table; the destructor withdraws it early so that waypoints
    // cannot look up entities during teardown.
    aiWaypoint_SetEntityLookup(LookUpEntityPosition);
    CreateUpdateResources();
}

// Makes one table per type, with a fixed number of slots taken from the mission's placement
// counts.
void aiEntityManager::BuildComponentTables(const aiEntityManagerMission& mission)
{
    // Every table gets this same full set of non-null entities, whatever its own type.
    std::vector<const aiEntityPlacement*> placements;
    placements.reserve(mission.entities.size());
    for (const aiEntity* entity : mission.entities)
        if (entity != nullptr)
            placements.push_back(entity);
    static const aiEntityType k_order[] = {
        aiEntityType_SimpleAIAircraft, aiEntityType_ComplexAIAircraft, aiEntityType_PlayerAircraft,
        aiEntityType_DyingAircraft,    aiEntityType_Building,          aiEntityType_LandMark,
        aiEntityType_ComplexVehicle,   aiEntityType_SimpleVehicle,     aiEntityType_DyingVehicle,
        aiEntityType_Anchor,           aiEntityType_Ship,              aiEntityType_DyingShip,
        aiEntityType_TrainLocomotive,  aiEntityType_TrainCarriage,     aiEntityType_FlakGun,
        aiEntityType_Spotlight,        aiEntityType_LittlePeopleGroup,
    };
    for (aiEntityType type : k_order)
    {
        const aiEntityComponentDescription description = aiEntityComponents_GetDescription(type);
        int32_t capacity = 0;
        switch (type)
        {
        // Nothing is placed as dying; entities arrive by a type change. The table has room for all
        // that can come at once: 6 complex AI aircraft and 1 player aircraft give 7 slots.
        case aiEntityType_DyingAircraft:
            capacity = int32_t(CountTypes(mission, {aiEntityType_ComplexAIAircraft, aiEntityType_PlayerAircraft}));
            break;
        case aiEntityType_DyingVehicle:
            capacity = int32_t(CountTypes(mission, {aiEntityType_ComplexVehicle, aiEntityType_SimpleVehicle}));
            break;
        case aiEntityType_DyingShip:
            capacity = int32_t(mission.typeCounts[aiEntityType_Ship]);
            break;
        default:
            capacity = int32_t(mission.typeCounts[type]);
            break;
        }
        // The dying types and anchors use the table kind that is built without placements, so the
        // placement list is not passed.
        if (type == aiEntityType_DyingAircraft || type == aiEntityType_DyingVehicle ||
            type == aiEntityType_DyingShip || type == aiEntityType_Anchor)
            m_components[size_t(type)] = new aiUnplaceableEntityComponents(type, description, capacity);
        else
            m_components[size_t(type)] = aiPlacedEntityComponents::Create(type, description, capacity, placements);
    }
}

// Gives each entity its slot and components and sorts some kinds into their own lists. Runs once,
// after the component tables are built.
void aiEntityManager::PlaceEntities()
{
    for (aiEntity* entity : m_entities)
    {
        if (entity == nullptr)
            continue;
        // An entity starts in the table of its placed type. Later, type keeps that kind while
        // currentType says which table holds its components.
        entity->currentType = entity->type;
        aiEntityComponents* table = GetComponents(entity->type);
        if (table != nullptr)
        {
            // Turrets are initialised after this call because they live among the components it
            // creates.
            entity->CreateComponents(*table);
            aiTurrets_Initialise(*entity);
        }
        else
            entity->m_componentSlot = -1;
        // An entity placed without health starts out dead rather than dying in the first update.
        if (entity->currentHealth <= 0.0f)
            entity->m_stateFlags |= aiEntityFlag_Dead;
        switch (entity->type)
        {
        case aiEntityType_TrainLocomotive:
            m_locomotives.push_back(entity);
            break;
        // This list holds every anchor for the whole mission; the active ones are kept separately
        // through RegisterAnchor and DeactivateEntity.
        case aiEntityType_Anchor:
            m_anchors.push_back(entity);
            break;
        case aiEntityType_LittlePeopleGroup:
            if (aiLittlePeopleManager* people = aiLittlePeopleManager::GetInstance())
                if (auto* group = dynamic_cast<aiLittlePeopleGroupEntity*>(entity))
                    people->AddGroup(group);
            break;
        default:
            break;
        }
        // Every entity has its statistics record from its creation on.
        if (meStatisticsCollector* statistics = meGameState::GetStatistics())
            meStatistics_OnEntityCreated(*statistics, entity->GetId());
    }
}

// Users go before what they use: update resources and lists first, then entity components, then
// the pool and tables those components came from.
aiEntityManager::~aiEntityManager()
{
    DestroyUpdateResources();
    aiWaypoint_SetEntityLookup(nullptr);
    // Both maps hold plain pointers into m_lists, so they are emptied before the lists are
    // deleted.
    m_listsByMember.clear();
    m_listsById.clear();
    m_lists.clear();
    aiManagerRecord_Add("entityLists", false);
    // Every entity gives back its slot and its collision model before the pool goes.
    for (aiEntity* entity : m_entities)
        if (entity != nullptr)
            entity->DestroyComponents();
    m_collisionModels.reset();
    aiCrewManager::DestroyInstance();
    aiWingmenManager::DestroyInstance();
    // The tables are owned through plain pointers. They can go only after the loop above has made
    // the entities give back their slots.
    for (aiEntityComponents*& table : m_components)
    {
        delete table;
        table = nullptr;
    }
    aiManagerRecord_Add("componentTables", false);
    lgcyFlightModelData_ClearList();
    aiTimeManager_WithdrawEvents();
    // The flight and knowledge routines go with the manager that installed them.
    aiFlightJobs_Unregister();
    aiPlayerLogic_Unregister();
    aiJobKernels_SetRoutines(nullptr);
    aiTurretPropertiesArchive_ReleaseForMission();
    aiPriority_ReleaseTable();
    if (aiTokenSystem* tokens = aiTokenSystem::GetInstance())
        tokens->ReleaseMissionStorage();
    aiSquadManager::DestroyInstance();
    aiFlakBatteries_Destroy();
    aiMission::DestroyInstance();
    aiDeathCutsceneManager::DestroyInstance();
    aiPlayerSupport::DestroyInstance();
    m_entityModifyPipe.clear();
    aiQueryManager::DestroyInstance();
    utlAlignedBoxTree_Destroy(m_occupancyTree);
    m_occupancyTree = nullptr;
    if (aiLogicPropertiesArchive* logicProperties = aiLogicPropertiesArchive::GetInstance())
        logicProperties->ReleaseGlobalLogicProperties();
    m_remoteCallPipe.clear();
    aiManagerRecord_Add("pipes", false);
    if (m_ownsPipePool)
        vnPipePool_Destroy();
    m_executeTable.reset();
    ivResultsBuffer_Free(m_resultsBuffer);
    m_resultsBuffer = nullptr;
    ivResults_ResetGameRegistry();
    aiLittlePeopleManager::DestroyInstance();
    aiPlayerEffectsListener::DestroyInstance();
    aiDamageFactorManager::DestroyInstance();
    aiManagerRecord_Add("aiDamageFactorManager", false);
    if (m_roadMap != nullptr)
        m_roadMap->ReleaseRoadTree();
    // The entities outlive the manager, so their slot numbers are reset; an old number would point
    // into a table that no longer exists.
    for (aiEntity* entity : m_entities)
        if (entity != nullptr)
            entity->m_componentSlot = -1;
    // The instance is cleared only if it is still this manager, so that a manager registered since
    // then keeps its place.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

// Any id outside the table gives null, including the -1 that GetPlayerEntityId returns without a
// game state, so callers may pass ids on unchecked.
aiEntity* aiEntityManager::GetEntity(int32_t id) const
{
    return id >= 0 && size_t(id) < m_entities.size() ? m_entities[size_t(id)] : nullptr;
}

// Scans the whole table, since only entity ids are indexed. With a repeated placement id the
// entity with the lowest entity id wins.
aiEntity* aiEntityManager::FindEntityByPlacementId(int32_t placementId) const
{
    for (aiEntity* entity : m_entities)
        if (entity != nullptr && entity->m_placementID == placementId)
            return entity;
    return nullptr;
}

int32_t aiEntityManager::FindEntityIdByName(const char* name, int32_t length) const
{
    if (name == nullptr)
        return -1;
    for (size_t id = 0; id < m_entities.size(); ++id)
    {
        const aiEntity* entity = m_entities[id];
        if (entity == nullptr)
            continue;
        // A positive length compares only that many characters, so "tank" with length 4 also
        // matches "tank_02". The first match in id order is returned.
        const bool match = length <= 0 ? std::strcmp(entity->GetName(), name) == 0
                                       : std::strncmp(entity->GetName(), name, size_t(length)) == 0;
        if (match)
            return int32_t(id);
    }
    return -1;
}

aiEntity* aiEntityManager::FindAnchorByPlacementId(int32_t placementId) const
{
    // No null test is needed: PlaceEntities adds only existing entities to this list.
    for (aiEntity* anchor : m_anchors)
        if (anchor->m_placementID == placementId)
            return anchor;
    return nullptr;
}

// With anchorsOnly set, the placement id of any other kind of entity gives null instead of that
// entity.
const utlPositionable* aiEntityManager::FindPositionableByPlacementId(int32_t placementId, bool anchorsOnly) const
{
    if (!anchorsOnly)
        if (const aiEntity* entity = FindEntityByPlacementId(placementId))
            return entity;
    return FindAnchorByPlacementId(placementId);
}

aiRuntimeEntityList* aiEntityManager::GetEntityList(int32_t listId) const
{
    // Uses find rather than the index operator, which would insert an empty entry for an unknown
    // id.
    auto found = m_listsById.find(listId);
    return found != m_listsById.end() ? found->second : nullptr;
}

int32_t aiEntityManager::GetPlayerEntityId() const
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetPlayerEntityId() : -1;
}

aiEntity* aiEntityManager::GetPlayerEntity() const
{
    return GetEntity(GetPlayerEntityId());
}

// Tells the lists containing this entity that its state may have changed. An entity in no list has
// no entry, and nothing happens.
void aiEntityManager::MarkListsDirty(const aiEntity* entity)
{
    auto found = m_listsByMember.find(entity->GetId());
    if (found == m_listsByMember.end())
        return;
    for (aiRuntimeEntityList* list : found->second)
        list->MarkDirty();
}

// Moves an entity from inactive to active and returns true only for that change. An entity that is
// already active, or whose slot is free, is left as it is and gives false.
bool aiEntityManager::ActivateEntity(int32_t id)
{
    aiEntity* entity = GetEntity(id);
    if (entity == nullptr)
    {
        crLog_Error("aiEntityManager::ActivateEntity(%d) - no such entity\n", id);
        return false;
    }
    aiEntityComponents* table = GetComponents(entity->currentType);
    // An entity whose type has no table is treated like a free slot, so the branch that
    // dereferences the table is never entered with null.
    const int32_t status = table != nullptr ? table->GetStatus(entity->m_componentSlot) : aiComponentStatus_Free;
    bool changed = false;
    if (status == aiComponentStatus_Inactive)
    {
        // A swarm batch may still be reading this type's records, so the wait must come before the
        // first change to the table.
        WaitSwarmBatchOfType(entity->currentType);
        table->SetStatus(entity->m_componentSlot, aiComponentStatus_Active);
        table->SetSlotActive(entity->m_componentSlot);
        // The cache is renewed before OnActivate, so code run from there finds the components
        // through up-to-date pointers.
        RebuildComponentCache(*entity);
        entity->OnActivate();
        // During a restore only the slot state changes here; the lists are rebuilt as a whole in
        // OnCheckpointRestored.
        if (!IsRestoringCheckpoint())
        {
            m_inactiveList.Remove(entity);
            m_activeList.Add(entity);
        }
        changed = true;
    }
    else if (aiNetwork_IsNetworkGame())
    {
        crLog_Info("aiEntityManager::ActivateEntity(%d) - not activating entity; component status is %d\n", id,
                   status);
    }
    // Done even when nothing changed, so the lists check their members again after every request.
    MarkListsDirty(entity);
    return changed;
}

// The counterpart of ActivateEntity: only an active slot is changed, with the same order of wait,
// table change, cache and callback. True means the entity was active before.
bool aiEntityManager::DeactivateEntity(int32_t id)
{
    aiEntity* entity = GetEntity(id);
    if (entity == nullptr)
    {
        crLog_Error("aiEntityManager::DeactivateEntity(%d) - no such entity\n", id);
        return false;
    }
    aiEntityComponents* table = GetComponents(entity->currentType);
    bool changed = false;
    if (table != nullptr && table->GetStatus(entity->m_componentSlot) == aiComponentStatus_Active)
    {
        WaitSwarmBatchOfType(entity->currentType);
        table->SetStatus(entity->m_componentSlot, aiComponentStatus_Inactive);
        table->SetSlotInactive(entity->m_componentSlot);
        RebuildComponentCache(*entity);
        entity->OnDeactivate();
        if (!IsRestoringCheckpoint())
        {
            m_activeList.Remove(entity);
            m_inactiveList.Add(entity);
        }
        // Active anchors are also kept in a list of their own, which must lose the entry here.
        // ActivateEntity does not add it; that is done through RegisterAnchor.
        if (entity->type == aiEntityType_Anchor)
        {
            auto found = std::find(m_activeAnchors.begin(), m_activeAnchors.end(), entity);
            if (found != m_activeAnchors.end())
                m_activeAnchors.erase(found);
        }
        changed = true;
    }
    MarkListsDirty(entity);
    return changed;
}

// Visits entities by placement id, so they change state in that order and not in entity id order.
// Each step is a full table scan, which makes this costly for frequent use.
void aiEntityManager::SetUnitTypeActive(int32_t unitType, bool activate)
{
    for (int32_t placementId = 0; placementId < GetEntityCount(); ++placementId)
    {
        aiEntity* entity = FindEntityByPlacementId(placementId);
        if (entity == nullptr || entity->GetUnitType() != unitType)
            continue;
        // An entity without an id cannot be looked up by the calls below, so it is reported and
        // skipped.
        if (entity->GetId() == -1)
        {
            dsReportError("script", activate ? "aiEntity::Activate(%d) - Entity not valid\n"
                                             : "aiEntity::Deactivate(%d) - Entity not valid\n",
                          -1);
            continue;
        }
        if (activate)
            ActivateEntity(entity->GetId());
        else
            DeactivateEntity(entity->GetId());
    }
}

// Null and anchors already present are ignored. Each anchor must be listed once, because
// DeactivateEntity erases a single entry.
void aiEntityManager::RegisterAnchor(aiEntity* anchor)
{
    if (anchor != nullptr && std::find(m_activeAnchors.begin(), m_activeAnchors.end(), anchor) == m_activeAnchors.end())
        m_activeAnchors.push_back(anchor);
}

void aiEntityManager::ActivateInitialEntities()
{
    // All entities enter the inactive list first, because ActivateEntity moves an entity by
    // removing it from there.
    for (aiEntity* entity : m_entities)
        if (entity != nullptr)
            m_inactiveList.Add(entity);
    // The qualified name selects aiPlacement's own IsActive, the state given by the placement,
    // rather than any version aiEntity declares.
    for (aiEntity* entity : m_entities)
        if (entity != nullptr && entity->aiPlacement::IsActive())
            ActivateEntity(entity->GetId());
}

void aiEntityManager::OnCheckpointRestored()
{
    // Every entity is restored by now: each takes up what depends on the others.
    for (aiEntity* entity : m_entities)
        if (entity != nullptr)
            entity->OnCheckpointRestored();
    // Rebuilt from scratch: queuing on top of the old entries would list entities twice.
    m_activeList.Clear();
    m_inactiveList.Clear();
    for (aiEntity* entity : m_entities)
    {
        if (entity == nullptr)
            continue;
        // The cache holds plain pointers into the tables, so it is renewed from the restored type
        // and slot. The list is then chosen by the restored status.
        RebuildComponentCache(*entity);
        (StatusIsActive(entity) ? m_activeList : m_inactiveList).Add(entity);
    }
    // Last, because the entity lists gather their active members from the states settled above.
    for (const std::unique_ptr<aiRuntimeEntityList>& list : m_lists)
        list->RebuildActiveMembers();
}

// Moves an entity's components to another type's table, as when an aircraft becomes a dying one,
// and returns the new slot. On -1 the entity keeps its current type and slot.
int32_t aiEntityManager::ChangeEntityComponents(aiEntityType oldType, int32_t oldSlot, aiEntityType newType,
                                                aiEntity* entity)
{
    aiEntityComponents* from = GetComponents(oldType);
    aiEntityComponents* to = GetComponents(newType);
    if (from == nullptr || to == nullptr)
    {
        crLog_Error("Couldn't change entity components - new type has no such component");
        return -1;
    }
    // Both tables change, one losing a slot and the other gaining one, so the batches of both
    // types must be finished.
    WaitSwarmBatchOfType(oldType);
    WaitSwarmBatchOfType(newType);
    const int32_t slot = aiEntityComponents_ChangeType(*from, oldSlot, *to, entity);
    if (slot >= 0 && entity != nullptr)
    {
        // Type, slot and cache have to change together: a slot number means nothing without the
        // table it belongs to. The placed type stays as it was, so a dying player aircraft still
        // has the player's type.
        entity->currentType = newType;
        entity->m_componentSlot = slot;
        RebuildComponentCache(*entity);
    }
    return slot;
}

void aiEntityManager::WaitSwarmBatchOfType(int32_t type)
{
    // Without a bridge no swarm batch can be running, so there is nothing to wait for.
    if (m_swarmBridge != nullptr)
        m_swarmBridge->WaitBatchOfType(type);
}

// Stores direct pointers to the entity's first components so that GetComponent can skip the table.
// Must be called after every change of type or slot, or GetComponent returns another record.
void aiEntityManager::RebuildComponentCache(aiEntity& entity) const
{
    // Cleared first, so that an entity without a table ends with an empty mask and GetComponent
    // falls through to the table lookup, which gives null.
    entity.m_componentCacheMask = 0;
    std::memset(entity.m_componentCache, 0, sizeof(entity.m_componentCache));
    const aiEntityComponents* table = GetComponents(entity.currentType);
    if (table == nullptr)
        return;
    for (int32_t component = 0; component < aiEntity_ComponentCacheSize; ++component)
    {
        // A component that can occur several times per entity does not fit a single pointer, so it
        // is always fetched through the table.
        if (table->GetBlock(component).descriptor.IsMulti())
            continue;
        void* element = table->GetElement(entity.m_componentSlot, component);
        if (element == nullptr)
            continue;
        entity.m_componentCache[component] = element;
        // One bit per cached component: with only components 0 and 3 present the mask is binary
        // 1001, or 9. A clear bit means ask the table, not that the entity lacks the component.
        entity.m_componentCacheMask |= 1u << component;
    }
}

// The slow path of GetComponent, for components that are not cached. Out-of-range component
// numbers give null.
void* aiEntityManager::GetComponentFromTable(const aiEntity& entity, int32_t component, int32_t access) const
{
    if (component < 0 || component >= aiEntityComponentType_Count)
        return nullptr;
    const aiEntityComponents* table = GetComponents(entity.currentType);
    void* element = table != nullptr ? table->GetElement(entity.m_componentSlot, component) : nullptr;
    // The report does not refuse access: the element is still returned, and the caller has to
    // respect the phase. Cached components do not pass through this test.
    if (element != nullptr && !m_phases.IsAccessSafe(entity.currentType, component))
        aiEntityComponents_ReportJobUnsafe(access, entity.currentType, component);
    return element;
}

bool aiEntityManager::SerialiseComponentTables(utlSerializer& serializer)
{
    return aiEntityComponents_SerialiseTables(m_components.data(), int32_t(m_components.size()), serializer);
}

// Starts the filter ramp for an entity. Mode 1 means idle and 0 means ramping, so a request during
// a ramp is dropped and neither restarts it nor changes its target.
void aiEntityManager::StartPlaneSoundRamp(int32_t entityId)
{
    if (m_soundMode != 1)
        return;
    m_soundMode = 0;
    m_soundRampLeft = m_soundRampLength;
    m_soundTarget = entityId;
}

void aiEntityManager::UpdatePlaneSoundFilter(float timeStep)
{
    // The filter is switched off one call after the ramp ended, since the last ramp step only sets
    // the mode back to 1.
    if (m_soundMode == 1)
    {
        aiSound_EnablePlaneFilter(false);
        return;
    }
    aiSound_EnablePlaneFilter(true);
    // The time left was copied from the ramp length, so a positive value here also means the
    // division below is not by zero.
    if (m_soundRampLeft > 0.0f)
    {
        // Rises linearly from 5000 to 22000. With a length of 3 seconds, 3 left gives 5000, 1.5
        // left gives 13500, and the value nears 22000 as the time runs out.
        aiSound_SetPlaneFilterParameter0((1.0f - m_soundRampLeft / m_soundRampLength) * 17000.0f + 5000.0f);
        m_soundRampLeft -= timeStep;
        return;
    }
    // Time steps seldom hit zero exactly, so the end value is set outright before the mode goes
    // back to idle.
    aiSound_SetPlaneFilterParameter0(22000.0f);
    m_soundMode = 1;
}
