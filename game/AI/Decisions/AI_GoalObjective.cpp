/*
 * Runs one goal of an aircraft behind a chain of pre-steps: take-off, return to the priority zone,
 * then evasion. Each pre-step that has not finished takes the whole update, and the goal's own
 * update is reached only when none of them holds it back. The common set-up prepares this chain
 * and the goal id, and the id then selects the matching member of the goal record in both the
 * update and the end. For that reason the id must not change between set-up and end.
 */
#include "AI/Decisions/AI_GoalObjective.h"

#include <cstring>

#include "AI/Flight/AI_FlightModel.h"
#include "AI/Decisions/AI_GoalNames.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Decisions/AI_Priorities.h"

namespace
{
const aiFlightPhysicsRow& RowOf(const aiFlightPhysics& physics, const aiFlightEnvironment& environment)
{
    return environment.Row(physics.m_common.m_propertiesIndex);
}

// The goal's own update on its record.
int32_t UpdateGoal(aiGoalObjective& objective, const aiLogicComplex& logic, aiGoalContext& context,
                   aiKnowledgeComplex& knowledge)
{
    aiGoalRecord& goal = objective.goal;
    const aiFlightPhysics& physics = *context.physics;
    aiActionQueue& queue = *context.queue;
    aiFlightControls& controls = *context.controls;
    const float dt = context.timeStep;
    // Each case must use the same record member as its counterpart in aiGoalObjective_End.
    switch (objective.goalId)
    {
    case aiGoalId_FlyInFormation: return aiGoal_FlyInFormation_Update(goal.formation, context);
    case aiGoalId_InterceptTarget:
        return aiGoal_InterceptTarget_Update(goal.intercept, physics, knowledge, queue, controls, dt);
    case aiGoalId_EngageTarget:
        return aiGoal_EngageTarget_Update(goal.engage, logic, physics, knowledge, queue, controls, dt);
    case aiGoalId_BreakFormation: return aiGoal_BreakFormation_Update(goal.breakFormation, context);
    case aiGoalId_HoldingPatternAtDistance: return aiGoal_HoldingPatternAtDistance_Update(goal.holding, context);
    // Idle never finishes by itself; the aircraft still gets the pre-steps that come before this
    // call.
    case aiGoalId_Idle: return aiObjectiveStatus_Running;
    case aiGoalId_FollowWaypoints: return aiGoal_FollowWaypoints_Update(goal.followWaypoints, context);
    // The take-off goal has no record of its own and runs the gate directly. The pre-steps are
    // skipped for it, so the gate is not updated twice in one step.
    case aiGoalId_Takeoff: return aiTakeoffGate_Update(objective.takeoffGate, context);
    case aiGoalId_StrafeGroundTarget:
        return aiGoal_StrafeGroundTarget_Update(goal.strafe, physics, knowledge, queue, controls, dt);
    case aiGoalId_PowerAttackTarget:
        return aiGoal_PowerAttackTarget_Update(goal.powerAttack, physics, knowledge, queue, controls, dt);
    case aiGoalId_AttackOrDefendTargetList:
        return aiGoal_AttackOrDefendTargetList_Update(goal.targetList, logic, physics, knowledge, queue, controls, dt);
    // The flag is raised only after this update's pre-steps have run, so an evasion check can
    // first see it in the next update.
    case aiGoalId_FlyStraight:
        // Flying straight keeps the evasion pre-step off.
        knowledge.knowledgeFlags |= aiKnowledgeFlag_FlyStraight;
        return aiGoal_FlyStraight_Update(goal.flyStraight, context);
    case aiGoalId_CrashInto: return aiGoal_CrashInto_Update(goal.crashInto, physics, knowledge, queue, controls, dt);
    case aiGoalId_DropBombs: return aiGoal_DropBombs_Update(goal.dropBombs, physics, knowledge, queue, controls, dt);
    case aiGoalId_WingmanIntercept:
        return aiGoal_WingmanIntercept_Update(goal.wingmanIntercept, physics, knowledge, queue, controls, dt);
    case aiGoalId_HeadOnAttackTarget:
        return aiGoal_HeadOnAttackTarget_Update(goal.headOn, physics, knowledge, queue, controls, dt);
    case aiGoalId_ScriptedAceKill:
        return aiGoal_ScriptedAceKill_Update(goal.aceKill, physics, knowledge, queue, controls, dt);
    case aiGoalId_ForceManoeuvre: return aiGoal_ForceManoeuvre_Update(goal.forceManoeuvre, context);
    case aiGoalId_BelowAttackTarget:
        return aiGoal_BelowAttackTarget_Update(goal.belowAttack, physics, knowledge, queue, controls, dt);
    default: return aiObjectiveStatus_Finished;
    }
}
} // namespace

