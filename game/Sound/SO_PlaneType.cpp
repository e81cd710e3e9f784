/*
 * Registers soPlaneType with the object database under dbNamedObject, with no fields.
 */
#include "Sound/SO_PlaneType.h"

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(soPlaneType, dbNamedObject)
{
}

dbObjectType* soPlaneType::GetStaticObjectType()
{
    return dbClassTypeCache<soPlaneType>::Get();
}

soPlaneType::~soPlaneType() = default;
