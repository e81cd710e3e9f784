#pragma once
// The plane view's model: one plane actor of the instanced plane renderer, loaded from the
// plane's chunks ("planes/<model>.plane_low.w32.chunk" with its low-resolution skin, then
// "planes/<model>.plane_high.w32.chunk" for the close levels), one instance placed where the
// view's fly-in puts it and drawn at the nearest level it has, with its crew in their seats. Once
// the flow has cached the plane screens' texture pack "images/planeselect.texpack" (until then
// the view shows no plane), the crew (every definition of "global/crewdefinitions" but the two
// examples) starts from the crew wad "wads/crew/common" before the first plane loads and goes
// with the view; a crew already running (a mission's) is used as it is. The game installs it as
// the view's model hooks and as the front-end focus object's preview reload
// (muloPlaneViewModel_Install): the reload reads the profile's multiplayer plane customisation
// (its three colours and four decals, when the screen customises and the player has customised;
// none otherwise), which the shown plane and the planes shown after it wear in their colour
// scheme (a plane without decals has none and keeps its own colours).

#include <cstdint>

#include "Maths/MA_Vector.h"

struct muloPlaneModelHooks;

// The hooks of the model above.
const muloPlaneModelHooks* muloPlaneViewModel_GetHooks();
void muloPlaneViewModel_Install();

// The customisation's preview plane (the front-end focus object's, installed with the hooks):
// while the customisation is on, the common plane view of the first selectable plane whose model
// has decals (the first plane without one), drawn behind the movie with the plane decal module
// running, so that it wears the customisation's colours and decals. The plane shown ("" while
// none is) and its view (null while none is).
class muloCommonPlaneScreen;
const char* muloPlaneViewModel_GetPreviewPlane();
const muloCommonPlaneScreen* muloPlaneViewModel_GetPreviewView();

// The preview's customisation (tests): reloads so far, the colour held (false when none is held
// or outside 0-2) and the decal of a slot (-1 when none is held or outside 0-3).
uint32_t muloPlaneViewModel_GetPreviewReloadCount();
bool muloPlaneViewModel_GetPreviewColour(int32_t index, maVector3D* colour);
int32_t muloPlaneViewModel_GetPreviewDecal(int32_t slot);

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
// Propeller discs drawn over the plane so far (its engines run while it is shown).
int32_t muloPlaneViewModel_GetPropellerDiscDrawCount();
