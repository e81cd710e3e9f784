/*
 * Answers false to every message and leaves the logic untouched.
 */
#include "AI/AI_Orders.h"

bool aiOrders_Dispatch(const aiEntityMessage&, aiLogicComplex&, const aiPhysics&) { return false; }
