/*
 * Owns the off-screen viewport the scene is drawn into, describes the render target pool that
 * feeds it, and holds the entry points of the scene's passes. Startup makes the viewport without
 * pool textures; in a frame the targets are acquired and attached, rendering begins and ends, and
 * the colour and depth targets are released separately. The viewport, the acquired textures and
 * the start-up count live in one file-wide state. The pass functions look up the environment
 * singletons on each call, skip what is absent or switched off, and count themselves in the
 * environment. The terrain pass can detour through a G-buffer and return to the render buffer.
 */
#include "Graphics/GFX_RenderBuffer.h"

#include "Core/CO_GameMemoryPools.h"
#include "DeferredShading/SL_SceneShadows.h"

#include <cmath>
#include <vector>

#include "Graphics/Effects/GFX_FireLights.h"
#include "Graphics/Simulation/Effects/GFX_Fires.h"
#include "Graphics/Simulation/Effects/GFX_MuzzleFlare.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/GFX_RenderSwitches.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Environmental/GFX_Water.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"
#include "Graphics/Swarms/GFX_SwarmVehicleRender.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "Graphics/GFX_AAManager.h"
#include "Graphics/GFX_MissionLights.h"
#include "SL_DeferredLightManager.h"
#include "Terrain/SL_TerrainRenderer.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Viewport.h"
#include "SL_DeferredEffectRenderResources.h"
#include "SL_DeferredShading.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
// The viewport, its pool request and the pool's entry list take their formats from these
// constants, so a change here reaches all three together.
enum : uint32_t
{
    kRbColourFormat = 11,
    kRbViewDepthFormat = 18,
    kRbDepthStencilFormat = 21,
};

// The target member describes the viewport as created, and request is the same description with
// the multisample mode adjusted. In acquired, slots 0 and 1 are the colour and view depth and slot
// 4 is the depth-stencil.
struct gfxRenderBufferState
{
    pmViewport* viewport = nullptr;
    pmShaderSymbolId viewDepthSymbol = -1;
    int32_t startups = 0;
    pmTargetParameters target = {};
    pmRenderTargetRequest request = {};
    pmRenderTargetSet acquired = {};
    int32_t acquireFailures = 0;
};

gfxRenderBufferState s_rb;

// The frame lighting symbols, in the order of their table.
enum gfxFrameSymbol
{
    kFsDiffTone,
    kFsSpecTone,
    kFsMood,
    kFsMoodDiffuse,
    kFsMoodSpecular,
    kFsBloomParam,
    kFsBrightPassParam,
    kFsShadowPerc,
    kFsTerrainSpecular,
    kFsTerrainNormalBias,
    kFsAreaLightSunShadow,
    kFsCount
};
// Indexed by the enum above, so the two must keep the same order. A new symbol also needs its own
// -1 in the id array below: a left-out initialiser would be 0, which passes the tests for a
// resolved id.
const char* const k_rbFrameSymbolNames[kFsCount] = {
    "m_pmDiffToneTexture",     "m_pmSpecToneTexture", "m_pmMood",
    "m_pmMoodDiffuseAmount",   "m_pmMoodSpecularAmount", "m_BloomParam",
    "m_BrightPassParam",       "g_ShadowPerc",          "g_slTerrain_SpecularProperties",
    "m_TerrainVertexNormalBias", "m_AreaLightSunShadowAmount",
};
pmShaderSymbolId s_rbFrameSymbols[kFsCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// The symbol table the ids were looked up in (0: never); a restarted table numbers its names anew.
uint32_t s_rbFrameSymbolsGeneration = 0;

pmTarget* RbTarget()
{
    return pmViewport_GetTarget(s_rb.viewport);
}

// The environment whose passes run, or null.
gfxEnvironment* RbEnvironment()
{
    return gfxEnvironment::GetInstance();
}

// Clearing the slot makes a second release harmless, so shutdown can walk all the slots even when
// the frame has already given some back.
void RbReleaseSlot(int32_t slot)
{
    if (s_rb.acquired.textures[slot] != nullptr)
    {
        pmRenderTargetPool_Release(s_rb.acquired.textures[slot]);
        s_rb.acquired.textures[slot] = nullptr;
    }
}

} // namespace

void gfxRenderBuffer_Startup(int32_t antiAliasingMode)
{
    // Start-ups are counted and only the first one creates anything. A second call logs 1, the
    // number of calls beyond the first, and must still be paired with its own shutdown.
    if (++s_rb.startups != 1)
    {
        crLog_Warning("slDefferedShading_Startup() was called redundantly %d times.", s_rb.startups - 1);
        return;
    }
    s_rb.viewport = gfxRenderBuffer_CreateViewport(antiAliasingMode);
    // Stays -1 when the symbol table is not running yet. gfxRenderBuffer_BindGBuffer then skips
    // the binding, as nothing looks this symbol up later.
    s_rb.viewDepthSymbol = pmShaderSymbols_IsStarted() ? pmShaderSymbols_GetId("m_pmViewDepthTexture") : -1;
    slDefferedShading_Startup(antiAliasingMode);
}

