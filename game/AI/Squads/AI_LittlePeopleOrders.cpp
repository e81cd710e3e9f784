/*
 * Runs the orders of an infantry group and moves the group's reference frame. The logic step reads
 * the messages, restarts a follower when an order arrives, steps the follower of the current state
 * and then updates the front action. The physics step reads the same state and queue: for
 * waypoints it moves the frame along a two-segment Bezier curve, while a path ride is placed by
 * the logic step. Both share the queue in the logic record and do nothing until the group's Logic
 * flag is set. Registration binds them to callback table entries by their streams.
 */
#include "AI/Squads/AI_LittlePeopleOrders.h"

#include <cmath>
#include <cstring>

#include "AI/Decisions/AI_Action.h"
#include "AI/World/AI_CallbackBinding.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "AI/Squads/AI_LittlePeopleMovement.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Maths/MA_Curve.h"

namespace
{
// Below this squared tangent length the curve has no direction there.
constexpr float k_tangentEpsilonSq = 1.1920929e-7f;
// Straight-line distance moves stop within this of the wanted distance.
constexpr float k_distanceTolerance = 0.005f;
// Caps the correction loop in aiLittlePeopleCurve_MoveByDistance, so a curve on which the error
// never falls below the tolerance still ends the call.
constexpr int32_t k_distanceIterations = 24;

// Both group steps take their time from here, so path rides and curve motion run on the same local
// clock.
float LocalTimeStep(const aiPhysics& common)
{
    return coTimeManager_GetLocalTimeStepAt(int32_t(common.m_entityId), common.m_trajectory.m_position, 0);
}

// The result can be null, and callers test it before they use the group.
aiLittlePeopleGroupEntity* LittlePeopleOrdersGroupOf(uint32_t entityId)
{
    return aiLittlePeopleGroup_FromEntityId(int32_t(entityId));
}

void AnimateAll(uint32_t entityId, int32_t state)
{
    if (aiLittlePeopleGroupEntity* group = LittlePeopleOrdersGroupOf(entityId))
        group->SetAnimationAll(state);
}

maVector3D CurvePoint(const maVector3D* p, float t)
{
    maVector3D r;
    maCubicBezier_Evaluate(&r, p[0], p[1], p[2], p[3], t);
    return r;
}

// The speed of the group's move animation, scaled by its render type.
float MoveSpeed(const aiLittlePeopleGroupPhysics& physics, aiLittlePeopleGroupEntity* group)
{
    // Without a group or its person store the animation speed is used unscaled.
    float scale = 1.0f;
    if (group != nullptr && group->GetPersonStore() != nullptr)
        scale = group->GetPersonStore()->speedScale;
    return gfxSwarmActorInfantry_GetBehaviourSpeed(physics.m_moveAnimation, true, scale);
}

// The scalar part comes first and the angle is halved, as for a unit quaternion about +Y. A
// heading of pi/2 gives about (0.707, 0, 0.707, 0), which turns +Z onto +X.
maQuaternion HeadingQuaternion(float angle)
{
    return maQuaternion(std::cos(angle * 0.5f), 0.0f, std::sin(angle * 0.5f), 0.0f);
}

} // namespace

// Returns a reference into the logic record, so both steps see the same queue and the result must
// not outlive the record.
aiActionQueue& aiLittlePeopleGroup_GetQueue(aiLogicLittlePeopleGroup& logic)
{
    static_assert(sizeof(aiLogicComplex) <= sizeof(logic.m_complex));
    return logic.m_complex.actionQueue;
}

// ---------------------------------------------------------------------------
// Curves

float aiLittlePeopleCurve_Heading(const maVector3D& tangent)
{
    // Height is ignored and +Z is zero: a tangent of (0, 0, 1) gives 0 and (1, 0, 0) gives pi/2.
    // The argument order matches HeadingQuaternion, which turns +Z to this heading.
    return std::atan2(tangent.x, tangent.z);
}

