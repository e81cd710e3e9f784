/*
 * Registers a database class with no attributes and hands out its cached type object.
 */
#include "Sound/SO_WeaponType.h"

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(soWeaponType, dbNamedObject)
{
}

dbObjectType* soWeaponType::GetStaticObjectType()
{
    return dbClassTypeCache<soWeaponType>::Get();
}

soWeaponType::~soWeaponType() = default;
