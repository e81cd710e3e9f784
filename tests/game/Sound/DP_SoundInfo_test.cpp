// The sound page: its seven views by key with their controls, the track button without music,
// the mixer's channels (real ones before every virtual one) in columns, view 0's live effects,
// their pools and shapes (the sphere's rings), view 1's pooled sounds by definition, view 5's sample slots by definition, and the factory the sound's hooks register for the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DS_TestPages.h"
#include "DevSupport/DebugPages/Sound/DP_SoundInfo.h"
#include "DevSupport/DebugPages/Game/DP_SoundInfoFactory.h"
#include "DevSupport/TW_DebugControls.h"
#include "SNV_EventTestSupport.h"
#include "SNV_TestSupport.h"
#include "SO_ModuleTestSupport.h"
#include "Sound/SNV_Effect.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SO_SoundHooks.h"
#include "Sound/SO_SoundManager.h"

namespace
{
class SoundInfoPageTest : public dsPageTest
{
protected:
    void SetUp() override
    {
        dsPageTest::SetUp();
        // The view is kept across pages: start each case at view 0.
        dpSoundInfo page;
        while (dpSoundInfo::GetView() != 0)
            page.NextView();
    }
    static bool AllHidden(const std::vector<twDebugControl*>& controls, bool hidden)
    {
        for (const twDebugControl* control : controls)
            if (control->IsHidden() != hidden)
                return false;
        return true;
    }
};

struct tViewCase
{
    const char* keys;
    int32_t view;
    bool music;
    bool engine;
};
}  // namespace

TEST_F(SoundInfoPageTest, ViewPressesWalkTheSevenViewsAndTheirControls)
{
    const tViewCase cases[] = {
        {"t . a .", 0, false, false},
        {"t . a . a .", 1, false, false},
        {"t . a . a . a . a . a .", 4, true, false},
        {"t . a . a . a . a . a . a .", 5, false, true},
        {"t . a . a . a . a . a . a . a .", 6, false, false},
        {"t . a . a . a . a . a . a . a . a .", 0, false, false},
    };
    for (const tViewCase& test : cases)
    {
        SCOPED_TRACE(test.keys);
        dpSoundInfo& page = Start<dpSoundInfo>(test.keys);
        Run();
        EXPECT_EQ(dpSoundInfo::GetView(), test.view);
        EXPECT_TRUE(AllHidden(page.GetMusicControls(), !test.music));
        EXPECT_TRUE(AllHidden(page.GetEngineControls(), !test.engine));
        EXPECT_TRUE(page.GetControls().back()->IsHidden()) << "Target RPM never shows";
        const std::vector<twDebugTextLine> lines = page.BuildLines();
        ASSERT_GE(lines.size(), 7u);
        EXPECT_EQ(lines[0].y, 143.0f);
        EXPECT_EQ(lines[6].text.rfind("MemUsage (Effect): ", 0), 0u);
        EXPECT_EQ(lines[6].y, 233.0f);
        // Back to view 0 for the next case.
        while (dpSoundInfo::GetView() != 0)
            page.NextView();
    }
}

TEST_F(SoundInfoPageTest, TrackWithoutMusicKeepsTheFirstEmptyName)
{
    // Four View presses to the music view, Down to "Track", Activate.
    dpSoundInfo& page = Start<dpSoundInfo>("t . a . a . a . a . a . d . a .");
    EXPECT_STREQ(page.GetTrackButton()->GetText(), "Track: NULL");
    Run();
    ASSERT_EQ(dpSoundInfo::GetView(), dpSoundInfo::kMusicView);
    EXPECT_EQ(page.GetMusicView().GetNameCount(), 0);
    EXPECT_EQ(page.GetMusicView().GetSelected(), 0);
    EXPECT_STREQ(page.GetTrackButton()->GetText(), "Track: ");
}

