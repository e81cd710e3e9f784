// The speech manager over the running sound module (offline output): radio framing (breaker
// before the line, interference during it, none for speaker suffixes), the queue-empty event,
// subtitles by kind while the profile's option is on, the line cache and its files, generic
// banter files, and an offline mix of the music ducking under a voice-over.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Core/CO_LocalisedStrings.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "SO_ModuleTestSupport.h"
#include "Sound/SO_MusicManager.h"
#include "Sound/SO_SpeechManager.h"

namespace
{
// Tone frequencies on the bins of one game frame (1600 samples, 30 Hz apart).
constexpr double k_spMusicHz = 510.0;
constexpr double k_spLineHz = 810.0;

// The magnitude of one frequency over a frame of samples (one DFT bin), per sample.
double SpBin(const std::vector<float>& samples, double hz)
{
    double re = 0.0;
    double im = 0.0;
    for (size_t t = 0; t < samples.size(); ++t)
    {
        const double angle = 2.0 * M_PI * hz * double(t) / double(snvTest::k_rate);
        re += samples[t] * std::cos(angle);
        im -= samples[t] * std::sin(angle);
    }
    return std::sqrt(re * re + im * im) / double(samples.size());
}

std::vector<std::string> s_spFired;

// The module with the radio records ("Global/Sound/Effects/Radio": a 0.1 s breaker at 2010 Hz, a
// looped interference at 300 Hz), the two default speakers, the mission "m" and dialogue lines
// (0.5 s at 810 Hz; "VO_long" 2 s), the HUD's subtitle elements with a string table, the profile
// with subtitles on, and a 12 s music track at 510 Hz.
class SpeechTest : public soModuleTest
{
protected:
    void SetUp() override
    {
        meGameState::CreateInstance()->SetMissionName("m");
        language = coLocalisedStrings_GetLanguageName().c_str();
        const std::string lines = "sounds/dialogue/mission/" + language + "/m/";
        std::vector<std::pair<std::string, std::vector<uint8_t>>> banks = {
            {"sounds/radio/breaker.fsb.w32.chunk", soModuleTest_ToneBank("breaker", 2010.0, 0.1, 0.5)},
            {"sounds/radio/interference.fsb.w32.chunk", soModuleTest_ToneBank("interference", 300.0, 1.0, 0.1)},
            {"sounds/tone.fsb.w32.chunk", soModuleTest_ToneBank("tone", k_spMusicHz, 12.0, 0.5)},
            {lines + "VO_long.fsb.w32.chunk", soModuleTest_ToneBank("VO_long", k_spLineHz, 2.0, 0.5)},
            {"sounds/dialogue/mission/" + language + "/genericbanter/GEN_nice.fsb.w32.chunk",
             soModuleTest_ToneBank("GEN_nice", k_spLineHz, 0.5, 0.5)},
        };
        for (const char* line : {"VO_bandits", "VO_bridge", "VO_unknown", "VO_calmQorVen", "", "BAN_shooting"})
            banks.push_back({lines + line + ".fsb.w32.chunk", soModuleTest_ToneBank("line", k_spLineHz, 0.5, 0.5)});
        // Cached lines: "c<i>" lasts 300 + 100 i ms.
        for (int32_t i = 0; i < 6; ++i)
            banks.push_back({lines + "c" + std::to_string(i) + ".fsb.w32.chunk",
                             soModuleTest_ToneBank("line", k_spLineHz, 0.3 + 0.1 * i, 0.5)});
        StartModule(banks, 40);
        Properties("Global/Sound/Effects/Radio", "breaker", {"radio/breaker"});
        Properties("Global/Sound/Effects/Radio", "interference", {"radio/interference"}, true);
        Properties("Global/Sound/Dialogue", "defaultspeaker", {});
        Properties("Global/Sound/Dialogue", "defaultbanterspeaker", {});
        Properties("Global/Sound/Music/precombat", "theme", {"tone"});

        gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
        m_main = hud->AddElementOf<gfxVOMessager>("VOSubtitles");
        m_banter = hud->AddElementOf<gfxVOBanterMessager>("VOBanterSubtitles");
        crStringTableManager::CreateInstance();
        crStringTableManager::GetInstance()->SetFolder(&m_strings);
        crStringTable* table = new crStringTable();
        table->SetName("speech");
        table->AddEntry("VO_bandits", "Bandits, two o'clock high");
        table->AddEntry("VO_bridge", "The bridge is down");
        table->AddEntry("BAN_shooting", "Nice shooting");
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
        mePlayerProfileManager::CreateInstance(0)->GetProfile()->Subtitles = 1;
        s_spFired.clear();
    }

