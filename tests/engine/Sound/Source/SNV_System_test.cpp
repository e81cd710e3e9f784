/*
 * Drives the sound system's static interface through whole start-up, update and shutdown cycles
 * and checks the results in three places: the mixer's own getters, the captured log and the
 * module's getters. The tests share a fixture that brings the file system up, selects the offline
 * output and fills a small configuration, but leaves the call to Startup to the test. Because the
 * module, its output options and its hooks are global state, they must be set before Startup and
 * put back afterwards, which the fixture's destructor does even when a test stops early. A table
 * covers the start-up variants, and the later tests cover release listeners, step order, 3D
 * listeners, file callbacks, 3D settings and the game's real configuration record.
 */
#include "Sound/SNV_System.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "FileIO/FI_Stream.h"
#include "Sound/SNV_Bank.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Diagnostics.h"
#include "TW_TestSupport.h"

namespace
{
using SNV::Mixer::Result;

// Answers no for every fatal message, which is what lets the bad-configuration row read its
// messages from the log and still see Startup return true.
bool SystemTestNeverFatal(int32_t)
{
    return false;
}

// Exact float comparison is enough here: the expected values are small whole numbers that a float
// holds exactly, and they are stored and read back without arithmetic.
bool VecIs(const maVector3D& v, float x, float y, float z)
{
    return v.x == x && v.y == y && v.z == z;
}

// Stands in for the allocator of the mixer's memory block and refuses any size, so that start-up
// meets an allocation failure on demand.
void* SystemTestRefuse(size_t)
{
    return nullptr;
}

// The engine file system with memory files and the stream manager, traces on "audio", fatal
// messages that do not end the program, the log captured, and the offline output.
class SoundSystemTest : public ::testing::Test
{
protected:
    // The members, log capture included, are built before this body runs, so messages from the
    // file system's start-up are captured as well.
    SoundSystemTest() : m_environment({"tarnwing", "-audio"})
    {
        m_previousFatal = crLog_SetFatalTest(crLog_GetInstance(), SystemTestNeverFatal);
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_maxMemoryFiles = 8;
        // Leaves room for the 28 streams the sound module's pool claims, with others to spare.
        options.m_maxAsyncStreams = 64;
        fiSystem_Startup(&options);
        SNV::OutputOptions output;
        output.output = SNV::Mixer::OutputType::Offline;
        SNV::System::SetOutputOptions(output);
        // Counted in megabytes: the value 1 shows up in the refused-allocation message as 1048576
        // bytes.
        m_configuration.MemoryPoolSize = 1;
        m_configuration.MaxSamples = 64;
        m_configuration.MaxStreams = 8;
        m_configuration.MaxEffects = 64;
        m_configuration.MaxFilters = 16;
        m_configuration.MaxVirtualChannels = 64;
        m_configuration.MaxSoftwareChannels = 32;
        m_configuration.StreamBufferSize = 16384;
        m_configuration.m_loadLimit = 8;
        m_configuration.m_audibilityThreshold = 0.1f;
        std::strcpy(m_configuration.m_mediaPath, "sound/");
        SNV::ResetReportCounts();
    }

    // Shutdown comes first, while the file system and the hooks it may call are still in place. It
    // may be the second or third shutdown of a test, which the module must accept. The fatal test
    // is restored last, so a message logged during the teardown still cannot end the program.
    ~SoundSystemTest() override
    {
        SNV::System::Shutdown();
        SNV::System::SetOutputOptions(SNV::OutputOptions());
        SNV::System::SetHooks(SNV::SystemHooks());
        fiSystem_Shutdown();
        crLog_SetFatalTest(crLog_GetInstance(), m_previousFatal);
    }

    twScopedEnvironment m_environment;
    crLogFatalTest m_previousFatal = nullptr;
    SNV::Configuration m_configuration;
    twLogCapture m_log;
};

// One row of the start-up table: what to change before Startup, and what the mixer and the log
// must show afterwards. The mode and buffer count are compared only when initFlags is not 0; in
// the other rows they are fillers.
struct StartupCase
{
    const char* name;
    std::function<void(SNV::Configuration&, SNV::OutputOptions&)> setUp;
    // The value Startup returns. It can be true while initFlags is 0, since a mixer whose second
    // initialisation failed is reported but does not fail the start-up.
    bool started;
    uint32_t initFlags;           // 0: the mixer is not initialised
    SNV::Mixer::SpeakerMode mode;
    uint32_t bufferCount;
    // Pieces of text that must occur somewhere in the case's log; neither their order nor the rest
    // of the line is checked.
    std::vector<std::string> logged;
    std::vector<std::string> notLogged;
};
}  // namespace