TEST_F(SoundInfoPageTest, ChannelsListRealOnesFirstAndTheVirtualAfterThem)
{
    using namespace SNV::Mixer;
    // Two software channels: a silent sound goes virtual whatever its priority.
    snvTest::MixerRig rig(2, 8);
    AdvancedSettings settings = {};
    settings.cbSize = int32_t(sizeof(settings));
    settings.virtualVolumeThreshold = 0.01f;
    ASSERT_EQ(rig.system->setAdvancedSettings(&settings), Result::Ok);
    Sound* level = rig.Make(snvTest::Constant(3277, 48000));
    struct Voice
    {
        int32_t priority;
        float volume;
    };
    const Voice voices[] = {{10, 0.0f}, {100, 1.0f}, {50, 0.5f}};
    for (const Voice& voice : voices)
    {
        Channel* channel = rig.Play(level, true);
        ASSERT_NE(channel, nullptr);
        channel->setPriority(voice.priority);
        channel->setVolume(voice.volume);
        channel->setPaused(false);
    }
    rig.Render(1024);
    const std::vector<dpSoundInfo::ChannelEntry> channels = dpSoundInfo::CollectChannels(rig.system);
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].priority, 50);
    EXPECT_EQ(channels[1].priority, 100);
    EXPECT_EQ(channels[2].priority, 10);
    EXPECT_TRUE(channels[2].isVirtual);
    EXPECT_FALSE(channels[0].isVirtual || channels[1].isVirtual);
    EXPECT_GT(channels[0].audibility, 0.0f);

    const std::vector<twDebugTextLine> lines = dpSoundInfo::ChannelLines(channels, 2);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].colour, 0x00FF00FFu);
    EXPECT_EQ(lines[2].colour, 0xFFFF00FFu);
    EXPECT_EQ(lines[2].y, 271.0f + 30.0f);
    EXPECT_EQ(lines[2].text.rfind("[2] [10] [0.00] Name: ", 0), 0u) << lines[2].text;
    EXPECT_NE(lines[2].text.find(", Group: "), std::string::npos);
    EXPECT_TRUE(dpSoundInfo::CollectChannels(nullptr).empty());
}

TEST_F(SoundInfoPageTest, ChannelColumnsOfSixteenAndColoursPastTheSoftwareChannels)
{
    std::vector<dpSoundInfo::ChannelEntry> channels(18);
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i].priority = int32_t(i);
    const std::vector<twDebugTextLine> lines = dpSoundInfo::ChannelLines(channels, 4);
    EXPECT_EQ(lines[3].colour, 0x00FF00FFu);
    EXPECT_EQ(lines[4].colour, 0xFF0000FFu);
    EXPECT_EQ(lines[15].x, 64.0f);
    EXPECT_EQ(lines[15].y, 271.0f + 15.0f * 15.0f);
    EXPECT_EQ(lines[16].x, 564.0f);
    EXPECT_EQ(lines[16].y, 271.0f);
    EXPECT_EQ(lines[17].text.rfind("[17] [17] ", 0), 0u);
}

TEST_F(SoundInfoPageTest, TheSoundHooksRegisterThePageForTheMenu)
{
    soSound_UnregisterHooks();
    EXPECT_EQ(dpSoundInfo_Make(), nullptr);
    soSound_RegisterHooks();
    twDebugPage* page = dpSoundInfo_Make();
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->GetTitle().c_str(), "Sound Information");
    delete page;
}

namespace
{
// Two events over a looped hum: a 3-D one with a parameter, a 2-D one.
const char* const k_soundInfoProject = R"(<project name="P" id="3">
  <bank name="b" file="infobank"/>
  <group name="g">
    <event name="engine" id="0" mode="3d" mindistance="5000" maxdistance="10000">
      <parameter name="rpm" min="0" max="1">
        <curve target="pitch"><point x="0" y="1"/><point x="1" y="2"/></curve>
      </parameter>
      <layer bank="b" subsound="0" loop="1"/>
    </event>
    <event name="hum" id="1"><layer bank="b" subsound="0" loop="1"/></event>
  </group>
</project>)";

class SoundInfoEffectsTest : public snvTest::EventTest
{
protected:
    void SetUp() override
    {
        File("infobank", snvTest::BankOf({{"hum", snvTest::Tone(500.0, 0.5)}}));
        File("infoproj", std::string(k_soundInfoProject));
        ASSERT_TRUE(Start());
        SNV::System::LoadProject(0, "infoproj");
        SNV::System::LoadProjectData(0);
        Listener(0, 0, 0);
    }
    // Screen pixels of a world point: x across, z down, all on screen.
    static bool Flat(const maVector3D& point, float* x, float* y)
    {
        *x = 100.0f + point.x;
        *y = 50.0f + point.z;
        return true;
    }
};
}  // namespace

