#include "FrontEnd/Screens/FE_PlaneViewModel.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Core/CO_FileSystemStartup.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "FileIO/FI_Wad.h"
#include "FrontEnd/Screens/FE_CommonPlaneScreen.h"
#include "FrontEnd/Screens/FE_PlaneSelectScreen.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Graphics/Simulation/Swarms/GFX_AttachedWeapons.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Swarms/GFX_SwarmActorCrew.h"
#include "Graphics/Swarms/GFX_SwarmPlaneAnimatedModel.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Swarms/GFX_SwarmPlanePreview.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmTexturePacks.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"
#include "Metagame/State/ME_FrontEndRecords.h"
#include "Metagame/State/ME_MissionFile.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "PM_TexturePack.h"
#include "PM_TexturePackChunk.h"
#include "PM_Viewport.h"
#include "SL_StreamingManager.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
struct PlaneViewModel
{
    std::unique_ptr<gfxSwarmActorPlane> actor;
    std::unique_ptr<gfxSwarmPlaneInstance> instance;
    std::vector<uint8_t> high;
    uint32_t highRequest = 0;
    bool ready = false;
    maMatrix4x4 matrix = maMatrix4x4_Identity;
    int32_t level = -1;
    uint32_t draws = 0;
    int32_t weapons = 0;
    int32_t crew = 0;
    int32_t shadowed = 0;
    int32_t discs = 0;
    std::string plane;
    // Turned about the view's across axis by this angle (radians), its top towards the camera.
    float tilt = 0.0f;
};
PlaneViewModel s_view;
// The propellers' step a drawn frame (only a damaged propeller's spin-down reads it).
constexpr float kPreviewFrameStep = 1.0f / 30.0f;
std::string s_modelName;

// The multiplayer customisation the preview plane wears (read from the profile at each reload of
// the preview; kept for the planes shown after it).
struct PreviewCustomisation
{
    bool set = false;
    std::array<maVector3D, 3> colours{};
    std::array<int32_t, 4> decals{};
    uint32_t reloads = 0;
};
PreviewCustomisation s_preview;

// The held customisation on the shown plane: its colours and decals go into the plane's colour
// scheme, which only a plane with decals has; without one held the scheme is the plane's own.
void ApplyCustomisation()
{
    if (s_view.instance == nullptr || s_view.actor == nullptr)
        return;
    if (!s_preview.set)
    {
        gfxSwarmPlaneDecalServices* services = gfxSwarmPlane_GetDecalServices();
        if (gfxPlaneColorScheme* scheme = s_view.instance->GetColorScheme(); scheme != nullptr && services != nullptr)
            services->ResetScheme(*scheme);
        return;
    }
    if (s_view.instance->GetColorScheme() == nullptr && s_view.actor->GetDecalSet() != nullptr)
        s_view.instance->MakeColorScheme(s_view.actor->GetDecalSet());
    for (int32_t index = 0; index < 3; ++index)
        s_view.instance->SetCustomColour(index, s_preview.colours[size_t(index)]);
    for (int32_t slot = 0; slot < 4; ++slot)
        s_view.instance->SetCustomDecal(slot, s_preview.decals[size_t(slot)]);
}

// The focus object's preview reload: the profile's customisation, when the screen customises and
// the player has customised, else none.
void ReloadPreview(muloQuillaneFocusObject& screen)
{
    ++s_preview.reloads;
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    mePlayerProfile* profile = profiles != nullptr ? profiles->GetProfile() : nullptr;
    s_preview.set = screen.IsPlaneCustomisation() && profile != nullptr && profile->GetPlaneCustomisation().set != 0;
    if (s_preview.set)
    {
        const mePlayerProfile::PlaneCustomisation& customisation = profile->GetPlaneCustomisation();
        for (size_t index = 0; index < 3; ++index)
            s_preview.colours[index] = maVector3D(customisation.colours[index][0], customisation.colours[index][1],
                                                  customisation.colours[index][2]);
        s_preview.decals = customisation.choices;
    }
    ApplyCustomisation();
}

