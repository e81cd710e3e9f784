// The full-screen passes on the null device: which passes the chain draws and at what size, the
// bloom's blit rectangles, the Gaussian kernel and the combine variants.
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "GFX_GraphicsTestSupport.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "PM_Viewport.h"
#include "TW_TestSupport.h"

namespace
{
// The effects live in global state, so the fixture resets them and puts the default quality back
// both before and after each test; a blur mode or a switched-off pass set by one test can't reach
// the next. The frame is 1280 by 720, which the expected sizes below rest on.
class FullScreenPasses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxFullScreenEffects_ResetAll();
        gfxFullScreenEffects_SetQuality(gfxFullScreenQuality());
        // The frame starts the render buffer, and Startup needs that buffer's viewport, so this
        // line must come before it.
        m_frame = std::make_unique<gfxTestFrame>(1280, 720, 0);
        gfxFullScreenEffects_Startup();
        gfxFullScreenEffects_CreateOverlays();
    }
    void TearDown() override
    {
        // Taken down in reverse: the effects go while the render buffer they draw to still exists.
        gfxFullScreenEffects_Shutdown();
        m_frame.reset();
        gfxFullScreenEffects_SetQuality(gfxFullScreenQuality());
        gfxFullScreenEffects_ResetAll();
    }
    // One frame's passes over a lent render buffer.
    static const gfxFullScreenFrameRecord& RunPasses(const int32_t* list)
    {
        // Cleared first, so a test that runs several frames in one body reads the passes of the
        // last one only.
        gfxFullScreenEffects_ClearFrameRecord();
        gfxRenderBuffer_AcquireRenderTargets();
        gfxFullScreenEffects_TakeSceneImage();
        pmViewport_EndRender(gfxFullScreenEffects_GetCurrentViewport());
        gfxFullScreenEffects_RenderPasses(list);
        gfxFullScreenEffects_ComposeInto(nullptr);
        // This is a reference to the effects' own record, not a copy: read it before the next run
        // clears it.
        return gfxFullScreenEffects_GetFrameRecord();
    }
    static const gfxFullScreenFrameRecord& RunFrame()
    {
        // The list follows the active blur mode, so a test sets its modes before it calls this.
        return RunPasses(gfxFullScreenEffects_GetPassList(gfxFullScreenEffects_GetActiveBlurMode()));
    }
    std::unique_ptr<gfxTestFrame> m_frame;
};

TEST_F(FullScreenPasses, WithoutABlurModeNoPassRunsButTheBloomAndTheCombineDo)
{
    // Checked first because the frame's calls do nothing while the effects are down, and the
    // record would then say nothing about the chain.
    ASSERT_TRUE(gfxFullScreenEffects_IsStarted());
    const gfxFullScreenFrameRecord& record = RunFrame();
    EXPECT_TRUE(record.passes.empty());
    EXPECT_EQ(record.blits, 3);
    EXPECT_TRUE(record.combined);
}

TEST_F(FullScreenPasses, AForcedBlurModeOverridesTheBlurModeUntilItIsNoneAgain)
{
    // A forced mode other than None wins over the plain mode. With DepthOfField set and RadialBlur
    // forced, the one pass drawn is RadialBlur; the two never add up to two passes.
    struct Case
    {
        int32_t mode;
        int32_t forced;
        int32_t pass;  // -1: none
    };
    const Case cases[] = {
        {gfxBlurMode_None, gfxBlurMode_None, -1},
        {gfxBlurMode_RadialBlur, gfxBlurMode_None, gfxFullScreenPass_RadialBlur},
        {gfxBlurMode_DepthOfField, gfxBlurMode_None, gfxFullScreenPass_DepthOfField},
        {gfxBlurMode_None, gfxBlurMode_RadialBlur, gfxFullScreenPass_RadialBlur},
        {gfxBlurMode_DepthOfField, gfxBlurMode_RadialBlur, gfxFullScreenPass_RadialBlur},
        {gfxBlurMode_RadialBlur, gfxBlurMode_DepthOfField, gfxFullScreenPass_DepthOfField},
    };
    for (const Case& c : cases)
    {
        gfxFullScreenEffects_SetBlurMode(c.mode);
        gfxFullScreenEffects_SetForcedBlurMode(c.forced);
        const gfxFullScreenFrameRecord& record = RunFrame();
        SCOPED_TRACE(std::to_string(c.mode) + " forced " + std::to_string(c.forced));
        if (c.pass < 0)
            EXPECT_TRUE(record.passes.empty());
        else
        {
            // This has to stop the test on failure, since the next lines read the first element.
            ASSERT_EQ(record.passes.size(), 1u);
            EXPECT_EQ(record.passes[0].kind, c.pass);
            EXPECT_EQ(record.passes[0].width, 1280u);
            EXPECT_EQ(record.passes[0].height, 720u);
        }
    }
    EXPECT_STREQ(gfxFullScreenEffects_GetBlurModeName(gfxBlurMode_DepthOfField), "DepthOfField");
}

