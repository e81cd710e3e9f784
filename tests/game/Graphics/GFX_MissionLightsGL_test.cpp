// The frame's ellipsoid and cone fog volumes on the headless GL device (320 x 180, the plain scene
// image): each blended over a lit wall by the ray through the volume up to the wall's view depth.
// The frames are kept as "fogvolume_<name>.png" in the test work folder and compared with the
// references "reference/fogvolume_<name>.png" beside this file (TW_UPDATE_REFERENCE_IMAGES=1
// writes them anew).
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "GFX_ChainFrameGL.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/GFX_MissionLights.h"
#include "PM_DDS.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "SL_FogVolumeInit.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SL_DeferredFireLights.h"
#include "SL_DeferredLightManager.h"
#include "TW_ReferenceImage.h"

namespace fogvolumesgl
{
constexpr uint32_t kWidth = 320, kHeight = 180;
constexpr uint32_t kWall = 0xFF406080u;
constexpr std::array<int, 3> kWallColour = {0x40, 0x60, 0x80};

struct WallDepths
{
    float left, right;
};

// The wall: its left half at one view depth, its right half at another.
void DrawWall(const WallDepths& depths)
{
    const pmShaderSymbolId depth = pmShaderSymbols_GetId("g_testViewDepth");
    pmShaderSymbolId_SetVector4D(depth, depths.left, depths.left, depths.left, depths.left);
    pmTestDrawQuad2D(0.0f, 0.0f, float(kWidth) / 2.0f, float(kHeight), kWall);
    pmShaderSymbolId_SetVector4D(depth, depths.right, depths.right, depths.right, depths.right);
    pmTestDrawQuad2D(float(kWidth) / 2.0f, 0.0f, float(kWidth), float(kHeight), kWall);
}

std::array<int, 3> Blend(const std::array<int, 3>& under, const maVector3D& fog, float amount)
{
    const float f[3] = {fog.x, fog.y, fog.z};
    std::array<int, 3> out{};
    for (int c = 0; c < 3; ++c)
        out[size_t(c)] = int(std::lround(float(under[size_t(c)]) * (1.0f - amount) + f[c] * 255.0f * amount));
    return out;
}

::testing::AssertionResult Near(const uint8_t* pixel, const std::array<int, 3>& expected, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(pixel[i]) - expected[size_t(i)]) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", "
                                                 << int(pixel[2]) << ") is not within " << tolerance << " of ("
                                                 << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

struct Probe
{
    uint32_t x, y;
    std::array<int, 3> expected;
};

struct FogCase
{
    const char* name;
    slFogVolume fog;
    WallDepths wall;
    bool lit; // a dim point light on the far half, right of the volume
    std::vector<Probe> probes;
};

slFogVolume Ellipsoid(const maVector3D& at, const maVector3D& radii, float density)
{
    slFogVolume fog;
    slFogVolume_MakeEllipsoid(&fog, at, maVector3D(1.0f, 1.0f, 1.0f), maVector3D(0.5f, 0.5f, 1.0f), radii, density,
                              1.0f, 0.0f, 1.0f, nullptr);
    return fog;
}

slFogVolume Cone(const maVector3D& apex, float size, float halfAngle, float density)
{
    slFogVolume fog;
    slFogVolume_MakeCone(&fog, apex, maVector3D(0.0f, 1.0f, 0.0f), maVector3D(1.0f, 0.9f, 0.6f), size,
                         2.0f * halfAngle, density, 0.25f, 0.0f);
    return fog;
}

TEST(FogVolumesGL, EllipsoidAndConeFogTheWallBehindThemAndNotTheWallInFront)
{
    gfxTestChainFrame frame(kWidth, kHeight, 0, "fogvolume_");
    GFX_SKIP_WITHOUT_GL(frame);
    gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles();
    gfxFullScreenEffects_GetDebugToggles().renderDebug = true;
    gfxLightManager::CreateInstance();
    slDeferredLightManager* list = gfxLightManager::GetInstance()->GetLightManager();

    const uint32_t cx = kWidth / 2, cy = kHeight / 2;
    // A point's pixel in the frame (the camera's own handedness decides the side).
    const auto pixelOf = [&](const maVector3D& at) {
        pmViewportStack_Push(frame.Main());
        float in[4] = {at.x, at.y, at.z, 1.0f};
        float out[4] = {};
        pmTransform_LocalPointsToScreenPixels(out, in, 1);
        pmViewportStack_Pop();
        EXPECT_LT(uint32_t(out[0]), kWidth);
        EXPECT_LT(uint32_t(out[1]), kHeight);
        return std::array<uint32_t, 2>{std::min(uint32_t(out[0]), kWidth - 1), std::min(uint32_t(out[1]), kHeight - 1)};
    };
    // On the far half of the split wall (the camera's x runs toward the left of the picture).
    const maVector3D kLightAt(-25.0f, 0.0f, 60.0f);
    ASSERT_GT(pixelOf(kLightAt)[0], cx + 20);
    // Off the axis, the sphere lands where the camera puts its centre and not mirrored: radius 6
    // 40 ahead, its centre's ray gathering 6 m.
    const maVector3D asideAt(-10.0f, 5.0f, 40.0f);
    const std::array<uint32_t, 2> aside = pixelOf(asideAt);
    const std::array<uint32_t, 2> mirrored = {kWidth - 1 - aside[0], kHeight - 1 - aside[1]};
    const float asideAmount = 1.0f - std::exp(-0.1f * 6.0f);
    // Sphere of radius 8 centred 30 ahead (falling off linearly from its centre, softness 1): the
    // ray through the centre gathers 8 m of full density and a colour share of a third.
    const float sphereAmount = 1.0f - std::exp(-0.1f * 8.0f);
    const maVector3D sphereColour(1.0f - 0.5f / 3.0f, 1.0f - 0.5f / 3.0f, 1.0f);
    // Radius 40 about the camera, the wall 20 away: from 0 to 20 m, 15 m in all, shares 2/9.
    const float insideAmount = 1.0f - std::exp(-0.05f * 15.0f);
    const maVector3D insideColour(1.0f - 0.5f * 2.0f / 9.0f, 1.0f - 0.5f * 2.0f / 9.0f, 1.0f);
    const FogCase cases[] = {
        {"sphere_split_wall",
         Ellipsoid(maVector3D(0.0f, 0.0f, 30.0f), maVector3D(8.0f, 8.0f, 8.0f), 0.1f),
         {10.0f, 60.0f},
         true,
         {{cx + 1, cy, Blend(kWallColour, sphereColour, sphereAmount)},
          {cx - 2, cy, kWallColour},   // the near half stands in front of the sphere
          {4, 4, kWallColour},
          {kWidth - 4, kHeight - 4, kWallColour}}},
        {"sphere_behind_wall",
         Ellipsoid(maVector3D(0.0f, 0.0f, 30.0f), maVector3D(8.0f, 8.0f, 8.0f), 0.1f),
         {20.0f, 20.0f},
         false,
         {{cx + 1, cy, kWallColour}, {cx - 2, cy, kWallColour}}},
        {"camera_inside",
         Ellipsoid(maVector3D(0.0f, 0.0f, 0.0f), maVector3D(40.0f, 40.0f, 40.0f), 0.05f),
         {20.0f, 20.0f},
         false,
         {{cx + 1, cy, Blend(kWallColour, insideColour, insideAmount)}}},
        {"sphere_aside",
         Ellipsoid(asideAt, maVector3D(6.0f, 6.0f, 6.0f), 0.1f),
         {60.0f, 60.0f},
         false,
         {{aside[0], aside[1], Blend(kWallColour, sphereColour, asideAmount)},
          {mirrored[0], mirrored[1], kWallColour},
          {aside[0], mirrored[1], kWallColour},
          {mirrored[0], aside[1], kWallColour}}},
        {"cone", Cone(maVector3D(0.0f, -10.0f, 30.0f), 20.0f, 0.4636476f, 0.2f), {10.0f, 60.0f}, true,
         {{cx - 2, cy, kWallColour}, {4, cy, kWallColour}, {kWidth - 4, 4, kWallColour}}},
    };
    for (const FogCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        list->Clear();
        list->AddFogVolume(&c.fog);
        if (c.lit)
        {
            maMatrix4x4 at = maMatrix4x4_Identity;
            at.m[3][0] = kLightAt.x;
            at.m[3][2] = kLightAt.z;
            slLightDescription light = {};
            const maVector3D colour(0.3f, 0.2f, 0.1f);
            slLightDescription_MakePoint(&light, at, colour, colour, 10.0f, 10.0f);
            list->AddLight(light);
        }
        const gfxTestChainImage image = frame.Render(
            c.name, [&] { DrawWall(c.wall); }, c.wall.left, [] { gfxFullScreenEffects_CompositeBloom(); });
        EXPECT_EQ(frame.FogVolumesDrawn(), 1);
        EXPECT_EQ(frame.LightsDrawn(), c.lit ? 1 : 0);
        if (c.lit)
        {
            // The light's pixel on the far wall, clear of the volume, is brightened.
            const std::array<uint32_t, 2> light = pixelOf(kLightAt);
            EXPECT_GT(int(image.At(light[0], light[1])[0]), kWallColour[0] + 40) << light[0] << ", " << light[1];
        }
        for (const Probe& p : c.probes)
            EXPECT_TRUE(Near(image.At(p.x, p.y), p.expected, 4)) << p.x << ", " << p.y;

        const std::string reference = std::string(TW_GRAPHICS_REFERENCE_DIR) + "/fogvolume_" + c.name + ".png";
        if (twUpdatingReferenceImages())
            stbi_write_png(reference.c_str(), int(kWidth), int(kHeight), 4, image.rgba.data(), int(kWidth * 4));
        const twImageComparison compared = twCompareWithReference(image.rgba.data(), kWidth, kHeight, 4, reference, 2);
        const size_t total = size_t(kWidth) * kHeight;
        EXPECT_TRUE(compared.sameSize) << reference;
        EXPECT_GE(compared.matching, total - total / 500) << reference;
    }

    // The cone shows only over the far half: its axis crosses the centre row 10 above its apex,
    // where the near half hides it; right of the centre the wall behind it is fogged.
    {
        list->Clear();
        const slFogVolume cone = Cone(maVector3D(0.0f, -10.0f, 30.0f), 20.0f, 0.4636476f, 0.2f);
        list->AddFogVolume(&cone);
        const gfxTestChainImage image =
            frame.Render("cone_check", [&] { DrawWall({10.0f, 60.0f}); }, 10.0f,
                         [] { gfxFullScreenEffects_CompositeBloom(); });
        EXPECT_FALSE(Near(image.At(cx + 1, cy), kWallColour, 8));
    }

    // Volumes without density or with a zero axis are left out; an empty list draws nothing.
    list->Clear();
    slFogVolume thin = Ellipsoid(maVector3D(0.0f, 0.0f, 30.0f), maVector3D(8.0f, 8.0f, 8.0f), 0.0f);
    slFogVolume axisless = Cone(maVector3D(0.0f, 0.0f, 30.0f), 20.0f, 0.5f, 0.2f);
    axisless.direction = maVector3D(0.0f, 0.0f, 0.0f);
    list->AddFogVolume(&thin);
    list->AddFogVolume(&axisless);
    const gfxTestChainImage plain = frame.Render(
        "none", [&] { DrawWall({10.0f, 60.0f}); }, 10.0f, [] { gfxFullScreenEffects_CompositeBloom(); });
    EXPECT_EQ(frame.FogVolumesDrawn(), 0);
    EXPECT_TRUE(Near(plain.At(cx + 1, cy), kWallColour, 2));
    gfxLightManager::DestroyInstance();
    gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles();
}

// An 8 x 8 x 8 noise volume (A8R8G8B8) whose value is `high` in the first half of x and `low`
// in the second, the same along y and z.
pmTexture* MakeStripeVolume(const char* name, uint8_t high, uint8_t low)
{
    constexpr uint32_t kSize = 8;
    std::vector<uint8_t> texels(kSize * kSize * kSize * 4);
    for (uint32_t i = 0; i < kSize * kSize * kSize; ++i)
    {
        const uint8_t v = (i % kSize) < kSize / 2 ? high : low;
        texels[i * 4 + 0] = texels[i * 4 + 1] = texels[i * 4 + 2] = texels[i * 4 + 3] = v;
    }
    const pmDdsImage image{pmD3DFormat_A8R8G8B8, kSize, kSize, kSize, 1, 1, false, true, texels.data(), texels.size()};
    std::vector<uint8_t> file;
    if (!pmDds_Write(image, &file))
        return nullptr;
    return pmTexture_CreateFromMemory(name, file.data(), file.size());
}

// The animated volumes of slFogVolume_Init: their frame follows the second axis, their density
// follows the noise volume, and the time moves the noise through them.
TEST(FogVolumesGL, TheAnimatedVolumeLiesAlongItsSecondAxisAndItsNoiseMovesWithTime)
{
    gfxTestChainFrame frame(kWidth, kHeight, 0, "fogvolume_");
    GFX_SKIP_WITHOUT_GL(frame);
    gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles();
    gfxFullScreenEffects_GetDebugToggles().renderDebug = true;
    gfxLightManager::CreateInstance();
    slDeferredLightManager* list = gfxLightManager::GetInstance()->GetLightManager();
    const auto pixelOf = [&](const maVector3D& at) {
        pmViewportStack_Push(frame.Main());
        float in[4] = {at.x, at.y, at.z, 1.0f};
        float out[4] = {};
        pmTransform_LocalPointsToScreenPixels(out, in, 1);
        pmViewportStack_Pop();
        return std::array<uint32_t, 2>{std::min(uint32_t(std::max(out[0], 0.0f)), kWidth - 1),
                                       std::min(uint32_t(std::max(out[1], 0.0f)), kHeight - 1)};
    };
    const auto render = [&](const char* name, const slFogVolume& fog) {
        list->Clear();
        list->AddFogVolume(&fog);
        gfxTestChainImage image = frame.Render(
            name, [&] { DrawWall({60.0f, 60.0f}); }, 60.0f, [] { gfxFullScreenEffects_CompositeBloom(); });
        EXPECT_EQ(frame.FogVolumesDrawn(), 1) << name;
        return image;
    };
    const auto fogged = [](const gfxTestChainImage& image, const std::array<uint32_t, 2>& at) {
        return !Near(image.At(at[0], at[1]), kWallColour, 8);
    };
    const auto clear = [](const gfxTestChainImage& image, const std::array<uint32_t, 2>& at) {
        return Near(image.At(at[0], at[1]), kWallColour, 3);
    };
    const maVector3D centre(0.0f, 0.0f, 30.0f), along(0.0f, 0.0f, 1.0f);
    // 16 along the second axis, 6 along the direction (the view's depth), 2 across both.
    const maVector3D extents(16.0f, 6.0f, 2.0f);

    // The long side lies along the second axis: the diagonal it names is fogged, the other not.
    struct AxisCase
    {
        const char* name;
        maVector3D second;
        maVector3D foggedAt, clearAt;
    };
    const AxisCase axes[] = {
        {"second_axis_rising", maVector3D(1.0f, 1.0f, 0.0f), maVector3D(7.0f, 7.0f, 30.0f), maVector3D(-7.0f, 7.0f, 30.0f)},
        {"second_axis_falling", maVector3D(1.0f, -1.0f, 0.0f), maVector3D(-7.0f, 7.0f, 30.0f), maVector3D(7.0f, 7.0f, 30.0f)},
        {"second_axis_up", maVector3D(0.0f, 3.0f, 0.0f), maVector3D(0.0f, 10.0f, 30.0f), maVector3D(10.0f, 0.0f, 30.0f)},
        // Partly along the direction: only its square share counts.
        {"second_axis_tilted", maVector3D(1.0f, 0.0f, 1.0f), maVector3D(10.0f, 0.0f, 30.0f), maVector3D(0.0f, 10.0f, 30.0f)},
    };
    for (const AxisCase& c : axes)
    {
        SCOPED_TRACE(c.name);
        slFogVolume fog;
        slFogVolume_Init(&fog, centre, along, c.second, extents, 0.2f, 1.0f, nullptr, 0.0f, 0.0f);
        const gfxTestChainImage image = render(c.name, fog);
        EXPECT_TRUE(fogged(image, pixelOf(c.foggedAt)));
        EXPECT_TRUE(clear(image, pixelOf(c.clearAt)));
        EXPECT_TRUE(fogged(image, pixelOf(centre)));
    }

    // Noise: stripes of 16 m along the second axis (x); the half that reads 255 doubles the
    // density, the half that reads 0 has no fog; 0.5 over the whole volume leaves it as without
    // noise. The time moves the stripes by 0.13 repeats per unit: 3.846 swaps the halves.
    pmTexture* stripes = MakeStripeVolume("fogtest_stripes", 255, 0);
    pmTexture* even = MakeStripeVolume("fogtest_even", 128, 128);
    ASSERT_NE(stripes, nullptr);
    ASSERT_NE(even, nullptr);
    const maVector3D right(4.0f, 0.0f, 30.0f), left(-4.0f, 0.0f, 30.0f);
    const auto noisy = [&](pmTexture* noise, float time) {
        slFogVolume fog;
        slFogVolume_Init(&fog, centre, along, maVector3D(1.0f, 0.0f, 0.0f), extents, 0.2f, 1.0f, noise, 16.0f, time);
        return fog;
    };
    const gfxTestChainImage plain = render("noise_none", noisy(nullptr, 0.0f));
    const gfxTestChainImage evenImage = render("noise_even", noisy(even, 0.0f));
    const gfxTestChainImage at0 = render("noise_time0", noisy(stripes, 0.0f));
    const gfxTestChainImage later = render("noise_time3846", noisy(stripes, 3.846f));
    for (const maVector3D& p : {right, left})
    {
        EXPECT_TRUE(fogged(plain, pixelOf(p)));
        const uint8_t* a = plain.At(pixelOf(p)[0], pixelOf(p)[1]);
        EXPECT_TRUE(Near(evenImage.At(pixelOf(p)[0], pixelOf(p)[1]), {a[0], a[1], a[2]}, 3));
    }
    EXPECT_TRUE(fogged(at0, pixelOf(right)));
    EXPECT_TRUE(clear(at0, pixelOf(left)));
    EXPECT_TRUE(clear(later, pixelOf(right)));
    EXPECT_TRUE(fogged(later, pixelOf(left)));
    // Twice the density: whiter than the plain volume where the stripe is high.
    EXPECT_GT(int(at0.At(pixelOf(right)[0], pixelOf(right)[1])[0]), int(plain.At(pixelOf(right)[0], pixelOf(right)[1])[0]));

    const std::string reference = std::string(TW_GRAPHICS_REFERENCE_DIR) + "/fogvolume_noise_time0.png";
    if (twUpdatingReferenceImages())
        stbi_write_png(reference.c_str(), int(kWidth), int(kHeight), 4, at0.rgba.data(), int(kWidth * 4));
    const twImageComparison compared = twCompareWithReference(at0.rgba.data(), kWidth, kHeight, 4, reference, 2);
    const size_t total = size_t(kWidth) * kHeight;
    EXPECT_TRUE(compared.sameSize) << reference;
    EXPECT_GE(compared.matching, total - total / 500) << reference;

    pmTexture_Destroy(stripes);
    pmTexture_Destroy(even);
    gfxLightManager::DestroyInstance();
    gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles();
}

// The frame's deferred fire lights over a wall 60 ahead, each at the wall: within the second size
// at full strength plus a quarter within the global size, in the fire colour times its alpha;
// nothing without colour or at the low lighting quality, at most 64 lights.
TEST(FireLightsGL, TheFireLightsBrightenTheWallWithinTheirTwoSizes)
{
    gfxTestChainFrame frame(kWidth, kHeight, 0, "firelights_");
    GFX_SKIP_WITHOUT_GL(frame);
    gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles();
    gfxFullScreenEffects_GetDebugToggles().renderDebug = true;
    gfxLightManager::CreateInstance();
    gfxLightManager::GetInstance()->GetLightManager()->Clear();
    const auto pixelOf = [&](const maVector3D& at) {
        pmViewportStack_Push(frame.Main());
        float in[4] = {at.x, at.y, at.z, 1.0f};
        float out[4] = {};
        pmTransform_LocalPointsToScreenPixels(out, in, 1);
        pmViewportStack_Pop();
        EXPECT_LT(uint32_t(std::max(out[0], 0.0f)), kWidth);
        EXPECT_LT(uint32_t(std::max(out[1], 0.0f)), kHeight);
        return std::array<uint32_t, 2>{std::min(uint32_t(std::max(out[0], 0.0f)), kWidth - 1),
                                       std::min(uint32_t(std::max(out[1], 0.0f)), kHeight - 1)};
    };
    const auto render = [&](const char* name) {
        return frame.Render(
            name, [&] { DrawWall({60.0f, 60.0f}); }, 60.0f, [] { gfxFullScreenEffects_CompositeBloom(); });
    };
    const auto lit = [](float share, const maVector3D& colour) {
        const std::array<int, 3> wall = kWallColour;
        const float c[3] = {colour.x, colour.y, colour.z};
        std::array<int, 3> out{};
        for (int i = 0; i < 3; ++i)
            out[size_t(i)] = std::min(255, int(std::lround(float(wall[size_t(i)]) + c[i] * share * 255.0f)));
        return out;
    };
    const auto falloff = [](float distance, float radius) {
        const float s = std::clamp(1.0f - distance / radius, 0.0f, 1.0f);
        return s * s;
    };
    // Colour (1, 0.5, 0.2), reflectivity 0.5; global size 30, second size 10.
    const float colour[4] = {1.0f, 0.5f, 0.2f, 0.5f};
    const maVector3D shown(0.5f, 0.25f, 0.1f);
    const maVector3D at(0.0f, 0.0f, 60.0f);
    slDeferredFireLights::SetColour(colour);
    slDeferredFireLights::Clear();
    ASSERT_TRUE(slDeferredFireLights::Add(at, 30.0f, 10.0f));
    const gfxTestChainImage image = render("one");
    EXPECT_EQ(frame.FireLightsDrawn(), 1);
    struct Probe
    {
        float x, y;
        float share;
    };
    const float core5 = falloff(5.0f, 10.0f) + 0.25f * falloff(5.0f, 30.0f);
    const Probe probes[] = {
        {0.0f, 0.0f, 1.0f + 0.25f},                    // the light's own pixel
        {-5.0f, 0.0f, core5},                          // inside the core
        {0.0f, 5.0f, core5},                           // as far up
        {15.0f, 0.0f, 0.25f * falloff(15.0f, 30.0f)},  // the glow alone
        {0.0f, -15.0f, 0.25f * falloff(15.0f, 30.0f)}, // as far down
        {-35.0f, 0.0f, 0.0f},                          // past both
    };
    // The probed pixel's centre lies a little off the probed point: its distance from the light
    // is taken on the wall through the screen mapping (pixels per metre along x and y).
    const auto screen = [&](const maVector3D& at) {
        pmViewportStack_Push(frame.Main());
        float in[4] = {at.x, at.y, at.z, 1.0f};
        float out[4] = {};
        pmTransform_LocalPointsToScreenPixels(out, in, 1);
        pmViewportStack_Pop();
        return std::array<float, 2>{out[0], out[1]};
    };
    const std::array<float, 2> origin = screen(at), stepX = screen(maVector3D(1.0f, 0.0f, 60.0f)),
                               stepY = screen(maVector3D(0.0f, 1.0f, 60.0f));
    const float perX = stepX[0] - origin[0], perY = stepY[1] - origin[1];
    ASSERT_NE(perX, 0.0f);
    ASSERT_NE(perY, 0.0f);
    for (const Probe& p : probes)
    {
        const std::array<float, 2> s = screen(maVector3D(p.x, p.y, 60.0f));
        const std::array<uint32_t, 2> pixel = pixelOf(maVector3D(p.x, p.y, 60.0f));
        const float x = p.x + (std::floor(s[0]) + 0.5f - s[0]) / perX;
        const float y = p.y + (std::floor(s[1]) + 0.5f - s[1]) / perY;
        const float d = std::sqrt(x * x + y * y);
        const float share = falloff(d, 10.0f) + 0.25f * falloff(d, 30.0f);
        EXPECT_NEAR(share, p.share, 0.15f) << p.x << ", " << p.y;
        EXPECT_TRUE(Near(image.At(pixel[0], pixel[1]), lit(share, shown), 3)) << p.x << ", " << p.y;
    }
    const std::string reference = std::string(TW_GRAPHICS_REFERENCE_DIR) + "/firelights_one.png";
    if (twUpdatingReferenceImages())
        stbi_write_png(reference.c_str(), int(kWidth), int(kHeight), 4, image.rgba.data(), int(kWidth * 4));
    const twImageComparison compared = twCompareWithReference(image.rgba.data(), kWidth, kHeight, 4, reference, 2);
    const size_t total = size_t(kWidth) * kHeight;
    EXPECT_TRUE(compared.sameSize) << reference;
    EXPECT_GE(compared.matching, total - total / 500) << reference;

    // The list holds 64; a light behind the camera is left out.
    slDeferredFireLights::Clear();
    for (int32_t i = 0; i < slDeferredFireLights::kMaxLights; ++i)
        ASSERT_TRUE(slDeferredFireLights::Add(maVector3D(float(i % 8) * 4.0f - 14.0f, 0.0f, 60.0f), 2.0f, 1.0f)) << i;
    EXPECT_FALSE(slDeferredFireLights::Add(at, 30.0f, 10.0f));
    render("full");
    EXPECT_EQ(frame.FireLightsDrawn(), slDeferredFireLights::kMaxLights);
    slDeferredFireLights::Clear();
    slDeferredFireLights::Add(maVector3D(0.0f, 0.0f, -20.0f), 30.0f, 10.0f);
    render("behind");
    EXPECT_EQ(frame.FireLightsDrawn(), 0);

    // No colour, or the low lighting quality: the wall is left as it is.
    struct Off
    {
        const char* name;
        float alpha;
        uint32_t quality;
    };
    for (const Off& off : {Off{"no_reflectivity", 0.0f, 1u}, Off{"low_quality", 0.5f, 0u}})
    {
        SCOPED_TRACE(off.name);
        const float c[4] = {1.0f, 0.5f, 0.2f, off.alpha};
        slDeferredFireLights::SetColour(c);
        slDeferredFireLights::Clear();
        slDeferredFireLights::Add(at, 30.0f, 10.0f);
        gfxLightManager_SetLightingQuality(off.quality);
        const gfxTestChainImage plain = render(off.name);
        gfxLightManager_SetLightingQuality(1);
        EXPECT_EQ(frame.FireLightsDrawn(), 0);
        const std::array<uint32_t, 2> pixel = pixelOf(at);
        EXPECT_TRUE(Near(plain.At(pixel[0], pixel[1]), kWallColour, 2));
    }
    slDeferredFireLights::Clear();
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    slDeferredFireLights::SetColour(none);
    gfxLightManager::DestroyInstance();
    gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles();
}
} // namespace fogvolumesgl
