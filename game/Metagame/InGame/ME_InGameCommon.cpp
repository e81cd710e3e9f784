#include "Metagame/InGame/ME_InGameCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "AI/Sequences/AI_AceKillZone.h"
#include "SL_Screenshot.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Cityscape/SL_CityScape.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Cityscape/Renderer/SL_CityScapeCull.h"
#include "DeferredShading/SL_SceneShadows.h"
#include "GFX_DebugDraw.h"
#include "GFX_DebugShapes.h"
#include "GFX_RenderDevice.h"
#include "Graphics/Environmental/GFX_CityScape.h"
#include "Graphics/Environmental/GFX_Cloudscape.h"
#include "Graphics/GFX_JobKernels.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Effects/GFX_SpotLightBeams.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "Graphics/Effects/GFX_TrailManager.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Graphics/Simulation/Cameras/GFX_CameraSupport.h"
#include "Graphics/Environmental/GFX_LensFlare.h"
#include "Graphics/GFX_MissionLights.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/GFX_RenderSwitches.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "Graphics/Environmental/GFX_Water.h"
#include "Graphics/Swarms/GFX_SwarmActorCrew.h"
#include "Graphics/Swarms/GFX_SwarmPlanePass.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "Graphics/Swarms/GFX_SwarmVehicleRender.h"
#include "Job/JOB_Batch.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/ME_GraphicsSettings.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "PM_Profile.h"
#include "PM_RenderEventMarkers.h"
#include "PM_RenderState.h"
#include "PM_Target.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "Particles/System/SL_ParticleRender.h"
#include "PM_Viewport.h"
#include "Profiling/CR_Profiler.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"
#include "SL_DeferredLightManager.h"
#include "Utility/EN_Environment.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
std::vector<std::string>* s_igcRecorder = nullptr;
struct IgcDrawHook
{
    meInGameCommon::DrawHook hook = nullptr;
    void* user = nullptr;
};
IgcDrawHook s_igcEntityDraw;
IgcDrawHook s_igcGlobalDraw;

// The steps' profile (developer option "frameStepProfile"): each named step's own main-thread CPU
// time, draws and drawn elements (its inner steps' taken out), summed over the frames rendered and
// logged when the renderer goes. A step is known by its name under its parent's.
struct IgcStepTotals
{
    double cpuMs = 0.0;
    uint64_t draws = 0;
    uint64_t elements = 0;
    uint64_t entries = 0;
};
struct IgcOpenStep
{
    std::string key;
    double cpuMs = 0.0;
    uint64_t draws = 0;
    uint64_t elements = 0;
    double innerCpuMs = 0.0;
    uint64_t innerDraws = 0;
    uint64_t innerElements = 0;
};
bool s_stepProfile = false;
uint64_t s_stepFrames = 0;
std::vector<IgcOpenStep> s_openSteps;
std::map<std::string, IgcStepTotals> s_stepTotals;

void IgcStepCounts(uint64_t* draws, uint64_t* elements)
{
    const pmProfileFrame& frame = *pmProfile_GetFrame(pmProfile_GetCurrentIndex());
    *draws = frame.drawCalls;
    *elements = frame.drawnElements;
}

void IgcStepBegin(const char* name)
{
    IgcOpenStep step;
    step.key = s_openSteps.empty() ? std::string(name) : s_openSteps.back().key + " / " + name;
    step.cpuMs = crTime_GetThreadMilliseconds();
    IgcStepCounts(&step.draws, &step.elements);
    s_openSteps.push_back(std::move(step));
}

void IgcStepEnd()
{
    IgcOpenStep step = std::move(s_openSteps.back());
    s_openSteps.pop_back();
    uint64_t draws = 0, elements = 0;
    IgcStepCounts(&draws, &elements);
    // A present inside the step starts the counts again: its draws are the new frame's.
    draws = draws >= step.draws ? draws - step.draws : draws;
    elements = elements >= step.elements ? elements - step.elements : elements;
    const double cpuMs = crTime_GetThreadMilliseconds() - step.cpuMs;
    IgcStepTotals& totals = s_stepTotals[step.key];
    totals.cpuMs += cpuMs - step.innerCpuMs;
    totals.draws += draws - std::min(draws, step.innerDraws);
    totals.elements += elements - std::min(elements, step.innerElements);
    ++totals.entries;
    if (!s_openSteps.empty())
    {
        IgcOpenStep& parent = s_openSteps.back();
        parent.innerCpuMs += cpuMs;
        parent.innerDraws += draws;
        parent.innerElements += elements;
    }
}

void IgcLogStepProfile()
{
    if (!s_stepProfile || s_stepFrames == 0)
        return;
    const double frames = double(s_stepFrames);
    for (const auto& [key, totals] : s_stepTotals)
        crLog_Info("frame step %s: %.3f ms, %.1f draws, %.0f elements, %.2f entries a frame\n", key.c_str(),
                   totals.cpuMs / frames, double(totals.draws) / frames, double(totals.elements) / frames,
                   double(totals.entries) / frames);
    crLog_Info("frame steps: %llu frame(s)\n", static_cast<unsigned long long>(s_stepFrames));
    s_stepTotals.clear();
    s_stepFrames = 0;
}

// The frame's flush list (developer option "frameFlushList"): the GL calls that end the driver's
// scene, each under the step it was made in, logged for the last frame with counts a frame.
bool s_flushList = false;
std::vector<std::string> s_flushSteps;

void IgcFlushStepBegin(const char* name)
{
    s_flushSteps.push_back(s_flushSteps.empty() ? std::string(name) : s_flushSteps.back() + " / " + name);
    pmFlushTrace_SetLabel(s_flushSteps.back().c_str());
}

void IgcFlushStepEnd()
{
    s_flushSteps.pop_back();
    pmFlushTrace_SetLabel(s_flushSteps.empty() ? "" : s_flushSteps.back().c_str());
}

