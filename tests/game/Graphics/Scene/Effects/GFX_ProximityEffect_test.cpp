// Proximity effects: the test interval, the trigger distance and probability, the cool-down,
// the fired effect's placement and the checkpoint record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Graphics/Scene/Effects/GFX_ProximityEffect.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_EffectPrototype.h"
#include "UTL_Serializer.h"
#include "Utility/UTL_Random.h"

namespace proximity_effect_test
{
// Drives gfxProximityEffect by hand-fed time steps and checks its timer, state, fire count and the
// instances it leaves in the effect system. Params fills the tuning record, and Make builds an
// effect and loads a zero record over its random start, so that the steps a test feeds in add up
// to known times. The fixture's one generator serves both the constructor and Update, and its
// fixed seed makes the random cases repeat from run to run. The two placement tests create an
// effect system before the first Update, because they look up the fired instance there.
gfxProximityEffectParams Params(float interval, float distance, float probability, float cooldown)
{
    gfxProximityEffectParams params;
    params.TestInterval = interval;
    params.TriggerDistance = distance;
    params.TriggerProbability = probability;
    params.TriggerCooldown = cooldown;
    return params;
}

// googletest builds a new fixture for each test, so the generator starts again from seed 7 and no
// test depends on how many numbers another one drew.
class ProximityEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_birds.SetName("birds");
        utlRandom_Seed(&m_random, 7);
    }
    // A fresh effect with its timer at 0 (a loaded record of zeros).
    std::unique_ptr<gfxProximityEffect> Make(const gfxProximityEffectParams& params)
    {
        auto effect = std::make_unique<gfxProximityEffect>(&params, &m_birds, &m_random);
        // Eight bytes hold the whole record: a 4-byte float timer, then a 4-byte state. Zero bytes
        // give 0.0 and the Testing state.
        std::vector<uint8_t> image(8, 0);
        utlSerialLoader loader(image.data(), uint32_t(image.size()));
        // Loading replaces the random starting timer. Without it, two steps of 0.5 could not be
        // relied on to reach an interval of 1 exactly at the second step.
        effect->Serialise(loader);
        return effect;
    }

    slEffectPrototype m_birds{nullptr};
    utlRandom m_random;
};

TEST_F(ProximityEffectTest, ParametersAreZeroUntilTheDatabaseSetsThem)
{
    const gfxProximityEffectParams params;
    EXPECT_EQ(params.TestInterval, 0.0f);
    EXPECT_EQ(params.TriggerDistance, 0.0f);
    EXPECT_EQ(params.TriggerProbability, 0.0f);
    EXPECT_EQ(params.TriggerCooldown, 0.0f);
}

TEST_F(ProximityEffectTest, TimersStartSpreadOverTheTestInterval)
{
    const gfxProximityEffectParams params = Params(4.0f, 100.0f, 1.0f, 1.0f);
    // Each bound starts at the opposite end of the range, so the first sample replaces both.
    float low = 4.0f;
    float high = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        // Built directly and not through Make, which would overwrite the random timer under test.
        const gfxProximityEffect effect(&params, &m_birds, &m_random);
        EXPECT_GE(effect.GetTimer(), 0.0f);
        EXPECT_LT(effect.GetTimer(), 4.0f);
        EXPECT_EQ(effect.GetState(), gfxProximityEffectState_Testing);
        low = std::min(low, effect.GetTimer());
        high = std::max(high, effect.GetTimer());
    }
    // With 200 even draws over 4 s, the chance that none falls in the lowest eighth is (7/8)^200,
    // far below one in a billion; the same holds for the highest eighth below.
    EXPECT_LT(low, 0.5f);
    EXPECT_GT(high, 3.5f);
}

