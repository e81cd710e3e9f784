// HUD drawing on the OpenGL device (EGL surfaceless, 640 x 360), read back and kept as PNGs in
// the test work folder ("hud_<case>.png"): the letterbox bars, a textured image rectangle and
// a typed message's glyphs, the gun sight's ring, its lead and the bomb marker on their
// projected points, an edited element's images and the wingman order menu's slots and markers.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GFX_RenderDevice.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Localisation/CR_StringTable.h"
#include "GFX_HUDTestDefinition.h"
#include "GFX_TestDevice.h"
#include "Graphics/Scene/HUD/GFX_BombIndicators.h"
#include "Graphics/Scene/HUD/GFX_Crosshair.h"
#include "Graphics/Scene/HUD/GFX_DPadMenus.h"
#include "Graphics/Scene/HUD/GFX_FlightInstruments.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "Graphics/Scene/HUD/GFX_DebugReadouts.h"
#include "Graphics/Scene/HUD/GFX_MultiplayerTimer.h"
#include "Graphics/Scene/HUD/GFX_NetworkMessageLogConfig.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveHealthBars.h"
#include "Maths/MA_Projection.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "UTL_ScreenSpace.h"
#include "PM_TestSupport.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 360;

class HUDFrame
{
public:
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);

    uint32_t At(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    bool Lit(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
        return p[0] > 128 || p[1] > 128 || p[2] > 128;
    }
    void Save(const char* name) const
    {
        stbi_write_png((twBinaryDir() + "/test-work/hud_" + name + ".png").c_str(), int(kWidth), int(kHeight), 4,
                       rgba.data(), int(kWidth) * 4);
    }
};

// Draws one frame over the clear colour and reads it back.
template <class Draw>
void RenderFrame(gfxTestGLDevice& gl, HUDFrame& frame, Draw draw)
{
    gl.Device()->BeginScene();
    draw();
    gl.Device()->EndScene(1);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, frame.rgba.data()));
}

// Pixel rectangle of a rectangle of screen fractions.
struct PixelRect
{
    float x0, y0, x1, y1;
    bool Inside(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    // Within that many pixels of an edge (the rasteriser's and the outline's border).
    bool NearEdge(float x, float y, float margin) const
    {
        const bool nearX = std::fabs(x - x0) <= margin || std::fabs(x - x1) <= margin;
        const bool nearY = std::fabs(y - y0) <= margin || std::fabs(y - y1) <= margin;
        return (nearX && y >= y0 - margin && y <= y1 + margin) || (nearY && x >= x0 - margin && x <= x1 + margin);
    }
};
PixelRect ToPixels(float x, float y, float width, float height)
{
    return {x * float(kWidth), y * float(kHeight), (x + width) * float(kWidth), (y + height) * float(kHeight)};
}

void SetClear(gfxTestGLDevice& gl, float r, float g, float b)
{
    gl.viewport.clearColour[0] = r;
    gl.viewport.clearColour[1] = g;
    gl.viewport.clearColour[2] = b;
    gl.viewport.clearColour[3] = 1.0f;
}
} // namespace

TEST(HUDGL, LetterboxBarsCoverTheTopAndBottomTenth)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    SetClear(gl, 1.0f, 1.0f, 1.0f);
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    gfxLetterbox* bars = hud->AddElementOf<gfxLetterbox>("Letterbox");
    bars->SetHeight(0.1f);
    bars->SetTime(0.5f);
    bars->SetColor(0x000000FFu);
    bars->SetSlide(true);
    bars->ShowBars();
    bars->Update(0.5f);
    ASSERT_EQ(bars->GetState(), gfxLetterbox::kShown);
    HUDFrame frame;
    uint32_t glDraws = 0;
    RenderFrame(gl, frame, [&] {
        pmDrawStats_Reset();
        hud->Render(1);
        glDraws = pmDrawStats_Get().draws;
    });
    frame.Save("letterbox");
    // 36 rows at each edge, one row of tolerance at the inner edges.
    for (uint32_t x : {0u, 320u, 639u})
    {
        for (uint32_t y = 0; y < 35; ++y)
            ASSERT_EQ(frame.At(x, y), 0x000000FFu) << x << "," << y;
        for (uint32_t y = 325; y < kHeight; ++y)
            ASSERT_EQ(frame.At(x, y), 0x000000FFu) << x << "," << y;
        for (uint32_t y = 37; y < 323; ++y)
            ASSERT_EQ(frame.At(x, y), 0xFFFFFFFFu) << x << "," << y;
    }
    EXPECT_GE(glDraws, 2u);
    // The inactive HUD draws nothing.
    hud->SetActive(false);
    RenderFrame(gl, frame, [&] { hud->Render(1); });
    EXPECT_EQ(frame.At(320, 10), 0xFFFFFFFFu);
    gl.Destroy();
    // The null device counts as many 2-D draws for the same pass.
    {
        gfxTestGLDevice null(kWidth, kHeight, pmBackEnd_Null);
        ASSERT_TRUE(null.Ready());
        hud->SetActive(true);
        null.Device()->BeginScene();
        pmDrawStats_Reset();
        hud->Render(1);
        const uint32_t nullDraws = pmDrawStats_Get().draws;
        null.Device()->EndScene(1);
        EXPECT_EQ(nullDraws, glDraws);
    }
    gfxHUDManager::DestroyInstance();
}

