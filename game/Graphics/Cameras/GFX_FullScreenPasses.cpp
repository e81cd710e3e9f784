/*
 * Runs the full-screen effects that turn the rendered scene into the final picture. TakeSceneImage
 * puts the scene into post-processing viewport 0, RenderPasses draws each pass from viewport 0
 * into viewport 1 and swaps their textures, then builds the bloom in two small buffers.
 * ComposeInto combines image, bloom, glare, grading and vignette into the main viewport, draws the
 * overlays over it and gives the targets back. Startup must have made the viewports first; their
 * textures are held only between acquire and release. The file-level state carries targets, kernel
 * and frame record between these calls, and settings reach the shaders as named symbols.
 */
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Graphics/Cameras/GFX_FullScreenTargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/CO_GameMemoryPools.h"
#include "GFX_RenderDevice.h"
#include "GFX_SimpleShaderManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Cameras/GFX_FullScreenRecords.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Environmental/GFX_Weather.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/GFX_AAManager.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "PM_Draw.h"
#include "PM_RenderEventMarkers.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr uint32_t kFspBloomWidth = 512;
constexpr uint32_t kFspBloomHeight = 256;
constexpr pmTextureFormat kFspColourFormat = pmTextureFormat(11);

// An offscreen viewport with the pool request that fills it. Texture slots 0 to 3 are colour and
// slot 4 is depth-stencil. The viewport lives until FspDestroy, while the textures come and go
// with acquire and release.
struct FspTarget
{
    pmViewport* viewport = nullptr;
    pmRenderTargetRequest request = {};
    pmRenderTargetSet acquired = {};
    // Stops a second acquire from taking more textures and a second release from giving back what
    // is not held.
    bool acquiredFlag = false;
    int32_t failures = 0;
};

struct FspState
{
    bool started = false;
    FspTarget post[2];
    FspTarget bloom[2];
    // Post-processing viewport 0 holds the render buffer's lent textures (not the pool's).
    bool lent = false;
    // The render buffer's size as read at startup; a new size takes effect with the next Startup.
    uint32_t width = 0;
    uint32_t height = 0;
    float nearDistance = 1.0f;
    float farDistance = 10000.0f;
    maVector3D camera = maVector3D(0.0f, 0.0f, 0.0f);
    float offsets[16][4] = {};
    float weights[16][4] = {};
    int32_t depthWarnings = 0;
    float glareIntensity = 0.0f;
};

FspState s_fsp;

// The shader symbols keep what the passes give them (the kernel's arrays) for the whole run: they
// are made in the global pool, whatever pool the mission holds.
class FspGlobalPool
{
public:
    // Pushes the pool for the lifetime of a scope. Copies are forbidden because each one would pop
    // the pool once more.
    FspGlobalPool() { coMemoryPools::PushPool(coMemoryPoolType_Global); }
    ~FspGlobalPool() { coMemoryPools::PopPool(coMemoryPoolType_Global); }
    FspGlobalPool(const FspGlobalPool&) = delete;
    FspGlobalPool& operator=(const FspGlobalPool&) = delete;
};

// The overlays' textures by name, when the texture dictionary has them.
enum FspOverlayTexture
{
    // These values index k_fspOverlayNames and s_fspOverlays, so the order has to match the names.
    kFspRedMist,
    kFspVignette,
    kFspDeathRadial,
    kFspDeathNoise,
    kFspOverlayCount
};
const char* const k_fspOverlayNames[kFspOverlayCount] = {"RedMistPlain", "vignette", "deathEffectRadial",
                                                         "deathEffectNoise"};
// Each non-null entry holds one reference, dropped on replacement or at shutdown.
pmTexture* s_fspOverlays[kFspOverlayCount] = {};

pmTexture* FspOverlay(FspOverlayTexture which)
{
    return s_fspOverlays[which];
}

// A named GPU marker (a debug group) around a pass.
class FspMarker
{
public:
    explicit FspMarker(const char* name)
    {
        if (pmRenderEventMarkers* markers = pmRenderEventMarkers::GetInstance())
            markers->Begin(name);
    }
    ~FspMarker()
    {
        if (pmRenderEventMarkers* markers = pmRenderEventMarkers::GetInstance())
            markers->End();
    }
    FspMarker(const FspMarker&) = delete;
    FspMarker& operator=(const FspMarker&) = delete;
};
gfxFullScreenQuality s_fspQuality;
gfxFullScreenDebugToggles s_fspDebug;
gfxFullScreenFrameRecord s_fspRecord;

// Pass lists end with gfxFullScreenPass_End, which is how RenderPasses finds their length.
const int32_t k_fspPassNone[] = {gfxFullScreenPass_End};
const int32_t k_fspPassDepthOfField[] = {gfxFullScreenPass_DepthOfField, gfxFullScreenPass_End};
const int32_t k_fspPassRadialBlur[] = {gfxFullScreenPass_RadialBlur, gfxFullScreenPass_End};

// The destination fractions are 641/1280 and 361/720 of the frame, 321/512 and 181/256 of a
// bloom buffer.
const gfxFullScreenBlit k_fspBlits[3] = {
    {{0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.50078125f, 0.50138891f}, 0, 0, 1},
    {{0.0f, 0.0f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.62695313f, 0.70703125f}, 1, 1, 2},
    {{0.0f, 0.0f, 0.625f, 0.703125f}, {0.0f, 0.0f, 0.62695313f, 0.70703125f}, 1, 2, 3},
};

// Indexed by pass kind, so the order must follow the gfxFullScreenPass values.
const gfxSimpleShaderType k_fspPassShaders[10] = {
    gfxSimpleShader_Im2D_PCT_Monochrome,  gfxSimpleShader_Im2D_PCT_Inverse,    gfxSimpleShader_Im2D_PCT_VerticalBlur,
    gfxSimpleShader_Im2D_PCT_HorizontalBlur, gfxSimpleShader_Im2D_PCT_BrightPass, gfxSimpleShader_Im2D_PCT_Combine,
    gfxSimpleShader_Im2D_PCT,             gfxSimpleShader_Im2D_PCT,            gfxSimpleShader_Im2D_PCT_RadialBlur,
    gfxSimpleShader_Im2D_PCT_DepthOfField,
};

// Indexed by the variant bits: 1 bloom, 2 glare, 4 vignetting. Variant 5, for example, is bloom
// with vignetting.
const char* const k_fspCombineShaders[8] = {
    "fullscreen_simple",
    "fullscreen_bloom",
    "fullscreen_glare",
    "fullscreen_combined_bloom_glare",
    "fullscreen_vignetting",
    "fullscreen_combined_bloom_vignetting",
    "fullscreen_combined_glare_vignetting",
    "fullscreen_combined_bloom_glare_vignetting",
};

// Returns -1 before the symbols are started. Callers test for that and leave the constant unset,
// so the passes can run without the symbol table.
pmShaderSymbolId FspSymbol(const char* name)
{
    return pmShaderSymbols_IsStarted() ? pmShaderSymbols_GetId(name) : -1;
}

void FspSet4(const char* name, float x, float y, float z, float w)
{
    const pmShaderSymbolId id = FspSymbol(name);
    if (id >= 0)
        pmShaderSymbolId_SetVector4D(id, x, y, z, w);
}

// The simple shader of a type; else the pass shader of that type by its record's name, when
// loaded (tools and tests load them without the global shader list).
pmShader* FspShader(gfxSimpleShaderType type)
{
    gfxRenderDevice* device = gfxRenderDevice_Get();
    gfxSimpleShaderManager* shaders = device != nullptr ? device->GetShaderManager() : nullptr;
    if (pmShader* shader = shaders != nullptr ? shaders->GetShader(type) : nullptr)
        return shader;
    // Fallback names for the types the passes use. A type missing here gives null, and FspQuad
    // then draws nothing.
    static const struct
    {
        gfxSimpleShaderType type;
        const char* name;
    } k_names[] = {
        {gfxSimpleShader_Im2D_PCT_Monochrome, "fs_monochrome"},
        {gfxSimpleShader_Im2D_PCT_Inverse, "fs_inverse"},
        {gfxSimpleShader_Im2D_PCT_VerticalBlur, "fs_verticalblur"},
        {gfxSimpleShader_Im2D_PCT_HorizontalBlur, "fs_horizontalblur"},
        {gfxSimpleShader_Im2D_PCT_BrightPass, "fs_brightpass"},
        {gfxSimpleShader_Im2D_PCT_Combine, "fs_combine"},
        {gfxSimpleShader_Im2D_PCT_RadialBlur, "fs_radialblur"},
        {gfxSimpleShader_Im2D_PCT_DepthOfField, "fs_depthoffield"},
        {gfxSimpleShader_Im2D_PCT_GaussBlur, "fs_gaussblur"},
        {gfxSimpleShader_Im2D_PCT_FinalCombiner, "fs_finalcombiner"},
        {gfxSimpleShader_Im2D_PCT_CopyColorAndDepth, "fs_copycoloranddepth"},
        {gfxSimpleShader_Im2D_PCT_Quincunx, "fs_quincunx"},
    };
    for (const auto& entry : k_names)
        if (entry.type == type)
            return pmShader_Find(entry.name);
    return nullptr;
}

