// Event effects: real and virtual by distance and playback limits, one-shots, pause across
// virtualisation, handles, shape positions, and offline renders of parameters and virtual effects.
#include <cmath>
#include <string>
#include <vector>

#include "SNV_EventTestSupport.h"
#include "Sound/SNV_Diagnostics.h"

namespace snvEventTests
{
using SNV::Effect;
using SNV::EffectSystem;

// Events over a looped 500 Hz hum, a 50 ms click and a looped 1 kHz tone; all 2-D but "near",
// which is 3-D with distances far beyond the tests' so that positions only rank effects.
const char* const k_effectProject = R"(<project name="E" id="7">
  <bank name="b" file="effects"/>
  <group name="g">
    <event name="limited" id="0" maxplaybacks="2" behaviour="1"><layer bank="b" subsound="0" loop="1"/></event>
    <event name="refusing" id="1" maxplaybacks="2" behaviour="4"><layer bank="b" subsound="0" loop="1"/></event>
    <event name="click" id="2" oneshot="1"><layer bank="b" subsound="1"/></event>
    <event name="engine" id="3" mode="3d" mindistance="5000" maxdistance="10000">
      <parameter name="rpm" min="0" max="1">
        <curve target="pitch"><point x="0" y="1"/><point x="1" y="2"/></curve>
      </parameter>
      <layer bank="b" subsound="2" loop="1"/>
    </event>
    <event name="single" id="4" maxplaybacks="1"><layer bank="b" subsound="2" loop="1"/></event>
  </group>
</project>)";

class EffectTest : public EventTest
{
protected:
    void SetUp() override
    {
        // The position in this list is the subsound number used in the project: 0 is the hum, 1
        // the click, 2 the tone. Both files must be registered before the project is loaded by
        // name.
        File("effects", BankOf({{"hum", Tone(500.0, 0.5)}, {"click", Tone(2000.0, 0.05)}, {"tone", Tone(1000.0, 1.0)}}));
        File("effproj", std::string(k_effectProject));
        ASSERT_TRUE(Start());
        SNV::System::LoadProject(0, "effproj");
        SNV::System::LoadProjectData(0);
        Listener(0, 0, 0);
    }

    // Creates a motionless point effect of project 0 on the x axis, without a callback. Returns 0
    // when the effect is refused.
    static uint32_t At(int32_t eventId, float x, bool start = true)
    {
        return EffectSystem::CreatePointEffect(0, eventId, start, maVector3D(x, 0, 0), maVector3D(0, 0, 0), nullptr,
                                               nullptr);
    }

    // Tests keep handles and look the effect up at each use, since a released effect is gone after
    // an update and its handle then gives null.
    static Effect* Get(uint32_t handle) { return EffectSystem::Get(handle); }
};

TEST_F(EffectTest, TheNearestPlayingEffectsAreReal)
{
    // Event 0 allows two playbacks, so the furthest of the three, at 200, has to go without an
    // event.
    const uint32_t near = At(0, 10.0f);
    const uint32_t middle = At(0, 50.0f);
    const uint32_t far = At(0, 200.0f);
    SNV::System::Update();
    EXPECT_FALSE(Get(near)->IsVirtual());
    EXPECT_FALSE(Get(middle)->IsVirtual());
    EXPECT_TRUE(Get(far)->IsVirtual());
    EXPECT_EQ(Get(far)->GetEvent(), nullptr);
    EXPECT_TRUE(Get(far)->IsPlaying()) << "playing is a wish that survives virtualisation";

    // The distances are now 189, 149 and 1, which makes "near" the furthest. One update both takes
    // its event away and gives one to "far".
    Listener(199.0f, 0, 0);
    SNV::System::Update();
    EXPECT_TRUE(Get(near)->IsVirtual());
    EXPECT_FALSE(Get(middle)->IsVirtual());
    EXPECT_FALSE(Get(far)->IsVirtual());
    uint32_t state = 0;
    ASSERT_NE(Get(far)->GetEvent(), nullptr);
    Get(far)->GetEvent()->getState(&state);
    EXPECT_NE(state & Mixer::EventState_Playing, 0u);
    // Playing effects come before stopped ones, whatever the distance.
    Get(far)->Stop(false);
    SNV::System::Update();
    SNV::System::Update();
    EXPECT_FALSE(Get(far)->IsPlaying());
    EXPECT_FALSE(Get(near)->IsVirtual());
    EXPECT_FALSE(Get(middle)->IsVirtual());
    EXPECT_TRUE(Get(far)->IsVirtual());
}

