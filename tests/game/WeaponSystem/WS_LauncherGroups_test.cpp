// Bomb and rocket launcher groups: sticks of bombs, the player's rocket trigger, recharges one
// after another, recharge times and running out of ammunition.

#include <gtest/gtest.h>

#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "WS_LauncherTestSupport.h"
#include "WeaponSystem/WS_LauncherWeapon.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponKernels.h"
#include "Metagame/Simulation/ME_Difficulty.h"

namespace
{
// Runs bomb and rocket launchers frame by frame and checks when each launch happens, how spent
// points come back and when the empty report is sent. A test that fires registers its weapon
// records, creates the weapon system, adds a carrier, calls Start, creates the launcher and
// initialises the system before any frame runs. Launches reach g_started through the firing event,
// and only when the events are dispatched, which Frame does last. The recharge time table needs no
// launcher and calls the time function directly.
std::vector<evEvent_FiringStarted> g_started;

// Copies the payload, so a test can still read the event after the dispatch that delivered it has
// ended.
void OnStarted(const void* payload)
{
    g_started.push_back(*static_cast<const evEvent_FiringStarted*>(payload));
}

class LauncherGroupTest : public wsLauncherTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates the event manager that the listener is
        // added to.
        wsLauncherTest::SetUp();
        evEventManager::GetInstance()->AddListener(evEventType_FiringStarted, OnStarted);
        // The list has file scope and outlives each fixture, so launches of an earlier test would
        // otherwise be counted here.
        g_started.clear();
    }

    // The rate is in launches per second: 4 means one every 0.25 s. The ammunition is per fire
    // point, so a group of two points with 2 each holds 4.
    wsWeaponSpecProxy* AddSecondary(const char* name, wsWeaponType type, uint32_t ammo, float rate, float recharge)
    {
        wsWeaponSpecProxy* proxy = weapons.Add(name, type);
        proxy->AmmoCount = ammo;
        proxy->RateOfFire = rate;
        proxy->RechargeTime = recharge;
        proxy->ProjectileSpeed = 50.0f;
        return proxy;
    }

    // One frame as the game runs it: the launcher kernels, then the weapon system's update.
    void Frame(float dt)
    {
        wsWeaponSystem* system = wsWeaponSystem::GetInstance();
        // With only one argument the player's time step equals the world's, so player and computer
        // launchers run at the same pace here.
        const wsTestConstants constants(dt);
        // Each weapon is stepped as a batch of one with its own active byte. The byte is read
        // before the update below, so a change made by that update reaches the kernels one frame
        // later.
        for (int32_t h = 0; h < system->GetWeaponCount(wsWeaponKind_Bomb); ++h)
        {
            const uint8_t active = system->IsWeaponActive(wsWeaponKind_Bomb, h);
            wsBombLauncher_StepRun(constants.words, &active, system->GetBombWeapon(h), 1);
        }
        for (int32_t h = 0; h < system->GetWeaponCount(wsWeaponKind_Rocket); ++h)
        {
            const uint8_t active = system->IsWeaponActive(wsWeaponKind_Rocket, h);
            wsRocketLauncher_StepRun(constants.words, &active, system->GetRocketWeapon(h), 1);
        }
        system->Update(dt);
        // Delivers this frame's events at once, so Launched() already includes them when Frame
        // returns.
        evEventManager::GetInstance()->DispatchEvents();
    }

    // The first frame refreshes the active bytes, the second's kernels ready the weapons.
    void Ready(float dt)
    {
        Frame(dt);
        Frame(dt);
        // Starts the count at 0 for the frames that follow.
        g_started.clear();
    }

    // Shots and drops so far (their firing events).
    size_t Launched() const { return g_started.size(); }
};
} // namespace

