// Battle cannon and flak launcher: reload countdowns of the kernels and of the main thread, and
// the shells they launch.

#include <gtest/gtest.h>

#include <vector>

#include "TW_TestSupport.h"
#include "WS_LauncherTestSupport.h"
#include "WeaponSystem/WS_BattleCannonWeapon.h"
#include "WeaponSystem/WS_FlakLauncherWeapon.h"
#include "WeaponSystem/WS_WeaponKernels.h"

namespace
{
class ShellWeaponTest : public wsLauncherTest
{
protected:
    // The tests' numbers rest on these values: a 2 second reload counted down in half second
    // steps, and a speed of 300 to which the ship's own is added. Each test calls this before
    // CreateSystem.
    wsWeaponSpecProxy* AddShell(const char* name, wsWeaponType type)
    {
        wsWeaponSpecProxy* shell = weapons.Add(name, type);
        shell->ReloadTime = 2.0f;
        shell->ProjectileSpeed = 300.0f;
        return shell;
    }
};
} // namespace

// CanFire needs a timer below 0, not at 0. From 2.0 in steps of 0.5 the cannon reaches 0.0 after
// four steps and is ready only after the fifth, at -0.5.
TEST_F(ShellWeaponTest, BattleCannonIsReadyAfterFiveJobStepsFlakAfterThreeFrames)
{
    wsWeaponSpecProxy* cannon = AddShell("Cannon", wsWeaponType_BattleCannon);
    wsWeaponSpecProxy* flak = AddShell("Flak", wsWeaponType_Flak);
    wsWeaponSystem* system = weapons.CreateSystem();
    wsTestCarrier* ship = AddCarrier(aiEntityType_Ship);
    Start();
    const int32_t cannonHandle = system->AddBattleCannonWeapon(cannon->spec, ship->GetId(), 2);
    const int32_t flakHandle = system->AddFlakWeapon(flak->spec, ship->GetId(), 2);
    system->Initialise();
    ASSERT_EQ(system->GetWeaponCount(wsWeaponKind_BattleCannon), 1);
    ASSERT_EQ(system->GetWeaponCount(wsWeaponKind_Flak), 1);
    wsBattleCannonWeapon* gun = system->GetBattleCannonWeapon(cannonHandle);
    wsFlakLauncherWeapon* launcher = system->GetFlakWeapon(flakHandle);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(launcher, nullptr);
    // Only one cannon was added, so handle 1 names none and the lookup gives null.
    EXPECT_EQ(system->GetBattleCannonWeapon(1), nullptr);
    system->SetBattleCannonWeaponActive(cannonHandle, 1);
    system->SetFlakWeaponActive(flakHandle, 1);

    // A new weapon waits for one countdown past 0 before its first shot.
    EXPECT_FALSE(gun->CanFire());
    EXPECT_FALSE(gun->FireWeapon());
    // Any value below 0 makes the weapon ready; the shot then sets the timer back to the spec's
    // ReloadTime of 2.0.
    gun->SetReloadTimer(-1.0f);
    ASSERT_TRUE(gun->FireWeapon());
    EXPECT_EQ(gun->GetReloadTimer(), 2.0f);

    const wsTestConstants constants(0.5f);
    const uint8_t active = 1;
    const uint8_t inactive = 0;
    // An inactive weapon is not counted down.
    wsBattleCannon_StepRun(constants.words, &inactive, gun, 1);
    EXPECT_EQ(gun->GetReloadTimer(), 2.0f);
    // The timer after each step. CanFire is checked before the step, so the last pass of the loop
    // also shows that 0.0 is not ready yet.
    const float expected[] = {1.5f, 1.0f, 0.5f, 0.0f, -0.5f};
    for (int step = 0; step < 5; ++step)
    {
        EXPECT_FALSE(gun->CanFire()) << "step " << step;
        wsBattleCannon_StepRun(constants.words, &active, gun, 1);
        EXPECT_FLOAT_EQ(gun->GetReloadTimer(), expected[step]) << "step " << step;
    }
    EXPECT_TRUE(gun->CanFire());
    // Below 0 the timer waits for the next shot.
    wsBattleCannon_StepRun(constants.words, &active, gun, 1);
    EXPECT_FLOAT_EQ(gun->GetReloadTimer(), -0.5f);

    // Flak: the job and the weapon system's update each take a half second off per frame.
    launcher->SetReloadTimer(-1.0f);
    ASSERT_TRUE(launcher->FireWeapon(80.0f));
    int frames = 0;
    // The limit of 10 frames turns a countdown that never ends into a failed check instead of a
    // hang.
    while (!launcher->CanFire() && frames < 10)
    {
        // Two countdowns per frame give 2.0 to 1.0, then 1.0 to 0.0. In the third frame the kernel
        // reaches -0.5 and Update leaves it there, since the timer is already below 0; hence -0.5
        // at the end and not -1.0.
        wsFlakLauncher_StepRun(constants.words, &active, launcher, 1);
        system->Update(0.5f);
        ++frames;
    }
    EXPECT_EQ(frames, 3);
    EXPECT_FLOAT_EQ(launcher->GetReloadTimer(), -0.5f);
}

