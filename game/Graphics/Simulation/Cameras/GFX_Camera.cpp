/*
 * Runs the game's camera: a blender mixes the numbered slot cameras, and the main chain joins it
 * with the shake, hand-held, field of view and terrain stages on camera 0. The slot cameras and
 * stages exist for the whole run, while s_gfxCamera holds the chains made by gfxCamera_Startup and
 * deleted by gfxCamera_Shutdown. Each frame gfxCamera_Update advances the weights, updates the
 * cameras and derives the velocity. Setting a slot's inputs does not show it; the blend calls do.
 * Developer views replace camera 0's whole stream, so the game's view returns when the main chain
 * is put back.
 */
#include "Graphics/Simulation/Cameras/GFX_Camera.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_TimeManager.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Simulation/Cameras/GFX_CameraModifiers.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Simulation/Cameras/GFX_CameraShake.h"
#include "Graphics/Simulation/Cameras/GFX_CameraSupport.h"
#include "Graphics/Simulation/Cameras/GFX_CinematicCameras.h"
#include "Graphics/Simulation/Cameras/GFX_FollowPlaneCamera.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"
#include "Graphics/Simulation/Cameras/GFX_PlayerCameras.h"
#include "Graphics/Simulation/Cameras/GFX_TargetingCameras.h"
#include "Graphics/Simulation/Cameras/GFX_TrackingCameras.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "Core/CO_TestFramework.h"
#include "Utility/CR_Time.h"
#include "Maths/MA_VectorValue.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_RenderControl.h"
#include "SL_Camera.h"
#include "SL_CameraManipulators.h"
#include "StandardGame/SG_SlewCamera.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "Utility/UTL_Random.h"

namespace
{
// The slot behaviours and the stages of the main chain live for the whole run.
struct gfxCameraStatics
{
    gfxCameraStatics()
    {
        const memRootPoolScope root;
        // The place in this array is the slot number, so the order must agree with the slot
        // constants used for blending. The two cutscene cameras, for example, sit at 12 and 13.
        // Every slot needs an entry: a missing one would be null, and mission start writes to each
        // slot without a test.
        gfxWeightedCameraManipulator* slots[gfxCamera_SlotCount] = {
            &still,       &orbit,        &follow,     &cockpit,    &akzStage1,     &akzStage2,     &targetToTarget,
            &frameTwo,    &freeMove,     &altitude,   &lookAt,     &turret,        &cutscene[0],   &cutscene[1],
            &bombing,     &followBomb,   &ekzStage2,  &manoeuvre,  &spline,        &freeLook,      &battle,
            &death,       &spectator};
        for (int32_t slot = 0; slot < gfxCamera_SlotCount; ++slot)
            blender.SetSlot(slot, slots[slot]);
        blender.AddCustomBlend(&lookToTarget);
    }

    gfxStillCameraManipulator still;
    gfxOrbitCameraManipulator orbit;
    gfxFollowPlaneCameraManipulator follow;
    gfxCockpitCameraManipulator cockpit;
    gfxAKZStage1CameraManipulator akzStage1;
    gfxAKZStage2CameraManipulator akzStage2;
    gfxTargetToTargetCameraManipulator targetToTarget;
    gfxFrameTwoTargetsCameraManipulator frameTwo;
    gfxFreeMoveTrackTargetCameraManipulator freeMove;
    gfxMaintainAltitudeTrackTargetCameraManipulator altitude;
    gfxLookToTargetCameraManipulator lookAt;
    gfxTurretCameraManipulator turret;
    // The constructor arguments equal the places 12 and 13 that these two take in the slot table,
    // so both have to change together.
    gfxCutsceneCameraManipulator cutscene[2] = {gfxCutsceneCameraManipulator(12), gfxCutsceneCameraManipulator(13)};
    gfxBombingCameraManipulator bombing;
    gfxFollowBombCameraManipulator followBomb;
    gfxEKZStage2CameraManipulator ekzStage2;
    gfxCannedManoeuvreCameraManipulator manoeuvre;
    gfxSplineCameraManipulator spline;
    gfxFreeLookCameraManipulator freeLook;
    gfxBattleCameraManipulator battle;
    gfxDeathCameraManipulator death;
    gfxSpectatorCameraManipulator spectator;
    // Not a slot of its own: the blender gets it as a custom blend, and
    // gfxCamera_BlendToLookToTarget rearms it for each use.
    gfxLookToTargetBlend lookToTarget;
    gfxCameraManipulatorBlender blender;
    gfxShakeCameraManipulator shake;
    // One object serves both the main chain and the slew chain, so a mode set while one is shown
    // still holds after a switch to the other.
    gfxHandyCamManipulator handyCam;
    gfxFOVCameraManipulator fieldOfView;
    gfxTerrainCollisionCameraManipulator terrain;
};

gfxCameraStatics& gfxCamera_Statics()
{
    // Made on first use and never deleted. Pointers from the getters below therefore stay valid
    // through a shutdown and a later start, and the slot cameras can be set up before
    // gfxCamera_Startup has run.
    static gfxCameraStatics* statics = [] {
        const memRootPoolScope root;
        return new gfxCameraStatics();
    }();
    return *statics;
}

struct gfxCameraSystem
{
    // This and the next three pointers are owned: gfxCamera_Startup makes the objects and
    // gfxCamera_Shutdown deletes them. A null mainChain means the camera is not started.
    slCameraManipulatorStream* mainChain = nullptr;
    slCameraManipulatorStream* slewChain = nullptr;
    gfxSlewCameraManipulator* slew = nullptr;
    gfxControllerOrbitCameraManipulator* controllerOrbit = nullptr;
    // The game time the camera updates have run (the spline camera's clock with "renderAllFrames").
    double gameSeconds = 0.0;
    void (*cutsceneStartHook)() = nullptr;
    // True only when gfxCamera_Startup made the engine's cameras itself; gfxCamera_Shutdown then
    // destroys them and otherwise leaves them alone.
    bool ownsCameras = false;
    const gfxCameraGlobals* globals = nullptr;
    const gfxFreeLookParameters* freeLook = nullptr;
    const gfxLookToTargetAttributes* lookToTarget = nullptr;
    // Raised by gfxCamera_NotifyCut and used up by the next update, which reports no velocity for
    // that frame.
    bool cut = false;
    // Never taken back to 0, so a caller can compare two readings and notice a cut that an update
    // has already used up.
    uint32_t cuts = 0;
    maVector3D lastPosition = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D velocity = maVector3D(0.0f, 0.0f, 0.0f);
    gfxCameraBlend lastBlend;
};

gfxCameraSystem s_gfxCamera;

maVector3D gfxCamera_MainCameraPosition()
{
    // The origin is the answer when there is no camera.
    maVector3D position(0.0f, 0.0f, 0.0f);
    if (slCamera_GetCount() > 0)
        slCamera_Get(0)->GetPosition(&position);
    return position;
}

const aiEntity* gfxCamera_EntityById(int32_t id)
{
    return gfxCamera_FindEntity(id);
}

// An id that names an entity, else -1.
int32_t gfxCamera_CheckedId(int32_t id)
{
    return gfxCamera_FindEntity(id) != nullptr ? id : -1;
}
} // namespace

// ---- Life ----

