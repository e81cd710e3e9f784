// Speed lines: the interpolation by camera speed, the properties applied, the camera's motion and
// heading, spawning at the interval (never on the ground, at most 250 with cycling slots) and the
// placement of new particles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "Graphics/Scene/Effects/GFX_EffectRecords.h"
#include "Graphics/Effects/GFX_GameEmitters.h"
#include "Graphics/Effects/GFX_SpeedLines.h"
#include "Maths/MA_Scalar.h"
#include "Particles/System/SL_EmitterTestSupport.h"
#include "SL_EffectPrototype.h"

namespace speed_lines_test
{
TEST(SpeedLines, InterpolationByCameraSpeed)
{
    const struct
    {
        float minValue, minSpeed, maxValue, maxSpeed, speed, expected;
    } cases[] = {
        {0.2f, 100.0f, 0.1f, 300.0f, 200.0f, 0.15f}, // half-way
        {0.2f, 100.0f, 0.1f, 300.0f, 50.0f, 0.2f},   // below: the minimum's value
        {0.2f, 100.0f, 0.1f, 300.0f, 400.0f, 0.1f},  // above: the maximum's value
        {0.2f, 100.0f, 0.1f, 300.0f, 100.0f, 0.2f},
        {1.0f, 150.0f, 5.0f, 150.0f, 150.0f, 1.0f},  // equal speeds, at them: the minimum's
        {1.0f, 150.0f, 5.0f, 150.0f, 150.5f, 5.0f},  // above them: the maximum's
        {1.0f, 150.0f, 5.0f, 150.0f, 10.0f, 1.0f},
        {-1.0f, 0.0f, 1.0f, 10.0f, 2.5f, -0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(gfxSpeedLines_Interpolate(c.minValue, c.minSpeed, c.maxValue, c.maxSpeed, c.speed), c.expected, 1e-6f)
            << c.speed;
}

class SpeedLinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The heading angles use the arc cosine table the game fills at start-up.
        maFastArcCos_Initialise();
        gfxSpeedLines_GetState() = gfxSpeedLinesState();
        m_properties.SpawnDelayMin = 0.2f;
        m_properties.SpawnDelayMinSpeed = 100.0f;
        m_properties.SpawnDelayMax = 0.1f;
        m_properties.SpawnDelayMaxSpeed = 300.0f;
        m_properties.VelocityModifierMin = 10.0f;
        m_properties.VelocityModifierMinSpeed = 100.0f;
        m_properties.VelocityModifierMax = 50.0f;
        m_properties.VelocityModifierMaxSpeed = 300.0f;
        m_properties.SpreadMin = 5.0f;
        m_properties.SpreadMax = 10.0f;
        m_properties.ParticleLifeTime = 1.0f;
        m_properties.SpawnPositionBias = 0.5f;
        m_properties.PredictionBias = 0.0f;
        gfxSpeedLines_GetState().properties = &m_properties;
    }
    void TearDown() override { gfxSpeedLines_GetState() = gfxSpeedLinesState(); }

    // A game-fed emitter of the speed lines' capacity, outside any effect.
    slTestInstance MakeEmitter()
    {
        m_effect = std::make_unique<slEffectPrototype>(nullptr);
        m_effect->AddComponent(slTest_MakeEmitter(slParticleDataType_Sprite, 8, {1}).release());
        m_effect->GetSchedule().AddItem() = {nullptr, 0.0f, 1.0f, 0};
        slParticleEmitterPrototype* emitter = gfxGameEmitter_Configure(m_effect.get(), gfxSpeedLines_MaxParticles);
        return slTest_Instance(*emitter);
    }

    slTestEmitterFactories m_factories;
    gfxSpeedLinesProperties m_properties;
    std::unique_ptr<slEffectPrototype> m_effect;
};

TEST_F(SpeedLinesTest, TheIntervalAndParticleSpeedFollowTheCamera)
{
    gfxSpeedLinesState& state = gfxSpeedLines_GetState();
    state.speed = 200.0f;
    gfxSpeedLines_ApplyProperties();
    EXPECT_FLOAT_EQ(state.spawnInterval, 0.15f);
    EXPECT_FLOAT_EQ(state.particleSpeed, 30.0f);
    // War speed scales both delays.
    gfxSpeedLines_SetSpawnDelayMultiplier(0.9f);
    gfxSpeedLines_ApplyProperties();
    EXPECT_FLOAT_EQ(state.spawnInterval, 0.135f);
    gfxSpeedLines_SetSpawnDelayMultiplier(1.0f);
    // Never below 0.005 s.
    m_properties.SpawnDelayMin = 0.001f;
    m_properties.SpawnDelayMax = 0.001f;
    gfxSpeedLines_ApplyProperties();
    EXPECT_FLOAT_EQ(state.spawnInterval, 0.005f);
    // A particle speed of magnitude below 0.0001 becomes +0.0001, whatever its sign.
    for (float tiny : {-0.00005f, 0.0f, 0.00005f})
    {
        m_properties.VelocityModifierMin = tiny;
        m_properties.VelocityModifierMax = tiny;
        gfxSpeedLines_ApplyProperties();
        EXPECT_FLOAT_EQ(state.particleSpeed, 0.0001f) << tiny;
    }
    m_properties.VelocityModifierMin = -0.5f;
    m_properties.VelocityModifierMax = -0.5f;
    gfxSpeedLines_ApplyProperties();
    EXPECT_FLOAT_EQ(state.particleSpeed, -0.5f);
}

TEST_F(SpeedLinesTest, AStillCameraKeepsItsHeading)
{
    gfxSpeedLinesState& state = gfxSpeedLines_GetState();
    gfxSpeedLines_UpdateMotion(maVector3D(0.0f, 0.0f, 0.0f), 0.5f);
    gfxSpeedLines_UpdateMotion(maVector3D(10.0f, 0.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(state.speed, 20.0f);
    EXPECT_FLOAT_EQ(state.heading.x, 1.0f);
    gfxSpeedLines_UpdateMotion(maVector3D(10.0f, 0.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(state.speed, 20.0f);
    EXPECT_FLOAT_EQ(state.heading.x, 1.0f);
    EXPECT_FLOAT_EQ(gfxSpeedLines_GetCameraSpeed(), 20.0f);
    // A step of 0: the displacement times 0.001.
    gfxSpeedLines_UpdateMotion(maVector3D(10.0f, 0.0f, 30.0f), 0.0f);
    EXPECT_FLOAT_EQ(state.velocity.z, 0.03f);
    EXPECT_FLOAT_EQ(state.heading.z, 1.0f);
}

TEST_F(SpeedLinesTest, SpawnsAtTheIntervalUpToTheCapacityWithCyclingSlots)
{
    slTestInstance emitter = MakeEmitter();
    gfxSpeedLinesState& state = gfxSpeedLines_GetState();
    state.spawnInterval = 0.1f;
    gfxSpeedLines_Spawn(emitter.get(), 0.25f, false);
    EXPECT_EQ(emitter->GetGroup().GetCount(), 2u);
    EXPECT_NEAR(state.accumulated, 0.05f, 1e-6f);
    EXPECT_EQ(state.nextSlot, 2);
    // Far more than 250 wanted: the emitter stops at 250.
    gfxSpeedLines_Spawn(emitter.get(), 100.0f, false);
    EXPECT_EQ(emitter->GetGroup().GetCount(), 250u);
    EXPECT_EQ(state.nextSlot, 0) << "slots 0..249 used, the next wraps to 0";
    std::set<uint32_t> slots;
    for (uint32_t i = 0; i < 250; ++i)
        slots.insert(*gfxGameEmitter_UserWord(emitter->GetGroup(), i));
    EXPECT_EQ(slots.size(), 250u);
    EXPECT_EQ(*slots.rbegin(), 249u);
    // Full: no time accumulates.
    const float accumulated = state.accumulated;
    gfxSpeedLines_Spawn(emitter.get(), 1.0f, false);
    EXPECT_EQ(state.accumulated, accumulated);
}

TEST_F(SpeedLinesTest, NothingSpawnsOrAccumulatesOnTheGround)
{
    slTestInstance emitter = MakeEmitter();
    gfxSpeedLinesState& state = gfxSpeedLines_GetState();
    state.spawnInterval = 0.1f;
    gfxSpeedLines_Spawn(emitter.get(), 5.0f, true);
    EXPECT_EQ(emitter->GetGroup().GetCount(), 0u);
    EXPECT_EQ(state.accumulated, 0.0f);
    gfxSpeedLines_Spawn(emitter.get(), 0.05f, false);
    EXPECT_EQ(emitter->GetGroup().GetCount(), 0u);
}

TEST_F(SpeedLinesTest, NewParticlesArePlacedOnceOnAShellAheadAndFlyAlongTheHeading)
{
    slTestInstance emitter = MakeEmitter();
    gfxSpeedLinesState& state = gfxSpeedLines_GetState();
    gfxSpeedLines_UpdateMotion(maVector3D(0.0f, 100.0f, 0.0f), 1.0f);
    gfxSpeedLines_UpdateMotion(maVector3D(0.0f, 100.0f, 80.0f), 1.0f); // along +z at 80
    state.spawnInterval = 0.1f;
    state.particleSpeed = 20.0f;
    // Prediction factor 1 x (0.5 x 30) x 1/15 = 1: the predicted heading is the current one.
    m_properties.PredictionBias = 1.0f / 15.0f;
    gfxSpeedLines_Spawn(emitter.get(), 0.5f, false);
    ASSERT_EQ(emitter->GetGroup().GetCount(), 5u);
    gfxSpeedLines_PlaceNewParticles(emitter.get());
    // p = (0, 0, 1); distance ahead e = (80 - 20) x 0.5 x 1 = 30.
    const slParticleGroup& group = emitter->GetGroup();
    for (uint32_t i = 0; i < 5; ++i)
    {
        const maVector3D at = *gfxGameEmitter_Position(group, i);
        const maVector3D offset(at.x, at.y - 100.0f, at.z - 80.0f - 30.0f);
        const float r = maVector3D::Length(offset);
        // The angles come from the fast arc cosine: a little slack.
        EXPECT_GE(r, 5.0f - 0.1f);
        EXPECT_LT(r, 10.0f + 0.1f);
        const maVector3D v = *gfxGameEmitter_Velocity(group, i);
        EXPECT_NEAR(v.z, 20.0f, 0.01f);
        EXPECT_NEAR(v.x, 0.0f, 0.01f);
        EXPECT_NEAR(v.y, 0.0f, 0.05f);
        EXPECT_EQ(state.placed[*gfxGameEmitter_UserWord(group, i)], 1u);
    }
    // Without prediction (factor 0) the heading of the frame before counts.
    m_properties.PredictionBias = 0.0f;
    // Placed particles stay where they are.
    const maVector3D first = *gfxGameEmitter_Position(group, 0);
    gfxSpeedLines_UpdateMotion(maVector3D(0.0f, 100.0f, 160.0f), 1.0f);
    gfxSpeedLines_PlaceNewParticles(emitter.get());
    EXPECT_EQ(gfxGameEmitter_Position(group, 0)->z, first.z);
}
} // namespace speed_lines_test
