/*
 * Runs the planes' part of a frame over one culler per slot of the plane registry. CreateCullers
 * builds the list when a level's planes are known; each frame the cull copies the instances and
 * starts the batches, the opaque pass waits for them and draws, and the glass and highlight passes
 * reuse the same results. The view's camera position and field of view are kept from the cull for
 * the later passes. The shadow update does not use the cull and reads the live instances instead.
 * Work that may allocate is bracketed by a push and a pop of the planes' memory pool, which must
 * stay paired.
 */
#include "Graphics/Swarms/GFX_SwarmActorCrew.h"
#include "Graphics/Swarms/GFX_SwarmPlanePass.h"
#include "Graphics/Swarms/GFX_SwarmPlanePreview.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Scene/Swarms/GFX_PlaneStreamingManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Swarms/GFX_SwarmPlaneCull.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Graphics/Swarms/GFX_SwarmPropellerDraw.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"
#include "Job/JOB_Tasks.h"
#include "PM_Profile.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
struct PlaneCull
{
    // Null, like the culler, for a slot whose actor is not a plane pool with a render actor and
    // levels; such slots are passed over.
    gfxSwarmPlanePool* pool = nullptr;
    std::unique_ptr<gfxSwarmPlaneCuller> culler;
    std::vector<gfxSwarmPlaneInstance*> instances;  // the pool's instances by slot
    // Set by the cull and cleared by the opaque draw, so one cull feeds one opaque draw.
    bool started = false;
};

// Indexed by registry slot, which also finds the plane's type; unused slots keep their place for
// that reason.
std::vector<PlaneCull> s_culls;
bool s_propellersStarted = false;
float s_fieldOfView = 0.0f;  // radians, of the last cull's view
maVector3D s_camera{0.0f, 0.0f, 0.0f};  // of the last cull's view: the crews' distances
gfxSwarmPlaneRenderStats s_stats;
gfxSwarmPlaneRenderOptions s_options;
bool s_trace = false;
uint32_t s_frame = 0;
maMatrix4x4 s_worldToClip = maMatrix4x4_Identity;  // of the last cull's view

// Logs where each chosen instance of an actor lies on the screen.
void TraceInstances(int32_t slot, const PlaneCull& cull)
{
    const float* sphere = cull.pool->GetRenderActor()->GetLODs()[0].boundingSphere;
    for (uint32_t i = 0; i < cull.instances.size(); ++i)
    {
        const gfxSwarmPlaneInstance* instance = cull.instances[i];
        if (instance == nullptr || !instance->visible)
            continue;
        const float scale = cull.culler->GetInputScale(i);
        // Takes the culler's copy of the placement rather than the live one, so the log shows
        // where the cull saw the plane.
        const maMatrix4x4 m = gfxSwarmPlane_ScaledTransform(cull.culler->GetInputTransform(i), scale);
        // The bounding sphere's centre in world space: a row vector times the matrix, with the
        // translation in row 3.
        const float c[4] = {sphere[0] * m.m[0][0] + sphere[1] * m.m[1][0] + sphere[2] * m.m[2][0] + m.m[3][0],
                            sphere[0] * m.m[0][1] + sphere[1] * m.m[1][1] + sphere[2] * m.m[2][1] + m.m[3][1],
                            sphere[0] * m.m[0][2] + sphere[1] * m.m[1][2] + sphere[2] * m.m[2][2] + m.m[3][2], 1.0f};
        float clip[4];
        for (int32_t k = 0; k < 4; ++k)
            clip[k] = c[0] * s_worldToClip.m[0][k] + c[1] * s_worldToClip.m[1][k] + c[2] * s_worldToClip.m[2][k] +
                      c[3] * s_worldToClip.m[3][k];
        // A point at or behind the camera has no screen position; dividing by w would mirror it or
        // divide by zero.
        if (clip[3] <= 0.0f)
            continue;
        // Upper-left origin; the radius as a fraction of the height (the projection's y scale).
        const float x = 0.5f + 0.5f * clip[0] / clip[3];
        // Clip y runs upwards and the logged y downwards: clip y equal to w gives 0, the top edge,
        // and -w gives 1.
        const float y = 0.5f - 0.5f * clip[1] / clip[3];
        const float radius = 0.5f * sphere[3] * scale * s_worldToClip.m[1][1] / clip[3];
        crLog_Info("gfxSwarmPlanes - slot %d instance %u level %d at %.4f %.4f radius %.4f\n", slot, i,
                   instance->currentLod, double(x), double(y), double(radius));
    }
}

