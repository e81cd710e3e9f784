// The flight sound components: the dive factor and climb value, the fly-by test, the dive value's
// build, decay and fall, the dive component's height floor; over the sound module: the creak once
// per steep dive, the dive bomber's siren once per dive, the cockpit filter only at full camera
// weight and its ambience.
#include <gtest/gtest.h>

#include <memory>

#include "SO_ModuleTestSupport.h"
#include "Sound/SO_FlightComponents.h"
#include "Sound/Records/SO_PlaneType.h"
#include "Sound/SO_SoundManager.h"

TEST(soFlight, DiveFactorAndClimbValueFollowPitchAndSpeed)
{
    struct Case
    {
        float pitch;
        float speed;
        float dive;
        float climb;
    };
    // Limits: dive 2 x 100, climb 0.5 x 100.
    const Case cases[] = {
        {-0.8f, 200.0f, 0.8f, 0.0f},  // at the dive limit
        {-0.8f, 400.0f, 0.8f, 0.0f},  // beyond it, clamped
        {-0.5f, 100.0f, 0.25f, 0.0f},
        {-0.1f, 200.0f, 0.0f, 0.0f},  // not below -0.1
        {0.5f, 0.0f, 0.0f, 0.65f},    // a slow climb: |p| x 1.3
        {0.5f, 50.0f, 0.0f, 0.15f},   // at the climb limit: |p| x 0.3
        {0.1f, 10.0f, 0.0f, 0.0f},    // not above 0.1
    };
    for (const Case& c : cases)
    {
        soFlightInput input;
        input.pitch = c.pitch;
        input.speed = c.speed;
        input.maxAirSpeed = 100.0f;
        input.diveMaxSpeedMultiplier = 2.0f;
        input.climbMaxSpeedMultiplier = 0.5f;
        // The dive factor takes a limit already multiplied out (2 x 100 = 200), while the climb
        // value works its own out of the whole input. Changing the dive multiplier above means
        // changing this 200 by hand.
        EXPECT_NEAR(soFlight_DiveFactor(c.pitch, c.speed, 200.0f), c.dive, 1e-6f) << c.pitch << " " << c.speed;
        EXPECT_NEAR(soCommonComponent::ClimbValue(input), c.climb, 1e-6f) << c.pitch << " " << c.speed;
    }
    // A limit of 0 yields no dive, even straight down, rather than a division by zero.
    EXPECT_EQ(soFlight_DiveFactor(-1.0f, 10.0f, 0.0f), 0.0f);
    // Nose up is positive: a quarter turn about x points the nose straight down (w, x, y, z).
    const float half = 0.70710678f;
    // The quarter turn takes +z to -y, so forward is +z. Pitch runs from -1 to 1 and is not an
    // angle, which would give about 1.57 here.
    EXPECT_NEAR(soFlight_Pitch(maQuaternion(half, half, 0.0f, 0.0f)), -1.0f, 1e-5f);
    EXPECT_NEAR(soFlight_Pitch(maQuaternion(half, -half, 0.0f, 0.0f)), 1.0f, 1e-5f);
    EXPECT_NEAR(soFlight_Pitch(maQuaternion(1.0f, 0.0f, 0.0f, 0.0f)), 0.0f, 1e-6f);
}

