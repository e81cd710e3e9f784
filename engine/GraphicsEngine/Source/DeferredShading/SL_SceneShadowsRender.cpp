/*
 * Draws shadow casters into one map, a quadrant for each split, and publishes the shader symbols
 * through which receivers read it. A pass runs BeginShadowRender, then BeginSplitRender ahead of
 * each split's casters, then EndShadowRender. BeginShadowRender unbinds the map, so
 * SetShaderConstants has to bind it again before SetUpReceivers turns the receivers on. The colour
 * map is borrowed from the render target pool, while the target, its depth texture and the
 * viewports belong to the object. The steps share m_Frustum, which holds the cameras, split
 * matrices and depth range.
 */
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "PM_Draw.h"
#include "PM_WriteIterators.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_SceneShadows.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr pmTextureFormat k_shadowColourFormat = pmTextureFormat(slSceneShadow_MapFormat);
constexpr pmTextureFormat k_shadowDepthFormat = 21;  // D24S8
constexpr uint32_t k_shadowMapSize = slSceneShadow_MapSize;
// The zero flags make the target's begin clear nothing; BeginSplitRender issues a clear for each
// split instead.
const pmTargetClear k_noClear = {0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0};
// Counts failures over all shadow objects and is passed to the repeated-error log on each one.
int32_t s_shadowAcquireFailed = 0;
} // namespace

// Packs the switch into x and the height into y. (true, 2.5) gives (1, 2.5, 0, 0); with mirrored
// false the height is dropped and the whole vector is zero.
void slSceneShadow_SetReceiversMirrored(bool mirrored, float height)
{
    if (pmShaderSymbols_IsStarted())
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_vSceneShadowMirror"), mirrored ? 1.0f : 0.0f,
                                     mirrored ? height : 0.0f, 0.0f, 0.0f);
}

// White stands in for the map because the map is cleared to 1.0, so a lookup reads the same as an
// empty map.
void slSceneShadow_UnbindMap()
{
    if (pmShaderSymbols_IsStarted())
        pmShaderSymbolId_SetTextureWithSampler(pmShaderSymbols_GetId("g_txSceneShadowMap"),
                                               pmTextureDefaults_GetWhite(), &pmSamplerState_LinearClamp);
}

// Leaves the receiver symbols in a neutral state. The destructor relies on it so that
// g_txSceneShadowMap no longer refers to this object's map.
void slSceneShadow_SetNoReceivers()
{
    if (!pmShaderSymbols_IsStarted())
        return;
    pmShaderSymbolId_SetBoolean(pmShaderSymbols_GetId("g_bShadowsEnabled"), 0);
    slSceneShadow_UnbindMap();
    char name[64];
    for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
    {
        std::snprintf(name, sizeof(name), "%s%d", "g_mWorldToLightProjUV", i);
        pmShaderSymbolId_SetMatrix(pmShaderSymbols_GetId(name), maMatrix4x4_Identity);
    }
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_vViewSplits"), 0.0f, 0.0f, 0.0f, 0.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("m_csmVNormOffs"), 0.0f, 0.0f, 0.0f, 0.0f);
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("m_csmZBias"), 0.0f, 0.0f);
    // This is the z column of an identity matrix: a receiver's view depth comes out as its own z
    // until SetUpReceivers supplies the real column.
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_vSceneShadowViewDepth"), 0.0f, 0.0f, 1.0f, 0.0f);
    // The components match those in SetUpReceivers: fade, fade distance, the width of one map
    // texel in UV, and an unused zero.
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_vSceneShadowFade"), 1.0f, 0.0f,
                                 1.0f / float(k_shadowMapSize), 0.0f);
    slSceneShadow_SetReceiversMirrored(false, 0.0f);
}

// An invalid type is taken to mean that g_bShadowsEnabled has never been set. Values published by
// a live shadow are therefore left alone.
void slSceneShadow_SetNoReceiversIfUnset()
{
    if (pmShaderSymbols_IsStarted() &&
        pmShaderSymbolId_GetType(pmShaderSymbols_GetId("g_bShadowsEnabled")) == pmShaderSymbolType_Invalid)
        slSceneShadow_SetNoReceivers();
}