TEST_F(EffectTest, BehaviourDecidesWhetherAnEffectBeyondTheLimitIsMade)
{
    // Behaviour 3 (property 4) refuses a third; behaviour 0 takes it, virtual.
    EXPECT_NE(At(1, 1.0f), 0u);
    // The limit of two is filled by these calls, so the third is turned down at creation, before
    // any update has ranked the effects.
    EXPECT_NE(At(1, 2.0f), 0u);
    EXPECT_EQ(At(1, 3.0f), 0u);
    At(0, 1.0f);
    At(0, 2.0f);
    const uint32_t third = At(0, 3.0f);
    ASSERT_NE(third, 0u);
    SNV::System::Update();
    EXPECT_TRUE(Get(third)->IsVirtual());
    // Bad slots, ids and kinds give no handle.
    m_log.Take();
    // The arguments are kind, project slot, event id and start. In turn these calls give an event
    // id of -1, a slot of -1, an id the project lacks, and an unknown kind.
    EXPECT_EQ(EffectSystem::Create(0, 0, -1, true), 0u);
    EXPECT_EQ(EffectSystem::Create(0, -1, 0, true), 0u);
    EXPECT_EQ(EffectSystem::Create(0, 0, 9, true), 0u);
    EXPECT_EQ(EffectSystem::Create(7, 0, 0, true), 0u);
    EXPECT_NE(m_log.Text().find("Unsupported effect type"), std::string::npos);
    EXPECT_EQ(EffectSystem::CreateFromPath(0, "E/g/nothing", true), 0u);
    // A path names project, group and event. The kind is chosen by the caller and not by the
    // event, so the point-like "engine" can be made as a sphere.
    EXPECT_NE(EffectSystem::CreateFromPath(Effect::Kind_Sphere, "E/g/engine", true), 0u);
}

TEST_F(EffectTest, AFinishedOneShotLeavesAtTheNextUpdate)
{
    // A lambda without captures is needed for the plain callback pointer, so the count has to be
    // static; it is zeroed by hand because a static keeps its value if the test is run again in
    // the same process.
    static int32_t s_finished = 0;
    s_finished = 0;
    int32_t owner = 0;
    const uint32_t handle = EffectSystem::CreatePointEffect(
        0, 2, true, maVector3D(0, 0, 0), maVector3D(0, 0, 0),
        [](Mixer::Event*, Mixer::EventCallbackType type, void*, void*, void* user) {
            // The user pointer is tested as well, so the count rises only if the address given at
            // creation reaches the callback.
            if (type == Mixer::EventCallbackType::Finished && user != nullptr)
                ++s_finished;
            return Result::Ok;
        },
        &owner);
    ASSERT_NE(handle, 0u);
    // 1024 frames at 48 kHz are about 21 ms, less than the click's 50 ms (2400 frames), so the
    // sound is still active afterwards.
    Render(1024);
    ASSERT_NE(Get(handle), nullptr);
    EXPECT_FALSE(Get(handle)->IsVirtual());
    EXPECT_EQ(Get(handle)->GetActiveSounds(), 1);
    // 50 ms of click: it ends, asks for its stop, and goes.
    Render(48000 / 10);
    EXPECT_EQ(s_finished, 1);
    // No update is called for here because Render runs one after each block, and these have
    // already removed the ended effect.
    EXPECT_EQ(Get(handle), nullptr);
    EXPECT_EQ(EffectSystem::GetCount(), 0);
}

TEST_F(EffectTest, APausedEffectStaysPausedAcrossVirtualisation)
{
    // Event 4 allows a single playback, so any nearer effect of the same event pushes this one
    // out.
    const uint32_t paused = At(4, 10.0f);
    SNV::System::Update();
    Get(paused)->SetPaused(true);
    SNV::System::Update();
    ASSERT_TRUE(Get(paused)->IsPaused());
    bool eventPaused = false;
    // Asks the mixer's event as well as the effect, to show that the pause was passed on and not
    // merely remembered.
    Get(paused)->GetEvent()->getPaused(&eventPaused);
    EXPECT_TRUE(eventPaused);

    // A nearer effect takes the only playback; the paused one goes virtual and stays paused.
    const uint32_t nearer = At(4, 1.0f);
    SNV::System::Update();
    EXPECT_TRUE(Get(paused)->IsVirtual());
    EXPECT_TRUE(Get(paused)->IsPaused());
    // Back real on a fresh event: the pause is carried over.
    EffectSystem::Get(nearer)->Release();
    // The first update frees the released effect's event, the second hands the playback to the
    // paused one.
    SNV::System::Update();
    SNV::System::Update();
    ASSERT_FALSE(Get(paused)->IsVirtual());
    EXPECT_TRUE(Get(paused)->IsPaused());
    Get(paused)->GetEvent()->getPaused(&eventPaused);
    EXPECT_TRUE(eventPaused);
    // And muted the same way.
    Get(paused)->SetMute(true);
    SNV::System::Update();
    EXPECT_TRUE(Get(paused)->IsMuted());
}