pmViewport* gfxRenderBuffer_CreateViewport(int32_t antiAliasingMode)
{
    // A reference into the shared state: gfxRenderBuffer_AcquireRenderTargets later reads
    // colourCount from it to know how many colour textures to attach.
    pmTargetParameters& t = s_rb.target;
    t = {};
    t.width = pmRenderControl_GetRequestedWidth();
    t.height = pmRenderControl_GetRequestedHeight();
    t.colourCount = 2;
    t.colourFormats[0] = pmTextureFormat(kRbColourFormat);
    t.colourFormats[1] = pmTextureFormat(kRbViewDepthFormat);
    t.colourFormats[2] = pmTextureFormat_None;
    t.colourFormats[3] = pmTextureFormat_None;
    t.depthFormat = pmTextureFormat(kRbDepthStencilFormat);
    t.multisampleMode = uint32_t(antiAliasingMode);
    t.extra = 0;
    pmViewport* viewport = pmViewport_CreateOffscreen(&t);
    s_rb.request = {};
    s_rb.request.params = t;
    // Only modes 3 and 4, for which the pool list doubles its sizes, stay in the request; any
    // other mode is requested as 0. The viewport itself has already been created with the mode as
    // passed.
    if (t.multisampleMode != 3 && t.multisampleMode != 4)
        s_rb.request.params.multisampleMode = 0;
    for (uint32_t& levels : s_rb.request.levels)
        levels = 1;
    return viewport;
}

void gfxRenderBuffer_Shutdown()
{
    // With two start-ups the first shutdown takes the count from 2 to 1, warns and returns; the
    // second reaches 0 and releases. With none the count becomes -1 and is put back to 0.
    --s_rb.startups;
    if (s_rb.startups < 0)
    {
        // An unmatched shut-down: warned, and counting starts again from 0 so that later pairs
        // still release.
        crLog_Warning("gfxRenderBuffer_Shutdown() matches redundant call %d. Shutdown had not taken place.",
                      s_rb.startups);
        s_rb.startups = 0;
        return;
    }
    if (s_rb.startups != 0)
    {
        crLog_Warning("gfxRenderBuffer_Shutdown() matches redundant call %d. Shutdown had not taken place.",
                      s_rb.startups);
        return;
    }
    slDeferredShading_Shutdown();
    // Textures still held from a frame go back to the pool here, before the viewport they may be
    // attached to is destroyed.
    for (int32_t slot = 0; slot < 5; ++slot)
        RbReleaseSlot(slot);
    if (s_rb.viewport != nullptr)
        pmViewport_Destroy(s_rb.viewport);
    s_rb.viewport = nullptr;
    s_rb.viewDepthSymbol = -1;
}

// The list last chosen. gfxRenderBuffer_RecreateTargetPool stores it and
// gfxRenderBuffer_DescribeTargetPool reads it, so it has to be set before the list is described.
static gfxTargetPoolMode s_rbPoolMode = gfxTargetPoolMode_FrontEnd;

