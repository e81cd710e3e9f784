/*
 * Describes the front end's plane and font records to the database, so that their fields can be
 * filled by attribute name, and gives each record class its type object. The two structs are
 * registered as well because feSelectablePlane holds them as attributes.
 */
#include "Metagame/State/ME_FrontEndRecords.h"

#include "Database/DB_Registration.h"

// The names follow the enum's values: "Allied" is 0, "Axis" is 1. fePlaneTeam_Neither (2) has no
// name here and is the default of a record that gives no team.
DB_REGISTER_ENUM(fePlaneTeam, "Allied", "Axis")

DB_REGISTER_STRUCT(SelectablePlaneLightingSettings)
{
    DB_ATTRIBUTE(AmbientColor);
    DB_ATTRIBUTE(AmbientColor2);
    DB_ATTRIBUTE(LightDirection0);
    DB_ATTRIBUTE(LightColor0);
    DB_ATTRIBUTE(LightSpecular0);
    DB_ATTRIBUTE(LightDirection1);
    DB_ATTRIBUTE(LightColor1);
    DB_ATTRIBUTE(LightSpecular1);
    DB_ATTRIBUTE(FogRange);
    DB_ATTRIBUTE(FogColor);
}

DB_REGISTER_STRUCT(fePlaneRatings)
{
    DB_ATTRIBUTE(WeaponsRating);
    DB_ATTRIBUTE(SpeedRating);
    DB_ATTRIBUTE(AgilityRating);
    DB_ATTRIBUTE(ArmorRating);
}

DB_REGISTER_CLASS(feSelectablePlane, dbNamedObject)
{
    // A field of the class that is not listed here is not registered as an attribute, so a new
    // stored field needs its own line.
    DB_ATTRIBUTE(ModelPath);
    DB_ATTRIBUTE(ModelFile);
    DB_ATTRIBUTE(ImageFile);
    DB_ATTRIBUTE(StartPosition);
    DB_ATTRIBUTE(EndPosition);
    DB_ATTRIBUTE(FlyInTime);
    DB_ATTRIBUTE(LightingSettings);
    DB_ATTRIBUTE(AudioID);
    DB_ATTRIBUTE(isDLCPlane);
    DB_ATTRIBUTE(PlaneRatings);
}

DB_REGISTER_CLASS(mePlaneVariant, dbNamedObject)
{
    DB_ATTRIBUTE(PlaneTeam);
    DB_ATTRIBUTE(NumVariants);
}

DB_REGISTER_CLASS(meSelectablePlanes, dbNamedObject)
{
    DB_ATTRIBUTE(SelectablePlanes);
}

DB_REGISTER_CLASS(meFontList, dbNamedObject)
{
    DB_ATTRIBUTE(Fonts);
}

dbObjectType* feSelectablePlane::GetStaticObjectType()
{
    // GetObjectType returns this same pointer, so an object's class can be tested by comparing it.
    return dbClassTypeCache<feSelectablePlane>::Get();
}

dbObjectType* mePlaneVariant::GetStaticObjectType()
{
    return dbClassTypeCache<mePlaneVariant>::Get();
}

dbObjectType* meSelectablePlanes::GetStaticObjectType()
{
    return dbClassTypeCache<meSelectablePlanes>::Get();
}

dbObjectType* meFontList::GetStaticObjectType()
{
    return dbClassTypeCache<meFontList>::Get();
}
