// The entity methods callable by name, and the installation of the live entity classes as the
// database's entity types.

#include "AI/AI_EntityMethods.h"

#include "AI/AI_AircraftEntity.h"
#include "AI/AI_BuildingEntity.h"
#include "AI/AI_EntityClasses.h"
#include "AI/AI_EntityTypes.h"
#include "AI/AI_FlakGunEntity.h"
#include "AI/AI_LandMarkEntity.h"
#include "AI/AI_LittlePeopleGroupEntity.h"
#include "AI/AI_PlayerAircraftEntity.h"
#include "AI/AI_ShipEntity.h"
#include "AI/AI_SpotlightEntity.h"
#include "AI/AI_TrainEntities.h"
#include "AI/AI_VehicleEntity.h"
#include "Database/DB_Registration.h"

// Makes the database build live entity objects: the install function sets, for the entity classes
// it names, the function that creates the matching C++ class. Registering the methods does
// nothing, and both name lookups return null.
void aiEntityMethods_Register() {}

// Test the result before printing it, as null is the answer for any index.
const char* aiEntityMethods_GetEntityMethodName(int32_t) { return nullptr; }
const char* aiEntityMethods_GetAircraftMethodName(int32_t) { return nullptr; }

// Call this before the database creates entities, since objects made earlier keep the class they
// were built with.
void aiEntity_InstallDatabaseClass()
{
    // The constant and the template argument must name the same class. Nothing ties them together,
    // so a mixed-up pair would still compile and create the wrong kind of object.
    aiEntityTypes_SetCreateFunction(aiEntityClass_Entity, &dbClass_Create<aiEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_Aircraft, &dbClass_Create<aiAircraftEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_PlayerAircraft, &dbClass_Create<aiPlayerAircraftEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_Building, &dbClass_Create<aiBuildingEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_FlakGun, &dbClass_Create<aiFlakGunEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_LandMark, &dbClass_Create<aiLandMarkEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_Ship, &dbClass_Create<aiShipEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_Spotlight, &dbClass_Create<aiSpotlightEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_TrainCarriage, &dbClass_Create<aiTrainCarriageEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_TrainLocomotive, &dbClass_Create<aiTrainLocomotiveEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_Vehicle, &dbClass_Create<aiVehicleEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_LittlePeopleGroup, &dbClass_Create<aiLittlePeopleGroupEntity>);
    aiEntityMethods_Register();
}
