#pragma once
// The camera system: one view camera (engine camera 0) driven each frame by the main chain
// (blender, shake, hand-held, field of view, terrain clearance), the camera velocity, the
// periodic shake and the flat interface through which game code switches and tunes the cameras.
// Main thread only.

#include <cstdint>

#include "Graphics/Simulation/Cameras/GFX_CameraBlender.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

class aiEntity;
class slCamera;
class gfxHandyCamManipulator;
class gfxShakeCameraManipulator;
class gfxFOVCameraManipulator;
class gfxCameraGlobals;
class gfxFollowPlaneCameraManipulator;
struct gfxShakeLayerSettings;
struct aiFlightPhysicsRow;
class utlPositionable;
class gfxSteeredOrbitCameraManipulator;
class gfxFreeLookCameraManipulator;
class gfxTurretCameraManipulator;
class gfxLookToTargetCameraManipulator;
class gfxControllerOrbitCameraManipulator;
class gfxSlewCameraManipulator;
class gfxCutsceneCameraManipulator;
class gfxSplineCameraManipulator;
class gfxSubjectViewerCameraManipulator;
class gfxFollowBombCameraManipulator;
class gfxCannedManoeuvreCameraManipulator;

constexpr int32_t gfxCamera_ManipulatorCount = gfxCamera_SlotCount;
// The dominant-slot answer when no slot has weight.
constexpr int32_t gfxCamera_NoManipulator = gfxCamera_NoSlot;

// Slots of the blender.
constexpr int32_t gfxCamera_StillManipulator = 0;
constexpr int32_t gfxCamera_OrbitManipulator = 1;
constexpr int32_t gfxCamera_PlayerManipulator = 2;
constexpr int32_t gfxCamera_ChaseManipulator = 2;
constexpr int32_t gfxCamera_CockpitManipulator = 3;
constexpr int32_t gfxCamera_AKZStage1Manipulator = 4;
constexpr int32_t gfxCamera_AKZStage2Manipulator = 5;
constexpr int32_t gfxCamera_TargetToTargetManipulator = 6;
constexpr int32_t gfxCamera_FrameTwoTargetsManipulator = 7;
constexpr int32_t gfxCamera_FreeMoveTrackTargetManipulator = 8;
constexpr int32_t gfxCamera_MaintainAltitudeManipulator = 9;
constexpr int32_t gfxCamera_LookToTargetManipulator = 10;
constexpr int32_t gfxCamera_TurretManipulator = 11;
constexpr int32_t gfxCamera_BombingManipulator = 14;
constexpr int32_t gfxCamera_BombFollowManipulator = 15;
constexpr int32_t gfxCamera_EKZStage2Manipulator = 16;
constexpr int32_t gfxCamera_CutsceneManipulator = 12;
constexpr int32_t gfxCamera_SecondCutsceneManipulator = 13;
constexpr int32_t gfxCamera_SplineManipulator = 18;
constexpr int32_t gfxCamera_DeathManipulator = 21;
constexpr int32_t gfxCamera_FreeLookManipulator = 19;
constexpr int32_t gfxCamera_BattleManipulator = 20;
constexpr int32_t gfxCamera_SpectatorManipulator = 22;

// Slots the player's aircraft blends to.
constexpr int32_t gfxCamera_FixedManipulator = 0;
constexpr int32_t gfxCamera_AlternatePlayerManipulator = 3;
constexpr int32_t gfxCamera_PlayerDeathManipulator = 8;
constexpr int32_t gfxCamera_PointManipulator = 9;
constexpr int32_t gfxCamera_ManoeuvreManipulator = 17;
constexpr int32_t gfxCamera_KillerManipulator = 21;

// A slot's behaviour as game code reaches it.
using gfxCameraManipulator = gfxWeightedCameraManipulator;

// How a blend views its subject: the entity (and a second one), a point, an up axis, a factor
// and an offset, and the hand-held mode. The last one asked for is kept.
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
    int32_t flag = 0;
    const char* handHeldMode = "Default";
    int32_t count = 0; // blends asked for so far
};

// ---- Life ----
// Camera 0 (made here when the display did not make it), the chains and the blender's slots.
void gfxCamera_Startup();
// Finds "global/camera/globals" and "global/camera/FreeLook".
void gfxCamera_LoadSettings();
void gfxCamera_Shutdown();
bool gfxCamera_IsStarted();
void gfxCamera_OnMissionStart();
// The hand-held camera starts over in the mode "Default" (part of the mission start).
void gfxCamera_StartHandyCamModes();
void gfxCamera_OnMissionEnd();
// The level starts again (a checkpoint restored): the mission start's set-up, and the next
// update is a cut.
void gfxCamera_SetLevelStart();
// The frame's step with the time manager's frame time; the blends and the chain stand still
// while paused, the periodic shake's clock runs on.
void gfxCamera_Update(float frameTime, bool paused);
// The same, not paused.
void gfxCamera_Update(float frameTime);