TEST(HUDGL, AnImageFillsItsRectangleWithItsTexels)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    SetClear(gl, 0.0f, 0.0f, 0.0f);
    // Four texels: red, green / blue, white.
    pmTexture* texture = pmTexture_Create2D("hud_gl_quads", 2, 2, pmTextureFormat(1), 1);
    ASSERT_NE(texture, nullptr);
    const uint32_t texels[4] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu};
    ASSERT_EQ(pmTexture_FillFromRGBA(texture, texels), 1);
    gfxHUDImage image;
    image.UV = maVector4D(0.0f, 0.0f, 2.0f, 2.0f);
    image.Resolve(texture, 2, 2);
    HUDFrame frame;
    // Centred at (0.5, 0.5), a quarter of the screen each way: pixels 240..400 x 135..225.
    RenderFrame(gl, frame, [&] {
        gfxHUD_Apply2DState();
        gfxHUD_DrawImageCentred(0.5f, 0.5f, 0.25f, 0.25f, &image, 0xFFFFFFFFu);
    });
    frame.Save("image");
    pmTexture_Destroy(texture);
    // The texel centres (a quarter of the rectangle in from each side) show the texels; outside
    // the rectangle (one pixel of tolerance) the clear colour stays.
    struct Probe
    {
        uint32_t x, y, colour;
    };
    const Probe probes[] = {
        {280, 157, 0xFF0000FFu}, {360, 157, 0x00FF00FFu}, {280, 202, 0x0000FFFFu}, {360, 202, 0xFFFFFFFFu},
        {238, 180, 0x000000FFu}, {402, 180, 0x000000FFu}, {320, 133, 0x000000FFu}, {320, 227, 0x000000FFu},
    };
    for (const Probe& p : probes)
    {
        const uint32_t got = frame.At(p.x, p.y);
        for (int32_t shift = 8; shift < 32; shift += 8)
            EXPECT_NEAR(double((got >> shift) & 0xFFu), double((p.colour >> shift) & 0xFFu), 6.0)
                << p.x << "," << p.y << " " << std::hex << got;
    }
    // Every pixel of the rectangle (one pixel in from its edges) is drawn.
    for (uint32_t y = 136; y < 224; ++y)
        for (uint32_t x = 241; x < 399; ++x)
            ASSERT_NE(frame.At(x, y), 0x000000FFu) << x << "," << y;
}

TEST(HUDGL, ATypedMessagesGlyphsLieInsideItsRegion)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    SetClear(gl, 0.0f, 0.0f, 0.0f);
    pmFont_StartupManagedFonts();
    pmFont* loaded = gl.Files().LoadDataFont();
    ASSERT_NE(loaded, nullptr);
    gfxDrawnMessager messager("Messager");
    messager.SetFont(loaded);
    messager.SetFloat(0, 0.05f);
    gfxHUDMessage message;
    message.text = "TYPED TEXT";
    message.duration = 2.0f;
    message.x = 0.5f;
    message.y = 0.5f;
    message.maxWidth = 0.6f;
    ASSERT_TRUE(messager.QueueMessage(message, true, 0));
    for (int32_t i = 0; i < 20; ++i)
        messager.Update(1.0f / 60.0f);
    ASSERT_EQ(messager.GetState(), 2);
    const int32_t shown = messager.GetVisibleCharacterLimit();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 10);
    HUDFrame frame;
    maVector2D size(0.0f, 0.0f);
    RenderFrame(gl, frame, [&] {
        size = gfxHUD_MeasureText(loaded, message.text.c_str(), messager.GetTextScale());
        gfxHUD_Apply2DState();
        messager.Render();
    });
    frame.Save("message");
    // The text box: centred on x, the measured width at the HUD scale and 10 pixels more; the
    // glyphs stand on the line at y, within a line height of it.
    const float hudScale = gfxHUD_ScaleFor(float(kWidth), float(kHeight));
    const float box = size.x * hudScale + 10.0f;
    const float line = size.y * hudScale;
    ASSERT_GT(box, 10.0f);
    const uint32_t left = uint32_t(0.5f * kWidth - box * 0.5f) - 1;
    const uint32_t right = uint32_t(0.5f * kWidth + box * 0.5f) + 1;
    const uint32_t top = uint32_t(0.5f * kHeight - line) - 2;
    const uint32_t bottom = uint32_t(0.5f * kHeight + line) + 2;
    int32_t inside = 0;
    int32_t outside = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            if (frame.Lit(x, y))
                (x >= left && x <= right && y >= top && y <= bottom ? inside : outside) += 1;
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0) << left << ".." << right << " x " << top << ".." << bottom;
    // The whole text is wider than what is typed so far.
    int32_t typedRight = 0;
    for (uint32_t y = top; y <= bottom; ++y)
        for (uint32_t x = left; x <= right; ++x)
            if (frame.Lit(x, y))
                typedRight = std::max(typedRight, int32_t(x));
    EXPECT_LT(typedRight, int32_t(right) - 2);
    pmFont_Destroy(loaded);
    pmFont_ShutdownManagedFonts();
}

namespace
{
// The centre of the pixels lit in b but not in a; false when none is.
bool NewPixelsCentre(const HUDFrame& a, const HUDFrame& b, float* x, float* y)
{
    double sx = 0.0, sy = 0.0;
    uint32_t count = 0;
    for (uint32_t py = 0; py < kHeight; ++py)
        for (uint32_t px = 0; px < kWidth; ++px)
            if (b.Lit(px, py) && !a.Lit(px, py))
            {
                sx += px + 0.5;
                sy += py + 0.5;
                ++count;
            }
    if (count == 0)
        return false;
    *x = float(sx / count);
    *y = float(sy / count);
    return true;
}

maVector2D Projected(const maVector3D& point)
{
    maVector2D screen;
    EXPECT_TRUE(utlScreenSpace_WorldToScreen(point, &screen));
    return maVector2D(screen.x * float(kWidth), screen.y * float(kHeight));
}
} // namespace