// Prefers the shader made for this exact mix of effects and falls back to the general final
// combiner.
pmShader* FspCombineShader(int32_t variant)
{
    if (pmShader* shader = pmShader_Find(k_fspCombineShaders[variant]))
        return shader;
    return FspShader(gfxSimpleShader_Im2D_PCT_FinalCombiner);
}

pmViewport* FspMainViewport()
{
    gfxRenderDevice* device = gfxRenderDevice_Get();
    gfxViewport* main = device != nullptr ? device->GetMainViewport() : nullptr;
    return main != nullptr ? main->GetViewport() : nullptr;
}

// A target's texture for the pass that binds it: the getter's reference is dropped at once (the
// target keeps its own), so a caller that keeps the texture adds its own.
pmTexture* FspBorrow(pmTexture* referenced)
{
    if (referenced != nullptr)
        pmTexture_Destroy(referenced);
    return referenced;
}

pmTexture* FspColour(const FspTarget& target)
{
    return FspBorrow(pmTarget_GetColorTexture(pmViewport_GetTarget(target.viewport), 0));
}

// A quad over pixels (x0, y0)-(x1, y1) of the viewport being rendered with texture coordinates
// (u0, v0)-(u1, v1), no half-pixel offset. Nothing without a shader or a viewport being rendered.
void FspQuad(pmShader* shader, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
             uint32_t colour = 0xFFFFFFFFu)
{
    // Callers need not test the shader they looked up: a missing one skips the draw here.
    if (shader == nullptr || pmViewportStack_GetTop() == nullptr)
        return;
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    pmImmediate2D_SetShader(shader);
    // End is called only when Begin gave an iterator. The corners go top left, top right, bottom
    // left, bottom right, the order a triangle strip needs for a full rectangle.
    if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleStrip, 4))
    {
        const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}};
        for (const auto& c : corners)
        {
            // Position, colour, then texture coordinates: every vertex must be written in this
            // same order.
            pmWrite_Float2(it, c[0], c[1]);
            pmWrite_Colour2D(it, colour);
            pmWrite_Float2(it, c[2], c[3]);
        }
        pmImmediate2D_End();
    }
    pmImmediate2D_SetShader(nullptr);
}

// The whole viewport being rendered.
void FspFullQuad(pmShader* shader, float u0, float v0, float u1, float v1, uint32_t colour = 0xFFFFFFFFu)
{
    pmViewport* top = pmViewportStack_GetTop();
    if (top == nullptr)
        return;
    // Takes the size from the viewport's current rectangle, so a rectangle narrowed by FspBlit is
    // filled exactly.
    const pmViewportRect rect = pmViewport_GetViewportRect(top);
    FspQuad(shader, 0.0f, 0.0f, float(rect.width), float(rect.height), u0, v0, u1, v1, colour);
}

// Makes the viewport without textures and keeps the request, so that each frame can ask the pool
// for the same kind of target. Colour 0 and depth, in slot 4, get one level each.
pmViewport* FspCreateViewport(const pmTargetParameters& params, FspTarget* target)
{
    target->viewport = pmViewport_CreateOffscreen(&params);
    target->request = {};
    target->request.params = params;
    target->request.levels[0] = 1;
    target->request.levels[4] = 1;
    return target->viewport;
}

void FspAcquire(FspTarget& target, const char* failure)
{
    // Does nothing without a viewport, when the textures are already held, or before the pool
    // exists.
    if (target.viewport == nullptr || target.acquiredFlag || !pmRenderTargetPool_Exists())
        return;
    if (pmRenderTargetPool_Acquire(&target.acquired, &target.request) != 0)
    {
        ++target.failures;
        crLog_ErrorRepeated(target.failures, "%s", failure);
    }
    pmTarget* t = pmViewport_GetTarget(target.viewport);
    // Binds as many colour textures as the request names, and the depth only if the request has a
    // depth format.
    for (uint32_t i = 0; i < target.request.params.colourCount; ++i)
        pmTarget_SetColorTexture(t, target.acquired.textures[i], int32_t(i));
    if (target.request.params.depthFormat != pmTextureFormat_None)
        pmTarget_SetDepthStencilTexture(t, target.acquired.textures[4]);
    target.acquiredFlag = true;
}

void FspRelease(FspTarget& target)
{
    if (!target.acquiredFlag)
        return;
    pmTarget* t = pmViewport_GetTarget(target.viewport);
    // Null slots are skipped. They occur when a swap has moved a pool texture into the other
    // viewport's record.
    for (int32_t i = 0; i < 5; ++i)
        if (target.acquired.textures[i] != nullptr)
        {
            pmRenderTargetPool_Release(target.acquired.textures[i]);
            target.acquired.textures[i] = nullptr;
        }
    // Clears the bindings too, so the target no longer refers to textures the pool may hand out
    // again.
    for (int32_t i = 0; i < 4; ++i)
        pmTarget_SetColorTexture(t, nullptr, i);
    pmTarget_SetDepthStencilTexture(t, nullptr);
    target.acquiredFlag = false;
}

void FspDestroy(FspTarget& target)
{
    // The release has to come first because it reaches the target through the viewport. The reset
    // afterwards also clears the failure count.
    FspRelease(target);
    if (target.viewport != nullptr)
        pmViewport_Destroy(target.viewport);
    target = FspTarget();
}

// Sends the 16 offsets and weights. A symbol that does not exist is skipped.
void FspUploadKernel()
{
    const pmShaderSymbolId offsets = FspSymbol("m_avSampleOffsets");
    const pmShaderSymbolId weights = FspSymbol("m_avSampleWeights");
    if (offsets >= 0)
        pmShaderSymbolId_SetVector4DArray(offsets, &s_fsp.offsets[0][0], 16);
    if (weights >= 0)
        pmShaderSymbolId_SetVector4DArray(weights, &s_fsp.weights[0][0], 16);
}

// The stage in force, or the default settings without one (neutral grading, default bloom).
const gfxStageSettings* FspStage()
{
    // Built on the first call and reused. The result is therefore never null, and callers can read
    // the settings directly.
    static const gfxStageSettings k_default = gfxEnvironment_NeutralStage();
    gfxEnvironment* environment = gfxEnvironment::GetInstance();
    const gfxStageSettings* stage = environment != nullptr ? environment->GetCurrentStage() : nullptr;
    return stage != nullptr ? stage : &k_default;
}

// W by H of a viewport kind's target.
void FspKindSize(int32_t kind, uint32_t* width, uint32_t* height)
{
    // Kinds 2 and 3 are the bloom buffers with their fixed size; other kinds have the frame's
    // size.
    if (kind == 2 || kind == 3)
    {
        *width = kFspBloomWidth;
        *height = kFspBloomHeight;
        return;
    }
    *width = s_fsp.width;
    *height = s_fsp.height;
}

// One bloom step: the source's colour 0 drawn with the shader into a rectangle of the destination.
void FspBlit(int32_t step)
{
    // The table's steps run from viewport 0 to 1, from 1 to bloom buffer 0, and from there to
    // bloom buffer 1. Each step reads what the one before wrote, so they have to run in order.
    const gfxFullScreenBlit& blit = k_fspBlits[step];
    uint32_t w = 0;
    uint32_t h = 0;
    FspKindSize(blit.to, &w, &h);
    // The rectangle is recorded before the viewports are tested, so the frame record shows it even
    // when nothing is drawn.
    int32_t* pixels = s_fspRecord.blitPixels[step];
    gfxFullScreenEffects_GetBlitPixels(blit, w, h, pixels);
    s_fspRecord.blits = step + 1;
    pmViewport* from = gfxFullScreenEffects_GetViewport(blit.from);
    pmViewport* to = gfxFullScreenEffects_GetViewport(blit.to);
    if (from == nullptr || to == nullptr)
        return;
    pmTarget* target = pmViewport_GetTarget(to);
    // The target's rectangle is narrowed for this draw and put back at the end, since later passes
    // draw over the whole target.
    const pmViewportRect saved = pmTarget_GetViewportRect(target);
    const pmViewportRect rect = {pixels[0], pixels[1], pixels[2], pixels[3], 0.0f, 1.0f};
    pmTarget_SetViewportRect(target, &rect);
    pmViewport_BeginRender(to, 0, 1.0f, 0);
    static const gfxSimpleShaderType k_shaders[3] = {gfxSimpleShader_Im2D_PCT_BrightPass,
                                                     gfxSimpleShader_Im2D_PCT_GaussBlur,
                                                     gfxSimpleShader_Im2D_PCT_FinalCombiner};
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(FspBorrow(pmTarget_GetColorTexture(pmViewport_GetTarget(from), 0)),
                                                      &pmSamplerState_LinearClamp);
    // The source is stored as a corner and a size, so the far texture coordinates are their sums.
    FspFullQuad(FspShader(k_shaders[blit.shader]), blit.source[0], blit.source[1], blit.source[0] + blit.source[2],
                blit.source[1] + blit.source[3]);
    pmViewport_EndRender(to);
    pmTarget_SetViewportRect(target, &saved);
}

