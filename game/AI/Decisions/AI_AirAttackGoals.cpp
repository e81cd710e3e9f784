/*
 * Runs three air attacks as stage machines that feed an aircraft's action queue. Each update first
 * passes a shared step that reads the target's state and asks for the attack token, and the stages
 * run only while the target lives and the token is held. A stage usually queues flying actions,
 * moves on, and takes an empty queue in a later step as the sign that they are done. Firing is
 * tested after the stage code, whichever stage is active. The start functions must fill the record
 * before the first update, and the end functions give back its queries and token.
 */
#include "AI/Decisions/AI_AirAttackGoals.h"

#include <algorithm>
#include <cmath>

#include "AI/Decisions/AI_AttackGoalSupport.h"
#include "AI/Decisions/AI_GoalContext.h"
#include "AI/Decisions/AI_GoalObjective.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Combat/AI_SimpleFire.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_WeaponSystem.h"

using namespace aiGoalSupport;

namespace
{
constexpr float kAirAttackGoalsHalfPi = 1.5707963f;
constexpr uint16_t kFlightFlag_BelowAttack = 0x100;
constexpr uint32_t kFireGuns = 0x10;

// The common head of the three updates: kGoOn when the stage machine may run (target alive,
// token held), else the update's result (0 while waiting).
constexpr int32_t kGoOn = -1;

// Returns 1 when the target is dead and 2 when the token state is 1, giving the token back in both
// cases; any other non-zero token state waits with 0. The caller must return each result except
// kGoOn unchanged, as the stages rely on a filled target record.
int32_t CommonStep(aiGoal_AirAttack& attack, const char* name, aiTargetRecord* target)
{
    aiDebug_SetGoalName(attack.ownId, name);
    // Without a target state the step waits and the token is left alone.
    if (!ReadTargetState(attack.targetQuery, attack.targetId, target))
        return 0;
    if (target->health <= 0.0f)
    {
        ReleaseAttackToken(attack.tokenRequest, attack.tokenState, attack.ownId, attack.targetId);
        return 1;
    }
    const int32_t token = AttackToken(attack.tokenRequest, attack.tokenState, attack.ownId, attack.targetId);
    if (token == 1)
    {
        ReleaseAttackToken(attack.tokenRequest, attack.tokenState, attack.ownId, attack.targetId);
        return 2;
    }
    return token == 0 ? kGoOn : 0;
}

void Release(aiGoal_AirAttack& attack)
{
    // CommonStep gives back only the token, so both query handles are still to be released here
    // even after the update reported its end.
    ivResult_Release(&attack.targetQuery);
    ivResult_Release(&attack.weaponQuery);
    ReleaseAttackToken(attack.tokenRequest, attack.tokenState, attack.ownId, attack.targetId);
}

// Overwrites the handles without releasing them, so it is meant for a fresh record, not for
// restarting one that still holds queries. The stand-off distance is derived from attackSpeed and
// must follow it.
void Setup(aiGoal_AirAttack& attack, const aiFlightPhysics& physics, int32_t target, float speed, int32_t stage)
{
    const aiFlightPhysicsRow& properties = Properties(physics);
    attack.ownId = int32_t(physics.m_common.m_entityId);
    attack.targetId = target;
    attack.targetQuery = ivResult_None;
    attack.weaponQuery = ivResult_None;
    attack.tokenRequest = ivResult_None;
    attack.tokenState = aiAttackTokenState_NotHeld;
    attack.attackSpeed = aiGoal_AttackSpeed(properties, speed);
    attack.standOffDistance = aiGoal_StandOffDistance(properties, attack.attackSpeed);
    attack.stage = stage;
}

// Guns through the nose cone (the head-on and power attacks).
void FireGuns(const aiFlightPhysics& physics, const maVector3D& target, aiFlightControls& controls)
{
    aiAimCone cone;
    // 0.2617994 radians are 15 degrees, a cosine of about 0.966.
    cone.cosine = std::cos(0.2617994f);
    cone.range = 400.0f;
    cone.reserved = 400.0f;
    if (aiFire_ConeTest(cone, physics.m_common, target))
        controls.controlFlags |= kFireGuns;
}

// False when the target is not among the known ones or nothing could be queued. Callers that
// advance their stage only on true try again on the next step.
bool PushPursuitOn(aiActionQueue& queue, const aiKnowledgeComplex& knowledge, int32_t target,
                   const maVector3D& offset, float distance, float speed, float factor0, float factor1)
{
    const aiKnowledgeTarget* known = aiGoal_FindKnownTarget(knowledge, target);
    return known != nullptr && PushPursuit(queue, *known, offset, distance, 1, speed, factor0, factor1) != nullptr;
}

// The power attack's aim point above the target: behind it (climb) or ahead of it (dive
// through); side 1 reverses both axes.
maVector3D PowerAimPoint(const aiGoal_PowerAttackTarget& goal, const aiTargetRecord& target, int32_t side,
                         bool behind)
{
    maVector3D forward = ForwardAxis(target);
    maVector3D up = UpAxis(target);
    if (behind)
        forward = Mul(-1.0f, forward);
    if (side == 1)
    {
        forward = Mul(-1.0f, forward);
        up = Mul(-1.0f, up);
    }
    // For perpendicular unit axes the sum has length 1.25, so the direction is 0.6 up and 0.8
    // along. With a stand-off of 500, side 0 and behind set, the point is 300 above and 400 behind
    // the target; side 1 puts it 300 below and 400 ahead.
    const maVector3D direction = Unit(Add(Mul(0.75f, up), forward));
    return Add(Position(target), Mul(goal.attack.standOffDistance, direction));
}

void StoreAim(aiGoal_PowerAttackTarget& goal, const maVector3D& point)
{
    goal.aimPoint[0] = point.x;
    goal.aimPoint[1] = point.y;
    goal.aimPoint[2] = point.z;
}
// The record is placed in the objective's raw goal bytes, so one that outgrows them must fail to
// compile.
static_assert(sizeof(aiGoal_PowerAttackTarget) <= aiGoalRecord_MaxBytes);
} // namespace

