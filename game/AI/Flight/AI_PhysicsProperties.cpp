/*
 * Registers six database record types with their attributes and converts flight tuning between its
 * database record and the flat row the flight jobs read. Tuning runs from a plane's record through
 * CopyToRow into a row, and after an edit CopyFromRow takes a row back to a record. Both
 * directions accept an optional fallback record and use -1 to mark a field that follows it, so the
 * two copies must agree on that mark. One field list drives the float part of both copies, while
 * the default row is filled by position instead.
 */
#include "AI/Flight/AI_PhysicsProperties.h"

#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

// The float fields a flight record and a row share, by name.
#define AI_FLIGHT_FLOAT_FIELDS(X)                                                                                      \
    X(MinAirSpeed)                                                                                                     \
    X(MaxAirSpeed)                                                                                                     \
    X(MaxAirSpeedVsPlayer)                                                                                             \
    X(ThrottleAcceleration)                                                                                            \
    X(ThrottleDeceleration)                                                                                            \
    X(DiveAcceleration)                                                                                                \
    X(ClimbDeceleration)                                                                                               \
    X(PitchAcceleration)                                                                                               \
    X(PitchDeceleration)                                                                                               \
    X(MaxPitchRate)                                                                                                    \
    X(RollAcceleration)                                                                                                \
    X(RollDeceleration)                                                                                                \
    X(MaxRollRate)                                                                                                     \
    X(YawAcceleration)                                                                                                 \
    X(YawDeceleration)                                                                                                 \
    X(MaxYawRate)                                                                                                      \
    X(MaxBankTurnRate)                                                                                                 \
    X(MaxBankRollAngle)                                                                                                \
    X(MaxInvertedPitchRate)                                                                                            \
    X(GearElasticity)                                                                                                  \
    X(GearHeight)                                                                                                      \
    X(GearOffset)                                                                                                      \
    X(TaxiingRotation)                                                                                                 \
    X(SlowSpeedAgilityModifier)                                                                                        \
    X(FastSpeedAgilityModifier)                                                                                        \
    X(WarspeedThrottleScalar)                                                                                          \
    X(WarspeedMaxSpeedMultiplier)                                                                                      \
    X(WarspeedOverheatTime)                                                                                            \
    X(WarspeedCooldownTime)                                                                                            \
    X(DiveAttackAngleMin)                                                                                              \
    X(DiveAttackAngleMax)                                                                                              \
    X(DiveAttackTime)                                                                                                  \
    X(DiveAttackThrottle)                                                                                              \
    X(DiveAttackThrottleThreshold)                                                                                     \
    X(DiveAttackDamageMultiplier)                                                                                      \
    X(ClimbMinSpeedMultiplier)                                                                                         \
    X(ClimbMaxSpeedMultiplier)                                                                                         \
    X(DiveMinSpeedMultiplier)                                                                                          \
    X(DiveMaxSpeedMultiplier)

// Each entry names a member of the class, so renaming a member means changing its entry too. The
// 23 entries follow the declaration order in the header, whose initialisers also supply the values
// when the archive has to create this record itself.
DB_REGISTER_CLASS(aiGlobalPhysicsProperties, dbNamedObject)
{
    DB_ATTRIBUTE(ContrailMinimumDuration);
    DB_ATTRIBUTE(ContrailActivateThreshold);
    DB_ATTRIBUTE(ContrailDiveActivateThreshold);
    DB_ATTRIBUTE(PlayerControlSurfaceFalloff);
    DB_ATTRIBUTE(PlaneSwayMaxRoll);
    DB_ATTRIBUTE(PlaneSwayStrength);
    DB_ATTRIBUTE(PlaneSwayMinTime);
    DB_ATTRIBUTE(PlaneSwayMaxTime);
    DB_ATTRIBUTE(AssistedMinSpeedScalar);
    DB_ATTRIBUTE(AssistedMaxSpeedMultiplier);
    DB_ATTRIBUTE(AssistedThrottleMultiplier);
    DB_ATTRIBUTE(AssistedAgilityMultiplier);
    DB_ATTRIBUTE(PlayerContrailIntermittentDuration);
    DB_ATTRIBUTE(PlayerContrailIntermittentDurationVariance);
    DB_ATTRIBUTE(PlayerContrailIntermittentInterval);
    DB_ATTRIBUTE(PlayerContrailIntermittentIntervalVariance);
    // The one bool in this record; the other attributes are floats.
    DB_ATTRIBUTE(AISpeedAffectsAgility);
    DB_ATTRIBUTE(PlayerSlowSpeedAgilityModifier);
    DB_ATTRIBUTE(PlayerFastSpeedAgilityModifier);
    DB_ATTRIBUTE(PlayerZoomAgilityReduction);
    DB_ATTRIBUTE(AISlowSpeedAgilityModifier);
    DB_ATTRIBUTE(AIFastSpeedAgilityModifier);
    DB_ATTRIBUTE(PlayerMinRespawnHeight);
}