slSceneShadow::slSceneShadow(const slSceneShadowSettings& settings)
{
    slShadowFrustum_SetDefaults(&m_Frustum, settings);
    // The copy has to be taken before anything changes m_Frustum, as ResetFitHistory restores from
    // it.
    m_InitialFrustum = m_Frustum;
    // This comes last because it publishes biases and split matrices straight from m_Frustum.
    CreateResources();
}

// Without resources the object holds only frustum data. CreateResources is what sets
// m_HasResources, which SetDisabled and the destructor test before touching the pool request or
// the viewports.
slSceneShadow::slSceneShadow(DefaultTag, bool createResources)
{
    slShadowFrustum_SetDefaults(&m_Frustum, slSceneShadowSettings());
    m_InitialFrustum = m_Frustum;
    if (createResources)
        CreateResources();
}

// Puts back only what carries over from one frame's fit to the next. The biases, normal offsets,
// cull selector, split size and shadow switch keep their present values, which copying the whole
// struct would undo.
void slSceneShadow::ResetFitHistory()
{
    const slShadowFrustumData& first = m_InitialFrustum;
    slShadowFrustumData& f = m_Frustum;
    f.cameraPosition = first.cameraPosition;
    f.cameraForward = first.cameraForward;
    f.cameraToWorld = first.cameraToWorld;
    f.worldToView = first.worldToView;
    f.lightDistance = first.lightDistance;
    f.lightDirection = first.lightDirection;
    f.lightPosition = first.lightPosition;
    f.WtoL = first.WtoL;
    f.LtoW = first.LtoW;
    std::copy(std::begin(first.casterBounds), std::end(first.casterBounds), std::begin(f.casterBounds));
    std::copy(std::begin(first.splits), std::end(first.splits), std::begin(f.splits));
    f.frame = first.frame;
    // The depth range the split draws narrow and the fade the frame before set.
    f.depthRangeMin = first.depthRangeMin;
    f.depthRangeMax = first.depthRangeMax;
    f.fov = first.fov;
    f.aspect = first.aspect;
    f.nearDistance = first.nearDistance;
    f.farDistance = first.farDistance;
    f.left = first.left;
    f.right = first.right;
    f.bottom = first.bottom;
    f.top = first.top;
    m_Fade = 1.0f;
    // The largest float means no distance limit, the same value that SetFade stores for a distance
    // of zero or less.
    m_FadeDistance = 3.4028235e38f;
    // The old contents were drawn with the matrices just discarded and would shadow the wrong
    // places.
    ClearMap();
}

slSceneShadow::~slSceneShadow()
{
    if (m_Disabled == 0)
    {
        if (m_CallbacksRegistered != 0)
        {
            pmRenderControl_RemoveDeviceResetCallback(OnDeviceReset);
            pmRenderControl_RemoveDeviceLostCallback(OnDeviceLost);
        }
        ReturnTarget();
    }
    if (m_HasResources == 0)
        return;
    // The receivers drawn after this shadow take the full sun.
    slSceneShadow_SetNoReceivers();
    // The target goes before the depth texture attached to it, so no live target refers to a
    // destroyed texture.
    if (m_Target != nullptr)
        pmTarget_Destroy(m_Target);
    if (m_Depth != nullptr)
        pmTexture_Destroy(m_Depth);
    if (m_MainViewport != nullptr)
        pmViewport_Destroy(m_MainViewport);
    for (pmViewport* viewport : m_SplitViewports)
        if (viewport != nullptr)
            pmViewport_Destroy(viewport);
}

