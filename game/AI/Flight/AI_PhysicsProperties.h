#pragma once
// Physics tuning records of the object database: the global record ("GlobalPhysicsProperties"
// in "global/ai"), the per-aircraft-type flight record that plane properties embed three times,
// and the vehicle, train, ship and searchlight records of placements. Also the copies between a
// flight record and the job-side row (AI_PhysicsRecord.h), with the -1 inheritance of the
// multiplayer block.

#include <cstdint>

#include "AI/Mission/AI_Enumerations.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "Database/DB_NamedObject.h"

class dbObjectType;

class aiGlobalPhysicsProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiGlobalPhysicsProperties() override {}

    float ContrailMinimumDuration = 1.0f;
    float ContrailActivateThreshold = 0.1f;
    float ContrailDiveActivateThreshold = 0.1f;
    float PlayerControlSurfaceFalloff = 20.0f;
    float PlaneSwayMaxRoll = 1.0f;
    float PlaneSwayStrength = 1.0f;
    float PlaneSwayMinTime = 1.0f;
    float PlaneSwayMaxTime = 1.0f;
    float AssistedMinSpeedScalar = 0.75f;
    float AssistedMaxSpeedMultiplier = 1.5f;
    float AssistedThrottleMultiplier = 2.0f;
    float AssistedAgilityMultiplier = 2.0f;
    float PlayerContrailIntermittentDuration = 0.2f;
    float PlayerContrailIntermittentDurationVariance = 0.3f;
    float PlayerContrailIntermittentInterval = 0.2f;
    float PlayerContrailIntermittentIntervalVariance = 0.3f;
    bool AISpeedAffectsAgility = false;
    float PlayerSlowSpeedAgilityModifier = 1.0f;
    float PlayerFastSpeedAgilityModifier = 1.0f;
    float PlayerZoomAgilityReduction = 0.0f;
    float AISlowSpeedAgilityModifier = 1.0f;
    float AIFastSpeedAgilityModifier = 1.0f;
    float PlayerMinRespawnHeight = 0.0f;
};

// One aircraft type's flight tuning as designers edit it. No defaults: always read from the
// database (a new record is all zero). In a multiplayer block -1 means "as single player".
class aiFlightPhysicsPropertiesProxy : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiFlightPhysicsPropertiesProxy() override {}

    aiUnitType UnitType = aiUnitType_Unknown;
    float MinAirSpeed = 0.0f;
    float MaxAirSpeed = 0.0f;
    float MaxAirSpeedVsPlayer = 0.0f;
    float ThrottleAcceleration = 0.0f;
    float ThrottleDeceleration = 0.0f;
    float DiveAcceleration = 0.0f;
    float ClimbDeceleration = 0.0f;
    float PitchAcceleration = 0.0f;
    float PitchDeceleration = 0.0f;
    float MaxPitchRate = 0.0f;
    float RollAcceleration = 0.0f;
    float RollDeceleration = 0.0f;
    float MaxRollRate = 0.0f;
    float YawAcceleration = 0.0f;
    float YawDeceleration = 0.0f;
    float MaxYawRate = 0.0f;
    float MaxBankTurnRate = 0.0f;
    float MaxBankRollAngle = 0.0f;
    float MaxInvertedPitchRate = 0.0f;
    float GearElasticity = 0.0f;
    float GearHeight = 0.0f;
    float GearOffset = 0.0f;
    float TaxiingRotation = 0.0f;
    float SlowSpeedAgilityModifier = 0.0f;
    float FastSpeedAgilityModifier = 0.0f;
    float WarspeedThrottleScalar = 0.0f;
    float WarspeedMaxSpeedMultiplier = 0.0f;
    float WarspeedOverheatTime = 0.0f;
    float WarspeedCooldownTime = 0.0f;
    float DiveAttackAngleMin = 0.0f;
    float DiveAttackAngleMax = 0.0f;
    float DiveAttackTime = 0.0f;
    float DiveAttackThrottle = 0.0f;
    float DiveAttackThrottleThreshold = 0.0f;
    float DiveAttackDamageMultiplier = 0.0f;
    int16_t DiveAttackHitsToKill = 0;
    float ClimbMinSpeedMultiplier = 0.0f;
    float ClimbMaxSpeedMultiplier = 0.0f;
    float DiveMinSpeedMultiplier = 0.0f;
    float DiveMaxSpeedMultiplier = 0.0f;
};

// Record -> row, field by name. With a fallback, every row field left at -1 takes the
// fallback's value (the multiplayer block inherits from the single-player one).
void aiFlightPhysicsPropertiesProxy_CopyToRow(const aiFlightPhysicsPropertiesProxy& block,
                                              const aiFlightPhysicsPropertiesProxy* fallback, aiFlightPhysicsRow& row);
// Row -> record (editor write-back). With a fallback, every field equal to the fallback's value
// is written as -1, so that inherited fields stay inherited.
void aiFlightPhysicsPropertiesProxy_CopyFromRow(const aiFlightPhysicsRow& row,
                                                const aiFlightPhysicsPropertiesProxy* fallback,
                                                aiFlightPhysicsPropertiesProxy& block);
// The row a plane without a properties object flies with.
const aiFlightPhysicsRow& aiFlightPhysicsRow_GetDefault();

class aiVehiclePhysicsProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiVehiclePhysicsProperties() override {}

    float MaxSpeed = 10.0f;
    float MaxReverseSpeed = 0.0f;
    float MaxAcceleration = 2.0f;
    float MaxDeceleration = 3.0f;
    float MinTurningCircleRadius = 10.0f;
    float TurnOnSpotRate = 0.0f;
    bool ClampToTerrain = true;
};

class aiTrainPhysicsProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiTrainPhysicsProperties() override {}

    float DefaultSpeed = 10.0f;
    float MaxDeceleration = 2.5f;
    float FrontCouplingDistance = 9.0f;
    float RearCouplingDistance = 9.0f;
    float FrontBogieDistance = 5.0f;
    float RearBogieDistance = 5.0f;
};

class aiShipPhysicsProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiShipPhysicsProperties() override {}

    float MaxSpeed = 10.0f;
    float MaxAcceleration = 2.0f;
    float MaxDeceleration = 3.0f;
    float MaxTurnRate = 10.0f;   // degrees per second
};

class aiSpotlightPhysicsProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiSpotlightPhysicsProperties() override {}
};
