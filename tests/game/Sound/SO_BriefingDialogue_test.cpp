// The briefing screen's spoken briefing through the sound module on the offline output: the
// screen stays blank until the stream starts, its subtitles then run on the stream's playing
// position and on frame time once the speech is over; the screen's end releases the stream and
// its record. A stream that never tells shows the screen after its time-out; a missing file ends
// the stream at once; no record shows the briefing at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Core/CO_TimeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "FrontEnd/Screens/FE_MissionBriefing.h"
#include "FrontEnd/Screens/FE_SubtitlePlayer.h"
#include "GameFlow/FW_FlowNode.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "Metagame/State/ME_GameState.h"
#include "SO_ModuleTestSupport.h"
#include "Sound/SO_BriefingDialogue.h"

namespace
{
constexpr const char* k_bdSpeechChunk = "sounds/dialogue/mission/english/briefings/BRIEFING_DEMO_1.fsb.w32.chunk";
constexpr const char* k_bdSpeechFile = "dialogue/mission/english/briefings/BRIEFING_DEMO_1";
constexpr double k_bdSpeechSeconds = 1.5;

class BdQuietNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString&, const crString&) override {}
};

class BriefingSpeechTest : public soModuleTest
{
protected:
    void SetUp() override
    {
        fwFocusStack::CreateInstance();
        fwSystemManager::CreateInstance();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        meGameState::CreateInstance()->SetSoundEnabled(true);
        StartModule({{k_bdSpeechChunk, SpeechBank()}}, 8);
        AddSubtitles();
        fwMetaValues::GetInstance()->SetMetaValue("feCurrentMission", "DEMO01");
        muloMissionBriefing_SetDialogueHooks(soBriefingDialogue_GetHooks());
        muloMissionBriefing::SetReadyTimeout(100.0f);
    }

    void TearDown() override
    {
        muloMissionBriefing_SetDialogueHooks(nullptr);
        muloMissionBriefing::SetReadyTimeout(muloMissionBriefing::kDefaultReadyTimeout);
        StopModule();
        meGameState::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        fwFlowNode_DispatchSignals();
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
    }

    virtual std::vector<uint8_t> SpeechBank()
    {
        return soModuleTest_ToneBank("BRIEFING_DEMO_1", 440.0, k_bdSpeechSeconds, 0.5);
    }
    virtual void AddSubtitles()
    {
        auto* subtitles = new muloSubtitlePlayer();
        subtitles->SetName("DEMO01");
        objects->GetRootFolder()->CreateFolderPath("global/subtitles/briefing")->AddObject(subtitles, false);
    }

    SNV::SoundProperties* Speech(const char* file)
    {
        return Properties("global/sound/dialogue/english/briefings", "DEMO01", {file});
    }

    // One game frame: the output mixed, the files and the module run, then the screen.
    void Step(muloMissionBriefing& briefing)
    {
        RenderFrame();
        briefing.UpdateScreen();
        briefing.RenderScreen();
    }

    BdQuietNode m_node;
};
} // namespace

TEST_F(BriefingSpeechTest, TheSubtitlesRunOnTheSpeechAsItPlaysThenOnFrameTime)
{
    SNV::SoundProperties* record = Speech(k_bdSpeechFile);
    muloSubtitlePlayer* subtitles = nullptr;
    {
        muloMissionBriefing briefing(&m_node, "", 1280.0f, 720.0f);
        subtitles = briefing.GetSubtitlePlayer();
        ASSERT_NE(subtitles, nullptr);
        ASSERT_TRUE(briefing.HasDialogue());
        EXPECT_TRUE(record->IsInitialised());
        EXPECT_EQ(SNV::SoundSystem::GetStreamCount(), 1);
        EXPECT_FALSE(briefing.IsReady());
        // The stream's first bytes come on the file thread: give it time on a loaded machine.
        int frames = 0;
        while (!briefing.IsReady() && frames < 3000)
        {
            Step(briefing);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++frames;
        }
        ASSERT_TRUE(briefing.IsReady()) << "the stream never started";
        EXPECT_EQ(subtitles->GetClock(), 0.0f) << "no step while the speech was starting";
        const uint32_t blankRenders = briefing.GetRenderCount();

        // Half a second of speech: the clock is the channel's position.
        for (int i = 0; i < 15; ++i)
            Step(briefing);
        EXPECT_EQ(briefing.GetRenderCount(), blankRenders + 15);
        uint32_t position = 0;
        ASSERT_EQ(SNV::SoundSystem::GetSound(0)->GetKind(), SNV::SoundKind_Stream);
        SNV::Mixer::Channel* channel = SNV::SoundSystem::GetSound(0)->GetChannel();
        ASSERT_NE(channel, nullptr);
        ASSERT_EQ(channel->getPosition(&position, SNV::Mixer::TimeUnit::Ms), SNV::Mixer::Result::Ok);
        EXPECT_GT(position, 300u);
        EXPECT_LT(position, 800u);
        // The clock lags the channel by what played since the screen's last update at most.
        EXPECT_LE(subtitles->GetClock(), float(position) / 1000.0f + 1e-3f);
        EXPECT_GT(subtitles->GetClock(), float(position) / 1000.0f - 0.1f);

        // Past the speech's end the channel is gone and the clock runs on frame time.
        for (int i = 0; i < 60; ++i)
            Step(briefing);
        const float after = subtitles->GetClock();
        EXPECT_GT(after, float(k_bdSpeechSeconds) - 0.1f);
        Step(briefing);
        EXPECT_NEAR(subtitles->GetClock() - after, coTimeManager::DefaultTimeStep, 1e-4f);
    }
    EXPECT_FALSE(record->IsInitialised());
    EXPECT_EQ(SNV::SoundSystem::GetStreamCount(), 0);
    EXPECT_EQ(subtitles->GetClock(), 0.0f);
}

