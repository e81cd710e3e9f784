// Dead reckoning of an aircraft another machine flies: a chunk copied into the NetworkPhysics
// record, the prediction that replays its controls through the flight model, the per-frame apply
// that shows the blend, and the receiver's timing of the chunks. The owner here is the flight model
// itself, run locally on the same controls.

#include "AI_FlightTestSupport.h"

#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "AI/Flight/AI_FlightJobs.h"
#include "AI/Network/AI_NetworkDeadReckoning.h"
#include "AI/Network/AI_NetworkPhysics.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "Core/CO_TimeManager.h"

namespace
{
constexpr float kStep = 1.0f / 30.0f;

class aiNetworkPhysicsTest : public aiFlightTest
{
protected:
    void SetUp() override
    {
        aiFlightTest::SetUp();
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        dfConstants_SetFloat(coTimeConstant_ScaledTimeStep, kStep);
        dfConstants_SetFloat(coTimeConstant_WorldScale, 1.0f);
        dfConstants_SetFloat(coTimeConstant_PlayerScale, 1.0f);
        dfConstants_SetInt(coTimeConstant_PlayerEntity, -1);
        SetFloat(coTimeConstant_ScaledTimeStep, kStep);
        aiNetworkPhysics_Init(m_record);
    }
    void TearDown() override
    {
        dfConstants_Shutdown();
        aiFlightTest::TearDown();
    }

    // The network clock of the frame, snapped to whole steps the way the game advances it.
    void SetNow(float now) { SetFloat(coTimeConstant_NetworkTime, now); }
    float StepNow(float now) const { return aiNetworkPhysics_Snap(now, kStep); }

    static aiFlightControls Turning()
    {
        aiFlightControls controls = Controls();
        controls.yaw = 0.25f;
        controls.pitch = 0.5f;
        controls.throttle = 0.75f;
        return controls;
    }

    static aiNetworkControlSample SampleOf(const aiFlightControls& controls)
    {
        aiNetworkControlSample sample;
        sample.m_aileron = controls.yaw;
        sample.m_elevator = controls.pitch;
        sample.m_rudder = controls.roll;
        sample.m_throttle = controls.throttle;
        return sample;
    }

    // The owner's full chunk: the state, the history up to the last sample, sent at the time.
    static void Fill(aiPhysicsNetworkObject& object, const aiFlightPhysics& state, const aiFlightControls& controls,
                     uint32_t lastSample, float sendTime, bool stateOnly = false)
    {
        object.m_state.m_position = state.m_common.m_trajectory.m_position;
        object.m_state.m_speed = state.m_common.m_trajectory.m_speed;
        object.m_state.m_orientation = state.m_common.m_trajectory.m_orientation;
        object.m_state.m_rates[0] = state.m_pitchRate;
        object.m_state.m_rates[1] = state.m_rollRate;
        object.m_state.m_rates[2] = state.m_yawRate;
        for (uint32_t i = 0; i <= lastSample; ++i)
            object.m_samples[i] = SampleOf(controls);
        object.m_firstSample = 0;
        object.m_lastSample = lastSample;
        object.m_sendTime = sendTime;
        object.m_stateOnly = stateOnly;
        object.m_hasState = true;
    }

    void Apply(aiPhysicsNetworkObject& object)
    {
        aiNetworkPhysics_ApplyToNetworkPhysics(object, nullptr, m_record, kStep, false);
    }