namespace
{
// Camera 0 lets go of the chains before they are deleted.
void gfxCamera_ReleaseCameraStream()
{
    if (slCamera_GetCount() == 0)
        return;
    // Only the streams s_gfxCamera owns are taken off. A stream of another owner, such as the
    // engine's slew blender, stays on the camera.
    slCameraUpdateManipulator* stream = slCamera_Get(0)->GetManipulatorStream();
    if (stream != nullptr && (stream == s_gfxCamera.mainChain || stream == s_gfxCamera.slewChain ||
                              stream == s_gfxCamera.controllerOrbit))
        slCamera_Get(0)->SetManipulatorStream(nullptr);
}
} // namespace

namespace
{
// The slew camera's camera while it is still one of the engine's cameras.
slCamera* gfxCamera_SlewTarget(void* camera)
{
    // The pointer is only compared with the present cameras, not followed, so a camera destroyed
    // in the meantime gives null instead of being used.
    for (uint32_t i = 0; camera != nullptr && i < uint32_t(slCamera_GetCount()); ++i)
        if (slCamera_Get(int32_t(i)) == camera)
            return slCamera_Get(int32_t(i));
    return nullptr;
}

// The developer slew camera's hooks over the engine's slew manipulator and blender.
sgSlewCameraHooks gfxCamera_SlewHooks()
{
    sgSlewCameraHooks hooks;
    hooks.setUp = [](void*, float seconds, float (*curve)(float)) {
        slFocalPointInterpolateCameraBlender* blender = slCamera_GetSlewBlender();
        blender->SetManipulator(slCamera_GetSlewManipulator());
        // The blender wants a rate, not a time: 0.5 seconds becomes 2. A time of zero or less
        // becomes a rate of 1, which also avoids a division by zero.
        blender->SetRate(seconds > 0.0f ? 1.0f / seconds : 1.0f);
        blender->SetEasing(curve);
    };
    hooks.activate = [](void* camera, float* fieldOfView, float* focalDistance) {
        if (slCamera* target = gfxCamera_SlewTarget(camera))
        {
            // The field of view and focal distance are read from the camera itself, so the slew
            // view takes over the present ones. Both outputs keep the caller's values when the
            // camera no longer exists.
            target->SetManipulatorStream(slCamera_GetSlewBlender());
            *fieldOfView = target->GetFieldOfView();
            *focalDistance = target->GetTargetDistance();
        }
    };
    hooks.release = [](void* camera) {
        slCamera* target = gfxCamera_SlewTarget(camera);
        // The main chain goes back only while the slew blender is still on the camera; a stream
        // that something else has set since then is kept.
        if (target != nullptr && target->GetManipulatorStream() == slCamera_GetSlewBlender())
            target->SetManipulatorStream(s_gfxCamera.mainChain);
    };
    hooks.activateFromCamera = [](void*, const void* cameraState, bool blendIn, float* fieldOfView,
                                  float* focalDistance) {
        if (cameraState == nullptr)
            return;
        const slCameraContext& state = *static_cast<const slCameraContext*>(cameraState);
        slSlewCameraManipulator* slew = slCamera_GetSlewManipulator();
        slew->SetContext(state);
        // Makes the slew camera work from the state just given to it. The settle hook turns this
        // off again once the blend to the slew camera is over.
        slew->SetUseOwnContext(true);
        *fieldOfView = state.fieldOfView;
        *focalDistance = state.GetTargetDistance();
        if (!blendIn)
            return;
        // A still view from the camera at its focal point, blended over to the slew camera.
        static slStaticCameraManipulator still;
        slCameraFrame frame;
        state.GetMatrix(&frame);
        // Axis 3 of the matrix is the position, axis 2 the viewing direction and axis 1 up.
        const maVector3D position = maMatrix4x4_GetAxis(frame.matrix, 3);
        const maVector3D forward = maMatrix4x4_GetAxis(frame.matrix, 2);
        const maVector3D up = maMatrix4x4_GetAxis(frame.matrix, 1);
        const float d = *focalDistance;
        slCameraLookAt look;
        look.position = maVector4D(position.x, position.y, position.z, 1.0f);
        // The target lies the focal distance ahead: position (0, 0, 10), forward (0, 0, 1) and d =
        // 5 give (0, 0, 15). Points carry 1 as their fourth component, while the up direction
        // below carries 0.
        look.target = maVector4D(position.x + forward.x * d, position.y + forward.y * d, position.z + forward.z * d, 1.0f);
        look.up = maVector4D(up.x, up.y, up.z, 0.0f);
        slCameraContext stillState(slCameraContextForm_LookAt);
        stillState.SetLookAt(look, true);
        stillState.fieldOfView = state.fieldOfView;
        still.SetContext(stillState);
        // The blender goes on using this manipulator after the hook has returned, which is why
        // still is static. It must be in place before the next call, as the blend starts from it.
        slCamera_GetSlewBlender()->SetManipulator(&still);
        slCamera_GetSlewBlender()->BlendToManipulator(slew);
    };
    hooks.reorient = [](void*) { slCamera_GetSlewManipulator()->RequestLevel(); };
    hooks.settle = [](void*) {
        slFocalPointInterpolateCameraBlender* blender = slCamera_GetSlewBlender();
        slSlewCameraManipulator* slew = slCamera_GetSlewManipulator();
        // Waits until nothing is blending in, and does nothing when the slew camera is already the
        // current manipulator, so repeated calls change nothing further.
        if (blender->GetIncomingManipulator() == nullptr && blender->GetCurrentManipulator() != slew)
        {
            blender->SetManipulator(slew);
            slew->SetUseOwnContext(false);
        }
    };
    hooks.apply = [](void*, const float rotation[3], const float translation[3], float fieldOfView,
                     float focalDistance, bool focalRotation) {
        slSlewCameraManipulator* slew = slCamera_GetSlewManipulator();
        // Rotation and movement are added to what the slew camera already has, so they are steps;
        // the three values after them are set outright.
        slew->AddRotation(rotation[0], rotation[1], rotation[2]);
        slew->AddMovement(translation[0], translation[1], translation[2]);
        slew->SetFieldOfView(fieldOfView);
        slew->SetFocalDistance(focalDistance);
        slew->SetFocalRotation(focalRotation);
    };
    return hooks;
}
}  // namespace