void IgcLogFlushList()
{
    const uint64_t frames = pmFlushTrace_GetFrames();
    if (!s_flushList || frames == 0)
        return;
    const double n = double(frames);
    std::string counts;
    for (int32_t kind = 0; kind < pmFlush_KindCount; ++kind)
    {
        char part[64];
        std::snprintf(part, sizeof(part), "%s%s %.2f", counts.empty() ? "" : ", ",
                      pmFlushTrace_KindName(pmFlushKind(kind)), double(pmFlushTrace_GetTotal(pmFlushKind(kind))) / n);
        counts += part;
    }
    crLog_Info("frame flushes: %.2f scenes a frame over %llu frame(s); a frame: %s\n",
               double(pmFlushTrace_GetScenes()) / n, static_cast<unsigned long long>(frames), counts.c_str());
    const pmFlushFrame& last = pmFlushTrace_GetLastFrame();
    crLog_Info("frame flush list (the last frame, %u scenes):\n", last.scenes);
    // Runs of the same call under the same step that end no scene are logged once with their number.
    for (size_t i = 0; i < last.events.size();)
    {
        const pmFlushEvent& event = last.events[i];
        size_t run = 1;
        if (!event.endsScene)
            while (i + run < last.events.size() && !last.events[i + run].endsScene &&
                   last.events[i + run].kind == event.kind && last.events[i + run].label == event.label)
                ++run;
        const char* label = event.label < last.labels.size() ? last.labels[event.label].c_str() : "";
        if (event.endsScene)
            crLog_Info("frame flush %s: %s %u, ends a scene of %u draws\n", label[0] != 0 ? label : "(no step)",
                       pmFlushTrace_KindName(event.kind), event.object, event.sceneDraws);
        else
            crLog_Info("frame flush %s: %s %u x%zu\n", label[0] != 0 ? label : "(no step)",
                       pmFlushTrace_KindName(event.kind), event.object, run);
        i += run;
    }
    pmFlushTrace_Enable(false);
}

// A named step: its profiling scope, its render-event marker (a GL debug group), its name for
// the recorder and its share of the steps' profile.
class IgcScope
{
public:
    explicit IgcScope(const char* name)
    {
        meInGameCommon::Step(name);
        crExecutionProfiling_Begin(name);
        if (pmRenderEventMarkers* markers = pmRenderEventMarkers::GetInstance())
            markers->Begin(name);
        if (s_stepProfile)
            IgcStepBegin(name);
        if (s_flushList)
            IgcFlushStepBegin(name);
    }
    ~IgcScope()
    {
        if (s_flushList)
            IgcFlushStepEnd();
        if (s_stepProfile)
            IgcStepEnd();
        if (pmRenderEventMarkers* markers = pmRenderEventMarkers::GetInstance())
            markers->End();
        crExecutionProfiling_End();
    }
    IgcScope(const IgcScope&) = delete;
    IgcScope& operator=(const IgcScope&) = delete;
};

// Scene preparation inside the frame's render (culling, sorting, instance and vertex buffers):
// its time is the frame profile's "prepare" span; the rest of the render is the draw.
class IgcPrepareScope
{
public:
    IgcPrepareScope() { pmProfile_PrepareBegin(); }
    ~IgcPrepareScope() { pmProfile_PrepareEnd(); }
    IgcPrepareScope(const IgcPrepareScope&) = delete;
    IgcPrepareScope& operator=(const IgcPrepareScope&) = delete;
};

// The scene shadow when one is made, switched on and holds its map.
slSceneShadow* IgcSceneShadow()
{
    slSceneShadow* shadow = slSceneShadow::GetInstance();
    return shadow != nullptr && !shadow->IsDisabled() && shadow->HasResources() ? shadow : nullptr;
}

// Before a landmark pass: the scene shadows' flag (set while their depth passes draw) given to
// the landmarks; returns the static world's reference height the pass takes.
float IgcLandmarkPassSetUp(gfxLandMarkBuildings& buildings)
{
    const slSceneShadow* shadow = slSceneShadow::GetInstance();
    buildings.SetSceneShadowFlag(shadow != nullptr && shadow->IsRenderInProgress());
    const cnCollisionManager* collision = cnCollisionManager::GetInstance();
    return collision != nullptr ? collision->GetStaticReferenceHeight() : -3.4028235e38f;
}

