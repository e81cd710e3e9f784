#pragma once
// The plane view's model: one plane actor of the instanced plane renderer, loaded from the
// plane's chunks ("planes/<model>.plane_low.w32.chunk" with its low-resolution skin, then
// "planes/<model>.plane_high.w32.chunk" for the close levels), one instance placed where the
// view's fly-in puts it and drawn at the nearest level it has, with its crew in their seats. Once
// the flow has cached the plane screens' texture pack "images/planeselect.texpack" (until then
// the view shows no plane), the crew (every definition of "global/crewdefinitions" but the two
// examples) starts from the crew wad "wads/crew/common" before the first plane loads and goes
// with the view; a crew already running (a mission's) is used as it is. The game installs it as
// the view's model hooks (muloPlaneViewModel_Install).

#include <cstdint>

struct muloPlaneModelHooks;

// The hooks of the model above.
const muloPlaneModelHooks* muloPlaneViewModel_GetHooks();
void muloPlaneViewModel_Install();

// The name the plane's model loads under: ModelReplacement of the plane's own record in
// "global/swarms/planes" when it has one, the record's name when it is the plane's own, else the
// plane's base name (the name without its variant digits, "spitfire1" > "spitfire").
const char* muloPlaneViewModel_ModelName(const char* plane);

// The loaded actor's state (tests): the level drawn (-1: none yet) and how many draws were made.
int32_t muloPlaneViewModel_GetDrawLevel();
uint32_t muloPlaneViewModel_GetDrawCount();
// How many weapon models were drawn on the plane so far.
int32_t muloPlaneViewModel_GetWeaponDrawCount();
// How many crew members were drawn in the plane so far.
int32_t muloPlaneViewModel_GetCrewDrawCount();
// Draws of the plane in its own shadow (its self-shadow buffer drawn that frame).
int32_t muloPlaneViewModel_GetShadowedDrawCount();