// Can run again without a shutdown in between: the old chains are taken off camera 0 and deleted
// before new ones take their place. The slot cameras are not made anew and keep their state;
// gfxCamera_OnMissionStart is what clears their targets.
void gfxCamera_Startup()
{
    gfxCameraStatics& statics = gfxCamera_Statics();
    // Cameras that already exist are used as they are, with their own settings, and are not marked
    // as owned.
    if (slCamera_GetCount() == 0)
    {
        const uint32_t width = pmRenderControl_GetRequestedWidth();
        const uint32_t height = pmRenderControl_GetRequestedHeight();
        // The first two values are 45 degrees in radians, about 0.785, and the aspect ratio: 1920
        // by 1080 gives about 1.78. A height of 0 is taken as 1 to keep the division defined.
        const float settings[4] = {45.0f * 0.017453292f, float(width) / float(height != 0 ? height : 1), 1.0f, 8000.0f};
        slCamera_CreateAll(1, settings);
        s_gfxCamera.ownsCameras = true;
    }
    s_gfxCamera.lastPosition = maVector3D(0.0f, 0.0f, 0.0f);
    s_gfxCamera.velocity = maVector3D(0.0f, 0.0f, 0.0f);
    s_gfxCamera.cut = false;
    s_gfxCamera.gameSeconds = 0.0;
    gfxCamera_EnablePeriodicShakeSettings();
    // Has to come before the deletes below, or camera 0 would be left with a pointer to a deleted
    // stream.
    gfxCamera_ReleaseCameraStream();
    {
        const memRootPoolScope root;
        delete s_gfxCamera.slewChain;
        delete s_gfxCamera.slew;
        delete s_gfxCamera.controllerOrbit;
        s_gfxCamera.slew = new gfxSlewCameraManipulator();
        s_gfxCamera.slewChain = new slCameraManipulatorStream();
        s_gfxCamera.slewChain->Add(s_gfxCamera.slew, 0);
        s_gfxCamera.slewChain->Add(&statics.handyCam, 0);
        s_gfxCamera.controllerOrbit = new gfxControllerOrbitCameraManipulator();
    }
    delete s_gfxCamera.mainChain;
    s_gfxCamera.mainChain = new slCameraManipulatorStream();
    // The stages are members of gfxCameraStatics and not heap objects, so the chain can only
    // borrow them. That is why it can be deleted and built again while they live on.
    s_gfxCamera.mainChain->Add(&statics.blender, 0);
    s_gfxCamera.mainChain->Add(&statics.shake, 0);
    s_gfxCamera.mainChain->Add(&statics.handyCam, 0);
    s_gfxCamera.mainChain->Add(&statics.fieldOfView, 0);
    s_gfxCamera.mainChain->Add(&statics.terrain, 0);
    slCamera_Get(0)->SetManipulatorStream(s_gfxCamera.mainChain);
    // The standard services' developer slew camera drives the engine's slew manipulator through
    // the engine's slew blender, which is camera 0's stream while it is on.
    sgSlewCamera_SetHooks(gfxCamera_SlewHooks());
    sgSlewCamera_Initialise(slCamera_GetCount() > 0 ? slCamera_Get(0) : nullptr, gfxCamera_GetInputSignals(), 0);
}

bool gfxCamera_IsStarted()
{
    // The main chain doubles as the started flag, as it exists from the end of a start until the
    // shutdown.
    return s_gfxCamera.mainChain != nullptr;
}

void gfxCamera_LoadSettings()
{
    // Only pointers to the records are kept, so an edit of a record shows without loading again,
    // and the records must stay alive until gfxCamera_Shutdown clears the pointers.
    s_gfxCamera.globals = gfxCameraRecords_FindGlobals();
    s_gfxCamera.freeLook = gfxCameraRecords_FindFreeLook();
    gfxCamera_Statics().freeLook.SetParameters(s_gfxCamera.freeLook);
}

void gfxCamera_Shutdown()
{
    // The developer slew camera goes first, because its release hook hands camera 0 the main
    // chain. That chain must still exist then, and gfxCamera_ReleaseCameraStream can take it off
    // again before the deletes.
    sgSlewCamera_Shutdown();
    sgSlewCamera_SetHooks(sgSlewCameraHooks());
    gfxCamera_ReleaseCameraStream();
    delete s_gfxCamera.controllerOrbit;
    s_gfxCamera.controllerOrbit = nullptr;
    delete s_gfxCamera.mainChain;
    s_gfxCamera.mainChain = nullptr;
    delete s_gfxCamera.slew;
    s_gfxCamera.slew = nullptr;
    delete s_gfxCamera.slewChain;
    s_gfxCamera.slewChain = nullptr;
    if (s_gfxCamera.ownsCameras)
        slCamera_DestroyAll();
    s_gfxCamera.ownsCameras = false;
    s_gfxCamera.globals = nullptr;
    s_gfxCamera.freeLook = nullptr;
    s_gfxCamera.lookToTarget = nullptr;
    // The free look camera outlives this shutdown, so it must not keep a pointer to a record that
    // s_gfxCamera has given up.
    gfxCamera_Statics().freeLook.SetParameters(nullptr);
}

namespace
{
// Mission start and end: the entity of every camera that follows the player, the cleared
// targets, sources and splines, the field of view, the slots' parameters, the follow camera at
// once and the main chain on camera 0.
void gfxCamera_StartOrEndMission(const aiEntity* entity, bool start)
{
    gfxCameraStatics& statics = gfxCamera_Statics();
    // The follow camera takes the entity itself and only while the chains exist; the cameras below
    // take its id, with -1 for none, in either case.
    if (gfxCamera_IsStarted())
        statics.follow.SetEntity(entity);
    if (start)
        statics.follow.ResetMotion();
    const int32_t id = entity != nullptr ? entity->GetId() : -1;
    statics.akzStage1.SetEntity(id);
    statics.akzStage2.SetEntity(id);
    statics.cockpit.SetEntity(id);
    statics.bombing.SetEntity(id);
    statics.targetToTarget.SetTarget(-1);
    statics.frameTwo.SetTarget(-1);
    statics.battle.SetViewer(id);
    statics.battle.SetSubject(-1);
    statics.death.SetViewer(id);
    statics.death.SetSubject(-1);
    statics.ekzStage2.SetEntity(id);
    statics.lookAt.SetEntity(id);
    statics.lookAt.SetPrimaryTarget(-1);
    statics.lookAt.SetAlternativeTarget(-1);
    statics.lookAt.SetUseAlternative(false);
    // Only a start gives the turret camera an entity; a mission end leaves the one it has.
    if (start)
        statics.turret.SetEntity(id);
    statics.followBomb.SetBomb(-1);
    statics.cutscene[0].ResetSources();
    statics.cutscene[1].ResetSources();
    statics.spline.Reset();
    gfxCamera_ResetFieldOfView();
    if (start)
    {
        // The offsets and attributes below are looked up at a start only, since the cockpit
        // offsets depend on the player's plane. Without an entity the cockpit camera gets none.
        const std::string plane = gfxFollowPlaneCameraManipulator::PlaneName(entity);
        statics.cockpit.SetOffsets(entity != nullptr ? gfxCameraRecords_FindCockpitOffset(plane.c_str(), plane.c_str())
                                                     : nullptr);
        statics.bombing.SetAttributes(gfxCameraRecords_FindBombingCamera());
        statics.lookAt.SetAttributes(gfxCameraRecords_FindLookToTarget());
    }
    // Wipes what a custom blend of the last mission left in a slot, such as a pointer to its
    // subject entity.
    for (int32_t slot = 0; slot < gfxCamera_SlotCount; ++slot)
        statics.blender.GetSlot(slot)->GetBlendParameters() = gfxCameraBlendParameters();
    // A time of 0 seconds makes this a switch and not a visible blend. It goes through the
    // recording call, so gfxCamera_GetLastBlend shows it as the latest blend.
    gfxCamera_BlendToManipulator(gfxCamera_ChaseManipulator, 0.0f, 6);
    // Also takes camera 0 back from a developer view that was on when the mission changed.
    if (gfxCamera_IsStarted() && slCamera_GetCount() > 0)
        slCamera_Get(0)->SetManipulatorStream(s_gfxCamera.mainChain);
}
} // namespace

void gfxCamera_OnMissionStart()
{
    // Without an entity manager or a player the mission still starts, only with no entity for the
    // cameras to follow.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    // The camera's randomness starts over with every mission.
    gfxCamera_SeedRandom(15);
    gfxCamera_StartOrEndMission(player, true);
    // Kept for gfxCamera_BlendToLookToTarget, which takes its transition time from this record.
    s_gfxCamera.lookToTarget = gfxCameraRecords_FindLookToTarget();
    gfxCamera_StartHandyCamModes();
}

