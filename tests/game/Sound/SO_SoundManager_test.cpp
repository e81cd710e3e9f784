// The game sound manager and the front-end sounds over the running sound module (offline
// output): pools, volumes and fades, the listener, the level's start-up, reset and shutdown,
// the front-end phases and action sounds, the mission's sound placements, and offline mixes of
// the click, the fade-in and a placed sound.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Core/CO_TimeManager.h"
#include "Database/DB_TypeManager.h"
#include "FrontEnd/Screens/FE_CommonPlaneScreen.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "FI_AsyncTestSupport.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "AI/Events/AI_SoundHooks.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "SNV_TestSupport.h"
#include "SO_TestSupport.h"
#include "Sound/SNV_Bank.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Effect.h"
#include "Sound/SNV_Filter.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Sound/SO_AudioTrace.h"
#include "Sound/SO_EntityEffects.h"
#include "Sound/Records/SO_PlaneType.h"
#include "Sound/SO_LevelManagers.h"
#include "Sound/SO_MusicManager.h"
#include "Sound/SO_ParticleManager.h"
#include "Sound/SO_PlacementManager.h"
#include "Sound/SO_ProjectileManager.h"
#include "Sound/SO_SimpleVehicleEffectsManager.h"
#include "Sound/Records/SO_WeaponType.h"
#include "Sound/SO_FrontendSoundManager.h"
#include "Sound/SO_SoundHooks.h"
#include "Sound/SO_SpeechManager.h"
#include "AI_RouteTestSupport.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "AI/Events/EV_EventTypes.h"
#include "Utility/UTL_Random.h"

namespace
{
// Installed as the log's fatal test. Answering false keeps a fatal message from ending the test
// program, so the tests can read the message and go on.
bool SoTestNeverFatal(int32_t)
{
    return false;
}

// Builds the image of a bank with one tone in it. Failures are reported with EXPECT because ASSERT
// cannot be used in a function that returns a value; the image is returned even then.
std::vector<uint8_t> SoToneBank(const char* name, double hz, double seconds, double amplitude)
{
    SNV::BankWriterEntry entry;
    entry.name = name;
    entry.interleaved = snvTest::Tone(hz, seconds, amplitude);
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(SNV::WriteBank({entry}, &image, &error)) << error;
    return image;
}

// One period of white noise (0.1 s at the output rate) from a fixed seed: looped, any window of
// one period has the same spectrum.
constexpr size_t k_soNoisePeriod = size_t(snvTest::k_rate / 10);

// Builds a bank with one period of noise. The seed is fixed, so each run gets the same samples and
// the spectra of two renderings can be compared.
std::vector<uint8_t> SoNoiseBank()
{
    SNV::BankWriterEntry entry;
    entry.name = "noise";
    uint32_t seed = 0x2545f491u;
    for (size_t i = 0; i < k_soNoisePeriod; ++i)
    {
        // The multiplication wraps modulo 2^32 by the rules of unsigned arithmetic. The upper 16
        // bits become a signed sample and a quarter of it is kept for headroom: 65535 - 32768 =
        // 32767, and 32767 / 4 = 8191.
        seed = seed * 1664525u + 1013904223u;
        entry.interleaved.push_back(int16_t(int32_t(seed >> 16) - 32768) / 4);
    }
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(SNV::WriteBank({entry}, &image, &error)) << error;
    return image;
}

// The power of one period of a signal in the DFT bins from first to last, inclusive.
double SoBandPower(const std::vector<float>& period, size_t first, size_t last)
{
    // Sums the squared magnitudes of a direct Fourier transform, bin by bin. The result is not
    // divided by the length, so it is useful as a ratio between two signals of equal length, which
    // is how the noise test uses it.
    const size_t n = period.size();
    double power = 0.0;
    for (size_t k = first; k <= last; ++k)
    {
        double re = 0.0;
        double im = 0.0;
        for (size_t t = 0; t < n; ++t)
        {
            // The product k * t is reduced modulo n before it becomes an angle. Whole turns change
            // nothing in the sine or cosine, and a small angle loses less precision than one of
            // many thousand turns.
            const double angle = 2.0 * M_PI * double((k * t) % n) / double(n);
            re += period[t] * std::cos(angle);
            im -= period[t] * std::sin(angle);
        }
        power += re * re + im * im;
    }
    return power;
}

// Three weather events over looped noise, with the two parameters the weather drives.
const char* const k_soWeatherProject = R"(<project name="W" id="3">
  <bank name="n" file="weathernoise"/>
  <group name="Weather">
    <event name="Rain" id="0" maxplaybacks="1" behaviour="4">
      <parameter name="Speed Normalised" min="0" max="1"/>
      <parameter name="ground distance" min="0" max="2000"/>
      <layer bank="n" subsound="0" loop="1"/>
    </event>
    <event name="Snow" id="1" maxplaybacks="1" behaviour="4">
      <parameter name="Speed Normalised" min="0" max="1"/>
      <parameter name="ground distance" min="0" max="2000"/>
      <layer bank="n" subsound="0" loop="1"/>
    </event>
    <event name="Wind" id="2" maxplaybacks="1" behaviour="4">
      <parameter name="Speed Normalised" min="0" max="1"/>
      <parameter name="ground distance" min="0" max="2000"/>
      <layer bank="n" subsound="0" loop="1"/>
    </event>
  </group>
  <group name="Engine">
    <event name="NoLoad" id="3" maxplaybacks="4" behaviour="2">
      <parameter name="rpm" min="0" max="2"/>
      <parameter name="crossfade" min="0" max="1"/>
      <parameter name="speed normalised" min="0" max="1"/>
      <layer bank="n" subsound="0" loop="1"/>
    </event>
  </group>
</project>)";

// A plain function, since the mission result query is set as a function pointer; its partner below
// gives the other outcome.
bool SoTestSucceeded()
{
    return true;
}

bool SoTestFailed()
{
    return false;
}

// Takes the place of the module's allocator. With no memory to be had, the module's startup fails,
// which the focus object test needs.
void* SoTestRefuseMemory(size_t)
{
    return nullptr;
}

