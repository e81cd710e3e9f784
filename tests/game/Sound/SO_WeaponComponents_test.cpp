// The weapon sound components over the sound module on the offline output: the player's gun
// hands its shot over to the fire loop at the marker and back after release (heard in the
// rendered output), the jammed loop, other aircraft's fire loop with range, overheat and the
// mid-burst pick-up, reloads on added ammunition and turrets sharing one fire sound.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AI/Events/EV_EventTypes.h"
#include "AI/World/AI_CrewManager.h"
#include "AI/World/AI_Entity.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneCrew.h"
#include "SO_ModuleTestSupport.h"
#include "Sound/SO_SoundManager.h"
#include "Sound/SO_WeaponComponents.h"

namespace
{
constexpr double k_wcShotHz = 440.0;
constexpr double k_wcFireHz = 1320.0;
constexpr uint32_t k_wcMarkerMs = 150;

class WeaponSoundTest : public soModuleTest
{
protected:
    void SetUp() override
    {
        StartModule({{"sounds/shot.fsb.w32.chunk", soModuleTest_ToneBank("shot", k_wcShotHz, 0.3, 0.5)},
                     {"sounds/fire.fsb.w32.chunk", soModuleTest_ToneBank("fire", k_wcFireHz, 0.3, 0.5)},
                     {"sounds/jam.fsb.w32.chunk", soModuleTest_ToneBank("jam", 200.0, 0.2, 0.5)}},
                    4);
        soSoundManager::GetInstance()->SetPoolLocked(soSoundPool_InGame, false);
        gun.SetName("GunBrowning");
        gun.Shot_Properties = Properties("global/sound/weapons", "shot", {"shot"});
        gun.Fire_Properties = Properties("global/sound/weapons", "fire", {"fire"}, true);
        gun.Jammed_Properites = Properties("global/sound/weapons", "jam", {"jam"}, true);
        gun.Markers.push_back(k_wcMarkerMs);
        info.active = true;
        info.volume = 1.0f;
        info.frequency = 1.0f;
        info.timeStep = FrameTime;
    }

    void TearDown() override
    {
        StopModule([this] { components.clear(); });
    }

    template <class T, class... A>
    T* Make(A&&... args)
    {
        auto component = std::make_unique<T>(soComponentSetup(), std::forward<A>(args)...);
        T* made = component.get();
        components.push_back(std::move(component));
        EXPECT_TRUE(ModuleUntil([] { return !soSoundManager::IsLoadingSounds(); }));
        return made;
    }

    // The left channel's loudness and pitch of one rendered frame.
    struct Heard
    {
        double rms = 0.0;
        double hz = 0.0;
    };
    Heard Render()
    {
        const std::vector<float> left = snvTest::ChannelOf(RenderFrame(), 0);
        return {snvTest::Rms(left), snvTest::Frequency(left)};
    }
    // One mix block (1024 frames) of output, then the module's update (its callbacks).
    static constexpr uint32_t kBlock = 1024;
    Heard RenderBlock()
    {
        std::vector<float> out(size_t(kBlock) * 2);
        EXPECT_EQ(SNV::System::GetSystem()->renderOffline(out.data(), kBlock), SNV::Mixer::Result::Ok);
        Frame();
        m_recording.insert(m_recording.end(), out.begin(), out.end());
        const std::vector<float> left = snvTest::ChannelOf(out, 0);
        return {snvTest::Rms(left), snvTest::Frequency(left)};
    }
    static bool Near(double hz, double target) { return std::fabs(hz - target) < 0.05 * target; }

    std::vector<float> m_recording;

    soGunWeaponType gun;
    soComponentUpdateInfo info;
    std::vector<std::unique_ptr<soEntityEffectsComponent>> components;
};

evEvent_FiringStarted Started(uint8_t flags = 1, int32_t index = -1)
{
    evEvent_FiringStarted event;
    event.entityId = 1;
    event.weaponKind = 1;
    event.flags = flags;
    event.weaponIndex = index;
    return event;
}

evEvent_FiringStopped Stopped(uint8_t flags = 1, int32_t index = -1)
{
    evEvent_FiringStopped event;
    event.entityId = 1;
    event.weaponKind = 1;
    event.flags = flags;
    event.weaponIndex = index;
    return event;
}
} // namespace