void gfxCamera_StartHandyCamModes()
{
    gfxHandyCamManipulator& handyCam = gfxCamera_Statics().handyCam;
    // Its drift starts over too: a restarted mission's camera moves as a freshly loaded one's.
    handyCam.Reset();
    if (const gfxHandyCamMode* mode = gfxHandyCamManipulator_FindMode("Default"))
        handyCam.SetMode(mode);
}

void gfxCamera_SetLevelStart()
{
    gfxCamera_OnMissionStart();
    // The jump to the start view counts as a cut, so the next update does not turn the distance
    // from the old view into a velocity.
    gfxCamera_NotifyCut();
}

void gfxCamera_OnMissionEnd()
{
    const maVector3D at = gfxCamera_MainCameraPosition();
    crLog_Info("gfxCamera_OnMissionEnd - the camera ends at (%.1f, %.1f, %.1f)\n", at.x, at.y, at.z);
    gfxCamera_StartOrEndMission(nullptr, false);
    gfxCamera_Statics().handyCam.SetModeByName("None");
}

void gfxCamera_Update(float frameTime)
{
    gfxCamera_Update(frameTime, false);
}

// One camera frame. The weights move first, so the cameras update with this frame's blend, and the
// velocity is then taken from the new position. The periodic shake comes last, so a shake it adds
// is first seen in the camera update of the next frame.
void gfxCamera_Update(float frameTime, bool paused)
{
    gfxCameraStatics& statics = gfxCamera_Statics();
    // In a pause the weights, the cameras and gameSeconds stand still. The velocity and the
    // periodic shake below still run with frameTime, so the shake's clock goes on.
    if (!paused)
    {
        s_gfxCamera.gameSeconds += double(frameTime);
        statics.blender.UpdateWeights(frameTime);
        if (slCamera_GetCount() > 0)
        {
            const maVector3D at = gfxCamera_MainCameraPosition();
            // The cameras step with the local time at the camera's place, while the blend weights
            // and the velocity use frameTime. Without a time manager both are the same.
            const float local = coTimeManager::GetInstance() != nullptr ? coTimeManager_GetLocalTimeStepAt(-1, at, 0)
                                                                        : frameTime;
            slCamera_UpdateAll(local);
        }
    }
    const maVector3D position = gfxCamera_MainCameraPosition();
    // A cut, or a frame without time, has no velocity.
    if (s_gfxCamera.cut || !(frameTime > 0.0f))
    {
        // Measured across a cut, a jump of 500 units in a frame of 0.02 seconds would read as a
        // speed of 25000 units per second. Clearing the flag here limits its effect to one frame.
        s_gfxCamera.cut = false;
        s_gfxCamera.velocity = maVector3D(0.0f, 0.0f, 0.0f);
    }
    else
        s_gfxCamera.velocity = maVectorOps::Mul(maVectorOps::Sub(position, s_gfxCamera.lastPosition), 1.0f / frameTime);
    // Stored after a cut as well, so the next frame measures from the new place and not from the
    // one before the cut.
    s_gfxCamera.lastPosition = position;
    gfxCamera_UpdatePeriodicShake(frameTime);
}

// ---- Camera access ----

slCamera* gfxCamera_GetMainCamera()
{
    return slCamera_GetCount() > 0 ? slCamera_Get(0) : nullptr;
}

maMatrix4x4 gfxCamera_GetCameraTransform()
{
    // Taken from the hand-held stage and not from camera 0, so while another stream is on the
    // camera it need not agree with the view shown.
    return gfxCamera_Statics().handyCam.GetSteadyMatrix();
}

void gfxCamera_SetCameraTransform(const maMatrix4x4& transform)
{
    gfxCamera_Statics().handyCam.SetSteadyMatrix(transform);
}

maVector3D gfxCamera_GetVelocity()
{
    return s_gfxCamera.velocity;
}

void gfxCamera_NotifyCut()
{
    s_gfxCamera.cut = true;
    ++s_gfxCamera.cuts;
}

uint32_t gfxCamera_GetCutCount()
{
    return s_gfxCamera.cuts;
}

gfxCameraManipulatorBlender* gfxCamera_GetBlender()
{
    return &gfxCamera_Statics().blender;
}

gfxHandyCamManipulator* gfxCamera_GetHandyCamManipulator()
{
    return &gfxCamera_Statics().handyCam;
}

gfxShakeCameraManipulator* gfxCamera_GetShakeManipulator()
{
    return &gfxCamera_Statics().shake;
}

gfxFOVCameraManipulator* gfxCamera_GetFOVManipulator()
{
    return &gfxCamera_Statics().fieldOfView;
}

gfxFollowPlaneCameraManipulator* gfxCamera_GetFollowPlaneManipulator()
{
    return &gfxCamera_Statics().follow;
}

const gfxCameraGlobals* gfxCamera_GetGlobals()
{
    return s_gfxCamera.globals;
}

bool gfxCamera_IsMainChainActive()
{
    return s_gfxCamera.mainChain != nullptr && slCamera_GetCount() > 0 &&
           slCamera_Get(0)->GetManipulatorStream() == s_gfxCamera.mainChain;
}

// ---- Slots and blends ----

gfxCameraManipulator* gfxCamera_GetManipulator(int32_t slot)
{
    return gfxCamera_Statics().blender.GetSlot(slot);
}

float gfxCamera_GetManipulatorWeight(int32_t slot)
{
    const gfxCameraManipulator* manipulator = gfxCamera_GetManipulator(slot);
    return manipulator != nullptr ? manipulator->GetWeight() : 0.0f;
}

int32_t gfxCamera_GetDominantManipulator()
{
    return gfxCamera_Statics().blender.GetDominantSlot();
}

namespace
{
bool gfxCamera_CheckSlot(int32_t slot)
{
    // Slot numbers can come from scripts, so a wrong one is reported and the caller gives up
    // before the blender's slot is touched.
    if (slot >= 0 && slot < gfxCamera_SlotCount)
        return true;
    dsReportError("script", "gfxCamera: camera slot %d is outside 0-%d\n", slot, gfxCamera_SlotCount - 1);
    return false;
}

void gfxCamera_RecordBlend(int32_t slot, float time, int32_t blendType, const gfxCameraBlend& view)
{
    // Read before the view is copied, as the copy overwrites the whole record, count included. The
    // count rises with each recorded blend, so two equal blends in a row can still be told apart.
    const int32_t count = s_gfxCamera.lastBlend.count + 1;
    s_gfxCamera.lastBlend = view;
    s_gfxCamera.lastBlend.manipulator = slot;
    s_gfxCamera.lastBlend.time = time;
    s_gfxCamera.lastBlend.blendType = blendType;
    s_gfxCamera.lastBlend.count = count;
}
} // namespace

// The view is only recorded for gfxCamera_GetLastBlend and does not steer the slot;
// gfxCamera_BlendToManipulatorCustom is the call that turns a view into the slot's parameters.
void gfxCamera_BlendToManipulator(int32_t slot, float time, int32_t blendType, const gfxCameraBlend& view)
{
    if (!gfxCamera_CheckSlot(slot))
        return;
    gfxCameraManipulatorBlender& blender = gfxCamera_Statics().blender;
    // Reset before the slot is activated, so a plain blend does not take up the subject or offsets
    // of an earlier custom one.
    blender.GetSlot(slot)->GetBlendParameters() = gfxCameraBlendParameters();
    blender.ActivateSlot(slot, time, blendType);
    gfxCamera_RecordBlend(slot, time, blendType, view);
}