// The crew the view started (a mission's crew, when one runs, is left to it).
struct PlaneViewCrew
{
    bool asked = false;
    bool reading = false;  // the crew wad requested, not yet taken
    bool owned = false;
    bool packOwned = false;  // the crew's texture pack read by the view
};
PlaneViewCrew s_crew;
constexpr const char* kPlaneScreensPack = "images/planeselect.texpack";
constexpr const char* kCrewWad = "wads/crew/common.wad.w32";

// The crew from the wad read (status above 0; below 0 the read failed: logged, no crew).
void StartCrew(int32_t status)
{
    const dbFolder* definitions = gfxSwarmActorCrew::GetDefinitionFolder();
    if (status > 0)
        for (uint32_t i = 0; i < definitions->GetObjectCount(); ++i)
        {
            const char* name = definitions->GetObjectAt(i)->GetName();
            if (std::strcmp(name, "exampleTextureReplace") != 0 &&
                std::strcmp(name, "exampleTextureReplaceAndNodeMasking") != 0)
                gfxSwarmActorCrew::GetCrewTypeIndex(name);
        }
    // Opening the crew wad closes the one open before (the start-up WAD in the game).
    const bool wadWasOpen = fiWad_IsOpen();
    gfxSwarmManager_StartCrew(status, {});
    if (wadWasOpen && status > 0)
        coFileSystem_ReopenStartupWad();
    meMissionFile_Release(kCrewWad);
    s_crew.reading = false;
    s_crew.owned = gfxSwarmActorCrew::IsStarted();
}

// Waits for the high chunk's read (its buffer must outlive it).
void WaitForHighChunk()
{
    if (s_view.highRequest == 0)
        return;
    while (fiAsync_GetRequestStatus(s_view.highRequest) == 0)
    {
        if (fiSystem_IsStarted())
            fiSystem_Update();
        std::this_thread::yield();
    }
    s_view.highRequest = 0;
}

void Release()
{
    gfxSwarmPlanePreview_Stop();
    WaitForHighChunk();
    s_view.instance.reset();
    s_view.actor.reset();  // waits for its own low chunk
    std::vector<uint8_t>().swap(s_view.high);
    s_view.ready = false;
    s_view.level = -1;
}

bool Load(const char* name)
{
    Release();
    const char* model = muloPlaneViewModel_ModelName(name);
    if (model[0] == '\0')
        return false;
    s_view.plane = name;
    // The plane's animated sub-models (gear, bay doors) are built as its low chunk arrives, as in
    // a mission: no mission need have run before.
    gfxSwarmPlaneAnimatedModel_InstallServices();
    gfxSwarm_LookUpShaderSymbols();
    s_view.actor = std::make_unique<gfxSwarmActorPlane>(model);
    // While the decal module runs (the customisation's preview) a plane with decals wears them.
    s_view.actor->SetAllowDecals(gfxPlaneColorAndDecals_IsStarted());
    s_view.actor->StartLoad();
    const std::string high = std::string("planes/") + model + ".plane_high.w32.chunk";
    const uint32_t size = fiAsync_GetChunkSize(high.c_str());
    if (size != 0)
    {
        s_view.high.assign(size, 0);
        s_view.highRequest = fiAsync_RequestChunk(high.c_str(), s_view.high.data(), nullptr, 1);
    }
    return true;
}

