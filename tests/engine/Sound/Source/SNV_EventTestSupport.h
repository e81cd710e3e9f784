/*
 * Runs the sound module on an offline mixer, fed from memory files, so that tests can render and
 * measure its output. The constructor sets up the file system, output options, hooks and
 * configuration but does not start the module. A test may change the configuration, then registers
 * files and calls Start. Render moves mixer and module forward together, and the destructor takes
 * everything down again.
 */
#pragma once
// The module started over the offline output with event projects and banks as memory files:
// the fixture of the project, effect and filter tests.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "SNV_TestSupport.h"
#include "Sound/SNV_Bank.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Effect.h"
#include "Sound/SNV_Filter.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "TW_TestSupport.h"

namespace snvTest
{
// Answers no for any severity, so that errors provoked on purpose are logged without ending the
// test program.
inline bool EventTestNeverFatal(int32_t)
{
    return false;
}

// A bank of named sounds (mono PCM16 at 48 kHz).
inline std::vector<uint8_t> BankOf(const std::vector<std::pair<std::string, std::vector<int16_t>>>& sounds)
{
    // Entries keep the order of the input, so a sound's index there is its subsound number in the
    // bank.
    std::vector<SNV::BankWriterEntry> entries(sounds.size());
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        entries[i].name = sounds[i].first;
        entries[i].interleaved = sounds[i].second;
    }
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(SNV::WriteBank(entries, &image, &error)) << error;
    return image;
}

class EventTest : public ::testing::Test
{
protected:
    EventTest() : m_environment({"tarnwing", "-audio"})
    {
        // The earlier handler is kept for the destructor to put back.
        m_previousFatal = crLog_SetFatalTest(crLog_GetInstance(), EventTestNeverFatal);
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_maxMemoryFiles = 16;
        options.m_maxAsyncStreams = 64;
        fiSystem_Startup(&options);
        SNV::OutputOptions output;
        output.output = SNV::Mixer::OutputType::Offline;
        SNV::System::SetOutputOptions(output);
        // Hooks are installed once here and not in Start, so a test can shut the module down and
        // start it again without repeating this.
        SNV::SoundSystem::InstallHooks();
        SNV::EffectSystem::InstallHooks();
        SNV::FilterSystem::InstallHooks();
        m_configuration.MemoryPoolSize = 4;
        m_configuration.MaxSamples = 16;
        m_configuration.MaxStreams = 4;
        m_configuration.MaxEffects = 64;
        m_configuration.MaxFilters = 16;
        m_configuration.MaxVirtualChannels = 64;
        m_configuration.MaxSoftwareChannels = 32;
        m_configuration.StreamBufferSize = 16384;
        m_configuration.m_loadLimit = 8;
        m_configuration.m_audibilityThreshold = 0.1f;
        // Must match the folder that File puts in front of its names.
        std::strcpy(m_configuration.m_mediaPath, "sound/");
        // Repeated reports are filtered by count, so leftovers from another test could hide a
        // message this one looks for.
        SNV::ResetReportCounts();
    }

    ~EventTest() override
    {
        // The module stops first, while its hooks, files and the file system are all still in
        // place.
        SNV::System::Shutdown();
        SNV::System::SetHooks(SNV::SystemHooks());
        SNV::SoundSystem::SetFilterChainLookup(nullptr);
        SNV::System::SetOutputOptions(SNV::OutputOptions());
        for (const auto& file : m_files)
            fiMemoryFile_Unregister(file.first.c_str());
        fiSystem_Shutdown();
        crLog_SetFatalTest(crLog_GetInstance(), m_previousFatal);
    }

    bool Start()
    {
        const bool started = SNV::System::Startup(&m_configuration);
        // Needed after each start, as a restarted module has to have its listener enabled again.
        SNV::System::EnableListener(0, true);
        return started;
    }

    // A memory file the file callbacks find as "<name>" (media path and extension added).
    void File(const std::string& name, const std::vector<uint8_t>& data)
    {
        const std::string path = "sound/" + name + ".w32";
        // The old entry goes before its vector is overwritten, since the assignment may free the
        // bytes that were registered.
        fiMemoryFile_Unregister(path.c_str());
        m_files[path] = data;
        // Registration gets a pointer into the map's own vector, not into the caller's data. Map
        // elements stay where they are when others are added, so earlier files keep their
        // addresses.
        fiMemoryFile_Register(path.c_str(), m_files[path].data(), uint32_t(m_files[path].size()));
    }

    void File(const std::string& name, const std::string& text)
    {
        File(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    static void Listener(float x, float y, float z)
    {
        SNV::System::SetListener3DAttributes(0, maVector3D(x, y, z), maVector3D(0, 0, 0));
    }

    // Renders frames in mixer blocks with a module update after each.
    static std::vector<float> Render(size_t frames)
    {
        uint32_t block = 0;
        SNV::System::GetSystem()->getDSPBufferSize(&block, nullptr);
        // Two interleaved floats per frame, hence the factor 2 in the offset below.
        std::vector<float> out(frames * 2);
        for (size_t done = 0; done < frames;)
        {
            // The last block may be shorter: with blocks of 1024, 2400 frames are rendered as
            // 1024, 1024 and 352.
            const size_t take = std::min<size_t>(block, frames - done);
            EXPECT_EQ(SNV::System::GetSystem()->renderOffline(out.data() + 2 * done, uint32_t(take)), Result::Ok);
            done += take;
            // The update follows the block, so a change that takes effect in an update is missing
            // from the first block unless the test updates beforehand.
            SNV::System::Update();
        }
        return out;
    }

    twScopedEnvironment m_environment;
    crLogFatalTest m_previousFatal = nullptr;
    SNV::Configuration m_configuration;
    twLogCapture m_log;
    std::map<std::string, std::vector<uint8_t>> m_files;
};
}  // namespace snvTest

// The names the event tests use, apart from the other sound tests' file-local helpers (the
// test files share unity batches).
namespace snvEventTests
{
using snvTest::BankOf;
using snvTest::ChannelOf;
using snvTest::Constant;
using snvTest::Db;
using snvTest::EventTest;
using snvTest::Frequency;
using snvTest::Rms;
using snvTest::Tone;
namespace Mixer = SNV::Mixer;
using Result = SNV::Mixer::Result;
}  // namespace snvEventTests