// Converts a distance into a change of the parameter using the tangent length at the current
// point, so the step is approximate where the curve bends or its speed changes. A caller that
// needs an exact straight-line distance uses aiLittlePeopleCurve_MoveByDistance.
void aiLittlePeopleCurve_Advance(const maVector3D (*segments)[4], int32_t segmentCount,
                                 aiLittlePeopleCurveFollower& follower, float distance)
{
    if (segmentCount <= 0)
        return;
    // Each pass moves within one segment; the rest carries into the neighbour.
    for (int32_t pass = 0; pass <= segmentCount && distance != 0.0f; ++pass)
    {
        const maVector3D* p = segments[follower.segment];
        maVector3D tangent;
        maCubicBezier_EvaluateTangent(&tangent, p[0], p[1], p[2], p[3], follower.t);
        float length = maVector3D::Length(tangent);
        if (length * length < k_tangentEpsilonSq)
            length = maVector3D::Distance(p[0], p[3]); // a zero tangent steps by the chord
        const float t = length > 0.0f ? follower.t + distance / length : (distance > 0.0f ? 1.0f : 0.0f);
        // The overshoot is turned back into a distance with this segment's own length before the
        // next one is entered. From t = 0.9 with length 10, a distance of 3 gives t = 1.2, so 2
        // carries over and the next pass starts at t = 0.
        if (t > 1.0f && follower.segment + 1 < segmentCount)
        {
            distance = (t - 1.0f) * length;
            ++follower.segment;
            follower.t = 0.0f;
        }
        else if (t < 0.0f && follower.segment > 0)
        {
            distance = t * length;
            --follower.segment;
            follower.t = 1.0f;
        }
        else
        {
            // Reached inside a segment or at either end of the curve. At an end the clamp drops
            // the distance that is left.
            follower.t = std::fmin(std::fmax(t, 0.0f), 1.0f);
            return;
        }
    }
}

// Advances once by the full distance, then corrects by the remaining error measured in a straight
// line from the starting point. With 2 wanted and 1.8 covered it moves on by 0.2; with 2.1 covered
// it moves back by 0.1.
void aiLittlePeopleCurve_MoveByDistance(const maVector3D (*segments)[4], int32_t segmentCount,
                                        aiLittlePeopleCurveFollower& follower, float distance)
{
    if (segmentCount <= 0 || distance == 0.0f)
        return;
    // The starting point must be taken before the first advance, because every later measurement
    // is made from it.
    const maVector3D start = CurvePoint(segments[follower.segment], follower.t);
    const float wanted = std::fabs(distance);
    const float sign = distance > 0.0f ? 1.0f : -1.0f;
    aiLittlePeopleCurve_Advance(segments, segmentCount, follower, distance);
    for (int32_t i = 0; i < k_distanceIterations; ++i)
    {
        const float covered = maVector3D::Distance(start, CurvePoint(segments[follower.segment], follower.t));
        const float error = wanted - covered;
        if (std::fabs(error) < k_distanceTolerance)
            return;
        const aiLittlePeopleCurveFollower before = follower;
        // The sign turns the error into a step in the direction of travel. For a backward move
        // that is still too short, the error is positive and the step negative.
        aiLittlePeopleCurve_Advance(segments, segmentCount, follower, sign * error);
        if (before.t == follower.t && before.segment == follower.segment)
            return; // at an end of the curve
    }
}

// ---------------------------------------------------------------------------
// Actions

void aiAction_LittlePeopleMoveToPosition_Init(aiAction* action, const maVector3D& position,
                                              aiLittlePeopleGroupPhysics* physics)
{
    if (action == nullptr || physics == nullptr)
        return;
    aiLittlePeopleGroupEntity* group = LittlePeopleOrdersGroupOf(physics->m_common.m_entityId);
    action->m_update = aiActionType_LittlePeopleMoveToPosition;
    aiAction_LittlePeopleMoveToPosition& move = action->As<aiAction_LittlePeopleMoveToPosition>();
    move.target = position;
    // Stored squared to save a square root in each arrival test. A group radius of 2 gives 8, so
    // the group arrives within about 2.83 of the target.
    move.arrivalRadiusSq = 2.0f * physics->m_radius * physics->m_radius;
    move.speed = MoveSpeed(*physics, group);
    if (group != nullptr)
        group->SetAnimationAll(physics->m_moveAnimation);
}