void FspDrawRedMist()
{
    gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    const float opacity = state.redMistOpacity.value;
    // FinalPass comes here while the opacity is above zero or the drawn flag is still set. The
    // flag thus gives one more call after the mist has faded, and that call clears it.
    if (opacity <= 0.0f)
    {
        state.redMistDrawn = false;
        return;
    }
    s_fspRecord.redMist = true;
    state.redMistDrawn = true;
    pmViewport* main = FspMainViewport();
    pmViewport* top = pmViewportStack_GetTop();
    if (main == nullptr || top == nullptr)
        return;
    // The centre's screen point puts the texture's centre there.
    float in[4] = {state.redMistCentre.x, state.redMistCentre.y, state.redMistCentre.z, 1.0f};
    // Receives the mist centre in screen pixels.
    float out[4] = {};
    pmTransform_LocalPointsToScreenPixels(out, in, 1);
    const pmViewportRect rect = pmViewport_GetViewportRect(top);
    // With the centre at pixel (960, 360) of 1280 by 720, u is 0.75 and v is 0.5. The quad then
    // runs over texture u from -0.25 to 0.75, which puts texture centre 0.5 at three quarters of
    // the screen width. An empty rectangle counts as centred.
    const float u = rect.width > 0 ? out[0] / float(rect.width) : 0.5f;
    const float v = rect.height > 0 ? out[1] / float(rect.height) : 0.5f;
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(FspOverlay(kFspRedMist), &pmSamplerState_LinearClamp);
    // The opacity goes into the top byte of the vertex colour; 0.5 gives 127.
    const uint32_t alpha = uint32_t(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
    // Uses the mist's own shader when it is loaded, otherwise the plain textured one.
    pmShader* mist = pmShader_Find("fullscreen_redmist");
    FspFullQuad(mist != nullptr ? mist : FspShader(gfxSimpleShader_Im2D_PCT), 0.5f - u, 0.5f - v, 1.5f - u, 1.5f - v,
                alpha << 24 | 0x00FF0000u);
}

void FspDrawDeathEffect()
{
    if (!gfxFullScreenEffects_IsDeathEffectActive())
        return;
    s_fspRecord.deathEffect = true;
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    pmShader* shader = pmShader_Find("deathEffect");
    pmViewport* top = pmViewportStack_GetTop();
    if (shader == nullptr || top == nullptr)
        return;
    // The stronger of death and damage drives the effect. From 0 to 1 it is blood red; from 1 to 2
    // it moves on to white.
    const float b = std::max(state.deathAmount, state.damageAmount);
    const pmViewportRect rect = pmViewport_GetViewportRect(top);
    // Crops the texture at top and bottom so that it is not stretched on a wide screen. At 1280 by
    // 720 this is (1 - 0.5625) / 2 = 0.21875, so v runs from 0.21875 to 0.78125.
    const float e = rect.width > 0 ? (1.0f - float(rect.height) / float(rect.width)) * 0.5f : 0.0f;
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(FspOverlay(kFspDeathRadial), &pmSamplerState_LinearWrap);
    FspSet4("m_pmdiffusecolor", 1.0f, 1.0f, 1.0f, 1.0f);
    // The two phases swing between -1 and 1 at different rates, so they do not move in step.
    FspSet4("g_phase", std::cos(state.deathClock), 0.0f, 0.0f, 0.0f);
    FspSet4("g_phase2", std::sin(1.3245234f * state.deathClock), 0.0f, 0.0f, 0.0f);
    FspSet4("g_intensity", b, 0.0f, 0.0f, 0.0f);
    if (const pmShaderSymbolId noise = FspSymbol("g_bloodNoise"); noise >= 0)
        pmShaderSymbolId_SetTexture(noise, FspOverlay(kFspDeathNoise));
    // Additive blood, then the reverse-subtracted cyan that reddens what is under it.
    if (b <= 1.0f)
        FspSet4("g_bloodColor", 0.4f, 0.0f, 0.0f, 0.0f);
    else
    {
        // Blends from the red of 0.4 to white without a jump at 1. An amount of 1.5 gives u = 0.5
        // and the colour (0.7, 0.5, 0.5); from 2 on all three parts equal u.
        const float u = b - 1.0f;
        if (u < 1.0f)
            FspSet4("g_bloodColor", u + 0.4f * (1.0f - u), u, u, 0.0f);
        else
            FspSet4("g_bloodColor", u, u, u, 0.0f);
    }
    FspSet4("g_alphaMod", 1.0f, 0.0f, 0.0f, 0.0f);
    pmBlendState_Set(&pmBlendState_AlphaAdditive, 0);
    FspFullQuad(shader, 0.0f, e, 1.0f, 1.0f - e);
    // Fades the subtracting draw out while the first one turns white: 1 up to an amount of 1, 0.5
    // at 1.5, and 0 from 2 on.
    const float k = b <= 1.0f ? 1.0f : std::max(2.0f - b, 0.0f);
    FspSet4("g_bloodColor", 0.0f, 0.75f * k, 0.75f * k, 0.0f);
    FspSet4("g_alphaMod", k, 0.0f, 0.0f, 0.0f);
    // Needs its own blend state because this draw takes green and blue away from the image, where
    // the first one added to it.
    pmBlendState_Set(&pmBlendState_AlphaBlendReverseSubtract, 0);
    FspFullQuad(shader, 0.0f, e, 1.0f, 1.0f - e);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
}

// Draws the vignette as a quad of its own. FinalPass uses it when another overlay is present, and
// then leaves the vignette out of the combine, so it does not darken the image twice.
void FspDrawCrosshairVignette()
{
    const float opacity = gfxFullScreenVignetting_GetOpacity();
    if (opacity <= 0.0f)
        return;
    s_fspRecord.crosshairVignette = true;
    // The inset cuts the same share off each side of the texture: 0.1 shows the range 0.1 to 0.9.
    // The quad's colour is black and carries just the opacity.
    const float c = gfxFullScreenVignetting_GetTextureInset();
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(FspOverlay(kFspVignette), &pmSamplerState_LinearClamp);
    const uint32_t alpha = uint32_t(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
    FspFullQuad(FspShader(gfxSimpleShader_Im2D_PCT), c, c, 1.0f - c, 1.0f - c, alpha << 24);
}
} // namespace

// ---- Tables and helpers ----

bool gfxFullScreenEffects_SetOverlayTexture(const char* name, pmTexture* texture)
{
    for (int32_t i = 0; i < kFspOverlayCount; ++i)
        if (std::strcmp(name, k_fspOverlayNames[i]) == 0)
        {
            // The new texture gains its reference before the old one loses its own, so setting the
            // same texture again cannot free it. Null empties the entry.
            if (texture != nullptr)
                pmTexture_AddReference(texture);
            if (s_fspOverlays[i] != nullptr)
                pmTexture_Destroy(s_fspOverlays[i]);
            s_fspOverlays[i] = texture;
            return true;
        }
    // An unknown name changes nothing and reports false.
    return false;
}

void gfxFullScreenEffects_SetQuality(const gfxFullScreenQuality& quality)
{
    s_fspQuality = quality;
}

const gfxFullScreenQuality& gfxFullScreenEffects_GetQuality()
{
    return s_fspQuality;
}

gfxFullScreenDebugToggles& gfxFullScreenEffects_GetDebugToggles()
{
    return s_fspDebug;
}

const int32_t* gfxFullScreenEffects_GetPassList(int32_t blurMode)
{
    // Modes without a pass of their own get the empty list; the bloom and the final combine still
    // run.
    switch (blurMode)
    {
    case gfxBlurMode_DepthOfField:
        return k_fspPassDepthOfField;
    case gfxBlurMode_RadialBlur:
        return k_fspPassRadialBlur;
    default:
        return k_fspPassNone;
    }
}

const gfxFullScreenBlit& gfxFullScreenEffects_GetBlit(int32_t step)
{
    // Steps outside 0 to 2 give the nearest valid entry.
    return k_fspBlits[std::clamp(step, 0, 2)];
}

void gfxFullScreenEffects_GetBlitPixels(const gfxFullScreenBlit& blit, uint32_t width, uint32_t height, int32_t out[4])
{
    // The result is x, y, width and height in pixels. Rounding to nearest matters because the
    // fractions are stored as floats: 0.50138891 of 720 is just over 361 and 0.62695313 of 512
    // just over 321.
    out[0] = int32_t(std::lround(blit.destination[0] * float(width)));
    out[1] = int32_t(std::lround(blit.destination[1] * float(height)));
    out[2] = int32_t(std::lround(blit.destination[2] * float(width)));
    out[3] = int32_t(std::lround(blit.destination[3] * float(height)));
}

// The deviation must not be zero. The leading factor cancels out when the kernel is normalised, so
// only the ratios between the weights matter there.
float gfxFullScreenEffects_Gaussian(float x, float y, float d)
{
    const float pi = 3.14159265358979f;
    return 1.0f / std::sqrt(2.0f * pi * d * d) * std::exp(-(x * x + y * y) / (2.0f * d * d));
}

// Fills a 13-tap diamond: the centre, 4 neighbours at distance 1, and 8 points two steps away. The
// last 3 of the 16 entries stay zero, so a shader loop over all 16 adds nothing for them.
int32_t gfxFullScreenEffects_BuildGaussianKernel(float width, float height, float multiplier, float deviation,
                                                 float offsets[16][4], float weights[16][4])
{
    std::memset(offsets, 0, sizeof(float) * 64);
    std::memset(weights, 0, sizeof(float) * 64);
    int32_t count = 0;
    float sum = 0.0f;
    for (int32_t x = -2; x <= 2; ++x)
        for (int32_t y = -2; y <= 2; ++y)
        {
            // Drops the corners of the 5 by 5 grid; without this test the 25 taps would overrun
            // the 16 entries.
            if (std::abs(x) + std::abs(y) > 2)
                continue;
            // Offsets are in texture coordinates, so one step is one pixel of an image of the
            // given size.
            offsets[count][0] = float(x) / width;
            offsets[count][1] = float(y) / height;
            offsets[count][2] = 0.0f;
            offsets[count][3] = 1.0f;
            const float w = gfxFullScreenEffects_Gaussian(float(x), float(y), deviation);
            for (float& component : weights[count])
                component = w;
            sum += w;
            ++count;
        }
    // Scales the weights so that each component sums to the multiplier and the blur keeps the
    // brightness when that is 1. With deviation 1 the centre weight becomes about 0.184.
    for (int32_t i = 0; i < count; ++i)
        for (float& component : weights[i])
            component = component / sum * multiplier;
    return count;
}

int32_t gfxFullScreenEffects_GetCombineVariant(bool bloom, bool glare, bool vignetting)
{
    // Matches the order of k_fspCombineShaders: bloom and vignetting without glare give 1 + 4 = 5.
    return (bloom ? 1 : 0) + (glare ? 2 : 0) + (vignetting ? 4 : 0);
}

// ---- Life cycle ----

void gfxFullScreenEffects_Startup()
{
    FspGlobalPool pool;
    pmViewport* renderBuffer = gfxRenderBuffer_GetViewport();
    if (renderBuffer == nullptr)
    {
        crLog_Error("Fullscreen effects manager tried to use the backbuffer, but is not created yet! Aborting function.\n");
        return;
    }
    // Starting again first frees the old viewports. Shutdown also drops the overlay textures, so
    // they have to be set again afterwards.
    if (s_fsp.started)
        gfxFullScreenEffects_Shutdown();
    const pmTargetParameters* rb = pmTarget_GetTargetParameters(pmViewport_GetTarget(renderBuffer));
    // The post viewports copy the render buffer's format but have one colour target and no
    // multisampling, so that passes can sample them as plain textures.
    pmTargetParameters params = *rb;
    params.colourCount = 1;
    params.colourFormats[0] = kFspColourFormat;
    params.colourFormats[1] = params.colourFormats[2] = params.colourFormats[3] = pmTextureFormat_None;
    params.multisampleMode = 0;
    FspCreateViewport(params, &s_fsp.post[0]);
    // Cleared between the two calls on purpose: viewport 0 keeps the render buffer's depth format,
    // and viewport 1, a target for colour passes, has none.
    params.depthFormat = pmTextureFormat_None;
    FspCreateViewport(params, &s_fsp.post[1]);
    // Startup keeps both viewports or neither, so started implies that both exist.
    if (s_fsp.post[0].viewport == nullptr || s_fsp.post[1].viewport == nullptr)
    {
        crLog_Error("Failure creating fullscreen effects viewport. Aborting startup.\n");
        FspDestroy(s_fsp.post[0]);
        FspDestroy(s_fsp.post[1]);
        return;
    }
    s_fsp.width = rb->width;
    s_fsp.height = rb->height;
    s_fsp.started = true;
    if (gfxEnvironment* environment = gfxEnvironment::GetInstance())
        if (const pmShaderSymbolId mood = FspSymbol("hueSaturationMoodmap"); mood >= 0)
            pmShaderSymbolId_SetTexture(mood, environment->moodMapTexture);
    // The bloom: the kernel (deviation 1, multiplier 1), the screen size and the two buffers.
    gfxFullScreenEffects_BuildGaussianKernel(float(s_fsp.width), float(s_fsp.height), 1.0f, 1.0f, s_fsp.offsets,
                                             s_fsp.weights);
    FspUploadKernel();
    // Holds the size and its reciprocals, so shaders can turn pixels into texture coordinates
    // without a division.
    FspSet4("m_ScreenSize", float(s_fsp.width), float(s_fsp.height), 1.0f / float(s_fsp.width), 1.0f / float(s_fsp.height));
    // The part of a bloom buffer that holds the image, 320 of 512 by 180 of 256 pixels, the same
    // region that the second Gaussian step reads.
    FspSet4("m_BloomTexSubRegion", 0.0f, 0.0f, 0.625f, 0.7031f);
    pmTargetParameters bloom = {};
    bloom.width = kFspBloomWidth;
    bloom.height = kFspBloomHeight;
    bloom.colourCount = 1;
    bloom.colourFormats[0] = kFspColourFormat;
    bloom.colourFormats[1] = bloom.colourFormats[2] = bloom.colourFormats[3] = pmTextureFormat_None;
    bloom.depthFormat = pmTextureFormat_None;
    // Creates just the viewports; AcquireBloomTargets brings the textures each frame.
    for (FspTarget& buffer : s_fsp.bloom)
        FspCreateViewport(bloom, &buffer);
}

void gfxFullScreenEffects_CreateOverlays()
{
    // Puts the effects' state back to its defaults: no blur, no mist, no war speed, no death
    // effect and no fade.
    gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    state.blurMode = gfxBlurMode_None;
    state.forcedBlurMode = gfxBlurMode_None;
    state.redMistOpacity.Set(0.0f);
    state.redMistDrawn = false;
    gfxFullScreenEffects_ClearWarSpeed();
    gfxFullScreenEffects_ResetDeathEffect();
    // The designers' records: the default fade times and the vignette's defaults.
    if (const gfxFullScreenFadeSettings* fade = gfxFullScreenFadeSettings_Find())
    {
        const gfxFadeSettings settings{fade->DefaultFadeInTime, fade->DefaultFadeOutTime};
        gfxFullScreenEffects_SetFadeSettings(&settings);
    }
    else
        gfxFullScreenEffects_SetFadeSettings(nullptr);
    if (const gfxFullScreenVignetting* vignette = gfxFullScreenVignetting_Find())
    {
        state.vignetteMaxOffScreen = vignette->MaxAmountOfTextureOffScreen;
        state.vignetteBaseOpacity = std::clamp(vignette->DefaultOpacity, 0.0f, 1.0f);
        state.vignetteBaseSize = std::clamp(vignette->DefaultSize, 0.0f, 1.0f);
    }
    // Comes after the record has been read, because both values start from the base values.
    // Without a record, the base values already in the state are used.
    state.vignetteOpacity.Set(state.vignetteBaseOpacity);
    state.vignetteSize.Set(state.vignetteBaseSize);
    state.fadeKind = gfxFade_None;
    state.fadeAlpha = 0.0f;
    state.fadeRate = 0.5f;
}

void gfxFullScreenEffects_Shutdown()
{
    for (pmTexture*& texture : s_fspOverlays)
        if (texture != nullptr)
        {
            pmTexture_Destroy(texture);
            texture = nullptr;
        }
    for (FspTarget& target : s_fsp.bloom)
        FspDestroy(target);
    // Lent textures belong to the render buffer, so they are unbound here and not given to the
    // pool. This has to precede the loop below, which destroys the viewport.
    if (s_fsp.lent)
    {
        pmTarget* t = pmViewport_GetTarget(s_fsp.post[0].viewport);
        pmTarget_SetColorTexture(t, nullptr, 0);
        pmTarget_SetDepthStencilTexture(t, nullptr);
        s_fsp.lent = false;
    }
    for (FspTarget& target : s_fsp.post)
        FspDestroy(target);
    s_fsp.started = false;
}

bool gfxFullScreenEffects_IsStarted()
{
    return s_fsp.started;
}

// ---- Targets ----

void AcquirePostProcessingRenderTargets(int32_t index)
{
    // While the render buffer's textures are lent, viewport 0 has its image already and takes
    // nothing from the pool.
    if (index == 0 && s_fsp.lent)
        return;
    FspAcquire(s_fsp.post[index & 1], "AcquirePostProcessingRenderTargets failed acquiring render targets.");
}

void ReleasePostProcessingRenderTargets(int32_t index)
{
    if (index == 0 && s_fsp.lent)
    {
        // The lent textures go back with the render buffer; a pool texture that the swaps moved
        // here goes back to the pool.
        s_fsp.post[0].acquiredFlag = true;
        // The flag set above makes FspRelease run although viewport 0 acquired nothing itself;
        // FspRelease returns at once when the flag is unset.
        s_fsp.lent = false;
    }
    FspRelease(s_fsp.post[index & 1]);
}

void gfxFullScreen_AcquireTargets(int32_t mode)
{
    AcquirePostProcessingRenderTargets(mode);
}

pmViewport* gfxFullScreen_GetTargetViewport(int32_t mode)
{
    // The lowest bit of the mode selects the viewport, so odd modes give viewport 1. Null before
    // Startup.
    return s_fsp.started ? s_fsp.post[mode & 1].viewport : nullptr;
}

void gfxFullScreen_ReleaseTargets(int32_t mode)
{
    ReleasePostProcessingRenderTargets(mode);
}

// Lets viewport 0 use the render buffer's own textures, which saves a copy of the scene. They must
// be unbound again when the render buffer releases its targets, and the lent flag makes the
// release do so.
void gfxFullScreenEffects_LendRenderBufferTargets()
{
    if (!s_fsp.started)
        return;
    pmTarget* t = pmViewport_GetTarget(s_fsp.post[0].viewport);
    pmTexture* colour = gfxRenderBuffer_GetColorTexture();
    pmTexture* depth = gfxRenderBuffer_GetDepthStencilTexture();
    pmTarget_SetColorTexture(t, colour, 0);
    pmTarget_SetDepthStencilTexture(t, depth);
    // The getters return a reference of their own. The target holds another after binding, so the
    // getter's is dropped here.
    if (colour != nullptr)
        pmTexture_Destroy(colour);
    if (depth != nullptr)
        pmTexture_Destroy(depth);
    s_fsp.lent = true;
}

void gfxFullScreenEffects_AcquireBloomTargets()
{
    for (FspTarget& buffer : s_fsp.bloom)
        FspAcquire(buffer, "Acquire.. failed acquiring render targets.");
}

void gfxFullScreenEffects_ReleaseBloomTargets()
{
    for (FspTarget& buffer : s_fsp.bloom)
        FspRelease(buffer);
}

// Exchanges the colour textures of the two viewports, so the pass just drawn becomes the current
// image without a copy. The depth stays with viewport 0. After one swap with lent textures,
// viewport 0 holds the pool's colour and viewport 1 the render buffer's, which is why the pool
// records are exchanged as well.
void gfxFullScreenEffects_SwapViewports()
{
    if (!s_fsp.started)
        return;
    pmTarget* a = pmViewport_GetTarget(s_fsp.post[0].viewport);
    pmTarget* b = pmViewport_GetTarget(s_fsp.post[1].viewport);
    pmTexture* colourA = FspBorrow(pmTarget_GetColorTexture(a, 0));
    pmTexture* colourB = FspBorrow(pmTarget_GetColorTexture(b, 0));
    // The extra references keep both textures alive while neither target may be holding them:
    // binding the second to the first target drops that target's hold on the first texture.
    if (colourA != nullptr)
        pmTexture_AddReference(colourA);
    if (colourB != nullptr)
        pmTexture_AddReference(colourB);
    pmTarget_SetColorTexture(a, colourB, 0);
    pmTarget_SetColorTexture(b, colourA, 0);
    if (colourA != nullptr)
        pmTexture_Destroy(colourA);
    if (colourB != nullptr)
        pmTexture_Destroy(colourB);
    // The pool's records follow their textures.
    std::swap(s_fsp.post[0].acquired.textures[0], s_fsp.post[1].acquired.textures[0]);
}

pmViewport* gfxFullScreenEffects_GetCurrentViewport()
{
    return s_fsp.post[0].viewport;
}

pmViewport* gfxFullScreenEffects_GetOtherViewport()
{
    return s_fsp.post[1].viewport;
}

// Kinds 0 and 1 are the post viewports, 2 and 3 the bloom buffers and 4 the main viewport. The
// steps in k_fspBlits use the same numbers.
pmViewport* gfxFullScreenEffects_GetViewport(int32_t kind)
{
    switch (kind)
    {
    case 0:
    case 1:
        return s_fsp.post[kind].viewport;
    case 2:
    case 3:
        return s_fsp.bloom[kind - 2].viewport;
    case 4:
        return FspMainViewport();
    default:
        return nullptr;
    }
}

void gfxFullScreenEffects_GetTargetRect(int32_t kind, uint32_t* width, uint32_t* height)
{
    *width = 0;
    *height = 0;
    // Kinds other than 1, 2 and 3 report 0 by 0.
    if (kind == 1 || kind == 2 || kind == 3)
        FspKindSize(kind, width, height);
}

void gfxFullScreenEffects_SetCamera(float nearDistance, float farDistance, const maVector3D& position)
{
    // The two distances feed the depth-of-field constants in RenderPasses, so they have to be set
    // before it runs.
    s_fsp.nearDistance = nearDistance;
    s_fsp.farDistance = farDistance;
    s_fsp.camera = position;
}

const gfxFullScreenFrameRecord& gfxFullScreenEffects_GetFrameRecord()
{
    return s_fspRecord;
}

void gfxFullScreenEffects_ClearFrameRecord()
{
    // Keeps the record's storage, made once in the global pool.
    std::vector<gfxFullScreenPassDraw> passes;
    // The list is taken out first, because assigning a fresh record would replace it together with
    // its storage.
    passes.swap(s_fspRecord.passes);
    passes.clear();
    s_fspRecord = gfxFullScreenFrameRecord();
    s_fspRecord.passes.swap(passes);
    if (s_fspRecord.passes.capacity() == 0)
    {
        FspGlobalPool pool;
        s_fspRecord.passes.reserve(16);
    }
}

// ---- The frame ----

namespace
{
// The render buffer's colour (and view depth) through the filtered copy into the viewport being
// rendered, under the given depth state.
void FspCopyScene(pmViewport* renderBufferViewport, const pmDepthStencilState* depthState)
{
    // Draws into whichever viewport is being rendered, so the caller must have begun one.
    pmTarget* source = pmViewport_GetTarget(renderBufferViewport);
    if (source == nullptr)
        return;
    // The colour mask is saved because the copy has to write all four channels whatever the caller
    // had set.
    const uint32_t mask = pmWriteMask_Get(0);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmWriteMask_Set(0xF, 0);
    // The filtered copy does the down-sampling.
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(FspBorrow(pmTarget_GetColorTexture(source, 0)),
                                                      &pmSamplerState_LinearClamp);
    pmCommonShaderSymbols_SetSpecularTextureAndSampler(FspBorrow(pmTarget_GetColorTexture(source, 1)),
                                                       &pmSamplerState_LinearClamp);
    // This state is the whole difference between the two callers: the resolve lets the shader's
    // depth through, and the plain copy leaves the depth untouched.
    pmDepthStencilState_Set(depthState);
    FspFullQuad(FspShader(gfxSimpleShader_Im2D_PCT_CopyColorAndDepth), 0.0f, 0.0f, 1.0f, 1.0f);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    pmWriteMask_Set(mask, 0);
}
} // namespace

void gfxFullScreenEffects_ResolveSuperSampling(pmViewport* renderBufferViewport)
{
    s_fspRecord.resolved = true;
    FspCopyScene(renderBufferViewport, &pmDepthStencilState_NoTestWrite);
}

void gfxFullScreenEffects_CopySceneImage(pmViewport* renderBufferViewport)
{
    // The viewport's own depth is left as it is.
    FspCopyScene(renderBufferViewport, &pmDepthStencilState_Disabled);
}

void gfxFullScreenEffects_Render()
{
    pmViewport* main = FspMainViewport();
    if (main != nullptr)
        for (const FspTarget& target : s_fsp.post)
            if (target.viewport != nullptr)
            {
                // Gives both post viewports the main view's camera and projection, so passes drawn
                // there work with the same view as the scene.
                pmViewport_SetCameraMatrix(target.viewport, pmViewport_GetCameraMatrix(main));
                pmViewport_SetProjection(target.viewport, pmViewport_GetProjectionParams(main));
            }
    gfxFullScreenEffects_RenderPasses(gfxFullScreenEffects_GetPassList(gfxFullScreenEffects_GetActiveBlurMode()));
}

void gfxFullScreenEffects_RenderPasses(const int32_t* passList)
{
    // Expects the scene in viewport 0, put there by TakeSceneImage, and leaves the processed image
    // there with that viewport begun. Viewport 1 and the bloom buffers are acquired here and stay
    // held for FinalPass.
    FspGlobalPool pool;
    FspMarker marker("Fullscreen Passes");
    gfxFullScreenEffects_AcquireBloomTargets();
    AcquirePostProcessingRenderTargets(1);
    const uint32_t mask = pmWriteMask_Get(0);
    pmWriteMask_Set(0xF, 0);
    pmSamplerState_Set(&pmSamplerState_PointClamp, 0);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_Opaque, 0);

    pmTexture* depth = nullptr;
    // The view depth is asked for only once the render buffer has been started. The getter hands
    // out a reference, which is dropped near the end of this function.
    if (gfxRenderBuffer_GetStartupCount() > 0)
        depth = gfxRenderBuffer_GetViewDepthTexture();
    if (depth == nullptr)
        crLog_WarningRepeated(++s_fsp.depthWarnings, "Depth texture used for post processing is NULL.");

    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    // These constants serve the blur passes, so an empty list skips them.
    if (passList != nullptr && passList[0] != gfxFullScreenPass_End)
    {
        FspSet4("g_radialBlurParameters", state.radialBlur[0], state.radialBlurValue.value, state.radialBlur[2], 0.0f);
        FspSet4("g_radialBlurCenter", state.radialBlur[3], state.radialBlur[4], 0.0f, 0.0f);
        float constants[4];
        gfxFullScreenEffects_GetDepthOfFieldConstants(s_fsp.nearDistance, s_fsp.farDistance, constants);
        FspSet4("g_depthOfFieldConstants", constants[0], constants[1], constants[2], constants[3]);
        FspSet4("g_showBlurrinessAsColor", 0.0f, 0.0f, 0.0f, 0.0f);
    }
    // The scene as it was before the first pass. The added reference keeps it alive through the
    // swaps, and passes other than depth of field get it as their second texture.
    pmTexture* kept = FspColour(s_fsp.post[0]);
    if (kept != nullptr)
        pmTexture_AddReference(kept);
    // The share of the target that the current image covers.
    float scale = 1.0f;
    for (const int32_t* kind = passList; kind != nullptr && *kind != gfxFullScreenPass_End; ++kind)
    {
        // An unknown kind ends the chain and also protects the table lookups below. A pass that is
        // switched off, or depth of field without a depth texture, is skipped and the chain goes
        // on.
        if (*kind < 0 || *kind >= gfxFullScreenPass_End)
            break;
        if (!s_fsp.started || s_fspQuality.pass[*kind] == 0 || (*kind == gfxFullScreenPass_DepthOfField && depth == nullptr))
            continue;
        pmTexture* source = FspColour(s_fsp.post[0]);
        const uint32_t tw = source != nullptr ? pmTexture_GetWidth(source) : s_fsp.width;
        const uint32_t th = source != nullptr ? pmTexture_GetHeight(source) : s_fsp.height;
        if (*kind == gfxFullScreenPass_DepthOfField)
        {
            // Turns the blur size from pixels into texture coordinates; the lower limit of 1
            // avoids a division by zero.
            FspSet4("g_blurKernelDimensions", state.blurSize / float(std::max(tw, 1u)),
                    state.blurSize / float(std::max(th, 1u)), 0.0f, 0.0f);
            pmCommonShaderSymbols_SetDiffuseTextureAndSampler(source, &pmSamplerState_LinearClamp);
            if (const pmShaderSymbolId id = FspSymbol("m_pmViewDepthTexture"); id >= 0)
                pmShaderSymbolId_SetTextureWithSampler(id, depth, &pmSamplerState_PointMipPointWrap);
        }
        else
        {
            pmCommonShaderSymbols_SetDiffuseTextureAndSampler(source, &pmSamplerState_LinearClamp);
            pmCommonShaderSymbols_SetSpecularTextureAndSampler(kept, &pmSamplerState_LinearClamp);
        }
        // The source is read at the old scale and drawn at the new one. In a 1280 by 720 frame a
        // first down-scale draws 640 by 360 from the full range 0 to 1; the next pass then reads 0
        // to 0.5. The scale stops at 1, so an up-scale cannot outgrow the target.
        const float previous = scale;
        if (*kind == gfxFullScreenPass_DownScale)
            scale *= 0.5f;
        else if (*kind == gfxFullScreenPass_UpScale)
            scale *= 2.0f;
        scale = std::min(scale, 1.0f);
        const uint32_t w = uint32_t(scale * float(s_fsp.width));
        const uint32_t h = uint32_t(scale * float(s_fsp.height));
        s_fspRecord.passes.push_back({*kind, w, h, previous});
        pmViewport_BeginRender(s_fsp.post[1].viewport, 0x78, 1.0f, 0);
        FspQuad(FspShader(k_fspPassShaders[*kind]), 0.0f, 0.0f, float(w), float(h), 0.0f, 0.0f, previous, previous);
        pmViewport_EndRender(s_fsp.post[1].viewport);
        // Makes the result current. The next pass reads viewport 0 again and may overwrite
        // viewport 1.
        gfxFullScreenEffects_SwapViewports();
    }
    if (kept != nullptr)
        pmTexture_Destroy(kept);

    if (const pmShaderSymbolId id = FspSymbol("m_pmViewDepthTexture"); id >= 0)
        pmShaderSymbolId_SetTexture(id, depth);
    const gfxStageSettings* stage = FspStage();
    FspSet4("m_BloomParam", stage->LightSettings.BloomParam.x, stage->LightSettings.BloomParam.y, 0.0f, 0.0f);
    FspSet4("m_BrightPassParam", stage->LightSettings.BrightPassParam.x, stage->LightSettings.BrightPassParam.y, 0.0f,
            0.0f);

    // Bloom: the bright pass into the other viewport, two Gaussian steps through the buffers. The
    // current viewport keeps the chain's image.
    {
        FspMarker bloomMarker("Bloom");
        // Writes to viewport 1, whose contents are no longer needed after the last swap. The final
        // combine can therefore still read the unbloomed image from viewport 0.
        FspBlit(0);
        FspBlit(1);
        FspUploadKernel();
        // Leaves the finished bloom in buffer 1, where FinalCombine and CompositeBloom read it.
        FspBlit(2);
    }

    // The grading's constants for the final pass; the current viewport is left being rendered.
    {
        const gfxLightSettings& l = stage->LightSettings;
        FspSet4("g_contrast", l.Contrast, 0.0f, 0.0f, 0.0f);
        FspSet4("g_contrastCenter", l.ContrastCenter, 0.0f, 0.0f, 0.0f);
        FspSet4("g_brightness", l.Brightness, 0.0f, 0.0f, 0.0f);
    }
    if (s_fsp.started)
    {
        // Already the image the final pass reads: begun without a clear and left being rendered
        // (a copy into the other target and back would cost a scene of its own).
        pmViewport_BeginRender(s_fsp.post[0].viewport, 0, 1.0f, 0);
        // Counts this stage for the environment while the viewport is open.
        if (gfxEnvironment* environment = gfxEnvironment::GetInstance())
            ++environment->passes.weatherSplatter;
    }
    else
        crLog_Error("Weather Splatter will fail as there is no current viewport!");
    // Drops the reference from the view depth getter, after its last use here.
    if (depth != nullptr)
        pmTexture_Destroy(depth);
    pmWriteMask_Set(mask, 0);
    pmRasteriserState_Set(&pmRasteriserState_CullCW);
    pmSamplerState_Set(&pmSamplerState_TrilinearWrap, 0);
}

