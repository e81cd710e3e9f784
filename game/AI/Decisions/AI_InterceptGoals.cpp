/*
 * Starts, steps and ends three goals that fly at one target: a plain intercept, a wingman's
 * intercept that also fires guns, and a scripted kill run in stages. Each starter does the common
 * objective set-up and then writes its record over the raw bytes of the goal union. The updates
 * return 0 while running and 1 when finished; they push flight actions into the queue and raise
 * the gun bit in the controls. Weapon and target data arrive through result handles kept in the
 * records, so the updates have to cope with answers that are still pending, and the End functions
 * release them.
 */
#include "AI/Decisions/AI_InterceptGoals.h"

#include <cmath>

#include "AI/Decisions/AI_AttackGoalSupport.h"
#include "AI/Decisions/AI_GoalContext.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Decisions/AI_GoalObjective.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Combat/AI_SimpleFire.h"
#include "Tracing/CR_Log.h"

using namespace aiGoalSupport;

namespace
{
// Entity types that are not flown at: Building, LandMark, ComplexVehicle, SimpleVehicle,
// TrainLocomotive, TrainCarriage, FlakGun, Spotlight, Ship and DyingShip.
constexpr uint32_t kGroundTypeMask = 0xbef0;
// Horizontal distance short of a ground target at which the intercept's fly-to point is placed.
constexpr float kInterceptStandOff = 1000.0f;
constexpr uint32_t kInterceptFireGuns = 0x10;

// The range check keeps the shift defined and turns away -1 and types from 32 up. Type 9 finds its
// bit set in the mask and counts as ground; type 8 finds it clear and is pursued as an aircraft.
bool IsGroundType(int32_t entityType)
{
    return entityType >= 0 && entityType < 32 && ((kGroundTypeMask >> entityType) & 1u) != 0;
}

// Only ever sets the gun bit; a failed test leaves the flags as they were.
void FireGunsInCone(const aiFlightPhysics& physics, const maVector3D& target, float cosine, float range,
                    aiFlightControls& controls)
{
    aiAimCone cone;
    cone.cosine = cosine;
    cone.range = range;
    if (aiFire_ConeTest(cone, physics.m_common, target))
        controls.controlFlags |= kInterceptFireGuns;
}

static_assert(sizeof(aiGoal_ScriptedAceKill) <= aiGoalRecord_MaxBytes);
} // namespace

// Takes no result handle and sets no flag, so this goal has no End function here.
void aiGoal_InterceptTarget_Init(aiGoal_InterceptTarget& goal, int32_t target, float speed)
{
    goal.targetId = target;
    goal.speed = speed;
}

void aiGoal_WingmanIntercept_Init(aiGoal_WingmanIntercept& goal, int32_t ownId, int32_t target, int32_t mode)
{
    goal.targetId = target;
    goal.mode = mode;
    // The old handle value is overwritten, not released, so a record that still holds a query must
    // go through End first.
    goal.weaponQuery = PostWeaponQuery(ownId, aiWeaponEffect_Primary);
    NoteTarget(ownId, target);
}

void aiGoal_ScriptedAceKill_Init(aiGoal_ScriptedAceKill& goal, int32_t ownId, int32_t target, float speed,
                                 int32_t sequence0, int32_t sequence1)
{
    goal.ownId = ownId;
    goal.targetId = target;
    goal.stage = 0;
    goal.timer = 0.0f;
    goal.speed = speed;
    goal.sequence[0] = sequence0;
    goal.sequence[1] = sequence1;
    // Both handles start as none; the update posts the weapon query when it finds that value.
    goal.targetQuery = ivResult_None;
    goal.weaponQuery = ivResult_None;
    // Stays set for the whole run of the goal; aiGoal_ScriptedAceKill_End clears it.
    aiEntityModifyInvoke::SetKnowledgeFlags(ownId, aiKnowledgeFlag_Engaging);
}

void aiGoal_InterceptTarget_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                                  int32_t target, float speed)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_InterceptTarget, orderByte);
    aiGoal_InterceptTarget_Init(GoalRecord<aiGoal_InterceptTarget>(objective.goal.m_raw), target, speed);
}

