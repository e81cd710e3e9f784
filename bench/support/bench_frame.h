#pragma once
// The sound module's start-up for the frame benchmarks, and the main of the benchmarks that
// measure one game frame's update: each run also reports
// "us_per_frame" (its time) and "frame_fraction" (its share of a 33.3 ms frame; the peer of these
// benchmarks is the frame budget itself).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"

// Starts the file system and the sound module over the offline output with the sound system's
// hooks (the caller adds its own first), listener 0 on; false when the module did not start.
inline bool twBench_StartSound(SNV::Configuration& configuration, uint32_t maxSamples, uint32_t maxEffects)
{
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    options.m_maxMemoryFiles = 8;
    options.m_maxAsyncStreams = 64;
    fiSystem_Startup(&options);
    SNV::OutputOptions output;
    output.output = SNV::Mixer::OutputType::Offline;
    SNV::System::SetOutputOptions(output);
    SNV::SoundSystem::InstallHooks();
    configuration.MemoryPoolSize = 16;
    configuration.MaxSamples = maxSamples;
    configuration.MaxStreams = 4;
    configuration.MaxEffects = maxEffects;
    configuration.MaxVirtualChannels = 512;
    configuration.MaxSoftwareChannels = 64;
    configuration.StreamBufferSize = 16384;
    configuration.m_loadLimit = 8;
    configuration.m_audibilityThreshold = 0.1f;
    std::strcpy(configuration.m_mediaPath, "sound/");
    if (!SNV::System::Startup(&configuration))
        return false;
    SNV::System::EnableListener(0, true);
    return true;
}

inline int twBench_FrameMain(int argc, char** argv)
{
    constexpr double frameMicroseconds = 1e6 / 30.0;
    benchmark::Initialize(&argc, argv);
    class Reporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns(const std::vector<Run>& runs) override
        {
            std::vector<Run> copy = runs;
            for (Run& run : copy)
            {
                const double us = run.GetAdjustedRealTime();
                run.counters["us_per_frame"] = benchmark::Counter(us);
                run.counters["frame_fraction"] = benchmark::Counter(us / frameMicroseconds);
            }
            ConsoleReporter::ReportRuns(copy);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
