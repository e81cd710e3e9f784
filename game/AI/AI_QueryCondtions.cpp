/*
 * Gives query conditions fixed outcomes: the occupancy tests return false, evaluation returns -1,
 * and ResolveCondition pairs an accepting primary predicate with a rejecting fallback whatever the
 * query.
 */
#include "AI/AI_QueryCondtions.h"

#include "Containers/UTL_AABBTree.h"
#include "Tracing/CR_Log.h"

// Only the kind decides; neither occupancy record is looked at.
bool aiQueryPredicate::Accepts(const aiEntityOccupancyData&, const aiEntityOccupancyData&) const
{
    return kind == AcceptAll;
}

bool aiQueryConditions_IsUntargeted(const aiEntityOccupancyData&)
{
    return false;
}

bool aiQueryConditions_HasFreeSlot(const aiEntityOccupancyData&, uint16_t)
{
    return false;
}

bool aiQueryConditions_IsAirborne(const aiEntityOccupancyData&)
{
    return false;
}

void aiQueryConditions::ResolveCondition(const aiQuery&, aiQueryPredicate* primary, aiQueryPredicate* fallback, bool)
{
    *primary = aiQueryPredicate::Accept();
    *fallback = aiQueryPredicate::Reject();
}

aiEntityId aiQuery_Evaluate(const aiQuery&, const utlAlignedBoxTree*, const aiEntityOccupancyData&, utlRandom*, bool)
{
    return -1;
}
