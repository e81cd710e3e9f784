/*
 * Keeps one G-buffer viewport for the module and swaps pooled textures in and out of it over a
 * frame. Start-up creates the viewport, records the matching pool request and looks up the
 * view-depth symbol, so it has to come before the frame functions. A frame then runs acquire,
 * begin, end and bind, and gives the textures back in two separate steps, the surface targets and
 * the depth targets. The viewport and the texture set are plain statics that these functions share
 * without a lock.
 */
#include "SL_DeferredShading.h"

#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "PM_WriteIterators.h"
#include "SL_DeferredEffectRenderResources.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr pmTextureFormat c_dsColourFormat = 11; // A8R8G8B8 render target
constexpr pmTextureFormat c_dsDepthFormat = 18;  // R32F render target
constexpr pmTextureFormat c_dsStencilFormat = 21; // D24S8
// Colour targets only; the depth-stencil texture follows them in slot 4 of the pool's texture set.
constexpr int32_t c_dsTargetCount = 4;
constexpr pmShaderSymbolId c_dsNoSymbol = -1;

// Start-ups not yet matched by a shutdown; the module's resources are held while this is above 0.
int32_t s_dsStartups = 0;
pmViewport* s_dsGBuffer = nullptr;
pmShaderSymbolId s_dsViewDepthSymbol = c_dsNoSymbol;
pmRenderTargetRequest s_dsRequest{};
pmRenderTargetSet s_dsTextures{};
int32_t s_dsAcquireFailures = 0;

// Binds one texture of a viewport's colour target to a shader constant, dropping the extra
// reference again.
template <typename Bind> void DsBindTarget(pmViewport* viewport, int32_t index, const Bind& bind)
{
    // The getter adds a reference, which is dropped once bind has run. A null texture still goes
    // to bind, so an empty target replaces whatever the constant held before.
    pmTexture* texture = pmViewport_GetColorTargetTexture(viewport, index);
    bind(texture);
    if (texture != nullptr)
        pmTexture_Destroy(texture);
}
} // namespace

void slDefferedShading_Startup(int32_t antiAliasingMode)
{
    ++s_dsStartups;
    // Only the step from 0 to 1 creates anything, so the antiAliasingMode of a later call is
    // ignored. Three start-ups leave the count at 3, and the third logs 2 redundant calls.
    if (s_dsStartups != 1)
    {
        crLog_Warning("slDefferedShading_Startup() was called redundantly %d times.", s_dsStartups - 1);
        return;
    }
    s_dsGBuffer = slDeferredShading_CreateGBuffer(antiAliasingMode);
    s_dsViewDepthSymbol = pmShaderSymbols_GetId("m_pmViewDepthTexture");
    slDeferredEffectRenderResources::Startup();
}

void slDeferredShading_Shutdown()
{
    --s_dsStartups;
    // After three start-ups the first two shutdowns bring the count to 2 and 1 and only warn; the
    // third reaches 0 and releases.
    if (s_dsStartups != 0)
    {
        crLog_Warning("slDeferredShading_Shutdown() matches redundant call %d. Shutdown had not taken place.",
                      s_dsStartups);
        // An unmatched shutdown is only reported: the next start-up still starts.
        if (s_dsStartups < 0)
            s_dsStartups = 0;
        return;
    }
    slDeferredEffectRenderResources::Shutdown();
    if (s_dsGBuffer != nullptr)
        pmViewport_Destroy(s_dsGBuffer);
    // Cleared so that the getters do not hand out the destroyed viewport and a later start-up
    // begins afresh.
    s_dsGBuffer = nullptr;
    s_dsViewDepthSymbol = c_dsNoSymbol;
    s_dsTextures = {};
}

int32_t slDeferredShading_GetStartupCount() { return s_dsStartups; }