void gfxRenderBuffer_DescribeTargetPool(uint32_t width, uint32_t height)
{
    // Mode 4 doubles both sides of the scene's targets and mode 3 only the height: for 1920 by
    // 1080 that is 3840 by 2160 and 1920 by 2160. The post-processing, particle and refraction
    // targets keep the plain size.
    const int32_t mode = gfxAAManager_GetMode();
    const uint32_t sw = mode == 4 ? width * 2 : width;
    const uint32_t sh = mode == 3 || mode == 4 ? height * 2 : height;
    std::vector<pmRenderTargetPoolEntry> entries = {
        {sw, sh, 1, pmTextureFormat(kRbColourFormat), 0},
        {sw, sh, 1, pmTextureFormat(kRbViewDepthFormat), 0},
        {sw, sh, 1, pmTextureFormat(kRbDepthStencilFormat), 0},
        // Post-processing: the two colour targets and, when super-sampling, viewport 0's depth.
        {width, height, 1, pmTextureFormat(kRbColourFormat), 0},
        {width, height, 1, pmTextureFormat(kRbColourFormat), 0},
        {width, height, 1, pmTextureFormat(kRbDepthStencilFormat), 0},
        {512, 256, 1, pmTextureFormat(kRbColourFormat), 0},
        {512, 256, 1, pmTextureFormat(kRbColourFormat), 0},
        // The lit emitters' two particle buffers, as large as the view.
        {width, height, 1, pmTextureFormat(kRbColourFormat), 0},
        {width, height, 1, pmTextureFormat(kRbColourFormat), 0},
    };
    // The lighting quality is read when the list is built, so switching to the deferred quality
    // adds these targets only when the list is described again. If the terrain cannot get them,
    // RbBeginTerrainGBuffer fails and the ground is drawn forward.
    if (s_rbPoolMode == gfxTargetPoolMode_InGame && gfxLightManager_IsDeferredPath())
    {
        // The G-buffer the deferred terrain is drawn into: diffuse, specular, normal, view depth
        // and its depth-stencil (the frame draws over the render buffer's own).
        const std::vector<pmRenderTargetPoolEntry> gbuffer = {
            {sw, sh, 1, pmTextureFormat(kRbColourFormat), 0},    {sw, sh, 1, pmTextureFormat(kRbColourFormat), 0},
            {sw, sh, 1, pmTextureFormat(kRbColourFormat), 0},    {sw, sh, 1, pmTextureFormat(kRbViewDepthFormat), 0},
            {sw, sh, 1, pmTextureFormat(kRbDepthStencilFormat), 0},
        };
        entries.insert(entries.end(), gbuffer.begin(), gbuffer.end());
    }
    if (s_rbPoolMode == gfxTargetPoolMode_InGame)
    {
        const std::vector<pmRenderTargetPoolEntry> mission = {
            // The water's mirrored view and the sea's normal map.
            {512, 512, 1, pmTextureFormat(kRbColourFormat), 0},
            {512, 512, 1, pmTextureFormat(kRbDepthStencilFormat), 0},
            {512, 256, 1, pmTextureFormat(kRbColourFormat), 0},
            // The water's copy of the lit scene it refracts.
            {width, height, 1, pmTextureFormat(kRbColourFormat), 0},
            // The scene shadows' map of four splits.
            {slSceneShadow_MapSize, slSceneShadow_MapSize, 1, pmTextureFormat(slSceneShadow_MapFormat), 0},
        };
        entries.insert(entries.end(), mission.begin(), mission.end());
    }
    if (s_rbPoolMode == gfxTargetPoolMode_PlaneSelect)
    {
        // The plane view's colour and depth at the widescreen size.
        int32_t viewWidth = int32_t(width), viewHeight = int32_t(height);
        // Works on signed copies, since the fit changes one of the two sides in place and the full
        // size is still needed for the other entries.
        gfxRenderBuffer_FitToWidescreen(viewWidth, viewHeight);
        entries.push_back({uint32_t(viewWidth), uint32_t(viewHeight), 1, pmTextureFormat(kRbColourFormat), 0});
        entries.push_back({uint32_t(viewWidth), uint32_t(viewHeight), 1, pmTextureFormat(kRbDepthStencilFormat), 0});
    }
    // The plane shadow buffers and their depth targets (the front end's plane views take the
    // larger front-end sizes: besides the plane screens' the network menu's customisation preview,
    // on the front end's list).
    gfxSwarmPlaneShadow_DescribeTargetPool(&entries, s_rbPoolMode != gfxTargetPoolMode_InGame);
    pmRenderTargetPool_SetEntries(entries.data(), int32_t(entries.size()));
}

gfxTargetPoolMode gfxRenderBuffer_GetTargetPoolMode() { return s_rbPoolMode; }

void gfxRenderBuffer_FitToWidescreen(int32_t& width, int32_t& height)
{
    constexpr float kWidescreen = 1.7777778f;
    // Shrinks or extends one side to reach the widescreen ratio. 2560 by 1080 is wider (about
    // 2.37), so the width becomes 1920; 1280 by 1024 is narrower (1.25), so the height becomes
    // 720. The height test comes first to avoid dividing by zero, and a height of 0 is then worked
    // out from the width.
    if (height > 0 && float(width) / float(height) > kWidescreen)
        width = int32_t(std::lround(float(height) * kWidescreen));
    else
        height = int32_t(std::lround(float(width) / kWidescreen));
}

// Set while the pool is taken down between two lists (a mission's entry and exit).
static bool s_rbPoolDestroyed = false;

void gfxRenderBuffer_DestroyTargetPool()
{
    if (!pmRenderTargetPool_Exists())
        return;
    // Held targets are only reported; the pool is destroyed all the same. The slots in the shared
    // state are not cleared here, so the frame's targets have to be released before this call.
    if (const int32_t held = pmRenderTargetPool_GetInUseCount(); held > 0)
        crLog_Error("gfxRenderBuffer_RecreateTargetPool - %d render target(s) still held while the pool is remade\n", held);
    pmRenderTargetPool_Destroy();
    // Tells gfxRenderBuffer_RecreateTargetPool that a pool did exist and has to come back, as
    // opposed to one that was never created.
    s_rbPoolDestroyed = true;
}

int32_t gfxRenderBuffer_GetTargetPoolMemoryPool(gfxTargetPoolMode mode)
{
    const int32_t kind = mode == gfxTargetPoolMode_InGame        ? coMemoryPoolType_RenderTargets
                         : mode == gfxTargetPoolMode_PlaneSelect ? coMemoryPoolType_PlaneSelect
                                                                 : coMemoryPoolType_FrontEndCommon;
    // Before the configurations exist (start-up, tests without them) the pool goes to Global.
    const coMemoryPools* pools = coMemoryPools::GetInstance();
    // A configuration that lacks the wanted pool falls back in the same way as no configuration at
    // all, so the caller can push the result without testing it.
    return pools != nullptr && pools->GetPool(kind) != nullptr ? kind : coMemoryPoolType_Global;
}

void gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode mode)
{
    // Stored before the early return, so the mode is remembered even when there is no pool to
    // remake yet.
    s_rbPoolMode = mode;
    if (!pmRenderTargetPool_Exists() && !s_rbPoolDestroyed)
        return;
    // Does nothing when the pool was already taken down by a separate call, which is the usual
    // split when memory pools are switched in between.
    gfxRenderBuffer_DestroyTargetPool();
    // The mission's list lives in "RenderTargets", the plane screens' in "PlaneSelect", the front
    // end's in "FrontEndCommon": each pool is taken down before the configuration switch that
    // destroys its memory pool.
    const int32_t kind = gfxRenderBuffer_GetTargetPoolMemoryPool(mode);
    // The pool is created between the push and the pop so that its memory comes from the chosen
    // memory pool. The pop must name the same kind, which is why it is worked out once and kept.
    coMemoryPools::PushPool(kind);
    pmRenderTargetPool_Create();
    coMemoryPools::PopPool(kind);
    s_rbPoolDestroyed = false;
}

int32_t gfxRenderBuffer_GetStartupCount()
{
    return s_rb.startups;
}

void gfxRenderBuffer_ResolveFrameSymbols()
{
    if (!pmShaderSymbols_IsStarted())
        return;
    for (int32_t i = 0; i < kFsCount; ++i)
        s_rbFrameSymbols[i] = pmShaderSymbols_GetId(k_rbFrameSymbolNames[i]);
    // Records which symbol table the ids belong to. The ids are used without a further check when
    // the lighting constants are set, so they must be resolved again after the table restarts.
    s_rbFrameSymbolsGeneration = pmShaderSymbols_GetGeneration();
}

bool gfxRenderBuffer_AreFrameSymbolsResolved()
{
    // A different generation means the stored ids may now stand for other names, so they count as
    // unresolved even though none of them is negative.
    if (!pmShaderSymbols_IsStarted() || s_rbFrameSymbolsGeneration != pmShaderSymbols_GetGeneration())
        return false;
    for (pmShaderSymbolId id : s_rbFrameSymbols)
        if (id < 0)
            return false;
    return true;
}

void gfxRenderBuffer_AcquireRenderTargets()
{
    if (s_rb.viewport == nullptr)
        return;
    const int32_t misses = pmRenderTargetPool_Acquire(&s_rb.acquired, &s_rb.request);
    // A miss is counted and logged but does not stop the frame: the slots are attached below as
    // the pool left them. The running count is handed to the log call and is never reset here.
    if (misses != 0)
    {
        ++s_rb.acquireFailures;
        crLog_ErrorRepeated(s_rb.acquireFailures, "gfxRenderBuffer_AcquireRenderTargets failed acquiring render targets.");
    }
    pmTarget* target = RbTarget();
    // Colour target i takes slot i, here slots 0 and 1. The depth-stencil sits in slot 4 because
    // the four slots before it belong to the four possible colour formats.
    for (uint32_t i = 0; i < s_rb.target.colourCount; ++i)
        pmTarget_SetColorTexture(target, s_rb.acquired.textures[i], int32_t(i));
    pmTarget_SetDepthStencilTexture(target, s_rb.acquired.textures[4]);
    // The debug page's request to log the pool's use: the pool counts from this frame's targets on
    // and logs at the next frame's.
    if (gfxRenderSwitches& switches = gfxRender_GetSwitches(); switches.printRenderTargets)
    {
        // Cleared as soon as it is seen, so one click in the debug page asks for one report and
        // not one a frame.
        switches.printRenderTargets = false;
        pmRenderTargetPool_RequestStats();
    }
    pmRenderTargetPool_PrintStats();
}

// The targets must have been acquired first, because the clear at the start of rendering works on
// the textures attached to the viewport. Colour is cleared to mid grey with alpha 0, depth to 1
// and stencil to 0.
void gfxRenderBuffer_BeginRender(const maMatrix4x4& cameraMatrix, const maProjection& projection)
{
    if (s_rb.viewport == nullptr)
        return;
    pmViewport_SetCameraMatrix(s_rb.viewport, cameraMatrix);
    pmViewport_SetProjection(s_rb.viewport, projection);
    pmViewport_SetClearColor(s_rb.viewport, 0.5f, 0.5f, 0.5f, 0.0f);
    pmViewport_BeginRender(s_rb.viewport, pmClear_All, 1.0f, 0);
}

void gfxRenderBuffer_BindGBuffer()
{
    if (s_rb.viewport == nullptr)
    {
        crLog_Error("gfxRenderBuffer_BindGBuffer() was called with a NULL gbuffer. Aborting function.");
        return;
    }
    pmTexture* depth = gfxRenderBuffer_GetViewDepthTexture();
    // The test is for 0 or above because 0 is treated as a usable id and -1 marks an unresolved
    // one.
    if (s_rb.viewDepthSymbol >= 0)
        pmShaderSymbolId_SetTextureWithSampler(s_rb.viewDepthSymbol, depth, &pmSamplerState_PointWrap);
    // Gives up only the handle fetched above. The texture itself stays in slot 1 until
    // gfxRenderBuffer_ReleaseDepthTargets.
    if (depth != nullptr)
        pmTexture_Destroy(depth);
}

void gfxRenderBuffer_EndRender()
{
    if (s_rb.viewport != nullptr)
        pmViewport_EndRender(s_rb.viewport);
}

