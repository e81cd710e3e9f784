/*
 * Sets up a goal objective and steps it. Init fills the head, the take-off gate, the evasion state
 * and the goal id that Update reads, so it has to run first. Update takes the gate, stay-near and
 * evasion in that order; a result other than Finished from one of them is returned at once and the
 * goal is not reached in that step. Unit type and speed band come from the flight-properties row
 * selected by the index in the physics record.
 */
#include "AI/AI_GoalObjective.h"

#include <cstring>

#include "AI/AI_FlightModel.h"
#include "AI/AI_Knowledge.h"
#include "AI/AI_Objective.h"
#include "AI/AI_PhysicsRecord.h"
#include "Tracing/CR_Log.h"

namespace
{
bool IsGrounded(const aiFlightPhysics& physics)
{
    return (physics.m_flightFlags & aiFlightFlag_OnGround) != 0;
}

const aiFlightPhysicsRow& RowOf(const aiFlightPhysics& physics)
{
    // The row lives in the published table (or is the static default row).
    const aiFlightEnvironment environment = aiFlightEnvironment_Published();
    return environment.Row(physics.m_common.m_propertiesIndex);
}

int32_t UnitTypeOf(const aiFlightPhysics& physics)
{
    return RowOf(physics).UnitType;
}

// ---------------------------------------------------------------------------
// Goals whose updates are linked in later: until then a goal that cannot run fails with a log
// line, and the pre-steps pass.
int32_t UnavailableGoal(int32_t goalId)
{
    crLog_Error("aiGoalObjective_Update - goal %d is not available\n", int(goalId));
    return aiObjectiveStatus_Failed;
}

int32_t StayNearUpdate(aiGoalObjective&, aiLogicComplex&, aiFlightPhysics&, aiKnowledgeComplex&, aiActionQueue&,
                       aiFlightControls&, float)
{
    return aiObjectiveStatus_Finished;
}

bool OutsidePriorityArea(const aiKnowledgeComplex&, const aiFlightPhysics&)
{
    return false;
}

void StayNearInit(aiGoalObjective&, aiLogicComplex&, aiActionQueue&, aiFlightControls&, aiFlightPhysics&) {}

int32_t EvasionUpdate(aiGoalObjective&, aiLogicComplex&, aiFlightPhysics&, aiKnowledgeComplex&, aiActionQueue&,
                      aiFlightControls&, float)
{
    return aiObjectiveStatus_Finished;
}

// The record is plain bytes with no named fields, so the state goes in by memcpy. Only the first
// four bytes are written; the other 124 keep what they held.
void EvasionInit(aiGoal_EvasiveAction& record)
{
    const int32_t idle = 2;
    std::memcpy(&record, &idle, sizeof(idle));
}
} // namespace

// ---------------------------------------------------------------------------
void aiTakeoffGate_Init(aiTakeoffGate& gate, const aiFlightPhysics& physics)
{
    if (!IsGrounded(physics))
    {
        // An airborne start returns here with the takeoff bytes as they were; only the grounded
        // path clears them.
        gate.takeoffDone = 1;
        return;
    }
    gate.takeoffDone = 0;
    std::memset(&gate.takeoff, 0, sizeof(gate.takeoff));
}

int32_t aiTakeoffGate_Update(aiTakeoffGate& gate, aiLogicComplex&, aiFlightPhysics&, aiKnowledgeComplex&,
                             aiActionQueue&, aiFlightControls&, float)
{
    if (gate.takeoffDone != 0)
        return aiObjectiveStatus_Finished;
    return aiObjectiveStatus_Finished;
}

// The head's orderId and elapsed, the stay-near record and the goal union are left untouched, so a
// starter that relies on them fills them itself.
void aiGoalObjective_Init(aiGoalObjective& objective, const aiFlightPhysics& physics, int32_t goalId, uint8_t orderByte)
{
    objective.head.m_update = aiObjectiveKind_Goal;
    objective.head.weight = 1.0f;
    aiTakeoffGate_Init(objective.takeoffGate, physics);
    EvasionInit(objective.evasion);
    objective.goalId = goalId;
    objective.stayNearActive = 0;
    objective.orderByte = orderByte;
    const int32_t unitType = UnitTypeOf(physics);
    // The range test has to come first, since shifting a 32-bit value by 32 or more is undefined.
    // Mask 0x4006 has bits 1, 2 and 14 set: type 2 shifts it to 0x1001, low bit 1, enabled; type 3
    // shifts it to 0x800, low bit 0, disabled.
    objective.evasionEnabled =
        unitType >= 0 && unitType < 32 && ((aiGoal_EvasionUnitMask >> uint32_t(unitType)) & 1u) != 0 ? 1 : 0;
}

