/*
 * Describes the difficulty record and its speed matching part to the object database, looks
 * records up by name and answers which one is in force. The current record is not stored here: the
 * address of a pointer is registered once and read through at each request, so a later change of
 * that pointer takes effect without registering again.
 */
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_DifficultyCurrent.h"

#include <cmath>
#include <string>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

namespace
{
// Indexed directly by the difficulty's number, so the order matters: 2 gives "Hard". The
// registration below repeats the same four names in the same order.
const char* const k_difficultyNames[] = {"Normal", "Intermediate", "Hard", "Multiplayer"};
}

DB_REGISTER_ENUM(aiMissionDifficulty, "Normal", "Intermediate", "Hard", "Multiplayer")

// The record's constructor gives the defaults; the data names the exposed fields only.
DB_REGISTER_STRUCT(aiSpeedMatchingParams)
{
    DB_ATTRIBUTE(EnabledSinglePlayer);
    DB_ATTRIBUTE(EnabledMultiPlayer);
    DB_ATTRIBUTE(MovingAverageFrameCount);
    DB_ATTRIBUTE(InterpolationStrength);
    DB_ATTRIBUTE(SpeedDifferentialFactor);
    DB_ATTRIBUTE(MaxAngleOff);
    DB_ATTRIBUTE(MaxAngleToTarget);
    DB_ATTRIBUTE(NearRampDistance);
    DB_ATTRIBUTE(FarRampDistance);
    DB_ATTRIBUTE(DistanceThreshold);
    DB_ATTRIBUTE(ConfidenceSpread);
}

// The base is named before the attributes.
DB_REGISTRATION_BODY(meDifficulty, "meDifficulty", dbCreateOf<meDifficulty>(), &dbClass_Destroy<meDifficulty>, (void)0)
{
    dbReg.Base<dbNamedObject>();
    DB_ATTRIBUTE(PlayerHealthRechargeRate);
    DB_ATTRIBUTE(ExtraAttackTokensOnPlayer);
    DB_ATTRIBUTE(GateAddCheckpointHealthRefill);
    DB_ATTRIBUTE(PlayerMaxHealthMultiplier);
    DB_ATTRIBUTE(DamageToPlayerMultiplier);
    DB_ATTRIBUTE(DamageByPlayerMultiplier);
    DB_ATTRIBUTE(WeaponHeatUpMultiplier);
    DB_ATTRIBUTE(WeaponCoolDownMultiplier);
    DB_ATTRIBUTE(PlayerBulletCollisionScaling);
    DB_ATTRIBUTE(PlaneCollisionModifer);
    DB_ATTRIBUTE(AKFillTimeMultiplier);
    DB_ATTRIBUTE(AKConeMultiplier);
    DB_ATTRIBUTE(AKCrosshairSpeedMultiplier);
    DB_ATTRIBUTE(AKTimeDilationMultiplier);
    DB_ATTRIBUTE(WarSpeedMaxSpeedMultiplier);
    DB_ATTRIBUTE(WarSpeedCooldownMultiplier);
    DB_ATTRIBUTE(WarSpeedOverheatMultiplier);
    // The data's name for this attribute differs from the member's, so both are given; the other
    // attributes go by the member's name.
    DB_ATTRIBUTE_AS("SpeedMatchingParameters", SpeedMatchingParams);
    DB_ATTRIBUTE(SecondaryWeaponRespawnMultiplier);
    DB_ATTRIBUTE(GroundCollisionAngleAboveAndDie);
    DB_ATTRIBUTE(GroundCollisionAngleBelowAndNoDamage);
    DB_ATTRIBUTE(GroundCollisionDamageMultiplierBySpeed);
    DB_ATTRIBUTE(GroundCollisionDamageMultiplierByAngle);
    DB_ATTRIBUTE(GroundCollisionBounceBackAngle);
    DB_ATTRIBUTE(WaterCollisionAngleAboveAndDie);
    DB_ATTRIBUTE(WaterCollisionAngleBelowAndNoDamage);
    DB_ATTRIBUTE(WaterCollisionDamageMultiplierBySpeed);
    DB_ATTRIBUTE(WaterCollisionDamageMultiplierByAngle);
    DB_ATTRIBUTE(WaterCollisionBounceBackAngle);
    DB_ATTRIBUTE(LeadTargetBeadOpacity);
    DB_ATTRIBUTE(AcekillDrainDueToHitsRatio);
    DB_ATTRIBUTE(AcekillDrainDueToHitsFromBossRatio);
}

dbObjectType* meDifficulty::GetStaticObjectType()
{
    return dbClassTypeCache<meDifficulty>::Get();
}

bool meDifficulty::DoesPlayerHealthRecharge() const
{
    // The absolute value makes a negative rate count as recharging too. Only rates within float
    // epsilon of zero do not: -0.5 answers true, 0 and 1e-8 answer false.
    return std::fabs(PlayerHealthRechargeRate) > 1.1920929e-7f;
}

const char* aiMissionDifficulty_GetName(int32_t difficulty)
{
    // Numbers outside the table, such as -1 or the count itself, give null, so callers must check
    // before using the text.
    return difficulty >= 0 && difficulty < aiMissionDifficulty_Count ? k_difficultyNames[difficulty] : nullptr;
}

meDifficulty* meDifficulty_Find(const char* name)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    if (objects == nullptr || name == nullptr)
        return nullptr;
    // "Hard" is looked up as "global/difficulty/Hard".
    const std::string path = std::string("global/difficulty/") + name;
    dbNamedObject* object = objects->FindObjectByPath(path.c_str());
    // The path may name an object of another kind. The type must match exactly, which is what
    // makes the static_cast below valid.
    if (object == nullptr || object->GetObjectType() != meDifficulty::GetStaticObjectType())
        return nullptr;
    return static_cast<meDifficulty*>(object);
}

namespace
{
// Points at the pointer that holds the current record, not at the record. That pointer must stay
// alive for as long as it is registered here; null unregisters it.
const meDifficulty* const* s_meDifficultyGameStateMember = nullptr;
}

void meDifficulty_SetGameStateMember(const meDifficulty* const* member)
{
    s_meDifficultyGameStateMember = member;
}

const meDifficulty& meDifficulty_GetCurrent()
{
    // Built on the first call with the constructor's values and kept until the program ends. It
    // answers when no pointer is registered and when the registered one is null, so callers always
    // get a usable record.
    static const meDifficulty s_defaults;
    const meDifficulty* record = s_meDifficultyGameStateMember != nullptr ? *s_meDifficultyGameStateMember : nullptr;
    return record != nullptr ? *record : s_defaults;
}