// The position two seconds ahead decides. Its distance over 300 m is h, and h becomes the pitch,
// held at 2: 450 m gives 1.5 and 1500 m (h = 5) gives 2, while 1800 m (h = 6) is refused. The
// aircraft must be under 300 m away now and end up on the other side of the camera.
TEST(soCommonComponent, AFlybyIsHeardOfAircraftPassingToTheFarSideWithinFiveHundredMetres)
{
    const maVector3D camera(0.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* what;
        maVector3D position;
        maVector3D velocity;
        bool flyby;
        float pitch;
    };
    const Case cases[] = {
        {"1800 m beyond in two seconds: h = 6", {0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, 950.0f}, false, 1.0f},
        {"600 m beyond: double pitch", {0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, 350.0f}, true, 2.0f},
        {"450 m beyond", {0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, 275.0f}, true, 1.5f},
        {"1500 m beyond, the last heard", {0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, 800.0f}, true, 2.0f},
        {"still within 300 m", {0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, 100.0f}, false, 1.0f},
        {"300 m or more away now", {0.0f, 0.0f, -300.0f}, {0.0f, 0.0f, 400.0f}, false, 1.0f},
        {"flying away on the near side", {0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, -300.0f}, false, 1.0f},
        {"passing to the side", {0.0f, 0.0f, -100.0f}, {300.0f, 0.0f, 0.0f}, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Refused cases expect this 1 back, so a refusal must not leave a raised pitch behind.
        float pitch = 1.0f;
        EXPECT_EQ(soCommonComponent::Flyby(camera, c.position, c.velocity, &pitch), c.flyby) << c.what;
        EXPECT_NEAR(pitch, c.pitch, 1e-5f) << c.what;
    }
}

// One component goes through all the phases, and each phase starts from the build-up the last one
// left, so the order of the blocks matters.
TEST(soDiveComponent, DiveBuildsWithTheDiveAndDecaysAQuarterASecondInLevelFlight)
{
    soDiveComponent dive(soComponentSetup(), false);
    EXPECT_STREQ(dive.m_eventPath, soDiveComponent::kEventPath);
    EXPECT_STREQ(soDiveComponent(soComponentSetup(), true).m_eventPath, soDiveComponent::kPlayerEventPath);
    soComponentUpdateInfo info;
    info.active = true;
    info.timeStep = 0.1f;
    info.position = maVector3D(0.0f, 1000.0f, 0.0f);
    soFlightInput steep;
    steep.pitch = -0.8f;
    steep.speed = 100.0f;
    // Speed over maximum air speed is 1 and |pitch| is 0.8, so the rate is 0.7 x 1 + 0.3 x 0.8 =
    // 0.94 a second, or 0.094 in one 0.1 s step.
    steep.maxAirSpeed = 100.0f;
    // (0.7 s + 0.3 n) a second: 0.94.
    EXPECT_NEAR(dive.StepDiveValue(info, steep), 0.8f * 0.094f, 1e-5f);
    EXPECT_NEAR(dive.m_diveBuild, 0.094f, 1e-5f);
    // Thirty more steps would add 2.82, so the build-up is held at 1.
    for (int32_t i = 0; i < 30; ++i)
        dive.StepDiveValue(info, steep);
    EXPECT_EQ(dive.m_diveBuild, 1.0f);
    EXPECT_NEAR(dive.StepDiveValue(info, steep), 0.8f, 1e-6f);
    // Level flight: 0.25 a second down to 0 and no further; no dive value.
    soFlightInput level = steep;
    level.pitch = 0.0f;
    // Ten steps of 0.1 s take off 0.25. The forty further steps below would take off 1.0 from the
    // 0.75 left, which shows the stop at 0.
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(dive.StepDiveValue(info, level), 0.0f);
    EXPECT_NEAR(dive.m_diveBuild, 0.75f, 1e-5f);
    for (int32_t i = 0; i < 40; ++i)
        dive.StepDiveValue(info, level);
    EXPECT_EQ(dive.m_diveBuild, 0.0f);
    // A dying aircraft: the highest point seen, then the fall below it builds the value.
    soFlightInput dying;
    dying.dying = true;
    // The first dying step only records the peak, as there is no fall below it yet.
    EXPECT_EQ(dive.StepDiveValue(info, dying), 0.0f);
    EXPECT_EQ(dive.m_peakHeight, 1000.0f);
    info.position.y = 700.0f;
    // (1 - (700 - 400) / 600) x 0.1 = 0.05.
    EXPECT_NEAR(dive.StepDiveValue(info, dying), 0.05f, 1e-5f);
    info.position.y = 400.0f;
    // The value carries over between steps: 600 m below the peak the full 0.1 is added to the
    // earlier 0.05.
    EXPECT_NEAR(dive.StepDiveValue(info, dying), 0.15f, 1e-5f);
}

// The 35 m floor itself is still active. The dead case follows an active one on the same
// component, so its zeros show a reset and not just the starting state.
TEST(soDiveComponent, BelowThirtyFiveMetresOrDeadItIsInactive)
{
    soDiveComponent dive(soComponentSetup(), false);
    soComponentUpdateInfo info;
    info.active = true;
    info.timeStep = 0.1f;
    soFlightInput steep;
    steep.pitch = -0.9f;
    steep.speed = 100.0f;
    steep.maxAirSpeed = 100.0f;
    struct Case
    {
        float height;
        bool dead;
        bool active;
    };
    const Case cases[] = {{34.0f, false, false}, {35.0f, false, true}, {500.0f, true, false}, {500.0f, false, true}};
    for (const Case& c : cases)
    {
        info.position.y = c.height;
        steep.dead = c.dead;
        dive.UpdateWith(info, steep);
        EXPECT_EQ(dive.m_active, c.active) << c.height << " " << c.dead;
        if (!c.active)
        {
            EXPECT_EQ(dive.m_diveBuild, 0.0f);
            EXPECT_EQ(dive.m_diveValue, 0.0f);
        }
    }
}

namespace
{
// Only the creak record is handed to a component, through the plane type. The siren, ambience and
// filter objects are put in the object database under fixed paths, where the components find them
// by themselves, so a changed folder or name here would break that link.
class FlightSoundTest : public soModuleTest
{
protected:
    void SetUp() override
    {
        StartModule({{"sounds/creak.fsb.w32.chunk", soModuleTest_ToneBank("creak", 300.0, 0.2, 0.5)},
                     {"sounds/siren.fsb.w32.chunk", soModuleTest_ToneBank("siren", 900.0, 0.2, 0.5)},
                     {"sounds/ambience.fsb.w32.chunk", soModuleTest_ToneBank("ambience", 100.0, 0.2, 0.2)}},
                    4);
        // This has to follow StartModule, which creates the manager instance.
        soSoundManager::GetInstance()->SetPoolLocked(soSoundPool_InGame, false);
        type.DiveCreak_Properties = Properties("global/sound/effects/plane", "creak", {"creak"});
        Properties("global/sound/effects/plane", "stukadive", {"siren"});
        Properties("global/sound/effects/plane", "ambiance", {"ambience"});
        info.active = true;
        info.volume = 1.0f;
        info.frequency = 1.0f;
        info.timeStep = FrameTime;
        info.position = maVector3D(0.0f, 1000.0f, 0.0f);
    }

    void TearDown() override
    {
        // The components must go before the sound manager and module do. Left to the fixture's
        // destructor, they would be destroyed after both had shut down.
        StopModule([this] { components.clear(); });
    }

    // The fixture keeps ownership, so the returned pointer is good until components is cleared.
    // Waiting for the loads to finish lets a test's first update start a sample at once.
    template <class T, class... A>
    T* Make(A&&... args)
    {
        auto component = std::make_unique<T>(soComponentSetup(), std::forward<A>(args)...);
        T* made = component.get();
        components.push_back(std::move(component));
        EXPECT_TRUE(ModuleUntil([] { return !soSoundManager::IsLoadingSounds(); }));
        return made;
    }

    // The common component is given this record's address, so the record must outlive the
    // components.
    soPlaneType type;
    soComponentUpdateInfo info;
    std::vector<std::unique_ptr<soEntityEffectsComponent>> components;
};
} // namespace

TEST_F(FlightSoundTest, ASteepFastDiveStartsTheCreakOnceUntilItHasStopped)
{
    auto* common = Make<soCommonComponent>(&type, true);
    soFlightInput dive;
    dive.pitch = -0.8f;
    dive.speed = 200.0f;
    dive.maxAirSpeed = 100.0f;
    dive.diveMaxSpeedMultiplier = 2.0f;
    common->UpdateWith(info, dive);
    EXPECT_NEAR(common->m_diveFactor, 0.8f, 1e-6f);
    EXPECT_EQ(common->m_creakStarts, 1);
    ASSERT_NE(common->m_creakSample, nullptr);
    // Still diving while it plays: no second creak; once it has ended, the next one.
    int32_t frames = 0;
    // The creak lasts 0.2 s, about six frames, so 60 is only a guard against a sample that never
    // ends.
    while (common->m_creakSample != nullptr && frames++ < 60)
    {
        RenderFrame();
        common->UpdateWith(info, dive);
        if (common->m_creakSample != nullptr)
        {
            EXPECT_EQ(common->m_creakStarts, 1);
        }
    }
    EXPECT_LT(frames, 60);
    // The update that finds the creak ended only drops the sample. Starting the next one takes a
    // further update.
    common->UpdateWith(info, dive);
    EXPECT_EQ(common->m_creakStarts, 2);
    // Switched off, it goes silent.
    common->m_enabled = false;
    // The second creak has just begun, so this also shows a playing sample being dropped within a
    // single update, though the dive goes on.
    common->UpdateWith(info, dive);
    EXPECT_FALSE(common->m_active);
    EXPECT_EQ(common->m_creakSample, nullptr);
}

TEST_F(FlightSoundTest, ADiveBomberStartsItsSirenOnceEachTimeItTipsIntoTheDive)
{
    auto* dive = Make<soDiveComponent>(false);
    ASSERT_NE(dive->m_sirenProperties, nullptr);
    // Squared metres: 1e8 is a range of 10 km.
    EXPECT_FLOAT_EQ(dive->m_cullDistanceSquared, 1e8f);
    soFlightInput input;
    // Read the two arrays in step. Only the change from 0 to 1 adds a start; staying at 1 or
    // moving on to 2 or 0 does not. No output is rendered in between, so the second start comes
    // from the stage and not from the first siren ending.
    const int32_t stages[] = {0, 1, 1, 1, 2, 0, 1};
    const int32_t starts[] = {0, 1, 1, 1, 1, 1, 2};
    for (size_t i = 0; i < std::size(stages); ++i)
    {
        input.diveBombStage = stages[i];
        dive->UpdateWith(info, input);
        EXPECT_EQ(dive->m_sirenStarts, starts[i]) << i;
    }
    EXPECT_NE(dive->m_sirenSample, nullptr);
}

TEST_F(FlightSoundTest, TheCockpitFilterIsOnOnlyAtFullCameraWeight)
{
    auto* filter = new SNV::Filter();
    filter->SetName("cockpit");
    // The filter must be in place before the cockpit is made, because the cockpit has already
    // found it by the time Make returns.
    objects->GetRootFolder()->CreateFolderPath("global/sound/filters")->AddObject(filter, false);
    auto* cockpit = Make<soCockpit>();
    ASSERT_EQ(cockpit->GetFilter(), filter);
    // 0.999 must not be rounded up to full weight, and the last three weights show the filter
    // going on, off and on again.
    const float weights[] = {0.0f, 0.5f, 0.999f, 1.0f, 0.75f, 1.0f};
    for (float weight : weights)
    {
        cockpit->UpdateWith(info, weight);
        EXPECT_EQ(filter->IsActive(), weight == 1.0f) << weight;
        EXPECT_EQ(cockpit->m_active, weight == 1.0f) << weight;
    }
    // The ambience after ten seconds in the cockpit, again ten seconds later.
    soComponentUpdateInfo second = info;
    second.timeStep = 1.0f;
    // One update below full weight clears the time counted in the loop above. Steps of 1 s then
    // add up exactly: ten do not yet start the ambience, the eleventh does.
    cockpit->UpdateWith(second, 0.5f);
    for (int32_t i = 0; i < 10; ++i)
        cockpit->UpdateWith(second, 1.0f);
    EXPECT_EQ(cockpit->m_ambienceStarts, 0);
    cockpit->UpdateWith(second, 1.0f);
    EXPECT_EQ(cockpit->m_ambienceStarts, 1);
    EXPECT_NE(cockpit->m_ambienceStream, nullptr);
    // Leaving the cockpit and coming back starts the count again.
    cockpit->UpdateWith(second, 0.5f);
    for (int32_t i = 0; i < 10; ++i)
        cockpit->UpdateWith(second, 1.0f);
    EXPECT_EQ(cockpit->m_ambienceStarts, 1);
    // The last weight was 1, so the filter is still on, and destroying the cockpit has to switch
    // it off. The filter can be read afterwards because the cockpit does not own it.
    components.clear();
    EXPECT_FALSE(filter->IsActive());
}

TEST_F(FlightSoundTest, WithoutItsFilterTheCockpitReportsItAndOnlyPlaysAmbience)
{
    // The capture must exist before the cockpit is made, since the report comes during its making
    // and not from an update.
    twLogCapture log;
    auto* cockpit = Make<soCockpit>();
    EXPECT_EQ(cockpit->GetFilter(), nullptr);
    EXPECT_EQ(twCountOf(log.Text(), "Failed to find filter <global/sound/filters/cockpit> for cockpit."), 1);
    soComponentUpdateInfo second = info;
    // Three updates make 16.5 s, past ten seconds once but short of twenty, hence exactly one
    // start. They run at full weight, so the absent filter must be tolerated there.
    second.timeStep = 5.5f;
    cockpit->UpdateWith(second, 1.0f);
    cockpit->UpdateWith(second, 1.0f);
    cockpit->UpdateWith(second, 1.0f);
    EXPECT_EQ(cockpit->m_ambienceStarts, 1);
}
