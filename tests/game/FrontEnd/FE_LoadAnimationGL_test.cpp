// The loading animation drawn on the headless GL device at 640 x 360: the data's 1280 x 720
// movie (a dark band along the bottom, a bright runner in it) comes out scaled onto the frame,
// inside it, and nothing else is lit. The frame is kept as "loading_animation.png" in the test
// work folder.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "GFX_TestDevice.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kLaWidth = 640;
constexpr uint32_t kLaHeight = 360;

// Every file is in memory at once; the clock moves a frame's worth on each reading.
double g_laClock = 0.0;
uint32_t LaRequest(const char*, uint8_t)
{
    return 1;
}
int32_t LaStatus(const char*)
{
    return 1;
}
bool LaKnown(const char*)
{
    return true;
}
void LaRelease(const char*)
{
}
void LaUpdate()
{
}
uint32_t LaChunkSize(const char*)
{
    return 0;
}
double LaNow()
{
    return g_laClock += 0.05;
}
bool LaMainThread()
{
    return true;
}
const muloQuillaneSystemServices kLaServices = {&LaRequest,  &LaStatus, &LaKnown, &LaRelease,
                                                &LaUpdate,   &LaChunkSize, &LaNow, &LaMainThread};

struct LaBox
{
    uint32_t x0 = kLaWidth, y0 = kLaHeight, x1 = 0, y1 = 0;
    int count = 0;
};

// The box of the pixels (read back, top row first) that pass the test.
template <typename Test>
LaBox LaFind(const std::vector<uint8_t>& rgba, Test test)
{
    LaBox box;
    for (uint32_t y = 0; y < kLaHeight; ++y)
        for (uint32_t x = 0; x < kLaWidth; ++x)
        {
            const uint8_t* p = &rgba[(size_t(y) * kLaWidth + x) * 4];
            if (!test(p))
                continue;
            ++box.count;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x + 1);
            box.y1 = std::max(box.y1, y + 1);
        }
    return box;
}
} // namespace

TEST(FeLoadAnimationGL, TheMovieIsScaledOntoTheFrameAndStaysInsideIt)
{
    gfxTestGLDevice gl(kLaWidth, kLaHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    ASSERT_EQ(pmRenderControl_GetWidescreenWidth(), kLaWidth);
    ASSERT_EQ(pmRenderControl_GetWidescreenHeight(), kLaHeight);
    const std::string movie = twReadFile(twBinaryDir() + "/data/movies/frontend/loading_animation.qla.w32");
    ASSERT_FALSE(movie.empty());
    gl.Files().Write("frontend/loading_animation.qla.w32", movie);
    pmShader_SetLoadHook(pmTestDataShaderHook);
    muloQuillaneSystem_SetServices(&kLaServices);
    ASSERT_TRUE(sgQuillane::Startup());
    muloQuillaneSystem_InitialiseLoadAnimation();
    ASSERT_TRUE(muloQuillaneSystem_HasLoadAnimation());

    // Its first frame, as a blocking wait draws it.
    std::vector<uint8_t> rgba(size_t(kLaWidth) * kLaHeight * 4);
    gl.Device()->BeginScene();
    muloQuillaneSystem_AdvanceLoadAnimation();
    muloQuillaneSystem_DrawLoadAnimation();
    const bool read = pmRenderControl_ReadPixels(0, 0, kLaWidth, kLaHeight, rgba.data());
    gl.Device()->EndScene(1);
    muloQuillaneSystem_ReleaseLoadAnimation();
    sgQuillane::Shutdown();
    muloQuillaneSystem_SetServices(nullptr);
    pmShader_SetLoadHook(nullptr);
    ASSERT_TRUE(read);
    stbi_write_png((twBinaryDir() + "/test-work/loading_animation.png").c_str(), int(kLaWidth), int(kLaHeight), 4,
                   rgba.data(), int(kLaWidth) * 4);

    // The runner (0xF0E0B0, 64 x 8 at (64, 692) of the movie): 32 x 4 pixels at (32, 346).
    const LaBox runner = LaFind(rgba, [](const uint8_t* p) { return p[0] > 128 || p[1] > 128 || p[2] > 128; });
    EXPECT_GT(runner.count, 64);
    EXPECT_GE(runner.x0, 30u);
    EXPECT_LE(runner.x1, 66u);
    EXPECT_GE(runner.y0, 344u);
    EXPECT_LE(runner.y1, 352u);
    // The band (0x101820 at three quarters over the black clear, 1280 x 48 at y 672): every lit
    // pixel of the frame is in the bottom 24 rows, and the band spans the frame's width there.
    const LaBox lit = LaFind(rgba, [](const uint8_t* p) { return p[0] > 2 || p[1] > 2 || p[2] > 2; });
    EXPECT_GE(lit.y0, 334u);
    EXPECT_EQ(lit.y1, kLaHeight);
    EXPECT_LE(lit.x0, 1u);
    EXPECT_GE(lit.x1, kLaWidth - 1);
    const uint8_t* band = &rgba[(size_t(340) * kLaWidth + 320) * 4];
    EXPECT_NEAR(int(band[2]), 0x18, 4);
}
