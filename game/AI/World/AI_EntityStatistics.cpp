/*
 * Exposes the three statistics structs to the object database by member name;
 * aiValdryTokenStatistics holds vectors of the other two, so one instance carries a whole
 * mission's record.
 */
#include "AI/World/AI_EntityStatistics.h"

#include "Database/DB_Registration.h"

DB_REGISTER_STRUCT(aiObjectiveStatistics)
{
    DB_ATTRIBUTE(ObjectiveID);
    DB_ATTRIBUTE(ObjectiveDescription);
    DB_ATTRIBUTE(Time);
}

DB_REGISTER_STRUCT(aiAceKillStatistics)
{
    DB_ATTRIBUTE(HitLocations);
    DB_ATTRIBUTE(PlaneType);
    DB_ATTRIBUTE(Time);
}

DB_REGISTER_STRUCT(aiValdryTokenStatistics)
{
    DB_ATTRIBUTE(AceKillDetails);
    DB_ATTRIBUTE(ObjectiveDetails);
    DB_ATTRIBUTE(AceKillTokens);
    DB_ATTRIBUTE(MissionName);
}