    void TearDown() override
    {
        StopModule([] {
            soMusicManager::DestroyInstance();
            soSpeechManager::DestroyInstance();
        });
        mePlayerProfileManager::DestroyInstance();
        crStringTableManager::DestroyInstance();
        gfxHUDManager::DestroyInstance();
        meGameState::DestroyInstance();
    }

    soSpeechManager& Speech()
    {
        if (soSpeechManager::GetInstance() == nullptr)
        {
            soSoundManager::GetInstance()->SetPoolLocked(soSoundPool_InGame, false);
            soSpeechManager::CreateInstance()->SetEventHook([](const char* name) { s_spFired.emplace_back(name); });
        }
        return *soSpeechManager::GetInstance();
    }

    // One game frame: files, the game sound manager (its level managers), the sound module.
    void Frame() override
    {
        fiSystem_Update();
        soSoundManager::GetInstance()->Update();
        SNV::System::Update();
    }

    // Renders frames until the condition holds, at most the count; false when it never did. The
    // file thread gets a moment between frames (lines load while the output renders).
    bool RenderUntil(const std::function<bool()>& condition, int32_t frames = 300)
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            if (condition())
                return true;
            RenderFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }

    static std::string Text(const gfxVOMessager* element, size_t index)
    {
        return index < element->GetQueue().size() ? std::string(element->GetQueue()[index].text.c_str()) : std::string();
    }

    std::string language;
    dbFolder m_strings{"strings"};
    gfxVOMessager* m_main = nullptr;
    gfxVOBanterMessager* m_banter = nullptr;
};

// A radio VO: the breaker plays first and ends before the line starts; the line leaves the queue
// when it starts (the emptied queue posts the queue-empty event, once), with the interference
// under it and its subtitle shown once; at its end the interference goes and the subtitle ends.
TEST_F(SpeechTest, ARadioLineIsFramedSubtitledAndEmptiesTheQueue)
{
    ASSERT_TRUE(Speech().SetQueueEmptyEvent("Done"));
    ASSERT_TRUE(Speech().QueueLine("VO_bandits", soSpeech_VoiceOver));
    Frame();
    ASSERT_TRUE(Speech().IsPlaying(soSpeech_VoiceOver));
    ASSERT_NE(soSpeechManager::GetBreaker(soSpeech_VoiceOver), nullptr);
    EXPECT_EQ(soSpeechManager::GetInterference(soSpeech_VoiceOver), nullptr);
    EXPECT_EQ(Speech().GetQueueCount(soSpeech_VoiceOver), 1);
    EXPECT_FALSE(Speech().IsQueueEmpty());

    bool overlap = false;
    ASSERT_TRUE(RenderUntil([&] {
        const SNV::Sound* breaker = soSpeechManager::GetBreaker(soSpeech_VoiceOver);
        const SNV::Stream* line = Speech().GetCurrentStream(soSpeech_VoiceOver);
        if (breaker != nullptr && breaker->HasState(SNV::SoundState_Playing) && line != nullptr &&
            line->GetChannel() != nullptr)
            overlap = true;
        return Speech().GetQueueCount(soSpeech_VoiceOver) == 0;
    }));
    EXPECT_FALSE(overlap);
    RenderFrame();
    EXPECT_NE(soSpeechManager::GetInterference(soSpeech_VoiceOver), nullptr);
    ASSERT_EQ(m_main->GetQueue().size(), 1u);
    EXPECT_EQ(Text(m_main, 0), "Bandits, two o'clock high");
    EXPECT_FLOAT_EQ(m_main->GetQueue()[0].duration, 30.0f);
    EXPECT_FLOAT_EQ(m_main->GetQueue()[0].x, 0.5f);
    EXPECT_FLOAT_EQ(m_main->GetQueue()[0].maxWidth, 0.6f);
    EXPECT_TRUE(m_banter->GetQueue().empty());
    m_main->Update(0.05f);
    EXPECT_EQ(m_main->GetState(), 1);
    EXPECT_EQ(s_spFired, std::vector<std::string>{"Done"});

    ASSERT_TRUE(RenderUntil([&] { return !Speech().IsPlaying(soSpeech_VoiceOver); }));
    RenderFrame();
    EXPECT_EQ(s_spFired, std::vector<std::string>{"Done"});
    EXPECT_EQ(soSpeechManager::GetInterference(soSpeech_VoiceOver), nullptr);
    EXPECT_EQ(m_main->GetState(), 3);
    EXPECT_TRUE(Speech().IsQueueEmpty());
    EXPECT_STREQ(Speech().GetLastVOName(), "VO_bandits");
}

