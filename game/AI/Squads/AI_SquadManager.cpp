/*
 * Builds the mission's aircraft squads and vehicle squads, then finds them by id, member or owning
 * player and passes calls on to them. The aircraft squads are an array owned here, while the
 * vehicle squads are objects of the mission's folder to which only pointers are kept. Events about
 * an entity go to the aircraft squad that lists it, and to a vehicle squad only if there is none.
 * Updates and checkpoints run through the aircraft squads first and the vehicle squads after them,
 * in list order.
 */
#include "AI/Squads/AI_SquadManager.h"

#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Squads/AI_VehicleSquad.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

aiSquadManager::aiSquadManager(const aiMissionSpec* spec) : aiRecordedManager("aiSquadManager")
{
    // Runs before the null check, so a manager without a mission also starts the objective ids
    // afresh, and before any squad is set up here.
    aiSquadObjectiveCounter_Reset();
    if (spec == nullptr)
        return;
    // Vehicle squads place their members first: the aircraft squads start from where their
    // members are.
    if (dbFolder* folder = spec->GetObjectFolder())
    {
        aiVehicleSquad_InstallPlacement();
        dbObjectType* vehicleSquadType = aiVehicleSquad::GetStaticObjectType();
        for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
        {
            // This type check is what makes the static_cast below valid, since the folder can hold
            // objects of other types.
            dbObjectType* type = (*it)->GetObjectType();
            if (type == nullptr || !type->IsA(vehicleSquadType))
                continue;
            aiVehicleSquad* squad = static_cast<aiVehicleSquad*>(*it);
            squad->CheckOffsets();
            squad->PrepareObject();
            m_vehicleSquads.push_back(squad);
        }
    }
    m_squadCount = spec->GetSquadCount();
    m_squads = m_squadCount != 0 ? new aiSquad[m_squadCount] : nullptr;
    // A null placement leaves its squad as constructed, with id -1, so array positions still match
    // the mission's squad indices.
    for (uint32_t i = 0; i < m_squadCount; ++i)
        if (const aiSquadPlacement* placement = spec->GetSquad(i))
            m_squads[i].InitialiseFromPlacement(*placement);
}

// Makes squads in their constructed state, with no placements and no vehicle squads, and leaves
// the objective counter as it is.
aiSquadManager::aiSquadManager(uint32_t squadCount) : aiRecordedManager("aiSquadManager")
{
    m_squadCount = squadCount;
    m_squads = squadCount != 0 ? new aiSquad[squadCount] : nullptr;
}

aiSquadManager::~aiSquadManager()
{
    delete[] m_squads;
    m_squads = nullptr;
    m_squadCount = 0;
    // Drops the pointers only; the vehicle squads themselves are not deleted here.
    m_vehicleSquads.clear();
}

int32_t aiSquadManager::GetSquadIndexById(int32_t squadId) const
{
    for (uint32_t i = 0; i < m_squadCount; ++i)
        if (m_squads[i].m_squadId == squadId)
            return int32_t(i);
    return -1;
}

aiSquad* aiSquadManager::GetSquadById(int32_t squadId) const
{
    // An unknown id arrives as -1, which the cast turns into 4294967295, so the result for it
    // rests on the index check in GetSquadByIndex().
    return GetSquadByIndex(uint32_t(GetSquadIndexById(squadId)));
}

// A linear search through every member list; if two squads listed the entity, the lower index
// would win. A returned squad therefore always has a valid index for the entity.
aiSquad* aiSquadManager::FindSquadOfEntity(int32_t entityId) const
{
    for (uint32_t i = 0; i < m_squadCount; ++i)
        if (m_squads[i].IndexOfMember(entityId) >= 0)
            return &m_squads[i];
    return nullptr;
}

int32_t aiSquadManager::FindSquadIdOfEntity(int32_t entityId) const
{
    const aiSquad* squad = FindSquadOfEntity(entityId);
    return squad != nullptr ? squad->m_squadId : -1;
}

aiVehicleSquad* aiSquadManager::FindVehicleSquadById(int32_t squadId) const
{
    for (aiVehicleSquad* squad : m_vehicleSquads)
        if (squad->GetPlacementID() == squadId)
            return squad;
    return nullptr;
}

