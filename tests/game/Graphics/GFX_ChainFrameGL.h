#pragma once
// The whole frame chain on the headless GL device: a scene drawn into the render buffer (vertex
// colours at a view depth), the frame's deferred lights and fog volumes, the full-screen passes and the final
// combine into the back buffer, the fade; read back and kept as a PNG in the test work folder.

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Graphics/GFX_AAManager.h"
#include "Graphics/GFX_MissionLights.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "PM_Draw.h"
#include "PM_RenderTargetPool.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "TW_TestSupport.h"

inline const char* const gfxTestChainPassShaders[] = {
    "fs_monochrome", "fs_inverse", "fs_verticalblur", "fs_horizontalblur", "fs_brightpass", "fs_combine",
    "fs_radialblur", "fs_depthoffield", "fs_gaussblur", "fs_finalcombiner", "fs_copycoloranddepth", "fs_quincunx",
    "fullscreen_simple", "fullscreen_bloom", "fullscreen_glare", "fullscreen_combined_bloom_glare",
    "fullscreen_vignetting", "fullscreen_combined_bloom_vignetting", "fullscreen_combined_glare_vignetting",
    "fullscreen_combined_bloom_glare_vignetting", "fullscreen_fade", "fullscreen_redmist", "deathEffect",
};

// The scene's shader: the vertex colour into the scene colour target and a view depth into the
// view-depth target.
inline const char* const gfxTestChainSceneShader = R"(technique Default
pass P0
@vertex
#version 330 core
#include "fullscreen_vertex.glsl"
@fragment
#version 330 core
uniform vec4 g_testViewDepth;
in vec4 v_colour;
in vec2 v_texCoord;
layout(location = 0) out vec4 o_colour;
layout(location = 1) out vec4 o_viewDepth;
void main()
{
    o_colour = v_colour;
    o_viewDepth = g_testViewDepth;
}
)";

inline char* gfxTestChainShaderHook(const char* name, const char* extension, size_t* size)
{
    if (std::string(name) != "test_scene")
        return pmTestDataShaderHook(name, extension, size);
    *size = std::strlen(gfxTestChainSceneShader);
    char* data = new char[*size];
    std::memcpy(data, gfxTestChainSceneShader, *size);
    return data;
}

// A frame read back: rows from the top, four bytes a pixel.
struct gfxTestChainImage
{
    uint32_t width = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    float Luminance(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = At(x, y);
        return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
    // The standard deviation of the luminance over a square.
    float Spread(uint32_t x0, uint32_t y0, uint32_t size) const
    {
        double sum = 0.0;
        double squares = 0.0;
        for (uint32_t y = y0; y < y0 + size; ++y)
            for (uint32_t x = x0; x < x0 + size; ++x)
            {
                const double l = Luminance(x, y);
                sum += l;
                squares += l * l;
            }
        const double n = double(size) * size;
        return float(std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n))));
    }
};