void gfxFullScreenEffects_FinalPass(pmViewport* clearDepthAfterCombine)
{
    // Draws into the viewport that ComposeInto began. The combine comes first because it is opaque
    // and covers everything; the overlays blend over it.
    FspGlobalPool pool;
    FspMarker marker("Final Fullscreen Pass");
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    // The drawn flag keeps the mist path active for one frame after the opacity reaches zero, so
    // that FspDrawRedMist can clear it.
    const bool o = state.redMistOpacity.value > 0.0f || state.redMistDrawn;
    const bool d = gfxFullScreenEffects_IsDeathEffectActive();
    const bool w = gfxFullScreenEffects_IsWarSpeedActive();
    // The vignette goes into the combine only when no overlay follows. Otherwise it is drawn last,
    // on top of mist and blood.
    gfxFullScreenEffects_FinalCombine(gfxFullScreenVignetting_GetOpacity() > 0.0f && !o && !d && !w);
    if (clearDepthAfterCombine != nullptr)
        pmViewport_Clear(clearDepthAfterCombine, pmClear_Depth | pmClear_Stencil, 1.0f, 0);
    // The bloom and viewport 1 are free once the combine has read them. Viewport 0 is kept until
    // ComposeInto releases it. With renderDebug set they stay acquired, and the next frame's
    // acquire finds them already held.
    if (!s_fspDebug.renderDebug)
    {
        gfxFullScreenEffects_ReleaseBloomTargets();
        ReleasePostProcessingRenderTargets(1);
    }
    // Running this for any one of the three is harmless for the others, since each draw returns
    // early when its own effect is off.
    if (o || d || w)
    {
        FspDrawRedMist();
        FspDrawDeathEffect();
        gfxFullScreenEffects_ApplyWarSpeed();
        FspDrawCrosshairVignette();
    }
    // The rain drops on the lens over the finished image.
    s_fspRecord.splatter = true;
    gfxWeather_RenderSplatter();
    s_fspRecord.splatterQuads = gfxWeather_GetSplatterQuadsDrawn();
}

