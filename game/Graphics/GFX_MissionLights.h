#pragma once
// Least forms of the mission's light managers: the spotlights, the scene lights and the lens
// flare exist for the mission's length and draw nothing without a display.

#include "Utility/CR_Singleton.h"

class gfxSpotLightManager : public crSingleton<gfxSpotLightManager>
{
};

class gfxLightManager : public crSingleton<gfxLightManager>
{
};

class gfxLensFlare : public crSingleton<gfxLensFlare>
{
};
