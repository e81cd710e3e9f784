/*
 * Gives the AI enumerations their text names and registers them with the database, keeping the
 * returned descriptions for the accessors. A name belongs to a value by its position alone, so
 * each table must keep the order of its enumeration in the header.
 */
#include "AI/Mission/AI_Enumerations.h"

#include "Database/DB_Registration.h"

const char* const k_aiTeamNames[aiTeam_Count] = {"Neutral", "Allies", "Axis", "Hostile"};

// Index 0 is SimpleAIAircraft and index 16 is Anchor. aiEntityType_None is 17 and must not be used
// as an index. A name left out at the end would compile and leave a null pointer.
const char* const k_aiEntityTypeNames[aiEntityType_Count] = {
    "SimpleAIAircraft", "ComplexAIAircraft", "PlayerAircraft", "DyingAircraft", "Building",     "LandMark",
    "ComplexVehicle",   "SimpleVehicle",     "LittlePeopleGroup", "TrainLocomotive", "TrainCarriage", "FlakGun",
    "Spotlight",        "Ship",              "DyingVehicle",   "DyingShip",     "Anchor",
};

const char* const k_aiUnitTypeNames[aiUnitType_Count] = {
    "Unknown",  "Fighter", "FighterBomber", "DiveBomber", "Bomber",  "Building", "LandMark",    "Car",
    "Train",    "FlakGun", "Spotlight",     "AATurret",   "Ship",    "LittlePeople", "NightFighter",
};

// The enumeration has no count value, so the 2 is written out here, in the header and in the
// registration call.
const char* const k_aiPlacementStatusNames[2] = {"Inactive", "Active"};

namespace
{
// The registered descriptions, remembered for the accessors; remade with the registry.
dbEnumType* s_teamType = nullptr;
dbEnumType* s_entityTypeType = nullptr;
dbEnumType* s_unitTypeType = nullptr;
dbEnumType* s_statusType = nullptr;

// Assigns without testing for earlier values, so a repeated run replaces the old pointers.
void aiEnumerations_Register()
{
    s_teamType = dbEnum_Register<aiTeam>(k_aiTeamNames, aiTeam_Count);
    s_entityTypeType = dbEnum_Register<aiEntityType>(k_aiEntityTypeNames, aiEntityType_Count);
    s_unitTypeType = dbEnum_Register<aiUnitType>(k_aiUnitTypeNames, aiUnitType_Count);
    s_statusType = dbEnum_Register<aiPlacementStatus>(k_aiPlacementStatusNames, 2);
}
dbStaticRegistrar<&aiEnumerations_Register> s_enumerationRegistrar;
}  // namespace

dbEnumType* aiTeam_GetEnumType()
{
    return s_teamType;
}

dbEnumType* aiEntityType_GetEnumType()
{
    return s_entityTypeType;
}

dbEnumType* aiUnitType_GetEnumType()
{
    return s_unitTypeType;
}

dbEnumType* aiPlacementStatus_GetEnumType()
{
    return s_statusType;
}
