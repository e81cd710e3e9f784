// Plays each input as a ".wmv" video (a memory file) on the null device: the container is probed
// and demuxed, the video stream decoded on the decode thread and its frames handed over and
// uploaded, for at most a short while, then the video is deleted while it may still play. Whatever
// the bytes, at most one load failure is logged, a video that failed to open counts as finished,
// and deleting it never abandons its decode thread.

#include "FZ_NullDevice.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "StandardGame/Video/VDP_Video.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
int32_t s_failures = 0;

void CountFailures(const char* line)
{
    if (std::strstr(line, "error when trying to load video") != nullptr)
        ++s_failures;
}

// Every message is counted: the same failure for every input is not a repeat to thin out.
bool KeepEvery(int32_t, int32_t)
{
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        // Logging on, so that the failures reach the sink; a fatal report returns.
        static char program[] = "fuzz_video";
        static char* arguments[] = {program, nullptr};
        crLog_SetRepeatFilter(crLog_Startup(), KeepEvery);
        if (enEnvironment* environment = enEnvironment_Create(1, arguments))
            environment->SetLoggingForced(true);
        crLog_SetFatalTest(crLog_GetInstance(), [](int32_t) { return false; });
        crLog_SetOutputSink(CountFailures);
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_maxMemoryFiles = 4;
        options.m_maxAsyncRequests = 0;
        fiSystem_Startup(&options);
        if (!fzNullDevice())
            std::abort();
        // A thread that does not answer within a second is a fault here, not a slow machine.
        vdpVideo_SetQuitTimeout(1000);
        return true;
    }();
    (void)started;
    std::vector<uint8_t> file(data, data + size);
    fiMemoryFile_Register("fuzz/input.wmv", file.data(), uint32_t(file.size()));
    s_failures = 0;
    const int32_t abandoned = vdpVideo::GetAbandonedThreadCount();
    {
        vdpVideo video("fuzz/input", false);
        if (!video.IsPlaying() && (!video.IsFinished() || s_failures != 1))
        {
            std::fprintf(stderr, "fuzz_video: a video that did not open: finished %d, failures logged %d\n",
                         int(video.IsFinished()), int(s_failures));
            std::abort();  // a video that did not open says why once and is finished
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
        while (!video.IsFinished() && std::chrono::steady_clock::now() < end)
        {
            video.Update();
            if (video.GetTexture() != nullptr && video.GetPixelBuffer() == nullptr)
                std::abort();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        video.Update();
    }
    if (s_failures > 1 || vdpVideo::GetAbandonedThreadCount() != abandoned)
        std::abort();
    fiMemoryFile_Unregister("fuzz/input.wmv");
    return 0;
}
