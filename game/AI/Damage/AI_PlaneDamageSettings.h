#pragma once
// Health fractions (0 destroyed, 1 intact) at which aircraft change their damage state, step
// their visual damage and lose their engine cover. The entity manager keeps the database object
// "global/ai/PlaneDamageSettings"; a missing object leaves it null and users treat that as absent.

#include "Database/DB_NamedObject.h"

class aiPlaneDamageSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiPlaneDamageSettings() = default;
    ~aiPlaneDamageSettings() override {}

    // The damage level (0 to 6) of a health fraction: 6 at or below DamageLevel_7, else the
    // last of DamageLevel_6 .. DamageLevel_1 that the fraction is below, counted down from 5;
    // -1 at or above DamageLevel_1.
    int32_t GetDamageLevel(float healthFraction) const;

    float HeavyDamageLevel = 0.0f;
    float MediumDamageLevel = 0.25f;
    float LightDamageLevel = 0.5f;
    float VeryLightDamageLevel = 0.75f;
    float NoDamageLevel = 1.0f;
    float DamageLevel_1 = 0.875f;
    float DamageLevel_2 = 0.75f;
    float DamageLevel_3 = 0.625f;
    float DamageLevel_4 = 0.5f;
    float DamageLevel_5 = 0.375f;
    float DamageLevel_6 = 0.25f;
    float DamageLevel_7 = 0.125f;
    float EngineCoverDamageLevelLow = 0.75f;
    float EngineCoverDamageLevelHigh = 0.9f;
};

// "PlaneDamageSettings" of "global/ai", or null (with a warning) when missing or of another type.
aiPlaneDamageSettings* aiPlaneDamageSettings_Find();