// ---- Camera access ----
slCamera* gfxCamera_GetMainCamera();
// The camera without the hand-held movement (rows right, up, forward, position).
maMatrix4x4 gfxCamera_GetCameraTransform();
// Places that camera (a view set by a jump; the next update replaces it).
void gfxCamera_SetCameraTransform(const maMatrix4x4& transform);
maVector3D gfxCamera_GetVelocity();
// The next update reports zero velocity.
void gfxCamera_NotifyCut();
// Cuts notified so far.
uint32_t gfxCamera_GetCutCount();
gfxCameraManipulatorBlender* gfxCamera_GetBlender();
gfxHandyCamManipulator* gfxCamera_GetHandyCamManipulator();
gfxShakeCameraManipulator* gfxCamera_GetShakeManipulator();
gfxFOVCameraManipulator* gfxCamera_GetFOVManipulator();
gfxFollowPlaneCameraManipulator* gfxCamera_GetFollowPlaneManipulator();
const gfxCameraGlobals* gfxCamera_GetGlobals();
bool gfxCamera_IsMainChainActive();

// ---- Slots and blends ----
// Null outside 0..gfxCamera_ManipulatorCount-1.
gfxCameraManipulator* gfxCamera_GetManipulator(int32_t slot);
// The slot's weight; 0 outside the blender.
float gfxCamera_GetManipulatorWeight(int32_t slot);
// The heaviest slot (the lower one on equal weights); gfxCamera_NoManipulator when none has weight.
int32_t gfxCamera_GetDominantManipulator();
// Default blend parameters for the slot, then all weight to it over the time.
void gfxCamera_BlendToManipulator(int32_t slot, float time, int32_t blendType);
// The same, keeping the view as the last blend.
void gfxCamera_BlendToManipulator(int32_t slot, float time, int32_t blendType, const gfxCameraBlend& view);
// The view's parameters for the slot, then all weight to it.
void gfxCamera_BlendToManipulatorCustom(int32_t slot, const gfxCameraBlend& view, float time, int32_t blendType);
void gfxCamera_SetBlendParameters(int32_t slot, const gfxCameraBlendParameters& parameters);
// Every running blend jumps to the elapsed time (within 0 and its duration).
void gfxCamera_SkipBlends(float time);
const gfxCameraBlend& gfxCamera_GetLastBlend();
// Every weight 0 but the slot's 1, at once.
void gfxCamera_SetCurrentManipulator(int32_t slot);
// Every slot back to weight 0 with default parameters, no shake, no field-of-view override, no
// slew camera, and the hand-held camera without a mode.
void gfxCamera_ResetBlends();

// ---- Entities ----
// Ignored for an id that names no entity.
void gfxCamera_FollowEntity(int32_t entityId);
const aiEntity* gfxCamera_GetFollowedEntityRecord();
// The look-to-target camera's current target (the entity slot 10 aims at), or null.
const aiEntity* gfxCamera_GetLookToTargetTarget();
bool gfxCamera_IsLookToTargetActive();
void gfxCamera_BlendToLookToTarget();
// The player's aircraft type's reference speed (0 when unknown).
float gfxCamera_GetPlayerReferenceSpeed();
// The flight-properties row of an aircraft's physics record (null without one).
const aiFlightPhysicsRow* gfxCamera_GetFlightRow(const aiEntity* entity);

// ---- Slot cameras ----
gfxFreeLookCameraManipulator* gfxCamera_GetFreeLookCamera();
// The spectator (true) or the free look: the orbit the player's look controls steer.
gfxSteeredOrbitCameraManipulator* gfxCamera_GetSteeredOrbit(bool spectator);
gfxLookToTargetCameraManipulator* gfxCamera_GetLookToTargetCamera();
gfxTurretCameraManipulator* gfxCamera_GetTurretCamera();
gfxCutsceneCameraManipulator* gfxCamera_GetCutsceneCamera(int32_t index);
gfxSplineCameraManipulator* gfxCamera_GetSplineCamera();
gfxSubjectViewerCameraManipulator* gfxCamera_GetBattleCamera();
gfxSubjectViewerCameraManipulator* gfxCamera_GetDeathCamera();
gfxFollowBombCameraManipulator* gfxCamera_GetFollowBombCamera();

// ---- Look to target and turret (ids outside the entity table give none) ----
void gfxCamera_SetLookToTargetEntity(int32_t entityId);
void gfxCamera_SetLookToTargetPrimaryTarget(int32_t entityId);
void gfxCamera_SetLookToTargetAlternativeTarget(int32_t entityId);
int32_t gfxCamera_GetLookToTargetAlternativeTarget();
bool gfxCamera_IsTurretCameraActive();
// Slot 11 over 0.25 seconds, blend type 6.
void gfxCamera_BlendToTurretCamera();
void gfxCamera_SetTurretEntity(int32_t entityId);
void gfxCamera_SetTurretTrackedTarget(int32_t entityId);
// False without a turret entity, or when the entity is its own tracked target.
bool gfxCamera_GetTurretAimOffset(maVector3D* out);
bool gfxCamera_GetTurretEntityPosition(maVector3D* out);
void gfxCamera_SetTurretInput(float pitchInput, float yawInput);
// The inputs and the turret's angles back to 0.
void gfxCamera_ClearTurretInput();
// Back to the player's default camera over 1.2 seconds (blend type 4), or at once without a
// tracked target.
void gfxCamera_LeaveTurretCamera();
// The player's aircraft back to its default camera (nothing without one).
void gfxCamera_RestorePlayerCamera(float time, int32_t blendType);
void gfxCamera_LeaveTurretCameraAtOnce();

