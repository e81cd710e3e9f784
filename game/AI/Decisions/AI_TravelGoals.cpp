/*
 * Runs the travel goals of aircraft, and the waypoint and path steps of other vehicles, as small
 * state machines that turn query answers into queued actions. An Init fills a plain record and may
 * post a query; each Update polls that query without blocking, pushes actions and returns 0 while
 * running, 1 when finished or 2 on failure. State between updates lives in the record, mostly as
 * result handles, waypoint ids and a stage. A handle must be released before it is overwritten, so
 * an End that releases handles has to run when its goal is dropped early. The Start functions do
 * the objective's common set-up first, then the goal's own.
 */
#include "AI/Decisions/AI_TravelGoals.h"

#include <algorithm>
#include <cstring>

#include "AI/Decisions/AI_Action.h"
#include "AI/Flight/AI_Control.h"
#include "AI/Decisions/AI_GoalObjective.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_MovementPath.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Squads/AI_QueryRecords.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "AI/Decisions/AI_TrajectoryActions.h"
#include "AI/Mission/AI_Waypoint.h"
#include "Maths/MA_Scalar.h"
#include "Tracing/CR_Log.h"

namespace
{
// Taxi speed of the take-off gate (m/s).
constexpr float k_gateTaxiSpeed = 10.0f;
// The gate's climb-out speed: a quarter into the speed band.
constexpr float k_gateClimbOutFraction = 0.25f;
// Formation pursuit: engagement range, offset turned by the leader's heading only.
constexpr float k_formationRange = 70.0f;
constexpr int32_t k_formationOffsetMode = 1;
// Seconds a damaged slot-4 aircraft takes to peel away, and the offset it peels to.
constexpr float k_leaveTime = 30.0f;
constexpr float k_leaveDrop = 50.0f;
constexpr float k_leaveBack = 200.0f;
// Health percentage field of the physics state word below which a slot-4 aircraft leaves.
constexpr uint32_t k_leaveHealthWord = 0x33000;
// BreakFormation's turn: 70 degrees of bank, pull 0.25 for 2 s, at 70 m/s.
constexpr float k_breakBank = 1.2217306f;
constexpr float k_breakPull = 0.25f;
constexpr float k_breakTime = 2.0f;
constexpr float k_breakSpeed = 70.0f;
// Default speed fraction of FollowWaypoints.
constexpr float k_followWaypointsFraction = 0.25f;
// A path point counts as reached within 5 m.
constexpr float k_pathReachedSquared = 25.0f;

// The handle goes by address because callers later compare the same field with ivResult_None to
// decide whether a query has to be posted.
void Release(ivResult& handle)
{
    if (handle != ivResult_None)
        ivResult_Release(&handle);
}

// False covers both a query that was never posted and one still unanswered, and out is then left
// untouched. The answer is copied as raw bytes, so T must be the type that this handle's query
// answers with. The handle stays held; releasing it is the caller's job.
template <typename T> bool ReadAnswer(ivResult handle, T* out)
{
    if (handle == ivResult_None)
        return false;
    const uint8_t* data = ivResult_GetData(handle);
    if (data == nullptr)
        return false;
    std::memcpy(out, data, sizeof(T));
    return true;
}

// The end of a movement path that is not the given waypoint.
int32_t OtherEnd(const aiMovementPath& path, int32_t waypoint)
{
    // Lets a path be followed in either direction: for a path from 5 to 9, waypoint 5 gives 9 and
    // waypoint 9 gives 5. A waypoint that is neither end gives StartWaypointID.
    return int32_t(path.StartWaypointID) == waypoint ? int32_t(path.EndWaypointID) : int32_t(path.StartWaypointID);
}

maVector3D PositionOf(const aiFlightPhysics& physics)
{
    return physics.m_common.m_trajectory.m_position;
}

maVector3D ToVector(const float v[3])
{
    return maVector3D(v[0], v[1], v[2]);
}

// Returns false, with nothing queued, when the queue gives no slot. The formation goal ignores
// that result and tries again on a later update that finds the queue empty.
bool PushPursuit(aiActionQueue& queue, const aiKnowledgeTarget& leader, const maVector3D& offset, float guideFraction)
{
    aiAction* action = aiActionQueue_Push(queue);
    if (action == nullptr)
        return false;
    aiAction_AttainTrajectory_Init(*action, leader, offset, k_formationRange, k_formationOffsetMode, -1.0f,
                                   guideFraction, 0.3f);
    return true;
}

// Hurt: a damage bit set, or the health field of the state word below about half.
bool Hurt(const aiPhysics& physics)
{
    // The health field is compared in place, without shifting it down, so k_leaveHealthWord has to
    // be written at the same bit position as the mask.
    return (physics.m_entityWord & aiControl_DamageMask) != 0 ||
           (physics.m_entityWord & aiPhysicsState_HealthMask) < k_leaveHealthWord;
}
} // namespace

