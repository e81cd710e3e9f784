// Main-thread stand-ins of the query service for taxi and movement paths, clock-face positions
// round a target and the notice that tells an entity about the player. Paths come from the
// current waypoint map's links; clock positions are the player's threat directions.

#include <cstring>
#include <vector>

#include "AI/AI_Entity.h"
#include "AI/AI_EntityManager.h"
#include "AI/AI_HoldingGoals.h"
#include "AI/AI_PlayerAircraftEntity.h"
#include "AI/AI_Query.h"
#include "AI/AI_Waypoint.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
// Shared by the queries that expect an answer: takes a slot, posts the call with it and returns
// the handle. The caller gets ivResult_None when there was no slot or the post failed.
ivResult PostWithResult(uint32_t procedure, const void* payload, uint32_t size)
{
    ivResult handle = ivResult_Allocate(procedure);
    if (handle == ivResult_None)
        return ivResult_None;
    if (!ivInvoke_Post(ivInvokeTarget_QueryManager, procedure, payload, size, handle))
    {
        // A slot whose call was not posted would stay taken with no answer coming, so it is
        // released here.
        ivResult_Release(&handle);
        return ivResult_None;
    }
    return handle;
}

// Copies rather than casts, as the payload is raw bytes with no promised alignment for T. A short
// payload leaves *out untouched, so defaults set by the caller survive; extra bytes are ignored.
template <typename T> bool ReadPayload(const void* payload, uint32_t size, T* out)
{
    if (payload == nullptr || size < sizeof(T))
        return false;
    std::memcpy(out, payload, sizeof(T));
    return true;
}

// Null when there is no manager, no such entity, or an entity of another type; the dynamic_cast
// does the type test.
aiPlayerAircraftEntity* PlayerEntity(int32_t entityId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? dynamic_cast<aiPlayerAircraftEntity*>(manager->GetEntity(entityId)) : nullptr;
}

aiClockPositionAnswer AnswerClockPosition(const aiClockPositionRequest& request)
{
    if (aiPlayerAircraftEntity* player = PlayerEntity(request.targetId))
    {
        // The player hands out its own threat directions. The sector and kind returned here are
        // what the asker later gives back as clockPosition and heightCode.
        const aiPlayerThreatDirection direction = player->PickThreatDirection();
        return {direction.sector, direction.kind};
    }
    // Other targets: spread the askers round the clock by their ids, level.
    const int32_t id = request.entityId < 0 ? 0 : request.entityId;
    // Neighbouring ids land on neighbouring sectors. Negative ids were turned into 0 above because
    // % would keep their sign and give a negative sector.
    return {id % aiPlayerThreatSectors, 0};
}

// Only the player keeps track of directions. For other targets the sector was computed from the
// asker's id, so there is nothing to release.
void AnswerReleaseClockPosition(const aiClockPositionRelease& release)
{
    if (aiPlayerAircraftEntity* player = PlayerEntity(release.targetId))
        player->ReleaseThreatDirection(release.clockPosition, release.heightCode);
}

void AnswerTellAboutPlayer(int32_t entityId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const int32_t player = manager != nullptr ? manager->GetPlayerEntityId() : -1;
    // Skips the case without a player, and the player itself, which should not be told to target
    // its own entity.
    if (player >= 0 && player != entityId)
        aiQuery_AnswerTargeting({entityId, player});
}
} // namespace

// endKind is a mask tested against the waypoints' HintFlags: a waypoint that has any of its bits
// counts as an end.
ivResult aiQuery_Path(int32_t startWaypoint, int32_t endKind)
{
    const aiPathRequest request = {startWaypoint, endKind};
    return PostWithResult(aiQueryProcedure_Path, &request, sizeof(request));
}

void aiQuery_TellAboutPlayer(int32_t entityId)
{
    // Posted without a result slot: the caller gets no answer and is not told whether the post
    // succeeded.
    ivInvoke_Post(ivInvokeTarget_QueryManager, aiQueryProcedure_TellAboutPlayer, &entityId, sizeof(entityId),
                  ivResult_None);
}

ivResult aiQuery_ClockPosition(int32_t entityId, int32_t targetId)
{
    const aiClockPositionRequest request = {entityId, targetId};
    return PostWithResult(aiQueryProcedure_ClockPosition, &request, sizeof(request));
}

void aiQuery_ReleaseClockPosition(int32_t targetId, int32_t clockPosition, int32_t heightCode)
{
    const aiClockPositionRelease release = {targetId, clockPosition, heightCode};
    ivInvoke_Post(ivInvokeTarget_QueryManager, aiQueryProcedure_ReleaseClockPosition, &release, sizeof(release),
                  ivResult_None);
}

