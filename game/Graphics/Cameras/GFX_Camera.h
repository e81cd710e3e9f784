#pragma once
// Least form of the game's cameras: the current camera's world transform, the blender of 23
// manipulator slots (2 is the default player camera), each with its weight, and the blends to a
// slot (the last one asked for is kept). A blend moves every weight linearly towards 1 for its
// slot and 0 for the others over the blend time; time 0 cuts.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

constexpr int32_t gfxCamera_ManipulatorCount = 23;
// The current-manipulator answer when no slot has weight.
constexpr int32_t gfxCamera_NoManipulator = 23;
constexpr int32_t gfxCamera_PlayerManipulator = 2;

// Slots the player's views use.
constexpr int32_t gfxCamera_ChaseManipulator = 2;
constexpr int32_t gfxCamera_CockpitManipulator = 3;
constexpr int32_t gfxCamera_AKZStage1Manipulator = 4;
constexpr int32_t gfxCamera_AKZStage2Manipulator = 5;
constexpr int32_t gfxCamera_LookToTargetManipulator = 10;
constexpr int32_t gfxCamera_TurretManipulator = 11;
constexpr int32_t gfxCamera_BombingManipulator = 14;
constexpr int32_t gfxCamera_BombFollowManipulator = 15;
constexpr int32_t gfxCamera_FreeLookManipulator = 19;
constexpr int32_t gfxCamera_BattleManipulator = 20;
constexpr int32_t gfxCamera_SpectatorManipulator = 22;

struct gfxCameraManipulator
{
    float blend = 0.0f; // the weight, 0..1
    // The manipulator's own zoom factor (0: none).
    float zoomFactor = 0.0f;
    // Free-look and spectator inputs: rotate, pitch and zoom.
    float rotateInput = 0.0f;
    float pitchInput = 0.0f;
    float zoomInput = 0.0f;
    // The followed entity (-1 none) and the follow offset (spectator camera).
    int32_t target = -1;
    maVector3D followOffset = maVector3D(0.0f, 0.0f, 0.0f);
    // The manipulator's transform and aim vector (in its own frame; the chase camera's is
    // replaced by the assisted steering).
    maMatrix4x4 transform = maMatrix4x4_Identity;
    maVector3D aimVector = maVector3D(0.0f, 0.0f, 1.0f);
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
// The same with the slot's default view.
void gfxCamera_BlendToManipulator(int32_t manipulator, float time, int32_t blendType);
void gfxCamera_BlendToManipulatorCustom(int32_t manipulator, const gfxCameraBlend& view, float time, int32_t blendType);
const gfxCameraBlend& gfxCamera_GetLastBlend();
void gfxCamera_ResetBlends();

maMatrix4x4 gfxCamera_GetCameraTransform();
void gfxCamera_SetCameraTransform(const maMatrix4x4& transform);
// Null outside 0..gfxCamera_ManipulatorCount-1.
gfxCameraManipulator* gfxCamera_GetManipulator(int32_t index);

// The slot's weight; 0 outside the blender.
float gfxCamera_GetManipulatorWeight(int32_t slot);
// The heaviest slot (the lower one on equal weights); gfxCamera_NoManipulator when none has weight.
int32_t gfxCamera_GetCurrentManipulator();
// Advances the running blend by the frame time.
void gfxCamera_Update(float timeStep);
// Every weight 0 but the slot's 1, at once (no blend running).
void gfxCamera_SetCurrentManipulator(int32_t slot);
// The debug slew camera.
bool gfxCamera_IsSlewActive();
void gfxCamera_SetSlewActive(bool active);
// The dropped bomb the bomb-follow camera can follow (-1 none); the camera forgets it when the
// view returns.
int32_t gfxCamera_GetFollowedBomb();
void gfxCamera_SetFollowedBomb(int32_t entityId);

// The game camera's field of view (radians) and its timed blend {start, target, time, blend
// mode}; the blend advances with gfxCamera_Update (linearly in the stand-in; time 0 lands at once).
struct gfxCameraFieldOfView
{
    float current = 1.0471976f;
    float start = 1.0471976f;
    float target = 1.0471976f;
    float time = 0.0f;
    float elapsed = 0.0f;
    int32_t blendMode = 0;
    bool running = false;
    int32_t requests = 0;
};
const gfxCameraFieldOfView& gfxCamera_GetFieldOfView();
void gfxCamera_BlendFieldOfView(float start, float target, float time, int32_t blendMode);
