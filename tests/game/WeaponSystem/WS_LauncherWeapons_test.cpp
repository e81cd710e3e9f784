// Rocket and bomb launcher weapons (release velocities, dive releases, flares, torpedo marks and
// the recharge step) and the torpedo launch conditions.

#include <gtest/gtest.h>

#include <vector>

#include "AI/Combat/AI_TorpedoConditions.h"
#include "TW_TestSupport.h"
#include "WS_LauncherTestSupport.h"
#include "WeaponSystem/WS_LauncherWeapon.h"
#include "WeaponSystem/WS_ProjectileEffects.h"

namespace
{
// Drops single bombs, flares and torpedoes from weapons built on the spot, without groups or
// frames, and checks the projectile each leaves in the pool. Tests that drop register their
// records, create the weapon system, add a carrier and call Start, then set the carrier's pose and
// speed before each DropFrom. DropFrom expects an empty pool, so repeated drops need a ReleaseAll
// between them. Dive and torpedo limits come from the shared Plane() record, which the base set-up
// resets. The last test uses no fixture and steps one rocket launcher weapon through its kernel.
class LauncherWeaponTest : public wsLauncherTest
{
protected:
    void SetUp() override
    {
        wsLauncherTest::SetUp();
        // The start counts outlive a test, and the flare test expects exact values, so they begin
        // at 0 here.
        wsEffect_ResetStartCounts();
    }

    // The speed of 20 is the weapon's own share of the release velocity, which the velocity table
    // below adds to the aircraft's where the type calls for it.
    wsWeaponSpecProxy* AddDrop(const char* name, wsWeaponType type)
    {
        wsWeaponSpecProxy* drop = weapons.Add(name, type);
        drop->ProjectileSpeed = 20.0f;
        drop->ReloadTime = 1.0f;
        drop->AmmoCount = 3;
        return drop;
    }

    // Drops one weapon of the spec from the carrier; null when nothing was launched.
    wsProjectile* DropFrom(const wsWeaponSpecProxy* proxy, const wsTestCarrier& carrier)
    {
        // The weapon lives only for this call. The projectile belongs to the pool, so the returned
        // pointer stays usable until the pool releases it.
        wsBombLauncherWeapon weapon(proxy->spec, carrier.GetId(), 1);
        // No kernel steps this weapon, so its reload timer is put below zero by hand to let it
        // fire at once.
        weapon.SetReloadTimer(-1.0f);
        if (!weapon.FireWeapon())
            return nullptr;
        std::vector<wsProjectile*> active = Active();
        // Also null when an earlier projectile is still active, since the new one could not be
        // told apart.
        return active.size() == 1 ? active[0] : nullptr;
    }
};
} // namespace

TEST_F(LauncherWeaponTest, ReleaseVelocityByWeaponType)
{
    const wsWeaponSpecProxy* torpedo = AddDrop("Torpedo", wsWeaponType_Torpedo);
    const wsWeaponSpecProxy* flare = AddDrop("FlareGun", wsWeaponType_Flare);
    const wsWeaponSpecProxy* bomb = AddDrop("Bomb", wsWeaponType_Bomb);
    weapons.CreateSystem();
    wsTestCarrier* plane = AddCarrier(aiEntityType_ComplexAIAircraft);
    Start();

    struct Case
    {
        const wsWeaponSpecProxy* spec;
        float speed;
        float expectedZ; // the fire point's Z axis is the carrier's nose
    };
    const Case cases[] = {
        {torpedo, 60.0f, 60.0f},          // the aircraft's velocity, whatever its ProjectileSpeed
        {flare, 100.0f, 25.0f + 20.0f},   // a quarter of the aircraft's plus its own
        {bomb, 100.0f, 100.0f + 20.0f},   // the aircraft's plus its own
    };
    // The carrier is level and faces +Z, so its velocity is (0, 0, speed) and the whole release
    // shows in z. At speed 100 the flare leaves with 100 / 4 + 20 = 45 and the bomb with 100 + 20
    // = 120, while the torpedo at 60 stays at 60 rather than 80.
    for (const Case& c : cases)
    {
        plane->speed = c.speed;
        wsProjectile* dropped = DropFrom(c.spec, *plane);
        ASSERT_NE(dropped, nullptr) << c.spec->GetName();
        EXPECT_FLOAT_EQ(dropped->velocity.z, c.expectedZ) << c.spec->GetName();
        EXPECT_FLOAT_EQ(dropped->velocity.x, 0.0f) << c.spec->GetName();
        EXPECT_FLOAT_EQ(dropped->velocity.y, 0.0f) << c.spec->GetName();
        EXPECT_EQ(dropped->fuseDistance, -1.0f);
        // Empties the pool; with this projectile still active the next DropFrom would return null.
        Pool().ReleaseAll();
    }
}

