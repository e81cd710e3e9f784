/*
 * Shows one plane at a time in an offscreen viewport and then draws that picture over the viewport
 * on top of the stack. SetPlane notes the request, swaps the background and starts a pause; Update
 * then takes the plane through release, load, streaming and placing, and Render draws what has
 * been placed. The model is reached through a table of hooks, where a missing table or entry skips
 * the step or counts it as finished. The camera, weapon system, planet environment and shadow
 * manager may already be in use elsewhere, so ownership flags record what the view has to give
 * back. The first Update that finds the shared resources loaded creates the services, and the
 * destructor takes them down after the model's release has finished.
 */
#include "FrontEnd/Screens/FE_CommonPlaneScreen.h"

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <cstring>

#include "Core/CO_TimeManager.h"
#include "Database/DB_Folder.h"
#include "Maths/MA_VectorValue.h"
#include "Database/DB_ObjectManager.h"
#include "FileIO/FI_FileSystem.h"
#include "FrontEnd/Screens/FE_FixedImageScreen.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/GFX_AAManager.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "SL_Scene.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"
#include "Maths/MA_Projection.h"
#include "Metagame/State/ME_FrontEndRecords.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/ME_GraphicsSettings.h"
#include "PM_ModelHandle.h"
#include "SL_Camera.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_UnitSquare.h"
#include "PM_Viewport.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// The front end's screens remake the render-target pool with their lists through this; a
// mission's pool is the mission's to remake.
static_assert(muloTargetPoolMode_FrontEnd == gfxTargetPoolMode_FrontEnd);
void RemakeScreenTargetPool(int32_t mode)
{
    if (gfxRenderBuffer_GetTargetPoolMode() != gfxTargetPoolMode_InGame)
        gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode(mode));
}
// The comma expression makes the registration run during static initialisation; the bool exists to
// give it a place to run.
[[maybe_unused]] const bool s_screenTargetPoolRemakeSet =
    (muloQuillaneFocusObject_SetTargetPoolRemake(&RemakeScreenTargetPool), true);

constexpr const char* kPlanesFolder = "global/metagame/planes";
// Both hook tables are kept by pointer and not copied, so a table has to outlive its use here,
// including the destructor's wait for the model's release.
const muloPlaneModelHooks* s_model = nullptr;
const muloPlaneEngineSoundHooks* s_engineSound = nullptr;

bool muloPlaneView_SoundEnabled()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsSoundEnabled();
}

float muloPlaneView_EffectsVolume()
{
    // Without the hook the engines play at full effects volume, 1.0.
    return s_engineSound != nullptr && s_engineSound->effectsVolume != nullptr ? s_engineSound->effectsVolume() : 1.0f;
}
} // namespace

void muloCommonPlaneScreen_SetModelHooks(const muloPlaneModelHooks* hooks)
{
    s_model = hooks;
}

void muloCommonPlaneScreen_SetEngineSoundHooks(const muloPlaneEngineSoundHooks* hooks)
{
    s_engineSound = hooks;
}

// ---------------------------------------------------------------------------
// The fly-in

muloPlanePresentation::muloPlanePresentation(const maVector3D& start, const maVector3D& end, float time)
    : flyInTime(time), startPosition(start), endPosition(end), baseOrientation(maMatrix4x4_Identity)
{
    // The heading comes from end minus start, so the two points must differ. The up hint leans
    // back along z; the rotation made here stays fixed, and Update replaces the translation.
    maMatrix4x4_MakeOrientation(&baseOrientation, start, maVector3D_Sub(end, start), maVector3D(0.0f, 1.0f, -0.3f));
}

// Gives the eased fraction of the path, from 0 at the start to 1 at the end. The negated test also
// catches a time that is not a number.
float muloPlanePresentation::Progress() const
{
    // The records always give a positive time; anything else arrives at once.
    if (!(flyInTime > 0.0f))
        return 1.0f;
    const float t = std::min(elapsed, flyInTime) / flyInTime;
    if (t >= 1.0f)
        return 1.0f;
    // A cubic ease-out: fast at first, slowing into the end position. With flyInTime 2 and elapsed
    // 1, t is 0.5, from is -0.5 and the result is -0.125 + 1 = 0.875, so half the time covers
    // seven eighths of the path.
    const float from = t - 1.0f;
    return from * from * from + 1.0f;
}

maMatrix4x4 muloPlanePresentation::Update(float dt)
{
    // The elapsed time is not stopped at flyInTime, because the rock and the bob below go on after
    // the plane has arrived.
    elapsed += dt;
    const float eased = Progress();
    maVector3D position;
    maVector3_Lerp(&position, eased, startPosition, endPosition);
    maMatrix4x4_SetAxis(&baseOrientation, 3, position, 1.0f);
    maMatrix4x4 rock;
    // The angle follows a sine, so the rock starts level and swings at most kRockAmplitude to
    // either side.
    maMatrix4x4_FromRotationAboutAxis(
        &rock, maRotationAboutAxis{std::sin(elapsed * kRockFrequency) * kRockAmplitude, maVector3D(0.0f, 0.0f, 1.0f)});
    maMatrix4x4 matrix;
    maMatrix4x4_Multiply(&matrix, baseOrientation, rock);
    // The bob runs along the plane's own up axis, not the world's. Being a cosine, it begins at
    // full amplitude when elapsed is 0.
    const maVector3D bob =
        maVector3D_Scaled(maMatrix4x4_GetAxis(baseOrientation, 1), std::cos(kBobFrequency * elapsed) * kBobAmplitude);
    // Set after the multiplication, so the final translation is the path position plus the bob,
    // whatever the product put there.
    maMatrix4x4_SetAxis(&matrix, 3, maVector3D_Add(position, bob), 1.0f);
    return matrix;
}