// Finds the shortest chain of links from the start to a waypoint of the asked kind and returns it
// as placement ids in travel order. Count 0 means no path: no map, unknown start, an empty mask,
// no reachable end or too many points.
aiPathAnswer aiQuery_AnswerPath(const aiPathRequest& request)
{
    aiPathAnswer answer = {};
    aiWaypointMap* map = aiWaypointMap::GetCurrent();
    const aiWaypoint* start = map != nullptr && request.startWaypoint >= 0 ? map->FindWaypoint(request.startWaypoint)
                                                                           : nullptr;
    const uint32_t count = map != nullptr ? map->GetWaypointCount() : 0;
    // Waypoint IDs double as indexes into the map and into parent, so the start must lie below
    // count. A mask of 0 could match no waypoint and would search the whole map in vain.
    if (start == nullptr || request.endKind == 0 || start->ID < 0 || uint32_t(start->ID) >= count)
        return answer;
    // Breadth first over the links in order: the end with the fewest links, the first of equals.
    std::vector<int32_t> parent(count, -2);
    // Doubles as visit list and queue: head moves forward and nothing is removed. A waypoint
    // enters at most once, so the reserved size is enough.
    std::vector<uint32_t> queue;
    queue.reserve(count);
    // In parent, -2 means not reached yet and -1 marks the start, which is where the walks back
    // from the end stop.
    parent[uint32_t(start->ID)] = -1;
    queue.push_back(uint32_t(start->ID));
    int32_t end = -1;
    for (size_t head = 0; head < queue.size() && end < 0; ++head)
    {
        const aiWaypoint* waypoint = map->GetWaypointByIndex(queue[head]);
        // Tested when a waypoint leaves the queue, so the start counts too: if it is of the asked
        // kind, the path is that single point.
        if ((waypoint->HintFlags & request.endKind) != 0)
        {
            end = int32_t(queue[head]);
            break;
        }
        for (int32_t n = 0; n < waypoint->LinkCount; ++n)
        {
            const aiWaypoint* next = waypoint->GetLinkedWaypoint(n);
            // Skips missing links, ids outside the map and waypoints already reached. The last
            // test keeps the first and shortest way to a waypoint and makes loops in the links
            // end.
            if (next == nullptr || next->ID < 0 || uint32_t(next->ID) >= count || parent[uint32_t(next->ID)] != -2)
                continue;
            parent[uint32_t(next->ID)] = int32_t(queue[head]);
            queue.push_back(uint32_t(next->ID));
        }
    }
    if (end < 0)
        return answer;
    int32_t length = 0;
    // Counts the points from the end back to the start. With links 3 to 5 to 9 and 9 as the end,
    // parent[9] is 5, parent[5] is 3 and parent[3] is -1, so length is 3.
    for (int32_t at = end; at >= 0; at = parent[uint32_t(at)])
        ++length;
    if (length > aiPathAnswer_MaxPoints)
    {
        crLog_Warning("Path from waypoint %d has %d points; at most %d fit an answer\n", request.startWaypoint, length,
                      aiPathAnswer_MaxPoints);
        // A path that is too long is refused whole, since a cut one would stop short of its end.
        return answer;
    }
    answer.count = length;
    int32_t slot = length;
    // The walk runs backwards, so the slots are filled from the last down: in the example 9 goes
    // to slot 2, 5 to slot 1 and 3 to slot 0.
    for (int32_t at = end; at >= 0; at = parent[uint32_t(at)])
        answer.waypoints[--slot] = map->GetWaypointByIndex(uint32_t(at))->PlacementID;
    return answer;
}

// Returns true for the four codes handled here even when the payload is short or no answer can be
// sent; false means the code belongs to someone else.
bool aiQuery_AnswerWaypointCall(uint32_t code, const void* payload, uint32_t size, const ivResultDatabase* registry,
                                ivResult handle)
{
    const bool answerable = handle != ivResult_None && registry != nullptr;
    switch (code)
    {
    case aiQueryProcedure_Path:
        if (answerable)
        {
            aiPathRequest request = {-1, 0};
            aiPathAnswer answer = {};
            // With a short payload the empty answer is still sent, so the asker reads "no path"
            // rather than waiting.
            if (ReadPayload(payload, size, &request))
                answer = aiQuery_AnswerPath(request);
            ivResult_Send(registry, handle, &answer, sizeof(answer));
        }
        return true;
    case aiQueryProcedure_TellAboutPlayer:
    {
        int32_t entityId = -1;
        if (ReadPayload(payload, size, &entityId))
            AnswerTellAboutPlayer(entityId);
        return true;
    }
    case aiQueryProcedure_ClockPosition:
        // Without a usable slot no direction is picked, as the asker could not learn which one to
        // give back.
        if (answerable)
        {
            aiClockPositionRequest request = {-1, -1};
            ReadPayload(payload, size, &request);
            const aiClockPositionAnswer answer = AnswerClockPosition(request);
            ivResult_Send(registry, handle, &answer, sizeof(answer));
        }
        return true;
    case aiQueryProcedure_ReleaseClockPosition:
    {
        aiClockPositionRelease release;
        // A short release is dropped, because acting on it would use uninitialised fields.
        if (ReadPayload(payload, size, &release))
            AnswerReleaseClockPosition(release);
        return true;
    }
    default:
        return false;
    }
}