    aiNetworkPhysics m_record;
};

bool SameBytes(const void* a, const void* b, size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

TEST_F(aiNetworkPhysicsTest, TheRecordStartsEmptyAndStaysWhereTheMissionPutIt)
{
    EXPECT_EQ(sizeof(aiNetworkPhysics), 3784u);
    EXPECT_EQ(m_record.m_targetEntity, -1);
    EXPECT_EQ(m_record.m_authoritative.m_time, 0.0f);
    // Nothing received: neither the prediction nor the apply moves the aircraft.
    SetNow(50.0f);
    aiFlightPhysics physics = Aircraft();
    const aiFlightPhysics before = physics;
    EXPECT_TRUE(aiNetworkPhysics_DeadReckon(m_record, physics, aiNetworkPhysics_ReplayAI, Environment()));
    aiNetworkPhysics_ApplyAI(m_record, physics, Environment());
    EXPECT_TRUE(SameBytes(&before, &physics, sizeof(physics)));
    // A chunk whose position is exactly the origin reads as no state.
    aiPhysicsNetworkObject object;
    aiFlightPhysics origin = Aircraft();
    origin.m_common.m_trajectory.m_position = maVector3D(0.0f, 0.0f, 0.0f);
    Fill(object, origin, Turning(), 0, 50.0f);
    Apply(object);
    EXPECT_EQ(m_record.m_authoritative.m_time, 0.0f);
}

// The prediction replays the owner's controls from the owner's state: the target is the state the
// owner's own flight model reaches after the same steps, to the bit.
TEST_F(aiNetworkPhysicsTest, ThePredictionIsTheOwnersFlightToTheBit)
{
    const float now = StepNow(100.0f);
    SetNow(now);
    aiFlightPhysics owner = Aircraft();
    aiPhysicsNetworkObject object;
    Fill(object, owner, Turning(), 5, now);
    Apply(object);
    const float base = m_record.m_authoritative.m_baseTime;
    EXPECT_FLOAT_EQ(base, aiNetworkPhysics_Snap(now - 6.0f * kStep, kStep));

    aiFlightPhysics receiver = Aircraft();
    receiver.m_common.m_trajectory.m_position = maVector3D(30.0f, 990.0f, -20.0f);
    ASSERT_TRUE(aiNetworkPhysics_DeadReckon(m_record, receiver, aiNetworkPhysics_ReplayAI, Environment()));
    // Six received samples plus the lead of 0.333 s (no interval measured yet): about 6 + 10 steps.
    const uint32_t n = aiNetworkPhysics_PredictionSteps(5, kStep, now, m_record.m_authoritative.m_time, 0.0f);
    EXPECT_GE(n, 15u);
    EXPECT_FLOAT_EQ(m_record.m_target.m_time, base + kStep * float(n));

    aiAvoidanceData ground;
    aiAvoidanceData_Reset(ground, 1.0f);
    ground.groundNormal = maVector3D(0.0f, 1.0f, 0.0f);
    ground.secondHeight = 1.0f;
    ground.heightAboveGround = owner.m_common.m_trajectory.m_position.y - 1.0f;
    ground.radius = 4.0f;
    for (uint32_t i = 0; i < n; ++i)
        aiFlightPhysics_Integrate(owner, &ground, Turning(), kStep, Environment());
    const aiNetworkFlightState& target = m_record.m_target.m_flightPhysics;
    EXPECT_EQ(target.m_position.x, owner.m_common.m_trajectory.m_position.x);
    EXPECT_EQ(target.m_position.y, owner.m_common.m_trajectory.m_position.y);
    EXPECT_EQ(target.m_position.z, owner.m_common.m_trajectory.m_position.z);
    EXPECT_EQ(target.m_speed, owner.m_common.m_trajectory.m_speed);
    EXPECT_TRUE(SameBytes(&target.m_orientation, &owner.m_common.m_trajectory.m_orientation, sizeof(maQuaternion)));
    EXPECT_EQ(target.m_rates[0], owner.m_pitchRate);
    // The first chunk is shown at once; the trajectory leads from it to the prediction.
    EXPECT_EQ(m_record.m_current.m_time, m_record.m_authoritative.m_time);
    EXPECT_EQ(m_record.m_trajectoryIndex, 1u);
    // A second step with no newer chunk does nothing.
    const aiNetworkPhysics once = m_record;
    aiNetworkPhysics_DeadReckon(m_record, receiver, aiNetworkPhysics_ReplayAI, Environment());
    EXPECT_TRUE(SameBytes(&once, &m_record, sizeof(m_record)));
}

// Frame by frame the shown aircraft flies on smoothly: no jump larger than a frame's flight plus
// the correction's share, the time one step a frame, the target reached at its time and then the
// replay one step a frame.
TEST_F(aiNetworkPhysicsTest, TheShownAircraftBlendsToThePredictionAndFliesOn)
{
    float now = StepNow(100.0f);
    SetNow(now);
    aiFlightPhysics owner = Aircraft();
    aiPhysicsNetworkObject object;
    Fill(object, owner, Turning(), 0, now);
    Apply(object);
    aiFlightPhysics shown = Aircraft();
    shown.m_common.m_networkFlags = aiPhysicsNetworkFlag_Remote;
    ASSERT_TRUE(aiNetworkPhysics_DeadReckon(m_record, shown, aiNetworkPhysics_ReplayAI, Environment()));
    const float targetTime = m_record.m_target.m_time;
    maVector3D last = shown.m_common.m_trajectory.m_position;
    bool reached = false;
    for (int frame = 0; frame < 40; ++frame)
    {
        now += kStep;
        SetNow(now);
        aiFlightJobs_UpdateEntity(shown, &m_record, nullptr, Controls(), Environment());
        maVector3D moved;
        maVector3D::Subtract(&moved, shown.m_common.m_trajectory.m_position, last);
        EXPECT_LT(maVector3D::Length(moved), 150.0f * kStep * 1.5f) << "frame " << frame;
        EXPECT_GT(maVector3D::Length(moved), 0.0f) << "frame " << frame;
        last = shown.m_common.m_trajectory.m_position;
        if (!reached && m_record.m_current.m_time >= targetTime)
        {
            reached = true;
            EXPECT_EQ(shown.m_common.m_trajectory.m_position.z, m_record.m_target.m_flightPhysics.m_position.z);
        }
    }
    EXPECT_TRUE(reached);
    EXPECT_NEAR(m_record.m_current.m_time, StepNow(now), 1e-4f);
}

// Two chunks in one frame: the later one is predicted from. A chunk not newer than the last one
// consumed changes nothing.
TEST_F(aiNetworkPhysicsTest, TheLaterOfTwoChunksInAFrameIsPredicted)
{
    const float now = StepNow(100.0f);
    SetNow(now);
    aiPhysicsNetworkObject object;
    aiFlightPhysics first = Aircraft();
    Fill(object, first, Turning(), 0, now - kStep);
    Apply(object);
    aiFlightPhysics second = Aircraft();
    second.m_common.m_trajectory.m_position = maVector3D(100.0f, 1000.0f, 0.0f);
    Fill(object, second, Turning(), 0, now);
    Apply(object);
    aiFlightPhysics shown = Aircraft();
    ASSERT_TRUE(aiNetworkPhysics_DeadReckon(m_record, shown, aiNetworkPhysics_ReplayAI, Environment()));
    EXPECT_EQ(m_record.m_current.m_flightPhysics.m_position.x, 100.0f);
    EXPECT_EQ(m_record.m_lastProcessedTime, aiNetworkPhysics_Snap(now, kStep));

    Fill(object, first, Turning(), 0, now - 2.0f * kStep);
    const aiNetworkPhysics before = m_record;
    Apply(object);
    EXPECT_TRUE(SameBytes(&before, &m_record, sizeof(m_record)));
}

// A state-only owner is never replayed: its target goes on along the last difference of positions
// and the blend runs every frame.
TEST_F(aiNetworkPhysicsTest, AStateOnlyChunkIsExtrapolatedNotReplayed)
{
    float now = StepNow(100.0f);
    SetNow(now);
    aiPhysicsNetworkObject object;
    aiFlightPhysics state = Aircraft();
    Fill(object, state, Turning(), 0, now, true);
    Apply(object);
    EXPECT_EQ(m_record.m_mode, 1u);
    aiFlightPhysics shown = Aircraft();
    ASSERT_TRUE(aiNetworkPhysics_DeadReckon(m_record, shown, aiNetworkPhysics_ReplayAI, Environment()));

    now += 10.0f * kStep;
    SetNow(now);
    state.m_common.m_trajectory.m_position = maVector3D(0.0f, 1000.0f, 30.0f);
    Fill(object, state, Turning(), 0, now, true);
    Apply(object);
    ASSERT_TRUE(aiNetworkPhysics_DeadReckon(m_record, shown, aiNetworkPhysics_ReplayAI, Environment()));
    // v = 30 units since the last target; the target lies (target time - now) of it ahead.
    const float ahead = m_record.m_target.m_time - StepNow(now);
    EXPECT_NEAR(m_record.m_target.m_flightPhysics.m_position.z, 30.0f + 30.0f * ahead, 1e-3f);
    EXPECT_EQ(m_record.m_target.m_flightPhysics.m_position.x, 0.0f) << "no flight model ran";
    EXPECT_NEAR(m_record.m_lastTarget.m_velocity.z, 30.0f, 1e-4f);
    const float before = m_record.m_current.m_time;
    aiNetworkPhysics_ApplyAI(m_record, shown, Environment());
    EXPECT_GT(m_record.m_current.m_time, before);
}

// A jump of more than 250 units snaps only when the state is as new as its chunk; exactly 250
// units blends.
TEST_F(aiNetworkPhysicsTest, OnlyAFreshFarStateSnaps)
{
    struct Case
    {
        const char* name;
        float offset;
        uint32_t lastSample;
        bool snaps;
    } cases[] = {
        {"exactly 250 units", 250.0f, 0, false},
        {"farther, state as new as the chunk", 251.0f, 0, true},
        {"farther, state a second older", 251.0f, 29, false},
    };
    for (const Case& c : cases)
    {
        aiNetworkPhysics_Init(m_record);
        float now = StepNow(100.0f);
        SetNow(now);
        aiPhysicsNetworkObject object;
        aiFlightPhysics state = Aircraft();
        Fill(object, state, Turning(), 0, now);
        Apply(object);
        aiFlightPhysics shown = Aircraft();
        ASSERT_TRUE(aiNetworkPhysics_DeadReckon(m_record, shown, aiNetworkPhysics_ReplayAI, Environment()));
        now += kStep;
        SetNow(now);
        // The second chunk's state is where the shown state is, moved by the offset.
        m_record.m_current.m_flightPhysics.m_position = maVector3D(0.0f, 1000.0f, 0.0f);
        state.m_common.m_trajectory.m_position = maVector3D(c.offset, 1000.0f, 0.0f);
        Fill(object, state, Turning(), c.lastSample, now);
        Apply(object);
        // The base time lies a step behind the chunk time for a single sample.
        m_record.m_authoritative.m_baseTime = c.lastSample == 0 ? m_record.m_authoritative.m_time
                                                                : m_record.m_authoritative.m_baseTime;
        ASSERT_TRUE(aiNetworkPhysics_DeadReckon(m_record, shown, aiNetworkPhysics_ReplayAI, Environment()));
        EXPECT_EQ(m_record.m_current.m_flightPhysics.m_position.x == c.offset, c.snaps) << c.name;
    }
}

// A chunk whose state is not a number drops: the shown state and the aircraft stay.
TEST_F(aiNetworkPhysicsTest, AStateThatIsNotANumberKeepsWhatWasShown)
{
    float now = StepNow(100.0f);
    SetNow(now);
    aiPhysicsNetworkObject object;
    aiFlightPhysics state = Aircraft();
    Fill(object, state, Turning(), 0, now);
    Apply(object);
    aiFlightPhysics shown = Aircraft();
    ASSERT_TRUE(aiNetworkPhysics_DeadReckon(m_record, shown, aiNetworkPhysics_ReplayAI, Environment()));
    aiNetworkPhysics_ApplyAI(m_record, shown, Environment());
    const aiNetworkPhysicsState current = m_record.m_current;

    now += kStep;
    SetNow(now);
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()})
    {
        state.m_common.m_trajectory.m_speed = bad;
        Fill(object, state, Turning(), 0, now);
        Apply(object);
        EXPECT_FALSE(aiNetworkPhysics_DeadReckon(m_record, shown, aiNetworkPhysics_ReplayAI, Environment()));
        EXPECT_TRUE(SameBytes(&current, &m_record.m_current, sizeof(current)));
        EXPECT_TRUE(std::isfinite(shown.m_common.m_trajectory.m_position.x));
        now += kStep;
        SetNow(now);
    }
}