void aiAction_LittlePeopleMoveAlongPath_Init(aiAction* action, int32_t segmentId, aiLittlePeopleGroupPhysics* physics)
{
    if (action == nullptr || physics == nullptr)
        return;
    aiLittlePeopleGroupEntity* group = LittlePeopleOrdersGroupOf(physics->m_common.m_entityId);
    action->m_update = aiActionType_LittlePeopleMoveAlongPath;
    // The segment handle is released when the ride is cut short, as for the vehicle ride.
    action->m_destruct = aiActionCleanUp_SegmentQuery;
    aiAction_LittlePeopleMoveAlongPath& ride = action->As<aiAction_LittlePeopleMoveAlongPath>();
    ride.speed = MoveSpeed(*physics, group);
    ride.segmentId = segmentId;
    // An empty result makes the first update ask for the segment, and t = 0 starts the ride at its
    // first control point.
    ride.segmentResult = ivResult_None;
    ride.t = 0.0f;
    if (group != nullptr)
        group->SetAnimationAll(physics->m_moveAnimation);
}

// Full 3D distance is compared, so a difference in height counts too. A group exactly on the
// radius has not arrived yet.
int32_t aiAction_LittlePeopleMoveToPosition_Update(aiAction& action, const aiPhysics& physics)
{
    const aiAction_LittlePeopleMoveToPosition& move = action.As<aiAction_LittlePeopleMoveToPosition>();
    maVector3D d;
    maVector3D::Subtract(&d, move.target, physics.m_trajectory.m_position);
    return maVector3D::LengthSquared(d) < move.arrivalRadiusSq ? 1 : 0;
}

// Works over several updates: one asks for the segment, later ones wait for the answer, and then
// each places the group and advances t until the end is reached. The result handle is kept in the
// action between calls.
int32_t aiAction_LittlePeopleMoveAlongPath_Update(aiAction& action, aiPhysics& physics, float timeStep)
{
    aiAction_LittlePeopleMoveAlongPath& ride = action.As<aiAction_LittlePeopleMoveAlongPath>();
    // Asking uses up this update, so the group stays where it is. A negative id is not asked for
    // and goes straight on to the read below.
    if (ride.segmentResult == ivResult_None && ride.segmentId >= 0)
    {
        ride.segmentResult = aiPathSegment_Ask(ride.segmentId);
        return 0;
    }
    // The parameter was clamped to 1 by an earlier update. The handle is given back here because
    // no further read is needed.
    if (ride.t >= 1.0f)
    {
        ivResult_Release(&ride.segmentResult);
        return 1;
    }
    float controlPoints[12];
    bool known = false;
    if (!aiPathSegment_Read(ride.segmentResult, ride.segmentId, controlPoints, &known))
        return 0; // the answer has not arrived: wait where we are
    if (!known)
    {
        // An unknown segment (or the query service's "none"): nothing to ride.
        ivResult_Release(&ride.segmentResult);
        return 1;
    }
    // The twelve floats are four control points in order, each as x, y, z. They are read again on
    // each update, so the action stores only the handle and t.
    const maVector3D segment[1][4] = {{maVector3D(controlPoints[0], controlPoints[1], controlPoints[2]),
                                       maVector3D(controlPoints[3], controlPoints[4], controlPoints[5]),
                                       maVector3D(controlPoints[6], controlPoints[7], controlPoints[8]),
                                       maVector3D(controlPoints[9], controlPoints[10], controlPoints[11])}};
    // The group is placed with the parameter from before this step, so the first placement is at
    // the very start of the segment.
    physics.m_trajectory.m_position = CurvePoint(segment[0], ride.t);
    maVector3D tangent;
    maCubicBezier_EvaluateTangent(&tangent, segment[0][0], segment[0][1], segment[0][2], segment[0][3], ride.t);
    // A vanishing tangent has no heading, and atan2 of two zeros would snap the group round to +Z.
    // The previous orientation is kept instead.
    if (maVector3D::LengthSquared(tangent) >= k_tangentEpsilonSq)
        physics.m_trajectory.m_orientation = HeadingQuaternion(aiLittlePeopleCurve_Heading(tangent));
    aiLittlePeopleCurveFollower follower = {ride.t, 0};
    // With a single segment there is no neighbour to carry into, so t stops at 1. A speed of 3, a
    // step of 0.1 and a tangent length of 30 raise t by 0.01.
    aiLittlePeopleCurve_Advance(segment, 1, follower, ride.speed * timeStep);
    ride.t = follower.t;
    return 0;
}

// ---------------------------------------------------------------------------
// Group steps

