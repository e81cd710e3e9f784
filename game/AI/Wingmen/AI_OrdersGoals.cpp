// The orders whose goals are laid out with the travel, holding and engagement goals.
#include "AI/Combat/AI_EngageTarget.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/Decisions/AI_HoldingGoals.h"
#include "AI/Wingmen/AI_Orders.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Decisions/AI_TargetListGoal.h"
#include "AI/Decisions/AI_TravelGoals.h"
#include "AI/Decisions/AI_TravelObjective.h"

namespace
{
// The holding radius of an order of type 12.
constexpr float k_orderHoldingRadius = 1400.0f;
} // namespace

maVector3D aiOrders_Offset(const aiEntityMessage& message)
{
    return maVector3D(message.offset[0], message.offset[1], message.offset[2]);
}

// Returns true once a goal is started for the message's type, and false with nothing touched for a
// type outside the switch. The objective pointer is used by types 26 and 27 alone and is cast
// without a check, so for those it must point to an aiTravelObjective.
bool aiOrders_StartTravelOrder(aiGoalObjective& goal, void* objective, const aiEntityMessage& m,
                               const aiFlightPhysics& physics, const aiFlightPhysicsRow& row)
{
    const uint8_t byte = m.flag ? 1 : 0;
    const int32_t target = m.senderId;
    switch (m.type)
    {
    case 6:
    case 7:
        aiGoal_FlyInFormation_Start(goal, physics, row, byte, target, m.integer0, aiOrders_Offset(m), m.type == 7);
        return true;
    case 8:
    // The flag is true for the lower number here, type 8, whereas the pairs 6/7 and 26/27 set it
    // for the higher one.
    case 9: aiGoal_BreakFormation_Start(goal, physics, row, byte, m.type == 8); return true;
    case 12:
        aiGoal_HoldingPattern_StartOrder(goal, physics, row, byte, target, k_orderHoldingRadius, m.value0);
        return true;
    case 19: aiGoal_FlyStraight_Start(goal, physics, row, byte, m.value0); return true;
    case 25: aiGoal_ForceManoeuvre_Start(goal, physics, row, byte, m.integer0, target, m.value0); return true;
    case 26:
    case 27:
        aiTravelObjective_Start(*static_cast<aiTravelObjective*>(objective), physics, row, target, m.type == 27,
                                m.value0);
        return true;
    case 28: aiGoal_Takeoff_Start(goal, physics, row, byte, target, false, m.value0, m.value1, m.value2); return true;
    case 29:
        // This goal takes the entity's own id next to the target's, and no properties row.
        aiGoal_EngageTarget_Start(goal, physics, byte, int32_t(physics.m_common.m_entityId), target, m.value0);
        return true;
    default: return false;
    }
}

// Finds the row through the published flight environment by the entity's properties index, so the
// environment must be published first. The fixed 0 fills the argument that an order takes from its
// message flag.
void aiOrders_StartFollowWaypoints(aiGoalObjective& goal, const aiFlightPhysics& physics, int32_t firstWaypoint,
                                   int32_t lastWaypoint, float speed)
{
    const aiFlightPhysicsRow& row = aiFlightEnvironment_Published().Row(physics.m_common.m_propertiesIndex);
    aiGoal_FollowWaypoints_Start(goal, physics, row, 0, firstWaypoint, lastWaypoint, speed);
}

void aiOrders_StartTargetList(aiGoalObjective& goal, const aiFlightPhysics& physics, int32_t listId, bool defend,
                              float speed)
{
    aiGoal_AttackOrDefendTargetList_Start(goal, physics, 0, listId, defend, speed);
}