void gfxFullScreenEffects_FinalCombine(bool vignetting)
{
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    const gfxEnvironment* environment = gfxEnvironment::GetInstance();
    // Glare needs a daytime level that allows it and the quality setting; without an environment
    // it is off, which makes the environment accesses under g valid.
    const bool g = environment != nullptr && environment->GetLevelSettings().IsDayTime &&
                   environment->GetLevelSettings().IsGlareEnabled && s_fspQuality.glare != 0;
    const bool v = vignetting && s_fspQuality.vignetting != 0;
    const bool b = s_fspQuality.bloom != 0;
    const int32_t variant = gfxFullScreenEffects_GetCombineVariant(b, g, v);
    s_fspRecord.combined = true;
    s_fspRecord.combineVariant = variant;

    if (const gfxStageSettings* stage = FspStage())
    {
        const gfxLightSettings& l = stage->LightSettings;
        FspSet4("g_desaturation", l.Desaturation, 0.0f, 0.0f, 0.0f);
        FspSet4("g_lowLightColor", l.ColorLowLight.x, l.ColorLowLight.y, l.ColorLowLight.z, 0.0f);
        FspSet4("g_midLightColor", l.ColorMidLight.x, l.ColorMidLight.y, l.ColorMidLight.z, 0.0f);
        FspSet4("g_highLightColor", l.ColorHighLight.x, l.ColorHighLight.y, l.ColorHighLight.z, 0.0f);
        // With colour adjustment off the three strengths are sent as 0, so the tints set above
        // have no weight.
        FspSet4("g_lowLightAlpha", l.ColorAdjustEnable ? l.ColorLowLightAlpha : 0.0f, 0.0f, 0.0f, 0.0f);
        FspSet4("g_midLightAlpha", l.ColorAdjustEnable ? l.ColorMidLightAlpha : 0.0f, 0.0f, 0.0f, 0.0f);
        FspSet4("g_highLightAlpha", l.ColorAdjustEnable ? l.ColorHighLightAlpha : 0.0f, 0.0f, 0.0f, 0.0f);
        FspSet4("m_BloomParam", l.BloomParam.x, l.BloomParam.y, 0.0f, 0.0f);
        // The mood map of the level (its texels are interpolated: hue and saturation ramps).
        FspSet4("m_pmMood", environment != nullptr && environment->moodMapTexture != nullptr ? l.Mood : 0.0f, 0.0f,
                0.0f, 0.0f);
        if (environment != nullptr)
            if (const pmShaderSymbolId mood = FspSymbol("hueSaturationMoodmap"); mood >= 0)
                pmShaderSymbolId_SetTextureWithSampler(mood, environment->moodMapTexture, &pmSamplerState_LinearClamp);
        if (g)
        {
            // Glare towards the sun's visible fraction, smoothed by the lens flare's response.
            const gfxEnvironmentFrameSettings& level = environment->GetLevelSettings();
            // Stretches the range above the threshold to 0 to 1: with a threshold of 0.2, a
            // visible fraction of 0.6 gives 0.5, and 0.2 or less gives 0. The threshold has to be
            // below 1.
            const float k = level.GlareVisibilityThreshold;
            const float t = std::clamp((environment->sunVisibleFraction - k) / (1.0f - k), 0.0f, 1.0f);
            s_fsp.glareIntensity = t;
            FspSet4("g_glareIntensity", s_fsp.glareIntensity, 0.0f, 0.0f, 0.0f);
            const maVector4D& c = stage->SunSettings.SunGlareColor;
            FspSet4("g_glareColor", c.x, c.y, c.z, c.w);
            // The sun's point on the screen: 20 along the sun direction from the camera.
            pmViewport* top = pmViewportStack_GetTop();
            const pmViewportRect rect = top != nullptr ? pmViewport_GetViewportRect(top) : pmViewportRect{0, 0, 1, 1, 0.0f, 1.0f};
            const float w = float(std::max(rect.width, 1));
            const float h = float(std::max(rect.height, 1));
            // The same crop as in the death effect, 0.21875 at 1280 by 720. It maps the screen's
            // height into the middle of a square glare texture.
            const float e = (1.0f - h / w) * 0.5f;
            // The screen centre serves as the glare point when no viewport is being rendered.
            float px = 0.5f * w;
            float py = 0.5f * h;
            if (top != nullptr)
            {
                const maMatrix4x4& camera = pmViewport_GetCameraMatrix(top);
                FspSet4("g_cameraLookDirection", camera.m[2][0], camera.m[2][1], camera.m[2][2], 0.0f);
                const maVector3D sun = gfxEnvironmentHandOver::GetSunDirection();
                float in[4] = {camera.m[3][0] + 20.0f * sun.x, camera.m[3][1] + 20.0f * sun.y,
                               camera.m[3][2] + 20.0f * sun.z, 1.0f};
                float out[4] = {};
                // The sun point is already in world space, so an identity matrix must be on the
                // stack while it is projected.
                pmMatrixStack_PushIdentity();
                pmTransform_LocalPointsToScreenPixels(out, in, 1);
                pmMatrixStack_PopMatrix();
                px = out[0];
                py = out[1];
            }
            // Screen top and bottom become e and 1 - e: at 1280 by 720, a sun at the top edge gets
            // v 0.21875 and one at mid-height 0.5.
            FspSet4("g_glarePosition", px / w, e + (1.0f - 2.0f * e) * py / h, 0.0f, 0.0f);
            FspSet4("g_glarUVOffset", 0.0f, 1.0f, e, 1.0f - 2.0f * e);
        }
    }
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    // The combine shader gets the processed image as diffuse, the bloom as specular and, with
    // vignetting, the vignette as normal texture.
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(FspColour(s_fsp.post[0]), &pmSamplerState_LinearClamp);
    pmCommonShaderSymbols_SetSpecularTextureAndSampler(FspColour(s_fsp.bloom[1]), &pmSamplerState_LinearClamp);
    if (v)
    {
        const float c = gfxFullScreenVignetting_GetTextureInset();
        pmCommonShaderSymbols_SetNormalTextureAndSampler(FspOverlay(kFspVignette), &pmSamplerState_LinearClamp);
        FspSet4("vignettingColor", 0.0f, 0.0f, 0.0f, gfxFullScreenVignetting_GetOpacity());
        // Each pair is a start and a length: an inset of 0.1 gives 0.1 and 0.8, the range 0.1 to
        // 0.9 that FspDrawCrosshairVignette uses as well.
        FspSet4("vignettingUVOffset", c, 1.0f - 2.0f * c, c, 1.0f - 2.0f * c);
    }
    else
    {
        // Zeroes the constants, so values from an earlier frame do not linger in the shader
        // symbols.
        FspSet4("vignettingColor", 0.0f, 0.0f, 0.0f, 0.0f);
        FspSet4("vignettingUVOffset", 0.0f, 0.0f, 0.0f, 0.0f);
    }
    // With renderDebug set the plain shader shows the chain's image without the combined effects.
    FspFullQuad(s_fspDebug.renderDebug ? FspShader(gfxSimpleShader_Im2D_PCT) : FspCombineShader(variant), 0.0f, 0.0f,
                1.0f, 1.0f);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    pmRasteriserState_Set(&pmRasteriserState_CullCW);
}