const aiLogicProperties* aiLogicComplex_GetProperties(const aiLogicComplex& logic)
{
    // The reserved index stands for no properties, so the archive is not consulted and the goals
    // get null.
    if (logic.propertiesIndex == aiLogicProperties_NoIndex)
        return nullptr;
    return aiLogicPropertiesArchive_GetProperties(logic);
}

// The context holds addresses, not copies, of everything except the id and the time step. It must
// not outlive the arguments, the environment included, and is therefore made afresh for each
// update.
aiGoalContext aiGoalContext_Make(aiLogicComplex& logic, aiFlightPhysics& physics, aiKnowledgeComplex& knowledge,
                                 aiActionQueue& queue, aiFlightControls& controls, float timeStep,
                                 const aiFlightEnvironment& environment)
{
    aiGoalContext context;
    context.entityId = int32_t(physics.m_common.m_entityId);
    context.physics = &physics;
    context.properties = &RowOf(physics, environment);
    context.logic = aiLogicComplex_GetProperties(logic);
    context.knowledge = &knowledge;
    context.queue = &queue;
    context.controls = &controls;
    context.environment = &environment;
    context.timeStep = timeStep;
    return context;
}

// Common part of starting a goal. The goal's own record is not filled here, so a goal that uses
// one needs its own set-up as well before the first update.
void aiGoalObjective_Init(aiGoalObjective& objective, const aiFlightPhysics& physics, int32_t goalId, uint8_t orderByte)
{
    const aiFlightEnvironment environment = aiFlightEnvironment_Published();
    const aiFlightPhysicsRow& row = RowOf(physics, environment);
    objective.head.m_update = aiObjectiveKind_Goal;
    objective.head.weight = 1.0f;
    aiTakeoffGate_Init(objective.takeoffGate, physics, row);
    aiGoal_EvasiveAction_Init(objective.evasion);
    objective.goalId = goalId;
    // The slot is the entity id, and setting replaces the names shown there before.
    aiGoalNames_Set(int32_t(physics.m_common.m_entityId), aiGoalNames_GetGoalName(goalId));
    // The stay-near record is left alone here; the update initialises it when the aircraft has to
    // return.
    objective.stayNearActive = 0;
    objective.orderByte = orderByte;
    const int32_t unitType = row.UnitType;
    // One bit per unit type: type 5 tests bit 5, value 32. The range test comes first because
    // shifting a 32-bit value by 32 or more is undefined.
    objective.evasionEnabled =
        unitType >= 0 && unitType < 32 && ((aiGoal_EvasionUnitMask >> uint32_t(unitType)) & 1u) != 0 ? 1 : 0;
}