// ---------------------------------------------------------------------------
// The view

namespace
{
// The view's viewport at the requested size for the display's anti-aliasing mode.
void CreateFittedViewport(muloCommonPlaneScreen& view)
{
    // A fitted size of zero or less makes no viewport; Render and LoadPlaneImage then return
    // without drawing or loading anything.
    int32_t width = int32_t(pmRenderControl_GetRequestedWidth());
    int32_t height = int32_t(pmRenderControl_GetRequestedHeight());
    muloCommonPlaneScreen::FitToWidescreen(width, height);
    if (width > 0 && height > 0)
        view.CreateAAViewport(gfxAAManager_GetMode(), width, height);
}

// The targets go back to the pool before it lets go of them, and are taken again once it is rebuilt.
void OnPlaneViewDeviceLost(void* user)
{
    // Until the reset callback makes a new viewport m_viewport is null, and Render does nothing in
    // between.
    static_cast<muloCommonPlaneScreen*>(user)->ReleaseAAViewport();
}

void OnPlaneViewDeviceReset(pmRenderControl*, uint32_t, uint32_t, void* user)
{
    CreateFittedViewport(*static_cast<muloCommonPlaneScreen*>(user));
}
} // namespace

// The sound setting is read once here and kept in m_sound, so a change while the view is up does
// not reach it. The device callbacks are added last, when the camera and the viewport they may
// rebuild are already set up.
muloCommonPlaneScreen::muloCommonPlaneScreen()
{
    TakeCamera();
    CreateFittedViewport(*this);
    // The engine samples of the three kinds, when the game's sound is on.
    m_sound = muloPlaneView_SoundEnabled();
    if (m_sound && s_engineSound != nullptr && s_engineSound->engineProperties != nullptr)
        for (int32_t kind = 0; kind < Engine_Count; ++kind)
            m_engineRecords[kind] = s_engineSound->engineProperties(kind);
    pmRenderControl_AddDeviceLostCallback(&OnPlaneViewDeviceLost, this);
    pmRenderControl_AddDeviceResetCallback(&OnPlaneViewDeviceReset, this);
}

muloCommonPlaneScreen::~muloCommonPlaneScreen()
{
    // The callbacks hold a pointer to this view, so they go before anything they would touch is
    // torn down.
    pmRenderControl_RemoveDeviceLostCallback(&OnPlaneViewDeviceLost);
    pmRenderControl_RemoveDeviceResetCallback(&OnPlaneViewDeviceReset);
    ReleaseAAViewport();
    GiveCameraBack();
    // Starts the model's release, if there is a plane, which the loop further down waits for. No
    // frame updates run during the destructor, so that loop moves the file system on by itself.
    UnloadPlane();
    ReleaseEngineSounds();
    // A release still under way finishes here (the model's memory goes with it).
    if (s_model != nullptr && s_model->released != nullptr)
        while (!s_model->released())
        {
            if (fiSystem_IsStarted())
                fiSystem_Update();
        }
    // The services are taken down after that wait, since the model's load and draw went on beside
    // them.
    DestroyPlaneServices();
    // The shared resources go last, once the plane that used them has gone (a load under way
    // finishes first).
    if (s_model != nullptr && s_model->releaseResources != nullptr)
        s_model->releaseResources();
    if (m_backgroundTexture != nullptr)
        pmTexture_Destroy(m_backgroundTexture);
    m_backgroundTexture = nullptr;
}

namespace
{
// The fly-in axis: the demo's records bring the planes in along -z, ahead of the camera.
const maVector3D kViewForward(0.0f, 0.0f, -1.0f);
const maVector3D kViewUp(0.0f, 1.0f, 0.0f);
} // namespace

void muloCommonPlaneScreen::TakeCamera()
{
    // Set before the early return, so Render has a usable camera matrix even when the camera
    // system is not running. In that case m_ownsCamera stays as it was, and UpdateCamera and
    // GiveCameraBack have nothing to do.
    maMatrix4x4_MakeOrientation(&m_camera, maVector3D(0.0f, 0.0f, 0.0f), kViewForward, kViewUp);
    slCamera* camera = slCamera_GetCount() > 0 ? slCamera_Get(0) : nullptr;
    if (!gfxCamera_IsStarted() || camera == nullptr)
        return;
    // The cutscene camera (slot 12) at once, at the origin looking along the fly-in axis; the main
    // camera's near plane 1 and the wide-screen aspect while the view is up.
    m_ownsCamera = true;
    // The dominant manipulator, the aspect and the near plane are read before the lines below
    // replace them; GiveCameraBack restores from these three values.
    m_previousCamera = gfxCamera_GetDominantManipulator();
    m_cameraAspect = camera->GetAspectRatio();
    m_cameraNear = camera->GetNearPlane();
    camera->SetAspectRatio(kWidescreen);
    camera->SetNearPlane(1.0f);
    gfxCamera_SetCutscenePosition(0, maVector3D(0.0f, 0.0f, 0.0f));
    gfxCamera_SetCutsceneLookAt(0, kViewForward);
    gfxCamera_BlendToManipulator(gfxCamera_CutsceneManipulator, 0.0f, 6);
    gfxCamera_SetCameraTransform(m_camera);
}