bool Contains(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// The sound module on the offline output over tone banks ("click": 1 kHz for 0.5 s, "music":
// 500 Hz for 4 s), the database with the game sound settings, a ground reverb filter and the
// records the tests add, and the game sound manager. Fatal messages do not end the program.
class SoundManagerTest : public ::testing::Test
{
protected:
    // Builds the layers from the bottom up: the database, the file system with its mounted banks,
    // the sound module, then the game's settings and records. The module reads its banks through
    // the file system, so that has to be running and mounted before the first sound is loaded.
    void SetUp() override
    {
        // The earlier fatal test is kept so TearDown can put it back; the log is shared with other
        // tests.
        m_previousFatal = crLog_SetFatalTest(crLog_GetInstance(), SoTestNeverFatal);
        // Each test sees every first warning.
        SNV::ResetReportCounts();
        // The type manager is given the object manager and resolves its types before any record is
        // made, and the objects of earlier tests are cleared.
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_BigFiles;
        options.m_maxOpenFiles = 64;
        options.m_maxMemoryFiles = 8;
        options.m_maxAsyncStreams = 64;
        options.m_maxAsyncRequests = 127;
        options.m_tocSizeBytes = 0x200000;
        fiSystem_Startup(&options);
        std::vector<pkChunk> chunks;
        // The three banks go into one big file under the names the records use: "click" is found
        // as sounds/click.fsb. The click lasts 0.5 s and the music 4 s; many frame counts below
        // rely on these lengths.
        chunks.push_back(fiTest_Chunk("sounds/click.fsb.w32.chunk", SoToneBank("click", 1000.0, 0.5, 0.5), {}, false));
        chunks.push_back(fiTest_Chunk("sounds/music.fsb.w32.chunk", SoToneBank("music", 500.0, 4.0, 0.5), {}, false));
        chunks.push_back(fiTest_Chunk("sounds/noise.fsb.w32.chunk", SoNoiseBank(), {}, false));
        fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", chunks);
        ASSERT_TRUE(fiTest_Mount("chunks"));

        // The offline output plays to no device. Samples are produced only when a test calls
        // renderOffline, so the tests decide how much sound time passes. The options must be set
        // before Startup.
        SNV::OutputOptions output;
        output.output = SNV::Mixer::OutputType::Offline;
        SNV::System::SetOutputOptions(output);
        // The sound, filter and effect systems attach themselves to the module through hooks, so
        // they are installed before it starts.
        SNV::SoundSystem::InstallHooks();
        SNV::FilterSystem::InstallHooks();
        SNV::EffectSystem::InstallHooks();
        // The limits of the module. The sample limit comes from a member that derived fixtures
        // raise in their constructors, because it is read here, before their own SetUp code
        // continues.
        m_configuration.MemoryPoolSize = 16;
        m_configuration.MaxSamples = m_maxSamples;
        m_configuration.MaxStreams = 4;
        m_configuration.MaxEffects = 16;
        m_configuration.MaxFilters = 8;
        m_configuration.MaxVirtualChannels = 64;
        m_configuration.MaxSoftwareChannels = 32;
        m_configuration.StreamBufferSize = 16384;
        m_configuration.m_loadLimit = 8;
        m_configuration.m_audibilityThreshold = 0.1f;
        std::strcpy(m_configuration.m_mediaPath, "sound/");
        ASSERT_TRUE(SNV::System::Startup(&m_configuration));
        SNV::System::EnableListener(0, true);
        // Taken after startup, so the module's own units are part of the number. Tests that build
        // filters compare against it to see that their units were given back.
        m_dspsAtStart = SNV::GetResourceCount(SNV::ResourceType_DSP);

        // The settings are ready here while the game sound manager is not yet needed; a test can
        // still change mixes or fade lengths before its first Manager() call.
        m_sound = std::make_unique<soTestSoundManager>(false);
        settings = m_sound->settings;
        // Mixes of 1 make the category volumes equal to what a test sets, with no hidden factor in
        // the measured levels.
        settings->soSoundManager_EffectFinalVolumeMix = 1.0f;
        settings->soSoundManager_MusicFinalVolumeMix = 1.0f;
        settings->soSoundManager_SpeechFinalVolumeMix = 1.0f;
        settings->soSoundManager_MaxCameraDopplerVelocity = 100.0f;
        // The filter is found by its path "Global/Sound/Filters/GroundReverb", so it has to be in
        // the database before the sound manager looks for it.
        reverb = new SNV::Filter();
        reverb->SetName("GroundReverb");
        objects->GetRootFolder()->CreateFolderPath("Global/Sound/Filters")->AddObject(reverb, false);
        teletype = Properties("global/sound/interface", "teletype", "click");
    }

    // Takes the layers down in the reverse order of SetUp.
    void TearDown() override
    {
        // The placements hold references in the sound manager's in-game pool and give them back
        // when they go, so they are destroyed before the manager.
        soPlacementManager::DestroyInstance();
        soSoundManager::DestroyInstance();
        m_sound.reset();
        SNV::System::Shutdown();
        // Hooks and output options are static and survive the shutdown. Putting back default ones
        // keeps them out of the next test.
        SNV::System::SetHooks(SNV::SystemHooks());
        SNV::System::SetOutputOptions(SNV::OutputOptions());
        fiSystem_Shutdown();
        // The records are cleared after the sound module has shut down, since its sounds were made
        // from them.
        objects->Clear();
        crLog_SetFatalTest(crLog_GetInstance(), m_previousFatal);
    }

    // Creates the sound manager on first use. Tests that change settings do so before this call,
    // and several calls in one test give the same manager.
    soSoundManager* Manager()
    {
        if (soSoundManager::GetInstance() == nullptr)
            soSoundManager::CreateInstance();
        return soSoundManager::GetInstance();
    }

    // A 2-D sound record at folder/name playing the bank.
    SNV::SoundProperties* Properties(const char* folder, const char* name, const char* bank, bool looped = false)
    {
        // The record starts as a 2-D sound that up to 16 voices may share. Tests that need
        // distance switch the returned record to 3-D and give it a range.
        auto* properties = new SNV::SoundProperties();
        properties->SetName(name);
        properties->m_mode = SNV::SoundProperties::Mode_2D;
        properties->MaxAudible = 16;
        properties->Looped = looped;
        properties->Definitions.push_back(crString(bank));
        objects->GetRootFolder()->CreateFolderPath(folder)->AddObject(properties, false);
        return properties;
    }

    // One game frame. File reads are delivered first, then the sound manager makes its decisions,
    // and the module's update comes last to carry out the requests both have left.
    static void Frame()
    {
        fiSystem_Update();
        // Some tests run without a sound manager, or have already destroyed it.
        if (soSoundManager* manager = soSoundManager::GetInstance())
            manager->Update();
        SNV::System::Update();
    }

    // Loading is asynchronous, so the number of frames it takes varies. The wait ends as soon as
    // the condition holds and gives up after 20 seconds with false, which the callers assert on.
    static bool FramesUntil(const std::function<bool()>& condition)
    {
        return twWaitUntil(condition, Frame, {.seconds = 20});
    }

    // Renders one game frame's worth (1/30 s) of output, then runs a frame.
    static std::vector<float> RenderFrame()
    {
        // The output is interleaved stereo, so the buffer holds two floats per sample frame.
        // Rendering comes before the game frame: a change made by that frame is first heard in the
        // next call.
        const size_t frames = size_t(snvTest::k_rate / 30);
        std::vector<float> out(frames * 2);
        EXPECT_EQ(SNV::System::GetSystem()->renderOffline(out.data(), uint32_t(frames)), SNV::Mixer::Result::Ok);
        Frame();
        return out;
    }

    // The left channel alone is measured. That is enough for the 2-D sounds, which are not panned
    // by a position.
    static double LeftRms(const std::vector<float>& stereo)
    {
        return snvTest::Rms(snvTest::ChannelOf(stereo, 0));
    }

    twScopedTempDir m_dir;
    // Puts a command line with the audio switch in place for as long as the fixture lives.
    twScopedEnvironment m_environment{{"tarnwing", "-audio"}};
    crLogFatalTest m_previousFatal = nullptr;
    SNV::Configuration m_configuration;
    std::unique_ptr<soTestSoundManager> m_sound;
    // Sample data and voices made by the tests are counted against the module's limit. A fixture
    // whose test fills a table of 128 or 256 sounds has to raise this above that number.
    uint32_t m_dspsAtStart = 0;
    // Raised by fixtures that keep many sounds alive.
    int32_t m_maxSamples = 32;
    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
    soGameSettings* settings = nullptr;
    SNV::Filter* reverb = nullptr;
    SNV::SoundProperties* teletype = nullptr;
    // Being a member, the capture is running before SetUp starts, so messages logged while the
    // managers are created can be checked as well. Tests call Take to drop earlier text before
    // they look for a message's absence.
    twLogCapture log;
};

// ---- Pools ----

TEST_F(SoundManagerTest, PoolsCountReferencesAndUnloadOnlyWhenCleared)
{
    // The record is registered, unregistered and cleared by hand here to show that the reference
    // count and the loaded state are separate things.
    SNV::SoundProperties* click = Properties("global/sound/test", "Click", "click");
    soSoundManager* manager = Manager();
    // Pools start locked, and registering in a locked one logs a warning; unlocking first keeps
    // the log to the messages under test.
    manager->SetPoolLocked(soSoundPool_InGame, false);
    manager->RegisterSoundProperties(click, soSoundPool_InGame);
    // A file whose read has not started yet is loading already.
    EXPECT_TRUE(soSoundManager::IsLoadingSounds());
    // The second registration of the same record raises the count of the existing entry to 2 and
    // adds no entry.
    manager->RegisterSoundProperties(click, soSoundPool_InGame);
    ASSERT_EQ(manager->GetPoolCount(soSoundPool_InGame), 1u);
    EXPECT_EQ(manager->GetPoolEntry(soSoundPool_InGame, 0)->references, 2u);
    EXPECT_TRUE(click->IsInitialised());
    EXPECT_TRUE(manager->IsSoundPropertiesRegistered(click, soSoundPool_InGame));
    EXPECT_FALSE(manager->IsSoundPropertiesRegistered(click, soSoundPool_FrontEnd));
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    // Two registrations still loaded the bank's data once.
    EXPECT_EQ(SNV::SoundSystem::GetSampleDataCount(), 1);
    EXPECT_NE(click->GetDefinition(0)->subSound, nullptr);

    // Three releases answer two registrations. The count stops at 0 instead of wrapping, the entry
    // stays in the pool and the record stays loaded, so the extra release is not reported as
    // unknown.
    for (int32_t i = 0; i < 3; ++i)
        manager->UnregisterSoundProperties(click, soSoundPool_InGame);
    ASSERT_EQ(manager->GetPoolCount(soSoundPool_InGame), 1u);
    EXPECT_EQ(manager->GetPoolEntry(soSoundPool_InGame, 0)->references, 0u);
    EXPECT_TRUE(click->IsInitialised());
    EXPECT_FALSE(Contains(log.Text(), "never registered"));
    // The teletype record was not registered in this pool, so this release finds no entry and is
    // reported.
    manager->UnregisterSoundProperties(teletype, soSoundPool_InGame);
    EXPECT_TRUE(Contains(log.Text(), "soSoundManager: Failed to unregister a sound property that was never registered."));

    // One reference is taken again on purpose: clearing must unload the record regardless and name
    // the one reference left over.
    manager->RegisterSoundProperties(click, soSoundPool_InGame);
    log.Take();
    manager->ClearPool(soSoundPool_InGame);
    EXPECT_EQ(manager->GetPoolCount(soSoundPool_InGame), 0u);
    EXPECT_FALSE(click->IsInitialised());
    EXPECT_FALSE(manager->IsSoundPropertiesRegistered(click, soSoundPool_InGame));
    EXPECT_TRUE(Contains(log.Text(), "soSoundManager: <1> references to <Click> remains in pool <InGame>."));
    // A null record is no registration.
    manager->RegisterSoundProperties(nullptr, soSoundPool_InGame);
    EXPECT_EQ(manager->GetPoolCount(soSoundPool_InGame), 0u);
}

TEST_F(SoundManagerTest, AFullPoolRefusesTheNextEntryWithItsLimit)
{
    struct Case
    {
        int32_t pool;
        uint32_t capacity;
        const char* name;
    };
    soSoundManager* manager = Manager();
    // The records are kept until the end of the test. The pool entries refer to them, so they have
    // to outlive the ClearPool call at the end of each case.
    std::vector<std::unique_ptr<SNV::SoundProperties>> records;
    for (const Case& c : {Case{soSoundPool_Common, 4, "Unknown"}, Case{soSoundPool_FrontEnd, 16, "FrontEnd"},
                          Case{soSoundPool_InGame, 256, "InGame"}})
    {
        SCOPED_TRACE(c.name);
        manager->SetPoolLocked(c.pool, false);
        // The loop runs to the capacity inclusive and so makes one record too many. For a capacity
        // of 4, r0 to r3 get entries and r4 is refused.
        for (uint32_t i = 0; i <= c.capacity; ++i)
        {
            records.push_back(std::make_unique<SNV::SoundProperties>());
            records.back()->SetName(("r" + std::to_string(i)).c_str());
            manager->RegisterSoundProperties(records.back().get(), c.pool);
        }
        EXPECT_EQ(manager->GetPoolCount(c.pool), c.capacity);
        // The last record made is the one that found the pool full, and it must not count as
        // registered.
        EXPECT_FALSE(manager->IsSoundPropertiesRegistered(records.back().get(), c.pool));
        // The common pool has no name of its own in the messages, which is why its row expects
        // "Unknown", the same text that a pool number outside the range gives.
        const std::string limit = std::string("soSoundManager: Sound pool <") + c.name + "> has reached its limit of <" +
                                  std::to_string(c.capacity) + ">.";
        EXPECT_TRUE(Contains(log.Text(), limit));
        // An event path meets the same limit.
        manager->RegisterEventPath("TrwSounds/Weather/Rain", c.pool);
        EXPECT_EQ(manager->GetPoolCount(c.pool), c.capacity);
        manager->ClearPool(c.pool);
        // The pool is locked again, the state it was found in.
        manager->SetPoolLocked(c.pool, true);
    }
    EXPECT_STREQ(soSoundManager::GetPoolName(7), "Unknown");
    EXPECT_STREQ(soSoundManager::GetPoolName(-1), "Unknown");
}

TEST_F(SoundManagerTest, LockedPoolsWarnAndGoOnAndDuplicateLocksAreReported)
{
    // A lock is a warning and not a barrier: registering and unregistering in a locked pool are
    // reported and carried out all the same.
    SNV::SoundProperties* click = Properties("global/sound/test", "Click", "click");
    soSoundManager* manager = Manager();
    // A new manager has its pools locked, so whoever fills one must unlock it first.
    for (int32_t pool = 0; pool < soSoundPool_Count; ++pool)
        EXPECT_TRUE(manager->IsPoolLocked(pool));
    manager->RegisterSoundProperties(click, soSoundPool_InGame);
    EXPECT_TRUE(manager->IsSoundPropertiesRegistered(click, soSoundPool_InGame));
    EXPECT_TRUE(Contains(log.Text(), "soSoundManager: Registering sound properties <Click> when pool <InGame> is locked."));
    manager->UnregisterSoundProperties(click, soSoundPool_InGame);
    EXPECT_TRUE(Contains(log.Text(), "soSoundManager: Unregistering sound properties <Click> when pool <InGame> is locked."));
    manager->RegisterEventPath("TrwSounds/Weather/Rain", soSoundPool_FrontEnd);
    EXPECT_TRUE(Contains(log.Text(), "soSoundManager: Registering event path <TrwSounds/Weather/Rain> when pool <FrontEnd> is locked."));
    EXPECT_EQ(manager->GetPoolCount(soSoundPool_FrontEnd), 1u);

    log.Take();
    manager->SetPoolLocked(soSoundPool_InGame, true);
    EXPECT_TRUE(Contains(log.Text(), "soSoundManager: Duplicate lock request encountered for pool <InGame>."));
    EXPECT_TRUE(manager->IsPoolLocked(soSoundPool_InGame));
    log.Take();
    // The first unlock is a real change and logs nothing. The second finds the pool unlocked
    // already, and that is reported with the same "Duplicate lock request" text as a repeated
    // lock.
    manager->SetPoolLocked(soSoundPool_InGame, false);
    EXPECT_FALSE(Contains(log.Text(), "Duplicate"));
    manager->SetPoolLocked(soSoundPool_InGame, false);
    EXPECT_TRUE(Contains(log.Text(), "soSoundManager: Duplicate lock request encountered for pool <InGame>."));
    EXPECT_FALSE(manager->IsPoolLocked(soSoundPool_InGame));
}

TEST_F(SoundManagerTest, EventPathsNameTheirGroupAndAreCopied)
{
    // The group is what lies between the first and the last part of the path.
    // "TrwSounds/Plane/Engine/Piston" loses "TrwSounds" and "Piston" and leaves "Plane/Engine";
    // with nothing behind it, a second part is taken as the group itself, and a lone name is its
    // own group.
    struct Case
    {
        const char* path;
        const char* group;
    };
    for (const Case& c : {Case{"TrwSounds/", ""}, Case{"TrwSounds/Weather", "Weather"}, Case{"TrwSounds/Weather/Rain", "Weather"},
                          Case{"TrwSounds/Plane/Engine/Piston", "Plane/Engine"}, Case{"Rain", "Rain"}, Case{"/Rain", "Rain"}})
        EXPECT_STREQ(soSoundManager::GetEventGroup(c.path).c_str(), c.group) << c.path;

    soSoundManager* manager = Manager();
    manager->SetPoolLocked(soSoundPool_InGame, false);
    manager->RegisterEventPath("TrwSounds/", soSoundPool_InGame);
    // The path has no event name, which is reported, but it takes an entry all the same, so the
    // pool's count is 1 afterwards.
    EXPECT_TRUE(Contains(log.Text(), "Cannot identify event name from event path <TrwSounds/>."));
    EXPECT_EQ(manager->GetPoolCount(soSoundPool_InGame), 1u);
    // An empty path is nothing.
    manager->RegisterEventPath("", soSoundPool_InGame);
    manager->RegisterEventPath(nullptr, soSoundPool_InGame);
    EXPECT_EQ(manager->GetPoolCount(soSoundPool_InGame), 1u);

    // The entry keeps its own copy of the caller's text.
    char path[64];
    // The buffer is overwritten right after the registration. An entry that had kept the pointer
    // would now read the garbage text.
    std::snprintf(path, sizeof(path), "%s", "TrwSounds/Weather/Snow");
    manager->RegisterEventPath(path, soSoundPool_InGame);
    std::snprintf(path, sizeof(path), "%s", "garbage/garbage/garbage");
    // Index 1, because the nameless path registered above holds entry 0.
    const soSoundManager::PoolEntry* entry = manager->GetPoolEntry(soSoundPool_InGame, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->path.c_str(), "TrwSounds/Weather/Snow");
    EXPECT_EQ(entry->kind, soSoundManager::Entry_EventPath);
    manager->RegisterEventPath("TrwSounds/Weather/Snow", soSoundPool_InGame);
    EXPECT_EQ(entry->references, 2u);
    // As with records, three releases of two references stop at 0 and leave the entry in place
    // until the pool is cleared.
    manager->UnregisterEventPath("TrwSounds/Weather/Snow", soSoundPool_InGame);
    manager->UnregisterEventPath("TrwSounds/Weather/Snow", soSoundPool_InGame);
    manager->UnregisterEventPath("TrwSounds/Weather/Snow", soSoundPool_InGame);
    EXPECT_EQ(entry->references, 0u);
    manager->UnregisterEventPath("TrwSounds/Weather/Hail", soSoundPool_InGame);
    EXPECT_TRUE(Contains(log.Text(), "soSoundManager: Failed to unregister an event path that was never registered."));
    manager->ClearPool(soSoundPool_InGame);
    EXPECT_EQ(manager->GetPoolCount(soSoundPool_InGame), 0u);
}

// ---- Volumes, pauses and fades ----

TEST_F(SoundManagerTest, ProfileVolumesAreTheMixesTimesTheSliders)
{
    // Three different mixes make it visible which setting each category takes: effects and
    // interface the first, music the second, the two remaining categories the speech mix.
    settings->soSoundManager_EffectFinalVolumeMix = 0.9f;
    settings->soSoundManager_MusicFinalVolumeMix = 0.5f;
    settings->soSoundManager_SpeechFinalVolumeMix = 0.75f;
    soSoundManager* manager = Manager();
    // Without a profile: the error, nothing changes.
    manager->ApplyProfileVolumes(false);
    EXPECT_TRUE(Contains(log.Text(), "profile is NULL trying to call ApplyPlayerProfileSettings! Doing nothing..."));
    for (int32_t category = 0; category < soSoundCategory_Count; ++category)
        EXPECT_EQ(manager->GetCategoryVolume(category), 1.0f);

    // With true as the argument a missing profile is accepted. The sliders then count as 1 and the
    // volumes equal the mixes.
    manager->ApplyProfileVolumes(true);
    const float mixes[soSoundCategory_Count] = {0.9f, 0.9f, 0.5f, 0.75f, 0.75f};
    for (int32_t category = 0; category < soSoundCategory_Count; ++category)
        EXPECT_FLOAT_EQ(manager->GetCategoryVolume(category), mixes[category]) << category;

    // With a profile the slider multiplies the mix: effects 0.9 x 0.5 = 0.45, music 0.5 x 0.2 =
    // 0.1, speech 0.75 x 1 = 0.75.
    mePlayerProfileManager* profiles = mePlayerProfileManager::CreateInstance(0);
    profiles->GetProfile()->SoundVolume = 0.5f;
    profiles->GetProfile()->MusicVolume = 0.2f;
    profiles->GetProfile()->SpeechVolume = 1.0f;
    manager->ApplyProfileVolumes(false);
    const float mixed[soSoundCategory_Count] = {0.45f, 0.45f, 0.1f, 0.75f, 0.75f};
    for (int32_t category = 0; category < soSoundCategory_Count; ++category)
        EXPECT_FLOAT_EQ(manager->GetCategoryVolume(category), mixed[category]) << category;
    mePlayerProfileManager::DestroyInstance();

    // Categories outside the range are ignored when a volume is set, and asking for one gives 0.
    manager->SetCategoryVolume(soSoundCategory_Count, 0.3f);
    manager->SetCategoryVolume(-1, 0.3f);
    EXPECT_EQ(manager->GetCategoryVolume(soSoundCategory_Count), 0.0f);
}

TEST_F(SoundManagerTest, PausingAllLeavesTheInterfaceAndHeldEffectsAlone)
{
    // Follows the pause bits through pausing and releasing. 0x1d is categories 0, 2, 3 and 4; the
    // interface is bit 1.
    soSoundManager* manager = Manager();
    manager->SetAllCategoriesPaused(true);
    EXPECT_EQ(soTest_PauseFlags(), 0x1du);
    // The interface was paused by itself, and releasing all categories leaves it alone as well, so
    // its bit is what remains.
    manager->SetCategoryPaused(soSoundCategory_Interface, true);
    manager->SetAllCategoriesPaused(false);
    EXPECT_EQ(soTest_PauseFlags(), 0x2u);
    manager->SetCategoryPaused(soSoundCategory_Interface, false);

    // While the effects are held, neither the release of all categories nor the start of a fade-in
    // clears bit 0.
    soSoundManager::SetEffectsHeldPaused(true);
    manager->SetCategoryPaused(soSoundCategory_Effects, true);
    manager->SetAllCategoriesPaused(false);
    manager->BeginFadeIn();
    EXPECT_EQ(soTest_PauseFlags(), 0x1u);
    // The level reset ends the hold, so effects held in one attempt do not stay silent in the
    // next.
    manager->ResetLevel();
    EXPECT_FALSE(soSoundManager::AreEffectsHeldPaused());
    // A reset pauses, then its fade-in lets go again.
    EXPECT_EQ(soTest_PauseFlags(), 0x0u);
}

TEST_F(SoundManagerTest, FadesStepWithTheStepScaleAndSkipTheInterface)
{
    // A row gives the configured length, the time scale and the number of updates until the fade
    // is complete.
    struct Case
    {
        float length;
        float worldScale;
        int32_t framesToFull;
    };
    coTimeManager* time = coTimeManager::CreateInstance();
    // A length of 0 still fades, at a rate of 10 per second: three updates of 1/30 s make 3 x 10 /
    // 30 = 1. One second takes 30 updates. Slow motion at 0.5 or 0.25 does not change these
    // counts.
    for (const Case& c : {Case{0.0f, 1.0f, 3}, Case{0.0f, 0.5f, 3}, Case{1.0f, 0.25f, 30}})
    {
        SCOPED_TRACE(c.length);
        settings->soSoundManager_FadeInLength = c.length;
        settings->soSoundManager_FadeOutLength = c.length;
        // Both the simulation and the world scale are lowered, and the time manager's update makes
        // the requested values current before the fade begins.
        time->SetRequestedScale(coTimeScale_Simulation, c.worldScale);
        time->SetRequestedScale(coTimeScale_World, c.worldScale);
        time->Update();
        soSoundManager* manager = Manager();
        // The interface gets an odd volume of 0.3 so that any fade touching it would show.
        manager->SetCategoryVolume(soSoundCategory_Interface, 0.3f);
        // The categories are paused first because a fade-in has to release them; otherwise they
        // would fade in unheard.
        manager->SetAllCategoriesPaused(true);
        manager->BeginFadeIn();
        EXPECT_EQ(soTest_PauseFlags(), 0u);
        EXPECT_FLOAT_EQ(manager->GetFadeRate(), c.length > 0.0f ? 1.0f / c.length : 10.0f);
        // Runs up to one update short of the end and checks that the level is still below full, so
        // the fade neither finishes early nor, after the next update, late.
        for (int32_t frame = 1; frame < c.framesToFull; ++frame)
            manager->Update();
        EXPECT_LT(manager->GetFadeLevel(), 1.0f);
        EXPECT_LT(manager->GetCategoryVolume(soSoundCategory_Music), 1.0f);
        manager->Update();
        // The level is a sum of many small steps, so it is compared with a small tolerance.
        EXPECT_NEAR(manager->GetFadeLevel(), 1.0f, 1e-5f);
        EXPECT_NEAR(manager->GetCategoryVolume(soSoundCategory_Music), 1.0f, 1e-5f);
        EXPECT_EQ(manager->GetCategoryVolume(soSoundCategory_Interface), 0.3f);

        manager->BeginFadeOut();
        EXPECT_FLOAT_EQ(manager->GetFadeRate(), c.length > 0.0f ? -1.0f / c.length : -10.0f);
        // Going down takes the same number of updates as going up, counted from 0 here because no
        // halfway check is made.
        for (int32_t frame = 0; frame < c.framesToFull; ++frame)
            manager->Update();
        EXPECT_NEAR(manager->GetCategoryVolume(soSoundCategory_Effects), 0.0f, 1e-5f);
        EXPECT_EQ(manager->GetCategoryVolume(soSoundCategory_Interface), 0.3f);
        // A fade-out pauses nothing.
        EXPECT_EQ(soTest_PauseFlags(), 0u);
        // The next row starts with a new manager and so with untouched volumes and fade level.
        soSoundManager::DestroyInstance();
    }
    coTimeManager::DestroyInstance();
}

// ---- Frame ----

TEST_F(SoundManagerTest, WithoutACameraTheListenerStandsAtTheOriginFacingNorth)
{
    // Without a camera the listener gets +z as up and +y as forward. Tests that need other axes
    // set the orientation themselves and leave the sound manager's update out of their frames.
    soSoundManager* manager = Manager();
    manager->Update();
    const maVector3D& up = SNV::System::GetListenerUp(0);
    const maVector3D& forward = SNV::System::GetListenerForward(0);
    EXPECT_EQ(up.z, 1.0f);
    EXPECT_EQ(up.y, 0.0f);
    EXPECT_EQ(forward.y, 1.0f);
    EXPECT_EQ(forward.z, 0.0f);
    EXPECT_EQ(SNV::System::GetListenerPosition(0).x, 0.0f);
    EXPECT_EQ(manager->GetListenerVelocity().x, 0.0f);
}

TEST_F(SoundManagerTest, TheFrequencyScaleFollowsSlowMotionOnlyDuringAnAceKill)
{
    // During an ace kill that has not yet succeeded the frequency follows the time scale, held
    // between 0.7 and 1: 0.5 gives 0.7, 0.8 stays 0.8, and 1.5 gives 1. In the other cases it is 1
    // whatever the time scale.
    struct Case
    {
        bool aceKill;
        bool success;
        float timeScale;
        float frequencyScale;
    };
    coTimeManager* time = coTimeManager::CreateInstance();
    soSoundManager* manager = Manager();
    for (const Case& c : {Case{false, false, 0.5f, 1.0f}, Case{true, false, 0.5f, 0.7f}, Case{true, false, 0.8f, 0.8f},
                          Case{true, false, 1.5f, 1.0f}, Case{true, true, 0.5f, 1.0f}})
    {
        SCOPED_TRACE(c.timeScale);
        time->SetRequestedScale(coTimeScale_Simulation, c.timeScale);
        // A requested scale takes effect with the time manager's update, so that comes before the
        // sound manager reads it.
        time->Update();
        if (c.aceKill)
            soAceKill::CreateInstance()->SetSuccess(c.success);
        manager->Update();
        EXPECT_FLOAT_EQ(manager->GetFrequencyScale(), c.frequencyScale);
        // The ace kill is destroyed after each row so that it does not reach into the next one.
        soAceKill::DestroyInstance();
    }
    coTimeManager::DestroyInstance();
}

// ---- Level ----

TEST_F(SoundManagerTest, ALevelStartsUpdatesResetsAndShutsDownItsManagers)
{
    // Two records of the same sound that differ in the pool they are registered in. The reset
    // further down must tell them apart by that alone.
    SNV::SoundProperties* common = Properties("global/sound/test", "Common", "click");
    SNV::SoundProperties* level = Properties("global/sound/test", "Level", "click");
    soSoundManager* manager = Manager();
    ASSERT_EQ(manager->GetGroundReverbFilter(), reverb);
    ASSERT_EQ(manager->GetTeletypeProperties(), teletype);
    manager->SetPoolLocked(soSoundPool_InGame, false);
    // The sounds' random choices restart from the mission's own seed at each level start; the
    // simulation's generators are not drawn from.
    meGameState* state = meGameState::CreateInstance();
    // The mission's name is set before the level starts, and the simulation's generator gets a
    // known seed so that a draw from it can be noticed.
    state->SetMissionName("demo_dogfight");
    utlRandom_Seed(utlRandom_GetCurrent(), 77);
    // Starting, drawing, shutting down and starting again gives the same first number, so a
    // level's random choices repeat from one start to the next.
    manager->StartupLevel();
    const uint32_t first = utlRandom_UInt32(&SNV::SoundProperties::GetRandom());
    manager->ShutdownLevel();
    manager->StartupLevel();
    EXPECT_EQ(utlRandom_UInt32(&SNV::SoundProperties::GetRandom()), first);
    // A second generator with the same seed of 77 gives the number the simulation's must give if
    // nobody has drawn from it during the two level starts.
    utlRandom simulation;
    utlRandom_Seed(&simulation, 77);
    EXPECT_EQ(utlRandom_UInt32(utlRandom_GetCurrent()), utlRandom_UInt32(&simulation));
    meGameState::DestroyInstance();

    EXPECT_NE(soOcean::GetInstance(), nullptr);
    EXPECT_NE(soPlacementManager::GetInstance(), nullptr);
    EXPECT_NE(soAceKill::GetInstance(), nullptr);
    EXPECT_NE(soSpeechManager::GetInstance(), nullptr);
    EXPECT_NE(soMusicManager::GetInstance(), nullptr);
    EXPECT_NE(soParticleManager::GetInstance(), nullptr);
    EXPECT_NE(soProjectileManager::GetInstance(), nullptr);
    EXPECT_NE(soEntityEffectsListener::GetInstance(), nullptr);
    EXPECT_NE(soSimpleVehicleEffectsManager::GetInstance(), nullptr);
    EXPECT_NE(soEnvironmentEffectsManager::GetInstance(), nullptr);
    // The ground reverb's SFX reverb unit, parameter 6 at 200.
    SNV::Mixer::DSP* dsp = manager->GetGroundReverbDSP();
    ASSERT_NE(dsp, nullptr);
    SNV::Mixer::DSPType type = SNV::Mixer::DSPType::Unknown;
    float decay = 0.0f;
    EXPECT_EQ(dsp->getType(&type), SNV::Mixer::Result::Ok);
    EXPECT_EQ(int32_t(type), 18);
    EXPECT_EQ(dsp->getParameter(6, &decay), SNV::Mixer::Result::Ok);
    EXPECT_EQ(decay, 200.0f);
    // Turning a filter on is a request that a later update carries out, so either the state or the
    // pending request is accepted.
    EXPECT_TRUE(reverb->IsActive() || (reverb->GetRequests() & SNV::Filter::Request_TurnOn) != 0);
    EXPECT_TRUE(manager->IsSoundPropertiesRegistered(teletype, soSoundPool_InGame));
    EXPECT_TRUE(Contains(log.Text(), "Subsystem Startup FMOD Memory Info: "));
    EXPECT_TRUE(Contains(log.Text(), "Subsystem Startup FMOD Resource Info: DSPs "));

    // The level managers update in their fixed order, with the game's time step.
    manager->Update();
    // The managers stamp themselves with a running number when they update. Listed in the expected
    // order, the stamps must rise by exactly 1, so a swapped or a doubled update shows up.
    const uint32_t order[] = {
        soParticleManager::GetInstance()->order,       soProjectileManager::GetInstance()->order,
        soPlacementManager::GetInstance()->order,      soAceKill::GetInstance()->order,
        soSpeechManager::GetInstance()->order,         soMusicManager::GetInstance()->order,
        soEntityEffectsListener::GetInstance()->order, soSimpleVehicleEffectsManager::GetInstance()->order,
        soOcean::GetInstance()->order,                 soEnvironmentEffectsManager::GetInstance()->order,
    };
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        EXPECT_EQ(order[i], order[i - 1] + 1) << i;
    EXPECT_FLOAT_EQ(soOcean::GetInstance()->timeStep, coTimeManager::DefaultTimeStep);

    // A reset releases every live sound made from records outside the common pool.
    manager->SetPoolLocked(soSoundPool_Common, false);
    // The common record goes into a pool that outlives the level, the other into the in-game pool.
    // Both must be loaded before samples can be made from them.
    manager->RegisterSoundProperties(common, soSoundPool_Common);
    manager->RegisterSoundProperties(level, soSoundPool_InGame);
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    SNV::Sample* kept = SNV::SoundSystem::CreateSample(common);
    SNV::Sample* dropped = SNV::SoundSystem::CreateSample(level);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    log.Take();
    // The reset releases what was made from records outside the common pool and names each in the
    // log; the sample of the common record is kept.
    manager->ResetLevel();
    EXPECT_TRUE(Contains(log.Text(), "Non-common sound created with <Level> was destroyed manually."));
    EXPECT_FALSE(Contains(log.Text(), "<Common> was destroyed"));
    EXPECT_EQ(soOcean::GetInstance()->resets, 1u);
    // After the reset the level stands at 0 with a target of 1, so the next updates fade the sound
    // in.
    EXPECT_EQ(manager->GetFadeLevel(), 0.0f);
    EXPECT_EQ(manager->GetFadeTarget(), 1.0f);
    // Releasing is a request too. The sample leaves the count only with this update, after which
    // the kept one remains.
    SNV::System::Update();
    EXPECT_EQ(SNV::SoundSystem::GetSampleCount(), 1);
    // The kept sample belongs to the test, which has to release it itself.
    kept->Release();

    log.Take();
    manager->ShutdownLevel();
    EXPECT_EQ(soOcean::GetInstance(), nullptr);
    EXPECT_EQ(soPlacementManager::GetInstance(), nullptr);
    EXPECT_EQ(soAceKill::GetInstance(), nullptr);
    EXPECT_EQ(soSpeechManager::GetInstance(), nullptr);
    EXPECT_EQ(soMusicManager::GetInstance(), nullptr);
    EXPECT_EQ(soParticleManager::GetInstance(), nullptr);
    EXPECT_EQ(soProjectileManager::GetInstance(), nullptr);
    EXPECT_EQ(soEntityEffectsListener::GetInstance(), nullptr);
    EXPECT_EQ(soSimpleVehicleEffectsManager::GetInstance(), nullptr);
    EXPECT_EQ(soEnvironmentEffectsManager::GetInstance(), nullptr);
    EXPECT_EQ(manager->GetGroundReverbDSP(), nullptr);
    // The shutdown clears the in-game pool and unloads its records, and it gives back the reverb's
    // unit, so the unit count is back at the number noted in SetUp.
    EXPECT_EQ(manager->GetPoolCount(soSoundPool_InGame), 0u);
    EXPECT_FALSE(level->IsInitialised());
    EXPECT_EQ(SNV::GetResourceCount(SNV::ResourceType_DSP), m_dspsAtStart);
    EXPECT_TRUE(Contains(log.Text(), "Subsystem Shutdown FMOD Memory Info: "));
    EXPECT_TRUE(Contains(log.Text(), "Subsystem Shutdown FMOD Resource Info: DSPs "));
    // The common pool outlives the level.
    EXPECT_TRUE(manager->IsSoundPropertiesRegistered(common, soSoundPool_Common));
    // The pool was unlocked for this test and is locked again before the manager goes.
    manager->SetPoolLocked(soSoundPool_Common, true);
}

// ---- Placements ----

namespace
{
using soPlacement = soPlacementManager::soPlacement;

// Compares positions by their distance, with a thousandth of a unit allowed for rounding.
bool SoNear(const maVector3D& a, const maVector3D& b)
{
    return maVector3D::Distance(a, b) < 1e-3f;
}

std::string SoText(const maVector3D& v)
{
    return std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z);
}

// A mission placement element: tag, then settings as (name, text) pairs.
std::string SoPlacementXml(const char* tag, std::vector<std::pair<std::string, std::string>> settings)
{
    // For a tag "SoundPlacement_Point" and the pair ("Active", "true") this gives
    // <SoundPlacement_Point><Active>true</Active></SoundPlacement_Point>. The texts are not
    // escaped, so a caller must not pass markup characters in them.
    std::string xml = std::string("<") + tag + ">";
    for (const auto& [name, text] : settings)
        xml += "<" + name + ">" + text + "</" + name + ">";
    return xml + "</" + tag + ">";
}
} // namespace

