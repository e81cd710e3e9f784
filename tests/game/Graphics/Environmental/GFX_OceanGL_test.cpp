// The sea on the OpenGL device (EGL surfaceless): its normal map made off screen, then its grid
// drawn into a frame that is read back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_Ocean.h"
#include "Maths/MA_Projection.h"
#include "PM_Draw.h"
#include "PM_GL.h"
#include "PM_RenderControl.h"
#include "PM_RenderTargetPool.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "TW_ReferenceImage.h"
#include "TW_TestSupport.h"

#include <stb_image_write.h>

namespace
{
constexpr uint32_t kSeaWidth = 160;
constexpr uint32_t kSeaHeight = 90;

void SeaTargetPool(uint32_t, uint32_t)
{
    static const pmRenderTargetPoolEntry entries[] = {{512, 256, 1, pmTextureFormat(11), 0}};
    pmRenderTargetPool_SetEntries(entries, 1);
}

class GfxOceanGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(pmTestStartDataDevice(&m_control, &m_files, kSeaWidth, kSeaHeight));
        // The device's own pool is made again with the sea's normal map in it.
        pmRenderTargetPool_Destroy();
        pmRenderTargetPool_SetCreationCallback(SeaTargetPool);
        pmRenderTargetPool_Create();
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection,
                                     maFieldOfView{0.9f, float(kSeaWidth) / float(kSeaHeight), 1.0f, 5000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        // Ten metres over the sea, looking ahead and a little down.
        const float pitch = 0.2f;
        maMatrix4x4 camera = maMatrix4x4_Identity;
        camera.m[1][1] = std::cos(pitch);
        camera.m[1][2] = std::sin(pitch);
        camera.m[2][1] = -std::sin(pitch);
        camera.m[2][2] = std::cos(pitch);
        camera.m[3][1] = 10.0f;
        pmViewport_SetCameraMatrix(m_viewport, camera);
        m_settings.Enabled = true;
        m_settings.Height = 0.0f;
        m_settings.WaterColor = maVector4D(0.1f, 0.3f, 0.5f, 1.0f);
        gfxOcean::Init(64, 32, true, &m_settings);
    }
    void TearDown() override
    {
        if (gfxOcean::IsInitialised())
            gfxOcean::Shutdown();
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        pmShader_SetCurrent(nullptr);
        pmShader_SetLoadHook(nullptr);
        if (m_control != nullptr && m_control->Get() != nullptr)
        {
            pmRenderTargetPool_Destroy();
            pmRenderTargetPool_SetCreationCallback(nullptr);
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        m_files.reset();
        m_control.reset();
    }

    std::unique_ptr<pmTestControl> m_control;
    std::unique_ptr<pmTestFiles> m_files;
    pmViewport* m_viewport = nullptr;
    gfxOceanSettings m_settings;
};

int Lit(const std::vector<uint8_t>& rgba, uint32_t firstRow, uint32_t lastRow)
{
    int lit = 0;
    for (uint32_t y = firstRow; y < lastRow; ++y)
        for (uint32_t x = 0; x < kSeaWidth; ++x)
        {
            const uint8_t* p = &rgba[(size_t(y) * kSeaWidth + x) * 4];
            lit += (p[0] > 8 || p[1] > 8 || p[2] > 8) ? 1 : 0;
        }
    return lit;
}
} // namespace

// As the game's frame: the normal map made in the frame, before the main view begins; a few
// frames, each taking the map from the pool again.
TEST_F(GfxOceanGL, TheSeaFillsTheViewBelowTheHorizon)
{
    std::vector<uint8_t> rgba;
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        rgba.assign(size_t(kSeaWidth) * kSeaHeight * 4, 0);
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        gfxOcean::RenderOffscreen(m_viewport);
        ASSERT_TRUE(gfxOcean::IsSeaInView());
        ASSERT_NE(gfxOcean::GetGenerator()->GetNormalMap(), nullptr);
        pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0);
        pmMatrixStack_PushIdentity();
        gfxOcean::Render(m_viewport);
        pmMatrixStack_PopMatrix();
        pmViewport_EndRender(m_viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kSeaWidth, kSeaHeight, rgba.data()));
        EXPECT_EQ(gfxOcean::GetDrawCount(), 1u);
        EXPECT_GT(Lit(rgba, 0, kSeaHeight), int(kSeaWidth * kSeaHeight / 3));
    }
    // The water's colour below (no mirrored view this frame: nothing mirrored), the cleared sky above it.
    const std::string reference = std::string(TW_ENVIRONMENT_REFERENCE_DIR) + "/ocean_ahead.png";
    if (twUpdatingReferenceImages())
        stbi_write_png(reference.c_str(), int(kSeaWidth), int(kSeaHeight), 4, rgba.data(), int(kSeaWidth * 4));
    const twImageComparison compared = twCompareWithReference(rgba.data(), kSeaWidth, kSeaHeight, 4, reference, 2);
    const size_t total = size_t(kSeaWidth) * kSeaHeight;
    EXPECT_TRUE(compared.sameSize) << reference;
    EXPECT_GE(compared.matching, total - total / 500) << reference;
}

// Banked 60 degrees, the view crosses the projector's grid at a slant and leaves a share of its
// triangles wholly outside: the frame drawn with only the triangles in view is the frame of the
// whole grid, byte for byte.
TEST_F(GfxOceanGL, TheTrianglesLeftOutOfABankedViewChangeNoPixel)
{
    const float bank = 1.047f, pitch = 0.2f;
    const float cb = std::cos(bank), sb = std::sin(bank), cp = std::cos(pitch), sp = std::sin(pitch);
    // Rows right, up, forward: rolled about the forward axis, then pitched down.
    maMatrix4x4 camera = maMatrix4x4_Identity;
    camera.m[0][0] = cb;
    camera.m[0][1] = sb * cp;
    camera.m[0][2] = sb * sp;
    camera.m[1][0] = -sb;
    camera.m[1][1] = cb * cp;
    camera.m[1][2] = cb * sp;
    camera.m[2][0] = 0.0f;
    camera.m[2][1] = -sp;
    camera.m[2][2] = cp;
    camera.m[3][1] = 10.0f;
    pmViewport_SetCameraMatrix(m_viewport, camera);
    std::vector<uint8_t> frames[2];
    uint32_t drawn[2] = {};
    for (int culled = 0; culled < 2; ++culled)
    {
        SCOPED_TRACE(culled);
        gfxOcean::SetGridCulling(culled == 1);
        frames[culled].assign(size_t(kSeaWidth) * kSeaHeight * 4, 0);
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        gfxOcean::RenderOffscreen(m_viewport);
        ASSERT_TRUE(gfxOcean::IsSeaInView());
        pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0);
        pmMatrixStack_PushIdentity();
        gfxOcean::Render(m_viewport);
        pmMatrixStack_PopMatrix();
        pmViewport_EndRender(m_viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kSeaWidth, kSeaHeight, frames[culled].data()));
        EXPECT_EQ(gfxOcean::GetDrawCount(), 1u);
        drawn[culled] = gfxOcean::GetDrawnIndexCount();
    }
    gfxOcean::SetGridCulling(true);
    EXPECT_EQ(drawn[0], 64u * 32u * 6u);
    EXPECT_LT(drawn[1], drawn[0] * 9 / 10);
    EXPECT_GT(drawn[1], 0u);
    EXPECT_GT(Lit(frames[1], 0, kSeaHeight), int(kSeaWidth * kSeaHeight / 5));
    EXPECT_TRUE(frames[0] == frames[1]);
}