// ---------------------------------------------------------------------------
// Takeoff

void aiGoal_Takeoff_Init(aiGoal_Takeoff& record, const aiFlightPhysics& physics, int32_t waypointId, bool taxiOnly,
                         float taxiSpeed, float climbOutSpeed, float takeoffRunSpeed)
{
    // The handles are overwritten, not released. A record that may still hold queries must go
    // through aiGoal_Takeoff_End first.
    record.nearestQuery = ivResult_None;
    record.pathQuery = ivResult_None;
    record.pathIndex = 0;
    record.taxiQueued = 0;
    record.done = 0;
    record.taxiOnly = taxiOnly ? 1 : 0;
    record.m_unused = 0;
    record.taxiSpeed = taxiSpeed;
    record.climbOutSpeed = climbOutSpeed;
    record.takeoffRunSpeed = takeoffRunSpeed;
    record.waypointId = waypointId;
    // With a given waypoint no search is posted and Update goes straight to asking for the path.
    if (waypointId == aiWaypoint_None)
        record.nearestQuery = aiQueryInvoke::FindNearestWaypoint(PositionOf(physics), aiTakeoff_TaxiWaypointFilter);
}

// Works in two phases: until taxiQueued is set it finds a start waypoint, asks for the path and
// queues its points; after that it just waits for the queue to drain. Phases can span many updates
// because each answer is polled.
int32_t aiGoal_Takeoff_Update(aiGoal_Takeoff& record, aiGoalContext& context)
{
    if (record.done != 0)
        return 1;
    aiActionQueue& queue = *context.queue;
    if (record.taxiQueued == 0)
    {
        // No path handle means the path has not been asked for yet. If posting it fails, the next
        // update comes back here with waypointId already known and skips the search.
        if (record.pathQuery == ivResult_None)
        {
            if (record.waypointId == aiWaypoint_None)
            {
                if (record.nearestQuery == ivResult_None)
                {
                    // The set-up could not post it: ask again.
                    record.nearestQuery = aiQueryInvoke::FindNearestWaypoint(PositionOf(*context.physics),
                                                                      aiTakeoff_TaxiWaypointFilter);
                    return 0;
                }
                int32_t nearest = aiWaypoint_None;
                if (!ReadAnswer(record.nearestQuery, &nearest))
                    return 0;
                // Has to be freed here, because the same handle later carries the movement path
                // queries.
                Release(record.nearestQuery);
                if (nearest == aiWaypoint_None)
                {
                    crLog_Warning("Taxi/Takeoff(%d) failed - couldn't find a valid waypoint to taxi\n", context.entityId);
                    return 2;
                }
                record.waypointId = nearest;
            }
            record.pathQuery = aiQueryInvoke::CompletePathSequence(
                record.waypointId, record.taxiOnly != 0 ? aiWaypointHint_TaxiEnd : aiWaypointHint_Takeoff);
            return 0;
        }
        // The sequence is read again on each update until all points are queued, since the record
        // keeps just the index. That is why pathQuery stays held until then.
        aiPathSequence path;
        if (!ReadAnswer(record.pathQuery, &path))
            return 0;
        // An empty sequence has no path to follow, and the upper limit bounds the index used on
        // path.paths below.
        if (path.count == 0 || path.count > c_maxWaypointsInSequence)
        {
            Release(record.pathQuery);
            crLog_Warning("Taxi/Takeoff(%d) failed - from initial waypoint of %d, couldn't find a valid path that "
                          "ended with %s\n",
                          context.entityId, record.waypointId, record.taxiOnly != 0 ? "TaxiEnd" : "Takeoff");
            return 2;
        }
        // The points: the start waypoint, then the far end of each movement path of the sequence.
        // Each path's ends are asked in turn (the nearest-waypoint handle is free by now);
        // waypointId follows the last point queued.
        const int32_t points = int32_t(path.count) + 1;
        // Queues as many points as it can in one update. It stops when all are queued, when the
        // queue is full, or when a movement path still has to be answered. Three paths give four
        // points, with pathIndex running from 0 to 3.
        for (;;)
        {
            if (record.pathIndex >= points)
            {
                Release(record.pathQuery);
                record.taxiQueued = 1;
                break;
            }
            // This test stands in for a null check: the action pushed below is used without one.
            if (queue.GetCount() >= aiActionQueue_Capacity)
                break;
            int32_t pointId = record.waypointId;
            if (record.pathIndex > 0)
            {
                // Point 0 is the start waypoint and needs no query. For a later point nearestQuery
                // holds the request for the path leading to it, one at a time, and pathIndex stays
                // put until the answer is read.
                if (record.nearestQuery == ivResult_None)
                {
                    record.nearestQuery = aiQueryInvoke::GetMovementPath(path.paths[record.pathIndex - 1]);
                    break;
                }
                aiMovementPath leg;
                if (!ReadAnswer(record.nearestQuery, &leg))
                    break;
                Release(record.nearestQuery);
                // The far end is relative to the last queued point, so a path stored against the
                // direction of travel works too: from waypoint 12, a path from 15 to 12 leads to
                // 15. waypointId must then move on, or the next path would be measured from the
                // wrong point.
                pointId = OtherEnd(leg, record.waypointId);
                record.waypointId = pointId;
            }
            // With taxiOnly the whole sequence keeps the Taxi kind and taxiSpeed. Otherwise the
            // last point, index points - 1, is the one that gets the TakeOff kind.
            int32_t kind = aiFollowPathKind_Taxi;
            float speed = record.taxiSpeed;
            if (record.taxiOnly == 0)
            {
                if (record.pathIndex == points - 1)
                    kind = aiFollowPathKind_TakeOff;
                else if (record.pathIndex == points - 2)
                    speed = record.takeoffRunSpeed;
                else
                    speed = record.climbOutSpeed;
            }
            aiAction* action = aiActionQueue_Push(queue);
            aiAction_FollowPath_Init(*action, kind, speed, pointId, false);
            ++record.pathIndex;
        }
    }
    // An empty queue alone proves nothing, as it can also run dry while a movement path is
    // awaited. taxiQueued tells the two cases apart.
    if (record.taxiQueued != 0 && queue.IsEmpty())
    {
        // Latches the result, so later updates answer 1 even when other actions have since filled
        // the queue.
        record.done = 1;
        return 1;
    }
    return 0;
}


