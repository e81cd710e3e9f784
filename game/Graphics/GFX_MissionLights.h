#pragma once
// Least forms of the mission's light managers: the spotlights (GFX_SpotLightManager.h), the
// scene lights and the lens flare exist for the mission's length and draw nothing without a
// display.

#include "Graphics/Effects/GFX_SpotLightManager.h"
#include "Utility/CR_Singleton.h"

class gfxLightManager : public crSingleton<gfxLightManager>
{
};

class gfxLensFlare : public crSingleton<gfxLensFlare>
{
};