// The vertical field of view of a perspective projection (0 for an orthographic one).
float FieldOfViewOf(const maProjection& projection)
{
    if (projection.kind == 1 || projection.near <= 0.0f)
        return 0.0f;
    // The two edges are measured separately, so an off-centre projection also works. With near 1,
    // top 1 and bottom -1 this is 45 + 45 = 90 degrees, in radians.
    return std::atan(projection.top / projection.near) - std::atan(projection.bottom / projection.near);
}
}  // namespace

void gfxSwarmPlanes_CreateCullers()
{
    // Makes a repeated call start afresh, and leaves no cullers behind when there is no plane
    // registry.
    gfxSwarmPlanes_DestroyCullers();
    const gfxSwarmSlotRegistry* planes = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Plane);
    if (planes == nullptr)
        return;
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsPlanes);
    uint32_t propellers = 0;
    s_culls.resize(planes->GetCount());
    for (uint32_t slot = 0; slot < planes->GetCount(); ++slot)
    {
        // The cast gives null for an actor that is not a plane pool. The render actor and its
        // levels are tested once here, which is why later passes use them unchecked after finding
        // a culler.
        auto* pool = dynamic_cast<gfxSwarmPlanePool*>(planes->GetActor(int32_t(slot)));
        if (pool == nullptr || pool->GetRenderActor() == nullptr || pool->GetRenderActor()->GetLODs() == nullptr)
            continue;
        s_culls[slot].pool = pool;
        // Sized by the same count as the instance list below, so one index serves both.
        s_culls[slot].culler = std::make_unique<gfxSwarmPlaneCuller>(pool->GetInstanceCount());
        // The pointers are kept until the cullers are destroyed, so the pool must not move its
        // instances before then.
        for (uint32_t i = 0; i < pool->GetInstanceCount(); ++i)
            s_culls[slot].instances.push_back(pool->GetInstance(int32_t(i)));
        // Level 0's locators set the need: 64 instances with 4 propellers each add 256.
        propellers += pool->GetInstanceCount() * pool->GetRenderActor()->GetLODs()[0].propellerLocatorNodes.count;
    }
    // Room for every propeller of every instance (a front-end plane still shown gives its pool up).
    gfxSwarmPlanePreview_Stop();
    gfxSwarmActorPropeller_Startup(propellers);
    gfxSwarmActorPropeller_LoadTextures("effects/Textures/");
    gfxSwarmActorPropeller_InstallDraw();
    s_propellersStarted = true;
    // No plane has a shadow buffer until the shadow update gives it one.
    gfxSwarmPlane_ResetSelfShadow(pmTextureDefaults_GetWhite());
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsPlanes);
}

void gfxSwarmPlanes_DestroyCullers()
{
    // Undone in the reverse order of the start: the draw hook goes before the textures it draws
    // with, and those before the propeller storage. The flag keeps a first call from shutting down
    // what was never started.
    if (s_propellersStarted)
    {
        gfxSwarmActorPropeller_SetDrawHook(nullptr);
        gfxSwarmActorPropeller_ReleaseTextures();
        gfxSwarmActorPropeller_Shutdown();
    }
    s_propellersStarted = false;
    if (s_culls.empty())
        return;
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsPlanes);
    // Swapping with an empty vector releases the storage at once, while the planes' pool is
    // current; clear would keep the capacity. Each culler waits for its running jobs as it is
    // destroyed.
    std::vector<PlaneCull>().swap(s_culls);
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsPlanes);
}

