// Deferred shading passes on a headless GL context (llvmpipe).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../../GraphicsLibrary/Source/PM_TestSupport.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_DeferredEffectRenderResources.h"
#include "SL_DeferredLightManager.h"

namespace
{
// The data's shaders copied below the test root, their folder made the load root.
int32_t DeferredWriteShaders(const pmTestFiles& files)
{
    for (const char* name : {"pm_im2dpct", "default"})
        files.Write(std::string("shaders/") + name + ".shader.w32",
                    pmTestFiles::SourceData(std::string("wads/startup/startup/shaders/") + name + ".shader.w32"));
    for (const char* name : {"pm_rowvectors.glsl", "sl_texturetodepth.shader.w32", "sl_deferredfogellipsoid.shader.w32",
                             "sl_deferredfogcone.shader.w32", "sl_deferredglobalfog.shader.w32",
                             "sl_shadowdepth.shader.w32"})
        files.Write(std::string("shaders/") + name, pmTestFiles::SourceData(std::string("wads/startup/gdata/shaders/") + name));
    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "shaders");
    pmShader_SetLoadRoot(slot);
    return slot;
}

std::vector<uint8_t> DeferredPixel(uint32_t x, uint32_t y)
{
    std::vector<uint8_t> rgba(4, 0);
    EXPECT_TRUE(pmRenderControl_ReadPixels(x, y, 1, 1, rgba.data()));
    return rgba;
}
} // namespace

// The global fog over a cleared target: clear x (1 - f) + fog x f with f = 1 - exp(-(z d)^x)
// of the fog's range vector and the view depth d (1 here, from the white texture), on every
// pixel up to the edges (the quad covers clip space exactly).
TEST(SlDeferredShadingGL, GlobalFogBlendsItsColourByTheRangeFormulaOverTheWholeTarget)
{
    constexpr uint32_t width = 64, height = 32;
    pmTestControl control(pmBackEnd_Headless, width, height);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    pmTestFiles files;
    const int32_t slot = DeferredWriteShaders(files);
    pmShaderSymbols_Startup(256);
    pmMatrixStack_Startup(4);
    pmDrawImmediateVertices_Startup(4096);
    pmImmediate2D_Startup();

    twLogCapture log;
    slDeferredEffectRenderResources::Startup();
    pmShader* shadowDepth = pmShader_Load("SL_ShadowDepth");
    // Every shader of the data compiles and links.
    EXPECT_EQ(log.Text().find("Failed to create"), std::string::npos) << log.Text();
    for (int32_t kind = 0; kind < 3; ++kind)
        EXPECT_NE(slDeferredEffectRenderResources::GetFogShader(kind), nullptr) << kind;
    EXPECT_NE(slDeferredEffectRenderResources::GetTextureToDepthShader(), nullptr);
    EXPECT_NE(shadowDepth, nullptr);

    const struct
    {
        float density, range;
    } cases[] = {{1.0f, 101.0f}, {0.5f, 150.0f}, {0.0f, 1000.0f}};
    const float clear[3] = {1.0f, 0.0f, 0.0f}, fogColour[4] = {0.0f, 0.25f, 1.0f, 1.0f};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "density " << c.density << " range " << c.range);
        slDeferredLightManager manager(4);
        slFogVolume fog;
        slFogVolume_MakeGlobal(&fog, fogColour, c.density, c.range, 0.0f, 0.0f);
        manager.AddFogVolume(&fog);
        float range[4];
        slFogVolume_GlobalRange(fog, range);
        const float f = 1.0f - std::exp(-std::pow(range[2] * 1.0f, range[0]));

        pmViewport* viewport = pmViewport_Create();
        pmViewport_SetClearColor(viewport, clear[0], clear[1], clear[2], 1.0f);
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), pmTextureDefaults_GetWhite());
        manager.SetViewport(viewport);
        pmDrawStats_Reset();
        manager.DrawGlobalFog();
        EXPECT_EQ(pmDrawStats_Get().draws, 1u);
        for (const auto& at : {std::pair<uint32_t, uint32_t>{width / 2, height / 2}, {0, 0}, {width - 1, height - 1}})
        {
            const std::vector<uint8_t> p = DeferredPixel(at.first, at.second);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(p[ch] / 255.0f, clear[ch] * (1.0f - f) + fogColour[ch] * f, 2.0f / 255.0f)
                    << "pixel " << at.first << ", " << at.second << " channel " << ch;
        }
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        pmViewport_Destroy(viewport);
    }

    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), nullptr);
    if (shadowDepth != nullptr)
        pmShader_Destroy(shadowDepth);
    slDeferredEffectRenderResources::Shutdown();
    pmImmediate2D_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmMatrixStack_Shutdown();
    pmShaderSymbols_Shutdown();
    sfFileManager_ReleasePath(slot);
    pmShader_SetLoadRoot(2);
}
