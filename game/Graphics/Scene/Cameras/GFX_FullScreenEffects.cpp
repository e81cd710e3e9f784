/*
 * Holds one state record for the full-screen effects and the functions that set it and move it on
 * in time. Setters either write a value at once or start a blend, and gfxFullScreenEffects_Update
 * then advances the timed values and the fade. A depth-of-field move is the exception: its time is
 * counted in gfxFullScreenEffects_ApplyDepthOfField, so a frame needs both calls. The death,
 * war-speed and crosshair steps that the update calls work on the same record through
 * gfxFullScreenEffects_GetState.
 */
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"

#include <algorithm>

namespace
{
gfxFullScreenEffectsState s_effects;

float FullScreenClamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Makes the move's target the resting focus, because gfxFullScreenEffects_UpdateDepthOfField reads
// focus, focusRange and focusBlur again as soon as moveRunning is false.
void FinishMove()
{
    s_effects.focus = s_effects.moveFocus;
    s_effects.focusRange = s_effects.moveRange;
    s_effects.focusBlur = s_effects.moveBlur;
    s_effects.moveRunning = false;
}
} // namespace

gfxDepthOfFieldFocus gfxDepthOfFieldFocus::Position(const maVector3D& position)
{
    gfxDepthOfFieldFocus focus;
    focus.kind = gfxDepthOfFieldFocus_Position;
    focus.position = position;
    return focus;
}

// The distance keeps its default of 0, which is what gfxFullScreenEffects_GetFocalDistance returns
// when the entity lookup fails.
gfxDepthOfFieldFocus gfxDepthOfFieldFocus::EntityFocus(int32_t entityId)
{
    gfxDepthOfFieldFocus focus;
    focus.kind = gfxDepthOfFieldFocus_Entity;
    focus.entityId = entityId;
    return focus;
}

gfxDepthOfFieldFocus gfxDepthOfFieldFocus::FixedDistance(float distance)
{
    gfxDepthOfFieldFocus focus;
    focus.kind = gfxDepthOfFieldFocus_FixedDistance;
    focus.distance = distance;
    return focus;
}

gfxDepthOfFieldFocus gfxDepthOfFieldFocus::Entity(int32_t entityId, float overshoot)
{
    gfxDepthOfFieldFocus focus;
    focus.kind = gfxDepthOfFieldFocus_EntityOvershoot;
    focus.entityId = entityId;
    focus.overshoot = overshoot;
    return focus;
}

// Ends a running blend. The old time and elapsed stay behind, but Advance ignores them while
// running is false.
void gfxTimedValue::Set(float v)
{
    value = from = to = v;
    running = false;
}

// Starts from the current value, so a blend that interrupts another goes on without a jump.
void gfxTimedValue::BlendTo(float target, float seconds, int32_t mode)
{
    from = value;
    to = target;
    time = seconds > 0.0f ? seconds : 0.0f;
    elapsed = 0.0f;
    blendMode = mode;
    running = true;
    ++blends;
    // A step of 0 lands a zero-time blend here, so the target can be read before the next update;
    // a longer blend stays at its start.
    Advance(0.0f);
}

// A blend from 0.2 to 0.8 over 2 seconds has t = 0.25 and value 0.35 after 0.5 seconds. Negative
// steps count as 0, so a blend cannot run backwards.
void gfxTimedValue::Advance(float timeStep)
{
    if (!running)
        return;
    elapsed += timeStep > 0.0f ? timeStep : 0.0f;
    // A zero time lands at once: no division.
    const float t = time > 0.0f ? std::min(1.0f, elapsed / time) : 1.0f;
    value = from + (to - from) * t;
    if (t >= 1.0f)
    {
        // Assigned outright, since the interpolation can miss the target by a rounding error.
        value = to;
        running = false;
    }
}

gfxFullScreenEffectsState& gfxFullScreenEffects_GetState()
{
    return s_effects;
}

// Goes further than gfxFullScreenEffects_Reset: the counters, fade settings, forced blur mode and
// vignette base values are lost too. The hooks and the war-speed source are kept outside this
// record and stay set.
void gfxFullScreenEffects_ResetAll()
{
    s_effects = gfxFullScreenEffectsState();
}

// Leaves the fade, the death effect, the radial blur values and the forced blur mode as they are.
// Set also stops any vignette or mist blend, which would otherwise carry on after the restart.
void gfxFullScreenEffects_Reset()
{
    gfxFullScreenEffects_ResetDepthOfField(0.0f);
    s_effects.redMistOpacity.Set(0.0f);
    s_effects.redMistDrawn = false;
    gfxFullScreenEffects_ClearWarSpeed();
    s_effects.vignetteOpacity.Set(s_effects.vignetteBaseOpacity);
    s_effects.vignetteSize.Set(s_effects.vignetteBaseSize);
    // Written directly, so blurModeChanges does not count it.
    s_effects.blurMode = gfxBlurMode_None;
}