// Needed when the goal is dropped half way: while a movement path is awaited, both handles are
// held at once.
void aiGoal_Takeoff_End(aiGoal_Takeoff& record)
{
    Release(record.nearestQuery);
    Release(record.pathQuery);
}

void aiTakeoffGate_Init(aiTakeoffGate& gate, const aiFlightPhysics& physics, const aiFlightPhysicsRow& properties)
{
    if ((physics.m_flightFlags & aiFlightFlag_OnGround) == 0)
    {
        // The Takeoff record is left unset in this case, so the other gate functions must test
        // takeoffDone before touching it.
        gate.takeoffDone = 1;
        return;
    }
    gate.takeoffDone = 0;
    aiGoal_Takeoff_Init(gate.takeoff, physics, aiWaypoint_None, false, k_gateTaxiSpeed,
                        aiGoal_ResolveSpeed(properties, k_gateClimbOutFraction, 0.0f), properties.MinAirSpeed);
}

// takeoffDone is not raised when Takeoff finishes; from then on takeoff.done keeps the result at
// 1.
int32_t aiTakeoffGate_Update(aiTakeoffGate& gate, aiGoalContext& context)
{
    if (gate.takeoffDone != 0)
        return 1;
    return aiGoal_Takeoff_Update(gate.takeoff, context);
}

void aiTakeoffGate_End(aiTakeoffGate& gate)
{
    // For an aircraft that started airborne the handles were never initialised by the gate, so
    // they must not be released.
    if (gate.takeoffDone == 0)
        aiGoal_Takeoff_End(gate.takeoff);
}

// ---------------------------------------------------------------------------
// FlyInFormation

void aiGoal_FlyInFormation_Init(aiGoal_FlyInFormation& record, int32_t entityId, int32_t leaderId, int32_t slotValue,
                                const maVector3D& offset)
{
    record.entityId = entityId;
    record.slotValue = slotValue;
    record.leaderId = leaderId;
    // Both offsets start equal, so aiGoal_FlyInFormation_LeavingOffset gives the plain formation
    // offset until a departure sets a new goal offset.
    record.offset[0] = record.movingOffset[0] = offset.x;
    record.offset[1] = record.movingOffset[1] = offset.y;
    record.offset[2] = record.movingOffset[2] = offset.z;
    record.joinTimer = 0.0f;
    record.stage = 0;
    // Stays in force until aiGoal_FlyInFormation_End makes the matching call with -1 and 1.0.
    aiEntityModifyInvoke::SetMinimumSpeedOverride(entityId, leaderId, 0.8f);
}

