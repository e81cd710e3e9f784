#pragma once
// The draw of vehicle actors: the instances the cull marked are placed by their world matrix
// (its rotation rows scaled by the actor's scale), drawn with the level their distance (or
// forced level) gives or, destroyed, with the wreck model unposed; a level's turret nodes are
// posed with the instance's turret turns first. "g_damageValue" is 1 for a wreck, else
// 1 + 2 (1 - damage).

#include <cstdint>

#include "Graphics/Swarms/GFX_SwarmShipRender.h"

class gfxSwarmActorVehicle;
struct pmShader;

// Culls against the view, then draws the visible instances; the count drawn. shader null: the
// materials' own.
int32_t gfxSwarmActorVehicle_Render(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& view, pmShader* shader);
// The same instances' depth for the shadows: each drawn with the actor's depth shader
// ("DiffuseNormalSpecularDepthFX", its depth switch "g_swDepthPass" on for the draw) under the
// viewport on top (a scene shadow's split), culled and their levels chosen against the view.
int32_t gfxSwarmActorVehicle_RenderDepth(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& view);
// The frame's pass: every vehicle actor of the level's vehicle registry in slot order, then every
// train actor, takes its entities' states, then is culled and drawn against the frame's view; the
// instances drawn. The flak guns are drawn only with flakGuns, the other vehicles and the trains
// only with vehicles (the render switches).
int32_t gfxSwarmVehicles_RenderAll(bool vehicles = true, bool flakGuns = true);
// The vehicles and trains of the frame's view cast into the scene shadow's split being drawn
// (the same switches); the instances drawn.
int32_t gfxSwarmVehicles_RenderShadowSplit(bool vehicles = true, bool flakGuns = true);
// Whether the pass draws the actor under those switches.
bool gfxSwarmVehicles_ShouldDraw(const gfxSwarmActorVehicle& actor, bool vehicles, bool flakGuns);
// The searchlights' pass: the same over the searchlight registry.
int32_t gfxSwarmSpotlights_RenderAll();