// A remote player moved by a collision here flies straight along its nose until the next
// prediction, which starts from the corrected state.
TEST_F(aiNetworkPhysicsTest, ARepositionedPlayerFliesStraightUntilTheNextPrediction)
{
    float now = StepNow(100.0f);
    SetNow(now);
    aiPhysicsNetworkObject object;
    Fill(object, Aircraft(), Turning(), 0, now);
    aiNetworkPhysics_ApplyToNetworkPhysics(object, nullptr, m_record, kStep, true);
    aiFlightPhysicsPlayer player;
    std::memset(&player, 0, sizeof(player));
    player.m_flight = Aircraft();
    player.m_flight.m_common.m_physicsFlags = aiPhysicsFlag_Player;
    aiFlightPhysicsPlayer_ResetPlayerBlock(player);
    ASSERT_TRUE(aiNetworkPhysics_DeadReckon(m_record, player.m_flight, aiNetworkPhysics_ReplayPlayer, Environment()));
    EXPECT_TRUE(std::isfinite(m_record.m_target.m_flightPhysics.m_position.z));
    EXPECT_GT(m_record.m_target.m_flightPhysics.m_position.z, 0.0f);

    player.m_flight.m_common.m_stateFlags = aiPhysicsStateFlag_Reposition;
    player.m_flight.m_common.m_trajectory.m_position = maVector3D(500.0f, 900.0f, 0.0f);
    for (int frame = 1; frame <= 3; ++frame)
    {
        now += kStep;
        SetNow(now);
        aiNetworkPhysics_ApplyPlayer(m_record, player, Environment());
        EXPECT_NEAR(player.m_flight.m_common.m_trajectory.m_position.z, 100.0f * kStep * float(frame), 1e-3f);
        EXPECT_EQ(player.m_flight.m_common.m_trajectory.m_position.x, 500.0f);
    }
    Fill(object, Aircraft(), Turning(), 0, now);
    aiNetworkPhysics_ApplyToNetworkPhysics(object, nullptr, m_record, kStep, true);
    ASSERT_TRUE(aiNetworkPhysics_DeadReckon(m_record, player.m_flight, aiNetworkPhysics_ReplayPlayer, Environment()));
    EXPECT_EQ(player.m_flight.m_common.m_stateFlags & aiPhysicsStateFlag_Reposition, 0);
    EXPECT_EQ(m_record.m_current.m_flightPhysics.m_position.x, 500.0f);
    EXPECT_EQ(m_record.m_current.m_time, StepNow(now));
}