maVector3D aiGoal_FlyInFormation_LeavingOffset(const aiGoal_FlyInFormation& record)
{
    // Clamped because the timer normally steps a little past 30 s, where the cubic would start to
    // move back again.
    const float u = std::clamp(record.joinTimer / k_leaveTime, 0.0f, 1.0f);
    // The cubic has zero slope at both ends, so the aircraft eases out of its slot and into the
    // new one. At 15 s u is 0.5 and g is 0.5, half way; at 7.5 s u is 0.25 and g about 0.156, so
    // of a 50 m drop some 7.8 m is done.
    const float g = 3.0f * u * u - 2.0f * u * u * u;
    return maVector3D(record.offset[0] + (record.movingOffset[0] - record.offset[0]) * g,
                      record.offset[1] + (record.movingOffset[1] - record.offset[1]) * g,
                      record.offset[2] + (record.movingOffset[2] - record.offset[2]) * g);
}

// Keeps one pursuit of the leader in the queue and moves through the stages one way: in formation,
// leaving, holding the new offset. There is no way back to stage 0. The goal ends when the
// leader's health is gone.
int32_t aiGoal_FlyInFormation_Update(aiGoal_FlyInFormation& record, aiGoalContext& context)
{
    // Asked on each update, ahead of the lookup, because the pursuit needs the leader among the
    // known targets. While it is not there the goal waits and is not ended.
    aiQueryInvoke::SetKnowledgeTarget(record.entityId, record.leaderId);
    const aiKnowledgeTarget* leader = aiGoal_FindKnownTarget(*context.knowledge, record.leaderId);
    if (leader == nullptr)
        return 0;
    if (leader->targetHealth <= 0.0f)
        return 1;
    aiActionQueue& queue = *context.queue;
    // Everything below, stage changes included, runs just on updates that find the queue empty, so
    // pursuits do not pile up.
    if (!queue.IsEmpty())
        return 0;
    switch (record.stage)
    {
    case 0:
        PushPursuit(queue, *leader, ToVector(record.offset), 0.2f);
        // Tested after the push, so the pursuit queued in this update still uses the old offset
        // and the departure shows from the next one.
        if (record.slotValue == 4 && Hurt(context.physics->m_common))
        {
            // The new place is relative to the aircraft's own slot: an offset of (20, 0, -30)
            // becomes (20, -50, -230). offset itself is kept as the start of the blend.
            record.movingOffset[0] = record.offset[0];
            record.movingOffset[1] = record.offset[1] - k_leaveDrop;
            record.movingOffset[2] = record.offset[2] - k_leaveBack;
            record.joinTimer = 0.0f;
            record.stage = 1;
        }
        break;
    case 1:
        record.joinTimer += context.timeStep;
        PushPursuit(queue, *leader, aiGoal_FlyInFormation_LeavingOffset(record), 0.5f);
        if (record.joinTimer >= k_leaveTime)
            record.stage = 2;
        break;
    default:
        // Holds the final offset for as long as the leader lives. At the end of the blend g is 1,
        // so the change from stage 1 causes no jump.
        PushPursuit(queue, *leader, ToVector(record.movingOffset), 0.5f);
        break;
    }
    return 0;
}


void aiGoal_FlyInFormation_End(aiGoal_FlyInFormation& record)
{
    aiEntityModifyInvoke::SetMinimumSpeedOverride(record.entityId, -1, 1.0f);
}

// ---------------------------------------------------------------------------
// BreakFormation, FlyStraight

void aiGoal_BreakFormation_Init(aiGoal_BreakFormation& record, bool side)
{
    record = {};
    record.side = side ? 1 : 0;
}

int32_t aiGoal_BreakFormation_Update(aiGoal_BreakFormation& record, aiGoalContext& context)
{
    aiActionQueue& queue = *context.queue;
    if (record.started == 0)
    {
        record.started = 1;
        // Drops whatever was being flown so the turn starts at once, and makes room for the two
        // pushes below, whose results are used unchecked.
        aiActionQueue_Clear(queue);
        // The direction argument is the inverse of side: side 1 passes 0 and side 0 passes 1.
        aiAction_LevelTurn_Init(*aiActionQueue_Push(queue), record.side != 0 ? 0 : 1, k_breakBank, k_breakPull,
                                k_breakTime, k_breakSpeed);
        aiAction_LevelOut_Init(*aiActionQueue_Push(queue), 1.0f, k_breakSpeed);
        return 0;
    }
    // The turn and the level-out have both left the queue. The started flag keeps the queue from
    // being cleared and refilled on each update.
    return queue.IsEmpty() ? 1 : 0;
}


void aiGoal_FlyStraight_Init(aiGoal_FlyStraight& record, float speed)
{
    record = {};
    record.speed = speed;
}