void gfxFullScreenEffects_QuincunxPass()
{
    // Runs only with its debug toggle on. It reads colour and depth of viewport 0, writes viewport
    // 1 and swaps, so viewport 1's colour must still be held and viewport 0 must not be the one
    // being rendered.
    if (!s_fspDebug.quincunx || !s_fsp.started)
        return;
    FspMarker marker("Quincunx");
    s_fspRecord.quincunx = true;
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmTarget* current = pmViewport_GetTarget(s_fsp.post[0].viewport);
    const pmTargetParameters* params = pmTarget_GetTargetParameters(current);
    FspSet4("m_pmOffscreenSize", float(params->width), float(params->height), 0.0f, 0.0f);
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(FspBorrow(pmTarget_GetColorTexture(current, 0)),
                                                      &pmSamplerState_PointClamp);
    pmCommonShaderSymbols_SetSpecularTextureAndSampler(FspBorrow(pmTarget_GetDepthStencilTexture(current)),
                                                       &pmSamplerState_PointClamp);
    pmViewport_BeginRender(s_fsp.post[1].viewport, 0, 1.0f, 0);
    FspFullQuad(FspShader(gfxSimpleShader_Im2D_PCT_Quincunx), 0.0f, 0.0f, 1.0f, 1.0f);
    pmViewport_EndRender(s_fsp.post[1].viewport);
    // Unbinds the depth texture so that a later draw does not sample it by accident.
    pmCommonShaderSymbols_SetSpecularTextureAndSampler(nullptr, &pmSamplerState_PointClamp);
    gfxFullScreenEffects_SwapViewports();
}