// Covers the same fields as the class: UnitType, the 39 floats of AI_FLIGHT_FLOAT_FIELDS and
// DiveAttackHitsToKill. A new float tunable has to be added to the class, this list, the field
// list, the row and the default row together. If the field list misses it, neither copy function
// carries it.
DB_REGISTER_CLASS(aiFlightPhysicsPropertiesProxy, dbNamedObject)
{
    DB_ATTRIBUTE(UnitType);
    // Storage order: the shared floats in record order, with DiveAttackHitsToKill after
    // DiveAttackDamageMultiplier.
    DB_ATTRIBUTE(MinAirSpeed);
    DB_ATTRIBUTE(MaxAirSpeed);
    DB_ATTRIBUTE(MaxAirSpeedVsPlayer);
    DB_ATTRIBUTE(ThrottleAcceleration);
    DB_ATTRIBUTE(ThrottleDeceleration);
    DB_ATTRIBUTE(DiveAcceleration);
    DB_ATTRIBUTE(ClimbDeceleration);
    DB_ATTRIBUTE(PitchAcceleration);
    DB_ATTRIBUTE(PitchDeceleration);
    DB_ATTRIBUTE(MaxPitchRate);
    DB_ATTRIBUTE(RollAcceleration);
    DB_ATTRIBUTE(RollDeceleration);
    DB_ATTRIBUTE(MaxRollRate);
    DB_ATTRIBUTE(YawAcceleration);
    DB_ATTRIBUTE(YawDeceleration);
    DB_ATTRIBUTE(MaxYawRate);
    DB_ATTRIBUTE(MaxBankTurnRate);
    DB_ATTRIBUTE(MaxBankRollAngle);
    DB_ATTRIBUTE(MaxInvertedPitchRate);
    DB_ATTRIBUTE(GearElasticity);
    DB_ATTRIBUTE(GearHeight);
    DB_ATTRIBUTE(GearOffset);
    DB_ATTRIBUTE(TaxiingRotation);
    DB_ATTRIBUTE(SlowSpeedAgilityModifier);
    DB_ATTRIBUTE(FastSpeedAgilityModifier);
    DB_ATTRIBUTE(WarspeedThrottleScalar);
    DB_ATTRIBUTE(WarspeedMaxSpeedMultiplier);
    DB_ATTRIBUTE(WarspeedOverheatTime);
    DB_ATTRIBUTE(WarspeedCooldownTime);
    DB_ATTRIBUTE(DiveAttackAngleMin);
    DB_ATTRIBUTE(DiveAttackAngleMax);
    DB_ATTRIBUTE(DiveAttackTime);
    DB_ATTRIBUTE(DiveAttackThrottle);
    DB_ATTRIBUTE(DiveAttackThrottleThreshold);
    DB_ATTRIBUTE(DiveAttackDamageMultiplier);
    // An int16_t, not a float, so it is absent from AI_FLIGHT_FLOAT_FIELDS and both copy functions
    // handle it by hand, as they do UnitType.
    DB_ATTRIBUTE(DiveAttackHitsToKill);
    DB_ATTRIBUTE(ClimbMinSpeedMultiplier);
    DB_ATTRIBUTE(ClimbMaxSpeedMultiplier);
    DB_ATTRIBUTE(DiveMinSpeedMultiplier);
    DB_ATTRIBUTE(DiveMaxSpeedMultiplier);
}