// Colour goes back separately from depth, so later passes can still read the view depth. Detaching
// it keeps the target from pointing at a texture the pool may lend to someone else.
void gfxRenderBuffer_ReleaseColorTarget()
{
    RbReleaseSlot(0);
    if (pmTarget* target = RbTarget())
        pmTarget_SetColorTexture(target, nullptr, 0);
}

void gfxRenderBuffer_ReleaseDepthTargets()
{
    // Slot 1 is the view depth, attached as colour target 1, and slot 4 the depth-stencil. Both
    // are detached below for the same reason as the colour.
    RbReleaseSlot(1);
    RbReleaseSlot(4);
    if (pmTarget* target = RbTarget())
    {
        pmTarget_SetColorTexture(target, nullptr, 1);
        pmTarget_SetDepthStencilTexture(target, nullptr);
    }
}

pmViewport* gfxRenderBuffer_GetViewport()
{
    return s_rb.viewport;
}

pmTexture* gfxRenderBuffer_GetColorTexture()
{
    return pmTarget_GetColorTexture(RbTarget(), 0);
}

// The caller owns the returned handle and has to destroy it when it is not null, as
// gfxRenderBuffer_BindGBuffer and the light passes do.
pmTexture* gfxRenderBuffer_GetViewDepthTexture()
{
    return pmTarget_GetColorTexture(RbTarget(), 1);
}

pmTexture* gfxRenderBuffer_GetDepthStencilTexture()
{
    return pmTarget_GetDepthStencilTexture(RbTarget());
}

const pmRenderTargetRequest& gfxRenderBuffer_GetPoolRequest()
{
    return s_rb.request;
}

int32_t gfxRenderBuffer_GetAcquireFailureCount()
{
    return s_rb.acquireFailures;
}

void gfxRenderBuffer_SetFrameLightingConstants()
{
    gfxEnvironment* environment = RbEnvironment();
    if (environment == nullptr || !pmShaderSymbols_IsStarted())
        return;
    for (int32_t sampler = 0; sampler < 6; ++sampler)
        pmSamplerState_Set(&pmSamplerState_TrilinearWrap, sampler);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    // The mirrored view keeps the rasteriser state it set up itself. Mirroring reverses the
    // winding of triangles, so forcing the normal culling here would drop the faces that should be
    // seen.
    if (!environment->waterReflectionInProgress)
        pmRasteriserState_Set(&pmRasteriserState_CullCW);

    maVector3D sun = gfxEnvironmentHandOver::GetSunDirection();
    const float length = std::sqrt(sun.x * sun.x + sun.y * sun.y + sun.z * sun.z);
    // The shaders get the direction the light travels, so the vector to the sun is negated and
    // brought to length 1: (3, 4, 0) has length 5 and gives (-0.6, -0.8, 0). A zero vector becomes
    // straight down instead of dividing by zero.
    const maVector3D d = length > 0.0f ? maVector3D(-sun.x / length, -sun.y / length, -sun.z / length)
                                       : maVector3D(0.0f, -1.0f, 0.0f);
    pmShaderSymbolId_SetVector3D(pmShaderSymbols_GetId("g_lightDirection"), d.x, d.y, d.z);
    // The view-space direction belongs to the viewport on top of the stack, so it has to be set
    // again when another view is drawn. With an empty stack the constant is not written.
    if (pmViewport* top = pmViewportStack_GetTop())
    {
        const maMatrix4x4& view = pmViewport_GetViewMatrix(top);
        // Row vectors: v * M, rotation part only.
        const float vx = d.x * view.m[0][0] + d.y * view.m[1][0] + d.z * view.m[2][0];
        const float vy = d.x * view.m[0][1] + d.y * view.m[1][1] + d.z * view.m[2][1];
        const float vz = d.x * view.m[0][2] + d.y * view.m[1][2] + d.z * view.m[2][2];
        pmShaderSymbolId_SetVector3D(pmShaderSymbols_GetId("g_pmLightDirection_ViewSpace"), vx, vy, vz);
    }
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("g_pmMasksTexture"), environment->masksTexture);

    // Skips a symbol that was not resolved, so one missing name does not stop the others. Single
    // values travel in x with the rest set to 0.
    auto set4 = [](int32_t index, float x, float y, float z, float w) {
        if (s_rbFrameSymbols[index] >= 0)
            pmShaderSymbolId_SetVector4D(s_rbFrameSymbols[index], x, y, z, w);
    };
    if (s_rbFrameSymbols[kFsDiffTone] >= 0)
        pmShaderSymbolId_SetTextureWithSampler(s_rbFrameSymbols[kFsDiffTone], environment->diffuseToneTexture,
                                               &pmSamplerState_TrilinearClamp);
    if (s_rbFrameSymbols[kFsSpecTone] >= 0)
        pmShaderSymbolId_SetTextureWithSampler(s_rbFrameSymbols[kFsSpecTone], environment->specularToneTexture,
                                               &pmSamplerState_TrilinearClamp);
    const gfxStageSettings* stage = environment->GetCurrentStage();
    // Without a current stage these constants are not written and keep their last values.
    if (stage != nullptr)
    {
        const gfxLightSettings& l = stage->LightSettings;
        set4(kFsMood, l.Mood, 0.0f, 0.0f, 0.0f);
        set4(kFsMoodDiffuse, l.ToneDiffuse, 0.0f, 0.0f, 0.0f);
        set4(kFsMoodSpecular, l.ToneSpecular, 0.0f, 0.0f, 0.0f);
        set4(kFsBloomParam, l.BloomParam.x, l.BloomParam.y, 0.0f, 0.0f);
        set4(kFsBrightPassParam, l.BrightPassParam.x, l.BrightPassParam.y, 0.0f, 0.0f);
        set4(kFsShadowPerc, l.ShadowPerc, 0.0f, 0.0f, 0.0f);
        set4(kFsTerrainSpecular, l.TerrainSpecularCutoff, l.TerrainSpecularIntensity, 0.0f, 0.0f);
        set4(kFsTerrainNormalBias, l.TerrainVertexNormalBias, 0.0f, 0.0f, 0.0f);
    }
    const float s = environment->GetLevelSettings().SunShadowAmount;
    // Sends the amount and its complement, so 0.3 arrives as (0.3, 0.7, 0, 0). It comes from the
    // level and not from the stage, hence its place outside the test above.
    set4(kFsAreaLightSunShadow, s, 1.0f - s, 0.0f, 0.0f);
}

