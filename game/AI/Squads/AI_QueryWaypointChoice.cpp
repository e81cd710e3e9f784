// The query manager's waypoint operations: the nearest waypoint of a kind, the next waypoint an
// entity heads for (its choose-waypoint script first, else a random link), waypoint positions,
// the movement path between two waypoints and chains of movement paths to a waypoint of a kind.
// Waypoints are named by placement id; the waypoint map's links name them by array index.

#include <algorithm>
#include <vector>

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_MovementPath.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Mission/AI_Waypoint.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
const aiMissionSpec* s_mission = nullptr;

// Links of a waypoint that the random choice looks at.
constexpr int32_t kChoiceLinks = 16;

aiWaypointMap* Waypoints()
{
    return aiWaypointMap::GetCurrent();
}

// The waypoint of a placement id (the map reports an unknown id other than -1); null for none.
aiWaypoint* LookUp(int32_t placementId)
{
    aiWaypointMap* map = Waypoints();
    return map != nullptr ? map->FindWaypoint(placementId) : nullptr;
}

// The waypoint of link n, by array index; null for a link outside the map.
const aiWaypoint* Linked(const aiWaypointMap& map, const aiWaypoint& from, int32_t n)
{
    const int32_t index = from.LinkToID[n];
    return index >= 0 && uint32_t(index) < map.GetWaypointCount() ? map.GetWaypointByIndex(uint32_t(index)) : nullptr;
}

int32_t LinkCount(const aiWaypoint& waypoint)
{
    return waypoint.LinkCount < 0 ? 0 : std::min(waypoint.LinkCount, aiWaypoint_MaxLinks);
}

aiWaypointPositionAnswer Answer(const maVector3D& position, int32_t waypointId)
{
    return {{position.x, position.y, position.z}, waypointId};
}

const aiWaypointPositionAnswer kNoWaypoint = {{0.0f, 0.0f, 0.0f}, -1};

// Why a script's choice cannot be taken; null when it can, "" when only the previous-waypoint
// rule fails.
const char* RejectChoice(const aiWaypoint& from, const aiWaypoint* chosen, uint32_t hintMask,
                         const aiWaypoint* previous)
{
    if (chosen == nullptr)
        return "no such waypoint";
    if (!from.IsLinkedTo(chosen))
        return "no link between";
    if (!chosen->HasHintFlags(int32_t(hintMask)))
        return "incorrect hint";
    if (chosen == previous)
        return "";
    return nullptr;
}
} // namespace

int32_t aiQueryManager::FindNearestWaypoint(const maVector3D& point, uint32_t hintMask)
{
    aiWaypointMap* map = Waypoints();
    if (map == nullptr)
        return -1;
    const aiNearestWaypoint nearest = map->FindNearestWaypoint(point, int32_t(hintMask), nullptr);
    return nearest.waypoint != nullptr ? nearest.waypoint->PlacementID : -1;
}

int32_t aiQueryManager::ChooseWaypoint(aiEntityId entity, int32_t fromWaypoint, uint32_t hintMask,
                                       int32_t previousWaypoint)
{
    aiWaypointMap* map = Waypoints();
    const aiWaypoint* from = LookUp(fromWaypoint);
    if (map == nullptr || from == nullptr)
        return -1;
    const aiWaypoint* previous = previousWaypoint != -1 ? LookUp(previousWaypoint) : nullptr;

    aiScriptManager* scripts = aiScriptManager::GetInstance();
    const int32_t scripted = scripts != nullptr ? scripts->On_ChooseWaypoint(entity, fromWaypoint) : -1;
    if (scripted != -1)
    {
        const char* reason = RejectChoice(*from, LookUp(scripted), hintMask, previous);
        if (reason == nullptr)
            return scripted;
        crLog_Info("Entity %d cannot choose waypoint %d from %d (%s)\n", entity, scripted, fromWaypoint, reason);
    }

    const aiWaypoint* candidates[kChoiceLinks];
    uint32_t count = 0;
    const int32_t links = std::min(LinkCount(*from), kChoiceLinks);
    for (int32_t n = 0; n < links; ++n)
    {
        const aiWaypoint* next = Linked(*map, *from, n);
        if (next != nullptr && next->HasHintFlags(int32_t(hintMask)) && next != previous)
            candidates[count++] = next;
    }
    if (count == 0)
        return -1;
    return candidates[utlRandom_UIntUpTo(utlRandom_GetCurrent(), count - 1)]->PlacementID;
}

