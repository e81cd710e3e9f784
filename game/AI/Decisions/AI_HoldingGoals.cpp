/*
 * Fills and steps the records of the holding pattern and the forced manoeuvre, steps the stay-near
 * pre-step, and offers two steering helpers. A starter runs aiGoalObjective_Init first and then
 * fills its record in the objective's goal union. Each update then reads the knowledge and physics
 * records through the goal context and pushes actions into the shared queue, and a non-empty queue
 * usually means that earlier work is still being flown. Requests to other systems go out through
 * the invoke classes, and the sector answer comes back through a result handle that the holding
 * record keeps until its End. The steering helpers use none of this and work on the physics record
 * alone.
 */
#include "AI/Decisions/AI_HoldingGoals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/Decisions/AI_Action.h"
#include "AI/Combat/AI_AttackPatternParameters.h"
#include "AI/Flight/AI_Control.h"
#include "AI/World/AI_EntityUpdate.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Decisions/AI_GoalObjective.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Decisions/AI_Priorities.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
// Radius of the circle round the aircraft whose crossings with the holding circle are the
// candidate goal points.
constexpr float k_holdingReach = 150.0f;
// A new goal point this far from the last one replaces the queued actions.
constexpr float k_goalMoved = 30.0f;
// Height codes of a clock position: above or below the target by this much.
constexpr float k_clockHeightStep = 100.0f;
// Flight flag the holding pattern sets while it keeps station at a clock position.
constexpr uint16_t k_stationKeeping = 0x400;
// Seconds between the stay-near step's re-plans.
constexpr float k_stayNearReplan = 1.0f;
// controlFlags2 bits the stay-near set-up asserts (both sides).
constexpr uint32_t k_stayNearSides = 0x1 | 0x2;

// The fallback is a function-local static, so the returned reference stays valid when the context
// names no logic properties.
const aiLogicProperties& LogicOf(const aiGoalContext& context)
{
    static const aiLogicProperties defaults;
    return context.logic != nullptr ? *context.logic : defaults;
}

maVector3D HoldingGoalsForward(const maQuaternion& orientation)
{
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, orientation);
    return forward;
}

// Returns false, with nothing queued, when the queue hands out no action.
bool FlyTo(aiActionQueue& queue, const maVector3D& point, float speed)
{
    aiAction* action = aiActionQueue_Push(queue);
    if (action == nullptr)
        return false;
    aiAction_FlyToPosition_Init(*action, point, speed, true, false);
    return true;
}

