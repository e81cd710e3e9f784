// The gun sight's rules (sight distance, auto-aim cone, hit strength, lead fade and alpha, the
// ring's wipe) and the bombing and torpedo aids (fall time and impact, size by altitude, the
// envelope, the fade-in and the height rule, the dots, the level-bombing fade, the torpedo
// needles and window), with the guarded divisions that must never give NaN.

#include <gtest/gtest.h>

#include <cmath>

#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Scene/HUD/GFX_BombIndicators.h"
#include "Graphics/Scene/HUD/GFX_Crosshair.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"

namespace
{
constexpr float kDegrees = 0.017453292f;

class AimingAids : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxHUDManager::CreateInstance(1);
        gfxHUD_EditPlayerView() = gfxHUDPlayerView();
    }
    void TearDown() override
    {
        gfxHUDManager::DestroyInstance();
        gfxHUD_EditPlayerView() = gfxHUDPlayerView();
    }

    template <class Element>
    Element* Make(const char* name, std::initializer_list<float> floats)
    {
        Element* element = gfxHUDManager::GetInstance()->AddElementOf<Element>(name);
        int32_t index = 0;
        for (float value : floats)
            element->SetFloat(index++, value);
        return element;
    }
};

maVector3D At(float degrees) { return maVector3D(std::sin(degrees * kDegrees), 0.0f, std::cos(degrees * kDegrees)); }
} // namespace

// ---------------------------------------------------------------------------
// Crosshair

TEST_F(AimingAids, SightDistanceFillsTheFraction)
{
    // An object of 2 units filling a tenth of a 90-degree view.
    const float d = gfxCrosshair::SightDistance(2.0f, 90.0f * kDegrees, 0.1f);
    EXPECT_NEAR(d, 1.0f / std::tan(4.5f * kDegrees), 1e-3f);
    EXPECT_FLOAT_EQ(gfxCrosshair::SightDistance(2.0f, 0.0f, 0.1f), 0.0f);
}

TEST_F(AimingAids, AutoAimCone)
{
    const struct
    {
        float degrees;
        bool taken;
    } cases[] = {{0.0f, true}, {24.0f, true}, {26.0f, false}, {90.0f, false}, {180.0f, false}};
    for (const auto& c : cases)
    {
        float closeness = -1.0f;
        EXPECT_EQ(gfxCrosshair::AutoAim(At(0.0f), At(c.degrees), &closeness), c.taken) << c.degrees;
        if (c.taken)
        {
            EXPECT_GE(closeness, 0.0f);
            EXPECT_LT(closeness, 1.0f);
        }
    }
    float closeness = -1.0f;
    ASSERT_TRUE(gfxCrosshair::AutoAim(At(0.0f), At(0.0f), &closeness));
    EXPECT_NEAR(closeness, 0.0f, 1e-5f);
    EXPECT_FALSE(gfxCrosshair::AutoAim(At(0.0f), maVector3D(0.0f, 0.0f, 0.0f), &closeness));
}

TEST_F(AimingAids, HitsMoveTheAimOnlyBeyondFifty)
{
    EXPECT_FALSE(gfxCrosshair::HitMovesAim(49.9f));
    EXPECT_FALSE(gfxCrosshair::HitMovesAim(50.0f));
    EXPECT_TRUE(gfxCrosshair::HitMovesAim(50.1f));
}

TEST_F(AimingAids, HitStrength)
{
    // Harmonisation 300, fading to 0 at 2 x 600.
    EXPECT_FLOAT_EQ(gfxCrosshair::HitStrength(200.0f, 300.0f, 2.0f, 600.0f), 1.0f);
    EXPECT_FLOAT_EQ(gfxCrosshair::HitStrength(750.0f, 300.0f, 2.0f, 600.0f), 0.5f);
    EXPECT_FLOAT_EQ(gfxCrosshair::HitStrength(2000.0f, 300.0f, 2.0f, 600.0f), 0.0f);
    // Float 8 x range equal to the harmonisation distance: the range's end, never NaN.
    const float strength = gfxCrosshair::HitStrength(300.0f, 300.0f, 0.5f, 600.0f);
    EXPECT_FALSE(std::isnan(strength));
    EXPECT_FLOAT_EQ(strength, 0.0f);
}

