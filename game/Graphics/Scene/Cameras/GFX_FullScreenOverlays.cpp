// The overlays' animation (death and damage effect, war-speed boost), the forced blur selection
// and the depth of field in use.
#include <algorithm>
#include <cmath>

#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Scene/HUD/GFX_Crosshair.h"
#include "Tracing/CR_Log.h"
#include "UTL_Heading.h"

namespace
{
// These pointers are not part of the effects state, so resetting that state keeps them. Each one
// may be null and is tested before it is called.
gfxDeathEffectHooks s_fsoDeathHooks;
gfxWarSpeedSource s_fsoWarSpeedSource = nullptr;
gfxFocusEntityHook s_fsoFocusEntityHook = nullptr;

// Indexed by the gfxBlurMode value, so the order must follow the enum, and the bound in
// gfxFullScreenEffects_GetBlurModeName must follow the size.
const char* const k_fsoBlurModeNames[3] = {"None", "DepthOfField", "RadialBlur"};

} // namespace

// ---- Blur selection ----

void gfxFullScreenEffects_SetForcedBlurMode(int32_t mode)
{
    gfxFullScreenEffects_GetState().forcedBlurMode = mode;
}

// "None" means that nothing is forced, so forcing cannot switch a selected blur off.
int32_t gfxFullScreenEffects_GetActiveBlurMode()
{
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    return state.forcedBlurMode != gfxBlurMode_None ? state.forcedBlurMode : state.blurMode;
}

const char* gfxFullScreenEffects_GetBlurModeName(int32_t mode)
{
    return mode >= 0 && mode < 3 ? k_fsoBlurModeNames[mode] : "";
}

// ---- Depth of field ----

void gfxFullScreenEffects_SetFocusEntityHook(gfxFocusEntityHook hook)
{
    s_fsoFocusEntityHook = hook;
}

// An entity 40 units from the camera gives 40 for kind 2, and 45 for kind 3 with an overshoot of
// 5. An unknown kind is treated as a fixed distance.
float gfxFullScreenEffects_GetFocalDistance(const gfxDepthOfFieldFocus& focus, const maVector3D& camera)
{
    switch (focus.kind)
    {
    case gfxDepthOfFieldFocus_Position:
        return maVector3D::Distance(focus.position, camera);
    case gfxDepthOfFieldFocus_Entity:
    case gfxDepthOfFieldFocus_EntityOvershoot:
    {
        maVector3D position(0.0f, 0.0f, 0.0f);
        if (s_fsoFocusEntityHook != nullptr && s_fsoFocusEntityHook(focus.entityId, false, &position))
            return maVector3D::Distance(position, camera) + (focus.kind == gfxDepthOfFieldFocus_EntityOvershoot ? focus.overshoot : 0.0f);
        crLog_Warning("Invalid placement ID (pID: %d) used as a DOF target.", focus.entityId);
        return focus.distance;
    }
    default:
        return focus.distance;
    }
}

void gfxFullScreenEffects_UpdateDepthOfField(const maVector3D& camera)
{
    gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    // Either selection is enough, so the values stay current even when a forced mode hides a
    // selected depth of field. Otherwise the last values are kept.
    if (state.blurMode != gfxBlurMode_DepthOfField && state.forcedBlurMode != gfxBlurMode_DepthOfField)
        return;
    if (!state.moveRunning)
    {
        state.focalDepth = gfxFullScreenEffects_GetFocalDistance(state.focus, camera);
        state.focalRange = state.focusRange;
        state.blurSize = state.focusBlur;
        return;
    }
    const float f = state.moveTime > 0.0f ? std::clamp(state.moveElapsed / state.moveTime, 0.0f, 1.0f) : 1.0f;
    // Both ends are measured again on each call, so the blend follows a camera or entity that
    // moves meanwhile. From 10 to 30, one second into a four-second move, f is 0.25 and the depth
    // 15.
    const float a = gfxFullScreenEffects_GetFocalDistance(state.moveStartFocus, camera);
    const float b = gfxFullScreenEffects_GetFocalDistance(state.moveFocus, camera);
    state.focalDepth = a + (b - a) * f;
    state.focalRange = state.moveStartRange + (state.moveRange - state.moveStartRange) * f;
    state.blurSize = state.moveStartBlur + (state.moveBlur - state.moveStartBlur) * f;
}

