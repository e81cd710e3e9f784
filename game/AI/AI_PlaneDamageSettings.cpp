/*
 * Turns a plane's float reading into a damage level from -1 to 6 using thresholds held in a
 * database object. Registration exposes those thresholds as attributes, the finder fetches the
 * object by path and checks its type, and the level query compares against the seven numbered
 * ones.
 */
#include "AI/AI_PlaneDamageSettings.h"

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"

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

// Tests run from DamageLevel_7 up to DamageLevel_1, so the thresholds must fall from 1 to 7 for
// every level to be reachable. Only the first test includes equality: with DamageLevel_7 at 0, a
// value of exactly 0 gives 6, while a value equal to DamageLevel_6 falls through to the next test.
int32_t aiPlaneDamageSettings::GetDamageLevel(float f) const
{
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
    return -1;
}

aiPlaneDamageSettings* aiPlaneDamageSettings_Find()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath("global/ai/PlaneDamageSettings") : nullptr;
    // The type check must come before the static_cast below, which checks nothing at run time.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(aiPlaneDamageSettings::GetStaticObjectType()))
    {
        crLog_Warning("aiPlaneDamageSettings - no \"PlaneDamageSettings\" in \"global/ai\"; aircraft show no damage levels\n");
        return nullptr;
    }
    return static_cast<aiPlaneDamageSettings*>(object);
}