pmViewport* slDeferredShading_CreateGBuffer(int32_t antiAliasingMode)
{
    pmTargetParameters params{};
    params.width = pmRenderControl_GetRequestedWidth();
    params.height = pmRenderControl_GetRequestedHeight();
    params.colourCount = c_dsTargetCount;
    params.colourFormats[0] = params.colourFormats[1] = params.colourFormats[2] = c_dsColourFormat;
    params.colourFormats[3] = c_dsDepthFormat;
    params.depthFormat = c_dsStencilFormat;
    params.multisampleMode = uint32_t(antiAliasingMode);
    params.extra = 0;
    // The request copies the viewport's parameters so that the pooled textures match it in size,
    // format and multisampling. Each call overwrites it, so the last G-buffer created decides what
    // slDeferredShading_AcquireRenderTargets asks for.
    s_dsRequest = {};
    s_dsRequest.params = params;
    for (uint32_t& levels : s_dsRequest.levels)
        levels = 1;
    return pmViewport_CreateOffscreen(&params, nullptr, 0);
}

const pmRenderTargetRequest& slDeferredShading_GetTargetRequest() { return s_dsRequest; }
int32_t slDeferredShading_GetAcquireFailureCount() { return s_dsAcquireFailures; }

void slDeferredShading_AcquireRenderTargets()
{
    // The old set is forgotten here without a release, so both release functions must have run
    // first. Clearing it also means that a slot the pool leaves unfilled is attached as null.
    s_dsTextures = {};
    if (pmRenderTargetPool_Acquire(&s_dsTextures, &s_dsRequest) != 0)
    {
        ++s_dsAcquireFailures;
        if (crLog_ShouldReportRepeat(1, s_dsAcquireFailures))
            crLog_ErrorRepeated(s_dsAcquireFailures, "slDeferredShading_AcquireRenderTargets failed acquiring render "
                                                     "targets.");
    }
    // Runs after a failed acquisition too, so the viewport does not keep the previous frame's view
    // depth.
    for (int32_t i = 0; i < c_dsTargetCount; ++i)
        pmViewport_SetColorTargetTexture(s_dsGBuffer, i, s_dsTextures.textures[i]);
    pmViewport_SetDepthStencilTargetTexture(s_dsGBuffer, s_dsTextures.textures[4]);
}

int32_t slDeferredShading_BeginRender(const maMatrix4x4& cameraMatrix, const maProjection& projection)
{
    pmViewport_SetCameraMatrix(s_dsGBuffer, cameraMatrix);
    pmViewport_SetProjection(s_dsGBuffer, projection);
    // Alpha 0 marks texels nothing was drawn to: the sun pass takes an albedo alpha of 1 as drawn.
    pmViewport_SetClearColor(s_dsGBuffer, 0.5f, 0.5f, 0.5f, 0.0f);
    return pmViewport_BeginRender(s_dsGBuffer, pmClear_All, 1.0f, 0);
}

void slDeferredShading_EndRender() { pmViewport_EndRender(s_dsGBuffer); }

void slDeferredShading_BindGBuffer(pmViewport* gbuffer)
{
    if (gbuffer == nullptr)
    {
        crLog_Error("slDeferredShading_BindGBuffer() was called with a NULL gbuffer. Aborting function.");
        return;
    }
    const pmTargetParameters* params = pmTarget_GetTargetParameters(pmViewport_GetTarget(gbuffer));
    // The number of colour targets is the only thing tested; formats and sizes are not compared.
    if (params == nullptr || params->colourCount != uint32_t(c_dsTargetCount))
    {
        crLog_Error("slDeferredShading_BindGBuffer() was called with a viewport that doesn't appear to be a G-buffer. "
                    "Ensure that you only pass viewports that were created with slDeferredShading_CreateGBuffer(). "
                    "Aborting function.");
        return;
    }
    // Point sampling reads each texel's own value; filtering would blend depths and normals across
    // object edges.
    const pmSamplerState* point = &pmSamplerState_PointWrap;
    DsBindTarget(gbuffer, 0, [&](pmTexture* t) { pmCommonShaderSymbols_SetDiffuseTextureAndSampler(t, point); });
    DsBindTarget(gbuffer, 1, [&](pmTexture* t) { pmCommonShaderSymbols_SetSpecularTextureAndSampler(t, point); });
    DsBindTarget(gbuffer, 2, [&](pmTexture* t) { pmCommonShaderSymbols_SetNormalTextureAndSampler(t, point); });
    DsBindTarget(s_dsGBuffer, 3,
                 [&](pmTexture* t) { pmShaderSymbolId_SetTextureWithSampler(s_dsViewDepthSymbol, t, point); });
}