TEST_F(ProximityEffectTest, TestsFireAndCoolDownByTheTable)
{
    const maVector3D point(100.0f, 0.0f, 100.0f);
    const struct
    {
        const char* what;
        float probability;
        maVector3D player;
        // False passes a null player to Update. That row puts the player on the point itself, so
        // the null pointer alone must keep the effect from firing.
        bool hasPlayer;
        int32_t fired;
        int32_t state;
    } cases[] = {
        {"inside, certain", 1.0f, maVector3D(100.0f, 0.0f, 150.0f), true, 1, gfxProximityEffectState_CoolingDown},
        {"inside, probability 0: cools down all the same", 0.0f, maVector3D(100.0f, 0.0f, 150.0f), true, 0,
         gfxProximityEffectState_CoolingDown},
        {"exactly at the trigger distance", 1.0f, maVector3D(100.0f, 0.0f, 300.0f), true, 0,
         gfxProximityEffectState_Testing},
        {"just inside the trigger distance", 1.0f, maVector3D(100.0f, 0.0f, 299.9f), true, 1,
         gfxProximityEffectState_CoolingDown},
        {"no player", 1.0f, maVector3D(100.0f, 0.0f, 100.0f), false, 0, gfxProximityEffectState_Testing},
    };
    for (const auto& c : cases)
    {
        // The point is at z 100 and the distance is 200: a player at z 300 is exactly 200 away and
        // fails the strict comparison, while z 299.9 gives 199.9 and passes.
        auto effect = Make(Params(1.0f, 200.0f, c.probability, 5.0f));
        // Not yet at the interval: no test.
        effect->Update(0.5f, point, c.hasPlayer ? &c.player : nullptr, &m_random);
        EXPECT_EQ(effect->GetState(), gfxProximityEffectState_Testing) << c.what;
        EXPECT_FLOAT_EQ(effect->GetTimer(), 0.5f) << c.what;
        // 0.5 + 0.5 is exactly 1.0 in a float, so this also shows that reaching the interval is
        // enough to run the test.
        effect->Update(0.5f, point, c.hasPlayer ? &c.player : nullptr, &m_random);
        EXPECT_EQ(effect->GetFireCount(), c.fired) << c.what;
        EXPECT_EQ(effect->GetState(), c.state) << c.what;
        // The timer restarts whichever way the test goes, since the same timer measures the
        // cool-down and the next interval.
        EXPECT_EQ(effect->GetTimer(), 0.0f) << c.what;
    }
}

TEST_F(ProximityEffectTest, TheCoolDownEndsBeforeTheNextTest)
{
    auto effect = Make(Params(1.0f, 200.0f, 1.0f, 3.0f));
    const maVector3D player(0.0f, 0.0f, 10.0f);
    const maVector3D point(0.0f, 0.0f, 0.0f);
    effect->Update(1.0f, point, &player, &m_random);
    ASSERT_EQ(effect->GetFireCount(), 1);
    // Cooling down for 3 s: nothing fires.
    effect->Update(2.0f, point, &player, &m_random);
    EXPECT_EQ(effect->GetState(), gfxProximityEffectState_CoolingDown);
    // 2 + 1 reaches the 3 s cool-down. This step only returns to Testing: the player is still in
    // range, yet the fire count stays at 1.
    effect->Update(1.0f, point, &player, &m_random);
    EXPECT_EQ(effect->GetState(), gfxProximityEffectState_Testing);
    EXPECT_EQ(effect->GetTimer(), 0.0f);
    EXPECT_EQ(effect->GetFireCount(), 1);
    // Then a full interval before the next test.
    effect->Update(0.9f, point, &player, &m_random);
    EXPECT_EQ(effect->GetFireCount(), 1);
    // 0.9f + 0.1f rounds to 1.0f in single precision, so the interval is reached here.
    effect->Update(0.1f, point, &player, &m_random);
    EXPECT_EQ(effect->GetFireCount(), 2);
}

TEST_F(ProximityEffectTest, TheFiredEffectFacesAlongTheLineToThePlayerAndIsLetGo)
{
    gfxParticleEffectManager effects(gfxParticleEffectManager::kDefaultHeapSize);
    effects.CreateEffectSystem();
    const maVector3D point(10.0f, 5.0f, 20.0f);
    const maVector3D player(10.0f, 5.0f, 60.0f);
    int32_t towards = 0;
    int32_t away = 0;
    for (int i = 0; i < 40; ++i)
    {
        auto effect = Make(Params(1.0f, 200.0f, 1.0f, 1.0f));
        // The count before firing is also the index of the new instance, which the lookup below
        // relies on.
        const uint32_t before = effects.GetEffectSystem()->GetInstanceCount();
        effect->Update(1.0f, point, &player, &m_random);
        ASSERT_EQ(effects.GetEffectSystem()->GetInstanceCount(), before + 1);
        const slEffectInstance* fired = effects.GetEffectSystem()->GetLiveInstance(before);
        EXPECT_EQ(fired->GetPrototype(), &m_birds);
        EXPECT_EQ(fired->GetHandler(), nullptr);
        EXPECT_EQ(fired->useCount, 0) << "the handle is dropped";
        const maMatrix4x4& m = fired->worldTransform;
        // First row d = +-z, second up, third up x d, fourth the point.
        EXPECT_FLOAT_EQ(std::fabs(m.m[0][2]), 1.0f);
        (m.m[0][2] > 0.0f ? towards : away) += 1;
        EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
        EXPECT_FLOAT_EQ(m.m[2][0], m.m[0][2]); // (0, 1, 0) x (0, 0, s) = (s, 0, 0)
        EXPECT_FLOAT_EQ(m.m[3][0], 10.0f);
        EXPECT_FLOAT_EQ(m.m[3][1], 5.0f);
        EXPECT_FLOAT_EQ(m.m[3][2], 20.0f);
    }
    // Negated with probability one half.
    EXPECT_GT(towards, 5);
    EXPECT_GT(away, 5);
    effects.DestroyAllEffects();
}