float aiGoal_AttackSpeed(const aiFlightPhysicsRow& properties, float speed)
{
    return ResolveSpeed(properties, speed, aiGoal_DefaultAttackFraction);
}

float aiGoal_StandOffDistance(const aiFlightPhysicsRow& properties, float attackSpeed)
{
    const float span = properties.MaxAirSpeed - properties.MinAirSpeed;
    // Used when the two speeds are practically equal, where the division would blow up; the
    // distance is then 625.
    float fraction = 0.5f;
    if (std::fabs(span) >= 0.01f)
        fraction = std::clamp((attackSpeed - properties.MinAirSpeed) / span, 0.0f, 1.0f);
    // Runs from 500 at the lowest air speed to 750 at the highest. With speeds from 50 to 150, an
    // attack speed of 100 gives 0.5 and so 625.
    return 250.0f * fraction + 500.0f;
}

void aiGoal_BelowAttackTarget_Start(aiGoal_BelowAttackTarget& goal, const aiFlightPhysics& physics, int32_t target,
                                    float speed)
{
    Setup(goal.attack, physics, target, speed, 0);
    // Has to follow Setup, which provides ownId and would reset the handle to none.
    goal.attack.weaponQuery = PostWeaponQuery(goal.attack.ownId, aiWeaponEffect_Selected);
}

void aiGoal_HeadOnAttackTarget_Start(aiGoal_HeadOnAttackTarget& goal, const aiFlightPhysics& physics,
                                     int32_t target, float speed)
{
    Setup(goal.attack, physics, target, speed, 0);
    goal.attack.weaponQuery = PostWeaponQuery(goal.attack.ownId, aiWeaponEffect_Selected);
}

void aiGoal_PowerAttackTarget_Start(aiGoal_PowerAttackTarget& goal, const aiFlightPhysics& physics, int32_t target,
                                    float speed)
{
    // Stage 3 has no case in the update, so the first step takes the default branch, which
    // computes the aim point and queues the first flight. Starting at 0 would find the queue
    // empty, take that as having arrived and skip the climb.
    Setup(goal.attack, physics, target, speed, 3);
    goal.aimPoint[0] = goal.aimPoint[1] = goal.aimPoint[2] = 0.0f;
    // 2 means not chosen yet; the first update that gets past CommonStep replaces it with 0 or 1.
    goal.side = 2;
}

void aiGoal_BelowAttackTarget_StartGoal(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                        uint8_t orderByte, int32_t target, float speed)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_BelowAttackTarget, orderByte);
    // The goal's record lies inside the objective, so it is filled after the objective itself has
    // been initialised.
    aiGoal_BelowAttackTarget_Start(GoalRecord<aiGoal_BelowAttackTarget>(objective.goal.m_raw), physics, target, speed);
}