// Never reports an end: it returns 0 each time and renews the level-out whenever the queue runs
// empty, until something else replaces the goal.
int32_t aiGoal_FlyStraight_Update(aiGoal_FlyStraight& record, aiGoalContext& context)
{
    record.time += context.timeStep;
    // The speed is resolved in place, so this must happen once; a second pass would take the
    // resolved speed for the raw setting. It waits for the first update because Init is not given
    // the aircraft's properties.
    if (record.resolved == 0)
    {
        record.resolved = 1;
        if (record.speed < 0.0f)
            record.speed = context.properties->MinAirSpeed * aiGoal_MinSpeedScale(context);
        else
            record.speed = aiGoal_ResolveSpeed(*context.properties, record.speed, 0.0f);
    }
    if (context.queue->IsEmpty())
        aiAction_LevelOut_Init(*aiActionQueue_Push(*context.queue), 1.0f, record.speed);
    return 0;
}


// ---------------------------------------------------------------------------
// FollowWaypoints

void aiGoal_FollowWaypoints_Init(aiGoal_FollowWaypoints& record, const aiFlightPhysics& physics,
                                 const aiFlightPhysicsRow& properties, int32_t firstWaypoint, int32_t lastWaypoint,
                                 float speed)
{
    record.entityId = int32_t(physics.m_common.m_entityId);
    record.currentWaypoint = aiWaypoint_None;
    record.nextWaypoint = firstWaypoint;
    record.lastWaypoint = lastWaypoint;
    record.stage = 0;
    record.speed = aiGoal_ResolveSpeed(properties, speed, k_followWaypointsFraction);
    // One handle carries two kinds of answer: a bare waypoint id from the nearest search, or a
    // position answer from the chain query. nextWaypoint being none is what tells
    // ReadChainWaypoint which one to expect.
    record.waypointQuery = firstWaypoint == aiWaypoint_None
                               ? aiQueryInvoke::FindNearestWaypoint(PositionOf(physics), 0)
                               : aiQueryInvoke::ChooseNextWaypoint(record.entityId, firstWaypoint, 0);
    aiEntityModifyInvoke::SetFlightFlags(record.entityId, aiFlightFlag_AssistedPhysics);
}

namespace
{
// Asks for the chain's next waypoint and the one after it (nothing to ask at the chain's end).
ivResult AskNext(const aiGoal_FollowWaypoints& record)
{
    return record.nextWaypoint == aiWaypoint_None
               ? ivResult_None
               : aiQueryInvoke::ChooseNextWaypoint(record.entityId, record.nextWaypoint, 0);
}

// The chain's next waypoint: its position and id in point, and the waypoint chosen after it.
// A chain started from no waypoint first reads the nearest one. False while the answer has not
// arrived; a chain that has run out answers waypoint id -1.
bool ReadChainWaypoint(aiGoal_FollowWaypoints& record, aiWaypointPositionAnswer* point, int32_t* successor)
{
    *successor = aiWaypoint_None;
    // None means either a chain that has not found its start or one that has run out;
    // currentWaypoint tells them apart, as it is none until the first Advance.
    if (record.nextWaypoint == aiWaypoint_None)
    {
        int32_t nearest = aiWaypoint_None;
        if (record.currentWaypoint == aiWaypoint_None && record.waypointQuery != ivResult_None)
        {
            if (!ReadAnswer(record.waypointQuery, &nearest))
                return false;
            Release(record.waypointQuery);
        }
        // Reached at the end of the chain and also when no start waypoint was found. Both return
        // true with id none, which callers take as the end.
        if (nearest == aiWaypoint_None)
        {
            *point = {};
            point->waypointId = aiWaypoint_None;
            return true;
        }
        // The search gave just an id. It becomes the chain's first waypoint, and its position and
        // successor are asked for and read in a later update.
        record.nextWaypoint = nearest;
        record.waypointQuery = aiQueryInvoke::ChooseNextWaypoint(record.entityId, nearest, 0);
        return false;
    }
    // Covers a query that could not be posted earlier, so the chain does not stall.
    if (record.waypointQuery == ivResult_None)
        record.waypointQuery = aiQueryInvoke::ChooseNextWaypoint(record.entityId, record.nextWaypoint, 0);
    aiWaypointPositionAnswer answer;
    if (!ReadAnswer(record.waypointQuery, &answer))
        return false;
    *successor = answer.waypointId;
    *point = answer;
    // The answer holds the position of the waypoint asked about but the id of the one after it.
    // With nextWaypoint 7 and an answered id of 8, point becomes 7 with its position and successor
    // becomes 8.
    point->waypointId = record.nextWaypoint;
    return true;
}

// Moves on from the answered waypoint: it becomes the current one, its successor the next one
// (none after the last waypoint).
void Advance(aiGoal_FollowWaypoints& record, const aiWaypointPositionAnswer& point, int32_t successor)
{
    record.currentWaypoint = point.waypointId;
    // With last waypoint 9, reaching 9 gives none even if the successor is 10. A last waypoint of
    // -1 matches no real waypoint, so the chain then runs until a waypoint has no successor.
    record.nextWaypoint = point.waypointId == record.lastWaypoint ? aiWaypoint_None : successor;
}
} // namespace

