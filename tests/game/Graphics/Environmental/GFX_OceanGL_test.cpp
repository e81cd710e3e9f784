// The sea on the OpenGL device (EGL surfaceless): its normal map made off screen, then its grid
// drawn into a frame that is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

    // One frame as the game draws it: the normal map made before the main view begins, then the
    // sea in one draw; the frame's pixels read back.
    void DrawSeaFrame(std::vector<uint8_t>* rgba)
    {
        rgba->assign(size_t(kSeaWidth) * kSeaHeight * 4, 0);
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
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kSeaWidth, kSeaHeight, rgba->data()));
        EXPECT_EQ(gfxOcean::GetDrawCount(), 1u);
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
        ASSERT_NO_FATAL_FAILURE(DrawSeaFrame(&rgba));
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

// The sea's one quad against the grid's 4,096 triangles, ahead and banked 60 degrees (where the
// view crosses the projector's grid at a slant): the sea's point and normal map coordinates are
// affine over the sea's plane, so the frames agree but for rounding.
TEST_F(GfxOceanGL, TheSeasQuadDrawsTheFrameOfTheWholeGrid)
{
    struct View
    {
        const char* name;
        float bank;
    };
    for (const View view : {View{"ahead", 0.0f}, View{"banked", 1.047f}})
    {
        SCOPED_TRACE(view.name);
        const float pitch = 0.2f;
        const float cb = std::cos(view.bank), sb = std::sin(view.bank), cp = std::cos(pitch), sp = std::sin(pitch);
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
        for (int whole = 0; whole < 2; ++whole)
        {
            SCOPED_TRACE(whole);
            gfxOcean::SetWholeGrid(whole == 1);
            ASSERT_NO_FATAL_FAILURE(DrawSeaFrame(&frames[whole]));
            drawn[whole] = gfxOcean::GetDrawnIndexCount();
        }
        gfxOcean::SetWholeGrid(false);
        EXPECT_EQ(drawn[0], 6u);
        EXPECT_EQ(drawn[1], 64u * 32u * 6u);
        EXPECT_GT(Lit(frames[0], 0, kSeaHeight), int(kSeaWidth * kSeaHeight / 5));
        // The grid's cells approximate the normal map's coordinates (affine across a cell), the quad
        // gives each pixel its own: all but a five-hundredth of the pixels within 2 of the grid's,
        // none lit in both far off, and the edges' pixels lit alike but for a few.
        const int total = int(kSeaWidth * kSeaHeight);
        int apart = 0, coverage = 0, most = 0;
        for (size_t i = 0; i < frames[0].size(); i += 4)
        {
            const uint8_t* a = &frames[0][i];
            const uint8_t* b = &frames[1][i];
            int d = 0;
            for (int k = 0; k < 3; ++k)
                d = std::max(d, std::abs(int(a[k]) - int(b[k])));
            const bool litA = a[0] > 0 || a[1] > 0 || a[2] > 0, litB = b[0] > 0 || b[1] > 0 || b[2] > 0;
            coverage += litA != litB ? 1 : 0;
            apart += d > 2 ? 1 : 0;
            if (litA == litB)
                most = std::max(most, d);
        }
        EXPECT_LE(apart, total / 500);
        EXPECT_LE(most, 12);
        EXPECT_LE(coverage, int(kSeaWidth) / 4);
    }
}