aiWaypointPositionAnswer aiQueryManager::ChooseNextWaypoint(aiEntityId entity, int32_t waypoint, uint32_t hintMask)
{
    const aiWaypoint* current = LookUp(waypoint);
    if (current == nullptr)
        return kNoWaypoint;
    return Answer(current->Position, ChooseWaypoint(entity, waypoint, hintMask, -1));
}

aiWaypointPositionAnswer aiQueryManager::ChooseWaypointNearPoint(const maVector3D& point, uint32_t hintMask)
{
    // An entity that follows waypoints from none heads for the nearest waypoint of the kind.
    const aiWaypoint* nearest = LookUp(FindNearestWaypoint(point, hintMask));
    return nearest != nullptr ? Answer(nearest->Position, nearest->PlacementID) : kNoWaypoint;
}

void aiQueryManager_SetMission(const aiMissionSpec* spec)
{
    s_mission = spec;
}

const aiMissionSpec* aiQueryManager_GetMission()
{
    return s_mission;
}

aiWaypointPositionAnswer aiQueryManager::GetWaypointPosition(int32_t waypoint)
{
    const aiWaypoint* found = LookUp(waypoint);
    return found != nullptr ? Answer(found->Position, -1) : kNoWaypoint;
}

int32_t aiQueryManager::FindMovementPath(int32_t firstWaypoint, int32_t secondWaypoint)
{
    const aiMissionSpec* mission = aiQueryManager_GetMission();
    return mission != nullptr ? mission->FindMovementPath(firstWaypoint, secondWaypoint) : -1;
}

const aiMovementPath* aiQueryManager::GetMovementPath(int32_t pathIndex)
{
    const aiMissionSpec* mission = aiQueryManager_GetMission();
    if (mission == nullptr || pathIndex < 0 || uint32_t(pathIndex) >= mission->GetMovementPathCount())
        return nullptr;
    return mission->GetMovementPath(uint32_t(pathIndex));
}

aiPathSequence aiQueryManager::CompletePathSequence(int32_t startWaypoint, uint32_t hintMask)
{
    aiPathSequence sequence = {};
    std::fill(sequence.paths, sequence.paths + c_maxWaypointsInSequence, -1);
    aiWaypointMap* map = Waypoints();
    const aiWaypoint* start = LookUp(startWaypoint);
    if (map == nullptr || start == nullptr || start->ID < 0 || uint32_t(start->ID) >= map->GetWaypointCount())
        return sequence;

    // Depth first from the start: per waypoint (by array index) the waypoint it was reached from
    // and the movement path it was reached by; the start is its own parent.
    struct Step
    {
        int32_t parent;
        int32_t path;
    };
    const uint32_t count = map->GetWaypointCount();
    std::vector<Step> steps(count, Step{-1, -1});
    std::vector<int32_t> stack;
    stack.reserve(count);
    const auto matches = [hintMask](const aiWaypoint& waypoint) { return (uint32_t(waypoint.HintFlags) & hintMask) != 0; };

    int32_t current = start->ID;
    steps[uint32_t(current)].parent = current;
    for (;;)
    {
        const aiWaypoint& at = *map->GetWaypointByIndex(uint32_t(current));
        const int32_t links = LinkCount(at);
        for (int32_t n = 0; n < links; ++n)
        {
            const aiWaypoint* next = Linked(*map, at, n);
            if (next == nullptr || steps[uint32_t(next->ID)].parent != -1)
                continue;
            const int32_t path = FindMovementPath(at.PlacementID, next->PlacementID);
            if (path == -1)
                continue;
            steps[uint32_t(next->ID)] = {current, path};
            if (matches(*next))
            {
                current = next->ID;
                break;
            }
            stack.push_back(next->ID);
        }
        if (stack.empty() || matches(*map->GetWaypointByIndex(uint32_t(current))))
            break;
        current = stack.back();
        stack.pop_back();
    }

    uint32_t length = 0;
    for (int32_t at = current; at != start->ID; at = steps[uint32_t(at)].parent)
        ++length;
    if (length > uint32_t(c_maxWaypointsInSequence))
        crLog_Error("Can't create complete aiPathSequence to destination, pathCount(%d) > c_maxWaypointsInSequence(%d)",
                    int32_t(length), c_maxWaypointsInSequence);
    // The record holds the first c_maxWaypointsInSequence steps of a longer chain.
    const uint32_t kept = std::min(length, uint32_t(c_maxWaypointsInSequence));
    uint32_t k = length;
    for (int32_t at = current; at != start->ID; at = steps[uint32_t(at)].parent)
        if (--k < kept)
            sequence.paths[k] = steps[uint32_t(at)].path;
    sequence.count = kept;
    return sequence;
}
