#pragma once
// The deferred-shading G-buffer: an off-screen viewport of four colour targets (diffuse,
// specular, normal as A8R8G8B8; view depth as R32F) and a D24S8 depth-stencil at the requested
// render size. The textures come from the render-target pool for the part of the frame that
// needs them. Counted start-up: the first start-up and its matching shutdown act. Render thread
// only.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"
#include "PM_RenderTargetPool.h"

struct pmTexture;
struct pmViewport;

// Spelt as the engine always spelt it.
void slDefferedShading_Startup(int32_t antiAliasingMode);
void slDeferredShading_Shutdown();
int32_t slDeferredShading_GetStartupCount();

// A new G-buffer viewport; also records the pool request the module acquires with.
pmViewport* slDeferredShading_CreateGBuffer(int32_t antiAliasingMode);
const pmRenderTargetRequest& slDeferredShading_GetTargetRequest();
// Failed acquisitions so far (for the rate-limited error).
int32_t slDeferredShading_GetAcquireFailureCount();

void slDeferredShading_AcquireRenderTargets();
int32_t slDeferredShading_BeginRender(const maMatrix4x4& cameraMatrix, const maProjection& projection);
void slDeferredShading_EndRender();
// Binds targets 0..2 of the given G-buffer and the module's view depth to the deferred shaders.
void slDeferredShading_BindGBuffer(pmViewport* gbuffer);
void slDeferredShading_BindCurrentGBuffer();
void slDeferredShading_ReleaseSurfaceTargets();
// The view depth goes back to the pool but stays bound as colour target 3.
void slDeferredShading_ReleaseDepthTargets();

pmViewport* slDeferredShading_GetGBuffer();
// Each with one more reference, dropped with pmTexture_Destroy.
pmTexture* slDeferredShading_GetDiffuseTexture();
pmTexture* slDeferredShading_GetSpecularTexture();
pmTexture* slDeferredShading_GetViewDepthTexture();
pmTexture* slDeferredShading_GetDepthStencilTexture();

// The four colour targets as 128-pixel squares in the top-left 256 x 256 pixels of the current
// viewport: view depth, diffuse on the top row, specular, normal below.
void slDeferredShading_DrawDebugTargets();
