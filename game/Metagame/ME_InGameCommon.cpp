#include "Metagame/ME_InGameCommon.h"

#include "GFX_RenderDevice.h"
#include "Graphics/Environmental/GFX_LandMarks.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Effects/GFX_SpotLightBeams.h"
#include "Graphics/Effects/GFX_SpotLightManager.h"
#include "Graphics/Effects/GFX_TrailManager.h"
#include "Graphics/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Graphics/Environmental/GFX_LensFlare.h"
#include "Graphics/GFX_MissionLights.h"
#include "Graphics/HUD/GFX_HUDManager.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "Graphics/Swarms/GFX_SwarmPlanePass.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "Graphics/Swarms/GFX_SwarmVehicleRender.h"
#include "Job/JOB_Batch.h"
#include "PM_RenderState.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "Particles/System/SL_ParticleRender.h"
#include "PM_Viewport.h"
#include "Profiling/CR_Profiler.h"
#include "Tracing/CR_Log.h"
#include "SL_DeferredLightManager.h"
#include "Utility/EN_Environment.h"

namespace
{
std::vector<std::string>* s_igcRecorder = nullptr;

// A named step: its profiling scope, and its name for the recorder.
class IgcScope
{
public:
    explicit IgcScope(const char* name)
    {
        meInGameCommon::Step(name);
        crExecutionProfiling_Begin(name);
    }
    ~IgcScope() { crExecutionProfiling_End(); }
    IgcScope(const IgcScope&) = delete;
    IgcScope& operator=(const IgcScope&) = delete;
};

pmViewport* IgcMainViewport()
{
    gfxRenderDevice* device = gfxRenderDevice_Get();
    gfxViewport* main = device != nullptr ? device->GetMainViewport() : nullptr;
    return main != nullptr ? main->GetViewport() : nullptr;
}

} // namespace

meInGameCommon::meInGameCommon()
    : m_shadowBatch(std::make_unique<JobBatch>("ShadowJobBatch", 193, 0, 128, 2))
{
    // Developer options: where the planes land on screen, and the planes' bodies left out.
    gfxSwarmPlanes_SetTrace(enEnvironment_HasOption("tracePlanes"));
    gfxSwarmPlanes_AccessOptions().drawBodies = !enEnvironment_HasOption("noPlaneBodies");
}

meInGameCommon::~meInGameCommon()
{
    if (m_shadowKicked)
        m_shadowBatch->WaitForAllJobsToFinish(false);
}

void meInGameCommon::SetStepRecorder(std::vector<std::string>* recorder)
{
    s_igcRecorder = recorder;
}

pmViewport* meInGameCommon::MainViewport() { return IgcMainViewport(); }

void meInGameCommon::Step(const char* name)
{
    if (s_igcRecorder != nullptr)
        s_igcRecorder->emplace_back(name);
}

void meInGameCommon::FinishShadowJobs()
{
    // A wait leaves the batch idle: a kicked batch is waited for once, then emptied.
    if (!m_shadowKicked)
        return;
    m_shadowBatch->WaitForAllJobsToFinish(false);
    m_shadowBatch->Reset();
    m_shadowKicked = false;
}

void meInGameCommon::PrepareShadowJobs(pmViewport*)
{
    IgcScope scope("ShadowJobBatch");
    FinishShadowJobs();
    // The environment's shadow work, the receivers, the frustum job and the casters' jobs come
    // with the scene shadow; with no job in the batch nothing is kicked.
    Step("shadows.receivers.job");
    Step("GFX_ShadowFrustumJob");
    // The city's view cull after its pre-cull, read by the scene pass once the batch is done.
    if (gfxRender_HasCityScape())
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            environment->QueueCityScapeCull(m_shadowBatch.get());
    uint32_t jobs = 0;
    for (uint32_t i = 0; i < m_shadowBatch->GetListCount(); ++i)
        jobs += m_shadowBatch->GetList(i)->GetCount();
    if (jobs > 0)
    {
        m_shadowBatch->Kick();
        m_shadowKicked = true;
    }
}

void meInGameCommon::ProcessShadowJobResults()
{
    IgcScope scope("Step2_ProcessShadowJobResults");
    FinishShadowJobs();
    m_shadowsActive = false;
}