void aiLittlePeopleGroup_MoveOnCurve(aiLittlePeopleGroupPhysics& physics, aiLogicLittlePeopleGroup& logic,
                                     float timeStep)
{
    aiActionQueue& queue = aiLittlePeopleGroup_GetQueue(logic);
    aiAction* front = queue.GetFront();
    if (front == nullptr)
        return;
    // Another kind of action is at the front, so the curve must not move the frame. Clearing the
    // mode stops the follower.
    if (front->m_update != aiActionType_LittlePeopleMoveToPosition)
    {
        physics.m_moveMode = aiLittlePeopleMoveMode_None;
        return;
    }
    const aiAction_LittlePeopleMoveToPosition& move = front->As<aiAction_LittlePeopleMoveToPosition>();
    physics.m_common.m_trajectory.m_speed = move.speed;
    const float step = move.speed * timeStep;
    maVector3D (*curve)[4] = physics.m_curve;
    const maVector3D& end = curve[1][3];
    // The target is copied into the last control point when planning, so an exact comparison is
    // enough and an unchanged target keeps its curve.
    if (move.target.x != end.x || move.target.y != end.y || move.target.z != end.z)
    {
        // Re-plan from the current pose: a straight run-up on the heading, then a bend to the target.
        const maVector3D pos = physics.m_common.m_trajectory.m_position;
        maVector3D f;
        maQuaternion_GetZAxis(&f, physics.m_common.m_trajectory.m_orientation);
        const float r = physics.m_radius;
        auto along = [&](float k) { return maVector3D(pos.x + k * f.x, pos.y + k * f.y, pos.z + k * f.z); };
        const maVector3D T = move.target;
        // The points at -r, r and 3r lie on one line with equal spacing, so the two segments meet
        // at r with the same tangent and the frame does not jerk there. With r = 2 at the origin
        // facing +Z, the first segment has z = -6, -2, -2, 2.
        const maVector3D ahead3 = along(3.0f * r);
        curve[0][0] = along(-3.0f * r);
        curve[0][1] = along(-r);
        curve[0][2] = along(-r);
        curve[0][3] = along(r);
        curve[1][0] = along(r);
        curve[1][1] = ahead3;
        // Lies 70 percent of the way from the target back to the point 3r ahead, which makes the
        // bend settle towards the target. With that point at z = 6 and the target at z = 20, this
        // gives z = 10.2.
        curve[1][2] = maVector3D(T.x + 0.7f * (ahead3.x - T.x), T.y + 0.7f * (ahead3.y - T.y), T.z + 0.7f * (ahead3.z - T.z));
        curve[1][3] = T;
        physics.m_moveMode = aiLittlePeopleMoveMode_Curve;
        // Starts at the join, which is r ahead of the group, and backs up by r. The follower then
        // stands at the group's present position, to within the tolerance, so re-planning does not
        // make the frame jump.
        aiLittlePeopleCurveFollower follower = {0.0f, 1};
        aiLittlePeopleCurve_MoveByDistance(curve, aiLittlePeopleCurve_Segments, follower, -r);
        physics.m_followerParameter = follower.t;
        physics.m_followerSegment = follower.segment;
    }
    if (physics.m_moveMode != aiLittlePeopleMoveMode_Curve)
        return;
    aiLittlePeopleCurveFollower follower = {physics.m_followerParameter, physics.m_followerSegment};
    aiLittlePeopleCurve_Advance(curve, aiLittlePeopleCurve_Segments, follower, step);
    physics.m_followerParameter = follower.t;
    physics.m_followerSegment = follower.segment;
    const maVector3D* p = curve[follower.segment];
    physics.m_common.m_trajectory.m_position = CurvePoint(p, follower.t);
    maVector3D tangent;
    maCubicBezier_EvaluateTangent(&tangent, p[0], p[1], p[2], p[3], follower.t);
    if (maVector3D::LengthSquared(tangent) >= k_tangentEpsilonSq)
        physics.m_common.m_trajectory.m_orientation = HeadingQuaternion(aiLittlePeopleCurve_Heading(tangent));
}

// Bit 0 of the physics flags stops the whole step, before even the group flags are touched.
void aiLittlePeopleGroup_PhysicsStep(aiLittlePeopleGroupPhysics* physics, aiLogicLittlePeopleGroup* logic)
{
    if (physics == nullptr || logic == nullptr || (physics->m_common.m_physicsFlags & 1u) != 0)
        return;
    // Cleared on each step so that they hold only while the state still asks for them below.
    physics->m_groupFlags &= ~(aiLittlePeopleGroupFlag_Individual | aiLittlePeopleGroupFlag_MainPass);
    if ((physics->m_groupFlags & aiLittlePeopleGroupFlag_Logic) == 0)
        return;
    const int32_t state = logic->m_state;
    if (state == aiLittlePeopleState_FollowWaypoints)
        aiLittlePeopleGroup_MoveOnCurve(*physics, *logic, LocalTimeStep(physics->m_common));
    else if (state >= aiLittlePeopleState_Jumping && state <= aiLittlePeopleState_Expiring)
        physics->m_groupFlags |= aiLittlePeopleGroupFlag_Individual | aiLittlePeopleGroupFlag_MainPass;
}

