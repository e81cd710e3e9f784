// Rain drops on the lens over the finished frame on llvmpipe (320 x 180, PNG kept; reference
// "reference/splatter_drops.png" beside this file, TW_UPDATE_REFERENCE_IMAGES=1 writes it anew).
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "../GFX_ChainFrameGL.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Graphics/Environmental/GFX_Weather.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "PM_DDS.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "TW_ReferenceImage.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr uint32_t kWidth = 320, kHeight = 180;
constexpr uint32_t kWall = 0xFF406080u;
constexpr std::array<int, 3> kWallColour = {0x40, 0x60, 0x80};

// An opaque white disc filling a 32 x 32 picture, clear outside it (A8R8G8B8).
void FillDisc(pmTexture* texture)
{
    constexpr uint32_t kSize = 32;
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
        {
            const float dx = (float(x) + 0.5f) / float(kSize) * 2.0f - 1.0f;
            const float dy = (float(y) + 0.5f) / float(kSize) * 2.0f - 1.0f;
            uint8_t* p = &pixels[(y * kSize + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = dx * dx + dy * dy < 1.0f ? 255 : 0;
        }
    const pmDdsImage image{pmD3DFormat_A8R8G8B8, kSize, kSize, 1, 1, 1, false, false, pixels.data(), pixels.size()};
    std::vector<uint8_t> file;
    ASSERT_TRUE(pmDds_Write(image, &file));
    ASSERT_EQ(pmTexture_LoadFromMemory(texture, file.data(), file.size()), 1);
}

bool IsWall(const uint8_t* p, int tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - kWallColour[size_t(c)]) > tolerance)
            return false;
    return true;
}

// The splatter's drops over a plain wall: each drop's centre shows the drop's picture (white), a
// pixel clear of every drop keeps the wall; the final pass of the frame asks for the drops and,
// with no stage rain, draws none.
TEST(WeatherSplatterGL, TheDropsDrawOverTheFinishedFrameAndTheFinalPassAsksForThem)
{
    gfxTestChainFrame frame(kWidth, kHeight, 0, "splatter_");
    GFX_SKIP_WITHOUT_GL(frame);
    gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles();
    gfxFullScreenEffects_GetDebugToggles().renderDebug = true;
    pmShader_SetLoadHook(pmTestDataShaderHook);
    gfxWeather_Initialise();
    pmShader_SetLoadHook(nullptr);
    const gfxWeatherResources& resources = gfxWeather_GetResources();
    ASSERT_NE(resources.splatterShader, nullptr);
    ASSERT_NE(resources.splatterTexture, nullptr);
    FillDisc(resources.splatterTexture);

    // Twenty drops, grown to 0.04 (a quad 0.08 of clip space across: about 13 x 7 pixels).
    utlRandom random;
    utlRandom_Seed(&random, 3);
    gfxWeatherSplatter& splatter = gfxWeather_GetSplatter();
    splatter.Clear();
    splatter.SetSpawnRate(200.0f);
    splatter.Update(0.1f, 1.0f, &random);
    splatter.SetSpawnRate(0.0f);
    splatter.Update(1.5f, 1.0f, &random);
    ASSERT_EQ(splatter.GetActiveCount(), 20);

    const auto wall = [] { pmTestDrawQuad2D(0.0f, 0.0f, float(kWidth), float(kHeight), kWall); };
    const gfxTestChainImage image = frame.Render(
        "drops", wall, 60.0f, [] {
            gfxFullScreenEffects_CompositeBloom();
            gfxWeather_RenderSplatterAt(1.0f);
        });
    EXPECT_EQ(gfxWeather_GetSplatterQuadsDrawn(), 20);
    std::vector<bool> covered(size_t(kWidth) * kHeight, false);
    for (int32_t i = 0; i < gfxWeatherSplatter::kDropCount; ++i)
    {
        const gfxWeatherSplatterDrop& drop = splatter.GetDrop(i);
        if (drop.active == 0)
            continue;
        // Clip space -1..1 (y up) to pixels (rows from the top).
        const float cx = (drop.offset[0] + drop.position[0]) * 2.0f - 1.0f;
        const float cy = (drop.offset[1] + drop.position[1]) * 2.0f - 1.0f;
        const float px = (cx + 1.0f) * 0.5f * float(kWidth), py = (1.0f - cy) * 0.5f * float(kHeight);
        const float rx = drop.size * 1.5f * 0.5f * float(kWidth), ry = drop.size * 1.5f * 0.5f * float(kHeight);
        for (int y = int(py - ry); y <= int(py + ry); ++y)
            for (int x = int(px - rx); x <= int(px + rx); ++x)
                if (x >= 0 && y >= 0 && x < int(kWidth) && y < int(kHeight))
                    covered[size_t(y) * kWidth + size_t(x)] = true;
        if (px < 1.0f || py < 1.0f || px > float(kWidth) - 2.0f || py > float(kHeight) - 2.0f)
            continue;
        const uint8_t* centre = image.At(uint32_t(px), uint32_t(py));
        EXPECT_GT(int(centre[0]), 230) << "drop " << i << " at " << px << ", " << py;
        EXPECT_GT(int(centre[2]), 230) << "drop " << i;
    }
    int clear = 0, clearWall = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            if (!covered[size_t(y) * kWidth + x])
            {
                ++clear;
                clearWall += IsWall(image.At(x, y), 3) ? 1 : 0;
            }
    ASSERT_GT(clear, int(kWidth * kHeight / 2));
    EXPECT_EQ(clearWall, clear) << "pixels clear of the drops keep the wall";

    const std::string reference = std::string(TW_ENVIRONMENT_REFERENCE_DIR) + "/splatter_drops.png";
    if (twUpdatingReferenceImages())
        stbi_write_png(reference.c_str(), int(kWidth), int(kHeight), 4, image.rgba.data(), int(kWidth * 4));
    const twImageComparison compared = twCompareWithReference(image.rgba.data(), kWidth, kHeight, 4, reference, 2);
    const size_t total = size_t(kWidth) * kHeight;
    EXPECT_TRUE(compared.sameSize) << reference;
    EXPECT_GE(compared.matching, total - total / 500) << reference;

    // Below the rain threshold nothing is drawn.
    const gfxTestChainImage dry = frame.Render("dry", wall, 60.0f, [] {
        gfxFullScreenEffects_CompositeBloom();
        gfxWeather_RenderSplatterAt(0.009f);
    });
    EXPECT_EQ(gfxWeather_GetSplatterQuadsDrawn(), 0);
    EXPECT_TRUE(IsWall(dry.At(kWidth / 2, kHeight / 2), 3));

    // The frame's own final pass asks for the drops; without a stage (no rain) it draws none.
    gfxFullScreenEffects_ClearFrameRecord();
    frame.Render("final_pass", wall, 60.0f);
    EXPECT_TRUE(gfxFullScreenEffects_GetFrameRecord().splatter);
    EXPECT_EQ(gfxFullScreenEffects_GetFrameRecord().splatterQuads, 0);

    splatter.Clear();
    gfxWeather_Release();
    gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles();
}
} // namespace