void muloCommonPlaneScreen::GiveCameraBack()
{
    if (!m_ownsCamera)
        return;
    // Cleared first, so a second call returns at the check above and cannot restore the old values
    // over newer ones.
    m_ownsCamera = false;
    gfxCamera_ResetCutsceneCameras();
    // The camera is looked up again and not remembered from TakeCamera, because it may be gone by
    // now.
    if (slCamera* camera = slCamera_GetCount() > 0 ? slCamera_Get(0) : nullptr)
    {
        camera->SetAspectRatio(m_cameraAspect);
        camera->SetNearPlane(m_cameraNear);
    }
    // Blends back just when a real manipulator was dominant before; a blend time of 0 makes it a
    // cut.
    if (gfxCamera_IsStarted() && m_previousCamera != gfxCamera_NoManipulator && m_previousCamera >= 0)
        gfxCamera_BlendToManipulator(m_previousCamera, 0.0f, 6);
}

void muloCommonPlaneScreen::UpdateCamera(float dt)
{
    if (!m_ownsCamera || !gfxCamera_IsStarted())
        return;
    // While it owns the camera, the view advances the camera system itself. Without ownership
    // m_camera keeps the fixed matrix that TakeCamera made.
    gfxCamera_Update(dt);
    // The camera without the hand-held drift: the view stays still while the plane rocks.
    m_camera = gfxCamera_GetCameraTransform();
}

void muloCommonPlaneScreen::CreateAAViewport(int32_t mode, int32_t width, int32_t height)
{
    // Lets go of an earlier viewport and its pool targets first, so this can be called again for a
    // new size or mode without holding two sets.
    ReleaseAAViewport();
    pmTargetParameters params{};
    params.width = uint32_t(width);
    params.height = uint32_t(height);
    params.colourCount = 1;
    params.colourFormats[0] = pmTextureFormat(11);
    params.colourFormats[1] = pmTextureFormat_None;
    params.colourFormats[2] = pmTextureFormat_None;
    params.colourFormats[3] = pmTextureFormat_None;
    params.depthFormat = pmTextureFormat(21);
    params.multisampleMode = uint32_t(mode);
    m_viewport = pmViewport_CreateOffscreen(&params);
    if (m_viewport == nullptr)
        return;
    m_targetRequest = {};
    m_targetRequest.params = params;
    // The viewport gets the mode as given, but the pool is asked for multisampled targets in modes
    // 3 and 4 alone. Mode 2, for example, gives a viewport with multisampleMode 2 and a target
    // request with 0.
    if (mode != 3 && mode != 4)
        m_targetRequest.params.multisampleMode = 0;
    for (uint32_t& levels : m_targetRequest.levels)
        levels = 1;
    // Emptied before the acquire, so after a failure the tests below see null slots unless the
    // pool filled them. The viewport is kept even then, just without the targets that are absent.
    m_targets = {};
    if (!pmRenderTargetPool_Exists() || pmRenderTargetPool_Acquire(&m_targets, &m_targetRequest) != 0)
        crLog_Error("muloCommonPlaneScreen::CreateAAViewport failed acquiring render targets.\n");
    // In the acquired set, slot 0 is the colour target and slot 4 the depth-stencil target.
    if (m_targets.textures[0] != nullptr)
        pmViewport_SetColorTargetTexture(m_viewport, 0, m_targets.textures[0]);
    if (m_targets.textures[4] != nullptr)
        pmViewport_SetDepthStencilTargetTexture(m_viewport, m_targets.textures[4]);
}

void muloCommonPlaneScreen::ReleaseAAViewport()
{
    // Targets are acquired after the viewport has been made, so without a viewport there is
    // nothing to give back either.
    if (m_viewport == nullptr)
        return;
    // Detached before the textures return to the pool, where another user may take them while this
    // viewport still exists.
    pmViewport_SetColorTargetTexture(m_viewport, 0, nullptr);
    pmViewport_SetDepthStencilTargetTexture(m_viewport, nullptr);
    for (pmTexture*& texture : m_targets.textures)
        if (texture != nullptr)
        {
            pmRenderTargetPool_Release(texture);
            texture = nullptr;
        }
    pmViewport_Destroy(m_viewport);
    m_viewport = nullptr;
}

namespace
{
// The level environment records the plane's lighting falls back on ("default").
bool HasDefaultEnvironment()
{
    // A folder that is not found is skipped, and a match in either one is enough. Names compare
    // without regard to case.
    for (const char* path : {"global/environment_win32", "global/environment"})
    {
        const dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->FindFolder(path);
        for (uint32_t i = 0; folder != nullptr && i < folder->GetObjectCount(); ++i)
            if (strcasecmp(folder->GetObjectAt(i)->GetName(), "default") == 0)
                return true;
    }
    return false;
}
} // namespace