void aiLittlePeopleGroup_LogicStep(aiLogicLittlePeopleGroup* logic, aiKnowledgeComplex* knowledge,
                                   aiLittlePeopleGroupPhysics* physics)
{
    if (logic == nullptr || knowledge == nullptr || physics == nullptr ||
        (physics->m_groupFlags & aiLittlePeopleGroupFlag_Logic) == 0)
        return;
    const uint32_t entityId = physics->m_common.m_entityId;
    const float dt = LocalTimeStep(physics->m_common);
    aiActionQueue& queue = aiLittlePeopleGroup_GetQueue(*logic);

    // The slots are handled in order and each order clears the queue, so with several orders in
    // one step the last one decides the state.
    for (const aiEntityMessage& message : knowledge->messages.slots)
    {
        switch (message.type)
        {
        case aiLittlePeopleMessage_FollowWaypoints:
        {
            // Actions of the previous order would otherwise stay ahead of those the new follower
            // adds. The message supplies the start waypoint in senderId and the speed in value0.
            aiActionQueue_Clear(queue);
            aiLittlePeopleFollowers_StartWaypoints(*logic, *physics, message.senderId, message.value0);
            logic->m_state = aiLittlePeopleState_FollowWaypoints;
            break;
        }
        case aiLittlePeopleMessage_FollowPath:
            aiActionQueue_Clear(queue);
            aiLittlePeopleFollowers_StartPath(*logic, *physics, message.senderId, message.value0);
            logic->m_state = aiLittlePeopleState_FollowPath;
            break;
        // No follower is started and no case below leaves this state, so in this step only a new
        // order ends it.
        case aiLittlePeopleMessage_Scatter:
            aiActionQueue_Clear(queue);
            logic->m_state = aiLittlePeopleState_Scattered;
            AnimateAll(entityId, aiLittlePeopleAnimation_Run);
            break;
        default:
            break;
        }
    }

    // Runs after the messages, so a follower started above takes its first step at once.
    switch (logic->m_state)
    {
    case aiLittlePeopleState_FollowWaypoints:
        if (aiLittlePeopleFollowers_StepWaypoints(*logic, *physics) != 0)
        {
            logic->m_state = aiLittlePeopleState_Idle;
            AnimateAll(entityId, aiLittlePeopleAnimation_Idle);
        }
        break;
    case aiLittlePeopleState_FollowPath:
        if (aiLittlePeopleFollowers_StepPath(*logic, *physics) != 0)
        {
            logic->m_state = aiLittlePeopleState_Idle;
            AnimateAll(entityId, aiLittlePeopleAnimation_Idle);
        }
        break;
    case aiLittlePeopleState_Jumping:
        // The state to resume was stored in m_nextState. Only Idle and Expiring set the idle
        // animation here; other states keep the current one.
        if (logic->m_jumpDone)
        {
            logic->m_state = logic->m_nextState;
            if (logic->m_state == aiLittlePeopleState_Idle || logic->m_state == aiLittlePeopleState_Expiring)
                AnimateAll(entityId, aiLittlePeopleAnimation_Idle);
        }
        break;
    case aiLittlePeopleState_Regrouping:
        // The waypoint counts as visited only when nobody is moving any more, and the visit is
        // reported before the group goes idle.
        if (logic->m_peopleMoving == 0)
        {
            aiEntityManagerInvoke::VisitWaypoint(int32_t(entityId), logic->m_regroupWaypoint);
            logic->m_state = aiLittlePeopleState_Idle;
            AnimateAll(entityId, aiLittlePeopleAnimation_Idle);
        }
        break;
    default:
        break;
    }

    // Comes after the state switch, so an action queued there is updated in this same step. Only
    // the front action runs per call.
    if (aiAction* front = queue.GetFront())
    {
        int32_t finished = 0;
        if (front->m_update == aiActionType_LittlePeopleMoveToPosition)
            finished = aiAction_LittlePeopleMoveToPosition_Update(*front, physics->m_common);
        else if (front->m_update == aiActionType_LittlePeopleMoveAlongPath)
            finished = aiAction_LittlePeopleMoveAlongPath_Update(*front, physics->m_common, dt);
        else
        {
            // Action types other than the two infantry ones go to the general update, with just
            // the entity, the time step and the physics head filled in.
            aiActionContext context = {};
            context.entityId = int32_t(entityId);
            context.timeStep = dt;
            context.surfacePhysics = &physics->m_common;
            finished = aiAction_Update(*front, context);
        }
        // The next action becomes the front now and gets its first update in the next logic step.
        if (finished != 0)
            aiActionQueue_Pop(queue);
    }
}

