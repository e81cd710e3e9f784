/*
 * Runs turret groups, the flak launcher and the barrel flashes against a weapon double that
 * records its shots, and checks when and where they fire. A group is stepped with a turret record
 * and its properties. It hands the weapon a fire transform and then calls Fire, so the recorded
 * shots show timing, barrel and fuse. The fixture installs a seeded random generator for the
 * duration of a test, which makes the statistical checks repeatable. The flash tests need a live
 * effect manager with an effect system, because the flashes find it themselves instead of being
 * given one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AI/Mission/AI_EntityPlacement.h"
#include "Maths/MA_Scalar.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_EffectInstance.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_ProjectileEffects.h"
#include "WeaponSystem/WS_TurretGroups.h"
#include "WeaponSystem/WS_TurretProperties.h"

namespace
{
// A shell weapon that notes its shots; ready unless told otherwise.
class RecordingShellWeapon : public aiTurretShellWeapon
{
public:
    // Transform and point come from the last SetFireTransform before the shot, as Fire itself is
    // passed just the fuse.
    struct Shot
    {
        maMatrix4x4 transform;
        int32_t point;
        float fuse;
    };
    bool CanFire() const override { return ready; }
    void SetFireTransform(const maMatrix4x4& transform, int32_t point) override
    {
        m_transform = transform;
        m_point = point;
    }
    // Records the shot even when ready is false, so a caller that skips CanFire shows up as an
    // extra entry.
    void Fire(float fuse) override { shots.push_back({m_transform, m_point, fuse}); }
    void SetActive(bool value) override { active = value; }
    void SetOptions(const uint8_t options[3]) override { std::memcpy(this->options, options, 3); }

    bool ready = true;
    bool active = false;
    // Filled with 9 so that a 0 or 1 found later proves SetOptions was called.
    uint8_t options[3] = {9, 9, 9};
    std::vector<Shot> shots;

private:
    maMatrix4x4 m_transform = maMatrix4x4_Identity;
    // Starts at -2, which differs from the -1 the flak test expects, so a shot fired without a
    // transform is noticed.
    int32_t m_point = -2;
};

// An enabled turret that wants to fire at a living target 300 units ahead in z and 200 up. Tests
// change single fields of the returned copy.
aiTurret FiringTurret()
{
    aiTurret t;
    // Zeroes every field not set below. The still-target test relies on this for a target speed of
    // 0.
    std::memset(static_cast<void*>(&t), 0, sizeof(t));
    t.entityId = 1;
    t.flags = aiTurretFlag_Enabled | aiTurretFlag_WantsToFire;
    t.target.entityId = 4;
    t.target.orientation[0] = 1.0f;
    t.target.health = 100.0f;
    t.target.position[2] = 300.0f;
    t.target.position[1] = 200.0f;
    t.targetGroundHeight = 0.0f;
    return t;
}

class TurretGroups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Start-up fills the arc-cosine table the aim cone reads.
        maFastArcCos_Initialise();
        // A fixed seed gives the same draws on each run, so bounds such as 400 to 600 hits cannot
        // pass one time and fail the next.
        utlRandom_Seed(&m_random, 99u);
        m_previous = utlRandom_SetCurrent(&m_random);
    }
    // Puts the earlier generator back before m_random is destroyed with the fixture; otherwise the
    // current generator would point at a dead member.
    void TearDown() override { utlRandom_SetCurrent(m_previous); }
    utlRandom m_random;
    utlRandom* m_previous = nullptr;
};
} // namespace

// Accuracy acts as the chance of drawing a zero offset. A miss is a size from 1 up to but not
// including 1.5, with either sign.
TEST_F(TurretGroups, MissOffsetsFollowTheAccuracy)
{
    const struct
    {
        float accuracy;
        int32_t expectedHits; // of 1000 bursts; -1: between 400 and 600
    } cases[] = {{1.0f, 1000}, {0.0f, 0}, {0.5f, -1}};
    for (const auto& c : cases)
    {
        int32_t hits = 0;
        int32_t negative = 0;
        for (int32_t i = 0; i < 1000; ++i)
        {
            const float offset = aiTurretGroup_DrawMissOffset(c.accuracy, &m_random);
            // Exact comparison is enough: a hit is exactly 0 and a miss is at least 1 in size, so
            // no value lies near the border.
            if (offset == 0.0f)
            {
                ++hits;
                continue;
            }
            EXPECT_GE(std::fabs(offset), 1.0f);
            EXPECT_LT(std::fabs(offset), 1.5f);
            negative += offset < 0.0f ? 1 : 0;
        }
        if (c.expectedHits >= 0)
            EXPECT_EQ(hits, c.expectedHits) << c.accuracy;
        else
        {
            EXPECT_GT(hits, 400) << c.accuracy;
            EXPECT_LT(hits, 600) << c.accuracy;
        }
        // The signs are counted at accuracy 0 because all 1000 draws are misses there; at 0.5
        // about half of them would be hits without a sign.
        if (c.accuracy == 0.0f)
        {
            EXPECT_GT(negative, 400) << "both signs";
            EXPECT_LT(negative, 600);
        }
    }
    // Seeded: the same generator state gives the same offsets.
    utlRandom a, b;
    // Two generators with one seed are advanced in step, so each pair of draws compares equal
    // states.
    utlRandom_Seed(&a, 5u);
    utlRandom_Seed(&b, 5u);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(aiTurretGroup_DrawMissOffset(0.3f, &a), aiTurretGroup_DrawMissOffset(0.3f, &b));
}

TEST(TurretGroupCone, ConvergesOverTheEngagementTimer)
{
    const struct
    {
        // Engagement counts down from 5, and offAim is in degrees. With 2.5 left the cone is 5 x
        // (1 - 2.5 / 5) = 2.5, and being 3 or 4 degrees off aim takes nothing from it.
        float engagement, offAim, cone;
    } cases[] = {
        {5.0f, 0.0f, 0.0f},           // freshly engaged: straight along the barrels
        {0.0f, 3.0f, 5.0f},           // engaged: the full 5 degrees
        {2.5f, 4.0f, 2.5f},           // half way
        {0.0f, 10.0f, 2.5f},          // 10 degrees off: 5 x (1 - 5 / 10)
    };
    for (const auto& c : cases)
        EXPECT_NEAR(aiTurretGroup_ConeDegrees(c.engagement, c.offAim), c.cone, 1e-5f)
            << c.engagement << " " << c.offAim;
}

TEST_F(TurretGroups, ABattleCannonFiresEachBarrelThenPauses)
{
    aiTurretProperties p;
    p.FirePointCount = 2;
    p.BurstTime = 0.5f;
    p.DelayTime = 4.0f;
    RecordingShellWeapon weapon;
    aiTurretBattleCannonGroup group(nullptr, 1, 0);
    group.SetWeapon(&weapon);
    aiTurret turret = FiringTurret();

    // A quarter second is exact in binary, so the shot times below carry no rounding error.
    const float dt = 0.25f;
    std::vector<float> shotTimes;
    // 48 updates make 12 seconds. One cycle takes 0.75 + 4.25 = 5 seconds, which leaves room for
    // the four shots needed below.
    for (int32_t step = 1; step <= 48; ++step)
    {
        const size_t before = weapon.shots.size();
        group.Step(dt, turret, p, nullptr);
        if (weapon.shots.size() != before)
            shotTimes.push_back(float(step) * dt);
    }
    // Stops the test here if shots are lacking, since the lines below index the first four times.
    ASSERT_GE(shotTimes.size(), 4u);
    // Barrel 0, barrel 1 half a second later, then four seconds' pause, and again.
    EXPECT_FLOAT_EQ(shotTimes[1] - shotTimes[0], 0.5f + dt);
    // Gaps are one update longer than the property: a pause of 4.0 gives 4.25, and a burst time of
    // 0.5 gives 0.75.
    EXPECT_FLOAT_EQ(shotTimes[2] - shotTimes[1], 4.0f + dt);
    EXPECT_FLOAT_EQ(shotTimes[3] - shotTimes[2], 0.5f + dt);
    for (const RecordingShellWeapon::Shot& shot : weapon.shots)
        EXPECT_EQ(shot.fuse, aiTurretGroup_NoFuse);
    // With two fire points the counter wraps, so it equals the number of shots modulo 2 and names
    // the barrel that is next.
    EXPECT_EQ(group.GetShotCounter(), int32_t(weapon.shots.size() % 2));

    // Nothing while the turret does not want to fire or the weapon reloads.
    const size_t shots = weapon.shots.size();
    turret.flags &= ~aiTurretFlag_WantsToFire;
    // 40 updates are 10 seconds, well beyond the 4 second pause, so the silence cannot come from
    // the pause alone.
    for (int32_t i = 0; i < 40; ++i)
        group.Step(dt, turret, p, nullptr);
    turret.flags |= aiTurretFlag_WantsToFire;
    // The turret wants to fire again, which leaves the weapon's CanFire as the reason for holding
    // fire.
    weapon.ready = false;
    for (int32_t i = 0; i < 40; ++i)
        group.Step(dt, turret, p, nullptr);
    EXPECT_EQ(weapon.shots.size(), shots);
}

// Follows one full cycle: the first update picks a burst centre and goes to Marker, then come
// Burst and Waiting.
TEST_F(TurretGroups, AFlakTurretMarksThenFiresOneShellPerUpdateInsideTheCube)
{
    aiTurretProperties p;
    p.ArcSweepTime = 1.0f;
    p.BurstTime = 0.5f;
    p.DelayTime = 2.0f;
    p.Accuracy = 0.0f;
    RecordingShellWeapon weapon;
    aiTurretFlakGroup group(nullptr, 1, 0);
    group.SetWeapon(&weapon);
    aiTurret turret = FiringTurret();
    turret.target.speed = 50.0f; // along +z
    maMatrix4x4 world = maMatrix4x4_Identity;
    // Moves the entity off the origin, so the burst positions worked out below have to include its
    // translation.
    world.m[3][0] = 5.0f;

    const float dt = 0.125f;
    // The counts are global, so markers started by an earlier test would otherwise add to the 1
    // expected below.
    wsEffect_ResetStartCounts();
    group.Step(dt, turret, p, world, &m_random);
    ASSERT_EQ(group.GetState(), aiTurretFlakState_Marker);
    // The marker is asked for once, at the burst centre's choice.
    EXPECT_EQ(wsEffect_GetStartCount("ES_FlakMarkerBurn"), 1u);
    // The target 50 units ahead (one arc sweep time), accuracy 0: the centre is on it.
    EXPECT_NEAR(group.GetBurstCentre().z, 350.0f, 1e-3f);
    EXPECT_NEAR(group.GetBurstCentre().y, 200.0f, 1e-3f);
    // The update that chooses the centre takes nothing off the timer, which still holds the whole
    // second.
    EXPECT_NEAR(group.GetMarkerTimer(), 1.0f, 1e-5f);

    int32_t updates = 0;
    // The limit of 100 turns a state that never arrives into a failed assertion instead of an
    // endless loop.
    while (group.GetState() != aiTurretFlakState_Burst && updates < 100)
    {
        group.Step(dt, turret, p, world, &m_random);
        ++updates;
    }
    ASSERT_EQ(group.GetState(), aiTurretFlakState_Burst);
    // Also covers the update that changes the state to Burst: it fires no shell itself.
    EXPECT_TRUE(weapon.shots.empty());
    int32_t burstUpdates = 0;
    while (group.GetState() == aiTurretFlakState_Burst && burstUpdates < 100)
    {
        const size_t before = weapon.shots.size();
        group.Step(dt, turret, p, world, &m_random);
        ++burstUpdates;
        // At most one shell per update; the list never shrinks, so the unsigned difference cannot
        // wrap.
        EXPECT_LE(weapon.shots.size() - before, 1u);
    }
    EXPECT_EQ(group.GetState(), aiTurretFlakState_Waiting);
    EXPECT_EQ(weapon.shots.size(), 4u) << "0.5 s of burst at 0.125 s updates";
    EXPECT_EQ(wsEffect_GetStartCount("ES_FlakMarkerBurn"), 1u) << "one marker a cycle";
    // Read in the Waiting state, where the group still keeps the centre of the burst just fired.
    const maVector3D centre = group.GetBurstCentre();
    for (const RecordingShellWeapon::Shot& shot : weapon.shots)
    {
        EXPECT_EQ(shot.point, -1);
        // The shell bursts at its fuse along the transform's forward axis from the entity.
        const maVector3D burst(5.0f + shot.transform.m[2][0] * shot.fuse, shot.transform.m[2][1] * shot.fuse,
                               shot.transform.m[2][2] * shot.fuse);
        // The cube reaches 10 units from its centre on each axis; the small margin absorbs
        // rounding from rebuilding the point out of direction and fuse.
        EXPECT_LE(std::fabs(burst.x - centre.x), 10.0f + 1e-3f);
        EXPECT_LE(std::fabs(burst.y - centre.y), 10.0f + 1e-3f);
        EXPECT_LE(std::fabs(burst.z - centre.z), 10.0f + 1e-3f);
    }
}

TEST_F(TurretGroups, AStillTargetsMarkerBurnsForNoTime)
{
    aiTurretProperties p;
    RecordingShellWeapon weapon;
    aiTurretFlakGroup group(nullptr, 1, 0);
    group.SetWeapon(&weapon);
    const aiTurret turret = FiringTurret(); // speed 0
    group.Step(0.1f, turret, p, maMatrix4x4_Identity, &m_random);
    ASSERT_EQ(group.GetState(), aiTurretFlakState_Marker);
    // Dividing by a speed of 0 would give infinity or NaN, so both the timer and the centre are
    // checked for an ordinary value.
    EXPECT_EQ(group.GetMarkerTimer(), 0.0f);
    EXPECT_FALSE(std::isnan(group.GetBurstCentre().x));
    // With no marker time left, the very next update starts the burst.
    group.Step(0.1f, turret, p, maMatrix4x4_Identity, &m_random);
    EXPECT_EQ(group.GetState(), aiTurretFlakState_Burst);
}

TEST(FlakLauncher, HoldBlocksShotsAndOptionsGoOntoTheWeapon)
{
    RecordingShellWeapon weapon;
    aiFlakLauncher launcher(nullptr, -1, 1);
    launcher.SetWeapon(&weapon);
    launcher.SetAimPoint(maVector3D(0.0f, 30.0f, 40.0f));
    launcher.SetOption(0, false);
    launcher.SetHold(true);
    // IsFiring answers true while the hold is on, although StartFiring then produces no shot.
    EXPECT_TRUE(launcher.IsFiring());
    launcher.StartFiring();
    EXPECT_TRUE(weapon.shots.empty());
    // Stopping also lifts the hold: the next StartFiring shoots without a SetHold(false).
    launcher.StopFiring();
    EXPECT_FALSE(launcher.IsFiring());
    launcher.StartFiring();
    ASSERT_EQ(weapon.shots.size(), 1u);
    // The fuse is the distance to the aim point: the square root of 30 x 30 + 40 x 40 is 50.
    EXPECT_FLOAT_EQ(weapon.shots[0].fuse, 50.0f);
    // Option 0 was switched off above; options 1 and 2 were not touched and arrive as 1.
    EXPECT_EQ(weapon.options[0], 0);
    EXPECT_EQ(weapon.options[1], 1);
    EXPECT_EQ(weapon.options[2], 1);
    EXPECT_EQ(launcher.GetAmmunition(), 0x7fff);
    weapon.ready = false;
    launcher.StartFiring();
    EXPECT_EQ(weapon.shots.size(), 1u);
}

TEST(FlakLauncherDeathTest, UpdateIsNeverCalled)
{
    // The launcher is built inside the statement, so it exists in the child process that dies and
    // not in the test itself.
    EXPECT_DEATH(
        {
            aiFlakLauncher launcher(nullptr, -1, 1);
            launcher.Update(0.1f, 0.1f);
        },
        "This shouldn't be getting called");
}

// The barrels' muzzle flashes of a vehicle or ship turret: a start makes the barrel's flash (its
// one use held) with the looping handler at the barrel's transform, a second start restarts the
// same instance there, a stop lets its particles die out and keeps it for the next burst; the
// release gives the flashes back, and flashes of an emptied effect system are never touched.
namespace
{
// Static, so its address stays valid for all instances made from it; the tests compare the
// prototype by that address.
slEffectPrototype s_turretFlash{nullptr};

maMatrix4x4 BarrelAt(float x, float y, float z)
{
    maMatrix4x4 m;
    // The dereference copies the matrix into the return value before the local goes out of scope.
    return *maMatrix4x4_MakeTranslation(&m, maVector3D(x, y, z));
}
} // namespace

TEST(TurretBarrelFlashes, StartRestartMoveStopAndRelease)
{
    // Declared before the flashes so that it is destroyed after them.
    gfxParticleEffectManager effects(gfxParticleEffectManager::kDefaultHeapSize);
    effects.CreateEffectSystem();
    aiTurretBarrelFlashes flashes;
    // No effect, or a barrel below 0: nothing plays.
    EXPECT_FALSE(flashes.Start(0, nullptr, BarrelAt(1.0f, 2.0f, 3.0f)));
    EXPECT_FALSE(flashes.Start(-1, &s_turretFlash, BarrelAt(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(flashes.Get(0), nullptr);
    EXPECT_EQ(effects.GetEffectSystem()->GetInstanceCount(), 0u);

    ASSERT_TRUE(flashes.Start(0, &s_turretFlash, BarrelAt(1.0f, 2.0f, 3.0f)));
    // Skips barrel 1 on purpose: a barrel's index is its own, not the order in which it was
    // started.
    ASSERT_TRUE(flashes.Start(2, &s_turretFlash, BarrelAt(-4.0f, 5.0f, 6.0f)));
    slEffectInstance* first = flashes.Get(0);
    slEffectInstance* third = flashes.Get(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(flashes.Get(1), nullptr) << "barrel 1 never started";
    EXPECT_EQ(effects.GetEffectSystem()->GetInstanceCount(), 2u);
    EXPECT_EQ(first->GetPrototype(), &s_turretFlash);
    EXPECT_EQ(first->GetHandler(), aiTurretMachineGunGroup_MuzzleFlashHandler());
    EXPECT_EQ(first->useCount, 1) << "the barrel's hold only";
    EXPECT_FLOAT_EQ(third->GetPosition()[0], -4.0f);
    EXPECT_FLOAT_EQ(third->GetPosition()[1], 5.0f);
    EXPECT_FLOAT_EQ(third->GetPosition()[2], 6.0f);

    flashes.Move(0, BarrelAt(7.0f, 8.0f, 9.0f));
    EXPECT_FLOAT_EQ(first->GetPosition()[0], 7.0f);
    EXPECT_FLOAT_EQ(first->GetPosition()[2], 9.0f);

    // Stopped between bursts: the instance stays held and the next burst restarts it where the
    // barrel is now.
    flashes.StopAll();
    EXPECT_NE(first->GetFlags() & slEffectInstanceFlag_Stopping, 0u);
    EXPECT_NE(third->GetFlags() & slEffectInstanceFlag_Stopping, 0u);
    EXPECT_EQ(flashes.Get(0), first);
    ASSERT_TRUE(flashes.Start(0, &s_turretFlash, BarrelAt(0.0f, 1.0f, 0.0f)));
    EXPECT_EQ(flashes.Get(0), first);
    EXPECT_NE(first->GetFlags() & slEffectInstanceFlag_RestartRequested, 0u);
    EXPECT_FLOAT_EQ(first->GetPosition()[1], 1.0f);
    // A restart must not add a use, or one would be left over after Release.
    EXPECT_EQ(first->useCount, 1);
    EXPECT_EQ(effects.GetEffectSystem()->GetInstanceCount(), 2u) << "no second instance for a barrel";

    flashes.Release();
    EXPECT_EQ(flashes.Get(0), nullptr);
    EXPECT_EQ(flashes.Get(2), nullptr);

    // Held across an emptied system: read as none, left alone by the release.
    ASSERT_TRUE(flashes.Start(1, &s_turretFlash, BarrelAt(0.0f, 0.0f, 0.0f)));
    // Kept as a plain pointer, because Get answers null for it once the system has been emptied.
    slEffectInstance* held = flashes.Get(1);
    ASSERT_NE(held, nullptr);
    effects.DestroyAllEffects();
    EXPECT_EQ(flashes.Get(1), nullptr);
    // A made-up count: if Release still gave back the use, it would drop below 7.
    held->useCount = 7;
    flashes.Release();
    EXPECT_EQ(held->useCount, 7);
    held->useCount = 0;
}

TEST(TurretBarrelFlashes, WithoutAnEffectManagerNothingPlays)
{
    aiTurretBarrelFlashes flashes;
    EXPECT_FALSE(flashes.Start(0, &s_turretFlash, maMatrix4x4_Identity));
    EXPECT_EQ(flashes.Get(0), nullptr);
    // Stopping and releasing must also work when no flash was ever made.
    flashes.StopAll();
    flashes.Release();
}

// Both turret flash handlers loop their flash at "LoopPoint" and ignore other events of that kind.
TEST(TurretBarrelFlashes, TheHandlersRestartAtTheLoopPoint)
{
    gfxParticleEffectManager effects(gfxParticleEffectManager::kDefaultHeapSize);
    effects.CreateEffectSystem();
    for (slEffectEventHandler* handler :
         {aiTurretMachineGunGroup_MuzzleFlashHandler(), aiTurretFlakGroup_MuzzleFlashHandler()})
    {
        slEffectInstance* flash = nullptr;
        ASSERT_NE(effects.CreateEffect(&flash, &s_turretFlash, handler), nullptr);
        slEffectScheduleEvent other;
        other.eventType = 2;
        other.eventString = "SomethingElse";
        handler->OnEffectEvent(flash, &other);
        // Checked before the loop event, because a flag already set would hide a wrong reaction to
        // this one. Both events have type 2, so the string alone tells them apart.
        EXPECT_EQ(flash->GetFlags() & slEffectInstanceFlag_RestartRequested, 0u);
        slEffectScheduleEvent loop;
        loop.eventType = 2;
        loop.eventString = "LoopPoint";
        handler->OnEffectEvent(flash, &loop);
        EXPECT_NE(flash->GetFlags() & slEffectInstanceFlag_RestartRequested, 0u);
        effects.ReleaseEffect(&flash);
    }
    effects.DestroyAllEffects();
}