TEST(soPlayerPrimaryWeapon, SyncPointsAreTheMarkersOrTheSoundsLengthAndHalf)
{
    soGunWeaponType gun;
    soPlayerPrimaryWeapon bare(soComponentSetup(), &gun);
    using S = soGunWeaponType;
    EXPECT_EQ(bare.SyncPointsOf(S::Sound_Fire, 700), std::vector<uint32_t>({700}));
    EXPECT_EQ(bare.SyncPointsOf(S::Sound_Shot, 701), std::vector<uint32_t>({350}));
    gun.Markers.push_back(120);
    gun.Markers.push_back(240);
    EXPECT_EQ(bare.SyncPointsOf(S::Sound_Fire, 700), std::vector<uint32_t>({120, 240}));
    EXPECT_EQ(bare.SyncPointsOf(S::Sound_Shot, 700), std::vector<uint32_t>({120}));
    EXPECT_TRUE(bare.SyncPointsOf(S::Sound_Jammed, 700).empty());
}

TEST(soPlayerPrimaryWeapon, AGunTypeWithoutShotOrFireWarnsOnceEach)
{
    twLogCapture log;
    soGunWeaponType gun;
    gun.SetName("Empty");
    soPlayerPrimaryWeapon player(soComponentSetup(), &gun);
    soPrimaryWeapon other(soComponentSetup(), &gun);
    EXPECT_EQ(twCountOf(log.Text(), "Player weapon cannot function without Shot_Properties specified in weapon type <Empty>."), 1);
    EXPECT_EQ(twCountOf(log.Text(), "Player weapon cannot function without Fire_Properties specified in weapon type <Empty>."), 1);
    // A gun without a sound type never plays and stays silent about it.
    soPlayerPrimaryWeapon none(soComponentSetup(), nullptr);
    soComponentUpdateInfo info;
    info.active = true;
    none.UpdateWith(info, soGunState());
    none.OnFiringStarted(evEvent_FiringStarted());
    EXPECT_FALSE(none.m_firing);
}

TEST_F(WeaponSoundTest, AShortBurstEndsOnTheShotAlone)
{
    auto* player = Make<soPlayerPrimaryWeapon>(&gun);
    soGunState firing;
    firing.groupFiring = true;
    player->UpdateWith(info, firing);
    player->OnFiringStarted(Started());
    ASSERT_NE(player->GetSample(soGunWeaponType::Sound_Fire), nullptr);
    ASSERT_NE(player->GetSample(soGunWeaponType::Sound_Shot), nullptr);
    EXPECT_TRUE(player->m_held[soGunWeaponType::Sound_Fire]);
    // Released after one frame, well before the marker.
    player->UpdateWith(info, firing);
    Frame();
    player->OnFiringStopped(Stopped());
    int32_t shotFrames = 0;
    for (int32_t i = 0; i < 20; ++i)
    {
        player->UpdateWith(info, soGunState());
        const Heard heard = Render();
        EXPECT_FALSE(heard.rms > 0.01 && Near(heard.hz, k_wcFireHz)) << "frame " << i;
        shotFrames += heard.rms > 0.01 && Near(heard.hz, k_wcShotHz) ? 1 : 0;
    }
    // The whole 0.3 s shot, nothing after it; the loop is gone.
    EXPECT_GE(shotFrames, 8);
    EXPECT_EQ(player->GetSample(soGunWeaponType::Sound_Fire), nullptr);
}