TEST_F(LauncherWeaponTest, DiveReleaseNeedsTheTiltAndTheNoseDown)
{
    const wsWeaponSpecProxy* bomb = AddDrop("Bomb", wsWeaponType_Bomb);
    weapons.CreateSystem();
    wsTestCarrier* plane = AddCarrier(aiEntityType_ComplexAIAircraft);
    Start();
    // The least tilt from level, in degrees, that counts as a dive.
    Plane().DiveBombingAngleMin = 60.0f;

    struct Case
    {
        const char* name;
        float pitch; // degrees, nose down positive
        bool dive;
    };
    // The climb at -70 is tilted as far as the dive at 70, so it shows that the tilt alone is not
    // enough. The 50-degree case has the nose down but stays under the minimum of 60.
    const Case cases[] = {
        {"70-degree dive", 70.0f, true},
        {"level flight", 0.0f, false},
        {"steep climb", -70.0f, false},
        {"shallow dive", 50.0f, false},
    };
    for (const Case& c : cases)
    {
        plane->orient = wsTest_Pitch(c.pitch);
        wsProjectile* dropped = DropFrom(bomb, *plane);
        ASSERT_NE(dropped, nullptr) << c.name;
        EXPECT_EQ((dropped->flags & wsProjectileFlag_DiveRelease) != 0, c.dive) << c.name;
        // The bomb keeps the carrier's attitude.
        EXPECT_NEAR(maQuaternion_Dot(dropped->orientation, plane->orient), 1.0f, 1e-5f) << c.name;
        Pool().ReleaseAll();
    }
}

TEST_F(LauncherWeaponTest, FlaresLightTheirColourAndRocketsTheirTrail)
{
    const wsWeaponSpecProxy* red = AddDrop("FlareGunRed", wsWeaponType_Flare);
    const wsWeaponSpecProxy* green = AddDrop("FlareGunGreen", wsWeaponType_Flare);
    // With no spec to choose by, the effect falls back to green.
    EXPECT_STREQ(wsBombLauncher_FlareEffectName(nullptr), "green_flare");
    weapons.CreateSystem();
    // Both records were given the same type and values and differ only in name, so the name
    // decides the colour.
    EXPECT_STREQ(wsBombLauncher_FlareEffectName(red->spec), "red_flare");
    EXPECT_STREQ(wsBombLauncher_FlareEffectName(green->spec), "green_flare");
    wsTestCarrier* plane = AddCarrier(aiEntityType_ComplexAIAircraft);
    Start();
    ASSERT_NE(DropFrom(red, *plane), nullptr);
    EXPECT_EQ(wsEffect_GetStartCount("red_flare"), 1u);
    // Only the red flare was dropped, so a green start would mean that a drop lights more than its
    // own effect.
    EXPECT_EQ(wsEffect_GetStartCount("green_flare"), 0u);
}