// Stage 0 waits for a waypoint and queues the flight to it, stage 1 flies it, stage 2 reports the
// end. Leaving the switch asks for the next waypoint and returns to stage 0. After the last visit
// the end takes two more updates: one finds no waypoint and sets stage 2, the next returns 1.
int32_t aiGoal_FollowWaypoints_Update(aiGoal_FollowWaypoints& record, aiGoalContext& context)
{
    aiActionQueue& queue = *context.queue;
    switch (record.stage)
    {
    case 0:
    {
        aiWaypointPositionAnswer answer;
        int32_t successor = aiWaypoint_None;
        if (!ReadChainWaypoint(record, &answer, &successor))
            return 0;
        if (answer.waypointId == aiWaypoint_None)
        {
            Release(record.waypointQuery);
            record.stage = 2;
            return 0;
        }
        aiAction* action = aiActionQueue_Push(queue);
        // The answer has not been released and the stage is unchanged, so the next update reads
        // the same waypoint again and retries the push.
        if (action == nullptr)
            return 0;
        aiAction_FlyToPosition_Init(*action, ToVector(answer.position), record.speed, true, true);
        aiEntityManagerInvoke::WaypointProgress(record.entityId, answer.waypointId);
        // Must come before the position query below, which asks about the currentWaypoint set
        // here.
        Advance(record, answer, successor);
        Release(record.waypointQuery);
        // From here until the visit the handle holds the position of the waypoint being flown to,
        // no longer a chain answer.
        record.waypointQuery = aiQueryInvoke::GetWaypointPosition(record.currentWaypoint);
        record.stage = 1;
        return 0;
    }
    case 1:
        if (queue.IsEmpty())
        {
            aiEntityManagerInvoke::VisitWaypoint(record.entityId, record.currentWaypoint);
            break; // on to the re-query
        }
        // The front action is read as a FlyToPosition, which is valid just while that type is in
        // front.
        if (aiAction* front = queue.GetFront(); front->m_update == aiActionType_FlyToPosition)
        {
            aiWaypointPositionAnswer answer;
            if (ReadAnswer(record.waypointQuery, &answer))
            {
                // Moves the target of the running action and then asks again, so a waypoint that
                // changes position is followed during the flight.
                front->As<aiAction_FlyToPosition>().target = ToVector(answer.position);
                Release(record.waypointQuery);
                record.waypointQuery = aiQueryInvoke::GetWaypointPosition(record.currentWaypoint);
            }
        }
        return 0;
    case 2:
        return 1;
    default:
        break;
    }
    // Stage 3: ask for the next waypoint.
    aiActionQueue_Clear(queue);
    // Drops the position query of stage 1; its answer would otherwise be read as a chain answer,
    // with the wrong meaning for its id.
    Release(record.waypointQuery);
    record.waypointQuery = AskNext(record);
    record.stage = 0;
    return 0;
}


void aiGoal_FollowWaypoints_End(aiGoal_FollowWaypoints& record)
{
    Release(record.waypointQuery);
    aiEntityModifyInvoke::ClearKnowledgeFlags(record.entityId, 0x40);
}

// ---------------------------------------------------------------------------
// Vehicle steps

void aiPathActionSetUp_Aircraft(aiAction& action, const aiWaypointPositionAnswer& point, float speed, bool)
{
    // Just the waypoint's id goes into the action; the answered position and the first flag are
    // not used here.
    aiAction_FollowPath_Init(action, aiFollowPathKind_Fly, speed, point.waypointId, false);
}

