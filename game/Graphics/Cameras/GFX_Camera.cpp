/*
 * Drives the game's main camera through a chain of manipulators set on camera 0, and offers the
 * calls that choose a camera slot, blend to it, change the field of view and add shake. The
 * manipulators are built on first use and kept, while one small state record holds the chain, the
 * last blend asked for, the velocity and the cached database records. Startup builds the chain,
 * and shutdown takes it off the camera before deleting it. An unpaused update moves the slot
 * weights first, then the cameras, and last measures velocity from the change in position. Mission
 * start and end share one reset that cuts to the chase slot.
 */
#include "Graphics/Cameras/GFX_Camera.h"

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
#include "DevSupport/DS_DebugMessage.h"
#include "Graphics/Cameras/GFX_CameraModifiers.h"
#include "Graphics/Cameras/GFX_CameraRecords.h"
#include "Graphics/Cameras/GFX_CameraShake.h"
#include "Graphics/Cameras/GFX_FollowPlaneCamera.h"
#include "Graphics/Cameras/GFX_HandyCam.h"
#include "Maths/MA_VectorValue.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_RenderControl.h"
#include "SL_Camera.h"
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
        // Held until the constructor ends, so it spans each allocation in the loop below.
        const memRootPoolScope root;
        for (int32_t slot = 0; slot < gfxCamera_SlotCount; ++slot)
        {
            // The follow camera serves this slot, so its placeholder entry stays null and must not
            // be used directly.
            if (slot == gfxCamera_ChaseManipulator)
                continue;
            placeholders[slot] = std::make_unique<gfxWeightedCameraManipulator>(slot);
        }
        // The blender gets plain pointers, and ownership stays with this struct. After this loop
        // each slot from 0 to gfxCamera_SlotCount - 1 has an object behind it, which is why later
        // code uses GetSlot() without a null check once the slot number is known to be in range.
        for (int32_t slot = 0; slot < gfxCamera_SlotCount; ++slot)
            blender.SetSlot(slot, slot == gfxCamera_ChaseManipulator ? &follow : placeholders[slot].get());
        blender.AddCustomBlend(&lookToTarget);
    }

    gfxFollowPlaneCameraManipulator follow;
    std::unique_ptr<gfxWeightedCameraManipulator> placeholders[gfxCamera_SlotCount];
    gfxLookToTargetBlend lookToTarget;
    gfxCameraManipulatorBlender blender;
    gfxShakeCameraManipulator shake;
    gfxHandyCamManipulator handyCam;
    gfxFOVCameraManipulator fieldOfView;
    gfxTerrainCollisionCameraManipulator terrain;
};

// The first call builds the object and later calls return the same one. It is never deleted, so
// the addresses handed to the blender, the chain and the getters stay valid until the program
// ends, whatever order other statics are destroyed in.
gfxCameraStatics& gfxCamera_Statics()
{
    static gfxCameraStatics* statics = [] {
        const memRootPoolScope root;
        return new gfxCameraStatics();
    }();
    return *statics;
}

struct gfxCameraSystem
{
    slCameraManipulatorStream* mainChain = nullptr;
    // Set only when startup had to create the cameras itself; shutdown destroys them only in that
    // case.
    bool ownsCameras = false;
    const gfxCameraGlobals* globals = nullptr;
    const gfxFreeLookParameters* freeLook = nullptr;
    const gfxLookToTargetAttributes* lookToTarget = nullptr;
    // Raised by gfxCamera_NotifyCut and consumed by the next update, which then reports zero
    // velocity.
    bool cut = false;
    // Only ever counts up: neither a mission change nor gfxCamera_ResetBlends sets it back.
    uint32_t cuts = 0;
    // Where the camera stood at the end of the last update, the base for the next velocity.
    maVector3D lastPosition = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D velocity = maVector3D(0.0f, 0.0f, 0.0f);
    gfxCameraBlend lastBlend;
    // Changed only by its setter and by gfxCamera_ResetBlends, so it survives a mission change.
    bool slew = false;
    int32_t followedBomb = -1;
};