void muloCommonPlaneScreen::CreatePlaneServices()
{
    // Update calls this each time it gets past the shared resources; m_ready makes the later calls
    // return at once.
    if (m_ready)
        return;
    // The weapon system takes no sound resources here: the game's sound is off while it is made.
    if (wsWeaponSystem::GetInstance() != nullptr)
        crLog_Error("Singleton initialised twice.  Can't tell you which one %s, need to check the callstack.\n",
                    "wsWeaponSystem");
    else
    {
        // Sound is switched off and on again just when it was on, so a player's setting of off is
        // not changed by this.
        meGameState* state = meGameState::GetInstance();
        const bool sound = state != nullptr && state->IsSoundEnabled();
        if (sound)
            state->SetSoundEnabled(false);
        wsWeaponSystem::CreateInstance();
        if (sound)
            state->SetSoundEnabled(true);
        // Set only on this branch. A weapon system that was already there is left unowned, so the
        // view neither streams its models nor destroys it.
        m_ownsWeaponSystem = true;
        // A swarm weapon model for every weapon spec with one, keyed by the spec's index.
        gfxSwarmWeapons_Startup(32);
        const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
        for (int32_t i = 0; i < weapons->GetWeaponSpecCount(); ++i)
        {
            const wsWeaponSpec* spec = weapons->GetWeaponSpec(i);
            // A spec without a visual model gets no swarm weapon; BuildWeaponList leaves such
            // weapon points out in a similar way, by their own VisualModel.
            if (spec != nullptr && spec->VisualModel[0] != '\0')
                gfxSwarmWeapons_GetOrCreate(spec->index, spec->VisualModel, spec->VisualModelOnPlane,
                                            gfxSwarmWeapon_InstanceCount);
        }
    }
    // The planet environment lights the plane (the plane's own settings, else the default level's);
    // a running mission's environment is left as it is.
    // One the front end made ahead for the mission lights it too, and stays for the mission.
    const gfxPlanetEnvironment* existing = gfxPlanetEnvironment::GetInstance();
    // Ownership here means that the view may light the plane with the environment and load plane
    // settings into it, not that it will destroy it. With no environment and no default records
    // nothing is made, and Render falls back on the lights in the plane's record.
    if (existing == nullptr && HasDefaultEnvironment())
    {
        gfxPlanetEnvironment_Create();
        m_ownsEnvironment = true;
    }
    else if (existing != nullptr && existing->IsHeldForMission() && !existing->IsInitialised() && HasDefaultEnvironment())
        m_ownsEnvironment = true;
    // The plane's self-shadow: the front end's quality of buffers, when the settings want plane
    // shadows (a mission's manager is left alone).
    if (gfxSwarmPlaneShadowManager::GetInstance() == nullptr)
    {
        const meGraphicsSettings* graphics = meGraphicsSettings::Get();
        // Missing graphics settings count as wanting shadows. The manager is made and owned in
        // both cases; the setting just decides its last argument.
        gfxSwarmPlaneShadowManager::CreateInstance(4, 30, 1, graphics == nullptr || graphics->planesShadowsQuality != 0)
            ->AcquireShadowTargets();
        m_ownsShadows = true;
    }
    // The scene renderer the view's draws go through.
    m_scene = std::make_unique<slScene>(0u, 2);
    // Two phases with opposite sorting: phase 0 draws near to far, phase 1 far to near. Render
    // puts the plane in phase 0.
    m_scene->InitPhase(0, 256, slSortMode_NearToFar);
    m_scene->InitPhase(1, 512, slSortMode_FarToNear);
    // Set last, because DestroyPlaneServices takes it to mean that the steps above have run.
    m_ready = true;
}

void muloCommonPlaneScreen_CacheTerrain()
{
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    // Remembers whether this call made the environment; one that was already there is not
    // destroyed here, whatever its caching comes to.
    const bool made = environment == nullptr;
    if (made)
        environment = gfxPlanetEnvironment_Create();
    environment->CacheTerrain();
    // No terrain to keep for the mission: one made here for it goes again.
    if (made && !environment->IsHeldForMission())
        gfxPlanetEnvironment::DestroyInstance();
}

// Goes roughly backwards through CreatePlaneServices: scene, shadows, environment, then weapons.
// Each flag is cleared with its service, and a view that never became ready has no services to
// end.
void muloCommonPlaneScreen::DestroyPlaneServices()
{
    m_scene.reset();
    if (m_ready && m_ownsShadows)
    {
        gfxSwarmPlaneShadowManager::GetInstance()->ReleaseShadowTargets();
        gfxSwarmPlaneShadowManager::DestroyInstance();
        m_ownsShadows = false;
    }
    if (!m_ready)
        return;
    if (m_ownsEnvironment)
    {
        // Held for the mission (its terrain made ahead): left standing for the mission's load.
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
        // A held environment leaves just its plane screen mode and lives on; any other one that
        // the view owns is destroyed.
        if (environment != nullptr && environment->IsHeldForMission())
            environment->EndPlaneScreenMode();
        else
            gfxPlanetEnvironment::DestroyInstance();
        m_ownsEnvironment = false;
    }
    if (m_ownsWeaponSystem)
    {
        // Weapon models still streaming are brought to an end before the shutdown. The file system
        // and the model loader are moved on in the loop, because the wait would otherwise hold up
        // the very updates it depends on.
        while (gfxSwarmWeapons_UpdateStreaming())
        {
            if (fiSystem_IsStarted())
                fiSystem_Update();
            if (pmAsyncModel_IsStarted())
                pmAsyncModel_UpdateAll();
        }
        // The swarm weapons were made from the weapon system's specs and keyed by their indices,
        // so they go before that system does.
        gfxSwarmWeapons_Shutdown();
        wsWeaponSystem::DestroyInstance();
        m_ownsWeaponSystem = false;
    }
    m_ready = false;
}

void muloCommonPlaneScreen::LoadPlaneImage()
{
    if (m_backgroundTexture != nullptr)
        pmTexture_Destroy(m_backgroundTexture);
    m_backgroundTexture = nullptr;
    // With no viewport or no picture name the texture stays null, and Render shows the plane over
    // the black clear colour.
    if (m_viewport == nullptr || m_background.empty())
        return;
    m_backgroundTexture = muloFrontEnd_LoadRootTexture(m_background.c_str());
    // A picture that is not there would draw as the missing texture over the whole view.
    if (m_backgroundTexture != nullptr && pmTexture_GetWidth(m_backgroundTexture) == 0)
    {
        crLog_Warning("muloCommonPlaneScreen - no picture \"%s\" for plane %s\n", m_background.c_str(),
                      m_requested.c_str());
        pmTexture_Destroy(m_backgroundTexture);
        m_backgroundTexture = nullptr;
    }
}