// The weapons are built directly instead of through the system's handles, so each shot can be
// checked on the one shell it puts in the pool.
TEST_F(ShellWeaponTest, ShellsCarryTheirFlagsFuseAndVelocity)
{
    wsWeaponSpecProxy* cannon = AddShell("Cannon", wsWeaponType_BattleCannon);
    wsWeaponSpecProxy* flak = AddShell("Flak", wsWeaponType_Flak);
    weapons.CreateSystem();
    wsTestCarrier* ship = AddCarrier(aiEntityType_Ship);
    ship->speed = 10.0f;
    Start();
    wsBattleCannonWeapon gun(cannon->spec, ship->GetId(), 2);
    gun.SetReloadTimer(-1.0f);
    ASSERT_TRUE(gun.FireWeapon());
    std::vector<wsProjectile*> shells = Active();
    ASSERT_EQ(shells.size(), 1u);
    const uint32_t cannonFlags = wsProjectileFlag_Launched | wsProjectileFlag_TestGround |
                                 wsProjectileFlag_TestLandmarks | wsProjectileFlag_TestWater |
                                 wsProjectileFlag_WaterSpecial;
    // Masking first checks that these flags are all present and lets the shell carry others.
    EXPECT_EQ(shells[0]->flags & cannonFlags, cannonFlags);
    // The cannon shell has no fuse distance, marked by -1, where a flak shell carries the distance
    // passed to FireWeapon.
    EXPECT_EQ(shells[0]->fuseDistance, -1.0f);
    // Along the fire point's Z axis (the carrier's nose) at ProjectileSpeed plus the ship's speed.
    EXPECT_FLOAT_EQ(shells[0]->velocity.z, 310.0f);
    EXPECT_FLOAT_EQ(shells[0]->position.y, 100.0f);
    // Frees the cannon shell, so that the next Active() holds the flak shell alone.
    Pool().ReleaseAll();

    struct Case
    {
        // In the order SetOptions takes them: player aircraft, AI aircraft, team AI aircraft. An
        // option of 1 allows damage and 0 sets the matching spare flag, so {0, 1, 1} spares the
        // player only.
        uint8_t options[3];
        uint32_t spared;
    };
    const uint32_t all = wsProjectileFlag_SparePlayerAircraft | wsProjectileFlag_SpareAIAircraft |
                         wsProjectileFlag_SpareTeamAIAircraft;
    const Case cases[] = {
        {{1, 1, 1}, 0},
        {{0, 1, 1}, wsProjectileFlag_SparePlayerAircraft},
        {{1, 0, 1}, wsProjectileFlag_SpareAIAircraft},
        {{1, 1, 0}, wsProjectileFlag_SpareTeamAIAircraft},
        {{0, 0, 0}, all},
    };
    for (const Case& c : cases)
    {
        wsFlakLauncherWeapon launcher(flak->spec, ship->GetId(), 1);
        // Read before SetOptions, this checks that a new launcher damages the player by default.
        EXPECT_EQ(launcher.GetOption(wsFlakOption_DamagePlayer), 1);
        launcher.SetOptions(c.options[0], c.options[1], c.options[2]);
        launcher.SetReloadTimer(-1.0f);
        ASSERT_TRUE(launcher.FireWeapon(80.0f));
        shells = Active();
        ASSERT_EQ(shells.size(), 1u);
        // Compared for equality within the mask, so a spare flag that was not asked for fails as
        // well as a missing one.
        EXPECT_EQ(shells[0]->flags & all, c.spared);
        // Flak bursts at its fuse without any world test.
        EXPECT_EQ(shells[0]->flags & (wsProjectileFlag_Launched | wsProjectileFlag_Fused),
                  wsProjectileFlag_Launched | wsProjectileFlag_Fused);
        EXPECT_EQ(shells[0]->flags & (wsProjectileFlag_TestGround | wsProjectileFlag_TestWater |
                                      wsProjectileFlag_TestLandmarks),
                  0u);
        EXPECT_EQ(shells[0]->fuseDistance, 80.0f);
        EXPECT_EQ(launcher.GetReloadTimer(), 2.0f);
        // Without this the second case would find two shells and fail the size check.
        Pool().ReleaseAll();
    }
}

// A shot that gets no projectile must not cost a reload: the timer stays below 0, so the weapon
// can try again as soon as a slot is free.
TEST_F(ShellWeaponTest, FullPoolKeepsTheWeaponReadyAndWarns)
{
    wsWeaponSpecProxy* cannon = AddShell("Cannon", wsWeaponType_BattleCannon);
    weapons.CreateSystem();
    wsTestCarrier* ship = AddCarrier(aiEntityType_Ship);
    Start();
    // Takes slots until Allocate returns null; the work is in the condition, so the body is empty.
    while (Pool().Allocate(ship->GetId(), wsWeaponType_BattleCannon) != nullptr)
    {
    }
    // Opened after the pool is filled, so the captured text comes from the weapon's attempt and
    // not from the loop above.
    twLogCapture log;
    wsBattleCannonWeapon gun(cannon->spec, ship->GetId(), 2);
    gun.SetReloadTimer(-1.0f);
    EXPECT_FALSE(gun.FireWeapon());
    EXPECT_TRUE(gun.CanFire());
    EXPECT_NE(log.Text().find("wsBattleCannonWeapon::FireWeapon() no more projectiles available in the projectile pool."),
              std::string::npos);
}
