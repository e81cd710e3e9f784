/*
 * Registers the battle camera settings as a database class, keeps one object of it as the global
 * instance, and averages floats over a four-slot ring.
 */
#include "AI/Sequences/AI_BattleCamera.h"

#include "Database/DB_Registration.h"
#include "Debugging/CR_Debug.h"

DB_REGISTER_CLASS(aiBattleCam, dbNamedObject)
{
    DB_ATTRIBUTE(MaxTimeInBattleCam);
    DB_ATTRIBUTE(ExcludeNextBattleCamDuration);
    DB_ATTRIBUTE(InitialTransitionDuration);
    DB_ATTRIBUTE(ReturnTransitionDuration);
    DB_ATTRIBUTE(AvailabilityDuration);
    DB_ATTRIBUTE(MaxBlurStrength);
    DB_ATTRIBUTE(Enabled);
}

dbObjectType* aiBattleCam::GetStaticObjectType()
{
    return dbClassTypeCache<aiBattleCam>::Get();
}

aiBattleCam::aiBattleCam()
{
    if (GetInstance() != nullptr)
        crDebug_FatalError("aiBattleCam created more than once");
    else
        SetInstance(this);
}

aiBattleCam::~aiBattleCam()
{
    // An object that found the instance taken must not clear the pointer to the first one.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

void aiBattleCamControlRing::Push(float value)
{
    values[index] = value;
    index = (index + 1) % 4;
}

void aiBattleCamControlRing::Fill(float value)
{
    for (float& slot : values)
        slot = value;
}

// Unwritten slots count too, so Fill sets the starting average.
float aiBattleCamControlRing::Average() const
{
    return (values[0] + values[1] + values[2] + values[3]) * 0.25f;
}