aiVehicleSquad* aiSquadManager::FindVehicleSquadOfEntity(int32_t entityId) const
{
    for (aiVehicleSquad* squad : m_vehicleSquads)
        if (squad->ListsMember(entityId))
            return squad;
    return nullptr;
}

aiSquad* aiSquadManager::FindSquadOwnedByPlayer(int32_t slot) const
{
    for (uint32_t i = 0; i < m_squadCount; ++i)
    {
        aiSquad& squad = m_squads[i];
        // A squad with logic off, or with no active living member, is passed over, so a later
        // squad of the same player can be returned instead. Slot 16 would match squads that have
        // no owner.
        if (int32_t(squad.m_ownerPlayerIndex) == slot && squad.IsLogicEnabled() && squad.HasActiveLivingMember())
            return &squad;
    }
    return nullptr;
}

// False covers both an unknown squad and a member that failed to activate.
bool aiSquadManager::ActivateSquadById(int32_t squadId, bool spawn)
{
    aiSquad* squad = GetSquadById(squadId);
    return squad != nullptr && squad->Activate(spawn);
}

bool aiSquadManager::DeactivateSquadById(int32_t squadId)
{
    aiSquad* squad = GetSquadById(squadId);
    return squad != nullptr && squad->Deactivate();
}

void aiSquadManager::OnEntityBeginDying(int32_t entityId)
{
    if (aiSquad* squad = FindSquadOfEntity(entityId))
        squad->OnMemberBeginDying(entityId);
    else if (aiVehicleSquad* vehicles = FindVehicleSquadOfEntity(entityId))
        vehicles->OnMemberBeginDying(entityId);
}

// An entity in no squad is ignored here.
void aiSquadManager::OnEntityFinishedObjective(const aiSquadFinishedRecord& record)
{
    if (aiSquad* squad = FindSquadOfEntity(record.entityId))
        squad->OnMemberFinishedObjective(record);
    else if (aiVehicleSquad* vehicles = FindVehicleSquadOfEntity(record.entityId))
        vehicles->OnMemberFinishedObjective(record);
}

void aiSquadManager::OnEntityChoseNextWaypoint(int32_t entityId, int32_t waypointId)
{
    if (aiSquad* squad = FindSquadOfEntity(entityId))
    {
        // Without an objective there is nothing to take the waypoint, so it is dropped with a
        // warning.
        if (squad->m_currentObjectiveType == aiSquadObjectiveType_None)
            crLog_Warning("Found a squad with an invalid m_currentObjectiveType, so skipping the retrieval of its next "
                          "waypoint");
        else if (aiSquadObjective* objective = squad->GetObjective())
            objective->OnLeaderNextWaypoint(waypointId);
    }
    else if (aiVehicleSquad* vehicles = FindVehicleSquadOfEntity(entityId))
    {
        vehicles->OnLeaderNextWaypoint(waypointId);
    }
}

void aiSquadManager::Update(float dt)
{
    aiStandInCalls_Add("aiSquadManager:Update");
    for (uint32_t i = 0; i < m_squadCount; ++i)
        m_squads[i].Update(dt);
    for (aiVehicleSquad* squad : m_vehicleSquads)
        squad->Update(dt);
}

// The number of squads is not written here, so a checkpoint must be loaded into a manager built
// with the same squads in the same order. The first refusal ends the loop: squads before it have
// already been read and are not rolled back.
bool aiSquadManager::Serialise(utlSerializer& serializer)
{
    for (uint32_t i = 0; i < m_squadCount; ++i)
        if (!m_squads[i].Serialise(serializer))
        {
            crLog_Error("Squad checkpoint refused at squad %u\n", i);
            return false;
        }
    for (aiVehicleSquad* squad : m_vehicleSquads)
        if (!squad->Serialise(serializer))
        {
            crLog_Error("Vehicle squad checkpoint refused (squad %d)\n", int(squad->GetPlacementID()));
            return false;
        }
    return true;
}

// The squads hear of the finish before the mission does, so the mission's handler runs after any
// reaction of the squad. Either one may be absent without stopping the other.
void aiSquadManager_ReportObjectiveFinished(const aiSquadFinishedRecord& record)
{
    if (aiSquadManager* squads = aiSquadManager::GetInstance())
        squads->OnEntityFinishedObjective(record);
    if (aiMission* mission = aiMission::GetInstance())
        mission->OnObjectiveFinished(record.entityId, record.objectiveId, record.flag);
}
