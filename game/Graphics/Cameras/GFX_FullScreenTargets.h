#pragma once
// A full-screen off-screen target of the post-processing pair (mode 0 or 1) for a user that
// draws into it and returns it in the same frame; the viewport is null before the full-screen
// passes start.

#include <cstdint>

struct pmViewport;

void gfxFullScreen_AcquireTargets(int32_t mode);
pmViewport* gfxFullScreen_GetTargetViewport(int32_t mode);
void gfxFullScreen_ReleaseTargets(int32_t mode);