// ---- Render-pass entry points ----

void gfxRender_TerrainOffscreen()
{
    gfxEnvironment* environment = RbEnvironment();
    if (environment == nullptr || !environment->terrainEnabled)
        return;
    // The clipmaps' splat of the frame, drawn off-screen before the scene.
    if (gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance())
        planet->UpdateTerrainTextures();
    // Counts that the step was reached: it goes up even when there is no planet environment to
    // draw. The other terrain counters, except the one for the deferred sun, work alike.
    ++environment->passes.terrainOffscreen;
}

namespace
{
// The terrain step's environment when the step draws.
gfxEnvironment* RbTerrainStep()
{
    // Needs both the render switch and the level's own terrain flag. The off-screen splat above
    // looks at the level's flag alone.
    gfxEnvironment* environment = gfxRender_GetSwitches().terrain ? RbEnvironment() : nullptr;
    return environment != nullptr && environment->terrainEnabled ? environment : nullptr;
}
} // namespace

void gfxRender_KickTerrainCull(pmViewport* viewport)
{
    if (RbTerrainStep() == nullptr)
        return;
    if (gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance())
        planet->KickTerrainCull(viewport);
}

void gfxRender_FinishTerrainCull()
{
    // Not tied to the terrain switch, unlike the kick, so a cull started before the switch was
    // turned off is still finished.
    if (gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance())
        planet->FinishTerrainCull();
}

namespace
{
// The terrain resolved its deferred variants and the scene is being drawn into the render buffer:
// the terrain goes into the G-buffer and takes the sun in a pass over it.
bool RbTerrainGoesDeferred()
{
    const slTerrainRendererResources* resources = slTerrainRendererResources::GetInstance();
    // The last test keeps other views, such as the water's mirrored one, on the forward path: the
    // G-buffer borrows the render buffer's depth and camera, which fit no other viewport.
    return resources != nullptr && resources->IsDeferred() && slDeferredShading_GetGBuffer() != nullptr &&
           s_rb.viewport != nullptr && pmViewportStack_GetTop() == s_rb.viewport;
}

// The G-buffer begun over the render buffer's depth and stencil (the terrain is tested against
// what the scene drew before it and what follows against the terrain), its colour targets cleared
// (albedo alpha 0: nothing drawn).
bool RbBeginTerrainGBuffer()
{
    pmViewport* gbuffer = slDeferredShading_GetGBuffer();
    slDeferredShading_AcquireRenderTargets();
    pmTexture* albedo = pmViewport_GetColorTargetTexture(gbuffer, 0);
    // The render buffer's own depth-stencil is part of the condition because the G-buffer is about
    // to be drawn over it.
    const bool complete = albedo != nullptr && s_rb.acquired.textures[4] != nullptr;
    if (albedo != nullptr)
        pmTexture_Destroy(albedo);
    // Whatever was acquired is given back before reporting failure. The caller then draws the
    // terrain forward into the render buffer and does not call RbEndTerrainGBuffer.
    if (!complete)
    {
        slDeferredShading_ReleaseSurfaceTargets();
        slDeferredShading_ReleaseDepthTargets();
        return false;
    }
    pmViewport_SetDepthStencilTargetTexture(gbuffer, s_rb.acquired.textures[4]);
    // Camera and projection are copied from the render buffer so that the terrain's depths can be
    // compared with those the scene has already written.
    pmViewport_SetCameraMatrix(gbuffer, pmViewport_GetCameraMatrix(s_rb.viewport));
    pmViewport_SetProjection(gbuffer, pmViewport_GetProjectionParams(s_rb.viewport));
    pmViewport_SetClearColor(gbuffer, 0.5f, 0.5f, 0.5f, 0.0f);
    // Only the four colour targets are named in the clear. Clearing depth as well would wipe the
    // scene drawn so far, and the terrain would cover objects in front of it.
    pmViewport_BeginRender(gbuffer, pmClear_Colour | pmClear_Colour1 | pmClear_Colour2 | pmClear_Colour3, 1.0f, 0);
    return true;
}

// The sun over the terrain's G-buffer into the render buffer (colour and view depth), then the
// G-buffer's targets back to the pool. Returns whether the pass drew.
bool RbEndTerrainGBuffer()
{
    pmViewport* gbuffer = slDeferredShading_GetGBuffer();
    // Drawing into the G-buffer has to end before the sun pass below reads the same textures.
    slDeferredShading_EndRender();
    // Targets 0, 2 and 3 are the diffuse, normal and view depth. Each getter returns a handle that
    // is destroyed after the pass.
    pmTexture* albedo = pmViewport_GetColorTargetTexture(gbuffer, 0);
    pmTexture* normal = pmViewport_GetColorTargetTexture(gbuffer, 2);
    pmTexture* depth = pmViewport_GetColorTargetTexture(gbuffer, 3);
    const gfxLightManager* manager = gfxLightManager::GetInstance();
    slDeferredLightManager* lights = manager != nullptr ? manager->GetLightManager() : nullptr;
    // Developer option "skipDeferredSun": the G-buffer drawn but not lit (the ground left out of
    // the frame; the reference-image tests show the loss).
    static const bool skip = enEnvironment_HasOption("skipDeferredSun");
    // Comes out false without a light list, with the developer option set, or when no sun light
    // was drawn. The clean-up below runs in all these cases.
    const bool drawn = lights != nullptr && !skip && lights->DrawSunLight(albedo, normal, depth) > 0;
    for (pmTexture* texture : {albedo, normal, depth})
        if (texture != nullptr)
            pmTexture_Destroy(texture);
    // The passes after the terrain find the states the forward ground leaves.
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    // The render buffer's depth is not the G-buffer's to give back.
    pmViewport_SetDepthStencilTargetTexture(gbuffer, nullptr);
    slDeferredShading_ReleaseSurfaceTargets();
    slDeferredShading_ReleaseDepthTargets();
    return drawn;
}
} // namespace

