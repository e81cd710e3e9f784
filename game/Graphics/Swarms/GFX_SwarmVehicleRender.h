#pragma once
// The draw of vehicle actors: the instances the cull marked are placed by their world matrix
// (its rotation rows scaled by the actor's scale), drawn with the level their distance (or
// forced level) gives or, destroyed, with the wreck model unposed; a level's turret nodes are
// posed with the instance's turret turns first. "g_damageValue" is 1 for a wreck, else
// 1 + 2 (1 - damage).

#include <cstdint>

#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "Maths/MA_Geometry.h"

class gfxSwarmActorVehicle;
class gfxSwarmActorVehicleAllProperties;
struct pmShader;
struct pmTexture;

// Culls against the view, then draws the visible instances; the count drawn. shader null: the
// materials' own.
int32_t gfxSwarmActorVehicle_Render(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& view, pmShader* shader);
// The same instances' depth for the shadows: each drawn with the actor's depth shader
// ("DiffuseNormalSpecularDepthFX", its depth switch "g_swDepthPass" on for the draw) under the
// viewport on top (a scene shadow's split), culled and their levels chosen against the view.
int32_t gfxSwarmActorVehicle_RenderDepth(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& view);
// The same into the split being drawn: culled against the frustum of the viewport on top (the
// split's light view; the frame's without one), so what lies off the frame's view casts too; the
// levels chosen by the distance from the frame's camera.
int32_t gfxSwarmActorVehicle_RenderDepthInSplit(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& frameView);
// The frame's pass: every vehicle actor of the level's vehicle registry in slot order, then every
// train actor, takes its entities' states, then is culled and drawn against the frame's view; the
// instances drawn. The flak guns are drawn only with flakGuns, the other vehicles and the trains
// only with vehicles (the render switches).
int32_t gfxSwarmVehicles_RenderAll(bool vehicles = true, bool flakGuns = true);
// The vehicles and trains cast into the scene shadow's split being drawn (the same switches):
// culled against the split's frustum (the viewport on top), so those off the frame's view cast
// too, their levels chosen by the camera's distance; the instances drawn.
int32_t gfxSwarmVehicles_RenderShadowSplit(bool vehicles = true, bool flakGuns = true);
// Whether the pass draws the actor under those switches.
bool gfxSwarmVehicles_ShouldDraw(const gfxSwarmActorVehicle& actor, bool vehicles, bool flakGuns);
// The searchlights' pass: the same over the searchlight registry.
int32_t gfxSwarmSpotlights_RenderAll();

// Ground shadows: a soft dark blob ("vehicleshadow", drawn by "SL_PrimitivePCT") on the ground
// under each visible vehicle whose type's record has ShadowEnabled, stretched away from the sun.
// The blob covers the type's level-0 footprint, widened by ShadowWidthFactor and lengthened by
// ShadowLengthFactor of "allVehicles", and its cast: the vehicle's height times the sun's slope
// times "g_shadowLength"; its darkness is ShadowAlpha times "g_shadowAmount".
struct gfxVehicleShadowQuad
{
    maVector3D corners[4];  // around the blob, on the vehicle's ground plane (world space)
    float alpha = 0.0f;
};
// The blob of a vehicle placed by world (axis rows of unit length) whose level-0 box is box at that
// scale, under the sunlight travelling along light. False when it casts nothing: the sun at or
// below the vehicle's horizon, no darkness, an empty box.
bool gfxVehicleShadow_MakeQuad(const maMatrix4x4& world, const maAlignedBox& box, float scale, const maVector3D& light,
                               const gfxSwarmActorVehicleAllProperties& all, const gfxSwarmShadowSettings& settings,
                               gfxVehicleShadowQuad* quad);
// Whether the actor's type casts a ground shadow (its record's ShadowEnabled; no record: no).
bool gfxSwarmActorVehicle_CastsGroundShadow(const gfxSwarmActorVehicle& actor);
// Culls the actor against the view and draws the blobs of its visible instances, depth tested
// and not written, blended over what is drawn; the count drawn. all null: "allVehicles" (its
// defaults without it).
int32_t gfxSwarmActorVehicle_RenderGroundShadows(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& view,
                                                 const maVector3D& light, const gfxSwarmShadowSettings& settings,
                                                 const gfxSwarmActorVehicleAllProperties* all = nullptr);
// The frame's step: the vehicles and trains of the frame's view (the same switches as their pass)
// under the level's sun and shadow settings; the blobs drawn.
int32_t gfxSwarmVehicles_RenderGroundShadows(bool vehicles = true, bool flakGuns = true);
// Releases the blob's texture, shader and vertex declaration (made again by the next draw).
void gfxSwarmVehicles_ReleaseGroundShadows();
// The blob's texture while it is made (null before the first draw).
pmTexture* gfxSwarmVehicles_GetGroundShadowTexture();
