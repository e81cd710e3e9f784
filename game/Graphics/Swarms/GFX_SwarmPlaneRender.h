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

// The instance transform with its three axis rows scaled.
maMatrix4x4 gfxSwarmPlane_ScaledTransform(const maMatrix4x4& transform, float scale);

// instances: the actor's slots in cull order (null: not in use). fieldOfView in radians; the
// developer level override (5 automatic). Returns what was drawn.
gfxSwarmPlaneRenderStats gfxSwarmPlane_RenderInstancesOpaque(gfxSwarmActorPlane& actor,
                                                             gfxSwarmPlaneInstance* const* instances, uint32_t count,
                                                             const gfxSwarmPlaneCuller& culler, float fieldOfView,
                                                             int32_t levelOverride = 5);

// Draws one level of the actor for an instance (opaque nodes only) under the current matrix.
void gfxSwarmPlane_DrawLevelOpaque(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level);