// Runs the same record and chain helpers as the aircraft goal, but the caller's set-up fills the
// action and the target is not updated while it runs. Stage 1 here means an action was queued for
// currentWaypoint.
int32_t aiFollowWaypoints_UpdateVehicle(aiGoal_FollowWaypoints& record, aiActionQueue& queue, aiPathActionSetUp setUp)
{
    if (!queue.IsEmpty())
        return 0;
    // Stage 1: the current waypoint's action has run.
    if (record.stage == 1)
    {
        aiEntityManagerInvoke::VisitWaypoint(record.entityId, record.currentWaypoint);
        // Cleared at once so the visit is reported a single time, even if the next answer takes
        // several updates.
        record.stage = 0;
    }
    aiWaypointPositionAnswer answer;
    int32_t successor = aiWaypoint_None;
    if (!ReadChainWaypoint(record, &answer, &successor))
        return 0;
    Release(record.waypointQuery);
    if (answer.waypointId == aiWaypoint_None)
    {
        record.stage = 2;
        return 1;
    }
    // The first flag relies on currentWaypoint still being none, so this has to run before
    // Advance. The queue was found empty above, which is why the push is used unchecked.
    setUp(*aiActionQueue_Push(queue), answer, record.speed, record.currentWaypoint == aiWaypoint_None);
    Advance(record, answer, successor);
    // Asked while the new action is still to run, so the answer may already be there when the
    // queue empties.
    record.waypointQuery = AskNext(record);
    record.stage = 1;
    return 0;
}

void aiFollowPath_Init(aiFollowPath& record, int32_t startWaypoint, float speed, const maVector3D& position)
{
    record.nearestQuery = startWaypoint == aiWaypoint_None ? aiQueryInvoke::FindNearestWaypoint(position, 0) : ivResult_None;
    record.pathQuery = ivResult_None;
    record.targetQuery = ivResult_None;
    record.pathIndex = -1;
    record.speed = speed;
    record.startWaypoint = startWaypoint;
}

namespace
{
// Point k of a path sequence: the start waypoint (k 0), then the far end of each movement path.
ivResult AskPathPoint(const aiFollowPath& record, const aiPathSequence& path, int32_t k)
{
    // The answer's type depends on k: a waypoint position for 0, a movement path otherwise.
    // ReadPathPoint must therefore be given the same k as the request.
    return k == 0 ? aiQueryInvoke::GetWaypointPosition(record.startWaypoint)
                  : aiQueryInvoke::GetMovementPath(path.paths[k - 1]);
}

// The point's answer as a position and waypoint id; startWaypoint is the point before it (k > 0).
bool ReadPathPoint(const aiFollowPath& record, int32_t k, aiWaypointPositionAnswer* point)
{
    if (k == 0)
    {
        if (!ReadAnswer(record.targetQuery, point))
            return false;
        point->waypointId = record.startWaypoint;
        return true;
    }
    aiMovementPath leg;
    if (!ReadAnswer(record.targetQuery, &leg))
        return false;
    point->waypointId = OtherEnd(leg, record.startWaypoint);
    // Takes the spline end that belongs to the chosen waypoint. For a path from 4 to 6 entered at
    // 6, the far waypoint is 4, so the position is the spline's start.
    const maVector3D& end = point->waypointId == int32_t(leg.EndWaypointID) ? leg.Spline.end : leg.Spline.start;
    point->position[0] = end.x;
    point->position[1] = end.y;
    point->position[2] = end.z;
    return true;
}
} // namespace