void gfxFullScreenEffects_Update(float timeStep)
{
    gfxFullScreenEffects_UpdateDeathEffect(timeStep);
    gfxFullScreenEffects_UpdateWarSpeed(timeStep);
    s_effects.radialBlurValue.Advance(timeStep);
    s_effects.vignetteOpacity.Advance(timeStep);
    s_effects.vignetteSize.Advance(timeStep);
    s_effects.redMistOpacity.Advance(timeStep);
    // Comes after the mist's opacity has advanced, because it decides from this frame's opacity
    // whether to move the centre.
    gfxFullScreenAKZ_FollowCrosshair();

    // A fade in ends clear; a fade out stays black until cleared or faded in.
    const float step = timeStep > 0.0f ? timeStep : 0.0f;
    if (s_effects.fadeKind == gfxFade_In)
    {
        // At a rate of 0.25 the alpha falls from 1 to 0 in 4 seconds.
        s_effects.fadeAlpha -= s_effects.fadeRate * step;
        if (s_effects.fadeAlpha <= 0.0f)
        {
            s_effects.fadeKind = gfxFade_None;
            s_effects.fadeAlpha = 0.0f;
        }
    }
    else if (s_effects.fadeKind == gfxFade_Out)
        s_effects.fadeAlpha = std::min(1.0f, s_effects.fadeAlpha + s_effects.fadeRate * step);
    else
        s_effects.fadeAlpha = 0.0f;
}

void gfxFullScreenEffects_SetBlurMode(int32_t mode)
{
    s_effects.blurMode = mode;
    ++s_effects.blurModeChanges;
}

int32_t gfxFullScreenEffects_GetBlurMode()
{
    return s_effects.blurMode;
}

void gfxFullScreenEffects_SetDepthOfFieldFocus(const gfxDepthOfFieldFocus& focus, float range, float blur)
{
    s_effects.focus = focus;
    s_effects.focusRange = range;
    s_effects.focusBlur = blur;
    ++s_effects.focusSets;
}

void gfxFullScreenEffects_StartDepthOfFieldMove(const gfxDepthOfFieldFocus& focus, float range, float blur, float time)
{
    // The move blends from where the focus was asked to be.
    s_effects.moveStartFocus = s_effects.moveRunning ? s_effects.moveFocus : s_effects.focus;
    s_effects.moveStartRange = s_effects.moveRunning ? s_effects.moveRange : s_effects.focusRange;
    s_effects.moveStartBlur = s_effects.moveRunning ? s_effects.moveBlur : s_effects.focusBlur;
    // The start fields must be copied before this point: when a move interrupts another, they are
    // read from the old target that is overwritten here.
    s_effects.moveFocus = focus;
    s_effects.moveRange = range;
    s_effects.moveBlur = blur;
    s_effects.moveTime = time > 0.0f ? time : 0.0f;
    s_effects.moveElapsed = 0.0f;
    s_effects.moveRunning = true;
    ++s_effects.moveStarts;
    // A move without duration ends here, so a move left running has a time above 0.
    if (s_effects.moveTime <= 0.0f)
        FinishMove();
}

bool gfxFullScreenEffects_IsDepthOfFieldMoveRunning()
{
    return s_effects.moveRunning;
}

// Only counts time; the blended values are worked out in gfxFullScreenEffects_UpdateDepthOfField
// from moveElapsed and moveTime.
void gfxFullScreenEffects_ApplyDepthOfField(float timeStep)
{
    ++s_effects.applies;
    if (s_effects.moveRunning)
    {
        s_effects.moveElapsed += timeStep > 0.0f ? timeStep : 0.0f;
        if (s_effects.moveElapsed >= s_effects.moveTime)
            FinishMove();
    }
}

void gfxFullScreenEffects_ResetDepthOfField(float time)
{
    s_effects.lastResetTime = time > 0.0f ? time : 0.0f;
    ++s_effects.resets;
    // The move's own fields can stay as they are, since they are not read as a start or target
    // while this is false.
    s_effects.moveRunning = false;
    s_effects.focus = gfxDepthOfFieldFocus();
    s_effects.focusRange = 0.0f;
    s_effects.focusBlur = 0.0f;
}

void gfxFullScreenEffects_SetRadialBlur(float a, float b, float c, float d, float e)
{
    const float values[5] = {a, b, c, d, e};
    std::copy(values, values + 5, s_effects.radialBlur);
    // Stops a running radial blur blend as well; the blur mode is not touched.
    s_effects.radialBlurValue.Set(b);
}

void gfxFullScreenEffects_StartRadialBlurInterpolation(float a, float b, float c)
{
    s_effects.radialBlur[0] = a;
    s_effects.radialBlurValue.BlendTo(b, c, 0);
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_RadialBlur);
}