// The goal point on the holding circle: the crossing with the circle of reach round the
// aircraft nearer its nose; false when the circles do not cross.
bool CirclePoint(const maVector3D& own, const maVector3D& forward, const maVector3D& centre, float radius,
                 maVector3D* out)
{
    // Only x and z count here; the height difference is ignored and the point leaves with y at 0,
    // so the caller must set the height.
    const float dx = own.x - centre.x;
    const float dz = own.z - centre.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // The circles cross only while the distance lies between |radius - 150| and radius + 150. For
    // radius 1400 that is 1250 to 1550, for radius 500 it is 350 to 650. The test for 0 also keeps
    // the divisions by d below defined.
    if (d <= 0.0f || d > radius + k_holdingReach || d < std::fabs(radius - k_holdingReach))
        return false;
    // Distance from the centre along the line to the chord, and the half chord.
    const float a = (radius * radius - k_holdingReach * k_holdingReach + d * d) / (2.0f * d);
    // With radius 1400 and d 1400, a is about 1392 and h about 150, so the candidates lie almost
    // square to the line to the centre. The max keeps rounding from passing a negative value to
    // the root when the circles just touch.
    const float h = std::sqrt(std::max(radius * radius - a * a, 0.0f));
    const float ux = dx / d;
    const float uz = dz / d;
    const float mx = centre.x + ux * a;
    const float mz = centre.z + uz * a;
    // Both crossings lie h to either side of the chord's middle, at right angles to the unit
    // vector from the centre to the aircraft.
    const maVector3D candidates[2] = {maVector3D(mx - uz * h, 0.0f, mz + ux * h),
                                      maVector3D(mx + uz * h, 0.0f, mz - ux * h)};
    const float heading = std::atan2(forward.x, forward.z);
    float best = 0.0f;
    for (int32_t i = 0; i < 2; ++i)
    {
        float bearing = std::atan2(candidates[i].x - own.x, candidates[i].z - own.z) - heading;
        // Wraps the difference into -pi to pi. A heading of 3.0 and a candidate at -3.0 differ by
        // -6.0, which becomes about 0.28, a slight turn and not nearly a full circle.
        bearing = std::remainder(bearing, 2.0f * maPi);
        if (i == 0 || std::fabs(bearing) < best)
        {
            best = std::fabs(bearing);
            *out = candidates[i];
        }
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// HoldingPatternAtDistance

void aiGoal_HoldingPatternAtDistance_InitOrder(aiGoal_HoldingPatternAtDistance& record, const aiFlightPhysics& physics,
                                               int32_t targetId, float radius, float speed)
{
    // Zeroing the record leaves clockMode at 0, which selects the circling branch of the update. A
    // request handle already in the record is overwritten and not released, so End has to come
    // before a second set-up.
    std::memset(&record, 0, sizeof(record));
    record.targetId = targetId;
    record.entityId = int32_t(physics.m_common.m_entityId);
    record.radius = radius;
    record.speed = speed;
    record.clockRequest = ivResult_None;
}

void aiGoal_HoldingPatternAtDistance_InitDefault(aiGoal_HoldingPatternAtDistance& record,
                                                 const aiFlightPhysics& physics, float radius, float speed)
{
    // The order set-up zeroes the whole record, so clockMode must be set after it. The target
    // stays -1 until the update finds a player aircraft in the entity's knowledge.
    aiGoal_HoldingPatternAtDistance_InitOrder(record, physics, -1, radius, speed);
    record.clockMode = 1;
    aiQueryInvoke::SetKnowledgeTargetToPlayer(record.entityId);
}

// Picks a goal point, by clock sector, circle crossing or nearest point at the radius, and flies
// to it when the queue is empty or the point has moved enough. Missing data is no failure: without
// a target or a sector answer the step returns 0 and tries again at the next update.
int32_t aiGoal_HoldingPatternAtDistance_Update(aiGoal_HoldingPatternAtDistance& record, aiGoalContext& context)
{
    const aiKnowledgeComplex& knowledge = *context.knowledge;
    const aiKnowledgeTarget* target = aiGoal_FindKnownTarget(knowledge, record.targetId);
    // Only clock mode looks for a replacement target. The hostile slot is tried before the
    // friendly one, and either counts only if it holds a player aircraft.
    if (record.clockMode != 0 && target == nullptr)
    {
        if (knowledge.hostileTarget.targetId != -1 && knowledge.hostileTarget.targetEntityType == aiEntityType_PlayerAircraft)
            target = &knowledge.hostileTarget;
        else if (knowledge.friendlyTarget.targetId != -1 &&
                 knowledge.friendlyTarget.targetEntityType == aiEntityType_PlayerAircraft)
            target = &knowledge.friendlyTarget;
        if (target != nullptr)
            record.targetId = target->targetId;
    }
    // Posted once: the kept handle stops later updates from claiming a further sector. It has to
    // wait for a target because the sector is allocated under the target's id.
    if (record.clockMode != 0 && target != nullptr && record.clockRequest == ivResult_None)
        record.clockRequest = aiQueryInvoke::AllocateApproachSector(record.targetId);
    if (target == nullptr)
        return 0;

    const aiFlightPhysicsRow& row = *context.properties;
    const float floor = knowledge.groundHeight + aiGoal_ConstantFloat(context, aiUpdateConstant_GroundClearance);
    // The resolved speed is written back, so later updates start from the resolved value and not
    // from the one the starter gave.
    record.speed = aiGoal_ResolveSpeed(*context.properties, record.speed, 0.5f);
    float speed = record.speed;
    aiQueryInvoke::SetKnowledgeTarget(record.entityId, record.targetId);

    const aiPhysicsState& own = context.physics->m_common.m_trajectory;
    const maVector3D forward = HoldingGoalsForward(own.m_orientation);
    const maVector3D targetPosition(target->sample[0], target->sample[1], target->sample[2]);
    maVector3D goal;
    if (record.clockMode != 0)
    {
        const uint8_t* data = record.clockRequest != ivResult_None ? ivResult_GetData(record.clockRequest) : nullptr;
        if (data == nullptr)
            return 0;
        // The answer is raw bytes, so it is copied into a typed local instead of being read
        // through a cast pointer.
        aiApproachSector clock;
        std::memcpy(&clock, data, sizeof(clock));
        maVector3D direction;
        aiClockFace_Direction(&direction, clock.sector);
        const maQuaternion orientation(target->sample[4], target->sample[5], target->sample[6], target->sample[7]);
        const maVector3D targetForward = HoldingGoalsForward(orientation);
        const float heading = std::atan2(targetForward.x, targetForward.z);
        const float c = std::cos(heading);
        const float s = std::sin(heading);
        // Turns the sector direction from the target's frame into the world by the target's
        // heading alone; its pitch and roll do not tilt the pattern. For a target facing +x
        // (heading 90 degrees, c 0, s 1), a direction of (0, 0, 1) lands at target x + radius,
        // straight ahead of it.
        goal = maVector3D(targetPosition.x + (direction.x * c + direction.z * s) * record.radius,
                          targetPosition.y + direction.y * record.radius,
                          targetPosition.z + (direction.z * c - direction.x * s) * record.radius);
        if (clock.band == 1)
            goal.y += k_clockHeightStep;
        else if (clock.band == 2)
            goal.y -= k_clockHeightStep;
    }
    else if (CirclePoint(own.m_position, forward, targetPosition, record.radius, &goal))
    {
        // The crossing has no height of its own: it takes the target's, raised to the ground
        // clearance floor if that is higher.
        goal.y = std::max(targetPosition.y, floor);
    }
    else
    {
        // The circles do not cross, so the aircraft is well outside or well inside the ring. The
        // goal is then the point at the radius on the line from the target through the aircraft,
        // height included. At radius 1400 and 3000 away on the level, it lies 1600 from the
        // aircraft.
        maVector3D away;
        maVector3D::Subtract(&away, own.m_position, targetPosition);
        maVector3D::SafeNormalised(&away, away, maVector3D(0.0f, 0.0f, 1.0f));
        goal = maVector3D(targetPosition.x + away.x * record.radius, targetPosition.y + away.y * record.radius,
                          targetPosition.z + away.z * record.radius);
        if (goal.y <= floor)
            goal.y = floor;
        maVector3D toGoal;
        maVector3D::Subtract(&toGoal, goal, own.m_position);
        // Full speed when the goal is ahead of the nose or abeam, minimum speed when it is behind.
        speed = maVector3D::Dot(forward, toGoal) >= 0.0f ? row.MaxAirSpeed * aiGoal_MaxSpeedScale(context)
                                                          : row.MinAirSpeed * aiGoal_MinSpeedScale(context);
    }

    aiActionQueue& queue = *context.queue;
    if (!queue.IsEmpty())
    {
        // lastGoal is the point last flown to and is not refreshed while the queue is kept, so
        // small shifts add up. A goal drifting 10 units per update replaces the actions at the
        // fourth, when the distance is 40.
        const maVector3D last(record.lastGoal[0], record.lastGoal[1], record.lastGoal[2]);
        if (maVector3D::Distance(last, goal) > k_goalMoved)
            aiActionQueue_Clear(queue);
        // Reached with actions left when the goal has hardly moved; they are flown out before a
        // new one is pushed.
        if (!queue.IsEmpty())
            return 0;
    }
    if (record.clockMode != 0)
    {
        maVector3D toGoal;
        maVector3D::Subtract(&toGoal, goal, own.m_position);
        maVector3D::SafeNormalised(&toGoal, toGoal, forward);
        const float lo = row.MinAirSpeed * aiGoal_MinSpeedScale(context);
        const float hi = row.MaxAirSpeed * aiGoal_MaxSpeedScale(context);
        // Replaces the resolved speed with a blend on how well the nose points at the goal. With
        // lo 60 and hi 120, a dot product of 0.5 gives 90, while a goal abeam or behind gives 60.
        speed = lo + (hi - lo) * std::clamp(maVector3D::Dot(forward, toGoal), 0.0f, 1.0f);
        aiEntityModifyInvoke::SetFlightFlags(record.entityId, k_stationKeeping);
    }
    else
    {
        aiEntityModifyInvoke::ClearFlightFlags(record.entityId, k_stationKeeping);
    }
    FlyTo(queue, goal, speed);
    // Stored together with the push, as the reference for the distance test of the next updates.
    record.lastGoal[0] = goal.x;
    record.lastGoal[1] = goal.y;
    record.lastGoal[2] = goal.z;
    return 0;
}


void aiGoal_HoldingPatternAtDistance_End(aiGoal_HoldingPatternAtDistance& record)
{
    // The sector and band to hand back are known only from the answer, so they must be read before
    // the handle is released.
    if (record.clockRequest != ivResult_None)
    {
        if (const uint8_t* data = ivResult_GetData(record.clockRequest))
        {
            aiApproachSector clock;
            std::memcpy(&clock, data, sizeof(clock));
            aiQueryInvoke::ReleaseApproachSector(record.targetId, clock.sector, clock.band);
        }
        ivResult_Release(&record.clockRequest);
    }
    aiEntityModifyInvoke::ClearFlightFlags(record.entityId, k_stationKeeping);
}

// ---------------------------------------------------------------------------
// ForceManoeuvre

void aiGoal_ForceManoeuvre_Init(aiGoal_ForceManoeuvre& record, int32_t manoeuvreType, int32_t direction, float speed)
{
    // Clears started, which the update uses to queue the manoeuvre only once.
    record = {};
    record.manoeuvreType = manoeuvreType;
    record.direction = direction;
    record.speed = speed;
}

// The first update queues the whole sequence: level out, manoeuvre, level out. Later ones only
// watch the queue and give 1 once it has run empty.
int32_t aiGoal_ForceManoeuvre_Update(aiGoal_ForceManoeuvre& record, aiGoalContext& context)
{
    const float s = record.speed < 0.0f ? LogicOf(context).CombatSpeed : aiGoal_ResolveSpeed(*context.properties, record.speed, 0.0f);
    aiActionQueue& queue = *context.queue;
    if (record.started != 0)
        return queue.IsEmpty() ? 1 : 0;
    // Set before the type check, so an invalid type logs its warning once, queues nothing, and the
    // goal finishes at the next update that finds the queue empty.
    record.started = 1;
    if (record.manoeuvreType < aiForcedManoeuvre_None || record.manoeuvreType > aiForcedManoeuvre_Immelmann)
    {
        crLog_Warning("Invalid MissionActionType %d!\n", record.manoeuvreType);
        return 0;
    }
    aiAction_LevelOut_Init(*aiActionQueue_Push(queue), 1.0f, s);
    // Type None flies the single level-out and nothing more.
    if (record.manoeuvreType == aiForcedManoeuvre_None)
        return 0;
    const float r = utlRandom_FloatRange(utlRandom_GetCurrent(), 0.25f, 1.0f);
    // The level turn receives the number as it is, while the dives, the roll and the Immelmann
    // only see zero or non-zero. A direction of -1 therefore equals 1 for a roll but not for a
    // turn. Climb and loop do not use it.
    const int32_t direction = record.direction;
    aiAction& action = *aiActionQueue_Push(queue);
    switch (record.manoeuvreType)
    {
    case aiForcedManoeuvre_Turn:
        aiAction_LevelTurn_Init(action, direction, 0.5f * maPi, 1.0f, r, s);
        break;
    case aiForcedManoeuvre_SidewaysDive:
        aiAction_SidewaysDive_Init(action, -0.5f * maPi, s, 1.0f, 1.0f, direction != 0, r, 0.25f);
        break;
    case aiForcedManoeuvre_UpsideDownDive:
        aiAction_UpsideDownDive_Init(action, 1.0f, s, 1.0f, direction != 0, r, 0.25f);
        break;
    case aiForcedManoeuvre_Climb:
        aiAction_Climb_Init(action, 0.5f * maPi, r, 0.25f, s);
        break;
    case aiForcedManoeuvre_Roll:
        aiAction_Roll_Init(action, 1.0f, 1.0f, direction != 0, s, 0.0f);
        break;
    case aiForcedManoeuvre_Loop:
        aiAction_Loop_Init(action, s, 1.0f, 0.25f);
        break;
    // Only the Immelmann can arrive here: the range check and the return for None have dealt with
    // the other values. A new type needs both its own case and a wider range check.
    default:
        aiAction_Immelman_Init(action, 1.0f, 1.0f, s, direction != 0, 0.25f);
        break;
    }
    aiAction_LevelOut_Init(*aiActionQueue_Push(queue), 1.0f, s);
    return 0;
}


// ---------------------------------------------------------------------------
// StayNearPriorities

void aiGoal_StayNearPriorities_Init(aiGoal_StayNearPriorities& record, aiGoalContext& context)
{
    record = {};
    record.speedRatio = LogicOf(context).StayNearPrioritiesSpeedRatio;
    // Remembers whether the flag was already set before this step may set it, so that the update
    // does not clear a flag that belongs to someone else.
    record.savedFlag128 = (context.physics->m_flightFlags & aiFlightFlag_AssistedSpeedOnly) != 0 ? 1 : 0;
    if (record.speedRatio > 1.0f)
        aiEntityModifyInvoke::SetFlightFlags(context.entityId, aiFlightFlag_AssistedSpeedOnly);
    // Drops what the goal had queued, so the first update finds an empty queue and can push the
    // flight to the zone at once.
    aiActionQueue_Clear(*context.queue);
    context.controls->controlFlags2 |= k_stayNearSides;
}


int32_t aiGoal_StayNearPriorities_Update(aiGoal_StayNearPriorities& record, aiGoalContext& context)
{
    aiActionQueue& queue = *context.queue;
    record.timer += context.timeStep;
    // Emptying the queue once a second makes the code below push a new flight to the current
    // centre, instead of following an old one to its end.
    if (record.timer >= k_stayNearReplan)
    {
        aiActionQueue_Clear(queue);
        record.timer = 0.0f;
    }
    maVector3D centre;
    // Result 2 ends the pre-step. The queue is emptied so that the goal does not inherit the
    // flight to the zone, and the flag is cleared only if it was clear at set-up.
    if (aiPriority_StayNearTest(context.physics->m_common, *context.knowledge, &centre) == 2)
    {
        aiActionQueue_Clear(queue);
        if (record.savedFlag128 == 0)
            aiEntityModifyInvoke::ClearFlightFlags(context.entityId, aiFlightFlag_AssistedSpeedOnly);
        return 1;
    }
    if (queue.IsEmpty())
    {
        const aiFlightPhysicsRow& row = *context.properties;
        // Below 1 the ratio places the speed between minimum and maximum; from 1 up it scales the
        // maximum. With 50 and 150, a ratio of 0.5 gives 100, 1.0 gives 150 and 1.2 gives 180, so
        // the two forms meet without a jump at 1.
        const float speed = record.speedRatio < 1.0f
                                ? row.MinAirSpeed + (row.MaxAirSpeed - row.MinAirSpeed) * record.speedRatio
                                : row.MaxAirSpeed * record.speedRatio;
        FlyTo(queue, centre, speed);
    }
    return 0;
}


// ---------------------------------------------------------------------------
// Starters

void aiGoal_HoldingPattern_StartOrder(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                      const aiFlightPhysicsRow&, uint8_t orderByte, int32_t targetId, float radius,
                                      float speed)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_HoldingPatternAtDistance, orderByte);
    aiGoal_HoldingPatternAtDistance_InitOrder(objective.goal.holding, physics, targetId, radius, speed);
}