void gfxSwarmPlanes_UpdateInstances(float dt)
{
    // Each instance's highlights and propellers are its own: the instances are updated in blocks
    // on the job workers; the actor's shared nose propellers step once per updated instance
    // afterwards, in order.
    constexpr uint32_t k_instancesPerBlock = 256;
    // The developer page's dirt cycle turns once in eight seconds.
    if (s_options.dirtCycling)
        s_options.dirtPhase = std::fmod(s_options.dirtPhase + dt * (2.0f * 3.14159265f / 8.0f), 2.0f * 3.14159265f);
    for (size_t slot = 0; slot < s_culls.size(); ++slot)
    {
        const PlaneCull& cull = s_culls[slot];
        if (cull.pool == nullptr)
            continue;
        gfxSwarmActorPlane* actor = cull.pool->GetRenderActor();
        // Works because the list index is the registry slot. A type without properties passes a
        // null prototype on.
        const gfxPlaneType* type = gfxSwarmPlaneRegistry_FindType(int32_t(slot));
        const gfxSwarmActorPropellerPrototype* prototype =
            type != nullptr && type->properties != nullptr ? type->properties->PropellerPrototype : nullptr;
        const uint32_t count = uint32_t(cull.instances.size());
        // Rounds up: 600 instances make 3 blocks, covering 0 to 255, 256 to 511 and 512 to 599.
        const uint32_t blocks = (count + k_instancesPerBlock - 1) / k_instancesPerBlock;
        // One counter per block, each written by its own task alone, so no lock is needed.
        std::vector<uint32_t> updated(blocks, 0);
        // The lambda refers to locals and the counts are read straight after, so this relies on
        // the call returning when the blocks are done.
        JobSystem_ForEachTask("gfxSwarmPlanes_UpdateInstances", blocks,
                              [&](uint32_t block)
                              {
                                  const uint32_t end = std::min(count, (block + 1) * k_instancesPerBlock);
                                  uint32_t n = 0;
                                  for (uint32_t i = block * k_instancesPerBlock; i < end; ++i)
                                  {
                                      gfxSwarmPlaneInstance* instance = cull.instances[i];
                                      // Free slots are passed over, and so are instances without
                                      // render state; neither counts towards the nose propeller
                                      // steps.
                                      if (instance == nullptr || !instance->HasRenderState() ||
                                          !cull.pool->IsInUse(int32_t(i)))
                                          continue;
                                      instance->UpdateHighlights();
                                      instance->UpdatePropellers(dt, prototype, false);
                                      ++n;
                                  }
                                  updated[block] = n;
                              });
        // Kept out of the blocks because the nose propellers are shared by the actor's instances,
        // and several tasks would step them at once.
        for (const uint32_t n : updated)
            for (uint32_t k = 0; k < n; ++k)
                actor->AdvanceNosePropellers(prototype);
    }
}

void gfxSwarmPlanes_ResetForRestart()
{
    for (const PlaneCull& cull : s_culls)
    {
        if (cull.pool == nullptr)
            continue;
        // The propellers shared by the actor are reset once, apart from each instance's own state.
        if (gfxSwarmActorPlane* actor = cull.pool->GetRenderActor())
            actor->ResetSharedPropellers();
        // Slots not in use are reset too if they have render state, so nothing from before the
        // restart shows when they are taken again.
        for (uint32_t i = 0; i < cull.pool->GetInstanceCount(); ++i)
            if (gfxSwarmPlaneInstance* instance = cull.pool->GetInstance(int32_t(i));
                instance != nullptr && instance->HasRenderState())
                instance->ResetRenderState();
    }
}

