// The safe-area frame on the headless GL device at 640 x 360.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DS_TestFont.h"
#include "DevSupport/DS_SafeArea.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "GFX_TestDevice.h"
#include "Metagame/State/ME_GameState.h"
#include "PM_RenderControl.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 360;

struct tFrame
{
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);
    uint32_t At(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
};

void Render(gfxTestGLDevice& gl, tFrame& frame)
{
    gl.Device()->BeginScene();
    dsSafeArea::GetInstance()->Render();
    gl.Device()->EndScene(1);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, frame.rgba.data()));
}

// Red 0x2F over white: 255 in red, 255 - 0x2F x 255 / 255 = 208 in green and blue.
void ExpectColour(const tFrame& frame, uint32_t x, uint32_t y, uint32_t expected)
{
    const uint32_t got = frame.At(x, y);
    for (int32_t shift = 8; shift < 32; shift += 8)
        EXPECT_NEAR(double((got >> shift) & 0xFFu), double((expected >> shift) & 0xFFu), 3.0)
            << x << "," << y << " " << std::hex << got;
}

constexpr uint32_t kBand = 0xFFD0D0FFu;
constexpr uint32_t kClear = 0xFFFFFFFFu;
} // namespace

TEST(SafeAreaGL, FourBandsBlendOnceAndGiveWayToTheOverlay)
{
    twScopedEnvironment development{{"tarnwing", "-serve", "127.0.0.1"}};
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    for (float& c : gl.viewport.clearColour)
        c = 1.0f;
    meGameState* state = meGameState::CreateInstance();
    dsSafeArea::CreateInstance();
    tFrame frame;

    // Off: nothing drawn.
    Render(gl, frame);
    ExpectColour(frame, 2, 2, kClear);

    // On: 0.075 of 640 is 48 pixels, of 360 is 27. The corners are blended once, like the bands'
    // middles; the centre stays clear.
    state->EnableVisibleUnsafeArea = true;
    Render(gl, frame);
    const struct
    {
        uint32_t x, y, colour;
    } probes[] = {
        {2, 2, kBand},     {637, 357, kBand}, {2, 357, kBand},  {637, 2, kBand},    // corners
        {320, 10, kBand},  {320, 350, kBand}, {10, 180, kBand}, {630, 180, kBand},  // bands
        {46, 25, kBand},   {320, 180, kClear}, {50, 180, kClear}, {320, 29, kClear},
    };
    for (const auto& p : probes)
        ExpectColour(frame, p.x, p.y, p.colour);

    // Hidden while the debug overlay is shown, back in the frame it hides.
    ASSERT_NE(dsTest_ManageFont(gl.Files()), nullptr);
    twDebugPageManager* pages = twDebugPageManager::CreateInstance();
    pages->OpenPage();
    Render(gl, frame);
    ExpectColour(frame, 2, 2, kClear);
    ExpectColour(frame, 320, 10, kClear);
    pages->HideOverlay();
    Render(gl, frame);
    ExpectColour(frame, 2, 2, kBand);
    twDebugPageManager::DestroyInstance();
    pmFont_ShutdownManagedFonts();
    dsSafeArea::DestroyInstance();
    meGameState::DestroyInstance();
}
