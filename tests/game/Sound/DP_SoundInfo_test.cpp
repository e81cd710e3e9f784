// The sound page: its seven views by key with their controls, the track button without music,
// the mixer's channels (real ones before every virtual one) in columns, and the factory the
// sound's hooks register for the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DS_TestPages.h"
#include "DevSupport/DebugPages/Sound/DP_SoundInfo.h"
#include "DevSupport/DebugPages/Game/DP_SoundInfoFactory.h"
#include "DevSupport/TW_DebugControls.h"
#include "SNV_TestSupport.h"
#include "Sound/SO_SoundHooks.h"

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