void gfxSwarmPlanes_CullRenderInstancesOpaque(pmViewport* viewport)
{
    // Done before the early returns, so that when there is no view to cull the opaque pass draws
    // no planes.
    for (PlaneCull& cull : s_culls)
        cull.started = false;
    if (viewport == nullptr || s_culls.empty())
        return;
    const pmVisibilityVolume* volume = pmViewport_GetVisibilityVolume(viewport);
    if (volume == nullptr)
        return;
    gfxSwarmPlaneCullView view;
    view.frustum = volume->frustum;
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(viewport);
    // Row 3 of the camera matrix is its position in the world.
    for (int32_t k = 0; k < 3; ++k)
        view.camera[k] = camera.m[3][k];
    s_camera = maVector3D(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    s_fieldOfView = FieldOfViewOf(pmViewport_GetProjectionParams(viewport));
    // The culler takes degrees, while the draw is later given the radians kept above.
    view.fieldOfViewDegrees = s_fieldOfView * 180.0f / 3.14159265f;
    // Needed for the trace alone. Tracing therefore has to be on before the cull for the logged
    // positions to belong to that frame.
    if (s_trace)
        maMatrix4x4_Multiply(&s_worldToClip, pmViewport_GetProjectionMatrix(viewport), pmViewport_GetViewMatrix(viewport));
    for (PlaneCull& cull : s_culls)
    {
        if (cull.culler == nullptr)
            continue;
        gfxSwarmPlanePool& pool = *cull.pool;
        for (uint32_t i = 0; i < pool.GetInstanceCount(); ++i)
        {
            // Use is looked up again for each cull, since slots are taken and freed between
            // frames. For a free slot SetInput stores just the flag, so the identity matrix is a
            // filler.
            const gfxSwarmPlaneInstance* instance = pool.IsInUse(int32_t(i)) ? pool.GetInstance(int32_t(i)) : nullptr;
            if (instance != nullptr)
                cull.culler->SetInput(i, true, instance->State().matrix, instance->GetModelScale());
            else
                cull.culler->SetInput(i, false, maMatrix4x4_Identity, 1.0f);
        }
        // One view serves the actors in turn, with the sphere replaced for each; Start copies it
        // into the batches' parameters, so the next actor can overwrite it while jobs run.
        const float* sphere = pool.GetRenderActor()->GetLODs()[0].boundingSphere;
        for (int32_t k = 0; k < 4; ++k)
            view.sphere[k] = sphere[k];
        cull.culler->Start(view);
        cull.started = true;
    }
}

int32_t gfxSwarmPlanes_UpdateShadows(pmViewport* viewport, gfxSwarmPlaneShadowView view)
{
    gfxSwarmPlaneShadowManager* manager = gfxSwarmPlaneShadowManager::GetInstance();
    // Without a manager, without self shadows or without a viewport nothing is drawn, which the 0
    // reports.
    if (manager == nullptr || !manager->SelfShadowsEnabled() || viewport == nullptr)
        return 0;
    pmVisibilityVolume* volume = pmViewport_GetVisibilityVolume(viewport);
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(viewport);
    view.camera = maVector3D(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    const maProjection& projection = pmViewport_GetProjectionParams(viewport);
    const float height = projection.top - projection.bottom;
    // A projection of zero height counts as square, which avoids the division.
    const float aspect = height != 0.0f ? (projection.right - projection.left) / height : 1.0f;
    // Half the view's width at distance 1 for a centred projection. With 90 degrees vertically and
    // an aspect of 1.6 it is tan(45 degrees) x 1.6 = 1.6; an orthographic projection gives 0.
    view.sizeFactor = std::tan(0.5f * FieldOfViewOf(projection)) * aspect;
    // The test holds the volume by pointer, so it may be called only while the viewport's volume
    // exists. Without a volume the view keeps the test its caller set.
    if (volume != nullptr)
        view.inView = [volume](const maVector3D& centre, float radius) {
            return pmVisibilityVolume_TestSphere(volume, maBoundingSphere{centre, radius});
        };
    std::vector<gfxSwarmPlaneShadowCaster> casters;
    for (PlaneCull& cull : s_culls)
    {
        if (cull.pool == nullptr || cull.pool->GetRenderActor() == nullptr ||
            cull.pool->GetRenderActor()->GetLODs() == nullptr)
            continue;
        gfxSwarmActorPlane* actor = cull.pool->GetRenderActor();
        const float bound = actor->GetLODs()[0].boundingSphere[3];
        for (size_t i = 0; i < cull.instances.size(); ++i)
        {
            gfxSwarmPlaneInstance* instance = cull.instances[i];
            // Asks the pool itself, as this does not depend on a cull having run.
            if (instance == nullptr || !instance->HasRenderState() || !cull.pool->IsInUse(int32_t(i)))
                continue;
            gfxSwarmPlaneShadowCaster caster;
            caster.actor = actor;
            caster.instance = int32_t(i);
            const maMatrix4x4& m = instance->State().matrix;
            caster.position = maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
            maQuaternion_FromMatrix(&caster.orientation, m);
            // Casters use four fifths of level 0's bounding radius: a sphere of 10 at model scale
            // 1.5 gives 12.
            caster.radius = bound * 0.8f * instance->GetModelScale();
            caster.plane = actor;
            caster.planeInstance = instance;
            casters.push_back(caster);
        }
    }
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsPlanes);
    const int32_t drawn = manager->Update(casters, view);
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsPlanes);
    return drawn;
}

