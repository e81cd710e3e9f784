#pragma once
// A priority record of the mission's table as the loader leaves it, with the fields a test names.

#include "AI/Decisions/AI_PriorityRecord.h"

inline aiPriorityRecord twPriorityRecord(int32_t placementId, int32_t type, int32_t targetType, int32_t target)
{
    aiPriorityRecord record = {};
    record.placementId = placementId;
    record.type = type;
    record.targetType = targetType;
    record.escortType = aiEscortType_None;
    record.escortIndex = -1;
    record.strategicValue = 1;
    record.zoneInner = 500.0f;
    record.zoneOuter = 1000.0f;
    record.speed = -1.0f;
    record.target = target;
    return record;
}