// The point of each shape nearest to the listener.
// The HUD's two sounds through the hooks the sound gives the HUD: the altitude warning loops at
// the effects' volume, pauses with them and is let go once stopped (and by a level reset); a
// typed message clicks its teletype while it types.
TEST_F(SoundManagerTest, TheHudsAltitudeWarningAndTeletypeSound)
{
    // The record's name has to match the text given to the hook below, and it is looped because
    // the warning lasts as long as the HUD asks for it.
    Properties("global/sound", "AltitudeWarning", "click", true);
    soSoundManager* manager = Manager();
    manager->SetPoolLocked(soSoundPool_InGame, false);
    // Registering the sound's hooks is also what fills the HUD's warning hook, so the hook is
    // fetched after it.
    soSound_RegisterHooks();
    auto* warn = gfxHUD_GetWarningSoundHook();
    ASSERT_NE(warn, nullptr);

    warn("AltitudeWarning", true);
    SNV::Sample* sample = manager->GetAltitudeWarning();
    ASSERT_NE(sample, nullptr);
    // The sample exists at once, but it gets a channel only when its data has been loaded.
    ASSERT_TRUE(FramesUntil([&] { return sample->GetChannel() != nullptr; }));
    double level = 0.0;
    // The loudest of 30 frames is taken, so the quiet frames before the sound starts do not
    // matter.
    for (int i = 0; i < 30; ++i)
        level = std::max(level, LeftRms(RenderFrame()));
    EXPECT_GT(level, 0.1) << "the warning is not heard";
    EXPECT_EQ(sample->GetLoopCount(), -1);
    // A second start while it plays is the same sample.
    warn("AltitudeWarning", true);
    EXPECT_EQ(manager->GetAltitudeWarning(), sample);
    // The sample follows the effects category: a volume set on the category arrives at the sample
    // with the next frame.
    manager->SetCategoryVolume(soSoundCategory_Effects, 0.5f);
    Frame();
    EXPECT_FLOAT_EQ(sample->GetVolume(), 0.5f);
    // Pausing the category pauses the sample in the next frame. Releasing the category does not
    // start it again; the sample's pause stays until something else lifts it.
    manager->SetCategoryPaused(soSoundCategory_Effects, true);
    Frame();
    EXPECT_TRUE(sample->HasState(SNV::SoundState_Paused));
    manager->SetCategoryPaused(soSoundCategory_Effects, false);
    Frame();
    EXPECT_TRUE(sample->HasState(SNV::SoundState_Paused)) << "the frame update unpaused it";
    // Stopped by the HUD: the next frames let it go.
    warn("AltitudeWarning", false);
    // Stopping takes several frames: the stop is requested, then carried out, and only then does
    // the manager drop its pointer. Four frames are enough for that.
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(manager->GetAltitudeWarning(), nullptr);
    // Started again, then a level reset releases it.
    warn("AltitudeWarning", true);
    ASSERT_NE(manager->GetAltitudeWarning(), nullptr);
    // The reset releases the sample at once, without the frames that an ordinary stop needs.
    manager->ResetLevel();
    EXPECT_EQ(manager->GetAltitudeWarning(), nullptr);
    Frame();

    // The teletype: the messager finds "global/sound/Interface/Teletype" and clicks as it types.
    manager->SetCategoryPaused(soSoundCategory_Effects, false);
    // The volume was halved above. It is put back so that the teletype is measured at full level.
    manager->SetCategoryVolume(soSoundCategory_Effects, 1.0f);
    meGameState* state = meGameState::CreateInstance();
    // The game state carries the switch that allows sound. It is made here and destroyed once the
    // messager is gone.
    state->SetSoundEnabled(true);
    {
        // The messager lives in a scope of its own, so it is destroyed while the game state and
        // the hooks still exist.
        gfxMessager messager("Typer");
        messager.SetFloat(2, 0.05f);
        gfxHUDMessage message;
        message.text = "abcdefghijklmnop";
        message.duration = 3.0f;
        log.Take();
        ASSERT_TRUE(messager.QueueMessage(message, true, 2));
        EXPECT_EQ(log.Text().find("Couldn't create <Teletype> sound"), std::string::npos) << log.Text();
        double typing = 0.0;
        for (int i = 0; i < 20; ++i)
        {
            // Twenty steps of 1/30 s are two thirds of a second of typing, well inside the
            // message's 3 s. The loudest frame decides, as the clicks come and go.
            messager.Update(1.0f / 30.0f);
            typing = std::max(typing, LeftRms(RenderFrame()));
        }
        EXPECT_GT(typing, 0.05) << "the teletype is not heard";
    }
    meGameState::DestroyInstance();
    Frame();
    soSound_UnregisterHooks();
}

// The front end's plane view plays the shown plane's engine (the front-end sound manager's sample
// of its kind) fading in over 1 s, and fades the one before out over 1.5 s; a plane with another
// engine plays none, and without the game's sound the view makes no sound at all.
TEST_F(SoundManagerTest, ThePlaneViewPlaysTheShownPlanesEngine)
{
    // The three records play the looped 4 s tone, which gives a steady level to measure during the
    // fades.
    for (const char* name : {"PlaneSelectScreenJet", "PlaneSelectScreenFighter", "PlaneSelectScreenBomber"})
        Properties("global/sound/interface", name, "music", true);
    // A plane names its engine by an event path. The view maps that path to one of the front end's
    // sounds: the fighter's to number 14 and the bomber's to number 15, while the third path
    // matches none.
    auto plane = [this](const char* name, const char* engine) {
        auto* record = new gfxSwarmActorPlaneProperties();
        record->SetName(name);
        record->AudioPlayer.Engine = crString(engine);
        objects->GetRootFolder()->CreateFolderPath("global/swarms/planes")->AddObject(record, false);
    };
    plane("spitfire", "TrwSounds/Plane/Player_Engine/FighterA/FighterA");
    plane("blenheim", "TrwSounds/Plane/Player_Engine/BomberA/BomberA");
    plane("other", "TrwSounds/Plane/Engine/Radial");
    soSoundManager* manager = Manager();
    soFrontendSoundManager* frontend = manager->GetFrontendSoundManager();
    // The plane select phase is what brings the engine records into the front end's slots, so it
    // is entered and its sounds are loaded before the view asks for one.
    frontend->EnterPhase(soFrontendSoundManager::Phase_MetaGame);
    frontend->EnterPhase(soFrontendSoundManager::Phase_PlaneSelect);
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    soSound_RegisterHooks();
    meGameState* state = meGameState::CreateInstance();
    state->SetSoundEnabled(true);
    // The effects volume of 0.8 is the target of the fade-in; a fade that ignored the category
    // would end at 1 instead.
    manager->SetCategoryVolume(soSoundCategory_Effects, 0.8f);
    {
        muloCommonPlaneScreen view;
        const float dt = 1.0f / 30.0f;
        // Advances the view and the sound together and returns the loudest frame. The small amount
        // taken off the limit stops rounding in the summed time from adding a step: 0.5 s is
        // exactly 15 steps.
        auto run = [&](float seconds) {
            double level = 0.0;
            for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            {
                view.Update(dt);
                level = std::max(level, LeftRms(RenderFrame()));
            }
            return level;
        };
        view.SetPlane("spitfire");
        // Half of the 1 s fade gives about half of 0.8. The limits of 0.1 and 0.7 are wide because
        // the sound may begin some frames late.
        run(0.5f);
        SNV::Sample* fighter = view.GetEngineSound();
        ASSERT_NE(fighter, nullptr);
        EXPECT_EQ(fighter->GetProperties(), frontend->GetSoundProperties(14));
        // The frequency may differ from one view to the next, so only its range is checked.
        EXPECT_GE(fighter->GetFrequency(), 0.8f);
        EXPECT_LE(fighter->GetFrequency(), 1.2f);
        // Fading in: part way after half a second, at the effects' volume after a second.
        EXPECT_GT(fighter->GetVolume(), 0.1f);
        EXPECT_LT(fighter->GetVolume(), 0.7f);
        EXPECT_GT(run(1.0f), 0.05) << "the engine is not heard";
        EXPECT_FLOAT_EQ(fighter->GetVolume(), 0.8f);

        // Another plane: the fighter fades out over 1.5 s while the bomber comes in.
        view.SetPlane("blenheim");
        // Changing the plane moves the playing sample to the previous slot at once. The new engine
        // is not made until the next update, so the current slot is empty in between.
        EXPECT_EQ(view.GetPreviousEngineSound(), fighter);
        EXPECT_EQ(view.GetEngineSound(), nullptr);
        // After 0.75 s of a 1.5 s fade the fighter should be near 0.4, half of 0.8, and the limits
        // leave 0.2 on either side.
        run(0.75f);
        EXPECT_LT(fighter->GetVolume(), 0.6f);
        EXPECT_GT(fighter->GetVolume(), 0.2f);
        ASSERT_NE(view.GetEngineSound(), nullptr);
        EXPECT_EQ(view.GetEngineSound()->GetProperties(), frontend->GetSoundProperties(15));
        // In all 2.25 s have now passed since the change, longer than the fade-out, so the
        // fighter's sample must be gone.
        run(1.5f);
        EXPECT_EQ(view.GetPreviousEngineSound(), nullptr) << "the faded engine was kept";

        // An engine path with no matching sound still fades the bomber out, and leaves no current
        // sample behind.
        view.SetPlane("other");
        run(1.0f);
        EXPECT_EQ(view.GetEngineSound(), nullptr);
        run(2.0f);
        EXPECT_EQ(view.GetPreviousEngineSound(), nullptr);
    }
    // The view's samples go with it.
    Frame();
    // Counted after the first view is gone and its releases are carried out. The silent view below
    // must not add to this number.
    const int32_t sounds = SNV::SoundSystem::GetSampleCount();
    state->SetSoundEnabled(false);
    {
        muloCommonPlaneScreen silent;
        silent.SetPlane("spitfire");
        // Two seconds of updates, longer than either fade, with the sound switched off in the game
        // state.
        for (int i = 0; i < 60; ++i)
            silent.Update(1.0f / 30.0f);
        EXPECT_EQ(silent.GetEngineSound(), nullptr);
        EXPECT_EQ(SNV::SoundSystem::GetSampleCount(), sounds);
    }
    meGameState::DestroyInstance();
    // The phases are left in the reverse order of entering, so the common sounds go last.
    frontend->LeavePhase(soFrontendSoundManager::Phase_PlaneSelect);
    frontend->LeavePhase(soFrontendSoundManager::Phase_MetaGame);
    Frame();
    soSound_UnregisterHooks();
}