gfxSwarmPlaneRenderStats gfxSwarmPlanes_RenderInstancesOpaque(bool drawBodies)
{
    gfxSwarmActorPropeller_BeginFrame();
    // Cleared before the early return, so a frame without cullers reports zeros instead of the
    // last frame's numbers.
    s_stats = gfxSwarmPlaneRenderStats();
    // A copy, because the body switch and the actor slot are changed for this call and must not
    // reach the shared options.
    gfxSwarmPlaneRenderOptions options = s_options;
    options.drawBodies = options.drawBodies && drawBodies && options.drawPlanes;
    ++s_frame;
    if (s_culls.empty())
        return s_stats;
    // The models' device resources are made on their first draw: they belong to the planes.
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsPlanes);
    // Levels 0 and 1 streamed in by the last frames' use.
    if (gfxPlaneStreamingManager* streaming = gfxPlaneStreamingManager::GetInstance())
        streaming->Update();
    // The camera is the one stored by the cull, so crew distances match the view the planes were
    // culled for.
    gfxSwarmActorCrew::BeginFrame(s_camera);
    gfxPlaneColorAndDecals_UpdateStreaming();
    for (size_t slot = 0; slot < s_culls.size(); ++slot)
    {
        PlaneCull& cull = s_culls[slot];
        // An actor that was not culled since its last draw is left out, so stale results are not
        // drawn again.
        if (cull.culler == nullptr || !cull.started)
            continue;
        // Waiting for the cull belongs to the frame's scene preparation.
        pmProfile_PrepareBegin();
        // Workers write the records that the draw below reads, so the wait has to come first.
        cull.culler->Wait();
        pmProfile_PrepareEnd();
        gfxSwarm_SetOpaqueRenderStates();
        options.actorSlot = int32_t(slot);
        // The culler's copies say which instances were in use when the frame began.
        const gfxSwarmPlaneRenderStats stats =
            gfxSwarmPlane_RenderInstancesOpaque(*cull.pool->GetRenderActor(), cull.instances.data(),
                                                uint32_t(cull.instances.size()), *cull.culler, s_fieldOfView, options);
        s_stats.Add(stats);
        // The results stay readable after this; the glass and highlight passes do not test the
        // flag.
        cull.started = false;
        // After the draw, so the visible flags and levels logged are those the draw left.
        if (s_trace)
            TraceInstances(int32_t(slot), cull);
    }
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsPlanes);
    if (s_trace)
        crLog_Info("gfxSwarmPlanes - frame %u: %d plane(s) chosen\n", s_frame, s_stats.drawn);
    return s_stats;
}

