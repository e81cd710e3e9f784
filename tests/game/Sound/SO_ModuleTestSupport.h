#pragma once
// A fixture running the sound module on the offline output over banks the test names (written
// with the bank writer into a big file), with the game sound manager and its settings (mixes 1).
// Fatal messages do not end the program. Helpers add 2-D sound records, run frames and render
// one game frame's worth of output at a time.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "FI_AsyncTestSupport.h"
#include "FileIO/FI_FileSystem.h"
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
#include "TW_TestSupport.h"

inline bool soModuleTest_NeverFatal(int32_t)
{
    return false;
}

// A bank of one sound: a tone of the frequency, length and amplitude (0 gives silence).
inline std::vector<uint8_t> soModuleTest_ToneBank(const char* name, double hz, double seconds, double amplitude)
{
    SNV::BankWriterEntry entry;
    entry.name = name;
    entry.interleaved = snvTest::Tone(hz, seconds, amplitude);
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(SNV::WriteBank({entry}, &image, &error)) << error;
    return image;
}

class soModuleTest : public ::testing::Test
{
public:
    static constexpr float FrameTime = 1.0f / 30.0f;

protected:
    // Chunk name -> bank image; starts the file system, the module and the game sound manager.
    void StartModule(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& banks, int32_t maxStreams)
    {
        m_previousFatal = crLog_SetFatalTest(crLog_GetInstance(), soModuleTest_NeverFatal);
        SNV::ResetReportCounts();
        dbTypeManager* types = dbTypeManager::Instance();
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
        for (const auto& bank : banks)
            chunks.push_back(fiTest_Chunk(bank.first, bank.second, {}, false));
        fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", chunks);
        ASSERT_TRUE(fiTest_Mount("chunks"));

        SNV::OutputOptions output;
        output.output = SNV::Mixer::OutputType::Offline;
        SNV::System::SetOutputOptions(output);
        SNV::SoundSystem::InstallHooks();
        SNV::FilterSystem::InstallHooks();
        SNV::EffectSystem::InstallHooks();
        m_configuration.MemoryPoolSize = 16;
        m_configuration.MaxSamples = 16;
        m_configuration.MaxStreams = maxStreams;
        m_configuration.MaxEffects = 4;
        m_configuration.MaxFilters = 4;
        m_configuration.MaxVirtualChannels = 64;
        m_configuration.MaxSoftwareChannels = 48;
        m_configuration.StreamBufferSize = 16384;
        m_configuration.m_loadLimit = 8;
        m_configuration.m_audibilityThreshold = 0.1f;
        std::strcpy(m_configuration.m_mediaPath, "sound/");
        ASSERT_TRUE(SNV::System::Startup(&m_configuration));
        SNV::System::EnableListener(0, true);
        m_sound = std::make_unique<soTestSoundManager>(false);
        settings = m_sound->settings;
        settings->soSoundManager_EffectFinalVolumeMix = 1.0f;
        settings->soSoundManager_MusicFinalVolumeMix = 1.0f;
        settings->soSoundManager_SpeechFinalVolumeMix = 1.0f;
        soSoundManager::CreateInstance();
        m_started = true;
    }

    // Deletes what the test made with the manager first (its hook), then the module.
    void StopModule(const std::function<void()>& beforeManager = nullptr)
    {
        if (!m_started)
            return;
        if (beforeManager)
            beforeManager();
        m_sound.reset();
        SNV::System::Shutdown();
        SNV::System::SetHooks(SNV::SystemHooks());
        SNV::System::SetOutputOptions(SNV::OutputOptions());
        fiSystem_Shutdown();
        objects->Clear();
        crLog_SetFatalTest(crLog_GetInstance(), m_previousFatal);
        m_started = false;
    }

    // A 2-D sound record at folder/name with the definitions.
    SNV::SoundProperties* Properties(const char* folder, const char* name, std::vector<const char*> definitions,
                                     bool looped = false)
    {
        auto* properties = new SNV::SoundProperties();
        properties->SetName(name);
        properties->m_mode = SNV::SoundProperties::Mode_2D;
        properties->MaxAudible = 16;
        properties->Looped = looped;
        for (const char* definition : definitions)
            properties->Definitions.push_back(crString(definition));
        objects->GetRootFolder()->CreateFolderPath(folder)->AddObject(properties, false);
        return properties;
    }

    // Runs the sound module (not the game managers) until the condition holds; false after 20 s.
    static bool ModuleUntil(const std::function<bool()>& condition)
    {
        return twWaitUntil(
            condition,
            [] {
                fiSystem_Update();
                SNV::System::Update();
            },
            {.seconds = 20});
    }

    // Renders one game frame's worth of output (stereo), then runs the frame.
    std::vector<float> RenderFrame()
    {
        const size_t frames = size_t(snvTest::k_rate / 30);
        std::vector<float> out(frames * 2);
        EXPECT_EQ(SNV::System::GetSystem()->renderOffline(out.data(), uint32_t(frames)), SNV::Mixer::Result::Ok);
        Frame();
        return out;
    }

    // One game frame: files, the test's frame step, the sound module.
    virtual void Frame()
    {
        fiSystem_Update();
        SNV::System::Update();
    }

    twScopedTempDir m_dir;
    twScopedEnvironment m_environment{{"tarnwing", "-audio"}};
    crLogFatalTest m_previousFatal = nullptr;
    SNV::Configuration m_configuration;
    std::unique_ptr<soTestSoundManager> m_sound;
    dbObjectManager* objects = nullptr;
    soGameSettings* settings = nullptr;
    bool m_started = false;
};
