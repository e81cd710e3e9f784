#pragma once
// A vehicle squad: a column of ground vehicles placed together. One leader drives the
// waypoints a script gives it; every other vehicle keeps its offset (across, along) from the
// leader in the leader's own frame. A mission placement of the database type "aiVehicleSquad";
// the squad manager only refers to it. Main thread only.

#include <cstdint>

#include "AI/Mission/AI_Placement.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"

class aiEntity;
class utlSerializer;
struct aiSquadFinishedRecord;

class aiVehicleSquad : public aiPlacement
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiVehicleSquad();
    ~aiVehicleSquad() override;

    // The placement start-up: the placement routine the game installs (PlaceMembers).
    void PrepareObject() override;
    // An active squad with members: member 0 leads and the others are moved to their offsets.
    void PlaceMembers();
    // A new order (message 27 with pathFlag, else 26) to the leader, with a new objective id.
    void FollowWaypoints(int32_t waypoint, bool pathFlag, float speed);
    void OnLeaderNextWaypoint(int32_t waypoint);
    // A dying leader hands over to the first active living member.
    void OnMemberBeginDying(int32_t entityId);
    // Any member's report ends the order: the followers drive to their slots and stop there.
    void OnMemberFinishedObjective(const aiSquadFinishedRecord& record);
    void Update(float dt);
    // One follower's step: a drive action to the leader's position plus the offset when the
    // follower has no current action (arrive: the stack is cleared first and the action stops
    // at the point).
    static void DriveToOffset(aiEntity* follower, aiEntity* leader, const maVector3D& offset, bool arrive);

    bool ListsMember(int32_t entityId) const;
    // The leader-frame offset (across, 0, along) of member position i; (0, 0, 0) when Offsets
    // has no entry for it.
    maVector3D GetMemberOffset(uint32_t index) const;
    // Reports (once, at start-up) an Offsets list shorter than Members.
    void CheckOffsets() const;
    // Leader index, waypoint, path flag, switch-pending flag, objective id, speed. False when a
    // loaded leader index is neither -1 nor a member position (nothing applied).
    bool Serialise(utlSerializer& serializer);

    // ---- Mission data ----
    dbVector<uint32_t> Members;
    dbVector<maVector2D> Offsets;

    // ---- Run-time fields, in order ----
    int32_t m_leaderIndex = -1;
    int32_t m_waypoint = -1;
    bool m_pathFlag = false;
    bool m_switchPending = false;
    int32_t m_objectiveId = -1;
    float m_speed = -1.0f;

private:
    aiVehicleSquad(const aiVehicleSquad&) = delete;
    aiVehicleSquad& operator=(const aiVehicleSquad&) = delete;

    void SendToLeader(int32_t kind, int32_t waypoint) const;
    aiEntity* GetMemberEntity(uint32_t index) const;
};

// What a vehicle squad's placement start-up does; the game installs aiVehicleSquad::PlaceMembers
// (the database tool has no entities and installs nothing).
typedef void (*aiVehicleSquadPlace)(aiVehicleSquad& squad);
void aiVehicleSquad_SetPlacementRoutine(aiVehicleSquadPlace place);
// Installs PlaceMembers.
void aiVehicleSquad_InstallPlacement();
