#pragma once
// Device resources shared by the deferred lighting and fog passes: the fog shaders, the
// full-screen texture-to-depth shader, the lighting viewport and the full-screen quad. Counted
// start-up: only the first start-up and the matching shutdown act.

#include <cstdint>

#include "PM_RenderTargetPool.h"
#include "PM_ShaderSymbols.h"

struct pmShader;
struct pmViewport;

enum : int32_t
{
    slFogKind_Global = 0,
    slFogKind_Ellipsoid = 1,
    slFogKind_Cone = 2,
    slFogKind_None = 3,
};

class slDeferredEffectRenderResources
{
public:
    static void Startup();
    static void Shutdown();
    static bool IsStarted();
    static int32_t GetStartupCount();

    static pmShader* GetFullScreenShader();
    static void SetFullScreenShader(pmShader* shader);
    static pmShader* GetTextureToDepthShader();
    // Null for a kind outside 0..2 or before start-up.
    static pmShader* GetFogShader(int32_t kind);
    // The additive point-light shader that DrawLights draws with (null before start-up).
    static pmShader* GetPointLightShader();
    // The sun shader that DrawSunLight draws with (null before start-up).
    static pmShader* GetSunLightShader();
    static pmViewport* GetLightingViewport();
    static const pmRenderTargetRequest& GetLightingTargetRequest();

    static pmShaderSymbolId GetReflectionTextureSymbol();
    static pmShaderSymbolId GetEnvironmentTextureSymbol();
    static pmShaderSymbolId GetHazinessSymbol();
    static pmShaderSymbolId GetFogRangeSymbol();
    static pmShaderSymbolId GetLightDirection0Symbol();

    // A strip of four vertices covering clip space -1..1 exactly (no half-pixel shift), u and v
    // 0..1 with v down, drawn with immediate 2D and the given shader.
    static void DrawFullScreenQuad(pmShader* shader);
    // Called by the deferred shading once a frame; nothing to do yet.
    static void Update();
};

// Once a frame, for the deferred shading as a whole.
void slDefferedShading_Update();