void gfxCamera_BlendToManipulator(int32_t slot, float time, int32_t blendType)
{
    gfxCamera_BlendToManipulator(slot, time, blendType, gfxCameraBlend());
}

void gfxCamera_BlendToManipulatorCustom(int32_t slot, const gfxCameraBlend& view, float time, int32_t blendType)
{
    if (!gfxCamera_CheckSlot(slot))
        return;
    gfxCameraBlendParameters parameters;
    // The subject's id is resolved once, here. An id without an entity gives a null entity, and
    // the blend goes ahead with the view's other values.
    parameters.entity = gfxCamera_EntityById(view.subject);
    parameters.first = view.point;
    parameters.firstValue = view.factor;
    parameters.secondValue = view.offset;
    parameters.flag = view.flag;
    parameters.up = view.up;
    gfxCameraManipulatorBlender& blender = gfxCamera_Statics().blender;
    blender.GetSlot(slot)->GetBlendParameters() = parameters;
    blender.ActivateSlot(slot, time, blendType);
    gfxCamera_RecordBlend(slot, time, blendType, view);
}

void gfxCamera_SetBlendParameters(int32_t slot, const gfxCameraBlendParameters& parameters)
{
    if (gfxCamera_CheckSlot(slot))
        gfxCamera_GetManipulator(slot)->GetBlendParameters() = parameters;
}

void gfxCamera_SkipBlends(float time)
{
    for (int32_t slot = 0; slot < gfxCamera_SlotCount; ++slot)
    {
        gfxCameraManipulator* manipulator = gfxCamera_GetManipulator(slot);
        // Moves each running blend to the given time since its start, held within its length. In a
        // blend of 2 seconds, a time of 5 goes to 2 and a time of -1 goes to 0.
        if (manipulator != nullptr && manipulator->IsBlending())
            manipulator->SetBlendElapsed(std::max(0.0f, std::min(time, manipulator->GetBlendDuration())));
    }
}

const gfxCameraBlend& gfxCamera_GetLastBlend()
{
    return s_gfxCamera.lastBlend;
}

void gfxCamera_SetCurrentManipulator(int32_t slot)
{
    // Keeps the slot's blend parameters and leaves the last recorded blend alone, in contrast to
    // gfxCamera_BlendToManipulator with the same time and type.
    if (gfxCamera_CheckSlot(slot))
        gfxCamera_Statics().blender.ActivateSlot(slot, 0.0f, 6);
}

// Clears blends, targets, shakes and velocity in one go, but activates no slot. The caller has to
// blend to a camera afterwards to choose a view.
void gfxCamera_ResetBlends()
{
    gfxCameraStatics& statics = gfxCamera_Statics();
    for (int32_t slot = 0; slot < gfxCamera_SlotCount; ++slot)
    {
        gfxCameraManipulator* manipulator = statics.blender.GetSlot(slot);
        manipulator->ResetBlendState();
        manipulator->transform = maMatrix4x4_Identity;
        manipulator->aimVector = maVector3D(0.0f, 0.0f, 1.0f);
    }
    // The casts give both list entries the same pointer type, without which the loop's list could
    // not be deduced. They touch only the steering inputs the two cameras share.
    for (gfxSteeredOrbitCameraManipulator* orbit :
         {static_cast<gfxSteeredOrbitCameraManipulator*>(&statics.freeLook), static_cast<gfxSteeredOrbitCameraManipulator*>(&statics.spectator)})
        orbit->yawInput = orbit->pitchInput = orbit->zoomInput = 0.0f;
    statics.turret.SetEntity(-1);
    statics.turret.SetTrackedTarget(-1);
    statics.turret.ClearInput();
    statics.lookAt.SetEntity(-1);
    statics.lookAt.SetPrimaryTarget(-1);
    statics.lookAt.SetAlternativeTarget(-1);
    statics.lookAt.SetUseAlternative(false);
    for (gfxSubjectViewerCameraManipulator* camera : {static_cast<gfxSubjectViewerCameraManipulator*>(&statics.battle),
                                                       static_cast<gfxSubjectViewerCameraManipulator*>(&statics.death)})
    {
        camera->SetSubject(-1);
        camera->SetViewer(-1);
    }
    statics.followBomb.SetBomb(-1);
    statics.cutscene[0].ResetSources();
    statics.cutscene[1].ResetSources();
    statics.spline.Reset();
    // Takes the blend count back to its default too, so a count remembered from before this call
    // cannot be compared with later ones.
    s_gfxCamera.lastBlend = gfxCameraBlend();
    // Done before the hand-held stage is reset below, because the change of chain may pop a
    // hand-held mode.
    if (gfxCamera_IsSlewChainActive())
        gfxCamera_UseMainChain();
    s_gfxCamera.cut = false;
    s_gfxCamera.velocity = maVector3D(0.0f, 0.0f, 0.0f);
    statics.fieldOfView.Reset();
    statics.shake.RemoveAllLayers();
    statics.handyCam.Reset();
    // Replaces the whole periodic shake record, its clock and ranges included, which is why the
    // settings are enabled again after it and not before.
    gfxCamera_GetPeriodicShake() = gfxPeriodicCameraShake();
    gfxCamera_EnablePeriodicShakeSettings();
}

// ---- Entities ----

void gfxCamera_FollowEntity(int32_t entityId)
{
    const aiEntity* entity = gfxCamera_EntityById(entityId);
    // An id without an entity changes nothing: the follow camera keeps the entity it has.
    if (entity == nullptr)
        return;
    gfxCamera_Statics().follow.SetEntity(entity);
    // The follow camera is only seen through the main chain, so following an entity also ends a
    // developer view.
    if (gfxCamera_IsStarted() && !gfxCamera_IsMainChainActive() && slCamera_GetCount() > 0)
        slCamera_Get(0)->SetManipulatorStream(s_gfxCamera.mainChain);
}

const aiEntity* gfxCamera_GetFollowedEntityRecord()
{
    return gfxCamera_Statics().follow.GetEntity();
}

const aiEntity* gfxCamera_GetLookToTargetTarget()
{
    return gfxCamera_EntityById(gfxCamera_Statics().lookAt.GetTarget());
}

bool gfxCamera_IsLookToTargetActive()
{
    const gfxCameraManipulator* look = gfxCamera_GetManipulator(gfxCamera_LookToTargetManipulator);
    // Weight alone is not enough, as a camera that is being left still has some. A blend from 1 to
    // 0 counts as inactive even at weight 0.8, while one from 0.3 to 1 counts as active.
    return look->GetWeight() > 0.0f &&
           !(look->IsBlending() && look->GetBlendTargetWeight() <= look->GetBlendStartWeight());
}

void gfxCamera_BlendToLookToTarget()
{
    // The record is looked up at mission start. Before that, or when there is none, the time comes
    // from a freshly made attribute object, so the default stays in one place.
    const float time = s_gfxCamera.lookToTarget != nullptr
                           ? s_gfxCamera.lookToTarget->LookToTargetCameraTransitionTime
                           : gfxLookToTargetAttributes().LookToTargetCameraTransitionTime;
    gfxCamera_Statics().blender.ActivateSlot(gfxCamera_LookToTargetManipulator, time, 4);
    // Prepares the custom blend for this transition. The slot is activated in the blender
    // directly, so gfxCamera_GetLastBlend does not show it.
    gfxCamera_Statics().lookToTarget.Rearm();
}

