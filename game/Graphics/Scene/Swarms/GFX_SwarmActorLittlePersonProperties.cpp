/*
 * Registers the infantry properties record and its four data fields with the object database, and
 * hands out the record's type object through a cache templated on the class.
 */
#include "Graphics/Scene/Swarms/GFX_SwarmActorLittlePersonProperties.h"

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(gfxSwarmActorLittlePersonProperties, dbNamedObject)
{
    DB_ATTRIBUTE(NumLODs);
    DB_ATTRIBUTE(TextureVariantNames);
    DB_ATTRIBUTE(LodThresholds);
    DB_ATTRIBUTE(HelmetNodes);
}

dbObjectType* gfxSwarmActorLittlePersonProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorLittlePersonProperties>::Get();
}
