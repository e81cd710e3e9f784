#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"

#include <algorithm>
#include <cmath>

#include "Graphics/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "Maths/MA_Projection.h"
#include "Maths/MA_VectorValue.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
// The buffers hold the light-space depth in red (the depth shader's output).
constexpr pmTextureFormat k_shadowColourFormat = 18;  // R32F
constexpr pmTextureFormat k_shadowDepthFormat = 21;   // D24S8
int32_t s_recordTargetHeld = 0;
int32_t s_recordTargetFailed = 0;
int32_t s_depthTargetFailed = 0;

pmRenderTargetRequest ShadowRequest(uint32_t width, uint32_t height, bool depth)
{
    pmRenderTargetRequest request = {};
    request.params.width = width;
    request.params.height = height;
    request.params.colourCount = depth ? 0 : 1;
    for (pmTextureFormat& format : request.params.colourFormats)
        format = pmTextureFormat_None;
    if (!depth)
        request.params.colourFormats[0] = k_shadowColourFormat;
    request.params.depthFormat = depth ? k_shadowDepthFormat : pmTextureFormat_None;
    request.levels[depth ? 4 : 0] = 1;
    return request;
}

bool CloseAttitudes(const maQuaternion& a, const maQuaternion& b, float tolerance)
{
    return std::fabs(a.w - b.w) <= tolerance && std::fabs(a.x - b.x) <= tolerance &&
           std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
}  // namespace

bool gfxSwarmPlaneShadow::AcquireRenderTargets()
{
    if (colourTarget != nullptr)
    {
        crLog_ErrorRepeated(++s_recordTargetHeld,
                            "gfxSwarmPlaneShadow::AcquireRenderTargets called when a render target is already acquired. "
                            "Releasing existing acquisition.");
        ReleaseRenderTargets();
    }
    const pmRenderTargetRequest request = ShadowRequest(width, height, false);
    pmRenderTargetSet set = {};
    if (!pmRenderTargetPool_Exists() || pmRenderTargetPool_Acquire(&set, &request) != 0 || set.textures[0] == nullptr)
    {
        for (pmTexture* texture : set.textures)
            if (texture != nullptr)
                pmRenderTargetPool_Release(texture);
        set = {};
        crLog_ErrorRepeated(++s_recordTargetFailed, "gfxSwarmPlaneShadow::AcquireRenderTargets failed acquiring render "
                                                    "targets. Plane shadow texture will be NULL.");
    }
    colourTarget = set.textures[0];
    if (viewport != nullptr)
        pmViewport_SetColorTargetTexture(viewport, 0, colourTarget);
    return colourTarget != nullptr;
}

void gfxSwarmPlaneShadow::ReleaseRenderTargets()
{
    if (colourTarget != nullptr)
        pmRenderTargetPool_Release(colourTarget);
    colourTarget = nullptr;
    if (viewport != nullptr)
        pmViewport_SetColorTargetTexture(viewport, 0, nullptr);
}

maMatrix4x4 gfxSwarmPlaneShadow_LightView(const maVector3D& lightDirection, const maVector3D& centre, float radius,
                                          maMatrix4x4* worldToView, maMatrix4x4* projection)
{
    using namespace maVectorOps;
    maMatrix4x4 camera;
    maMatrix4x4_MakeOrientation(&camera, Sub(centre, Mul(lightDirection, radius)), lightDirection,
                                maVector3D(0.0f, 1.0f, 0.0f));
    maMatrix4x4_InvertOrthonormal(worldToView, camera);
    maProjection ortho = {maProjectionKind_Orthographic, -radius, radius, -radius, radius, 0.0f, 2.0f * radius};
    maProjection_ToMatrix(projection, ortho);
    maMatrix4x4 bias = maMatrix4x4_Identity;
    bias.m[0][0] = 0.5f;
    bias.m[1][1] = -0.5f;
    bias.m[3][0] = 0.5f;
    bias.m[3][1] = 0.5f;
    maMatrix4x4 viewProjection, result;
    maMatrix4x4_Multiply(&viewProjection, *projection, *worldToView);
    maMatrix4x4_Multiply(&result, bias, viewProjection);
    return result;
}