// Each row gives a listener and the point of the shape nearest to it. A listener inside a sphere
// or a box hears the sound at its own place.
TEST(soPlacementShapes, TheSoundSitsAtTheShapesNearestPoint)
{
    soPlacementManager::soPointPlacement point;
    point.position = maVector3D(5.0f, 6.0f, 7.0f);
    // The sphere keeps its default position, which is the origin, so the expected points can be
    // read as plain scaled vectors.
    soPlacementManager::soSpherePlacement sphere;
    sphere.radius = 100.0f;
    soPlacementManager::soLinePlacement line;
    // A line runs from its position to position plus offset, here from x = 0 to x = 10.
    line.position = maVector3D(0.0f, 0.0f, 0.0f);
    line.offset = maVector3D(10.0f, 0.0f, 0.0f);
    soPlacementManager::soBoxPlacement box;
    box.position = maVector3D(0.0f, 0.0f, 0.0f);
    // Dimensions are full sizes around the centre, so this box reaches 5, 10 and 15 to either
    // side. A listener at (100, -100, 3) is limited to (5, -10, 3).
    box.dimensions = maVector3D(10.0f, 20.0f, 30.0f);
    soPlacementManager::soPlanePlacement plane;
    // The plane lies flat at y = 50 and stretches along x by the first dimension and along z by
    // the second: 5 and 10 to either side.
    plane.position = maVector3D(0.0f, 50.0f, 0.0f);
    plane.dimensions[0] = 10.0f;
    plane.dimensions[1] = 20.0f;
    // A line with no offset has length 0. The projection along it must not divide by that length
    // but give the start point.
    soPlacementManager::soLinePlacement dot;
    dot.position = maVector3D(1.0f, 2.0f, 3.0f);
    // Off the axis, the listener at (300, 400, 0) is 500 from the centre, so the point is scaled
    // by 100 / 500 to (60, 80, 0).
    const struct Case
    {
        const char* what;
        const soPlacement* shape;
        maVector3D listener;
        maVector3D expected;
    } cases[] = {
        {"point", &point, {100.0f, -4.0f, 2.0f}, {5.0f, 6.0f, 7.0f}},
        {"sphere, listener inside", &sphere, {30.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 0.0f}},
        {"sphere, listener outside", &sphere, {0.0f, 300.0f, 0.0f}, {0.0f, 100.0f, 0.0f}},
        {"sphere, listener at the centre", &sphere, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"sphere, off axis", &sphere, {300.0f, 400.0f, 0.0f}, {60.0f, 80.0f, 0.0f}},
        {"line, past its end", &line, {20.0f, 5.0f, 0.0f}, {10.0f, 0.0f, 0.0f}},
        {"line, before its start", &line, {-5.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"line, beside it", &line, {4.0f, 7.0f, 1.0f}, {4.0f, 0.0f, 0.0f}},
        {"line of no length", &dot, {9.0f, 9.0f, 9.0f}, {1.0f, 2.0f, 3.0f}},
        {"box, outside", &box, {100.0f, -100.0f, 3.0f}, {5.0f, -10.0f, 3.0f}},
        {"box, inside", &box, {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}},
        {"plane, outside", &plane, {100.0f, 0.0f, -3.0f}, {5.0f, 50.0f, -3.0f}},
        {"plane, above it", &plane, {1.0f, 900.0f, -30.0f}, {1.0f, 50.0f, -10.0f}},
    };
    for (const Case& c : cases)
    {
        const maVector3D at = c.shape->GetSoundPosition(c.listener);
        EXPECT_TRUE(SoNear(at, c.expected)) << c.what << ": " << SoText(at);
    }
}

// The debug lines of each shape: the box edges of the point, box and plane, the line, the sphere's
// three circles; all in opaque blue.
TEST(soPlacementShapes, EachShapeDrawsItsOutlineInBlue)
{
    // Collects what a shape draws. Take is static because the drawing callback is a plain function
    // with a user pointer, and that pointer leads back to this object.
    struct Lines
    {
        std::vector<std::pair<maVector3D, maVector3D>> lines;
        bool blue = true;
        // The bounds start the wrong way round, so the first point drawn sets both of them.
        maVector3D low{1e9f, 1e9f, 1e9f};
        maVector3D high{-1e9f, -1e9f, -1e9f};
        static void Take(const maVector3D& from, const maVector3D& to, const float* colour, void* user)
        {
            auto* self = static_cast<Lines*>(user);
            self->lines.emplace_back(from, to);
            // Once a line of another colour has come, the flag stays false for the rest of the
            // drawing.
            self->blue = self->blue && colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 1.0f && colour[3] == 1.0f;
            for (const maVector3D& p : {from, to})
            {
                self->low = maVector3D(std::min(self->low.x, p.x), std::min(self->low.y, p.y), std::min(self->low.z, p.z));
                self->high =
                    maVector3D(std::max(self->high.x, p.x), std::max(self->high.y, p.y), std::max(self->high.z, p.z));
            }
        }
    };
    soPlacementManager::soPointPlacement point;
    point.position = maVector3D(5.0f, 6.0f, 7.0f);
    soPlacementManager::soBoxPlacement box;
    box.position = maVector3D(0.0f, 10.0f, 0.0f);
    box.dimensions = maVector3D(10.0f, 20.0f, 30.0f);
    soPlacementManager::soPlanePlacement plane;
    plane.position = maVector3D(0.0f, 50.0f, 0.0f);
    plane.dimensions[0] = 10.0f;
    plane.dimensions[1] = 20.0f;
    soPlacementManager::soLinePlacement line;
    line.position = maVector3D(1.0f, 2.0f, 3.0f);
    line.offset = maVector3D(10.0f, 0.0f, -4.0f);
    soPlacementManager::soSpherePlacement sphere;
    sphere.position = maVector3D(0.0f, 100.0f, 0.0f);
    sphere.radius = 25.0f;
    // The expected bounds follow from the shapes. The point at (5, 6, 7) is drawn as a box 1 unit
    // to either side, the box centred at y = 10 spans 0 to 20, and the line ends at (1 + 10, 2, 3
    // - 4). The plane is a box with no height and still has twelve edges.
    const struct Case
    {
        const char* what;
        const soPlacementManager::soPlacement* shape;
        size_t lines;
        maVector3D low;
        maVector3D high;
    } cases[] = {
        {"point", &point, 12, {4.0f, 5.0f, 6.0f}, {6.0f, 7.0f, 8.0f}},
        {"box", &box, 12, {-5.0f, 0.0f, -15.0f}, {5.0f, 20.0f, 15.0f}},
        {"plane", &plane, 12, {-5.0f, 50.0f, -10.0f}, {5.0f, 50.0f, 10.0f}},
        {"line", &line, 1, {1.0f, 2.0f, -1.0f}, {11.0f, 2.0f, 3.0f}},
        {"sphere", &sphere, 3 * soPlacementManager::kDebugSphereSegments, {-25.0f, 75.0f, -25.0f}, {25.0f, 125.0f, 25.0f}},
    };
    for (const Case& c : cases)
    {
        Lines drawn;
        c.shape->DebugDraw(&Lines::Take, &drawn, soPlacementManager::kDebugColour);
        EXPECT_EQ(drawn.lines.size(), c.lines) << c.what;
        EXPECT_TRUE(drawn.blue) << c.what;
        EXPECT_TRUE(SoNear(drawn.low, c.low)) << c.what << ": " << SoText(drawn.low);
        EXPECT_TRUE(SoNear(drawn.high, c.high)) << c.what << ": " << SoText(drawn.high);
    }
    // Box edges run along one axis each; the sphere's points lie on it.
    Lines edges;
    box.DebugDraw(&Lines::Take, &edges, soPlacementManager::kDebugColour);
    // An edge along one axis has exactly one coordinate that differs between its ends, so the
    // three comparisons add up to 1.
    for (const auto& [from, to] : edges.lines)
        EXPECT_EQ(int(from.x != to.x) + int(from.y != to.y) + int(from.z != to.z), 1);
    Lines circles;
    sphere.DebugDraw(&Lines::Take, &circles, soPlacementManager::kDebugColour);
    // The centre is at y = 100, so that is taken off before the distance is measured; it must be
    // the radius of 25.
    for (const auto& [from, to] : circles.lines)
        EXPECT_NEAR(std::hypot(from.x, from.y - 100.0f, from.z), 25.0f, 1e-3f);
}

// Numbers of the placement texts: the leading decimal part, whatever the locale, 0 without one.
TEST(soPlacementShapes, NumbersAreReadAsDecimalTextWithoutTheLocale)
{
    // Reading skips blanks in front and stops at the first character that does not belong: "
    // -3e2x" gives -3 x 100, and "1,5" ends at the comma, even where a comma is the local decimal
    // sign. A value too small for a float becomes 0.
    const struct Case
    {
        const char* text;
        float value;
    } cases[] = {
        {"12.5", 12.5f}, {" -3e2x", -300.0f}, {"+.5", 0.5f}, {"1,5", 1.0f}, {"abc", 0.0f},
        {"", 0.0f},      {" 7]", 7.0f},       {"-", 0.0f},  {"1e-60", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(soPlacementManager::ParseNumber(c.text), c.value) << c.text;
}

TEST_F(SoundManagerTest, PlacementsReadTheFiveShapesAndTheirSettings)
{
    // Unlocked so that the placements can register their records without warnings in the log.
    Manager()->SetPoolLocked(soSoundPool_InGame, false);
    SNV::SoundProperties* wind = Properties("global/sound/placed", "Wind", "music", true);
    // One element of each shape with its settings, an unknown shape, and three elements with
    // little or nothing in them to show the defaults. Nine elements give eight placements, because
    // the cone is passed over.
    const std::string xml =
        "<Placements>" +
        SoPlacementXml("SoundPlacement_Point", {{"PlacementID", "7"},
                                                {"SoundProperties", "global/sound/placed/Wind"},
                                                {"Active", "true"},
                                                {"Position", "1.5, 2, -3"}}) +
        SoPlacementXml("SoundPlacement_Plane", {{"SoundProperties", "global/sound/placed/Wind"},
                                                {"Plane", "Color: #ff00ff00, Axis: [1, 0, 0], Dimensions: [40.5, 60]"}}) +
        SoPlacementXml("SoundPlacement_Line", {{"SoundProperties", "global/sound/placed/Wind"},
                                               {"IsStreamed", "True"},
                                               {"Offset", "0, 0, 25"}}) +
        SoPlacementXml("SoundPlacement_Box", {{"SoundProperties", "global/sound/placed/Wind"},
                                              {"Box", "Color: #ffffffff, Dimensions: [1, 2.25, 3]"}}) +
        SoPlacementXml("SoundPlacement_Sphere", {{"SoundProperties", "global/sound/placed/Wind"},
                                                 {"Sphere", "Color: #ffffffff, Radius: 125.5"}}) +
        SoPlacementXml("SoundPlacement_Cone", {{"PlacementID", "99"}}) +
        // Defaults: an unnamed record, a 10-metre box; a sphere of no radius; a plane of no size.
        SoPlacementXml("SoundPlacement_Box", {}) + SoPlacementXml("SoundPlacement_Sphere", {}) +
        SoPlacementXml("SoundPlacement_Plane", {{"PlacementID", "8"}}) + "</Placements>";
    twXmlDocument document(xml);
    ASSERT_NE(document.Root(), nullptr);
    // Creating the manager and filling it are separate steps; the mission's elements are read by
    // CreatePlacements.
    soPlacementManager* placements = soPlacementManager::CreateInstance();
    EXPECT_TRUE(Contains(log.Text(), "soPlacementManager allocating memory for <32> sound placements."));
    placements->CreatePlacements(document.Root());
    ASSERT_EQ(placements->GetPlacementCount(), 8);

    // The order of the placements is the order of the elements, and the cast shows which shape
    // each tag has produced.
    auto* point = dynamic_cast<soPlacementManager::soPointPlacement*>(placements->GetPlacement(0));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->placementId, 7);
    // The path is resolved to the record itself, so the placement points at the very object the
    // test added.
    EXPECT_EQ(point->properties, wind);
    EXPECT_EQ(point->active, 1);
    EXPECT_EQ(point->isStreamed, 0);
    EXPECT_TRUE(SoNear(point->position, maVector3D(1.5f, 2.0f, -3.0f)));
    EXPECT_TRUE(Contains(log.Text(), "soPlacementManager created placement <7>."));

    auto* plane = dynamic_cast<soPlacementManager::soPlanePlacement*>(placements->GetPlacement(1));
    ASSERT_NE(plane, nullptr);
    // An element without an id gets -1, and one without an Active setting starts switched off.
    EXPECT_EQ(plane->placementId, -1);
    EXPECT_EQ(plane->active, 0);
    // The text has an Axis list in brackets before the Dimensions list. Reading has to go by the
    // name and not by the first bracket, or it would find 1 and 0 here.
    EXPECT_EQ(plane->dimensions[0], 40.5f);
    EXPECT_EQ(plane->dimensions[1], 60.0f);

    auto* line = dynamic_cast<soPlacementManager::soLinePlacement*>(placements->GetPlacement(2));
    ASSERT_NE(line, nullptr);
    // "True" with a capital letter counts as true, like "true" in the point above.
    EXPECT_EQ(line->isStreamed, 1);
    EXPECT_TRUE(SoNear(line->offset, maVector3D(0.0f, 0.0f, 25.0f)));

    auto* box = dynamic_cast<soPlacementManager::soBoxPlacement*>(placements->GetPlacement(3));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(SoNear(box->dimensions, maVector3D(1.0f, 2.25f, 3.0f)));

    auto* sphere = dynamic_cast<soPlacementManager::soSpherePlacement*>(placements->GetPlacement(4));
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->radius, 125.5f);

    // The unknown tag is skipped; the defaults follow.
    auto* defaultBox = dynamic_cast<soPlacementManager::soBoxPlacement*>(placements->GetPlacement(5));
    ASSERT_NE(defaultBox, nullptr);
    // Without a name the placement looks for the default name, finds no record, reports it and
    // stays in the list with a null record.
    EXPECT_EQ(defaultBox->properties, nullptr);
    EXPECT_TRUE(SoNear(defaultBox->dimensions, maVector3D(10.0f, 10.0f, 10.0f)));
    EXPECT_TRUE(SoNear(defaultBox->position, maVector3D(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(
        Contains(log.Text(), "soPlacementManager: Failed to locate properties <UnspecifiedPlacementProperties>."));
    auto* defaultSphere = dynamic_cast<soPlacementManager::soSpherePlacement*>(placements->GetPlacement(6));
    ASSERT_NE(defaultSphere, nullptr);
    EXPECT_EQ(defaultSphere->radius, 0.0f);
    auto* defaultPlane = dynamic_cast<soPlacementManager::soPlanePlacement*>(placements->GetPlacement(7));
    ASSERT_NE(defaultPlane, nullptr);
    EXPECT_EQ(defaultPlane->placementId, 8);
    EXPECT_EQ(defaultPlane->dimensions[0], 0.0f);
    EXPECT_EQ(defaultPlane->dimensions[1], 0.0f);
    EXPECT_FALSE(Contains(log.Text(), "<99>"));

    // Each placement with a record holds a reference in the in-game pool until the manager goes.
    ASSERT_EQ(Manager()->GetPoolCount(soSoundPool_InGame), 1u);
    // Five placements name the record, and each of them holds one reference; the three defaults
    // hold none. One record makes one entry, however many placements use it.
    EXPECT_EQ(Manager()->GetPoolEntry(soSoundPool_InGame, 0)->references, 5u);
    // Destroying the manager gives the references back, while the entry itself stays until the
    // pool is cleared.
    soPlacementManager::DestroyInstance();
    EXPECT_EQ(Manager()->GetPoolEntry(soSoundPool_InGame, 0)->references, 0u);
}

TEST_F(SoundManagerTest, PlacementsStopAtThirtyTwoAndSwitchTheFirstOfAnId)
{
    // Makes 33 points, one more than fits. The first two share id 5 and the others get 100 plus
    // their index, so index 10 is 110, index 31 is 131, and the refused one would have been 132.
    std::string xml = "<Placements>";
    for (int32_t i = 0; i < 33; ++i)
        xml += SoPlacementXml("SoundPlacement_Point", {{"PlacementID", i < 2 ? "5" : std::to_string(100 + i)},
                                                       {"Active", i == 0 ? "true" : "false"}});
    xml += "</Placements>";
    twXmlDocument document(xml);
    soPlacementManager* placements = soPlacementManager::CreateInstance();
    placements->CreatePlacements(document.Root());
    EXPECT_EQ(placements->GetPlacementCount(), 32);
    EXPECT_TRUE(Contains(log.Text(), "Maximum number of sound placements reached: <32>."));
    EXPECT_FALSE(Contains(log.Text(), "created placement <132>."));

    // Two placements share id 5; only the first is switched, and switching it to its own state
    // answers false without trying the second.
    const soPlacement* first = placements->GetPlacement(0);
    const soPlacement* second = placements->GetPlacement(1);
    // The first placement with id 5 is active from the start, so switching it on changes nothing
    // and gives false; the second one with that id is not tried instead.
    EXPECT_FALSE(placements->ActivatePlacement(5));
    EXPECT_EQ(second->active, 0);
    EXPECT_TRUE(placements->DeactivatePlacement(5));
    EXPECT_EQ(first->active, 0);
    EXPECT_FALSE(placements->DeactivatePlacement(5));
    EXPECT_TRUE(placements->ActivatePlacement(5));
    EXPECT_EQ(first->active, 1);
    EXPECT_EQ(second->active, 0);
    // An id that no placement has gives false for both directions.
    EXPECT_FALSE(placements->ActivatePlacement(4));
    EXPECT_FALSE(placements->DeactivatePlacement(4));
    // The free function goes through the manager's instance and reaches the last place in the
    // list, index 31.
    EXPECT_TRUE(soPlacement_Activate(131));
    EXPECT_EQ(placements->GetPlacement(31)->active, 1);

    // The checkpoint byte of each placement, its active flag, through memory and back.
    utlSerialSizer sizer;
    placements->Serialise(sizer);
    EXPECT_EQ(sizer.GetSize(), 32u);
    uint8_t saved[32] = {};
    utlSerialSaver saver(saved, sizeof(saved));
    placements->Serialise(saver);
    EXPECT_FALSE(saver.HasFailed());
    // Two placements are on at this point: index 0, switched back on above, and index 31.
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_EQ(saved[i], (i == 0 || i == 31) ? 1 : 0) << i;
    // The state is changed in both directions after saving, one placement off and one on, so
    // loading has to undo both.
    EXPECT_TRUE(placements->DeactivatePlacement(5));
    EXPECT_TRUE(placements->ActivatePlacement(110));
    utlSerialLoader loader(saved, sizeof(saved));
    placements->Serialise(loader);
    EXPECT_FALSE(loader.HasFailed());
    EXPECT_EQ(first->active, 1);
    EXPECT_EQ(placements->GetPlacement(10)->active, 0);
    EXPECT_EQ(placements->GetPlacement(31)->active, 1);

    soPlacementManager::DestroyInstance();
    // With the manager gone the free functions answer false instead of reaching for an instance.
    EXPECT_FALSE(soPlacement_Activate(5));
    EXPECT_FALSE(soPlacement_Deactivate(5));
}

namespace
{
// The placement manager's frame without the game sound manager's listener (the tests place it).
void SoPlacementFrame()
{
    // Finished reads come first, then the placements' decisions, then the module's update that
    // carries them out. The sound manager's update is left out because it would move listener 0
    // back to the camera.
    fiSystem_Update();
    soPlacementManager::GetInstance()->Update();
    SNV::System::Update();
}
} // namespace

// Active placements start looping sounds in range (streams when streamed), follow the nearest
// point, stop out of range or when switched off, and are released once stopped.
TEST_F(SoundManagerTest, PlacementSoundsLoopInRangeAndGoOutOfIt)
{
    Manager()->SetPoolLocked(soSoundPool_InGame, false);
    SNV::SoundProperties* wind = Properties("global/sound/placed", "Wind", "music", true);
    // With a linear rolloff the sound ends at the maximum distance, so the audible range used by
    // the placement is exactly 200.
    wind->m_mode = SNV::SoundProperties::Mode_3D;
    wind->m_rolloff = SNV::SoundProperties::Rolloff_Linear;
    wind->MaxDistance = 200.0f;
    // The sphere sits at the origin with a radius of 100. The box is 1000 away on x with its
    // default size of 10, so no listener position used below has both within 200.
    const std::string xml =
        "<Placements>" +
        SoPlacementXml("SoundPlacement_Sphere", {{"PlacementID", "1"},
                                                 {"SoundProperties", "global/sound/placed/Wind"},
                                                 {"Active", "true"},
                                                 {"Sphere", "Color: #ffffffff, Radius: 100"}}) +
        SoPlacementXml("SoundPlacement_Box", {{"PlacementID", "2"},
                                              {"SoundProperties", "global/sound/placed/Wind"},
                                              {"Active", "true"},
                                              {"IsStreamed", "true"},
                                              {"Position", "1000, 0, 0"}}) +
        "</Placements>";
    twXmlDocument document(xml);
    soPlacementManager* placements = soPlacementManager::CreateInstance();
    placements->CreatePlacements(document.Root());
    ASSERT_EQ(placements->GetPlacementCount(), 2);
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    EXPECT_EQ(wind->GetAudibleRange(), 200.0f);
    soPlacement* sphere = placements->GetPlacement(0);
    soPlacement* box = placements->GetPlacement(1);
    const maVector3D still(0.0f, 0.0f, 0.0f);

    // In the sphere's range only: a looping sample, heard at the listener inside the sphere.
    SNV::System::SetListener3DAttributes(0, maVector3D(30.0f, 0.0f, 0.0f), still);
    SoPlacementFrame();
    ASSERT_NE(sphere->sound, nullptr);
    EXPECT_EQ(box->sound, nullptr);
    EXPECT_EQ(sphere->sound->GetKind(), SNV::SoundKind_Sample);
    EXPECT_EQ(sphere->sound->GetLoopCount(), -1);
    SNV::Sound* first = sphere->sound;
    // Starting is a request, so the sample needs a few frames before it reports that it plays. The
    // loop is limited, and the assert after it catches a sound that does not start.
    for (int32_t i = 0; i < 10 && !first->HasState(SNV::SoundState_Playing); ++i)
        SoPlacementFrame();
    ASSERT_TRUE(first->HasState(SNV::SoundState_Playing));
    SoPlacementFrame();
    EXPECT_EQ(sphere->sound, first);
    EXPECT_TRUE(SoNear(first->GetPosition(), maVector3D(30.0f, 0.0f, 0.0f))) << SoText(first->GetPosition());
    EXPECT_FALSE(first->HasState(SNV::SoundState_Paused));

    // Still in range (150 from the centre): heard from the sphere's surface.
    SNV::System::SetListener3DAttributes(0, maVector3D(0.0f, 150.0f, 0.0f), still);
    SoPlacementFrame();
    EXPECT_EQ(sphere->sound, first);
    EXPECT_TRUE(SoNear(first->GetPosition(), maVector3D(0.0f, 100.0f, 0.0f))) << SoText(first->GetPosition());

    // Out of range (the distance counts from the centre, not the surface): stopped, then released.
    SNV::System::SetListener3DAttributes(0, maVector3D(250.0f, 0.0f, 0.0f), still);
    for (int32_t i = 0; i < 10 && sphere->sound != nullptr; ++i)
        SoPlacementFrame();
    EXPECT_EQ(sphere->sound, nullptr);

    // The streamed box plays a stream near it; switched off, it stops and is released.
    SNV::System::SetListener3DAttributes(0, maVector3D(1010.0f, 0.0f, 0.0f), still);
    SoPlacementFrame();
    ASSERT_NE(box->sound, nullptr);
    EXPECT_EQ(sphere->sound, nullptr);
    EXPECT_EQ(box->sound->GetKind(), SNV::SoundKind_Stream);
    EXPECT_EQ(box->sound->GetLoopCount(), -1);
    // The stream opens on the file thread.
    ASSERT_TRUE(twWaitUntil([&] { return box->sound->HasState(SNV::SoundState_Playing); }, SoPlacementFrame));
    SoPlacementFrame();
    EXPECT_TRUE(SoNear(box->sound->GetPosition(), maVector3D(1005.0f, 0.0f, 0.0f)))
        << SoText(box->sound->GetPosition());
    EXPECT_TRUE(placements->DeactivatePlacement(2));
    for (int32_t i = 0; i < 10 && box->sound != nullptr; ++i)
        SoPlacementFrame();
    EXPECT_EQ(box->sound, nullptr);

    // A placement still sounding when the manager goes is reported and released.
    EXPECT_TRUE(placements->ActivatePlacement(2));
    // The box is started once more and left sounding, so that the manager has a live sound when it
    // is destroyed. It must report that and still give back the record's references.
    SoPlacementFrame();
    ASSERT_NE(box->sound, nullptr);
    log.Take();
    soPlacementManager::DestroyInstance();
    EXPECT_TRUE(Contains(log.Text(), "soPlacementManager did not destroy all sounds before unloading the placements."));
    EXPECT_EQ(Manager()->GetPoolEntry(soSoundPool_InGame, 0)->references, 0u);
}

// A reset releases the placements' sounds; the next update in range starts them again.
TEST_F(SoundManagerTest, APlacementResetReleasesItsSounds)
{
    // A point at the origin with the listener on it, so range plays no part and only the reset
    // does.
    Manager()->SetPoolLocked(soSoundPool_InGame, false);
    SNV::SoundProperties* wind = Properties("global/sound/placed", "Wind", "music", true);
    wind->m_mode = SNV::SoundProperties::Mode_3D;
    wind->m_rolloff = SNV::SoundProperties::Rolloff_Linear;
    wind->MaxDistance = 200.0f;
    twXmlDocument document("<Placements>" +
                           SoPlacementXml("SoundPlacement_Point", {{"SoundProperties", "global/sound/placed/Wind"},
                                                                   {"Active", "true"}}) +
                           "</Placements>");
    soPlacementManager* placements = soPlacementManager::CreateInstance();
    placements->CreatePlacements(document.Root());
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    SNV::System::SetListener3DAttributes(0, maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f));
    SoPlacementFrame();
    ASSERT_NE(placements->GetPlacement(0)->sound, nullptr);
    // The reset drops the placement's pointer at once. The sample itself is gone after the
    // module's next update.
    placements->Reset();
    EXPECT_EQ(placements->GetPlacement(0)->sound, nullptr);
    SNV::System::Update();
    EXPECT_EQ(SNV::SoundSystem::GetSampleCount(), 0);
    // The placement's active flag is not touched by the reset, so the next frame in range makes a
    // new sound.
    SoPlacementFrame();
    EXPECT_NE(placements->GetPlacement(0)->sound, nullptr);
    log.Take();
    // Resetting first leaves no live sounds, and the destruction that follows has nothing to
    // report.
    placements->Reset();
    soPlacementManager::DestroyInstance();
    EXPECT_FALSE(Contains(log.Text(), "did not destroy all sounds"));
}

// Offline mix: a placement ahead and to the listener's left is louder on the left by the
// constant-power pan law.
TEST_F(SoundManagerTest, APlacementOnTheLeftIsLouderOnTheLeftByThePanLaw)
{
    // Measures the panning of a placed sound in the rendered output and compares it with the value
    // worked out from the pan law.
    Manager()->SetPoolLocked(soSoundPool_InGame, false);
    SNV::SoundProperties* wind = Properties("global/sound/placed", "Wind", "music", true);
    wind->m_mode = SNV::SoundProperties::Mode_3D;
    wind->m_rolloff = SNV::SoundProperties::Rolloff_Linear;
    // The sound is about 28 away. The range of 1000 keeps it loud enough to measure, and the
    // occlusion distances start far beyond it.
    wind->MaxDistance = 1000.0f;
    // Unoccluded this near.
    wind->MinOcclusionDistance = 500.0f;
    wind->MaxOcclusionDistance = 1000.0f;
    twXmlDocument document("<Placements>" +
                           SoPlacementXml("SoundPlacement_Point", {{"SoundProperties", "global/sound/placed/Wind"},
                                                                   {"Active", "true"},
                                                                   {"Position", "-20, 0, 20"}}) +
                           "</Placements>");
    soPlacementManager* placements = soPlacementManager::CreateInstance();
    placements->CreatePlacements(document.Root());
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    // Facing +z with +y up: +x is the listener's right.
    SNV::System::SetListenerOrientation(0, maVector3D(0.0f, 0.0f, 1.0f), maVector3D(0.0f, 1.0f, 0.0f));
    SNV::System::SetListener3DAttributes(0, maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f));
    std::vector<float> out;
    // Twelve frames give the sound time to start and its levels time to settle. The buffer is
    // filled anew each time, so the last frame is the one measured.
    for (int32_t i = 0; i < 12; ++i)
    {
        const size_t frames = size_t(snvTest::k_rate / 30);
        out.assign(frames * 2, 0.0f);
        ASSERT_EQ(SNV::System::GetSystem()->renderOffline(out.data(), uint32_t(frames)), SNV::Mixer::Result::Ok);
        SoPlacementFrame();
    }
    const double left = snvTest::Rms(snvTest::ChannelOf(out, 0));
    const double right = snvTest::Rms(snvTest::ChannelOf(out, 1));
    const SNV::Sound* sound = placements->GetPlacement(0)->sound;
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(sound->HasState(SNV::SoundState_Playing)) << sound->GetState();
    ASSERT_GT(left, 0.01);
    // pan = -sin 45 degrees; the angle (pan + 1) / 2 x pi / 2; left cos, right sin.
    const double angle = (1.0 - std::sqrt(0.5)) * 0.5 * (M_PI / 2.0);
    const double expected = snvTest::Db(std::cos(angle) / std::sin(angle));
    EXPECT_NEAR(snvTest::Db(left / right), expected, 0.5);
    placements->Reset();
}

// ---- Front end ----

TEST_F(SoundManagerTest, PhasesAreNamedAndOnlyRealPhasesAreEntered)
{
    // Numbers outside the range are named "Unknown" instead of being used as an index.
    struct Case
    {
        int32_t phase;
        const char* name;
    };
    for (const Case& c : {Case{0, "None"}, Case{1, "MetaGame"}, Case{2, "StartScreen"}, Case{3, "Options"},
                          Case{4, "Multiplayer"}, Case{5, "MissionSelect"}, Case{6, "RewardViewer"},
                          Case{7, "PlaneSelect"}, Case{8, "MissionResult"}, Case{9, "MissionDebriefing"},
                          Case{10, "Unknown"}, Case{-1, "Unknown"}})
        EXPECT_STREQ(soFrontendSoundManager::GetPhaseName(c.phase), c.name);

    soFrontendSoundManager* frontend = Manager()->GetFrontendSoundManager();
    // Phase 0 has nothing to start and is reported as not enterable, but the manager notes it as
    // entered all the same, so it can be left again.
    frontend->EnterPhase(0);
    EXPECT_TRUE(frontend->IsInPhase(0));
    EXPECT_TRUE(Contains(log.Text(), "Could not enter phase <None>."));
    EXPECT_TRUE(Contains(log.Text(), "soFrontendSoundManager entering phase <None>."));
    frontend->LeavePhase(0);
    EXPECT_FALSE(frontend->IsInPhase(0));
    EXPECT_TRUE(Contains(log.Text(), "Could not leave phase <None>."));
    // Leaving a phase not entered and entering one twice are ignored.
    log.Take();
    // Leaving a phase that was not entered is silent: the log is still empty after it.
    frontend->LeavePhase(3);
    EXPECT_EQ(log.Text(), "");
    frontend->EnterPhase(10);
    EXPECT_TRUE(Contains(log.Text(), "Could not enter phase <Unknown>."));
    EXPECT_FALSE(frontend->IsInPhase(10));
    // Sound 7 belongs to a screen and not to an action, so the call is refused with a message and
    // returns 0.
    EXPECT_EQ(frontend->PlayActionSound(7), 0);
    EXPECT_TRUE(Contains(log.Text(), "Cannot play a non-action front-end sound using this function!"));
}

TEST_F(SoundManagerTest, MetaGameKeepsTheActionSoundsInTheCommonPool)
{
    // The front end has more action sounds than these two; the test adds just Activate and Move,
    // so the others are missing from the database.
    SNV::SoundProperties* activate = Properties("Global/Sound/Interface", "Activate", "click");
    SNV::SoundProperties* move = Properties("Global/Sound/Interface", "Move", "click");
    soSoundManager* manager = Manager();
    soFrontendSoundManager* frontend = manager->GetFrontendSoundManager();
    frontend->EnterPhase(soFrontendSoundManager::Phase_MetaGame);
    EXPECT_EQ(frontend->GetSoundProperties(0), activate);
    EXPECT_EQ(frontend->GetSoundProperties(1), move);
    // The missing record leaves its slot null and is named in the log, while the ones that were
    // found keep their places.
    EXPECT_EQ(frontend->GetSoundProperties(2), nullptr);
    EXPECT_TRUE(manager->IsSoundPropertiesRegistered(activate, soSoundPool_Common));
    EXPECT_TRUE(manager->IsSoundPropertiesRegistered(move, soSoundPool_Common));
    EXPECT_EQ(manager->GetPoolCount(soSoundPool_Common), 2u);
    // The phase unlocks the pool for its own registrations and leaves it locked again.
    EXPECT_TRUE(manager->IsPoolLocked(soSoundPool_Common));
    EXPECT_TRUE(Contains(log.Text(), "Failed to find sound properties <Global/Sound/Interface/Cancel>."));

    // Leaving the front end before a level: the front-end phases go, MetaGame stays.
    frontend->EnterPhase(soFrontendSoundManager::Phase_Options);
    manager->LeaveFrontEndPhases();
    EXPECT_FALSE(frontend->IsInPhase(soFrontendSoundManager::Phase_Options));
    EXPECT_TRUE(frontend->IsInPhase(soFrontendSoundManager::Phase_MetaGame));

    // Leaving MetaGame empties the pool and the slots and unloads the records.
    frontend->LeavePhase(soFrontendSoundManager::Phase_MetaGame);
    EXPECT_EQ(manager->GetPoolCount(soSoundPool_Common), 0u);
    EXPECT_EQ(frontend->GetSoundProperties(0), nullptr);
    EXPECT_FALSE(activate->IsInitialised());
}

TEST_F(SoundManagerTest, ARepeatedActionSoundLetsTheFirstEndMuted)
{
    Properties("Global/Sound/Interface", "Move", "click");
    soFrontendSoundManager* frontend = Manager()->GetFrontendSoundManager();
    frontend->EnterPhase(soFrontendSoundManager::Phase_MetaGame);
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    // The call returns 1 when a sound was started.
    ASSERT_EQ(frontend->PlayActionSound(1), 1);
    SNV::Sound* first = frontend->GetSound(1);
    ASSERT_NE(first, nullptr);
    RenderFrame();
    ASSERT_TRUE(first->HasState(SNV::SoundState_Playing));
    // The same action again puts a new sound in the slot. The first one is muted and plays to its
    // end instead of being cut off.
    ASSERT_EQ(frontend->PlayActionSound(1), 1);
    SNV::Sound* second = frontend->GetSound(1);
    ASSERT_NE(second, first);
    RenderFrame();
    EXPECT_TRUE(first->HasState(SNV::SoundState_Muted));
    EXPECT_TRUE(second->HasState(SNV::SoundState_Playing));
    EXPECT_FALSE(second->HasState(SNV::SoundState_Muted));
    // Both samples are alive at this point, the muted one and the heard one.
    EXPECT_EQ(SNV::SoundSystem::GetSampleCount(), 2);
    // The first releases itself at its end; the slot lets go of the second when it ends.
    for (int32_t frame = 0; frame < 30; ++frame)
        RenderFrame();
    EXPECT_EQ(frontend->GetSound(1), nullptr);
    EXPECT_EQ(SNV::SoundSystem::GetSampleCount(), 0);
    frontend->LeavePhase(soFrontendSoundManager::Phase_MetaGame);
}

TEST_F(SoundManagerTest, TheMissionResultPlaysTheMusicOfTheOutcome)
{
    Properties("Global/Sound/Music/Screens", "MissionComplete", "music");
    Properties("Global/Sound/Music/Screens", "MissionFailed", "music");
    soFrontendSoundManager* frontend = Manager()->GetFrontendSoundManager();
    frontend->EnterPhase(soFrontendSoundManager::Phase_MetaGame);
    // The outcome decides between sound 7 and sound 8. The other one is 15 minus the slot: 15 - 7
    // = 8 and 15 - 8 = 7.
    struct Case
    {
        bool succeeded;
        int32_t slot;
    };
    for (const Case& c : {Case{true, 7}, Case{false, 8}})
    {
        SCOPED_TRACE(c.slot);
        // The query is asked on entering the phase, so it is set first.
        soFrontendSoundManager::SetMissionSucceededQuery(c.succeeded ? &SoTestSucceeded : &SoTestFailed);
        frontend->EnterPhase(soFrontendSoundManager::Phase_MissionResult);
        ASSERT_NE(frontend->GetSound(c.slot), nullptr);
        EXPECT_EQ(frontend->GetSound(15 - c.slot), nullptr);
        // The screen music streams with twice the configured buffer and the larger decode buffer.
        auto* stream = static_cast<SNV::Stream*>(frontend->GetSound(c.slot));
        EXPECT_EQ(stream->GetStreamBufferSize(), 2 * m_configuration.StreamBufferSize);
        EXPECT_EQ(stream->GetDecodeBufferSize(), 19200u);
        // The slot is read again in each round of the wait, since the stream plays only after its
        // data has arrived.
        ASSERT_TRUE(FramesUntil([&] { return frontend->GetSound(c.slot)->HasState(SNV::SoundState_Playing); }));
        // Leaving the phase releases the stream and unloads its record, so the next row starts
        // from an unloaded state.
        frontend->LeavePhase(soFrontendSoundManager::Phase_MissionResult);
        EXPECT_EQ(frontend->GetSound(c.slot), nullptr);
        EXPECT_FALSE(frontend->GetSoundProperties(c.slot)->IsInitialised());
    }
    // The query is static and would otherwise stay for later tests.
    soFrontendSoundManager::SetMissionSucceededQuery(nullptr);
    frontend->LeavePhase(soFrontendSoundManager::Phase_MetaGame);
}

// ---- Offline mixes ----

TEST_F(SoundManagerTest, TheClickAtHalfInterfaceVolumeIsSixDecibelsDown)
{
    // Plays the same click twice, at volume 1 and at 0.5, and compares the same frame of each.
    // Half the amplitude is 20 x log10(0.5) = -6.02 dB.
    Properties("Global/Sound/Interface", "Move", "click");
    soSoundManager* manager = Manager();
    soFrontendSoundManager* frontend = manager->GetFrontendSoundManager();
    frontend->EnterPhase(soFrontendSoundManager::Phase_MetaGame);
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    double levels[2] = {};
    const float volumes[2] = {1.0f, 0.5f};
    for (int32_t i = 0; i < 2; ++i)
    {
        // The volume is set before the click starts, so no change of level falls into the measured
        // frame.
        manager->SetCategoryVolume(soSoundCategory_Interface, volumes[i]);
        frontend->PlayActionSound(1);
        RenderFrame();
        // The second game frame of the click: fully started, not yet ending.
        levels[i] = LeftRms(RenderFrame());
        // Twenty frames are two thirds of a second, longer than the 0.5 s click, so the first
        // click has ended before the second begins.
        for (int32_t frame = 0; frame < 20; ++frame)
            RenderFrame();
    }
    ASSERT_GT(levels[0], 0.01);
    EXPECT_NEAR(snvTest::Db(levels[1] / levels[0]), -6.02, 0.2);
    frontend->LeavePhase(soFrontendSoundManager::Phase_MetaGame);
}

TEST_F(SoundManagerTest, AOneSecondFadeInIsAtHalfLevelAfterHalfASecond)
{
    // The music is looped so that it cannot end during the wait for its data or during the fade.
    Properties("Global/Sound/Music/Screens", "MissionComplete", "music", true);
    soFrontendSoundManager::SetMissionSucceededQuery(&SoTestSucceeded);
    settings->soSoundManager_FadeInLength = 1.0f;
    soSoundManager* manager = Manager();
    soFrontendSoundManager* frontend = manager->GetFrontendSoundManager();
    frontend->EnterPhase(soFrontendSoundManager::Phase_MetaGame);
    frontend->EnterPhase(soFrontendSoundManager::Phase_MissionResult);
    // The stream's data arrives over a few updates: the full level is what it plays once heard.
    double full = 0.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The stream is filled by another thread in real time, while rendering takes hardly any. The
    // short sleep gives that thread time, and the deadline ends the wait if nothing is ever heard.
    while (full < 0.01 && std::chrono::steady_clock::now() < deadline)
    {
        full = LeftRms(RenderFrame());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The frame in which the music was first heard may be only partly filled, so the full level is
    // taken from the one after it.
    full = LeftRms(RenderFrame());
    ASSERT_GT(full, 0.05);
    // The result music follows the music category, which the fade drives.
    manager->BeginFadeIn();
    std::vector<double> levels;
    // Forty frames cover the whole fade of 30 updates and leave a few at the full level.
    for (int32_t frame = 0; frame < 40; ++frame)
        levels.push_back(LeftRms(RenderFrame()));
    // Fifteen updates are 0.5 s of a 1 s fade. The music takes the category's volume at the
    // start of the next update (the front end updates first) and the mixer ramps to it over the
    // frame after that: the frame that ends 0.5 s after the fade's first step is heard at half.
    EXPECT_NEAR(levels[16] / full, 0.5, 0.05 * 0.5);
    // Counted in the same way, frame 3 ramps from 1/30 to 2/30 of the level and so stays below a
    // tenth.
    EXPECT_LT(levels[3] / full, 0.1);
    // Between these frames the level must rise without a step back. The last frames are left out
    // because the fade is over there and the level no longer changes.
    for (size_t frame = 4; frame < 32; ++frame)
        EXPECT_GT(levels[frame], levels[frame - 1]) << frame;
    EXPECT_NEAR(levels[39] / full, 1.0, 0.02);
    soFrontendSoundManager::SetMissionSucceededQuery(nullptr);
    frontend->LeavePhase(soFrontendSoundManager::Phase_MissionResult);
    frontend->LeavePhase(soFrontendSoundManager::Phase_MetaGame);
}

// ---- The sound focus object ----

TEST_F(SoundManagerTest, TheFocusObjectStartsTheModuleFromWin32AndEndsIt)
{
    // The fixture's module makes way for the one the focus object starts.
    SNV::System::Shutdown();
    auto* configuration = new SNV::Configuration();
    // The configuration is found by this name under global/sound/Configuration. The fields not set
    // here are to be filled in by the focus object.
    configuration->SetName("Win32");
    configuration->MemoryPoolSize = 4;
    configuration->MaxSamples = 16;
    configuration->MaxStreams = 4;
    configuration->MaxEffects = 16;
    configuration->MaxFilters = 8;
    configuration->MaxVirtualChannels = 32;
    configuration->MaxSoftwareChannels = 16;
    configuration->StreamBufferSize = 8192;
    objects->GetRootFolder()->CreateFolderPath("global/sound/Configuration")->AddObject(configuration, false);
    meGameState* state = meGameState::CreateInstance();
    soSound_RegisterHooks();

    // The sound runs only if the game wants it and the module can start, so two of the three rows
    // must end up without it.
    struct Case
    {
        bool enabled;
        bool startable;
    };
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}})
    {
        SCOPED_TRACE(std::to_string(c.enabled) + " " + std::to_string(c.startable));
        state->SetSoundEnabled(c.enabled);
        // A module whose memory cannot be had does not start.
        SNV::OutputOptions output;
        output.output = SNV::Mixer::OutputType::Offline;
        if (!c.startable)
            output.allocate = &SoTestRefuseMemory;
        SNV::System::SetOutputOptions(output);
        // The limit is set to 0 before each row, so the 8 found below must have been written by
        // the focus object in this very row.
        configuration->m_loadLimit = 0;
        {
            // The constructor starts the sound and the destructor ends it; the inner scope makes
            // both happen within one row.
            meSoundFocusObject focus(nullptr, "SoundFocusObject");
            // A failed start is written back: the game state's switch is off afterwards although
            // the game had asked for sound.
            EXPECT_EQ(state->IsSoundEnabled(), c.enabled && c.startable);
            EXPECT_EQ(soSoundManager::GetInstance() != nullptr, c.enabled && c.startable);
            EXPECT_EQ(SNV::System::GetSystem() != nullptr, c.enabled && c.startable);
            // The configuration is completed before the start is tried, so these values are there
            // even in the row in which the start fails. With sound disabled it is not looked at.
            if (c.enabled)
            {
                EXPECT_STREQ(configuration->m_mediaPath, "sound/");
                EXPECT_EQ(configuration->m_loadLimit, 8u);
                EXPECT_EQ(configuration->m_virtualisationThreshold, 0.0f);
                EXPECT_EQ(configuration->m_audibilityThreshold, 0.1f);
            }
            if (soSoundManager::GetInstance() != nullptr)
            {
                EXPECT_TRUE(soTest_IsInPhase(soFrontendSoundManager::Phase_MetaGame));
                EXPECT_TRUE(SNV::System::IsListenerEnabled(0));
            }
            // The updates run in the rows without sound too, where they find neither a module nor
            // a sound manager.
            focus.Update();
            focus.Update();
        }
        // After the scope both the manager and the module are gone, whether the start had
        // succeeded or not.
        EXPECT_EQ(soSoundManager::GetInstance(), nullptr);
        EXPECT_EQ(SNV::System::GetSystem(), nullptr);
    }
    soSound_UnregisterHooks();
    meGameState::DestroyInstance();
}

