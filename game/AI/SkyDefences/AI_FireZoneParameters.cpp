/*
 * Registers the fire zone record with the database, looks it up by its path and reduces it to the
 * three values a zone works with. A null record is no error: the conversion then hands back the
 * struct's own defaults.
 */
#include "AI/SkyDefences/AI_FireZoneParameters.h"

#include <algorithm>

#include "AI/World/AI_EntitySettings.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(aiFireZoneParameters, dbNamedObject)
{
    DB_ATTRIBUTE(Inner_Border_1_Small);
    DB_ATTRIBUTE(Inner_Border_2_Medium);
    DB_ATTRIBUTE(Inner_Border_3_Large);
    DB_ATTRIBUTE(Inner_Border_4_XLarge);
    DB_ATTRIBUTE(Proportion_2_Medium);
    DB_ATTRIBUTE(Proportion_3_Large);
    DB_ATTRIBUTE(Proportion_4_XLarge);
    DB_ATTRIBUTE(Proportion_5_XXLarge);
}

dbObjectType* aiFireZoneParameters::GetStaticObjectType()
{
    return dbClassTypeCache<aiFireZoneParameters>::Get();
}

const aiFireZoneParameters* aiFireZoneParameters_Find()
{
    return static_cast<const aiFireZoneParameters*>(aiSettings_FindRecord(
        "global/effects/FireZoneParameters", aiFireZoneParameters::GetStaticObjectType(), "fire zones use the defaults"));
}

aiFireZoneSettings aiFireZoneSettings_From(const aiFireZoneParameters* parameters)
{
    aiFireZoneSettings settings;
    if (parameters == nullptr)
        return settings;
    settings.smallDepth = parameters->Inner_Border_1_Small;
    // Both proportions are held at 1 or more, so a record with 0 is read as 1, every building; the
    // depth goes through unchanged.
    settings.smallProportion = std::max(parameters->Proportion_2_Medium, int32_t(1));
    settings.largeProportion = std::max(parameters->Proportion_5_XXLarge, int32_t(1));
    return settings;
}