TEST_F(SoundSystemTest, StartupFollowsConfigurationAndDriver)
{
    using SNV::Mixer::SpeakerMode;
    // The refused modes are a mask with one bit per speaker mode, at the position of the
    // enumerator's value, so several modes can be refused together.
    const uint32_t sevenOne = 1u << uint32_t(SpeakerMode::SevenPointOne);
    const uint32_t stereo = 1u << uint32_t(SpeakerMode::Stereo);
    // The timing lines follow from the buffer count: 4 blocks of 21.33 ms make 85.33 ms, and 10
    // blocks make 213.33 ms. In the flags, the network adds 0x20 (0x0B to 0x2B), and the speaker
    // fallback drops 0x08 and adds 0x80 (0x0B to 0x83). Only capability bit 2 deepens the buffers,
    // which is why the row with 1 | 4 still expects 4.
    const StartupCase cases[] = {
        {"plain", [](SNV::Configuration&, SNV::OutputOptions&) {}, true, 0x0B, SpeakerMode::Stereo, 4,
         {"FMOD Versions: EventSystem 42209, Network 0, System 42209.", "FMOD speaker mode set to <SPEAKER MODE: Stereo>.",
          "FMOD Mixer blocksize        = 21.33 ms", "FMOD Mixer Total buffersize = 85.33 ms",
          "FMOD Mixer Average Latency  = 53.33 ms"},
         {"Warning"}},
        {"network", [](SNV::Configuration& c, SNV::OutputOptions&) { c.NetworkEnabled = true; }, true, 0x2B,
         SpeakerMode::Stereo, 4, {"Network 42209"}, {}},
        {"emulated driver: deep buffers", [](SNV::Configuration&, SNV::OutputOptions& o) { o.offlineCaps = 2; },
         true, 0x0B, SpeakerMode::Stereo, 10, {"FMOD Mixer Total buffersize = 213.33 ms"}, {}},
        {"other capability bits keep the default buffers",
         [](SNV::Configuration&, SNV::OutputOptions& o) { o.offlineCaps = 1 | 4; }, true, 0x0B, SpeakerMode::Stereo,
         4, {}, {}},
        {"speaker mode from the driver",
         [](SNV::Configuration&, SNV::OutputOptions& o) { o.offlineMode = SpeakerMode::SevenPointOne; }, true, 0x0B,
         SpeakerMode::SevenPointOne, 4, {"<SPEAKER MODE: 7.1>"}, {}},
        {"refused mode falls back to 2 once",
         [sevenOne](SNV::Configuration&, SNV::OutputOptions& o) {
             // The driver proposes the very mode it then refuses, so the first initialisation
             // fails; stereo is not in the mask, so the retry succeeds.
             o.offlineMode = SpeakerMode::SevenPointOne;
             o.offlineRefusedModes = sevenOne;
         },
         true, 0x83, SpeakerMode::Stereo, 4,
         {"Could not initialise FMOD with selected speaker setting! Setting to Mono.", "<SPEAKER MODE: Stereo>"}, {}},
        {"a failed retry is only reported",
         [sevenOne, stereo](SNV::Configuration&, SNV::OutputOptions& o) {
             // With stereo refused too, the retry fails as well. Startup still returns true, and
             // the absence of "Sonvari" from the log shows that the module did not shut itself
             // down.
             o.offlineMode = SpeakerMode::SevenPointOne;
             o.offlineRefusedModes = sevenOne | stereo;
         },
         true, 0, SpeakerMode::Stereo, 4, {"Could not initialise FMOD", "FMODEx Return Value"}, {"Sonvari"}},
        {"configuration mistakes are fatal messages and start-up goes on",
         [](SNV::Configuration& c, SNV::OutputOptions&) {
             // Each value breaks a different check, and all three messages are expected from one
             // start-up, so no check may stop the ones after it.
             c.m_audibilityThreshold = 0.0f;
             c.m_virtualisationThreshold = -1.0f;
             c.m_loadLimit = 0;
         },
         true, 0x0B, SpeakerMode::Stereo, 4,
         {"Invalid audibility threshold!", "Invalid virtualisation volume threshold!",
          "Invalid maximum number of load streams!"},
         {}},
        {"no block", [](SNV::Configuration&, SNV::OutputOptions& o) { o.allocate = SystemTestRefuse; }, false, 0,
         SpeakerMode::Stereo, 0, {"Failed to allocate 1048576 bytes of memory"}, {"FMOD Versions"}},
        {"an empty block: no event system", [](SNV::Configuration& c, SNV::OutputOptions&) { c.MemoryPoolSize = 0; },
         false, 0, SpeakerMode::Stereo, 0, {"FMODEx Return Value"}, {"FMOD Versions"}},
        {"a failed init shuts the module down",
         [](SNV::Configuration& c, SNV::OutputOptions&) { c.MaxVirtualChannels = 0; }, false, 0, SpeakerMode::Stereo,
         0, {"Failed to initialise FMOD! Sonvari has been shutdown!"}, {"FMOD Mixer blocksize"}},
    };
    for (const StartupCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so that one row's changes cannot leak into the next. Only the
        // fields named here come from the fixture; the others keep their defaults.
        SNV::Configuration configuration;
        configuration.MemoryPoolSize = m_configuration.MemoryPoolSize;
        configuration.MaxVirtualChannels = m_configuration.MaxVirtualChannels;
        configuration.MaxSoftwareChannels = m_configuration.MaxSoftwareChannels;
        configuration.StreamBufferSize = m_configuration.StreamBufferSize;
        configuration.m_loadLimit = 8;
        configuration.m_audibilityThreshold = 0.1f;
        SNV::OutputOptions output;
        output.output = SNV::Mixer::OutputType::Offline;
        // Applied after the base values, so a row can override any of them, as the one with a
        // memory pool of 0 does.
        c.setUp(configuration, output);
        SNV::System::SetOutputOptions(output);
        // The counter is not reset between rows, so the check after Shutdown compares it with this
        // starting value.
        const uint32_t netCalls = SNV::Mixer::NetEventSystem_GetCallCount();
        m_log.Take();
        EXPECT_EQ(SNV::System::Startup(&configuration), c.started);
        // Runs after a failed start-up too, so Update must cope with a module that is down.
        // Whatever it logs belongs to the text examined next.
        SNV::System::Update();
        const std::string text = m_log.Text();
        for (const std::string& line : c.logged)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        for (const std::string& line : c.notLogged)
            EXPECT_EQ(text.find(line), std::string::npos) << line << "\n" << text;
        SNV::Mixer::System* system = SNV::System::GetSystem();
        if (c.initFlags != 0)
        {
            // Must be an assertion that leaves the test, because the lines below call through the
            // pointer.
            ASSERT_NE(system, nullptr);
            uint32_t flags = 0;
            system->getInitFlags(&flags);
            EXPECT_EQ(flags, c.initFlags);
            // Starts as a mode that no row expects, so a getter that left it unwritten would be
            // noticed.
            SNV::Mixer::SpeakerMode mode = SNV::Mixer::SpeakerMode::Raw;
            system->getSpeakerMode(&mode);
            EXPECT_EQ(mode, c.mode);
            int32_t count = 0;
            system->getDSPBufferSize(nullptr, &count);
            EXPECT_EQ(uint32_t(count), c.bufferCount);
            EXPECT_NE(SNV::System::GetMasterChannelGroup(), nullptr);
            EXPECT_NE(SNV::System::GetStreamPoolId(), 0);
        }
        // Selected by the row's name: if that text is changed in the table, it must be changed
        // here too, or the check silently stops running.
        if (!c.started && std::string(c.name) == "a failed init shuts the module down")
        {
            EXPECT_EQ(SNV::System::GetEventSystem(), nullptr);
        }
        EXPECT_EQ(SNV::Mixer::NetEventSystem_IsRunning(), configuration.NetworkEnabled);
        SNV::System::Shutdown();
        EXPECT_FALSE(SNV::Mixer::NetEventSystem_IsRunning());
        // Covers the whole cycle of start-up, update and shutdown: with the network disabled, not
        // even the shutdown may touch the network side.
        if (!configuration.NetworkEnabled)
        {
            EXPECT_EQ(SNV::Mixer::NetEventSystem_GetCallCount(), netCalls) << "the network side was called";
        }
        EXPECT_EQ(SNV::System::GetSystem(), nullptr);
        EXPECT_EQ(SNV::System::GetStreamPoolId(), 0);
    }
}