bool Streamed()
{
    if (s_view.ready || s_view.actor == nullptr)
        return true;
    if (!s_view.actor->CompleteLoad())
        return false;
    if (s_view.highRequest != 0)
    {
        const int32_t status = fiAsync_GetRequestStatus(s_view.highRequest);
        if (status == 0)
            return false;
        s_view.highRequest = 0;
        if (status > 0)
            s_view.actor->InstallHighChunk(s_view.high.data(), s_view.high.size());
        else
            crLog_Error("IO Error streaming the high detail of plane %s\n", s_view.actor->GetName());
        std::vector<uint8_t>().swap(s_view.high);  // the actor keeps its own copy
    }
    if (s_view.actor->GetLODs() == nullptr)
    {
        crLog_Error("muloCommonPlaneScreen - plane %s has no model to show\n", s_view.actor->GetName());
        s_view.ready = true;
        return true;
    }
    s_view.actor->ResolveModels();
    // Its pilots and gunners as the plane's record names them (else the plain ones), when there
    // is a crew to draw (their names would otherwise stay registered without one).
    if (gfxSwarmActorCrew::IsStarted())
    {
        std::vector<std::string> pilots;
        std::vector<std::string> gunners;
        if (const gfxSwarmActorPlaneProperties* record = gfxSwarmActorPlaneProperties_Find(s_view.plane.c_str()))
        {
            for (const crString& crew : record->CrewPilot)
                pilots.emplace_back(crew.c_str());
            for (const crString& crew : record->CrewGunner)
                gunners.emplace_back(crew.c_str());
        }
        s_view.actor->AssignCrew(pilots, gunners);
    }
    s_view.instance = std::make_unique<gfxSwarmPlaneInstance>();
    // A plane wearing decals gives its instance a colour scheme of its decal set.
    s_view.instance->InitRenderState(s_view.actor->GetLODs(), s_view.actor->GetNodeStride(),
                                     s_view.actor->UsesDecals() ? s_view.actor->GetDecalSet() : nullptr);
    s_view.instance->levelFade = 1.0f;
    s_view.instance->visible = true;
    // The nearest level the plane has: 0 and 1 come with the high chunk.
    for (int32_t level = 0; level < gfxSwarmActorPlane_LodCount && s_view.level < 0; ++level)
        if (s_view.actor->HasLODModel(level))
            s_view.level = level;
    s_view.instance->currentLod = s_view.level >= 0 ? s_view.level : 0;
    ApplyCustomisation();
    // Its engines start: the propellers turn as the plane is shown.
    gfxSwarmPlanePreview_Start(*s_view.actor, *s_view.instance,
                               gfxSwarmPlanePreview_PrototypeOf(s_view.plane.c_str(), s_view.actor->GetName()));
    s_view.ready = true;
    return true;
}

void Place(const maMatrix4x4& placed)
{
    maMatrix4x4 matrix = placed;
    if (s_view.tilt != 0.0f)
    {
        const float cosine = std::cos(s_view.tilt);
        const float sine = std::sin(s_view.tilt);
        for (int32_t row = 0; row < 3; ++row)
        {
            const maVector3D axis = maMatrix4x4_GetAxis(matrix, row);
            maMatrix4x4_SetAxis(&matrix, row, maVector3D(axis.x, axis.y * cosine - axis.z * sine,
                                                                axis.y * sine + axis.z * cosine),
                                0.0f);
        }
    }
    s_view.matrix = matrix;
    if (s_view.instance != nullptr)
        s_view.instance->State().matrix = matrix;
}

bool Released()
{
    return s_view.actor == nullptr;
}

void Draw()
{
    if (!s_view.ready || s_view.instance == nullptr || s_view.level < 0)
        return;
    const gfxSwarmSamplerScope samplers;
    gfxSwarm_SetOpaqueRenderStates();
    // In its own shadow when this frame's buffer was drawn.
    if (gfxSwarmPlane_BindSelfShadow(*s_view.actor, 0, s_view.matrix, 1.0f))
        ++s_view.shadowed;
    pmMatrixStack_PushSetMatrix(&s_view.matrix);
    gfxSwarmPlane_DrawLevelOpaque(*s_view.actor, *s_view.instance, s_view.level);
    pmMatrixStack_PopMatrix();
    gfxSwarmPlane_ResetSelfShadow();
    s_view.weapons += gfxSwarmPlane_DrawAttachedWeapons(*s_view.instance, nullptr);
    // The crew in their seats, idle, seen from the view's camera at the origin.
    if (gfxSwarmActorCrew::IsStarted())
    {
        const maVector3D at = maMatrix4x4_GetAxis(s_view.matrix, 3);
        gfxSwarmActorCrew::BeginFrame(maVector3D(0.0f, 0.0f, 0.0f));
        const int32_t queued = gfxSwarmActorCrew::QueuePlaneCrew(*s_view.actor, *s_view.instance, s_view.matrix,
                                                                 s_view.level, maVector3D::Dot(at, at));
        if (queued > 0)
        {
            // The crew samples as the plane does.
            const gfxSwarmSamplerScope samplers;
            gfxSwarm_SetSamplerStates();
            gfxSwarmActorCrew::RenderFrame();
        }
        s_view.crew += queued;
    }
    // The propellers turn a step a drawn frame; their discs go over the plane.
    gfxSwarmPlanePreview_Update(*s_view.actor, *s_view.instance, kPreviewFrameStep);
    s_view.discs += gfxSwarmPlanePreview_DrawPropellers(*s_view.actor, *s_view.instance, s_view.matrix, s_view.level);
    ++s_view.draws;
}