void aiGoal_WingmanIntercept_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                                   int32_t target, int32_t mode)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_WingmanIntercept, orderByte);
    // Has to come after the common set-up, which decides this field by unit type.
    objective.evasionEnabled = 0;
    aiGoal_WingmanIntercept_Init(GoalRecord<aiGoal_WingmanIntercept>(objective.goal.m_raw),
                                 int32_t(physics.m_common.m_entityId), target, mode);
}

void aiGoal_ScriptedAceKill_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte,
                                  int32_t target, float speed, int32_t sequence0, int32_t sequence1)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_ScriptedAceKill, orderByte);
    aiGoal_ScriptedAceKill_Init(GoalRecord<aiGoal_ScriptedAceKill>(objective.goal.m_raw),
                                int32_t(physics.m_common.m_entityId), target, speed, sequence0, sequence1);
}

// Finishes only for the id -1. With a valid id it keeps returning 0, even when the target is
// unknown, and renews the flight whenever the queue runs empty.
int32_t aiGoal_InterceptTarget_Update(aiGoal_InterceptTarget& goal, const aiFlightPhysics& physics,
                                      const aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                                      aiFlightControls& /*controls*/, float /*timeStep*/)
{
    const int32_t ownId = int32_t(physics.m_common.m_entityId);
    aiDebug_SetGoalName(ownId, "InterceptTarget");
    if (goal.targetId == -1)
    {
        crLog_Error("Intercept Target has invalid EntityID %d!", goal.targetId);
        return 1;
    }
    // Done before the lookup, so the target is noted even while the entity does not know it yet.
    NoteTarget(ownId, goal.targetId);
    const aiKnowledgeTarget* known = aiGoal_FindKnownTarget(knowledge, goal.targetId);
    if (!queue.IsEmpty() || known == nullptr)
        return 0;
    const float speed = ResolveSpeed(Properties(physics), goal.speed, aiGoal_DefaultAttackFraction);
    if (!IsGroundType(known->targetEntityType))
    {
        PushPursuit(queue, *known, maVector3D(0.0f, 0.0f, 0.0f), 50.0f, 0, speed, 0.5f, 1.0f);
        return 0;
    }
    // A ground or sea target: the point short of it toward the aircraft, at the aircraft's height.
    const maVector3D own = physics.m_common.m_trajectory.m_position;
    const maVector3D target(known->targetPosition[0], known->targetPosition[1], known->targetPosition[2]);
    // The direction is flattened, so the stand-off is measured on the ground plane and the
    // aircraft keeps its height. With the target at the origin and the aircraft at (3000, 500,
    // 4000), the direction is (0.6, 0, 0.8) and the point (600, 500, 800).
    maVector3D toward = Unit(maVector3D(own.x - target.x, 0.0f, own.z - target.z));
    const maVector3D point(target.x + toward.x * kInterceptStandOff, own.y, target.z + toward.z * kInterceptStandOff);
    PushFlyTo(queue, point, speed, false, false);
    return 0;
}

int32_t aiGoal_WingmanIntercept_Update(aiGoal_WingmanIntercept& goal, const aiFlightPhysics& physics,
                                       const aiKnowledgeComplex& knowledge, aiActionQueue& queue,
                                       aiFlightControls& controls, float /*timeStep*/)
{
    const int32_t ownId = int32_t(physics.m_common.m_entityId);
    // Neither pursuit nor firing starts before the weapon answer is there. A missing handle is
    // posted again, and a pending one is just waited for.
    if (WeaponAnswer(goal.weaponQuery) == nullptr)
    {
        if (goal.weaponQuery == ivResult_None)
            goal.weaponQuery = PostWeaponQuery(ownId, aiWeaponEffect_Primary);
        aiDebug_SetGoalName(ownId, "WingmanIntercept(Evil)");
        return 0;
    }
    const aiKnowledgeTarget& current = knowledge.hostileTarget;
    // Only the hostile slot is looked at, so the goal idles while that slot holds another entity.
    // The test for a non-negative id keeps a goal without a target from matching an empty slot,
    // whose id is -1 too.
    if (goal.targetId >= 0 && current.targetId == goal.targetId)
    {
        // The only way this goal finishes by itself; a target that leaves the slot while alive
        // does not end it.
        if (current.targetHealth <= 0.0f)
            return 1;
        if (queue.IsEmpty())
            PushPursuit(queue, current, maVector3D(0.0f, 0.0f, -40.0f), 50.0f, 0, -1.0f, 0.5f, 1.0f);
        aiDebug_SetGoalName(ownId, "WingmanIntercept");
        const maVector3D target(current.targetPosition[0], current.targetPosition[1], current.targetPosition[2]);
        // Checked at every update, whether or not a pursuit was just pushed. The angle is 2
        // degrees, a cosine of about 0.9994.
        FireGunsInCone(physics, target, std::cos(0.034906585f), 400.0f, controls);
    }
    NoteTarget(ownId, goal.targetId);
    return 0;
}