// The sound module stalls (not run) while the briefing waits: no word comes from the stream, and
// after its time-out the briefing shows; from then on its subtitles run on frame time, even once
// the module runs again and the speech plays.
TEST_F(BriefingSpeechTest, ASpeechThatNeverTellsShowsTheBriefingAfterTheTimeOutOnFrameTime)
{
    Speech(k_bdSpeechFile);
    muloMissionBriefing::SetReadyTimeout(0.5f);
    muloMissionBriefing briefing(&m_node, "", 1280.0f, 720.0f);
    ASSERT_TRUE(briefing.HasDialogue());
    int frames = 0;
    while (!briefing.IsReady() && frames < 100)
    {
        briefing.UpdateScreen();
        briefing.RenderScreen();
        ++frames;
    }
    ASSERT_TRUE(briefing.IsReady());
    EXPECT_NEAR(float(frames) * coTimeManager::DefaultTimeStep, 0.5f, 1.5f * coTimeManager::DefaultTimeStep);
    EXPECT_EQ(briefing.GetRenderCount(), 1u) << "blank until the time-out's frame";
    const float shown = briefing.GetSubtitlePlayer()->GetClock();
    for (int i = 0; i < 20; ++i)
        Step(briefing);
    EXPECT_NEAR(briefing.GetSubtitlePlayer()->GetClock() - shown, 20.0f * coTimeManager::DefaultTimeStep, 1e-3f);
    EXPECT_EQ(briefing.GetRenderCount(), 21u);
}

// The record's file is not in the file system: the stream's failed load ends it, which tells the
// screen; the briefing shows and its subtitles run on frame time (no channel).
TEST_F(BriefingSpeechTest, ASpeechWhoseFileIsMissingEndsAndTheBriefingShows)
{
    SNV::SoundProperties* record = Speech("dialogue/mission/english/briefings/NOT_BUILT");
    {
        muloMissionBriefing briefing(&m_node, "", 1280.0f, 720.0f);
        ASSERT_TRUE(briefing.HasDialogue());
        int frames = 0;
        while (!briefing.IsReady() && frames < 100)
        {
            Step(briefing);
            ++frames;
        }
        ASSERT_TRUE(briefing.IsReady());
        EXPECT_LT(frames, 10);
        const float clock = briefing.GetSubtitlePlayer()->GetClock();
        Step(briefing);
        EXPECT_NEAR(briefing.GetSubtitlePlayer()->GetClock() - clock, coTimeManager::DefaultTimeStep, 1e-4f);
    }
    EXPECT_FALSE(record->IsInitialised());
    EXPECT_EQ(SNV::SoundSystem::GetStreamCount(), 0);
}

// No spoken briefing for the mission: the sound manager names the missing record and the briefing
// shows from its first frame.
TEST_F(BriefingSpeechTest, WithoutARecordTheBriefingShowsAtOnce)
{
    twLogCapture log;
    muloMissionBriefing briefing(&m_node, "", 1280.0f, 720.0f);
    EXPECT_FALSE(briefing.HasDialogue());
    EXPECT_TRUE(briefing.IsReady());
    Step(briefing);
    EXPECT_EQ(briefing.GetRenderCount(), 1u);
    EXPECT_EQ(SNV::SoundSystem::GetStreamCount(), 0);
    bool named = false;
    for (const std::string& line : log.Take())
        named = named || line.find("global/sound/dialogue/english/briefings/DEMO01") != std::string::npos;
    EXPECT_TRUE(named);
}

