/*
 * Registers the aircraft damage thresholds as database attributes and grades a health fraction by
 * comparing it with them in turn. The find function looks the settings record up by path and type,
 * so its cast is to the type it asked for.
 */
#include "AI/Damage/AI_PlaneDamageSettings.h"

#include "AI/World/AI_EntitySettings.h"

#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(aiPlaneDamageSettings, dbNamedObject)
{
    DB_ATTRIBUTE(HeavyDamageLevel);
    DB_ATTRIBUTE(MediumDamageLevel);
    DB_ATTRIBUTE(LightDamageLevel);
    DB_ATTRIBUTE(VeryLightDamageLevel);
    DB_ATTRIBUTE(NoDamageLevel);
    DB_ATTRIBUTE(DamageLevel_1);
    DB_ATTRIBUTE(DamageLevel_2);
    DB_ATTRIBUTE(DamageLevel_3);
    DB_ATTRIBUTE(DamageLevel_4);
    DB_ATTRIBUTE(DamageLevel_5);
    DB_ATTRIBUTE(DamageLevel_6);
    DB_ATTRIBUTE(DamageLevel_7);
    DB_ATTRIBUTE(EngineCoverDamageLevelLow);
    DB_ATTRIBUTE(EngineCoverDamageLevelHigh);
}

dbObjectType* aiPlaneDamageSettings::GetStaticObjectType()
{
    return dbClassTypeCache<aiPlaneDamageSettings>::Get();
}

int32_t aiPlaneDamageSettings::GetDamageLevel(float f) const
{
    // The tests run from the lowest threshold up, so the first match is the worst level; this
    // needs DamageLevel_7 to DamageLevel_1 in ascending order. With the defaults, 0.3 fails 0.125
    // and 0.25, is below 0.375 and gives 4. Only this test includes equality.
    if (f <= DamageLevel_7)
        return 6;
    if (f < DamageLevel_6)
        return 5;
    if (f < DamageLevel_5)
        return 4;
    if (f < DamageLevel_4)
        return 3;
    if (f < DamageLevel_3)
        return 2;
    if (f < DamageLevel_2)
        return 1;
    if (f < DamageLevel_1)
        return 0;
    // A NaN fails each comparison above and ends here as well.
    return -1;
}

aiPlaneDamageSettings* aiPlaneDamageSettings_Find()
{
    return static_cast<aiPlaneDamageSettings*>(aiSettings_FindRecord("global/ai/PlaneDamageSettings",
                                                                     aiPlaneDamageSettings::GetStaticObjectType(),
                                                                     "aircraft show no damage levels"));
}
