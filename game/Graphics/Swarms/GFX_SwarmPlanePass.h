#pragma once
// The frame's plane passes over the level's plane actors in slot order: at the start of the
// frame's render every actor's instances are copied and their culling started; in the scene's
// planes section each actor waits for its cull and draws its visible instances at their levels
// of detail. The per-actor cull buffers are made with the level's actors and freed before them.

#include <cstdint>

#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"

struct pmViewport;

// One culler per plane actor of the level registry (under the planes' memory pool).
void gfxSwarmPlanes_CreateCullers();
// Waits for and frees them.
void gfxSwarmPlanes_DestroyCullers();
// Once a simulated frame, every actor in slot order: each instance in use updates its highlights
// and its propellers (dt: the frame's time step), and after each the actor's shared propeller
// angles turn one step.
void gfxSwarmPlanes_UpdateInstances(float dt);
// A mission restart, before its entities are made again: every actor's shared propeller angles
// and every instance's render state (levels, nodes, crews, highlights, propellers) back to a
// fresh load's.
void gfxSwarmPlanes_ResetForRestart();
// Copies every actor's in-use flags, transforms and scales and starts their culling against the
// viewport's view volume. Nothing without a viewport or cullers.
void gfxSwarmPlanes_CullRenderInstancesOpaque(pmViewport* viewport);
// The plane shadows' update before the scene: every instance in use of every actor (with its
// levels' render state) is a caster (radius: level 0's bounding radius x 0.8 x scale); the view's
// camera, size factor (tan of half the field of view x aspect) and visibility volume come from the
// viewport, the light, sun test and ray test from the caller. Nothing without the shadow manager or
// with self-shadows off. The records drawn.
int32_t gfxSwarmPlanes_UpdateShadows(pmViewport* viewport, gfxSwarmPlaneShadowView view);
// Waits for each actor's cull and chooses (and, with drawBodies, draws) its visible instances'
// levels. The frame's statistics over all actors.
gfxSwarmPlaneRenderStats gfxSwarmPlanes_RenderInstancesOpaque(bool drawBodies);
// After the opaque scene: the glass of every instance the opaque pass chose, far to near, at its
// current level. The number of instances whose glass was drawn.
int32_t gfxSwarmPlanes_RenderInstancesGlass(bool drawBodies);
// Then the ace-kill highlights of every actor in slot order. The number of instances drawn.
int32_t gfxSwarmPlanes_RenderAceKillHighlights(bool drawBodies);
// With tracing on, each frame's pass logs its count and, per chosen instance, its slot, instance,
// level and bounding sphere projected into the viewport (centre and radius as fractions of the
// viewport's width and height).
void gfxSwarmPlanes_SetTrace(bool trace);
// The last frame's statistics.
const gfxSwarmPlaneRenderStats& gfxSwarmPlanes_GetFrameStats();
// The developer switches every actor's draw uses (level override, cockpit view); drawBodies is
// ANDed with the pass's own argument.
gfxSwarmPlaneRenderOptions& gfxSwarmPlanes_AccessOptions();