gfxCameraSystem s_gfxCamera;

// Falls back to the origin when there is no camera, so callers need no check of their own.
maVector3D gfxCamera_MainCameraPosition()
{
    maVector3D position(0.0f, 0.0f, 0.0f);
    if (slCamera_GetCount() > 0)
        slCamera_Get(0)->GetPosition(&position);
    return position;
}

// Ids count from 0 in the entity manager. The "no entity" id -1, an id equal to the entity count
// and a missing manager all give null, so ids from scripts or slots can be passed in unchecked.
const aiEntity* gfxCamera_EntityById(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr || id < 0 || id >= entities->GetEntityCount())
        return nullptr;
    return entities->GetEntity(id);
}
} // namespace

// ---- Life ----

void gfxCamera_Startup()
{
    gfxCameraStatics& statics = gfxCamera_Statics();
    if (slCamera_GetCount() == 0)
    {
        const uint32_t width = pmRenderControl_GetRequestedWidth();
        const uint32_t height = pmRenderControl_GetRequestedHeight();
        // The field of view is given in radians: 45 degrees is about 0.785. The second value is
        // the aspect ratio, so 1920 by 1080 gives about 1.78; a height of 0 is replaced by 1 to
        // avoid dividing by zero.
        const float settings[4] = {45.0f * 0.017453292f, float(width) / float(height != 0 ? height : 1), 1.0f, 8000.0f};
        slCamera_CreateAll(1, settings);
        s_gfxCamera.ownsCameras = true;
    }
    s_gfxCamera.lastPosition = maVector3D(0.0f, 0.0f, 0.0f);
    s_gfxCamera.velocity = maVector3D(0.0f, 0.0f, 0.0f);
    s_gfxCamera.cut = false;
    gfxCamera_EnablePeriodicShakeSettings();
    // Deleting null does nothing, so a first start and a repeated one take the same path.
    delete s_gfxCamera.mainChain;
    s_gfxCamera.mainChain = new slCameraManipulatorStream();
    // The five stages are members of the lasting statics, so each new chain works on the same
    // objects and their settings carry over from the chain before.
    s_gfxCamera.mainChain->Add(&statics.blender, 0);
    s_gfxCamera.mainChain->Add(&statics.shake, 0);
    s_gfxCamera.mainChain->Add(&statics.handyCam, 0);
    s_gfxCamera.mainChain->Add(&statics.fieldOfView, 0);
    s_gfxCamera.mainChain->Add(&statics.terrain, 0);
    slCamera_Get(0)->SetManipulatorStream(s_gfxCamera.mainChain);
}

bool gfxCamera_IsStarted()
{
    return s_gfxCamera.mainChain != nullptr;
}

void gfxCamera_LoadSettings()
{
    // These records are looked up once and cached until shutdown. The look-to-target record is
    // fetched at mission start instead.
    s_gfxCamera.globals = gfxCameraRecords_FindGlobals();
    s_gfxCamera.freeLook = gfxCameraRecords_FindFreeLook();
}

void gfxCamera_Shutdown()
{
    // The camera must let go of the chain before it is deleted, or it would keep a dangling
    // pointer. A stream that someone else has put on the camera is left in place.
    if (slCamera_GetCount() > 0 && slCamera_Get(0)->GetManipulatorStream() == s_gfxCamera.mainChain)
        slCamera_Get(0)->SetManipulatorStream(nullptr);
    delete s_gfxCamera.mainChain;
    s_gfxCamera.mainChain = nullptr;
    if (s_gfxCamera.ownsCameras)
        slCamera_DestroyAll();
    s_gfxCamera.ownsCameras = false;
    s_gfxCamera.globals = nullptr;
    s_gfxCamera.freeLook = nullptr;
    s_gfxCamera.lookToTarget = nullptr;
}