// ---- Effect sounds ----

// Effect sounds over the module: records under "/global/sound/effects" (3-D, heard within 200),
// prototypes whose sound events name them, and frames of the effect-sound manager alone with
// listener 0 where the test puts it. Room for more samples than the manager keeps.
class EffectSoundTest : public SoundManagerTest
{
protected:
    // Set in the constructor because SetUp of the base fixture reads the limit. The manager keeps
    // up to 256 sounds, so the module needs room for more than that to leave the manager's own
    // limit as the one that is met.
    EffectSoundTest() { m_maxSamples = 300; }

    // The particle manager goes first, while the prototypes it has bound and the sound manager
    // whose pool it uses still exist.
    void TearDown() override
    {
        soParticleManager::DestroyInstance();
        m_prototypes.clear();
        SoundManagerTest::TearDown();
    }

    // Turns the base fixture's 2-D record into a 3-D one. The linear rolloff ends at 200, and that
    // is the range the manager uses to decide what can be heard.
    SNV::SoundProperties* Record(const char* name, const char* bank, bool looped)
    {
        SNV::SoundProperties* record = Properties("global/sound/effects", name, bank, looped);
        record->m_mode = SNV::SoundProperties::Mode_3D;
        record->m_rolloff = SNV::SoundProperties::Rolloff_Linear;
        record->MaxDistance = 200.0f;
        return record;
    }

    // A prototype with one event per text; texts starting with '!' are plain events (type 2).
    slEffectPrototype* Prototype(const char* name, std::vector<const char*> events)
    {
        // The prototypes are held by the fixture, so the pointers given to the manager and to the
        // effects stay valid for the whole test.
        m_prototypes.push_back(std::make_unique<slEffectPrototype>(nullptr));
        slEffectPrototype* prototype = m_prototypes.back().get();
        EXPECT_TRUE(prototype->SetName(name));
        for (const char* text : events)
        {
            // "!LoopPoint" becomes an event of type 2 with the text "LoopPoint"; "effects/Shot"
            // stays as it is with type 0. Both start with -1, that is, without a binding.
            const bool plain = text[0] == '!';
            prototype->GetSchedule().AddEvent() = slEffectScheduleEvent{crString(plain ? text + 1 : text), plain ? 2 : 0, -1, 0.0f};
        }
        return prototype;
    }

    static const slEffectScheduleEvent& Event(const slEffectPrototype* prototype, int32_t index)
    {
        return prototype->GetSchedule().GetEvent(index);
    }

    static void EffectFrame(bool render = false)
    {
        // Rendering moves the playing sounds forward in time. Without it a one-shot would not
        // reach its end, so tests that wait for an end ask for it.
        if (render)
        {
            std::vector<float> out(size_t(snvTest::k_rate / 30) * 2);
            EXPECT_EQ(SNV::System::GetSystem()->renderOffline(out.data(), uint32_t(out.size() / 2)), SNV::Mixer::Result::Ok);
        }
        fiSystem_Update();
        soParticleManager::GetInstance()->Update();
        SNV::System::Update();
    }

    // Moves listener 0 of the module. The game's own listener is a different thing and stays at
    // the origin in these tests.
    static void ListenAt(float x)
    {
        SNV::System::SetListener3DAttributes(0, maVector3D(x, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f));
    }

    static bool FramesUntilPlaying(const SNV::Sound* sound, bool playing)
    {
        // Up to 30 frames are allowed for a start or a stop to come through. The state is checked
        // before each frame, so a sound already in it costs none.
        for (int32_t i = 0; i < 30; ++i)
        {
            if (sound->HasState(SNV::SoundState_Playing) == playing)
                return true;
            EffectFrame();
        }
        return sound->HasState(SNV::SoundState_Playing) == playing;
    }

    soStandardSolvaneEffectEventHandler handler;
    std::vector<std::unique_ptr<slEffectPrototype>> m_prototypes;
};

// Two prototypes naming one record share its binding and its pool entry; a name without a
// record, plain events and an unregistered prototype bind nothing, and the last one's events
// are reported as invalid sounds.
TEST_F(EffectSoundTest, PrototypesNamingOneSoundShareOneBinding)
{
    Manager()->SetPoolLocked(soSoundPool_InGame, false);
    SNV::SoundProperties* shot = Record("Shot", "click", false);
    // The two prototypes write the record's name with different capitals, "Shot" and "shot", and
    // must still arrive at the same record.
    slEffectPrototype* gun = Prototype("Gun", {"effects/Shot", "!LoopPoint"});
    slEffectPrototype* cannon = Prototype("Cannon", {"effects/Missing", "effects/shot"});
    soParticleManager* effects = soParticleManager::CreateInstance();
    EXPECT_TRUE(Contains(log.Text(),
                         "soParticleManager allocated memory for <64> particle properties and <256> particle instances."));
    // The pool may hold other entries already, so the new one is looked for at this index instead
    // of at 0.
    const uint32_t poolBefore = Manager()->GetPoolCount(soSoundPool_InGame);

    effects->RegisterEffectPrototype(nullptr);
    effects->RegisterEffectPrototype(gun);
    effects->RegisterEffectPrototype(cannon);
    // One record makes one binding, kept with the prototype that came first. The second
    // prototype's event gets the same index.
    ASSERT_EQ(effects->GetBindingCount(), 1u);
    EXPECT_EQ(effects->GetBinding(0).properties, shot);
    EXPECT_EQ(effects->GetBinding(0).prototype, gun);
    ASSERT_EQ(Manager()->GetPoolCount(soSoundPool_InGame), poolBefore + 1);
    // The binding holds one reference in the pool, whatever the number of prototypes that share
    // it.
    EXPECT_EQ(Manager()->GetPoolEntry(soSoundPool_InGame, poolBefore)->references, 1u);
    // The event's userValue is the index of its binding and -1 stands for none, so sending an
    // event needs no search by name.
    EXPECT_EQ(Event(gun, 0).userValue, 0);
    EXPECT_EQ(Event(gun, 1).userValue, -1);
    EXPECT_EQ(Event(cannon, 0).userValue, -1);
    EXPECT_EQ(Event(cannon, 1).userValue, 0);
    EXPECT_TRUE(Contains(log.Text(), "Failed to find database entry </global/sound/effects/Missing> for effect <Cannon>."));
    EXPECT_TRUE(Contains(log.Text(), "soParticleManager has registered properties <Shot> for effect <Cannon>."));

    // Unregistered, its events bind nothing; the binding and the pool entry stay.
    effects->UnregisterEffectPrototype(gun);
    EXPECT_EQ(Event(gun, 0).userValue, -1);
    EXPECT_EQ(Event(cannon, 1).userValue, 0);
    EXPECT_EQ(effects->GetBindingCount(), 1u);
    slEffectInstance effect;
    effect.SetPrototype(gun);
    log.Take();
    // The event is still of the sound type but has lost its binding, so the manager reports it and
    // makes no sound.
    handler.OnEffectEvent(&effect, &Event(gun, 0));
    EXPECT_TRUE(Contains(log.Text(), "soParticleManager was passed an invalid sound for effect <Gun>."));
    EXPECT_EQ(effects->GetInstanceCount(), 0u);
    // A plain event is no sound at all.
    log.Take();
    handler.OnEffectEvent(&effect, &Event(gun, 1));
    EXPECT_FALSE(Contains(log.Text(), "invalid sound"));

    soParticleManager::DestroyInstance();
    EXPECT_EQ(Manager()->GetPoolEntry(soSoundPool_InGame, poolBefore)->references, 0u);
}

// The 65th record is refused with the limit and binds nothing.
TEST_F(EffectSoundTest, BindingsStopAtSixtyFour)
{
    Manager()->SetPoolLocked(soSoundPool_InGame, false);
    std::vector<std::string> names;
    // Makes S0 to S64, one record more than there are bindings.
    for (int32_t i = 0; i < 65; ++i)
    {
        names.push_back("effects/S" + std::to_string(i));
        // The offset of 8 skips "effects/", since the record is named within its folder while the
        // event needs the longer path.
        Record(names.back().c_str() + 8, "click", false);
    }
    std::vector<const char*> events;
    // The pointers are taken only after the names are complete. A growing vector moves its
    // strings, and pointers taken earlier could then be left dangling.
    for (const std::string& name : names)
        events.push_back(name.c_str());
    slEffectPrototype* many = Prototype("Many", events);
    soParticleManager* effects = soParticleManager::CreateInstance();
    effects->RegisterEffectPrototype(many);
    EXPECT_EQ(effects->GetBindingCount(), 64u);
    // The records are bound in the order of the events, so event 63 has the last binding and event
    // 64 has none.
    EXPECT_EQ(Event(many, 63).userValue, 63);
    EXPECT_EQ(Event(many, 64).userValue, -1);
    EXPECT_TRUE(
        Contains(log.Text(), "soParticleManager has reached the maximum number of particle effect properties <64>."));
}

// One-shots out of hearing are never made; looped sounds out of hearing wait unplayed, start
// when the listener comes in and stop when it leaves; sounds follow their effect, and once the
// effect finishes they end by themselves and are released.
TEST_F(EffectSoundTest, SoundsStartInHearingAndEndWithTheirEffect)
{
    Manager()->SetPoolLocked(soSoundPool_InGame, false);
    Record("Shot", "click", false);
    Record("Engine", "click", true);
    slEffectPrototype* fire = Prototype("Fire", {"effects/Shot", "effects/Engine"});
    // A prototype without events, used later to change the effect's prototype under a running
    // sound.
    slEffectPrototype* other = Prototype("Other", {});
    soParticleManager* effects = soParticleManager::CreateInstance();
    effects->RegisterEffectPrototype(fire);
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    ListenAt(0.0f);

    // Far from the game's listener (the origin without a camera).
    slEffectInstance far;
    far.SetPrototype(fire);
    // At x = 1000 the effect is far beyond the range of 200 from the origin.
    far.SetPosition(1000.0f, 0.0f, 0.0f);
    handler.OnEffectEvent(&far, &Event(fire, 0));
    EXPECT_EQ(effects->GetInstanceCount(), 0u);
    EXPECT_EQ(SNV::SoundSystem::GetSampleCount(), 0);
    // A looped sound may come into hearing later, so it is kept as an instance at the same place
    // where the one-shot was dropped.
    handler.OnEffectEvent(&far, &Event(fire, 1));
    ASSERT_EQ(effects->GetInstanceCount(), 1u);
    SNV::Sound* engine = effects->GetSoundInstance(0).sound;
    EXPECT_EQ(engine->GetLoopCount(), -1);
    EffectFrame();
    EffectFrame();
    EXPECT_FALSE(engine->HasState(SNV::SoundState_Playing));

    // The listener comes within 200: it plays at the effect; far again, it stops and waits.
    ListenAt(900.0f);
    ASSERT_TRUE(FramesUntilPlaying(engine, true));
    EffectFrame();
    EXPECT_TRUE(SoNear(engine->GetPosition(), maVector3D(1000.0f, 0.0f, 0.0f))) << SoText(engine->GetPosition());
    EXPECT_FALSE(engine->HasState(SNV::SoundState_Paused));
    // The effect moves while it sounds, and the sound follows in the next frame. The position is
    // put back for the range checks below.
    far.SetPosition(950.0f, 0.0f, 0.0f);
    EffectFrame();
    EXPECT_TRUE(SoNear(engine->GetPosition(), maVector3D(950.0f, 0.0f, 0.0f))) << SoText(engine->GetPosition());
    far.SetPosition(1000.0f, 0.0f, 0.0f);
    // At x = 700 the listener is 300 away. The sound stops but keeps its instance and its sample,
    // so the same one plays again at 900.
    ListenAt(700.0f);
    ASSERT_TRUE(FramesUntilPlaying(engine, false));
    EffectFrame();
    EXPECT_EQ(effects->GetInstanceCount(), 1u);
    EXPECT_EQ(effects->GetSoundInstance(0).sound, engine);
    ListenAt(900.0f);
    ASSERT_TRUE(FramesUntilPlaying(engine, true));

    // A prototype changed under a live sound is reported; the sound plays on.
    far.SetPrototype(other);
    log.Take();
    EffectFrame();
    EXPECT_TRUE(Contains(log.Text(), "The prototype <Fire> has changed to <Other> since the last update! Sync has been lost."));
    EXPECT_TRUE(engine->HasState(SNV::SoundState_Playing));
    far.SetPrototype(fire);

    // A one-shot near the game's listener plays; its effect finishes, and both sounds end.
    slEffectInstance near;
    near.SetPrototype(fire);
    // Ten from the game's listener at the origin. Whether a one-shot is made depends on that
    // listener, not on listener 0, which stands at 900.
    near.SetPosition(10.0f, 0.0f, 0.0f);
    handler.OnEffectEvent(&near, &Event(fire, 0));
    ASSERT_EQ(effects->GetInstanceCount(), 2u);
    EXPECT_EQ(effects->GetSoundInstance(1).effect, &near);
    // Finishing cuts the link to the effect at once, since the effect object may go away right
    // after it. The sounds remain as instances without an effect.
    handler.OnEffectFinished(&far);
    handler.OnEffectFinished(&near);
    EXPECT_EQ(effects->GetSoundInstance(0).effect, nullptr);
    EXPECT_EQ(effects->GetSoundInstance(1).effect, nullptr);
    EffectFrame();
    // The loop count goes from -1 to 0, so the looped sound plays its present round to the end and
    // then stops.
    EXPECT_EQ(engine->GetLoopCount(), 0);
    // These frames are rendered because the sounds have to reach their ends. The limit of 120
    // frames is four seconds.
    for (int32_t i = 0; i < 120 && effects->GetInstanceCount() > 0; ++i)
        EffectFrame(true);
    EXPECT_EQ(effects->GetInstanceCount(), 0u);
    SNV::System::Update();
    EXPECT_EQ(SNV::SoundSystem::GetSampleCount(), 0);
}

// The 257th live effect sound is refused with the warning; a reset releases them all.
TEST_F(EffectSoundTest, TheTwoHundredAndFiftySeventhSoundIsRefused)
{
    Manager()->SetPoolLocked(soSoundPool_InGame, false);
    Record("Engine", "click", true);
    slEffectPrototype* fire = Prototype("Fire", {"effects/Engine"});
    soParticleManager* effects = soParticleManager::CreateInstance();
    effects->RegisterEffectPrototype(fire);
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    // The effect is out of hearing, so the looped sounds all wait unplayed. They count towards the
    // limit just like playing ones.
    slEffectInstance far;
    far.SetPrototype(fire);
    far.SetPosition(1000.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < 256; ++i)
        handler.OnEffectEvent(&far, &Event(fire, 0));
    EXPECT_EQ(effects->GetInstanceCount(), 256u);
    EXPECT_FALSE(Contains(log.Text(), "too many sound events"));
    handler.OnEffectEvent(&far, &Event(fire, 0));
    EXPECT_EQ(effects->GetInstanceCount(), 256u);
    EXPECT_TRUE(Contains(log.Text(), "soParticleManager has received too many sound events."));
    // The reset empties the list at once; the samples disappear with the module's next update.
    effects->Reset();
    EXPECT_EQ(effects->GetInstanceCount(), 0u);
    SNV::System::Update();
    EXPECT_EQ(SNV::SoundSystem::GetSampleCount(), 0);
}

