#pragma once
// The squad manager: every squad of the running mission (one record per squad placement of
// the mission specification, in placement order) and the mission's vehicle squads. Created
// with the entity manager, updated once per frame from its second update, told of members
// that begin dying, finish an order or choose their next waypoint, and saved in checkpoints.

#include <cstdint>
#include <vector>

#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Squads/AI_Squad.h"
#include "Utility/CR_Singleton.h"

class aiMissionSpec;
class aiVehicleSquad;
class utlSerializer;

class aiSquadManager : public crSingleton<aiSquadManager>, public aiRecordedManager
{
public:
    // Without a specification: no squads and no vehicle squads.
    explicit aiSquadManager(const aiMissionSpec* spec = nullptr);
    // Squads with their initial values and no vehicle squads (no mission data: tools, tests).
    explicit aiSquadManager(uint32_t squadCount);
    ~aiSquadManager() override;

    uint32_t GetSquadCount() const { return m_squadCount; }
    aiSquad* GetSquadByIndex(uint32_t index) const { return index < m_squadCount ? &m_squads[index] : nullptr; }
    int32_t GetSquadIndexById(int32_t squadId) const;
    aiSquad* GetSquadById(int32_t squadId) const;
    // The first squad, in record order, whose used member entries hold the id.
    aiSquad* FindSquadOfEntity(int32_t entityId) const;
    // The squad id of the entity's squad; -1 when it is in none.
    int32_t FindSquadIdOfEntity(int32_t entityId) const;
    aiVehicleSquad* FindVehicleSquadById(int32_t squadId) const;
    aiVehicleSquad* FindVehicleSquadOfEntity(int32_t entityId) const;
    // The first squad owned by the player slot whose logic is on and that has an active living
    // member; null when none.
    aiSquad* FindSquadOwnedByPlayer(int32_t slot) const;
    const std::vector<aiVehicleSquad*>& GetVehicleSquads() const { return m_vehicleSquads; }

    bool ActivateSquadById(int32_t squadId, bool spawn);
    bool DeactivateSquadById(int32_t squadId);

    // Entity events: to the entity's squad, else to the vehicle squad that lists it.
    void OnEntityBeginDying(int32_t entityId);
    void OnEntityFinishedObjective(const aiSquadFinishedRecord& record);
    void OnEntityChoseNextWaypoint(int32_t entityId, int32_t waypointId);

    // Every squad in order, then every vehicle squad.
    void Update(float dt);

    // Every squad record, then every vehicle squad's run-time fields. False (logged) when a
    // loaded record is refused; the records read before it keep what they read.
    bool Serialise(utlSerializer& serializer);

private:
    aiSquad* m_squads = nullptr;
    uint32_t m_squadCount = 0;
    std::vector<aiVehicleSquad*> m_vehicleSquads;
};

// A member's report of a finished order (the entity manager's remote call, or a squad objective
// on the main thread): its squad or vehicle squad, then the mission's "On_ObjectiveFinished".
void aiSquadManager_ReportObjectiveFinished(const aiSquadFinishedRecord& record);