// Each release of the mixer (a shutdown, a second start-up) tells every listener once, with the
// mixer that goes; a listener added twice is told once, a removed one no more.
TEST_F(SoundSystemTest, MixerReleaseListenersAreToldOfTheMixerThatGoes)
{
    // Static, so that the listeners can reach the lists without capturing anything; cleared below
    // because statics outlive a single run of the test.
    static std::vector<SNV::Mixer::System*> s_told;
    static std::vector<SNV::Mixer::System*> s_toldOther;
    s_told.clear();
    s_toldOther.clear();
    auto listener = [](SNV::Mixer::System* mixer) { s_told.push_back(mixer); };
    auto other = [](SNV::Mixer::System* mixer) { s_toldOther.push_back(mixer); };
    SNV::System::AddMixerReleaseListener(listener);
    SNV::System::AddMixerReleaseListener(listener);
    SNV::System::AddMixerReleaseListener(other);
    SNV::System::Shutdown();  // nothing started: nothing goes
    EXPECT_TRUE(s_told.empty());
    ASSERT_TRUE(SNV::System::Startup(&m_configuration));
    SNV::Mixer::System* first = SNV::System::GetSystem();
    ASSERT_NE(first, nullptr);
    // Starts again without a shutdown in between. The first mixer is released inside this call, so
    // the listeners have already been told when it returns.
    ASSERT_TRUE(SNV::System::Startup(&m_configuration));
    EXPECT_EQ(s_told, std::vector<SNV::Mixer::System*>{first});
    SNV::Mixer::System* second = SNV::System::GetSystem();
    // Removed while the second mixer is alive, so its list must end with the first one only.
    SNV::System::RemoveMixerReleaseListener(other);
    SNV::System::Shutdown();
    // The listener set outlives a shutdown, so this one has to be removed by hand; the third cycle
    // below then leaves the count at 2.
    SNV::System::RemoveMixerReleaseListener(listener);
    EXPECT_EQ(s_told, (std::vector<SNV::Mixer::System*>{first, second}));
    EXPECT_EQ(s_toldOther, std::vector<SNV::Mixer::System*>{first});
    ASSERT_TRUE(SNV::System::Startup(&m_configuration));
    SNV::System::Shutdown();
    EXPECT_EQ(s_told.size(), 2u);
}