TEST_F(ProximityEffectTest, APlayerOnThePointFacesTheFallback)
{
    gfxParticleEffectManager effects(gfxParticleEffectManager::kDefaultHeapSize);
    effects.CreateEffectSystem();
    auto effect = Make(Params(1.0f, 200.0f, 1.0f, 1.0f));
    const maVector3D point(1.0f, 2.0f, 3.0f);
    effect->Update(1.0f, point, &point, &m_random);
    ASSERT_EQ(effects.GetEffectSystem()->GetInstanceCount(), 1u);
    const maMatrix4x4& m = effects.GetEffectSystem()->GetLiveInstance(0)->worldTransform;
    // The offset has no length here, so it gives no direction; the fallback lies along z. It may
    // still be negated, hence the absolute value below, and a -0.0 in x compares equal to 0.
    EXPECT_EQ(m.m[0][0], 0.0f);
    EXPECT_FLOAT_EQ(std::fabs(m.m[0][2]), 1.0f);
    effects.DestroyAllEffects();
}

TEST_F(ProximityEffectTest, TheCheckpointRecordIsTimerThenState)
{
    // The 9 s cool-down is long enough that the 0.25 s step leaves the effect cooling down, so
    // neither saved value is zero.
    auto effect = Make(Params(1.0f, 200.0f, 1.0f, 9.0f));
    const maVector3D player(0.0f, 0.0f, 0.0f);
    effect->Update(1.0f, player, &player, &m_random);
    effect->Update(0.25f, player, &player, &m_random);
    // The same Serialise call measures, saves and loads, depending on the serialiser it is given.
    utlSerialSizer sizer;
    effect->Serialise(sizer);
    ASSERT_EQ(sizer.GetSize(), 8u);
    std::vector<uint8_t> image(8);
    utlSerialSaver saver(image.data(), 8);
    effect->Serialise(saver);
    float timer = 0.0f;
    int32_t state = 0;
    std::memcpy(&timer, image.data(), 4);
    std::memcpy(&state, image.data() + 4, 4);
    EXPECT_FLOAT_EQ(timer, 0.25f);
    EXPECT_EQ(state, gfxProximityEffectState_CoolingDown);

    // Make leaves this one at timer 0 and Testing, so both values checked below must come from the
    // saved image.
    auto restored = Make(Params(1.0f, 200.0f, 1.0f, 9.0f));
    utlSerialLoader loader(image.data(), 8);
    restored->Serialise(loader);
    EXPECT_FLOAT_EQ(restored->GetTimer(), 0.25f);
    EXPECT_EQ(restored->GetState(), gfxProximityEffectState_CoolingDown);
}

using ProximityEffectDeathTest = ProximityEffectTest;
// EXPECT_DEATH runs its statement in a child process and matches the text against stderr, so a
// changed message fails the test too. googletest runs suites named DeathTest before the others.
TEST_F(ProximityEffectDeathTest, ANullRecordOrEffectIsFatal)
{
    // A valid record, so that in the second case the effect ID alone can be the cause.
    const gfxProximityEffectParams params = Params(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_DEATH(gfxProximityEffect(nullptr, &m_birds, &m_random),
                 "Tring to create a gfxProximityEffect using a null gfxProximityEffectParams");
    EXPECT_DEATH(gfxProximityEffect(&params, g_slEffectID_Invalid, &m_random),
                 "Tring to create a gfxProximityEffect using g_slEffectID_Invalid");
}
} // namespace proximity_effect_test