namespace
{
// Mission start and end: the followed entity, the field of view, the slots' parameters, the
// follow camera at once and the main chain on camera 0.
void gfxCamera_StartOrEndMission(const aiEntity* entity)
{
    gfxCameraStatics& statics = gfxCamera_Statics();
    // The follow camera takes the entity only once the chain exists, whereas the slot targets
    // below are set either way. Mission end passes null, which turns these targets into -1.
    if (gfxCamera_IsStarted())
        statics.follow.SetEntity(entity);
    for (int32_t slot : {4, 5, 3, 14, 6, 7, 20, 21, 16, 10})
        statics.blender.GetSlot(slot)->target = entity != nullptr ? entity->GetId() : -1;
    s_gfxCamera.followedBomb = -1;
    gfxCamera_ResetFieldOfView();
    // Clears what custom blends left in the slots, so that no entity pointer from the previous
    // mission stays behind in them.
    for (int32_t slot = 0; slot < gfxCamera_SlotCount; ++slot)
        statics.blender.GetSlot(slot)->GetBlendParameters() = gfxCameraBlendParameters();
    // A blend time of 0 makes this a cut. It also goes into the last-blend record and raises its
    // count.
    gfxCamera_BlendToManipulator(gfxCamera_ChaseManipulator, 0.0f, 6);
    // Puts the main chain back in case another stream had taken over the camera.
    if (gfxCamera_IsStarted() && slCamera_GetCount() > 0)
        slCamera_Get(0)->SetManipulatorStream(s_gfxCamera.mainChain);
}
} // namespace

void gfxCamera_OnMissionStart()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    // The camera's randomness starts over with every mission.
    gfxCamera_SeedRandom(15);
    gfxCamera_StartOrEndMission(player);
    s_gfxCamera.lookToTarget = gfxCameraRecords_FindLookToTarget();
    gfxHandyCamManipulator& handyCam = gfxCamera_Statics().handyCam;
    // If the database has no such mode, the hand-held camera keeps the mode it had.
    if (const gfxHandyCamMode* mode = gfxHandyCamManipulator_FindMode("Default"))
        handyCam.SetMode(mode);
}

void gfxCamera_OnMissionEnd()
{
    // Read before the reset below, so the log shows where the mission left the camera.
    const maVector3D at = gfxCamera_MainCameraPosition();
    crLog_Info("gfxCamera_OnMissionEnd - the camera ends at (%.1f, %.1f, %.1f)\n", at.x, at.y, at.z);
    gfxCamera_StartOrEndMission(nullptr);
    gfxCamera_Statics().handyCam.SetModeByName("None");
}

void gfxCamera_Update(float frameTime)
{
    gfxCamera_Update(frameTime, false);
}

// Pausing stops only the weights and the cameras. The velocity and the periodic shake's clock are
// still brought up to date, and a pending cut is still consumed.
void gfxCamera_Update(float frameTime, bool paused)
{
    gfxCameraStatics& statics = gfxCamera_Statics();
    if (!paused)
    {
        statics.blender.UpdateWeights(frameTime);
        if (slCamera_GetCount() > 0)
        {
            const maVector3D at = gfxCamera_MainCameraPosition();
            // The cameras advance by the local time step at the camera's position, so they follow
            // any local change of time there. The weights above, the velocity and the periodic
            // shake use the plain frame time.
            const float local = coTimeManager::GetInstance() != nullptr ? coTimeManager_GetLocalTimeStepAt(-1, at, 0)
                                                                        : frameTime;
            slCamera_UpdateAll(local);
        }
    }
    const maVector3D position = gfxCamera_MainCameraPosition();
    // A cut, or a frame without time, has no velocity.
    if (s_gfxCamera.cut || !(frameTime > 0.0f))
    {
        s_gfxCamera.cut = false;
        // Without this a jump would read as speed: 500 units in a frame of 0.02 s would come out
        // as 25000 units per second.
        s_gfxCamera.velocity = maVector3D(0.0f, 0.0f, 0.0f);
    }
    else
        s_gfxCamera.velocity = maVectorOps::Mul(maVectorOps::Sub(position, s_gfxCamera.lastPosition), 1.0f / frameTime);
    // Stored after a cut too, so the next frame measures from the new place and not across the
    // jump.
    s_gfxCamera.lastPosition = position;
    gfxCamera_UpdatePeriodicShake(frameTime);
}

