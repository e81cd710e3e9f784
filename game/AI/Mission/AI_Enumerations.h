#pragma once
// The AI enumerations that database files and mission data name by text. Each is a 32-bit
// value in the records that hold it; the database knows them by the names below.

#include <cstdint>

#include "Database/DB_Types.h"

enum aiTeam : int32_t
{
    aiTeam_Neutral = 0,
    aiTeam_Allies = 1,
    aiTeam_Axis = 2,
    aiTeam_Hostile = 3,
    aiTeam_Count = 4,
};

enum aiEntityType : int32_t
{
    aiEntityType_SimpleAIAircraft = 0,
    aiEntityType_ComplexAIAircraft,
    aiEntityType_PlayerAircraft,
    aiEntityType_DyingAircraft,
    aiEntityType_Building,
    aiEntityType_LandMark,
    aiEntityType_ComplexVehicle,
    aiEntityType_SimpleVehicle,
    aiEntityType_LittlePeopleGroup,
    aiEntityType_TrainLocomotive,
    aiEntityType_TrainCarriage,
    aiEntityType_FlakGun,
    aiEntityType_Spotlight,
    aiEntityType_Ship,
    aiEntityType_DyingVehicle,
    aiEntityType_DyingShip,
    aiEntityType_Anchor,
    aiEntityType_Count,
    // An entity placement that names no type yet.
    aiEntityType_None = aiEntityType_Count,
};

// The land-bound kinds: buildings, landmarks, vehicles, trains, flak guns and searchlights
// (not little people, ships or the dying kinds).
constexpr bool aiEntityType_IsGroundUnit(int32_t type)
{
    switch (type)
    {
    case aiEntityType_Building:
    case aiEntityType_LandMark:
    case aiEntityType_ComplexVehicle:
    case aiEntityType_SimpleVehicle:
    case aiEntityType_TrainLocomotive:
    case aiEntityType_TrainCarriage:
    case aiEntityType_FlakGun:
    case aiEntityType_Spotlight:
        return true;
    default:
        return false;
    }
}

enum aiUnitType : int32_t
{
    aiUnitType_Unknown = 0,
    aiUnitType_Fighter,
    aiUnitType_FighterBomber,
    aiUnitType_DiveBomber,
    aiUnitType_Bomber,
    aiUnitType_Building,
    aiUnitType_LandMark,
    aiUnitType_Car,
    aiUnitType_Train,
    aiUnitType_FlakGun,
    aiUnitType_Spotlight,
    aiUnitType_AATurret,
    aiUnitType_Ship,
    aiUnitType_LittlePeople,
    aiUnitType_NightFighter,
    aiUnitType_Count,
};

// Whether a placement takes part in the mission; the database calls this type "Status".
enum aiPlacementStatus : int32_t
{
    aiPlacementStatus_Inactive = 0,
    aiPlacementStatus_Active = 1,
};
DB_FIXED_TYPE_NAME(aiPlacementStatus, "Status");

// Which priority of an entity placement is asked for.
enum aiPriorityKind : int32_t
{
    aiPriorityKind_Forced = -2,
    aiPriorityKind_None = -1,
    aiPriorityKind_Primary = 0,
    aiPriorityKind_Secondary = 1,
    aiPriorityKind_Tertiary = 2,
    aiPriorityKind_Containment = 3,
    aiPriorityKind_Max = 4,
};

// The value names in value order, and their counts (4, 17, 15, 2).
extern const char* const k_aiTeamNames[aiTeam_Count];
extern const char* const k_aiEntityTypeNames[aiEntityType_Count];
extern const char* const k_aiUnitTypeNames[aiUnitType_Count];
extern const char* const k_aiPlacementStatusNames[2];

// The database descriptions of the enumerations (null before registration has run).
class dbEnumType;
dbEnumType* aiTeam_GetEnumType();
dbEnumType* aiEntityType_GetEnumType();
dbEnumType* aiUnitType_GetEnumType();
dbEnumType* aiPlacementStatus_GetEnumType();