void meInGameCommon::GenerateShadows()
{
    IgcScope scope("Step3_GenerateShadows");
    FinishShadowJobs();
    if (!m_shadowsActive)
        return;
    Step("shadows.terrain.zpass");
    Step("shadows.landmarks.zpass");
    if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance())
        for (int32_t cascade = 1; cascade <= 4; ++cascade)
            buildings->DrawShadowCascade(cascade);
    Step("shadows.cityscape.zpass");
    if (gfxRender_HasCityScape())
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        {
            IgcScope city("shadows.cityscape.zpass");
            environment->BeginCityScape();
            for (uint32_t split = 0; split < 4; ++split)
                if (environment->GetCityScapeShadowSplit(split) != nullptr)
                    environment->RenderCityScapeShadowZPass(split);
            environment->EndCityScape();
        }
}

void meInGameCommon::RenderFrame(bool paused, float timeStep)
{
    IgcScope scope("cpu-render");
    pmViewport* main = IgcMainViewport();
    // The full-screen passes' current viewport takes the scene when they and the render buffer run.
    pmViewport* offscreen = gfxFullScreenEffects_IsStarted() && gfxRenderBuffer_GetViewport() != nullptr
                                ? gfxFullScreenEffects_GetCurrentViewport()
                                : nullptr;
    gfxFullScreenEffects_ClearFrameRecord();
    // The plane culls start before anything is drawn (and before the next simulation frame).
    gfxSwarmPlanes_CullRenderInstancesOpaque(main);
    if (offscreen != nullptr)
    {
        if (main != nullptr)
        {
            pmViewport_SetCameraMatrix(offscreen, pmViewport_GetCameraMatrix(main));
            pmViewport_SetProjection(offscreen, pmViewport_GetProjectionParams(main));
            if (pmViewportStack_GetTop() == main)
                pmViewport_EndRender(main);
        }
        {
            IgcScope shadows("Plane shadows render");
            m_planeShadowsDrawn = false;
        }
        {
            IgcScope terrain("terrain offscreen");
            gfxRender_TerrainOffscreen();
        }
        DoOffscreenRender(offscreen, timeStep, true);
        {
            IgcScope passes("Fullscreen Passes");
            gfxFullScreenEffects_Render();
        }
        {
            IgcScope particles("Particles");
            // Render phase 1 of the scene: the particles over the composed image.
        }
        gfxFullScreenEffects_ComposeInto(main);
        RenderHud(paused);
    }
    else
    {
        {
            IgcScope terrain("terrain offscreen");
            gfxRender_TerrainOffscreen();
        }
        DoOffscreenRender(main, timeStep, false);
        pmWriteMask_Set(0xF, 0);
        RenderHud(paused);
    }
    {
        IgcScope fade("Fade");
        gfxFullScreenEffects_DrawFade();
    }
}

void meInGameCommon::DoOffscreenRender(pmViewport* viewport, float timeStep, bool composite)
{
    IgcScope scope("DoOffscreenRender");
    // A new particle frame: the other vertex-data buffer, no render entries yet.
    slParticleRender::FrameStart();
    {
        IgcScope trails("gfxTrailManager::BuildVertexBuffer()");
        if (gfxTrailManager* manager = gfxTrailManager::GetInstance())
            manager->BuildVertexBuffer();
    }
    Step("Ocean");
    ProcessShadowJobResults();
    GenerateShadows();
    // The next simulation frame runs while the scene is drawn.
    {
        IgcScope kick("KickSimulation");
        KickSimulation(timeStep);
    }
    {
        IgcScope ground("Plane ground shadows render");
    }
    RenderScene(viewport);
    if (!composite || viewport == nullptr)
        return;
    // The scene image into the viewport: resolved from the super-sampled buffer, or lent.
    gfxFullScreenEffects_TakeSceneImage();
    {
        IgcScope lights("Deferred lights");
        if (gfxLightManager* manager = gfxLightManager::GetInstance())
            manager->DrawLights();
    }
    {
        IgcScope sky("Sun, moon and lens flare");
        if (gfxLensFlare* flare = gfxLensFlare::GetInstance())
        {
            flare->RenderSunAndMoon();
            flare->RenderFlares();
        }
    }
    Step("Landmarks second pass");
    if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance())
        buildings->Draw(2, 0.0f);
    Step("Weapons");
    Step("Kill zones");
    {
        IgcScope trails("Trails");
        if (gfxTrailManager* manager = gfxTrailManager::GetInstance())
            manager->Render();
    }
    // The HUD's scene pass sits after the trails and ground shadows, before the particles.
    Step("HUD pass 2");
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        hud->Render(2);
    {
        IgcScope particles("Particles");
        if (gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance())
        {
            // The lit emitters' buffers are lit from the sun.
            if (slParticleBufferManager* buffers = slParticleBufferManager::GetInstance())
                if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
                {
                    const maVector4D sun = environment->GetSunDirection();
                    buffers->SetBufferLightDirection(maVector3D(-sun.x, -sun.y, -sun.z));
                }
            // The effects seen from the main view, in its sorted phases.
            if (const pmViewport* main = IgcMainViewport())
            {
                effects->RenderMainView(pmViewport_GetCameraMatrix(main), pmViewport_GetProjectionParams(main), nullptr);
                // Developer option: what the frame's particles took.
                if (enEnvironment_HasOption("traceParticles"))
                    crLog_Info("Particles drawn: %d entries, %u vertex bytes\n", int(slParticleRender::GetEntryCount()),
                               slParticleRender::GetUsedBytes());
            }
            effects->DrawWorldEffectsDebug();
        }
    }
    Step("Spot lights");
    if (const gfxSpotLightManager* lights = gfxSpotLightManager::GetInstance())
        gfxSpotLightBeams_Render(*lights, viewport);
    pmViewport_EndRender(viewport);
}