TEST_F(EffectTest, StaleHandlesFindNothingEvenWhenTheirSlotIsReused)
{
    // The pool size is given at Startup, so the module is restarted with room for two. The memory
    // files stay registered, but the project has to be loaded again.
    SNV::System::Shutdown();
    m_configuration.MaxEffects = 2;
    ASSERT_TRUE(Start());
    SNV::System::LoadProject(0, "effproj");
    const uint32_t first = At(3, 0.0f);
    const uint32_t second = At(3, 0.0f);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(At(3, 0.0f), 0u) << "the pool is full";
    Get(first)->Release();
    // The slot becomes free in the update that follows the release.
    SNV::System::Update();
    EXPECT_EQ(Get(first), nullptr);
    EXPECT_NE(Get(second), nullptr);
    // With two slots and one still held, this effect must take the slot of the first. The handle
    // differs all the same, which is why the old one finds nothing.
    const uint32_t reused = At(3, 0.0f);
    ASSERT_NE(reused, 0u);
    EXPECT_NE(reused, first);
    EXPECT_EQ(Get(first), nullptr);
    EXPECT_NE(Get(reused), nullptr);
    // Zero is the value creation returns on failure, so it must never find an effect.
    EXPECT_EQ(EffectSystem::Get(0), nullptr);
    EXPECT_EQ(EffectSystem::GetCount(), 2);
    EXPECT_EQ(EffectSystem::GetByIndex(2), nullptr);
}

TEST_F(EffectTest, MaxEffectsMustBeAPowerOfTwo)
{
    SNV::System::Shutdown();
    m_configuration.MaxEffects = 48;
    m_log.Take();
    // The result is not checked: what matters is the logged message and that no effect can be made
    // afterwards.
    Start();
    EXPECT_NE(m_log.Text().find("MaxEffects <48> is not a power of two"), std::string::npos) << m_log.Text();
    SNV::System::LoadProject(0, "effproj");
    EXPECT_EQ(At(3, 0.0f), 0u);
}