// For n = 0, f = 100 and the default depth 75 and range 5000, the result is (0, 0.01, 0.75, 0.02).
void gfxFullScreenEffects_GetDepthOfFieldConstants(float n, float f, float out[4])
{
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    // Equal distances would divide by zero below, so the span becomes 1.
    const float span = f - n != 0.0f ? f - n : 1.0f;
    // A reset leaves the range at 0: kept small and positive rather than dividing by it.
    const float range = std::max(state.focalRange, 1e-3f);
    out[0] = n;
    out[1] = 1.0f / span;
    out[2] = (state.focalDepth - n) / span;
    out[3] = span / range;
}

// ---- Death and damage effect ----

void gfxFullScreenEffects_SetDeathEffectHooks(const gfxDeathEffectHooks& hooks)
{
    s_fsoDeathHooks = hooks;
}

// State 1 clears only the damage flash and leaves the death amount and its target. States 2 and 3
// set just the target, and gfxFullScreenEffects_UpdateDeathEffect makes the climb. State 0 and
// unlisted values clear all amounts and targets.
void gfxFullScreenEffects_SetDeathEffectState(int32_t deathState)
{
    gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    state.deathState = deathState;
    switch (deathState)
    {
    case 1:
        state.damageAmount = 0.0f;
        state.damageTarget = 0.0f;
        break;
    case 2:
        state.dyingTime = 0.0f;
        state.deathTarget = 1.0f;
        break;
    case 3:
        state.deathTarget = 2.0f;
        break;
    case 4:
        // Dead at once: the full effect without the climb.
        state.deathAmount = 2.0f;
        // Replaces the 4 stored above, as the update only knows 3 as dead.
        state.deathState = 3;
        state.deathTarget = 2.0f;
        break;
    default:
        state.deathAmount = 0.0f;
        state.damageAmount = 0.0f;
        state.damageTarget = 0.0f;
        state.deathTarget = 0.0f;
        break;
    }
}

// Returns to state 1 rather than 0, so damage flashes still show. The dying time need not be
// cleared, since entering state 2 does that.
void gfxFullScreenEffects_ResetDeathEffect()
{
    gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    state.deathAmount = 0.0f;
    state.damageAmount = 0.0f;
    state.deathState = 1;
    state.deathTarget = 0.0f;
    state.damageTarget = 0.0f;
}

// Sets only the target; the update raises the amount towards it. A strength of 0 still gives 0.1,
// and 1 gives 0.5.
void gfxFullScreenEffects_SetDamageFlash(float x)
{
    gfxFullScreenEffects_GetState().damageTarget = 0.4f * x + 0.1f;
}

float gfxFullScreenEffects_GetDeathEffectAmount()
{
    return gfxFullScreenEffects_GetState().deathAmount;
}

// The state is tested first, so a flash set while the state is 0 does not count as active.
bool gfxFullScreenEffects_IsDeathEffectActive()
{
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    return state.deathState != 0 && std::max(state.deathAmount, state.damageAmount) > 0.0f;
}

