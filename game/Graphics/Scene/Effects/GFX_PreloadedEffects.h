#pragma once
// The effects the game keeps loaded for the length of a mission, looked up by name once
// and remembered until the effect library goes.

#include "SL_Effects.h"

enum gfxPreloadedEffect : int
{
    gfxPreloadedEffect_Flak = 0,            // "flak": the default flak-zone burst
    gfxPreloadedEffect_FlakMarker,          // "ES_FlakMarker": a flak marker on an AI aircraft
    gfxPreloadedEffect_FlakMarkerBurn,      // "ES_FlakMarkerBurn": a flak marker on the player
    gfxPreloadedEffect_FireSmall,           // "firestorm_2"
    gfxPreloadedEffect_FireLarge,           // "firestorm_5"
    gfxPreloadedEffect_Count
};

const char* gfxPreloadedEffect_GetName(gfxPreloadedEffect which);
// Null when the effect library does not hold it.
slEffectID gfxPreloadedEffect_Get(gfxPreloadedEffect which);
// Forgets what was looked up (the library was replaced); tests can also set an effect.
void gfxPreloadedEffect_Reset();
void gfxPreloadedEffect_Set(gfxPreloadedEffect which, slEffectID effect);