// View 0 over the module's live effects: the listing the module gives (path, volume, position,
// shape, parameters), the labels of the playing real ones at their screen points (a second one
// at the same place 40 pixels lower, a stopped one none), the pools' lines in their state's
// colour and each effect's marker and shape.
TEST_F(SoundInfoEffectsTest, ViewZeroListsTheLiveEffectsTheirPoolsAndShapes)
{
    using SNV::Effect;
    using SNV::EffectSystem;
    const maVector3D at(10.0f, 0.0f, 20.0f);
    const uint32_t engine = EffectSystem::CreatePointEffect(0, 0, true, at, maVector3D(0, 0, 0), nullptr, nullptr);
    const uint32_t hum = EffectSystem::CreatePointEffect(0, 1, true, at, maVector3D(0, 0, 0), nullptr, nullptr);
    const uint32_t stopped =
        EffectSystem::CreatePointEffect(0, 1, false, maVector3D(50, 0, 0), maVector3D(0, 0, 0), nullptr, nullptr);
    const uint32_t line = EffectSystem::Create(Effect::Kind_Line, 0, 1, false);
    const uint32_t box = EffectSystem::Create(Effect::Kind_Box, 0, 1, false);
    const uint32_t sphere = EffectSystem::Create(Effect::Kind_Sphere, 0, 1, false);
    ASSERT_TRUE(engine != 0 && hum != 0 && stopped != 0 && line != 0 && box != 0 && sphere != 0);
    EffectSystem::Get(engine)->FindParameter("rpm")->SetValue(0.5f);
    EffectSystem::Get(hum)->SetVolume(0.25f);
    static_cast<SNV::EffectLine*>(EffectSystem::Get(line))->SetEnds(maVector3D(-1, 0, 0), maVector3D(1, 0, 0));
    static_cast<SNV::EffectBox*>(EffectSystem::Get(box))->SetCorners(maVector3D(-1, -1, -1), maVector3D(1, 1, 1));
    static_cast<SNV::EffectSphere*>(EffectSystem::Get(sphere))->SetRadius(3.0f);
    SNV::System::Update();

    const std::vector<SNV::EffectListing> effects = SNV::ListEffects();
    ASSERT_EQ(effects.size(), 6u);
    const SNV::EffectListing* engineEntry = nullptr;
    for (const SNV::EffectListing& effect : effects)
        if (effect.parameters.size() == 1)
            engineEntry = &effect;
    ASSERT_NE(engineEntry, nullptr);
    EXPECT_STREQ(engineEntry->name.c_str(), EffectSystem::Get(engine)->GetPath().c_str());
    EXPECT_STREQ(engineEntry->parameters[0].first.c_str(), "rpm");
    EXPECT_FLOAT_EQ(engineEntry->parameters[0].second, 0.5f);
    EXPECT_EQ(engineEntry->position.x, 10.0f);
    struct Shape
    {
        int32_t kind;
        maVector3D first, second;
        float radius;
        size_t lines;  // marker's three, then the shape's
    };
    const Shape shapes[] = {{Effect::Kind_Line, maVector3D(-1, 0, 0), maVector3D(1, 0, 0), 0.0f, 3 + 1},
                            {Effect::Kind_Box, maVector3D(-1, -1, -1), maVector3D(1, 1, 1), 0.0f, 3 + 12},
                            {Effect::Kind_Sphere, maVector3D(0, 0, 0), maVector3D(0, 0, 0), 3.0f, 3 + 10 * 16}};
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.kind);
        const auto found = std::find_if(effects.begin(), effects.end(),
                                        [&](const SNV::EffectListing& e) { return e.kind == shape.kind; });
        ASSERT_NE(found, effects.end());
        EXPECT_EQ(found->first.x, shape.first.x);
        EXPECT_EQ(found->second.y, shape.second.y);
        EXPECT_EQ(found->radius, shape.radius);
        twDebugLineBatch batch;
        dpSoundInfo::AddEffectShapes(batch, {*found});
        EXPECT_EQ(batch.lines.size(), shape.lines);
    }

    // Only the two playing, real effects are labelled, the second at the same place lower down.
    const std::vector<twDebugTextLine> labels = dpSoundInfo::EffectLabels(effects, &Flat);
    ASSERT_EQ(labels.size(), 4u);
    const std::string enginePath = EffectSystem::Get(engine)->GetPath().c_str();
    const std::string humPath = EffectSystem::Get(hum)->GetPath().c_str();
    EXPECT_EQ(labels[0].text, "{" + enginePath + " 1.00}");
    EXPECT_EQ(labels[0].x, 130.0f);
    EXPECT_EQ(labels[0].y, 70.0f);
    EXPECT_EQ(labels[1].text, " rpm: 0.50 ");
    EXPECT_EQ(labels[1].x, 150.0f);
    EXPECT_EQ(labels[1].y, 90.0f);
    EXPECT_EQ(labels[2].text, "{" + humPath + " 0.25}");
    EXPECT_EQ(labels[2].y, 110.0f) << "a second effect at the same place starts 40 pixels lower";
    EXPECT_EQ(labels[3].text, "");
    EXPECT_TRUE(dpSoundInfo::EffectLabels(effects, nullptr).empty());
    EXPECT_TRUE(dpSoundInfo::EffectLabels(effects, [](const maVector3D&, float*, float*) { return false; }).empty())
        << "nothing off screen";

    // The project's two pools, each with its live effects, loaded: white lines from y 286.
    const std::vector<twDebugTextLine> pools = dpSoundInfo::PoolLines(SNV::ListEffectPools());
    ASSERT_EQ(pools.size(), 2u);
    EXPECT_EQ(pools[0].y, 286.0f);
    EXPECT_EQ(pools[1].y, 301.0f);
    EXPECT_EQ(pools[0].colour, twDebugColour_White);
    EXPECT_EQ(pools[1].text.find("] [ 5 / "), pools[1].text.find("] [")) << pools[1].text;
    EXPECT_EQ(pools[1].text.back(), ']') << "no line end";
    const struct
    {
        uint32_t state, colour;
    } colours[] = {{SNV::EffectMonitor::Data_Unloaded, 0xFF8000FFu},
                   {SNV::EffectMonitor::Data_Loaded, twDebugColour_White},
                   {SNV::EffectMonitor::Data_OutOfMemory, 0xFF0000FFu}};
    for (const auto& c : colours)
        EXPECT_EQ(dpSoundInfo::PoolLines({{crString("[ x ]"), c.state}})[0].colour, c.colour) << c.state;
}