// Looks the name up without regard to case and passes over a match of another type. An unknown or
// null name gets the folder's first object, after a warning. The result is null when the folder is
// missing or empty, or when that first object is not a selectable plane, so callers have to check
// it. The record still belongs to the database.
feSelectablePlane* muloCommonPlaneScreen::FindSelectablePlane(const char* name)
{
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->FindFolder(kPlanesFolder);
    if (folder == nullptr)
        return nullptr;
    for (uint32_t index = 0; index < folder->GetObjectCount(); ++index)
    {
        dbNamedObject* object = folder->GetObjectAt(index);
        if (name != nullptr && strcasecmp(object->GetName(), name) == 0)
            if (auto* plane = dynamic_cast<feSelectablePlane*>(object))
                return plane;
    }
    crLog_Warning("Failed to find front end database information for plane %s\n", name != nullptr ? name : "");
    return folder->GetObjectCount() != 0 ? dynamic_cast<feSelectablePlane*>(folder->GetObjectAt(0)) : nullptr;
}

void muloCommonPlaneScreen::FitToWidescreen(int32_t& width, int32_t& height)
{
    gfxRenderBuffer_FitToWidescreen(width, height);
}

// Turns a weapon type into the slot number stored with each weapon. The order is not the same on
// both sides: type 3 stays 3, but 4 becomes 2 and 7 becomes 5. Types without a case, such as 0, 6
// and 8, share slot 4.
int32_t muloCommonPlaneScreen::WeaponSlotOfKind(int32_t kind)
{
    switch (kind)
    {
    case 1: return 0;
    case 2: return 1;
    case 3: return 3;
    case 4: return 2;
    case 5: return 6;
    case 7: return 5;
    case 9: return 7;
    default: return 4;
    }
}

// Returns one inner list for the primary group and one for each secondary group, in that order. A
// group with nothing to show keeps its empty list, so secondary group 0 is at index 1 whatever the
// primary holds. With neither the named record nor the default one, the result is empty.
std::vector<std::vector<muloPlaneWeapon>> muloCommonPlaneScreen::BuildWeaponList(const char* name)
{
    std::vector<std::vector<muloPlaneWeapon>> list;
    const gfxSwarmActorPlaneProperties* record = gfxSwarmActorPlaneProperties_Find(name);
    if (record == nullptr)
    {
        crLog_Warning("Failed to find specific database configuration for %s, using default\n", name != nullptr ? name : "");
        record = gfxSwarmActorPlaneProperties_Find("default");
    }
    if (record == nullptr)
        return list;
    const wsWeaponLoadOutSpec& loadout = record->WeaponLoadoutPlayer;
    auto add = [&list](const wsWeaponGroupProperties& group) {
        std::vector<muloPlaneWeapon>& entry = list.emplace_back();
        for (const wsWeaponPoint& point : group.WeaponPoints)
        {
            const wsWeaponSpecProxy* weapon = point.WeaponSpec;
            // Points without a weapon, a spec or a visual model are left out; the rest keep their
            // own FirePointIndex, so a gap does not shift the others.
            if (weapon == nullptr || weapon->spec == nullptr || weapon->VisualModel.empty())
                continue;
            entry.push_back({weapon->spec->index, int32_t(point.FirePointIndex), WeaponSlotOfKind(int32_t(weapon->Type))});
        }
    };
    add(loadout.PrimaryWeaponGroup);
    for (const wsWeaponGroupProperties& group : loadout.SecondaryWeaponGroups)
        add(group);
    return list;
}

void muloCommonPlaneScreen::AttachWeapons()
{
    if (!m_presented || s_model == nullptr || s_model->attach == nullptr)
        return;
    // The groups are flattened into a member and not a local, so the array passed to the hook
    // stays in place until the next call rebuilds it. The count can be 0, and then the pointer may
    // be null.
    m_attached.clear();
    for (const std::vector<muloPlaneWeapon>& group : m_weapons)
        m_attached.insert(m_attached.end(), group.begin(), group.end());
    s_model->attach(m_attached.data(), uint32_t(m_attached.size()));
}

// Asks for a plane without loading it. The old model starts to go and the new background shows at
// once, while the new model waits for the release and for the pause to run out. Another call
// restarts the pause, so stepping quickly through several planes loads just the one the player
// stops at.
void muloCommonPlaneScreen::SetPlane(const char* name)
{
    UnloadPlane();
    if (m_sound)
    {
        // The engine heard so far fades out while the next plane loads.
        if (m_previousEngine != nullptr)
        {
            // There is room for one fading engine. If A is still fading when B, already heard, is
            // replaced by C, A is cut off here and B takes over the fade.
            m_previousEngine->Stop();
            m_previousEngine->Release();
        }
        m_previousEngine = m_engine;
        m_engine = nullptr;
        m_fadeOut = kEngineFadeOut;
    }
    m_requested = crString(name != nullptr ? name : "");
    const feSelectablePlane* record = FindSelectablePlane(m_requested.c_str());
    m_background = record != nullptr ? record->ImageFile : crString("");
    LoadPlaneImage();
    m_switchPause = true;
    m_switchTimer = 0.0f;
}