TEST_F(LauncherWeaponTest, TorpedoOutsideItsLimitsIsMarked)
{
    const wsWeaponSpecProxy* torpedo = AddDrop("Torpedo", wsWeaponType_Torpedo);
    weapons.CreateSystem();
    wsTestCarrier* plane = AddCarrier(aiEntityType_ComplexAIAircraft);
    Start();
    Plane().TorpedoHeightMin = 10.0f;
    Plane().TorpedoHeightMax = 50.0f;
    Plane().TorpedoSpeedMin = 20.0f;
    Plane().TorpedoSpeedMax = 60.0f;
    Plane().TorpedoAngleMin = -10.0f;
    Plane().TorpedoAngleMax = 10.0f;

    // Height 30 lies within 10 to 50, speed 40 within 20 to 60, and the aircraft is level, so no
    // failure mark is expected.
    plane->pos = maVector3D(0.0f, 30.0f, 0.0f);
    plane->speed = 40.0f;
    wsProjectile* good = DropFrom(torpedo, *plane);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->flags & wsProjectileFlag_WaterSpecial, wsProjectileFlag_WaterSpecial);
    EXPECT_EQ(good->flags & (wsProjectileFlag_TorpedoFailed | wsProjectileFlag_TorpedoFail1 |
                             wsProjectileFlag_TorpedoFail4),
              0u);
    Pool().ReleaseAll();

    // Height 80 is over 50 and speed 90 is over 60, so two limits are broken in one drop.
    plane->pos = maVector3D(0.0f, 80.0f, 0.0f);
    plane->speed = 90.0f;
    wsProjectile* bad = DropFrom(torpedo, *plane);
    ASSERT_NE(bad, nullptr);
    // The mask also covers the marks for the opposite failures, so the comparison proves that
    // those stay clear.
    const uint32_t marks = wsProjectileFlag_TorpedoFailed | wsProjectileFlag_TorpedoFail1 |
                           wsProjectileFlag_TorpedoFail2 | wsProjectileFlag_TorpedoFail4 |
                           wsProjectileFlag_TorpedoFail8;
    EXPECT_EQ(bad->flags & marks,
              wsProjectileFlag_TorpedoFailed | wsProjectileFlag_TorpedoFail1 | wsProjectileFlag_TorpedoFail4);
}