// ---- Battle and death cameras: the viewer looks at the subject (looked up on each update) ----
void gfxCamera_SetBattleCameraSubject(int32_t entityId);
void gfxCamera_SetDeathCameraEntities(int32_t subject, int32_t viewer);

// ---- Cutscene cameras (index 0 is slot 12, 1 is slot 13) ----
// Outside network games the in-game screen is told that a cutscene runs; then slot 13 when
// second, else slot 12.
void gfxCamera_BlendToCutsceneCamera(bool second, float time, int32_t blendType);
void gfxCamera_SetCutscenePosition(int32_t index, const maVector3D& point);
void gfxCamera_SetCutscenePositionFromEntity(int32_t index, const utlPositionable* entity, const maVector3D& offset,
                                             bool circle, float sineRadius, float cosineRadius, bool holdHeight);
void gfxCamera_SetCutsceneLookAt(int32_t index, const maVector3D& point);
void gfxCamera_SetCutsceneLookAtEntity(int32_t index, const utlPositionable* entity, const maVector3D& offset);
void gfxCamera_ResetCutsceneCameras();
void gfxCamera_SetCutsceneOffsetsLocal(bool local);
// Told when a cutscene camera is blended to (the in-game screen's state word).
void gfxCamera_SetCutsceneStartHook(void (*hook)());

// ---- Spline camera ----
// Splines through the points; slot 18 at once (blend type 6).
void gfxCamera_StartSplineCamera(const maVector3D* eyePoints, int32_t eyeCount, const maVector3D* targetPoints,
                                 int32_t targetCount, float duration);
// Splines deleted; slot 2 at once.
void gfxCamera_StopSplineCamera();
// The spline camera's clock: the core clock in seconds, or with "renderAllFrames" the game time
// the camera updates have run since start-up.
float gfxCamera_GetRealSeconds();

// ---- Developer cameras and the followed bomb ----
// The slew camera's flag, kept by its activation.
bool gfxCamera_IsSlewCameraActive();
bool gfxCamera_IsSlewChainActive();
// Camera 0 on the slew chain (hand-held mode "None" unless the hand-held tweaker page is shown).
void gfxCamera_UseSlewChain();
// Camera 0 back on the main chain (the previous hand-held mode under the same condition).
void gfxCamera_UseMainChain();
void gfxCamera_SetSlewSpeedScale(float scale);
gfxSlewCameraManipulator* gfxCamera_GetSlewCamera();
// The controller orbit around the object becomes camera 0's stream.
void gfxCamera_OrbitObject(const utlPositionable* object);
const utlPositionable* gfxCamera_GetOrbitObject();
// Who tells the chain switches about the developer pages: true when a page manager exists, with
// the name of the page shown (null when none is). Without it the hand-held mode never changes.
void gfxCamera_SetDebugPagesFunction(bool (*function)(const char** shownPage));
// The projectile slot the follow-bomb camera rides (-1 none).
void gfxCamera_SetFollowBombProjectile(int32_t slot);
bool gfxCamera_HasFollowBombProjectile();

// ---- Field of view (degrees in, radians out) ----
void gfxCamera_SetFieldOfView(float degrees);
void gfxCamera_BlendFieldOfView(float fromDegrees, float toDegrees, float duration, int32_t curve);
void gfxCamera_ResetFieldOfView();
// The override's value when it is on, else the camera's (radians).
float gfxCamera_GetFieldOfView();

// ---- Shake and hand-held camera ----
void gfxCamera_AddShake(const maVector3D& amplitude, const gfxShakeLayerSettings& settings);
void gfxCamera_StopShake();
void gfxCamera_SetPeriodicShakePositionRange(float minX, float maxX, float minY, float maxY);
void gfxCamera_SetPeriodicShakeTargetRange(float minX, float maxX, float minY, float maxY);
void gfxCamera_SetPeriodicShakeInterval(float minimum, float maximum);
void gfxCamera_StartPeriodicShake(float duration);
// Advances the periodic shake by the frame time (part of the update).
void gfxCamera_UpdatePeriodicShake(float frameTime);
// Reports "mode not found" on the "script" channel when there is no such mode.
// The title of the debug page that tunes the hand-held camera: while it is the page shown, the
// camera's own mode changes below are ignored.
inline constexpr const char* gfxCamera_HandHeldTweakerTitle = "Handy Cam Tweaker";
void gfxCamera_SetHandyCamMode(const char* name);
void gfxCamera_PopHandyCamMode();
// The current mode's name ("" without one).
const char* gfxCamera_GetHandyCamModeName();

// ---- Developer support ----
// Writes the folder "global/camera" as XML below the design database folder (the option
// "designDatabase", else "../../Design/Source/database"); never in retail runs. False when nothing
// was written.
bool gfxCamera_SaveDatabaseFolder();