// Unlike the flight record, this one has usable defaults in the header, such as MaxSpeed 10 and
// MaxReverseSpeed 0. No row copy exists for it: the archive hands out the record pointer itself.
DB_REGISTER_CLASS(aiVehiclePhysicsProperties, dbNamedObject)
{
    DB_ATTRIBUTE(MaxSpeed);
    DB_ATTRIBUTE(MaxReverseSpeed);
    DB_ATTRIBUTE(MaxAcceleration);
    DB_ATTRIBUTE(MaxDeceleration);
    DB_ATTRIBUTE(MinTurningCircleRadius);
    DB_ATTRIBUTE(TurnOnSpotRate);
    DB_ATTRIBUTE(ClampToTerrain);
}

// The coupling and bogie distances are kept separately for front and rear, with equal defaults of
// 9 and 5, so a vehicle need not be symmetrical.
DB_REGISTER_CLASS(aiTrainPhysicsProperties, dbNamedObject)
{
    DB_ATTRIBUTE(DefaultSpeed);
    DB_ATTRIBUTE(MaxDeceleration);
    DB_ATTRIBUTE(FrontCouplingDistance);
    DB_ATTRIBUTE(RearCouplingDistance);
    DB_ATTRIBUTE(FrontBogieDistance);
    DB_ATTRIBUTE(RearBogieDistance);
}

// MaxTurnRate is in degrees per second, so code working in radians has to convert it.
DB_REGISTER_CLASS(aiShipPhysicsProperties, dbNamedObject)
{
    DB_ATTRIBUTE(MaxSpeed);
    DB_ATTRIBUTE(MaxAcceleration);
    DB_ATTRIBUTE(MaxDeceleration);
    DB_ATTRIBUTE(MaxTurnRate);
}

// The body is empty because the class adds no data of its own. The registration still gives it a
// distinct object type, which GetStaticObjectType returns.
DB_REGISTER_CLASS(aiSpotlightPhysicsProperties, dbNamedObject)
{
}

// The virtual GetObjectType returns this same type, so an object reached through a dbNamedObject
// pointer can be tested with IsA before it is cast down. The template argument here and in the
// five functions below must be the class itself; with another class, such a test would accept or
// reject the wrong objects.
dbObjectType* aiGlobalPhysicsProperties::GetStaticObjectType()
{
    return dbClassTypeCache<aiGlobalPhysicsProperties>::Get();
}
dbObjectType* aiFlightPhysicsPropertiesProxy::GetStaticObjectType()
{
    return dbClassTypeCache<aiFlightPhysicsPropertiesProxy>::Get();
}
dbObjectType* aiVehiclePhysicsProperties::GetStaticObjectType()
{
    return dbClassTypeCache<aiVehiclePhysicsProperties>::Get();
}
dbObjectType* aiTrainPhysicsProperties::GetStaticObjectType()
{
    return dbClassTypeCache<aiTrainPhysicsProperties>::Get();
}
dbObjectType* aiShipPhysicsProperties::GetStaticObjectType()
{
    return dbClassTypeCache<aiShipPhysicsProperties>::Get();
}
dbObjectType* aiSpotlightPhysicsProperties::GetStaticObjectType()
{
    return dbClassTypeCache<aiSpotlightPhysicsProperties>::Get();
}

