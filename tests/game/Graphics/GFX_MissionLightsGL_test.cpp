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

#include "GFX_ChainFrameGL.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/GFX_MissionLights.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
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
} // namespace fogvolumesgl