// A line whose name ends with a speaker suffix is heard without breaker and interference; an
// empty name gets both.
TEST_F(SpeechTest, SpeakerSuffixesPlayWithoutRadioFraming)
{
    const struct
    {
        const char* line;
        bool framed;
    } rows[] = {{"VO_calmQorVen", false}, {"", true}};
    for (const auto& row : rows)
    {
        ASSERT_TRUE(Speech().QueueLine(row.line, soSpeech_VoiceOver));
        Frame();
        EXPECT_EQ(soSpeechManager::GetBreaker(soSpeech_VoiceOver) != nullptr, row.framed) << row.line;
        bool interference = false;
        ASSERT_TRUE(RenderUntil([&] {
            interference = interference || soSpeechManager::GetInterference(soSpeech_VoiceOver) != nullptr;
            return Speech().GetQueueCount(soSpeech_VoiceOver) == 0;
        }));
        RenderFrame();
        interference = interference || soSpeechManager::GetInterference(soSpeech_VoiceOver) != nullptr;
        EXPECT_EQ(interference, row.framed) << row.line;
        ASSERT_TRUE(RenderUntil([&] { return !Speech().IsPlaying(soSpeech_VoiceOver); }));
    }
}

// Scripted banter is subtitled on its own element; the option switched off ends what shows; a line
// the tables lack shows nothing; a missing file is reported and leaves the queue.
TEST_F(SpeechTest, SubtitlesFollowTheKindAndTheOption)
{
    ASSERT_TRUE(Speech().QueueLine("BAN_shooting", soSpeech_Banter));
    ASSERT_TRUE(RenderUntil([&] { return Speech().GetQueueCount(soSpeech_Banter) == 0; }));
    RenderFrame();
    ASSERT_EQ(m_banter->GetQueue().size(), 1u);
    EXPECT_EQ(Text(m_banter, 0), "Nice shooting");
    EXPECT_TRUE(m_main->GetQueue().empty());
    m_banter->Update(0.05f);
    mePlayerProfileManager::GetInstance()->GetProfile()->Subtitles = 0;
    RenderFrame();
    EXPECT_EQ(m_banter->GetState(), 3);
    ASSERT_TRUE(RenderUntil([&] { return !Speech().IsPlaying(soSpeech_Banter); }));

    mePlayerProfileManager::GetInstance()->GetProfile()->Subtitles = 1;
    ASSERT_TRUE(Speech().QueueLine("VO_unknown", soSpeech_VoiceOver));
    ASSERT_TRUE(RenderUntil([&] { return Speech().GetQueueCount(soSpeech_VoiceOver) == 0; }));
    RenderFrame();
    EXPECT_TRUE(m_main->GetQueue().empty());
    ASSERT_TRUE(RenderUntil([&] { return !Speech().IsPlaying(soSpeech_VoiceOver); }));

    twLogCapture log;
    ASSERT_TRUE(Speech().QueueLine("VO_missing", soSpeech_VoiceOver));
    ASSERT_TRUE(RenderUntil([&] { return !Speech().IsPlaying(soSpeech_VoiceOver) && Speech().IsQueueEmpty(); }));
    EXPECT_NE(log.Text().find("VO <VO_missing> failed to play"), std::string::npos) << log.Text();
}

// A line the tables lack shows nothing, so its end ends nothing: a message that came from
// elsewhere while it played keeps showing.
TEST_F(SpeechTest, AnUnknownLinesEndKeepsAMessageFromElsewhere)
{
    ASSERT_TRUE(Speech().QueueLine("VO_unknown", soSpeech_VoiceOver));
    ASSERT_TRUE(RenderUntil([&] { return Speech().GetQueueCount(soSpeech_VoiceOver) == 0; }));
    RenderFrame();
    ASSERT_TRUE(Speech().IsPlaying(soSpeech_VoiceOver));
    EXPECT_TRUE(m_main->GetQueue().empty());
    ASSERT_TRUE(m_main->AddMessage("other", 30.0f, 0.5f, 0.95f, 0.6f));
    m_main->Update(0.05f);
    ASSERT_EQ(m_main->GetState(), 1);
    ASSERT_TRUE(RenderUntil([&] { return !Speech().IsPlaying(soSpeech_VoiceOver); }));
    RenderFrame();
    EXPECT_EQ(m_main->GetState(), 1);
    ASSERT_EQ(m_main->GetQueue().size(), 1u);
    EXPECT_EQ(Text(m_main, 0), "other");
}