// A player aircraft's replay starts from the owner's player block: the camera frame, the camera
// roll rate and the word after it, the warspeed flag, and flies the owner's control scheme (flag B):
// the owner's own flight of the same samples, to the bit, in both schemes.
TEST_F(aiNetworkPhysicsTest, ThePlayerReplayFliesFromTheOwnersPlayerBlockInItsScheme)
{
    const struct
    {
        bool direct;
        float rollRate;
        float yaw;
    } cases[] = {{false, 0.0f, 0.0f}, {false, 0.4f, 0.0f}, {false, 0.4f, 0.3f}, {true, 0.4f, 0.3f}, {true, -0.2f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "direct " << c.direct << ", roll rate " << c.rollRate << ", yaw " << c.yaw);
        aiFlightPhysicsPlayer owner;
        std::memset(&owner, 0, sizeof(owner));
        owner.m_flight = Aircraft();
        owner.m_flight.m_common.m_physicsFlags = aiPhysicsFlag_Player;
        owner.m_cameraData.m_refMatrix = maMatrix4x4_Identity;
        owner.m_cameraRollRate = c.rollRate;
        owner.m_warspeedAtLimit = 1;
        dfConstants_SetInt(aiFlightConstant_DirectControls, c.direct ? 1 : 0);
        SetWord(aiFlightConstant_DirectControls, c.direct ? 1u : 0u);

        aiNetworkPhysicsState state{};
        state.m_flightPhysics.m_position = owner.m_flight.m_common.m_trajectory.m_position;
        state.m_flightPhysics.m_speed = owner.m_flight.m_common.m_trajectory.m_speed;
        state.m_flightPhysics.m_orientation = owner.m_flight.m_common.m_trajectory.m_orientation;
        aiNetworkPhysics_FillPlayerBlock(owner, state.m_playerData);
        ASSERT_EQ(state.m_playerData.m_flagB, c.direct);

        aiFlightControls flying = Turning();
        flying.yaw = c.yaw;
        aiNetworkControlHistory history{};
        constexpr uint32_t kSamples = 12;
        for (uint32_t i = 0; i < kSamples; ++i)
            history.m_samples[i] = SampleOf(flying);
        history.m_lastSample = kSamples - 1;
        const aiFlightPhysics start = owner.m_flight;
        aiNetworkPhysics_ReplayPlayer(kSamples, state, start, history, Environment());

        aiAvoidanceData ground;
        aiAvoidanceData_Reset(ground, 1.0f);
        ground.groundNormal = maVector3D(0.0f, 1.0f, 0.0f);
        ground.secondHeight = 1.0f;
        ground.heightAboveGround = owner.m_flight.m_common.m_trajectory.m_position.y - 1.0f;
        ground.radius = 4.0f;
        aiPlayerFlightControls controls;
        std::memset(&controls, 0, sizeof(controls));
        controls.m_controls = Controls();
        controls.m_controls.yaw = flying.yaw;
        controls.m_controls.pitch = flying.pitch;
        controls.m_controls.roll = flying.roll;
        controls.m_controls.throttle = flying.throttle;
        for (uint32_t i = 0; i < kSamples; ++i)
            aiFlightPhysics_IntegratePlayer(owner, &ground, controls, kStep, c.direct, Environment());

        const aiPhysicsState& flown = owner.m_flight.m_common.m_trajectory;
        EXPECT_EQ(state.m_flightPhysics.m_position.x, flown.m_position.x);
        EXPECT_EQ(state.m_flightPhysics.m_position.y, flown.m_position.y);
        EXPECT_EQ(state.m_flightPhysics.m_position.z, flown.m_position.z);
        EXPECT_TRUE(SameBytes(&state.m_flightPhysics.m_orientation, &flown.m_orientation, sizeof(maQuaternion)));
        aiNetworkPlayerBlock expected;
        aiNetworkPlayerBlock_TakeValues(owner, expected);
        EXPECT_EQ(state.m_playerData.m_values[0], expected.m_values[0]) << "the camera roll rate";
        EXPECT_EQ(state.m_playerData.m_values[1], expected.m_values[1]);
        EXPECT_EQ(state.m_playerData.m_flagA, expected.m_flagA);
        EXPECT_EQ(state.m_playerData.m_flagB, c.direct) << "the scheme stays with the state";
    }
}