TEST_F(LauncherGroupTest, ComputerBomberDropsAStickUntilEmptyThenReportsOnce)
{
    const wsWeaponSpecProxy* bomb = AddSecondary("Bomb", wsWeaponType_Bomb, 2, 4.0f, 0.0f);
    wsWeaponSystem* system = weapons.CreateSystem();
    wsTestCarrier* bomber = AddCarrier(aiEntityType_ComplexAIAircraft);
    // This one field separates the stick from the single drop: carriers are fighters by default,
    // and a fighter gets one bomb per trigger.
    bomber->unit = aiUnitType_Bomber;
    bomber->speed = 50.0f;
    Start();
    wsWeaponGroupProperties group = wsTestGroup({bomb, bomb});
    const int32_t handle = system->CreateGroup(wsWeaponList_General, group, bomber->GetId(), 1);
    system->Initialise();
    wsWeaponGroup* secondary = system->Resolve(wsWeaponList_General, handle);
    ASSERT_NE(secondary, nullptr);
    aiBombLauncher* launcher = system->GetBombLauncher(0);
    ASSERT_NE(launcher, nullptr);
    ASSERT_EQ(secondary->GetGroup(), launcher);
    // Both bits are masked, so equality also proves that the player bit is clear.
    EXPECT_EQ(launcher->GetFlags() & (aiBombLauncher_Bomber | aiLauncher_PlayerCarrier), aiBombLauncher_Bomber);
    EXPECT_EQ(secondary->GetAmmunition(), 4);
    Ready(0.125f);
    ASSERT_EQ(system->IsBombLauncherActive(0), 1);

    // The trigger drops at once, then every 0.25 s at RateOfFire 4.
    secondary->StartFiring();
    ASSERT_EQ(Active().size(), 1u);
    // The bomb left a fire point of the carrier, one unit below it.
    EXPECT_FLOAT_EQ(Active()[0]->position.y, 99.0f);
    std::vector<size_t> launched;
    // The first bomb has already left; its event arrives with the first frame's dispatch. After
    // that the count rises at frames 3, 5 and 7, two frames of 0.125 s apart. The last five frames
    // keep the trigger held on an empty launcher and must add nothing.
    for (int frame = 0; frame < 12; ++frame)
    {
        Frame(0.125f);
        launched.push_back(Launched());
    }
    EXPECT_EQ(launched, (std::vector<size_t>{1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 4, 4}));
    EXPECT_EQ(secondary->GetAmmunition(), 0);
    // The whole list is compared, so a second report during the empty frames would fail the test.
    EXPECT_EQ(OutOfAmmo(), (std::vector<int32_t>{bomber->GetId()}));
    ASSERT_EQ(g_started.size(), 4u);
    EXPECT_EQ(g_started[0].flags, 4);
    EXPECT_EQ(g_started[0].weaponKind, wsWeaponType_Bomb);
    EXPECT_EQ(g_started[0].value, 0);
}

TEST_F(LauncherGroupTest, FighterDropsOneBombPerTrigger)
{
    const wsWeaponSpecProxy* bomb = AddSecondary("Bomb", wsWeaponType_Bomb, 3, 4.0f, 0.0f);
    wsWeaponSystem* system = weapons.CreateSystem();
    wsTestCarrier* fighter = AddCarrier(aiEntityType_ComplexAIAircraft);
    Start();
    wsWeaponGroupProperties group = wsTestGroup({bomb});
    // Adds the launcher directly instead of through CreateGroup, so there is no handle to resolve
    // and the trigger is worked on the launcher itself.
    system->AddBombLauncher(&group, fighter->GetId(), 1);
    system->Initialise();
    aiBombLauncher* launcher = system->GetBombLauncher(0);
    Ready(0.125f);
    launcher->StartFiring();
    // Holds the trigger for 6 x 0.125 = 0.75 s, three times the 0.25 s interval, yet only the bomb
    // of the press itself may go.
    for (int frame = 0; frame < 6; ++frame)
        Frame(0.125f);
    EXPECT_EQ(Launched(), 1u);
    // A new bomb needs a new press, so the trigger has to be let go first.
    launcher->StopFiring();
    launcher->StartFiring();
    Frame(0.125f);
    EXPECT_EQ(Launched(), 2u);
    // Two of the three bombs are gone. One is left, so nothing may be reported yet.
    EXPECT_TRUE(OutOfAmmo().empty());

    // Reload fills every point again.
    EXPECT_TRUE(launcher->Reload());
    EXPECT_EQ(launcher->GetAmmunition(), 3);
}

