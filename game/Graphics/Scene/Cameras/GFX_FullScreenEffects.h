#pragma once
// The full-screen effects: the state that game code and scripts set (the blur selection, the
// depth-of-field focus and its timed moves, the radial blur, the vignette, the ace-kill red mist,
// the fade, the death and damage effect, the war-speed boost, the speed-lines flag), advanced by
// gfxFullScreenEffects_Update; and the frame's full-screen passes that turn the render buffer
// into the picture (GFX_FullScreenPasses.cpp): the blur pass chain, the bloom, the final combine
// and the overlays. A blend of time 0 (or less) lands at once.

#include <cstdint>

#include "Maths/MA_Vector.h"

enum gfxBlurMode : int32_t
{
    gfxBlurMode_None = 0,
    gfxBlurMode_DepthOfField = 1,
    gfxBlurMode_RadialBlur = 2,
};

enum gfxDepthOfFieldFocusKind : int32_t
{
    gfxDepthOfFieldFocus_Position = 0,
    gfxDepthOfFieldFocus_FixedDistance = 1,
    gfxDepthOfFieldFocus_Entity = 2,
    gfxDepthOfFieldFocus_EntityOvershoot = 3,
};

// Where the depth of field focuses: a world point, a fixed distance from the camera, or an entity
// (with an overshoot distance beyond it for kind 3).
struct gfxDepthOfFieldFocus
{
    int32_t kind = gfxDepthOfFieldFocus_FixedDistance;
    float distance = 0.0f;
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    int32_t entityId = -1;
    float overshoot = 0.0f;

    static gfxDepthOfFieldFocus Position(const maVector3D& position);
    static gfxDepthOfFieldFocus FixedDistance(float distance);
    // Kind 2, the entity itself.
    static gfxDepthOfFieldFocus EntityFocus(int32_t entityId);
    // Kind 3, the entity and an overshoot beyond it.
    static gfxDepthOfFieldFocus Entity(int32_t entityId, float overshoot);
};

enum gfxFadeKind : int32_t
{
    gfxFade_None = 0,
    gfxFade_In = 1,
    gfxFade_Out = 2,
};

// The default fade times (the fade settings record).
struct gfxFadeSettings
{
    float fadeInTime = 4.0f;
    float fadeOutTime = 3.0f;
};

// A value blended over time with a blend mode; the blend mode is recorded, the stand-in's curve
// is linear.
struct gfxTimedValue
{
    float value = 0.0f;
    float from = 0.0f;
    float to = 0.0f;
    float time = 0.0f;
    float elapsed = 0.0f;
    int32_t blendMode = 0;
    bool running = false;
    // Blends started.
    int32_t blends = 0;

    void Set(float v);
    void BlendTo(float target, float seconds, int32_t mode);
    void Advance(float timeStep);
};

struct gfxFullScreenEffectsState
{
    int32_t blurMode = gfxBlurMode_None;
    int32_t blurModeChanges = 0;

    // Depth of field: the current focus with its range and blur, the running move, the
    // applications and restores asked for.
    gfxDepthOfFieldFocus focus;
    float focusRange = 0.0f;
    float focusBlur = 0.0f;
    int32_t focusSets = 0;
    bool moveRunning = false;
    gfxDepthOfFieldFocus moveFocus;
    float moveRange = 0.0f;
    float moveBlur = 0.0f;
    float moveTime = 0.0f;
    float moveElapsed = 0.0f;
    int32_t moveStarts = 0;
    int32_t applies = 0;
    float lastResetTime = -1.0f;
    int32_t resets = 0;

    // Radial blur: five parameters; the second is also the blur's current value.
    float radialBlur[5] = {};
    gfxTimedValue radialBlurValue;

    // Vignette: opacity and size (0..1) with their base values.
    gfxTimedValue vignetteOpacity;
    gfxTimedValue vignetteSize;
    float vignetteBaseOpacity = 0.0f;
    float vignetteBaseSize = 0.0f;

    // The ace-kill red mist: its centre (a world point) and opacity.
    maVector3D redMistCentre = maVector3D(0.0f, 0.0f, 0.0f);
    gfxTimedValue redMistOpacity;
    // Off while a script selects the depth-of-field or radial-blur pass itself.
    bool redMistEnabled = true;