// The city's box (up to its highest cell top) in the view's space.
slShadowBoundsRecord IgcCityCasterRecord(const slCityScape& city, const maMatrix4x4& worldToView)
{
    slShadowBoundsRecord record{};
    const slCityScapeGrid& grid = city.GetGrid();
    uint32_t placements = 0;
    for (const slCityScapeCell& cell : grid.cells)
        placements += uint32_t(cell.placements.size());
    if (placements == 0)
        return record;
    const maVector3D lo = grid.boxMin;
    const maVector3D hi(grid.boxMax.x, std::max(grid.boxMax.y, city.GetHighestCellTop()), grid.boxMax.z);
    maAlignedBox box = maAlignedBox_Empty;
    for (int32_t corner = 0; corner < 8; ++corner)
    {
        const maVector3D point((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
        maVector3D moved;
        maMatrix4x4_TransformPoint(&moved, worldToView, point);
        maBoundingBox_AddPoint(&box, moved);
    }
    record.min[0] = box.min.x;
    record.min[1] = box.min.y;
    record.min[2] = box.min.z;
    record.max[0] = box.max.x;
    record.max[1] = box.max.y;
    record.max[2] = box.max.z;
    record.count = placements;
    return record;
}

pmViewport* IgcMainViewport()
{
    gfxRenderDevice* device = gfxRenderDevice_Get();
    gfxViewport* main = device != nullptr ? device->GetMainViewport() : nullptr;
    return main != nullptr ? main->GetViewport() : nullptr;
}

bool IgcRayHit(const maVector3D& from, const maVector3D& to, maVector3D* hit)
{
    float distance = 0.0f;
    if (!gfxCamera_RayTestScene(from, to, &distance))
        return false;
    const maVector3D d(to.x - from.x, to.y - from.y, to.z - from.z);
    const float length = maVector3D::Length(d);
    const float t = length > 0.0f ? distance / length : 0.0f;
    *hit = maVector3D(from.x + d.x * t, from.y + d.y * t, from.z + d.z * t);
    return true;
}

// What the plane shadows see of the frame besides the viewport: the light (the sun direction
// negated) and the sun test, a 400-unit ray from the camera along the view turned down by half
// the field of view, with how far along it the ground was hit.
gfxSwarmPlaneShadowView IgcPlaneShadowView(pmViewport* main)
{
    gfxSwarmPlaneShadowView view;
    if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
    {
        const maVector4D light = environment->GetLightDirection();
        view.lightDirection = maVector3D(light.x, light.y, light.z);
    }
    view.rayCast = &IgcRayHit;
    if (main == nullptr)
        return view;
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(main);
    const maProjection& projection = pmViewport_GetProjectionParams(main);
    const float half =
        projection.near > 0.0f ? 0.5f * (std::atan(projection.top / projection.near) -
                                         std::atan(projection.bottom / projection.near))
                               : 0.0f;
    const maVector3D eye(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    const float c = std::cos(half), s = std::sin(half);
    const maVector3D direction(camera.m[2][0] * c - camera.m[1][0] * s, camera.m[2][1] * c - camera.m[1][1] * s,
                               camera.m[2][2] * c - camera.m[1][2] * s);
    maVector3D hit;
    view.sunTestHit = IgcRayHit(eye, maVector3D(eye.x + direction.x * 400.0f, eye.y + direction.y * 400.0f,
                                                eye.z + direction.z * 400.0f),
                                &hit);
    if (view.sunTestHit)
        view.sunTestFraction =
            maVector3D::Length(maVector3D(hit.x - eye.x, hit.y - eye.y, hit.z - eye.z)) / 400.0f;
    return view;
}

} // namespace

// The shadow fit job's data: its parameters, the city's caster record and the copy of the scene
// shadow's state it fits, and its result block.
struct meShadowJobData
{
    gfxShadowFrustumParameters parameters;
    slShadowBoundsRecord cityRecord{};
    slShadowFrustumData shadow{};
    gfxShadowFrustumOutput output;
};

void meInGameCommon_ResetMissionTiming()
{
    gfxWater::ResetTime();
    gfxCloudscape::ResetForRestart();
}

int32_t meInGameCommon_DrawAceKillZone(const aiAceKillZone& zone, const maMatrix4x4& camera)
{
    if (!zone.HasTargetInRange())
        return 0;
    gfxDebugDraw_SetupLineShader();
    gfxDebugDraw_SetColour(1.0f, 0.15f, 0.15f, 1.0f);
    const maVector3D right(camera.m[0][0], camera.m[0][1], camera.m[0][2]);
    const maVector3D up(camera.m[1][0], camera.m[1][1], camera.m[1][2]);
    // A group of one has no extent: a ring of a unit still shows where it is.
    gfxDebugDraw_Ellipse(zone.centroid, right, up, std::max(zone.horizontalExtent, 1.0f),
                         std::max(zone.verticalExtent, 1.0f), 32);
    int32_t drawn = 1;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return drawn;
    for (const int32_t id : zone.inRange)
    {
        const aiEntity* entity = entities->GetEntity(id);
        if (entity == nullptr)
            continue;
        const maMatrix4x4 world = entity->GetWorldMatrix();
        const maVector3D at(world.m[3][0], world.m[3][1], world.m[3][2]);
        if (id == zone.currentTarget)
            gfxDebugDraw_SetColour(1.0f, 1.0f, 0.0f, 1.0f);
        else
            gfxDebugDraw_SetColour(1.0f, 1.0f, 1.0f, 1.0f);
        gfxDebugDraw_Box(maVector3D(at.x - 1.0f, at.y - 1.0f, at.z - 1.0f), maVector3D(at.x + 1.0f, at.y + 1.0f, at.z + 1.0f));
        ++drawn;
    }
    return drawn;
}

gfxFullScreenQuality meInGameCommon_FullScreenQuality(const meGraphicsSettings* settings)
{
    gfxFullScreenQuality quality;
    if (settings == nullptr)
        return quality;
    const uint8_t passes[gfxFullScreenPass_End] = {
        settings->monoChromeQuality, settings->inverseQuality,     settings->vBlurQuality,
        settings->hBlurQuality,      settings->brightPassQuality,  settings->combineQuality,
        settings->downScaleQuality,  settings->upScaleQuality,     settings->rBlurQuality,
        settings->depthOfFieldQuality};
    for (int32_t kind = 0; kind < gfxFullScreenPass_End; ++kind)
        quality.pass[kind] = passes[kind];
    quality.vignetting = settings->vignettingQuality;
    quality.glare = settings->glareQuality;
    quality.bloom = settings->bloomQuality;
    return quality;
}

uint32_t meInGameCommon_ShadowCasterMask(uint32_t globalMask, bool cityscapeEnabled, bool terrainEnabled)
{
    uint32_t mask = globalMask;
    if (!cityscapeEnabled)
        mask &= ~meShadowCaster_Cityscape;
    if (!terrainEnabled)
        mask &= ~meShadowCaster_Terrain;
    return mask;
}

float meInGameCommon_ShadowFade(float groundHeight, float cameraHeight, float fadeHeight, float minimumFade)
{
    if (groundHeight >= 1000.0f || cameraHeight <= groundHeight)
        return 1.0f;
    const float altitude = cameraHeight - groundHeight;
    if (fadeHeight <= altitude)
        return 1.0f;
    return std::max(minimumFade, altitude / fadeHeight);
}

meInGameCommon::meInGameCommon()
    : m_shadowBatch(std::make_unique<JobBatch>("ShadowJobBatch", 193, 0, 128, 2)),
      m_shadowJob(std::make_unique<meShadowJobData>())
{
    // Developer options: where the planes land on screen, the planes' bodies left out, the
    // broken-off parts' shadows left out.
    gfxSwarmPlanes_SetTrace(enEnvironment_HasOption("tracePlanes"));
    gfxSwarmPlanes_AccessOptions().drawBodies = !enEnvironment_HasOption("noPlaneBodies");
    gfxSwarmPlanes_AccessOptions().castChunkShadows = !enEnvironment_HasOption("noPlaneChunkShadows");
    s_stepProfile = enEnvironment_HasOption("frameStepProfile");
    s_flushList = enEnvironment_HasOption("frameFlushList");
    if (s_flushList)
        pmFlushTrace_Enable(true);
    gfxSwarmPlanes_AccessOptions().drawNodeBounds = enEnvironment_HasOption("drawPlaneNodeBounds");
}

meInGameCommon::~meInGameCommon()
{
    if (m_shadowKicked)
        m_shadowBatch->WaitForAllJobsToFinish(false);
    IgcLogStepProfile();
    IgcLogFlushList();
}

void meInGameCommon::SetStepRecorder(std::vector<std::string>* recorder)
{
    s_igcRecorder = recorder;
}

pmViewport* meInGameCommon::MainViewport() { return IgcMainViewport(); }

void meInGameCommon::SetEntityDrawHook(DrawHook hook, void* user)
{
    s_igcEntityDraw = IgcDrawHook{hook, user};
}

void meInGameCommon::SetGlobalDrawHook(DrawHook hook, void* user)
{
    s_igcGlobalDraw = IgcDrawHook{hook, user};
}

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
    // A signal not waited for does not carry into the next frame.
    (void)m_shadowEvent.IsSet();
    m_shadowBatch->Reset();
    m_shadowKicked = false;
}

bool meInGameCommon::QueueShadowFit(pmViewport* viewport)
{
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    if (environment != nullptr)
        environment->SetCityScapeShadowSplits(nullptr);
    slSceneShadow* shadow = IgcSceneShadow();
    // Nothing to fit while the player's settings switch every shadow off.
    const meGraphicsSettings* graphics = meGraphicsSettings::Get();
    if (shadow == nullptr || viewport == nullptr || (graphics != nullptr && graphics->ShadowsDisabled()))
        return false;
    shadow->SetView(viewport);
    const maVector4D sun = environment != nullptr ? environment->GetSunDirection() : maVector4D(0.0f, 1.0f, 0.0f, 0.0f);
    shadow->SetLightDirection(maVector3D(-sun.x, -sun.y, -sun.z));

    // The casters of the kinds the level and the frame let cast: the landmarks and the terrain
    // tiles of the last frame's view, and the city.
    meShadowJobData& job = *m_shadowJob;
    const uint32_t kinds = slSceneShadow_GetCasterBits() & m_casterMask;
    const maMatrix4x4& worldToView = pmViewport_GetViewMatrix(viewport);
    gfxShadowFrustumParameters& fit = job.parameters;
    fit = gfxShadowFrustumParameters{};
    fit.flags.enabled = kinds;
    if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance();
        buildings != nullptr && (kinds & gfxShadowKind_Landmarks) != 0)
    {
        maAlignedBox box;
        fit.flags.landmarkCount = buildings->GetShadowCasterBounds(&box, worldToView);
        const float bounds[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
        std::copy(bounds, bounds + 6, fit.flags.landmarkBox);
    }
    const uint32_t* terrainCount = environment != nullptr ? environment->GetTerrainCullCount(0) : nullptr;
    if (terrainCount != nullptr && (kinds & gfxShadowKind_Terrain) != 0)
    {
        // Only the depth pair of the view's tile range is known; x and y are left at 0.
        const float* range = environment->GetTerrainCullBounds(0);
        fit.flags.terrainPresent = 1;
        fit.terrainCasterCount = int32_t(*terrainCount);
        if (*terrainCount > 0)
        {
            fit.terrainBox[2] = range[2];
            fit.terrainBox[5] = range[5];
        }
    }
    const bool city = gfxRender_HasCityScape() && environment != nullptr && environment->GetCityScape() != nullptr &&
                      (kinds & gfxShadowKind_Cityscape) != 0;
    if (city)
    {
        job.cityRecord = IgcCityCasterRecord(*environment->GetCityScape()->GetEngineCityScape(), worldToView);
        fit.flags.cityscapePresent = 1;
        fit.cityscapeRecords = &job.cityRecord;
        fit.cityscapeRecordCount = 1;
        fit.cityscapeSplitRecords = environment->GetCityScapeShadowRecords();
        pmViewport* splits[slSceneShadow_MaxSplits] = {};
        for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
            splits[i] = shadow->GetSplitViewport(i);
        environment->SetCityScapeShadowSplits(splits);
    }
    // The job fits a copy of the scene shadow's state; the result block goes back to it whole.
    job.shadow = shadow->Frustum();
    fit.shadow = &job.shadow;
    fit.output = &job.output;
    Job* added = m_shadowBatch->AddJob(&gfxShadowFrustumJobType);
    if (added == nullptr)
        return false;
    gfxShadowFrustum_SetupJob(added, &fit);
    return true;
}

void meInGameCommon::QueueShadowCasterCulls()
{
    const gfxShadowFrustumOutput& out = m_shadowJob->output;
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    if (environment == nullptr)
        return;
    JobList* list = m_shadowBatch->AddJobList(772);
    if (list == nullptr)
        return;
    const uint32_t kinds = slSceneShadow_GetCasterBits() & m_casterMask;
    if ((kinds & gfxShadowKind_Terrain) != 0)
        for (uint32_t i = 0; i < uint32_t(slSceneShadow_MaxSplits); ++i)
            environment->QueueTerrainShadowCull(list, out.planes[i].planes, &out.worldToLight[i], &out.fitted, i + 1);
    if (m_shadowJob->parameters.cityscapeSplitRecords != nullptr)
        environment->QueueCityScapeShadowCull(m_shadowBatch.get(), false);
}

bool meInGameCommon::TakeShadowFit()
{
    slSceneShadow* shadow = IgcSceneShadow();
    const gfxShadowFrustumOutput& out = m_shadowJob->output;
    if (shadow == nullptr || out.casterCount == 0)
        return false;
    shadow->Frustum() = out.state;
    uint32_t refitted = 0;
    for (const gfxShadowCascade& cascade : out.cascades)
        refitted += cascade.refitted != 0 ? 1u : 0u;
    shadow->CountSplitUpdates(refitted);
    // The splits' light cameras, for their passes.
    for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
    {
        pmViewport* split = shadow->GetSplitViewport(i);
        pmViewport_SetCameraMatrix(split, shadow->Frustum().splits[i].camera);
        pmViewport_SetProjectionMatrix(split, shadow->Frustum().splits[i].m_Proj);
    }
    return true;
}

void meInGameCommon::PrepareShadowJobs(pmViewport* mainViewport)
{
    IgcScope scope("ShadowJobBatch");
    FinishShadowJobs();
    const meGameState* state = meGameState::GetInstance();
    m_casterMask = meInGameCommon_ShadowCasterMask(
        meShadowCaster_Cityscape | meShadowCaster_Terrain | meShadowCaster_Landmarks, gfxRender_HasCityScape(),
        state == nullptr || state->EnableTerrain);
    // The environment's shadow work, the receivers, the frustum job and the casters' jobs come
    // with the scene shadow; with no job in the batch nothing is kicked.
    Step("shadows.receivers.job");
    Step("GFX_ShadowFrustumJob");
    m_splitsFitted = QueueShadowFit(mainViewport != nullptr ? mainViewport : IgcMainViewport());
    // The city's view cull after its pre-cull, beside the fit; read by the scene pass once the
    // batch is done.
    gfxPlanetEnvironment* environment = gfxRender_HasCityScape() ? gfxPlanetEnvironment::GetInstance() : nullptr;
    if (environment != nullptr)
        environment->QueueCityScapeViewCull(m_shadowBatch.get());
    uint32_t jobs = 0;
    for (uint32_t i = 0; i < m_shadowBatch->GetListCount(); ++i)
        jobs += m_shadowBatch->GetList(i)->GetCount();
    if (jobs > 0)
    {
        m_shadowBatch->AddSignalEvent(&m_shadowEvent);
        if (m_splitsFitted)
            QueueShadowCasterCulls();
        m_shadowBatch->Kick();
        m_shadowKicked = true;
    }
}

void meInGameCommon::ProcessShadowJobResults()
{
    IgcScope scope("Step2_ProcessShadowJobResults");
    IgcPrepareScope prepare;
    if (m_shadowKicked)
        m_shadowEvent.Wait();
    FinishShadowJobs();
    m_shadowsActive = m_splitsFitted && TakeShadowFit();
    m_splitsFitted = false;
    if (!m_shadowsActive)
        return;
    // The landmarks' cascade tests: the view's planes, then each split's, within the city's
    // shadow distance of the camera.
    if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance())
    {
        const slShadowFrustumData& frustum = slSceneShadow::GetInstance()->Frustum();
        maPlane views[5][6] = {};
        if (pmViewport* main = IgcMainViewport())
            std::copy_n(pmViewport_GetVisibilityVolume(main)->frustum.planes, 6, views[0]);
        for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
            std::copy_n(frustum.splits[i].cullFrustum, 6, views[i + 1]);
        buildings->SetShadowViews(views, slCityScape_GetCullSettings().shadowDistance, frustum.cameraPosition);
    }
}