// ---- Simple vehicles ----

// Turret sounds of simple vehicles over the module: a mission of simple vehicles along x (all
// active), a gun sound type whose firing record "Turret" loops and is heard within 200, and
// frames of the vehicle-sound manager alone with listener 0 where the test puts it.
class SimpleVehicleSoundTest : public SoundManagerTest
{
protected:
    // Extends the base fixture with the loaded turret sound and a weapon that leads to it.
    void SetUp() override
    {
        SoundManagerTest::SetUp();
        // A game state may exist already. The flag remembers whether this fixture made it, so
        // TearDown destroys only its own.
        if (meGameState::GetInstance() == nullptr)
        {
            meGameState::CreateInstance();
            m_ownsState = true;
        }
        Manager()->SetPoolLocked(soSoundPool_InGame, false);
        turret = Properties("global/sound/vehicles", "Turret", "click", true);
        turret->m_mode = SNV::SoundProperties::Mode_3D;
        turret->m_rolloff = SNV::SoundProperties::Rolloff_Linear;
        turret->MaxDistance = 200.0f;
        // The record is registered by the test itself, so it is loaded before a vehicle starts to
        // fire; TearDown gives this reference back.
        Manager()->RegisterSoundProperties(turret, soSoundPool_InGame);
        ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
        // The way from a shot to its sound: the weapon spec points at a sound type, and that
        // type's firing record is the one played.
        m_gun.Fire_Properties = turret;
        wsWeaponSpec_Reset(&spec);
        spec.SoundWeaponType = &m_gun;
    }

    // The sound manager goes before the entities it looks up, and the entity manager before the
    // vehicles, of which it holds plain pointers.
    void TearDown() override
    {
        soSimpleVehicleEffectsManager::DestroyInstance();
        m_entities.reset();
        m_vehicles.clear();
        Manager()->UnregisterSoundProperties(turret, soSoundPool_InGame);
        if (m_ownsState)
            meGameState::DestroyInstance();
        SoundManagerTest::TearDown();
    }

    // count simple vehicles at x = 0, 10, 20 ...; ids 0 .. count - 1.
    void Mission(int32_t count)
    {
        // The mission takes plain pointers, so the fixture keeps the ownership in m_vehicles. The
        // vehicles are active and in good health, and the count per type is raised together with
        // the list.
        aiEntityManagerMission mission;
        for (int32_t i = 0; i < count; ++i)
        {
            auto vehicle = std::make_unique<aiEntity>();
            vehicle->type = aiEntityType_SimpleVehicle;
            vehicle->entityID = uint32_t(i);
            vehicle->m_placementID = i;
            vehicle->currentHealth = 100.0f;
            vehicle->SetStatus(aiPlacementStatus_Active);
            vehicle->position = maVector3D(10.0f * float(i), 0.0f, 0.0f);
            mission.entities.push_back(vehicle.get());
            ++mission.typeCounts[aiEntityType_SimpleVehicle];
            m_vehicles.push_back(std::move(vehicle));
        }
        m_entities = std::make_unique<aiEntityManager>(mission);
        m_entities->ActivateInitialEntities();
    }

    static void VehicleFrame(bool render = false)
    {
        // As in the effect tests, rendering is what lets a sound come to its end, while plain
        // frames are enough to start or place one.
        if (render)
        {
            std::vector<float> out(size_t(snvTest::k_rate / 30) * 2);
            EXPECT_EQ(SNV::System::GetSystem()->renderOffline(out.data(), uint32_t(out.size() / 2)), SNV::Mixer::Result::Ok);
        }
        fiSystem_Update();
        soSimpleVehicleEffectsManager::GetInstance()->Update();
        SNV::System::Update();
    }

    static void ListenAt(float x)
    {
        SNV::System::SetListener3DAttributes(0, maVector3D(x, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f));
    }

    static const soSimpleVehicleEffectsManager::Wrapper& Wrapper(int32_t index)
    {
        return soSimpleVehicleEffectsManager::GetInstance()->GetWrapper(index);
    }

    static bool VehicleFramesUntil(const std::function<bool()>& condition)
    {
        // Renders in each frame, because most of the conditions waited for depend on a sound that
        // starts or ends. The limit is 60 frames, two seconds of sound.
        for (int32_t i = 0; i < 60 && !condition(); ++i)
            VehicleFrame(true);
        return condition();
    }

    SNV::SoundProperties* turret = nullptr;
    wsWeaponSpec spec{};
    soGunWeaponType m_gun;
    std::vector<std::unique_ptr<aiEntity>> m_vehicles;
    std::unique_ptr<aiEntityManager> m_entities;
    bool m_ownsState = false;
};

// A vehicle that starts firing twice keeps its wrapper (the second start traced while its sound
// lives); its looped sound stops out of hearing and plays again within it; stopped, the sound
// ends by itself and the wrapper is freed.
TEST_F(SimpleVehicleSoundTest, AFiringVehicleKeepsItsWrapperAndItsSoundFollowsTheRange)
{
    Mission(2);
    soSimpleVehicleEffectsManager* vehicles = soSimpleVehicleEffectsManager::CreateInstance();
    ListenAt(0.0f);
    // Vehicle 1 stands at x = 10. It gets the first free wrapper, number 0: wrappers are handed
    // out in order and not by the entity's id.
    EXPECT_TRUE(vehicles->StartFiring(1, &spec));
    EXPECT_EQ(Wrapper(0).entityId, 1);
    EXPECT_EQ(Wrapper(0).properties, turret);
    // The range is kept squared, 200 x 200 = 40000, so it can be compared with a squared distance
    // without a root.
    EXPECT_FLOAT_EQ(Wrapper(0).audibleRangeSquared, 200.0f * 200.0f);
    // StartFiring only fills the wrapper. The sample is made by the next update, when the range is
    // checked.
    VehicleFrame();
    ASSERT_NE(Wrapper(0).sample, nullptr);
    SNV::Sample* first = Wrapper(0).sample;
    ASSERT_TRUE(VehicleFramesUntil([first] { return first->HasState(SNV::SoundState_Playing); }));
    VehicleFrame();
    EXPECT_TRUE(SoNear(first->GetPosition(), maVector3D(10.0f, 0.0f, 0.0f))) << SoText(first->GetPosition());

    log.Take();
    // The second start succeeds but changes nothing: same wrapper, same sample, and wrapper 1
    // stays free.
    EXPECT_TRUE(vehicles->StartFiring(1, &spec));
    EXPECT_TRUE(Contains(log.Text(), "Entity 1 is already firing (sample: "));
    EXPECT_EQ(Wrapper(0).sample, first);
    EXPECT_EQ(Wrapper(1).entityId, -1);

    // Out of hearing: stopped and released, the wrapper still firing; back in hearing, it plays.
    ListenAt(500.0f);
    ASSERT_TRUE(VehicleFramesUntil([] { return Wrapper(0).sample == nullptr; }));
    EXPECT_EQ(Wrapper(0).entityId, 1);
    EXPECT_EQ(Wrapper(0).firing, 1);
    // At 90 from the vehicle a new sample is made, since the old one was released.
    ListenAt(100.0f);
    VehicleFrame();
    ASSERT_NE(Wrapper(0).sample, nullptr);
    SNV::Sample* again = Wrapper(0).sample;
    ASSERT_TRUE(VehicleFramesUntil([again] { return again->HasState(SNV::SoundState_Playing); }));

    // Index 16 is past the last wrapper: warned, nothing changed.
    log.Take();
    // The last wrapper has index 15. An index of 16 must be refused before the array is touched.
    vehicles->ClearWrapper(16);
    EXPECT_TRUE(Contains(log.Text(), "Bad index passed (16 >= 16 !). Doing nothing.."));
    EXPECT_EQ(Wrapper(0).entityId, 1);
    EXPECT_EQ(Wrapper(0).sample, again);

    // Stopped: the sound ends by itself, then the wrapper is free.
    EXPECT_TRUE(vehicles->StopFiring(1));
    // Vehicle 0 never fired, so there is no wrapper to stop and the call says so with false.
    EXPECT_FALSE(vehicles->StopFiring(0));
    VehicleFrame();
    // Stopping takes the endless loop away, so the shot in progress sounds to its end. The wrapper
    // stays taken until then.
    EXPECT_EQ(again->GetLoopCount(), 0);
    ASSERT_TRUE(VehicleFramesUntil([] { return Wrapper(0).entityId == -1; }));
    EXPECT_EQ(Wrapper(0).sample, nullptr);
    SNV::System::Update();
    EXPECT_EQ(SNV::SoundSystem::GetSampleCount(), 0);
}

// A seventeenth firing vehicle finds no wrapper; a vehicle that is gone frees its wrapper.
// The simulation reaches the wrappers through the sound hooks, and nothing happens without them.
TEST_F(SimpleVehicleSoundTest, TurretRequestsOfTheSimulationReachTheWrappersThroughTheHooks)
{
    Mission(2);
    soSimpleVehicleEffectsManager::CreateInstance();
    // The hook table is saved and emptied, so the first call really meets a table without hooks;
    // the saved one is put back at the end.
    const aiSoundHooks saved = aiSound_GetHooks();
    aiSound_GetHooks() = aiSoundHooks();
    aiSound_SimpleVehicleStartFiring(1, &spec);
    EXPECT_EQ(Wrapper(0).entityId, -1);
    soSound_RegisterHooks();
    aiSound_SimpleVehicleStartFiring(1, &spec);
    EXPECT_EQ(Wrapper(0).entityId, 1);
    // The call has passed the entity and the weapon through the hook, and the wrapper shows both
    // that it is taken and that it fires.
    EXPECT_TRUE(Wrapper(0).firing);
    aiSound_SimpleVehicleStopFiring(1);
    // The wrapper need not be free yet: stopping clears the firing flag first and the wrapper
    // later.
    EXPECT_FALSE(Wrapper(0).firing);
    // Without a manager the calls do nothing.
    soSimpleVehicleEffectsManager::DestroyInstance();
    // The hooks are still registered here, so these calls arrive at the sound's functions with no
    // manager behind them.
    aiSound_SimpleVehicleStartFiring(0, &spec);
    aiSound_SimpleVehicleStopFiring(0);
    soSound_UnregisterHooks();
    aiSound_GetHooks() = saved;
}

TEST_F(SimpleVehicleSoundTest, TheSeventeenthVehicleGetsNoWrapper)
{
    // One vehicle more than there are wrappers. The listener does not matter, since a wrapper is
    // taken on starting, before any range check.
    Mission(17);
    soSimpleVehicleEffectsManager* vehicles = soSimpleVehicleEffectsManager::CreateInstance();
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_TRUE(vehicles->StartFiring(i, &spec)) << i;
    EXPECT_FALSE(vehicles->StartFiring(16, &spec));
    EXPECT_TRUE(Contains(log.Text(), "Could not find a free sound wrapper to use. No turret sound will play for entity "
                                     "16. Maybe increase max (max currently: 16)"));
    // No entity has id 99, so the start is refused as well.
    EXPECT_TRUE(vehicles->StartFiring(99, &spec) == false);
    // The entity manager goes while 16 wrappers are in use. The next update finds none of their
    // entities, reports it and frees the wrappers.
    m_entities.reset();
    log.Take();
    VehicleFrame();
    EXPECT_TRUE(Contains(log.Text(), "Somehow this entity doesn't exist! Clearing this wrapper.."));
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(Wrapper(i).entityId, -1) << i;
}

// ---- Projectiles ----

float s_soTestClock = 0.0f;

// Projectile sounds over the module: the four ground-hit records (3-D, heard within 200), the
// settings' spacing of ground hits, a clock the test sets and a projectile pool of its own.
class ProjectileSoundTest : public SoundManagerTest
{
protected:
    // Raised in the constructor, where SetUp of the base fixture will see it. The projectile
    // manager tracks up to 128 projectiles besides the impacts.
    ProjectileSoundTest() { m_maxSamples = 300; }

    void SetUp() override
    {
        SoundManagerTest::SetUp();
        Manager()->SetPoolLocked(soSoundPool_InGame, false);
        // The manager finds these four records by name when it is created, so they are added
        // before it.
        for (const char* name : {"groundhit", "groundhitsoft", "strafehitsnow", "strafehitwater"})
        {
            SNV::SoundProperties* hit = Properties("global/sound/effects/environmental", name, "click");
            hit->m_mode = SNV::SoundProperties::Mode_3D;
            hit->m_rolloff = SNV::SoundProperties::Rolloff_Linear;
            hit->MaxDistance = 200.0f;
        }
        settings->m_soPlaneCommon_TimeBetweenGroundHits = 1.0f;
        // The clock is a static value read by a lambda without captures, as the manager takes a
        // plain function. A start at 100 s lets the first hit through at a spacing of 1 s.
        s_soTestClock = 100.0f;
        soProjectileManager::SetClock([] { return s_soTestClock; });
        soProjectileManager::SetProjectilePool(&pool);
        projectiles = soProjectileManager::CreateInstance();
        // The records are loaded by the manager's creation, and the tests need them ready to play
        // at the first hit.
        ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    }

    // The clock, the pool and the snow flag are static. The pool is a member of this fixture, so
    // leaving its address behind would give the next test a dangling pointer.
    void TearDown() override
    {
        soProjectileManager::DestroyInstance();
        soProjectileManager::SetClock(nullptr);
        soProjectileManager::SetProjectilePool(nullptr);
        gfxEnvironmentHandOver::SetSnowTerrainLevel(false);
        SoundManagerTest::TearDown();
    }

    // Builds a removal event as the weapons would send it. The surface number travels in the
    // reason field, and kind 1 is gunfire.
    static evEvent_ProjectileRemoved Hit(int32_t surface, float x = 10.0f, int32_t kind = 1)
    {
        evEvent_ProjectileRemoved hit;
        hit.weaponKind = kind;
        hit.reason = uint8_t(surface);
        hit.position[0] = x;
        return hit;
    }

    // The properties of the newest impact sound (null when none was added).
    const SNV::SoundProperties* Played(int32_t countBefore) const
    {
        // New impacts are added at the end of the list, so a count that has grown means the last
        // one belongs to the hit just sent.
        const int32_t count = projectiles->GetImpactCount();
        return count > countBefore ? projectiles->GetImpact(count - 1).sample->GetProperties() : nullptr;
    }

    wsProjectilePool pool;
    soProjectileManager* projectiles = nullptr;
};

// Without a clock of its own the spacing runs on the game time of the manager's updates: the
// first hit plays at once, the wall clock never decides (the offline mix is the same every run).
TEST_F(ProjectileSoundTest, TheGroundHitSpacingRunsOnTheUpdatesGameTime)
{
    // Removes the fixture's clock, which leaves the manager with the time it sums up from its own
    // updates.
    soProjectileManager::SetClock(nullptr);
    projectiles->OnProjectileImpact(Hit(4));
    ASSERT_EQ(projectiles->GetImpactCount(), 1);
    // After 0.6 s the spacing of 1 s has not passed and the hit is dropped; the next 0.5 s make
    // 1.1 s, and the hit plays.
    projectiles->Update(0.6f);
    projectiles->OnProjectileImpact(Hit(4));
    EXPECT_EQ(projectiles->GetImpactCount(), 1);
    projectiles->Update(0.5f);
    projectiles->OnProjectileImpact(Hit(4));
    EXPECT_EQ(projectiles->GetImpactCount(), 2);
}

// Gun impacts: one hit sound per spacing, the record by surface (snow levels' own on soft
// ground), none out of hearing, at most sixteen at once; finished ones are released.
TEST_F(ProjectileSoundTest, GunImpactsPlayOneHitSoundPerSpacingBySurface)
{
    EXPECT_TRUE(Contains(log.Text(), "soProjectileManager allocating memory for <128> projectile sounds."));
    for (int32_t which = 0; which < soProjectileManager::GroundHit_Count; ++which)
        ASSERT_NE(projectiles->GetGroundHitProperties(which), nullptr) << which;
    const auto record = [this](int32_t which) { return projectiles->GetGroundHitProperties(which); };

    projectiles->OnProjectileImpact(Hit(4));
    ASSERT_EQ(projectiles->GetImpactCount(), 1);
    EXPECT_EQ(Played(0), record(soProjectileManager::GroundHit_Hard));
    // Within the spacing: nothing, and the spacing runs from the first hit.
    s_soTestClock += 0.5f;
    projectiles->OnProjectileImpact(Hit(4));
    EXPECT_EQ(projectiles->GetImpactCount(), 1);

    struct Case
    {
        int32_t surface;
        bool snow;
        int32_t expected;  // -1: no sound
    };
    // Surface 3 is the one that changes with snow; 7 stays soft and 4 stays hard on a snow level
    // too. Surface 5 gives the water sound, while 2 and 6 give none.
    const Case cases[] = {
        {3, false, soProjectileManager::GroundHit_Soft}, {3, true, soProjectileManager::GroundHit_Snow},
        {7, true, soProjectileManager::GroundHit_Soft},  {4, true, soProjectileManager::GroundHit_Hard},
        {5, false, soProjectileManager::GroundHit_Water}, {2, false, -1}, {6, false, -1},
    };
    for (const Case& c : cases)
    {
        // The clock moves by exactly the spacing, which is enough for the next hit to be allowed.
        s_soTestClock += 1.0f;
        gfxEnvironmentHandOver::SetSnowTerrainLevel(c.snow);
        const int32_t before = projectiles->GetImpactCount();
        projectiles->OnProjectileImpact(Hit(c.surface));
        EXPECT_EQ(Played(before), c.expected < 0 ? nullptr : record(c.expected)) << c.surface << " " << c.snow;
    }
    // Out of hearing of the game's listener (the origin): nothing; the spacing restarts all the same.
    s_soTestClock += 1.0f;
    const int32_t before = projectiles->GetImpactCount();
    // The hit at x = 500 is beyond the range of 200, so no sound is made. It still counts as the
    // last hit, which is why the near one half a second later is refused.
    projectiles->OnProjectileImpact(Hit(4, 500.0f));
    EXPECT_EQ(projectiles->GetImpactCount(), before);
    s_soTestClock += 0.5f;
    projectiles->OnProjectileImpact(Hit(4));
    EXPECT_EQ(projectiles->GetImpactCount(), before);

    // Sixteen at most.
    settings->m_soPlaneCommon_TimeBetweenGroundHits = 0.0f;
    for (int32_t i = 0; i < 20; ++i)
        projectiles->OnProjectileImpact(Hit(4));
    EXPECT_EQ(projectiles->GetImpactCount(), soProjectileManager::kMaxImpacts);

    // Each follows its hit point, then ends and is released.
    SNV::System::SetListener3DAttributes(0, maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f));
    // The frames are rendered so that the clicks can run out, and 120 of them are four seconds for
    // sounds of half a second.
    for (int32_t i = 0; i < 120 && projectiles->GetImpactCount() > 0; ++i)
    {
        std::vector<float> out(size_t(snvTest::k_rate / 30) * 2);
        ASSERT_EQ(SNV::System::GetSystem()->renderOffline(out.data(), uint32_t(out.size() / 2)), SNV::Mixer::Result::Ok);
        fiSystem_Update();
        projectiles->Update(1.0f / 30.0f);
        SNV::System::Update();
        // The position is looked at after a few frames, when the sounds have started and have been
        // placed, and before they have ended.
        if (i == 5 && projectiles->GetImpactCount() > 0)
        {
            EXPECT_TRUE(SoNear(projectiles->GetImpact(0).sample->GetPosition(), maVector3D(10.0f, 0.0f, 0.0f)));
        }
    }
    EXPECT_EQ(projectiles->GetImpactCount(), 0);
    SNV::System::Update();
    EXPECT_EQ(SNV::SoundSystem::GetSampleCount(), 0);
}

// Rockets, bombs and torpedoes are tracked from their creation to their impact (gunfire never):
// 128 at most; a spec without a sound type is reported; a bomb over no terrain never starts its
// descent sound.
TEST_F(ProjectileSoundTest, ProjectilesAreTrackedUpToOneHundredAndTwentyEight)
{
    // The rocket's sound type has no records, so rockets are tracked without making a sound. The
    // bomb uses one record for both its release and its descent.
    soRocketWeaponType rocketSound;
    soBombWeaponType bombSound;
    SNV::SoundProperties* release = Properties("global/sound/weapons", "Release", "click");
    release->m_mode = SNV::SoundProperties::Mode_3D;
    release->m_rolloff = SNV::SoundProperties::Rolloff_Linear;
    release->MaxDistance = 200.0f;
    bombSound.OnRelease_Properties = release;
    bombSound.OnDescent_Properties = release;
    wsWeaponSpec rocket{}, bomb{}, silent{};
    // The specs are reset to their defaults before single fields are set.
    for (wsWeaponSpec* spec : {&rocket, &bomb, &silent})
        wsWeaponSpec_Reset(spec);
    rocket.Type = 3;
    rocket.SoundWeaponType = &rocketSound;
    bomb.Type = 4;
    bomb.SoundWeaponType = &bombSound;
    silent.Type = 3;
    std::snprintf(silent.name, sizeof(silent.name), "Silent");
    Manager()->RegisterSoundProperties(release, soSoundPool_InGame);
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));

    // Does what the weapon system would do: takes a slot in the pool, attaches the spec and
    // announces the projectile by its slot index. The manager finds the projectile again through
    // that index.
    const auto fire = [this](const wsWeaponSpec* spec, int32_t kind) {
        wsProjectile* projectile = pool.Allocate(1);
        EXPECT_NE(projectile, nullptr);
        projectile->spec = spec;
        evEvent_ProjectileFired fired;
        fired.projectileIndex = projectile->slotIndex;
        fired.weaponKind = kind;
        projectiles->OnProjectileCreated(fired);
        return projectile;
    };
    // Gunfire is never tracked; a spec without a sound type is reported.
    fire(&rocket, 1);
    EXPECT_EQ(projectiles->GetProjectileCount(), 0);
    fire(&silent, 3);
    EXPECT_EQ(projectiles->GetProjectileCount(), 0);
    EXPECT_TRUE(Contains(log.Text(), "A soWeaponType object has not been assigned to weapon spec <Silent>."));

    // A bomb released within hearing plays its release sound; over no terrain it never descends.
    wsProjectile* dropped = fire(&bomb, 4);
    ASSERT_EQ(projectiles->GetProjectileCount(), 1);
    EXPECT_NE(projectiles->GetProjectile(0).sounds[0], nullptr);
    // Ten steps of 0.1 s make the elapsed time 1 s, so the projectile is being updated and it is
    // the missing terrain that keeps the descent from starting.
    for (int32_t i = 0; i < 10; ++i)
        projectiles->Update(0.1f);
    EXPECT_EQ(projectiles->GetProjectile(0).descentStarted, 0);
    EXPECT_FLOAT_EQ(projectiles->GetProjectile(0).elapsed, 1.0f);

    // The bomb and 127 rockets fill the list to 128. The rocket after them is refused with the
    // message.
    for (int32_t i = 1; i < 128; ++i)
        fire(&rocket, 3);
    EXPECT_EQ(projectiles->GetProjectileCount(), 128);
    EXPECT_FALSE(Contains(log.Text(), "maximum number of projectiles"));
    fire(&rocket, 3);
    EXPECT_EQ(projectiles->GetProjectileCount(), 128);
    EXPECT_TRUE(Contains(log.Text(), "soProjectileManager has reached the maximum number of projectiles <128>."));

    // The bomb's impact releases its sounds; the last tracked projectile takes its place.
    evEvent_ProjectileRemoved impact;
    impact.projectileIndex = dropped->slotIndex;
    impact.weaponKind = 4;
    // The bomb is removed from the first place and the last entry moves into it, so the list stays
    // without gaps but does not keep its order.
    projectiles->OnProjectileImpact(impact);
    EXPECT_EQ(projectiles->GetProjectileCount(), 127);
    EXPECT_NE(projectiles->GetProjectile(0).id, int32_t(dropped->slotIndex));
    SNV::System::Update();
    EXPECT_EQ(SNV::SoundSystem::GetSampleCount(), 0);
    Manager()->UnregisterSoundProperties(release, soSoundPool_InGame);
}

