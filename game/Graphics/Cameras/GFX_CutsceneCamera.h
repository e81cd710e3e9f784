#pragma once
// Least form of the cutscene camera: two slots (blender slots 12 and 13), each with a position
// source and a target source (a followed object with an offset, or a world point), the slot the
// view blends to, the field of view, the shake values and the camera flags a cutscene sets. It
// keeps what it is told; drawing it is the renderer's business.

#include <cstdint>

#include "Maths/MA_Vector.h"

class utlPositionable;

constexpr int32_t gfxCutsceneCamera_FirstManipulator = 12;

struct gfxCutsceneCameraSource
{
    const utlPositionable* followed = nullptr;
    maVector3D point = maVector3D(0.0f, 0.0f, 0.0f);  // offset when followed, else world point
    bool set = false;
};

struct gfxCutsceneCameraSlot
{
    gfxCutsceneCameraSource position;
    gfxCutsceneCameraSource target;
    bool swayOn = false;
    float swayA = 0.0f;
    float swayB = 0.0f;
    bool holdHeight = false;
    float heldHeight = 0.0f;
    int32_t positionWrites = 0;
    int32_t targetWrites = 0;
};

struct gfxCutsceneCameraState
{
    gfxCutsceneCameraSlot slots[2];
    int32_t activeSlot = -1;
    int32_t activations = 0;
    float blendTime = 0.0f;
    int32_t blendType = 6;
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
// Called by ActivateSlot: tells the in-game screen that the view jumped.
void gfxCutsceneCamera_SetCameraCutHook(void (*hook)());

void gfxCutsceneCamera_SetPosition(int32_t slot, const maVector3D& point);
void gfxCutsceneCamera_SetPositionFollow(int32_t slot, const utlPositionable* followed, const maVector3D& offset,
                                         bool swayOn, float swayA, float swayB, bool holdHeight);
void gfxCutsceneCamera_SetTarget(int32_t slot, const maVector3D& point);
void gfxCutsceneCamera_SetTargetFollow(int32_t slot, const utlPositionable* followed, const maVector3D& offset);
// Signals a camera cut and blends the blender to manipulator slot 12 + slot.
void gfxCutsceneCamera_ActivateSlot(int32_t slot, float time, int32_t blendType);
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