TEST_F(SoundSystemTest, ShutdownToleratesMissingPiecesAndASecondStartupKeepsTheStreams)
{
    SNV::System::Shutdown();   // nothing started
    // Taken as a baseline, so the final check holds whatever streams were already active.
    const int32_t busyBefore = fiAsyncStreamManager_GetActiveCount();
    ASSERT_TRUE(SNV::System::Startup(&m_configuration));
    const int32_t pool = SNV::System::GetStreamPoolId();
    EXPECT_NE(pool, 0);
    ASSERT_TRUE(SNV::System::Startup(&m_configuration));
    // The stream pool is kept across a second start-up, unlike the mixer, which is replaced.
    EXPECT_EQ(SNV::System::GetStreamPoolId(), pool);
    EXPECT_NE(SNV::System::GetEventSystem(), nullptr);
    // All 28 streams of the pool, once.
    int32_t claimed = 0;
    // Each call claims one more stream and null means that the pool is used up. Had the second
    // start-up added its own set, the count would be 56 instead of 28.
    while (fiAsyncStreamManager_FindStream(pool) != nullptr)
        ++claimed;
    EXPECT_EQ(claimed, SNV::StreamPoolCount);
    // The loop above gave none of its streams back, so the shutdown has to free claimed streams
    // too. The second call finds everything gone already.
    SNV::System::Shutdown();
    SNV::System::Shutdown();
    EXPECT_EQ(SNV::System::GetEventSystem(), nullptr);
    EXPECT_EQ(fiAsyncStreamManager_GetActiveCount(), busyBefore);

    // The module's steps run in their order.
    static std::vector<std::string> s_steps;
    s_steps.clear();
    // Each hook writes down its name and arguments instead of doing work, which turns the order of
    // the steps into a list that can be compared.
    SNV::SystemHooks hooks;
    hooks.effectsStartup = [](uint32_t n) { s_steps.push_back("effects " + std::to_string(n)); };
    hooks.filtersStartup = [](int32_t chains, int32_t geometry, uint32_t) {
        s_steps.push_back("filters " + std::to_string(chains) + " " + std::to_string(geometry));
    };
    hooks.soundsStartup = [](uint32_t samples, uint32_t streams) {
        s_steps.push_back("sounds " + std::to_string(samples) + " " + std::to_string(streams));
    };
    hooks.filtersUpdate = [] { s_steps.push_back("filters update"); };
    hooks.soundsUpdate = [] { s_steps.push_back("sounds update"); };
    hooks.effectsUpdate = [] { s_steps.push_back("effects update"); };
    hooks.soundsShutdown = [] { s_steps.push_back("sounds down"); };
    hooks.filtersShutdown = [] { s_steps.push_back("filters down"); };
    hooks.effectsShutdown = [] { s_steps.push_back("effects down"); };
    // Expected once for each of the slots 0 to 3, although this test loads no project.
    hooks.projectUnload = [](int32_t slot) { s_steps.push_back("project " + std::to_string(slot)); };
    SNV::System::SetHooks(hooks);
    ASSERT_TRUE(SNV::System::Startup(&m_configuration));
    SNV::System::Update();
    SNV::System::Shutdown();
    const std::vector<std::string> expected = {
        "effects 64",   "filters 32 32", "sounds 64 8",  "filters update", "sounds update", "effects update",
        "sounds down",  "filters down",  "effects down", "project 0",      "project 1",     "project 2",
        "project 3"};
    // Comparing the whole list catches a missing, repeated or misplaced step. The parts go down in
    // the reverse of their start order: effects, filters, sounds up, then sounds, filters, effects
    // down.
    EXPECT_EQ(s_steps, expected);
}