// Fly-bys: only candidates within the trigger radius and ahead of the camera; one per cool-down
// (a candidate during it loses its flag silently); four at once in a ring, the fifth releasing
// the first; a fly-by whose projectile is gone stops.
TEST_F(ProjectileSoundTest, FlybysPlayAheadOfTheCameraOnePerCooldownInARingOfFour)
{
    // The whistle uses the 4 s tone, so a fly-by does not end by itself while the ring is being
    // filled.
    SNV::SoundProperties* whistle = Properties("global/sound/effects", "Whistle", "music");
    whistle->m_mode = SNV::SoundProperties::Mode_3D;
    whistle->m_rolloff = SNV::SoundProperties::Rolloff_Linear;
    whistle->MaxDistance = 200.0f;
    settings->soFlybyManager_TriggerRadius = 100.0f;
    settings->soFlybyManager_TriggerDelay = 1.0f;
    settings->soFlybyManager_SoundProperties = whistle;
    // The fly-by settings and the record are taken up when the manager is created, so the one made
    // in SetUp is replaced after they are set.
    soProjectileManager::DestroyInstance();
    projectiles = soProjectileManager::CreateInstance();
    ASSERT_TRUE(Manager()->IsSoundPropertiesRegistered(whistle, soSoundPool_InGame));
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    soProjectileManager::soFlybyManager& flyby = projectiles->GetFlybyManager();
    // The camera stands at the origin and looks along +z, so a positive z is ahead of it.
    flyby.SetCamera(maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 1.0f));

    wsProjectile* shell = pool.Allocate(1);
    ASSERT_NE(shell, nullptr);
    // Moves the one projectile and marks it as a candidate again, since a fly-by takes the mark
    // away.
    const auto candidate = [shell](float x, float y, float z) {
        shell->position = maVector3D(x, y, z);
        shell->flags |= wsProjectileFlag_FlybySound;
    };
    const auto isCandidate = [shell] { return (shell->flags & wsProjectileFlag_FlybySound) != 0; };
    const auto sounding = [&flyby] {
        int32_t count = 0;
        for (int32_t i = 0; i < soProjectileManager::soFlybyManager::kSlots; ++i)
            count += flyby.GetSlot(i).sample != nullptr ? 1 : 0;
        return count;
    };

    // Behind the camera, or beyond the radius: nothing, and still a candidate.
    candidate(0.0f, 0.0f, -50.0f);
    projectiles->CheckFlyby(shell);
    EXPECT_TRUE(isCandidate());
    candidate(0.0f, 0.0f, 150.0f);
    projectiles->CheckFlyby(shell);
    EXPECT_TRUE(isCandidate());
    EXPECT_EQ(sounding(), 0);

    // Five fly-bys, each after the cool-down: a ring of four, the fifth in the first's slot.
    SNV::Sample* first = nullptr;
    for (int32_t n = 1; n <= 5; ++n)
    {
        // Two seconds are longer than the longest cool-down of 1.5 s, so each round may start a
        // new fly-by.
        projectiles->Update(2.0f);
        // At (10, 0, 50) the projectile is about 51 away and ahead of the camera, which meets both
        // conditions.
        candidate(10.0f, 0.0f, 50.0f);
        projectiles->CheckFlyby(shell);
        EXPECT_FALSE(isCandidate());
        // The ring moves on before it is used, so the slots are taken in the order 1, 2, 3, 0 and
        // then 1 again.
        EXPECT_EQ(flyby.GetRingIndex(), n % 4) << n;
        EXPECT_GE(flyby.GetCooldown(), 1.0f);
        EXPECT_LE(flyby.GetCooldown(), 1.5f);
        const soProjectileManager::soFlybyManager::Slot& slot = flyby.GetSlot(n % 4);
        ASSERT_NE(slot.sample, nullptr) << n;
        EXPECT_EQ(slot.projectileId, int32_t(shell->slotIndex));
        if (n == 1)
            first = slot.sample;
        // The fifth fly-by has reached slot 1 again. The sample that was there has been released
        // and another one has its place.
        if (n == 5)
        {
            EXPECT_NE(slot.sample, first);
        }
        // A candidate during the cool-down loses its flag and plays nothing.
        candidate(10.0f, 0.0f, 50.0f);
        // During the cool-down the mark is removed without a sound, so this shell does not trigger
        // later when the time is up. The ring and the number of sounds stay as they were.
        projectiles->CheckFlyby(shell);
        EXPECT_FALSE(isCandidate());
        EXPECT_EQ(flyby.GetRingIndex(), n % 4);
        EXPECT_EQ(sounding(), std::min(n, 4));
    }
    // The release of the replaced sample is carried out by this update, which leaves the four in
    // the ring.
    SNV::System::Update();
    EXPECT_EQ(SNV::SoundSystem::GetSampleCount(), 4);

    // Each follows the projectile; once it is gone the fly-bys stop and are released.
    projectiles->Update(0.0f);
    // The samples start after some updates. Time steps of 0 let the manager follow the projectile
    // without moving its cool-down on.
    for (int32_t i = 0; i < 10 && !flyby.GetSlot(1).sample->HasState(SNV::SoundState_Playing); ++i)
    {
        SNV::System::Update();
        projectiles->Update(0.0f);
    }
    EXPECT_TRUE(SoNear(flyby.GetSlot(1).sample->GetPosition(), maVector3D(10.0f, 0.0f, 50.0f)))
        << SoText(flyby.GetSlot(1).sample->GetPosition());
    // The slot in the pool is freed, as when a shell hits something. The fly-bys forget the
    // projectile's id at once, while their samples need some updates to stop.
    pool.Free(shell);
    projectiles->Update(0.0f);
    EXPECT_EQ(flyby.GetSlot(1).projectileId, -1);
    for (int32_t i = 0; i < 10 && sounding() > 0; ++i)
    {
        SNV::System::Update();
        projectiles->Update(0.0f);
    }
    EXPECT_EQ(sounding(), 0);
    settings->soFlybyManager_SoundProperties = nullptr;
}
} // namespace

// ---- Ace kill ----

// The ace-kill records ("Loop" and "Breathing" looped), the ace-kill filter, minimum
// frequencies 500 Hz (ace kill) and 4 kHz (in the zone), and the ace-kill sound manager.
class AceKillSoundTest : public SoundManagerTest
{
protected:
    // The records, the filter and the two frequencies are put in place before the ace-kill manager
    // is created, since it looks them up at that moment.
    void SetUp() override
    {
        SoundManagerTest::SetUp();
        Manager()->SetPoolLocked(soSoundPool_InGame, false);
        // The names come from the manager itself, so records and slots cannot drift apart. The two
        // looped sounds use the long tone and the others the short click.
        for (int32_t i = 0; i < soAceKill::Sound_Count; ++i)
            Properties("global/sound/Effects/AceKill", soAceKill::GetSoundName(i),
                       i == soAceKill::Sound_Loop || i == soAceKill::Sound_Breathing ? "music" : "click",
                       i == soAceKill::Sound_Loop || i == soAceKill::Sound_Breathing);
        filter = new SNV::Filter();
        filter->SetName("AceKill");
        objects->GetRootFolder()->CreateFolderPath("Global/Sound/Filters")->AddObject(filter, false);
        settings->soAceKill_MinimumFrequency = 500.0f;
        settings->soAceKill_MinimumInTheZoneFrequency = 4000.0f;
        aceKill = soAceKill::CreateInstance();
    }
    // The ace kill gives back its filter's unit here, while the sound module that owns the unit is
    // still running.
    void TearDown() override
    {
        soAceKill::DestroyInstance();
        SoundManagerTest::TearDown();
    }
    // Gives the newest trace line, or an empty text when nothing has been traced since the lines
    // were cleared.
    std::string LastTrace() const
    {
        const size_t count = soAudio_GetTraceCount();
        return count > 0 ? soAudio_GetTraceLine(count - 1) : "";
    }

    SNV::Filter* filter = nullptr;
    soAceKill* aceKill = nullptr;
};

TEST_F(AceKillSoundTest, TheStateMachineFollowsTheAceKillAndSweepsTheFilter)
{
    // Drives one manager through a table of inputs and checks the state, the target cutoff, the
    // two flags and the trace after each step.
    ASSERT_NE(aceKill->GetDSP(), nullptr);
    EXPECT_EQ(aceKill->GetCurrentCutoff(), soAceKill::FullCutoff);
    // Short local names for the states keep the table below readable.
    enum : int32_t
    {
        None = soAceKill::State_None,
        Charging = soAceKill::State_Charging,
        Active = soAceKill::State_Active,
        Success = soAceKill::State_Success,
        Failure = soAceKill::State_Failure,
        InTheZone = soAceKill::State_InTheZone,
    };
    // A row holds the expected state before the step, the three inputs of Advance, and what must
    // be found after it. The state before is checked too, so a wrong earlier step is noticed at
    // the next row.
    struct Row
    {
        int32_t state;
        int32_t s;
        bool inTheZone;
        bool tutorial;
        int32_t next;
        float target;
        bool active;
        bool success;
        // The trace of the change ("" none); "!" the invalid-state warning.
        const char* trace;
    };
    // The rows form one continuous run, and each starts where the one before it ended; a row
    // cannot be moved or removed alone. Leaving Active with input 0 shows the tutorial's part:
    // with it the step is a success, without it an invalid state that falls back to None.
    const Row rows[] = {
        {None, 0, false, false, None, 22050.0f, false, false, ""},
        {None, 1, false, false, Charging, 22050.0f, false, false, "Charging"},
        {Charging, 1, false, false, Charging, 22050.0f, false, false, ""},
        {Charging, 2, false, false, Active, 500.0f, true, false, "Active"},
        {Active, 2, false, false, Active, 500.0f, true, false, ""},
        {Active, 3, false, false, Success, 22050.0f, false, true, "Success"},
        {Success, 4, false, false, Success, 22050.0f, false, true, ""},
        {Success, 2, false, false, Active, 500.0f, true, false, "Active"},
        {Active, 2, false, false, Active, 500.0f, true, false, ""},
        {Active, 4, false, false, Success, 22050.0f, false, true, "Success"},
        {Success, 0, true, false, InTheZone, 4000.0f, false, false, "InTheZone"},
        {InTheZone, 0, true, false, InTheZone, 4000.0f, false, false, ""},
        {InTheZone, 1, true, false, Charging, 4000.0f, false, false, "Charging"},
        {Charging, 0, true, false, InTheZone, 4000.0f, false, false, "InTheZone"},
        {InTheZone, 0, false, false, None, 22050.0f, false, false, "None"},
        {None, 2, false, false, Charging, 22050.0f, false, false, "Charging"},
        {Charging, 0, false, false, None, 22050.0f, false, false, "None"},
        {None, 1, false, false, Charging, 22050.0f, false, false, "Charging"},
        {Charging, 2, false, false, Active, 500.0f, true, false, "Active"},
        {Active, 5, false, false, Failure, 22050.0f, false, false, "Failure"},
        {Failure, 5, false, false, Failure, 22050.0f, false, false, ""},
        {Failure, 0, false, false, None, 22050.0f, false, false, "None"},
        {None, 1, false, true, Charging, 22050.0f, false, false, "Charging"},
        {Charging, 2, false, true, Active, 500.0f, true, false, "Active"},
        {Active, 0, false, true, Success, 22050.0f, true, true, "Tutorial Success"},
        {Success, 0, false, false, None, 22050.0f, false, false, "None"},
        {None, 1, false, false, Charging, 22050.0f, false, false, "Charging"},
        {Charging, 2, false, false, Active, 500.0f, true, false, "Active"},
        {Active, 0, false, false, None, 500.0f, true, false, "!"},
        // The invalid state changes nothing else; None's next update restores the cutoff.
        {None, 0, false, false, None, 22050.0f, false, false, ""},
        {None, 7, false, false, None, 22050.0f, false, false, "!"},
        {Charging, 3, false, false, None, 22050.0f, false, false, "!"},
    };
    // The construction's turn-on request is carried out by the first update; the second turns
    // the filter off again at full cutoff.
    aceKill->Advance(0, false, false);
    int32_t row = 0;
    for (const Row& r : rows)
    {
        SCOPED_TRACE(row++);
        // Some rows begin in Charging although the row before ended in None. One extra step with
        // input 1 takes the manager there before the row is checked.
        if (r.state == Charging && aceKill->GetState() == None)
            aceKill->Advance(1, false, false);
        ASSERT_EQ(aceKill->GetState(), r.state);
        soAudio_ClearTraceLines();
        // The log is not cleared but remembered, so that only the text added by this step is
        // searched for the warning.
        const std::string before = log.Text();
        aceKill->Advance(r.s, r.inTheZone, r.tutorial);
        EXPECT_EQ(aceKill->GetState(), r.next);
        EXPECT_EQ(aceKill->GetTargetCutoff(), r.target);
        EXPECT_EQ(aceKill->IsActive(), r.active);
        EXPECT_EQ(aceKill->IsSuccess(), r.success);
        const std::string warned = log.Text().substr(before.size());
        if (std::string(r.trace) == "!")
            EXPECT_TRUE(Contains(warned, "soAceKill: Invalid AceKill state encountered.")) << warned;
        else
            EXPECT_FALSE(Contains(warned, "Invalid AceKill state")) << warned;
        // Both an unchanged state and an invalid one must leave the trace empty; otherwise the
        // newest line has to name the change.
        if (std::string(r.trace).empty() || std::string(r.trace) == "!")
            EXPECT_EQ(soAudio_GetTraceCount(), 0u);
        else
            EXPECT_EQ(LastTrace(), std::string("soAceKill: State = ") + r.trace + ".");
        // The filter is on exactly while the cutoff is below full.
        EXPECT_EQ(filter->IsActive(), aceKill->GetCurrentCutoff() < soAceKill::FullCutoff);
    }
}

TEST_F(AceKillSoundTest, SuccessSweepsBackAtOnceAndInTheZoneRampsToItsFrequency)
{
    // Charges and activates the ace kill. The cutoff itself moves one step later than the state,
    // which is why a third step follows before it is checked.
    aceKill->Advance(1, false, false);
    aceKill->Advance(2, false, false);
    // The ramp of an activation is 0: the next sweep lands on the minimum.
    aceKill->Advance(2, false, false);
    EXPECT_EQ(aceKill->GetCurrentCutoff(), 500.0f);
    EXPECT_TRUE(filter->IsActive());
    ASSERT_NE(aceKill->GetSound(soAceKill::Sound_Enter), nullptr);
    ASSERT_NE(aceKill->GetSound(soAceKill::Sound_Loop), nullptr);
    // Loop waits for Enter's end.
    EXPECT_TRUE(aceKill->GetSound(soAceKill::Sound_Loop)->HasState(SNV::SoundState_Paused));
    EXPECT_FALSE(aceKill->GetSound(soAceKill::Sound_Enter)->HasState(SNV::SoundState_Paused));

    // In the step that brings the success the cutoff is still at 500. The next one jumps to full
    // and turns the filter off.
    aceKill->Advance(3, false, false);
    EXPECT_EQ(aceKill->GetCurrentCutoff(), 500.0f);
    aceKill->Advance(4, false, false);
    EXPECT_EQ(aceKill->GetCurrentCutoff(), soAceKill::FullCutoff);
    EXPECT_FALSE(filter->IsActive());
    // Muted at success, unmuted again by the sounds' pass outside cutscenes.
    EXPECT_FALSE(aceKill->GetSound(soAceKill::Sound_Loop)->HasState(SNV::SoundState_Muted));

    // Back to the zone: the in-the-zone frequency, reached at once (ramp 0).
    aceKill->Advance(0, true, false);
    EXPECT_EQ(aceKill->GetState(), soAceKill::State_InTheZone);
    EXPECT_EQ(aceKill->GetRampLength(), 0.0f);
    aceKill->Advance(0, true, false);
    EXPECT_EQ(aceKill->GetCurrentCutoff(), 4000.0f);
    EXPECT_TRUE(filter->IsActive());
    ASSERT_NE(aceKill->GetSound(soAceKill::Sound_Exit), nullptr);

    // Leaving the zone ramps back over 2 s: part of the way after one frame.
    aceKill->Advance(0, false, false);
    EXPECT_EQ(aceKill->GetRampLength(), 2.0f);
    aceKill->Advance(0, false, false);
    EXPECT_GT(aceKill->GetCurrentCutoff(), 4000.0f);
    EXPECT_LT(aceKill->GetCurrentCutoff(), soAceKill::FullCutoff);
    EXPECT_TRUE(filter->IsActive());
    // Runs until the cutoff is full again. The limit of 200 steps is far more than a 2 s ramp
    // needs and keeps a stuck ramp from hanging the test.
    for (int32_t i = 0; i < 200 && aceKill->GetCurrentCutoff() < soAceKill::FullCutoff; ++i)
        aceKill->Advance(0, false, false);
    EXPECT_EQ(aceKill->GetCurrentCutoff(), soAceKill::FullCutoff);
    EXPECT_FALSE(filter->IsActive());
}

TEST_F(AceKillSoundTest, AResetReleasesTheSoundsAndDestructionGivesBackTheFilter)
{
    aceKill->Advance(1, false, false);
    aceKill->Advance(2, false, false);
    ASSERT_NE(aceKill->GetSound(soAceKill::Sound_Enter), nullptr);
    // The pointer is kept to look at the sample after the manager has dropped it. That works
    // because no module update runs in between to destroy the sample.
    SNV::Sound* enter = aceKill->GetSound(soAceKill::Sound_Enter);
    aceKill->Reset();
    EXPECT_EQ(aceKill->GetState(), soAceKill::State_None);
    EXPECT_FALSE(aceKill->IsActive());
    EXPECT_EQ(aceKill->GetSound(soAceKill::Sound_Enter), nullptr);
    // The reset has asked for the destruction of the sample, and the request is still pending.
    EXPECT_NE(enter->GetRequests() & SNV::SoundRequest_Destroy, 0u);
    // The filter's unit survives a reset and goes with the manager's destruction, which brings the
    // count back to the number from SetUp.
    EXPECT_GT(SNV::GetResourceCount(SNV::ResourceType_DSP), m_dspsAtStart);
    soAceKill::DestroyInstance();
    EXPECT_FALSE(filter->IsActive());
    EXPECT_EQ(filter->GetUnitCount(), 0);
    EXPECT_EQ(SNV::GetResourceCount(SNV::ResourceType_DSP), m_dspsAtStart);
}

TEST_F(SoundManagerTest, AceKillWithoutItsRecordsOrFilterReportsThemAndStaysSilent)
{
    // Neither the records nor the filter are in the database here. Each is named in the log, and
    // the manager is created regardless.
    Manager();
    soAceKill* aceKill = soAceKill::CreateInstance();
    EXPECT_TRUE(Contains(log.Text(), "Failed to find ace kill sound effect properties </global/sound/Effects/AceKill/Enter>."));
    EXPECT_TRUE(Contains(log.Text(), "Failed to find filter <global/sound/Filters/AceKill>."));
    EXPECT_EQ(aceKill->GetDSP(), nullptr);
    // The state machine runs on without them, so game code that asks for the state is not affected
    // by missing sounds.
    aceKill->Advance(1, false, false);
    aceKill->Advance(2, false, false);
    EXPECT_EQ(aceKill->GetState(), soAceKill::State_Active);
    EXPECT_EQ(aceKill->GetSound(soAceKill::Sound_Enter), nullptr);
    // There are five sounds, numbered 0 to 4; a number past the end gives a fixed name instead of
    // reading outside the table.
    EXPECT_STREQ(soAceKill::GetSoundName(5), "UnknownAceKillEnum");
    soAceKill::DestroyInstance();
}

TEST_F(AceKillSoundTest, OfflineNoiseThroughTheAceKillFilterLosesItsHighs)
{
    // Plays looped noise with the ace-kill filter off and then on, and compares the two spectra in
    // a low and in a high band.
    SNV::SoundProperties* noise = Properties("global/sound/test", "Noise", "noise", true);
    // The filter is attached to the record before the sample is made from it, so the sample takes
    // it along.
    noise->Filters.push_back(filter);
    // An ambient filter without a shape applies everywhere: the ace-kill sounds placed it so.
    filter->SetType(SNV::Filter::Ambient);
    ASSERT_EQ(SNV::FilterSystem::GetGeometryCount(), 1);
    Manager()->RegisterSoundProperties(noise, soSoundPool_InGame);
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    // Settle the filter off at full cutoff.
    aceKill->Advance(0, false, false);
    aceKill->Advance(0, false, false);
    ASSERT_FALSE(filter->IsActive());
    SNV::Sample* sample = SNV::SoundSystem::CreateSample(noise);
    ASSERT_NE(sample, nullptr);
    sample->Play();
    // Renders first and updates the module after it, and returns the left channel. The ace kill is
    // not advanced here, so the cutoff stays as it is during the measurement.
    const auto render = [](size_t frames) {
        std::vector<float> out(frames * 2);
        EXPECT_EQ(SNV::System::GetSystem()->renderOffline(out.data(), uint32_t(frames)), SNV::Mixer::Result::Ok);
        SNV::System::Update();
        return snvTest::ChannelOf(out, 0);
    };
    // The first period is thrown away: the sample gets its channel and starts in it. The second
    // holds one whole period of steady noise.
    render(k_soNoisePeriod);
    ASSERT_NE(sample->GetChannel(), nullptr);
    const std::vector<float> open = render(k_soNoisePeriod);
    ASSERT_GT(snvTest::Rms(open), 0.01);

    // Charge, activate, and one step more for the cutoff to arrive at 500.
    aceKill->Advance(1, false, false);
    aceKill->Advance(2, false, false);
    aceKill->Advance(2, false, false);
    ASSERT_EQ(aceKill->GetCurrentCutoff(), 500.0f);
    ASSERT_TRUE(filter->IsActive());
    SNV::System::Update();
    // Past the filter's settling.
    render(k_soNoisePeriod);
    const std::vector<float> filtered = render(k_soNoisePeriod);
    // Writes both recordings into one file for listening when the environment variable names a
    // folder. Each value is written twice, because the writer takes stereo and the recordings have
    // one channel.
    if (const char* wav = std::getenv("TW_SOUND_WAV_DIR"))
    {
        std::vector<float> stereo;
        for (const std::vector<float>* part : {&open, &filtered})
            for (float v : *part)
            {
                stereo.push_back(v);
                stereo.push_back(v);
            }
        snvTest::WriteWav(std::string(wav) + "/acekill_noise.wav", stereo);
    }

    // Bins are 10 Hz apart: below 300 Hz and from 2 kHz up to 20 kHz.
    const double low = snvTest::Db(std::sqrt(SoBandPower(filtered, 1, 29) / SoBandPower(open, 1, 29)));
    // Bins 200 to 2000 are 2 to 20 kHz. At two octaves above the cutoff and more, the noise must
    // have lost at least 20 dB.
    const double high = snvTest::Db(std::sqrt(SoBandPower(filtered, 200, 2000) / SoBandPower(open, 200, 2000)));
    EXPECT_GE(low, -1.0) << low;
    EXPECT_LE(low, 0.5) << low;
    EXPECT_LE(high, -20.0) << high;
    sample->Release();
    // The ace kill is destroyed before the last check, which shows that the filter's placement in
    // the world goes with it.
    soAceKill::DestroyInstance();
    EXPECT_EQ(SNV::FilterSystem::GetGeometryCount(), 0);
}