void slDeferredShading_BindCurrentGBuffer() { slDeferredShading_BindGBuffer(s_dsGBuffer); }

void slDeferredShading_ReleaseSurfaceTargets()
{
    // Detached as well as released, because the pool may hand these textures to another user while
    // the viewport lives on.
    for (int32_t i = 0; i < 3; ++i)
    {
        if (s_dsTextures.textures[i] != nullptr)
            pmRenderTargetPool_Release(s_dsTextures.textures[i]);
        s_dsTextures.textures[i] = nullptr;
        pmViewport_SetColorTargetTexture(s_dsGBuffer, i, nullptr);
    }
}

void slDeferredShading_ReleaseDepthTargets()
{
    pmTexture* viewDepth = s_dsTextures.textures[3];
    if (viewDepth != nullptr)
        pmRenderTargetPool_Release(viewDepth);
    // The light passes still read the view depth after it went back to the pool.
    pmViewport_SetColorTargetTexture(s_dsGBuffer, 3, viewDepth);
    if (s_dsTextures.textures[4] != nullptr)
        pmRenderTargetPool_Release(s_dsTextures.textures[4]);
    s_dsTextures.textures[4] = nullptr;
    pmViewport_SetDepthStencilTargetTexture(s_dsGBuffer, nullptr);
}

pmViewport* slDeferredShading_GetGBuffer() { return s_dsGBuffer; }
pmTexture* slDeferredShading_GetDiffuseTexture() { return pmViewport_GetColorTargetTexture(s_dsGBuffer, 0); }
pmTexture* slDeferredShading_GetSpecularTexture() { return pmViewport_GetColorTargetTexture(s_dsGBuffer, 1); }
pmTexture* slDeferredShading_GetViewDepthTexture() { return pmViewport_GetColorTargetTexture(s_dsGBuffer, 3); }
pmTexture* slDeferredShading_GetDepthStencilTexture() { return pmViewport_GetDepthStencilTargetTexture(s_dsGBuffer); }

void slDeferredShading_DrawDebugTargets()
{
    struct Square
    {
        int32_t target;
        float x0, y0;
    };
    // Target index and top-left corner in pixels: {1, 0, 128} puts the specular target at x 0 to
    // 128 and y 128 to 256.
    static const Square k_squares[c_dsTargetCount] = {{3, 0.0f, 0.0f}, {0, 128.0f, 0.0f}, {1, 0.0f, 128.0f},
                                                      {2, 128.0f, 128.0f}};
    pmImmediate2D_SetShader(nullptr);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    for (const Square& square : k_squares)
    {
        pmTexture* texture = pmViewport_GetColorTargetTexture(s_dsGBuffer, square.target);
        pmCommonShaderSymbols_SetDiffuseTexture(texture);
        // Without an iterator the square is skipped, but its texture is still unbound and the
        // reference dropped.
        if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, 6))
        {
            pmImmediate2D_WriteRect(&it->at, square.x0, square.y0, square.x0 + 128.0f, square.y0 + 128.0f, 0xFFFFFFFFu,
                                    0.0f, 0.0f, 1.0f, 1.0f);
            pmImmediate2D_End();
        }
        pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
        if (texture != nullptr)
            pmTexture_Destroy(texture);
    }
}