// Runs the stages in the order 0, 1, 2, 3 with no way back: queue the approach, close in, start
// the kill sequence, wait.
int32_t aiGoal_ScriptedAceKill_Update(aiGoal_ScriptedAceKill& goal, const aiFlightPhysics& physics,
                                      const aiKnowledgeComplex& /*knowledge*/, aiActionQueue& queue,
                                      aiFlightControls& controls, float timeStep)
{
    aiTargetRecord target;
    // Without target state nothing below runs, so neither the stage nor the closing timer
    // advances.
    if (!ReadTargetState(goal.targetQuery, goal.targetId, &target))
        return 0;
    const maVector3D targetPosition = Position(target);
    // The update that posts the query does not fire; later ones do once the answer has come, in
    // whichever stage the goal is.
    if (goal.weaponQuery == ivResult_None)
        goal.weaponQuery = PostWeaponQuery(goal.ownId, aiWeaponEffect_Primary);
    else if (WeaponAnswer(goal.weaponQuery) != nullptr)
        FireGunsInCone(physics, targetPosition, std::cos(4.712389f), 1000.0f, controls);

    switch (goal.stage)
    {
    case 0:
        aiDebug_SetGoalName(goal.ownId, "ScriptedAceKill(GetIntoPos)");
        // Actions left in the queue are flown out first, so the fly-to pushed here is at the front
        // when stage 1 steers it.
        if (queue.IsEmpty())
        {
            PushFlyTo(queue, targetPosition, ResolveSpeed(Properties(physics), goal.speed, aiGoal_DefaultAttackFraction),
                      false, false);
            goal.stage = 1;
        }
        break;
    case 1:
        // Moves the approach to the target's present position at each update, since the pushed
        // point was fixed when stage 0 ended.
        SteerFrontFlyTo(queue, targetPosition);
        // Compares squares: 90000 is a distance of 300.
        if (LengthSquared(Sub(targetPosition, physics.m_common.m_trajectory.m_position)) < 90000.0f)
        {
            goal.timer = 0.0f;
            goal.stage = 2;
        }
        break;
    case 2:
        // Sent once, as the stage moves on in the same step. Clearing the queue drops the
        // approach, which would otherwise go on flying at the target.
        aiEntityManagerInvoke::StartAceKill(goal.ownId, goal.targetId, goal.sequence[0], goal.sequence[1]);
        aiActionQueue_Clear(queue);
        goal.stage = 3;
        break;
    default:
        // Counts on from the zero set in stage 1 and finishes only above 1.0. With steps of 0.25
        // the fourth gives exactly 1.0 and keeps running; the fifth returns 1.
        goal.timer += timeStep;
        if (goal.timer > 1.0f)
        {
            goal.timer = 0.0f;
            return 1;
        }
        break;
    }
    return 0;
}

void aiGoal_WingmanIntercept_End(aiGoal_WingmanIntercept& goal)
{
    ivResult_Release(&goal.weaponQuery);
}

// Undoes all that the goal holds: both queries and the engaging flag set by its Init.
void aiGoal_ScriptedAceKill_End(aiGoal_ScriptedAceKill& goal)
{
    ivResult_Release(&goal.targetQuery);
    ivResult_Release(&goal.weaponQuery);
    aiEntityModifyInvoke::ClearKnowledgeFlags(goal.ownId, aiKnowledgeFlag_Engaging);
}