TEST_F(SoundSystemTest, ListenersStoreAndTheUpdateSendsOnlyTheEnabledOnes)
{
    ASSERT_TRUE(SNV::System::Startup(&m_configuration));
    SNV::Mixer::System* mixer = SNV::System::GetSystem();
    // Ids run from 0 to 7, so 7 is the last valid one and 8, used further down, the first invalid
    // one. An untouched listener is disabled, faces +z and has +y up.
    EXPECT_FALSE(SNV::System::IsListenerEnabled(7));
    EXPECT_TRUE(VecIs(SNV::System::GetListenerForward(7), 0, 0, 1));
    EXPECT_TRUE(VecIs(SNV::System::GetListenerUp(7), 0, 1, 0));
    SNV::System::EnableListener(0, true);
    SNV::System::SetListener3DAttributes(0, maVector3D(1, 2, 3), maVector3D(4, 5, 6));
    // Deliberately unlike the defaults: the components checked after the update, forward x and up
    // z, would be 0 if the orientation had not been sent.
    SNV::System::SetListenerOrientation(0, maVector3D(1, 0, 0), maVector3D(0, 0, 1));
    SNV::System::SetListener3DAttributes(7, maVector3D(9, 9, 9), maVector3D(0, 0, 0));
    EXPECT_TRUE(VecIs(SNV::System::GetListenerPosition(0), 1, 2, 3));
    EXPECT_TRUE(VecIs(SNV::System::GetListenerVelocity(0), 4, 5, 6));
    EXPECT_TRUE(VecIs(SNV::System::GetListenerPosition(7), 9, 9, 9));
    // Nothing reaches the mixer before the update.
    SNV::Mixer::Vector position = {}, velocity = {}, forward = {}, up = {};
    mixer->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    EXPECT_EQ(position.x, 0.0f);
    SNV::System::Update();
    mixer->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(velocity.z, 6.0f);
    EXPECT_EQ(forward.x, 1.0f);
    EXPECT_EQ(up.z, 1.0f);
    // Listener 7 is valid but disabled: it keeps its values and is skipped.
    mixer->get3DListenerAttributes(7, &position, nullptr, nullptr, nullptr);
    // The variable still held listener 0's x of 1, so reading 0 shows that the mixer answered for
    // listener 7 with an unchanged position.
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_TRUE(VecIs(SNV::System::GetListenerPosition(7), 9, 9, 9));

    // Id 8: each operation's own warning, counted on its own; setters change nothing.
    const struct
    {
        // Must match the name printed in the warning, since the expected message is put together
        // from it.
        const char* operation;
        std::function<void()> call;
    } invalid[] = {
        {"EnableListener", [] { SNV::System::EnableListener(8, true); }},
        {"IsListenerEnabled", [] { EXPECT_FALSE(SNV::System::IsListenerEnabled(8)); }},
        {"GetListenerPosition", [] { EXPECT_TRUE(VecIs(SNV::System::GetListenerPosition(8), 0, 0, 0)); }},
        {"GetListenerForward", [] { EXPECT_TRUE(VecIs(SNV::System::GetListenerForward(8), 0, 0, 0)); }},
        {"GetListenerUp", [] { EXPECT_TRUE(VecIs(SNV::System::GetListenerUp(8), 0, 0, 0)); }},
        {"GetListenerVelocity", [] { EXPECT_TRUE(VecIs(SNV::System::GetListenerVelocity(8), 0, 0, 0)); }},
        {"SetListener3DAttributes",
         [] { SNV::System::SetListener3DAttributes(8, maVector3D(5, 5, 5), maVector3D(5, 5, 5)); }},
        {"SetListenerOrientation",
         [] { SNV::System::SetListenerOrientation(8, maVector3D(5, 5, 5), maVector3D(5, 5, 5)); }},
    };
    // Every operation is called twice and must warn twice, so repeated warnings are not swallowed.
    // Getters answer an invalid id with zeros, not with the defaults: forward is (0, 0, 0) here,
    // while a fresh valid listener has (0, 0, 1).
    for (const auto& c : invalid)
    {
        m_log.Take();
        c.call();
        c.call();
        const std::string text = m_log.Text();
        EXPECT_EQ(twCountOf(text, std::string("Call to ") + c.operation + " passed invalid listener id <8>."), 2)
            << text;
    }
    EXPECT_TRUE(VecIs(SNV::System::GetListenerPosition(-1), 0, 0, 0));
    // A reset at shutdown.
    SNV::System::Shutdown();
    // The getters are used with the module down, so they must work without a mixer.
    EXPECT_FALSE(SNV::System::IsListenerEnabled(0));
    EXPECT_TRUE(VecIs(SNV::System::GetListenerPosition(0), 0, 0, 0));
}

