#pragma once
// The entity classes as database object types, one per class and named as the class, so that the
// mission database makes its entities by class name. The types live with the placement types, so
// the database tool (which has no entity code) knows them too: until the game installs a class's
// create function (aiEntity_InstallDatabaseClass), the type makes a plain record of the class's
// stored fields, laid out as the class lays them out.

#include <cstdint>

#include "Database/DB_ObjectType.h"

// The registered types, indexed by aiEntityClass (AI/AI_EntityClasses.h); null out of range or
// before the registry holds them.
dbObjectType* aiEntityTypes_GetObjectType(int32_t cls);
// The type's registered name ("aiEntity", "aiAircraftEntity", ...); "none" out of range.
const char* aiEntityTypes_GetTypeName(int32_t cls);

// The create function the type uses from now on: the game's live class. Null returns the type
// to the plain record. Out-of-range classes are ignored.
void aiEntityTypes_SetCreateFunction(int32_t cls, dbCreateFunction create);
dbCreateFunction aiEntityTypes_GetCreateFunction(int32_t cls);

// A function run once the entity types are registered, and again whenever the type registry is
// filled anew: the game adds the entity methods with it. Runs at once when the types exist.
void aiEntityTypes_SetRegistrationHook(void (*hook)());