void meInGameCommon::GenerateShadows()
{
    IgcScope scope("Step3_GenerateShadows");
    FinishShadowJobs();
    slSceneShadow* shadow = m_shadowsActive ? IgcSceneShadow() : nullptr;
    if (shadow == nullptr)
        return;
    const uint32_t kinds = slSceneShadow_GetCasterBits();
    // Near the ground the shadows fade with the camera's height above it.
    const twPhysicsSceneManager* physics = twPhysicsSceneManager::GetInstance();
    if (physics != nullptr && physics->GetTerrainCollision() != nullptr && *shadow->GetAutoFadeAddress() != 0)
    {
        const maVector3D camera = shadow->Frustum().cameraPosition;
        const float ground = physics->GetTerrainHeight(camera, nullptr);
        const float fadeHeight =
            (kinds & m_casterMask & slSceneShadowCaster_Terrain) != 0 ? meShadowFade_TerrainHeight : meShadowFade_Height;
        shadow->SetFade(meInGameCommon_ShadowFade(ground, camera.y, fadeHeight, meShadowFade_Minimum),
                        shadow->Frustum().depthRangeMax * meShadowFade_DistanceFactor, ground);
    }
    // The player's settings switch each caster kind's shadows, or all of them.
    const meGraphicsSettings* graphics = meGraphicsSettings::Get();
    if (graphics != nullptr && graphics->ShadowsDisabled())
    {
        m_shadowsActive = false;
        return;
    }
    const bool terrainOn = graphics == nullptr || graphics->terrainShadowsQuality != 0;
    const bool landmarksOn = graphics == nullptr || graphics->landmarksShadowsQuality != 0;
    const bool cityOn = graphics == nullptr || graphics->cityScapeShadowsQuality != 0;
    const bool planesOn = graphics == nullptr || graphics->planesShadowsQuality != 0;
    cnPlaneChunkManager* chunks =
        planesOn && gfxSwarmPlanes_AccessOptions().castChunkShadows ? cnPlaneChunkManager::GetInstance() : nullptr;
    if (chunks != nullptr && chunks->GetActivePlaneChunkCount() + chunks->GetActiveBasicChunkCount() == 0)
        chunks = nullptr;
    gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance();
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    shadow->BeginShadowRender();
    m_chunkShadowNodes = 0;
    m_vehicleShadowDraws = 0;
    for (int32_t split = 0; split < slSceneShadow_MaxSplits; ++split)
    {
        shadow->BeginSplitRender(split);
        {
            IgcScope terrain("shadows.terrain.zpass");
            // Only the splits culled this frame: the frame's mask too.
            const uint32_t* count =
                environment != nullptr && terrainOn && (kinds & m_casterMask & slSceneShadowCaster_Terrain) != 0
                    ? environment->GetTerrainCullCount(uint32_t(split) + 1)
                    : nullptr;
            if (count != nullptr && *count > 0)
                environment->RenderTerrainShadowZPass(environment->GetTerrainCullList(uint32_t(split) + 1), *count);
        }
        {
            IgcScope landmarks("shadows.landmarks.zpass");
            if (buildings != nullptr && landmarksOn && (kinds & slSceneShadowCaster_Landmarks) != 0)
            {
                IgcLandmarkPassSetUp(*buildings);
                buildings->DrawShadowCascade(split + 1);
            }
        }
        {
            // The parts broken off the planes cast with the planes' shadows: their nodes' depth.
            IgcScope parts("shadows.planechunks.zpass");
            if (chunks != nullptr)
            {
                // The passes before set states of their own.
                shadow->SetCasterStates();
                m_chunkShadowNodes += chunks->DrawShadows(gfxSwarmPlane_ChunkDrawers());
                // A part a texel or two wide casts through its edges too, whatever its turn.
                shadow->SetCasterOutlineStates();
                chunks->DrawShadows(gfxSwarmPlane_ChunkDrawers());
                shadow->SetCasterStates();
            }
        }
        {
            // The ground vehicles and trains in view cast their depth as the planes' parts do.
            IgcScope vehicles("shadows.vehicles.zpass");
            const gfxRenderSwitches& switches = gfxRender_GetSwitches();
            m_vehicleShadowDraws += gfxSwarmVehicles_RenderShadowSplit(switches.vehicles, switches.flakGuns);
        }
        // The split's casters gathered and drawn, the bins emptied before the next split.
        IgcScope city("shadows.cityscape.zpass");
        if (environment != nullptr && cityOn && gfxRender_HasCityScape() && (kinds & slSceneShadowCaster_CityScape) != 0 &&
            environment->GetCityScapeShadowSplit(uint32_t(split)) != nullptr)
        {
            environment->BeginCityScape();
            environment->RenderCityScapeShadowZPass(uint32_t(split));
            environment->EndCityScape();
        }
    }
    shadow->EndShadowRender();
    // Developer option: the broken-off parts' nodes the cascades took.
    static const bool traceChunks = enEnvironment_HasOption("traceChunkShadows");
    if (traceChunks && m_chunkShadowNodes > 0)
        crLog_Info("Plane chunk shadows: %d node(s)\n", int(m_chunkShadowNodes));
    shadow->SetAllShaderConstants();
    shadow->AdvanceFrame();
    // The mirrored views drawn before the scene take the full sun: the map is of the main view.
    shadow->SetUpReceivers(false);
}

