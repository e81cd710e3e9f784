// The demo's built banks (the data build's staged images) mixed on the offline output: each
// plays for its source's length, audible and unclipped; a real radio line comes after its breaker
// and ducks the real music over the ramp; the demo gun's markers hand its shot over to its loop.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "AI/Events/EV_EventTypes.h"
#include "Core/CO_LocalisedStrings.h"
#include "Metagame/State/ME_GameState.h"
#include "SO_ModuleTestSupport.h"
#include "Sound/SO_MusicManager.h"
#include "Sound/SO_SpeechManager.h"
#include "Sound/SO_WeaponComponents.h"

namespace
{
// One name serves both ways: it ends the bank's path on disk and in the mounted file system, and
// it is what the speech manager is asked to queue.
constexpr const char* k_dbLine = "VO_DEMO_BRIEFING";

// An empty read is a non-fatal failure: the message names the bank, and the caller goes on with an
// empty vector.
std::vector<uint8_t> DbStagedBank(const std::string& relative)
{
    const std::string text = twReadFile(twBinaryDir() + "/data/stage/sounds/" + relative + ".fsb.w32");
    EXPECT_FALSE(text.empty()) << relative << " (build tw_data)";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The loudest sample of a stereo block.
double DbPeak(const std::vector<float>& samples)
{
    // Both channels are scanned through their absolute values, so a negative swing counts like a
    // positive one; an empty block gives 0.
    double peak = 0.0;
    for (float s : samples)
        peak = std::max(peak, double(std::fabs(s)));
    return peak;
}

class DemoBanksTest : public soModuleTest
{
protected:
    void SetUp() override
    {
        meGameState::CreateInstance()->SetMissionName("demo_dogfight");
        // The line is mounted under the current language's folder, while its bytes are read from
        // the staged english folder whatever that language is.
        const std::string language = coLocalisedStrings_GetLanguageName().c_str();
        std::vector<std::pair<std::string, std::vector<uint8_t>>> banks;
        for (const char* name : {"radio_breaker", "radio_interference", "music_patrol_1", "music_patrol_2",
                                 "music_patrol_3", "gunshot", "gunloop", "reload"})
            banks.push_back({std::string("sounds/") + name + ".fsb.w32.chunk", DbStagedBank(name)});
        const std::string line = std::string("dialogue/mission/english/demo_dogfight/") + k_dbLine;
        banks.push_back({"sounds/dialogue/mission/" + language + "/demo_dogfight/" + k_dbLine + ".fsb.w32.chunk",
                         DbStagedBank(line)});
        StartModule(banks, 40);
        // The length test registers its records in this pool.
        soSoundManager::GetInstance()->SetPoolLocked(soSoundPool_InGame, false);
        Properties("Global/Sound/Effects/Radio", "breaker", {"radio_breaker"});
        Properties("Global/Sound/Effects/Radio", "interference", {"radio_interference"}, true);
        Properties("Global/Sound/Dialogue", "defaultspeaker", {});
        Properties("Global/Sound/Dialogue", "defaultbanterspeaker", {});
        Properties("Global/Sound/Music/precombat", "patrol", {"music_patrol_1", "music_patrol_2", "music_patrol_3"});
    }

    void TearDown() override
    {
        // The components go first, since destroying them unregisters sounds. Only the ducking test
        // creates the two managers itself, yet this teardown runs after every test here.
        StopModule([this] {
            components.clear();
            soMusicManager::DestroyInstance();
            soSpeechManager::DestroyInstance();
        });
        meGameState::DestroyInstance();
    }

    // Files are served first, then the sound manager, then the sound system, so a load completed
    // at the top of the frame can be acted on further down in the same frame.
    void Frame() override
    {
        fiSystem_Update();
        soSoundManager::GetInstance()->Update();
        SNV::System::Update();
    }

    // Mixes one frame, keeps a copy for the WAV file and hands the same samples back to be
    // measured.
    std::vector<float> Record()
    {
        std::vector<float> frame = RenderFrame();
        m_recording.insert(m_recording.end(), frame.begin(), frame.end());
        return frame;
    }

    std::vector<float> m_recording;
    // A gun type outlives the components made on it (they unregister its sounds when destroyed).
    soGunWeaponType gun;
    // Members are destroyed in reverse order of declaration, so this has to stay below the gun for
    // the components to go before it.
    std::vector<std::unique_ptr<soEntityEffectsComponent>> components;
};
} // namespace

// Lengths from the text sources in data/sound/ (the spoken line's from espeak-ng: only a floor).
TEST_F(DemoBanksTest, EachBankPlaysItsLengthAudibleAndUnclipped)
{
    // The table below keeps only a pointer into this string, so it must live as long as the rows
    // do.
    const std::string line = std::string("dialogue/mission/") + coLocalisedStrings_GetLanguageName().c_str() +
                             "/demo_dogfight/" + k_dbLine;
    // For an exact row the seconds are the expected length; otherwise they are the least the sound
    // may last.
    const struct
    {
        const char* definition;
        double seconds;
        bool exact;
    } rows[] = {{"radio_breaker", 0.18, true}, {"gunshot", 0.45, true},      {"reload", 0.6, true},
                {"music_patrol_1", 8.0, true}, {line.c_str(), 0.5, false}};
    int32_t index = 0;
    for (const auto& row : rows)
    {
        // A fresh record name per row, check0 to check4, keeps one row's record from being
        // mistaken for another's.
        const std::string name = "check" + std::to_string(index++);
        SNV::SoundProperties* properties = Properties("global/sound/check", name.c_str(), {row.definition});
        soSoundManager::GetInstance()->RegisterSoundProperties(properties, soSoundPool_InGame);
        // Registering leads to loading over several frames; the sample is made only once nothing
        // is loading any more.
        ASSERT_TRUE(ModuleUntil([] { return !soSoundManager::IsLoadingSounds(); }));
        SNV::Sound* sound = SNV::SoundSystem::CreateSample(properties);
        ASSERT_NE(sound, nullptr) << row.definition;
        sound->Play();
        // Playing doesn't give a channel at once. Waiting for it here keeps the start-up frames
        // out of the count below.
        ASSERT_TRUE(ModuleUntil([&] { return sound->GetChannel() != nullptr; })) << row.definition;
        int32_t played = 0;
        double peak = 0.0;
        double loudest = 0.0;
        // The bound is 20 seconds at 30 frames a second, well over the 240 frames of the longest
        // exact row.
        for (int32_t i = 0; i < 30 * 20 && sound->HasState(SNV::SoundState_Playing); ++i)
        {
            const std::vector<float> frame = Record();
            peak = std::max(peak, DbPeak(frame));
            loudest = std::max(loudest, snvTest::Rms(snvTest::ChannelOf(frame, 0)));
            ++played;
        }
        // The 0.18 s breaker should take 5.4 frames, so with the tolerance of 2 a count from 4 to
        // 7 passes; the spoken line needs at least 15.
        const double frames = row.seconds * 30.0;
        if (row.exact)
            EXPECT_NEAR(played, frames, 2.0) << row.definition;
        else
            EXPECT_GE(played, frames) << row.definition;
        // Full scale is 1.0 in float samples; a peak above it would clip on a real device.
        EXPECT_LE(peak, 1.0) << row.definition;
        EXPECT_GT(loudest, 0.02) << row.definition;
        sound->Release();
        // One frame runs between releasing the sound and unregistering the record it was made
        // from.
        Frame();
        soSoundManager::GetInstance()->UnregisterSoundProperties(properties, soSoundPool_InGame);
    }
    EXPECT_TRUE(snvTest::WriteWav(m_dir.Path() + "/demo_banks.wav", m_recording));
}

// The music is started and measured alone first, so the later fall in its category volume can be
// put down to the speech. Volumes are sampled once a frame and then checked against the ramp by
// index.
TEST_F(DemoBanksTest, TheRealLineFollowsItsBreakerAndDucksTheRealMusic)
{
    settings->soSpeechManager_OnSpeechMusicDuckPercent = 0.4f;
    settings->soSpeechManager_VolumeRampLength = 0.5f;
    const float base = soSoundManager::GetInstance()->GetCategoryVolume(soSoundCategory_Music);
    // The later checks are fractions of this level and would prove little if it were near zero.
    ASSERT_GT(base, 0.1f);
    soSpeechManager* speech = soSpeechManager::CreateInstance();
    soMusicManager* music = soMusicManager::CreateInstance();
    ASSERT_TRUE(music->PlayTrack("/global/sound/music/precombat/patrol"));
    // The track's streams open on the file thread: a loaded machine takes longer than 300 frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Ends at the layer's channel, after 1800 frames or after 20 seconds, whichever comes first.
    // Offline frames mix faster than real time, so the sleep gives the file thread time to work.
    for (int32_t i = 0; i < 30 * 60 && std::chrono::steady_clock::now() < deadline; ++i)
    {
        const SNV::Sound* layer = music->GetLayer(music->GetCurrentEntry(), 0);
        if (layer != nullptr && layer->GetChannel() != nullptr)
            break;
        Record();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(music->GetLayer(music->GetCurrentEntry(), 0), nullptr);
    ASSERT_NE(music->GetLayer(music->GetCurrentEntry(), 0)->GetChannel(), nullptr);
    double before = 0.0;
    // The loudest of ten frames is taken, so a quiet moment in the track doesn't fail the check.
    for (int32_t i = 0; i < 10; ++i)
        before = std::max(before, snvTest::Rms(snvTest::ChannelOf(Record(), 0)));
    EXPECT_GT(before, 0.01);

    ASSERT_TRUE(speech->QueueLine(k_dbLine, soSpeech_VoiceOver));
    // In both, -1 means not seen yet. The breaker's index moves on with every frame it plays,
    // while the line's is set once, at its first channel.
    int32_t breakerLast = -1;
    int32_t lineFirst = -1;
    std::vector<float> volumes;
    const auto lineDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Until the line has a channel the loop goes on whatever the playing state says; after that it
    // lasts as long as the voice-over plays.
    for (int32_t i = 0; i < 30 * 60 && (lineFirst < 0 || speech->IsPlaying(soSpeech_VoiceOver)) &&
                        std::chrono::steady_clock::now() < lineDeadline;
         ++i)
    {
        const SNV::Sound* breaker = soSpeechManager::GetBreaker(soSpeech_VoiceOver);
        const SNV::Stream* line = speech->GetCurrentStream(soSpeech_VoiceOver);
        if (breaker != nullptr && breaker->HasState(SNV::SoundState_Playing))
            breakerLast = i;
        if (lineFirst < 0 && line != nullptr && line->GetChannel() != nullptr)
            lineFirst = i;
        // Taken before the frame is mixed, one value per pass, so an index here is the same frame
        // number as in the two variables above.
        volumes.push_back(soSoundManager::GetInstance()->GetCategoryVolume(soSoundCategory_Music));
        Record();
        // Ducking steps by the frame, not the clock: waiting for the line's stream changes nothing.
        if (lineFirst < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(breakerLast, 0);
    ASSERT_GT(lineFirst, breakerLast);
    // Down to 0.4 of the level over 0.5 s (15 frames) from the frame it starts falling, and held
    // while the line plays.
    size_t falls = 0;
    // Stops at the first value already below the base, which is the result of the ramp's first
    // step.
    while (falls < volumes.size() && volumes[falls] > base - 1e-4f)
        ++falls;
    // Guarantees that index falls + 7 exists and that at least five values, from falls + 16 to
    // falls + 20, test the held level.
    ASSERT_GT(volumes.size(), falls + 20);
    for (size_t i = 1; i < volumes.size(); ++i)
        EXPECT_LE(volumes[i], volumes[i - 1] + 1e-6f) << i;
    // Eight of the 15 steps are done at this index: 1 - 0.6 * 8 / 15 leaves 0.68 of the base, give
    // or take 0.05.
    EXPECT_NEAR(volumes[falls + 7], base * (1.0f - 0.6f * 8.0f / 15.0f), 0.05f * base);
    // The fifteenth step lands at falls + 14, so starting at 16 leaves a frame of slack before the
    // level must be steady.
    for (size_t i = falls + 16; i < volumes.size(); ++i)
        EXPECT_NEAR(volumes[i], 0.4f * base, 0.05f * 0.4f * base) << i;
    // Thirty frames are one second, twice the ramp's length, which leaves room for the music to
    // climb back.
    for (int32_t i = 0; i < 30; ++i)
        Record();
    EXPECT_NEAR(soSoundManager::GetInstance()->GetCategoryVolume(soSoundCategory_Music), base, 1e-4f);
    EXPECT_TRUE(snvTest::WriteWav(m_dir.Path() + "/demo_line.wav", m_recording));
}

// The demo gun type's markers (its database text) on the built shot and loop.
TEST_F(DemoBanksTest, TheDemoGunHandsOverAtItsFirstMarker)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string text = twReadFile(std::string(source) + "/data/databases/global/sound/weapons/GunBrowning.db.xml");
    // Matches whole-number vector elements anywhere in the text, and they are appended in file
    // order. The first match is therefore the marker tested below, and another numeric vector in
    // that record would be picked up too.
    const std::regex element("<dbVectorElement value=\"([0-9]+)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it)
        gun.Markers.push_back(uint32_t(std::stoul((*it)[1].str())));
    ASSERT_FALSE(gun.Markers.empty());
    gun.Shot_Properties = Properties("global/sound/weapons", "shot", {"gunshot"});
    gun.Fire_Properties = Properties("global/sound/weapons", "fire", {"gunloop"}, true);
    // The component is given the gun's address, so the markers and both records are filled in
    // beforehand; the wait that follows lets their sounds load.
    components.push_back(std::make_unique<soPlayerPrimaryWeapon>(soComponentSetup(), &gun));
    auto* player = static_cast<soPlayerPrimaryWeapon*>(components.back().get());
    ASSERT_TRUE(ModuleUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    soComponentUpdateInfo info;
    info.active = true;
    info.volume = 1.0f;
    info.frequency = 1.0f;
    info.timeStep = FrameTime;
    soGunState firing;
    // Stays true through all the updates below, so the shot's release can't come from the trigger
    // being let go.
    firing.groupFiring = true;
    player->UpdateWith(info, firing);
    evEvent_FiringStarted started;
    started.flags = 1;
    started.weaponIndex = -1;
    player->OnFiringStarted(started);
    Frame();
    // Smaller than a game frame, to time the handover more finely: at 48 kHz a block would be
    // about 21.3 ms, against 33.3 ms for a frame.
    constexpr uint32_t block = 1024;
    const double blockMs = 1000.0 * block / snvTest::k_rate;
    int32_t handover = -1;
    for (int32_t i = 0; i < 40 && handover < 0; ++i)
    {
        player->UpdateWith(info, firing);
        std::vector<float> out(size_t(block) * 2);
        // The mixer is driven directly here, so the module's frame has to be run by hand after
        // each block.
        ASSERT_EQ(SNV::System::GetSystem()->renderOffline(out.data(), block), SNV::Mixer::Result::Ok);
        Frame();
        EXPECT_LE(DbPeak(out), 1.0);
        // The fire sound no longer being held is the sign of the handover; i + 1 is the number of
        // blocks mixed by then.
        if (!player->m_held[soGunWeaponType::Sound_Fire])
            handover = i + 1;
    }
    ASSERT_GT(handover, 0);
    // The change shows only at a block's end, so it may come up to one block late, never early.
    // With 21.3 ms blocks, a marker at 100 ms would show after the fifth, at 106.7 ms.
    EXPECT_GE(handover * blockMs, double(gun.Markers.front()));
    EXPECT_LE(handover * blockMs, gun.Markers.front() + blockMs);
}