// Once the flow has cached the plane screens' texture pack, the crew of every definition in
// "global/crewdefinitions" (but the two examples), started from the crew wad once the wad and the
// crew's texture pack are in; true when their models have arrived (or there is no crew to show).
bool LoadResources()
{
    if (!s_crew.asked)
    {
        if (!muloQuillaneSystem_IsTexturePackLoaded(kPlaneScreensPack))
            return false;
        s_crew.asked = true;
        const dbFolder* definitions = gfxSwarmActorCrew::GetDefinitionFolder();
        if (gfxSwarmActorCrew::IsStarted() || definitions == nullptr || definitions->GetObjectCount() == 0)
            return true;
        meMissionFile_Request(kCrewWad);
        s_crew.reading = true;
        // The crew models find their textures in the crew's pack (one already held is left alone).
        if (gfxSwarmManager_GetSwarmTexturePack(gfxSwarmTexturePack_Crew).pack == nullptr)
        {
            gfxSwarmManager_LoadSwarmTexturePack(gfxSwarmTexturePack_Crew);
            s_crew.packOwned = gfxSwarmManager_GetSwarmTexturePack(gfxSwarmTexturePack_Crew).pack != nullptr;
        }
    }
    if (s_crew.reading)
    {
        const int32_t status = meMissionFile_GetStatus(kCrewWad);
        if (status == 0 || gfxSwarmManager_IsSwarmTexturePackLoading(gfxSwarmTexturePack_Crew))
            return false;
        StartCrew(status);
    }
    if (!s_crew.owned)
        return true;
    if (pmAsyncModel_IsStarted())
        pmAsyncModel_UpdateAll();
    return !gfxSwarmActorCrew::IsLoading();
}

void ReleaseResources()
{
    // A read under way ends first (its buffers belong to the loader until then).
    while (s_crew.reading && meMissionFile_GetStatus(kCrewWad) == 0)
    {
        if (fiSystem_IsStarted())
            fiSystem_Update();
        std::this_thread::yield();
    }
    if (s_crew.reading)
    {
        meMissionFile_Release(kCrewWad);
        s_crew.reading = false;
    }
    if (s_crew.owned && gfxSwarmActorCrew::IsStarted())
        gfxSwarmActorCrew::Shutdown();
    // After the crew's models, whose materials name its textures (a read under way ends first).
    if (s_crew.packOwned)
        gfxSwarmManager_ReleaseSwarmTexturePack(gfxSwarmTexturePack_Crew);
    s_crew = {};
}

// The plane's self-shadow buffer, drawn from the light by the shadow manager (when self-shadows
// are on), the plane seen from the view's camera at the origin.
void Shadow(const maVector3D& lightDirection)
{
    gfxSwarmPlaneShadowManager* shadows = gfxSwarmPlaneShadowManager::GetInstance();
    if (!s_view.ready || s_view.instance == nullptr || s_view.level < 0 || shadows == nullptr ||
        !shadows->SelfShadowsEnabled())
        return;
    gfxSwarmPlaneShadowCaster caster;
    caster.actor = s_view.actor.get();
    caster.instance = 0;
    caster.position = maMatrix4x4_GetAxis(s_view.matrix, 3);
    maQuaternion_FromMatrix(&caster.orientation, s_view.matrix);
    caster.radius = s_view.actor->GetLODs()[0].boundingSphere[3] * 0.8f;
    caster.plane = s_view.actor.get();
    caster.planeInstance = s_view.instance.get();
    gfxSwarmPlaneShadowView view;
    view.sizeFactor = std::tan(muloCommonPlaneScreen::kFieldOfView * 0.5f) * muloCommonPlaneScreen::kWidescreen;
    view.lightDirection = lightDirection;
    view.inView = [](const maVector3D&, float) { return true; };
    shadows->Update({caster}, view);
}

