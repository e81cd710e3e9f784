#pragma once
// Least form of the world's look that scripts change: the current camera's contrast and
// brightness settings and the landmark animations asked
// for. Each keeps what it was asked so that it can be read back without a renderer. Fades,
// vignetting and the red mist are full-screen effects (Graphics/Scene/Cameras/GFX_FullScreenEffects.h).

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

struct gfxWorldAppearance
{
    // Added to by scripts, not replaced.
    float contrast = 0.0f;
    float brightness = 0.0f;
    // Entity ids of the landmarks whose animation was played, in order.
    std::vector<int32_t> landmarkAnimations;
};

gfxWorldAppearance& gfxWorldAppearance_Get();
// Everything back to its start (settings 0, no animations).
void gfxWorldAppearance_Reset();

// Also handed to the level environment's stage hook, which adds it to the current stage's light
// settings when there is a stage.
void gfxWorldAppearance_AddContrast(float amount);
void gfxWorldAppearance_AddBrightness(float amount);

// What the level environment takes of the changes; set by the environment's file. Unset: only
// the record changes.
struct gfxWorldAppearanceStageHooks
{
    void (*addContrast)(float amount) = nullptr;
    void (*addBrightness)(float amount) = nullptr;
};
void gfxWorldAppearance_SetStageHooks(const gfxWorldAppearanceStageHooks& hooks);
// Plays the landmark animation of the entity.
void gfxLandMarkAnimation_Play(int32_t entityId);
