#pragma once
// Least form of the game's cameras: the current camera's world transform, the camera
// manipulators by index (2 is the default player camera), each with its blend value, and the
// blends to a manipulator (the last one asked for is kept).

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

constexpr int32_t gfxCamera_ManipulatorCount = 32;
constexpr int32_t gfxCamera_PlayerManipulator = 2;

struct gfxCameraManipulator
{
    float blend = 0.0f; // 0..1
    // The manipulator's own zoom factor (0: none).
    float zoomFactor = 0.0f;
};

// Manipulators the player's aircraft blends to.
constexpr int32_t gfxCamera_FixedManipulator = 0;
constexpr int32_t gfxCamera_AlternatePlayerManipulator = 3;
constexpr int32_t gfxCamera_PlayerDeathManipulator = 8;
constexpr int32_t gfxCamera_PointManipulator = 9;
constexpr int32_t gfxCamera_ManoeuvreManipulator = 17;
constexpr int32_t gfxCamera_KillerManipulator = 21;

// How a blend views its subject: the entity (and a second one), a point or a fixed view, an
// up axis, a factor and an offset, and the hand-held mode.
struct gfxCameraBlend
{
    int32_t manipulator = -1;
    float time = 0.0f;
    int32_t blendType = 0;
    int32_t subject = -1;
    int32_t secondSubject = -1;
    maVector3D point = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D up = maVector3D(0.0f, 1.0f, 0.0f);
    float factor = 0.0f;
    float offset = 0.0f;
    const char* handHeldMode = "Default";
    int32_t count = 0; // blends asked for so far
};

void gfxCamera_BlendToManipulator(int32_t manipulator, float time, int32_t blendType, const gfxCameraBlend& view);
void gfxCamera_BlendToManipulatorCustom(int32_t manipulator, const gfxCameraBlend& view, float time, int32_t blendType);
const gfxCameraBlend& gfxCamera_GetLastBlend();
void gfxCamera_ResetBlends();

maMatrix4x4 gfxCamera_GetCameraTransform();
void gfxCamera_SetCameraTransform(const maMatrix4x4& transform);
// Null outside 0..gfxCamera_ManipulatorCount-1.
gfxCameraManipulator* gfxCamera_GetManipulator(int32_t index);

// The debug slew camera: while it is active the player's flight, fire and camera controls are
// ignored.
bool gfxCamera_IsSlewActive();
void gfxCamera_SetSlewActive(bool active);
// The dropped bomb the bomb-follow camera can follow (-1 none); the camera forgets it when the
// view returns.
int32_t gfxCamera_GetFollowedBomb();
void gfxCamera_SetFollowedBomb(int32_t entityId);
