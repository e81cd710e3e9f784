/*
 * Registers the path segment struct and the path object class with the database, so that a path's
 * segments are reachable as attributes.
 */
#include "AI/Mission/AI_PathObject.h"

#include "Database/DB_Registration.h"

DB_REGISTER_STRUCT(aiPathSegment)
{
    DB_ATTRIBUTE(P0);
    DB_ATTRIBUTE(P1);
    DB_ATTRIBUTE(Up0);
    DB_ATTRIBUTE(P3);
    DB_ATTRIBUTE(P2);
    DB_ATTRIBUTE(Up3);
}

DB_REGISTER_CLASS(aiPathObject, dbNamedObject)
{
    DB_ATTRIBUTE(segments);
}

dbObjectType* aiPathObject::GetStaticObjectType()
{
    return dbClassTypeCache<aiPathObject>::Get();
}
