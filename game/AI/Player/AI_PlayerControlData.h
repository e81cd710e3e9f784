#pragma once
// The constants the player's flight step reads: the database record "PlayerControlData" of
// "global/ai" (type "aiPlayerControlData") and its values as copied into large dataflow
// constant 63. Angles in radians.

#include "Database/DB_NamedObject.h"

class dbObjectType;

// The values alone, as the jobs read them (no pointers).
struct aiPlayerControlValues
{
    float PitchVerticalBias = 2.0f;
    float TurnDampingRollThreshold = 0.08726647f;      // 5 degrees
    float RightingAOAThresholdSine = 0.8660254f;       // sine of 60 degrees
    float RightingAileronSetting = 0.45f;
    float RightingRollFadeInStrength = 1.5f;
    float CameraRollThreshold = 1.6580629f;            // 95 degrees
    float CameraRollToUprightMaxSpeed = 1.5707964f;    // 90 degrees per second
    float CameraRollToUprightAccel = 1.5707964f;
    float CameraRollToUprightDecel = 0.7853982f;       // 45 degrees
    float TaxiYawFactor = 0.3f;
    float AttackerTimeout = 2.0f;                      // seconds a pending target lives
};
static_assert(sizeof(aiPlayerControlValues) == 44);

class aiPlayerControlData : public dbNamedObject, public aiPlayerControlValues
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiPlayerControlData() override {}
};

// "global/ai/PlayerControlData", or null (with a warning) when missing or of another type.
aiPlayerControlData* aiPlayerControlData_Find();
// The values of the record, or the defaults when it is missing.
aiPlayerControlValues aiPlayerControlData_GetValues();