TEST(HUDGL, AimingMarksLandOnTheirProjections)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    SetClear(gl, 0.0f, 0.0f, 0.0f);
    pmViewport* viewport = gfxRenderDevice_Get()->GetViewport();
    ASSERT_NE(viewport, nullptr);
    pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);
    maProjection projection;
    maProjection_FromFieldOfView(&projection, maFieldOfView{1.0471976f, float(kWidth) / float(kHeight), 1.0f, 5000.0f});
    pmViewport_SetProjection(viewport, projection);

    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view = gfxHUDPlayerView();
    view.hasPlayer = true;
    view.active = true;
    view.hasPrimary = true;
    // A target 500 ahead, crossing; the guns aim a little off the axis.
    view.aimPoint = maVector3D(40.0f, 20.0f, 500.0f);
    view.cameraFieldOfView = 1.0471976f;
    view.projectileSpeedPrimary = 400.0f;
    view.damageRange = 900.0f;
    view.targetId = 2;
    view.targetType = 0;
    view.targetPosition = maVector3D(-60.0f, -30.0f, 500.0f);
    view.targetVelocity = maVector3D(-80.0f, 0.0f, 0.0f);
    gfxCrosshair* crosshair = hud->AddElementOf<gfxCrosshair>("Crosshair");
    const float floats[] = {0.0f, 0.0f, 2.0f, 0.0f, 0.06f, 0.06f, 0.0f, 0.0f, 1.0f, 0.03f, 1.0f, 1.0f, 2.0f, 10.0f, 100.0f};
    for (int32_t i = 0; i < int32_t(std::size(floats)); ++i)
        crosshair->SetFloat(i, floats[i]);
    crosshair->Update(0.0f);

    // The ring (reticle) alone.
    HUDFrame empty;
    RenderFrame(gl, empty, [] {});
    HUDFrame reticle;
    RenderFrame(gl, reticle, [&] { hud->Render(1); });
    reticle.Save("reticle");
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(NewPixelsCentre(empty, reticle, &x, &y));
    const maVector2D aim = Projected(crosshair->GetViewPoint());
    EXPECT_NEAR(x, aim.x, 2.0f);
    EXPECT_NEAR(y, aim.y, 2.0f);

    // The lead indicator at the projected lead point.
    view.leadOption = 1;
    crosshair->Update(0.0f);
    ASSERT_TRUE(crosshair->IsLeadValid());
    HUDFrame lead;
    RenderFrame(gl, lead, [&] { hud->Render(1); });
    lead.Save("lead");
    ASSERT_TRUE(NewPixelsCentre(reticle, lead, &x, &y));
    const maVector2D leadPoint = Projected(crosshair->GetLeadPoint());
    EXPECT_NEAR(x, leadPoint.x, 2.0f);
    EXPECT_NEAR(y, leadPoint.y, 2.0f);

    // The bomb marker at the projected impact point.
    gfxHUDManager::DestroyInstance();
    hud = gfxHUDManager::CreateInstance(1);
    view.hasPrimary = false;
    view.hasSecondary = true;
    view.secondaryKind = 4;
    gfxBombCrosshair* bomb = hud->AddElementOf<gfxBombCrosshair>("BombCrosshair");
    bomb->SetFloat(0, 0.05f);
    bomb->SetFloat(7, 1.0f);
    bomb->StepFade(1.0f, 1.0f);
    ASSERT_EQ(bomb->GetAlpha(), 255);
    const maVector3D impact(-30.0f, -40.0f, 400.0f);
    bomb->SetImpact(impact);
    HUDFrame marker;
    RenderFrame(gl, marker, [&] { hud->Render(1); });
    marker.Save("bomb_marker");
    ASSERT_TRUE(NewPixelsCentre(empty, marker, &x, &y));
    const maVector2D landing = Projected(impact);
    EXPECT_NEAR(x, landing.x, 2.0f);
    EXPECT_NEAR(y, landing.y, 2.0f);

    gfxHUDManager::DestroyInstance();
    view = gfxHUDPlayerView();
    gl.Destroy();
}

namespace
{
// The pixels lit in b and not in a all lie on one side of a line through the centre: dx, dy
// give the side (1 right or below, -1 left or above, 0 either); false when none is new.
bool NewPixelsOnSide(const HUDFrame& a, const HUDFrame& b, float cx, float cy, int32_t dx, int32_t dy,
                     uint32_t* count)
{
    *count = 0;
    bool inside = true;
    for (uint32_t py = 0; py < kHeight; ++py)
        for (uint32_t px = 0; px < kWidth; ++px)
            if (b.Lit(px, py) && !a.Lit(px, py))
            {
                ++*count;
                const float x = float(px) + 0.5f - cx;
                const float y = float(py) + 0.5f - cy;
                if ((dx > 0 && x < -1.0f) || (dx < 0 && x > 1.0f) || (dy > 0 && y < -1.0f) || (dy < 0 && y > 1.0f))
                    inside = false;
            }
    return *count > 0 && inside;
}
} // namespace

TEST(HUDGL, AceKillRingWipesClockwiseFromTheTop)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    SetClear(gl, 0.0f, 0.0f, 0.0f);
    pmViewport* viewport = gfxRenderDevice_Get()->GetViewport();
    ASSERT_NE(viewport, nullptr);
    pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);
    maProjection projection;
    maProjection_FromFieldOfView(&projection, maFieldOfView{1.0471976f, float(kWidth) / float(kHeight), 1.0f, 5000.0f});
    pmViewport_SetProjection(viewport, projection);

    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view = gfxHUDPlayerView();
    view.hasPlayer = true;
    view.active = true;
    view.hasPrimary = true;
    view.aimPoint = maVector3D(0.0f, 0.0f, 500.0f);
    view.cameraFieldOfView = 1.0471976f;
    gfxCrosshair* crosshair = hud->AddElementOf<gfxCrosshair>("Crosshair");
    // The ring's quarters start 0.6 reticle sizes out, beyond the reticle's own square.
    const float floats[] = {0.0f, 0.0f, 2.0f, 0.0f, 0.08f, 0.08f, 0.6f, 0.6f};
    for (int32_t i = 0; i < int32_t(std::size(floats)); ++i)
        crosshair->SetFloat(i, floats[i]);
    crosshair->Update(0.0f);
    const maVector2D centre = Projected(crosshair->GetViewPoint());

    HUDFrame reticle;
    RenderFrame(gl, reticle, [&] { hud->Render(1); });
    // Zone entities show the ring; the meter fills it.
    view.aceZoneCount = 1;
    view.aceZoneEntities[0] = 3;
    view.aceMeter = 0.3f;
    ASSERT_TRUE(crosshair->ComputeLook().ringShown);
    HUDFrame third;
    RenderFrame(gl, third, [&] { hud->Render(1); });
    third.Save("ring_030");
    view.aceMeter = 0.6f;
    HUDFrame more;
    RenderFrame(gl, more, [&] { hud->Render(1); });
    more.Save("ring_060");
    uint32_t count = 0;
    // Up to 0.3: the top-right quarter and the start of the bottom-right one, all right of the
    // centre; on to 0.6: the rest of the bottom-right and part of the bottom-left, all below.
    EXPECT_TRUE(NewPixelsOnSide(reticle, third, centre.x, centre.y, 1, 0, &count)) << count;
    EXPECT_TRUE(NewPixelsOnSide(third, more, centre.x, centre.y, 0, 1, &count)) << count;
    uint32_t left = 0;
    EXPECT_FALSE(NewPixelsOnSide(third, more, centre.x, centre.y, 1, 0, &left)) << "the wipe reaches the left";
    EXPECT_EQ(crosshair->GetLastMeter(), 0.6f);

    gfxHUDManager::DestroyInstance();
    view = gfxHUDPlayerView();
    gl.Destroy();
}

