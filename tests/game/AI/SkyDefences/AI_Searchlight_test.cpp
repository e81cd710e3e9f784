/*
 * Runs the searchlight's state machine by hand, without entities or jobs, and checks its sweeps,
 * searches, tracking, locks and losses. The light asks for targets through a remote interface, and
 * a fake remote stands in for the rest of the game. A query takes two updates: one posts the call
 * and keeps its handle, a later one reads the answer. Many frame counts below follow from that.
 * The fixture supplies the spot-light manager that holds the lights' records and a seeded random
 * generator, both of which must exist before a light is made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "AI/Squads/AI_QueryManager.h"
#include "AI/Squads/AI_QueryRecords.h"
#include "AI/SkyDefences/AI_Searchlight.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float kPi = 3.14159265f;

// Answers at once with the records it was given; counts what the lights asked for. One per
// thread: nothing in it is shared.
class FakeRemote : public aiSpotlightRemote
{
public:
    // Hands back found whatever the query asks for. Range and limits are therefore not applied
    // here, and the light has to check them itself.
    ivResult FindTargetRecord(const aiQuery& query, int32_t listId) override
    {
        ++searches;
        lastQuery = query;
        lastList = listId;
        return Answer(found);
    }
    // An id that is not in records gets the empty record with id -1.
    ivResult GetTargetRecord(int32_t entity) override
    {
        ++lookups;
        const auto known = records.find(entity);
        aiTargetRecord record = none;
        if (known != records.end())
            record = known->second;
        return Answer(record);
    }
    // Reading does not use up the answer. It stays in answers until Release, so the size of that
    // map shows how many handles are still held.
    bool ReadTargetRecord(ivResult result, aiTargetRecord* record) override
    {
        const auto pending = answers.find(result);
        if (pending == answers.end() || !ready)
            return false;
        *record = pending->second;
        return true;
    }
    void Release(ivResult* result) override
    {
        answers.erase(*result);
        *result = ivResult_None;
    }
    void GainConedTarget(int32_t, int32_t target) override
    {
        // Gains and losses change the shared count by one each. It returns to 0 only if each gain
        // is matched by exactly one loss.
        ++(*coned)[target];
        ++gains;
    }
    void LoseConedTarget(int32_t, int32_t target) override
    {
        --(*coned)[target];
        ++losses;
    }
    void ForceListTurrets(int32_t listId, int32_t target) override { forced.push_back({listId, target}); }

    ivResult Answer(const aiTargetRecord& record)
    {
        // Each call gets a new handle, the first being 1, so a late read cannot pick up the answer
        // to another call.
        const ivResult handle = ++next;
        answers[handle] = record;
        return handle;
    }

    // Must stay declared before found, which is initialised from it: members are initialised in
    // the order of their declaration.
    aiTargetRecord none = Record(-1, maVector3D(0.0f, 0.0f, 0.0f), 0.0f);
    aiTargetRecord found = none;
    std::map<int32_t, aiTargetRecord> records;
    std::map<ivResult, aiTargetRecord> answers;
    std::map<int32_t, int32_t> ownConed;
    // The target's coned-by counts; several remotes may share one table.
    std::map<int32_t, int32_t>* coned = &ownConed;
    std::vector<std::pair<int32_t, int32_t>> forced;
    aiQuery lastQuery = {};
    int32_t lastList = -2;
    // Set to false, it leaves posted calls unanswered for as long as the test wants.
    bool ready = true;
    int32_t searches = 0;
    int32_t lookups = 0;
    int32_t gains = 0;
    int32_t losses = 0;
    ivResult next = 0;

    static aiTargetRecord Record(int32_t id, const maVector3D& position, float health)
    {
        aiTargetRecord record;
        // Fields not set below are 0, so records with the same arguments are the same throughout.
        std::memset(&record, 0, sizeof(record));
        record.position[0] = position.x;
        record.position[1] = position.y;
        record.position[2] = position.z;
        record.entityId = id;
        record.health = health;
        record.active = 1;
        return record;
    }
};

class SearchlightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxSpotLightManager::CreateInstance();
        utlRandom_Seed(&m_random, 1234);
        // The previous generator is kept, because m_random dies with the fixture and must not
        // remain the current one.
        m_previous = utlRandom_SetCurrent(&m_random);
        m_owner.world = maMatrix4x4_Identity;
        m_owner.position = maVector3D(0.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        utlRandom_SetCurrent(m_previous);
        gfxSpotLightManager::DestroyInstance();
    }

    // The owner id decides the starting angles, so lights with the same id and settings start
    // alike. The light is returned in state Off; the test chooses the state it needs.
    aiSpotlight MakeLight(int32_t owner, const aiSpotlightSettings& settings = aiSpotlightSettings())
    {
        aiSpotlight light;
        aiSpotlight_Init(light, maMatrix4x4_Identity, owner, settings);
        aiSpotlight_AddLight(light, m_owner.position, settings.range, settings.lightSizeScale);
        return light;
    }
    // A light pointing at the position, tracking it.
    void AimAt(aiSpotlight& light, const maVector3D& at, int32_t target)
    {
        // With the current and the target angles equal, the light has nothing left to turn and can
        // lock as soon as the target's record is read. A test that wants it off target has to
        // change the angles after this call.
        aiSpotlight_AimAngles(m_owner.position, at, &light.currentPitch, &light.currentYaw);
        light.targetPitch = light.currentPitch;
        light.targetYaw = light.currentYaw;
        light.conedTarget = target;
        aiSpotlight_SetState(light, aiSpotlightState_Tracking);
    }
    void Run(aiSpotlight& light, FakeRemote& remote, int32_t frames, float dt = 0.1f)
    {
        for (int32_t i = 0; i < frames; ++i)
            aiSpotlight_Update(light, m_owner, dt, remote);
    }

    utlRandom m_random;
    utlRandom* m_previous = nullptr;
    aiSpotlightOwner m_owner;
};

TEST_F(SearchlightTest, StartsOffWithAnglesInsideItsLimits)
{
    const aiSpotlight light = MakeLight(7);
    EXPECT_EQ(light.state, aiSpotlightState_Off);
    EXPECT_EQ(light.conedTarget, -1);
    EXPECT_EQ(light.pending, ivResult_None);
    EXPECT_EQ(light.linkedList, -1);
    EXPECT_EQ(light.moveFinished, 1);
    // Elevation limits are given in degrees and kept as negative pitch in radians, so 25 to 155
    // degrees becomes -2.705 to -0.436 and the upper bound gives the smaller value.
    EXPECT_GE(light.currentPitch, -155.0f * 0.017453292f);
    EXPECT_LE(light.currentPitch, -25.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(aiSpotlight_GetRange(light), 3600.0f);
    // The same owner draws the same angles.
    const aiSpotlight again = MakeLight(7);
    EXPECT_FLOAT_EQ(again.currentPitch, light.currentPitch);
    EXPECT_FLOAT_EQ(again.currentYaw, light.currentYaw);
    // Off does nothing, not even to its light.
    aiSpotlight off = light;
    FakeRemote remote;
    Run(off, remote, 10);
    // Comparing the whole struct bytewise shows a change in any field, timers included.
    EXPECT_EQ(std::memcmp(&off, &light, sizeof(off)), 0);
}

TEST_F(SearchlightTest, ANewSweepNeverPicksAPitchWithinAQuarterOfTheRange)
{
    struct Case
    {
        float top;
        float bottom;
    };
    const Case cases[] = {{155.0f, 25.0f}, {90.0f, 10.0f}, {60.0f, 59.0f}};
    for (const Case& c : cases)
    {
        aiSpotlightSettings settings;
        settings.topBound = c.top;
        settings.bottomBound = c.bottom;
        aiSpotlight light = MakeLight(3, settings);
        // For 155 and 25 the range is 130 degrees, so a new pitch has to lie more than 32.5
        // degrees from the old one. For 60 and 59 it is just a quarter of a degree.
        const float quarter = 0.25f * (c.top - c.bottom) * 0.017453292f;
        for (int32_t i = 0; i < 500; ++i)
        {
            // The starting pitch is drawn anew from the whole range each time, so starts near
            // either end are covered too.
            light.currentPitch = utlRandom_FloatRange(&m_random, -c.top * 0.017453292f, -c.bottom * 0.017453292f);
            const float before = light.currentPitch;
            // False means no new sweep was chosen, so there is no target to check.
            if (!aiSpotlight_ChooseSweepTarget(light, &m_random))
                continue;
            EXPECT_GT(std::fabs(light.targetPitch - before), quarter) << c.top << " " << c.bottom;
            EXPECT_GE(light.targetYaw, -kPi);
            EXPECT_LE(light.targetYaw, kPi);
        }
    }
}

TEST_F(SearchlightTest, ZeroRangesAndRatesEndTheSweepWithoutAMove)
{
    // Ship records default to 0 everywhere.
    aiSpotlightSettings zero;
    zero.topBound = zero.bottomBound = zero.leftBound = zero.rightBound = 0.0f;
    zero.maxPitchRate = zero.maxYawRate = 0.0f;
    aiSpotlight light = MakeLight(5, zero);
    aiSpotlight_SetState(light, aiSpotlightState_Sweeping);
    FakeRemote remote;
    Run(light, remote, 50);
    // With no range to sweep and no rate to turn at, the light must neither divide by zero nor
    // stay stuck in a move that never ends.
    EXPECT_EQ(light.moveFinished, 1);
    EXPECT_FLOAT_EQ(light.currentPitch, 0.0f);
    EXPECT_FLOAT_EQ(light.currentYaw, 0.0f);
    EXPECT_FALSE(aiSpotlight_ChooseSweepTarget(light, &m_random));
}

TEST_F(SearchlightTest, MoveDurationFollowsTheSlowerAxis)
{
    struct Case
    {
        const char* name;
        float pitchRate;
        float yawRate;
        float pitchMove;
        float yawMove;
        float duration;
    };
    // Each axis needs its move divided by its rate, and the longer time counts. In the first case
    // that is 1.0 / 0.5 = 2 s against 0.5 / 1.0 = 0.5 s. A rate of 0 on either axis gives a
    // duration of 0.
    const Case cases[] = {
        {"pitch decides", 0.5f, 1.0f, 1.0f, 0.5f, 2.0f},
        {"yaw decides", 1.0f, 0.5f, 0.5f, 1.0f, 2.0f},
        {"no pitch rate", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f},
        {"no yaw rate", 1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
        // Longer than a full turn at the yaw rate: one turn less.
        {"beyond a turn", 0.1f, 1.0f, 1.0f, 0.0f, 10.0f - 2.0f * kPi},
    };
    for (const Case& c : cases)
    {
        aiSpotlight light = MakeLight(1);
        light.maxPitchRate = c.pitchRate;
        light.maxYawRate = c.yawRate;
        // MakeLight draws its own angles, so the start is set to 0 to make the target angles the
        // size of the move.
        light.startPitch = 0.0f;
        light.startYaw = 0.0f;
        light.targetPitch = c.pitchMove;
        light.targetYaw = c.yawMove;
        EXPECT_NEAR(aiSpotlight_MoveDuration(light), c.duration, 1e-4f) << c.name;
    }
}

TEST_F(SearchlightTest, SweepingNeverQueriesAndSearchingDoes)
{
    FakeRemote remote;
    aiSpotlight sweeping = MakeLight(2);
    aiSpotlight_SetState(sweeping, aiSpotlightState_Sweeping);
    // 200 frames of 0.1 s are 20 s of sweeping, and not one search may be posted in that time.
    Run(sweeping, remote, 200);
    EXPECT_EQ(remote.searches, 0);
    EXPECT_EQ(sweeping.pending, ivResult_None);
    // The light moves and shows the state.
    const gfxSpotLight* record = gfxSpotLightManager::GetInstance()->GetSpotLight(sweeping.light);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, aiSpotlightState_Sweeping);

    aiSpotlightSettings listed;
    listed.targetList = 44;
    aiSpotlight searching = MakeLight(3, listed);
    aiSpotlight_SetState(searching, aiSpotlightState_Searching);
    Run(searching, remote, 3);
    EXPECT_GT(remote.searches, 0);
    EXPECT_EQ(remote.lastList, 44);
    const aiQuery& query = remote.lastQuery;
    EXPECT_EQ(query.m_entityTypeMask, 7u);
    EXPECT_EQ(query.m_unitTypeMask, 16414u);
    EXPECT_EQ(query.m_queryType, aiQueryType_RandomEnemy);
    // The query carries the owner's id, here 3.
    EXPECT_EQ(query.m_querierId, 3);
    // The owner stands at the origin, so the box ends at the range of 3600. Its lower edge in
    // height is 1200 and not -3600, which keeps low targets out of the search.
    EXPECT_FLOAT_EQ(query.m_boxMin[1], 1200.0f);
    EXPECT_FLOAT_EQ(query.m_boxMax[1], 3600.0f);
    EXPECT_FLOAT_EQ(query.m_boxMax[0], 3600.0f);
}

TEST_F(SearchlightTest, SearchingCatchesATargetInRangeAndWithinItsLimits)
{
    struct Case
    {
        const char* name;
        maVector3D position;
        float health;
        int32_t id;
        int32_t state;
    };
    // The first target is about 2236 away, inside the range of 3600, at an elevation of about 63
    // degrees. The second is about 5385 away. The last is in range at about 3002 but only about 2
    // degrees up, under the limit of 25.
    const Case cases[] = {
        {"up and in range", maVector3D(0.0f, 2000.0f, 1000.0f), 100.0f, 9, aiSpotlightState_Tracking},
        {"out of range", maVector3D(0.0f, 2000.0f, 5000.0f), 100.0f, 9, aiSpotlightState_Searching},
        {"dead", maVector3D(0.0f, 2000.0f, 1000.0f), 0.0f, 9, aiSpotlightState_Searching},
        {"no target", maVector3D(0.0f, 2000.0f, 1000.0f), 100.0f, -1, aiSpotlightState_Searching},
        {"below the lowest elevation", maVector3D(0.0f, 100.0f, 3000.0f), 100.0f, 9, aiSpotlightState_Searching},
    };
    for (const Case& c : cases)
    {
        FakeRemote remote;
        remote.found = FakeRemote::Record(c.id, c.position, c.health);
        aiSpotlight light = MakeLight(3);
        aiSpotlight_SetState(light, aiSpotlightState_Searching);
        // The first frame posts the search, the second reads the answer and decides.
        Run(light, remote, 2);
        EXPECT_EQ(light.state, c.state) << c.name;
        EXPECT_EQ(light.conedTarget, c.state == aiSpotlightState_Tracking ? c.id : -1) << c.name;
    }
}

TEST_F(SearchlightTest, ATargetAtHealthZeroIsFollowedOneToSixSecondsMore)
{
    const maVector3D at(0.0f, 2000.0f, 1000.0f);
    // The generator is not seeded again between trials, so they need not all draw the same delay.
    for (int32_t trial = 0; trial < 5; ++trial)
    {
        FakeRemote remote;
        remote.records[9] = FakeRemote::Record(9, at, 0.0f);
        aiSpotlight light = MakeLight(3);
        // Aimed 10 units beside the target, so there is a small turn left to make.
        AimAt(light, maVector3D(at.x, at.y, at.z + 10.0f), 9);
        float followed = 0.0f;
        constexpr float kStep = 0.05f;
        // 400 steps are 20 s, well past the longest delay, so the loop ends even if the light
        // never gives up.
        for (int32_t frame = 0; frame < 400 && light.state != aiSpotlightState_Searching; ++frame)
        {
            aiSpotlight_Update(light, m_owner, kStep, remote);
            followed += kStep;
        }
        ASSERT_EQ(light.state, aiSpotlightState_Searching) << trial;
        // Every second frame reads the answer: the timer runs half as fast as the frames.
        EXPECT_GE(followed, 1.0f);
        // Six seconds on the timer take up to twelve seconds of frames. Four more steps allow for
        // posting and reading at either end.
        EXPECT_LE(followed, 2.0f * 6.0f + 4.0f * kStep);
        EXPECT_EQ(light.conedTarget, -1);
    }
}

TEST_F(SearchlightTest, TwoLocksConeTheTargetTwiceAndLosingBothReturnsToZero)
{
    FakeRemote first;
    FakeRemote second;
    // Both count into one table of coned-by counts.
    std::map<int32_t, int32_t> coned;
    first.coned = &coned;
    second.coned = &coned;
    const maVector3D at(0.0f, 2000.0f, 1000.0f);
    first.records[9] = second.records[9] = FakeRemote::Record(9, at, 100.0f);
    aiSpotlight a = MakeLight(3);
    aiSpotlight b = MakeLight(4);
    // Only this light has a list linked to it, set before it locks. The other keeps -1 and so has
    // no turrets to direct.
    a.linkedList = 12;
    AimAt(a, at, 9);
    AimAt(b, at, 9);
    Run(a, first, 2);
    Run(b, second, 2);
    EXPECT_EQ(a.state, aiSpotlightState_Locked);
    EXPECT_EQ(b.state, aiSpotlightState_Locked);
    EXPECT_EQ(coned[9], 2);
    // Only the linked light's guns are laid on the target, once.
    Run(a, first, 6);
    EXPECT_EQ(first.forced, (std::vector<std::pair<int32_t, int32_t>>{{12, 9}}));
    EXPECT_TRUE(second.forced.empty());
    EXPECT_EQ(coned[9], 2);

    // The target flies out of range.
    first.records[9] = second.records[9] = FakeRemote::Record(9, maVector3D(0.0f, 2000.0f, 9000.0f), 100.0f);
    Run(a, first, 2);
    Run(b, second, 2);
    EXPECT_EQ(a.state, aiSpotlightState_Searching);
    EXPECT_EQ(b.state, aiSpotlightState_Searching);
    EXPECT_EQ(coned[9], 0);
    EXPECT_EQ(first.losses + second.losses, 2);
}

TEST_F(SearchlightTest, TrackingThatNeverLockedMakesNoConedCall)
{
    FakeRemote remote;
    const maVector3D at(0.0f, 2000.0f, 1000.0f);
    remote.records[9] = FakeRemote::Record(9, at, 100.0f);
    aiSpotlight light = MakeLight(3);
    // Two frames of 0.1 s at this rate turn the light 0.0002 radians, nothing against the 2
    // radians it is off.
    light.maxPitchRate = light.maxYawRate = 0.001f;
    AimAt(light, at, 9);
    // Far off target and turning slowly: tracking, never on target.
    light.currentYaw = light.targetYaw + 2.0f;
    Run(light, remote, 2);
    EXPECT_EQ(light.state, aiSpotlightState_Tracking);
    remote.records[9] = FakeRemote::Record(9, maVector3D(0.0f, 2000.0f, 9000.0f), 100.0f);
    Run(light, remote, 2);
    EXPECT_EQ(light.state, aiSpotlightState_Searching);
    EXPECT_EQ(remote.gains, 0);
    // A loss without a gain before it would take the target's count down to -1.
    EXPECT_EQ(remote.losses, 0);
}

TEST_F(SearchlightTest, AnAnswerThatIsNotReadyIsWaitedFor)
{
    FakeRemote remote;
    remote.ready = false;
    aiSpotlight light = MakeLight(3);
    aiSpotlight_SetState(light, aiSpotlightState_Searching);
    // While the handle is pending the light must not post again; otherwise 20 frames would pile up
    // searches nobody releases.
    Run(light, remote, 20);
    // One call posted and waited for.
    EXPECT_EQ(remote.searches, 1);
    EXPECT_NE(light.pending, ivResult_None);
}

TEST_F(SearchlightTest, AForcedTargetDropsThePendingCallAndTracks)
{
    FakeRemote remote;
    remote.ready = false;
    aiSpotlight light = MakeLight(3);
    aiSpotlight_SetState(light, aiSpotlightState_Searching);
    Run(light, remote, 1);
    ASSERT_NE(light.pending, ivResult_None);
    // The target is set before the state, because the forced state looks up whatever conedTarget
    // holds.
    light.conedTarget = 9;
    aiSpotlight_SetState(light, aiSpotlightState_ForcedTarget);
    Run(light, remote, 1);
    EXPECT_EQ(light.state, aiSpotlightState_Tracking);
    EXPECT_EQ(remote.lookups, 1);
    // The search's handle has been released and only that of the new lookup is left. A leaked
    // search would make this 2.
    EXPECT_EQ(remote.answers.size(), 1u);
}

TEST(ShipSpotlightsTest, AShipGetsTheSmallerOfItsLocatorsAndSpotlights)
{
    struct Case
    {
        int32_t spotlights;
        uint32_t locators;
        uint32_t expected;
    };
    // The smaller number wins, and a negative number of spotlights counts as 0 and must not turn
    // into a huge unsigned value.
    const Case cases[] = {{4, 2, 2}, {2, 4, 2}, {3, 3, 3}, {0, 5, 0}, {-1, 5, 0}};
    for (const Case& c : cases)
    {
        aiShipSpotlightProperties properties;
        properties.NumberOfSpotlights = c.spotlights;
        EXPECT_EQ(aiShipSpotlights_Count("Test_Ship", &properties, c.locators), c.expected)
            << c.spotlights << " " << c.locators;
    }
    EXPECT_EQ(aiShipSpotlights_Count("Test_Ship", nullptr, 3), 0u);
    // Without the ships' folder there are no properties.
    EXPECT_EQ(aiShipSpotlights_FindProperties("Test_Ship"), nullptr);
}

// The update runs in the AI job: lights updated on several threads at once, each thread with its
// own lights, generator and remote, share only the spot-light manager's record table.
TEST_F(SearchlightTest, LightsUpdateOnSeveralThreadsAtOnce)
{
    constexpr int32_t kThreads = 4;
    constexpr int32_t kLightsPerThread = 3;
    std::vector<aiSpotlight> lights;
    // All the lights are made before the first thread starts. The threads hold a reference to the
    // vector, so it must not grow while they run.
    for (int32_t i = 0; i < kThreads * kLightsPerThread; ++i)
    {
        lights.push_back(MakeLight(100 + i));
        // Even lights search and odd ones sweep, so both kinds of update overlap.
        aiSpotlight_SetState(lights.back(), i % 2 == 0 ? aiSpotlightState_Searching : aiSpotlightState_Sweeping);
    }
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&lights, t, this]() {
            utlRandom random;
            utlRandom_Seed(&random, uint32_t(t) + 1u);
            // Each thread installs its own generator and takes it out again before random goes out
            // of scope.
            utlRandom_SetCurrent(&random);
            FakeRemote remote;
            remote.records[9] = FakeRemote::Record(9, maVector3D(0.0f, 2000.0f, 1000.0f), 100.0f);
            // The search and the lookup give the same target, so a light that catches it can go on
            // to track it.
            remote.found = remote.records[9];
            for (int32_t frame = 0; frame < 300; ++frame)
                for (int32_t k = 0; k < kLightsPerThread; ++k)
                    aiSpotlight_Update(lights[size_t(t * kLightsPerThread + k)], m_owner, 0.05f, remote);
            utlRandom_SetCurrent(nullptr);
        });
    // All threads have to finish before the lights and records are read, since nothing else orders
    // those reads after the writes.
    for (std::thread& thread : threads)
        thread.join();
    for (const aiSpotlight& light : lights)
    {
        const gfxSpotLight* record = gfxSpotLightManager::GetInstance()->GetSpotLight(light.light);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, light.state);
        // A record mixed from two writes would most likely no longer have a direction of length 1.
        EXPECT_NEAR(maVector3D::Length(record->direction), 1.0f, 1e-4f);
    }
}
} // namespace
