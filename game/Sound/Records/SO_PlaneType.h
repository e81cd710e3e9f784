/*
 * Defines three records that build on one another: a plane type points to an engine type and a
 * damage type, and these point to the sounds to play. A reader starts at the plane type and
 * follows the pointers, each of which is null until assigned. The records are plain data with
 * public fields; the attribute lists in the .cpp file name the same fields for the database.
 */
#pragma once
// The sound records of aircraft: the engine's sounds and tuning, the hit sounds by material
// and shooter, and the aircraft type that names both (a plane record's PlaneSoundType).

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "String/CR_String.h"

namespace SNV
{
// Declared only, since the records keep nothing but pointers to it.
class SoundProperties;
}

// Joins the engine's tuning numbers, its sounds and its event path. The numbers start at 0, so
// code that divides by one, such as a time or a maximum, must allow for a record that leaves it
// out.
class soPlaneEngineType : public dbNamedObject
{
    DB_DECLARE_CLASS(soPlaneEngineType);

public:
    float RPMFractionMinimum = 0.0f;
    float RPMFractionMinimumInAir = 0.0f;
    float RPMSmooth = 0.0f;
    float ThrottleMaxRPM = 0.0f;
    float ThrottleTimeToMaxRPM = 0.0f;
    float ThrottleAttackRate = 0.0f;
    float ThrottleDecayRate = 0.0f;
    float LoadDefault = 0.0f;
    float LoadDecayTime = 0.0f;
    float LoadMinMaxVariation = 0.0f;
    float LoadFullThrottleAttackTime = 0.0f;
    float LoadSmooth = 0.0f;
    float LoadScale = 0.0f;
    // Raw pointers: destroying the record does not release the sounds, and a copied pointer refers
    // to the same sound.
    SNV::SoundProperties* Backfire_Properties = nullptr;
    SNV::SoundProperties* Startup_Properties = nullptr;
    SNV::SoundProperties* WarSpeed_Properties = nullptr;
    crString EngineEventPath;
};

class soDamageType : public dbNamedObject
{
    DB_DECLARE_CLASS(soDamageType);

public:
    SNV::SoundProperties* DamageRicochet_Properties = nullptr;
    // The Player_ sounds are split by three materials and two weapons, which makes six fields; a
    // new material or weapon needs a field for each combination.
    SNV::SoundProperties* Player_DamageWood_MachineGun_Properties = nullptr;
    SNV::SoundProperties* Player_DamageGlass_MachineGun_Properties = nullptr;
    SNV::SoundProperties* Player_DamageMetal_MachineGun_Properties = nullptr;
    SNV::SoundProperties* Player_DamageWood_Cannon_Properties = nullptr;
    SNV::SoundProperties* Player_DamageGlass_Cannon_Properties = nullptr;
    SNV::SoundProperties* Player_DamageMetal_Cannon_Properties = nullptr;
    // Without the prefix the sounds are split by material alone, with no choice between machine
    // gun and cannon.
    SNV::SoundProperties* DamageWood_Properties = nullptr;
    SNV::SoundProperties* DamageGlass_Properties = nullptr;
    SNV::SoundProperties* DamageMetal_Properties = nullptr;
    SNV::SoundProperties* DamageCollision_Properties = nullptr;
    SNV::SoundProperties* DamageFlak_Properties = nullptr;
};

class soPlaneType : public dbNamedObject
{
    DB_DECLARE_CLASS(soPlaneType);

public:
    // Either link may be null on its own, so having an engine type does not imply having a damage
    // type.
    soPlaneEngineType* PlaneEngineType = nullptr;
    soDamageType* DamageType = nullptr;
    crString WindEventPath;
    crString DiveEventPath;
    crString ClimbEventPath;
    // A path of its own, kept apart from EngineEventPath in the engine record, so changing one
    // leaves the other as it is.
    crString AI_EngineEventPath;
    SNV::SoundProperties* DiveCreak_Properties = nullptr;
    SNV::SoundProperties* Flyby_Properties = nullptr;
};