    // Fade: its kind, its alpha (1 black; falls during a fade in, rises during a fade out), its
    // rate per second and the time asked for; the fades started and cleared; the default times
    // while a settings record is set.
    int32_t fadeKind = gfxFade_None;
    float fadeAlpha = 0.0f;
    float fadeRate = 0.5f;
    float fadeTime = 0.0f;
    int32_t fades = 0;
    int32_t fadeClears = 0;
    bool hasFadeSettings = false;
    gfxFadeSettings fadeSettings;
    bool speedLines = false;

    // The forced blur selection (debug pages): when not "None" it overrides blurMode.
    int32_t forcedBlurMode = gfxBlurMode_None;

    // Depth of field in use (what the pass reads): focal depth, focal range, blur size.
    float focalDepth = 75.0f;
    float focalRange = 5000.0f;
    float blurSize = 0.8f;
    // The move's start (where a running move blends from).
    gfxDepthOfFieldFocus moveStartFocus;
    float moveStartRange = 0.0f;
    float moveStartBlur = 0.0f;

    // The vignette's texture crop at size 0 (its record's MaxAmountOfTextureOffScreen).
    float vignetteMaxOffScreen = 0.25f;
    // The red mist was drawn in the last frame.
    bool redMistDrawn = false;

    // Death and damage effect: state 0 off, 1 damage only, 2 dying, 3 dead; amount (0..2) and
    // its target; the damage flash and its target; the time dying; the phase clock.
    int32_t deathState = 1;
    float deathAmount = 0.0f;
    float deathTarget = 0.0f;
    float damageAmount = 0.0f;
    float damageTarget = 0.0f;
    float dyingTime = 0.0f;
    float deathClock = 0.0f;
    // The player's flight record was put in its end state (once the dead amount arrived).
    int32_t flightRecordEnds = 0;

    // War speed: boosting, engaged, the blur it took over, its amount (0..0.25).
    bool warSpeedBoosting = false;
    bool warSpeedEngaged = false;
    bool warSpeedBlurOverride = false;
    float warSpeedAmount = 0.0f;
    float speedLineDelayMultiplier = 1.0f;
};

// The state (tests and the renderer read it) and its reset to the defaults.
gfxFullScreenEffectsState& gfxFullScreenEffects_GetState();
void gfxFullScreenEffects_ResetAll();
// Advances every timed blend and the fade (a depth-of-field move advances with its application).
void gfxFullScreenEffects_Update(float timeStep);

void gfxFullScreenEffects_SetBlurMode(int32_t mode);
int32_t gfxFullScreenEffects_GetBlurMode();

// Depth of field: set a focus with a focal range and blur at once; start a move to a focus over a
// time; whether a move runs; the per-frame application (advances the move by the step); restore
// over a time (0: at once).
void gfxFullScreenEffects_SetDepthOfFieldFocus(const gfxDepthOfFieldFocus& focus, float range, float blur);
void gfxFullScreenEffects_StartDepthOfFieldMove(const gfxDepthOfFieldFocus& focus, float range, float blur, float time);
bool gfxFullScreenEffects_IsDepthOfFieldMoveRunning();
void gfxFullScreenEffects_ApplyDepthOfField(float timeStep);
void gfxFullScreenEffects_ResetDepthOfField(float time);

// Radial blur: the five parameters; a blend of the current value to b over c seconds (a is kept
// as the first parameter) that also selects the radial-blur pass.
void gfxFullScreenEffects_SetRadialBlur(float a, float b, float c, float d, float e);
void gfxFullScreenEffects_StartRadialBlurInterpolation(float a, float b, float c);

// A fade in (alpha 1) or out (alpha 0) at rate 1 / time, rate 1 for a time not above 0; the
// default form takes the settings' time (rate 1 without settings); a clear stops the fade.
void gfxFullScreenEffects_Fade(bool fadeIn, float time);
void gfxFullScreenEffects_FadeDefault(bool fadeIn);
void gfxFullScreenEffects_ClearFade();
// Null: none. The settings are copied.
void gfxFullScreenEffects_SetFadeSettings(const gfxFadeSettings* settings);
void gfxFullScreenEffects_SetSpeedLines(bool on);

// Vignette: opacity and size, each clamped to 0..1, at once or over a time; both back to their
// base values over a time.
void gfxFullScreenVignetting_SetOpacity(float opacity);
void gfxFullScreenVignetting_SetSize(float size);
void gfxFullScreenVignetting_BlendOpacity(float opacity, float time, int32_t blendMode);
void gfxFullScreenVignetting_BlendSize(float size, float time, int32_t blendMode);
void gfxFullScreenVignetting_BlendToBase(float time);
float gfxFullScreenVignetting_GetOpacity();
float gfxFullScreenVignetting_GetSize();
float gfxFullScreenVignetting_GetBaseOpacity();
float gfxFullScreenVignetting_GetBaseSize();