void meInGameCommon::RenderFrame(bool paused, float timeStep)
{
    IgcScope scope("cpu-render");
    if (s_stepProfile)
        ++s_stepFrames;
    pmViewport* main = IgcMainViewport();
    // The full-screen passes' current viewport takes the scene when they and the render buffer run
    // (developer option "directFrame": the scene straight into the main viewport, no passes).
    static const bool direct = enEnvironment_HasOption("directFrame");
    pmViewport* offscreen = !direct && gfxFullScreenEffects_IsStarted() && gfxRenderBuffer_GetViewport() != nullptr
                                ? gfxFullScreenEffects_GetCurrentViewport()
                                : nullptr;
    gfxFullScreenEffects_ClearFrameRecord();
    // The passes before this frame's casters read no scene shadow (last frame's map). A tile of
    // the tiled screenshot draws no map of its own: it keeps the frame's.
    if (IgcSceneShadow() != nullptr && slScreenshot_IsCapturing() == 0)
        slSceneShadow_UnbindMap();
    // The plane culls start before anything is drawn (and before the next simulation frame).
    gfxCloudscape* clouds = gfxCloudscape::GetInstance();
    {
        IgcPrepareScope prepare;
        gfxSwarmPlanes_CullRenderInstancesOpaque(main);
        // So do the terrain step's view jobs: it waits for them.
        gfxRender_KickTerrainCull(main);
        if (clouds != nullptr)
        {
            IgcScope scope("Clouds prepare");
            clouds->PrepareFrame(main);
        }
    }
    if (offscreen != nullptr)
    {
        if (main != nullptr)
        {
            pmViewport_SetCameraMatrix(offscreen, pmViewport_GetCameraMatrix(main));
            pmViewport_SetProjection(offscreen, pmViewport_GetProjectionParams(main));
            if (pmViewportStack_GetTop() == main)
                pmViewport_EndRender(main);
        }
        RenderSeaNormalMap();
        {
            IgcScope shadows("Plane shadows render");
            // The planes' shadows fall on the terrain: none without it.
            const meGameState* state = meGameState::GetInstance();
            m_planeShadowsDrawn = (state == nullptr || state->EnableTerrain) && gfxRender_GetSwitches().planeShadows &&
                                  gfxSwarmPlanes_UpdateShadows(main, IgcPlaneShadowView(main)) > 0;
        }
        if (clouds != nullptr)
        {
            IgcScope impostors("Cloud impostors");
            clouds->UpdateImpostors();
        }
        {
            IgcScope terrain("terrain offscreen");
            gfxRender_TerrainOffscreen();
        }
        DoOffscreenRender(offscreen, timeStep, true);
        {
            IgcScope passes("Final Fullscreen Pass");
            gfxFullScreenEffects_Render();
        }
        {
            IgcScope particles("Particles");
            // Render phase 1 of the scene: the particles over the composed image.
            DrawParticlesPhase1();
        }
        gfxFullScreenEffects_ComposeInto(main);
        RenderHud(paused);
    }
    else
    {
        if (main != nullptr && pmViewportStack_GetTop() == main)
            pmViewport_EndRender(main);
        RenderSeaNormalMap();
        if (clouds != nullptr)
        {
            IgcScope impostors("Cloud impostors");
            clouds->UpdateImpostors();
        }
        {
            IgcScope terrain("terrain offscreen");
            gfxRender_TerrainOffscreen();
        }
        // The scene pass begins the main viewport once its off-screen work is done.
        DoOffscreenRender(main, timeStep, false);
        // The render buffer's targets go back here (the composed frame's final pass gives them back).
        gfxRenderBuffer_ReleaseColorTarget();
        gfxRenderBuffer_ReleaseDepthTargets();
        pmWriteMask_Set(0xF, 0);
        RenderHud(paused);
    }
    {
        IgcScope fade("Fade");
        gfxFullScreenEffects_DrawFade();
    }
    // Nothing of the view's jobs runs past the frame (the next world step reads the view's cull).
    gfxRender_FinishTerrainCull();
}

