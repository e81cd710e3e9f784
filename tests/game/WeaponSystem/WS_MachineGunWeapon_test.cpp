// The machine gun: rate of fire, heat, overheating and the rate-limited follower behind it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Metagame/State/ME_GameState.h"
#include "WeaponSystem/WS_MachineGunWeapon.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// Steps machine guns directly, without a weapon system, and checks when Step reports a shot and
// how heat slows the gun. StartFiring sets the shot timer, and each Step then moves timer and heat
// on and returns whether a shot was fired. This helper sets the normal, ace kill and overheat
// rates to one value, so a test sees a change of rate only where it sets a different one. The
// first test covers the follower on its own.
wsWeaponSpec Spec(float rateOfFire)
{
    wsWeaponSpec spec;
    wsWeaponSpec_Reset(&spec);
    spec.Type = wsWeaponType_MachineGun;
    spec.RateOfFire = rateOfFire;
    spec.AceKillRateOfFire = rateOfFire;
    spec.OverheatRateOfFire = rateOfFire;
    spec.OverheatThreshold = 1.0f;
    return spec;
}

// The heat case: 20 shots a second until the heat passes 0.5, then down to 5 at full heat.
wsWeaponSpec HotSpec()
{
    wsWeaponSpec spec = Spec(20.0f);
    spec.HeatUpRate = 0.5f;
    spec.CoolDownRate = 0.5f;
    spec.OverheatThreshold = 0.5f;
    spec.OverheatRateOfFire = 5.0f;
    return spec;
}
} // namespace

TEST(RateLimitedFollower, FollowsWithinItsLimitsAndIgnoresTinySteps)
{
    utlRateLimitedFollower follower;
    follower.velocityLimit = 0.5f;
    follower.accelerationLimit = 3.0f;
    // A step this short is ignored: value and velocity both stay at 0.
    EXPECT_EQ(follower.Follow(1.0f, 0.0001f), 0.0f);
    EXPECT_EQ(follower.velocity, 0.0f);
    // Acceleration is held at 3, so the first tenth of a second reaches 0.3 / s.
    EXPECT_FLOAT_EQ(follower.Follow(1.0f, 0.1f), 0.03f);
    EXPECT_FLOAT_EQ(follower.velocity, 0.3f);
    follower.Follow(1.0f, 0.1f);
    // Acceleration alone would give 0.3 + 3 x 0.1 = 0.6, so the velocity limit of 0.5 takes over.
    EXPECT_FLOAT_EQ(follower.velocity, 0.5f);
}

TEST(MachineGun, RateOfTenWithQuarterSecondStepsFiresOncePerStep)
{
    const wsWeaponSpec spec = Spec(10.0f);
    wsMachineGunWeapon gun(&spec, 0.0f, false, 1, 0);
    gun.StartFiring(0.0f);
    EXPECT_FLOAT_EQ(gun.GetShotTimer(), 0.1f);
    EXPECT_TRUE(gun.Step(0.25f, 0));
    // A step of 0.25 s spans two and a half intervals of 0.1 s but gives one shot. The timer is
    // then 0.25, the length of the step, so the next equal step fires exactly once again.
    EXPECT_FLOAT_EQ(gun.GetShotTimer(), 0.25f);
    for (int step = 0; step < 40; ++step)
        EXPECT_TRUE(gun.Step(0.25f, 0)) << step;
    gun.StopFiring();
    EXPECT_FALSE(gun.Step(0.25f, 0));

    // A timing fraction starts a gun part-way through its interval.
    gun.StartFiring(0.5f);
    EXPECT_FLOAT_EQ(gun.GetShotTimer(), 0.05f);
    // Of the 0.05 s left, 0.04 is not enough; the next 0.02 makes 0.06 and fires.
    EXPECT_FALSE(gun.Step(0.04f, 0));
    EXPECT_TRUE(gun.Step(0.02f, 0));
}

