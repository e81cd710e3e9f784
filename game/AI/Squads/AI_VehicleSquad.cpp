/*
 * Holds the squad's mission data, its lookups and its checkpoint format. Placement goes through
 * one routine pointer shared by all squads, so this code handles no entities itself; the routine
 * has to be installed before PrepareObject runs, which otherwise does nothing. Members and Offsets
 * are matched by position, and the saved leader index is a position in Members, not an entity id.
 */
#include "AI/Squads/AI_VehicleSquad.h"

#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

DB_REGISTER_CLASS(aiVehicleSquad, aiPlacement)
{
    DB_ATTRIBUTE(Members);
    DB_ATTRIBUTE(Offsets);
}

namespace
{
aiVehicleSquadPlace s_place = nullptr;
}

void aiVehicleSquad_SetPlacementRoutine(aiVehicleSquadPlace place)
{
    s_place = place;
}

dbObjectType* aiVehicleSquad::GetStaticObjectType()
{
    return dbClassTypeCache<aiVehicleSquad>::Get();
}

aiVehicleSquad::aiVehicleSquad() = default;
aiVehicleSquad::~aiVehicleSquad() = default;

void aiVehicleSquad::PrepareObject()
{
    if (s_place != nullptr)
        s_place(*this);
}

bool aiVehicleSquad::ListsMember(int32_t entityId) const
{
    // Without this test an entry of 0xFFFFFFFF would convert to -1 and match an id of -1.
    if (entityId < 0)
        return false;
    for (uint32_t member : Members)
        if (int32_t(member) == entityId)
            return true;
    return false;
}

maVector3D aiVehicleSquad::GetMemberOffset(uint32_t index) const
{
    if (index >= Offsets.size())
        return maVector3D(0.0f, 0.0f, 0.0f);
    // The second component runs along the column, so it goes to z: (3, -10) gives (3, 0, -10).
    const maVector2D& offset = Offsets[index];
    return maVector3D(offset.x, 0.0f, offset.y);
}

void aiVehicleSquad::CheckOffsets() const
{
    if (Offsets.size() < Members.size())
        crLog_Error("Vehicle squad %d lists %zu members but only %zu offsets; the others keep (0, 0)\n",
                    int(GetPlacementID()), size_t(Members.size()), size_t(Offsets.size()));
}

bool aiVehicleSquad::Serialise(utlSerializer& serializer)
{
    // Loading fills these copies, so a refused checkpoint leaves the fields untouched. Order and
    // sizes are the saved format; the flags travel as single bytes.
    int32_t leader = m_leaderIndex;
    int32_t waypoint = m_waypoint;
    uint8_t pathFlag = m_pathFlag ? 1 : 0;
    uint8_t switchPending = m_switchPending ? 1 : 0;
    int32_t objectiveId = m_objectiveId;
    float speed = m_speed;
    serializer.Serialise(&leader, 4);
    serializer.Serialise(&waypoint, 4);
    serializer.Serialise(&pathFlag, 1);
    serializer.Serialise(&switchPending, 1);
    serializer.Serialise(&objectiveId, 4);
    serializer.Serialise(&speed, 4);
    if (!serializer.IsLoading())
        return true;
    // With 3 members, -1 to 2 pass and 3 is refused; an empty squad accepts only -1.
    if (leader < -1 || (leader >= 0 && uint32_t(leader) >= Members.size()))
    {
        crLog_Error("Vehicle squad %d checkpoint refused: leader index %d with %zu members\n", int(GetPlacementID()),
                    int(leader), size_t(Members.size()));
        return false;
    }
    m_leaderIndex = leader;
    m_waypoint = waypoint;
    m_pathFlag = pathFlag != 0;
    m_switchPending = switchPending != 0;
    m_objectiveId = objectiveId;
    m_speed = speed;
    return true;
}