// The sea's normal map is the frame's first scene: the sea samples it in the main scene, and a
// texture still drawn in a scene the rasteriser has not finished makes llvmpipe end the scene that
// samples it (the main scene, split twice: at the sea and again at the planes' glass). Drawn
// first, its scene is done long before the main scene reaches the sea.
void meInGameCommon::RenderSeaNormalMap()
{
    if (!gfxWater::IsStarted())
        return;
    IgcScope ocean("Sea normal map");
    if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        environment->RenderOceanOffscreen(IgcMainViewport());
}

void meInGameCommon::DoOffscreenRender(pmViewport* viewport, float timeStep, bool composite)
{
    IgcScope scope("DoOffscreenRender");
    const bool capture = slScreenshot_IsCapturing() != 0;
    m_particlesPreDrawn = false;
    {
        IgcPrepareScope prepare;
        // A new particle frame: the other vertex-data buffer, no render entries yet.
        slParticleRender::FrameStart();
        {
            IgcScope trails("gfxTrailManager::BuildVertexBuffer()");
            if (gfxTrailManager* manager = gfxTrailManager::GetInstance())
                manager->BuildVertexBuffer();
        }
        Step("Ocean");
        // The view the ship and weapon draws (and the planes' attached weapons) are tested against,
        // the water's mirrored ships first.
        gfxSwarmShips_BeginFrame(IgcMainViewport());
        // A tile of the tiled screenshot draws the frame again: its shadow map and its
        // simulation step are the frame's own, made and kicked once.
        if (!capture)
            ProcessShadowJobResults();
    }
    if (!capture)
        GenerateShadows();
    // The water's visibility test and mirrored view, before the main pass.
    if (gfxWater::IsStarted())
    {
        IgcScope water("Water offscreen");
        gfxWater::SetMainViewport(IgcMainViewport());
        gfxWater::SetFrameTimeStep(timeStep);
        gfxRender_WaterReflection();
    }
    // The next simulation frame runs while the scene is drawn.
    if (!capture)
    {
        IgcScope kick("KickSimulation");
        KickSimulation(timeStep);
    }
    // No ground shadows until this frame's are drawn.
    gfxRender_TerrainShadowTexture(nullptr, maMatrix4x4_Identity);
    gfxSwarmPlaneShadowManager* planeShadows = gfxSwarmPlaneShadowManager::GetInstance();
    bool groundShadows = false;
    {
        IgcScope ground("Plane ground shadows render");
        if (m_planeShadowsDrawn && planeShadows != nullptr && planeShadows->IsGroundPassWanted() &&
            planeShadows->AcquireRenderTargets())
        {
            groundShadows = planeShadows->RenderGroundShadows() > 0;
            if (groundShadows)
                gfxRender_TerrainShadowTexture(planeShadows->GetGroundShadowTexture(),
                                               planeShadows->GetWorldToGroundMap());
        }
    }
    RenderScene(viewport);
    // Developer option: the planes' shadow buffers and ground map over the frame (the map is kept
    // until they are drawn).
    static const bool shadowOverlay = enEnvironment_HasOption("drawPlaneShadows");
    const bool keepGroundMap = shadowOverlay && viewport != nullptr;
    if (planeShadows != nullptr && !keepGroundMap)
        planeShadows->ReleaseRenderTargets();
    if (groundShadows)
        gfxRender_TerrainShadowTexture(nullptr, maMatrix4x4_Identity);
    if (viewport == nullptr)
    {
        if (gfxWater::IsStarted())
            gfxRender_WaterEnd();
        return;
    }
    // Drawn straight into the viewport the scene is still in the render buffer: its colour comes
    // over first (a scene drawn without the buffer is in the viewport already and has no view
    // depth to light).
    pmViewport* sceneBuffer = gfxRenderBuffer_GetViewport() != nullptr && IgcMainViewport() != nullptr
                                  ? gfxRenderBuffer_GetViewport()
                                  : nullptr;
    if (composite)
    {
        // The scene image into the viewport: resolved from the super-sampled buffer, or lent.
        gfxFullScreenEffects_TakeSceneImage();
    }
    else
    {
        // The viewport begun (cleared) after the off-screen passes, as the composed image's is.
        if (pmViewportStack_GetTop() != viewport)
            pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        if (sceneBuffer != nullptr)
        {
            // Its colour and its depth (what follows is tested against the scene; a buffer of
            // another size keeps the viewport's own cleared depth).
            IgcScope copy("Scene image");
            gfxFullScreenEffects_CopySceneImage(sceneBuffer);
            pmTarget_CopyDepthStencilToCurrent(pmViewport_GetTarget(sceneBuffer));
        }
    }
    if (composite || sceneBuffer != nullptr)
        DrawSceneLightsAndWater(viewport, composite ? nullptr : sceneBuffer);
    else if (gfxWater::IsStarted())
        gfxRender_WaterEnd();
    {
        IgcScope sky("Sun, moon and lens flare");
        if (gfxLensFlare* flare = gfxLensFlare::GetInstance())
        {
            flare->RenderSunAndMoon();
            flare->RenderFlares();
        }
    }
    {
        // The clouds over the lit scene and the sky, back to front.
        IgcScope clouds("Clouds");
        if (gfxCloudscape* cloudscape = gfxCloudscape::GetInstance())
            cloudscape->Render();
    }
    Step("Landmarks second pass");
    if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance())
        buildings->Draw(2, IgcLandmarkPassSetUp(*buildings));
    Step("Weapons");
    if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
        weapons->DebugDraw();
    PreDrawParticles();
    Step("Kill zones");
    {
        // The ace-kill zone (a developer display), then the enemy-kill-zone manager's frame: the
        // player's place on screen.
        static const bool drawZone = enEnvironment_HasOption("drawAceKillZone");
        if (const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance(); aceKill != nullptr && drawZone)
            if (const pmViewport* main = IgcMainViewport())
                meInGameCommon_DrawAceKillZone(aceKill->zone, pmViewport_GetCameraMatrix(main));
        if (aiEKZManager* enemy = aiEKZManager::GetInstance())
            enemy->UpdatePlayerScreenPosition();
    }
    if (keepGroundMap && planeShadows != nullptr)
    {
        IgcScope overlay("Plane shadows overlay");
        planeShadows->DrawDebug();
        planeShadows->ReleaseRenderTargets();
    }
    {
        IgcScope hooks("Draw hooks");
        if (s_igcEntityDraw.hook != nullptr)
        {
            Step("Entity draw hook");
            s_igcEntityDraw.hook(s_igcEntityDraw.user);
        }
        if (s_igcGlobalDraw.hook != nullptr)
        {
            Step("Global draw hook");
            s_igcGlobalDraw.hook(s_igcGlobalDraw.user);
        }
    }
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
        IgcScope crews("Plane crews highlighted");
        const gfxSwarmSamplerScope samplers;
        gfxSwarm_SetSamplerStates();
        gfxSwarmActorCrew::DrawHighlighted();
    }
    gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance();
    {
        IgcScope particles("Particles");
        Step("Particles phase 0");
        if (effects != nullptr)
        {
            // Phase 0 into the colour alone; then the sorted phases after the second.
            pmWriteMask_Set(0x7, 0);
            effects->DrawMainViewPhases(0, 0);
            pmWriteMask_Set(0xF, 0);
            effects->DrawMainViewPhases(2, gfxParticleEffectManager::kSortedPhases - 1);
            // Developer option: what the frame's particles took.
            static const bool trace = enEnvironment_HasOption("traceParticles");
            if (trace)
                crLog_Info("Particles drawn: %d entries, %u vertex bytes\n", int(slParticleRender::GetEntryCount()),
                           slParticleRender::GetUsedBytes());
            effects->DrawWorldEffectsDebug();
        }
    }
    {
        IgcScope crews("Plane crews alpha");
        const gfxSwarmSamplerScope samplers;
        gfxSwarm_SetSamplerStates();
        gfxSwarmActorCrew::DrawAlpha();
    }
    Step("Spot lights");
    if (const gfxSpotLightManager* lights = gfxSpotLightManager::GetInstance())
        gfxSpotLightBeams_Render(*lights, viewport);
    // Phase 1 here when the scene is drawn straight into the viewport; over the composed image
    // after the final full-screen pass otherwise.
    if (!composite)
    {
        IgcScope particles("Particles");
        DrawParticlesPhase1();
    }
    // The composed scene's viewport ends here; the main viewport goes on to the HUD.
    if (composite)
        pmViewport_EndRender(viewport);
}