// Builds everything except the colour map, which AcquireTarget attaches later. m_Target can stay
// null if its creation fails, which is why the drawing methods test it before use.
void slSceneShadow::CreateResources()
{
    m_HasResources = 1;
    m_Request = {};
    m_Request.params.width = k_shadowMapSize;
    m_Request.params.height = k_shadowMapSize;
    m_Request.params.colourCount = 1;
    m_Request.params.colourFormats[0] = k_shadowColourFormat;
    for (int i = 1; i < 4; ++i)
        m_Request.params.colourFormats[i] = pmTextureFormat_None;
    // Only colour is asked of the pool; the depth texture is created below and kept for the
    // object's lifetime.
    m_Request.params.depthFormat = pmTextureFormat_None;
    m_Request.levels[0] = 1;

    // The main viewport draws into a target of its own: the pooled colour map and a D24S8 depth.
    pmTargetParameters params = m_Request.params;
    params.depthFormat = k_shadowDepthFormat;
    m_Target = pmTarget_Create(&params, nullptr);
    if (m_Target != nullptr)
    {
        m_Depth = pmTarget_CreateMatchingDepthStencilTexture("slSceneShadowDepth", m_Target, 1);
        pmTarget_SetDepthStencilTexture(m_Target, m_Depth);
    }
    m_MainViewport = pmViewport_Create();
    pmViewport_SetClearColor(m_MainViewport, 1.0f, 1.0f, 1.0f, 1.0f);
    for (pmViewport*& viewport : m_SplitViewports)
        viewport = pmViewport_Create();

    // The ids are looked up once and kept, so that later updates need no search by name.
    m_SymShadowsEnabled = pmShaderSymbols_GetId("g_bShadowsEnabled");
    m_SymShadowMap = pmShaderSymbols_GetId("g_txSceneShadowMap");
    for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "%s%d", "g_mViewToLightProjUV", i);
        m_SymViewToLightProjUV[i] = pmShaderSymbols_GetId(name);
        std::snprintf(name, sizeof(name), "%s%d", "g_mWorldToLightProjUV", i);
        m_SymWorldToLightProjUV[i] = pmShaderSymbols_GetId(name);
    }
    m_SymViewDepth = pmShaderSymbols_GetId("g_vSceneShadowViewDepth");
    m_SymFade = pmShaderSymbols_GetId("g_vSceneShadowFade");
    pmShaderSymbolId_SetVector4D(m_SymViewDepth, 0.0f, 0.0f, 1.0f, 0.0f);
    pmShaderSymbolId_SetVector4D(m_SymFade, 1.0f, 0.0f, 1.0f / float(k_shadowMapSize), 0.0f);
    m_SymViewSplits = pmShaderSymbols_GetId("g_vViewSplits");
    m_SymNormOffs = pmShaderSymbols_GetId("m_csmVNormOffs");
    m_SymZRange = pmShaderSymbols_GetId("g_csmZRange");
    m_SymZBias = pmShaderSymbols_GetId("m_csmZBias");
    SetShaderConstants();
    for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
    {
        pmShaderSymbolId_SetVector2D(m_SymZBias, m_Frustum.zBias[0], m_Frustum.zBias[1]);
        SetSplitUVMatrix(i);
    }
}

void slSceneShadow::AcquireTarget()
{
    m_Set = {};
    // A failure is only logged. With a null texture, ClearMap returns early and SetUpReceivers
    // switches the shadows off.
    if (pmRenderTargetPool_Acquire(&m_Set, &m_Request) < 0 || m_Set.textures[0] == nullptr)
        crLog_ErrorRepeated(++s_shadowAcquireFailed, "Failed to acquire shadow map render target.");
    if (m_Target != nullptr)
        pmTarget_SetColorTexture(m_Target, m_Set.textures[0], 0);
    ClearMap();
}

void slSceneShadow::ClearMap()
{
    // A split not drawn yet reads as far from the light: nothing in it is shadowed (a pooled map
    // would otherwise hold whatever was drawn into it before, a new one undefined texels).
    if (m_Target == nullptr || m_Set.textures[0] == nullptr)
        return;
    // The caller's write mask is saved and put back, since this can run outside a shadow pass, for
    // example from ResetFitHistory.
    const uint32_t mask = pmWriteMask_Get(0);
    pmWriteMask_Set(0xF, 0);
    const pmTargetClear clear = {pmClear_All, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0};
    pmTarget_Begin(m_Target, &clear);
    pmTarget_End(m_Target);
    pmWriteMask_Set(mask, 0);
}

// Each pointer is nulled as it is released, so a second call releases nothing more, as when a
// device loss is followed by destruction. Detaching the colour texture keeps m_Target from drawing
// into a map the pool may have lent elsewhere.
void slSceneShadow::ReturnTarget()
{
    for (pmTexture*& texture : m_Set.textures)
    {
        if (texture != nullptr)
            pmRenderTargetPool_Release(texture);
        texture = nullptr;
    }
    if (m_Target != nullptr)
        pmTarget_SetColorTexture(m_Target, nullptr, 0);
}

