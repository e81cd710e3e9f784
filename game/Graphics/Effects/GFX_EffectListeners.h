#pragma once
// Least forms of the effect listeners a mission creates beside the planes' (which lives in
// GFX_PlaneEffects.h): without a display they start no effect.

#include "Utility/CR_Singleton.h"

class gfxProjectileEffectsListener : public crSingleton<gfxProjectileEffectsListener>
{
};
class gfxCityscapeEffectsListener : public crSingleton<gfxCityscapeEffectsListener>
{
};
class gfxLandMarksEffectsListener : public crSingleton<gfxLandMarksEffectsListener>
{
};
class gfxVehicleEffectsListener : public crSingleton<gfxVehicleEffectsListener>
{
};
class gfxTrainEffectsListener : public crSingleton<gfxTrainEffectsListener>
{
};
class gfxShipEffectsListener : public crSingleton<gfxShipEffectsListener>
{
};
