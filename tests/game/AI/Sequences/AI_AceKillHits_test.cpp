/*
 * Drives the ace-kill manager from zone entry through lock, hit and success, and checks what it
 * reports to a recording test world: damage, events, statistics, cameras and time scales. Target
 * builds the enemy, EnterOn opens the zone, HitLocation locks and fires, and FinishSuccess lets
 * the success phase run out, and they are called in that order. A hit that does not kill leads
 * back into the zone for a further shot, while a kill leads to idle. The tutorial tests call free
 * functions that act on the shared manager instance, so it must exist before they are called.
 * Table cases destroy the manager and rebuild the world each time to keep their records apart.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AI/Sequences/AI_AceKillTutorialScripts.h"
#include "AI_AceKillTestSupport.h"

// ---------------------------------------------------------------------------
// Hits and results

class aiAceKillHits : public akFixture
{
protected:
    // An enemy 300 ahead (placement id 12) with the given hit locations; returns their indices.
    std::vector<int32_t> Target(const std::vector<int32_t>& types, int32_t level = 3)
    {
        aiAceKillEntity& target = world.Add(1, 1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f), 100.0f);
        target.placementId = 12;
        target.experienceLevel = level;
        std::vector<int32_t> indices;
        // Each location lies one unit further along z than the one before, so two engines sit at z
        // 0 and 1 and never share a position. The returned indices follow the order of `types`.
        for (const int32_t type : types)
            indices.push_back(world.AddHitLocation(1, type, maVector3D(1.0f, 0.5f, float(indices.size()))));
        // An arbitrary flying time that must turn up again as the time in the kill details.
        world.statistics[aiAceKillStatistic_TimeFlying] = 321.0f;
        return indices;
    }
    // Locks the location and fires long enough for its type (0.2 s).
    void HitLocation(int32_t index)
    {
        LockOn(1, index);
        // A fatal assertion returns from this helper only. The calling test carries on, so its
        // later checks may fail as well when the lock did not happen.
        ASSERT_EQ(Manager().state, aiAceKillState_Locked);
        Manager().Update(0.25f);
        ASSERT_EQ(Manager().state, aiAceKillState_Success);
    }
    // Ends the success phase.
    void FinishSuccess()
    {
        // Fire stops first, because a chained hit reopens the zone and firing there with no valid
        // location counts as a miss. The single 2.5 s step outlasts the success phase.
        world.firing = false;
        Manager().Update(2.5f);
    }
};

TEST_F(aiAceKillHits, ATwoEngineAircraftChainsOnTheFirstEngineAndDiesOnTheSecond)
{
    // With two engines, losing the first is not fatal. The single-engine case in WhatEachTypeDoes
    // shows the same type killing at once.
    const std::vector<int32_t> engines = Target({cnAKZTargetType_Engine, cnAKZTargetType_Engine});
    EnterOn(1);
    aiAceKillZoneManager& m = Manager();
    HitLocation(engines[0]);
    EXPECT_TRUE(world.HasScriptEvent("AKHit_Engine_12"));
    EXPECT_EQ(world.CountChanges(aiAceKillChange_Hit), 1);
    ASSERT_EQ(world.damages.size(), 1u);
    // The target as a whole takes nothing, and the 20 goes to the engine alone, so the aircraft
    // survives for the second shot.
    EXPECT_EQ(world.damages[0].m_amount, 0.0f);
    EXPECT_EQ(world.damages[0].m_hitLocations[0], engines[0]);
    EXPECT_EQ(world.damages[0].m_hitLocationDamages[0], 20.0f);
    EXPECT_EQ(world.damages[0].m_flags, 1u);
    EXPECT_EQ(world.damages[0].m_weaponType, 1);
    // The target lies ahead along its own nose: the direction to the player is -z in its frame.
    EXPECT_NEAR(world.damages[0].m_direction.z, -1.0f, 1e-5f);
    EXPECT_EQ(world.physicsFlags[1], 0x2u);
    EXPECT_EQ(world.effectsStarted, std::vector<int32_t>{engines[0]});
    // This flag keeps the engine from being locked again, as the test on locking conditions
    // checks.
    EXPECT_NE(world.hitLocations[1][size_t(engines[0])].state & aiAceKillHitFlag_AceKilled, 0);
    EXPECT_TRUE(m.chain);
    EXPECT_FALSE(m.killFinished);
    EXPECT_TRUE(m.IsActive());
    // Exactly one entry is expected: the hit forbids fire, and nothing allows it again until the
    // next zone opens.
    EXPECT_EQ(world.fireAllowed, std::vector<bool>{false});
    EXPECT_TRUE(world.details.empty());

    // The success phase ends in a new zone on the same target, the previous hit kept.
    world.firing = false;
    m.Update(2.5f);
    EXPECT_EQ(m.state, aiAceKillState_InZone);
    EXPECT_EQ(m.previousHitLocation, engines[0]);
    EXPECT_EQ(world.blends.back().slot, aiAceKill_Stage1CameraSlot);
    EXPECT_EQ(world.blends.back().time, records.params.SwitchAKZToAKZCameraTime);
    EXPECT_EQ(world.fireAllowed.back(), true);

    // With the chain flag set, fire waits for the stage-1 camera.
    world.firing = true;
    // The second engine is a valid location and fire is held, yet the state must not move while
    // the stage-1 camera has no full weight. Waiting here must not count as a miss either.
    world.crosshairHit = {1, engines[1], 0};
    m.Update(0.01f);
    EXPECT_EQ(m.state, aiAceKillState_InZone);
    world.weights[aiAceKill_Stage1CameraSlot] = 1.0f;
    // The first engine is marked as destroyed by hand, which leaves the second as the last one
    // still working when it is hit.
    world.hitLocations[1][size_t(engines[0])].state |= aiAceKillHitFlag_Destroyed;
    m.Update(0.01f);
    ASSERT_EQ(m.state, aiAceKillState_Locked);
    m.Update(0.25f);
    ASSERT_EQ(m.state, aiAceKillState_Success);
    EXPECT_EQ(world.CountChanges(aiAceKillChange_Kill), 1);
    EXPECT_EQ(world.damages.back().m_amount, 100.0f);
    // The kill adds 0x4 to the 0x2 that the first hit had already set.
    EXPECT_EQ(world.physicsFlags[1], 0x6u);
    ASSERT_EQ(world.details.size(), 1u);
    // The details list both hits of the chain, not just the fatal one, and are sent once, at the
    // kill.
    EXPECT_EQ(world.details[0].hits, (std::vector<int32_t>{cnAKZTargetType_Engine, cnAKZTargetType_Engine}));
    EXPECT_EQ(world.details[0].planeType, "Bf109");
    EXPECT_EQ(world.details[0].time, 321.0);
    EXPECT_EQ(world.statistics[aiAceKillStatistic_Kills], 1.0f);
    // Kill counters per type are found by adding the type to the EnemyBossPilot slot.
    EXPECT_EQ(world.statistics[int32_t(aiAceKillStatistic_EnemyBossPilot) + cnAKZTargetType_Engine], 1.0f);
    // Both engine hits count as successes, but there was one kill and one chained follow-up, so
    // the three counters differ on purpose.
    EXPECT_EQ(world.statistics[aiAceKillStatistic_Successes], 2.0f);
    EXPECT_EQ(world.statistics[aiAceKillStatistic_MaxChained], 1.0f);
    EXPECT_EQ(world.aceKilledNames, std::vector<std::string>{"bf109_yellow"});

    // A kill ends the mode: the record is reset and the zone left to idle.
    FinishSuccess();
    EXPECT_EQ(m.state, aiAceKillState_Idle);
    // The record is cleared on the way to idle, so the next chain does not inherit these two hits.
    // `killFinished` stays set.
    EXPECT_TRUE(m.recordHits.empty());
    EXPECT_TRUE(m.killFinished);
}

TEST_F(aiAceKillHits, WhatEachTypeDoes)
{
    // `event` is the script event expected for the hit, ending in the target's placement id 12. A
    // null `log` means that no message is checked.
    struct Case
    {
        const char* name;
        std::vector<int32_t> types;
        int32_t level;
        bool hasTurret;
        bool kill;
        const char* event;
        const char* log;
    };
    const Case cases[] = {
        {"a single engine", {cnAKZTargetType_Engine}, 3, true, true, "AKHit_Engine_12", nullptr},
        {"a wing", {cnAKZTargetType_LeftWing}, 3, true, true, "AKHit_LeftWing_12", nullptr},
        {"a turret", {cnAKZTargetType_Turret}, 3, true, false, "AKHit_Turret_12", nullptr},
        {"a turret without a turret", {cnAKZTargetType_Turret}, 3, false, false, "AKHit_Turret_12",
         "A turret location was hit, but no turret was found to shutdown!"},
        {"a boss's cockpit", {cnAKZTargetType_Cockpit}, 0, true, true, "AKHit_Cockpit_12", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aiAceKillZoneManager::DestroyInstance();
        world = akTestWorld();
        SetUp();
        // The flag has to be set after the world is replaced, or the fresh world would overwrite
        // it.
        world.hasTurret = c.hasTurret;
        const std::vector<int32_t> indices = Target(c.types, c.level);
        EnterOn(1);
        twLogCapture log;
        HitLocation(indices[0]);
        EXPECT_TRUE(world.HasScriptEvent(c.event));
        // Each hit is announced either as a kill or as a plain hit, never as both.
        EXPECT_EQ(world.CountChanges(aiAceKillChange_Kill), c.kill ? 1 : 0);
        EXPECT_EQ(world.CountChanges(aiAceKillChange_Hit), c.kill ? 0 : 1);
        EXPECT_EQ(Manager().chain, !c.kill);
        EXPECT_EQ(world.details.size(), c.kill ? 1u : 0u);
        if (c.log != nullptr)
        {
            EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
        }
        const int32_t type = c.types[0];
        // The per-type counter moves for kills only, so a turret hit leaves it at 0.
        EXPECT_EQ(world.statistics[aiAceKillStatistic_EnemyBossPilot + type], c.kill ? 1.0f : 0.0f);
        if (type == cnAKZTargetType_Cockpit)
        {
            // Level 0 marks a boss, so this cockpit kill must also show in the boss pilot counter.
            // Its damage direction is +z, the reverse of the -z seen for the engine hit.
            EXPECT_EQ(world.statistics[aiAceKillStatistic_EnemyBossPilot], 1.0f);
            EXPECT_NE(world.hitLocations[1][0].state & aiAceKillHitFlag_CockpitHit, 0);
            EXPECT_NEAR(world.damages[0].m_direction.z, 1.0f, 1e-5f);
        }
        // A turret hit chains while the target lives.
        FinishSuccess();
        EXPECT_EQ(Manager().state, c.kill ? aiAceKillState_Idle : aiAceKillState_InZone);
    }
}

TEST_F(aiAceKillHits, AFarTurretIsReportedAndStillShutDown)
{
    const std::vector<int32_t> indices = Target({cnAKZTargetType_Turret});
    // The value is a squared distance, so 3 means roughly 1.73 units, which is already enough for
    // the message. HitLocation still demands success, so the distance does not spoil the hit.
    world.turretDistanceSquared = 3.0f;
    EnterOn(1);
    twLogCapture log;
    HitLocation(indices[0]);
    EXPECT_NE(log.Text().find("The closest turret to an Ace Kill location was a long way away"), std::string::npos);
}

TEST_F(aiAceKillHits, RequiredHitDurationZeroSucceedsOnTheFirstPositiveStep)
{
    records.types[cnAKZTargetType_Cockpit].RequiredHitDuration = 0.0f;
    const std::vector<int32_t> indices = Target({cnAKZTargetType_Cockpit});
    EnterOn(1);
    // Locking uses up a 0.01 s step that counts as time firing on target but does not complete the
    // hit, even though no hold time is required.
    LockOn(1, indices[0]);
    ASSERT_EQ(Manager().state, aiAceKillState_Locked);
    EXPECT_EQ(world.globalScales.back(), records.params.SlowDownTimeScaleStage2);
    EXPECT_NEAR(world.statistics[aiAceKillStatistic_TimeFiringOnTarget], 0.01f, 1e-6f);
    // A step of zero adds no hold time and must leave the lock as it is. The 0.001 s step after it
    // is enough.
    Manager().Update(0.0f);
    EXPECT_EQ(Manager().state, aiAceKillState_Locked);
    Manager().Update(0.001f);
    EXPECT_EQ(Manager().state, aiAceKillState_Success);
}

TEST_F(aiAceKillHits, LockingNeedsAnAceKillTargetUnderTheCrosshairAndHeldFire)
{
    struct Case
    {
        const char* name;
        aiAceKillCrosshairHit hit;
        bool disableCockpit;
        bool alreadyKilled;
    };
    // The first two numbers of a hit are the entity and its location. Location 5 does not exist,
    // because the target has just location 0.
    const Case cases[] = {
        {"nothing under the crosshair", {}, false, false},
        {"a location of a disabled type", {1, 0, 0}, true, false},
        {"a location already ace-killed", {1, 0, 0}, false, true},
        {"a location that does not exist", {1, 5, 0}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aiAceKillZoneManager::DestroyInstance();
        world = akTestWorld();
        SetUp();
        Target({cnAKZTargetType_Cockpit});
        if (c.alreadyKilled)
            world.hitLocations[1][0].state |= aiAceKillHitFlag_AceKilled;
        EnterOn(1);
        if (c.disableCockpit)
            Manager().SetTargetTypeEnabled(cnAKZTargetType_Cockpit, false);
        world.firing = true;
        world.crosshairHit = c.hit;
        // Firing without a lockable location costs the shot in the very first update, so there is
        // no grace period to move the crosshair.
        Manager().Update(0.01f);
        EXPECT_EQ(Manager().state, aiAceKillState_Missed);
        EXPECT_TRUE(Manager().shotTaken);
    }
    // Stopping fire before the required time is a miss.
    aiAceKillZoneManager::DestroyInstance();
    world = akTestWorld();
    SetUp();
    Target({cnAKZTargetType_Cockpit});
    EnterOn(1);
    LockOn(1, 0);
    ASSERT_EQ(Manager().state, aiAceKillState_Locked);
    // Only about 0.05 s of the required 0.2 s have passed when fire stops, so the lock is lost.
    world.firing = false;
    Manager().Update(0.05f);
    EXPECT_EQ(Manager().state, aiAceKillState_Missed);
}

TEST_F(aiAceKillHits, TheAceKillSequencePlaysWhenLoaded)
{
    for (const bool loaded : {false, true})
    {
        SCOPED_TRACE(loaded);
        aiAceKillZoneManager::DestroyInstance();
        world = akTestWorld();
        SetUp();
        if (loaded)
            world.sequences.insert("AceKill");
        const std::vector<int32_t> indices = Target({cnAKZTargetType_FuelTank, cnAKZTargetType_Turret});
        EnterOn(1);
        HitLocation(indices[1]);  // no kill: no cutscene
        EXPECT_TRUE(world.cutscenes.empty());
        FinishSuccess();
        // After a chained hit, fire waits for the stage-1 camera, so without full weight the next
        // lock would never happen.
        world.weights[aiAceKill_Stage1CameraSlot] = 1.0f;
        HitLocation(indices[0]);
        EXPECT_EQ(world.cutscenes.size(), loaded ? 1u : 0u);
        ASSERT_EQ(world.details.size(), 1u);
        // The order is that of the shots, not of the indices: the turret has index 1 but was hit
        // first.
        EXPECT_EQ(world.details[0].hits, (std::vector<int32_t>{cnAKZTargetType_Turret, cnAKZTargetType_FuelTank}));
    }
}

TEST_F(aiAceKillHits, SuccessSlowMotionCurveAndItsNetworkedForm)
{
    const std::vector<int32_t> indices = Target({cnAKZTargetType_LeftWing});
    EnterOn(1);
    HitLocation(indices[0]);
    aiAceKillZoneManager& m = Manager();
    // x = 0.25 s after the hit, inside the 1 s hold: the super slow motion.
    m.Update(0.25f);
    EXPECT_FLOAT_EQ(world.globalScales.back(), 0.1f);
    m.Update(1.25f);  // x = 1.5: (1.5 - 1) / (2 - 1) of the way back to 1
    EXPECT_FLOAT_EQ(world.globalScales.back(), 0.1f + 0.5f * 0.9f);
    // A script that took the time scale over is left alone.
    m.timeScaleOwnedByScript = true;
    const size_t count = world.globalScales.size();
    // An unchanged number of recorded scales shows that nothing at all was written, not merely
    // that the same value was written again.
    m.Update(0.1f);
    EXPECT_EQ(world.globalScales.size(), count);
    // Networked, the hit sets the player's temporal event instead.
    aiAceKillZoneManager::DestroyInstance();
    world = akTestWorld();
    SetUp();
    world.network = true;
    Target({cnAKZTargetType_LeftWing});
    EnterOn(1);
    // The new target has a single location, so its index is 0.
    HitLocation(0);
    const aiAceKillTemporalEvent& event = world.playerEvents.back();
    EXPECT_EQ(event.scale, 0.1f);
    // The event climbs from 0.1 to 1 at 0.45 per second, taking 2 s in all. The global scale is
    // never touched in this mode, not even while locked.
    EXPECT_FLOAT_EQ(event.rate, 0.9f / 2.0f);
    EXPECT_EQ(event.target, 1.0f);
    EXPECT_TRUE(world.globalScales.empty());
}

TEST_F(aiAceKillHits, AbortForACutsceneLeavesTheZone)
{
    Target({cnAKZTargetType_LeftWing});
    EnterOn(1);
    aiAceKillZoneManager& m = Manager();
    // The argument decides about the gauge: false keeps what is left, and true empties it. The
    // second call finds the manager idle, so it must not allow fire a second time.
    m.AbortForCutscene(false);
    EXPECT_EQ(m.state, aiAceKillState_Idle);
    EXPECT_EQ(world.fireAllowed, std::vector<bool>{true});
    EXPECT_GT(m.GetGauge(), 0.0f);
    m.AbortForCutscene(true);
    EXPECT_EQ(m.GetGauge(), 0.0f);
    EXPECT_EQ(world.fireAllowed.size(), 1u);  // idle: nothing more to end
}

// ---------------------------------------------------------------------------
// Tutorial operations

class aiAceKillTutorial : public akFixture
{
};

TEST_F(aiAceKillTutorial, OperationsTable)
{
    // `setup` may be null when an operation needs no preparation, whereas `operation` and `check`
    // are called unconditionally.
    struct Case
    {
        const char* name;
        std::function<void(aiAceKillTutorial&)> setup;
        std::function<void()> operation;
        std::function<void(aiAceKillTutorial&)> check;
    };
    const Case cases[] = {
        {"ForceEnd while idle only empties the gauge",
         [](aiAceKillTutorial& t) { t.Manager().SetGauge(0.7f); }, &aiAceKillTutorial_ForceEnd,
         [](aiAceKillTutorial& t) {
             EXPECT_EQ(t.Manager().GetGauge(), 0.0f);
             EXPECT_EQ(t.Manager().state, 0);
             EXPECT_TRUE(t.world.changes.empty());
             EXPECT_TRUE(t.world.fireAllowed.empty());
         }},
        {"ForceEnd in the zone leaves it and allows fire",
         [](aiAceKillTutorial& t) {
             t.Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f));
             t.EnterOn(1);
         },
         &aiAceKillTutorial_ForceEnd,
         [](aiAceKillTutorial& t) {
             EXPECT_EQ(t.Manager().GetGauge(), 0.0f);
             EXPECT_EQ(t.Manager().state, 0);
             EXPECT_EQ(t.world.CountChanges(aiAceKillChange_Left), 1);
             EXPECT_EQ(t.world.fireAllowed, std::vector<bool>{true});
         }},
        {"PlayEnteringSound sets state 2 without entering",
         [](aiAceKillTutorial& t) {
             t.Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f));
             aiAceKillTutorial_EnableTutorialMode(true);
         },
         [] {
             // The half second afterwards shows that state 2 is just displayed here: the timer
             // stands still, and no activation, time scale or target search follows.
             aiAceKillTutorial_PlayEnteringSound();
             aiAceKillZoneManager::GetInstance()->Update(0.5f);
         },
         [](aiAceKillTutorial& t) {
             EXPECT_EQ(t.Manager().state, 2);
             EXPECT_EQ(t.Manager().stateTimer, 0.0f);
             EXPECT_TRUE(t.world.activated.empty());
             EXPECT_TRUE(t.world.globalScales.empty());
             EXPECT_TRUE(t.Manager().zone.inRange.empty());
             EXPECT_FALSE(t.Manager().IsDrivingPlayer());
             EXPECT_EQ(t.world.skippable, std::vector<bool>{false});
         }},
        {"PlaySuccessSound sets state 4", nullptr, &aiAceKillTutorial_PlaySuccessSound,
         [](aiAceKillTutorial& t) { EXPECT_EQ(t.Manager().state, 4); }},
        {"leaving tutorial mode returns to idle and leaves the gauge",
         [](aiAceKillTutorial& t) {
             aiAceKillTutorial_EnableTutorialMode(true);
             t.Manager().state = 3;
             t.Manager().SetGauge(0.4f);
             aiAceKillTutorial_StartChargingTutorialAKGauge();
         },
         [] { aiAceKillTutorial_EnableTutorialMode(false); },
         [](aiAceKillTutorial& t) {
             EXPECT_EQ(t.Manager().state, 0);
             EXPECT_EQ(t.Manager().GetGauge(), 0.4f);
             EXPECT_FALSE(t.Manager().tutorialGauge.active);
             EXPECT_EQ(t.world.skippable, (std::vector<bool>{false, true}));
         }},
        {"draining starts where the charging gauge had got to",
         [](aiAceKillTutorial& t) {
             aiAceKillTutorial_EnableTutorialMode(true);
             // One second of charging brings the value to 0.5. The drain must take over from there
             // instead of jumping to full, yet it still gets the whole GaugeDrainDuration.
             aiAceKillTutorial_StartChargingTutorialAKGauge();
             t.Manager().Update(1.0f);
         },
         &aiAceKillTutorial_StartDrainingTutorialAKGauge,
         [](aiAceKillTutorial& t) {
             const utlEasedFloat& gauge = t.Manager().tutorialGauge;
             EXPECT_FLOAT_EQ(gauge.value, 0.5f);
             EXPECT_FLOAT_EQ(gauge.from, 0.5f);
             EXPECT_EQ(gauge.to, 0.0f);
             EXPECT_EQ(gauge.duration, t.records.params.GaugeDrainDuration);
             EXPECT_FLOAT_EQ(t.Manager().GetDisplayedGauge(), 0.5f);
             EXPECT_EQ(t.world.tutorialGaugeFlags, std::vector<bool>{true});
         }},
        {"the charging field of view narrows by FovDropWhenGaugeCharging", nullptr,
         &aiAceKillTutorial_SetFOVOverTimeForCharging,
         [](aiAceKillTutorial& t) {
             // The size is asserted first because the lines below index the list. The first value
             // is one radian in degrees, and the second is 10 degrees less.
             ASSERT_EQ(t.world.fovBlends.size(), 4u);
             EXPECT_FLOAT_EQ(t.world.fovBlends[0], 57.295776f);
             EXPECT_FLOAT_EQ(t.world.fovBlends[1], 47.295776f);
             EXPECT_EQ(t.world.fovBlends[2], 2.0f);
             EXPECT_EQ(t.world.fovBlends[3], 3.0f);
         }},
        {"the active camera position", nullptr, &aiAceKillTutorial_SetCameraPosAKActive,
         [](aiAceKillTutorial& t) {
             ASSERT_EQ(t.world.fovBlends.size(), 4u);
             EXPECT_EQ(t.world.fovBlends[1], 40.0f);
             EXPECT_EQ(t.world.fovBlends[2], 0.5f);
             EXPECT_EQ(t.world.fovBlends[3], 1.0f);
             EXPECT_EQ(t.world.handHeld, std::vector<std::string>{"AceKill"});
         }},
        {"vignette charging, active and reset", nullptr,
         [] {
             aiAceKillTutorial_SetVignettingCharging();
             aiAceKillTutorial_SetVignettingAKActive();
             aiAceKillTutorial_ResetVignetting();
         },
         [](aiAceKillTutorial& t) {
             // Each of the three calls records three numbers, so the list reads as one triple per
             // call, in call order.
             EXPECT_EQ(t.world.vignetteBlends,
                       (std::vector<float>{0.4f, 0.6f, 2.0f, 0.8f, 0.9f, 2.0f, 0.1f, 0.2f, 8.0f}));
         }},
        {"red mist active and reset", nullptr,
         [] {
             aiAceKillTutorial_SetRedMistOpacityAKActive();
             aiAceKillTutorial_ResetRedMistOpacity();
         },
         [](aiAceKillTutorial& t) {
             // Each call records a pair here: 0.5 and 0.5 for active, then zeros for the reset.
             EXPECT_EQ(t.world.redMistBlends, (std::vector<float>{0.5f, 0.5f, 0.0f, 0.0f}));
             EXPECT_EQ(t.world.tutorialGaugeFlags, std::vector<bool>{false});
         }},
        {"slowing and resetting time", nullptr,
         [] {
             aiAceKillTutorial_SlowDownTime();
             aiAceKillTutorial_ResetTime();
         },
         [](aiAceKillTutorial& t) {
             EXPECT_EQ(t.world.globalScales, (std::vector<float>{0.3f, 1.0f}));
             EXPECT_EQ(t.world.playerScales, (std::vector<float>{0.3f, 1.0f}));
         }},
        {"the forced crosshair on an entity and on none",
         [](aiAceKillTutorial& t) { t.Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f)); },
         [] {
             // Id 101 belongs to the enemy placed in the setup and resolves to entity 1. Id 55
             // matches nothing and is passed on as -1.
             aiAceKillTutorial_ForceEnableAKCrosshair(101, true);
             aiAceKillTutorial_ForceEnableAKCrosshair(55, false);
         },
         [](aiAceKillTutorial& t) {
             EXPECT_EQ(t.world.forcedCrosshair,
                       (std::vector<std::pair<bool, int32_t>>{{true, 1}, {false, -1}}));
         }},
        {"depth of field on a missing entity is reported",
         [](aiAceKillTutorial& t) { t.Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f)); },
         [] {
             // The message is checked inside the operation because the capture ends with this
             // scope. The failed lookup must not start a focus, so the single focus found later
             // comes from id 101.
             twLogCapture log;
             aiAceKillTutorial_StartDOFInterpolation(77);
             EXPECT_NE(log.Text().find("Tried to get an entity that didn't exist (pID) 77"), std::string::npos);
             aiAceKillTutorial_StartDOFInterpolation(101);
             aiAceKillTutorial_ResetDOFInterpolation();
         },
         [](aiAceKillTutorial& t) {
             ASSERT_EQ(t.world.focuses.size(), 1u);
             EXPECT_EQ(t.world.focuses[0].entity, 1);
             EXPECT_EQ(t.world.focuses[0].overshoot, 15.0f);
             EXPECT_EQ(t.world.restores, std::vector<float>{2.0f});
         }},
        {"swaying, events and bars",
         [](aiAceKillTutorial& t) { t.Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f)); },
         [] {
             aiAceKillTutorial_EnableSwayingForEntity(101, true);
             aiAceKillTutorial_StateChangedEventsEnabled(true);
             aiAceKillTutorial_DisableWidescreenBars();
         },
         [](aiAceKillTutorial& t) {
             EXPECT_TRUE(t.world.swaying[1]);
             EXPECT_TRUE(t.Manager().scriptEventsEnabled);
             EXPECT_TRUE(t.world.barsSuppressed);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aiAceKillZoneManager::DestroyInstance();
        world = akTestWorld();
        SetUp();
        // The call is made for its side effect: the operations look up the existing instance and
        // do nothing without one, so a case with no setup would otherwise test nothing.
        Manager();
        if (c.setup)
            c.setup(*this);
        c.operation();
        c.check(*this);
    }
}

TEST_F(aiAceKillTutorial, TrainingEventsFollowTheState)
{
    Enemy(1, maVector3D(0.0f, 0.0f, 200.0f), maVector3D(0.0f, 0.0f, 1.0f));
    aiAceKillZoneManager& m = Manager();
    m.scriptEventsEnabled = true;
    m.SetGauge(0.5f);
    // No button is pressed: an idle manager with a partly filled gauge and a target in range is
    // enough for the charging event.
    m.Update(0.1f);
    EXPECT_TRUE(world.HasScriptEvent("AKTraining_Charging"));
    EXPECT_FALSE(world.HasScriptEvent("AKTraining_Active"));
    EnterOn(1);
    // The active event is delayed. It must be absent after the first 0.3 s in the zone and present
    // once 0.6 s have passed.
    m.Update(0.3f);
    EXPECT_FALSE(world.HasScriptEvent("AKTraining_Active"));
    m.Update(0.3f);
    EXPECT_TRUE(world.HasScriptEvent("AKTraining_Active"));
}

TEST(aiAceKillTutorialWithoutManager, OperationsDoNothing)
{
    // This is a plain TEST without the fixture, so nothing creates a manager. The assertion also
    // depends on earlier tests having destroyed theirs. Returning from each call without a crash
    // is the whole check.
    ASSERT_EQ(aiAceKillZoneManager::GetInstance(), nullptr);
    aiAceKillTutorial_EnableTutorialMode(true);
    aiAceKillTutorial_ForceEnd();
    aiAceKillTutorial_PlayEnteringSound();
    aiAceKillTutorial_StartChargingTutorialAKGauge();
    aiAceKillTutorial_SlowDownTime();
}

// ---------------------------------------------------------------------------
// Zero durations never divide, and the network's state-change events

TEST_F(aiAceKillHits, ZeroDurationsCompleteTheirStepAtOnce)
{
    aiAceKillZoneManager& m = Manager();
    m.SetGauge(0.5f);
    // The second argument is the time for a full gauge. With zero, filling ends at exactly 1 and
    // draining at exactly 0, whatever the step.
    m.Fill(0.1f, 0.0f);
    EXPECT_EQ(m.GetGauge(), 1.0f);
    m.Drain(0.1f, 0.0f);
    EXPECT_EQ(m.GetGauge(), 0.0f);

    // Networked, with zero camera and success times: each temporal event lands on its target.
    records.params.SwitchToAKZCameraTime = 0.0f;
    records.params.SwitchFromAKZCameraTime = 0.0f;
    records.types[cnAKZTargetType_LeftWing].SlowMotionSuccessDuration = 0.0f;
    world.network = true;
    const std::vector<int32_t> indices = Target({cnAKZTargetType_LeftWing});
    EnterOn(1);
    ASSERT_FALSE(world.playerEvents.empty());
    EXPECT_FLOAT_EQ(world.playerEvents.back().scale, 0.3f);
    // A rate of 0 goes with a scale already at its goal: 0.3 on entry and 1.0 after the hit, with
    // nothing left to blend.
    EXPECT_EQ(world.playerEvents.back().rate, 0.0f);
    HitLocation(indices[0]);
    EXPECT_EQ(world.playerEvents.back().scale, 1.0f);
    EXPECT_EQ(world.playerEvents.back().rate, 0.0f);
    // The hit's state change carries the slow motion and the type.
    const evEvent_AceKillStateChange& kill = world.changes.back();
    EXPECT_EQ(kill.state, aiAceKillChange_Kill);
    EXPECT_EQ(kill.targetId, 1);
    // The state change still carries the slow-motion scale of 0.1, although the player's own event
    // has already jumped to 1.
    EXPECT_EQ(kill.value, 0.1f);
    EXPECT_EQ(kill.extra, cnAKZTargetType_LeftWing);
    EXPECT_EQ(kill.networkTime, -1.0f);
    FinishSuccess();
    EXPECT_EQ(m.state, aiAceKillState_Idle);
    EXPECT_EQ(world.playerEvents.back().scale, 1.0f);
    EXPECT_EQ(world.playerEvents.back().rate, 0.0f);
}

TEST_F(aiAceKillHits, ChargingStartAndStopAreRaisedInNetworkGamesOnly)
{
    for (const bool network : {false, true})
    {
        SCOPED_TRACE(network);
        aiAceKillZoneManager::DestroyInstance();
        world = akTestWorld();
        SetUp();
        world.network = network;
        world.Add(1, 1, maVector3D(0.0f, 0.0f, 200.0f), maVector3D(0.0f, 0.0f, 1.0f), 100.0f);
        world.AddHitLocation(1, cnAKZTargetType_Cockpit, maVector3D(0.0f, 0.0f, 0.0f));
        aiAceKillZoneManager& m = Manager();
        // With 0.1 in an uncharged gauge the release cannot open the zone, so the run consists of
        // one start and one stop of charging.
        m.SetGauge(0.1f);
        m.OnAceKillPressed();
        m.Update(0.1f);
        m.OnAceKillReleased();
        m.Update(0.1f);
        EXPECT_EQ(m.state, aiAceKillState_Idle);
        EXPECT_EQ(world.CountChanges(aiAceKillChange_ChargingStarted), network ? 1 : 0);
        EXPECT_EQ(world.CountChanges(aiAceKillChange_ChargingStopped), network ? 1 : 0);
        if (network)
        {
            // The first change recorded is the start of charging, and it already names the enemy
            // as the target.
            EXPECT_EQ(world.changes[0].targetId, 1);
            EXPECT_EQ(world.changes[0].value, 1.0f);
        }
    }
}
