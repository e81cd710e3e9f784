#pragma once
// A priority record of the mission's table as the loader leaves it, with the fields a test names.

#include "AI/Decisions/AI_PriorityRecord.h"

inline aiPriorityRecord twPriorityRecord(int32_t placementId, int32_t type, int32_t targetType, int32_t target)
{
    return aiPriority_MakeRecord(placementId, type, targetType, target);
}
