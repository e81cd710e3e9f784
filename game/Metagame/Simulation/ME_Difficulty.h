#pragma once
// The difficulty records ("global/difficulty/<level>"): what a difficulty level tunes for a
// mission (health, damage, weapons, the ace-kill mode, ground and water collisions, speed
// matching). The game state selects one when a mission loads.

#include <cstdint>

#include "AI/Player/AI_PlayerSupport.h"
#include "Database/DB_NamedObject.h"

class dbObjectType;

// The difficulty levels; their names are the records' object names.
enum aiMissionDifficulty : int32_t
{
    aiMissionDifficulty_Normal = 0,
    aiMissionDifficulty_Intermediate = 1,
    aiMissionDifficulty_Hard = 2,
    aiMissionDifficulty_Multiplayer = 3,
    aiMissionDifficulty_Count = 4,
};

class meDifficulty : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    meDifficulty() = default;
    ~meDifficulty() override {}

    // The rate differs from 0.
    bool DoesPlayerHealthRecharge() const;

    // Health per second while the player's aircraft recharges.
    float PlayerHealthRechargeRate = 0.0f;
    uint32_t ExtraAttackTokensOnPlayer = 0;
    uint32_t GateAddCheckpointHealthRefill = 0;
    float PlayerMaxHealthMultiplier = 1.0f;
    float DamageToPlayerMultiplier = 1.0f;
    float DamageByPlayerMultiplier = 1.0f;
    float WeaponHeatUpMultiplier = 1.0f;
    float WeaponCoolDownMultiplier = 1.0f;
    float PlayerBulletCollisionScaling = 1.0f;
    // Scales contact damage to the player's aircraft.
    float PlaneCollisionModifer = 1.0f;
    float AKFillTimeMultiplier = 1.0f;
    float AKConeMultiplier = 1.0f;
    float AKCrosshairSpeedMultiplier = 1.0f;
    float AKTimeDilationMultiplier = 1.0f;
    // Scales the time until secondary weapons return.
    float SecondaryWeaponRespawnMultiplier = 1.0f;
    float WarSpeedMaxSpeedMultiplier = 1.0f;
    float WarSpeedCooldownMultiplier = 1.0f;
    float WarSpeedOverheatMultiplier = 1.0f;
    aiSpeedMatchingParams SpeedMatchingParams;
    // Ground and water contacts are harmless up to 90 + BelowAndNoDamage degrees between the
    // nose and the surface normal, fatal from 90 + AboveAndDie, damaging in between; a bounce
    // turns the nose up by BounceBackAngle degrees.
    float GroundCollisionAngleAboveAndDie = 45.0f;
    float GroundCollisionAngleBelowAndNoDamage = 10.0f;
    float GroundCollisionDamageMultiplierBySpeed = 1.0f;
    float GroundCollisionDamageMultiplierByAngle = 1.0f;
    float GroundCollisionBounceBackAngle = 10.0f;
    float WaterCollisionAngleAboveAndDie = 45.0f;
    float WaterCollisionAngleBelowAndNoDamage = 10.0f;
    float WaterCollisionDamageMultiplierBySpeed = 1.0f;
    float WaterCollisionDamageMultiplierByAngle = 1.0f;
    float WaterCollisionBounceBackAngle = 10.0f;
    float LeadTargetBeadOpacity = 1.0f;
    // Scale the ace-kill gauge drain of a hit on the player: the first for most sources, the
    // second for a source whose logic has no experience (the bosses of the data).
    float AcekillDrainDueToHitsRatio = 0.0f;
    float AcekillDrainDueToHitsFromBossRatio = 0.0f;
};

// "Normal", "Intermediate", "Hard", "Multiplayer"; null outside 0..3.
const char* aiMissionDifficulty_GetName(int32_t difficulty);
// "global/difficulty/" + name, or null when missing or of another type.
meDifficulty* meDifficulty_Find(const char* name);
// The running mission's record (the game state's); outside a mission a record with the
// construction values, so that the simulation can run without a mission load.
const meDifficulty& meDifficulty_GetCurrent();