void muloCommonPlaneScreen::UnloadPlane()
{
    // Does nothing without an instance, so calling it twice does not ask for a second release or
    // push the state back to releasing.
    if (!m_hasInstance)
        return;
    m_presentation.reset();
    m_weapons.clear();
    m_presented = false;
    m_hasInstance = false;
    if (s_model != nullptr && s_model->release != nullptr)
        s_model->release();
    // The release may take several frames; UpdatePlaneLoading stays in this state until the
    // released hook agrees, and no new load starts before that.
    m_planeState = Plane_Releasing;
}

void muloCommonPlaneScreen::LoadPlaneModel(const char* name)
{
    // An empty name leaves m_hasInstance false, by which UpdatePlaneLoading knows that no load was
    // started.
    if (name == nullptr || name[0] == '\0')
        return;
    m_loaded = crString(name);
    UnloadPlane();
    if (m_ownsEnvironment)
        gfxPlanetEnvironment::GetInstance()->LoadPlaneSettings(name);
    ++m_loads;
    if (s_model != nullptr && s_model->load != nullptr)
        s_model->load(name);
    // Set even when there is no load hook, so the states still run on to shown and the background,
    // camera and sound work without a model.
    m_hasInstance = true;
}

// Takes at most one step per call. True lets Update go on with the rest of the frame; false means
// the plane is still on its way, and Update moves the loaders on and stops there. From start to
// shown takes at least three calls: load, streamed, place.
bool muloCommonPlaneScreen::UpdatePlaneLoading()
{
    switch (m_planeState)
    {
    case Plane_Start:
    case Plane_Load:
        LoadPlaneModel(m_requested.c_str());
        // With an empty request the state stays at start and the result is true, so a view without
        // a plane keeps updating its camera.
        m_planeState = m_hasInstance ? Plane_Streaming : Plane_Start;
        return !m_hasInstance;
    case Plane_Streaming:
        if (s_model == nullptr || s_model->streamed == nullptr || s_model->streamed())
            m_planeState = Plane_Place;
        // False also in the call that sees the streaming finish; the placing waits for the next
        // one.
        return false;
    case Plane_Place:
        SetupPlaneInstance();
        m_planeState = Plane_Shown;
        return true;
    case Plane_Shown:
        return true;
    case Plane_Releasing:
        // Reaching start does not load yet: during the pause after SetPlane, Update holds the
        // state there.
        if (s_model == nullptr || s_model->released == nullptr || s_model->released())
        {
            m_planeState = Plane_Start;
            return true;
        }
        return false;
    default:
        return true;
    }
}

void muloCommonPlaneScreen::SetupPlaneInstance()
{
    // The flight path and image of the record (the first record's for an unknown name); the model
    // is the one of the name itself.
    const feSelectablePlane* record = FindSelectablePlane(m_loaded.c_str());
    // A new presentation starts its time at 0, so the fly-in plays again for each plane placed.
    // With no record at all the time of 0 makes Progress return 1, and the plane stands at (0, 0,
    // 1) from its first update.
    if (record != nullptr)
        m_presentation =
            std::make_unique<muloPlanePresentation>(record->StartPosition, record->EndPosition, record->FlyInTime);
    else
        m_presentation = std::make_unique<muloPlanePresentation>(maVector3D(0, 0, 0), maVector3D(0, 0, 1), 0.0f);
    m_weapons = BuildWeaponList(m_loaded.c_str());
    // From here on Render draws the plane and AttachWeapons passes on its weapons; the flight path
    // and the weapon list are already filled in.
    m_presented = true;
    if (m_sound)
        StartEngineSound(m_loaded.c_str());
}

// The result is an index into m_engineRecords, so the order of the names has to agree with the
// kinds the engineProperties hook is asked for. The comparison is exact, including case, and a
// null or unknown name gives Engine_None.
int32_t muloCommonPlaneScreen::EngineKindOf(const char* eventName)
{
    static const char* const names[Engine_Count] = {"TrwSounds/Plane/Player_Engine/JetA/JetA",
                                                    "TrwSounds/Plane/Player_Engine/FighterA/FighterA",
                                                    "TrwSounds/Plane/Player_Engine/BomberA/BomberA"};
    for (int32_t kind = 0; kind < Engine_Count; ++kind)
        if (eventName != nullptr && std::strcmp(eventName, names[kind]) == 0)
            return kind;
    return Engine_None;
}

void muloCommonPlaneScreen::StartEngineSound(const char* name)
{
    const gfxSwarmActorPlaneProperties* record = gfxSwarmActorPlaneProperties_Find(name);
    if (record == nullptr)
        record = gfxSwarmActorPlaneProperties_Find("default");
    // A plane whose event is not one of the three, or whose sample record was not supplied, stays
    // silent.
    const int32_t kind = record != nullptr ? EngineKindOf(record->AudioPlayer.Engine.c_str()) : Engine_None;
    if (kind == Engine_None || m_engineRecords[kind] == nullptr)
        return;
    if (m_engine != nullptr)
        m_engine->Release();
    m_engine = SNV::SoundSystem::CreateSample(m_engineRecords[kind]);
    if (m_engine == nullptr)
        return;
    // A pitch of its own for each showing, from the sound module's generator (never the
    // simulation's).
    m_engine->SetFrequency(utlRandom_FloatRange(&SNV::SoundProperties::GetRandom(), 0.8f, 1.2f));
    // Silent before Play, so the engine cannot be heard at full volume ahead of its fade. The
    // update with a step of 0 at the end then sets the volume that belongs to the new countdown.
    m_engine->SetVolume(0.0f);
    m_engine->Play();
    m_fadeIn = kEngineFadeIn;
    UpdateEngineSounds(0.0f);
}

