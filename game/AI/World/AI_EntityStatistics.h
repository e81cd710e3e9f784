#pragma once
// What the player did in a mission, for the valdry-token reward: each completed objective, each
// ace kill and the mission's totals. Plain records exposed to the object database (wrapped when
// the database creates them), so they can be stored, loaded and inspected by name. The player
// aircraft owns one aiValdryTokenStatistics from component creation to component destruction.

#include <cstdint>

#include "Database/DB_Vector.h"
#include "String/CR_String.h"

struct aiObjectiveStatistics
{
    int32_t ObjectiveID = -1;       // placement id of the objective
    crString ObjectiveDescription;  // its localised description
    double Time = 0.0;              // mission time of completion, seconds
};

struct aiAceKillStatistics
{
    dbVector<int32_t> HitLocations;  // hit-location numbers struck, in the order of the hits
    crString PlaneType;              // the victim's plane type
    double Time = 0.0;               // the player's flying time at the kill
};

struct aiValdryTokenStatistics
{
    dbVector<aiAceKillStatistics> AceKillDetails;
    dbVector<aiObjectiveStatistics> ObjectiveDetails;
    int32_t AceKillTokens = 0;  // tokens earned by ace kills
    crString MissionName;
};