TEST_F(SoundSystemTest, FileCallbacksGoThroughTheEngineFileSystem)
{
    ASSERT_TRUE(SNV::System::Startup(&m_configuration));
    // Each byte holds its own offset, so the first byte read tells where the read began: 10 after
    // a seek to 10.
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    fiMemoryFile_Register("sound/data.w32", data.data(), uint32_t(data.size()));

    uint32_t size = 0;
    void* handle = nullptr;
    void* user = nullptr;
    EXPECT_EQ(SNV::System::FileOpen("missing", &size, &handle, &user), Result::FileNotFound);
    ASSERT_EQ(SNV::System::FileOpen("data", &size, &handle, &user), Result::Ok);
    EXPECT_EQ(size, 100u);
    uint8_t buffer[128] = {};
    uint32_t read = 0;
    EXPECT_EQ(SNV::System::FileSeek(handle, 10, user), Result::Ok);
    EXPECT_EQ(SNV::System::FileRead(handle, buffer, 20, &read, user), Result::Ok);
    EXPECT_EQ(read, 20u);
    EXPECT_EQ(buffer[0], 10);
    // The earlier read ended at offset 30, so 70 of the 100 bytes remain. A short read still
    // delivers them and reports the end of the file through its result, so callers must look at
    // the count as well.
    EXPECT_EQ(SNV::System::FileRead(handle, buffer, 128, &read, user), Result::FileEof);
    EXPECT_EQ(read, 70u);
    // One past the size of 100 is refused.
    EXPECT_EQ(SNV::System::FileSeek(handle, 101, user), Result::FileCouldNotSeek);
    EXPECT_EQ(SNV::System::FileClose(handle, user), Result::Ok);

    // The mixer reads banks through them: media path + name + ".w32".
    std::vector<SNV::BankWriterEntry> entries(1);
    entries[0].name = "click";
    entries[0].interleaved.assign(480, 1000);
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(SNV::WriteBank(entries, &image, &error)) << error;
    fiMemoryFile_Register("sound/clicks.w32", image.data(), uint32_t(image.size()));
    SNV::Mixer::Sound* bank = nullptr;
    ASSERT_EQ(SNV_CHECK(SNV::System::GetSystem()->createSound("clicks", SNV::Mixer::Mode_2D, nullptr, &bank)),
              Result::Ok);
    int32_t count = 0;
    bank->getNumSubSounds(&count);
    EXPECT_EQ(count, 1);
    SNV::Mixer::Sound* none = nullptr;
    EXPECT_EQ(SNV::System::GetSystem()->createSound("nothing", SNV::Mixer::Mode_2D, nullptr, &none),
              Result::FileNotFound);
    // A file that holds no bank is refused (the read stops at the file's end).
    SNV::Mixer::CreateSoundExInfo info = {};
    info.cbSize = sizeof(info);
    // Larger than the 100 bytes of the file, so the end of the file is reached before the stated
    // length.
    info.length = 4096;
    EXPECT_EQ(SNV::System::GetSystem()->createSound("data", SNV::Mixer::Mode_2D, &info, &none), Result::Format);
    // Released while its mixer still exists; the memory files are unregistered only after
    // Shutdown, when nothing can read them any more.
    bank->release();
    SNV::System::Shutdown();
    fiMemoryFile_Unregister("sound/clicks.w32");
    fiMemoryFile_Unregister("sound/data.w32");
}