// ---- Camera access ----

slCamera* gfxCamera_GetMainCamera()
{
    return slCamera_GetCount() > 0 ? slCamera_Get(0) : nullptr;
}

// This is the steady matrix held by the hand-held stage, not a matrix read from camera 0. The
// setter below writes the same one.
maMatrix4x4 gfxCamera_GetCameraTransform()
{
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

// Only marks the cut; the velocity keeps its old value until the next update.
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

// False while another stream sits on camera 0, even though the main chain still exists.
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
// Guards the calls that take a slot number from outside. A bad number is reported as a script
// error and the caller then returns without changing anything.
bool gfxCamera_CheckSlot(int32_t slot)
{
    if (slot >= 0 && slot < gfxCamera_SlotCount)
        return true;
    dsReportError("script", "gfxCamera: camera slot %d is outside 0-%d\n", slot, gfxCamera_SlotCount - 1);
    return false;
}

void gfxCamera_RecordBlend(int32_t slot, float time, int32_t blendType, const gfxCameraBlend& view)
{
    // The count is taken out first because the assignment below overwrites the whole record, count
    // included. With 4 blends so far and a view whose own count is 0, the record ends at 5.
    const int32_t count = s_gfxCamera.lastBlend.count + 1;
    s_gfxCamera.lastBlend = view;
    s_gfxCamera.lastBlend.manipulator = slot;
    s_gfxCamera.lastBlend.time = time;
    s_gfxCamera.lastBlend.blendType = blendType;
    s_gfxCamera.lastBlend.count = count;
}
} // namespace

void gfxCamera_BlendToManipulator(int32_t slot, float time, int32_t blendType, const gfxCameraBlend& view)
{
    if (!gfxCamera_CheckSlot(slot))
        return;
    gfxCameraManipulatorBlender& blender = gfxCamera_Statics().blender;
    // Resets the slot before activating it, so an entity or point from an earlier custom blend
    // does not leak into this one. The view passed in goes only into the last-blend record.
    blender.GetSlot(slot)->GetBlendParameters() = gfxCameraBlendParameters();
    blender.ActivateSlot(slot, time, blendType);
    gfxCamera_RecordBlend(slot, time, blendType, view);
}

void gfxCamera_BlendToManipulator(int32_t slot, float time, int32_t blendType)
{
    gfxCamera_BlendToManipulator(slot, time, blendType, gfxCameraBlend());
}

// Unlike the plain blend, this one turns the view into the slot's own parameters, and they are in
// place before the slot is activated. The second subject and the hand-held mode are kept only in
// the last-blend record.
void gfxCamera_BlendToManipulatorCustom(int32_t slot, const gfxCameraBlend& view, float time, int32_t blendType)
{
    if (!gfxCamera_CheckSlot(slot))
        return;
    gfxCameraBlendParameters parameters;
    // The id is resolved once, here. An id out of range leaves the entity null and the blend still
    // goes ahead.
    parameters.entity = gfxCamera_EntityById(view.subject);
    parameters.first = view.point;
    parameters.firstValue = view.factor;
    parameters.secondValue = view.offset;
    parameters.up = view.up;
    gfxCameraManipulatorBlender& blender = gfxCamera_Statics().blender;
    blender.GetSlot(slot)->GetBlendParameters() = parameters;
    blender.ActivateSlot(slot, time, blendType);
    gfxCamera_RecordBlend(slot, time, blendType, view);
}

// Swaps the parameters of a slot without starting a blend or touching the last-blend record.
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
        // Sets how far each running blend has got, limited to its own length: for a blend of 2 s,
        // a time of 5 gives 2, 0.5 stays 0.5 and -1 gives 0. Slots that are not blending are left
        // alone.
        if (manipulator != nullptr && manipulator->IsBlending())
            manipulator->SetBlendElapsed(std::max(0.0f, std::min(time, manipulator->GetBlendDuration())));
    }
}

