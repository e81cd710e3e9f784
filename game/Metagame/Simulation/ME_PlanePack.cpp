/*
 * Registers plane packs and their planes with the database under their attribute names and hands
 * out the cached type object that identifies each class in lookups.
 */
#include "Metagame/Simulation/ME_PlanePack.h"

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(mePlanePackPlane, dbNamedObject)
{
    DB_ATTRIBUTE(Plane);
    DB_ATTRIBUTE(Team);
    DB_ATTRIBUTE(UnitType);
    DB_ATTRIBUTE(Health);
}

DB_REGISTER_CLASS(mePlanePack, dbNamedObject)
{
    DB_ATTRIBUTE(Planes);
    DB_ATTRIBUTE(Id);
}

dbObjectType* mePlanePackPlane::GetStaticObjectType()
{
    return dbClassTypeCache<mePlanePackPlane>::Get();
}

dbObjectType* mePlanePack::GetStaticObjectType()
{
    return dbClassTypeCache<mePlanePack>::Get();
}
