// The lens flare's sums: texture quarters, the smoothed visibility and the halo, and where the
// flare list's elements land (or do not) for a camera looking past the sun.
#include <gtest/gtest.h>

#include <cmath>

#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_LensFlare.h"

namespace
{
// Camera at the origin looking along +z; screen x = (x / z + 1) / 2, y = (1 - y / z) / 2. The sun
// lies to the right of the view centre.
gfxLensFlare::FlareView LfView()
{
    gfxLensFlare::FlareView view;
    view.cameraPosition = maVector3D(0, 0, 0);
    view.cameraForward = maVector3D(0, 0, 1);
    const float n = 1.0f / std::sqrt(0.3f * 0.3f + 1.0f);
    view.sunDirection = maVector3D(0.3f * n, 0, n);
    view.viewProjection = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}};
    return view;
}

gfxLensFlareSettings& LfAddElement(gfxSunSettings& sun, float along, float size, gfxLensFlareTextureName texture)
{
    sun.LensFlareList.resize(sun.LensFlareList.size() + 1);
    gfxLensFlareSettings& element = sun.LensFlareList[sun.LensFlareList.size() - 1];
    element.DistAlongLine = along;
    element.Size = size;
    element.TextureName = texture;
    element.Color = maVector4D(1, 0.5f, 0.25f, 1);
    return element;
}
}  // namespace

TEST(GfxLensFlare, TextureQuartersRepeatLens3AndLens1)
{
    const struct
    {
        int32_t name;
        gfxLensFlare::TextureQuarter quarter;
    } cases[] = {
        {gfxLensFlareTexture_Lens1, {0.0f, 0.5f, 0.0f, 0.5f}}, {gfxLensFlareTexture_Lens2, {0.5f, 1.0f, 0.0f, 0.5f}},
        {gfxLensFlareTexture_Lens3, {0.0f, 0.5f, 0.5f, 1.0f}}, {gfxLensFlareTexture_Lens4, {0.0f, 0.5f, 0.5f, 1.0f}},
        {gfxLensFlareTexture_Lens5, {0.0f, 0.5f, 0.0f, 0.5f}}, {9, {0.0f, 0.5f, 0.0f, 0.5f}},
    };
    for (const auto& c : cases)
    {
        const gfxLensFlare::TextureQuarter q = gfxLensFlare::GetTextureQuarter(c.name);
        EXPECT_EQ(q.u0, c.quarter.u0) << c.name;
        EXPECT_EQ(q.u1, c.quarter.u1) << c.name;
        EXPECT_EQ(q.v0, c.quarter.v0) << c.name;
        EXPECT_EQ(q.v1, c.quarter.v1) << c.name;
    }
}

TEST(GfxLensFlare, SettingsDefaults)
{
    const gfxLensFlareSettings element;
    EXPECT_EQ(element.DistAlongLine, 0.0f);
    EXPECT_EQ(element.Size, 0.0f);
    EXPECT_EQ(element.TextureName, gfxLensFlareTexture_Lens1);
    EXPECT_EQ(element.Color.w, 1.0f);
    EXPECT_EQ(element.Color.x, 0.0f);
    const gfxLensFlareTimedSettings timed;
    EXPECT_TRUE(timed.Active);
    EXPECT_EQ(timed.Id, 0);
    const gfxSunSettings sun;
    EXPECT_EQ(sun.LensFlareList.size(), 0u);
    EXPECT_EQ(sun.LensFlareTimedList.size(), 0u);
}