void aiGoal_HeadOnAttackTarget_StartGoal(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                         uint8_t orderByte, int32_t target, float speed)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_HeadOnAttackTarget, orderByte);
    aiGoal_HeadOnAttackTarget_Start(GoalRecord<aiGoal_HeadOnAttackTarget>(objective.goal.m_raw), physics, target, speed);
}

void aiGoal_PowerAttackTarget_StartGoal(aiGoalObjective& objective, const aiFlightPhysics& physics,
                                        uint8_t orderByte, int32_t target, float speed)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_PowerAttackTarget, orderByte);
    aiGoal_PowerAttackTarget_Start(GoalRecord<aiGoal_PowerAttackTarget>(objective.goal.m_raw), physics, target, speed);
}

int32_t aiGoal_BelowAttackTarget_Update(aiGoal_BelowAttackTarget& goal, const aiFlightPhysics& physics,
                                        const aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                                        aiFlightControls& controls, float /*timeStep*/)
{
    aiGoal_AirAttack& attack = goal.attack;
    aiTargetRecord target;
    const int32_t head = CommonStep(attack, "BelowAttackTarget", &target);
    if (head != kGoOn)
        return head;

    switch (attack.stage)
    {
    case 0:
        aiDebug_PushGoalName(attack.ownId, "BelowAttackTarget(FlyToBelow)");
        // The flag and the stage change only once the pursuit is queued; otherwise this stage is
        // tried again on the next step.
        if (queue.IsEmpty() && PushPursuitOn(queue, knowledge, attack.targetId, maVector3D(0.0f, -100.0f, -500.0f),
                                             100.0f, attack.attackSpeed, 1.0f, 1.0f))
        {
            aiEntityModifyInvoke::SetFlightFlags(attack.ownId, kFlightFlag_BelowAttack);
            attack.stage = 1;
        }
        break;
    case 1:
        aiDebug_PushGoalName(attack.ownId, "BelowAttackTarget(Attack)");
        if (queue.IsEmpty())
        {
            // At least 20 faster than the target, so the aircraft closes in, but no less than two
            // thirds of the attack speed. With an attack speed of 120, a target at 90 gives 110
            // and one at 40 gives 80.
            const float speed = std::max(target.speed + 20.0f, attack.attackSpeed / 1.5f);
            PushLevelOut(queue, 1.0f, speed, true);
            // The result is not checked: without a known target the level-out runs alone and the
            // break follows.
            PushPursuitOn(queue, knowledge, attack.targetId, maVector3D(0.0f, -100.0f, 50.0f), 100.0f, speed, 1.0f,
                          1.0f);
            aiEntityModifyInvoke::ClearFlightFlags(attack.ownId, kFlightFlag_BelowAttack);
            attack.stage = 2;
        }
        break;
    case 2:
        aiDebug_PushGoalName(attack.ownId, "BelowAttackTarget(Break)");
        if (queue.IsEmpty())
        {
            PushLevelOut(queue, 1.0f, attack.attackSpeed, false);
            // Side 2 is a random direction: a quarter turn limited to 2 seconds, between two
            // level-outs. The queue was empty, so the three actions fit its four slots.
            if (aiAction* turn = aiActionQueue_Push(queue))
                aiAction_LevelTurn_Init(*turn, 2, kAirAttackGoalsHalfPi, 1.0f, 2.0f, attack.attackSpeed);
            PushLevelOut(queue, 1.0f, attack.attackSpeed, false);
            attack.stage = 0;
        }
        break;
    default:
        aiActionQueue_Clear(queue);
        attack.stage = 0;
        break;
    }

    aiAimCone cone;
    // 2.0943952 radians are 120 degrees, a cosine of -0.5, so this cone is far wider than the one
    // in FireGuns.
    cone.cosine = std::cos(2.0943952f);
    cone.range = 300.0f;
    // Reads the answer to the query posted at the start, so weapon state reaches the fire test
    // without a new query each step.
    cone.weaponState = WeaponAnswer(attack.weaponQuery);
    aiSimple_FireWeapon(physics.m_common, aiWeaponEffect_Selected, Position(target), cone, FireControls(controls));
    return 0;
}

