// The database type "aiEntity". It sits with the placement types so that the database tool knows
// it too; the tool has no entity code, so the type makes plain entity records until the game
// installs the real entity class (aiEntity_SetDatabaseCreate).

#include "AI/AI_Entity.h"

#include <new>

#include "Database/DB_Registration.h"

namespace
{
// What the tool creates: the entity's stored fields under the entity's type.
class aiEntityRecord final : public aiEntityPlacement
{
public:
    dbObjectType* GetObjectType() const override { return aiEntity::GetStaticObjectType(); }
};

dbCreateFunction g_entityCreate = nullptr;

dbNamedObject* CreateEntity(dbObjectType* type, void* memory, void* extra)
{
    if (g_entityCreate != nullptr)
        return g_entityCreate(type, memory, extra);
    static_assert(sizeof(aiEntityRecord) <= sizeof(aiEntity), "records fit the entity's storage");
    if (memory != nullptr)
        return ::new (memory) aiEntityRecord();
    return new aiEntityRecord();
}

void DestroyEntity(dbNamedObject* object, bool inPlace)
{
    if (object == nullptr)
        return;
    if (inPlace)
        object->~dbNamedObject();
    else
        delete object;
}
} // namespace

DB_REGISTRATION_BODY(aiEntity, "aiEntity", &CreateEntity, &DestroyEntity, dbReg.template Base<aiEntityPlacement>()) {}

dbObjectType* aiEntity::GetStaticObjectType()
{
    return dbClassTypeCache<aiEntity>::Get();
}

void aiEntity_SetDatabaseCreate(dbCreateFunction create)
{
    g_entityCreate = create;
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