// View 5 over the sound system's sample slots: grouped by definition in the order they first
// came, with the total.
TEST_F(SoundInfoEffectsTest, ViewFiveGroupsTheSampleSlotsByDefinition)
{
    // They outlive the samples, which the module's shutdown after the test frees.
    static SNV::SoundProperties first, second;
    first.SetName("Guns");
    second.SetName("Wind");
    for (SNV::SoundProperties* properties : {&first, &second, &first})
        ASSERT_NE(SNV::SoundSystem::CreateSample(properties), nullptr);
    int32_t total = -1;
    const std::vector<SNV::SampleListing> samples = SNV::ListSamples(&total);
    EXPECT_EQ(total, 3);
    const std::vector<twDebugTextLine> lines = dpSoundInfo::SampleLines(samples, total);
    ASSERT_EQ(lines.size(), 3u);
    const char* const expected[] = {"Total: <3>", "Count: <2> Name: <Guns>", "Count: <1> Name: <Wind>"};
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i].text, expected[i]);
        EXPECT_EQ(lines[i].y, 271.0f + 15.0f * float(i));
    }
    // The page's view 5 shows the same lines after the summary.
    dpSoundInfo page;
    while (dpSoundInfo::GetView() != dpSoundInfo::kEngineView)
        page.NextView();
    const std::vector<twDebugTextLine> shown = page.BuildLines();
    ASSERT_EQ(shown.size(), 7u + 3u);
    EXPECT_EQ(shown[8].text, expected[1]);
    while (dpSoundInfo::GetView() != 0)
        page.NextView();
}