// Follows the entity's physics to its row in the shared constants. Each link can be absent, and
// each of these cases gives null, so callers test only the result.
const aiFlightPhysicsRow* gfxCamera_GetFlightRow(const aiEntity* entity)
{
    if (entity == nullptr || !dfConstants_IsInitialised() || !dfConstants_IsValid(aiPhysicsLargeConstant_FlightRows))
        return nullptr;
    const auto* physics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*entity));
    if (physics == nullptr)
        return nullptr;
    const auto* rows = static_cast<const aiFlightPhysicsRow*>(dfConstants_Get(aiPhysicsLargeConstant_FlightRows));
    // The table gives its size in bytes, so the row count comes from a division by the size of one
    // row.
    const uint32_t count =
        dfConstants_GetSize(aiPhysicsLargeConstant_FlightRows) / uint32_t(sizeof(aiFlightPhysicsRow));
    const int32_t index = physics->m_propertiesIndex;
    // The index comes from the entity, so it is held against the table before use: with 3 rows, 0
    // to 2 pass, while -1 and 3 give null.
    if (rows == nullptr || index < 0 || uint32_t(index) >= count)
        return nullptr;
    return &rows[index];
}

float gfxCamera_GetPlayerReferenceSpeed()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    // A result of 0 means that no speed is known, so a caller that divides by it has to test for
    // that first.
    if (player == nullptr || player->type != aiEntityType_PlayerAircraft)
        return 0.0f;
    const aiFlightPhysicsRow* row = gfxCamera_GetFlightRow(player);
    // The row's second float.
    return row != nullptr ? row->MaxAirSpeed : 0.0f;
}

// ---- Slot cameras ----

gfxFreeLookCameraManipulator* gfxCamera_GetFreeLookCamera()
{
    return &gfxCamera_Statics().freeLook;
}

gfxSteeredOrbitCameraManipulator* gfxCamera_GetSteeredOrbit(bool spectator)
{
    if (spectator)
        return &gfxCamera_Statics().spectator;
    return &gfxCamera_Statics().freeLook;
}

gfxLookToTargetCameraManipulator* gfxCamera_GetLookToTargetCamera()
{
    return &gfxCamera_Statics().lookAt;
}

gfxTurretCameraManipulator* gfxCamera_GetTurretCamera()
{
    return &gfxCamera_Statics().turret;
}

gfxCutsceneCameraManipulator* gfxCamera_GetCutsceneCamera(int32_t index)
{
    // Only 0 and 1 exist. The cutscene setters further down test for null, so a call with another
    // index does nothing.
    return index == 0 || index == 1 ? &gfxCamera_Statics().cutscene[index] : nullptr;
}

gfxSplineCameraManipulator* gfxCamera_GetSplineCamera()
{
    return &gfxCamera_Statics().spline;
}

gfxSubjectViewerCameraManipulator* gfxCamera_GetBattleCamera()
{
    return &gfxCamera_Statics().battle;
}

gfxSubjectViewerCameraManipulator* gfxCamera_GetDeathCamera()
{
    return &gfxCamera_Statics().death;
}

gfxFollowBombCameraManipulator* gfxCamera_GetFollowBombCamera()
{
    return &gfxCamera_Statics().followBomb;
}

// ---- Look to target and turret ----

void gfxCamera_SetLookToTargetEntity(int32_t entityId)
{
    // The id is checked at the time of the call. One whose entity does not exist yet is stored as
    // -1, so it must be set again when the entity is there.
    gfxCamera_Statics().lookAt.SetEntity(gfxCamera_CheckedId(entityId));
}

void gfxCamera_SetLookToTargetPrimaryTarget(int32_t entityId)
{
    gfxCamera_Statics().lookAt.SetPrimaryTarget(gfxCamera_CheckedId(entityId));
}

void gfxCamera_SetLookToTargetAlternativeTarget(int32_t entityId)
{
    gfxCamera_Statics().lookAt.SetAlternativeTarget(gfxCamera_CheckedId(entityId));
}

int32_t gfxCamera_GetLookToTargetAlternativeTarget()
{
    return gfxCamera_Statics().lookAt.GetAlternativeTarget();
}

bool gfxCamera_IsTurretCameraActive()
{
    // Also true while the turret camera is being blended out, in contrast to
    // gfxCamera_IsLookToTargetActive, which leaves that case out.
    return gfxCamera_GetManipulatorWeight(gfxCamera_TurretManipulator) > 0.0f;
}

void gfxCamera_BlendToTurretCamera()
{
    gfxCamera_Statics().blender.ActivateSlot(gfxCamera_TurretManipulator, 0.25f, 6);
}

void gfxCamera_SetTurretEntity(int32_t entityId)
{
    gfxCamera_Statics().turret.SetEntity(gfxCamera_CheckedId(entityId));
}

void gfxCamera_SetTurretTrackedTarget(int32_t entityId)
{
    gfxCamera_Statics().turret.SetTrackedTarget(gfxCamera_CheckedId(entityId));
}

bool gfxCamera_GetTurretAimOffset(maVector3D* out)
{
    const gfxTurretCameraManipulator& turret = gfxCamera_Statics().turret;
    // Without a view there is no offset to give, and the caller's vector is left as it was;
    // gfxCamera_GetTurretEntityPosition keeps the same rule.
    if (!turret.HasView())
        return false;
    *out = turret.GetAimOffset();
    return true;
}

bool gfxCamera_GetTurretEntityPosition(maVector3D* out)
{
    const gfxTurretCameraManipulator& turret = gfxCamera_Statics().turret;
    if (!turret.HasView())
        return false;
    *out = turret.GetEntityPosition();
    return true;
}

void gfxCamera_SetTurretInput(float pitchInput, float yawInput)
{
    gfxCamera_Statics().turret.SetInput(pitchInput, yawInput);
}

void gfxCamera_ClearTurretInput()
{
    gfxCamera_Statics().turret.ClearInput();
}

void gfxCamera_RestorePlayerCamera(float time, int32_t blendType)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // The cast gives null for a missing player as well as for a player that is not an aircraft,
    // and in both cases the camera stays as it is. The aircraft itself decides which camera to
    // return to.
    if (auto* player = dynamic_cast<aiPlayerAircraftEntity*>(entities != nullptr ? entities->GetPlayerEntity() : nullptr))
        player->RestoreDefaultCamera(time, blendType);
}

void gfxCamera_LeaveTurretCamera()
{
    gfxCamera_RestorePlayerCamera(1.2f, 4);
}

void gfxCamera_LeaveTurretCameraAtOnce()
{
    // Dropped at once because no blend follows in which the turret view is still seen; the slow
    // way out above keeps the target.
    gfxCamera_Statics().turret.SetTrackedTarget(-1);
    gfxCamera_RestorePlayerCamera(0.0f, 6);
}

// ---- Battle and death ----

void gfxCamera_SetBattleCameraSubject(int32_t entityId)
{
    // The id goes in unchecked, as for the death camera below, so an id without an entity is
    // stored as given and not turned into -1.
    gfxCamera_Statics().battle.SetSubject(entityId);
}

