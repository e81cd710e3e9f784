#pragma once
// The game's side of the render-target pool: releasing a set of acquired textures.

#include "PM_RenderTargetPool.h"

// Releases the set's colour textures, then its depth texture (the set keeps its pointers).
void gfxRenderTargetSet_Release(pmRenderTargetSet* set);
