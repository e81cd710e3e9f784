#include "AI/Wingmen/AI_Orders.h"

#include "AI/Decisions/AI_AirAttackGoals.h"
#include "AI/Decisions/AI_BombingGoals.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/Decisions/AI_InterceptGoals.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Combat/AI_StrafeGroundTarget.h"

namespace
{
struct OrderRow
{
    bool keepOrderId; // the objective gets the message's oID (else -1)
    bool clear;       // clear the action queue
};
constexpr bool k_keepOrderId = true;

// Rows by order type 6..30; type 24 acts on other receivers only.
constexpr OrderRow k_rows[aiOrderType_Last - aiOrderType_First + 1] = {
    {false, true},            // 6 FlyInFormation
    {false, true},            // 7 FlyInFormation without evasion
    {k_keepOrderId, true}, // 8 BreakFormation
    {k_keepOrderId, true}, // 9 BreakFormation
    {k_keepOrderId, false}, // 10 InterceptTarget
    {false, true},            // 11 idle objective
    {false, false},           // 12 HoldingPatternAtDistance
    {false, false},           // 13 attack-target objective
    {k_keepOrderId, true}, // 14 StrafeGroundTarget
    {false, false},           // 15 idle goal
    {k_keepOrderId, true}, // 16 PowerAttackTarget
    {k_keepOrderId, true}, // 17 HeadOnAttackTarget
    {k_keepOrderId, true}, // 18 BelowAttackTarget
    {k_keepOrderId, true}, // 19 FlyStraight
    {k_keepOrderId, true}, // 20 CrashInto
    {k_keepOrderId, true}, // 21 DropBombs
    {k_keepOrderId, true}, // 22 WingmanIntercept
    {k_keepOrderId, true}, // 23 ScriptedAceKill
    {false, false},           // 24 (not for this receiver)
    {k_keepOrderId, true}, // 25 ForceManoeuvre
    {k_keepOrderId, false}, // 26 travel objective along waypoints
    {k_keepOrderId, false}, // 27 travel objective along a path
    {k_keepOrderId, false}, // 28 Takeoff
    {k_keepOrderId, false}, // 29 EngageTarget
    {false, false},           // 30 attack-target objective
};

void StartOrdered(const aiEntityMessage& m, aiLogicComplex& logic, const aiFlightPhysics& physics)
{
    aiGoalObjective& goal = logic.objective.goal;
    const uint8_t byte = m.flag ? 1 : 0;
    const maVector3D offset = aiOrders_Offset(m);
    const bool hasOffset = m.offset[0] != 0.0f || m.offset[1] != 0.0f || m.offset[2] != 0.0f;
    const aiFlightPhysicsRow& row = aiFlightEnvironment_Published().Row(physics.m_common.m_propertiesIndex);
    const int32_t target = m.senderId;
    switch (m.type)
    {
    case 10: aiGoal_InterceptTarget_Start(goal, physics, byte, target, m.value0); return;
    case 11:
        aiObjective_StartIdle(logic.objective);
        logic.objective.head.orderId = 0;
        return;
    case 13:
    case 30: aiObjective_StartAttackTarget(logic.objective, physics, m.value0); return;
    case 14:
        aiGoal_StrafeGroundTarget_Start(goal, physics, byte, target, offset.x, offset.y, offset.z, m.value0);
        return;
    case 15: aiGoal_Idle_Start(goal, physics, byte); return;
    case 16: aiGoal_PowerAttackTarget_StartGoal(goal, physics, byte, target, m.value0); return;
    case 17: aiGoal_HeadOnAttackTarget_StartGoal(goal, physics, byte, target, m.value0); return;
    case 18: aiGoal_BelowAttackTarget_StartGoal(goal, physics, byte, target, m.value0); return;
    case 20: aiGoal_CrashInto_Start(goal, physics, byte, target); return;
    case 21: aiGoal_DropBombs_Start(goal, physics, byte, m.value0); return;
    case 22: aiGoal_WingmanIntercept_Start(goal, physics, byte, target, hasOffset ? 1 : 0); return;
    case 23:
        aiGoal_ScriptedAceKill_Start(goal, physics, byte, target, m.value0, m.integer0, m.integer1);
        return;
    default: aiOrders_StartTravelOrder(goal, &logic.objective, m, physics, row); return;
    }
}
} // namespace

bool aiOrders_Dispatch(const aiEntityMessage& message, aiLogicComplex& logic, const aiFlightPhysics& physics)
{
    if (message.type < aiOrderType_First || message.type > aiOrderType_Last || message.type == 24)
        return false;
    const OrderRow& row = k_rows[message.type - aiOrderType_First];
    const int32_t orderId = row.keepOrderId ? message.otherId : -1;
    aiObjective_End(logic.objective);
    logic.objective.head.orderId = orderId;
    if (row.clear)
        aiActionQueue_Clear(logic.actionQueue);
    StartOrdered(message, logic, physics);
    // The starters set the objective up afresh; the order it came from stays with it (the idle
    // objective of type 11 keeps its own).
    if (message.type != 11)
        logic.objective.head.orderId = orderId;
    return true;
}