TEST(HUDGL, HealthBarInANetworkGameDrawsWhileHidden)
{
    gfxTestGLDevice null(kWidth, kHeight, pmBackEnd_Null);
    ASSERT_TRUE(null.Ready());
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view = gfxHUDPlayerView();
    view.hasPlayer = true;
    view.active = true;
    view.health = 0.8f;
    gfxPlayerHealthBar* bar = hud->AddElementOf<gfxPlayerHealthBar>("PlayerHealthBar");
    for (int32_t i = 0; i < 40; ++i)
        bar->Update(0.25f);
    ASSERT_EQ(bar->GetState(), gfxPlayerHealthBar::kHidden);
    const auto draws = [&] {
        null.Device()->BeginScene();
        pmDrawStats_Reset();
        bar->Render();
        const uint32_t count = pmDrawStats_Get().draws;
        null.Device()->EndScene(1);
        return count;
    };
    EXPECT_EQ(draws(), 0u) << "a hidden bar draws nothing";
    view.network = true;
    EXPECT_GT(draws(), 0u);
    EXPECT_TRUE(bar->IsAlwaysDraw());
    gfxHUDManager::DestroyInstance();
    view = gfxHUDPlayerView();
}

TEST(HUDGL, BombDotsOnlyForKindFour)
{
    gfxTestGLDevice null(kWidth, kHeight, pmBackEnd_Null);
    ASSERT_TRUE(null.Ready());
    pmViewport* viewport = gfxRenderDevice_Get()->GetViewport();
    ASSERT_NE(viewport, nullptr);
    pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);
    maProjection projection;
    maProjection_FromFieldOfView(&projection, maFieldOfView{1.0471976f, float(kWidth) / float(kHeight), 1.0f, 5000.0f});
    pmViewport_SetProjection(viewport, projection);
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view = gfxHUDPlayerView();
    view.hasPlayer = true;
    view.active = true;
    view.hasSecondary = true;
    view.secondaryAmmo = 4;
    view.markerCount = 8;
    view.heightAboveGround = 200.0f;
    gfxBombCrosshair* bomb = hud->AddElementOf<gfxBombCrosshair>("BombCrosshair");
    const float floats[] = {0.05f, 100.0f, 300.0f, 1.0f, 3.0f, 4.0f, 0.3f, 1.0f};
    for (int32_t i = 0; i < int32_t(std::size(floats)); ++i)
        bomb->SetFloat(i, floats[i]);
    const auto draws = [&](int32_t kind) {
        view.secondaryKind = kind;
        // Inside every range, so that the update keeps the marker and reads the counts.
        view.bombAngleRange[0] = 0.0f;
        view.bombAngleRange[1] = 180.0f;
        view.bombSpeedRange[0] = -1.0f;
        view.bombSpeedRange[1] = 1.0f;
        view.bombHeightRange[0] = 100.0f;
        view.bombHeightRange[1] = 300.0f;
        bomb->StepFade(1.0f, 1.0f);
        bomb->Update(0.0f);
        bomb->StepFade(1.0f, 1.0f);
        bomb->SetImpact(maVector3D(0.0f, -40.0f, 400.0f));
        null.Device()->BeginScene();
        pmDrawStats_Reset();
        bomb->Render();
        const uint32_t count = pmDrawStats_Get().draws;
        null.Device()->EndScene(1);
        return count;
    };
    // The marker and the four loaded bombs as dots; kind 7 (torpedo-like drops) the marker only.
    EXPECT_EQ(draws(4), 5u);
    EXPECT_EQ(draws(7), 1u);
    gfxHUDManager::DestroyInstance();
    view = gfxHUDPlayerView();
}

// A value bar at half its value over white: the panel (black at alpha 51) and, over its left
// half, the fill in the bar colour; compared with the same picture drawn by a plain loop, two
// pixels of tolerance at every edge.
TEST(HUDGL, AHalfFullBarFillsTheLeftHalfOfItsFillArea)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    SetClear(gl, 1.0f, 1.0f, 1.0f);
    gfxObjectiveHealthBars bars("ObjectiveHealthBars");
    const int32_t id = bars.AllocateBar(gfxObjectiveHealthBar::kValue, 100.0f, 50.0f, true);
    gfxObjectiveHealthBar& bar = *bars.GetBar(id);
    bar.width = 0.5f;
    bar.height = 0.1f;
    bar.barColor = 0x2040C0FFu;
    bars.Activate(bar);
    gfxObjectiveHealthBars::ResetPosition(bar);
    bars.Update(0.0f);
    ASSERT_FLOAT_EQ(bar.fraction, 0.5f);
    HUDFrame frame;
    RenderFrame(gl, frame, [&] {
        gfxHUD_Apply2DState();
        bars.Render();
    });
    frame.Save("health_bar");

    const PixelRect panel = ToPixels(bar.x, bar.y, bar.boxWidth, bar.boxHeight);
    const PixelRect fill = ToPixels(bar.x, bar.y, bar.width * 0.5f, bar.height);
    ASSERT_GT(panel.x1 - panel.x0, 100.0f);
    uint32_t compared = 0;
    uint32_t filled = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const float cx = float(x) + 0.5f;
            const float cy = float(y) + 0.5f;
            if (panel.NearEdge(cx, cy, 2.0f) || fill.NearEdge(cx, cy, 2.0f))
                continue;
            // 255 × (1 - 51 / 255) under the panel.
            uint32_t expected = panel.Inside(cx, cy) ? 0xCCCCCCFFu : 0xFFFFFFFFu;
            if (fill.Inside(cx, cy))
            {
                expected = bar.barColor;
                ++filled;
            }
            const uint32_t got = frame.At(x, y);
            for (int32_t shift = 8; shift < 32; shift += 8)
                ASSERT_NEAR(double((got >> shift) & 0xFFu), double((expected >> shift) & 0xFFu), 3.0)
                    << x << "," << y << " " << std::hex << got;
            ++compared;
        }
    EXPECT_GT(filled, 2000u);
    EXPECT_GT(compared, kWidth * kHeight / 2);
}

namespace
{
gfxMarkerEntity s_markedEntity;
bool FindMarkedEntity(int32_t id, gfxMarkerEntity* entity)
{
    if (id != s_markedEntity.id)
        return false;
    *entity = s_markedEntity;
    return true;
}
} // namespace