TEST_F(FullScreenPasses, ScalesHalveAndDoubleCappedAtOneAndASwitchedOffPassLeavesTheScale)
{
    gfxFullScreenQuality quality;
    quality.pass[gfxFullScreenPass_DepthOfField] = 0;
    gfxFullScreenEffects_SetQuality(quality);
    // The list carries no length, so the End entry is what stops the walk. Entry 9 is the pass
    // switched off above, and so has no row in the expected draws.
    const int32_t list[] = {6, 6, 9, 7, 7, 7, 5, gfxFullScreenPass_End};
    const gfxFullScreenFrameRecord& record = RunPasses(list);
    // Kind, quad size and the source's texture extent: a quarter, then a sixteenth; the
    // depth of field is off and leaves the scale; no up-scale goes above 1.
    const gfxFullScreenPassDraw expected[] = {
        {6, 640, 360, 1.0f}, {6, 320, 180, 0.5f}, {7, 640, 360, 0.25f},
        {7, 1280, 720, 0.5f}, {7, 1280, 720, 1.0f}, {5, 1280, 720, 1.0f},
    };
    // The scale starts at 1. A pass of kind 6 halves it before drawing and one of kind 7 doubles
    // it, while the source extent is the scale left by the pass before: the second 6 draws 320 by
    // 180 from an extent of 0.5, and the first 7 draws 640 by 360 from 0.25.
    ASSERT_EQ(record.passes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.passes[i].kind, expected[i].kind);
        EXPECT_EQ(record.passes[i].width, expected[i].width);
        EXPECT_EQ(record.passes[i].height, expected[i].height);
        EXPECT_FLOAT_EQ(record.passes[i].uvExtent, expected[i].uvExtent);
    }
}

TEST_F(FullScreenPasses, TheDepthOfFieldPassNeedsTheViewDepthTexture)
{
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_DepthOfField);
    twLogCapture log;
    // RunPasses can't serve here, as it acquires the render targets and with them the view depth.
    gfxFullScreenEffects_ClearFrameRecord();
    // No render targets acquired: no view depth.
    gfxFullScreenEffects_RenderPasses(gfxFullScreenEffects_GetPassList(gfxBlurMode_DepthOfField));
    // A viewport may still be open on the stack at this point, and it is ended only if it is the
    // effects' own.
    if (pmViewport* current = gfxFullScreenEffects_GetCurrentViewport(); pmViewportStack_GetTop() == current)
        pmViewport_EndRender(current);
    // ComposeInto isn't run in this test, so the targets are given back by hand before the fixture
    // takes the frame down.
    gfxFullScreenEffects_ReleaseBloomTargets();
    ReleasePostProcessingRenderTargets(1);
    EXPECT_TRUE(gfxFullScreenEffects_GetFrameRecord().passes.empty());
    EXPECT_NE(log.Text().find("Depth texture used for post processing is NULL."), std::string::npos);
}

TEST_F(FullScreenPasses, BloomStepsFillTheirFractionsOfTheFrameAndTheBuffers)
{
    const gfxFullScreenFrameRecord& record = RunFrame();
    ASSERT_EQ(record.blits, 3);
    // Each edge is the frame's fraction plus one pixel: 1280 / 2 + 1 = 641 and 720 / 2 + 1 = 361
    // for the first step, 1280 / 4 + 1 = 321 and 720 / 4 + 1 = 181 for the other two.
    const std::array<int32_t, 4> expected[3] = {{0, 0, 641, 361}, {0, 0, 321, 181}, {0, 0, 321, 181}};
    for (int32_t step = 0; step < 3; ++step)
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(record.blitPixels[step][i], expected[step][i]) << step << " " << i;
    uint32_t w = 0;
    uint32_t h = 0;
    gfxFullScreenEffects_GetTargetRect(2, &w, &h);
    EXPECT_EQ(w, 512u);
    EXPECT_EQ(h, 256u);
    gfxFullScreenEffects_GetTargetRect(1, &w, &h);
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(h, 720u);
    // The width still holds 1280 from the call above, so a zero here shows that the call wrote it.
    gfxFullScreenEffects_GetTargetRect(0, &w, &h);
    EXPECT_EQ(w, 0u);
}