int32_t aiGoalObjective_Update(aiGoalObjective& objective, aiLogicComplex& logic, aiFlightPhysics& physics,
                               aiKnowledgeComplex& knowledge, aiActionQueue& queue, aiFlightControls& controls,
                               float timeStep)
{
    // Takeoff skips the pre-steps because its own case below runs the same gate.
    if (objective.goalId != aiGoalId_Takeoff)
    {
        int32_t result =
            aiTakeoffGate_Update(objective.takeoffGate, logic, physics, knowledge, queue, controls, timeStep);
        if (result != aiObjectiveStatus_Finished)
            return result;

        // Area and flag are tested only while stay-near is off. Once on, it is stepped on each
        // call that passes the gate until it reports Finished, even if the flag is set meanwhile.
        if (objective.stayNearActive == 0 && OutsidePriorityArea(knowledge, physics) &&
            (knowledge.knowledgeFlags & aiKnowledgeFlag_StayNear) == 0)
        {
            objective.stayNearActive = 1;
            StayNearInit(objective, logic, queue, controls, physics);
        }
        if (objective.stayNearActive != 0)
        {
            result = StayNearUpdate(objective, logic, physics, knowledge, queue, controls, timeStep);
            if (result != aiObjectiveStatus_Finished)
                return result;
            objective.stayNearActive = 0;
        }

        if (objective.evasionEnabled != 0 && (knowledge.knowledgeFlags & aiKnowledgeFlag_FlyStraight) == 0)
        {
            result = EvasionUpdate(objective, logic, physics, knowledge, queue, controls, timeStep);
            if (result != aiObjectiveStatus_Finished)
                return result;
        }
    }

    switch (objective.goalId)
    {
    case aiGoalId_Idle: return aiObjectiveStatus_Running;
    case aiGoalId_Takeoff:
        return aiTakeoffGate_Update(objective.takeoffGate, logic, physics, knowledge, queue, controls, timeStep);
    case aiGoalId_FlyStraight:
        // Set after the pre-steps, so evasion can still run in this goal's first step; later steps
        // skip it while the flag stays set.
        knowledge.knowledgeFlags |= aiKnowledgeFlag_FlyStraight;
        return UnavailableGoal(objective.goalId);
    default:
        // Ids outside 1 to 19 count as finished, not failed, so 0 or 20 ends without a log line.
        if (objective.goalId <= aiGoalId_None || objective.goalId >= aiGoalId_Count)
            return aiObjectiveStatus_Finished;
        return UnavailableGoal(objective.goalId);
    }
}

void aiGoalObjective_End(aiGoalObjective& objective)
{
    (void)objective;
}

void aiGoal_Idle_Start(aiGoalObjective& objective, const aiFlightPhysics& physics, uint8_t orderByte)
{
    aiGoalObjective_Init(objective, physics, aiGoalId_Idle, orderByte);
}

// With a band of 100 to 300 and a default of 0.375, speed 0.5 gives 200, -1 gives 175, and exactly
// 1 is still a fraction and gives 300. Above 1 the value is returned unclamped, so 400 stays 400.
float aiGoal_ResolveSpeed(float speed, float minAirSpeed, float maxAirSpeed, float defaultFraction)
{
    if (speed > 1.0f)
        return speed;
    const float fraction = speed < 0.0f ? defaultFraction : speed;
    return minAirSpeed + fraction * (maxAirSpeed - minAirSpeed);
}

float aiGoal_ResolveSpeedFor(float speed, const aiFlightPhysics& physics, float defaultFraction)
{
    // Looked up on each call, so the band follows the properties index the physics record holds
    // now.
    const aiFlightPhysicsRow& row = RowOf(physics);
    return aiGoal_ResolveSpeed(speed, row.MinAirSpeed, row.MaxAirSpeed, defaultFraction);
}