// The alpha jumps to the start of the new fade whatever it was before. Without a positive time the
// rate is 1, so the fade lasts one second while fadeTime records 0.
void gfxFullScreenEffects_Fade(bool fadeIn, float time)
{
    s_effects.fadeKind = fadeIn ? gfxFade_In : gfxFade_Out;
    s_effects.fadeAlpha = fadeIn ? 1.0f : 0.0f;
    s_effects.fadeTime = time > 0.0f ? time : 0.0f;
    s_effects.fadeRate = time > 0.0f ? 1.0f / time : 1.0f;
    ++s_effects.fades;
}

void gfxFullScreenEffects_FadeDefault(bool fadeIn)
{
    if (s_effects.hasFadeSettings)
    {
        gfxFullScreenEffects_Fade(fadeIn, fadeIn ? s_effects.fadeSettings.fadeInTime : s_effects.fadeSettings.fadeOutTime);
        return;
    }
    // Without a settings record the built-in rate.
    gfxFullScreenEffects_Fade(fadeIn, 0.0f);
    // Must follow the call, which has just set the rate to 1. At 0.5 the fade takes two seconds.
    s_effects.fadeRate = 0.5f;
}

void gfxFullScreenEffects_ClearFade()
{
    s_effects.fadeKind = gfxFade_None;
    s_effects.fadeAlpha = 0.0f;
    ++s_effects.fadeClears;
}

void gfxFullScreenEffects_SetFadeSettings(const gfxFadeSettings* settings)
{
    s_effects.hasFadeSettings = settings != nullptr;
    s_effects.fadeSettings = settings != nullptr ? *settings : gfxFadeSettings();
}

void gfxFullScreenEffects_SetSpeedLines(bool on)
{
    s_effects.speedLines = on;
}

void gfxFullScreenVignetting_SetOpacity(float opacity)
{
    s_effects.vignetteOpacity.Set(FullScreenClamp01(opacity));
}

void gfxFullScreenVignetting_SetSize(float size)
{
    s_effects.vignetteSize.Set(FullScreenClamp01(size));
}

void gfxFullScreenVignetting_BlendOpacity(float opacity, float time, int32_t blendMode)
{
    s_effects.vignetteOpacity.BlendTo(FullScreenClamp01(opacity), time, blendMode);
}

void gfxFullScreenVignetting_BlendSize(float size, float time, int32_t blendMode)
{
    s_effects.vignetteSize.BlendTo(FullScreenClamp01(size), time, blendMode);
}

// Uses the base values as they stand now; changing them later does not redirect a blend already
// started.
void gfxFullScreenVignetting_BlendToBase(float time)
{
    s_effects.vignetteOpacity.BlendTo(s_effects.vignetteBaseOpacity, time, 0);
    s_effects.vignetteSize.BlendTo(s_effects.vignetteBaseSize, time, 0);
}

float gfxFullScreenVignetting_GetOpacity()
{
    return s_effects.vignetteOpacity.value;
}

float gfxFullScreenVignetting_GetSize()
{
    return s_effects.vignetteSize.value;
}

float gfxFullScreenVignetting_GetBaseOpacity()
{
    return s_effects.vignetteBaseOpacity;
}

float gfxFullScreenVignetting_GetBaseSize()
{
    return s_effects.vignetteBaseSize;
}

void gfxFullScreenAKZ_SetCentre(const maVector3D& centre)
{
    s_effects.redMistCentre = centre;
}

// The centre is taken even when the opacity is out of range and therefore ignored.
void gfxFullScreenAKZ_SetCentreAndOpacity(const maVector3D& centre, float opacity)
{
    gfxFullScreenAKZ_SetCentre(centre);
    gfxFullScreenAKZ_SetOpacity(opacity);
}

// With the default maximum of 0.25, size 0 gives 0.25, size 0.6 gives 0.1 and size 1 gives 0, the
// whole texture.
float gfxFullScreenVignetting_GetTextureInset()
{
    return s_effects.vignetteMaxOffScreen * (1.0f - s_effects.vignetteSize.value);
}

void gfxFullScreenAKZ_SetOpacity(float opacity)
{
    // Taken only within 0..1.
    if (opacity >= 0.0f && opacity <= 1.0f)
        s_effects.redMistOpacity.Set(opacity);
}

// Clamps a target outside 0..1, where gfxFullScreenAKZ_SetOpacity ignores such a value and leaves
// a running blend alone.
void gfxFullScreenAKZ_BlendOpacity(float opacity, float time, int32_t blendMode)
{
    s_effects.redMistOpacity.BlendTo(FullScreenClamp01(opacity), time, blendMode);
}

float gfxFullScreenAKZ_GetOpacity()
{
    return s_effects.redMistOpacity.value;
}

void gfxFullScreenAKZ_SetEnabled(bool enabled)
{
    s_effects.redMistEnabled = enabled;
}

bool gfxFullScreenAKZ_IsEnabled()
{
    return s_effects.redMistEnabled;
}