TEST(FullScreenKernel, ThirteenTapsOverADiamondSummingToTheMultiplier)
{
    struct Case
    {
        float width;
        float height;
        float multiplier;
        float deviation;
    };
    const Case cases[] = {{1280.0f, 720.0f, 1.0f, 1.0f}, {512.0f, 256.0f, 2.5f, 0.5f}, {640.0f, 360.0f, 0.3f, 3.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.multiplier);
        // There is room for 16 entries though 13 are used. Neither array is cleared here, so the
        // zero weight checked at index 13 has to come from the builder.
        float offsets[16][4];
        float weights[16][4];
        ASSERT_EQ(gfxFullScreenEffects_BuildGaussianKernel(c.width, c.height, c.multiplier, c.deviation, offsets, weights), 13);
        float sum = 0.0f;
        for (int32_t i = 0; i < 13; ++i)
        {
            sum += weights[i][0];
            EXPECT_EQ(weights[i][0], weights[i][3]);
            // Offsets are fractions of the texture; times its size they become whole texel steps,
            // which the diamond and the Gaussian are measured in.
            const float x = offsets[i][0] * c.width;
            const float y = offsets[i][1] * c.height;
            EXPECT_LE(std::abs(x) + std::abs(y), 2.0f + 1e-4f);
            EXPECT_EQ(offsets[i][3], 1.0f);
            // Weights fall off with the distance from the centre.
            EXPECT_NEAR(weights[i][0] / weights[6][0],
                        gfxFullScreenEffects_Gaussian(x, y, c.deviation) / gfxFullScreenEffects_Gaussian(0, 0, c.deviation), 1e-4f);
        }
        // The tolerance grows with the multiplier, so it stays the same relative error for 0.3 as
        // for 2.5.
        EXPECT_NEAR(sum, c.multiplier, 1e-5f * c.multiplier);
        // The taps run x from -2 to 2, then y: the centre is the seventh.
        EXPECT_EQ(offsets[6][0], 0.0f);
        // The columns of the diamond hold 1, 3, 5, 3 and 1 taps. Four come before the column x =
        // 0, and its middle is two further on, hence index 6.
        EXPECT_EQ(offsets[6][1], 0.0f);
        EXPECT_FLOAT_EQ(offsets[0][0], -2.0f / c.width);
        EXPECT_EQ(weights[13][0], 0.0f);
    }
}

// Each switch has its own bit, so the eight combinations give eight different variants: bloom and
// vignetting without glare is 1 + 0 + 4 = 5.
TEST(FullScreenCombine, VariantIsBloomPlusTwiceGlarePlusFourTimesVignetting)
{
    for (int32_t b = 0; b < 2; ++b)
        for (int32_t g = 0; g < 2; ++g)
            for (int32_t v = 0; v < 2; ++v)
                EXPECT_EQ(gfxFullScreenEffects_GetCombineVariant(b != 0, g != 0, v != 0), b + 2 * g + 4 * v);
}

TEST(FullScreenStartup, WithoutTheRenderBufferItLogsAndStaysDown)
{
    twLogCapture log;
    // No fixture is used here, so no frame has started a render buffer. The test means something
    // only if earlier ones have shut theirs down too.
    ASSERT_EQ(gfxRenderBuffer_GetViewport(), nullptr);
    gfxFullScreenEffects_Startup();
    EXPECT_FALSE(gfxFullScreenEffects_IsStarted());
    EXPECT_NE(log.Text().find("Fullscreen effects manager tried to use the backbuffer, but is not created yet!"),
              std::string::npos);
    // The frame's calls do nothing without viewports.
    gfxFullScreenEffects_Render();
    gfxFullScreenEffects_FinalPass();
    EXPECT_EQ(gfxFullScreenEffects_GetCurrentViewport(), nullptr);
}
} // namespace