// ---- Sea and weather ----

// The sea's record (a looped stream of noise) and the level's ocean at height 0, over terrain
// the test describes; the weather's three events in project slot 0.
class AmbientSoundTest : public SoundManagerTest
{
protected:
    // Prepares the sea and the weather. The sea's record is registered when the ocean is created,
    // so its setting comes first.
    void SetUp() override
    {
        SoundManagerTest::SetUp();
        Manager()->SetPoolLocked(soSoundPool_InGame, false);
        settings->soOcean_SoundProperties =
            Properties("global/sound/effects/environmental", "ocean", "noise", true);
        settings->soOcean_SoundProperties->m_mode = SNV::SoundProperties::Mode_3D;
        // The first part of a path is the project's name, "W", and the rest is the group and the
        // event within it, as in the project text above.
        settings->soEnvironmentEffectsManager_RainEffectPath = "W/Weather/Rain";
        settings->soEnvironmentEffectsManager_SnowEffectPath = "W/Weather/Snow";
        settings->soEnvironmentEffectsManager_WindEffectPath = "W/Weather/Wind";
        ocean = soOcean::CreateInstance();
        ocean->SetOcean(&oceanSettings);
        // The weather events' project and its bank, as memory files the module's callbacks find.
        m_weatherBank = SoNoiseBank();
        // The files are registered by address, so the bank and the text are members that stay in
        // place until TearDown has unregistered them.
        fiMemoryFile_Register("sound/weathernoise.w32", m_weatherBank.data(), uint32_t(m_weatherBank.size()));
        m_weatherProject = k_soWeatherProject;
        fiMemoryFile_Register("sound/weather.w32", m_weatherProject.data(), uint32_t(m_weatherProject.size()));
    }
    // The effects and streams are released first, and the update carries that out. Only then are
    // the project unloaded and the memory files behind it removed.
    void TearDown() override
    {
        soEnvironmentEffectsManager::DestroyInstance();
        soOcean::DestroyInstance();
        soAceKill::DestroyInstance();
        SNV::System::Update();
        SNV::System::UnloadProject(0);
        SNV::System::ClearProjects();
        fiMemoryFile_Unregister("sound/weather.w32");
        fiMemoryFile_Unregister("sound/weathernoise.w32");
        SoundManagerTest::TearDown();
    }

    // Terrain below the sea where x > coast, above it elsewhere; every point asked is kept.
    struct Terrain
    {
        // The default coast lies so far to the west that each point asked for is sea; a test sets
        // a coast of its own where it needs land.
        float coast = -1.0e9f;
        std::vector<maVector3D> asked;
    };
    static float Height(const maVector3D& point, void* user)
    {
        // The sea's surface is at 0, so -5 means water over the ground and 20 means land. The
        // points are kept to show where the search has looked.
        auto* terrain = static_cast<Terrain*>(user);
        terrain->asked.push_back(point);
        return point.x > terrain->coast ? -5.0f : 20.0f;
    }

    static SNV::Effect* Effect(uint32_t handle) { return SNV::EffectSystem::Get(handle); }
    static float ParameterOf(SNV::Effect* effect, const char* name)
    {
        // Gives -1 when the effect or the parameter is missing. The parameters in the project
        // start at 0, so -1 cannot be taken for a real value.
        SNV::Parameter* parameter = effect != nullptr ? effect->FindParameter(name) : nullptr;
        return parameter != nullptr ? parameter->GetValue() : -1.0f;
    }

    gfxOceanSettings oceanSettings;
    soOcean* ocean = nullptr;
    std::vector<uint8_t> m_weatherBank;
    std::string m_weatherProject;
};

TEST_F(AmbientSoundTest, AHighCameraMissesEveryUpdateAndTheSeaSoundGoesOnTheEleventh)
{
    // Follows the sea's search through ten misses to the release of its stream, then checks where
    // the next search looks.
    Terrain sea;
    EXPECT_TRUE(Manager()->IsSoundPropertiesRegistered(settings->soOcean_SoundProperties, soSoundPool_InGame));
    // All sea: the three points of the first set, 35 out, averaged in turn.
    ocean->Advance(maVector3D(0.0f, 100.0f, 0.0f), &Height, &sea);
    // One update asks for three points, a third of a circle apart. The second lies straight behind
    // the camera at z = -35.
    ASSERT_EQ(sea.asked.size(), 3u);
    EXPECT_NEAR(sea.asked[1].z, -35.0f, 1e-4f);
    SNV::Sound* stream = ocean->GetStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetKind(), SNV::SoundKind_Stream);
    EXPECT_EQ(ocean->GetBestStep(), 0);
    // ((p0 + p1) / 2 + p2) / 2 with p0 = (30.31, 17.5), p1 = (0, -35), p2 = (-30.31, 17.5).
    EXPECT_NEAR(ocean->GetShorePoint(0).x, -7.5777f, 1e-3f);
    EXPECT_NEAR(ocean->GetShorePoint(0).z, 4.375f, 1e-3f);

    sea.asked.clear();
    for (int32_t update = 1; update <= 10; ++update)
    {
        // At a height of 350 the update counts a miss without asking for the ground. The stream
        // survives ten of them, so a short climb does not cut the sound.
        ocean->Advance(maVector3D(0.0f, 350.0f, 0.0f), &Height, &sea);
        EXPECT_EQ(ocean->GetMisses(), update);
        EXPECT_EQ(ocean->GetStream(), stream) << "still there after " << update << " misses";
    }
    EXPECT_TRUE(sea.asked.empty()) << "no search at 350 or higher";
    // The search steps run 1..10 and round again.
    EXPECT_EQ(ocean->GetSearchStep(), 10);
    // The eleventh miss releases the stream and forgets the best step. The search step has wrapped
    // from 10 back to 1.
    ocean->Advance(maVector3D(0.0f, 500.0f, 0.0f), &Height, &sea);
    EXPECT_EQ(ocean->GetSearchStep(), 1);
    EXPECT_EQ(ocean->GetStream(), nullptr);
    EXPECT_EQ(ocean->GetBestStep(), -1);

    // Low again over land: the ring grows by 35 a step.
    Terrain land;
    // The coast lies so far to the east that no point is sea, and the search finds nothing to
    // sound at.
    land.coast = 1.0e9f;
    ocean->Advance(maVector3D(0.0f, 100.0f, 0.0f), &Height, &land);
    ASSERT_EQ(land.asked.size(), 3u);
    // Twelve updates so far: the first set again, step 1 at 70.
    EXPECT_NEAR(land.asked[0].x, 60.6218f, 1e-3f);
    EXPECT_NEAR(land.asked[0].z, 35.0f, 1e-3f);
    EXPECT_EQ(ocean->GetStream(), nullptr);
}

TEST_F(AmbientSoundTest, OnACoastTheSeaSoundSitsBetweenTheLastTwoSeaHits)
{
    // Sea east of x = 0; the camera stands on the shore.
    Terrain coast;
    coast.coast = 0.0f;
    ocean->Advance(maVector3D(0.0f, 50.0f, 0.0f), &Height, &coast);
    // The second update asks the second set, which is turned against the first, so its eastern
    // point lies on the other side of the x axis.
    ocean->Advance(maVector3D(0.0f, 50.0f, 0.0f), &Height, &coast);
    // One hit of each set: (30.31, 17.5), then (30.31, -17.5).
    EXPECT_NEAR(ocean->GetShorePoint(0).z, 17.5f, 1e-3f);
    EXPECT_NEAR(ocean->GetShorePoint(1).z, -17.5f, 1e-3f);
    // The sound sits halfway between the two hits: z = (17.5 - 17.5) / 2 = 0, and x stays at 30.31
    // because both share it.
    const maVector3D middle = ocean->GetSoundPosition();
    EXPECT_NEAR(middle.x, 30.3109f, 1e-3f);
    EXPECT_NEAR(middle.z, 0.0f, 1e-4f);
    ASSERT_NE(ocean->GetStream(), nullptr);
    // The position is handed to the stream as well, and it must be the same as the one the ocean
    // reports.
    SNV::System::Update();
    EXPECT_NEAR(ocean->GetStream()->GetPosition().x, middle.x, 1e-3f);
    EXPECT_NEAR(ocean->GetStream()->GetPosition().z, 0.0f, 1e-4f);

    // A level reset releases the sound; the next sea found brings it back.
    Manager()->ResetLevel();
    EXPECT_EQ(ocean->GetStream(), nullptr);
    ocean->Advance(maVector3D(0.0f, 50.0f, 0.0f), &Height, &coast);
    EXPECT_NE(ocean->GetStream(), nullptr);
    // Without an ocean that is present the update does nothing.
    oceanSettings.Enabled = false;
    const int32_t misses = ocean->GetMisses();
    // With the ocean disabled, Update must return before it counts, so the number of misses is
    // compared before and after.
    ocean->Update(0.1f);
    EXPECT_EQ(ocean->GetMisses(), misses);
}

TEST_F(AmbientSoundTest, RainBeatsSnowAndTheWeatherFollowsThePlayer)
{
    // A row gives rain and snow and the path that must win. Rain above 0 comes first whatever the
    // snow, then snow above 0, and otherwise the wind. A negative amount counts as none.
    struct Case
    {
        float rain;
        float snow;
        const char* path;
        const char* trace;
    };
    const Case cases[] = {
        {0.5f, 0.5f, "rain", "soEnvironmentEffectsManager is returning Rain effect!"},
        {0.0f, 0.3f, "snow", "soEnvironmentEffectsManager is returning Snow effect!"},
        {0.0f, 0.0f, "wind", "soEnvironmentEffectsManager is returning Wind effect! (no rain and no snow)"},
        {-1.0f, 0.0f, "wind", "soEnvironmentEffectsManager is returning Wind effect! (no rain and no snow)"},
    };
    for (const Case& c : cases)
    {
        gfxStageSettings stage;
        stage.Rain = c.rain;
        stage.Snow = c.snow;
        EXPECT_STREQ(soEnvironmentEffectsManager::ChoosePath(stage, "rain", "snow", "wind"), c.path) << c.rain;
        // The choice also leaves a trace line, and the newest one must name the effect just
        // returned.
        EXPECT_TRUE(Contains(soAudio_GetTraceLines().back(), c.trace)) << c.rain;
    }
    struct Speed
    {
        float speed;
        float normalised;
    };
    // The speed is divided by 200 and held between 0 and 1: 100 gives 0.5, while -10 and 450 end
    // at the limits.
    for (const Speed& s : {Speed{-10.0f, 0.0f}, Speed{0.0f, 0.0f}, Speed{100.0f, 0.5f}, Speed{200.0f, 1.0f},
                           Speed{450.0f, 1.0f}})
        EXPECT_FLOAT_EQ(soEnvironmentEffectsManager::SpeedNormalised(s.speed), s.normalised) << s.speed;

    // The events can be made only when the project and its data are loaded.
    SNV::System::LoadProject(0, "weather");
    SNV::System::LoadProjectData(0);
    soEnvironmentEffectsManager* weather = soEnvironmentEffectsManager::CreateInstance();
    // No stage yet: warned, nothing made, asked again next time.
    weather->TakeStage(nullptr, 7);
    EXPECT_TRUE(Contains(log.Text(), "Current stage settings is null! Environmental sound effect will not play!"));
    EXPECT_FALSE(weather->HasStage());
    EXPECT_EQ(weather->GetEffect(), 0u);

    gfxStageSettings stormy;
    // There is far more snow than rain here, and the rain must win all the same.
    stormy.Rain = 0.2f;
    stormy.Snow = 0.9f;
    weather->TakeStage(&stormy, 7);
    SNV::Effect* effect = Effect(weather->GetEffect());
    ASSERT_NE(effect, nullptr);
    // The effect's own path leaves out the project's name, so "W/Weather/Rain" is seen here as
    // "Weather/Rain".
    EXPECT_STREQ(effect->GetPath().c_str(), "Weather/Rain");
    EXPECT_EQ(weather->GetPlayerId(), 7);
    SNV::System::Update();
    EXPECT_TRUE(effect->IsPlaying());
    // A stage taken stays: a later one changes nothing.
    gfxStageSettings clear;
    weather->TakeStage(&clear, 8);
    EXPECT_EQ(Effect(weather->GetEffect()), effect);

    // The pair is the player's speed and height above ground. The speed is normalised, 100 / 200 =
    // 0.5, while the distance goes through as it is.
    weather->Drive({100.0f, 420.0f});
    EXPECT_FLOAT_EQ(ParameterOf(effect, "Speed Normalised"), 0.5f);
    EXPECT_FLOAT_EQ(ParameterOf(effect, "ground distance"), 420.0f);
    // 350 is above the 200 that count as full speed, so the parameter stays at 1.
    weather->Drive({350.0f, 12.5f});
    EXPECT_FLOAT_EQ(ParameterOf(effect, "Speed Normalised"), 1.0f);
    EXPECT_FLOAT_EQ(ParameterOf(effect, "ground distance"), 12.5f);

    // A reset stops the effect and forgets the stage: the next stage chooses again.
    weather->Reset();
    EXPECT_EQ(weather->GetEffect(), 0u);
    EXPECT_FALSE(weather->HasStage());
    SNV::System::Update();
    weather->TakeStage(&clear, 9);
    ASSERT_NE(Effect(weather->GetEffect()), nullptr);
    EXPECT_STREQ(Effect(weather->GetEffect())->GetPath().c_str(), "Weather/Wind");
    soEnvironmentEffectsManager::DestroyInstance();
    // The stopped effects are removed by this update, and none may remain.
    SNV::System::Update();
    EXPECT_EQ(SNV::EffectSystem::GetCount(), 0);
}

TEST_F(AmbientSoundTest, TheWeatherTakesTheAceKillFilter)
{
    // The filter is added before the ace kill is created, since that is when it is looked up.
    auto* filter = new SNV::Filter();
    filter->SetName("AceKill");
    objects->GetRootFolder()->CreateFolderPath("Global/Sound/Filters")->AddObject(filter, false);
    // The ace kill has to exist before the weather takes its stage, because the weather gets the
    // filter from it when the effect is made.
    const soAceKill* aceKill = soAceKill::CreateInstance();
    ASSERT_EQ(aceKill->GetFilter(), filter);
    SNV::System::LoadProject(0, "weather");
    SNV::System::LoadProjectData(0);
    soEnvironmentEffectsManager* weather = soEnvironmentEffectsManager::CreateInstance();
    gfxStageSettings stage;
    // A player id of -1 means no player; the effect is made all the same.
    weather->TakeStage(&stage, -1);
    SNV::Effect* effect = Effect(weather->GetEffect());
    ASSERT_NE(effect, nullptr) << log.Text();
    ASSERT_EQ(effect->GetFilterCount(), 1);
    EXPECT_EQ(uint32_t(effect->GetFilterId(0)), filter->GetUniqueId());
}

// ---- Entity sounds ----

TEST_F(AmbientSoundTest, TheEngineEventLivesWithin500MetresAndGetsTheParametersItHas)
{
    // The engine's event is in the same project as the weather's. It has rpm, crossfade and speed
    // but no load parameter.
    SNV::System::LoadProject(0, "weather");
    SNV::System::LoadProjectData(0);
    soPlaneEngineType engine;
    engine.RPMFractionMinimumInAir = 0.3f;
    // Smoothing factors of 1 take over a new value completely in one update, so the results can be
    // checked after a single step.
    engine.RPMSmooth = 1.0f;
    engine.LoadSmooth = 1.0f;
    soPlaneType type;
    type.PlaneEngineType = &engine;
    type.AI_EngineEventPath = "W/Engine/NoLoad";
    {
        // The component lives in a scope of its own, so its destructor is shown to release the
        // event it still holds.
        soEngineComponent component(soComponentSetup(), &type, false);
        soComponentUpdateInfo info;
        info.active = true;
        info.volume = 0.8f;
        // Distances are passed squared. 499 squared lies just inside the limit of 500 metres, and
        // 501 squared below lies just outside.
        info.distanceSquared = 499.0f * 499.0f;
        soEngineInput input;
        input.speed = 50.0f;
        input.maxAirSpeed = 100.0f;
        input.diveMaxSpeedMultiplier = 1.5f;
        input.pitch = -0.8f;
        component.UpdateWith(info, input);
        SNV::Effect* effect = Effect(component.m_effect);
        ASSERT_NE(effect, nullptr);
        // No "load" in the event: the other three are still driven.
        EXPECT_EQ(component.m_parameters[soEngineComponent::Parameter_Load], -1);
        // The speed is half of the maximum air speed, and the resulting fraction of 0.5 on a range
        // of 0 to 2 gives 1.
        EXPECT_FLOAT_EQ(ParameterOf(effect, "rpm"), 1.0f) << "RPM 0.5 on the parameter's 0..2";
        // The dive's top speed is 100 x 1.5 = 150, so the crossfade is the downward pitch of 0.8
        // times 50 / 150, about 0.267.
        EXPECT_NEAR(ParameterOf(effect, "crossfade"), 0.8f * 50.0f / 150.0f, 1e-5f);
        const float speed = ParameterOf(effect, "speed normalised");
        // The normalised speed of 50 / 100 is multiplied by a factor between 0.8 and 1.2, so only
        // the range can be checked.
        EXPECT_GE(speed, 0.5f * 0.8f);
        EXPECT_LE(speed, 0.5f * 1.2f);
        EXPECT_FLOAT_EQ(effect->GetVolume(), 0.8f);
        // 501 m: the event is released.
        info.distanceSquared = 501.0f * 501.0f;
        component.UpdateWith(info, input);
        EXPECT_EQ(component.m_effect, 0u);
        EXPECT_FALSE(component.m_active);
        // Back at 10 metres the component makes a new event, so being out of range is not final.
        info.distanceSquared = 100.0f;
        component.UpdateWith(info, input);
        EXPECT_NE(Effect(component.m_effect), nullptr);
    }
    // The release asked for by the destructor is carried out here, and no effect may be left.
    SNV::System::Update();
    EXPECT_EQ(SNV::EffectSystem::GetCount(), 0);
}

// A damage type over a long noise record, in a module with room for more than 128 samples.
class DamageSoundTest : public SoundManagerTest
{
protected:
    // Above the 128 hit slots, so that the table of the component and not the module is the limit
    // that is met. It is set here because SetUp of the base reads it.
    DamageSoundTest() { m_maxSamples = 300; }

    void SetUp() override
    {
        SoundManagerTest::SetUp();
        Manager()->SetPoolLocked(soSoundPool_InGame, false);
        // The noise is looped, so a playing hit does not end by itself and free its slot during
        // the test.
        damage.DamageMetal_Properties = Properties("global/sound/effects/damage", "hitmetal", "noise", true);
        // No delay between hits and no ricochets: then each hit asks for a slot of its own, and
        // the count can be predicted.
        settings->m_soDamageComponent_DamagePlaybackDelay = 0.0f;
        settings->soPlaneCommon_RicochetProbability = 0.0f;
    }

    // The hit sounds are kept in a table shared by all damage components, which outlives them, so
    // it is emptied here before the module is shut down.
    void TearDown() override
    {
        soDamageComponent::ClearHitSounds();
        SNV::System::Update();
        SoundManagerTest::TearDown();
    }

    soDamageType damage;
};

TEST_F(DamageSoundTest, The129thHitRunsOutOfSlotsAndANewComponentLosesNoPlayingHit)
{
    // This capture belongs to the test and hides the fixture's, so the checks below read only
    // messages from here on.
    twLogCapture log;
    auto component = std::make_unique<soDamageComponent>(soComponentSetup(), &damage);
    ASSERT_TRUE(FramesUntil([] { return !soSoundManager::IsLoadingSounds(); }));
    soComponentUpdateInfo info;
    info.active = true;
    info.timeStep = 0.01f;
    evEvent_DamageEffect hit;
    hit.m_source = 3;
    hit.m_weaponType = 1;
    // Time has to move on between two hits, so an update with a small step comes before each of
    // them. The loop fills the table to its last slot.
    for (int32_t i = 0; i < soDamageComponent::kHitSlots; ++i)
    {
        component->Update(info);
        component->OnDamage(hit);
    }
    EXPECT_EQ(soDamageComponent::GetHitSoundCount(), soDamageComponent::kHitSlots);
    EXPECT_FALSE(Contains(log.Text(), "soDamageComponent has run out of damage sound slots!"));
    component->Update(info);
    // The 129th hit finds no slot. It is reported and dropped, and the sounds already in the table
    // are kept.
    component->OnDamage(hit);
    EXPECT_TRUE(Contains(log.Text(), "soDamageComponent has run out of damage sound slots!"));
    // The counter of chosen hits includes the refused one, because the choice of the sound is made
    // before a slot is looked for.
    EXPECT_EQ(component->m_hitsChosen, soDamageComponent::kHitSlots + 1);
    // The module plays as many as it has voices; those left over end and leave the table.
    Frame();
    component->Update(info);
    // How many are left depends on the module's voices, so the number is taken as found and used
    // for the comparisons below.
    const int32_t playing = soDamageComponent::GetHitSoundCount();
    EXPECT_GT(playing, 0);
    // Another damage component (a respawn's) keeps the table; the level's reset empties it.
    soDamageComponent other(soComponentSetup(), &damage);
    component->Update(info);
    EXPECT_EQ(soDamageComponent::GetHitSoundCount(), playing);
    // Destroying the component that made the hits leaves them alone too; they belong to the table.
    component.reset();
    EXPECT_EQ(soDamageComponent::GetHitSoundCount(), playing);
    // This is the one call here that empties the table, and it does so at once.
    soDamageComponent::ClearHitSounds();
    EXPECT_EQ(soDamageComponent::GetHitSoundCount(), 0);
}