int32_t aiGoalObjective_Update(aiGoalObjective& objective, aiLogicComplex& logic, aiFlightPhysics& physics,
                               aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                               float timeStep)
{
    // Fetched on each update and kept in a local, because the context points at it until the
    // goal's update returns.
    const aiFlightEnvironment environment = aiFlightEnvironment_Published();
    aiGoalContext context = aiGoalContext_Make(logic, physics, knowledge, queue, controls, timeStep, environment);
    if (objective.goalId != aiGoalId_Takeoff)
    {
        // Take-off gate: a parked aircraft takes off first.
        int32_t result = aiTakeoffGate_Update(objective.takeoffGate, context);
        // Finished here means that the gate no longer holds the aircraft, not that the objective
        // is over. Any other result is passed up and the goal waits.
        if (result != aiObjectiveStatus_Finished)
            return result;

        // Stay-near: back into the zone of the strategic priorities.
        if (objective.stayNearActive == 0 && (knowledge.knowledgeFlags & aiKnowledgeFlag_StayNear) == 0 &&
            aiPriority_StayNearTest(physics.m_common, knowledge, nullptr) == 0)
        {
            // The active flag makes the set-up run once per return. While it is set, the zone test
            // is skipped and the stay-near step alone decides when the return is over.
            objective.stayNearActive = 1;
            aiGoal_StayNearPriorities_Init(objective.stayNear, context);
        }
        if (objective.stayNearActive != 0)
        {
            result = aiGoal_StayNearPriorities_Update(objective.stayNear, context);
            if (result != aiObjectiveStatus_Finished)
                return result;
            // Clearing the flag lets a later update test the zone again. There is no return here,
            // so evasion and the goal still get their turn in this same update.
            objective.stayNearActive = 0;
        }

        // Evasion needs both a unit type chosen at set-up and the fly-straight flag to be clear.
        // While it is busy, the goal's update is not called and its timers do not advance.
        if (objective.evasionEnabled != 0 && (knowledge.knowledgeFlags & aiKnowledgeFlag_FlyStraight) == 0)
        {
            result = aiGoal_EvasiveAction_Update(objective.evasion, logic, physics, knowledge, queue, controls,
                                                 timeStep);
            if (result != aiObjectiveStatus_Finished)
                return result;
        }
    }
    // Ids outside the goal range end the objective, but only after the pre-steps above have let it
    // through.
    if (objective.goalId <= aiGoalId_None || objective.goalId >= aiGoalId_Count)
        return aiObjectiveStatus_Finished;
    return UpdateGoal(objective, logic, context, knowledge);
}

// Call it once the goal is over or given up, while goalId still names the goal that was started,
// since the id picks the record to let go.
void aiGoalObjective_End(aiGoalObjective& objective)
{
    aiGoalRecord& goal = objective.goal;
    switch (objective.goalId)
    {
    case aiGoalId_FlyInFormation: aiGoal_FlyInFormation_End(goal.formation); break;
    // The engagement's end clears the engaging flag and lets go of its tokens and queries.
    case aiGoalId_EngageTarget: aiGoal_EngageTarget_End(goal.engage); break;
    case aiGoalId_HoldingPatternAtDistance: aiGoal_HoldingPatternAtDistance_End(goal.holding); break;
    case aiGoalId_FollowWaypoints: aiGoal_FollowWaypoints_End(goal.followWaypoints); break;
    case aiGoalId_StrafeGroundTarget: aiGoal_StrafeGroundTarget_End(goal.strafe); break;
    case aiGoalId_PowerAttackTarget: aiGoal_PowerAttackTarget_End(goal.powerAttack); break;
    case aiGoalId_AttackOrDefendTargetList: aiGoal_AttackOrDefendTargetList_End(goal.targetList); break;
    case aiGoalId_CrashInto: aiGoal_CrashInto_End(goal.crashInto); break;
    case aiGoalId_DropBombs: aiGoal_DropBombs_End(goal.dropBombs); break;
    case aiGoalId_WingmanIntercept: aiGoal_WingmanIntercept_End(goal.wingmanIntercept); break;
    case aiGoalId_HeadOnAttackTarget: aiGoal_HeadOnAttackTarget_End(goal.headOn); break;
    case aiGoalId_ScriptedAceKill: aiGoal_ScriptedAceKill_End(goal.aceKill); break;
    case aiGoalId_BelowAttackTarget: aiGoal_BelowAttackTarget_End(goal.belowAttack); break;
    // BreakFormation, Idle, FlyStraight and ForceManoeuvre have no end call of their own, and
    // Takeoff is covered by the gate's end below.
    default: break;
    }
    // Queries the gate still holds (a goal ended before its aircraft took off).
    aiTakeoffGate_End(objective.takeoffGate);
}

void aiGoal_Idle_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte)
{
    // The common set-up is enough, because the update's Idle case reads no goal record.
    aiGoalObjective_Init(objective, physics, aiGoalId_Idle, orderByte);
}