TEST_F(AimingAids, LeadFadeAndAlpha)
{
    EXPECT_FLOAT_EQ(gfxCrosshair::LeadFade(500.0f, 600.0f, 200.0f), 1.0f);
    EXPECT_FLOAT_EQ(gfxCrosshair::LeadFade(700.0f, 600.0f, 200.0f), 0.5f);
    EXPECT_FLOAT_EQ(gfxCrosshair::LeadFade(900.0f, 600.0f, 200.0f), 0.0f);
    // Float 14 = 0: a cut at the range, no NaN.
    EXPECT_FLOAT_EQ(gfxCrosshair::LeadFade(599.0f, 600.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(gfxCrosshair::LeadFade(600.0f, 600.0f, 0.0f), 0.0f);

    const struct
    {
        int32_t option;
        float distance;
        float factor;
        bool modifierOff;
        uint32_t alpha;
    } cases[] = {
        {0, 10.0f, 1.0f, false, 0u},    // option 0 never draws
        {1, 0.0f, 0.5f, false, 51u},    // Float 10 = 0.2 at the near end
        {1, 20.0f, 0.5f, false, 204u},  // Float 11 = 0.8 at the far end
        {2, 20.0f, 0.5f, false, 102u},  // times the difficulty's factor
        {1, 20.0f, 1.0f, true, 0u},     // network modifier 12 off
    };
    for (const auto& c : cases)
        EXPECT_EQ(gfxCrosshair::LeadAlpha(c.option, c.distance, 0.2f, 0.8f, 5.0f, 15.0f, c.factor, 1.0f, c.modifierOff),
                  c.alpha)
            << c.option << " " << c.distance;
    // An empty screen-distance range takes its end.
    EXPECT_EQ(gfxCrosshair::LeadAlpha(1, 3.0f, 0.2f, 0.8f, 5.0f, 5.0f, 1.0f, 1.0f, false), 204u);
}

TEST_F(AimingAids, RingWipe)
{
    const struct
    {
        float meter;
        int32_t quarter;
        bool drawn;
        bool quad;
        float fill;
    } cases[] = {
        {0.0f, 0, false, false, 0.0f},  {0.0625f, 0, true, false, 0.5f}, {0.125f, 0, true, true, 0.0f},
        {0.1875f, 0, true, true, 0.5f}, {0.25f, 1, false, false, 0.0f},  {0.26f, 1, true, false, 0.08f},
        {1.0f, 3, true, true, 1.0f},    {0.5f, 3, false, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        const gfxCrosshairRingPart part = gfxCrosshair::RingQuarter(c.meter, c.quarter);
        EXPECT_EQ(part.drawn, c.drawn) << c.meter << " " << c.quarter;
        EXPECT_EQ(part.quad, c.quad) << c.meter << " " << c.quarter;
        EXPECT_NEAR(part.fill, c.fill, 1e-4f) << c.meter << " " << c.quarter;
    }
}

TEST_F(AimingAids, InterceptAndLead)
{
    // A target 1000 ahead crossing at 100 against projectiles of 1000: it meets them a little
    // later than one second.
    float t = 0.0f;
    ASSERT_TRUE(gfxCrosshair::SolveIntercept(maVector3D(0.0f, 0.0f, 1000.0f), maVector3D(100.0f, 0.0f, 0.0f), 1000.0f, &t));
    EXPECT_NEAR(t, 1000.0f / std::sqrt(1000.0f * 1000.0f - 100.0f * 100.0f), 1e-3f);
    // Running away faster than the projectiles: no solution.
    EXPECT_FALSE(gfxCrosshair::SolveIntercept(maVector3D(0.0f, 0.0f, 100.0f), maVector3D(0.0f, 0.0f, 200.0f), 100.0f, &t));

    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view.hasPlayer = true;
    view.active = true;
    view.hasPrimary = true;
    view.aimPoint = maVector3D(0.0f, 0.0f, 500.0f);
    view.cameraFieldOfView = 60.0f * kDegrees;
    view.projectileSpeedPrimary = 1000.0f;
    view.damageRange = 800.0f;
    view.targetId = 3;
    view.targetType = 0;
    view.targetPosition = maVector3D(0.0f, 0.0f, 500.0f);
    view.targetVelocity = maVector3D(50.0f, 0.0f, 0.0f);
    std::initializer_list<float> floats = {0.0f, 0.0f, 2.0f, 0.0f, 0.1f, 0.05f, 0.0f, 0.0f, 1.0f, 0.03f,
                                           0.2f, 0.8f, 2.0f, 10.0f, 100.0f};
    auto* crosshair = Make<gfxCrosshair>("Crosshair", floats);
    // Lead option 0: never a lead.
    crosshair->Update(0.03f);
    EXPECT_FALSE(crosshair->IsLeadValid());
    // The view point lies on the ray to the aim point at the sight distance.
    const float distance = gfxCrosshair::SightDistance(2.0f, 60.0f * kDegrees, 0.1f);
    EXPECT_NEAR(crosshair->GetViewPoint().z, distance, 1e-3f);
    EXPECT_NEAR(crosshair->GetViewPoint().x, 0.0f, 1e-5f);
    view.leadOption = 1;
    crosshair->Update(0.03f);
    ASSERT_TRUE(crosshair->IsLeadValid());
    EXPECT_GT(crosshair->GetLeadPoint().x, 20.0f);
    EXPECT_FLOAT_EQ(crosshair->GetLeadFadeValue(), 1.0f);
    EXPECT_FLOAT_EQ(crosshair->GetSmoothedTargetSpeed(), 50.0f);
    // Smoothing: 80 % of the way to a new speed.
    view.targetVelocity = maVector3D(100.0f, 0.0f, 0.0f);
    crosshair->Update(0.03f);
    EXPECT_FLOAT_EQ(crosshair->GetSmoothedTargetSpeed(), 90.0f);
    // Beyond the range and its fade distance: no lead.
    view.targetPosition = maVector3D(0.0f, 0.0f, 1500.0f);
    crosshair->Update(0.03f);
    EXPECT_FALSE(crosshair->IsLeadValid());
    // A target that is no aircraft: no lead.
    view.targetPosition = maVector3D(0.0f, 0.0f, 500.0f);
    view.targetType = 5;
    crosshair->Update(0.03f);
    EXPECT_FALSE(crosshair->IsLeadValid());
}

// ---------------------------------------------------------------------------
// Bombing

TEST_F(AimingAids, FallTimeAndImpact)
{
    // From 45 m with no vertical speed under 10: 3 s.
    EXPECT_NEAR(gfxBombHUD_FallTime(0.0f, 10.0f, 45.0f), 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(gfxBombHUD_FallTime(0.0f, 0.0f, 45.0f), 0.0f);
    EXPECT_FLOAT_EQ(gfxBombHUD_FallTime(0.0f, 10.0f, -100.0f), 0.0f);
    // Level flight at 100 along z: lands 300 ahead, 45 below.
    const maVector3D forward(0.0f, 0.0f, 1.0f);
    const maVector3D up(0.0f, 1.0f, 0.0f);
    const maVector3D impact = gfxBombHUD_PredictOffset(forward, up, 100.0f, 0.0f, 10.0f, 45.0f, false);
    EXPECT_NEAR(impact.z, 300.0f, 1e-2f);
    EXPECT_FLOAT_EQ(impact.y, -45.0f);
    // Kind 7: a quarter of the release velocity.
    const maVector3D quarter = gfxBombHUD_PredictOffset(forward, up, 100.0f, 0.0f, 10.0f, 45.0f, true);
    EXPECT_NEAR(quarter.z, 75.0f, 1e-2f);
}

TEST_F(AimingAids, SizeByAltitude)
{
    EXPECT_FLOAT_EQ(gfxBombHUD_SizeByAltitude(550.0f, 100.0f, 1000.0f, 1.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(gfxBombHUD_SizeByAltitude(50.0f, 100.0f, 1000.0f, 1.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(gfxBombHUD_SizeByAltitude(550.0f, 100.0f, 1000.0f, 2.0f, 2.0f), 2.0f);
    // Float 1 = Float 2: the range's end.
    EXPECT_FLOAT_EQ(gfxBombHUD_SizeByAltitude(550.0f, 100.0f, 100.0f, 1.0f, 3.0f), 3.0f);
}

TEST_F(AimingAids, EnvelopeVisibility)
{
    // Every ratio at one half: fully inside.
    EXPECT_FLOAT_EQ(gfxBombHUD_EnvelopeVisibility(45.0f, 0.0f, 90.0f, 100.0f, 50.0f, 150.0f, 200.0f, 100.0f, 300.0f,
                                                  false),
                    0.5f);
    // Climbing above the altitude range: hidden.
    EXPECT_LE(gfxBombHUD_EnvelopeVisibility(45.0f, 0.0f, 90.0f, 100.0f, 50.0f, 150.0f, 400.0f, 100.0f, 300.0f, false),
              0.0f);
    // Too fast, but flight mode 3 leaves the speed out.
    EXPECT_GT(gfxBombHUD_EnvelopeVisibility(45.0f, 0.0f, 90.0f, 500.0f, 50.0f, 150.0f, 200.0f, 100.0f, 300.0f, true),
              0.0f);
    // A zero-width range hides it and stays finite.
    const float v =
        gfxBombHUD_EnvelopeVisibility(45.0f, 0.0f, 90.0f, 100.0f, 100.0f, 100.0f, 200.0f, 100.0f, 300.0f, false);
    EXPECT_FALSE(std::isnan(v));
    EXPECT_LE(v, 0.0f);
}

TEST_F(AimingAids, BombMarkerFadesInAndHidesAtOnce)
{
    auto* marker = Make<gfxBombCrosshair>("BombCrosshair", {0.05f, 100.0f, 1000.0f, 1.0f, 3.0f, 4.0f, 0.3f, 2.0f});
    marker->StepFade(0.5f, 1.0f);
    EXPECT_TRUE(marker->IsShown());
    EXPECT_EQ(marker->GetAlpha(), 128);
    marker->StepFade(0.5f, 1.5f);
    EXPECT_EQ(marker->GetAlpha(), 255);
    marker->StepFade(-0.1f, 0.1f);
    EXPECT_FALSE(marker->IsShown());
    EXPECT_EQ(marker->GetAlpha(), 0);
    // Re-entering starts the fade again.
    marker->StepFade(0.5f, 0.5f);
    EXPECT_EQ(marker->GetAlpha(), 64);
    // A zero fade time shows at once.
    marker->SetFloat(7, 0.0f);
    marker->StepFade(-1.0f, 0.1f);
    marker->StepFade(0.5f, 0.1f);
    EXPECT_EQ(marker->GetAlpha(), 255);
}

TEST_F(AimingAids, HeightRuleAndDots)
{
    EXPECT_EQ(gfxBombHUD_HeightAlpha(255, 20.0f), 0);
    EXPECT_EQ(gfxBombHUD_HeightAlpha(200, 35.0f), 100);
    EXPECT_EQ(gfxBombHUD_HeightAlpha(200, 50.0f), 200);
    // 4 of 8: the dots fill half of the quarter arc.
    const std::vector<float> dots = gfxBombHUD_DotAngles(8, 4);
    ASSERT_EQ(dots.size(), 4u);
    const float step = 1.5707964f / 8.0f;
    EXPECT_FLOAT_EQ(dots[0], step * 0.5f);
    EXPECT_FLOAT_EQ(dots[3], step * 3.5f);
    EXPECT_LT(dots[3] + step * 0.5f, 1.5707964f * 0.5f + 1e-5f);
    EXPECT_TRUE(gfxBombHUD_DotAngles(0, 4).empty());
}

TEST_F(AimingAids, BombCrosshairFollowsTheEnvelope)
{
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view.hasPlayer = true;
    view.active = true;
    view.hasSecondary = true;
    view.secondaryKind = 4;
    view.secondaryAmmo = 6;
    view.markerCount = 8;
    view.forward = maVector3D(0.0f, -0.5f, 0.8660254f); // a 120-degree dive angle from vertical
    view.speed = 100.0f;
    view.heightAboveGround = 200.0f;
    view.bombAngleRange[0] = 90.0f;
    view.bombAngleRange[1] = 150.0f;
    view.bombSpeedRange[0] = 50.0f;
    view.bombSpeedRange[1] = 150.0f;
    view.bombHeightRange[0] = 100.0f;
    view.bombHeightRange[1] = 300.0f;
    view.gravity = 9.81f;
    auto* marker = Make<gfxBombCrosshair>("BombCrosshair", {0.05f, 100.0f, 300.0f, 1.0f, 3.0f, 4.0f, 0.3f, 1.0f});
    marker->Update(0.5f);
    EXPECT_TRUE(marker->IsShown());
    EXPECT_EQ(marker->GetAlpha(), 128);
    EXPECT_FLOAT_EQ(marker->GetFloat(0), 2.0f);
    // The physics record's hide bit.
    view.hideBombMarker = true;
    marker->Update(0.5f);
    EXPECT_EQ(marker->GetAlpha(), 0);
    // Another secondary kind: nothing changes.
    view.hideBombMarker = false;
    view.secondaryKind = 5;
    marker->Update(0.5f);
    EXPECT_EQ(marker->GetAlpha(), 0);
}

TEST_F(AimingAids, LevelBombingIndicatorFade)
{
    gfxHUDManager* hud = gfxHUDManager::GetInstance();
    auto* indicator = Make<gfxLevelBombingIndicator>("BombIndicator", {});
    indicator->SetFloat(9, 1.0f);
    EXPECT_EQ(indicator->GetRenderPassMask(), 2u);
    hud->SetGroupVisible(gfxHUDGroup_Bombing, true);
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_None);
    indicator->StartFadeIn();
    indicator->StepFade(0.5f);
    EXPECT_FLOAT_EQ(indicator->GetFadeTime(), 0.5f);
    EXPECT_EQ(gfxFullScreenEffects_GetBlurMode(), gfxBlurMode_RadialBlur);
    const gfxFullScreenEffectsState& effects = gfxFullScreenEffects_GetState();
    EXPECT_FLOAT_EQ(effects.radialBlur[0], 0.1f);
    EXPECT_FLOAT_EQ(effects.radialBlur[1], 0.3f);
    EXPECT_FLOAT_EQ(effects.radialBlur[2], 0.1f);
    EXPECT_FLOAT_EQ(effects.radialBlur[3], 0.5f);
    EXPECT_FLOAT_EQ(effects.radialBlur[4], 0.5f);
    indicator->StepFade(1.0f);
    EXPECT_FLOAT_EQ(indicator->GetFadeTime(), 1.0f);
    indicator->StartFadeOut();
    indicator->StepFade(0.5f);
    EXPECT_TRUE(indicator->IsIndicatorActive());
    EXPECT_TRUE(hud->IsGroupVisible(gfxHUDGroup_Bombing));
    indicator->StepFade(0.6f);
    EXPECT_FALSE(indicator->IsIndicatorActive());
    EXPECT_FALSE(hud->IsGroupVisible(gfxHUDGroup_Bombing));
    gfxFullScreenEffects_SetBlurMode(gfxBlurMode_None);
}

// The level-bombing sight's radius runs from its smallest at the low altitude (float 4, radius
// float 6) to its largest at the high one (float 3, radius float 5), in world units, and each
// update writes it into float 1; the pull distance (float 2) and the marker size (float 0) are
// neither of its inputs.
TEST_F(AimingAids, LevelBombingSightRadiusByAltitude)
{
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view.hasPlayer = true;
    view.active = true;
    view.hasSecondary = true;
    view.secondaryKind = 4;
    view.forward = maVector3D(0.0f, 0.0f, 1.0f);
    view.up = maVector3D(0.0f, 1.0f, 0.0f);
    view.speed = 100.0f;
    view.gravity = 9.81f;
    auto* indicator = Make<gfxLevelBombingIndicator>(
        "BombIndicator", {40.0f, 0.0f, -1.0f, 1500.0f, 100.0f, 60.0f, 8.0f, 2.0f, 10.0f, 0.0f, 0.3f});
    const struct
    {
        float altitude, radius;
    } cases[] = {{20.0f, 8.0f}, {100.0f, 8.0f}, {800.0f, 34.0f}, {1500.0f, 60.0f}, {4000.0f, 60.0f}};
    for (const auto& c : cases)
    {
        view.heightAboveGround = c.altitude;
        indicator->Update(0.1f);
        EXPECT_FLOAT_EQ(indicator->GetImpactSize(), c.radius) << c.altitude;
        EXPECT_FLOAT_EQ(indicator->GetFloat(gfxLevelBombing_ImpactSize), c.radius) << c.altitude;
    }
    EXPECT_FLOAT_EQ(indicator->GetFloat(gfxLevelBombing_MarkerSize), 40.0f);
    EXPECT_FLOAT_EQ(indicator->GetFloat(gfxLevelBombing_PullDistance), -1.0f);
    // Equal radii: that radius at every altitude.
    indicator->SetFloat(gfxLevelBombing_MaxRadius, 8.0f);
    EXPECT_FLOAT_EQ(indicator->ImpactSizeAt(1500.0f), 8.0f);
    // A dead player's indicator keeps its last size.
    view.deadOrDying = true;
    view.heightAboveGround = 1500.0f;
    indicator->Update(0.1f);
    EXPECT_FLOAT_EQ(indicator->GetImpactSize(), 60.0f);
}

// ---------------------------------------------------------------------------
// Torpedo

TEST_F(AimingAids, TorpedoNeedles)
{
    // Window 100-200 as half the gauge: the gauge spans 50-250.
    EXPECT_FLOAT_EQ(gfxTorpedoIndicator::NeedleValue(150.0f, 100.0f, 200.0f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(gfxTorpedoIndicator::NeedleValue(100.0f, 100.0f, 200.0f, 0.5f), -0.5f);
    EXPECT_FLOAT_EQ(gfxTorpedoIndicator::NeedleValue(0.0f, 100.0f, 200.0f, 0.5f), -1.0f);
    EXPECT_FLOAT_EQ(gfxTorpedoIndicator::NeedleValue(999.0f, 100.0f, 200.0f, 0.5f), 1.0f);
    // A green zone of 0 (and an empty window) stay finite.
    EXPECT_FALSE(std::isnan(gfxTorpedoIndicator::NeedleValue(150.0f, 100.0f, 200.0f, 0.0f)));
    EXPECT_FALSE(std::isnan(gfxTorpedoIndicator::NeedleValue(150.0f, 100.0f, 100.0f, 0.5f)));
}

TEST_F(AimingAids, TorpedoWindow)
{
    // Speed exactly at the minimum is inside.
    gfxTorpedoIndicator::Window w =
        gfxTorpedoIndicator::Evaluate(30.0f, 10.0f, 50.0f, 100.0f, 100.0f, 200.0f, 0.0f, 0.0f, -0.1f, 0.1f);
    EXPECT_TRUE(w.speed);
    EXPECT_TRUE(w.altitude);
    EXPECT_FALSE(w.dimmed);
    w = gfxTorpedoIndicator::Evaluate(60.0f, 10.0f, 50.0f, 99.0f, 100.0f, 200.0f, 0.0f, 0.0f, -0.1f, 0.1f);
    EXPECT_FALSE(w.speed);
    EXPECT_FALSE(w.altitude);
    // A pitch outside dims the whole gauge.
    w = gfxTorpedoIndicator::Evaluate(30.0f, 10.0f, 50.0f, 150.0f, 100.0f, 200.0f, 0.0f, -0.3f, -0.1f, 0.1f);
    EXPECT_TRUE(w.dimmed);
    EXPECT_FALSE(w.speed || w.altitude);
    EXPECT_EQ(gfxTorpedoIndicator::kDimmedAlpha, 0x40u);
}