void slSceneShadow::OnDeviceLost(void* user) { static_cast<slSceneShadow*>(user)->ReturnTarget(); }

void slSceneShadow::OnDeviceReset(pmRenderControl*, uint32_t, uint32_t, void* user)
{
    static_cast<slSceneShadow*>(user)->AcquireTarget();
}

void slSceneShadow::SetDisabled(bool disabled)
{
    const bool wasDisabled = m_Disabled != 0;
    m_Disabled = disabled ? 1 : 0;
    // Only a change from disabled to enabled goes further, and only once CreateResources has
    // filled the request that AcquireTarget passes to the pool.
    if (disabled || !wasDisabled || m_HasResources == 0)
        return;
    AcquireTarget();
    pmRenderControl_AddDeviceResetCallback(OnDeviceReset, this);
    pmRenderControl_AddDeviceLostCallback(OnDeviceLost, this);
    m_CallbacksRegistered = 1;
}

// Lets receivers follow a moved camera without drawing the map again. worldToView must be stored
// before the loop, because SetSplitUVMatrix multiplies by it for each split.
void slSceneShadow::UpdateViewOnly(pmViewport* viewport)
{
    if (viewport == nullptr)
        return;
    m_Frustum.cameraToWorld = pmViewport_GetCameraMatrix(viewport);
    m_Frustum.worldToView = pmViewport_GetViewMatrix(viewport);
    for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
    {
        slShadowFrustum_UpdateSplit(&m_Frustum, i, true, false);
        SetSplitUVMatrix(i);
    }
}

// Opens the pass. EndShadowRender must follow, as it closes the target and viewport and restores
// the write mask saved here.
void slSceneShadow::BeginShadowRender()
{
    // The casters draw into the map.
    slSceneShadow_UnbindMap();
    m_RenderInProgress = 1;
    m_Counters[0] = m_Counters[1] = 0;
    m_SavedWriteMask = pmWriteMask_Get(0);
    pmViewport_BeginRender(m_MainViewport, 0, 1.0f, 0);
    if (m_Target != nullptr)
        pmTarget_Begin(m_Target, &k_noClear);
}

void slSceneShadow::BeginSplitRender(int32_t split)
{
    if (split < 0 || split >= slSceneShadow_MaxSplits || m_Target == nullptr)
        return;
    const int32_t w = static_cast<int32_t>(m_Frustum.splitWidth), h = static_cast<int32_t>(m_Frustum.splitHeight);
    // Bit 0 of the split picks the column and splits from 2 up take the lower row. With a split
    // size of 1024, split 1 starts at (1024, 0), split 2 at (0, 1024) and split 3 at (1024, 1024).
    const pmViewportRect rect = {(split & 1) != 0 ? w : 0, split >= 2 ? h : 0, w, h, 0.0f, 1.0f};
    pmTarget_SetViewportRect(m_Target, &rect);
    // The scissor equals the quadrant and the rasteriser state below enables it, so casters of one
    // split cannot spill into its neighbour.
    const pmTargetScissorRect scissor = {rect.x, rect.y, w, h};
    pmTarget_SetScissorRect(m_Target, &scissor);
    pmWriteMask_Set(0xF, 0);
    const pmTargetClear clear = {pmClear_All, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0};
    pmTarget_Clear(m_Target, &clear);

    m_CasterRasteriser = pmRasteriserState_CullNone;
    // Selectors and modes cross over: selector 1 gives mode 2, selector 2 gives mode 1, and any
    // other value gives mode 0.
    m_CasterRasteriser.cullMode = m_Frustum.cullSelector == 2 ? 1 : (m_Frustum.cullSelector == 1 ? 2 : 0);
    m_CasterRasteriser.depthBias = 16.0f * m_DepthBias;
    m_CasterRasteriser.slopeScaledDepthBias = m_SlopeScaledDepthBias;
    m_CasterRasteriser.depthBiasClamp = 1024.0f;
    // The split's depth range is fitted to its slice of the view: a caster nearer the light (a
    // plane or a falling part above the ground it shades) lies before the near plane.
    m_CasterRasteriser.depthClipEnable = 0;
    m_CasterRasteriser.scissorEnable = 1;
    SetCasterStates();

    const slShadowSplit& s = m_Frustum.splits[split];
    // The main viewport is the one BeginShadowRender opened, so it has to take on each split's
    // camera in turn along with the split's own viewport.
    for (pmViewport* viewport : {m_SplitViewports[split], m_MainViewport})
    {
        pmViewport_SetCameraMatrix(viewport, s.camera);
        pmViewport_SetProjectionMatrix(viewport, s.m_Proj);
    }
    // These overwrite the values in m_Frustum and outlast the pass. SetShaderConstants then
    // derives its z range from a minimum of 1, until the fit or ResetFitHistory changes it.
    m_Frustum.depthRangeMin = 1.0f;
    m_Frustum.lightDistance = 100000.0f;
    pmShaderSymbolId_SetVector2D(m_SymZBias, m_Frustum.zBias[0], m_Frustum.zBias[1]);
}

