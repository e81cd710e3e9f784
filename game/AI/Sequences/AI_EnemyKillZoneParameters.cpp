/*
 * Registers aiEKZParameters with the database, exposing its one attribute, ZoomTime, for loading.
 */
#include "AI/Sequences/AI_EnemyKillZone.h"

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(aiEKZParameters, dbNamedObject)
{
    DB_ATTRIBUTE(ZoomTime);
}

dbObjectType* aiEKZParameters::GetStaticObjectType()
{
    return dbClassTypeCache<aiEKZParameters>::Get();
}
