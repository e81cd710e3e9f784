/*
 * Drives aiFlakBattery with a scripted world in place of the game's, so that each choice of
 * target, marker and shot can be checked by number. A test fills the placement record, builds a
 * battery with one gun, then calls Update with its own time steps; the battery asks the fake world
 * for guns, targets and lines of sight and sends its flags, aims and shots back to it, where they
 * are recorded. Markers also arrive by a second path, as flak fire records applied by battery id.
 * Game state, the debug messages, the battery list and the host flag are shared by the whole
 * program, so the fixture sets up or clears them around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/Mission/AI_Enumerations.h"
#include "AI/SkyDefences/AI_FlakBattery.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Events/EV_EventTypes.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Metagame/State/ME_GameState.h"
#include "Utility/EN_Environment.h"

namespace
{
// Entity ids as the fake world's maps know them. They are not member indices: the gun with id 10
// is member 0 of its battery.
constexpr int32_t kGun = 10;
constexpr int32_t kBomber = 20;
constexpr int32_t kPlayer = 30;

// A development (not retail) environment while it exists, so that on-screen reports are kept;
// the test program's own environment comes back afterwards.
class DevelopmentEnvironment
{
public:
    DevelopmentEnvironment()
    {
        // The arguments have to be read before the delete below, as the instance that hands them
        // out is gone afterwards. Without a current environment m_argv stays null, and the
        // destructor then leaves none behind.
        if (const enEnvironment* current = enEnvironment_GetInstance())
        {
            m_argc = current->GetArgumentCount();
            m_argv = current->GetArguments();
        }
        enEnvironment_Delete();
        enEnvironment_Create(2, m_arguments);
    }
    ~DevelopmentEnvironment()
    {
        // The body of a destructor runs before the members go, so the environment built on
        // m_arguments is deleted while those strings still exist.
        enEnvironment_Delete();
        if (m_argv != nullptr)
            if (enEnvironment* environment = enEnvironment_Create(m_argc, m_argv))
                environment->SetLoggingForced(true);
    }

private:
    char m_program[16] = "tests";
    char m_serve[8] = "-serve";
    // Laid out like the argv of main: two writable strings and a closing null, hence the count of
    // 2 passed to enEnvironment_Create and the char arrays instead of literals.
    char* m_arguments[3] = {m_program, m_serve, nullptr};
    int32_t m_argc = 0;
    char** m_argv = nullptr;
};

// Guns and targets by entity id; the target query answers the chosen target.
class FakeWorld : public aiFlakBatteryWorld
{
public:
    // An unknown id answers false and leaves the output untouched. A known one is copied out, so a
    // test that changes the map changes what the next call sees.
    bool GetGun(int32_t entity, aiFlakGunInfo* gun) override
    {
        const auto found = guns.find(entity);
        if (found == guns.end())
            return false;
        *gun = found->second;
        return true;
    }
    bool GetTarget(int32_t entity, aiFlakTargetInfo* target) override
    {
        const auto found = targets.find(entity);
        if (found == targets.end())
            return false;
        *target = found->second;
        return true;
    }
    // Answers the preset target whatever the query asks, so limits on range, angle or height must
    // be enforced by the battery itself. The query is copied so that a test can examine it once
    // Update has returned.
    int32_t FindTarget(const aiQuery& query) override
    {
        ++queries;
        lastQuery = query;
        return target;
    }
    bool IsBlocked(const maVector3D&, const maVector3D&) override { return blocked; }
    // The tests take the time of this call as the time a marker was placed. The three flags are
    // copied by value, because the array parameter is only a pointer to the caller's bytes.
    void SetGunFlags(int32_t, const uint8_t flags[3]) override
    {
        markerTimes.push_back(now);
        lastFlags = {flags[0], flags[1], flags[2]};
    }
    void FireGun(int32_t, const maVector3D& aim, const uint8_t[3]) override
    {
        shotTimes.push_back(now);
        shots.push_back(aim);
    }
    void AimGun(int32_t, float, const maVector3D&) override { ++aims; }

    std::map<int32_t, aiFlakGunInfo> guns;
    std::map<int32_t, aiFlakTargetInfo> targets;
    int32_t target = -1;
    bool blocked = false;
    // The test's own clock, used to stamp markers and shots. The battery never reads it and knows
    // only the dt given to Update, so a test that checks times must advance both together.
    float now = 0.0f;
    int32_t queries = 0;
    int32_t aims = 0;
    aiQuery lastQuery = {};
    std::vector<float> markerTimes;
    std::vector<float> shotTimes;
    std::vector<maVector3D> shots;
    std::vector<int32_t> lastFlags;
};

class FlakBatteryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        meGameState::CreateInstance();
        dsDebugMessage::CreateInstance();
        // With this gun at the origin, the default target at (0, 1000, 500) is about 1118 away and
        // 27 degrees from straight up. That is inside the range of 5000, the angle of 80 and the
        // ceiling of 4000, so nothing refuses it unless a test narrows a limit.
        aiFlakGunInfo gun{maVector3D(0.0f, 0.0f, 0.0f), 5000.0f, 80.0f, 0.0f, 0.0f, 4000.0f, true};
        m_world.guns[kGun] = gun;
        m_world.targets[kBomber] = Target(aiEntityType_ComplexAIAircraft, maVector3D(100.0f, 0.0f, 0.0f));
        m_world.targets[kPlayer] = Target(aiEntityType_PlayerAircraft, maVector3D(100.0f, 0.0f, 0.0f));
        m_world.target = kBomber;
        // No scatter and no aim error unless a test asks for them.
        m_placement.MarkerAccuracy_AI = m_placement.MarkerAccuracy_Player = 0.0f;
        m_placement.Accuracy_AI = m_placement.Accuracy_Player = 0.0f;
        m_placement.SetStatus(aiPlacementStatus_Active);
    }
    void TearDown() override
    {
        // Batteries go first, while the game state and the m_world they point to still exist. The
        // host flag lives outside the fixture and would otherwise carry over into the next test.
        aiFlakBatteries_Destroy();
        aiNetwork_SetHost(false);
        if (meGameState::GetInstance() != nullptr)
            meGameState::GetInstance()->SetNetworkGame(false);
        dsDebugMessage::DestroyInstance();
        meGameState::DestroyInstance();
    }

    // Position is the same for every target and nothing in the fake world moves it. Velocity
    // therefore affects only where the battery puts its marker, and that marker stays at one
    // computable point.
    static aiFlakTargetInfo Target(int32_t type, const maVector3D& velocity)
    {
        aiFlakTargetInfo target;
        target.position = maVector3D(0.0f, 1000.0f, 500.0f);
        target.velocity = velocity;
        target.orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
        target.entityType = type;
        return target;
    }
    // Hands the battery to the shared list, where the functions that take a battery id can find
    // it. The returned reference is good only until aiFlakBatteries_Destroy. The tests fill in
    // m_placement before calling this.
    aiFlakBattery& MakeBattery()
    {
        auto battery = std::make_unique<aiFlakBattery>(m_placement);
        battery->SetWorld(&m_world);
        battery->AddMember(kGun);
        return aiFlakBatteries_Add(std::move(battery));
    }
    void Run(aiFlakBattery& battery, float seconds, float dt)
    {
        // Rounded rather than truncated, since a step such as 0.1 has no exact float value and the
        // quotient could fall just below the whole number, which would lose a frame.
        const int32_t frames = int32_t(std::lround(seconds / dt));
        for (int32_t i = 0; i < frames; ++i)
        {
            // The clock moves before the update, so events carry the time at the end of their
            // frame: a marker placed by the first update of 0.1 s is stamped 0.1, not 0.
            m_world.now += dt;
            battery.Update(dt);
        }
    }

    aiFlakBatteryPlacement m_placement;
    FakeWorld m_world;
};

TEST_F(FlakBatteryTest, AsksForAnAirborneEnemyAircraftInTheGunsRange)
{
    aiFlakBattery& battery = MakeBattery();
    battery.Update(0.1f);
    ASSERT_EQ(m_world.queries, 1);
    const aiQuery& query = m_world.lastQuery;
    EXPECT_EQ(query.m_entityTypeMask, 7u);
    EXPECT_EQ(query.m_unitTypeMask, 16414u);
    EXPECT_EQ(query.m_queryType, aiQueryType_RandomEnemy);
    // The querier is the gun's entity, and the box is the gun's range of 5000 to either side of
    // its position at the origin.
    EXPECT_EQ(query.m_querierId, kGun);
    EXPECT_EQ(query.m_tokenCondition, aiQueryTokens_Any);
    EXPECT_EQ(query.m_readiness, aiQueryReadiness_Airborne);
    EXPECT_FLOAT_EQ(query.m_boxMin[0], -5000.0f);
    EXPECT_FLOAT_EQ(query.m_boxMax[1], 5000.0f);
}

TEST_F(FlakBatteryTest, ThePlayerGetsAtMostItsMarkersPerWindow)
{
    m_placement.MaxMarkers_Player = 2;
    // Equal minimum and maximum take the randomness out of an interval; other tests here do the
    // same.
    m_placement.MarkerTimeMin_Player = m_placement.MarkerTimeMax_Player = 10.0f;
    m_placement.MarkerTimeMin_AI = m_placement.MarkerTimeMax_AI = 1.0f;
    m_placement.ShotsMin_Player = m_placement.ShotsMax_Player = 1;
    m_world.target = kPlayer;
    aiFlakBattery& battery = MakeBattery();
    Run(battery, 25.0f, 0.1f);
    // Two markers at the window's start (the second after the gun's 1-second retarget), none for
    // the rest of the 10 seconds, then a new window.
    ASSERT_GE(m_world.markerTimes.size(), 4u);
    EXPECT_NEAR(m_world.markerTimes[0], 0.1f, 1e-3f);
    EXPECT_NEAR(m_world.markerTimes[1], 1.1f, 0.11f);
    EXPECT_GE(m_world.markerTimes[2], 10.0f);
    EXPECT_LE(m_world.markerTimes[2], 10.3f);
    EXPECT_LE(m_world.markerTimes[3] - m_world.markerTimes[2], 1.1f);
    // In 25 seconds windows open at about 0.1, 10.1 and 20.1, with two markers each, which makes
    // 6.
    EXPECT_EQ(m_world.markerTimes.size(), 6u);
    // Player markers spare the team's AI.
    EXPECT_EQ(m_world.lastFlags, (std::vector<int32_t>{1, 1, 0}));
}

TEST_F(FlakBatteryTest, TheMarkerLeadsTheTargetClampedAndTheFuseIsItsFlightTime)
{
    struct Case
    {
        const char* name;
        maVector3D velocity;
        float pause;
        float distMin;
        float distMax;
        float lead;
        // The marker's timer after the update that placed it: the fuse, or, when the fuse was
        // 0, the interval after the shot that update fired.
        float timer;
        uint32_t shots;
    };
    // The lead is speed times pause, held between distMin and distMax. Row one: 100 * 1.5 = 150,
    // cut to 100. Row two: 100 * 0.2 = 20, raised to 50. Row three: 60 * 1.0 = 60, kept. The
    // moving target needs 1.0, 0.5 and 1.0 seconds to cover these, and the timer stands 0.1 below
    // that each time: 0.9, 0.4 and 0.9.
    const Case cases[] = {
        {"clamped to the longest lead", maVector3D(100.0f, 0.0f, 0.0f), 1.5f, 1.0f, 100.0f, 100.0f, 0.9f, 0},
        {"lengthened to the shortest lead", maVector3D(100.0f, 0.0f, 0.0f), 0.2f, 50.0f, 300.0f, 50.0f, 0.4f, 0},
        {"within the limits", maVector3D(0.0f, 0.0f, 60.0f), 1.0f, 1.0f, 100.0f, 60.0f, 0.9f, 0},
        // A standing target is at its marker at once: fuse 0, the first shot goes at once.
        {"standing still", maVector3D(0.0f, 0.0f, 0.0f), 1.5f, 1.0f, 100.0f, 0.0f, 1.0f, 1},
    };
    for (const Case& c : cases)
    {
        // Drops the battery of the previous case, so that every case starts without markers and
        // with fresh timers, and with the placement values set below.
        aiFlakBatteries_Destroy();
        m_placement.Pause_AI = c.pause;
        m_placement.MarkerDistMin_AI = c.distMin;
        m_placement.MarkerDistMax_AI = c.distMax;
        // Longer than the test runs, so there is one marker at most and its numbers cannot be
        // mixed up with those of a second.
        m_placement.MarkerTimeMin_AI = m_placement.MarkerTimeMax_AI = 100.0f;
        m_world.targets[kBomber] = Target(aiEntityType_ComplexAIAircraft, c.velocity);
        aiFlakBattery& battery = MakeBattery();
        // A step of zero places the marker without running its fuse down, so the timer can be
        // compared with the full fuse.
        battery.Update(0.0f);
        ASSERT_EQ(battery.GetMarkers().size(), 1u) << c.name;
        const aiFlakMarker& marker = battery.GetMarkers()[0];
        const maVector3D at = m_world.targets[kBomber].position;
        EXPECT_NEAR(maVector3D::Distance(marker.position, at), c.lead, 1e-3f) << c.name;
        EXPECT_NEAR(marker.timer, c.timer, 1e-4f) << c.name;
        EXPECT_EQ(battery.GetShotsFired(), c.shots) << c.name;
        EXPECT_EQ(marker.kind, aiFlakMarkerKind_AI) << c.name;
        // The member is the index of the gun within the battery, 0 for the only one, and not its
        // entity id.
        EXPECT_EQ(marker.member, 0) << c.name;
    }
}

TEST_F(FlakBatteryTest, ThreeShotsOneIntervalApartThenTheMarkerGoes)
{
    m_placement.ShotsMin_AI = m_placement.ShotsMax_AI = 3;
    // RateOfFire_AI is the time between two shots in seconds, not shots per second: 0.5 puts them
    // half a second apart.
    m_placement.RateOfFire_AI = 0.5f;
    m_placement.Pause_AI = 1.5f;
    // The pause asks for a lead of 150, which this cuts to 100. At a speed of 100 that is one
    // second of flight, which gives the fuse of 0.9.
    m_placement.MarkerDistMax_AI = 100.0f;
    m_placement.MarkerTimeMin_AI = m_placement.MarkerTimeMax_AI = 100.0f;
    aiFlakBattery& battery = MakeBattery();
    constexpr float kStep = 0.05f;
    float removedAt = -1.0f;
    for (int32_t frame = 1; frame <= 80; ++frame)
    {
        m_world.now = float(frame) * kStep;
        battery.Update(kStep);
        // Keeps the first moment at which the list is empty. The marker outlives its last shot by
        // one more interval, 1.9 + 0.5 = 2.4, and since no second marker comes within the 4
        // seconds, an empty list means that this one has gone.
        if (removedAt < 0.0f && frame > 1 && battery.GetMarkers().empty())
            removedAt = m_world.now;
    }
    // The fuse is 0.9 s: shots at 0.9, 1.4 and 1.9, the marker gone at 2.4.
    ASSERT_EQ(m_world.shotTimes.size(), 3u);
    EXPECT_NEAR(m_world.shotTimes[0], 0.9f, kStep + 1e-3f);
    EXPECT_NEAR(m_world.shotTimes[1], 1.4f, kStep + 1e-3f);
    EXPECT_NEAR(m_world.shotTimes[2], 1.9f, kStep + 1e-3f);
    EXPECT_NEAR(removedAt, 2.4f, kStep + 1e-3f);
    EXPECT_EQ(battery.GetShotsFired(), 3u);
    // Without aim error every shot goes to the marker.
    for (const maVector3D& shot : m_world.shots)
        EXPECT_NEAR(shot.x, 100.0f, 1e-3f);
}

TEST_F(FlakBatteryTest, ShotsScatterWithinTheAccuracy)
{
    m_placement.Accuracy_AI = 20.0f;
    m_placement.Pause_AI = 1.0f;
    m_placement.MarkerDistMax_AI = 100.0f;
    m_placement.ShotsMin_AI = 1;
    m_placement.ShotsMax_AI = 5;
    m_placement.MarkerTimeMin_AI = 0.1f;
    m_placement.MarkerTimeMax_AI = 0.3f;
    aiFlakBattery& battery = MakeBattery();
    Run(battery, 20.0f, 0.05f);
    ASSERT_GT(m_world.shots.size(), 20u);
    // The target at (0, 1000, 500) flies along x at 100 and the pause is 1 second, so every marker
    // lands here. The accuracy bounds each axis separately, so a shot may lie farther than 20 from
    // the marker in a straight line.
    const maVector3D marker(100.0f, 1000.0f, 500.0f);
    for (const maVector3D& shot : m_world.shots)
    {
        EXPECT_LE(std::fabs(shot.x - marker.x), 20.0f + 1e-3f);
        EXPECT_LE(std::fabs(shot.y - marker.y), 20.0f + 1e-3f);
        EXPECT_LE(std::fabs(shot.z - marker.z), 20.0f + 1e-3f);
    }
}

TEST_F(FlakBatteryTest, ARefusedTargetIsRetriedAtTheNextUpdate)
{
    struct Case
    {
        const char* name;
        bool blocked;
        aiFlakGunInfo gun;
    };
    // The target is moved to (0, 1000, 1000) in the loop, about 1414 from the gun. The open gun
    // would accept it, and each variant breaks one limit: 45 degrees against 10, 1414 against a
    // shortest range of 2000, a height of 1000 against 500.
    const aiFlakGunInfo open{maVector3D(0.0f, 0.0f, 0.0f), 5000.0f, 80.0f, 0.0f, 0.0f, 4000.0f, true};
    aiFlakGunInfo steep = open;
    steep.maxAngle = 10.0f; // the target stands 45 degrees from straight up
    aiFlakGunInfo near = open;
    near.minRange = 2000.0f;
    aiFlakGunInfo low = open;
    low.ceilingHeight = 500.0f;
    const Case cases[] = {
        {"line of sight blocked", true, open},
        {"too far from straight up", false, steep},
        {"nearer than the shortest range", false, near},
        {"above the highest height", false, low},
    };
    // A marker placed would hold the gun back for 5 seconds. Three queries in three updates
    // therefore show that a refusal does not start that wait.
    m_placement.MarkerTimeMin_AI = m_placement.MarkerTimeMax_AI = 5.0f;
    for (const Case& c : cases)
    {
        aiFlakBatteries_Destroy();
        m_world.queries = 0;
        m_world.blocked = c.blocked;
        m_world.guns[kGun] = c.gun;
        m_world.targets[kBomber].position = maVector3D(0.0f, 1000.0f, 1000.0f);
        aiFlakBattery& battery = MakeBattery();
        for (int32_t frame = 0; frame < 3; ++frame)
            battery.Update(0.1f);
        EXPECT_TRUE(battery.GetMarkers().empty()) << c.name;
        EXPECT_EQ(m_world.queries, 3) << c.name;
        EXPECT_FLOAT_EQ(battery.GetMembers()[0].retargetTimer, 0.0f) << c.name;
    }
    m_world.blocked = false;
}

TEST_F(FlakBatteryTest, WhoIsMarkedFollowsTheEnabledSettings)
{
    // The two switches are independent: the disabled player leaves AI aircraft as targets, and the
    // reverse. The kind is compared only in rows where a marker is expected.
    struct Case
    {
        const char* name;
        int32_t target;
        bool playerEnabled;
        bool aiEnabled;
        bool marked;
        int32_t kind;
    };
    const Case cases[] = {
        {"player, enabled", kPlayer, true, true, true, aiFlakMarkerKind_Player},
        {"player, disabled", kPlayer, false, true, false, 0},
        {"AI aircraft while the player is disabled", kBomber, false, true, true, aiFlakMarkerKind_AI},
        {"AI aircraft, disabled", kBomber, true, false, false, 0},
    };
    m_placement.MarkerTimeMin_AI = m_placement.MarkerTimeMax_AI = 100.0f;
    for (const Case& c : cases)
    {
        aiFlakBatteries_Destroy();
        m_placement.Enabled_Player = c.playerEnabled;
        m_placement.Enabled_AI = c.aiEnabled;
        m_world.target = c.target;
        aiFlakBattery& battery = MakeBattery();
        battery.Update(0.0f);
        ASSERT_EQ(battery.GetMarkers().size(), c.marked ? 1u : 0u) << c.name;
        if (c.marked)
        {
            EXPECT_EQ(battery.GetMarkers()[0].kind, c.kind) << c.name;
        }
    }
}

TEST_F(FlakBatteryTest, WithoutAADefencesOrSwitchedOffNothingHappens)
{
    m_placement.MarkerTimeMin_AI = m_placement.MarkerTimeMax_AI = 100.0f;
    m_placement.Pause_AI = 1.5f;
    m_placement.MarkerDistMax_AI = 100.0f;
    aiFlakBattery& battery = MakeBattery();
    battery.Update(0.0f);
    ASSERT_EQ(battery.GetMarkers().size(), 1u);
    // The fuse is under a second, while the two stretches below last 5 seconds each. If either of
    // them let time reach the marker, it would fire and its timer would change.
    const float timer = battery.GetMarkers()[0].timer;

    meGameState::GetInstance()->SetAADefencesEnabled(false);
    Run(battery, 5.0f, 0.1f);
    // Turned on again before the battery itself is switched off, so that the second stretch tests
    // the battery's own switch alone.
    meGameState::GetInstance()->SetAADefencesEnabled(true);
    ASSERT_TRUE(aiFlakBattery_SetActive(battery.GetPlacementId(), false));
    Run(battery, 5.0f, 0.1f);
    EXPECT_EQ(m_world.queries, 1);
    EXPECT_TRUE(m_world.shotTimes.empty());
    // The single aim, like the single query, comes from the first update; a battery that is held
    // off does not turn its gun either.
    EXPECT_EQ(m_world.aims, 1);
    // The marker waits.
    ASSERT_EQ(battery.GetMarkers().size(), 1u);
    EXPECT_FLOAT_EQ(battery.GetMarkers()[0].timer, timer);
    // An id that belongs to no battery is reported by the return value.
    EXPECT_FALSE(aiFlakBattery_SetActive(9999, true));
}

TEST_F(FlakBatteryTest, TheMarkerListHoldsTwoHundredAndReportsWhenFull)
{
    // Must exist before the limit is reached, since the report is looked up among the kept
    // messages at the end.
    DevelopmentEnvironment development;
    m_placement.ShotsMin_AI = m_placement.ShotsMax_AI = 50;
    m_placement.RateOfFire_AI = 100.0f;
    // With no wait between markers each update can add one, and with steps of zero none of them
    // uses up its 50 shots. So 210 updates go 10 past the limit of 200.
    m_placement.MarkerTimeMin_AI = m_placement.MarkerTimeMax_AI = 0.0f;
    aiFlakBattery& battery = MakeBattery();
    for (int32_t frame = 0; frame < 210; ++frame)
        battery.Update(0.0f);
    EXPECT_EQ(battery.GetMarkers().size(), size_t(aiFlakBattery::kMaxMarkers));
    bool reported = false;
    for (const crString& line : dsDebugMessage::GetInstance()->GetMessages())
        reported |= std::string(line.c_str()).find("Limit of 200 flak markers reached.") != std::string::npos;
    EXPECT_TRUE(reported);
    evEvent_FlakFire record;
    record.batteryId = battery.GetPlacementId();
    record.targetId = kBomber;
    // One shot is a valid count and both ids are known, so the full list is what makes AddMarker
    // refuse this record.
    record.shots = 1;
    EXPECT_FALSE(battery.AddMarker(record));
}

TEST_F(FlakBatteryTest, AFlakFireRecordPlacesTheSameMarkerHere)
{
    // The highest number of shots a record may carry for this battery: 3 and 1 are taken, 5 is
    // refused.
    m_placement.ShotsMax_AI = 4;
    m_placement.Pause_AI = 1.5f;
    m_placement.MarkerDistMax_AI = 100.0f;
    aiFlakBattery& battery = MakeBattery();
    // A record carries its arrival as a point in network time, and the fuse is what remains of it:
    // now + 0.5 gives 0.5, while now - 2 has passed and gives 0 rather than a negative fuse.
    const float now = ngTimeManager::GetNetworkTime();

    struct Case
    {
        const char* name;
        int32_t battery;
        int32_t target;
        float arrival;
        int32_t shots;
        bool placed;
        float fuse;
    };
    const int32_t id = battery.GetPlacementId();
    const Case cases[] = {
        {"arriving in half a second", id, kBomber, now + 0.5f, 3, true, 0.5f},
        {"arrived already", id, kBomber, now - 2.0f, 1, true, 0.0f},
        {"more shots than the battery fires", id, kBomber, now + 0.5f, 5, false, 0.0f},
        {"negative shots", id, kBomber, now + 0.5f, -1, false, 0.0f},
        {"an unknown target", id, 777, now + 0.5f, 1, false, 0.0f},
        {"an unknown battery", id + 1000, kBomber, now + 0.5f, 1, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The battery is never updated here, so markers of earlier cases stay in the list and each
        // case is judged by the growth, with its own marker at the back.
        const size_t before = battery.GetMarkers().size();
        evEvent_FlakFire record;
        record.batteryId = c.battery;
        record.targetId = c.target;
        record.arrivalTime = c.arrival;
        record.shots = c.shots;
        EXPECT_EQ(aiFlakBattery_ApplyNetworkFlakFire(record), c.placed) << c.name;
        ASSERT_EQ(battery.GetMarkers().size(), before + (c.placed ? 1 : 0)) << c.name;
        if (!c.placed)
            continue;
        const aiFlakMarker& marker = battery.GetMarkers().back();
        EXPECT_NEAR(marker.timer, c.fuse, 1e-3f) << c.name;
        EXPECT_EQ(marker.shots, c.shots) << c.name;
        EXPECT_EQ(marker.member, 0) << c.name;
        // The record set up here gives no position. The marker's place is worked out from the
        // target's own movement and the placement: 100 * 1.5 = 150, cut to 100.
        EXPECT_NEAR(maVector3D::Distance(marker.position, m_world.targets[kBomber].position), 100.0f, 1e-3f) << c.name;
    }
}

TEST_F(FlakBatteryTest, ABatteryWithoutGunsPlacesNoMarkerFromARecord)
{
    // Built without MakeBattery because that would add a gun. A marker names the member that fires
    // it, and here there is none to name.
    aiFlakBattery& battery = aiFlakBatteries_Add(std::make_unique<aiFlakBattery>(m_placement));
    battery.SetWorld(&m_world);
    evEvent_FlakFire record;
    record.batteryId = battery.GetPlacementId();
    record.targetId = kBomber;
    record.shots = 1;
    EXPECT_FALSE(battery.AddMarker(record));
    EXPECT_TRUE(battery.GetMarkers().empty());
}

TEST_F(FlakBatteryTest, OnlyTheHostOfANetworkGameChoosesTargets)
{
    m_placement.MarkerTimeMin_AI = m_placement.MarkerTimeMax_AI = 100.0f;
    meGameState::GetInstance()->SetNetworkGame(true);
    aiNetwork_SetHost(false);
    aiFlakBattery& battery = MakeBattery();
    battery.Update(0.1f);
    EXPECT_EQ(m_world.queries, 0);
    // The role is read at each update, so the same battery starts choosing targets as soon as this
    // machine becomes the host.
    aiNetwork_SetHost(true);
    battery.Update(0.1f);
    EXPECT_EQ(m_world.queries, 1);
    EXPECT_EQ(battery.GetMarkers().size(), 1u);
}
} // namespace