// ---------------------------------------------------------------------------
// Registration

namespace
{
// Components and layouts must follow the order of the callback's parameters and be equal in
// number. The cast drops the parameter types, so the compiler cannot catch a mismatch.
template <class... Records>
aiCallbackSignature Signature(void (*callback)(Records*...), std::initializer_list<int32_t> components,
                              std::initializer_list<const char*> layouts)
{
    aiCallbackSignature signature = {};
    signature.callback = reinterpret_cast<dfFunction>(callback);
    signature.streamCount = uint32_t(layouts.size());
    uint32_t s = 0;
    for (int32_t component : components)
        signature.components[s++] = component;
    s = 0;
    for (const char* layout : layouts)
        signature.layouts[s++] = aiComponentDataClass_Register(layout);
    return signature;
}
} // namespace

void aiLittlePeopleOrders_RegisterCallbacks()
{
    // Layouts must be registered before the loop, which compares stream layouts with the result of
    // aiComponentDataClass_Find.
    aiComponentDataClass_RegisterAll();
    for (uint32_t entry = 0; entry < aiExecuteTable_EntryCount; ++entry)
    {
        // Entries that already have a callback are left alone, so calling this again does not
        // replace them.
        if (aiExecuteTable_GetType(entry) != aiEntityType_LittlePeopleGroup || aiExecuteTable_HasCallback(entry))
            continue;
        aiStreamSpec streams[4];
        const uint32_t count = aiExecuteTable_GetStreams(entry, streams);
        // The callback is chosen by the number of streams and the first component. Two streams led
        // by Physics, with the group layout, take the physics step; three led by Logic take the
        // logic step; two led by LittlePerson take the per-person update.
        aiCallbackSignature signature = {};
        if (count == 2 && streams[0].component == aiEntityComponentType_Physics &&
            streams[0].layout == aiComponentDataClass_Find("aiLittlePeopleGroupPhysics"))
            signature = Signature(&aiLittlePeopleGroup_PhysicsStep,
                                  {aiEntityComponentType_Physics, aiEntityComponentType_Logic},
                                  {"aiLittlePeopleGroupPhysics", "aiLogicLittlePeopleGroup"});
        else if (count == 3 && streams[0].component == aiEntityComponentType_Logic)
            signature = Signature(&aiLittlePeopleGroup_LogicStep,
                                  {aiEntityComponentType_Logic, aiEntityComponentType_Knowledge,
                                   aiEntityComponentType_Physics},
                                  {"aiLogicLittlePeopleGroup", "aiKnowledgeComplex", "aiLittlePeopleGroupPhysics"});
        else if (count == 2 && streams[0].component == aiEntityComponentType_LittlePerson)
            signature = Signature(&aiLittlePerson_Update,
                                  {aiEntityComponentType_LittlePerson, aiEntityComponentType_Physics},
                                  {"aiLittlePerson", "aiLittlePeopleGroupPhysics"});
        else
            continue;
        aiExecuteTable_SetCallback(entry, signature);
    }
}

// Dead soldiers are left out even if their Moving flag is still set, so they cannot hold up a wait
// for the group to stop. A group without people data counts as zero.
int32_t aiLittlePeopleGroupEntity::CountMovingPeople() const
{
    const aiLittlePerson* people = GetPeople();
    if (people == nullptr)
        return 0;
    int32_t moving = 0;
    for (uint32_t i = 0; i < PersonCount; ++i)
        if ((people[i].m_flags & aiLittlePersonFlag_Moving) != 0 && (people[i].m_flags & aiLittlePersonFlag_Dead) == 0)
            ++moving;
    return moving;
}