const gfxCameraBlend& gfxCamera_GetLastBlend()
{
    return s_gfxCamera.lastBlend;
}

// Switches with time 0 but, unlike gfxCamera_BlendToManipulator, keeps the slot's blend parameters
// and does not count as a blend asked for.
void gfxCamera_SetCurrentManipulator(int32_t slot)
{
    if (gfxCamera_CheckSlot(slot))
        gfxCamera_Statics().blender.ActivateSlot(slot, 0.0f, 6);
}

// Returns slots, shakes, hand-held mode and field of view to their resting state. The slots' blend
// parameters, the total of cuts and the followed entity are not touched.
void gfxCamera_ResetBlends()
{
    gfxCameraStatics& statics = gfxCamera_Statics();
    for (int32_t slot = 0; slot < gfxCamera_SlotCount; ++slot)
    {
        gfxCameraManipulator* manipulator = statics.blender.GetSlot(slot);
        manipulator->ResetBlendState();
        manipulator->zoomFactor = manipulator->rotateInput = manipulator->pitchInput = manipulator->zoomInput = 0.0f;
        manipulator->target = -1;
        manipulator->followOffset = maVector3D(0.0f, 0.0f, 0.0f);
        manipulator->transform = maMatrix4x4_Identity;
        manipulator->aimVector = maVector3D(0.0f, 0.0f, 1.0f);
    }
    // A fresh record has a count of 0, so the number of blends asked for starts again as well.
    s_gfxCamera.lastBlend = gfxCameraBlend();
    s_gfxCamera.slew = false;
    s_gfxCamera.followedBomb = -1;
    s_gfxCamera.cut = false;
    s_gfxCamera.velocity = maVector3D(0.0f, 0.0f, 0.0f);
    statics.fieldOfView.Reset();
    statics.shake.RemoveAllLayers();
    statics.handyCam.Reset();
    // The order matters: the assignment replaces the whole periodic shake state, so anything the
    // next call sets there has to come after it.
    gfxCamera_GetPeriodicShake() = gfxPeriodicCameraShake();
    gfxCamera_EnablePeriodicShakeSettings();
}

// ---- Entities ----

void gfxCamera_FollowEntity(int32_t entityId)
{
    const aiEntity* entity = gfxCamera_EntityById(entityId);
    // An unknown id keeps the entity followed so far.
    if (entity == nullptr)
        return;
    gfxCamera_Statics().follow.SetEntity(entity);
    if (gfxCamera_IsStarted() && !gfxCamera_IsMainChainActive() && slCamera_GetCount() > 0)
        slCamera_Get(0)->SetManipulatorStream(s_gfxCamera.mainChain);
}

const aiEntity* gfxCamera_GetFollowedEntityRecord()
{
    return gfxCamera_Statics().follow.GetEntity();
}

// The slot stores an id, not a pointer, and it is resolved on each call, so -1 or an id past the
// end gives null.
const aiEntity* gfxCamera_GetLookToTargetTarget()
{
    return gfxCamera_EntityById(gfxCamera_GetManipulator(gfxCamera_LookToTargetManipulator)->target);
}

bool gfxCamera_IsLookToTargetActive()
{
    const gfxCameraManipulator* look = gfxCamera_GetManipulator(gfxCamera_LookToTargetManipulator);
    // A slot that is fading out no longer counts, even with weight left. Going from 1 to 0 and now
    // at 0.6 is inactive; going from 0 to 1 and now at 0.3 is active; a steady weight of 1 is
    // active.
    return look->GetWeight() > 0.0f &&
           !(look->IsBlending() && look->GetBlendTargetWeight() <= look->GetBlendStartWeight());
}

void gfxCamera_BlendToLookToTarget()
{
    // Before the first mission start there is no record, so the default value from the attribute
    // class is used.
    const float time = s_gfxCamera.lookToTarget != nullptr
                           ? s_gfxCamera.lookToTarget->LookToTargetCameraTransitionTime
                           : gfxLookToTargetAttributes().LookToTargetCameraTransitionTime;
    // Goes straight to the blender, so the slot keeps its parameters and target, and the
    // last-blend record does not show this blend.
    gfxCamera_Statics().blender.ActivateSlot(gfxCamera_LookToTargetManipulator, time, 4);
    gfxCamera_Statics().lookToTarget.Rearm();
}