// The receiver's timing: the first interval half a round trip per hop, then the times between
// receipts, each taken into the record's samples once.
TEST_F(aiNetworkPhysicsTest, ReceiptIntervalsFeedTheLead)
{
    struct Case
    {
        const char* name;
        uint32_t hops;
        float first;
    } cases[] = {{"direct", 1, 0.1f}, {"through the host", 2, 0.2f}};
    for (const Case& c : cases)
    {
        aiPhysicsNetworkObject object;
        aiNetworkPhysics_RecordReceipt(object, 10.0f, c.hops, 200.0f);
        EXPECT_NEAR(object.m_receiveInterval, c.first, 1e-5f) << c.name;
        aiNetworkPhysics_RecordReceipt(object, 13.0f, c.hops, 200.0f);
        EXPECT_FLOAT_EQ(object.m_receiveInterval, 3.0f) << c.name;
        EXPECT_FALSE(object.m_intervalTaken);

        aiNetworkPhysics_Init(m_record);
        SetNow(13.0f);
        Fill(object, Aircraft(), Turning(), 0, 13.0f);
        Apply(object);
        EXPECT_TRUE(object.m_intervalTaken);
        EXPECT_FLOAT_EQ(aiNetworkPhysics_GetMeanLatency(m_record), 3.0f) << c.name;
        // A mean of 3 s gives the longest lead, 5 s.
        EXPECT_EQ(aiNetworkPhysics_Lead(aiNetworkPhysics_GetMeanLatency(m_record)), 5.0f);
    }
}