int32_t gfxSwarmPlanes_RenderInstancesGlass(bool drawBodies)
{
    // A switched-off body or plane option also drops the propeller discs added at the end of the
    // loop.
    if (!drawBodies || !s_options.drawBodies || !s_options.drawPlanes || s_culls.empty())
        return 0;
    struct Item
    {
        float distance;
        uint32_t slot;
        uint32_t instance;
    };
    // Gathered over the actors before any drawing, since glass has to be drawn back to front
    // across plane types and not just within one.
    std::vector<Item> items;
    for (uint32_t slot = 0; slot < s_culls.size(); ++slot)
    {
        const PlaneCull& cull = s_culls[slot];
        if (cull.culler == nullptr)
            continue;
        for (uint32_t i = 0; i < cull.instances.size(); ++i)
        {
            const gfxSwarmPlaneInstance* instance = cull.instances[i];
            // Null for an instance whose batch did not fit the results buffer; it is left out here
            // too.
            const gfxCullRecord* result = cull.culler->GetResult(i);
            // An override of 5 lets each level through; another value keeps the instances now at
            // that level.
            if (instance != nullptr && instance->visible && result != nullptr && result->visible != 0 &&
                (s_options.levelOverride == 5 || s_options.levelOverride == instance->currentLod))
                items.push_back({result->distance, slot, i});
        }
    }
    // Far to near, ties by slot and instance.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.distance != b.distance)
            return a.distance > b.distance;
        // std::sort does not keep the order of equal items, so the tie rule makes the order the
        // same from frame to frame.
        return a.slot != b.slot ? a.slot < b.slot : a.instance < b.instance;
    });
    int32_t drawn = 0;
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsPlanes);
    for (const Item& item : items)
    {
        PlaneCull& cull = s_culls[item.slot];
        const gfxSwarmPlaneInstance& instance = *cull.instances[item.instance];
        gfxSwarm_SetOpaqueRenderStates();
        // The cull's distance is squared, which is enough for sorting, but the lighting takes the
        // root: 10000 becomes 100.
        gfxSwarmPlane_SetPlaneLighting(instance.playerByte != 0, gfxSwarmPlane_UsesChromePlayerLighting(int32_t(item.slot)),
                                       std::sqrt(item.distance));
        // Built from the culler's copies, so the glass lies exactly where the cull saw the plane
        // even if the instance has moved since.
        const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(cull.culler->GetInputTransform(item.instance),
                                                                  cull.culler->GetInputScale(item.instance));
        pmMatrixStack_PushSetMatrix(&scaled);
        // Counts the planes whose glass was drawn; propeller discs do not add to the result.
        drawn += gfxSwarmPlane_DrawLevelGlass(*cull.pool->GetRenderActor(), instance, instance.currentLod) ? 1 : 0;
        pmMatrixStack_PopMatrix();
        // Types without a propeller record add no discs, nor does one whose disc texture did not
        // load (the asset viewer reads no effect data: it would be an opaque square).
        const gfxPlaneType* type = gfxSwarmPlaneRegistry_FindType(int32_t(item.slot));
        const gfxSwarmActorPropellerPrototype* propeller =
            type != nullptr && type->properties != nullptr ? type->properties->PropellerPrototype : nullptr;
        if (propeller != nullptr && propeller->texture != nullptr && pmTexture_GetWidth(propeller->texture) > 0)
            cull.pool->GetRenderActor()->GetLODs()[instance.currentLod].AddPropellerDiscs(
                instance.currentLod, scaled, instance, nullptr, type->properties->PropellerPrototype);
        // Follows each plane because the lighting set above is particular to that plane and its
        // distance.
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            environment->SetDefaultLighting();
    }
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsPlanes);
    return drawn;
}

int32_t gfxSwarmPlanes_RenderAceKillHighlights(bool drawBodies)
{
    if (!drawBodies || !s_options.drawBodies || !s_options.drawPlanes || s_culls.empty())
        return 0;
    int32_t drawn = 0;
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsPlanes);
    for (PlaneCull& cull : s_culls)
    {
        if (cull.culler == nullptr)
            continue;
        gfxSwarm_SetOpaqueRenderStates();
        // Reads the cull's results without waiting, so it belongs after the opaque pass, which has
        // waited for them.
        drawn += gfxSwarmPlane_RenderAceKillHighlights(*cull.pool->GetRenderActor(), cull.instances.data(),
                                                       uint32_t(cull.instances.size()), *cull.culler);
    }
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsPlanes);
    return drawn;
}

void gfxSwarmPlanes_SetTrace(bool trace)
{
    s_trace = trace;
}

const gfxSwarmPlaneRenderStats& gfxSwarmPlanes_GetFrameStats()
{
    // Refers to the live counters, which the next opaque pass clears; copy them to keep a frame's
    // numbers.
    return s_stats;
}

gfxSwarmPlaneRenderOptions& gfxSwarmPlanes_AccessOptions()
{
    // Callers may change the options in place. The opaque pass copies them at its start, so a
    // change made during that pass takes effect in the next one.
    return s_options;
}