// The sphere shape: 6 rings across (circles of latitude, symmetric about the equator, the poles
// left out) and 4 great circles around through both poles, 45 degrees apart, 16 segments each,
// every circle closed and every point on the sphere.
TEST(SoundInfoShapes, TheSphereIsSixRingsAcrossAndFourAround)
{
    const maVector3D centre(10.0f, 20.0f, 30.0f);
    const float radius = 3.0f;
    twDebugLineBatch batch;
    batch.AddWireSphere(centre, radius, 6, 4, 16, 0x00FF00FFu);
    ASSERT_EQ(batch.lines.size(), size_t(10 * 16));
    const auto local = [&centre](const maVector3D& p) { return maVector3D(p.x - centre.x, p.y - centre.y, p.z - centre.z); };
    for (size_t circle = 0; circle < 10; ++circle)
    {
        SCOPED_TRACE(circle);
        const size_t first = circle * 16;
        for (size_t i = first; i < first + 16; ++i)
        {
            const maVector3D a = local(batch.lines[i].from);
            EXPECT_NEAR(std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), radius, 1e-4f);
            const maVector3D& next = i + 1 < first + 16 ? batch.lines[i + 1].from : batch.lines[first].from;
            EXPECT_NEAR(batch.lines[i].to.x, next.x, 1e-4f);
            EXPECT_NEAR(batch.lines[i].to.y, next.y, 1e-4f);
            EXPECT_NEAR(batch.lines[i].to.z, next.z, 1e-4f);
        }
        if (circle < 6)
        {
            // A ring: one height, at sin(-90 + 180 (k + 1) / 7 degrees).
            const float height = radius * std::sin(-1.5707963f + 3.14159265f * float(circle + 1) / 7.0f);
            for (size_t i = first; i < first + 16; ++i)
                EXPECT_NEAR(local(batch.lines[i].from).y, height, 1e-4f);
        }
        else
        {
            // A great circle through the poles: in the vertical plane at (circle - 6) x 45 degrees.
            const float heading = 3.14159265f * float(circle - 6) / 4.0f;
            float top = -radius, bottom = radius;
            for (size_t i = first; i < first + 16; ++i)
            {
                const maVector3D p = local(batch.lines[i].from);
                EXPECT_NEAR(p.x * std::sin(heading) - p.z * std::cos(heading), 0.0f, 1e-4f);
                top = std::max(top, p.y);
                bottom = std::min(bottom, p.y);
            }
            EXPECT_NEAR(top, radius, 1e-4f);
            EXPECT_NEAR(bottom, -radius, 1e-4f);
        }
    }
    // The rings lie symmetric about the equator.
    for (size_t ring = 0; ring < 3; ++ring)
        EXPECT_NEAR(local(batch.lines[ring * 16].from).y, -local(batch.lines[(5 - ring) * 16].from).y, 1e-4f);
}

namespace
{
class SoundInfoPooledTest : public soModuleTest
{
protected:
    void SetUp() override
    {
        StartModule({{"sounds/guns.fsb.w32.chunk", soModuleTest_ToneBank("guns", 300.0, 2.0, 0.5)},
                     {"sounds/wind.fsb.w32.chunk", soModuleTest_ToneBank("wind", 600.0, 2.0, 0.5)}},
                    4);
        soSoundManager::GetInstance()->SetPoolLocked(soSoundPool_InGame, false);
    }
    void TearDown() override
    {
        StopModule([this] {
            for (SNV::Sound* sound : m_sounds)
                sound->Release();
            Frame();
        });
    }
    SNV::Sound* Play(SNV::SoundProperties* properties, const maVector3D& at, bool play)
    {
        SNV::Sound* sound = SNV::SoundSystem::CreateSample(properties);
        EXPECT_NE(sound, nullptr);
        if (sound == nullptr)
            return nullptr;
        m_sounds.push_back(sound);
        sound->Set3DAttributes(at, maVector3D(0.0f, 0.0f, 0.0f));
        if (play)
            sound->Play();
        return sound;
    }
    // Screen pixels of a world point: x across, z down; points behind (z < 0) are off screen.
    static bool Flat(const maVector3D& point, float* x, float* y)
    {
        *x = 100.0f + point.x;
        *y = 50.0f + point.z;
        return point.z >= 0.0f;
    }
    std::vector<SNV::Sound*> m_sounds;
};
}  // namespace