// Behind geometry the halo shrinks to nothing at full scale per 0.3 s; seen again it grows back.
TEST(GfxLensFlare, TheHaloFollowsTheOcclusionAtFullScalePerPointThreeSeconds)
{
    gfxLensFlare flare;
    EXPECT_EQ(flare.GetSmoothedVisibility(), 1.0f);
    EXPECT_EQ(gfxLensFlare::GetVisibilityTarget(0.4f), 0.0f);
    EXPECT_FLOAT_EQ(gfxLensFlare::GetVisibilityTarget(0.7f), 0.5f);
    EXPECT_EQ(gfxLensFlare::GetVisibilityTarget(1.0f), 1.0f);
    gfxSunSettings sun;
    const float d = 7500.0f;
    EXPECT_FLOAT_EQ(flare.GetHaloSize(d, sun), 0.2f * d * sun.SunHaloRadius * 0.01f);
    flare.StepVisibility(0.4f, 0.1f);
    EXPECT_NEAR(flare.GetSmoothedVisibility(), 1.0f - 0.1f / 0.3f, 1e-5f);
    flare.StepVisibility(0.2f, 0.1f);
    flare.StepVisibility(0.0f, 0.1f);
    EXPECT_NEAR(flare.GetSmoothedVisibility(), 0.0f, 1e-5f);
    flare.StepVisibility(0.0f, 0.1f);
    EXPECT_EQ(flare.GetSmoothedVisibility(), 0.0f);
    EXPECT_EQ(flare.GetHaloSize(d, sun), 0.0f);
    // Half visible: it rises to the target and stops there.
    for (int i = 0; i < 4; ++i)
        flare.StepVisibility(0.7f, 0.1f);
    EXPECT_FLOAT_EQ(flare.GetSmoothedVisibility(), 0.5f);
    // The fixed sizes.
    EXPECT_FLOAT_EQ(gfxLensFlare::GetSunDiscSize(d, sun), 0.2f * d * sun.SunBackRadius * 0.01f);
    EXPECT_FLOAT_EQ(gfxLensFlare::GetMoonGlowSize(d, sun), 0.03f * d * sun.SunBackRadius * 0.01f);
    EXPECT_FLOAT_EQ(gfxLensFlare::GetMoonSize(d, sun), sun.MoonRadius * 0.03f * d * sun.SunBackRadius * 0.01f);
}

