/*
 * Registers a ship type's spotlight values as database attributes under their member names and
 * hands out the cached type object that GetObjectType returns for an instance.
 */
#include "AI/SkyDefences/AI_SearchlightProperties.h"

#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(aiShipSpotlightProperties, dbNamedObject)
{
    DB_ATTRIBUTE(LeftBound);
    DB_ATTRIBUTE(RightBound);
    DB_ATTRIBUTE(TopBound);
    DB_ATTRIBUTE(BottomBound);
    DB_ATTRIBUTE(MaxPitchRate);
    DB_ATTRIBUTE(MaxYawRate);
    DB_ATTRIBUTE(ArcSweepTime);
    DB_ATTRIBUTE(NumberOfSpotlights);
    DB_ATTRIBUTE(LightSizeScaleFactor);
    DB_ATTRIBUTE(FloorHeight);
    DB_ATTRIBUTE(Range);
}

dbObjectType* aiShipSpotlightProperties::GetStaticObjectType()
{
    return dbClassTypeCache<aiShipSpotlightProperties>::Get();
}
