#pragma once
// The level environment's cityscape: none until the level loader hands one over.

class slCityScape;

// Null while the level has no cityscape.
slCityScape* gfxEnvironment_GetCityScape();
// The level loader's hand-over (null when the level is unloaded); the cityscape stays the caller's.
void gfxEnvironment_SetCityScape(slCityScape* cityscape);