void gfxSwarmPlaneShadow_DescribeTargetPool(std::vector<pmRenderTargetPoolEntry>* entries, bool frontEndQuality)
{
    const uint32_t small = frontEndQuality ? 512u : 256u;
    entries->push_back({1024, 1024, 1, k_shadowColourFormat, 0});
    for (int32_t i = 0; i < 3; ++i)
        entries->push_back({small, small, 1, k_shadowColourFormat, 0});
    entries->push_back({1024, 1024, 1, k_shadowDepthFormat, 0});
    entries->push_back({small, small, 1, k_shadowDepthFormat, 0});
}

gfxSwarmPlaneShadowManager::gfxSwarmPlaneShadowManager(int32_t shadows, int32_t candidateCapacity,
                                                       int32_t frontEndQuality, bool selfShadows)
    : m_selfShadows(selfShadows)
{
    Setup(shadows, candidateCapacity, frontEndQuality != 0);
    if (m_selfShadows)
    {
        pmRenderControl_AddDeviceResetCallback(OnDeviceReset, this);
        pmRenderControl_AddDeviceLostCallback(OnDeviceLost, this);
        m_callbacks = true;
    }
}

gfxSwarmPlaneShadowManager::~gfxSwarmPlaneShadowManager()
{
    if (m_callbacks)
    {
        pmRenderControl_RemoveDeviceResetCallback(OnDeviceReset);
        pmRenderControl_RemoveDeviceLostCallback(OnDeviceLost);
    }
    DestroyRecords();
    if (m_weaponShader != nullptr)
        pmShader_Destroy(m_weaponShader);
}

void gfxSwarmPlaneShadowManager::OnDeviceLost(void* user)
{
    static_cast<gfxSwarmPlaneShadowManager*>(user)->ReleaseShadowTargets();
}

void gfxSwarmPlaneShadowManager::OnDeviceReset(pmRenderControl*, uint32_t, uint32_t, void* user)
{
    static_cast<gfxSwarmPlaneShadowManager*>(user)->AcquireShadowTargets();
}

void gfxSwarmPlaneShadowManager::DestroyRecords()
{
    for (gfxSwarmPlaneShadow& shadow : m_shadows)
    {
        shadow.ReleaseRenderTargets();
        if (shadow.viewport != nullptr)
            pmViewport_Destroy(shadow.viewport);
        shadow.viewport = nullptr;
    }
    m_shadows.clear();
}