// Finds the entity's row in the shared flight table through the index in its physics data. Null
// stands for any link that is missing, so callers must check the result.
const aiFlightPhysicsRow* gfxCamera_GetFlightRow(const aiEntity* entity)
{
    if (entity == nullptr || !dfConstants_IsInitialised() || !dfConstants_IsValid(aiPhysicsLargeConstant_FlightRows))
        return nullptr;
    const auto* physics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*entity));
    if (physics == nullptr)
        return nullptr;
    const auto* rows = static_cast<const aiFlightPhysicsRow*>(dfConstants_Get(aiPhysicsLargeConstant_FlightRows));
    // Whole rows only, as the integer division drops a partial one. With 10 rows, index 9 is the
    // last accepted, while 10 and -1 both give null.
    const uint32_t count =
        dfConstants_GetSize(aiPhysicsLargeConstant_FlightRows) / uint32_t(sizeof(aiFlightPhysicsRow));
    const int32_t index = physics->m_propertiesIndex;
    if (rows == nullptr || index < 0 || uint32_t(index) >= count)
        return nullptr;
    return &rows[index];
}

float gfxCamera_GetPlayerReferenceSpeed()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    // Only a player aircraft has a reference speed here. Any other case gives 0, so a caller must
    // not divide by the result unchecked.
    if (player == nullptr || player->type != aiEntityType_PlayerAircraft)
        return 0.0f;
    const aiFlightPhysicsRow* row = gfxCamera_GetFlightRow(player);
    // The row's second float.
    return row != nullptr ? row->MaxAirSpeed : 0.0f;
}

// ---- Slew camera and the followed bomb ----

bool gfxCamera_IsSlewActive()
{
    return s_gfxCamera.slew;
}

void gfxCamera_SetSlewActive(bool active)
{
    s_gfxCamera.slew = active;
}

int32_t gfxCamera_GetFollowedBomb()
{
    return s_gfxCamera.followedBomb;
}

// The id is stored as given and not checked. Mission start, mission end and gfxCamera_ResetBlends
// set it back to -1.
void gfxCamera_SetFollowedBomb(int32_t entityId)
{
    s_gfxCamera.followedBomb = entityId;
}

// ---- Field of view ----

