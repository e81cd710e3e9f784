#include "AI/AI_Entity.h"

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(aiEntity, aiEntityPlacement) {}

dbObjectType* aiEntity::GetStaticObjectType()
{
    return dbClassTypeCache<aiEntity>::Get();
}

int32_t aiEntity_GetSwarmKind(int32_t entityType)
{
    switch (entityType)
    {
    case aiEntityType_SimpleAIAircraft:
    case aiEntityType_ComplexAIAircraft:
    case aiEntityType_PlayerAircraft:
    case aiEntityType_DyingAircraft:
        return 0;
    case aiEntityType_ComplexVehicle:
    case aiEntityType_SimpleVehicle:
    case aiEntityType_FlakGun:
    case aiEntityType_DyingVehicle:
        return 1;
    case aiEntityType_TrainLocomotive:
    case aiEntityType_TrainCarriage:
        return 3;
    case aiEntityType_Spotlight:
        return 5;
    case aiEntityType_Ship:
    case aiEntityType_DyingShip:
        return 6;
    case aiEntityType_LandMark:
        return 7;
    default:
        return 2;
    }
}
