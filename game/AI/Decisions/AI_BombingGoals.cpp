/*
 * Runs two goals: one flies the aircraft at a target entity, the other requests release of the
 * selected weapon at intervals. A starter sets up the common objective and then the goal's record
 * inside it; the update then runs step by step, returning 0 while it continues and 1 when it is
 * finished, and the end function releases the query handle. Both updates depend on remote answers
 * that arrive on a later step, so the handle in the record must survive between calls.
 */
#include "AI/Decisions/AI_BombingGoals.h"

#include <cmath>

#include "AI/Decisions/AI_AttackGoalSupport.h"
#include "AI/Decisions/AI_GoalObjective.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_WeaponSystem.h"

using namespace aiGoalSupport;

namespace
{
constexpr uint32_t kFireSecondary = 0x20;
// GoalRecord merely casts the union's bytes, so a larger record would write past them.
static_assert(sizeof(aiGoal_CrashInto) <= aiGoalRecord_MaxBytes);
} // namespace

void aiGoal_CrashInto_Init(aiGoal_CrashInto& goal, int32_t target)
{
    goal.targetId = target;
    // None makes the first ReadTargetState call post a query rather than read a stale handle.
    goal.targetQuery = ivResult_None;
    goal.stage = 0;
    goal.timer = 0.0f;
}

void aiGoal_DropBombs_Init(aiGoal_DropBombs& goal, float maxExtraInterval)
{
    goal.elapsed = 0.0f;
    goal.interval = aiGoal_DropBombs_MinimumInterval;
    goal.weaponQuery = ivResult_None;
    goal.maxExtraInterval = maxExtraInterval;
}

void aiGoal_CrashInto_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                            int32_t target)
{
    // The common set-up runs before the record is filled, so it cannot undo the record's values.
    aiGoalObjective_Init(objective, physics, aiGoalId_CrashInto, orderByte);
    aiGoal_CrashInto_Init(GoalRecord<aiGoal_CrashInto>(objective.goal.m_raw), target);
}

void aiGoal_DropBombs_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                            float maxExtraInterval)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_DropBombs, orderByte);
    aiGoal_DropBombs_Init(GoalRecord<aiGoal_DropBombs>(objective.goal.m_raw), maxExtraInterval);
}

// Steps without a target answer return early and advance neither the stage nor the timer. Stages 0
// to 2 take at least one answered step each before the course is laid; from stage 3 on, the queued
// action is steered on each answer. The result is 1 when the target's health reaches 0 or the
// queue runs empty.
int32_t aiGoal_CrashInto_Update(aiGoal_CrashInto& goal, const aiFlightPhysics& physics,
                                const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& queue,
                                aiFlightControls& /*controls*/, float timeStep)
{
    const int32_t ownId = int32_t(physics.m_common.m_entityId);
    const aiFlightPhysicsRow& properties = Properties(physics);
    const float slowScale = SlowScale(physics);
    const float fastScale = FastScale(physics);
    NoteTarget(ownId, goal.targetId);
    aiDebug_SetGoalName(ownId, "CrashInto");

    aiTargetRecord target;
    if (!ReadTargetState(goal.targetQuery, goal.targetId, &target))
        return 0;
    if (target.health <= 0.0f)
        return 1;

    const maVector3D targetPosition = Position(target);
    switch (goal.stage)
    {
    case 0:
        goal.stage = 1;
        return 0;
    case 1:
        goal.timer += timeStep;
        if (goal.timer > 0.0f)
            goal.stage = 2;
        return 0;
    case 2:
        // Dropping the earlier actions puts the new FlyToPosition at the front, where the steering
        // below looks for it.
        aiActionQueue_Clear(queue);
        PushFlyTo(queue, targetPosition, properties.MaxAirSpeed * fastScale, true, false);
        goal.stage = 3;
        return 0;
    default:
        break;
    }
    // Also guards the front access below, which needs a queued action.
    if (queue.IsEmpty())
        return 1;
    aiAction* front = queue.GetFront();
    if (front->m_update == aiActionType_FlyToPosition)
    {
        const maVector3D own = physics.m_common.m_trajectory.m_position;
        const maVector3D toTarget = Sub(targetPosition, own);
        const float distance = std::sqrt(LengthSquared(toTarget));
        aiAction_FlyToPosition& fly = front->As<aiAction_FlyToPosition>();
        // A negative dot product means the target lies behind the nose, and the aircraft then
        // slows to its minimum speed. With forward (0, 0, 1) and the target at (0, 0, -300) from
        // it, the product is -300; exactly abeam gives 0 and full speed.
        fly.speed = Dot(toTarget, OwnForward(physics)) < 0.0f ? properties.MinAirSpeed * slowScale
                                                               : properties.MaxAirSpeed * fastScale;
        // The aim point lies ahead of the target along its nose and draws in as the gap closes:
        // 500 ahead at distance 200, 200 ahead at 50, and never less than 100.
        fly.target = Add(targetPosition, Mul(2.0f * distance + 100.0f, ForwardAxis(target)));
    }
    return 0;
}

// The step that posts the weapon query returns before time is added, so the interval counts only
// steps that begin with a query in flight. While the answer is pending the timer runs on and a
// release can still be requested.
int32_t aiGoal_DropBombs_Update(aiGoal_DropBombs& goal, const aiFlightPhysics& physics,
                                const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& /*queue*/,
                                aiFlightControls& controls, float timeStep)
{
    const int32_t ownId = int32_t(physics.m_common.m_entityId);
    aiDebug_SetGoalName(ownId, "DropBombs");
    if (goal.weaponQuery == ivResult_None)
    {
        goal.weaponQuery = PostWeaponQuery(ownId, aiWeaponEffect_Selected);
        return 0;
    }
    if (const wsWeaponSpecResult* weapon = WeaponAnswer(goal.weaponQuery))
    {
        // Evaluated before the release, since the weapon pointer refers to the handle's data.
        // Releasing then lets the next update post a new query, which keeps the ammunition check
        // current.
        const bool empty = weapon->weaponType == 0 || weapon->ammunition <= 0;
        ivResult_Release(&goal.weaponQuery);
        if (empty)
            return 1;
    }
    goal.elapsed += timeStep;
    if (goal.elapsed > goal.interval)
    {
        // Sets its own bit and leaves the other control flags as they are.
        controls.controlFlags |= kFireSecondary;
        goal.elapsed = 0.0f;
        // A maximum of 0 or less adds nothing and draws no random number, so the interval stays at
        // the minimum. A maximum of 2 gives a new wait between the minimum and the minimum plus 2.
        const float extra = goal.maxExtraInterval > 0.0f
                                ? utlRandom_FloatRange(utlRandom_GetCurrent(), 0.0f, goal.maxExtraInterval)
                                : 0.0f;
        goal.interval = extra + aiGoal_DropBombs_MinimumInterval;
    }
    return 0;
}

void aiGoal_CrashInto_End(aiGoal_CrashInto& goal)
{
    ivResult_Release(&goal.targetQuery);
}

void aiGoal_DropBombs_End(aiGoal_DropBombs& goal)
{
    ivResult_Release(&goal.weaponQuery);
}