TEST_F(WeaponSoundTest, ALongBurstHandsOverAtTheMarkerAndBackToTheShotAfterRelease)
{
    auto* player = Make<soPlayerPrimaryWeapon>(&gun);
    soGunState firing;
    firing.groupFiring = true;
    player->UpdateWith(info, firing);
    player->OnFiringStarted(Started());
    Frame();
    // Mix blocks: the shot opens, the loop follows within one block of the shot's marker.
    const double blockMs = 1000.0 * kBlock / snvTest::k_rate;
    int32_t firstShot = -1;
    int32_t firstFire = -1;
    int32_t silent = 0;
    for (int32_t i = 0; i < 45; ++i)
    {
        player->UpdateWith(info, firing);
        const Heard heard = RenderBlock();
        if (heard.rms < 0.01)
            ++silent;
        else if (firstShot < 0 && Near(heard.hz, k_wcShotHz))
            firstShot = i;
        else if (firstFire < 0 && Near(heard.hz, k_wcFireHz))
            firstFire = i;
    }
    ASSERT_EQ(firstShot, 0);
    ASSERT_GT(firstFire, firstShot);
    const double handoverMs = (firstFire - firstShot) * blockMs;
    EXPECT_GE(handoverMs, double(k_wcMarkerMs));
    EXPECT_LE(handoverMs, k_wcMarkerMs + blockMs);
    // A held trigger keeps the loop going without a gap.
    EXPECT_EQ(silent, 0);
    EXPECT_TRUE(player->m_held[soGunWeaponType::Sound_Shot]);
    EXPECT_FALSE(player->m_held[soGunWeaponType::Sound_Fire]);

    // Release: the loop's next marker hands back to the rewound shot, which plays out.
    player->OnFiringStopped(Stopped());
    int32_t shotAfter = 0;
    int32_t fireAfter = 0;
    bool ended = false;
    for (int32_t i = 0; i < 60; ++i)
    {
        player->UpdateWith(info, soGunState());
        const Heard heard = RenderBlock();
        if (heard.rms < 0.01)
        {
            ended = shotAfter > 0;
            continue;
        }
        ASSERT_FALSE(ended) << "sound after the burst ended, block " << i;
        shotAfter += Near(heard.hz, k_wcShotHz) ? 1 : 0;
        fireAfter += Near(heard.hz, k_wcFireHz) ? 1 : 0;
    }
    // The whole 0.3 s shot after at most one pass of the loop up to its marker.
    EXPECT_GE(shotAfter * blockMs, 300.0 - blockMs);
    EXPECT_LE(fireAfter * blockMs, 300.0 + blockMs);
    EXPECT_TRUE(ended);
    EXPECT_EQ(player->GetSample(soGunWeaponType::Sound_Fire), nullptr);
    // The mixed output, written headless.
    EXPECT_TRUE(snvTest::WriteWav(m_dir.Path() + "/gun_burst.wav", m_recording));
}

TEST_F(WeaponSoundTest, AJamStartsTheJammedLoopAndThePlainStopAfterItLetsItEnd)
{
    auto* player = Make<soPlayerPrimaryWeapon>(&gun);
    soGunState firing;
    firing.groupFiring = true;
    player->UpdateWith(info, firing);
    player->OnFiringStarted(Started());
    player->OnFiringStopped(Stopped(1 | 8));
    SNV::Sound* jammed = player->GetSample(soGunWeaponType::Sound_Jammed);
    ASSERT_NE(jammed, nullptr);
    EXPECT_EQ(jammed->GetLoopCount(), -1);
    EXPECT_FALSE(player->m_firing);
    // Still jammed: the same loop.
    player->OnFiringStopped(Stopped(1 | 8));
    EXPECT_EQ(player->GetSample(soGunWeaponType::Sound_Jammed), jammed);
    player->OnFiringStarted(Started());
    player->OnFiringStopped(Stopped());
    EXPECT_EQ(jammed->GetLoopCount(), 0);
    // It ends by itself and is released.
    bool gone = false;
    for (int32_t i = 0; i < 30 && !gone; ++i)
    {
        player->UpdateWith(info, soGunState());
        Render();
        gone = player->GetSample(soGunWeaponType::Sound_Jammed) == nullptr;
    }
    EXPECT_TRUE(gone);
}