// The replays keep no shared state: the same chunks fed to sixteen aircraft give the same records
// on one worker and on four.
TEST_F(aiNetworkPhysicsTest, TheSameChunksGiveTheSameRecordsOnOneWorkerAndOnFour)
{
    constexpr int kAircraft = 16;
    constexpr int kFrames = 90;
    const auto run = [this](int workers) {
        std::vector<aiNetworkPhysics> records(kAircraft);
        std::vector<aiFlightPhysics> shown(kAircraft, Aircraft());
        for (aiNetworkPhysics& record : records)
            aiNetworkPhysics_Init(record);
        std::vector<aiPhysicsNetworkObject> objects(kAircraft);
        const aiFlightEnvironment environment = Environment();
        uint32_t constants[dfConstants_GameMaxID];
        std::memcpy(constants, environment.constants, sizeof(constants));
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const float now = aiNetworkPhysics_Snap(100.0f + kStep * float(frame), kStep);
            float bits = now;
            std::memcpy(&constants[coTimeConstant_NetworkTime], &bits, 4);
            // Main thread: every tenth frame a new chunk for each aircraft.
            if (frame % 10 == 0)
                for (int a = 0; a < kAircraft; ++a)
                {
                    aiFlightPhysics owner = Aircraft(80.0f + float(a));
                    owner.m_common.m_trajectory.m_position = maVector3D(float(a) * 50.0f, 1000.0f, float(frame));
                    aiFlightControls controls = Turning();
                    controls.yaw = -1.0f + float(a) / 8.0f;
                    Fill(objects[size_t(a)], owner, controls, uint32_t(frame % 7), now);
                    aiNetworkPhysics_ApplyToNetworkPhysics(objects[size_t(a)], nullptr, records[size_t(a)], kStep,
                                                           false);
                }
            aiFlightEnvironment frameEnvironment = environment;
            frameEnvironment.constants = constants;
            const auto work = [&](int worker) {
                // Each worker posts its requests into a pipe of its own, as the job kernels do.
                std::vector<uint8_t> pipe(8192, 0);
                ivInvokeScope scope;
                scope.Bind(ivInvokeTarget_EntityManager, {pipe.data(), uint32_t(pipe.size()) - 4});
                for (int a = worker; a < kAircraft; a += workers)
                {
                    aiNetworkPhysics_DeadReckon(records[size_t(a)], shown[size_t(a)], aiNetworkPhysics_ReplayAI,
                                                frameEnvironment);
                    aiNetworkPhysics_ApplyAI(records[size_t(a)], shown[size_t(a)], frameEnvironment);
                }
            };
            std::vector<std::thread> threads;
            for (int w = 0; w < workers; ++w)
                threads.emplace_back(work, w);
            for (std::thread& thread : threads)
                thread.join();
        }
        return records;
    };
    const std::vector<aiNetworkPhysics> one = run(1);
    const std::vector<aiNetworkPhysics> four = run(4);
    for (int a = 0; a < kAircraft; ++a)
    {
        EXPECT_GT(one[size_t(a)].m_current.m_time, 100.0f);
        EXPECT_TRUE(SameBytes(&one[size_t(a)], &four[size_t(a)], sizeof(aiNetworkPhysics))) << "aircraft " << a;
    }
}
} // namespace
