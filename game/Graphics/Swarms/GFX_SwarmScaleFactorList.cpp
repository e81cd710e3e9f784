/*
 * Registers the swarm scale record and its one attribute with the database and supplies its type
 * object.
 */
#include "Graphics/Swarms/GFX_SwarmScaleFactorList.h"

#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(gfxSwarmScaleFactorList, dbNamedObject)
{
    DB_ATTRIBUTE(littlePeopleGlobalScale);
}

dbObjectType* gfxSwarmScaleFactorList::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmScaleFactorList>::Get();
}
