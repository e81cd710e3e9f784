/*
 * Answers each weapon-fire question with false and leaves the controls and the float references as
 * the caller passed them.
 */
#include "AI/AI_SimpleFire.h"

bool aiSimple_FireWeapon(const aiPhysics&, int32_t, const maVector3D&, const aiAimCone&, aiControls&)
{
    return false;
}

bool aiFire_ConeTest(const aiAimCone&, const aiPhysics&, const maVector3D&)
{
    return false;
}

bool aiFire_BombRelease(const aiPhysics&, const maVector3D&, const aiAimCone&)
{
    return false;
}

// The table is not read, so even a null pointer is accepted; the result is a value-initialised set
// of constants.
aiFireConstants aiFireConstants_FromTable(const uint32_t*)
{
    return {};
}

bool aiFire_Burst(const aiPhysics&, const maVector3D&, const aiAimCone&, aiControls&, float&, float&, float,
                  const aiFireConstants&)
{
    return false;
}

bool aiFire_Salvo(const aiPhysics&, const maVector3D&, const aiAimCone&, aiControls&, float&, float)
{
    return false;
}

bool aiFire_Window(const aiPhysics&, const maVector3D&, const aiFireWindow&, aiControls&)
{
    return false;
}