// In state 2 the amount takes 4 seconds to reach 1 and waits there until the dying time passes 5
// seconds. State 3 then takes it to 2 in about one more second.
void gfxFullScreenEffects_UpdateDeathEffect(float dt)
{
    gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    dt = std::max(dt, 0.0f);
    state.deathClock += dt;
    if (state.deathState == 2)
    {
        state.dyingTime += dt;
        if (state.dyingTime > 5.0f)
        {
            state.deathState = 3;
            state.deathTarget = 2.0f;
        }
    }
    // Below 1 the amount moves at a quarter of the speed, both when climbing and when falling.
    const float step = state.deathAmount < 1.0f ? dt * 0.25f : dt;
    if (state.deathTarget > state.deathAmount)
    {
        // A kill-zone sequence holds back only the climb; the dying time above keeps counting.
        if (s_fsoDeathHooks.isKillZoneActive == nullptr || !s_fsoDeathHooks.isKillZoneActive())
        {
            state.deathAmount += step;
            if (state.deathAmount >= state.deathTarget)
            {
                state.deathAmount = state.deathTarget;
                // Reached once per climb, because amount and target are equal afterwards and
                // neither branch runs again.
                if (state.deathState == 3)
                {
                    ++state.flightRecordEnds;
                    if (s_fsoDeathHooks.endFlightRecord != nullptr)
                        s_fsoDeathHooks.endFlightRecord();
                }
            }
        }
    }
    else if (state.deathTarget < state.deathAmount)
        state.deathAmount = std::max(state.deathTarget, state.deathAmount - step);

    if (state.damageAmount > 0.0f || state.damageTarget > 0.0f)
    {
        // A hit flashes up fast and fades slowly.
        const float rate = state.damageTarget > state.damageAmount ? 5.0f : 0.6666667f;
        // When the approach reports false the target drops to 0, so an amount still above 0 takes
        // the slower rate from the next update on.
        if (!utlApproach(state.damageAmount, state.damageTarget, rate * dt, &state.damageAmount))
            state.damageTarget = 0.0f;
    }
}

// ---- War speed ----

void gfxFullScreenEffects_SetWarSpeedSource(gfxWarSpeedSource source)
{
    s_fsoWarSpeedSource = source;
}

// Lasts only until the next update, which asks the source again and may raise both values.
void gfxFullScreenEffects_ClearWarSpeed()
{
    gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    state.warSpeedBoosting = false;
    state.warSpeedAmount = 0.0f;
}

void gfxFullScreenEffects_UpdateWarSpeed(float dt)
{
    gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    // Cleared before the early return, so no boost stays reported without a player. The amount is
    // then frozen rather than lowered.
    state.warSpeedBoosting = false;
    const gfxWarSpeedInput input = s_fsoWarSpeedSource != nullptr ? s_fsoWarSpeedSource() : gfxWarSpeedInput();
    if (!input.hasPlayer)
        return;
    // Falling is the default, also for a boost that is not rising. The amount needs 5 seconds to
    // climb from 0 to 0.25 and 1.25 seconds to fall back.
    float rate = -0.2f;
    if (!input.dying)
    {
        state.warSpeedBoosting = input.boosting;
        if (input.boosting && input.rising)
            rate = 0.05f;
    }
    state.warSpeedAmount = std::clamp(state.warSpeedAmount + rate * std::max(dt, 0.0f), 0.0f, 0.25f);
}

// A remaining amount keeps this true while the effect dies away after the boost.
bool gfxFullScreenEffects_IsWarSpeedActive()
{
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    return state.warSpeedBoosting || state.warSpeedEngaged || state.warSpeedAmount > 0.0f || state.warSpeedBlurOverride;
}

// ---- Red mist ----

void gfxFullScreenAKZ_FollowCrosshair()
{
    gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    // A blend that is still at 0 passes too, so the centre is already right when the mist begins
    // to show.
    if (state.redMistOpacity.value <= 0.0f && !state.redMistOpacity.running)
        return;
    // Without the HUD's crosshair the centre stays where it was set.
    const gfxCrosshair* crosshair = gfxCrosshair_Find();
    maVector3D start(0.0f, 0.0f, 0.0f);
    maVector3D end(0.0f, 0.0f, 0.0f);
    // The ray goes into locals first, so a failed query leaves the centre unchanged.
    if (crosshair != nullptr && crosshair->GetAimRay(&start, &end))
        state.redMistCentre = end;
}
