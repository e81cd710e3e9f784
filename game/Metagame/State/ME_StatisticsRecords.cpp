/*
 * Describes the statistics enum, its criteria entries, the point values and the configuration to
 * the database, field by field.
 */
#include "Metagame/State/ME_StatisticsRecords.h"

#include "Database/DB_Registration.h"

// The names follow the enumerators 0 to 2; meStatisticsCriteria_None, the default of a new entry,
// has no name here.
DB_REGISTER_ENUM(meStatisticsCriteria, "ModelName", "EntityType", "LogicPropertiesID")

DB_REGISTER_STRUCT(meStatisticsCriteriaEntry)
{
    DB_ATTRIBUTE(CriteriaType);
    DB_ATTRIBUTE(CriteriaValue);
}

DB_REGISTER_STRUCT(meStatisticsPointValueEntry)
{
    DB_ATTRIBUTE(Criteria);
    DB_ATTRIBUTE(Value);
    DB_ATTRIBUTE(AIValue);
    DB_ATTRIBUTE(DamageValue);
    DB_ATTRIBUTE(AIDamageValue);
}

DB_REGISTER_STRUCT(meStatisticsConfiguration)
{
    DB_ATTRIBUTE(AssistTimeLimit);
    DB_ATTRIBUTE(AssistPointsPercentage);
    DB_ATTRIBUTE(PointsRequiredForLevel);
}