void meInGameCommon::RenderScene(pmViewport*)
{
    IgcScope scope("RenderScene");
    pmViewport* main = IgcMainViewport();
    // The view the ship and weapon draws (and the planes' attached weapons) are tested against.
    gfxSwarmShips_BeginFrame(main);
    if (gfxRenderBuffer_GetViewport() != nullptr && main != nullptr)
    {
        gfxRenderBuffer_AcquireRenderTargets();
        gfxRenderBuffer_BeginRender(pmViewport_GetCameraMatrix(main), pmViewport_GetProjectionParams(main));
        gfxRenderBuffer_BindGBuffer();
        if (gfxLightManager* lights = gfxLightManager::GetInstance())
            if (slDeferredLightManager* list = lights->GetLightManager())
            {
                list->Clear();
                list->SetViewport(main);
            }
        pmWriteMask_Set(0x7, 0);
        gfxRenderBuffer_SetFrameLightingConstants();
        gfxRender_AddFrameLights();
        pmWriteMask_Set(0xF, 0);
    }
    {
        IgcScope planes("Planes render");
        gfxSwarmPlanes_RenderInstancesOpaque(gfxRenderBuffer_GetViewport() != nullptr && main != nullptr);
    }
    Step("Scene shadow receivers");
    if (gfxRender_HasCityScape())
    {
        IgcScope impostors("Cityscape impostors");
        gfxRender_CityScapeImpostorUpdate();
    }
    {
        IgcScope terrain("terrain");
        gfxRender_Terrain();
    }
    {
        IgcScope landmarks("EDGE-Landmarks");
        if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance())
            buildings->Draw(1, 0.0f);
    }
    if (gfxRender_HasCityScape())
    {
        IgcScope city("Cityscape");
        gfxRender_CityScapeBegin();
        gfxRender_CityScapeImpostors();
        gfxRender_CityScapeModels();
        gfxRender_CityScapeEnd();
    }
    {
        IgcScope swarms("Other swarms render");
        gfxSwarmVehicles_RenderAll();
        gfxSwarmShips_RenderAll();
        gfxSwarmWeapons_RenderFrame();
    }
    {
        IgcScope sky("Sky dome");
        gfxRender_SkyDome();
    }
    {
        IgcScope glass("Plane glass render");
        gfxSwarmPlanes_RenderInstancesGlass(gfxRenderBuffer_GetViewport() != nullptr && main != nullptr);
    }
    {
        IgcScope highlights("Plane highlight render");
        gfxSwarmPlanes_RenderAceKillHighlights(gfxRenderBuffer_GetViewport() != nullptr && main != nullptr);
    }
    {
        // The last step of the scene: the sun's samples against the scene's depth.
        IgcScope sun("Sun occlusion");
        gfxRender_SunOcclusion();
    }
    if (gfxRenderBuffer_GetViewport() != nullptr && main != nullptr)
        gfxRenderBuffer_EndRender();
}

void meInGameCommon::RenderHud(bool paused)
{
    IgcScope scope("hud");
    Step(paused ? "HUD paused render" : "HUD render");
    gfxHUDManager* hud = gfxHUDManager::GetInstance();
    if (hud != nullptr)
    {
        if (paused)
            hud->ApplyPausedGroups();
        else
            hud->ApplyGameplayGroups();
    }
    Step("HUD pass 1");
    // "skipHudPass" leaves the HUD's screen pass out (the reference-image tests show the loss).
    static const bool skip = enEnvironment_HasOption("skipHudPass");
    if (hud != nullptr && !skip)
        hud->Render(1);
    Step("Debug messages");
    Step("Debug pages");
}

void meInGameCommon::FlushParticleCompositor()
{
    IgcScope scope("Particles render compositor");
}
