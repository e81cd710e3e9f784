#pragma once
// Orders: entity messages of types 6-30 that start one objective or goal at once.

#include <cstdint>

#include "Maths/MA_Vector.h"

struct aiEntityMessage;
struct aiLogicComplex;
struct aiFlightPhysics;
struct aiFlightPhysicsRow;
struct aiGoalObjective;

// Lowest and highest order type.
constexpr int32_t aiOrderType_First = 6;
constexpr int32_t aiOrderType_Last = 30;

// Starts what the message orders; types outside 6-30, and 24, do nothing. Returns true when the
// message was an order this entity acted on.
bool aiOrders_Dispatch(const aiEntityMessage& message, aiLogicComplex& logic, const aiFlightPhysics& physics);

// The orders that start travel, formation, holding, manoeuvre and engagement goals (types 6-9,
// 12, 19, 25-29); false for the other types. objective is the Logic record's objective storage.
bool aiOrders_StartTravelOrder(aiGoalObjective& goal, void* objective, const aiEntityMessage& message,
                               const aiFlightPhysics& physics, const aiFlightPhysicsRow& properties);
// The FollowWaypoints goal of a Hold priority.
void aiOrders_StartFollowWaypoints(aiGoalObjective& goal, const aiFlightPhysics& physics, int32_t firstWaypoint,
                                   int32_t lastWaypoint, float speed);
// The AttackOrDefendTargetList goal of an Attack or Defend priority.
void aiOrders_StartTargetList(aiGoalObjective& goal, const aiFlightPhysics& physics, int32_t listId, bool defend,
                              float speed);
// The message's offset vector.
maVector3D aiOrders_Offset(const aiEntityMessage& message);