void meInGameCommon::DrawSceneLightsAndWater(pmViewport* viewport, pmViewport* sceneBuffer)
{
    // "skipLightPass" leaves the deferred lights and fog volumes out, "skipWaterPass" the rivers
    // and lakes (the reference-image tests show the loss).
    static const bool skipLights = enEnvironment_HasOption("skipLightPass");
    static const bool skipWater = enEnvironment_HasOption("skipWaterPass");
    gfxLightManager* manager = skipLights ? nullptr : gfxLightManager::GetInstance();
    {
        IgcScope lights("Deferred lights");
        m_lightsDrawn = 0;
        if (manager != nullptr)
            m_lightsDrawn = manager->DrawLights() + manager->DrawFireLights();
    }
    {
        IgcScope fog("Fog volumes");
        m_fogVolumesDrawn = manager != nullptr ? manager->DrawFogVolumes() : 0;
    }
    static const bool trace = enEnvironment_HasOption("traceLightPass");
    if (trace)
        crLog_Info("Deferred lights: %d light(s), %d fog volume(s)\n", int(m_lightsDrawn), int(m_fogVolumesDrawn));
    if (!gfxWater::IsStarted())
        return;
    if (!skipWater)
    {
        // Rivers, then lakes, over the lit scene: its colour so far copied (the buffer's scene
        // when the viewport's own colour cannot be read), its view depth read.
        IgcScope water("Water");
        // The lit emitters' buffers are targets of their own: drawn where the scene's copy below
        // ends the viewport's scene anyway, they split none of the viewport's later draws.
        PreDrawParticles();
        pmTexture* depth = gfxRenderBuffer_GetViewDepthTexture();
        pmTexture* colour = gfxWater::CopySceneColour(viewport);
        if (colour == nullptr && sceneBuffer != nullptr)
            colour = gfxWater::CopySceneColour(sceneBuffer);
        gfxRender_Water(colour, depth);
        if (depth != nullptr)
            pmTexture_Destroy(depth);
    }
    gfxRender_WaterEnd();
}