// An objective marker over an entity in view: its icon (untextured without the HUD pack) is
// centred on the entity's projected point, raised by 0.8 of its height (and 100 / s).
TEST(HUDGL, AnOnScreenMarkerCentresOnItsProjectedPoint)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    SetClear(gl, 0.0f, 0.0f, 0.0f);
    pmViewport* viewport = gfxRenderDevice_Get()->GetViewport();
    pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);
    maProjection projection;
    maProjection_FromFieldOfView(&projection, maFieldOfView{1.0471976f, float(kWidth) / float(kHeight), 1.0f, 5000.0f});
    pmViewport_SetProjection(viewport, projection);

    s_markedEntity = gfxMarkerEntity();
    s_markedEntity.id = 3;
    s_markedEntity.team = 1;
    s_markedEntity.valid = true;
    s_markedEntity.position = maVector3D(-120.0f, 40.0f, 600.0f);
    gfxObjectiveMarkerWorld world;
    world.findEntity = &FindMarkedEntity;
    world.areFriends = [](int32_t a, int32_t b) { return a == b; };
    gfxObjectiveMarkers_SetWorld(world);
    gfxHUD_EditPlayerView() = gfxHUDPlayerView();
    // Non-selected icons at scale 1 and alpha 1.
    std::vector<float> floats(15, 0.0f);
    floats[4] = 1.0f;
    floats[8] = 1.0f;
    ASSERT_TRUE(gfxTest_DefineHUDElement("ObjectiveMarkers", "ObjectiveMarkers", 5.0f, 6.0f, floats));
    gfxObjectiveMarkers markers("ObjectiveMarkers");
    ASSERT_TRUE(markers.AddMarker(3, 0));

    HUDFrame empty;
    RenderFrame(gl, empty, [] {});
    HUDFrame frame;
    RenderFrame(gl, frame, [&] {
        gfxHUD_Apply2DState();
        markers.Render();
    });
    frame.Save("marker");
    gfxObjectiveMarkers_SetWorld(gfxObjectiveMarkerWorld());
    const std::vector<gfxObjectiveMarkers::Drawn> drawn = markers.GetDrawn();
    ASSERT_EQ(drawn.size(), 1u);
    const float height = 0.06f;
    EXPECT_FLOAT_EQ(drawn[0].size.y, height);
    dbObjectManager::Instance()->Clear();
    const float s = 120.0f * 120.0f + 40.0f * 40.0f + 600.0f * 600.0f;
    const maVector2D point = Projected(s_markedEntity.position);
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(NewPixelsCentre(empty, frame, &x, &y));
    EXPECT_NEAR(x, point.x, 2.0f);
    EXPECT_NEAR(y, point.y - (100.0f / s + 0.8f * height) * float(kHeight), 2.0f);
    // Its size: 0.06 of the height, as wide in pixels.
    uint32_t lit = 0;
    for (uint32_t py = 0; py < kHeight; ++py)
        for (uint32_t px = 0; px < kWidth; ++px)
            lit += frame.Lit(px, py) ? 1 : 0;
    const float side = height * float(kHeight);
    EXPECT_NEAR(float(lit), side * side, side * 4.0f);
}

// A three-line subtitle starts three line heights above its point, a one-line one one line.
TEST(HUDGL, SubtitlesRiseByTheirLines)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    pmFont_StartupManagedFonts();
    pmFont* loaded = gl.Files().LoadDataFont();
    ASSERT_NE(loaded, nullptr);
    gfxVOMessager subtitles("VOSubtitles");
    subtitles.SetFont(loaded);
    subtitles.SetTextScale(0.5f);
    const float line = gfxHUD_MeasureText(loaded, "A", 1.0f).y * 0.5f / float(pmRenderControl_GetRequestedHeight());
    ASSERT_GT(line, 0.0f);
    EXPECT_NEAR(subtitles.RaisedY("One line", 0.95f, 0.6f), 0.95f - line + 0.002f, 1e-5f);
    EXPECT_NEAR(subtitles.RaisedY("First\nSecond\nThird", 0.95f, 0.6f), 0.95f - 3.0f * line + 0.002f, 1e-5f);
    pmFont_Destroy(loaded);
    pmFont_ShutdownManagedFonts();
}

// A two-part notice draws a box for its title and one for its body below it, at the box alpha
// while the text fades in; the shared font's line spacing is its own again after the draw.
TEST(HUDGL, ANoticeBoxesItsTitleAndBody)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    SetClear(gl, 0.0f, 0.0f, 0.0f);
    pmFont_StartupManagedFonts();
    pmFont* loaded = gl.Files().LoadDataFont();
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(gfxTest_DefineHUDElement("ObjectiveMessage", "ObjectiveNotify", 10.0f, 10.0f,
                                         {2.5f, 4.0f, 6.0f, 3.0f, 0.05f, 128.0f}));
    {
        gfxObjectiveNotify notify("ObjectiveMessage");
        notify.SetFont(loaded);
        const float spacing = loaded->settings.newlineSpacing;
        ASSERT_TRUE(notify.AddMessage("New objective:\\nDestroy the bridge", 0.5f, 0.3f, 0.8f, true));
        notify.Update(0.02f);
        ASSERT_LT(notify.GetAlpha(), 255);
        HUDFrame frame;
        RenderFrame(gl, frame, [&] {
            gfxHUD_Apply2DState();
            notify.Render();
        });
        frame.Save("notice");
        const std::vector<gfxNoticeBox>& boxes = notify.GetBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_GT(boxes[1].centre.y, boxes[0].centre.y);
        EXPECT_GT(boxes[1].size.x, boxes[0].size.x) << "the body is the longer part";
        for (const gfxNoticeBox& box : boxes)
            EXPECT_EQ(box.colour & 0xFFu, 128u);
        EXPECT_FLOAT_EQ(loaded->settings.newlineSpacing, spacing);
        // The title box is drawn: grey over black at its centre.
        const uint32_t centre = frame.At(uint32_t(boxes[0].centre.x * kWidth), uint32_t(boxes[0].centre.y * kHeight));
        EXPECT_GT((centre >> 24) & 0xFFu, 64u) << std::hex << centre;
    }
    dbObjectManager::Instance()->Clear();
    pmFont_Destroy(loaded);
    pmFont_ShutdownManagedFonts();
}

namespace
{
// A team-deathmatch moment: the local Axis player (slot 0, 7 team kills) behind the Allies (12),
// 20 kills to win, 4:35 left.
gfxMultiplayerMatchWorld TeamDeathmatch()
{
    gfxMultiplayerMatchWorld w;
    w.networkGame = [] { return true; };
    w.gameMode = [] { return 1; };
    w.timeLimit = [] { return 600.0f; };
    w.gameTime = [] { return 325.0f; };
    w.killLimit = [] { return 20; };
    w.localSlot = [] { return 0; };
    w.localTeam = [] { return 2; };
    w.slotTeam = [](int32_t) { return 2; };
    w.teamStatistic = [](int32_t team, int32_t) { return team == 2 ? 7.0f : 12.0f; };
    w.teamPlayersInPlay = [](int32_t) { return 3; };
    return w;
}

bool Yellow(const HUDFrame& frame, uint32_t x, uint32_t y)
{
    const uint32_t c = frame.At(x, y);
    return (c >> 24) > 150 && ((c >> 16) & 0xFFu) > 150 && ((c >> 8) & 0xFFu) < 90;
}
bool White(const HUDFrame& frame, uint32_t x, uint32_t y)
{
    const uint32_t c = frame.At(x, y);
    return (c >> 24) > 150 && ((c >> 16) & 0xFFu) > 150 && ((c >> 8) & 0xFFu) > 150;
}
} // namespace

