// The G-buffer module: counted start-up, the layout it asks the pool for, acquisition failures,
// binding, the releases, and (on headless GL) the debug view of the four targets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../../../GraphicsLibrary/Source/PM_TestSupport.h"
#include "PM_Draw.h"
#include "PM_RenderTargetPool.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_DeferredEffectRenderResources.h"
#include "SL_DeferredShading.h"

namespace
{
// Both sides exceed the 256 pixels the debug view covers, so 64 columns and 32 rows stay outside
// its squares and can be checked for stray drawing.
constexpr uint32_t c_gbWidth = 320, c_gbHeight = 288;

// Pool callback that supplies exactly the five textures one acquisition takes: three of format 11,
// one of 18 and one of 21. With no spares, a texture that is not given back shows up as a failed
// second acquisition.
void GBufferPool(uint32_t width, uint32_t height)
{
    // Static, because the pool is handed a bare pointer to the array and the storage has to exist
    // after the callback returns.
    static std::vector<pmRenderTargetPoolEntry> entries;
    entries = {{width, height, 1, 11, 0}, {width, height, 1, 11, 0}, {width, height, 1, 11, 0},
               {width, height, 1, 18, 0}, {width, height, 1, 21, 0}};
    pmRenderTargetPool_SetEntries(entries.data(), int32_t(entries.size()));
}

void EmptyPool(uint32_t, uint32_t) { pmRenderTargetPool_SetEntries(nullptr, 0); }

size_t GbCount(const std::string& text, const std::string& what)
{
    size_t count = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

struct GBufferFixture : ::testing::Test
{
    // Called by each test rather than by SetUp, because the back end and the pool callback differ
    // from test to test.
    void Start(int32_t backEnd, pmRenderTargetPoolCallback pool)
    {
        // Registered before the control is created and cleared after it is destroyed, so the
        // callback is in place for the control's whole life.
        pmRenderTargetPool_SetCreationCallback(pool);
        control = std::make_unique<pmTestControl>(backEnd, c_gbWidth, c_gbHeight);
        pmShaderSymbols_Startup(256);
        pmCommonShaderSymbols_Startup();
    }
    void TearDown() override
    {
        // Drains whatever start-ups are still counted, so a test may return early from an ASSERT,
        // or leave out its own shutdown, without passing a running module on to the next test.
        // This has to happen while the shader symbols and the control still exist.
        while (slDeferredShading_GetStartupCount() > 0)
            slDeferredShading_Shutdown();
        pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
        control.reset();
        pmRenderTargetPool_SetCreationCallback(nullptr);
    }
    // The texture a symbol holds (put back after the look).
    static pmTexture* Bound(const char* name)
    {
        const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
        // Setting a texture returns the one it replaces, so swapping in null serves as the read.
        // Without the second call the symbol would stay empty and change what later draws or
        // checks see.
        pmTexture* held = pmShaderSymbolId_SetTexture(id, nullptr);
        pmShaderSymbolId_SetTexture(id, held);
        return held;
    }
    std::unique_ptr<pmTestControl> control;
};
} // namespace

TEST_F(GBufferFixture, StartupCountsAndAnUnmatchedShutdownDoesNotBlockTheNextStartup)
{
    Start(pmBackEnd_Null, nullptr);
    twLogCapture log;
    slDefferedShading_Startup(0);
    pmViewport* gbuffer = slDeferredShading_GetGBuffer();
    ASSERT_NE(gbuffer, nullptr);
    EXPECT_TRUE(slDeferredEffectRenderResources::IsStarted());
    // The second start-up only raises the count to 2; the viewport pointer must stay the same,
    // since callers may already hold it.
    slDefferedShading_Startup(0);
    EXPECT_EQ(slDeferredShading_GetGBuffer(), gbuffer);
    EXPECT_EQ(slDeferredShading_GetStartupCount(), 2);
    EXPECT_NE(log.Text().find("slDefferedShading_Startup() was called redundantly 1 times."), std::string::npos);
    // Brings the count from 2 to 1, so the G-buffer survives. Only the shutdown that reaches 0
    // destroys it and stops the effect resources.
    slDeferredShading_Shutdown();
    EXPECT_EQ(slDeferredShading_GetGBuffer(), gbuffer);
    EXPECT_NE(log.Text().find("slDeferredShading_Shutdown() matches redundant call 1. Shutdown had not taken place."),
              std::string::npos);
    slDeferredShading_Shutdown();
    EXPECT_EQ(slDeferredShading_GetGBuffer(), nullptr);
    EXPECT_FALSE(slDeferredEffectRenderResources::IsStarted());

    // A shutdown without start-up warns with -1; the next start-up and shutdown still act.
    slDeferredShading_Shutdown();
    EXPECT_NE(log.Text().find("matches redundant call -1."), std::string::npos) << log.Text();
    // The -1 appears in the message only; the stored count stays at 0. Were -1 kept, the next
    // start-up would reach 0 instead of 1 and not look like a first one.
    EXPECT_EQ(slDeferredShading_GetStartupCount(), 0);
    slDefferedShading_Startup(0);
    EXPECT_NE(slDeferredShading_GetGBuffer(), nullptr);
    slDeferredShading_Shutdown();
    EXPECT_EQ(slDeferredShading_GetGBuffer(), nullptr);
    EXPECT_EQ(slDeferredShading_GetStartupCount(), 0);
}

TEST_F(GBufferFixture, TheGBufferHasFourTargetsOfOneDepthAndAD24S8AtTheRequestedSize)
{
    // The module itself is not started here: the viewport is created directly, so the test owns it
    // and destroys it on each pass.
    Start(pmBackEnd_Null, nullptr);
    for (int32_t mode : {0, 3, 4})
    {
        SCOPED_TRACE(mode);
        pmViewport* gbuffer = slDeferredShading_CreateGBuffer(mode);
        ASSERT_NE(gbuffer, nullptr);
        const pmTargetParameters* params = pmTarget_GetTargetParameters(pmViewport_GetTarget(gbuffer));
        ASSERT_NE(params, nullptr);
        const pmRenderTargetRequest& request = slDeferredShading_GetTargetRequest();
        // The same expectations run over the parameters of the finished target and over those in
        // the module's stored request, so the two cannot drift apart.
        for (const pmTargetParameters* p : {params, &request.params})
        {
            // The creation call takes no size, so the expected one is what Start gave the test
            // control.
            EXPECT_EQ(p->width, c_gbWidth);
            EXPECT_EQ(p->height, c_gbHeight);
            EXPECT_EQ(p->colourCount, 4u);
            EXPECT_EQ(p->colourFormats[0], 11);
            EXPECT_EQ(p->colourFormats[1], 11);
            EXPECT_EQ(p->colourFormats[2], 11);
            EXPECT_EQ(p->colourFormats[3], 18);
            EXPECT_EQ(p->depthFormat, 21);
            EXPECT_EQ(p->multisampleMode, uint32_t(mode));
            EXPECT_EQ(p->extra, 0u);
        }
        for (uint32_t levels : request.levels)
            EXPECT_EQ(levels, 1u);
        pmViewport_Destroy(gbuffer);
    }
    // Multisampling of four targets is refused by the graphics library.
    twLogCapture log;
    EXPECT_EQ(slDeferredShading_CreateGBuffer(1), nullptr);
}

TEST_F(GBufferFixture, AnEmptyPoolLeavesEverySlotNullAndErrsAtTheRepeatCounts)
{
    Start(pmBackEnd_Null, EmptyPool);
    slDefferedShading_Startup(0);
    twLogCapture log;
    // The failure counter is not reset by a start-up, so earlier tests in the same process may
    // have raised it. Only the difference is compared.
    const int32_t before = slDeferredShading_GetAcquireFailureCount();
    for (int32_t i = 0; i < 25; ++i)
        slDeferredShading_AcquireRenderTargets();
    EXPECT_EQ(slDeferredShading_GetAcquireFailureCount(), before + 25);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(pmViewport_GetColorTargetTexture(slDeferredShading_GetGBuffer(), i), nullptr);
    EXPECT_EQ(slDeferredShading_GetDepthStencilTexture(), nullptr);
    // Which calls log depends on the running total. With 3 failures already counted, these 25
    // calls would be occurrences 4 to 28 and the first three messages would be missing, so the sum
    // 5 + 1 + 1 = 7 holds only from zero.
    if (before == 0)
    {
        // Occurrences 1-5, 10 and 25.
        EXPECT_EQ(GbCount(log.Text(), "slDeferredShading_AcquireRenderTargets failed acquiring render targets."), 7u)
            << log.Text();
    }
}

TEST_F(GBufferFixture, BindingReleasingAndTheViewDepthThatOutlivesItsRelease)
{
    Start(pmBackEnd_Null, GBufferPool);
    slDefferedShading_Startup(0);
    twLogCapture log;
    slDeferredShading_AcquireRenderTargets();
    pmViewport* gbuffer = slDeferredShading_GetGBuffer();
    pmTexture* textures[5];
    for (int32_t i = 0; i < 4; ++i)
    {
        textures[i] = pmViewport_GetColorTargetTexture(gbuffer, i);
        ASSERT_NE(textures[i], nullptr) << i << log.Text();
        // The getter's result has to be given back by the caller. The G-buffer still holds the
        // texture afterwards, so the pointer remains good for the identity checks below.
        pmTexture_Destroy(textures[i]);
    }
    textures[4] = slDeferredShading_GetDepthStencilTexture();
    ASSERT_NE(textures[4], nullptr);
    pmTexture_Destroy(textures[4]);
    for (pmTexture* (*get)() : {slDeferredShading_GetDiffuseTexture, slDeferredShading_GetSpecularTexture})
    {
        pmTexture* texture = get();
        EXPECT_EQ(texture, get == slDeferredShading_GetDiffuseTexture ? textures[0] : textures[1]);
        pmTexture_Destroy(texture);
    }

    slDeferredShading_BindCurrentGBuffer();
    EXPECT_EQ(Bound("m_pmDiffuseTexture"), textures[0]);
    EXPECT_EQ(Bound("m_pmSpecularTexture"), textures[1]);
    EXPECT_EQ(Bound("m_pmNormalTexture"), textures[2]);
    EXPECT_EQ(Bound("m_pmViewDepthTexture"), textures[3]);

    // Refused viewports bind nothing.
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), nullptr);
    // The diffuse symbol was emptied just before, so if either refused call bound something, the
    // null check after both would catch it.
    slDeferredShading_BindGBuffer(nullptr);
    EXPECT_NE(log.Text().find("slDeferredShading_BindGBuffer() was called with a NULL gbuffer. Aborting function."),
              std::string::npos);
    // A valid offscreen target whose formats all occur in a G-buffer too; it has two colour
    // targets instead of four, so the refusal rests on its layout and not on a broken viewport.
    pmTargetParameters two{};
    two.width = c_gbWidth;
    two.height = c_gbHeight;
    two.colourCount = 2;
    two.colourFormats[0] = 11;
    two.colourFormats[1] = 18;
    two.colourFormats[2] = two.colourFormats[3] = pmTextureFormat_None;
    two.depthFormat = 21;
    pmViewport* renderBuffer = pmViewport_CreateOffscreen(&two, nullptr, 0);
    ASSERT_NE(renderBuffer, nullptr);
    slDeferredShading_BindGBuffer(renderBuffer);
    EXPECT_NE(log.Text().find("slDeferredShading_BindGBuffer() was called with a viewport that doesn't appear to be a "
                              "G-buffer. Ensure that you only pass viewports that were created with "
                              "slDeferredShading_CreateGBuffer(). Aborting function."),
              std::string::npos);
    EXPECT_EQ(Bound("m_pmDiffuseTexture"), nullptr);
    pmViewport_Destroy(renderBuffer);

    slDeferredShading_ReleaseSurfaceTargets();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(pmViewport_GetColorTargetTexture(gbuffer, i), nullptr) << i;
    slDeferredShading_ReleaseDepthTargets();
    EXPECT_EQ(slDeferredShading_GetDepthStencilTexture(), nullptr);
    // Releasing the depth targets empties the depth-stencil slot, yet the viewport still reports
    // the old view depth texture. Code that tests this slot for null cannot tell from it whether
    // the targets are acquired.
    pmTexture* viewDepth = slDeferredShading_GetViewDepthTexture();
    EXPECT_EQ(viewDepth, textures[3]);
    if (viewDepth != nullptr)
        pmTexture_Destroy(viewDepth);
    // Every texture went back: the next acquisition gets the same five.
    slDeferredShading_AcquireRenderTargets();
    EXPECT_EQ(log.Text().find("failed acquiring"), std::string::npos) << log.Text();
    slDeferredShading_ReleaseSurfaceTargets();
    slDeferredShading_ReleaseDepthTargets();
}