// Without a HUD nothing is shown and nothing breaks: the HUD goes while a subtitled line plays,
// the line ends, and the next line plays through.
TEST_F(SpeechTest, NothingBreaksWithoutAHud)
{
    ASSERT_TRUE(Speech().QueueLine("VO_bandits", soSpeech_VoiceOver));
    ASSERT_TRUE(RenderUntil([&] { return Speech().GetQueueCount(soSpeech_VoiceOver) == 0; }));
    RenderFrame();
    ASSERT_EQ(m_main->GetQueue().size(), 1u);
    gfxHUDManager::DestroyInstance();
    m_main = nullptr;
    m_banter = nullptr;
    ASSERT_TRUE(RenderUntil([&] { return !Speech().IsPlaying(soSpeech_VoiceOver); }));
    ASSERT_TRUE(Speech().QueueLine("VO_bridge", soSpeech_VoiceOver));
    ASSERT_TRUE(Speech().QueueLine("BAN_shooting", soSpeech_Banter));
    ASSERT_TRUE(RenderUntil([&] { return Speech().IsPlaying(soSpeech_VoiceOver); }));
    ASSERT_TRUE(RenderUntil([&] { return !Speech().IsPlaying(soSpeech_VoiceOver) && Speech().IsQueueEmpty(); }));
    EXPECT_STREQ(Speech().GetLastVOName(), "VO_bridge");
}

// The cache holds at most ten streams over lines and groups: a group of five is refused with six
// cached and accepted with five (ten then). A cached line loads the file the line plays uncached;
// a cached VO plays from its stream and keeps it.
TEST_F(SpeechTest, TheCacheHoldsTenStreamsAndLoadsTheLinesOwnFiles)
{
    twLogCapture log;
    for (int32_t i = 0; i < 6; ++i)
        ASSERT_TRUE(Speech().CacheLine(("c" + std::to_string(i)).c_str()));
    EXPECT_FALSE(Speech().CacheLine("c0"));
    EXPECT_NE(log.Text().find("Speech <c0> has already been cached."), std::string::npos);
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(Speech().AddToSpeechGroup("g", ("c" + std::to_string(i)).c_str()));
    EXPECT_FALSE(Speech().AddToSpeechGroup("g", "c5"));
    EXPECT_FALSE(Speech().CacheSpeechGroup("g"));
    EXPECT_NE(log.Text().find("Cache limit of 10 will be exceeded by caching group g (size 5, limit 10)."),
              std::string::npos)
        << log.Text();
    EXPECT_FALSE(Speech().IsGroupCached("g"));
    // Each cached stream loads its own line (told apart by length).
    for (int32_t i = 0; i < 6; ++i)
    {
        const SNV::Stream* cached = Speech().FindCachedStream(("c" + std::to_string(i)).c_str());
        ASSERT_NE(cached, nullptr);
        ASSERT_TRUE(ModuleUntil([&] { return cached->HasState(SNV::SoundState_StreamLoaded); })) << i;
        EXPECT_EQ(cached->GetLength(), 300 + 100 * i) << i;
    }

    Speech().Reset();
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(Speech().CacheLine(("c" + std::to_string(i)).c_str()));
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(Speech().AddToSpeechGroup("g", ("c" + std::to_string(i)).c_str()));
    EXPECT_FALSE(Speech().CacheSpeechGroup("g"));
    EXPECT_TRUE(Speech().IsGroupCached("g"));
    EXPECT_EQ(Speech().GetCachedStreamCount(), 10u);
    EXPECT_FALSE(Speech().CacheLine("c5"));
    EXPECT_FALSE(Speech().CacheSpeechGroup("g"));
    EXPECT_NE(log.Text().find("Speech group g already cached."), std::string::npos);
    // Adding to a cached group uncaches it.
    EXPECT_FALSE(Speech().AddToSpeechGroup("g", "c5"));
    EXPECT_FALSE(Speech().IsGroupCached("g"));
    EXPECT_EQ(Speech().GetCachedStreamCount(), 5u);

    SNV::Stream* stream = Speech().FindCachedStream("c2");
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(Speech().QueueLine("c2", soSpeech_VoiceOver));
    EXPECT_EQ(Speech().GetQueued(soSpeech_VoiceOver, 0)->stream, stream);
    Frame();
    EXPECT_EQ(Speech().GetCurrentStream(soSpeech_VoiceOver), stream);
    ASSERT_TRUE(RenderUntil([&] { return !Speech().IsPlaying(soSpeech_VoiceOver); }));
    EXPECT_EQ(Speech().FindCachedStream("c2"), stream);
}

