/*
 * Drives a flak zone with fixed time steps and checks when and where it bursts, when it must stay
 * silent, and how its checkpoint, its database method and its effect loading answer. The fixture
 * sets up the game state, an effect system and a placement that the tests may change before they
 * build a zone from it. Bursts are not reported to the tests, so they are seen as a change in the
 * live burst count between two calls of Advance. The game state and the preloaded effect slot are
 * global, so they are set up and taken down around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AI/SkyDefences/AI_FlakZone.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "Database/DB_MethodType.h"
#include "Database/DB_ObjectType.h"
#include "Graphics/Scene/Effects/GFX_PreloadedEffects.h"
#include "Metagame/State/ME_GameState.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "TW_TestSupport.h"

namespace
{
class FlakZoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        meGameState::CreateInstance();
        m_effects = std::make_unique<gfxParticleEffectManager>(gfxParticleEffectManager::kDefaultHeapSize);
        m_effects->CreateEffectSystem();
        m_burst.SetName("flak");
        // The slot keeps a pointer to m_burst, so TearDown has to reset the slot while the fixture
        // still exists.
        gfxPreloadedEffect_Set(gfxPreloadedEffect_Flak, &m_burst);
        m_placement.position = maVector3D(1000.0f, 500.0f, -200.0f);
        m_placement.HalfDimensions = maVector3D(50.0f, 10.0f, 50.0f);
        // Two bursts a second: a mean interval of 0.5 s, which the jitter spreads over 0.45 to
        // 0.55 s.
        m_placement.RateOfFire = 2.0f;
        m_placement.SetStatus(aiPlacementStatus_Active);
    }
    void TearDown() override
    {
        // The bursts in flight go with the effect system, before the zones that handle them.
        m_effects.reset();
        aiFlakZonePlacement_UnloadEffect(&m_placement);
        gfxPreloadedEffect_Reset();
        meGameState::DestroyInstance();
    }

    // Reads m_placement at the time of the call, so a test that wants another effect name has to
    // set it first. The caller owns the zone and must let it go before TearDown.
    std::unique_ptr<aiFlakZone> MakeZone()
    {
        auto zone = std::make_unique<aiFlakZone>();
        zone->InitFromPlacement(m_placement);
        zone->SetActive(true);
        return zone;
    }

    slEffectPrototype m_burst{nullptr};
    aiFlakZonePlacement m_placement;
    std::unique_ptr<gfxParticleEffectManager> m_effects;
};

TEST_F(FlakZoneTest, RateTwoBurstsEveryHalfSecondWithinTheJitter)
{
    auto zone = MakeZone();
    constexpr float kStep = 0.005f;
    std::vector<float> burstTimes;
    int32_t bursts = 0;
    // 2000 steps of 0.005 s make 10 s. At the longest interval of 0.55 s that still gives 18
    // intervals, so the 17 bursts asked for below leave some room.
    for (int32_t frame = 1; frame <= 2000; ++frame)
    {
        zone->Advance(kStep);
        if (zone->GetLiveBursts() != bursts)
        {
            bursts = zone->GetLiveBursts();
            burstTimes.push_back(float(frame) * kStep);
        }
    }
    // The first update bursts at once.
    ASSERT_FALSE(burstTimes.empty());
    EXPECT_FLOAT_EQ(burstTimes.front(), kStep);
    ASSERT_GE(burstTimes.size(), 17u);
    for (size_t i = 1; i < burstTimes.size(); ++i)
    {
        // Burst times are known only to the step in which they were seen, so a measured interval
        // can be off by up to one step either way.
        const float interval = burstTimes[i] - burstTimes[i - 1];
        EXPECT_GE(interval, 0.45f - kStep) << i;
        EXPECT_LE(interval, 0.55f + kStep) << i;
    }
    EXPECT_EQ(aiFlakZone_GetActiveEffectCount() >= int32_t(burstTimes.size()), true);
}

TEST_F(FlakZoneTest, BurstsStayInsideTheBox)
{
    auto zone = MakeZone();
    // A mean interval of 0.02 s is shorter than the 0.03 s step, so bursts come thick enough to
    // sample the box well.
    zone->SetRateOfFire(50.0f);
    const maVector3D centre = m_placement.position;
    for (int32_t frame = 0; frame < 400; ++frame)
    {
        const int32_t before = zone->GetLiveBursts();
        zone->Advance(0.03f);
        // Without a new burst the last position has been checked already, or has not been set yet.
        if (zone->GetLiveBursts() == before)
            continue;
        const maVector3D& at = zone->GetLastBurstPosition();
        // HalfDimensions reach out from the centre to both sides: x may run from 950 to 1050, y
        // from 490 to 510 and z from -250 to -150.
        EXPECT_LE(std::fabs(at.x - centre.x), 50.0f);
        EXPECT_LE(std::fabs(at.y - centre.y), 10.0f);
        EXPECT_LE(std::fabs(at.z - centre.z), 50.0f);
    }
    EXPECT_GT(zone->GetLiveBursts(), 100);
}

TEST_F(FlakZoneTest, NothingBurstsAndNoCountdownRunsWhileItMayNot)
{
    struct Case
    {
        const char* name;
        bool defences;
        bool active;
        float rate;
    };
    const Case cases[] = {
        {"AA defences off", false, true, 2.0f},
        {"inactive", true, false, 2.0f},
        {"rate 0", true, true, 0.0f},
        {"negative rate", true, true, -1.0f},
    };
    for (const Case& c : cases)
    {
        // The switch belongs to the game state and not to the zone, so each case sets it anew and
        // the last line of the test turns it back on.
        meGameState::GetInstance()->SetAADefencesEnabled(c.defences);
        auto zone = MakeZone();
        zone->SetActive(c.active);
        zone->SetRateOfFire(c.rate);
        // 100 steps of 0.05 s are 5 s, time for about ten bursts at rate 2.
        for (int32_t frame = 0; frame < 100; ++frame)
            zone->Advance(0.05f);
        EXPECT_EQ(zone->GetLiveBursts(), 0) << c.name;
        // With the defences off or the zone inactive the countdown must stand still at 0. The two
        // rate cases promise only that nothing bursts.
        if (!c.defences || !c.active)
        {
            EXPECT_FLOAT_EQ(zone->GetCountdown(), 0.0f) << c.name;
        }
    }
    meGameState::GetInstance()->SetAADefencesEnabled(true);
}

TEST_F(FlakZoneTest, AZoneWithoutItsEffectOnlyCountsDown)
{
    gfxPreloadedEffect_Set(gfxPreloadedEffect_Flak, nullptr);
    // The library holds no "flak": loading fails once and the zone stays silent.
    m_placement.EffectName = crString("no_such_effect");
    auto zone = MakeZone();
    zone->Advance(0.01f);
    EXPECT_EQ(zone->GetLiveBursts(), 0);
    // The countdown starts again at 0.45 s or more even though no burst came out, so the zone does
    // not try again on each frame.
    EXPECT_GT(zone->GetCountdown(), 0.4f);
}

TEST_F(FlakZoneTest, AVanishedCentreEntityFallsBackToThePlacement)
{
    auto zone = MakeZone();
    // No entity is created here. The zone keeps the id it was given, and only the lookup of the
    // box centre falls back.
    zone->CentreOn(4242);
    EXPECT_EQ(zone->GetCentreEntity(), 4242);
    const maVector3D centre = zone->GetBoxCentre();
    EXPECT_FLOAT_EQ(centre.x, m_placement.position.x);
    EXPECT_FLOAT_EQ(centre.y, m_placement.position.y);
    EXPECT_FLOAT_EQ(centre.z, m_placement.position.z);
    zone->Advance(0.01f);
    EXPECT_LE(std::fabs(zone->GetLastBurstPosition().x - m_placement.position.x), 50.0f);
}

TEST_F(FlakZoneTest, ARateChangeWaitsForTheNextBurst)
{
    auto zone = MakeZone();
    zone->Advance(0.01f);
    const float countdown = zone->GetCountdown();
    // Rate 10 would mean about 0.1 s between bursts. The countdown already running, near 0.5 s,
    // must lose just the 0.01 s of the next step.
    zone->SetRateOfFire(10.0f);
    zone->Advance(0.01f);
    EXPECT_NEAR(zone->GetCountdown(), countdown - 0.01f, 1e-5f);
}

TEST_F(FlakZoneTest, CheckpointKeepsStateRateCountdownAndCentre)
{
    auto zone = MakeZone();
    zone->SetRateOfFire(3.5f);
    zone->CentreOn(17);
    zone->Advance(0.01f);
    std::vector<uint8_t> bytes;
    aiCheckpointWriter out(bytes);
    zone->SaveCheckpoint(out);
    // Four values of four bytes, with the state first, at byte 0, and the centre entity last, at
    // byte 12. The edits further down rely on these offsets.
    ASSERT_EQ(bytes.size(), 16u);

    aiFlakZone restored;
    restored.InitFromPlacement(m_placement);
    // A null answer means the checkpoint is acceptable; any other pointer is a refusal.
    ASSERT_EQ(restored.CheckCheckpoint(aiCheckpointReader(bytes.data(), 16)), nullptr);
    restored.LoadCheckpoint(aiCheckpointReader(bytes.data(), 16));
    EXPECT_EQ(restored.state, 1);
    EXPECT_FLOAT_EQ(restored.GetRateOfFire(), 3.5f);
    EXPECT_FLOAT_EQ(restored.GetCountdown(), zone->GetCountdown());
    EXPECT_EQ(restored.GetCentreEntity(), 17);
    // Too short, a bad state or centre: refused.
    EXPECT_NE(restored.CheckCheckpoint(aiCheckpointReader(bytes.data(), 12)), nullptr);
    bytes[0] = 2;
    EXPECT_NE(restored.CheckCheckpoint(aiCheckpointReader(bytes.data(), 16)), nullptr);
    // The state is made valid again, so that only the centre can cause the next refusal. Its bytes
    // FE FF FF FF read as -2.
    bytes[0] = 1;
    bytes[12] = 0xFE;
    bytes[13] = bytes[14] = bytes[15] = 0xFF;
    EXPECT_NE(restored.CheckCheckpoint(aiCheckpointReader(bytes.data(), 16)), nullptr);
}

TEST_F(FlakZoneTest, DatabaseSetActiveTakesExactlyOneBoolean)
{
    // One zone serves all the cases in order. The second case leaves the state at 1, which the
    // refused calls after it must not change; had the case with two arguments used its first, the
    // state would be 0.
    auto zone = MakeZone();
    bool off = false;
    bool on = true;
    int32_t number = 1;
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, void*>> arguments;
        bool answered;
        int32_t state;
    };
    const Case cases[] = {
        {"one false", {{dbAttributeKind_Bool, &off}}, true, 0},
        {"one true", {{dbAttributeKind_Bool, &on}}, true, 1},
        {"none", {}, false, 1},
        {"two", {{dbAttributeKind_Bool, &off}, {dbAttributeKind_Bool, &off}}, false, 1},
        {"an integer", {{dbAttributeKind_Int, &number}}, false, 1},
    };
    for (const Case& c : cases)
    {
        dbMethodArguments arguments;
        for (const auto& [kind, value] : c.arguments)
            arguments.Add(kind, value);
        EXPECT_EQ(zone->SetActiveMethod(arguments), c.answered) << c.name;
        EXPECT_EQ(zone->state, c.state) << c.name;
    }
    // The type carries the method under its name.
    ASSERT_NE(aiFlakZone::GetStaticObjectType(), nullptr);
    EXPECT_NE(aiFlakZone::GetStaticObjectType()->FindMethod("SetActive"), nullptr);
}
TEST_F(FlakZoneTest, AnEffectThatCannotBeFoundIsReportedOnlyWhereALibraryIsLoaded)
{
    struct Case
    {
        const char* effect;
        bool library;
        bool found;
        bool reported;
    };
    const Case cases[] = {
        {"flak", false, true, false},       // the preloaded flak effect
        {"", false, true, false},           // no name: the same
        {"flak_burst", false, false, false}, // no particle system in this run: nothing to find it in
        {"flak_burst", true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.effect) + (c.library ? " with a library" : ""));
        if (c.library)
        {
            m_effects->LoadEffects();
            gfxPreloadedEffect_Set(gfxPreloadedEffect_Flak, &m_burst);
        }
        m_placement.EffectName = crString(c.effect);
        // Capturing starts after the library is loaded, so the text holds only what this one
        // effect load logs.
        twLogCapture log;
        aiFlakZonePlacement_LoadEffect(&m_placement);
        const std::string text = log.Text();
        EXPECT_EQ(aiFlakZonePlacement_GetEffect(&m_placement) != nullptr, c.found);
        EXPECT_EQ(text.find("Failed to load aiFlakZonePlacement") != std::string::npos, c.reported) << text;
        aiFlakZonePlacement_UnloadEffect(&m_placement);
        // Without this the library would live on into the next case, which may need to run without
        // one.
        gfxParticleEffectManager_DestroyPrototypeLibrary();
        gfxPreloadedEffect_Set(gfxPreloadedEffect_Flak, &m_burst);
    }
}
} // namespace