void gfxCamera_SetDeathCameraEntities(int32_t subject, int32_t viewer)
{
    gfxCamera_Statics().death.SetSubject(subject);
    gfxCamera_Statics().death.SetViewer(viewer);
}

// ---- Cutscene cameras ----

void gfxCamera_SetCutsceneStartHook(void (*hook)())
{
    s_gfxCamera.cutsceneStartHook = hook;
}

void gfxCamera_BlendToCutsceneCamera(bool second, float time, int32_t blendType)
{
    // The hook runs before the blend begins, so its work is done when the cutscene view first
    // appears. It is left out in network games, where the blend itself still happens.
    if (!aiNetwork_IsNetworkGame() && s_gfxCamera.cutsceneStartHook != nullptr)
        s_gfxCamera.cutsceneStartHook();
    gfxCamera_BlendToManipulator(second ? gfxCamera_SecondCutsceneManipulator : gfxCamera_CutsceneManipulator, time,
                                 blendType);
}

void gfxCamera_SetCutscenePosition(int32_t index, const maVector3D& point)
{
    if (gfxCutsceneCameraManipulator* camera = gfxCamera_GetCutsceneCamera(index))
        camera->SetPosition(point);
}

void gfxCamera_SetCutscenePositionFromEntity(int32_t index, const utlPositionable* entity, const maVector3D& offset,
                                             bool circle, float sineRadius, float cosineRadius, bool holdHeight)
{
    if (gfxCutsceneCameraManipulator* camera = gfxCamera_GetCutsceneCamera(index))
        camera->SetPositionFromEntity(entity, offset, circle, sineRadius, cosineRadius, holdHeight);
}

void gfxCamera_SetCutsceneLookAt(int32_t index, const maVector3D& point)
{
    if (gfxCutsceneCameraManipulator* camera = gfxCamera_GetCutsceneCamera(index))
        camera->SetLookAt(point);
}

void gfxCamera_SetCutsceneLookAtEntity(int32_t index, const utlPositionable* entity, const maVector3D& offset)
{
    if (gfxCutsceneCameraManipulator* camera = gfxCamera_GetCutsceneCamera(index))
        camera->SetLookAtEntity(entity, offset);
}

void gfxCamera_ResetCutsceneCameras()
{
    gfxCamera_Statics().cutscene[0].ResetSources();
    gfxCamera_Statics().cutscene[1].ResetSources();
}

void gfxCamera_SetCutsceneOffsetsLocal(bool local)
{
    // A switch of the class and not of one camera, so it holds for both cutscene cameras and has
    // no index.
    gfxCutsceneCameraManipulator::SetOffsetsLocal(local);
}

// ---- Spline camera ----

float gfxCamera_GetRealSeconds()
{
    // The test framework decides when there is one; the environment option counts only without it.
    const coTestFramework* framework = coTestFramework::GetInstance();
    const bool allFrames =
        framework != nullptr ? framework->IsRenderingAllFrames() : enEnvironment_HasOption("renderAllFrames");
    // When all frames are rendered the spline runs on summed frame times, so its path does not
    // depend on how long a frame takes to draw. A spline's start and its later readings must use
    // the same clock.
    return allFrames ? float(s_gfxCamera.gameSeconds) : crTime_GetSeconds();
}

void gfxCamera_StartSplineCamera(const maVector3D* eyePoints, int32_t eyeCount, const maVector3D* targetPoints,
                                 int32_t targetCount, float duration)
{
    {
        const memRootPoolScope root;
        gfxCamera_Statics().spline.Start(eyePoints, eyeCount, targetPoints, targetCount, duration,
                                         gfxCamera_GetRealSeconds());
    }
    // Activated after the points are in, so the first frame of the spline view already has a path
    // to follow.
    gfxCamera_Statics().blender.ActivateSlot(gfxCamera_SplineManipulator, 0.0f, 6);
}

void gfxCamera_StopSplineCamera()
{
    gfxCamera_Statics().spline.Reset();
    // Returns to the follow camera at once; a slot that was shown before the spline is not
    // remembered.
    gfxCamera_Statics().blender.ActivateSlot(gfxCamera_ChaseManipulator, 0.0f, 6);
}

// ---- Developer cameras and the followed bomb ----

namespace
{
bool (*s_gfxCameraDebugPages)(const char** shownPage) = nullptr;

// A developer page manager exists and the hand-held tweaker page is not the one shown.
bool gfxCamera_MayChangeHandHeldMode()
{
    const char* shown = nullptr;
    // Without a page function, or when it finds no page manager, switching between the chains
    // leaves the hand-held mode alone.
    if (s_gfxCameraDebugPages == nullptr || !s_gfxCameraDebugPages(&shown))
        return false;
    // Compared as text, since two equal titles need not share an address. A manager that shows no
    // page allows the change.
    return shown == nullptr || std::string(shown) != gfxCamera_HandHeldTweakerTitle;
}
} // namespace

void gfxCamera_SetDebugPagesFunction(bool (*function)(const char** shownPage))
{
    s_gfxCameraDebugPages = function;
}

bool gfxCamera_IsSlewChainActive()
{
    return s_gfxCamera.slewChain != nullptr && slCamera_GetCount() > 0 &&
           slCamera_Get(0)->GetManipulatorStream() == s_gfxCamera.slewChain;
}

void gfxCamera_UseSlewChain()
{
    if (s_gfxCamera.slewChain == nullptr || slCamera_GetCount() == 0)
        return;
    // Stops the hand-held motion for the slew view, as both chains share that stage.
    // gfxCamera_UseMainChain pops the mode again under the same test.
    if (gfxCamera_MayChangeHandHeldMode())
        gfxCamera_Statics().handyCam.SetModeByName("None");
    slCamera_Get(0)->SetManipulatorStream(s_gfxCamera.slewChain);
}

void gfxCamera_UseMainChain()
{
    if (s_gfxCamera.mainChain == nullptr || slCamera_GetCount() == 0)
        return;
    // Meant to undo the mode set by gfxCamera_UseSlewChain. The present stream is not looked at
    // here, so gfxCamera_ResetBlends makes sure the slew chain is on before it calls.
    if (gfxCamera_MayChangeHandHeldMode())
        gfxCamera_Statics().handyCam.PopMode();
    slCamera_Get(0)->SetManipulatorStream(s_gfxCamera.mainChain);
}

void gfxCamera_SetSlewSpeedScale(float scale)
{
    if (s_gfxCamera.slew != nullptr)
        s_gfxCamera.slew->SetSpeedScale(scale);
}

gfxSlewCameraManipulator* gfxCamera_GetSlewCamera()
{
    return s_gfxCamera.slew;
}

void gfxCamera_OrbitObject(const utlPositionable* object)
{
    if (s_gfxCamera.controllerOrbit == nullptr || slCamera_GetCount() == 0)
        return;
    // Set before the stream is put on the camera, so the orbit does not run for a frame around the
    // object of an earlier call.
    s_gfxCamera.controllerOrbit->SetTarget(object);
    slCamera_Get(0)->SetManipulatorStream(s_gfxCamera.controllerOrbit);
}

const utlPositionable* gfxCamera_GetOrbitObject()
{
    return s_gfxCamera.controllerOrbit != nullptr ? s_gfxCamera.controllerOrbit->GetTarget() : nullptr;
}