TEST(MachineGun, PlayerHeatSlowsTwentyToFive)
{
    const wsWeaponSpec spec = HotSpec();
    wsMachineGunWeapon gun(&spec, 0.0f, true, 1, 0);
    gun.StartFiring(0.0f);
    float lastRate = 20.0f;
    int steps = 0;
    // The step limit ends the loop if the heat never reaches 1, and the assertion after it turns
    // that into a failure.
    while (gun.GetHeat() < 1.0f && steps < 1000)
    {
        gun.Step(0.05f, 0);
        const float rate = gun.GetRateOfFire();
        // Up to the threshold the rate is exactly 20. Above it the rate falls in a straight line:
        // heat 0.75 gives 20 - 15 x 0.25 / 0.5 = 12.5.
        if (gun.GetHeat() <= 0.5f)
            EXPECT_EQ(rate, 20.0f) << gun.GetHeat();
        else
            EXPECT_NEAR(rate, 20.0f - 15.0f * (std::min(gun.GetHeat(), 1.0f) - 0.5f) / 0.5f, 1e-3f);
        EXPECT_LE(rate, lastRate);
        lastRate = rate;
        ++steps;
    }
    ASSERT_LT(steps, 1000);
    EXPECT_NEAR(gun.GetRateOfFire(), 5.0f, 0.05f);
    EXPECT_GT(gun.GetOverheatFraction(), 0.99f);
    // The network modifier takes overheating away, whatever the heat.
    gun.SetSwitchFlags(true, false);
    EXPECT_EQ(gun.GetOverheatFraction(), 0.0f);
    EXPECT_EQ(gun.GetRateOfFire(), 20.0f);
    // Overheating is switched on again, so the zero fraction checked at the end comes from cooling
    // and not from the switch.
    gun.SetSwitchFlags(false, false);

    // Stopped, it cools back to 0 and is no longer hot.
    gun.StopFiring();
    // Allows 400 x 0.05 = 20 s for cooling; a gun still hot by then fails the check below.
    for (int step = 0; step < 400 && (gun.GetFlags() & wsMachineGun_Hot); ++step)
        gun.Step(0.05f, 0);
    EXPECT_EQ(gun.GetFlags() & wsMachineGun_Hot, 0u);
    EXPECT_EQ(gun.GetOverheatFraction(), 0.0f);
}

TEST(MachineGun, CheatAndComputerGunsStayCold)
{
    const wsWeaponSpec spec = HotSpec();
    // A player's gun that would heat up, but its steps pass 1 as the second argument; the
    // computer's gun passes 0 and stays cold by its owner.
    wsMachineGunWeapon cheater(&spec, 0.0f, true, 1, 0);
    wsMachineGunWeapon computer(&spec, 0.0f, false, 2, 0);
    cheater.StartFiring(0.0f);
    computer.StartFiring(0.0f);
    for (int step = 0; step < 200; ++step)
    {
        cheater.Step(0.05f, 1);
        computer.Step(0.05f, 0);
    }
    EXPECT_EQ(cheater.GetHeat(), 0.0f);
    EXPECT_EQ(computer.GetHeat(), 0.0f);
    EXPECT_EQ(computer.GetRateOfFire(), 20.0f);
}

TEST(MachineGun, ForcedAndAceKillRates)
{
    wsWeaponSpec spec = Spec(10.0f);
    spec.AceKillRateOfFire = 40.0f;
    wsMachineGunWeapon gun(&spec, 0.25f, false, 1, 2);
    EXPECT_EQ(gun.GetTimingOffset(), 0.25f);
    EXPECT_EQ(gun.GetBase().role, 2);
    EXPECT_EQ(gun.GetRateOfFire(), 10.0f);
    gun.SetSwitchFlags(false, true);
    EXPECT_EQ(gun.GetRateOfFire(), 40.0f);
    // A forced rate overrides the ace kill rate, although that switch is still on.
    gun.SetForcedRateOfFire(25.0f);
    EXPECT_EQ(gun.GetRateOfFire(), 25.0f);
    gun.SetForcedRateOfFire(0.0f);
    gun.StartFiring(0.0f);
    // A forced rate of 0 means no shots at all: even a full second, enough for 40 at the ace kill
    // rate, fires nothing.
    EXPECT_FALSE(gun.Step(1.0f, 0));
    // A negative value ends the forcing, and the ace kill rate of 40 applies again.
    gun.SetForcedRateOfFire(-1.0f);
    EXPECT_EQ(gun.GetRateOfFire(), 40.0f);
}