void muloCommonPlaneScreen::UpdateEngineSounds(float dt)
{
    // Both countdowns run on below zero; the clamps below keep the volumes within range.
    m_fadeIn -= dt;
    m_fadeOut -= dt;
    const float volume = muloPlaneView_EffectsVolume();
    // The rise takes the last 1.0 of the countdown: m_fadeIn at 1.0 or above is silent, 0.25 gives
    // 0.75 of the effects volume, and 0 or less gives all of it.
    if (m_engine != nullptr)
        m_engine->SetVolume(volume * std::clamp(1.0f - m_fadeIn, 0.0f, 1.0f));
    if (m_previousEngine == nullptr)
        return;
    // Released once it no longer plays. A fade that reaches zero just stops the sample below, and
    // a later update finds it stopped and lets it go.
    if (!m_previousEngine->HasState(SNV::SoundState_Playing))
    {
        m_previousEngine->Release();
        m_previousEngine = nullptr;
        return;
    }
    // Falls in a straight line with the time left: half of kEngineFadeOut remaining gives half the
    // effects volume.
    const float fading = volume * std::clamp(m_fadeOut / kEngineFadeOut, 0.0f, 1.0f);
    m_previousEngine->SetVolume(fading);
    if (fading <= 0.0f)
        m_previousEngine->Stop();
}

void muloCommonPlaneScreen::ReleaseEngineSounds()
{
    // Walks over the addresses of the two members, so the loop can also clear them and a second
    // call finds nothing to release.
    for (SNV::Sample** sample : {&m_engine, &m_previousEngine})
    {
        if (*sample != nullptr)
        {
            (*sample)->Stop();
            (*sample)->Release();
        }
        *sample = nullptr;
    }
}

void muloCommonPlaneScreen::Update()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    Update(time != nullptr ? time->GetTimeStep() * time->GetCurrentScale(coTimeScale(2)) : coTimeManager::DefaultTimeStep);
}

void muloCommonPlaneScreen::Update(float dt)
{
    // The shared resources first (the crew), then the view's world; the model loads after them.
    if (!m_ready && s_model != nullptr && s_model->loadResources != nullptr && !s_model->loadResources())
    {
        // Nothing else would move these loads on while the frame ends here, so the loaders are
        // updated by hand. Once the services are ready, the resources are not asked for again.
        if (fiSystem_IsStarted())
            fiSystem_Update();
        if (pmTexturePack_IsStarted())
            pmTexturePack_UpdateAll();
        if (pmAsyncModel_IsStarted())
            pmAsyncModel_UpdateAll();
        return;
    }
    CreatePlaneServices();
    // The pause holds back just the start of a load. A release, a stream or a placing under way
    // carries on during it, so the old model can be gone by the time the pause ends.
    if (!m_switchPause || (m_planeState != Plane_Shown && m_planeState != Plane_Start))
    {
        if (!UpdatePlaneLoading())
        {
            // The chunks and skins the model waits for move on through the loaders.
            if (fiSystem_IsStarted())
                fiSystem_Update();
            if (pmTexturePack_IsStarted())
                pmTexturePack_UpdateAll();
            return;
        }
    }
    else
    {
        // Tested before the step is added, so the update that finds the time exceeded ends the
        // pause, and the load begins in the one after it.
        if (m_switchTimer > kSwitchPause)
        {
            m_switchTimer = 0.0f;
            m_switchPause = false;
        }
        else
        {
            m_switchTimer += dt;
        }
    }
    UpdateCamera(dt);
    if (m_presentation != nullptr && m_presented)
    {
        // The flight advances even without a place hook, so a view with no model keeps the same
        // timing.
        const maMatrix4x4 matrix = m_presentation->Update(dt);
        if (s_model != nullptr && s_model->place != nullptr)
            s_model->place(matrix);
    }
    // The weapons' models stream in with the plane's.
    if (m_ownsWeaponSystem && gfxSwarmWeapons_UpdateStreaming())
    {
        if (fiSystem_IsStarted())
            fiSystem_Update();
        if (pmAsyncModel_IsStarted())
            pmAsyncModel_UpdateAll();
    }
    // Follows the streaming step and runs in each update that gets this far, not once at placing,
    // since weapon models can arrive after the plane is shown.
    AttachWeapons();
    if (m_sound)
        UpdateEngineSounds(dt);
}

// Has the form the scene's phases call. The arguments go unused because the model is reached
// through the hook table.
void muloCommonPlaneScreen::DrawPlaneEntry(void*, int32_t)
{
    if (s_model != nullptr && s_model->draw != nullptr)
        s_model->draw();
}