TEST_F(LauncherWeaponTest, TorpedoConditionsTable)
{
    // Nothing is dropped in this test: the check reads the carrier's pose and speed and the
    // plane's limits, so no weapon system is created.
    wsTestCarrier* plane = AddCarrier(aiEntityType_ComplexAIAircraft);
    Start();
    Plane().TorpedoHeightMin = 10.0f;
    Plane().TorpedoHeightMax = 50.0f;
    Plane().TorpedoSpeedMin = 20.0f;
    Plane().TorpedoSpeedMax = 60.0f;
    Plane().TorpedoAngleMin = -10.0f;
    Plane().TorpedoAngleMax = 10.0f;

    const aiTorpedoLimits limits = aiTorpedo_GetLimits(plane->GetId());
    // Angles are set in degrees and come back in radians, 10 becoming about 0.1745; speeds pass
    // through unchanged.
    EXPECT_FLOAT_EQ(limits.angleMax, 10.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(limits.speedMax, 60.0f);

    struct Case
    {
        const char* name;
        float height;
        float speed;
        maQuaternion orientation;
        uint8_t bits;
    };
    const maQuaternion level(1.0f, 0.0f, 0.0f, 0.0f);
    // The limits themselves still pass: speed 60 and height 10 give 0, while 61 and 9 do not.
    // Failures are combined as bits, so too fast and too high give 0x1 + 0x4 = 0x5. For the angle,
    // sin 20 degrees is 0.342 and fails, while sin 5 degrees is 0.087 and passes. Bank and pitch
    // set the same bit.
    const Case cases[] = {
        {"at top speed and bottom height", 10.0f, 60.0f, level, 0},
        {"at bottom speed and top height", 50.0f, 20.0f, level, 0},
        {"too fast", 30.0f, 61.0f, level, 0x1},
        {"too slow", 30.0f, 19.0f, level, 0x2},
        {"too high", 51.0f, 40.0f, level, 0x4},
        {"too low", 9.0f, 40.0f, level, 0x8},
        {"too fast and too high", 80.0f, 90.0f, level, 0x5},
        {"too slow and too low", 1.0f, 5.0f, level, 0xA},
        // sin 20 degrees is past the 10-degree limit taken in radians (0.1745).
        {"banked past the angle", 30.0f, 40.0f, wsTest_Bank(20.0f), 0x10},
        {"banked within the angle", 30.0f, 40.0f, wsTest_Bank(5.0f), 0},
        {"nose down past the angle", 30.0f, 40.0f, wsTest_Pitch(20.0f), 0x10},
    };
    for (const Case& c : cases)
    {
        plane->pos = maVector3D(0.0f, c.height, 0.0f);
        // The carrier's velocity follows its nose at this speed, so pitching it does not change
        // the speed being checked.
        plane->speed = c.speed;
        plane->orient = c.orientation;
        EXPECT_EQ(aiTorpedoConditions_CheckSuccessfulLaunch(plane->GetId()), c.bits) << c.name;
    }

    // Captures the log from here on, so the message looked for below can only come from the two
    // calls with invalid ids.
    twLogCapture log;
    EXPECT_EQ(aiTorpedoConditions_CheckSuccessfulLaunch(-1), 0x20);
    // The mission holds a single entity, so 1000 is out of range just as -1 is. Both give 0x20
    // alone, without limit bits.
    EXPECT_EQ(aiTorpedoConditions_CheckSuccessfulLaunch(1000), 0x20);
    EXPECT_NE(log.Text().find("aiTorpedoConditions_CheckSuccessfulLaunch() called on invalid entityId??"),
              std::string::npos);
}

TEST(LauncherStep, ReloadAndOneChargePerStepWhileRechargeIsEnabled)
{
    wsWeaponSpec spec;
    // Gives every field a defined value first; the test then sets just those it relies on.
    wsWeaponSpec_Reset(&spec);
    spec.Type = wsWeaponType_Rocket;
    spec.AmmoCount = 4;
    spec.RechargeTime = 5.0f;
    spec.ReloadTime = 1.0f;
    // The kernel step needs no carrier, so the weapon is built with entity id -1 and no mission
    // exists.
    wsRocketLauncherWeapon launcher(&spec, -1, 1);
    EXPECT_EQ(launcher.GetCharges(), 4);
    EXPECT_EQ(launcher.GetCapacity(), 4);
    EXPECT_EQ(launcher.GetRechargeTime(), 5.0f);
    launcher.SetCharges(1);
    // World and player steps differ, so the results show which of the two a launcher uses: 0.5 for
    // others, 0.25 for the player's.
    const wsTestConstants constants(0.5f, 0.25f);
    const uint8_t active = 1;

    // Without RechargeEnabled only the reload timer moves.
    wsRocketLauncher_StepRun(constants.words, &active, &launcher, 1);
    EXPECT_EQ(launcher.GetCharges(), 1);
    // The timer goes on below zero, 0 - 0.5 = -0.5, instead of stopping at 0.
    EXPECT_FLOAT_EQ(launcher.GetReloadTimer(), -0.5f);

    launcher.SetFlags(wsLauncher_RechargeEnabled);
    std::vector<int32_t> charges;
    // The countdown is 0, so every step adds one charge: 1 becomes 2, 3 and 4. The last two steps
    // show that the capacity of 4 is not exceeded.
    for (int step = 0; step < 5; ++step)
    {
        wsRocketLauncher_StepRun(constants.words, &active, &launcher, 1);
        charges.push_back(launcher.GetCharges());
    }
    EXPECT_EQ(charges, (std::vector<int32_t>{2, 3, 4, 4, 4}));

    // A running countdown holds the charges back; the player's launcher steps by its own time.
    launcher.SetCharges(3);
    launcher.SetRechargeCountdown(0.5f);
    launcher.SetFlags(wsLauncher_RechargeEnabled | wsLauncher_PlayerWeapon);
    wsRocketLauncher_StepRun(constants.words, &active, &launcher, 1);
    // The player's step was used: 0.5 - 0.25 = 0.25. The world step would have ended the countdown
    // already.
    EXPECT_FLOAT_EQ(launcher.GetRechargeCountdown(), 0.25f);
    EXPECT_EQ(launcher.GetCharges(), 3);
    wsRocketLauncher_StepRun(constants.words, &active, &launcher, 1);
    // The second step brings the countdown to 0 and adds the charge within the same step.
    EXPECT_EQ(launcher.GetCharges(), 4);

    // Refill: full, countdown and reload timer back to 0.
    launcher.SetCharges(0);
    launcher.Refill();
    EXPECT_EQ(launcher.GetCharges(), 4);
    EXPECT_EQ(launcher.GetReloadTimer(), 0.0f);
    EXPECT_EQ(launcher.GetRechargeCountdown(), 0.0f);
}