void gfxSwarmPlaneShadowManager::Setup(int32_t shadows, int32_t candidateCapacity, bool frontEndQuality)
{
    DestroyRecords();
    m_frontEndQuality = frontEndQuality;
    m_capacity = std::max(0, candidateCapacity);
    m_shadows.assign(size_t(std::max(0, shadows)), gfxSwarmPlaneShadow{});
    for (size_t i = 0; i < m_shadows.size(); ++i)
    {
        const uint32_t size = i == 0 ? 1024u : (frontEndQuality ? 512u : 256u);
        m_shadows[i].width = size;
        m_shadows[i].height = size;
        if (m_selfShadows)
        {
            pmTargetParameters params = ShadowRequest(size, size, false).params;
            params.depthFormat = k_shadowDepthFormat;
            m_shadows[i].viewport = pmViewport_CreateOffscreen(&params);
            if (m_shadows[i].viewport != nullptr)
                pmViewport_SetClearColor(m_shadows[i].viewport, 1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
    m_candidates.clear();
    m_candidates.reserve(size_t(m_capacity));
    m_inUse = 0;
    m_groundPass = false;
}

int32_t gfxSwarmPlaneShadowManager::ChooseCasters(const std::vector<gfxSwarmPlaneShadowCaster>& casters,
                                                  const gfxSwarmPlaneShadowView& view)
{
    using namespace maVectorOps;
    m_inUse = 0;
    m_candidates.clear();
    m_chosen.assign(m_shadows.size(), nullptr);
    m_groundPass = false;
    const float sizeFactor = view.sizeFactor > 0.0f ? view.sizeFactor : 1.0f;
    bool anyGround = false;
    std::vector<const gfxSwarmPlaneShadowCaster*> sources;
    for (const gfxSwarmPlaneShadowCaster& caster : casters)
    {
        gfxSwarmPlaneShadowCandidate candidate;
        candidate.actor = caster.actor;
        candidate.instance = caster.instance;
        const maVector3D toPlane = Sub(caster.position, view.camera);
        const float distance = std::sqrt(Dot(toPlane, toPlane));
        if (distance <= SelfShadowRange && distance > 0.0f)
        {
            const float size = caster.radius / (distance * sizeFactor);
            if (size >= MinSelfScreenSize && (!view.inView || view.inView(caster.position, caster.radius)))
            {
                candidate.selfShadow = 1;
                candidate.screenSize = size;
            }
        }
        if (view.sunTestHit && view.rayCast)
        {
            // Distance from the camera across the light.
            const float along = Dot(toPlane, view.lightDirection);
            const float across = Dot(toPlane, toPlane) - along * along;
            maVector3D hit;
            if (across <= GroundRange * GroundRange &&
                view.rayCast(caster.position, Add(caster.position, Mul(view.lightDirection, SelfShadowRange)), &hit))
            {
                const maVector3D toHit = Sub(hit, view.camera);
                const float h = std::sqrt(Dot(toHit, toHit));
                if (h <= GroundRange && h > 0.0f)
                {
                    const float size = caster.radius / (h * sizeFactor);
                    if (size >= MinGroundScreenSize && (!view.inView || view.inView(hit, caster.radius)))
                    {
                        candidate.groundShadow = 1;
                        candidate.groundFade =
                            h > GroundFadeStart ? 1.0f - (h - GroundFadeStart) / (GroundRange - GroundFadeStart) : 1.0f;
                        anyGround = true;
                    }
                }
            }
        }
        if ((candidate.selfShadow != 0 || candidate.groundShadow != 0) && m_candidates.size() < size_t(m_capacity))
        {
            m_candidates.push_back(candidate);
            sources.push_back(&caster);
        }
    }
    // Largest first; equal sizes keep their order.
    std::vector<size_t> order(m_candidates.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return m_candidates[a].screenSize > m_candidates[b].screenSize;
    });
    std::vector<gfxSwarmPlaneShadowCandidate> sorted;
    std::vector<const gfxSwarmPlaneShadowCaster*> sortedSources;
    sorted.reserve(size_t(m_capacity));
    for (size_t i : order)
    {
        sorted.push_back(m_candidates[i]);
        sortedSources.push_back(sources[i]);
    }
    m_candidates.swap(sorted);
    for (size_t i = 0; i < m_candidates.size(); ++i)
        for (size_t j = i + 1; j < m_candidates.size(); ++j)
            if (m_candidates[i].actor == m_candidates[j].actor && m_candidates[i].instance == m_candidates[j].instance)
                crLog_Error("Duplicate entries in the plane shadow list.\n");
    m_groundPass = view.sunTestHit && anyGround;

    for (size_t i = 0; i < m_candidates.size(); ++i)
    {
        gfxSwarmPlaneShadowCandidate& candidate = m_candidates[i];
        const gfxSwarmPlaneShadowCaster& caster = *sortedSources[i];
        for (int32_t r = 0; r < m_inUse && candidate.record < 0; ++r)
        {
            const gfxSwarmPlaneShadow& shadow = m_shadows[size_t(r)];
            if (shadow.actor == caster.actor && CloseAttitudes(shadow.orientation, caster.orientation, SameAttitude) &&
                (!caster.hasBrokenGroups || shadow.hiddenGroups == caster.hiddenGroups))
                candidate.record = int16_t(r);
        }
        if (candidate.record >= 0 || m_inUse >= int32_t(m_shadows.size()))
            continue;
        gfxSwarmPlaneShadow& shadow = m_shadows[size_t(m_inUse)];
        shadow.actor = caster.actor;
        shadow.instance = caster.instance;
        shadow.orientation = caster.orientation;
        shadow.position = caster.position;
        shadow.radius = caster.radius;
        shadow.hiddenGroups = caster.hiddenGroups;
        m_chosen[size_t(m_inUse)] = &caster;
        candidate.record = int16_t(m_inUse++);
    }
    return m_inUse;
}

int32_t gfxSwarmPlaneShadowManager::AcquireShadowTargets()
{
    int32_t held = 0;
    // Without self-shadows or a pool (no device to draw on) no record takes a target.
    if (!m_selfShadows || !pmRenderTargetPool_Exists())
        return 0;
    for (gfxSwarmPlaneShadow& shadow : m_shadows)
        held += shadow.AcquireRenderTargets() ? 1 : 0;
    return held;
}

void gfxSwarmPlaneShadowManager::ReleaseShadowTargets()
{
    for (gfxSwarmPlaneShadow& shadow : m_shadows)
        shadow.ReleaseRenderTargets();
}

pmTexture* gfxSwarmPlaneShadowManager::GetShadowTexture(int32_t record) const
{
    return record >= 0 && record < int32_t(m_shadows.size()) ? m_shadows[size_t(record)].colourTarget : nullptr;
}

int32_t gfxSwarmPlaneShadowManager::FindRecord(const void* actor, int32_t instance) const
{
    for (const gfxSwarmPlaneShadowCandidate& candidate : m_candidates)
        if (candidate.actor == actor && candidate.instance == instance)
            return candidate.record;
    return -1;
}

int32_t gfxSwarmPlaneShadowManager::Update(const std::vector<gfxSwarmPlaneShadowCaster>& casters,
                                           const gfxSwarmPlaneShadowView& view)
{
    if (!m_selfShadows)
        return 0;
    ChooseCasters(casters, view);
    int32_t drawn = 0;
    for (int32_t r = 0; r < m_inUse; ++r)
    {
        const gfxSwarmPlaneShadowCaster* caster = m_chosen[size_t(r)];
        if (caster != nullptr && caster->plane != nullptr && caster->planeInstance != nullptr &&
            DrawShadow(r, *caster->plane, *caster->planeInstance, view.lightDirection))
            ++drawn;
    }
    return drawn;
}

bool gfxSwarmPlaneShadowManager::DrawShadow(int32_t record, gfxSwarmActorPlane& plane, gfxSwarmPlaneInstance& instance,
                                            const maVector3D& lightDirection)
{
    if (record < 0 || record >= int32_t(m_shadows.size()))
        return false;
    gfxSwarmPlaneShadow& shadow = m_shadows[size_t(record)];
    if (shadow.colourTarget == nullptr || shadow.viewport == nullptr || plane.GetLODs() == nullptr ||
        !instance.HasRenderState())
        return false;
    plane.ResolveModels();
    const float radius = shadow.radius > 0.0f ? shadow.radius : 1.0f;
    maMatrix4x4 worldToView, projection;
    shadow.worldToShadow =
        gfxSwarmPlaneShadow_LightView(lightDirection, shadow.position, radius, &worldToView, &projection);
    const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(instance.State().matrix, instance.GetModelScale());
    maMatrix4x4_Multiply(&shadow.localToShadow, shadow.worldToShadow, scaled);

    if (pmShaderSymbols_IsStarted())
        pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("m_zBias"), 3.0f, 0.01f);
    const pmRenderTargetRequest depthRequest = ShadowRequest(shadow.width, shadow.height, true);
    pmRenderTargetSet depth = {};
    if (pmRenderTargetPool_Acquire(&depth, &depthRequest) != 0 || depth.textures[4] == nullptr)
        crLog_WarningRepeated(++s_depthTargetFailed,
                              "gfxSwarmPlaneShadowManager::AcquireRenderTargets failed acquiring depth render targets.");
    pmViewport_SetDepthStencilTargetTexture(shadow.viewport, depth.textures[4]);
    maMatrix4x4 camera;
    maMatrix4x4_InvertOrthonormal(&camera, worldToView);
    pmViewport_SetCameraMatrix(shadow.viewport, camera);
    pmViewport_SetProjectionMatrix(shadow.viewport, projection);
    pmViewport_BeginRender(shadow.viewport, pmClear_All, 1.0f, 0);

    const int32_t level = plane.HasLODModel(1) ? 1 : 3;
    // The draw's level for the buffer; the scene's choice is made again by the opaque pass.
    const int32_t previousLevel = instance.currentLod;
    instance.currentLod = level;
    // Both faces: the buffer is seen from any side of the plane.
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmMatrixStack_PushSetMatrix(&scaled);
    gfxSwarmPlane_DrawLevelDepth(plane, instance, level);
    pmMatrixStack_PopMatrix();
    instance.currentLod = previousLevel;
    // The weapons under the plane cast with it (their transforms are in the world).
    if (!m_weaponShaderTried)
    {
        m_weaponShaderTried = true;
        m_weaponShader = pmShader_Load("ShadowBuffer");
        if (m_weaponShader == nullptr)
            crLog_Error("The plane shadow buffers' weapon shader ShadowBuffer did not load\n");
    }
    if (m_weaponShader != nullptr)
        gfxSwarmPlane_DrawAttachedWeapons(instance, m_weaponShader);

    pmViewport_EndRender(shadow.viewport);
    pmViewport_SetDepthStencilTargetTexture(shadow.viewport, nullptr);
    for (pmTexture* texture : depth.textures)
        if (texture != nullptr)
            pmRenderTargetPool_Release(texture);
    return true;
}