// Generic banter plays from the "genericbanter" folder when its bank exists; scripted banter and
// generic lines without one use the mission's folder.
TEST_F(SpeechTest, GenericBanterFilesComeFromTheirOwnFolder)
{
    const std::string root = "dialogue/mission/" + language;
    EXPECT_EQ(std::string(soSpeechManager::BanterFile("GEN_nice", false).c_str()), root + "/genericbanter/GEN_nice");
    EXPECT_EQ(std::string(soSpeechManager::BanterFile("GEN_nice", true).c_str()), root + "/m/GEN_nice");
    EXPECT_EQ(std::string(soSpeechManager::BanterFile("GEN_other", false).c_str()), root + "/m/GEN_other");
}

// Offline mix: under a VO the music falls to its duck percent of its level over the ramp length
// and comes back after the line; with the speech category at 0 nothing ducks.
TEST_F(SpeechTest, OfflineTheMusicDucksUnderAVoiceOverAndRecovers)
{
    settings->soSpeechManager_OnSpeechMusicDuckPercent = 0.25f;
    settings->soSpeechManager_OnSpeechEffectDuckPercent = 0.5f;
    settings->soSpeechManager_OnSpeechBanterDuckPercent = 0.5f;
    settings->soSpeechManager_VolumeRampLength = 0.5f;
    // The categories at their mixes times the profile's sliders: the levels ducking returns to.
    soSoundManager::GetInstance()->ApplyProfileVolumes(false);
    const float base = soSoundManager::GetInstance()->GetCategoryVolume(soSoundCategory_Music);
    ASSERT_GT(base, 0.1f);
    Speech();
    soMusicManager::CreateInstance();
    ASSERT_TRUE(soMusicManager::GetInstance()->PlayTrack("/global/sound/music/precombat/theme"));
    ASSERT_TRUE(RenderUntil([] {
        const SNV::Sound* layer = soMusicManager::GetInstance()->GetLayer(soMusicManager::GetInstance()->GetCurrentEntry(), 0);
        return layer != nullptr && layer->GetChannel() != nullptr;
    }));
    for (int32_t i = 0; i < 3; ++i)
        RenderFrame();
    const double full = SpBin(snvTest::ChannelOf(RenderFrame(), 0), k_spMusicHz);
    ASSERT_GT(full, 0.05);

    ASSERT_TRUE(Speech().QueueLine("VO_long", soSpeech_VoiceOver));
    std::vector<double> levels;
    std::vector<float> volumes;
    for (int32_t i = 0; i < 30; ++i)
    {
        levels.push_back(SpBin(snvTest::ChannelOf(RenderFrame(), 0), k_spMusicHz) / full);
        volumes.push_back(soSoundManager::GetInstance()->GetCategoryVolume(soSoundCategory_Music));
    }
    // The ramp: 0.5 s (15 frames) down to a quarter, then held.
    EXPECT_NEAR(volumes[16], 0.25f * base, 1e-4f);
    EXPECT_NEAR(volumes[7], base * (1.0f - 0.75f * 8.0f / 15.0f), 0.06f);
    for (size_t i = 18; i < levels.size(); ++i)
        EXPECT_NEAR(levels[i], 0.25, 0.05 * 0.25 + 0.01) << i;
    ASSERT_TRUE(RenderUntil([&] { return !Speech().IsPlaying(soSpeech_VoiceOver); }));
    for (int32_t i = 0; i < 20; ++i)
        RenderFrame();
    EXPECT_NEAR(soSoundManager::GetInstance()->GetCategoryVolume(soSoundCategory_Music), base, 1e-4f);
    EXPECT_NEAR(SpBin(snvTest::ChannelOf(RenderFrame(), 0), k_spMusicHz) / full, 1.0, 0.05);

    // Speech at 0: the next line ducks nothing.
    soSoundManager::GetInstance()->SetCategoryVolume(soSoundCategory_Speech, 0.0f);
    ASSERT_TRUE(Speech().QueueLine("VO_long", soSpeech_VoiceOver));
    for (int32_t i = 0; i < 30; ++i)
    {
        RenderFrame();
        EXPECT_FLOAT_EQ(soSoundManager::GetInstance()->GetCategoryVolume(soSoundCategory_Music), base) << i;
    }
}
} // namespace
