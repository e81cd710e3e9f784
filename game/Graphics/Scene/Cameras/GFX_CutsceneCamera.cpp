/*
 * Keeps the cutscene camera's requests for field of view, shake, blend, clip planes and depth of
 * field in one shared state. Setters overwrite their fields, so the last call wins. The
 * depth-of-field functions also pass their request on to the full-screen effects.
 * gfxCutsceneCamera_Reset restores the state alone, without telling those effects.
 */
#include "Graphics/Scene/Cameras/GFX_CutsceneCamera.h"

#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"

namespace
{
gfxCutsceneCameraState s_state;
}  // namespace

gfxCutsceneCameraState& gfxCutsceneCamera_GetState() { return s_state; }
void gfxCutsceneCamera_Reset() { s_state = gfxCutsceneCameraState(); }

void gfxCutsceneCamera_SetBlendProgress(float time) { s_state.blendProgress = time; }

void gfxCutsceneCamera_SetFieldOfView(float degrees)
{
    // Equal ends hold the view constant: 40 is stored as 40 to 40 over 0.1.
    gfxCutsceneCamera_SetFieldOfViewOverTime(degrees, degrees, 0.1f, 5);
}

void gfxCutsceneCamera_SetFieldOfViewOverTime(float fromDegrees, float toDegrees, float time, int32_t blendType)
{
    s_state.fovFrom = fromDegrees;
    s_state.fovTo = toDegrees;
    s_state.fovTime = time;
    s_state.fovBlendType = blendType;
    s_state.fovActive = true;
}

// fovBlendType keeps its last value; fovActive is what marks the request as off.
void gfxCutsceneCamera_ResetFieldOfView()
{
    s_state.fovFrom = 30.0f;
    s_state.fovTo = 50.0f;
    s_state.fovTime = 0.0f;
    s_state.fovActive = false;
}

void gfxCutsceneCamera_ResetShake()
{
    for (int32_t i = 0; i < 4; ++i)
        s_state.shakeRangePos[i] = s_state.shakeRangeTarget[i] = 0.0f;
    s_state.shakeFreq[0] = s_state.shakeFreq[1] = 0.0f;
    s_state.shakeDuration = 0.0f;
    // Counted on each call, even when the values were already zero, so a repeated reset can still
    // be noticed.
    ++s_state.shakeResets;
}

void gfxCutsceneCamera_SetShakeRangePosition(float a, float b, float c, float d)
{
    s_state.shakeRangePos[0] = a;
    s_state.shakeRangePos[1] = b;
    s_state.shakeRangePos[2] = c;
    s_state.shakeRangePos[3] = d;
}

void gfxCutsceneCamera_SetShakeRangeTarget(float a, float b, float c, float d)
{
    s_state.shakeRangeTarget[0] = a;
    s_state.shakeRangeTarget[1] = b;
    s_state.shakeRangeTarget[2] = c;
    s_state.shakeRangeTarget[3] = d;
}

void gfxCutsceneCamera_SetShakeFrequencyRange(float a, float b)
{
    s_state.shakeFreq[0] = a;
    s_state.shakeFreq[1] = b;
}

void gfxCutsceneCamera_SetShakeDuration(float seconds) { s_state.shakeDuration = seconds; }

void gfxCamera_SetDetachFromRoll(bool detach) { s_state.detachFromRoll = detach; }

void gfxCamera_SetClipPlanes(float nearPlane, float farPlane)
{
    s_state.nearPlane = nearPlane;
    s_state.farPlane = farPlane;
}

void gfxFullScreenEffects_ResetDepthOfField()
{
    s_state.depthOfFieldKind = 0;
    s_state.depthOfFieldDistance = 0.0f;
    s_state.depthOfFieldParameters[0] = s_state.depthOfFieldParameters[1] = 0.0f;
    ++s_state.depthOfFieldResets;
    // The float argument selects another overload, so this does not call itself.
    gfxFullScreenEffects_ResetDepthOfField(0.0f);
}

void gfxFullScreenEffects_SetDepthOfFieldFocus(int32_t kind, float distance, float p1, float p2)
{
    s_state.depthOfFieldKind = kind;
    s_state.depthOfFieldDistance = distance;
    s_state.depthOfFieldParameters[0] = p1;
    s_state.depthOfFieldParameters[1] = p2;
    gfxDepthOfFieldFocus focus = gfxDepthOfFieldFocus::FixedDistance(distance);
    // Replaces the kind set by FixedDistance with the caller's, so the effects get the same kind
    // as the state.
    focus.kind = kind;
    gfxFullScreenEffects_SetDepthOfFieldFocus(focus, p1, p2);
}