void aiGoal_HoldingPattern_StartDefault(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                        const aiFlightPhysicsRow&, uint8_t orderByte, float radius, float speed)
{
    // The common set-up names the goal id, which tells the dispatch which union member is live;
    // the record is filled after it.
    aiGoalObjective_Init(objective, physics, aiGoalId_HoldingPatternAtDistance, orderByte);
    aiGoal_HoldingPatternAtDistance_InitDefault(objective.goal.holding, physics, radius, speed);
}

void aiGoal_ForceManoeuvre_Start(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                 const aiFlightPhysicsRow&, uint8_t orderByte, int32_t manoeuvreType, int32_t direction,
                                 float speed)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_ForceManoeuvre, orderByte);
    // Must follow the common set-up, which enables evasion by unit type and would undo this.
    objective.evasionEnabled = 0;
    aiGoal_ForceManoeuvre_Init(objective.goal.forceManoeuvre, manoeuvreType, direction, speed);
}

// ---------------------------------------------------------------------------
// Steering

void aiSteer_TowardsPoint(aiSteerState& state, const aiFlightPhysics& physics, const maVector3D& point, float timeStep)
{
    const aiPhysicsState& own = physics.m_common.m_trajectory;
    maVector3D offset;
    maVector3D::Subtract(&offset, point, own.m_position);
    // Into the aircraft's own frame: the conjugate rotation.
    const maQuaternion inverse(own.m_orientation.w, -own.m_orientation.x, -own.m_orientation.y, -own.m_orientation.z);
    maVector3D local;
    maQuaternion_RotateVector(&local, inverse, offset);
    maVector3D::SafeNormalised(&local, local, maVector3D(0.0f, 0.0f, 1.0f));
    const float yawError = std::atan2(local.x, local.z);
    // Equals the arcsine of local.y: 0.5 gives about 0.52 rad, a point 30 degrees above the nose
    // plane. The clamp keeps rounding from pushing acos out of its domain.
    const float pitchError = 0.5f * maPi - std::acos(std::clamp(local.y, -1.0f, 1.0f));
    // The level frame: the nose flattened, world up.
    const maVector3D forward = HoldingGoalsForward(own.m_orientation);
    maVector3D flat;
    maVector3D::HorizontalDirection(&flat, forward, maVector3D(0.0f, 0.0f, 1.0f));
    // The offset split into a part across the flattened heading and a part along it, so the
    // bearing does not depend on the aircraft's pitch or roll.
    const float levelX = offset.x * flat.z - offset.z * flat.x;
    const float levelZ = offset.x * flat.x + offset.z * flat.z;
    const float bearing = std::clamp(std::atan2(levelX, levelZ), -0.5f * maPi, 0.5f * maPi);
    // The bearing doubles as the wanted bank angle, held to 90 degrees either way. A bearing of
    // 0.8 with a roll angle of 0.2 leaves an error of 0.6, which at a time step of 0.02 lowers
    // state.roll by 0.012.
    const float rollError = std::clamp(bearing - aiControl_RollAngle(own.m_orientation), -1.0f, 1.0f);
    // Roll is subtracted while pitch and yaw are added. The values accumulate from call to call
    // and are neither reset nor limited here, so that is up to the owner of the state.
    state.roll -= rollError * timeStep;
    state.pitch += pitchError * timeStep;
    state.yaw += yawError * timeStep;
}

void aiSteer_PointAhead(const aiFlightPhysics& physics, maVector3D* out)
{
    const aiPhysicsState& own = physics.m_common.m_trajectory;
    // Flattening the nose direction first makes the horizontal distance equal to the speed, one
    // second of flight, however steeply the aircraft climbs. At speed 100 the point is 100 ahead
    // and 5000 up.
    maVector3D flat;
    maVector3D::HorizontalDirection(&flat, HoldingGoalsForward(own.m_orientation), maVector3D(0.0f, 0.0f, 1.0f));
    *out = maVector3D(own.m_position.x + flat.x * own.m_speed, own.m_position.y + 5000.0f,
                      own.m_position.z + flat.z * own.m_speed);
}