// The data's own records over the built bank: the spoken briefing's record names the bank the
// data build spoke, which plays to its end; the captions end within the speech.
class BuiltBriefingSpeechTest : public BriefingSpeechTest
{
protected:
    std::vector<uint8_t> SpeechBank() override
    {
        const std::string bank = twReadFile(twBinaryDir() + "/data/stage/sounds/" + k_bdSpeechFile + ".fsb.w32");
        EXPECT_FALSE(bank.empty()) << "build tw_data";
        return std::vector<uint8_t>(bank.begin(), bank.end());
    }
    void AddSubtitles() override { Read("global/subtitles/briefing", "subtitles/briefing/DEMO01.db.xml"); }

    void Read(const char* folder, const char* record)
    {
        const char* source = std::getenv("TW_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        const std::string xml = twReadFile(std::string(source) + "/data/databases/global/" + record);
        ASSERT_FALSE(xml.empty()) << record;
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(),
                                                     objects->GetRootFolder()->CreateFolderPath(folder), xml.c_str()))
            << record;
    }
};

TEST_F(BuiltBriefingSpeechTest, TheDemoBriefingSpeaksItsCaptionToTheEnd)
{
    Read("global/sound/dialogue/english/briefings", "sound/dialogue/english/briefings/DEMO01.db.xml");
    muloMissionBriefing briefing(&m_node, "", 1280.0f, 720.0f);
    ASSERT_TRUE(briefing.HasDialogue());
    muloSubtitlePlayer* subtitles = briefing.GetSubtitlePlayer();
    ASSERT_NE(subtitles, nullptr);
    ASSERT_EQ(subtitles->SubtitleData.size(), 1u);
    // The stream starts on the sound system's own thread: give it time on a loaded machine.
    for (int frames = 0; !briefing.IsReady() && frames < 3000; ++frames)
    {
        Step(briefing);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(briefing.IsReady());
    // Played until the channel goes: the speech's length on the captions' clock.
    uint32_t last = 0;
    float spoken = 0.0f;
    for (int i = 0; i < 30 * 20; ++i)
    {
        SNV::Mixer::Channel* channel = SNV::SoundSystem::GetSound(0)->GetChannel();
        if (channel == nullptr || channel->getPosition(&last, SNV::Mixer::TimeUnit::Ms) != SNV::Mixer::Result::Ok)
            break;
        Step(briefing);
        spoken = subtitles->GetClock();
    }
    EXPECT_GT(spoken, 1.5f) << "a sentence is spoken";
    const muloSubtitle& caption = subtitles->SubtitleData[0];
    EXPECT_LE(caption.time + caption.duration, spoken + 0.5f) << "the caption outlasts the speech";
    EXPECT_GE(caption.time + caption.duration, spoken - 1.0f) << "the caption ends long before the speech";
}

// The video screen's streams: made paused (heard only once unpaused), telling when they start,
// their position running while they play, and their record let go with them.
TEST_F(BriefingSpeechTest, AVideosStreamWaitsPausedUntilTheScreenUnpausesIt)
{
    SNV::SoundProperties* record = Speech(k_bdSpeechFile);
    const muloVideoSoundHooks* hooks = soVideoSound_GetHooks();
    ASSERT_EQ(hooks->find("global/sound/dialogue/english/briefings/DEMO01"), record);
    bool started = false;
    void* stream = hooks->start(record, [](void* flag) { *static_cast<bool*>(flag) = true; }, &started);
    ASSERT_NE(stream, nullptr);
    int frames = 0;
    double level = 0.0;
    while (!started && frames < 3000)
    {
        level = std::max(level, snvTest::Rms(snvTest::ChannelOf(RenderFrame(), 0)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++frames;
    }
    ASSERT_TRUE(started) << "the stream never said it started";
    for (int i = 0; i < 10; ++i)
        level = std::max(level, snvTest::Rms(snvTest::ChannelOf(RenderFrame(), 0)));
    EXPECT_EQ(level, 0.0) << "heard while paused";
    uint32_t position = 1;
    ASSERT_TRUE(hooks->position(stream, &position));
    EXPECT_EQ(position, 0u);
    hooks->setPaused(stream, false);
    RenderFrame();
    for (int i = 0; i < 15; ++i)
        level = std::max(level, snvTest::Rms(snvTest::ChannelOf(RenderFrame(), 0)));
    EXPECT_GT(level, 0.1);
    ASSERT_TRUE(hooks->position(stream, &position));
    EXPECT_GT(position, 300u);
    hooks->release(stream);
    EXPECT_FALSE(record->IsInitialised());
    EXPECT_EQ(SNV::SoundSystem::GetStreamCount(), 0);
}