void gfxCamera_SetFollowBombProjectile(int32_t slot)
{
    gfxCamera_Statics().followBomb.SetBomb(slot);
}

bool gfxCamera_HasFollowBombProjectile()
{
    // Projectile slots count from 0, so 0 is a bomb and only a negative value means none.
    return gfxCamera_Statics().followBomb.GetBomb() >= 0;
}

// ---- Field of view ----

void gfxCamera_SetFieldOfView(float degrees)
{
    const float radians = degrees * 0.017453292f;
    // Start and end are the same angle, so the view goes straight to it and does not sweep there;
    // 60 degrees, for example, is about 1.047 radians.
    gfxCamera_Statics().fieldOfView.Start(radians, radians, 0.1f, 5);
}

void gfxCamera_BlendFieldOfView(float fromDegrees, float toDegrees, float duration, int32_t curve)
{
    gfxCamera_Statics().fieldOfView.Start(fromDegrees * 0.017453292f, toDegrees * 0.017453292f, duration, curve);
}

void gfxCamera_ResetFieldOfView()
{
    gfxCamera_Statics().fieldOfView.Reset();
}

float gfxCamera_GetFieldOfView()
{
    const gfxFOVCameraManipulator& fieldOfView = gfxCamera_Statics().fieldOfView;
    // The field of view stage has the last word while it is active. Otherwise camera 0 answers,
    // and without a camera the 45 degrees that gfxCamera_Startup uses. The result is in radians,
    // although the setters take degrees.
    if (fieldOfView.IsActive())
        return fieldOfView.GetValue();
    return slCamera_GetCount() > 0 ? slCamera_Get(0)->GetFieldOfView() : 45.0f * 0.017453292f;
}

// ---- Shake and hand-held camera ----

void gfxCamera_AddShake(const maVector3D& amplitude, const gfxShakeLayerSettings& settings)
{
    // The first vector is for the camera's position and the second for its target, so here both
    // shake with the same amplitude.
    gfxCamera_Statics().shake.AddShake(amplitude, amplitude, settings);
}

void gfxCamera_StopShake()
{
    gfxCamera_Statics().shake.RemoveAllLayers();
    gfxPeriodicCameraShake& periodic = gfxCamera_GetPeriodicShake();
    // Any duration of 0 or less makes gfxCamera_UpdatePeriodicShake stop adding shakes. Both steps
    // are needed: the layers already added do not depend on this record.
    periodic.duration = -0.1f;
    periodic.startTime = periodic.clock;
}

void gfxCamera_SetPeriodicShakePositionRange(float minX, float maxX, float minY, float maxY)
{
    gfxPeriodicCameraShake& periodic = gfxCamera_GetPeriodicShake();
    periodic.positionMinX = minX;
    periodic.positionMaxX = maxX;
    periodic.positionMinY = minY;
    periodic.positionMaxY = maxY;
}

void gfxCamera_SetPeriodicShakeTargetRange(float minX, float maxX, float minY, float maxY)
{
    gfxPeriodicCameraShake& periodic = gfxCamera_GetPeriodicShake();
    periodic.targetMinX = minX;
    periodic.targetMaxX = maxX;
    periodic.targetMinY = minY;
    periodic.targetMaxY = maxY;
}

void gfxCamera_SetPeriodicShakeInterval(float minimum, float maximum)
{
    gfxPeriodicCameraShake& periodic = gfxCamera_GetPeriodicShake();
    periodic.intervalMin = minimum;
    periodic.intervalMax = maximum;
    // A negative countdown makes the next update of a running shake draw at once under the new
    // interval, without waiting out the rest of the old one.
    periodic.countdown = -1.0f;
}

void gfxCamera_StartPeriodicShake(float duration)
{
    gfxPeriodicCameraShake& periodic = gfxCamera_GetPeriodicShake();
    // The countdown is left alone, so the first shake may wait for what remains of the last
    // interval. Call gfxCamera_SetPeriodicShakeInterval as well for one at the next update.
    periodic.duration = duration;
    periodic.startTime = periodic.clock;
}

void gfxCamera_UpdatePeriodicShake(float frameTime)
{
    gfxPeriodicCameraShake& periodic = gfxCamera_GetPeriodicShake();
    // Runs on while no shake is active, as gfxCamera_StartPeriodicShake takes its start time from
    // this clock.
    periodic.clock += frameTime;
    if (periodic.duration <= 0.0f)
        return;
    // With a start at 10 and a duration of 2, the update that brings the clock to 12 ends the
    // shake and adds no further one.
    if (periodic.clock >= periodic.startTime + periodic.duration)
    {
        periodic.duration = -1.0f;
        return;
    }
    periodic.countdown -= frameTime;
    // Counts down between shakes: with 0.05 left and frames of 0.02 seconds, the third update
    // reaches -0.01 and adds the next one.
    if (periodic.countdown >= 0.0f)
        return;
    utlRandom* random = gfxCamera_GetRandom();
    // The draws stand in separate statements because the order in which function arguments are
    // evaluated is not fixed. The sequence starts from the same seed in every mission, so another
    // order here would change the shakes that follow.
    periodic.countdown = utlRandom_FloatRange(random, periodic.intervalMin, periodic.intervalMax);
    const float px = utlRandom_FloatRange(random, periodic.positionMinX, periodic.positionMaxX);
    const float py = utlRandom_FloatRange(random, periodic.positionMinY, periodic.positionMaxY);
    const float tx = utlRandom_FloatRange(random, periodic.targetMinX, periodic.targetMaxX);
    const float ty = utlRandom_FloatRange(random, periodic.targetMinY, periodic.targetMaxY);
    gfxCamera_Statics().shake.AddShake(maVector3D(px, py, 0.0f), maVector3D(tx, ty, 0.0f), gfxShakeLayerSettings_Basic);
}

void gfxCamera_SetHandyCamMode(const char* name)
{
    // An unknown name is only reported. A null name is replaced in the message, since the format
    // needs a text to print.
    if (!gfxCamera_Statics().handyCam.SetModeByName(name))
        dsReportError("script", "Camera_SetHandyCamMode(%s) - mode not found\n", name != nullptr ? name : "");
}

void gfxCamera_PopHandyCamMode()
{
    gfxCamera_Statics().handyCam.PopMode();
}

bool gfxCamera_SaveDatabaseFolder()
{
    // Retail builds write nothing and report false, the same answer as for a missing camera
    // folder.
    if (enEnvironment_IsRetail())
        return false;
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* folder = objects != nullptr ? objects->FindObject("global/camera") : nullptr;
    if (folder == nullptr)
        return false;
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* option = environment != nullptr ? environment->GetOptionValue("designDatabase") : nullptr;
    // An unset or empty option falls back to a relative path, which depends on the directory the
    // game was started in.
    const std::string root = option != nullptr && option[0] != '\0' ? option : "../../Design/Source/database";
    const std::string path = root + "/global/camera";
    std::error_code error;
    // This form reports through error and does not throw, and a directory that is already there is
    // no error.
    std::filesystem::create_directories(path, error);
    return dbXmlObjectWriter_WriteFolderDirectory(folder, path.c_str(), true);
}

const char* gfxCamera_GetHandyCamModeName()
{
    const gfxHandyCamMode* mode = gfxCamera_Statics().handyCam.GetMode();
    // Gives an empty text when no mode is set, so callers can use the result without a null test.
    return mode != nullptr ? mode->GetName() : "";
}