TEST_F(EffectTest, ShapesSoundFromTheirPointNearestTheListener)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        maVector3D listener;
        maVector3D expected;
    };
    // Every shape sits at (10, 0, 0): a line from -5 to +5 along x, a box of half-size 2, a sphere of radius 3.
    const Case cases[] = {
        {"line, beside its middle", Effect::Kind_Line, {10, 7, 0}, {10, 0, 0}},
        {"line, past its end", Effect::Kind_Line, {30, 1, 0}, {15, 0, 0}},
        {"line, before its start", Effect::Kind_Line, {-30, 0, 4}, {5, 0, 0}},
        {"box, outside a corner", Effect::Kind_Box, {20, 20, -20}, {12, 2, -2}},
        {"box, inside", Effect::Kind_Box, {11, 1, 0}, {11, 1, 0}},
        {"sphere, outside", Effect::Kind_Sphere, {10, 10, 0}, {10, 3, 0}},
        {"sphere, inside", Effect::Kind_Sphere, {11, 0, 0}, {11, 0, 0}},
        {"sphere, at its centre", Effect::Kind_Sphere, {10, 0, 0}, {10, 0, 0}},
        {"point", Effect::Kind_Point, {0, 0, 0}, {10, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // Created without starting: the position is worked out from the shape and the listener,
        // and needs neither an event nor playback.
        const uint32_t handle = EffectSystem::Create(c.kind, 0, 3, false);
        Effect* effect = Get(handle);
        ASSERT_NE(effect, nullptr) << c.name;
        effect->SetPosition(maVector3D(10, 0, 0));
        if (auto* line = dynamic_cast<SNV::EffectLine*>(effect))
            line->SetEnds(maVector3D(-5, 0, 0), maVector3D(5, 0, 0));
        if (auto* box = dynamic_cast<SNV::EffectBox*>(effect))
            box->SetCorners(maVector3D(-2, -2, -2), maVector3D(2, 2, 2));
        if (auto* sphere = dynamic_cast<SNV::EffectSphere*>(effect))
            sphere->SetRadius(3.0f);
        // Set after the shape and read back without an update in between, so GetPosition has to
        // use the listener as it is now.
        Listener(c.listener.x, c.listener.y, c.listener.z);
        const maVector3D at = effect->GetPosition();
        EXPECT_NEAR(at.x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(at.y, c.expected.y, 1e-4f) << c.name;
        EXPECT_NEAR(at.z, c.expected.z, 1e-4f) << c.name;
        // The nearest point jumps and slides as the listener moves; for the shapes that is not
        // reported as motion of the source.
        if (c.kind != Effect::Kind_Point)
        {
            EXPECT_EQ(maVector3D::Length(effect->GetVelocity()), 0.0f) << c.name;
        }
        effect->Release();
        SNV::System::Update();
    }
    // A line of zero length sounds at the effect's own position.
    Effect* effect = Get(EffectSystem::Create(Effect::Kind_Line, 0, 3, false));
    effect->SetPosition(maVector3D(4, 5, 6));
    // Both ends coincide, so the line has no direction to project onto. The offset of (1, 1, 1) is
    // dropped too: the result is (4, 5, 6), not (5, 6, 7).
    static_cast<SNV::EffectLine*>(effect)->SetEnds(maVector3D(1, 1, 1), maVector3D(1, 1, 1));
    const maVector3D at = effect->GetPosition();
    EXPECT_EQ(at.x, 4.0f);
    EXPECT_EQ(at.y, 5.0f);
    EXPECT_EQ(at.z, 6.0f);
}

TEST_F(EffectTest, ParametersAndFiltersOfAnEffect)
{
    Effect* effect = Get(At(3, 0.0f));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetParameterCount(), 1);
    // Names are matched without regard to case; the project spells it "rpm".
    EXPECT_EQ(effect->FindParameterIndex("RPM"), 0);
    EXPECT_EQ(effect->FindParameter("speed"), nullptr);
    EXPECT_EQ(effect->GetParameter(1), nullptr);
    SNV::Parameter* rpm = effect->FindParameter("rpm");
    rpm->SetValue(3.0f);
    EXPECT_EQ(rpm->value, 1.0f) << "clamped to the range";

    EXPECT_EQ(effect->AddFilter(11), 0);
    EXPECT_EQ(effect->AddFilter(12), 1);
    // Adding an id that is already present returns its existing index and takes no new place, so
    // 13 and 14 still fit and 15 is the first to exceed the four.
    EXPECT_EQ(effect->AddFilter(11), 0);
    effect->AddFilter(13);
    effect->AddFilter(14);
    m_log.Take();
    EXPECT_EQ(effect->AddFilter(15), -1);
    EXPECT_NE(m_log.Text().find("Maximum filter count reached."), std::string::npos);
    // The last filter fills the gap: 11, 12, 13, 14 becomes 14, 12, 13. Indices are therefore not
    // stable across a removal.
    effect->RemoveFilter(11);
    EXPECT_EQ(effect->GetFilterCount(), 3);
    EXPECT_EQ(effect->GetFilterId(0), 14);
    EXPECT_EQ(effect->GetFilterId(3), -1);
    effect->RemoveFilter(99);
    EXPECT_NE(m_log.Text().find("Filter ID <99> not found."), std::string::npos);
}

// Offline renders: the "rpm" parameter's pitch curve at its ends.
TEST_F(EffectTest, RpmMapsOntoPitch)
{
    Effect* effect = Get(At(3, 0.0f));
    ASSERT_NE(effect, nullptr);
    // The effect gets its event in this update; before it there is nothing to render.
    SNV::System::Update();
    ASSERT_FALSE(effect->IsVirtual());
    // The curve runs straight from (0, 1) to (1, 2), so 0.5 gives a pitch of 1.5 and the 1000 Hz
    // tone should measure 1500 Hz.
    for (const auto& [value, ratio] : {std::pair{0.0f, 1.0}, std::pair{1.0f, 2.0}, std::pair{0.5f, 1.5}})
    {
        effect->FindParameter("rpm")->SetValue(value);
        // These 100 ms are thrown away so that the measurement holds only the new pitch.
        Render(4800);
        const std::vector<float> out = Render(48000 / 4);
        EXPECT_NEAR(Frequency(ChannelOf(out, 0)) / 1000.0, ratio, 0.01 * ratio) << value;
    }
}

// A virtual effect is silent; the same effect made real is heard.
TEST_F(EffectTest, AVirtualEffectIsSilentUntilMadeReal)
{
    const uint32_t holder = At(4, 1.0f);
    const uint32_t waiting = At(4, 2.0f);
    SNV::System::Update();
    // A paused effect keeps its event, so it still blocks the other one while making no sound
    // itself. Anything heard now would have to come from the virtual effect.
    Get(holder)->SetPaused(true);
    SNV::System::Update();
    ASSERT_TRUE(Get(waiting)->IsVirtual());
    const std::vector<float> quiet = Render(9600);
    EXPECT_LT(Rms(ChannelOf(quiet, 0, 4800)), 1e-4);

    // The released one lets go of its event in this update; the waiting one takes it in the next.
    Get(holder)->Release();
    SNV::System::Update();
    SNV::System::Update();
    ASSERT_FALSE(Get(waiting)->IsVirtual());
    const std::vector<float> heard = Render(9600);
    EXPECT_GT(Rms(ChannelOf(heard, 0, 4800)), 0.05);
    // The pitch shows that it is the event's own tone that is heard, not just some noise above the
    // threshold.
    EXPECT_NEAR(Frequency(ChannelOf(heard, 0, 4800)), 1000.0, 10.0);
}
}  // namespace snvEventTests