int32_t aiGoal_HeadOnAttackTarget_Update(aiGoal_HeadOnAttackTarget& goal, const aiFlightPhysics& physics,
                                         const aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                                         aiFlightControls& controls, float /*timeStep*/)
{
    aiGoal_AirAttack& attack = goal.attack;
    aiTargetRecord target;
    const int32_t head = CommonStep(attack, "HeadOnAttackTarget", &target);
    if (head != kGoOn)
        return head;

    const maVector3D targetPosition = Position(target);
    const maVector3D ownPosition = physics.m_common.m_trajectory.m_position;
    switch (attack.stage)
    {
    case 0:
        aiDebug_PushGoalName(attack.ownId, "HeadOnAttackTarget(FlyOutFront)");
        if (queue.IsEmpty())
        {
            aiActionQueue_Clear(queue);
            // Stage 0 repeats until the pursuit is queued.
            if (PushPursuitOn(queue, knowledge, attack.targetId, maVector3D(0.0f, 0.0f, 1500.0f), 160.0f,
                              attack.attackSpeed, 0.5f, 1.0f))
                attack.stage = 1;
        }
        break;
    case 1:
        aiDebug_PushGoalName(attack.ownId, "HeadOnAttackTarget(TurnAround)");
        if (queue.IsEmpty())
        {
            const float distance = std::sqrt(LengthSquared(Sub(ownPosition, targetPosition)));
            // The turning point lies ahead of the target by three quarters of the present
            // distance: 1600 away gives a point 1200 in front of it. It is computed once and not
            // moved afterwards.
            const maVector3D point = Add(targetPosition, Mul(0.75f * distance, ForwardAxis(target)));
            aiActionQueue_Clear(queue);
            PushFlyTo(queue, point, 0.75f * attack.attackSpeed, false, true);
            attack.stage = 2;
        }
        break;
    case 2:
        aiDebug_PushGoalName(attack.ownId, "HeadOnAttackTarget(Approach)");
        if (queue.IsEmpty())
        {
            PushFlyTo(queue, targetPosition, attack.attackSpeed, false, true);
            attack.stage = 3;
        }
        break;
    case 3:
        aiDebug_PushGoalName(attack.ownId, "HeadOnAttackTarget(Attack)");
        // 40000 is 200 squared, which spares the root. Farther out the queued flight is aimed anew
        // each step at where the target is now; inside 200 it is replaced by a point 100 behind
        // and 50 above the target.
        if (LengthSquared(Sub(targetPosition, ownPosition)) < 40000.0f)
        {
            const maVector3D point =
                Add(Add(targetPosition, Mul(-100.0f, ForwardAxis(target))), Mul(50.0f, UpAxis(target)));
            aiActionQueue_Clear(queue);
            PushFlyTo(queue, point, attack.attackSpeed, false, true);
            attack.stage = 4;
        }
        else
            SteerFrontFlyTo(queue, targetPosition);
        break;
    case 4:
        aiDebug_PushGoalName(attack.ownId, "HeadOnAttackTarget(Split-S)");
        if (queue.IsEmpty())
        {
            // Exactly one of the two bits fixes the side: 0x80 dives left, 0x40 does not. With
            // both or neither the lowest random bit decides.
            const uint32_t damage = physics.m_common.m_entityWord & 0xC0u;
            bool left;
            if (damage == 0x80u)
                left = true;
            else if (damage == 0x40u)
                left = false;
            else
                left = (utlRandom_UInt32(utlRandom_GetCurrent()) & 1u) != 0;
            if (aiAction* dive = aiActionQueue_Push(queue))
                aiAction_UpsideDownDive_Init(*dive, 0.0f, attack.attackSpeed, 0.5f, left, 0.5f, 0.25f);
            // The cycle restarts even if the dive could not be queued; stage 0 waits for an empty
            // queue in any case.
            attack.stage = 0;
        }
        break;
    default:
        aiActionQueue_Clear(queue);
        attack.stage = 0;
        break;
    }
    FireGuns(physics, targetPosition, controls);
    return 0;
}