// Reapplies the state built by the latest BeginSplitRender, so it can be called again after other
// draws have changed the device state.
void slSceneShadow::SetCasterStates() const
{
    pmRasteriserState_Set(&m_CasterRasteriser);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    pmWriteMask_Set(0xF, 0);
}

void slSceneShadow::SetCasterOutlineStates() const
{
    // Starting from the caster state keeps the bias, the scissor and the disabled depth clip; only
    // fill and cull differ. SetCasterStates brings the normal state back.
    pmRasteriserState outline = m_CasterRasteriser;
    outline.fillMode = 0;
    outline.cullMode = 0;
    pmRasteriserState_Set(&outline);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    pmWriteMask_Set(0xF, 0);
}

void slSceneShadow::SetSplitUVMatrix(int32_t split)
{
    if (split < 0 || split >= slSceneShadow_MaxSplits)
        return;
    pmShaderSymbolId_SetMatrix(m_SymViewToLightProjUV[split], m_Frustum.splits[split].viewToUV);
    pmShaderSymbolId_SetMatrix(m_SymWorldToLightProjUV[split], GetSplitWorldToUV(split));
}

// Goes from world to view and then from view to map UV. The result depends on the stored
// worldToView, so it is out of date once the camera moves. An index out of range yields the
// identity.
maMatrix4x4 slSceneShadow::GetSplitWorldToUV(int32_t split) const
{
    if (split < 0 || split >= slSceneShadow_MaxSplits)
        return maMatrix4x4_Identity;
    maMatrix4x4 worldToUV;
    maMatrix4x4_Multiply(&worldToUV, m_Frustum.splits[split].viewToUV, m_Frustum.worldToView);
    return worldToUV;
}

void slSceneShadow::SetFade(float fade, float distance, float groundHeight)
{
    // SetFade(1.5, 0, h) stores a fade of 1 and an unlimited distance. Shaders see neither until
    // SetUpReceivers runs with shadows on.
    m_Fade = std::clamp(fade, 0.0f, 1.0f);
    m_FadeDistance = distance > 0.0f ? distance : 3.4028235e38f;
    m_GroundHeight = groundHeight;
    m_Frustum.groundValue = groundHeight;
}

void slSceneShadow::SetUpReceivers(bool mapDrawn)
{
    // All four must hold: a map drawn this time, the frustum's switch, the object's switch and a
    // texture from the pool. Otherwise only the boolean is written and the other symbols keep
    // their old values.
    const bool on = mapDrawn && m_Frustum.shadowsOn != 0 && m_Enabled != 0 && m_Set.textures[0] != nullptr;
    pmShaderSymbolId_SetBoolean(m_SymShadowsEnabled, on ? 1 : 0);
    if (!on)
        return;
    // The view depth of a world point: the world-to-view matrix's z column.
    const maMatrix4x4& v = m_Frustum.worldToView;
    // Depth is x*m02 + y*m12 + z*m22 + m32. For a camera at z = 10 looking along +z, m22 is 1 and
    // m32 is -10, so a point at z = 25 has depth 15.
    pmShaderSymbolId_SetVector4D(m_SymViewDepth, v.m[0][2], v.m[1][2], v.m[2][2], v.m[3][2]);
    pmShaderSymbolId_SetVector4D(m_SymFade, m_Fade, m_FadeDistance, 1.0f / float(k_shadowMapSize), 0.0f);
}

