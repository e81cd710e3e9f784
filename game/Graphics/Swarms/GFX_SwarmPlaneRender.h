#pragma once
// The opaque draw of one plane actor's instances: each instance with a visible cull result gets
// its level of detail (gfxSwarmPlaneLOD_ChooseLevel with the cull's distance and rank), its
// current level and fade, and is drawn at that level under its scaled transform. A per-node
// draw handler skips hidden nodes (state 2), damaged-only nodes that are not damaged and glass
// nodes (the glass pass draws them), and restores the previous handler afterwards.

#include <cstdint>

#include "Maths/MA_Matrix.h"

class gfxSwarmActorPlane;
class gfxSwarmPlaneInstance;
class gfxSwarmPlaneCuller;

struct gfxSwarmPlaneRenderStats
{
    int32_t drawn = 0;
    int32_t perLevel[5] = {0, 0, 0, 0, 0};
};

// The render state every swarm draw starts from: back faces culled, depth tested and written;
// then blending off (opaque) or alpha blending (translucent).
void gfxSwarm_SetOpaqueRenderStates();
void gfxSwarm_SetTranslucentRenderStates();

// The instance transform with its three axis rows scaled.
maMatrix4x4 gfxSwarmPlane_ScaledTransform(const maMatrix4x4& transform, float scale);

// The developer switches of the plane draw.
struct gfxSwarmPlaneRenderOptions
{
    int32_t levelOverride = 5;  // 0-4 forces that level; 5 chooses
    bool drawBodies = true;     // off: levels are still chosen and counted, nothing drawn
    bool cockpitView = false;   // the player's plane is neither drawn nor counted
};

// instances: the actor's slots in cull order (null: not in use). Each is placed by the transform
// and scale the culler copied. fieldOfView in radians. Returns what was chosen (and drawn).
gfxSwarmPlaneRenderStats gfxSwarmPlane_RenderInstancesOpaque(gfxSwarmActorPlane& actor,
                                                             gfxSwarmPlaneInstance* const* instances, uint32_t count,
                                                             const gfxSwarmPlaneCuller& culler, float fieldOfView,
                                                             const gfxSwarmPlaneRenderOptions& options = {});
// The player's scaled transform the last draw kept for the cockpit model (cockpit view only).
const maMatrix4x4& gfxSwarmPlane_GetCockpitTransform();

// Draws one level of the actor for an instance (opaque nodes only) under the current matrix.
void gfxSwarmPlane_DrawLevelOpaque(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level);

// The glass pass's blend factor: trunc(alpha x 255) in all four channels (0xRRGGBBAA).
uint32_t gfxSwarmPlane_GlassBlendFactor(float alpha);
// Draws the glass nodes of one level under the current matrix: nothing for level 4, a level
// without a model or one whose table A is empty. Front faces culled, depth tested but not
// written, colour written to all four channels of target 0, blended as source + destination x
// (1 - a) with a = the glass alpha of "allPlanes" (in-game or front-end values; 0 without the
// record) as the constant factor, "g_tarnwing2Reflectivity" the glass reflectivity. Afterwards
// the reflectivity is 0, depth is tested and written, blending is off and the mask restored.
// Whether anything was drawn.
bool gfxSwarmPlane_DrawLevelGlass(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                  bool frontEnd = false);
