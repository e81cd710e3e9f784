/*
 * Drives the ace-kill zone against a simulated world: picking a target, entering the zone, and
 * steering camera, crosshair, player and screen effects while inside. The tests place enemies
 * around entity 0, the player, then call the zone directly or go through EnterOn, and read back
 * the manager's state and the calls the world recorded. The manager is one shared instance, so a
 * test that enters several times calls DestroyInstance between entries. World and parameter
 * records belong to the fixture and keep their changes from one table row to the next.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "AI_AceKillTestSupport.h"

namespace
{
constexpr float kDegrees = 0.017453292f;

// Measures the angle from the +z axis, along which the player flies, towards +x at constant
// height. AtAngle(15, 300) gives about (77.6, 0, 289.8), so the distance from the origin stays 300
// whatever the angle.
maVector3D AtAngle(float degrees, float distance)
{
    return maVector3D(distance * std::sin(degrees * kDegrees), 0.0f, distance * std::cos(degrees * kDegrees));
}
} // namespace

// ---------------------------------------------------------------------------
// Selection

class aiAceKillSelection : public akFixture
{
};

TEST_F(aiAceKillSelection, OneCandidateCases)
{
    struct Case
    {
        const char* name;
        maVector3D position;
        maVector3D forward;
        float speed;
        float playerSpeed;
        // Range and cone are judged separately: a target can be in the cone yet too far away, but
        // no row is in range without being in the cone.
        bool inRange;
        bool inCone;
    };
    // The plain far limit is 500: flying away from 250 is predicted at 250 + 2 x 100 = 450 and
    // fits, while 350 becomes 550 and does not. For the two rows at 70, the time to close 60 m is
    // 0.12 s at 500 m/s, below the 0.2 s limit, and 0.6 s at 100 m/s, above it.
    const Case cases[] = {
        // Head on (c = -1): predicted where it is, limits doubled (far 1000).
        {"head on at 900", maVector3D(0.0f, 0.0f, 900.0f), maVector3D(0.0f, 0.0f, -1.0f), 100.0f, 100.0f, true, true},
        {"head on at 1100", maVector3D(0.0f, 0.0f, 1100.0f), maVector3D(0.0f, 0.0f, -1.0f), 100.0f, 100.0f, false,
         true},
        {"head on at 90: inside the doubled minimum", maVector3D(0.0f, 0.0f, 90.0f), maVector3D(0.0f, 0.0f, -1.0f), 0.0f,
         100.0f, false, false},
        // Flying away (c = 1): predicted 2 s x 100 ahead, plain limits.
        {"flying away at 250", maVector3D(0.0f, 0.0f, 250.0f), maVector3D(0.0f, 0.0f, 1.0f), 100.0f, 100.0f, true,
         true},
        {"flying away at 350 is predicted at 550", maVector3D(0.0f, 0.0f, 350.0f), maVector3D(0.0f, 0.0f, 1.0f), 100.0f,
         100.0f, false, true},
        // Crossing (c = 0): the cone doubles (lateral 2), 10 degrees becomes 20.
        {"crossing 15 degrees off", AtAngle(15.0f, 300.0f), maVector3D(1.0f, 0.0f, 0.0f), 0.0f, 100.0f, true, true},
        {"flying away 15 degrees off", AtAngle(15.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f), 0.0f, 100.0f, false,
         false},
        {"head on 15 degrees off", AtAngle(15.0f, 300.0f), maVector3D(0.0f, 0.0f, -1.0f), 0.0f, 100.0f, false, false},
        {"crossing 25 degrees off", AtAngle(25.0f, 300.0f), maVector3D(1.0f, 0.0f, 0.0f), 0.0f, 100.0f, false, false},
        // Too close: 60 m of surface closed at 500 m/s is under 2 x 0.1 s.
        {"closing fast at 70", maVector3D(0.0f, 0.0f, 70.0f), maVector3D(1.0f, 0.0f, 0.0f), 0.0f, 500.0f, false,
         false},
        {"closing slowly at 70", maVector3D(0.0f, 0.0f, 70.0f), maVector3D(1.0f, 0.0f, 0.0f), 0.0f, 100.0f, true,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Erasing a key that is not there does nothing, so the first row needs no special case.
        // The order list must be reset as well, or the enemy of the previous row would still be
        // listed.
        world.entities.erase(1);
        world.order = {0};
        // The player's velocity is part of the closing speed, which the two rows at 70 differ in.
        world.entities[0].velocity = maVector3D(0.0f, 0.0f, c.playerSpeed);
        Enemy(1, c.position, c.forward, c.speed);
        aiAceKillZoneManager& m = Manager();
        EXPECT_EQ(m.zone.SelectTargets(m), c.inRange);
        // Comparing with the whole vector also catches extra or duplicate members, and the outer
        // comparison checks the negative rows too.
        EXPECT_EQ(m.zone.inRange == std::vector<int32_t>{1}, c.inRange);
        EXPECT_EQ(m.zone.inCone == std::vector<int32_t>{1}, c.inCone);
        EXPECT_EQ(m.zone.currentTarget, c.inRange ? 1 : -1);
    }
}

TEST_F(aiAceKillSelection, CandidatesThatNeverCount)
{
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so each row can spoil
        // one property of an otherwise valid enemy.
        void (*change)(aiAceKillEntity&);
    };
    const Case cases[] = {
        {"a building", [](aiAceKillEntity& e) { e.unitType = 5; }},
        {"without hit locations", [](aiAceKillEntity& e) { e.hasHitLocations = false; }},
        {"dying", [](aiAceKillEntity& e) { e.dying = true; }},
        {"a friend", [](aiAceKillEntity& e) { e.friendOfPlayer = true; }},
        {"invulnerable to ace kills", [](aiAceKillEntity& e) { e.invulnerableToAceKill = true; }},
        {"without physics", [](aiAceKillEntity& e) { e.hasPhysics = false; }},
        {"driven by the network", [](aiAceKillEntity& e) { e.networkDriven = true; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        world.entities.erase(1);
        world.order = {0};
        // Enemy returns a reference to the entity stored in the world, so the change reaches what
        // SelectTargets reads. At 300 straight ahead and standing still the enemy would be picked
        // without it.
        c.change(Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f), 0.0f));
        aiAceKillZoneManager& m = Manager();
        EXPECT_FALSE(m.zone.SelectTargets(m));
        // An empty cone list shows that the candidate was dropped altogether, not merely found out
        // of range.
        EXPECT_TRUE(m.zone.inCone.empty());
    }
    // The night fighter and the bomber do; the player itself never.
    for (const int32_t unitType : {4, 14})
    {
        world.entities.erase(1);
        world.order = {0};
        Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f), 0.0f).unitType = unitType;
        EXPECT_TRUE(Manager().zone.SelectTargets(Manager())) << unitType;
    }
    // The player gets hit locations here so that their absence cannot be what keeps it out.
    world.entities[0].hasHitLocations = true;
    world.entities.erase(1);
    world.order = {0};
    EXPECT_FALSE(Manager().zone.SelectTargets(Manager()));
}

TEST_F(aiAceKillSelection, TheSmallestAngleWinsNotTheNearest)
{
    Enemy(1, AtAngle(8.0f, 150.0f), maVector3D(0.0f, 0.0f, 1.0f), 0.0f);  // near, 8 degrees
    Enemy(2, AtAngle(3.0f, 450.0f), maVector3D(0.0f, 0.0f, 1.0f), 0.0f);  // far, 3 degrees
    aiAceKillZoneManager& m = Manager();
    EXPECT_TRUE(m.zone.SelectTargets(m));
    // The list holds a single winner: enemy 1 is in range as well, but the smaller angle replaces
    // it instead of joining it.
    EXPECT_EQ(m.zone.inRange, std::vector<int32_t>{2});
    EXPECT_EQ(m.zone.currentTarget, 2);

    // A smaller angle beyond range leaves the in-range slot with the earlier candidate.
    world.entities[2].position = AtAngle(3.0f, 700.0f);
    // Enemy 2 does not move, so no prediction is added and 700 lies beyond the plain limit of 500.
    // The range and cone winners are tracked apart, and a repeated call replaces the results of
    // the one before.
    EXPECT_TRUE(m.zone.SelectTargets(m));
    EXPECT_EQ(m.zone.inRange, std::vector<int32_t>{1});
    EXPECT_EQ(m.zone.inCone, std::vector<int32_t>{2});

    // Equal angles: the first in list order stays.
    world.entities[1].position = maVector3D(0.0f, 0.0f, 200.0f);
    world.entities[2].position = maVector3D(0.0f, 0.0f, 300.0f);
    // Both enemies are now at angle 0, so a later candidate has to be strictly better to take over
    // the slot.
    EXPECT_TRUE(m.zone.SelectTargets(m));
    EXPECT_EQ(m.zone.inRange, std::vector<int32_t>{1});

    // Taxiing selects nothing and charging is impossible.
    world.taxiing = true;
    EXPECT_FALSE(m.zone.SelectTargets(m));
    // The target chosen by the previous call must be cleared, not left standing.
    EXPECT_EQ(m.zone.currentTarget, -1);
    EXPECT_FALSE(m.CanCharge());
}

TEST_F(aiAceKillSelection, ZoneStatisticsAndHighlighting)
{
    Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f), 0.0f);
    // Enemy has already given the entity a cockpit at index 0, so the engine becomes index 1 and
    // None index 2.
    world.AddHitLocation(1, cnAKZTargetType_Engine, maVector3D(2.0f, 0.0f, 0.0f));
    world.AddHitLocation(1, cnAKZTargetType_None, maVector3D(0.0f, 0.0f, 0.0f));
    // The pair is the entity id and the hit location index, which hides the engine.
    world.occluded.insert({1, 1});
    aiAceKillZoneManager& m = Manager();
    m.zone.SelectTargets(m);
    EXPECT_FLOAT_EQ(m.zone.centroid.z, 300.0f);
    EXPECT_FLOAT_EQ(m.zone.averageDistance, 300.0f);
    // With one member the centroid is the target itself, so the radius is just the 5 of that
    // target, and both extents equal it.
    EXPECT_FLOAT_EQ(m.zone.radius, 5.0f);
    EXPECT_FLOAT_EQ(m.zone.horizontalExtent, 5.0f);
    EXPECT_FLOAT_EQ(m.zone.verticalExtent, 5.0f);
    // Glow only in the zone, only on visible ace-kill targets.
    for (const auto& location : world.hitLocations[1])
        EXPECT_EQ(location.state & aiAceKillHitFlag_Glow, 0);
    m.state = aiAceKillState_InZone;
    // The state is set by hand, without an entry, because the update adds glow only when the
    // manager is in the zone.
    m.zone.UpdateZone(m);
    EXPECT_NE(world.hitLocations[1][0].state & aiAceKillHitFlag_Glow, 0);  // cockpit
    EXPECT_EQ(world.hitLocations[1][1].state & aiAceKillHitFlag_Glow, 0);  // engine, hidden
    EXPECT_EQ(world.hitLocations[1][2].state & aiAceKillHitFlag_Glow, 0);  // None
    m.SetHighlighting(false);
    EXPECT_EQ(world.hitLocations[1][0].state & aiAceKillHitFlag_Glow, 0);
    // A disabled type is not highlighted; a missing entity is reported.
    m.SetTargetTypeEnabled(cnAKZTargetType_Cockpit, false);
    // The call succeeds although the cockpit is skipped. The engine lights up here while still
    // occluded: this direct path does not test visibility, whereas UpdateZone does.
    EXPECT_TRUE(m.SetEntityHighlighting(1, true));
    EXPECT_EQ(world.hitLocations[1][0].state & aiAceKillHitFlag_Glow, 0);
    EXPECT_NE(world.hitLocations[1][1].state & aiAceKillHitFlag_Glow, 0);
    twLogCapture log;
    EXPECT_FALSE(m.SetEntityHighlighting(9, true));
    EXPECT_NE(log.Text().find("Tried to enable/disable Ace Kill highlighting on an entity that doesn't exist"),
              std::string::npos);
}

TEST_F(aiAceKillSelection, SeveralMembersTakeTheOneNearestTheAimLine)
{
    Enemy(1, maVector3D(30.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f), 0.0f);
    Enemy(2, maVector3D(-10.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f), 0.0f);
    aiAceKillZoneManager& m = Manager();
    // SelectTargets keeps one winner, so a zone with several members has to be filled by hand.
    m.zone.inRange = {1, 2};
    m.zone.UpdateZone(m);
    EXPECT_EQ(m.zone.currentTarget, 2);
    // The centroid is (30 - 10) / 2 = 10. Each member lies 20 from it, and adding the target's own
    // 5 gives the radius of 25.
    EXPECT_FLOAT_EQ(m.zone.centroid.x, 10.0f);
    EXPECT_FLOAT_EQ(m.zone.radius, 25.0f);
    EXPECT_FALSE(m.zone.AreAllTargetsGone(world));
    // One target dies and the other merely becomes inactive; both count as gone.
    world.entities[1].dead = true;
    world.entities[2].active = false;
    EXPECT_TRUE(m.zone.AreAllTargetsGone(world));
}

// ---------------------------------------------------------------------------
// Entering the zone and the zone's presentation

class aiAceKillEntry : public akFixture
{
};

TEST_F(aiAceKillEntry, TimeScaleFollowsTheTargetsHeading)
{
    struct Case
    {
        const char* name;
        maVector3D forward;
        int32_t level;
        float difficulty;
        float expected;
    };
    // With c as the cosine between the two headings, the scale runs from 0.1 at c = 0 to 0.3 at c
    // = 1, and stays at 0.1 for negative c. At 60 degrees c is 0.5, which gives 0.1 + 0.2 x 0.5 =
    // 0.2. The pilot's modifier and the difficulty are then multiplied in.
    const Case cases[] = {
        {"on the tail", maVector3D(0.0f, 0.0f, 1.0f), -1, 1.0f, 0.3f},
        {"crossing", maVector3D(1.0f, 0.0f, 0.0f), -1, 1.0f, 0.1f},
        {"head on", maVector3D(0.0f, 0.0f, -1.0f), -1, 1.0f, 0.1f},
        {"60 degrees", maVector3D(0.8660254f, 0.0f, 0.5f), -1, 1.0f, 0.2f},
        {"an ace pilot, with the difficulty", maVector3D(0.0f, 0.0f, 1.0f), 1, 0.5f, 0.3f * 2.0f * 0.5f},
        {"a level without a modifier", maVector3D(0.0f, 0.0f, 1.0f), 4, 1.0f, 0.3f},
    };
    aiAceKillXPModifiers ace;
    ace.ExperienceLevel = aiExperienceLevel_Ace;
    ace.TimeDilationModifier = 2.0f;
    records.params.AceKillModifiers.push_back(ace);
    ace.TimeDilationModifier = 7.0f;  // the second entry of a level is never used
    records.params.AceKillModifiers.push_back(ace);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        world.entities.erase(1);
        world.order = {0};
        Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), c.forward).experienceLevel = c.level;
        world.difficulty.timeDilationMultiplier = c.difficulty;
        EnterOn(1);
        // Calling back on an empty vector is undefined, so this has to stop the test first.
        ASSERT_FALSE(world.globalScales.empty());
        EXPECT_NEAR(world.globalScales.back(), c.expected, 1e-5f);
        EXPECT_EQ(Manager().state, aiAceKillState_InZone);
        // Without this the next row would enter on a manager that is already in the zone.
        aiAceKillZoneManager::DestroyInstance();
    }
}

TEST_F(aiAceKillEntry, EventsCameraAndDepthOfField)
{
    Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f));
    EnterOn(1);
    ASSERT_EQ(world.activated.size(), 1u);
    const evEvent_AceKillActivated& event = world.activated[0];
    EXPECT_EQ(event.playerId, 0);
    EXPECT_EQ(event.targetId, 1);
    EXPECT_FLOAT_EQ(event.charge, 0.3f);
    // Outside a network game there is no start time to send, and -1 stands in its place; the
    // networked test expects the network time here.
    EXPECT_EQ(event.slowMotion, -1.0f);
    EXPECT_EQ(event.value, 0);
    EXPECT_EQ(aiAceKill_GetActivatedPosition(event).z, 300.0f);
    ASSERT_FALSE(world.blends.empty());
    EXPECT_EQ(world.blends.back().slot, aiAceKill_Stage1CameraSlot);
    EXPECT_EQ(world.blends.back().time, 0.5f);
    EXPECT_EQ(world.blends.back().mode, 0);
    EXPECT_EQ(world.handHeld.back(), "AceKill");
    ASSERT_EQ(world.focuses.size(), 1u);
    EXPECT_EQ(world.focuses[0].entity, 1);
    EXPECT_EQ(world.focuses[0].overshoot, 15.0f);
    EXPECT_EQ(world.focuses[0].time, 0.4f);
    EXPECT_EQ(world.statistics[aiAceKillStatistic_Attempts], 1.0f);
    EXPECT_EQ(world.beingAceKilled, std::vector<int32_t>{1});
    // Entry offset: the player in the target's frame.
    EXPECT_NEAR(Manager().entryOffset.z, -300.0f, 1e-3f);

    // The focus is corrected once the overshoot move has ended.
    aiAceKillZoneManager& m = Manager();
    world.dofMoving = true;
    m.Update(0.01f);
    // While the depth of field is still moving, no second focus may be requested, or it would cut
    // the overshoot short.
    EXPECT_EQ(world.focuses.size(), 1u);
    world.dofMoving = false;
    m.Update(0.01f);
    ASSERT_EQ(world.focuses.size(), 2u);
    EXPECT_EQ(world.focuses[1].overshoot, 0.0f);
    EXPECT_EQ(world.focuses[1].time, 0.3f);

    // A miss: failure counted, state-change kind 6, cool-down, then back to the player camera.
    world.crosshairHit = {};
    // Firing with nothing under the crosshair is what makes the shot a miss.
    world.firing = true;
    m.Update(0.01f);
    EXPECT_EQ(m.state, aiAceKillState_Missed);
    EXPECT_EQ(world.statistics[aiAceKillStatistic_Failures], 1.0f);
    EXPECT_EQ(world.CountChanges(aiAceKillChange_LeftMissed), 1);
    EXPECT_EQ(world.blends.back().slot, 2);
    EXPECT_EQ(world.blends.back().mode, 6);
    EXPECT_EQ(world.handHeld.back(), "Default");
    // Time must return to normal speed at the miss itself, not after the cool-down.
    EXPECT_EQ(world.globalScales.back(), 1.0f);
    EXPECT_EQ(world.beingAceKilled.back(), -2);
    world.firing = false;
    // One second outlasts the cool-down. Leaving therefore reports two changes in turn: LeftMissed
    // at the shot and Left on the return to idle.
    m.Update(1.0f);
    EXPECT_EQ(m.state, aiAceKillState_Idle);
    EXPECT_EQ(world.CountChanges(aiAceKillChange_Left), 1);
    EXPECT_EQ(world.effectResets, std::vector<float>{1.0f});
}

TEST_F(aiAceKillEntry, NetworkedSlowDownUsesThePlayersTemporalEvent)
{
    for (const bool sphere : {false, true})
    {
        SCOPED_TRACE(sphere);
        world.network = true;
        world.sphere = sphere;
        world.networkTime = 12.5f;
        records.params.BubbleInnerRadius = 100.0f;
        records.params.BubbleOuterRadius = 300.0f;
        world.entities.erase(1);
        world.order = {0};
        // The recorded calls pile up in the shared world, so they are cleared for the second pass
        // to count exactly one event again.
        world.globalScales.clear();
        world.activated.clear();
        world.playerEvents.clear();
        Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f));
        EnterOn(1);
        // In a network game the global time scale is left alone; the slow-down travels as an event
        // on the player instead.
        EXPECT_TRUE(world.globalScales.empty());
        ASSERT_EQ(world.playerEvents.size(), 1u);
        const aiAceKillTemporalEvent& event = world.playerEvents[0];
        EXPECT_EQ(event.kind, sphere ? 1 : 0);
        // The two words carry the bubble's inner and outer radius in sphere mode, and 0 and 1
        // otherwise.
        EXPECT_EQ(event.words[0], sphere ? 100.0f : 0.0f);
        EXPECT_EQ(event.words[1], sphere ? 300.0f : 1.0f);
        EXPECT_EQ(event.scale, 1.0f);
        EXPECT_FLOAT_EQ(event.target, 0.3f);
        // The rate is signed: going from 1.0 to 0.3 within 0.5 s gives -1.4 per second.
        EXPECT_FLOAT_EQ(event.rate, -(1.0f - 0.3f) / 0.5f);
        ASSERT_EQ(world.activated.size(), 1u);
        EXPECT_EQ(world.activated[0].slowMotion, 12.5f);
        EXPECT_EQ(world.activated[0].value, sphere ? 1 : 0);
        aiAceKillZoneManager::DestroyInstance();
    }
}

TEST_F(aiAceKillEntry, CrosshairStartsOnTheAimRayWithinOneAndAHalfExtents)
{
    struct Case
    {
        maVector3D rayEnd;
        float x;
        float y;
    };
    // The ray is taken at the target's distance and divided by the extent. An end of (10, 5, 1000)
    // passes z = 300 at (3, 1.5), which gives 0.6 and 0.3. An x of 100 passes at 30, which would
    // be 6 and is limited to 1.5.
    const Case cases[] = {
        {maVector3D(10.0f, 5.0f, 1000.0f), 0.6f, 0.3f},
        {maVector3D(100.0f, 0.0f, 1000.0f), 1.5f, 0.0f},
        {maVector3D(-100.0f, -100.0f, 1000.0f), -1.5f, -1.5f},
    };
    Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f));
    for (const Case& c : cases)
    {
        world.rayEnd = c.rayEnd;
        EnterOn(1);  // extents 5 (the radius): 3 m off is 0.6
        EXPECT_NEAR(Manager().crosshair[0], c.x, 1e-4f);
        EXPECT_NEAR(Manager().crosshair[1], c.y, 1e-4f);
        aiAceKillZoneManager::DestroyInstance();
    }
    // Zero extents never divide.
    records.params.BoundingEllipseScale = 0.0f;
    world.rayEnd = maVector3D(10.0f, 5.0f, 1000.0f);
    // A scale of 0 makes the extents 0, and the crosshair then starts in the centre instead of at
    // an infinite or undefined position.
    EnterOn(1);
    EXPECT_EQ(Manager().crosshair[0], 0.0f);
    EXPECT_EQ(Manager().crosshair[1], 0.0f);
}

TEST_F(aiAceKillEntry, CrosshairDynamics)
{
    Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f));
    EnterOn(1);
    aiAceKillZoneManager& m = Manager();
    world.roll = -1.0f;
    // A negative roll moves the crosshair to positive x. The position uses the velocity already
    // updated in this step: 1 x 0.5 = 0.5.
    m.UpdateCrosshair(0.5f);
    EXPECT_FLOAT_EQ(m.crosshairVelocity[0], 1.0f);
    EXPECT_FLOAT_EQ(m.crosshair[0], 0.5f);
    // Past the threshold (1) it is pushed back by the excess and outward motion is damped.
    records.params.CrosshairConstraintRepelStrength = 2.0f;
    records.params.CrosshairConstraintDampStrength = 1.0f;
    world.roll = 0.0f;
    m.crosshair[0] = 1.0f;
    m.crosshairVelocity[0] = 1.0f;
    // The move comes before the push: x first goes from 1 to 1.5 at the old velocity, and the
    // excess is taken from that new position.
    m.UpdateCrosshair(0.5f);
    // x = 1.5, excess 0.5: v = 1 - 0.5 x 2 x 1.5 = -0.5, inward, not damped.
    EXPECT_FLOAT_EQ(m.crosshair[0], 1.5f);
    EXPECT_FLOAT_EQ(m.crosshairVelocity[0], -0.5f);
    m.crosshair[0] = 1.2f;
    m.crosshairVelocity[0] = 1.0f;
    records.params.CrosshairConstraintRepelStrength = 0.0f;
    // With no repulsion and a step of zero, damping is the only thing left to change the velocity,
    // which also shows that it does not scale with the step.
    m.UpdateCrosshair(0.0f);
    // Outward with excess 0.2: damped by 1 - 0.2.
    EXPECT_FLOAT_EQ(m.crosshairVelocity[0], 0.8f);
}

TEST_F(aiAceKillEntry, PlayerSpeedInTheZone)
{
    struct Case
    {
        const char* name;
        maVector3D forward;
        float speed;
        float expected;
    };
    // Each drive step closes a tenth of the gap between the player's 100 and the wanted speed: 94
    // for a wanted 40, 90.5 for the minimum of 5, and 105 for 150.
    const Case cases[] = {
        {"head on: MinSpeedHeadOn", maVector3D(0.0f, 0.0f, -1.0f), 100.0f, 100.0f + (40.0f - 100.0f) * 0.1f},
        {"slow: at least 5", maVector3D(0.0f, 0.0f, 1.0f), 2.0f, 100.0f + (5.0f - 100.0f) * 0.1f},
        {"faster: its speed", maVector3D(0.0f, 0.0f, 1.0f), 150.0f, 105.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        world.entities.erase(1);
        world.order = {0};
        world.poses.clear();
        Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), c.forward, c.speed);
        EnterOn(1);
        Manager().DrivePlayer(1);
        ASSERT_EQ(world.poses.size(), 1u);
        EXPECT_NEAR(world.poses[0].speed, c.expected, 1e-4f);
        // The position advances by a thirtieth of a second at the old speed of 100, before the
        // newly blended speed has any effect.
        EXPECT_NEAR(world.poses[0].position.z, 100.0f / 30.0f, 1e-4f);
        EXPECT_TRUE(Manager().IsDrivingPlayer());
        aiAceKillZoneManager::DestroyInstance();
    }
}

TEST_F(aiAceKillEntry, ThePlayerTurnsTowardsTheAimPoint)
{
    Enemy(1, maVector3D(100.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f));
    world.rayEnd = maVector3D(100.0f, 0.0f, 300.0f);
    EnterOn(1);
    aiAceKillZoneManager& m = Manager();
    m.DrivePlayer(1);
    ASSERT_EQ(world.poses.size(), 1u);
    // Axis 2 of the orientation is the forward direction and axis 0 the sideways one.
    const maVector3D forward = maMatrix4x4_GetAxis(world.poses[0].orientation, 2);
    // The camera sits at the origin: the nose now points at the target's centre.
    const maVector3D expected = aiAceKillMaths::Normalised(maVector3D(100.0f, 0.0f, 300.0f), forward);
    EXPECT_NEAR(forward.x, expected.x, 1e-4f);
    EXPECT_NEAR(forward.z, expected.z, 1e-4f);
    // The side axis must keep unit length, or the turn would have brought scale into the
    // orientation.
    EXPECT_NEAR(aiAceKillMaths::Length(maMatrix4x4_GetAxis(world.poses[0].orientation, 0)), 1.0f, 1e-4f);
}

TEST_F(aiAceKillEntry, ScreenEffectsReachTheirZoneValuesAfterTheCameraTime)
{
    Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f));
    EnterOn(1);
    aiAceKillZoneManager& m = Manager();
    // Half of the 0.5 s camera time has passed, so the mist has to lie strictly between its
    // limits; the exact curve is left open.
    m.UpdateScreenEffects(0.25f);
    EXPECT_GT(world.redMist, 0.2f);
    EXPECT_LT(world.redMist, 0.5f);
    m.UpdateScreenEffects(0.25f);
    EXPECT_FLOAT_EQ(world.redMist, 0.5f);
    EXPECT_FLOAT_EQ(world.vignette[0], 0.8f);
    EXPECT_FLOAT_EQ(world.vignette[1], 0.9f);
    // Time beyond the end must not push the blend past 1, so the values stay where they are.
    m.UpdateScreenEffects(0.25f);
    EXPECT_FLOAT_EQ(world.redMist, 0.5f);
    // One target in range: the mist centre is 3/4 the aim end, 1/4 the target.
    EXPECT_FLOAT_EQ(world.redMistCentre.z, 0.75f * 1000.0f + 0.25f * 300.0f);
    // Outside states 2 and 4 the mist is 0 and the vignette at its base; the blend stays.
    m.state = aiAceKillState_Locked;
    m.UpdateScreenEffects(0.25f);
    EXPECT_EQ(world.redMist, 0.0f);
    EXPECT_FLOAT_EQ(world.vignette[0], 0.1f);
    // Because the blend is kept, a return to the zone would not fade the effects in from the
    // start.
    EXPECT_EQ(m.effectsBlend, 1.0f);
    // An empty gauge resets the blend and leaves the effects alone.
    m.SetGauge(0.0f);
    m.UpdateScreenEffects(0.25f);
    EXPECT_EQ(m.effectsBlend, 0.0f);
    EXPECT_EQ(world.redMist, 0.0f);
    // A zero camera time completes the blend at once.
    records.params.SwitchToAKZCameraTime = 0.0f;
    // The gauge has to be refilled first, since an empty one keeps resetting the blend. The blend
    // restarts from 0 here, so reaching the full mist in 0.1 s can only come from the zero camera
    // time.
    m.SetGauge(0.5f);
    m.state = aiAceKillState_InZone;
    m.UpdateScreenEffects(0.1f);
    EXPECT_FLOAT_EQ(world.redMist, 0.5f);
}

TEST_F(aiAceKillEntry, ThePlayerBeingDrivenOrAnEmptyGaugeEndsTheZone)
{
    Enemy(1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f));
    EnterOn(1);
    aiAceKillZoneManager& m = Manager();
    m.Update(0.01f);
    EXPECT_EQ(m.state, aiAceKillState_InZone);
    EXPECT_TRUE(m.IsDrivingPlayer());
    // The cheat for an unlimited ace kill keeps the gauge from draining in the zone.
    world.cheats = 1u << 5;
    // The gauge is compared for exact equality after half a second, so even a slight drain would
    // fail.
    const float gauge = m.GetGauge();
    m.Update(0.5f);
    EXPECT_EQ(m.GetGauge(), gauge);
    world.cheats = 0;
    // So little is left that half a second empties it. Running dry ends in the same state as a
    // missed shot.
    m.SetGauge(0.001f);
    m.gaugeArmed = false;
    m.Update(0.5f);
    EXPECT_EQ(m.state, aiAceKillState_Missed);
}