void gfxFullScreenEffects_CompositeBloom()
{
    // Adds the bloom in the viewport being rendered, without glare, grading or vignette. It reads
    // bloom buffer 1, so it has to run before the bloom targets are released.
    if (!s_fsp.started)
        return;
    s_fspRecord.compositeBloom = true;
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(FspColour(s_fsp.post[0]), &pmSamplerState_LinearClamp);
    pmCommonShaderSymbols_SetSpecularTextureAndSampler(FspColour(s_fsp.bloom[1]), &pmSamplerState_LinearClamp);
    const gfxLightSettings& l = FspStage()->LightSettings;
    FspSet4("m_BloomParam", l.BloomParam.x, l.BloomParam.y, 0.0f, 0.0f);
    pmShader* bloom = pmShader_Find("fullscreen_bloom");
    FspFullQuad(s_fspDebug.renderDebug || bloom == nullptr ? FspShader(gfxSimpleShader_Im2D_PCT) : bloom, 0.0f, 0.0f,
                1.0f, 1.0f);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    pmRasteriserState_Set(&pmRasteriserState_CullCW);
}

void gfxFullScreenEffects_TakeSceneImage()
{
    pmViewport* current = gfxFullScreenEffects_GetCurrentViewport();
    if (current == nullptr)
        return;
    const gfxAAManager* manager = gfxAAManager::GetInstance();
    // With super-sampling the scene is filtered down into textures from the pool; otherwise
    // viewport 0 borrows the render buffer's textures directly. Both ways leave the viewport
    // begun.
    if (manager != nullptr && manager->IsSuperSampling())
    {
        AcquirePostProcessingRenderTargets(0);
        pmViewport_BeginRender(current, 0, 1.0f, 0);
        gfxFullScreenEffects_ResolveSuperSampling(gfxRenderBuffer_GetViewport());
        return;
    }
    gfxFullScreenEffects_LendRenderBufferTargets();
    pmViewport_BeginRender(current, 0, 1.0f, 0);
}

