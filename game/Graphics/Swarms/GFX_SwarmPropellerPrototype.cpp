#include "Graphics/Swarms/GFX_SwarmPropellerPrototype.h"

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(gfxSwarmActorPropellerPrototype, dbNamedObject)
{
}

dbObjectType* gfxSwarmActorPropellerPrototype::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorPropellerPrototype>::Get();
}

gfxSwarmActorPropellerPrototype::~gfxSwarmActorPropellerPrototype() = default;