void gfxRender_Terrain()
{
    gfxEnvironment* environment = RbTerrainStep();
    if (environment == nullptr)
        return;
    // Runs before the G-buffer is begun, so the view-space sun direction is taken from the
    // viewport the terrain was asked to draw into.
    gfxRenderBuffer_SetFrameLightingConstants();
    if (gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance())
    {
        planet->CullTerrain(pmViewportStack_GetTop());
        planet->SetTerrainLighting();
        // The order of the two calls matters: the G-buffer is begun only when the terrain
        // qualifies, and the result records whether there is one to end. RenderTerrain runs either
        // way.
        const bool deferred = RbTerrainGoesDeferred() && RbBeginTerrainGBuffer();
        planet->RenderTerrain();
        if (deferred && RbEndTerrainGBuffer())
        {
            ++environment->passes.terrainDeferredSun;
            static bool logged = false;
            if (!logged)
                crLog_Info("Terrain: lit by the sun pass over the G-buffer\n");
            logged = true;
        }
        // Undoes SetTerrainLighting, so that the passes after the terrain do not inherit its
        // lighting.
        planet->SetDefaultLighting();
    }
    ++environment->passes.terrain;
}

void gfxRender_TerrainShadowTexture(pmTexture* texture, const maMatrix4x4& projection)
{
    if (gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance())
        planet->RenderTerrainGroundShadows(texture, projection);
    if (gfxEnvironment* environment = RbEnvironment())
        ++environment->passes.terrainShadowTexture;
}

gfxWaterReflectionContents gfxRender_WaterReflectionContents()
{
    // The callbacks capture nothing and look up each manager when they run, so the structure stays
    // usable after a level's objects have been replaced.
    gfxWaterReflectionContents contents;
    contents.opaque = [](float) {
        const cnCollisionManager* collision = cnCollisionManager::GetInstance();
        if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance())
            buildings->Draw(0, collision != nullptr ? collision->GetWaterTop() : 0.0f);
    };
    contents.ships = [] { gfxRender_OtherSwarms(true); };
    // The burning districts are mirrored in the water.
    contents.effects = [](pmViewport*) { gfxFires_RenderReflection(); };
    // No landmark, ship or fire in the level: nothing to mirror.
    contents.anything = [] {
        const gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance();
        const gfxSwarmSlotRegistry* ships = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Ship);
        // Fires are counted backwards: fewer free places than the pool holds means at least one is
        // in use. The started test comes first, so the free count is asked for only while the
        // fires are running.
        return (buildings != nullptr && buildings->GetLandmarkCount() > 0) || (ships != nullptr && ships->GetCount() > 0) ||
               (gfxFires_IsStarted() && gfxFires_GetFreeCount() < gfxFires_PoolSize);
    };
    return contents;
}