void gfxFullScreenEffects_ComposeInto(pmViewport* mainViewport)
{
    // Ends the viewport left open by RenderPasses, because the steps below sample its texture.
    // Nothing is ended when another viewport is on top.
    if (pmViewport* current = gfxFullScreenEffects_GetCurrentViewport(); current != nullptr && pmViewportStack_GetTop() == current)
        pmViewport_EndRender(current);
    // Must come before the main viewport is begun, as it begins and ends viewport 1 itself.
    gfxFullScreenEffects_QuincunxPass();
    // Begun without a clear: llvmpipe would rasterise a pending clear as a scene of its own, the
    // combine's first draw reading targets that scenes not yet retired drew into.
    if (mainViewport != nullptr)
        pmViewport_BeginRender(mainViewport, 0, 1.0f, 0);
    // The main viewport is handed over for its depth to be cleared after the combine. It stays
    // begun when this function returns, so the caller can draw on and has to end it.
    gfxFullScreenEffects_FinalPass(mainViewport);
    pmWriteMask_Set(0xF, 0);
    gfxRenderBuffer_ReleaseColorTarget();
    gfxRenderBuffer_ReleaseDepthTargets();
    // Comes last because the combine reads viewport 0. This also unbinds lent textures and clears
    // the lent flag for the next frame.
    ReleasePostProcessingRenderTargets(0);
}

void gfxFullScreenEffects_DrawFade()
{
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    if (state.fadeKind == gfxFade_None)
        return;
    s_fspRecord.fade = true;
    // Pushed for the fade and popped at the end, so the caller's matrix is unchanged.
    pmMatrixStack_PushIdentity();
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    // The alpha is given both as this constant and in the vertex colour, so the fade's own shader
    // and the plain fallback each find it. The constant goes back to white below, as later draws
    // share it.
    FspSet4("m_pmdiffusecolor", 0.0f, 0.0f, 0.0f, state.fadeAlpha);
    pmShader* fade = pmShader_Find("fullscreen_fade");
    // Rounds to nearest: 0.5 gives 128 and 1 gives 255.
    const uint32_t alpha = uint32_t(std::clamp(state.fadeAlpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    FspFullQuad(fade != nullptr ? fade : FspShader(gfxSimpleShader_Im2D_PCT), 0.0f, 0.0f, 1.0f, 1.0f, alpha << 24);
    FspSet4("m_pmdiffusecolor", 1.0f, 1.0f, 1.0f, 1.0f);
    pmMatrixStack_PopMatrix();
}

// ---- War speed ----

void gfxFullScreenEffects_ApplyWarSpeed()
{
    gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    gfxHandyCamManipulator* handy = gfxCamera_GetHandyCamManipulator();
    const gfxHandyCamMode* warSpeed = gfxHandyCamManipulator_FindMode("WarSpeed");
    // Acts only when boosting starts or stops. The engaged flag remembers the last change, so the
    // camera mode is set once per boost and not every frame.
    if (state.warSpeedBoosting && !state.warSpeedEngaged)
    {
        state.warSpeedEngaged = true;
        if (handy != nullptr && warSpeed != nullptr && handy->GetMode() != warSpeed)
            handy->SetMode(warSpeed);
        // Speed lines come more often while boosting.
        state.speedLineDelayMultiplier = 0.9f;
    }
    else if (!state.warSpeedBoosting && state.warSpeedEngaged)
    {
        state.warSpeedEngaged = false;
        // Pops only while the war speed mode is still on top; a mode that something else has set
        // in the meantime is left alone.
        if (handy != nullptr && warSpeed != nullptr && handy->GetMode() == warSpeed)
            handy->PopMode();
        state.speedLineDelayMultiplier = 1.0f;
    }
    if (state.warSpeedAmount > 0.0f)
    {
        // An amount of 1 gives a blur of 0.6 and 0.5 gives 0.3. FinalPass calls this after the
        // combine, so the blur shows from the next pass chain on.
        const float blur = 4.0f * state.warSpeedAmount * 0.15f;
        gfxFullScreenEffects_SetRadialBlur(0.075f, blur, 0.025f, 0.5f, 0.5f);
        gfxFullScreenEffects_SetBlurMode(gfxBlurMode_RadialBlur);
        // Remembers that the blur mode was set here. When the amount falls back to zero the mode
        // is cleared once, and a blur chosen elsewhere later is not touched.
        state.warSpeedBlurOverride = true;
    }
    else if (state.warSpeedBlurOverride)
    {
        gfxFullScreenEffects_SetBlurMode(gfxBlurMode_None);
        state.warSpeedBlurOverride = false;
    }
}
