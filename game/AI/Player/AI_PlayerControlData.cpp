/*
 * Registers the player's flight constants with the database, one attribute for each tunable value,
 * and looks the record up by a fixed path for callers that want it or a copy of its values.
 */
#include "AI/Player/AI_PlayerControlData.h"

#include "AI/World/AI_EntitySettings.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(aiPlayerControlData, dbNamedObject)
{
    DB_ATTRIBUTE(PitchVerticalBias);
    DB_ATTRIBUTE(TurnDampingRollThreshold);
    DB_ATTRIBUTE(RightingAOAThresholdSine);
    DB_ATTRIBUTE(RightingAileronSetting);
    DB_ATTRIBUTE(RightingRollFadeInStrength);
    DB_ATTRIBUTE(CameraRollThreshold);
    DB_ATTRIBUTE(CameraRollToUprightMaxSpeed);
    DB_ATTRIBUTE(CameraRollToUprightAccel);
    DB_ATTRIBUTE(CameraRollToUprightDecel);
    DB_ATTRIBUTE(TaxiYawFactor);
    DB_ATTRIBUTE(AttackerTimeout);
}

dbObjectType* aiPlayerControlData::GetStaticObjectType()
{
    return dbClassTypeCache<aiPlayerControlData>::Get();
}

aiPlayerControlData* aiPlayerControlData_Find()
{
    return static_cast<aiPlayerControlData*>(aiSettings_FindRecord(
        "global/ai/PlayerControlData", aiPlayerControlData::GetStaticObjectType(), "the player flies with the defaults"));
}

aiPlayerControlValues aiPlayerControlData_GetValues()
{
    const aiPlayerControlData* record = aiPlayerControlData_Find();
    // The record derives from the plain values, so the cast picks out that part and the return
    // copies it. Without a record the member defaults apply, for example 0.3 for TaxiYawFactor.
    return record != nullptr ? static_cast<const aiPlayerControlValues&>(*record) : aiPlayerControlValues();
}
