#pragma once
// The methods that scripts, mission action sequences and the live editor call on entities by
// name: 27 on "aiEntity" and two more on "aiAircraftEntity". Each checks its arguments' kinds
// first and does nothing (false) on the first mismatch or missing value; script problems go to
// the "script" channel.

#include <cstdint>

class dbMethodType;
class dbObjectType;

constexpr int32_t aiEntityMethods_EntityCount = 27;
constexpr int32_t aiEntityMethods_AircraftCount = 2;

// Adds the two method tables to the entity types of the current type registry, once; later calls
// change nothing. Run by the game's static initialisation and by aiEntity_InstallDatabaseClass.
void aiEntityMethods_Register();

// The method's name in registration order ("SetSpeed", ... for the entity; "StartSmokeTrail",
// "StopSmokeTrail" for the aircraft); null out of range.
const char* aiEntityMethods_GetEntityMethodName(int32_t index);
const char* aiEntityMethods_GetAircraftMethodName(int32_t index);