// Elements along the line from the sun through the view centre: −1 lies on the sun and is not
// drawn; 0 sits at the centre; +1 is mirrored beyond it.
TEST(GfxLensFlare, FlareElementsLandOnTheLineAndTheSunItselfIsSkipped)
{
    gfxLensFlare flare;
    gfxSunSettings sun;
    LfAddElement(sun, -1.0f, 0.5f, gfxLensFlareTexture_Lens2);
    LfAddElement(sun, 0.0f, 0.25f, gfxLensFlareTexture_Lens4);
    LfAddElement(sun, 1.0f, 0.125f, gfxLensFlareTexture_Lens5);
    gfxLensFlare::FlareQuad quads[8];
    const gfxLensFlare::FlareView view = LfView();
    ASSERT_EQ(flare.PlanFlares(sun, view, 1.0f, quads, 8), 2);
    const float sunX = 0.5f + 0.15f;
    // The centre element.
    EXPECT_NEAR(quads[0].position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(quads[0].position.z, 6.0f, 1e-5f);
    EXPECT_FLOAT_EQ(quads[0].size, 0.25f * 6.0f);
    EXPECT_NEAR(quads[0].offsetX, 0.5f - sunX, 1e-5f);
    EXPECT_NEAR(quads[0].offsetY, 0.0f, 1e-5f);
    EXPECT_NEAR(quads[0].distance, 0.15f / 0.707f, 1e-5f);
    EXPECT_EQ(quads[0].quarter.v0, 0.5f);  // lens4 shows lens3's quarter
    EXPECT_EQ(quads[0].colour.y, 0.5f);
    // The mirrored element: at K + (K − S) in the world, beyond the centre on screen.
    const maVector3D s6(6.0f * view.sunDirection.x, 0.0f, 6.0f * view.sunDirection.z);
    const maVector3D mirrored(-s6.x, 0.0f, 12.0f - s6.z);
    EXPECT_NEAR(quads[1].position.x, mirrored.x, 1e-5f);
    EXPECT_NEAR(quads[1].position.z, mirrored.z, 1e-5f);
    const float mirroredX = (mirrored.x / mirrored.z + 1.0f) * 0.5f;
    EXPECT_LT(mirroredX, 0.5f);
    EXPECT_NEAR(quads[1].distance, (sunX - mirroredX) / 0.707f, 1e-5f);
    EXPECT_EQ(quads[1].quarter.u1, 0.5f);  // lens5 shows lens1's quarter
    EXPECT_EQ(quads[1].quarter.v1, 0.5f);

    // Nothing at the threshold, by night or with the sun off screen.
    EXPECT_EQ(flare.PlanFlares(sun, view, 0.4f, quads, 8), 0);
    gfxLensFlare::FlareView away = view;
    away.sunDirection = maVector3D(0, 0, -1);
    EXPECT_EQ(flare.PlanFlares(sun, away, 1.0f, quads, 8), 0);
    gfxLensFlare night(false);
    EXPECT_FALSE(night.IsDaytime());
    EXPECT_EQ(night.PlanFlares(sun, view, 1.0f, quads, 8), 0);
    // The capacity bounds what is written.
    EXPECT_EQ(flare.PlanFlares(sun, view, 1.0f, quads, 1), 1);
}

// With the sun straight ahead every element lands on it and none is drawn.
TEST(GfxLensFlare, TheSunAtTheViewCentreDrawsNoElement)
{
    gfxLensFlare flare;
    gfxSunSettings sun;
    LfAddElement(sun, 0.5f, 1.0f, gfxLensFlareTexture_Lens1);
    gfxLensFlare::FlareView view = LfView();
    view.sunDirection = maVector3D(0, 0, 1);
    gfxLensFlare::FlareQuad quads[2];
    EXPECT_EQ(flare.PlanFlares(sun, view, 1.0f, quads, 2), 0);
}

namespace
{
// The camera at the origin looking along +z with a 90-degree view; the sun straight ahead or
// behind.
gfxLensFlare::SkyView LfSkyView(float sunZ)
{
    gfxLensFlare::SkyView view;
    view.cameraPosition = maVector3D(0, 0, 0);
    view.screenRight = maVector3D(1, 0, 0);
    view.screenUp = maVector3D(0, 1, 0);
    view.sunDirection = maVector3D(0, 0, sunZ);
    view.farPlane = 8000.0f;
    const float h = std::sqrt(0.5f);
    const maVector3D normals[6] = {maVector3D(0, 0, 1),  maVector3D(0, 0, -1), maVector3D(h, 0, h),
                                   maVector3D(-h, 0, h), maVector3D(0, h, h),  maVector3D(0, -h, h)};
    for (int32_t p = 0; p < 6; ++p)
        maPlane_FromNormalAndPoint(&view.frustum.planes[p], normals[p],
                                   p == 1 ? maVector3D(0, 0, 8000.0f) : maVector3D(0, 0, 0));
    return view;
}
}  // namespace

// Colours follow the cloud visibility, the glare flickers every fifth frame, the sun sits at the
// far plane less 500, and the view test sets the sun-in-view flag.
TEST(GfxLensFlare, TheSkyFrameFollowsTheCloudsTheFlickerAndTheView)
{
    gfxLensFlare flare;
    gfxSunSettings sun;
    gfxLensFlare::SkyFrame frame;
    const gfxLensFlare::SkyView ahead = LfSkyView(1.0f);
    for (int frameNumber = 1; frameNumber <= 5; ++frameNumber)
    {
        flare.PrepareSkyFrame(sun, ahead, 1.0f, 0.02f, &frame);
        const float alpha = frameNumber == 5 ? sun.SunGlareColor.w * 0.9f : sun.SunGlareColor.w;
        EXPECT_FLOAT_EQ(frame.glareColour.w, alpha) << frameNumber;
    }
    EXPECT_EQ(frame.skyDistance, 7500.0f);
    EXPECT_EQ(frame.sunPosition.z, 7500.0f);
    EXPECT_EQ(frame.sunColour.x, sun.SunColor.x);
    EXPECT_TRUE(frame.inView);
    EXPECT_TRUE(flare.IsSunInView());
    EXPECT_FLOAT_EQ(frame.haloSize, 0.2f * 7500.0f * sun.SunHaloRadius * 0.01f);
    EXPECT_FLOAT_EQ(frame.moonSize, sun.MoonRadius * frame.moonGlowSize);

    // Behind the camera: out of view, and the next update asks no clouds.
    flare.PrepareSkyFrame(sun, LfSkyView(-1.0f), 1.0f, 0.02f, &frame);
    EXPECT_FALSE(frame.inView);
    EXPECT_FALSE(flare.IsSunInView());
    flare.Update(maVector3D(0, 0, 0));
    EXPECT_EQ(flare.GetCloudVisibility(), 1.0f);
    // The flicker counter started again after the fifth frame.
    EXPECT_FLOAT_EQ(frame.glareColour.w, sun.SunGlareColor.w);
}

namespace
{
gfxLensFlareTimedSettings& LfAddTimed(gfxSunSettings& sun, int32_t id, bool active, float base, float rate)
{
    sun.LensFlareTimedList.resize(sun.LensFlareTimedList.size() + 1);
    gfxLensFlareTimedSettings& element = sun.LensFlareTimedList[sun.LensFlareTimedList.size() - 1];
    element.Id = id;
    element.Active = active;
    element.BaseDistAlongLine = base;
    element.DistAlongLine = rate;
    element.Size = 0.3f;
    element.TextureName = gfxLensFlareTexture_Lens2;
    element.Color = maVector4D(0.2f, 0.4f, 0.6f, 1.0f);
    return element;
}
}  // namespace

// A timed element's place: base + rate x time, brought into -1..1 by whole turns of 2.
TEST(GfxLensFlareTimed, ThePlaceSlidesFromTheBaseAndComesRoundFromTheSun)
{
    struct Case
    {
        float base, rate, time, expected;
    };
    const Case cases[] = {
        {0.25f, 0.5f, 0.0f, 0.25f},   // at its base
        {0.25f, 0.5f, 1.0f, 0.75f},   // half a line unit a second
        {0.5f, 1.0f, 1.0f, -0.5f},    // past +1: round from the sun's side
        {-0.5f, -1.0f, 1.0f, 0.5f},   // past -1 the other way
        {0.0f, 0.0f, 100.0f, 0.0f},   // no rate: it stays
        {-1.0f, 0.0f, 0.0f, -1.0f},   // the sun's end is in range
        {0.0f, 0.25f, 12.0f, -1.0f},  // 3 = one whole turn past 1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(gfxLensFlare::GetTimedFlarePosition(c.base, c.rate, c.time), c.expected, 1e-5f)
            << c.base << " " << c.rate << " " << c.time;
    EXPECT_EQ(gfxLensFlare::GetTimedFlarePosition(0.5f, std::nanf(""), 1.0f), 0.5f);
}

// The timed list is taken from the stage's list, advanced while active, turned on and off by id,
// taken again when the stage's list changes, and its active elements are planned after the list.
TEST(GfxLensFlareTimed, TheStagesTimedListIsTakenAdvancedAndPlanned)
{
    gfxLensFlare flare;
    gfxSunSettings sun;
    LfAddElement(sun, 0.0f, 0.25f, gfxLensFlareTexture_Lens1);
    LfAddTimed(sun, 7, true, 0.25f, 0.5f);
    LfAddTimed(sun, 8, false, 0.5f, 0.0f);
    EXPECT_TRUE(flare.GetTimedFlares().empty());
    flare.UpdateTimedFlares(sun.LensFlareTimedList, 0.5f);
    ASSERT_EQ(flare.GetTimedFlares().size(), 2u);
    EXPECT_FLOAT_EQ(flare.GetTimedFlares()[0].time, 0.5f);
    EXPECT_FLOAT_EQ(flare.GetTimedFlares()[1].time, 0.0f) << "inactive: its time stands";
    flare.UpdateTimedFlares(sun.LensFlareTimedList, 0.5f);
    EXPECT_FLOAT_EQ(flare.GetTimedFlares()[0].time, 1.0f);

    // Planned: the list's element, then the active timed one at 0.25 + 0.5 = 0.75 (lens2's quarter).
    const gfxLensFlare::FlareView view = LfView();
    gfxLensFlare::FlareQuad quads[8];
    ASSERT_EQ(flare.PlanFlares(sun, view, 1.0f, quads, 8), 2);
    gfxLensFlare::FlareQuad expected;
    const float sunX = 0.5f + 0.15f, sunY = 0.5f;
    ASSERT_TRUE(gfxLensFlare::PlaceFlareElement(0.75f, 0.3f, gfxLensFlareTexture_Lens2, maVector4D(0.2f, 0.4f, 0.6f, 1.0f),
                                                view, sunX, sunY, &expected));
    EXPECT_NEAR(quads[1].position.x, expected.position.x, 1e-5f);
    EXPECT_NEAR(quads[1].position.z, expected.position.z, 1e-5f);
    EXPECT_FLOAT_EQ(quads[1].size, 0.3f * gfxLensFlare::kFlareDistance);
    EXPECT_EQ(quads[1].quarter.u0, 0.5f);
    EXPECT_FLOAT_EQ(quads[1].colour.z, 0.6f);

    // By id: 8 on (its time from 0), 7 off; an unknown id changes nothing.
    EXPECT_TRUE(flare.SetTimedFlareActive(8, true));
    EXPECT_TRUE(flare.SetTimedFlareActive(7, false));
    EXPECT_FALSE(flare.SetTimedFlareActive(9, true));
    ASSERT_EQ(flare.PlanFlares(sun, view, 1.0f, quads, 8), 2);
    ASSERT_TRUE(gfxLensFlare::PlaceFlareElement(0.5f, 0.3f, gfxLensFlareTexture_Lens2, maVector4D(0.2f, 0.4f, 0.6f, 1.0f),
                                                view, sunX, sunY, &expected));
    EXPECT_NEAR(quads[1].position.x, expected.position.x, 1e-5f);
    // Turning one on again restarts its time; turning it on while on keeps it.
    flare.UpdateTimedFlares(sun.LensFlareTimedList, 0.25f);
    EXPECT_TRUE(flare.SetTimedFlareActive(8, true));
    EXPECT_FLOAT_EQ(flare.GetTimedFlares()[1].time, 0.25f);
    EXPECT_TRUE(flare.SetTimedFlareActive(7, true));
    EXPECT_FLOAT_EQ(flare.GetTimedFlares()[0].time, 0.0f);

    // A timed element on the sun is skipped like a list element; the capacity still bounds.
    EXPECT_EQ(flare.PlanFlares(sun, view, 1.0f, quads, 1), 1);
    // Another length: taken again from the stage (ids as loaded, times from 0).
    LfAddTimed(sun, 9, true, -1.0f, 0.0f);
    flare.UpdateTimedFlares(sun.LensFlareTimedList, 0.0f);
    ASSERT_EQ(flare.GetTimedFlares().size(), 3u);
    EXPECT_FALSE(flare.GetTimedFlares()[1].active);
    EXPECT_FLOAT_EQ(flare.GetTimedFlares()[0].time, 0.0f);
    ASSERT_EQ(flare.PlanFlares(sun, view, 1.0f, quads, 8), 2) << "the one at -1 lies on the sun";
    // By night none is planned.
    gfxLensFlare night(false);
    night.UpdateTimedFlares(sun.LensFlareTimedList, 0.0f);
    EXPECT_EQ(night.PlanFlares(sun, view, 1.0f, quads, 8), 0);
}