TEST(HUDGL, ATeamDeathmatchMomentAndTheReadOuts)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    SetClear(gl, 0.25f, 0.25f, 0.5f);
    pmFont_StartupManagedFonts();
    for (const char* name : {"Calibri", "TNR22"})
    {
        const std::string file = twReadFile(twBinaryDir() + "/data/stage/startup/gdata/fonts/" + name + ".font.w32");
        ASSERT_FALSE(file.empty()) << name;
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        gl.Files().Write(("fonts/" + lower + ".font.w32").c_str(), file);
        pmFont* font = pmFont_LoadFile((std::string("fonts/") + name + ".font").c_str());
        ASSERT_NE(font, nullptr) << name;
        pmFont_ManageFont(font, name);
    }
    gfxMultiplayerTimer_SetWorld(TeamDeathmatch());
    auto* config = static_cast<MultiplayerScoreboardHUDConfig*>(
        MultiplayerScoreboardHUDConfig::CreateFromDatabase(nullptr, nullptr, nullptr));
    config->Position = maVector2D(0.95f, 0.12f);
    config->BackgroundFeather = 0.01f;
    config->FontScale = 1.6f;
    config->ColorAlpha = 0xFFu;
    uint32_t current = 25;
    uint64_t sum = 0;
    uint32_t count = 0;
    gfxFPSCounter_SetSource({&current, &sum, &count});

    // The timer at the top centre (its clock at scale 2, no warning times), the frame rate at the
    // left; the texts of the block.
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->Clear();
    dbFolder* definitions = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
    for (const char* xml : {
             R"(<dbNamedObject name="MultiplayerTimer" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="MultiplayerTimer" />
                  <dbAttribute name="Position_Widescreen"><dbAttribute name="x" value="50" /><dbAttribute name="y" value="8" /></dbAttribute>
                  <dbVector name="Colors" size="3"><dbVectorElement value="0xFFFFFFFF" /><dbVectorElement value="0xFF4040FF" /><dbVectorElement value="0xFFC000FF" /></dbVector>
                  <dbVector name="Floats" size="7"><dbVectorElement value="0" /><dbVectorElement value="2" /><dbVectorElement value="0" />
                    <dbVectorElement value="0" /><dbVectorElement value="0" /><dbVectorElement value="0" /><dbVectorElement value="0" /></dbVector></dbNamedObject>)",
             R"(<dbNamedObject name="FPSCounter" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="FPSCounter" />
                  <dbAttribute name="Position_Widescreen"><dbAttribute name="x" value="2" /><dbAttribute name="y" value="50" /></dbAttribute></dbNamedObject>)",
             R"(<dbNamedObject name="ProfileGraphGpu" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="ProfileGraph" />
                  <dbAttribute name="Position_Widescreen"><dbAttribute name="x" value="2" /><dbAttribute name="y" value="70" /></dbAttribute>
                  <dbAttribute name="Size_Widescreen"><dbAttribute name="x" value="30" /><dbAttribute name="y" value="10" /></dbAttribute></dbNamedObject>)"})
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), definitions, xml));
    crStringTableManager::CreateInstance();
    crStringTableManager::GetInstance()->SetFolder(
        dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("stringtables"));
    auto* table = new crStringTable();
    table->SetName("multiplayer");
    table->AddEntry("IDS_teamdeathmatch", "TEAM DM");
    table->AddEntry("IDS_kills", "KILLS");
    table->AddEntry("IDS_alliedlowercase", "ALLIED");
    table->AddEntry("IDS_axislowercase", "AXIS");
    ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));

    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    gfxHUDMultiplayerTimer* timer = hud->AddElementOf<gfxHUDMultiplayerTimer>("MultiplayerTimer");
    timer->Update(0.0f);
    gfxNetworkMessageLog* log = hud->AddElementOf<gfxNetworkMessageLog>("NetworkMessageLog");
    NetworkMessageLogConfig::GetInstance()->Location = maVector2D(0.3f, 0.8f);
    auto* line = new gfxNetworkMessage_Generic(gfxNetworkMessage::kKindGeneric);
    line->SetText("Red shot down Blue");
    log->AddMessage(line);
    hud->AddElementOf<gfxFPSCounter>("FPSCounter");
    gfxProfileGraph* gpu = hud->AddElementOf<gfxProfileGraph>("ProfileGraphGpu");
    gpu->Init();
    gpu->Update(0.0f);

    HUDFrame frame;
    uint32_t glDraws = 0;
    RenderFrame(gl, frame, [&] {
        pmDrawStats_Reset();
        hud->Render(1);
        glDraws = pmDrawStats_Get().draws;
    });
    frame.Save("match");
    EXPECT_GT(glDraws, 0u);

    // The block's layout again (the same as drawn): mode, limit, the Allies' line, the own line.
    ASSERT_TRUE(timer->LayOut(float(kWidth), float(kHeight)));
    const std::vector<gfxHUDMultiplayerTimer::Line> lines = timer->GetLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_STREQ(lines[0].text.c_str(), "TEAM DM");
    EXPECT_STREQ(lines[1].text.c_str(), "12/20 KILLS");
    EXPECT_STREQ(lines[2].text.c_str(), "ALLIED - 12 KILLS");
    EXPECT_STREQ(lines[3].text.c_str(), "AXIS - 7 KILLS");
    const float margin = config->BackgroundFeather * float(kWidth);
    const float left = timer->GetBoxMin().x - margin, right = timer->GetBoxMax().x + margin;
    const float top = timer->GetBoxMin().y - margin - 2.0f, bottom = timer->GetBoxMax().y + margin;
    // The frame's green border is drawn at the box's left edge.
    const uint32_t edge = frame.At(uint32_t(left + 0.5f), uint32_t((top + bottom) * 0.5f));
    EXPECT_GT((edge >> 16) & 0xFFu, 200u) << std::hex << edge;
    EXPECT_LT(edge >> 24, 60u) << std::hex << edge;
    // Every yellow (own line) and white glyph right of the screen's middle above the log lies in
    // the panel; the own line's glyphs stand below the leader's line.
    uint32_t yellow = 0, white = 0, outside = 0;
    float whiteLowest = 0.0f;
    for (uint32_t y = 0; y < kHeight / 2; ++y)
        for (uint32_t x = kWidth * 3 / 4; x < kWidth; ++x)
        {
            const bool isYellow = Yellow(frame, x, y);
            const bool isWhite = White(frame, x, y);
            if (!isYellow && !isWhite)
                continue;
            const bool inside = float(x) >= left - 1.0f && float(x) <= right + 1.0f && float(y) >= top - 1.0f &&
                                float(y) <= bottom + 1.0f;
            outside += inside ? 0 : 1;
            if (isYellow)
            {
                ++yellow;
                EXPECT_GT(float(y), lines[2].y - 1.0f) << x << "," << y;
            }
            else if (float(y) > lines[1].y + 1.0f)
            {
                ++white;
                whiteLowest = std::max(whiteLowest, float(y));
            }
        }
    EXPECT_GT(yellow, 10u);
    EXPECT_GT(white, 10u) << "the leader's line";
    EXPECT_LE(whiteLowest, lines[2].y + 2.0f);
    EXPECT_EQ(outside, 0u);
    // The clock at the top centre and the frame-rate read-out in orange at 25 frames a second.
    uint32_t clock = 0, orange = 0;
    for (uint32_t y = 0; y < kHeight / 8; ++y)
        for (uint32_t x = kWidth / 3; x < kWidth * 2 / 3; ++x)
            clock += White(frame, x, y) ? 1 : 0;
    for (uint32_t y = kHeight / 3; y < kHeight * 2 / 3; ++y)
        for (uint32_t x = 0; x < kWidth / 3; ++x)
        {
            const uint32_t c = frame.At(x, y);
            orange += (c >> 24) > 200 && ((c >> 16) & 0xFFu) > 90 && ((c >> 16) & 0xFFu) < 170 && ((c >> 8) & 0xFFu) < 80;
        }
    EXPECT_GT(clock, 10u);
    EXPECT_GT(orange, 10u);
    // The GPU graph's draw-call line in green under its rectangle (y 0.8 of the screen), nothing
    // of a graph above it.
    uint32_t green = 0, above = 0;
    for (uint32_t y = kHeight * 2 / 3; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth / 2; ++x)
        {
            const uint32_t c = frame.At(x, y);
            const bool isGreen = (c >> 24) < 80 && ((c >> 16) & 0xFFu) > 180 && ((c >> 8) & 0xFFu) < 80;
            green += isGreen ? 1 : 0;
            above += isGreen && float(y) < 0.75f * float(kHeight) ? 1 : 0;
        }
    EXPECT_GT(green, 10u);
    EXPECT_EQ(above, 0u);
    gl.Destroy();

    // The null device counts as many 2-D draws for the same pass.
    {
        gfxTestGLDevice null(kWidth, kHeight, pmBackEnd_Null);
        ASSERT_TRUE(null.Ready());
        null.Device()->BeginScene();
        pmDrawStats_Reset();
        hud->Render(1);
        const uint32_t nullDraws = pmDrawStats_Get().draws;
        null.Device()->EndScene(1);
        EXPECT_EQ(nullDraws, glDraws);
    }
    gfxHUDManager::DestroyInstance();
    MultiplayerScoreboardHUDConfig::DestroyInstance();
    gfxMultiplayerTimer_SetWorld(gfxMultiplayerMatchWorld());
    gfxFPSCounter_SetSource(gfxFrameRateSource());
    crStringTableManager::DestroyInstance();
    dbObjectManager::Instance()->Clear();
    // The managed fonts go with the map.
    pmFont_ShutdownManagedFonts();
}