void slSceneShadow::EndShadowRender()
{
    if (m_Target != nullptr)
    {
        pmTarget_SetScissorRect(m_Target, nullptr);
        pmTarget_SetViewportRect(m_Target, nullptr);
        pmTarget_End(m_Target);
    }
    pmViewport_EndRender(m_MainViewport);
    // The rasteriser goes to a fixed state, not to the one in force before the pass; only the
    // write mask is truly restored.
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmWriteMask_Set(m_SavedWriteMask, 0);
    m_RenderInProgress = 0;
}

void slSceneShadow::SetShaderConstants()
{
    const slShadowFrustumData& f = m_Frustum;
    pmShaderSymbolId_SetBoolean(m_SymShadowsEnabled, (f.shadowsOn != 0 && m_Enabled != 0) ? 1 : 0);
    // The order is reversed: x holds the near depth of split 3 and w that of split 0.
    pmShaderSymbolId_SetVector4D(m_SymViewSplits, f.splits[3].nearDepth, f.splits[2].nearDepth,
                                 f.splits[1].nearDepth, f.splits[0].nearDepth);
    pmShaderSymbolId_SetVector4D(m_SymNormOffs, f.normalOffsets[0], f.normalOffsets[1], f.normalOffsets[2],
                                 f.normalOffsets[3]);
    const float lo = std::max(f.casterBounds[2], f.depthRangeMin);
    // The outer max keeps hi from falling below lo. Bounds 5 to 400 in a range 1 to 300 give 5 and
    // 300; bounds 400 to 500 miss the range and give 400 and 400. The range itself must not be
    // empty, as its length is a divisor below.
    const float hi = std::max(lo, std::min(f.casterBounds[5], f.depthRangeMax));
    pmShaderSymbolId_SetVector4D(m_SymZRange, lo, hi, f.depthRangeMin, 1.0f / (f.depthRangeMax - f.depthRangeMin));
    pmSamplerState sampler = pmSamplerState_LinearClamp;
    sampler.addressU = 3;
    sampler.addressV = 3;
    sampler.borderColour = 0xFFFFFFFFu;
    // The symbol is given the sampler's address, so the sampler needs storage that outlasts this
    // call.
    static pmSamplerState s_shadowSampler;
    s_shadowSampler = sampler;
    pmShaderSymbolId_SetTextureWithSampler(m_SymShadowMap, m_Set.textures[0], &s_shadowSampler);
    // Unmirrored unless a mirrored pass says otherwise.
    if (pmShaderSymbolId_GetType(pmShaderSymbols_GetId("g_vSceneShadowMirror")) == pmShaderSymbolType_Invalid)
        slSceneShadow_SetReceiversMirrored(false, 0.0f);
}

void slSceneShadow::SetAllShaderConstants()
{
    SetShaderConstants();
    for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
        SetSplitUVMatrix(i);
}

// Looks at the two switches only; SetUpReceivers also requires a drawn map.
void slSceneShadow::SetShadowsEnabledSymbol()
{
    pmShaderSymbolId_SetBoolean(m_SymShadowsEnabled, (m_Frustum.shadowsOn != 0 && m_Enabled != 0) ? 1 : 0);
}

void slSceneShadow::DrawDebugOverlay()
{
    pmTexture* map = m_Set.textures[0];
    if (m_MainViewport == nullptr || map == nullptr)
        return;
    const float width = static_cast<float>(pmRenderControl_GetRequestedWidth());
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), map);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, 6);
    if (it == nullptr)
        return;
    // On a 1920-pixel-wide screen the square covers x 1408 to 1920 and y 16 to 528.
    const float size = 512.0f;
    pmImmediate2D_WriteRect(&it->at, width - size, 16.0f, width, 16.0f + size, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
    pmImmediate2D_End();
    // Unbinds the map so that it is not still an input texture when casters next draw into it.
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), nullptr);
}