void gfxCamera_SetFieldOfView(float degrees)
{
    const float radians = degrees * 0.017453292f;
    // Start and target are equal, so the value holds steady at the one asked for; 60 degrees
    // becomes about 1.047 radians.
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

// Answers in radians although the setters take degrees. An active field-of-view stage wins over
// the camera's own value, and with no camera the answer is 45 degrees, about 0.785.
float gfxCamera_GetFieldOfView()
{
    const gfxFOVCameraManipulator& fieldOfView = gfxCamera_Statics().fieldOfView;
    if (fieldOfView.IsActive())
        return fieldOfView.GetValue();
    return slCamera_GetCount() > 0 ? slCamera_Get(0)->GetFieldOfView() : 45.0f * 0.017453292f;
}

// ---- Shake and hand-held camera ----

void gfxCamera_AddShake(const maVector3D& amplitude, const gfxShakeLayerSettings& settings)
{
    // The one amplitude serves for both the position and the target of the shake, which the
    // periodic shake draws separately.
    gfxCamera_Statics().shake.AddShake(amplitude, amplitude, settings);
}

void gfxCamera_StopShake()
{
    gfxCamera_Statics().shake.RemoveAllLayers();
    gfxPeriodicCameraShake& periodic = gfxCamera_GetPeriodicShake();
    // A duration of 0 or less means "off" to gfxCamera_UpdatePeriodicShake, so no new shakes are
    // added after the layers are removed.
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
    // Drops the wait drawn from the old interval. A running shake then kicks on the next frame
    // with time in it and draws its next wait from the new range.
    periodic.countdown = -1.0f;
}

void gfxCamera_StartPeriodicShake(float duration)
{
    gfxPeriodicCameraShake& periodic = gfxCamera_GetPeriodicShake();
    periodic.duration = duration;
    // The clock is never rewound here, so a start is stamped with its present value. Calling this
    // again while a shake runs restarts its full duration.
    periodic.startTime = periodic.clock;
}

// Adds a random shake at random intervals while the periodic shake runs. The clock advances even
// when it is off, which keeps later start stamps in step.
void gfxCamera_UpdatePeriodicShake(float frameTime)
{
    gfxPeriodicCameraShake& periodic = gfxCamera_GetPeriodicShake();
    periodic.clock += frameTime;
    if (periodic.duration <= 0.0f)
        return;
    // Started at clock 10 with a duration of 2, the shake ends on the first frame at 12 or later,
    // without a last kick.
    if (periodic.clock >= periodic.startTime + periodic.duration)
    {
        periodic.duration = -1.0f;
        return;
    }
    periodic.countdown -= frameTime;
    // With 0.03 s left and frames of 0.016 s, the first frame leaves 0.014 and the second gives
    // -0.002, which kicks. The overrun is dropped when a new wait is drawn, so there is at most
    // one kick a frame.
    if (periodic.countdown >= 0.0f)
        return;
    utlRandom* random = gfxCamera_GetRandom();
    // Each kick takes five draws in a fixed order: wait, position x and y, target x and y. The
    // generator is seeded at mission start, so changing the order or number of draws changes what
    // follows from the same seed.
    periodic.countdown = utlRandom_FloatRange(random, periodic.intervalMin, periodic.intervalMax);
    const float px = utlRandom_FloatRange(random, periodic.positionMinX, periodic.positionMaxX);
    const float py = utlRandom_FloatRange(random, periodic.positionMinY, periodic.positionMaxY);
    const float tx = utlRandom_FloatRange(random, periodic.targetMinX, periodic.targetMaxX);
    const float ty = utlRandom_FloatRange(random, periodic.targetMinY, periodic.targetMaxY);
    gfxCamera_Statics().shake.AddShake(maVector3D(px, py, 0.0f), maVector3D(tx, ty, 0.0f), gfxShakeLayerSettings_Basic);
}

void gfxCamera_SetHandyCamMode(const char* name)
{
    // The null name is swapped for an empty text because passing null to %s is undefined.
    if (!gfxCamera_Statics().handyCam.SetModeByName(name))
        dsReportError("script", "Camera_SetHandyCamMode(%s) - mode not found\n", name != nullptr ? name : "");
}

void gfxCamera_PopHandyCamMode()
{
    gfxCamera_Statics().handyCam.PopMode();
}

bool gfxCamera_SaveDatabaseFolder()
{
    // Retail builds never write the database. False is also returned when the object manager or
    // the camera folder is missing.
    if (enEnvironment_IsRetail())
        return false;
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* folder = objects != nullptr ? objects->FindObject("global/camera") : nullptr;
    if (folder == nullptr)
        return false;
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* option = environment != nullptr ? environment->GetOptionValue("designDatabase") : nullptr;
    // An option that is absent or empty selects the relative path, which depends on the working
    // directory.
    const std::string root = option != nullptr && option[0] != '\0' ? option : "../../Design/Source/database";
    const std::string path = root + "/global/camera";
    std::error_code error;
    // The overload with an error code does not throw, and directories that already exist are no
    // error. The result returned comes from the writer below.
    std::filesystem::create_directories(path, error);
    return dbXmlObjectWriter_WriteFolderDirectory(folder, path.c_str(), true);
}

const char* gfxCamera_GetHandyCamModeName()
{
    const gfxHandyCamMode* mode = gfxCamera_Statics().handyCam.GetMode();
    // Gives an empty text and not null when no mode is set.
    return mode != nullptr ? mode->GetName() : "";
}
