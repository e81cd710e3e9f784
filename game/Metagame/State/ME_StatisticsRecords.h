#pragma once
// The statistics configuration records of "global/metagame/missions/statistics/<set>": point
// values by entity criteria, the assist settings and the resource-point level thresholds.

#include <cstdint>

#include "Database/DB_Vector.h"
#include "String/CR_String.h"

enum meStatisticsCriteria : int32_t
{
    meStatisticsCriteria_ModelName = 0,
    meStatisticsCriteria_EntityType = 1,
    meStatisticsCriteria_LogicPropertiesID = 2,
    // Neither matches nor fails (a new criterion).
    meStatisticsCriteria_None = 3,
};

struct meStatisticsCriteriaEntry
{
    meStatisticsCriteria CriteriaType = meStatisticsCriteria_None;
    crString CriteriaValue;
};

struct meStatisticsPointValueEntry
{
    dbVector<meStatisticsCriteriaEntry> Criteria;
    // Points for a kill; the squad leader's points for a wingman's kill.
    float Value = 1.0f;
    float AIValue = 0.0f;
    // Points for damage worth the entity's whole maximum health (the leader's for a wingman's).
    float DamageValue = 0.0f;
    float AIDamageValue = 0.0f;
};

struct meStatisticsConfiguration
{
    // Seconds; older damage earns no assist at the victim's death.
    float AssistTimeLimit = 0.0f;
    // Share of the victim's kill value an assist earns, percent.
    float AssistPointsPercentage = 0.0f;
    // Resource-point level thresholds; the last caps the available points (100 when empty).
    dbVector<float> PointsRequiredForLevel;
};