// An element under edit (the HUD editor's edit flag) draws all of its images side by side across
// its rectangle, whatever it draws itself: a plain element over two images, a red and a green,
// fills the left and right halves of its rectangle only while the flag is set (the texture's
// filtering blends the two where they meet).
namespace
{
// The "global/hud" folder of an emptied database.
dbFolder* EmptyHUDFolder()
{
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->Clear();
    return dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
}

// An emptied database whose "global/hud" holds the image registry with a red and a green image,
// both on one texture of four texels (two red, two green) that the caller destroys; null when it
// cannot be made.
pmTexture* ReadRedAndGreenImages(const char* red, const char* green)
{
    dbFolder* folder = EmptyHUDFolder();
    const char* uv = R"(<dbAttribute name="UV"><dbAttribute name="x" value="%d" /><dbAttribute name="y" value="0" /><dbAttribute name="z" value="2" /><dbAttribute name="w" value="1" /></dbAttribute>)";
    char redUV[256], greenUV[256];
    std::snprintf(redUV, sizeof(redUV), uv, 0);
    std::snprintf(greenUV, sizeof(greenUV), uv, 2);
    const std::string registry =
        std::string(R"(<dbNamedObject name="HUDImages" type="gfxHUDImageRegistry"><dbVector name="Images" size="2">)") +
        R"(<dbVectorElement><dbAttribute name="Name" value=")" + red + "\" />" + redUV + "</dbVectorElement>" +
        R"(<dbVectorElement><dbAttribute name="Name" value=")" + green + "\" />" + greenUV +
        "</dbVectorElement></dbVector></dbNamedObject>";
    if (!dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), folder, registry.c_str()))
        return nullptr;
    pmTexture* texture = pmTexture_Create2D("hud_gl_red_green", 4, 1, pmTextureFormat(1), 1);
    const uint32_t texels[4] = {0xFF0000FFu, 0xFF0000FFu, 0x00FF00FFu, 0x00FF00FFu};
    gfxHUDImageRegistry* images = gfxHUDImageRegistry::GetInstance();
    if (texture == nullptr || pmTexture_FillFromRGBA(texture, texels) != 1 || images == nullptr)
        return texture;
    for (const char* name : {red, green})
        images->FindImage(crString(name))->Resolve(texture, 4, 1);
    return texture;
}

// A position or size attribute pair (percent of the screen).
std::string HUDPair(const char* name, float x, float y)
{
    char text[256];
    std::snprintf(text, sizeof(text),
                  R"(<dbAttribute name="%s"><dbAttribute name="x" value="%g" /><dbAttribute name="y" value="%g" /></dbAttribute>)",
                  name, double(x), double(y));
    return text;
}

