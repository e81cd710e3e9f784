/*
 * Binds the difficulty records to the object database and answers questions about the running
 * difficulty. Only its name is kept as state; the getters look the record up again on each call,
 * so a new name takes effect at the next query. A missing record shows up as null, or as neutral
 * multipliers.
 */
#include "Metagame/ME_Difficulty.h"

#include <string>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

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

DB_REGISTER_CLASS(meDifficulty, dbNamedObject)
{
    DB_ATTRIBUTE(SpeedMatchingParams);
    DB_ATTRIBUTE(AKFillTimeMultiplier);
    DB_ATTRIBUTE(AKConeMultiplier);
    DB_ATTRIBUTE(AKCrosshairSpeedMultiplier);
    DB_ATTRIBUTE(AKTimeDilationMultiplier);
    DB_ATTRIBUTE(AcekillDrainDueToHitsRatio);
    DB_ATTRIBUTE(AcekillDrainDueToHitsFromBossRatio);
}

dbObjectType* meDifficulty::GetStaticObjectType()
{
    return dbClassTypeCache<meDifficulty>::Get();
}

namespace
{
// A function-local static is built on first use, so the name is ready even for a caller that runs
// during static initialisation.
std::string& CurrentName()
{
    static std::string name = "Normal";
    return name;
}
} // namespace

meDifficulty* meDifficulty_Find(const char* name)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    if (objects == nullptr || name == nullptr)
        return nullptr;
    // The name "Hard" gives the path "global/difficulty/Hard".
    const std::string path = std::string("global/difficulty/") + name;
    dbNamedObject* object = objects->FindObjectByPath(path.c_str());
    // static_cast checks nothing at run time, so the type has to be tested before the downcast.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(meDifficulty::GetStaticObjectType()))
        return nullptr;
    return static_cast<meDifficulty*>(object);
}

const char* meDifficulty_GetCurrentName()
{
    // Points into the stored string: a later change of name can invalidate it, so copy the text to
    // keep it.
    return CurrentName().c_str();
}

void meDifficulty_SetCurrentName(const char* name)
{
    // A std::string cannot be assigned a null pointer, so null becomes an empty name, not
    // "Normal".
    CurrentName() = name != nullptr ? name : "";
}

const aiSpeedMatchingParams* meDifficulty_GetSpeedMatchingParams()
{
    const meDifficulty* difficulty = meDifficulty_Find(meDifficulty_GetCurrentName());
    // Points inside the database's record, so it must not outlive that record.
    return difficulty != nullptr ? &difficulty->SpeedMatchingParams : nullptr;
}

const meDifficulty* meDifficulty_GetCurrent()
{
    return meDifficulty_Find(meDifficulty_GetCurrentName());
}

meAceKillMultipliers meDifficulty_GetAceKillMultipliers()
{
    // Starts with every factor at 1, so multiplying by them changes nothing when no record is
    // found.
    meAceKillMultipliers multipliers;
    if (const meDifficulty* difficulty = meDifficulty_GetCurrent())
    {
        multipliers.fillTime = difficulty->AKFillTimeMultiplier;
        multipliers.cone = difficulty->AKConeMultiplier;
        multipliers.crosshairSpeed = difficulty->AKCrosshairSpeedMultiplier;
        multipliers.timeDilation = difficulty->AKTimeDilationMultiplier;
        multipliers.drainDueToHits = difficulty->AcekillDrainDueToHitsRatio;
        multipliers.drainDueToHitsFromBoss = difficulty->AcekillDrainDueToHitsFromBossRatio;
    }
    return multipliers;
}