// The device, the game's pool, the render buffer and the passes at a size and anti-aliasing mode;
// the PNGs are named "<prefix><name>.png".
class gfxTestChainFrame
{
public:
    gfxTestChainFrame(uint32_t width, uint32_t height, int32_t mode, std::string prefix)
        : m_width(width), m_height(height), m_prefix(std::move(prefix))
    {
        gfxFullScreenEffects_ResetAll();
        gfxAAManager::CreateInstance();
        gfxAAManager::GetInstance()->SetAAMode(mode);
        pmRenderTargetPool_SetCreationCallback(&gfxRenderBuffer_DescribeTargetPool);
        // The mission's list, as a mission's flow takes it.
        gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode_InGame);
        m_gl = std::make_unique<gfxTestGLDevice>(width, height);
        if (!m_gl->Ready())
            return;
        pmShader_SetLoadHook(gfxTestChainShaderHook);
        for (const char* name : gfxTestChainPassShaders)
            m_shaders.push_back(pmShader_Load(name));
        m_scene = pmShader_Load("test_scene");
        // (The render buffer starts the deferred resources, which load their shaders.)
        gfxRenderBuffer_Startup(mode);
        pmShader_SetLoadHook(nullptr);
        gfxFullScreenEffects_Startup();
        gfxFullScreenEffects_CreateOverlays();
        gfxFullScreenEffects_SetCamera(1.0f, 2001.0f, maVector3D(0.0f, 0.0f, 0.0f));
    }
    ~gfxTestChainFrame()
    {
        if (m_gl->Ready())
        {
            gfxFullScreenEffects_Shutdown();
            gfxRenderBuffer_Shutdown();
            for (pmShader* shader : m_shaders)
                if (shader != nullptr)
                    pmShader_Destroy(shader);
            if (m_scene != nullptr)
                pmShader_Destroy(m_scene);
        }
        m_gl->Destroy();
        pmRenderTargetPool_SetCreationCallback(nullptr);
        gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode_FrontEnd);
        gfxAAManager::DestroyInstance();
        gfxFullScreenEffects_ResetAll();
    }
    gfxTestChainFrame(const gfxTestChainFrame&) = delete;
    gfxTestChainFrame& operator=(const gfxTestChainFrame&) = delete;

    bool Ready() const { return m_gl->Ready() && m_scene != nullptr; }
    pmViewport* Main() const { return m_gl->viewport.GetViewport(); }
    int32_t LightsDrawn() const { return m_lightsDrawn; }
    int32_t FireLightsDrawn() const { return m_fireLightsDrawn; }
    int32_t FogVolumesDrawn() const { return m_fogVolumesDrawn; }
    const std::vector<pmShader*>& Shaders() const { return m_shaders; }

    // One frame: the scene's draws into the render buffer (at the given view depth), the light
    // manager's lights, the passes and the final pass into the back buffer, then the fade; read
    // back and kept. (After the passes, `composite` may draw into the back buffer in place of the
    // final pass; `afterCompose` runs in the back buffer after the final pass.)
    template <class Scene, class Composite = std::nullptr_t, class AfterCompose = std::nullptr_t>
    gfxTestChainImage Render(const std::string& name, Scene scene, float viewDepth = 1000.0f,
                             Composite composite = nullptr, AfterCompose afterCompose = nullptr)
    {
        gfxRenderDevice* device = m_gl->Device();
        pmViewport* main = m_gl->viewport.GetViewport();
        device->BeginScene();
        pmViewport_EndRender(main);
        gfxRenderBuffer_AcquireRenderTargets();
        gfxRenderBuffer_BeginRender(pmViewport_GetCameraMatrix(main), pmViewport_GetProjectionParams(main));
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_testViewDepth"), viewDepth, viewDepth, viewDepth, viewDepth);
        pmImmediate2D_SetShader(m_scene);
        scene();
        pmImmediate2D_SetShader(nullptr);
        gfxRenderBuffer_EndRender();
        pmViewport_SetCameraMatrix(gfxFullScreenEffects_GetCurrentViewport(), pmViewport_GetCameraMatrix(main));
        pmViewport_SetProjection(gfxFullScreenEffects_GetCurrentViewport(), pmViewport_GetProjectionParams(main));
        gfxFullScreenEffects_TakeSceneImage();
        if (gfxLightManager* lights = gfxLightManager::GetInstance())
        {
            m_lightsDrawn = lights->DrawLights();
            m_fireLightsDrawn = lights->DrawFireLights();
            m_fogVolumesDrawn = lights->DrawFogVolumes();
        }
        pmViewport_EndRender(gfxFullScreenEffects_GetCurrentViewport());
        gfxFullScreenEffects_Render();
        if constexpr (std::is_same_v<Composite, std::nullptr_t>)
        {
            gfxFullScreenEffects_ComposeInto(main);
            if constexpr (!std::is_same_v<AfterCompose, std::nullptr_t>)
                afterCompose();
        }
        else
        {
            pmViewport_EndRender(gfxFullScreenEffects_GetCurrentViewport());
            pmViewport_BeginRender(main, pmClear_All, 1.0f, 0);
            composite();
            gfxFullScreenEffects_ReleaseBloomTargets();
            ReleasePostProcessingRenderTargets(1);
            gfxRenderBuffer_ReleaseColorTarget();
            gfxRenderBuffer_ReleaseDepthTargets();
            ReleasePostProcessingRenderTargets(0);
        }
        gfxFullScreenEffects_DrawFade();
        device->EndScene(1);
        gfxTestChainImage image;
        image.width = m_width;
        image.rgba.resize(size_t(m_width) * m_height * 4);
        EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, m_width, m_height, image.rgba.data()));
        stbi_write_png((twBinaryDir() + "/test-work/" + m_prefix + name + ".png").c_str(), int(m_width), int(m_height), 4,
                       image.rgba.data(), int(m_width * 4));
        return image;
    }

private:
    uint32_t m_width;
    uint32_t m_height;
    std::string m_prefix;
    std::unique_ptr<gfxTestGLDevice> m_gl;
    std::vector<pmShader*> m_shaders;
    pmShader* m_scene = nullptr;
    int32_t m_lightsDrawn = 0;
    int32_t m_fireLightsDrawn = 0;
    int32_t m_fogVolumesDrawn = 0;
};
