/*
 * Covers the firing decisions of simple AI aircraft: the choice by control flag and weapon type,
 * the bomb release prediction, and the timing of bursts, salvos and windowed fire. The helpers
 * build an aircraft, an aim cone and a weapon, and each decision answers with a bool, most of them
 * also by setting a bit in the controls. Timers and the recorded miss belong to the caller and
 * carry over between calls, so the order of calls within a test matters. Expected impact points
 * come from the plain fall formula.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "AI/Combat/AI_SimpleFire.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// An aircraft at the origin's height y, nose along +Z, or pitched down by the angle.
aiPhysics Aircraft(float y, float speed, float pitchDown = 0.0f)
{
    aiPhysics physics;
    std::memset(&physics, 0, sizeof(physics));
    // The burst test relies on this id: it names entity 3 as the quick-delay and the hold-fire
    // aircraft.
    physics.m_entityId = 3;
    physics.m_trajectory.m_position = maVector3D(0.0f, y, 0.0f);
    physics.m_trajectory.m_speed = speed;
    // Half-angle rotation about X with the scalar part first; an angle of 0 gives 1, 0, 0, 0,
    // which is level flight.
    physics.m_trajectory.m_orientation = maQuaternion(std::cos(0.5f * pitchDown), std::sin(0.5f * pitchDown), 0.0f, 0.0f);
    return physics;
}

aiAimCone Cone(float degrees, float range)
{
    aiAimCone cone;
    // The cone holds the cosine of its half angle, not the angle. The factor turns degrees into
    // radians, so 5 degrees become about 0.9962.
    cone.cosine = std::cos(degrees * 0.017453292f);
    cone.range = range;
    return cone;
}

wsWeaponSpecResult Weapon(int32_t type, float gravity, float tolerance)
{
    wsWeaponSpecResult weapon;
    weapon.weaponType = type;
    weapon.gravity = gravity;
    // The release test takes its tolerance from the damage radius, so the two are the same number
    // here.
    weapon.explosionDamageRadius = tolerance;
    return weapon;
}

// Where a release from level flight at this height and speed lands (ahead along +Z).
float ImpactDistance(float height, float speed, float gravity)
{
    // Fall time multiplied by speed. From 500 at speed 100 with gravity 9.8 the fall takes about
    // 10.1 s and lands about 1010 ahead.
    return speed * std::sqrt(2.0f * height / gravity);
}
} // namespace

TEST(aiSimpleFire, FireDecisionByFlagAndWeaponType)
{
    const wsWeaponSpecResult guns = Weapon(aiFireWeaponType_MachineGun, 9.8f, 10.0f);
    const wsWeaponSpecResult rockets = Weapon(aiFireWeaponType_Rocket, 9.8f, 10.0f);
    const wsWeaponSpecResult jazz = Weapon(aiFireWeaponType_Jazz, 9.8f, 10.0f);
    const wsWeaponSpecResult windowed = Weapon(5, 9.8f, 10.0f);
    // The range limit is inclusive: 250 fires, 251 does not. In the 6 degree row the target is
    // about 20.9 to the side at 200 ahead, just outside the 5 degree cone. A target at the
    // aircraft's own position gives no direction to aim along and does not fire.
    const struct
    {
        const char* name;
        int32_t flag;
        const wsWeaponSpecResult* weapon;
        maVector3D target;
        bool fires;
    } cases[] = {
        {"primary, 250 ahead", 16, nullptr, maVector3D(0.0f, 1000.0f, 250.0f), true},
        {"primary, 251 ahead", 16, nullptr, maVector3D(0.0f, 1000.0f, 251.0f), false},
        {"primary, 6 degrees off", 16, nullptr, maVector3D(200.0f * std::sin(0.1047f), 1000.0f, 200.0f), false},
        {"primary, behind", 16, nullptr, maVector3D(0.0f, 1000.0f, -100.0f), false},
        {"primary, on the target", 16, nullptr, maVector3D(0.0f, 1000.0f, 0.0f), false},
        {"secondary guns in the cone", 32, &guns, maVector3D(0.0f, 1000.0f, 100.0f), true},
        {"secondary rockets in the cone", 32, &rockets, maVector3D(0.0f, 1000.0f, 100.0f), true},
        {"secondary type 9 in the cone", 32, &jazz, maVector3D(0.0f, 1000.0f, 100.0f), true},
        {"secondary type 5 never", 32, &windowed, maVector3D(0.0f, 1000.0f, 100.0f), false},
    };
    const aiPhysics aircraft = Aircraft(1000.0f, 100.0f);
    for (const auto& c : cases)
    {
        aiAimCone cone = Cone(5.0f, 250.0f);
        cone.weaponState = c.weapon;
        // Bit 0x1 is set beforehand to show that firing only adds its own flag: a primary shot
        // gives 0x11, and a refusal leaves 0x1.
        aiControls controls = {0x1, 0};
        EXPECT_EQ(aiSimple_FireWeapon(aircraft, c.flag, c.target, cone, controls), c.fires) << c.name;
        EXPECT_EQ(controls.controlFlags, c.fires ? 0x1u | uint32_t(c.flag) : 0x1u) << c.name;
    }
}

TEST(aiSimpleFire, InvalidFlagIsLoggedAndFiresNothing)
{
    // Has to exist before the call, or the logged message would not be captured.
    twLogCapture log;
    aiControls controls = {0, 0};
    // The target is inside both cone and range, so the flag is the only reason not to fire.
    EXPECT_FALSE(aiSimple_FireWeapon(Aircraft(1000.0f, 100.0f), 8, maVector3D(0.0f, 1000.0f, 50.0f),
                                     Cone(5.0f, 250.0f), controls));
    EXPECT_EQ(controls.controlFlags, 0u);
    EXPECT_NE(log.Text().find("Invalid aiEffectControlFlag 8 passed to aiSimple_FireWeapon()"), std::string::npos);
}

TEST(aiSimpleFire, BombReleaseOverTheTarget)
{
    const float height = 500.0f;
    const float speed = 100.0f;
    const float impact = ImpactDistance(height, speed, 9.8f);
    const wsWeaponSpecResult bomb = Weapon(aiFireWeaponType_Bomb, 9.8f, 10.0f);
    // With a tolerance of 10 the limit is a miss of 20, hence the rows at 19 and 21. At or below
    // the target's height nothing can fall onto it, so there is no release even at the right
    // distance.
    const struct
    {
        const char* name;
        float targetZ;
        float targetY;
        uint8_t alwaysPass;
        bool released;
    } cases[] = {
        {"on the impact point", impact, 0.0f, 0, true},
        {"within twice the tolerance", impact + 19.0f, 0.0f, 0, true},
        {"beyond twice the tolerance", impact + 21.0f, 0.0f, 0, false},
        // 2 m above a target 5 m behind: the miss is in tolerance, but the aircraft has passed.
        {"overflown", -5.0f, height - 2.0f, 0, false},
        {"overflown, always pass", -5.0f, height - 2.0f, 1, true},
        {"level at the target's height", impact, height, 0, false},
        {"below the target", impact, height + 10.0f, 0, false},
    };
    for (const auto& c : cases)
    {
        aiAimCone cone = Cone(5.0f, 250.0f);
        cone.weaponState = &bomb;
        cone.alwaysPass = c.alwaysPass;
        aiControls controls = {0, 0};
        // The overflown rows need a slow aircraft. A fall of 2 takes about 0.64 s, which at speed
        // 10 carries the bomb 6.4 ahead and 11.4 from the target, within 20. At speed 100 the miss
        // would be about 69 and would hide the test for having passed.
        const float slow = c.targetZ < 0.0f ? 10.0f : speed;
        EXPECT_EQ(aiSimple_FireWeapon(Aircraft(height, slow), 32, maVector3D(0.0f, c.targetY, c.targetZ), cone,
                                      controls),
                  c.released)
            << c.name;
    }
}

TEST(aiSimpleFire, BombReleaseKeepsTheBestMiss)
{
    const wsWeaponSpecResult bomb = Weapon(aiFireWeaponType_Bomb, 9.8f, 10.0f);
    const float impact = ImpactDistance(500.0f, 100.0f, 9.8f);
    aiAimCone cone = Cone(5.0f, 250.0f);
    cone.weaponState = &bomb;
    float miss = 0.0f;
    cone.missRecord = &miss;
    // Far short: no release, the miss is kept.
    EXPECT_FALSE(aiFire_BombRelease(Aircraft(500.0f, 100.0f), maVector3D(0.0f, 0.0f, impact + 100.0f), cone));
    // The record holds the squared miss: 100 off is stored as 10000.
    EXPECT_NEAR(miss, 100.0f * 100.0f, 1.0f);
    // Inside the tolerance but worse than the recorded miss: held.
    miss = 1.0f;
    EXPECT_FALSE(aiFire_BombRelease(Aircraft(500.0f, 100.0f), maVector3D(0.0f, 0.0f, impact + 5.0f), cone));
    // The record is overwritten even though 25 is worse than the 1 it held. It is the latest miss
    // that the next call has to beat.
    EXPECT_NEAR(miss, 25.0f, 0.1f);
    // Better than recorded: released, the record reset.
    EXPECT_TRUE(aiFire_BombRelease(Aircraft(500.0f, 100.0f), maVector3D(0.0f, 0.0f, impact + 2.0f), cone));
    EXPECT_EQ(miss, FLT_MAX);
}

TEST(aiSimpleFire, TorpedoesPredictWithAQuarterOfTheVelocity)
{
    const float height = 50.0f;
    const float speed = 120.0f;
    const wsWeaponSpecResult torpedo = Weapon(aiFireWeaponType_Torpedo, 9.8f, 25.0f);
    const wsWeaponSpecResult bomb = Weapon(aiFireWeaponType_Bomb, 9.8f, 25.0f);
    // A fall from 50 takes about 3.2 s, so a quarter of the speed lands about 96 ahead and the
    // full speed about 383. The torpedo hits this point, while the bomb misses by some 287 against
    // a limit of 50.
    const maVector3D shortPoint(0.0f, 0.0f, ImpactDistance(height, 0.25f * speed, 9.8f));
    aiAimCone cone = Cone(5.0f, 250.0f);
    cone.weaponState = &torpedo;
    EXPECT_TRUE(aiFire_BombRelease(Aircraft(height, speed), shortPoint, cone));
    cone.weaponState = &bomb;
    EXPECT_FALSE(aiFire_BombRelease(Aircraft(height, speed), shortPoint, cone));
}

TEST(aiSimpleFire, NoGravityNoRelease)
{
    // A weapon whose projectiles do not fall has no release point (the fall time would divide
    // by zero).
    for (float gravity : {0.0f, -9.8f})
    {
        const wsWeaponSpecResult weapon = Weapon(aiFireWeaponType_Bomb, gravity, 25.0f);
        aiAimCone cone = Cone(5.0f, 250.0f);
        cone.weaponState = &weapon;
        float miss = 7.0f;
        cone.missRecord = &miss;
        // Rules out the check for having passed the target as the reason for the refusals.
        cone.alwaysPass = 1;
        for (float z : {0.0f, 100.0f, 1000.0f})
            EXPECT_FALSE(aiFire_BombRelease(Aircraft(500.0f, 100.0f), maVector3D(0.0f, 0.0f, z), cone)) << gravity;
        // The refusal comes before the miss is recorded, so the caller's value survives.
        EXPECT_EQ(miss, 7.0f);
    }
    // Without a weapon state the fall uses 9.8.
    aiAimCone cone = Cone(5.0f, 250.0f);
    // The target lies on the computed impact point, so any other gravity would shift the landing
    // point away from it.
    EXPECT_TRUE(aiFire_BombRelease(Aircraft(500.0f, 100.0f),
                                   maVector3D(0.0f, 0.0f, ImpactDistance(500.0f, 100.0f, 9.8f)), cone));
}

TEST(aiSimpleFire, BurstTiming)
{
    const aiPhysics aircraft = Aircraft(1000.0f, 100.0f);
    const maVector3D ahead(0.0f, 1000.0f, 100.0f);
    aiAimCone cone = Cone(5.0f, 250.0f);
    cone.burstLength = 0.5f;
    cone.coolDown = 1.0f;
    cone.burstDelay = 0.5f;
    const aiFireConstants none;
    // Both timers are kept by the caller and changed by each call. The burst timer counts up while
    // firing and is negative while cooling.
    float burst = 0.0f;
    float delay = 0.0f;
    aiControls controls = {0, 0};

    // On target, holding until the delay has run: bit 0x40, no fire.
    EXPECT_FALSE(aiFire_Burst(aircraft, ahead, cone, controls, burst, delay, 0.25f, none));
    EXPECT_EQ(controls.controlFlags, aiControlFlag_OnTargetHolding);
    // The step is added first and the delay must then be exceeded: this call reaches exactly 0.5
    // and still holds, so the next one is the first to fire.
    EXPECT_FALSE(aiFire_Burst(aircraft, ahead, cone, controls, burst, delay, 0.25f, none));
    // Then it fires while the burst lasts.
    int shots = 0;
    // Drops the holding bit, so the flags checked after the loop come from the firing calls.
    controls.controlFlags = 0;
    while (aiFire_Burst(aircraft, ahead, cone, controls, burst, delay, 0.25f, none))
        ++shots;
    EXPECT_EQ(shots, 3); // 0, 0.25, 0.5 are not above the burst length
    EXPECT_EQ(controls.controlFlags & aiControlFlag_FirePrimary, aiControlFlag_FirePrimary);
    // The call that ends the burst sets the timer to minus the cool-down. Four steps of 0.25 bring
    // it back to 0 without firing, and the fifth fires.
    EXPECT_EQ(burst, -1.0f);
    // Cooling for a second, then firing again.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(aiFire_Burst(aircraft, ahead, cone, controls, burst, delay, 0.25f, none));
    EXPECT_TRUE(aiFire_Burst(aircraft, ahead, cone, controls, burst, delay, 0.25f, none));

    // The quick-delay entity opens fire 0.15 s sooner; the hold-fire one never fires.
    aiFireConstants quick;
    // Matches the test aircraft's id. Its delay shrinks from 0.5 to 0.35, so the second step, at
    // 0.4, already fires where the ordinary delay would still hold.
    quick.quickDelayEntity = 3;
    burst = 0.0f;
    delay = 0.0f;
    EXPECT_FALSE(aiFire_Burst(aircraft, ahead, cone, controls, burst, delay, 0.2f, quick));
    EXPECT_TRUE(aiFire_Burst(aircraft, ahead, cone, controls, burst, delay, 0.2f, quick));
    aiFireConstants hold;
    hold.holdFireEntity = 3;
    burst = 0.0f;
    // Already past the delay, so only the hold-fire entity can stop the shot. Not even the holding
    // bit is set.
    delay = 1.0f;
    controls.controlFlags = 0;
    EXPECT_FALSE(aiFire_Burst(aircraft, ahead, cone, controls, burst, delay, 0.2f, hold));
    EXPECT_EQ(controls.controlFlags, 0u);

    // The constants come from small constants 41 and 42.
    uint32_t table[64] = {};
    table[41] = 9;
    table[42] = 3;
    const aiFireConstants read = aiFireConstants_FromTable(table);
    EXPECT_EQ(read.holdFireEntity, 9);
    EXPECT_EQ(read.quickDelayEntity, 3);
    // Without a table the id falls back to -1, not to 0, which is what an empty slot would give.
    EXPECT_EQ(aiFireConstants_FromTable(nullptr).holdFireEntity, -1);
}

TEST(aiSimpleFire, SalvoAndWindow)
{
    const aiPhysics aircraft = Aircraft(100.0f, 60.0f);
    aiAimCone cone = Cone(5.0f, 250.0f);
    cone.coolDown = 2.0f;
    float timer = 0.0f;
    aiControls controls = {0, 0};
    EXPECT_TRUE(aiFire_Salvo(aircraft, maVector3D(0.0f, 100.0f, 100.0f), cone, controls, timer, 0.5f));
    EXPECT_EQ(controls.controlFlags, aiControlFlag_FireSelected);
    // Firing sets the timer to minus the cool-down and the step is added on top: -2.0 + 0.5. While
    // it is negative the next salvo waits.
    EXPECT_EQ(timer, -1.5f);
    EXPECT_FALSE(aiFire_Salvo(aircraft, maVector3D(0.0f, 100.0f, 100.0f), cone, controls, timer, 0.5f));
    EXPECT_EQ(timer, -1.0f);
    timer = 0.0f;
    EXPECT_FALSE(aiFire_Salvo(aircraft, maVector3D(0.0f, 100.0f, -100.0f), cone, controls, timer, 0.5f));
    // The timer runs on even when the target is behind and nothing is fired.
    EXPECT_EQ(timer, 0.5f);

    const aiFireWindow window = {20.0f, 150.0f, 40.0f, 80.0f, 1000.0f};
    const struct
    {
        const char* name;
        float height, speed, distance;
        bool inside;
    } cases[] = {
        {"inside", 100.0f, 60.0f, 600.0f, true},
        {"too close", 100.0f, 60.0f, 300.0f, false},
        {"too far", 100.0f, 60.0f, 900.0f, false},
        {"too low", 10.0f, 60.0f, 600.0f, false},
        {"too fast", 100.0f, 90.0f, 600.0f, false},
    };
    for (const auto& c : cases)
    {
        const aiPhysics attacker = Aircraft(c.height, c.speed);
        // The row's distance is the straight line from the aircraft to a target on the ground, so
        // the height is taken out: 600 at a height of 100 means about 592 along the ground.
        const float along = std::sqrt(c.distance * c.distance - c.height * c.height);
        aiControls flags = {0, 0};
        EXPECT_EQ(aiFire_Window(attacker, maVector3D(0.0f, 0.0f, along), window, flags), c.inside) << c.name;
        // A refusal must leave the flags at zero, so the call may not mark the weapon before all
        // limits have passed.
        EXPECT_EQ(flags.controlFlags, c.inside ? aiControlFlag_FireSelected : 0u) << c.name;
    }
}