void muloCommonPlaneScreen::Render()
{
    // Taken before the view starts rendering into its own viewport; this is the one the finished
    // picture is drawn on at the end.
    pmViewport* main = pmViewportStack_GetTop();
    if (m_viewport == nullptr || main == nullptr)
        return;
    // The view's camera at the origin, looking down the axis the planes fly in along (their
    // records place them on the far side, to the right of the screens' panels); the plane lit by
    // the planet environment, else by its record.
    const feSelectablePlane* record = m_presented ? FindSelectablePlane(m_loaded.c_str()) : nullptr;
    maProjection projection{};
    maProjection_FromFieldOfView(&projection, maFieldOfView{kFieldOfView, kWidescreen, 1.0f, 3000.0f});
    pmViewport_SetCameraMatrix(m_viewport, m_camera);
    pmViewport_SetProjection(m_viewport, projection);
    pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);

    // The plane's self-shadow buffer first, from the sun that lights it.
    if (m_presented && m_ownsShadows && s_model != nullptr && s_model->shadow != nullptr)
    {
        // An environment the view does not own is ignored, here and for the lighting below, so the
        // shadow and the light come from the same source.
        gfxPlanetEnvironment* environment = m_ownsEnvironment ? gfxPlanetEnvironment::GetInstance() : nullptr;
        // Straight down, for when there is neither an environment with a stage nor a record.
        maVector3D light(0.0f, -1.0f, 0.0f);
        if (environment != nullptr && environment->GetStage() != nullptr)
        {
            // The sun direction points towards the sun, while the shadow and the shader want the
            // way the light travels, hence the signs: (0, 1, 0) becomes (0, -1, 0).
            const maVector4D toSun = environment->GetSunDirection();
            light = maVector3D(-toSun.x, -toSun.y, -toSun.z);
        }
        else if (record != nullptr)
            light = maVector3D(record->LightingSettings.LightDirection0.x, record->LightingSettings.LightDirection0.y,
                               record->LightingSettings.LightDirection0.z);
        // The test is on the squared length, so directions shorter than about 0.0001 are refused.
        // A record with a zero direction then gets no shadow pass instead of a division by zero.
        if (maVector3D::Dot(light, light) > 1e-8f)
            s_model->shadow(maVector3D_Unit(light));
    }

    pmViewport_BeginRender(m_viewport, kClearFlags, 1.0f, 0);
    pmMatrixStack_PushIdentity();
    if (m_drawBackground && m_backgroundTexture != nullptr)
    {
        // With depth disabled the picture leaves nothing in the depth buffer that could hide the
        // plane drawn after it.
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
        pmWriteMask_Set(15, 0);
        pmBlendState_Set(&pmBlendState_Opaque, 0xffffffffu);
        // Stretched over the view: its edges are its own, not the opposite ones.
        pmCommonShaderSymbols_SetDiffuseTextureAndSampler(m_backgroundTexture, &pmSamplerState_LinearClamp);
        pmImmediate2D_DrawUnitSquare(0xffffffffu);
    }
    if (m_presented && s_model != nullptr && s_model->draw != nullptr)
    {
        gfxPlanetEnvironment* environment = m_ownsEnvironment ? gfxPlanetEnvironment::GetInstance() : nullptr;
        if (environment != nullptr && environment->GetStage() != nullptr && pmShaderSymbols_IsStarted())
        {
            environment->SetPlayerPlaneLighting();
            // Set after SetPlayerPlaneLighting, so this direction replaces whatever that call put
            // in the symbol.
            const maVector4D toSun = environment->GetSunDirection();
            pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightDirection0"), -toSun.x, -toSun.y, -toSun.z,
                                         0.0f);
        }
        else if (record != nullptr && pmShaderSymbols_IsStarted())
        {
            // The record's direction already is the way the light travels, so it goes in without a
            // change of sign, as in the shadow pass.
            const SelectablePlaneLightingSettings& light = record->LightingSettings;
            pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightDirection0"), light.LightDirection0.x,
                                         light.LightDirection0.y, light.LightDirection0.z, 0.0f);
            pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightColor0"), light.LightColor0.x,
                                         light.LightColor0.y, light.LightColor0.z, light.LightColor0.w);
            pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmAmbientColor"), light.AmbientColor.x,
                                         light.AmbientColor.y, light.AmbientColor.z, light.AmbientColor.w);
        }
        // No scene shadows in the view (the model binds the plane's own self-shadow when it drew one).
        if (pmShaderSymbols_IsStarted())
        {
            gfxSwarmPlane_ResetSelfShadow();
            pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("m_zBias"), 0.0f, 0.0f);
        }
        // The plane through the scene's phases, keyed by the view's centre ahead of the camera.
        if (m_scene != nullptr)
        {
            m_scene->SetView(m_camera, projection, 0.0f);
            // The phases are emptied first, so the plane pushed below is the one entry they hold
            // for this frame.
            m_scene->ClearPhases();
            // The sort point lies 10 units from the camera along its axis 2. With a single entry
            // its exact distance does not change the order.
            const maVector3D ahead =
                maVector3D_Add(maMatrix4x4_GetAxis(m_camera, 3), maVector3D_Scaled(maMatrix4x4_GetAxis(m_camera, 2), 10.0f));
            m_scene->GetPhase(0)->PushPoint(&DrawPlaneEntry, nullptr, 0, ahead);
            for (int32_t phase = 0; phase < m_scene->GetPhaseCount(); ++phase)
                m_scene->RenderPhase(phase);
        }
        else
            s_model->draw();
    }
    pmMatrixStack_PopMatrix();
    pmViewport_EndRender(m_viewport);

    // The view's picture over the screen (this resolves the anti-aliased image); the movie follows.
    pmTexture* colour = pmViewport_GetColorTargetTexture(m_viewport, 0);
    if (colour == nullptr)
        return;
    // Flags of 0 here, unlike the view's own pass: the square covers the whole viewport, so there
    // is nothing to clear.
    pmViewport_BeginRender(main, 0, 1.0f, 0);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmWriteMask_Set(15, 0);
    pmBlendState_Set(&pmBlendState_Opaque, 0xffffffffu);
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(colour, &pmSamplerState_LinearClamp);
    pmImmediate2D_DrawUnitSquare(0xffffffffu);
    // The view draws into this texture again next frame, and it must not still be bound for
    // reading then.
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    pmViewport_EndRender(main);
    // Pairs with the GetColorTargetTexture above; the view's own hold on the target stays in
    // m_targets until ReleaseAAViewport.
    pmTexture_Destroy(colour);
}
