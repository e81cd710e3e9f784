/*
 * Loads the shaders, symbol ids, viewport and target request that the deferred passes share, and
 * draws the full-screen quad they use. All of it sits in one static state that Startup fills and
 * the getters read unchecked, so before the first Startup the pointers are null and the ids are
 * -1. Startups are counted: repeated calls only raise the count, and the resources go once
 * Shutdown has been called as often as Startup.
 */
#include "SL_DeferredEffectRenderResources.h"

#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_Viewport.h"
#include "PM_WriteIterators.h"
#include "Tracing/CR_Log.h"

namespace
{
struct DeferredResourcesState
{
    int32_t startups = 0;
    pmShader* textureToDepth = nullptr;
    pmShader* fogEllipsoid = nullptr;
    pmShader* fogCone = nullptr;
    pmShader* fogGlobal = nullptr;
    pmShader* pointLight = nullptr;
    pmShader* sunLight = nullptr;
    pmShader* fullScreen = nullptr;
    pmShaderSymbolId reflectionTexture = -1;
    pmShaderSymbolId environmentTexture = -1;
    pmShaderSymbolId haziness = -1;
    pmShaderSymbolId fogRange = -1;
    pmShaderSymbolId lightDirection0 = -1;
    pmViewport* lightingViewport = nullptr;
    pmRenderTargetRequest lightingRequest = {};
};
DeferredResourcesState s_deferredResources;

// Taking the pointer by reference lets the shared state be nulled along with the destroy, so the
// getters give null after shutdown and not a dangling shader.
void DeferredDropShader(pmShader*& shader)
{
    if (shader != nullptr)
        pmShader_Destroy(shader);
    shader = nullptr;
}
} // namespace

void slDeferredEffectRenderResources::Startup()
{
    DeferredResourcesState& s = s_deferredResources;
    // The count goes up even on a redundant call, so each such call needs its own Shutdown. A
    // second call in a row makes the count 2 and logs 1.
    if (s.startups++ != 0)
    {
        crLog_Warning("slDeferredEffectRenderResources::Startup() called redundantly %d times.", s.startups - 1);
        return;
    }
    s.textureToDepth = pmShader_Load("SL_TextureToDepth");
    s.fogEllipsoid = pmShader_Load("SL_DeferredFogEllipsoid");
    s.fogCone = pmShader_Load("SL_DeferredFogCone");
    s.fogGlobal = pmShader_Load("SL_DeferredGlobalFog");
    s.pointLight = pmShader_Load("SL_DeferredPointLight");
    s.sunLight = pmShader_Load("SL_DeferredSun");
    // An alias, not a second load: the full-screen shader is the texture-to-depth one until
    // SetFullScreenShader replaces it.
    s.fullScreen = s.textureToDepth;
    s.reflectionTexture = pmShaderSymbols_GetId("m_pmReflectionTexture");
    s.environmentTexture = pmShaderSymbols_GetId("m_pmEnvironmentTexture");
    s.haziness = pmShaderSymbols_GetId("g_pmHaziness");
    s.fogRange = pmShaderSymbols_GetId("g_pmFogRange");
    s.lightDirection0 = pmShaderSymbols_GetId("g_pmLightDirection0");
    pmShaderSymbolId_SetFloat(s.haziness, 1.0f);

    // The size is read from the render control at this moment and stays in the request until the
    // next start-up that does the work.
    pmRenderTargetRequest& request = s.lightingRequest;
    request = {};
    request.params.width = pmRenderControl_GetRequestedWidth();
    request.params.height = pmRenderControl_GetRequestedHeight();
    request.params.colourCount = 1;
    request.params.colourFormats[0] = static_cast<pmTextureFormat>(11);
    for (int i = 1; i < 4; ++i)
        request.params.colourFormats[i] = pmTextureFormat_None;
    request.params.depthFormat = static_cast<pmTextureFormat>(21);
    request.levels[0] = 1;
    s.lightingViewport = pmViewport_Create();
}

