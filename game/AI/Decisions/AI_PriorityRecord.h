#pragma once
// The priority record of the mission data and the names its text fields take.

#include <cstdint>

enum aiPriorityType : int32_t
{
    aiPriorityType_Invalid = 0,
    aiPriorityType_Hold = 1,
    aiPriorityType_Attack = 2,
    aiPriorityType_Defend = 3,
    aiPriorityType_Escort = 4,
    aiPriorityType_Containment = 5,
    aiPriorityType_Invalid6 = 6,
};

enum aiPriorityTarget : int32_t
{
    aiPriorityTarget_Invalid = 0,
    aiPriorityTarget_EntityList = 1,
    aiPriorityTarget_Squad = 2,
    aiPriorityTarget_WaypointStart = 3,
    aiPriorityTarget_WaypointEnd = 4,
    aiPriorityTarget_Anchor = 5,
    aiPriorityTarget_Entity = 6,
};

enum aiEscortType : int32_t
{
    aiEscortType_Offset = 1,
    aiEscortType_Join = 2,
    aiEscortType_None = 3,
};

// One priority placement (48 bytes; the table of large constant 60, indexed by priority index).
struct aiPriorityRecord
{
    int32_t placementId;        // -1: invalid record
    int32_t type;               // aiPriorityType
    int32_t targetType;         // aiPriorityTarget
    int32_t escortType;         // aiEscortType
    union
    {
        float escortOffset[3];  // escort type 1
        int32_t escortIndex;    // escort type 2 (first word); -1 otherwise
    };
    int32_t strategicValue;
    float zoneInner;
    float zoneOuter;
    float speed;
    int32_t target;             // list, squad, waypoint, anchor or placement id by targetType
};
static_assert(sizeof(aiPriorityRecord) == 48);

// A record as the loader leaves one whose mission names only its placement, type and target: no
// escort, strategic value 1, zones 500 and 1000 m, the aircraft's own speed (-1).
inline aiPriorityRecord aiPriority_MakeRecord(int32_t placementId, int32_t type, int32_t targetType, int32_t target)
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

constexpr uint32_t aiPriorityLargeConstant_Table = 60;

// Exact names give their values; other text is read as a leading decimal number (0 without
// one) with the "Unknown ..." warning. Escort types: "Offset" 1, "Join" 2, anything else 3.
int32_t aiPriority_ParseType(const char* text);
int32_t aiPriority_ParseTarget(const char* text);
int32_t aiPriority_ParseEscortType(const char* text);
