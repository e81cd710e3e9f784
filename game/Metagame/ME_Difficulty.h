#pragma once
// The difficulty records ("global/difficulty/<name>"): what a difficulty level sets for a mission.
// Least form: the speed-matching parameters, and the name of the running difficulty.

#include "AI/AI_PlayerSupport.h"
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
};

// "global/difficulty/" + name, or null when missing or of another type.
meDifficulty* meDifficulty_Find(const char* name);
// The running difficulty's name ("Normal" until set).
const char* meDifficulty_GetCurrentName();
void meDifficulty_SetCurrentName(const char* name);
// The running difficulty's speed-matching parameters; null when its record is missing.
const aiSpeedMatchingParams* meDifficulty_GetSpeedMatchingParams();