// Without a fallback the values are copied unchanged, -1 included. With one, each -1 is replaced
// by the fallback's value: a multiplayer MaxAirSpeed of -1 over a single-player 200 gives a row
// value of 200, while 180 stays 180. Inheritance goes one level deep, so a -1 in the fallback
// itself reaches the row.
void aiFlightPhysicsPropertiesProxy_CopyToRow(const aiFlightPhysicsPropertiesProxy& block,
                                              const aiFlightPhysicsPropertiesProxy* fallback, aiFlightPhysicsRow& row)
{
    row.UnitType = int32_t(block.UnitType);
    // Tests the value just stored in the row, so the assignment above has to come first. The enum
    // is compared as int32_t because -1 serves here as a mark and not as a unit type.
    if (fallback != nullptr && row.UnitType == -1)
        row.UnitType = int32_t(fallback->UnitType);
    row.DiveAttackHitsToKill = block.DiveAttackHitsToKill;
    if (fallback != nullptr && row.DiveAttackHitsToKill == -1)
        row.DiveAttackHitsToKill = fallback->DiveAttackHitsToKill;
    // Set explicitly because the row may hold old contents and no record field maps to this one.
    row.m_unused = 0;
// The exact float comparison is intended: -1.0f has an exact binary form, so a stored mark matches
// and a nearby value such as -0.99 counts as real data. The && binds tighter than the ?:, so
// fallback is read only when it is not null.
#define AI_COPY_TO_ROW(name)                                                                                           \
    row.name = fallback != nullptr && block.name == -1.0f ? fallback->name : block.name;
    // Expands to one assignment per listed float. Matching is by member name, so the row and the
    // record may order their fields differently.
    AI_FLIGHT_FLOAT_FIELDS(AI_COPY_TO_ROW)
#undef AI_COPY_TO_ROW
}

// Reverses CopyToRow. With a single-player MaxAirSpeed of 200, a row value of 200 is stored as -1
// and 220 is stored as 220. A multiplayer value that was typed in but equals the single-player one
// also becomes -1, and from then on follows later single-player changes. With a fallback, -1 is
// therefore reserved and cannot be kept as a real value.
void aiFlightPhysicsPropertiesProxy_CopyFromRow(const aiFlightPhysicsRow& row,
                                                const aiFlightPhysicsPropertiesProxy* fallback,
                                                aiFlightPhysicsPropertiesProxy& block)
{
    // Both sides are compared as int32_t, the form the row stores, and the result is cast back to
    // the enum for the record.
    block.UnitType = fallback != nullptr && row.UnitType == int32_t(fallback->UnitType) ? aiUnitType(-1)
                                                                                        : aiUnitType(row.UnitType);
    block.DiveAttackHitsToKill = fallback != nullptr && row.DiveAttackHitsToKill == fallback->DiveAttackHitsToKill
                                     ? int16_t(-1)
                                     : row.DiveAttackHitsToKill;
// Exact equality works because CopyToRow copies an inherited float unchanged, so an unedited field
// still equals its source. A value recomputed with even a tiny rounding difference is stored as an
// override.
#define AI_COPY_FROM_ROW(name) block.name = fallback != nullptr && row.name == fallback->name ? -1.0f : row.name;
    AI_FLIGHT_FLOAT_FIELDS(AI_COPY_FROM_ROW)
#undef AI_COPY_FROM_ROW
}

// The initialiser is positional: 42 values, namely UnitType, 39 floats and two integers.
// Reordering or inserting a field in the row struct shifts the values after it without necessarily
// failing to compile, so this list must change with the struct.
const aiFlightPhysicsRow& aiFlightPhysicsRow_GetDefault()
{
    // The stored block, value by value in row order (not the named defaults of either record).
    static const aiFlightPhysicsRow k_default = {
        1,          50.0f,      200.0f,     200.0f,     6.0f,       9.8f,       9.8f,       0.7853982f, 0.7853982f,
        0.7853982f, 3.1415927f, 3.1415927f, 3.1415927f, 1.5707964f, 1.5707964f, 0.47123894f, 0.15707964f, 1.5707964f,
        0.15707964f, 0.5f,      2.12f,      2.43f,      0.19f,      1.0f,       0.75f,      1.5f,       5.0f,
        1.5f,       10.0f,      0.47123894f, 1.5707964f, 1.0f,      0.5f,       1.0f,       10.0f,      0.0f,
        0,          0,          0.0f,       0.0f,       0.0f,       0.0f};
    // The static is built once, on the first call, and lives until the process ends, so callers
    // may keep the reference. The archive copies it for planes without a record, and
    // aiFlightPhysicsRows_Get returns it for a bad index.
    return k_default;
}