int32_t gfxRender_OtherSwarms(bool shipsOnly)
{
    const gfxRenderSwitches& switches = gfxRender_GetSwitches();
    // The mirrored view passes true and gets ships alone. Otherwise the ships follow the other
    // swarms, and the result adds up what the individual passes return. The spotlights have no
    // switch of their own here.
    const int32_t vehicles = shipsOnly ? 0
                                       : gfxSwarmVehicles_RenderAll(switches.vehicles, switches.flakGuns) + gfxSwarmSpotlights_RenderAll() +
                                             (switches.infantry ? gfxSwarmInfantry_RenderAll() : 0) +
                                             (switches.debugModel ? gfxSwarmActorDebugBox_RenderAll() : 0);
    return vehicles + gfxSwarmShips_RenderAll();
}

void gfxRender_WaterReflection()
{
    gfxEnvironment* environment = RbEnvironment();
    if (environment == nullptr)
        return;
    ++environment->passes.waterReflection;
    const gfxWaterReflectionContents contents = gfxRender_WaterReflectionContents();
    // Without water there is no mirrored view to draw, but the fires' reflection call is still
    // made. Its callback ignores the viewport argument, so null can be passed.
    if (gfxWater::IsStarted())
        gfxWater::RenderOffscreen(contents);
    else
        contents.effects(nullptr);
}

void gfxRender_Water(pmTexture* colourTexture, pmTexture* depthTexture)
{
    if (gfxEnvironment* environment = RbEnvironment())
    {
        ++environment->passes.water;
        gfxWater::RenderFrame(colourTexture, depthTexture);
    }
}

void gfxRender_WaterEnd()
{
    if (gfxEnvironment* environment = RbEnvironment())
    {
        ++environment->passes.waterEnd;
        gfxWater::EndFrame();
    }
}

void gfxRender_SkyDome()
{
    if (!gfxRender_GetSwitches().sky)
        return;
    if (gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance())
        planet->RenderSky();
    if (gfxEnvironment* environment = RbEnvironment())
        ++environment->passes.skyDome;
}

void gfxRender_SunOcclusion()
{
    if (gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance())
        planet->RenderSunOcclusion();
    // The flag decides only whether the pass is counted; the planet environment is asked to draw
    // in either case.
    if (gfxEnvironment* environment = RbEnvironment(); environment != nullptr && environment->hasSunOcclusion)
        ++environment->passes.sunOcclusion;
}

bool gfxRender_HasCityScape()
{
    if (!gfxRender_GetSwitches().cityscape)
        return false;
    const gfxEnvironment* environment = RbEnvironment();
    if (environment == nullptr || !environment->cityScapeEnabled)
        return false;
    const gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance();
    // Either source is enough: the environment's own flag or a planet environment with a city it
    // can draw. The switch and the level's flag above can veto both.
    return environment->hasCityScape || (planet != nullptr && planet->HasDrawableCityScape());
}

namespace
{
// One cityscape pass: counted, then the level's city through the planet environment.
template <class Pass>
void RbCityScapePass(Pass pass)
{
    if (!gfxRender_HasCityScape())
        return;
    // The environment is used without a null test because gfxRender_HasCityScape returned true,
    // which it does only when there is one. The counter goes up once a pass, so begin, models,
    // impostors and end add 4.
    ++RbEnvironment()->passes.cityScape;
    if (gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance())
        pass(*planet);
}
} // namespace

void gfxRender_CityScapeBegin()
{
    RbCityScapePass([](gfxPlanetEnvironment& planet) {
        planet.BeginCityScape();
        // This lighting stays in force for the model and impostor passes until
        // gfxRender_CityScapeEnd puts the default back, so the begin and end calls have to come in
        // pairs.
        planet.SetCityScapeLighting();
    });
}

void gfxRender_CityScapeModels()
{
    RbCityScapePass([](gfxPlanetEnvironment& planet) { planet.RenderCityScapeModels(); });
}

void gfxRender_CityScapeImpostors()
{
    RbCityScapePass([](gfxPlanetEnvironment& planet) { planet.RenderCityScapeImpostors(); });
}

void gfxRender_CityScapeImpostorUpdate()
{
    RbCityScapePass([](gfxPlanetEnvironment& planet) { planet.UpdateCityScapeImpostors(); });
}

void gfxRender_CityScapeEnd()
{
    RbCityScapePass([](gfxPlanetEnvironment& planet) {
        planet.EndCityScape();
        planet.SetDefaultLighting();
    });
}

// Gathers the frame's lights from their separate sources, so it has to run before the passes that
// draw them, including the sun pass over the terrain's G-buffer.
void gfxRender_AddFrameLights()
{
    // The muzzle flares light their own aircraft (two lights a plane at most, kept a frame).
    gfxSwarmPlaneInstance::BeginLightFrame();
    // The level's sun light and fog volume.
    if (gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance())
        planet->SetupFrameLighting();
    // Comes after BeginLightFrame because the flares' lights on their aircraft belong to the frame
    // opened there.
    if (gfxMuzzleFlareManager* flares = gfxMuzzleFlareManager::GetInstance())
        flares->AddLights();
    // Then one light for each burning fire zone.
    gfxFires_AddLights();
}