// Reads into "global/hud" an element definition at a position and size (percent, the same in
// both layouts) with its vectors (colours, floats, images).
bool ReadElementDef(const char* name, float x, float y, float width, float height, const std::string& vectors)
{
    const std::string element = std::string(R"(<dbNamedObject name=")") + name + R"(" type="gfxHUDElementDef">)" +
                                HUDPair("Position_Normal", x, y) + HUDPair("Position_Widescreen", x, y) +
                                HUDPair("Size_Normal", width, height) + HUDPair("Size_Widescreen", width, height) +
                                vectors + "</dbNamedObject>";
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
    return dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), folder, element.c_str());
}

// Each probe's colour within 6 of each channel (alpha aside).
struct ColourProbe
{
    uint32_t x, y, colour;
    const char* what;
};
void ExpectProbes(const HUDFrame& frame, std::initializer_list<ColourProbe> probes)
{
    for (const ColourProbe& p : probes)
    {
        const uint32_t got = frame.At(p.x, p.y);
        for (int32_t shift = 8; shift < 32; shift += 8)
            EXPECT_NEAR(double((got >> shift) & 0xFFu), double((p.colour >> shift) & 0xFFu), 6.0)
                << p.what << " " << std::hex << got;
    }
}
} // namespace

TEST(HUDGL, AnEditedElementDrawsAllOfItsImages)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    SetClear(gl, 0.0f, 0.0f, 0.0f);
    pmTexture* texture = ReadRedAndGreenImages("Red", "Green");
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(ReadElementDef(
        "Edited", 25, 25, 50, 50,
        R"(<dbVector name="Images" size="2"><dbVectorElement value="Red" /><dbVectorElement value="Green" /></dbVector>)"));

    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    gfxHUDElement* edited = hud->AddElement("Edited");
    ASSERT_NE(edited, nullptr);
    edited->SetLayoutMode(0);
    HUDFrame frame;
    RenderFrame(gl, frame, [&] { hud->Render(1); });
    EXPECT_EQ(frame.At(240, 180), 0x000000FFu) << "not edited: the plain element draws nothing";
    EXPECT_EQ(frame.At(400, 180), 0x000000FFu);
    edited->SetEditFlag(1);
    RenderFrame(gl, frame, [&] { hud->Render(1); });
    frame.Save("edited");
    // The rectangle is (0.25, 0.25) to (0.75, 0.75): pixels 160..480 x 90..270, a half each.
    ExpectProbes(frame, {
                            {240, 180, 0xFF0000FFu, "the first image's half"},
                            {170, 100, 0xFF0000FFu, "the first half's corner"},
                            {400, 180, 0x00FF00FFu, "the second image's half"},
                            {470, 260, 0x00FF00FFu, "the second half's corner"},
                            {150, 180, 0x000000FFu, "left of the rectangle"},
                            {490, 180, 0x000000FFu, "right of it"},
                            {320, 80, 0x000000FFu, "above it"},
                            {320, 280, 0x000000FFu, "below it"},
                        });
    gfxHUDManager::DestroyInstance();
    pmTexture_Destroy(texture);
    dbObjectManager::Instance()->Clear();
}

// The wingman order menu in single player, open: four slots (image 0, red) 128 pixels out from
// the centre (left, up, right, down for directions 0 to 3) and the wingman markers (image 1,
// green) 64 pixels out for the three wingmen's directions only; the centre and the fourth
// direction's marker place stay clear. Closed, it draws nothing.
TEST(HUDGL, TheWingmanMenuDrawsTheSlotsAndAMarkerForEachWingman)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    SetClear(gl, 0.0f, 0.0f, 0.0f);
    pmTexture* texture = ReadRedAndGreenImages("WingmanSlot", "WingmanMarker");
    ASSERT_NE(texture, nullptr);
    // Half-extents of 16 pixels; Floats: slot offset 0.2 (128 pixels across), fade-in, shown,
    // fade-out, marker offset -0.1, label offset.
    const float half = 16.0f;
    ASSERT_TRUE(ReadElementDef(
        "Wingmen", 50, 50, 100.0f * half / kWidth, 100.0f * half / kHeight,
        R"(<dbVector name="Colors" size="3"><dbVectorElement value="0xFFFFFFFF" /><dbVectorElement value="0x808080FF" /><dbVectorElement value="0xFFFF00FF" /></dbVector>)"
        R"(<dbVector name="Floats" size="6"><dbVectorElement value="0.2" /><dbVectorElement value="0.1" /><dbVectorElement value="5" /><dbVectorElement value="0.1" /><dbVectorElement value="-0.1" /><dbVectorElement value="0.3" /></dbVector>)"
        R"(<dbVector name="Images" size="2"><dbVectorElement value="WingmanSlot" /><dbVectorElement value="WingmanMarker" /></dbVector>)"));

    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    gfxWingmen* wingmen = hud->AddElementOf<gfxWingmen>("Wingmen");
    ASSERT_NE(wingmen, nullptr);
    wingmen->SetLayoutMode(0);
    HUDFrame frame;
    RenderFrame(gl, frame, [&] { hud->Render(1); });
    EXPECT_EQ(frame.At(192, 180), 0x000000FFu) << "closed: nothing is drawn";
    wingmen->Open(3);
    wingmen->Update(0.1f);
    ASSERT_EQ(wingmen->GetState(), gfxWingmen::kShown);
    wingmen->Update(0.01f);
    RenderFrame(gl, frame, [&] { hud->Render(1); });
    frame.Save("wingmen");
    ExpectProbes(frame, {
                            {192, 180, 0xFF0000FFu, "slot 0, left"},
                            {320, 52, 0xFF0000FFu, "slot 1, up"},
                            {448, 180, 0xFF0000FFu, "slot 2, right"},
                            {320, 308, 0xFF0000FFu, "slot 3, down"},
                            {256, 180, 0x00FF00FFu, "wingman 0's marker"},
                            {320, 116, 0x00FF00FFu, "wingman 1's marker"},
                            {384, 180, 0x00FF00FFu, "wingman 2's marker"},
                            {320, 244, 0x000000FFu, "no marker for the combined order"},
                            {320, 180, 0x000000FFu, "the centre"},
                            {192 + 20, 180, 0x000000FFu, "right of slot 0"},
                        });
    gfxHUDManager::DestroyInstance();
    pmTexture_Destroy(texture);
    dbObjectManager::Instance()->Clear();
}