// This frame's weapons at the plane's weapon points (the last frame's instances given back first).
void Attach(const muloPlaneWeapon* weapons, uint32_t count)
{
    gfxSwarmWeapons_ResetInstances(-1);
    if (s_view.instance == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        gfxAttachedWeapons_Add(s_view.instance.get(), weapons[i].spec,
                               s_view.instance->GetWeaponPointTransform(weapons[i].slot, weapons[i].point, true), -1);
}

const muloPlaneModelHooks kHooks = {&Load,    &Streamed, &Place,         &Release,
                                    &Released, &Draw,    &Attach,        &LoadResources,
                                    &ReleaseResources, &Shadow};

// The customisation's preview plane: the common plane view of the first selectable plane whose
// model wears decals, the plane decal module and the plane screens' texture pack held while it
// shows (either already held by another owner is left to it).
struct PreviewPlane
{
    std::unique_ptr<muloCommonPlaneScreen> view;
    std::string plane;
    bool ownsDecals = false;
    bool ownsPack = false;
    bool waited = false;
};
PreviewPlane s_previewPlane;
constexpr float kPreviewTilt = 0.6f;

bool PreviewDecalsStreamed()
{
    for (int32_t i = 0; i < gfxPlaneColorAndDecals_GetDecalTextureCount(); ++i)
        // Read and swapped in: its textures filled.
        if (const slStreamingTexturePack* request = gfxPlaneColorAndDecals_GetStreamRequest(i);
            request != nullptr && (!request->IsDone() || !request->m_swappedIn))
            return false;
    return true;
}

// The view's loads under way: its shared resources, the plane's chunks and skins, the decal packs
// (none during the pause before the plane's load).
bool PreviewLoading(const muloCommonPlaneScreen& view)
{
    if (!view.AreServicesReady())
        return true;
    const int32_t state = view.GetPlaneState();
    if (state == muloCommonPlaneScreen::Plane_Load || state == muloCommonPlaneScreen::Plane_Streaming ||
        (state == muloCommonPlaneScreen::Plane_Place && !view.IsPresented()))
        return true;
    return state >= muloCommonPlaneScreen::Plane_Place && !PreviewDecalsStreamed();
}

std::string PreviewPlaneName()
{
    const dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->FindFolder("global/metagame/planes");
    gfxSwarmPlaneDecalServices* services = gfxSwarmPlane_GetDecalServices();
    std::string first;
    for (uint32_t index = 0; folder != nullptr && index < folder->GetObjectCount(); ++index)
    {
        const dbNamedObject* object = folder->GetObjectAt(index);
        if (dynamic_cast<const feSelectablePlane*>(object) == nullptr)
            continue;
        if (first.empty())
            first = object->GetName();
        if (services != nullptr && services->PlaneHasDecals(muloPlaneViewModel_ModelName(object->GetName())))
            return object->GetName();
    }
    return first;
}

void UpdatePreviewPlane()
{
    if (s_previewPlane.view == nullptr)
    {
        if (!gfxPlaneColorAndDecals_IsStarted())
        {
            gfxPlaneColorAndDecals_Startup(gfxPlaneColorAndDecals_GetDecalTextureCount());
            s_previewPlane.ownsDecals = true;
        }
        if (!muloQuillaneSystem_IsTexturePackCached(kPlaneScreensPack))
        {
            muloQuillaneSystem_CacheTexturePack(kPlaneScreensPack);
            s_previewPlane.ownsPack = true;
        }
        s_previewPlane.plane = PreviewPlaneName();
        // Its top turned towards the camera: the decals on the wings and the body show.
        s_view.tilt = kPreviewTilt;
        s_previewPlane.view = std::make_unique<muloCommonPlaneScreen>();
        s_previewPlane.view->SetPlane(s_previewPlane.plane.c_str());
        crLog_Info("muloPlaneViewModel - the customisation previews plane %s\n", s_previewPlane.plane.c_str());
    }
    gfxPlaneColorAndDecals_UpdateStreaming();
    muloCommonPlaneScreen& view = *s_previewPlane.view;
    view.Update();
    // With "renderAllFrames" the loads are waited for in the frame that meets them (at most ten
    // seconds), so that the plane flies in, and the customisation's first frame comes, at the
    // same frame on every run.
    if (!s_previewPlane.waited && enEnvironment_HasOption("renderAllFrames"))
    {
        for (int32_t waited = 0; waited < 10000 && PreviewLoading(view); ++waited)
        {
            if (fiSystem_IsStarted())
                fiSystem_Update();
            if (pmTexturePack_IsStarted())
                pmTexturePack_UpdateAll();
            gfxPlaneColorAndDecals_UpdateStreaming();
            view.Update(0.0f);
            if (PreviewLoading(view))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        s_previewPlane.waited = view.IsPresented();
    }
}

void RenderPreviewPlane()
{
    if (s_previewPlane.view != nullptr)
        s_previewPlane.view->Render();
}

// In place, with every decal texture streamed in.
bool PreviewPlaneShown()
{
    return s_previewPlane.view != nullptr && s_previewPlane.view->IsPlaneInPlace() && PreviewDecalsStreamed();
}

void ReleasePreviewPlane()
{
    // The view lets its plane go before the decal module that made the plane's decal set.
    s_previewPlane.view.reset();
    s_view.tilt = 0.0f;
    if (s_previewPlane.ownsDecals)
        gfxPlaneColorAndDecals_Shutdown();
    if (s_previewPlane.ownsPack)
        muloQuillaneSystem_UncacheTexturePack(kPlaneScreensPack);
    s_previewPlane = {};
}

const muloQuillaneFocusObject::PreviewPlaneHooks kPreviewHooks = {&UpdatePreviewPlane, &RenderPreviewPlane,
                                                                  &PreviewPlaneShown, &ReleasePreviewPlane};
} // namespace

const muloPlaneModelHooks* muloPlaneViewModel_GetHooks()
{
    return &kHooks;
}

void muloPlaneViewModel_Install()
{
    muloCommonPlaneScreen_SetModelHooks(&kHooks);
    muloQuillaneFocusObject::SetPreviewReloadHook(&ReloadPreview);
    muloQuillaneFocusObject::SetPreviewPlaneHooks(&kPreviewHooks);
}

const char* muloPlaneViewModel_GetPreviewPlane()
{
    return s_previewPlane.view != nullptr ? s_previewPlane.plane.c_str() : "";
}

const muloCommonPlaneScreen* muloPlaneViewModel_GetPreviewView()
{
    return s_previewPlane.view.get();
}

uint32_t muloPlaneViewModel_GetPreviewReloadCount()
{
    return s_preview.reloads;
}

bool muloPlaneViewModel_GetPreviewColour(int32_t index, maVector3D* colour)
{
    if (!s_preview.set || index < 0 || index >= 3 || colour == nullptr)
        return false;
    *colour = s_preview.colours[size_t(index)];
    return true;
}

int32_t muloPlaneViewModel_GetPreviewDecal(int32_t slot)
{
    return s_preview.set && slot >= 0 && slot < 4 ? s_preview.decals[size_t(slot)] : -1;
}

const char* muloPlaneViewModel_ModelName(const char* plane)
{
    if (plane == nullptr || plane[0] == '\0')
        return "";
    if (const gfxSwarmActorPlaneProperties* record = gfxSwarmActorPlaneProperties_Find(plane))
        s_modelName = record->GetModelName();
    else
        s_modelName = muloPlaneBaseName(plane);
    return s_modelName.c_str();
}

int32_t muloPlaneViewModel_GetDrawLevel()
{
    return s_view.level;
}

uint32_t muloPlaneViewModel_GetDrawCount()
{
    return s_view.draws;
}

int32_t muloPlaneViewModel_GetWeaponDrawCount()
{
    return s_view.weapons;
}

int32_t muloPlaneViewModel_GetShadowedDrawCount()
{
    return s_view.shadowed;
}

int32_t muloPlaneViewModel_GetCrewDrawCount()
{
    return s_view.crew;
}

int32_t muloPlaneViewModel_GetPropellerDiscDrawCount()
{
    return s_view.discs;
}