TEST_F(WeaponSoundTest, AFiringGunIsPickedUpInRangeAndOverheatLowersItsPitch)
{
    twLogCapture log;
    auto* ai = Make<soPrimaryWeapon>(&gun);
    ASSERT_FLOAT_EQ(ai->m_cullDistanceSquared, 1e8f);
    soGunState firing;
    firing.groupFiring = true;
    firing.rateOfFire = 10.0f;
    soComponentUpdateInfo far = info;
    far.distanceSquared = 2e8f;
    ai->UpdateWith(far, firing);
    EXPECT_FALSE(ai->m_active);
    // Coming into range mid-burst starts the loop.
    ai->UpdateWith(info, firing);
    SNV::Sound* fire = ai->GetSample(soGunWeaponType::Sound_Fire);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->GetLoopCount(), -1);
    // Overheat: half-way lowers the pitch to half, past full stays at none.
    firing.overheat = 0.5f;
    ai->UpdateWith(info, firing);
    EXPECT_FLOAT_EQ(fire->GetFrequency(), 0.5f);
    // Featured aircraft keep their guns beyond range.
    far.featured = true;
    ai->UpdateWith(far, firing);
    EXPECT_TRUE(ai->m_active);
    EXPECT_EQ(ai->GetSample(soGunWeaponType::Sound_Fire), fire);
    // Unexpected flags warn, rate-limited; a stop stops the loop.
    ai->OnFiringStarted(Started(2));
    EXPECT_GE(twCountOf(log.Text(), "Unexpected flags set inside the evEvent_FiringStarted event!"), 1);
    ai->OnFiringStopped(Stopped());
    Frame();
    ai->UpdateWith(info, soGunState());
    EXPECT_EQ(ai->GetSample(soGunWeaponType::Sound_Fire), nullptr);
    // Out of range, inactive: nothing left.
    far.featured = false;
    ai->UpdateWith(far, firing);
    EXPECT_FALSE(ai->m_active);
}

TEST_F(WeaponSoundTest, TwoTurretsSharingAFireSoundPlayOneSample)
{
    twLogCapture log;
    SNV::SoundProperties* other = Properties("global/sound/weapons", "other", {"jam"}, true);
    auto* turrets = Make<soTurretComponent>(std::vector<SNV::SoundProperties*>{gun.Fire_Properties, gun.Fire_Properties, other});
    ASSERT_EQ(turrets->GetCount(), 3);
    for (int32_t index : {0, 1, 2})
        turrets->OnFiringStarted(Started(2, index));
    // Outside the loadout: no turret changes, a warning.
    turrets->OnFiringStarted(Started(2, 3));
    turrets->OnFiringStarted(Started(2, -1));
    EXPECT_GE(twCountOf(log.Text(), "soTurretComponent: turret index <3> is outside the loadout of <3> turrets."), 1);
    turrets->UpdateWith(info, true);
    EXPECT_EQ(turrets->m_starts, 2);
    EXPECT_NE(turrets->GetEntry(0).sample, nullptr);
    EXPECT_EQ(turrets->GetEntry(1).sample, nullptr);
    EXPECT_FALSE(turrets->GetEntry(1).playing);
    ASSERT_NE(turrets->GetEntry(2).sample, nullptr);
    EXPECT_EQ(turrets->GetEntry(2).sample->GetLoopCount(), -1);
    // The first stops: its loop ends after its pass, the second takes the sound over.
    turrets->OnFiringStopped(Stopped(2, 0));
    turrets->UpdateWith(info, true);
    EXPECT_EQ(turrets->GetEntry(0).sample->GetLoopCount(), 0);
    EXPECT_TRUE(turrets->GetEntry(1).playing);
    EXPECT_EQ(turrets->m_starts, 3);
    // Without a gunner at the guns every turret lets its sound end.
    turrets->UpdateWith(info, false);
    for (int32_t j = 0; j < 3; ++j)
        EXPECT_FALSE(turrets->GetEntry(j).playing) << j;
    // Leaving range releases everything and forgets the firing.
    soComponentUpdateInfo far = info;
    far.distanceSquared = 2e8f;
    turrets->UpdateWith(far, true);
    for (int32_t j = 0; j < 3; ++j)
    {
        EXPECT_EQ(turrets->GetEntry(j).sample, nullptr) << j;
        EXPECT_FALSE(turrets->GetEntry(j).firing) << j;
    }
}

