#pragma once
// Orders: entity messages of types 6-30 that start one objective or goal at once.

#include <cstdint>

struct aiEntityMessage;
struct aiLogicComplex;
struct aiPhysics;

// Lowest and highest order type.
constexpr int32_t aiOrderType_First = 6;
constexpr int32_t aiOrderType_Last = 30;

// Starts what the message orders; types outside 6-30, and 24, do nothing. Returns true when the
// message was an order this entity acted on.
bool aiOrders_Dispatch(const aiEntityMessage& message, aiLogicComplex& logic, const aiPhysics& physics);
