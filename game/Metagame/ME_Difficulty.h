#pragma once
// The difficulty records ("global/difficulty/<name>"): what a difficulty level sets for a mission.
// Least form: the speed-matching parameters, and the name of the running difficulty.

#include "AI/Player/AI_PlayerSupport.h"
#include "Database/DB_NamedObject.h"

class dbObjectType;

class meDifficulty : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    meDifficulty() = default;
    ~meDifficulty() override {}

    aiSpeedMatchingParams SpeedMatchingParams;
    // Ace-kill multipliers of the difficulty.
    float AKFillTimeMultiplier = 1.0f;
    float AKConeMultiplier = 1.0f;
    float AKCrosshairSpeedMultiplier = 1.0f;
    float AKTimeDilationMultiplier = 1.0f;
    float AcekillDrainDueToHitsRatio = 1.0f;
    float AcekillDrainDueToHitsFromBossRatio = 1.0f;
};

// "global/difficulty/" + name, or null when missing or of another type.
meDifficulty* meDifficulty_Find(const char* name);
// The running difficulty's name ("Normal" until set).
const char* meDifficulty_GetCurrentName();
void meDifficulty_SetCurrentName(const char* name);
// The running difficulty's speed-matching parameters; null when its record is missing.
const aiSpeedMatchingParams* meDifficulty_GetSpeedMatchingParams();
// The running difficulty's record; null when missing (callers then use the defaults above).
const meDifficulty* meDifficulty_GetCurrent();
// The running difficulty's ace-kill multipliers; the record's defaults (1) without one.
struct meAceKillMultipliers
{
    float fillTime = 1.0f;
    float cone = 1.0f;
    float crosshairSpeed = 1.0f;
    float timeDilation = 1.0f;
    float drainDueToHits = 1.0f;
    float drainDueToHitsFromBoss = 1.0f;
};
meAceKillMultipliers meDifficulty_GetAceKillMultipliers();