void meInGameCommon::PreDrawParticles()
{
    if (m_particlesPreDrawn)
        return;
    Step("Particles pre-draw");
    m_particlesPreDrawn = true;
    if (gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance())
    {
        // The lit emitters' buffers are lit from the sun.
        if (slParticleBufferManager* buffers = slParticleBufferManager::GetInstance())
            if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            {
                const maVector4D sun = environment->GetSunDirection();
                buffers->SetBufferLightDirection(maVector3D(-sun.x, -sun.y, -sun.z));
            }
        // The effects seen from the main view, submitted into its phases.
        if (const pmViewport* main = IgcMainViewport())
            effects->PreDrawMainView(pmViewport_GetCameraMatrix(main), pmViewport_GetProjectionParams(main), nullptr);
    }
}

void meInGameCommon::DrawParticlesPhase1()
{
    Step("Particles phase 1");
    if (gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance())
    {
        effects->DrawMainViewPhases(1, 1);
        effects->EndMainView();
    }
}

void meInGameCommon::RenderScene(pmViewport*)
{
    IgcScope scope("RenderScene");
    pmViewport* main = IgcMainViewport();
    const gfxRenderSwitches& switches = gfxRender_GetSwitches();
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
    // The planes receive the scene shadows too: their inputs are set before them.
    if (slSceneShadow* shadow = IgcSceneShadow())
        shadow->SetUpReceivers(m_shadowsActive);
    {
        // The crews sample as the planes do; the passes after them as they did before.
        const gfxSwarmSamplerScope samplers;
        IgcScope planes("Planes render");
        if (switches.planes)
            gfxSwarmPlanes_RenderInstancesOpaque(switches.planeBodies && gfxRenderBuffer_GetViewport() != nullptr &&
                                                 main != nullptr);
        IgcScope crews("Plane crews render");
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
        if (environment != nullptr)
            environment->SetCrewLighting();
        // Whatever the planes' last draw left on the units.
        gfxSwarm_SetSamplerStates();
        gfxSwarmActorCrew::RenderFrame();
    }
    {
        // The parts broken off the planes, under the planes' states.
        IgcScope parts("Plane chunks render");
        const gfxSwarmSamplerScope samplers;
        cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance();
        if (chunks != nullptr && chunks->GetActivePlaneChunkCount() + chunks->GetActiveBasicChunkCount() > 0)
        {
            gfxSwarm_SetOpaqueRenderStates();
            chunks->Draw(gfxSwarmPlane_ChunkDrawers());
        }
    }
    // The planes, their crews and parts each took their own lighting set.
    if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        environment->SetDefaultLighting();
    {
        // The receivers below read this frame's map, or take the full sun without one.
        IgcScope receivers("Scene shadow receivers");
        if (slSceneShadow* shadow = IgcSceneShadow())
            shadow->SetUpReceivers(m_shadowsActive);
    }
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
        if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance(); buildings != nullptr && switches.landmarks)
            buildings->Draw(1, IgcLandmarkPassSetUp(*buildings));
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
        // The ground vehicles' blobs on the ground just drawn, under the vehicles drawn next; off
        // with every shadow of the player's settings.
        IgcScope blobs("Vehicle ground shadows");
        const meGraphicsSettings* graphics = meGraphicsSettings::Get();
        if (graphics == nullptr || !graphics->ShadowsDisabled())
            m_vehicleGroundShadows = gfxSwarmVehicles_RenderGroundShadows(switches.vehicles, switches.flakGuns);
        else
            m_vehicleGroundShadows = 0;
        // Developer option: the blobs the frame laid.
        static const bool traceBlobs = enEnvironment_HasOption("traceVehicleShadows");
        if (traceBlobs && m_vehicleGroundShadows > 0)
            crLog_Info("Vehicle ground shadows: %d blob(s)\n", int(m_vehicleGroundShadows));
    }
    {
        IgcScope swarms("Other swarms render");
        gfxRender_OtherSwarms(false);
        if (switches.weapons)
            gfxSwarmWeapons_RenderFrame();
    }
    if (gfxWater::IsStarted())
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        {
            IgcScope ocean("Ocean render");
            environment->RenderWater(main);
        }
    {
        IgcScope sky("Sky dome");
        gfxRender_SkyDome();
    }
    {
        IgcScope glass("Plane glass render");
        const gfxSwarmSamplerScope samplers;
        if (switches.planes)
            gfxSwarmPlanes_RenderInstancesGlass(switches.planeBodies && gfxRenderBuffer_GetViewport() != nullptr &&
                                                main != nullptr);
        cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance();
        if (chunks != nullptr && chunks->GetActivePlaneChunkCount() + chunks->GetActiveBasicChunkCount() > 0)
            chunks->DrawGlass(gfxSwarmPlane_ChunkDrawers());
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            environment->SetDefaultLighting();
    }
    {
        IgcScope highlights("Plane highlight render");
        const gfxSwarmSamplerScope samplers;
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
    // The shadow maps, while the cityscape page's "Toggle CSM Maps" shows them.
    if (slSceneShadow* shadow = IgcSceneShadow(); shadow != nullptr && (shadow->GetDebugDisplayFlags() & 1u) != 0)
        shadow->DrawDebugOverlay();
    Step("Debug messages");
    if (dsDebugMessage* messages = dsDebugMessage::GetInstance())
        messages->Render();
    Step("Debug pages");
    if (twDebugPageManager* pages = twDebugPageManager::GetInstance())
        pages->Render();
}

void meInGameCommon::FlushParticleCompositor()
{
    IgcScope scope("Particles render compositor");
}