TEST_F(LauncherGroupTest, PlayerRocketGoesOnReleaseOrAfterTheQueueTime)
{
    const wsWeaponSpecProxy* rocket = AddSecondary("Rocket", wsWeaponType_Rocket, 1, 1.0f, 0.0f);
    wsWeaponSystem* system = weapons.CreateSystem();
    wsTestCarrier* player = AddCarrier(aiEntityType_PlayerAircraft);
    Start();
    meGameState::GetInstance()->SetPlayerEntityId(player->GetId());
    // The longest time a press can be held before the rocket goes by itself, here 1 s or four
    // frames of 0.25 s.
    Plane().RocketQueueTimeForceAll = 1.0f;
    wsWeaponGroupProperties group = wsTestGroup({rocket, rocket});
    const int32_t handle = system->CreateGroup(wsWeaponList_Launcher, group, player->GetId(), 1);
    system->Initialise();
    wsWeaponGroup* secondary = system->Resolve(wsWeaponList_Launcher, handle);
    aiRocketLauncher* launcher = system->GetRocketLauncher(0);
    ASSERT_EQ(secondary->GetGroup(), launcher);
    EXPECT_EQ(launcher->GetFlags() & (aiLauncher_PlayerCarrier | aiLauncher_ShowsWeapons),
              aiLauncher_PlayerCarrier | aiLauncher_ShowsWeapons);
    Frame(0.25f);

    // Pressing fires nothing; releasing fires one rocket (extra 0).
    secondary->StartFiring();
    Frame(0.25f);
    // The trigger has been held for 0.25 s, well short of the queue time.
    EXPECT_EQ(Launched(), 0u);
    secondary->StopFiring();
    Frame(0.25f);
    EXPECT_EQ(Launched(), 1u);
    ASSERT_EQ(g_started.size(), 1u);
    EXPECT_EQ(g_started[0].value, 0);
    EXPECT_EQ(g_started[0].weaponKind, wsWeaponType_Rocket);

    // Held: the rocket goes once the queue time is reached.
    secondary->StartFiring();
    std::vector<size_t> launched;
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame(0.25f);
        launched.push_back(Launched());
    }
    // The count starts at 1 from the released rocket. The held one goes in the fourth frame, when
    // 4 x 0.25 s reaches the 1 s queue time.
    EXPECT_EQ(launched, (std::vector<size_t>{1, 1, 1, 2, 2}));
    // StopFiring was not called for this press: the launcher ends it itself once the rocket is
    // gone.
    EXPECT_FALSE(launcher->IsFiring());
    EXPECT_EQ(OutOfAmmo(), (std::vector<int32_t>{player->GetId()}));
}

TEST_F(LauncherGroupTest, SpentRocketsComeBackOneAfterAnother)
{
    const wsWeaponSpecProxy* rocket = AddSecondary("Rocket", wsWeaponType_Rocket, 1, 1.0f, 10.0f);
    wsWeaponSystem* system = weapons.CreateSystem();
    wsTestCarrier* player = AddCarrier(aiEntityType_PlayerAircraft);
    Start();
    meGameState::GetInstance()->SetPlayerEntityId(player->GetId());
    // Far longer than the 25 s this test runs, so a rocket can go only by a release.
    Plane().RocketQueueTimeForceAll = 100.0f;
    wsWeaponGroupProperties group = wsTestGroup({rocket, rocket});
    system->AddRocketLauncher(&group, player->GetId(), 1);
    system->Initialise();
    aiRocketLauncher* launcher = system->GetRocketLauncher(0);
    Ready(0.5f);
    // No frame runs between the two shots, so the first point has no time to recharge before the
    // second fires.
    for (int shot = 0; shot < 2; ++shot)
    {
        launcher->StartFiring();
        launcher->StopFiring();
    }
    // No Frame follows the shots, so their events have to be dispatched by hand before they can be
    // counted.
    evEventManager::GetInstance()->DispatchEvents();
    ASSERT_EQ(Launched(), 2u);
    EXPECT_EQ(launcher->GetAmmunition(), 0);
    // The last point fired first and comes back first.
    EXPECT_FLOAT_EQ(launcher->GetLauncherWeapon(1)->GetRechargeCountdown(), 10.0f);
    // Recharges queue up: point 0 waits the 10 s of point 1 and then its own 10 s, 20 s in all.
    EXPECT_FLOAT_EQ(launcher->GetLauncherWeapon(0)->GetRechargeCountdown(), 20.0f);

    std::vector<float> backAt;
    // Matches the empty launcher, so the first change recorded is the first rocket coming back.
    int32_t previous = 0;
    // Counts from 1 so that frame x 0.5 is the time elapsed: frame 20 gives 10 s and frame 40
    // gives 20 s. Fifty frames run on to 25 s, where a further change would show up as an extra
    // entry.
    for (int frame = 1; frame <= 50; ++frame)
    {
        Frame(0.5f);
        if (launcher->GetAmmunition() != previous)
        {
            backAt.push_back(float(frame) * 0.5f);
            previous = launcher->GetAmmunition();
        }
    }
    EXPECT_EQ(backAt, (std::vector<float>{10.0f, 20.0f}));
}