TEST_F(SoundSystemTest, Set3DSettingsClampsAndWaitsForTheModule)
{
    SNV::System::Set3DSettings(2.0f, 0.5f, -1.0f);   // down: nothing happens
    ASSERT_TRUE(SNV::System::Startup(&m_configuration));
    // Doppler 2 is cut to 1 and rolloff -1 is raised to 0, while distance 0.5 passes unchanged.
    // The values reach the mixer at once, without the Update that listeners need.
    SNV::System::Set3DSettings(2.0f, 0.5f, -1.0f);
    float doppler = 0, distance = 0, rolloff = 0;
    SNV::System::GetSystem()->get3DSettings(&doppler, &distance, &rolloff);
    EXPECT_EQ(doppler, 1.0f);
    EXPECT_EQ(distance, 0.5f);
    EXPECT_EQ(rolloff, 0.0f);
    // The module keeps the caller's pointer rather than a copy, so the configuration must stay
    // alive as long as the module is up.
    EXPECT_EQ(SNV::System::GetConfiguration(), &m_configuration);
}

// The game's record, read as the database tool reads it: its keys, and a block
// that fits the pool the game allocates it from.
TEST_F(SoundSystemTest, GameConfigurationRecordFitsItsPoolAndStarts)
{
    const char* sourceDir = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr) << "TW_SOURCE_DIR is not set (run the suite through ctest)";
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    types->SetObjectManager(objects);
    types->ResolveAll();
    // The object manager is shared by the whole program, so objects left by other tests are
    // dropped before the record is read.
    objects->Clear();

    dbObjectType* type = types->FindObjectType("Configuration");
    ASSERT_NE(type, nullptr);
    const char* const keys[] = {"MemoryPoolSize",     "MaxEffects",          "MaxFilters",
                                "MaxSamples",         "MaxStreams",          "MaxVirtualChannels",
                                "MaxSoftwareChannels", "StreamBufferSize",   "NetworkEnabled"};
    // The registry keeps attributes sorted by name; every key is there, and nothing else.
    ASSERT_EQ(type->GetAttributeCount(), std::size(keys));
    for (const char* key : keys)
        EXPECT_NE(type->FindAttribute(key), nullptr) << key;

    dbFolder* folder = objects->GetRootFolder()->CreateFolderPath("global/sound/Configuration");
    const std::string directory = std::string(sourceDir) + "/data/databases/global/sound/configuration";
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, folder, directory.c_str(), false));
    // The cast gives null both when the path is not found and when the object has another type, so
    // the one assertion covers both.
    auto* record = dynamic_cast<SNV::Configuration*>(objects->GetRootFolder()->FindObjectByPath(
        "global/sound/Configuration/Win32"));
    ASSERT_NE(record, nullptr);
    EXPECT_GT(record->MemoryPoolSize, 0u);
    // A power of two shares no bit with the number below it: 64 & 63 is 0, whereas 48 & 47 is 32.
    EXPECT_EQ(record->MaxEffects & (record->MaxEffects - 1), 0u) << "a power of two";
    EXPECT_EQ(record->StreamBufferSize % 2048, 0u);
    EXPECT_FALSE(record->NetworkEnabled);

    // The "GlobalSound" pool (megabytes) holds the block with room to spare.
    const std::string pool =
        twReadFile(std::string(sourceDir) + "/data/databases/system/memorypools/common/GlobalSound.db.xml");
    // Ends just behind the opening quote of the value, so the number starts at the match plus the
    // key's length, and atof stops at the closing quote. The search relies on name standing
    // directly before value in the file.
    const std::string key = "name=\"MainWin32\" value=\"";
    const size_t at = pool.find(key);
    ASSERT_NE(at, std::string::npos) << pool;
    EXPECT_LT(double(record->MemoryPoolSize), std::atof(pool.c_str() + at + key.size()));

    // The caller's fields, as the game fills them.
    record->m_loadLimit = 8;
    record->m_audibilityThreshold = 0.1f;
    std::strcpy(record->m_mediaPath, "sound/");
    EXPECT_TRUE(SNV::System::Startup(record));

    // The demo holds the wind ambience three times at once: the placements' shared sample, the
    // streamed placement's own copy and the weather event's bank (copied into the block). Its
    // decoded data must fit the block beside the rest.
    const std::string wind = twReadFile(twBinaryDir() + "/data/stage/sounds/ambience.fsb.w32");
    ASSERT_FALSE(wind.empty()) << "the ambience bank is not built";
    SNV::Mixer::System* system = SNV::System::GetSystem();
    ASSERT_NE(system, nullptr);
    // All three sounds stay alive until the memory has been measured; releasing each in turn would
    // show only one at a time. The bank's bytes must outlive them too, as the memory-point modes
    // read them in place.
    std::vector<SNV::Mixer::Sound*> held;
    for (uint32_t mode : {uint32_t(SNV::Mixer::Mode_OpenMemoryPoint | SNV::Mixer::Mode_3D),
                          uint32_t(SNV::Mixer::Mode_OpenMemoryPoint | SNV::Mixer::Mode_3D | SNV::Mixer::Mode_CreateStream),
                          uint32_t(SNV::Mixer::Mode_OpenMemory | SNV::Mixer::Mode_3D)})
    {
        SNV::Mixer::CreateSoundExInfo info = {};
        info.cbSize = int32_t(sizeof(info));
        // Memory has no end of file to find, so the mixer must be told the size.
        info.length = uint32_t(wind.size());
        info.suggestedSoundType = SNV::Mixer::SoundType_Bank;
        SNV::Mixer::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(wind.data(), mode, &info, &sound), Result::Ok) << "mode " << mode;
        if (sound != nullptr)
            held.push_back(sound);
    }
    int32_t used = 0;
    SNV::Mixer::Memory_GetStats(&used, nullptr);
    // The limit is half the block in bytes: 524288 for a block of 1 megabyte.
    EXPECT_LT(used, int32_t(record->MemoryPoolSize * 1048576u / 2)) << "half the block is left for the rest";
    for (SNV::Mixer::Sound* sound : held)
        EXPECT_EQ(sound->release(), Result::Ok);

    SNV::System::Update();
    SNV::System::Shutdown();
    // Done after Shutdown, because the module was started with a record that belongs to these
    // objects.
    objects->Clear();
}