// Finds a start waypoint if needed, asks for the path, then handles each point in two steps: queue
// its action, then wait until it is reached. The current point is asked for again on each pass, so
// its position stays up to date.
int32_t aiFollowPath_Update(aiFollowPath& record, int32_t entityId, const maVector3D& position, aiActionQueue& queue,
                            aiPathActionSetUp setUp)
{
    if (record.pathQuery == ivResult_None)
    {
        if (record.startWaypoint == aiWaypoint_None)
        {
            if (record.nearestQuery == ivResult_None)
                record.nearestQuery = aiQueryInvoke::FindNearestWaypoint(position, 0);
            int32_t nearest = aiWaypoint_None;
            if (!ReadAnswer(record.nearestQuery, &nearest))
                return 0;
            Release(record.nearestQuery);
            if (nearest == aiWaypoint_None)
            {
                crLog_Warning("FollowPath(%d) failed - couldn't find a valid waypoint\n", entityId);
                return 2;
            }
            record.startWaypoint = nearest;
        }
        record.pathQuery = aiQueryInvoke::CompletePathSequence(record.startWaypoint, aiWaypointHint_PathEnd);
        return 0;
    }
    aiPathSequence path;
    if (!ReadAnswer(record.pathQuery, &path))
        return 0;
    if (path.count == 0 || path.count > c_maxWaypointsInSequence)
    {
        crLog_Warning("FollowPath(%d) failed - from initial waypoint of %d, couldn't find a valid movement path!\n",
                      entityId, record.startWaypoint);
        // The path handle is still held at this point, and aiFollowPath_End releases it.
        return 2;
    }
    // startWaypoint follows the points: the start, then each point once it has been passed.
    const int32_t points = int32_t(path.count) + 1;
    if (record.pathIndex < 0)
    {
        record.pathIndex = 0;
        Release(record.targetQuery);
        record.targetQuery = AskPathPoint(record, path, 0);
        return 0;
    }
    // Drops the low bit: pathIndex 4 and 5 both mean point 2, first waiting for its action and
    // then with the action queued.
    const int32_t index = record.pathIndex / 2;
    aiWaypointPositionAnswer point;
    if (!ReadPathPoint(record, index, &point))
        return 0;
    Release(record.targetQuery);
    if ((record.pathIndex & 1) == 0)
    {
        // The point's position is known: queue its action when there is room.
        if (aiAction* action = aiActionQueue_Push(queue))
        {
            setUp(*action, point, record.speed, index == 0);
            // The bit is set just when the push succeeded. Otherwise the same point is asked for
            // again below and its action retried on the next update.
            record.pathIndex |= 1;
        }
        record.targetQuery = AskPathPoint(record, path, index);
        return 0;
    }
    const float dx = point.position[0] - position.x;
    const float dy = point.position[1] - position.y;
    const float dz = point.position[2] - position.z;
    // An empty queue counts as arrival even if the vehicle stopped farther off. Squares are
    // compared to avoid a root: an offset of (3, 0, 3) gives 18 and is reached, while (3, 4, 0)
    // gives 25 and is not. Arriving by distance lets the next action be queued before the current
    // one ends.
    const bool reached = queue.IsEmpty() || dx * dx + dy * dy + dz * dz < k_pathReachedSquared;
    if (!reached)
    {
        record.targetQuery = AskPathPoint(record, path, index);
        return 0;
    }
    aiEntityManagerInvoke::VisitWaypoint(entityId, point.waypointId);
    if (index + 1 >= points)
    {
        aiEntityManagerInvoke::VisitWaypointEventOnly(entityId, point.waypointId);
        Release(record.pathQuery);
        return 1;
    }
    // Changed after the point is passed and before the next answer is read, because ReadPathPoint
    // finds the far end of the next path from it.
    record.startWaypoint = point.waypointId;
    // An even value again, so the new point starts without an action: from index 1 this gives 4,
    // point 2.
    record.pathIndex = 2 * (index + 1);
    record.targetQuery = AskPathPoint(record, path, index + 1);
    return 0;
}

// All three are released because the update can stop at any step, and while points are being
// followed the path and point queries are held together.
void aiFollowPath_End(aiFollowPath& record)
{
    Release(record.nearestQuery);
    Release(record.pathQuery);
    Release(record.targetQuery);
}

// ---------------------------------------------------------------------------
// Starters

void aiGoal_FlyInFormation_Start(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                 const aiFlightPhysicsRow&, uint8_t orderByte, int32_t leaderId, int32_t slotValue,
                                 const maVector3D& offset, bool noEvasion)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_FlyInFormation, orderByte);
    // Done after the common set-up, so that set-up cannot overwrite it.
    if (noEvasion)
        objective.evasionEnabled = 0;
    aiGoal_FlyInFormation_Init(objective.goal.formation, int32_t(physics.m_common.m_entityId), leaderId, slotValue,
                               offset);
}

void aiGoal_BreakFormation_Start(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                 const aiFlightPhysicsRow&, uint8_t orderByte, bool side)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_BreakFormation, orderByte);
    aiGoal_BreakFormation_Init(objective.goal.breakFormation, side);
}

void aiGoal_FlyStraight_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, const aiFlightPhysicsRow&,
                              uint8_t orderByte, float speed)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_FlyStraight, orderByte);
    // The speed is stored raw and resolved by the first update, so the properties are not needed
    // here.
    aiGoal_FlyStraight_Init(objective.goal.flyStraight, speed);
}

void aiGoal_FollowWaypoints_Start(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                  const aiFlightPhysicsRow& properties, uint8_t orderByte, int32_t firstWaypoint,
                                  int32_t lastWaypoint, float speed)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_FollowWaypoints, orderByte);
    aiGoal_FollowWaypoints_Init(objective.goal.followWaypoints, physics, properties, firstWaypoint, lastWaypoint,
                                speed);
}

void aiGoal_Takeoff_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, const aiFlightPhysicsRow&,
                          uint8_t orderByte, int32_t waypointId, bool taxiOnly, float taxiSpeed, float climbOutSpeed,
                          float takeoffRunSpeed)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_Takeoff, orderByte);
    // The gate of a parked aircraft holds a fresh nearest-waypoint query: the goal's own
    // waypoint and speeds replace it.
    aiTakeoffGate_End(objective.takeoffGate);
    aiGoal_Takeoff_Init(objective.takeoffGate.takeoff, physics, waypointId, taxiOnly, taxiSpeed, climbOutSpeed,
                        takeoffRunSpeed);
}
