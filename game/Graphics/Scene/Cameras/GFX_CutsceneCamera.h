#pragma once
// What a cutscene sets of the camera besides its two cameras (slots 12 and 13, set through the
// camera system): the blend progress, the field of view, the shake values, the clip planes, the
// roll flag and the depth-of-field focus. It keeps what it is told.

#include <cstdint>

#include "Maths/MA_Vector.h"

struct gfxCutsceneCameraState
{
    float blendProgress = 0.0f;
    float fovFrom = 30.0f;
    float fovTo = 50.0f;
    float fovTime = 0.0f;
    int32_t fovBlendType = 5;
    bool fovActive = false;
    float shakeRangePos[4] = {};
    float shakeRangeTarget[4] = {};
    float shakeFreq[2] = {};
    float shakeDuration = 0.0f;
    int32_t shakeResets = 0;
    bool detachFromRoll = false;
    float nearPlane = 1.0f;
    float farPlane = 10000.0f;
    int32_t depthOfFieldResets = 0;
    int32_t depthOfFieldKind = 0;
    float depthOfFieldDistance = 0.0f;
    float depthOfFieldParameters[2] = {};
};

// The state (tests and the renderer read it).
gfxCutsceneCameraState& gfxCutsceneCamera_GetState();
void gfxCutsceneCamera_Reset();
void gfxCutsceneCamera_SetBlendProgress(float time);
void gfxCutsceneCamera_SetFieldOfView(float degrees);
void gfxCutsceneCamera_SetFieldOfViewOverTime(float fromDegrees, float toDegrees, float time, int32_t blendType);
// 30 to 50 degrees, inactive.
void gfxCutsceneCamera_ResetFieldOfView();
void gfxCutsceneCamera_ResetShake();
void gfxCutsceneCamera_SetShakeRangePosition(float a, float b, float c, float d);
void gfxCutsceneCamera_SetShakeRangeTarget(float a, float b, float c, float d);
void gfxCutsceneCamera_SetShakeFrequencyRange(float a, float b);
void gfxCutsceneCamera_SetShakeDuration(float seconds);

// Camera-wide flags a cutscene touches.
void gfxCamera_SetDetachFromRoll(bool detach);
void gfxCamera_SetClipPlanes(float nearPlane, float farPlane);
// Both depth-of-field focus records back to their defaults at once.
void gfxFullScreenEffects_ResetDepthOfField();
// A focus of kind 1 (fixed distance) with the two parameters.
void gfxFullScreenEffects_SetDepthOfFieldFocus(int32_t kind, float distance, float p1, float p2);