// The gunners' at-gun flags decide for an aircraft's turrets; an entity without gunner records
// (a ship, a vehicle) fires its turrets' sounds by their firing flags alone.
TEST_F(WeaponSoundTest, AnAircraftsTurretsSoundOnlyWhileAGunnerIsAtHisGun)
{
    gfxSwarmPlaneCrew_Clear();
    gfxSwarmPlaneCrew_Set(1, {{maVector3D(0.0f, 0.0f, 1.0f)}, {maVector3D(0.0f, 1.0f, -4.0f), maVector3D(0.0f, 1.0f, -5.0f)}});
    aiEntity bomber;
    bomber.type = aiEntityType_ComplexAIAircraft;
    bomber.swarmActorID = 1;
    bomber.entityID = 0;
    aiEntity ship;
    ship.type = aiEntityType_Ship;
    ship.entityID = 1;
    aiCrewManager* crew = aiCrewManager::CreateInstance(std::vector<aiEntity*>{&bomber, &ship});
    const aiCrewmanComponentAccess gunners = aiCrewmanComponentAccess::Acquire(0);
    ASSERT_EQ(gunners.count, 2u);
    EXPECT_TRUE(gunners.AnyWithFlag(aiCrewFlag_AtGun));
    EXPECT_EQ(aiCrewmanComponentAccess::Acquire(1).count, 0u);

    struct Case
    {
        aiEntity* entity;
        int32_t hitGunners;
        int32_t starts;
    };
    for (const Case& c : {Case{&bomber, 0, 1}, Case{&bomber, 1, 1}, Case{&bomber, 2, 0}, Case{&ship, 0, 1}})
    {
        // Gunners hit at their turrets leave their guns with the next crew step.
        for (int32_t j = 0; j < 2; ++j)
        {
            aiCrewRecord* gunner = crew->GetGunner(0, j);
            gunner->requestedKind = j < c.hitGunners ? aiCrewKind_GunnerHit : aiCrewKind_Restore;
            aiCrewManager::UpdateGunner(*gunner, FrameTime);
        }
        soComponentSetup setup;
        setup.entity = c.entity;
        {
            soTurretComponent turrets(setup, std::vector<SNV::SoundProperties*>{gun.Fire_Properties});
            ASSERT_TRUE(ModuleUntil([] { return !soSoundManager::IsLoadingSounds(); }));
            turrets.OnFiringStarted(Started(2, 0));
            turrets.Update(info);
            EXPECT_EQ(turrets.m_starts, c.starts) << c.entity->entityID << " " << c.hitGunners;
            EXPECT_EQ(turrets.GetEntry(0).playing, c.starts == 1);
        }
        // The released sample leaves with the next update.
        Frame();
    }
    aiCrewManager::DestroyInstance();
    gfxSwarmPlaneCrew_Clear();
}

TEST(soReloadWeapon, PlaysWhenAGroupGainsAmmunitionAfterAKnownCount)
{
    soReloadWeapon reload{soComponentSetup()};
    EXPECT_EQ(reload.m_entries[0].weaponKind, 4);
    EXPECT_EQ(reload.m_entries[1].weaponKind, 5);
    EXPECT_EQ(reload.m_entries[2].weaponKind, 3);
    // Without records the range is 0: in range only at the listener.
    soComponentUpdateInfo info;
    info.active = true;
    struct Step
    {
        int32_t ammunition[3];
        float distanceSquared;
        int32_t starts;
    };
    const Step steps[] = {
        {{2, -1, 4}, 0.0f, 0},   // first counts are only taken
        {{1, -1, 4}, 0.0f, 0},   // dropped a bomb
        {{2, -1, 6}, 0.0f, 2},   // bombs and rockets reloaded
        {{2, -1, 6}, 1.0f, 2},   // out of range forgets the counts
        {{3, -1, 8}, 0.0f, 2},   // so the first count back is only taken
        {{4, -1, 8}, 0.0f, 3},
    };
    for (const Step& step : steps)
    {
        info.distanceSquared = step.distanceSquared;
        reload.UpdateWith(info, step.ammunition);
        EXPECT_EQ(reload.m_starts, step.starts) << step.ammunition[0] << " " << step.ammunition[2];
    }
    EXPECT_EQ(reload.m_entries[1].lastCount, -1);
}