void slDeferredEffectRenderResources::Shutdown()
{
    DeferredResourcesState& s = s_deferredResources;
    // Without this test an unmatched Shutdown would take the count to -1, and the next Startup
    // would see a non-zero count and load nothing.
    if (s.startups == 0)
        return;
    if (--s.startups != 0)
    {
        crLog_Warning("slDeferredEffectRenderResources::Shutdown() matches redundant call, not shutting down.");
        return;
    }
    DeferredDropShader(s.textureToDepth);
    DeferredDropShader(s.fogEllipsoid);
    DeferredDropShader(s.fogCone);
    DeferredDropShader(s.fogGlobal);
    DeferredDropShader(s.pointLight);
    DeferredDropShader(s.sunLight);
    // Only the pointer is cleared. It is either the alias of the shader destroyed above or one
    // given to SetFullScreenShader, which is not destroyed through this pointer.
    s.fullScreen = nullptr;
    if (s.lightingViewport != nullptr)
        pmViewport_Destroy(s.lightingViewport);
    s.lightingViewport = nullptr;
}

bool slDeferredEffectRenderResources::IsStarted() { return s_deferredResources.startups != 0; }
int32_t slDeferredEffectRenderResources::GetStartupCount() { return s_deferredResources.startups; }
pmShader* slDeferredEffectRenderResources::GetFullScreenShader() { return s_deferredResources.fullScreen; }
void slDeferredEffectRenderResources::SetFullScreenShader(pmShader* shader) { s_deferredResources.fullScreen = shader; }
pmShader* slDeferredEffectRenderResources::GetTextureToDepthShader() { return s_deferredResources.textureToDepth; }

pmShader* slDeferredEffectRenderResources::GetFogShader(int32_t kind)
{
    switch (kind)
    {
    case slFogKind_Global: return s_deferredResources.fogGlobal;
    case slFogKind_Ellipsoid: return s_deferredResources.fogEllipsoid;
    case slFogKind_Cone: return s_deferredResources.fogCone;
    default: return nullptr;
    }
}

pmShader* slDeferredEffectRenderResources::GetPointLightShader() { return s_deferredResources.pointLight; }
pmShader* slDeferredEffectRenderResources::GetSunLightShader() { return s_deferredResources.sunLight; }

pmViewport* slDeferredEffectRenderResources::GetLightingViewport() { return s_deferredResources.lightingViewport; }
const pmRenderTargetRequest& slDeferredEffectRenderResources::GetLightingTargetRequest()
{
    return s_deferredResources.lightingRequest;
}
pmShaderSymbolId slDeferredEffectRenderResources::GetReflectionTextureSymbol() { return s_deferredResources.reflectionTexture; }
pmShaderSymbolId slDeferredEffectRenderResources::GetEnvironmentTextureSymbol()
{
    return s_deferredResources.environmentTexture;
}
pmShaderSymbolId slDeferredEffectRenderResources::GetHazinessSymbol() { return s_deferredResources.haziness; }
pmShaderSymbolId slDeferredEffectRenderResources::GetFogRangeSymbol() { return s_deferredResources.fogRange; }
pmShaderSymbolId slDeferredEffectRenderResources::GetLightDirection0Symbol() { return s_deferredResources.lightDirection0; }

void slDeferredEffectRenderResources::DrawFullScreenQuad(pmShader* shader)
{
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_MinusOneToOne);
    pmImmediate2D_SetShader(shader);
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleStrip, 4);
    // Begin can hand back null; then nothing is written and End is skipped, but the shader is
    // still cleared below.
    if (it != nullptr)
    {
        // Each row is x, y, u, v. The order bottom left, bottom right, top left, top right makes
        // the strip's two triangles share a diagonal; going round the corners instead would leave
        // part of the screen uncovered.
        const float corners[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}};
        for (const auto& c : corners)
        {
            pmWrite_Float2(it, c[0], c[1]);
            pmWrite_Colour2D(it, 0xFFFFFFFFu);
            pmWrite_Float2(it, c[2], c[3]);
        }
        pmImmediate2D_End();
    }
    pmImmediate2D_SetShader(nullptr);
}

void slDeferredEffectRenderResources::Update() {}

void slDefferedShading_Update() { slDeferredEffectRenderResources::Update(); }