// Cycles through climb, attack and dive-through, changing goal.side after each pass so that the
// next approach comes from the opposite aim point.
int32_t aiGoal_PowerAttackTarget_Update(aiGoal_PowerAttackTarget& goal, const aiFlightPhysics& physics,
                                        const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& queue,
                                        aiFlightControls& controls, float /*timeStep*/)
{
    aiGoal_AirAttack& attack = goal.attack;
    aiTargetRecord target;
    const int32_t head = CommonStep(attack, "PowerAttackTarget", &target);
    if (head != kGoOn)
        return head;

    const maVector3D targetPosition = Position(target);
    const maVector3D ownPosition = physics.m_common.m_trajectory.m_position;
    // Chosen once, from the side of the target's right axis the aircraft is on; exactly in line
    // counts as 0. It must be 0 or 1 before the stages run, because they compute 1 - goal.side.
    if (goal.side == 2)
        goal.side = Dot(Sub(ownPosition, targetPosition), RightAxis(target)) >= 0.0f ? 0 : 1;

    switch (attack.stage)
    {
    case 0:
        aiDebug_PushGoalName(attack.ownId, "PowerAttackTarget(Climb)");
        // Computed again each step because the point moves and turns with the target.
        StoreAim(goal, PowerAimPoint(goal, target, goal.side, true));
        if (queue.IsEmpty())
            attack.stage = 1;
        else
            SteerFrontFlyTo(queue, maVector3D(goal.aimPoint[0], goal.aimPoint[1], goal.aimPoint[2]));
        break;
    case 1:
    {
        aiDebug_PushGoalName(attack.ownId, "PowerAttackTarget(Attack)");
        // True on the first step after the climb, which ended with an empty queue, and again if
        // the flight ends before the aircraft is within 100.
        if (queue.IsEmpty())
            PushFlyTo(queue, targetPosition, attack.attackSpeed, false, true);
        const maVector3D offset = Sub(targetPosition, ownPosition);
        const float distanceSquared = LengthSquared(offset);
        if (distanceSquared < 10000.0f)
        {
            aiActionQueue_Clear(queue);
            // With side 0 this asks for side 1 without the behind flip, so both axes are reversed
            // once: the point is behind and below the target, the climb point mirrored downwards.
            StoreAim(goal, PowerAimPoint(goal, target, 1 - goal.side, false));
            PushFlyTo(queue, maVector3D(goal.aimPoint[0], goal.aimPoint[1], goal.aimPoint[2]), attack.attackSpeed,
                      false, true);
            attack.stage = 2;
        }
        else
        {
            const float d = std::sqrt(distanceSquared);
            // Sets how far along the target's velocity to aim, as a share of the distance. At 300
            // away k is 0.6 and the lead 180; at 1000 it is capped at 1.25, a lead of 1250. Below
            // 200 it turns negative: at 100 it is -1/3, about 33 behind the target. The branch
            // above keeps d at 100 or more, so the division is defined.
            const float k = std::clamp(d < 200.0f ? -(200.0f / d - 1.0f) / 3.0f : d / 500.0f, -0.5f, 1.25f);
            SteerFrontFlyTo(queue, Add(targetPosition, Mul(k * d, Unit(Velocity(target)))));
        }
        break;
    }
    case 2:
        aiDebug_PushGoalName(attack.ownId, "PowerAttackTarget(DiveThrough)");
        if (queue.IsEmpty())
        {
            // The side changes only when the dive-through flight has ended. Until then the last
            // branch of this stage keeps steering by the old side, matching the point that was
            // queued.
            goal.side = goal.side == 1 ? 0 : 1;
            StoreAim(goal, PowerAimPoint(goal, target, goal.side, true));
            PushFlyTo(queue, maVector3D(goal.aimPoint[0], goal.aimPoint[1], goal.aimPoint[2]), attack.attackSpeed,
                      false, true);
            attack.stage = 0;
        }
        else
            SteerFrontFlyTo(queue, PowerAimPoint(goal, target, 1 - goal.side, false));
        break;
    default:
        aiActionQueue_Clear(queue);
        // The entry for a new goal. It must queue a flight before setting stage 0, which reads an
        // empty queue as having arrived.
        StoreAim(goal, PowerAimPoint(goal, target, goal.side, true));
        PushFlyTo(queue, maVector3D(goal.aimPoint[0], goal.aimPoint[1], goal.aimPoint[2]), attack.attackSpeed, false,
                  true);
        attack.stage = 0;
        break;
    }
    FireGuns(physics, targetPosition, controls);
    return 0;
}

// Needed however the goal ends, also when it is dropped in the middle of a stage. It leaves the
// action queue alone, so actions already queued stay there.
void aiGoal_BelowAttackTarget_End(aiGoal_BelowAttackTarget& goal)
{
    Release(goal.attack);
}

void aiGoal_HeadOnAttackTarget_End(aiGoal_HeadOnAttackTarget& goal)
{
    Release(goal.attack);
}

void aiGoal_PowerAttackTarget_End(aiGoal_PowerAttackTarget& goal)
{
    Release(goal.attack);
}