TEST_F(LauncherGroupTest, RechargeTimeTable)
{
    const wsWeaponSpecProxy* bomb = AddSecondary("Bomb", wsWeaponType_Bomb, 1, 1.0f, 10.0f);
    const wsWeaponSpecProxy* flare = AddSecondary("Flare", wsWeaponType_Flare, 1, 1.0f, 10.0f);
    weapons.CreateSystem();
    wsTestCarrier* player = AddCarrier(aiEntityType_PlayerAircraft);
    wsTestCarrier* computer = AddCarrier(aiEntityType_ComplexAIAircraft);
    Start();
    meGameState* state = meGameState::GetInstance();
    // The game state is given this record's address, so the record is static and stays valid
    // however the test ends.
    static meDifficulty difficulty;
    // Starts from the current difficulty and changes only the respawn multiplier, which turns the
    // records' 10 s into 20 s where it applies.
    difficulty = meDifficulty_GetCurrent();
    difficulty.SecondaryWeaponRespawnMultiplier = 2.0f;
    state->SetDifficultyRecord(&difficulty);

    struct Case
    {
        const char* name;
        bool network;
        uint32_t modifiers;
        uint32_t cheats;
        const wsWeaponSpecProxy* spec;
        const aiEntity* carrier;
        float seconds;
    };
    // The cheat constant is a bit index, while SetCheats takes a mask.
    const uint32_t unlimited = 1u << meCheat_UnlimitedSecondaryAmmo;
    // A computer carrier keeps the plain 10 s despite the multiplier and the cheat. The player
    // gets 10 x 2 = 20 s, and the cheat cuts that to 0.28 s for the bomb but not for the flare. A
    // network game ignores both difficulty and cheat, but modifier bit 11 gives 0.28 s even to a
    // computer's flare.
    const Case cases[] = {
        {"computer carrier", false, 0, unlimited, bomb, computer, 10.0f},
        {"player by difficulty", false, 0, 0, bomb, player, 20.0f},
        {"player, unlimited ammunition", false, 0, unlimited, bomb, player, 0.28f},
        {"player's flare, unlimited ammunition", false, 0, unlimited, flare, player, 20.0f},
        {"network game", true, 0, unlimited, bomb, player, 10.0f},
        {"network game, quick recharge", true, 1u << 11, 0, flare, computer, 0.28f},
    };
    for (const Case& c : cases)
    {
        state->SetNetworkGame(c.network);
        aiNetwork_ClearModifiers();
        aiNetwork_SetModifiersEnabled(true);
        // Writes every bit, set or clear, so the case runs with exactly the modifiers in its mask.
        for (int32_t bit = 0; bit < 32; ++bit)
            aiNetwork_SetModifier(bit, (c.modifiers >> bit & 1u) != 0);
        state->SetCheats(c.cheats);
        EXPECT_FLOAT_EQ(aiLauncher_GetRechargeTime(c.spec->spec, c.carrier), c.seconds) << c.name;
    }
    // Undoes what the cases changed in state reached through global calls, and drops the pointer
    // to the local record.
    state->SetNetworkGame(false);
    aiNetwork_ClearModifiers();
    state->SetCheats(0);
    state->SetDifficultyRecord(nullptr);
}

TEST_F(LauncherGroupTest, PlayerSecondaryTriggerReachesTheLauncher)
{
    const wsWeaponSpecProxy* bomb = AddSecondary("Bomb", wsWeaponType_Bomb, 2, 4.0f, 0.0f);
    wsWeaponSystem* system = weapons.CreateSystem();
    wsTestCarrier* carrier = AddCarrier(aiEntityType_ComplexAIAircraft);
    Start();
    wsWeaponGroupProperties group = wsTestGroup({bomb, bomb});
    const int32_t handle = system->CreateGroup(wsWeaponList_General, group, carrier->GetId(), 1);
    system->Initialise();
    Ready(0.125f);

    // An entity that reaches the group as its selected one: the fire bit 0x20 starts it.
    struct Selected : aiEntity
    {
        // Borrowed from the weapon system, which must outlive this entity.
        wsWeaponGroup* group = nullptr;
        // UpdateWeaponFiring finds the group to start or stop through this override, so the entity
        // needs no weapons of its own.
        wsWeaponGroup* GetSelectedWeaponGroup() const override { return group; }
    } entity;
    entity.group = system->Resolve(wsWeaponList_General, handle);
    aiControls controls{aiControlFlag_FireSelected, 0};
    entity.UpdateWeaponFiring(&controls);
    EXPECT_TRUE(entity.group->IsFiring());
    // The bomb leaves inside the UpdateWeaponFiring call; no frame has run since the press.
    EXPECT_EQ(Active().size(), 1u);
    // Held: no second start; released: stopped.
    entity.UpdateWeaponFiring(&controls);
    EXPECT_EQ(Active().size(), 1u);
    // Clearing the fire bit is the release. The next update sees the change and stops the group.
    controls.controlFlags = 0;
    entity.UpdateWeaponFiring(&controls);
    EXPECT_FALSE(entity.group->IsFiring());
}
