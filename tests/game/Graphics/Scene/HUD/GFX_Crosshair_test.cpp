// The "Crosshair" and "FocusCameraIcons" elements found through the HUD manager: the crosshair's
// aim ray and hit query, the icons' fades.

#include <gtest/gtest.h>

#include "Graphics/Scene/HUD/GFX_Crosshair.h"
#include "Graphics/Scene/HUD/GFX_FocusCameraIcons.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"

namespace
{
// Drives the crosshair and the focus camera icons, mostly as free-standing objects whose setters
// are called and whose getters are read back. The tests of the find functions and of the icons'
// Update go through the HUD manager singleton, which the fixture creates before each test and
// destroys after it. Elements belong to that instance, so a pointer from AddElementOf must not be
// used past DestroyInstance. The player view read by Update is shared state reached through
// gfxHUD_EditPlayerView, so a test that edits it puts it back.
class CrosshairTest : public ::testing::Test
{
protected:
    void SetUp() override { gfxHUDManager::CreateInstance(); }
    void TearDown() override { gfxHUDManager::DestroyInstance(); }
};

TEST_F(CrosshairTest, ElementsAreFoundOnlyWhenTheyAreOfTheirKind)
{
    EXPECT_EQ(gfxCrosshair_Find(), nullptr);
    EXPECT_EQ(gfxFocusCameraIcons_Find(), nullptr);
    gfxHUDManager::GetInstance()->AddElement("FocusCameraIcons");
    // A plain element of the name is not the icons.
    EXPECT_EQ(gfxFocusCameraIcons_Find(), nullptr);
    // A new manager starts without the plain element, so the name no longer leads to it.
    gfxHUDManager::DestroyInstance();
    gfxHUDManager::CreateInstance();
    gfxCrosshair* crosshair = gfxHUDManager::GetInstance()->AddElementOf<gfxCrosshair>(gfxCrosshair::ElementName);
    EXPECT_EQ(gfxCrosshair_Find(), crosshair);
    gfxHUDManager::DestroyInstance();
    // With no manager at all the find must still answer null rather than reach through a missing
    // instance.
    EXPECT_EQ(gfxCrosshair_Find(), nullptr);
    // TearDown destroys the instance, so there has to be one again when the test ends.
    gfxHUDManager::CreateInstance();
}

TEST_F(CrosshairTest, AimRayDirectionIsUnitOrZeroForAShortOrMissingRay)
{
    gfxCrosshair crosshair;
    maVector3D start, end;
    EXPECT_FALSE(crosshair.GetAimRay(&start, &end));
    EXPECT_EQ(crosshair.GetAimDirection().z, 0.0f);
    // The two ends are about 0.0001 apart, which counts as too short to give a direction, so the
    // result stays zero.
    crosshair.SetAimRay(maVector3D(1.0f, 2.0f, 3.0f), maVector3D(1.0f, 2.0f, 3.0f + 1e-4f));
    EXPECT_EQ(crosshair.GetAimDirection().z, 0.0f);
    // The ends differ by (3, 4, 0), a length of 5, so the unit direction is (0.6, 0.8, 0).
    crosshair.SetAimRay(maVector3D(1.0f, 2.0f, 3.0f), maVector3D(4.0f, 6.0f, 3.0f));
    const maVector3D direction = crosshair.GetAimDirection();
    EXPECT_NEAR(direction.x, 0.6f, 1e-6f);
    EXPECT_NEAR(direction.y, 0.8f, 1e-6f);
    EXPECT_TRUE(crosshair.GetAimRay(&start, &end));
    EXPECT_EQ(end.y, 6.0f);
}

TEST_F(CrosshairTest, HitQueryAnswersWhatWasStoredAndCountsItsQueries)
{
    gfxCrosshair crosshair;
    gfxCrosshairHit none = crosshair.QueryHit();
    EXPECT_EQ(none.location, nullptr);
    EXPECT_EQ(none.entityId, -1);
    EXPECT_EQ(none.locationId, -1);
    // The values go in as location, locationId, entityId: 3 is the location's id and 12 the
    // entity's.
    crosshair.SetHit({nullptr, 3, 12});
    const gfxCrosshairHit hit = crosshair.QueryHit();
    EXPECT_EQ(hit.locationId, 3);
    EXPECT_EQ(hit.entityId, 12);
    // The query that found nothing counts as well as the one that found the hit.
    EXPECT_EQ(crosshair.GetHitQueryCount(), 2u);
    crosshair.SetForced(true, 12);
    crosshair.SetTutorialGauge(true);
    EXPECT_TRUE(crosshair.IsForced());
    EXPECT_EQ(crosshair.GetForcedTarget(), 12);
    EXPECT_TRUE(crosshair.IsTutorialGauge());
}

TEST_F(CrosshairTest, FocusCameraIconsFadeOverTheirTimeAndResetHidesAtOnce)
{
    gfxFocusCameraIcons icons;
    icons.FadeIn(0.1f);
    EXPECT_TRUE(icons.IsActive());
    EXPECT_EQ(icons.GetFadeValue(), 0.0f);
    icons.Advance(0.05f);
    EXPECT_NEAR(icons.GetFadeValue(), 0.5f, 1e-5f);
    // Far more time than the fade has left: the value stops at 1 and does not overshoot.
    icons.Advance(0.5f);
    EXPECT_EQ(icons.GetFadeValue(), 1.0f);
    // A fade of zero length ends inside the call, with no Advance needed, and leaves the icons
    // inactive.
    icons.FadeOut(0.0f);
    EXPECT_EQ(icons.GetFadeValue(), 0.0f);
    EXPECT_FALSE(icons.IsActive());
    icons.FadeIn(0.1f);
    icons.Advance(0.1f);
    icons.Reset();
    EXPECT_EQ(icons.GetFadeValue(), 0.0f);
    EXPECT_FALSE(icons.IsActive());
    // Two fades in, one fade out: the Reset hides the icons but is counted on its own, not as a
    // fade out.
    EXPECT_EQ(icons.GetFadeIns(), 2u);
    EXPECT_EQ(icons.GetFadeOuts(), 1u);
    EXPECT_EQ(icons.GetResets(), 1u);
}
} // namespace

TEST_F(CrosshairTest, FocusCameraIconsFollowTheUpdateAndHideInTheAceKillZone)
{
    gfxFocusCameraIcons* icons = gfxHUDManager::GetInstance()->AddElementOf<gfxFocusCameraIcons>("FocusCameraIcons");
    EXPECT_STREQ(icons->GetFloatLabel(0).c_str(), "Image Offset X");
    EXPECT_STREQ(icons->GetFloatLabel(2).c_str(), "Error");
    icons->FadeIn(0.1f);
    icons->Update(0.05f);
    // Half way through the fade, 0.5 * 255 = 127.5 is cut to 127, not rounded up.
    EXPECT_EQ(icons->GetAlpha(), 127u);
    icons->Update(0.05f);
    EXPECT_EQ(icons->GetAlpha(), 255u);
    // The ace-kill zone hides it at once.
    gfxHUD_EditPlayerView().aceKillState = 2;
    icons->Update(0.01f);
    EXPECT_EQ(icons->GetAlpha(), 0u);
    EXPECT_FALSE(icons->IsActive());
    // Puts the default view back, so the ace-kill state set above does not last beyond this check.
    gfxHUD_EditPlayerView() = gfxHUDPlayerView();
    // Always-draw overrides the fade: alpha is full although the icons are inactive and no Update
    // has run since.
    icons->SetAlwaysDraw(true);
    EXPECT_EQ(icons->GetAlpha(), 255u);
}