// The debug view of targets cleared to four colours: each 128-pixel square exactly where it
// belongs in the top-left 256 x 256 pixels, everything else as it was.
TEST_F(GBufferFixture, TheDebugViewPutsTheFourTargetsInTheTopLeftSquare)
{
    Start(pmBackEnd_Headless, GBufferPool);
    // Has to come before the shader loading and drawing below, which need a working GL context.
    PM_SKIP_WITHOUT_GL(control->Get() != nullptr);
    pmTestFiles files;
    for (const char* name : {"pm_im2dpct", "default"})
        files.Write(std::string("shaders/") + name + ".shader.w32",
                    pmTestFiles::SourceData(std::string("wads/startup/startup/shaders/") + name + ".shader.w32"));
    files.Write("shaders/pm_rowvectors.glsl", pmTestFiles::SourceData("wads/startup/gdata/shaders/pm_rowvectors.glsl"));
    pmShader_SetLoadRoot(sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "shaders"));
    // These start-ups are undone in exactly the reverse order at the end of the test.
    pmMatrixStack_Startup(4);
    pmDrawImmediateVertices_Startup(4096);
    pmImmediate2D_Startup();
    slDefferedShading_Startup(0);
    slDeferredShading_AcquireRenderTargets();

    // Targets 0..3 cleared to green, blue, yellow and (view depth, one float) red.
    pmTarget* target = pmViewport_GetTarget(slDeferredShading_GetGBuffer());
    // Four different colours, so swapped targets are noticed. Components are only 0 or 1, which
    // convert to exactly 0 or 255 and allow an exact comparison later.
    const float colours[4][3] = {{0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 0}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Shifting the flag by i selects one colour target, such as the third for i = 2. A clear
        // carries a single colour, hence one begin and end pair per target.
        const pmTargetClear clear = {pmClear_Colour << i, colours[i][0], colours[i][1], colours[i][2], 1.0f, 1.0f, 0};
        pmTarget_Begin(target, &clear);
        pmTarget_End(target);
    }

    pmViewport* screen = pmViewport_Create();
    pmViewport_SetClearColor(screen, 0.2f, 0.4f, 0.6f, 1.0f);
    pmViewport_BeginRender(screen, pmClear_All, 1.0f, 0);
    slDeferredShading_DrawDebugTargets();
    pmViewport_EndRender(screen);

    std::vector<uint8_t> pixels(size_t(c_gbWidth) * c_gbHeight * 4);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, c_gbWidth, c_gbHeight, pixels.data()));
    // The screen's clear colour in bytes: 0.2, 0.4 and 0.6 times 255.
    const uint8_t background[3] = {51, 102, 153};
    // Squares: view depth, diffuse / specular, normal.
    const int32_t layout[2][2] = {{3, 0}, {1, 2}};
    size_t wrong = 0;
    for (uint32_t y = 0; y < c_gbHeight; ++y)
        for (uint32_t x = 0; x < c_gbWidth; ++x)
        {
            const uint8_t* p = &pixels[(size_t(y) * c_gbWidth + x) * 4];
            uint8_t expected[3];
            if (x < 256 && y < 256)
                for (int k = 0; k < 3; ++k)
                    expected[k] = uint8_t(colours[layout[y / 128][x / 128]][k] * 255.0f);
            else
                for (int k = 0; k < 3; ++k)
                    expected[k] = background[k];
            // Inside the squares the match must be exact; the background may be off by one per
            // channel, as its fractions can round either way. Alpha is not compared.
            const bool near = [&] {
                for (int k = 0; k < 3; ++k)
                    if (std::abs(int(p[k]) - int(expected[k])) > (x < 256 && y < 256 ? 0 : 1))
                        return false;
                return true;
            }();
            // The counter rises only for a mismatch, and only the first five are printed; a wholly
            // wrong image would otherwise report up to 92160 pixels.
            if (!near && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " "
                              << int(p[2]);
        }
    EXPECT_EQ(wrong, 0u);

    pmViewport_Destroy(screen);
    // The textures go back to the pool while the module is still running, before its shutdown
    // takes the G-buffer away.
    slDeferredShading_ReleaseSurfaceTargets();
    slDeferredShading_ReleaseDepthTargets();
    slDeferredShading_Shutdown();
    pmImmediate2D_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmMatrixStack_Shutdown();
}