// View 1: the live sounds whose definitions the game's pools hold, grouped by definition in the
// order of first appearance with their counts; each playing 3-D one on screen labelled at its
// point; a sound of an unpooled definition is left out, a stopped one only counted as pooled.
TEST_F(SoundInfoPooledTest, ViewOneListsThePooledSoundsPerDefinition)
{
    SNV::SoundProperties* wind = Properties("global/sound/test", "wind", {"wind"});
    SNV::SoundProperties* guns = Properties("global/sound/test", "guns", {"guns"});
    SNV::SoundProperties* loose = Properties("global/sound/test", "loose", {"guns"});
    guns->m_mode = SNV::SoundProperties::Mode_3D;
    guns->Volume = 0.8f;
    guns->MaxAudible = 3;
    guns->m_audibleRange = SNV::SoundProperties::LogarithmicAudibleRange(guns->MinDistance, guns->MaxDistance);
    guns->MaxOcclusionDistance = 1000.0f;  // beyond it a sound is wholly occluded: inaudible
    soSoundManager* manager = soSoundManager::GetInstance();
    manager->RegisterSoundProperties(wind, soSoundPool_InGame);
    manager->RegisterSoundProperties(guns, soSoundPool_InGame);
    ASSERT_TRUE(ModuleUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    SNV::SoundSystem::LoadSoundProperties(loose);
    ASSERT_TRUE(ModuleUntil([] { return !soSoundManager::IsLoadingSounds(); }));

    Play(loose, maVector3D(0.0f, 0.0f, 1.0f), true);
    SNV::Sound* near = Play(guns, maVector3D(0.0f, 0.0f, 1.0f), true);
    Play(wind, maVector3D(0.0f, 0.0f, 0.0f), true);
    Play(guns, maVector3D(0.0f, 0.0f, -1.0f), true);   // behind: counted, not labelled
    Play(guns, maVector3D(5.0f, 0.0f, 5.0f), false);   // stopped: pooled only
    ASSERT_TRUE(ModuleUntil([&] { return near->GetChannel() != nullptr; }));
    for (int32_t i = 0; i < 3; ++i)
        RenderFrame();
    ASSERT_TRUE(near->HasState(SNV::SoundState_Playing));

    const std::vector<SNV::Sound*> pooled = manager->GetPooledSounds();
    EXPECT_EQ(pooled.size(), 4u) << "the unpooled definition's sound is left out";
    const std::vector<twDebugTextLine> lines = dpSoundInfo::PooledSoundLines(pooled, &Flat);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, "Sound Pool Count: 2");
    EXPECT_EQ(lines[0].y, 271.0f);
    EXPECT_EQ(lines[1].text, "Sound Pool Memory Usage: 0 Kilobytes");
    EXPECT_EQ(lines[1].y, 286.0f);
    // The one label: the near 3-D sound, at its screen point, real.
    EXPECT_EQ(lines[2].text.rfind("[guns][Vi:0.80][Vp:1.00][Vc:", 0), 0u) << lines[2].text;
    EXPECT_NE(lines[2].text.find("][O:0.00][A:"), std::string::npos) << lines[2].text;
    EXPECT_EQ(lines[2].text.find("[A:0.00]"), std::string::npos) << "audible: " << lines[2].text;
    EXPECT_EQ(lines[2].x, 100.0f);
    EXPECT_EQ(lines[2].y, 51.0f);
    EXPECT_EQ(lines[2].colour, 0x00FF00FFu);
    // The definitions in the order the module lists their first sounds.
    const bool gunsFirst = pooled[0]->GetProperties() == guns;
    const std::string windLine = "wind [Playing: 1][Audible: 1][Virtual: 0][Max Audible: 16][Pool: 1]";
    const std::string gunsLine = "guns [Playing: 2][Audible: 2][Virtual: 0][Max Audible: 3][Pool: 3]";
    EXPECT_EQ(lines[3].text, "0: " + (gunsFirst ? gunsLine : windLine));
    EXPECT_EQ(lines[3].y, 316.0f);
    EXPECT_EQ(lines[4].text, "1: " + (gunsFirst ? windLine : gunsLine));
    EXPECT_EQ(lines[4].y, 331.0f);
    EXPECT_EQ(lines[5].text, "Sound Channel Usage: 0");
    EXPECT_EQ(lines[5].y, 361.0f);

    // Nothing pooled: the counts, the memory line and the channel usage.
    const std::vector<twDebugTextLine> empty = dpSoundInfo::PooledSoundLines({}, &Flat);
    ASSERT_EQ(empty.size(), 3u);
    EXPECT_EQ(empty[0].text, "Sound Pool Count: 0");
    EXPECT_EQ(empty[2].y, 331.0f);

    // The page's view 1 shows the same lines after the summary (through the game camera's view,
    // which there is none of here: no label).
    dpSoundInfo page;
    while (dpSoundInfo::GetView() != 1)
        page.NextView();
    const std::vector<twDebugTextLine> shown = page.BuildLines();
    ASSERT_EQ(shown.size(), 7u + 5u);
    EXPECT_EQ(shown[7].text, lines[0].text);
    EXPECT_EQ(shown[10].text, lines[4].text);
    EXPECT_EQ(shown.back().text, lines.back().text);
    while (dpSoundInfo::GetView() != 0)
        page.NextView();
}