// The ace-kill red mist: its centre, its opacity (taken only within 0..1) and a timed blend.
void gfxFullScreenAKZ_SetCentre(const maVector3D& centre);
void gfxFullScreenAKZ_SetOpacity(float opacity);
void gfxFullScreenAKZ_BlendOpacity(float opacity, float time, int32_t blendMode);
float gfxFullScreenAKZ_GetOpacity();
void gfxFullScreenAKZ_SetEnabled(bool enabled);
bool gfxFullScreenAKZ_IsEnabled();

// ---- Blur selection ----
void gfxFullScreenEffects_SetForcedBlurMode(int32_t mode);
// The selection the passes use: the forced one when it is not "None", else the blur mode.
int32_t gfxFullScreenEffects_GetActiveBlurMode();
const char* gfxFullScreenEffects_GetBlurModeName(int32_t mode);

// ---- Depth of field ----
// The focus's distance from the camera position; entity kinds ask the entity hook (a missing
// entity warns and uses the distance field).
float gfxFullScreenEffects_GetFocalDistance(const gfxDepthOfFieldFocus& focus, const maVector3D& camera);
typedef bool (*gfxFocusEntityHook)(int32_t id, bool byPlacement, maVector3D* position);
void gfxFullScreenEffects_SetFocusEntityHook(gfxFocusEntityHook hook);
// While the depth of field is selected: the focal depth, range and blur size in use, blended
// from the move's start to its target over the move.
void gfxFullScreenEffects_UpdateDepthOfField(const maVector3D& camera);
// "g_depthOfFieldConstants" for near and far distances n and f: (n, 1/(f-n), (depth-n)/(f-n),
// (f-n)/range), the range kept positive.
void gfxFullScreenEffects_GetDepthOfFieldConstants(float nearDistance, float farDistance, float out[4]);

// ---- Overlays ----
// Red mist: the centre, and the opacity when it lies in 0..1.
void gfxFullScreenAKZ_SetCentreAndOpacity(const maVector3D& centre, float opacity);
// While the mist shows or blends: its centre follows the HUD crosshair's aim point.
void gfxFullScreenAKZ_FollowCrosshair();
// The vignette's texture rectangle: from (c, c) to (1 - c, 1 - c), c = max off-screen x (1 - size).
float gfxFullScreenVignetting_GetTextureInset();

// Death effect states (see the state's fields); 4 is dead at once.
void gfxFullScreenEffects_SetDeathEffectState(int32_t state);
void gfxFullScreenEffects_ResetDeathEffect();
// A hit of strength x (0..1): the damage flash rises to 0.4 x + 0.1.
void gfxFullScreenEffects_SetDamageFlash(float x);
float gfxFullScreenEffects_GetDeathEffectAmount();
bool gfxFullScreenEffects_IsDeathEffectActive();
// What the death effect asks of the game: whether an enemy-kill-zone sequence runs (the amount
// then holds), and the player's flight record ending once the dead amount arrived.
struct gfxDeathEffectHooks
{
    bool (*isKillZoneActive)() = nullptr;
    void (*endFlightRecord)() = nullptr;
};
void gfxFullScreenEffects_SetDeathEffectHooks(const gfxDeathEffectHooks& hooks);
void gfxFullScreenEffects_UpdateDeathEffect(float timeStep);

// War speed: what the player reports this frame.
struct gfxWarSpeedInput
{
    bool hasPlayer = false;
    bool dying = false;
    bool boosting = false;
    // Boosting with war speed running and not blocked: the amount rises.
    bool rising = false;
};
typedef gfxWarSpeedInput (*gfxWarSpeedSource)();
void gfxFullScreenEffects_SetWarSpeedSource(gfxWarSpeedSource source);
void gfxFullScreenEffects_ClearWarSpeed();
void gfxFullScreenEffects_UpdateWarSpeed(float timeStep);
bool gfxFullScreenEffects_IsWarSpeedActive();

// The mission restart: depth of field, red mist, war speed, vignette, focus and blur mode.
void gfxFullScreenEffects_Reset();
