// Result reporting, resource counters and statistics texts of the sound module.
#include "Sound/SNV_Diagnostics.h"

#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_System.h"
#include "Tracing/CR_Log.h"

namespace SNV
{
namespace
{
// Reports failed mixer calls, counts the module's mixer objects and builds the one-line statistics
// texts. Mixer calls are wrapped in a reporter that logs a bad result and hands it back, so the
// caller can still branch on it. The texts query the mixer afresh at each call and put in a
// placeholder when there is no system. The counters below are plain file-wide variables with no
// locking around them.
uint32_t s_resourceCounts[ResourceType_Count] = {};
int32_t s_checkResultCount = 0;
int32_t s_checkEventResultCount = 0;
}  // namespace

// The running count goes to the log's repeat filter, and one count serves every call site of this
// reporter. It is raised before use, so the first failure is number 1.
Mixer::Result CheckResult(Mixer::Result result, const char* file, int32_t line)
{
    if (result == Mixer::Result::Ok)
        return result;
    crLog_WarningRepeated(++s_checkResultCount, "\n%s(%d): FMODEx Return Value: %s\n", file, line,
                          Mixer::ErrorString(result));
    return result;
}

Mixer::Result CheckEventResult(Mixer::Result result, const char* file, int32_t line)
{
    switch (result)
    {
    // These three results return unlogged. A caller that must tell a dead handle from success has
    // to look at the returned value.
    case Mixer::Result::Ok:
    case Mixer::Result::InvalidHandle:
    case Mixer::Result::InvalidParam:
        return result;
    // Logged as an error without touching the repeat count, so it neither uses up nor depends on
    // the filter.
    case Mixer::Result::Memory:
        crLog_Error("FMOD Out of Memory - %s", GetMemoryStatistics().c_str());
        return result;
    default:
        crLog_WarningRepeated(++s_checkEventResultCount, "\n%s(%d): Error: %s\n", file, line,
                              Mixer::ErrorString(result));
        return result;
    }
}

void ResetReportCounts()
{
    s_checkResultCount = 0;
    s_checkEventResultCount = 0;
}

// Accepts steps of exactly +1 or -1. A bad kind or another delta is logged and leaves the counts
// unchanged.
void AdjustResourceCount(int32_t kind, int32_t delta)
{
    if (kind < 0 || kind >= ResourceType_Count)
    {
        crLog_Error("Invalid resource type!");
        return;
    }
    if (delta == 1)
    {
        ++s_resourceCounts[kind];
    }
    else if (delta == -1)
    {
        // The counts are unsigned: taking one from 0 would wrap to 4294967295, so the count stays
        // at 0 and the mismatch is logged.
        if (s_resourceCounts[kind] == 0)
            crLog_Error("Decrementing when equal to zero!");
        else
            --s_resourceCounts[kind];
    }
    else
    {
        crLog_Error("Invalid value change!");
    }
}

// An invalid kind gives 0, which a caller cannot tell from a true count of 0 except by the log.
uint32_t GetResourceCount(int32_t kind)
{
    if (kind < 0 || kind >= ResourceType_Count)
    {
        crLog_Error("Invalid resource type!");
        return 0;
    }
    return s_resourceCounts[kind];
}

void ResetResourceCounts()
{
    for (uint32_t& count : s_resourceCounts)
        count = 0;
}

crString GetMemoryStatistics()
{
    int32_t current = 0;
    int32_t peak = 0;
    SNV_CHECK_EVENT(Mixer::Memory_GetStats(&current, &peak));
    const Configuration* configuration = System::GetConfiguration();
    const uint32_t pool = configuration != nullptr ? configuration->MemoryPoolSize * 1024u : 0u;
    return crString::Printf("MEM: %dkB, (MAX: %dkB, POOL: %dkB)", current >> 10, peak >> 10, int32_t(pool));
}

crString GetCPUStatistics()
{
    float dsp = -1.0f, stream = -1.0f, geometry = -1.0f, update = -1.0f, total = -1.0f;
    Mixer::System* system = System::GetSystem();
    // The null test comes first, so the query is skipped without a system. After a failed query
    // the printed values go back to -1, whatever the call had written by then.
    if (system == nullptr ||
        SNV_CHECK_EVENT(system->getCPUUsage(&dsp, &stream, &geometry, &update, &total)) != Mixer::Result::Ok)
        dsp = stream = update = total = -1.0f;
    return crString::Printf("CPU: %.2f (DSP: %.2f, STREAM: %.2f, UPDATE: %.2f)", double(total), double(dsp),
                            double(stream), double(update));
}

crString GetChannelStatistics()
{
    // -1 marks a figure as unknown. The three queries stand alone, so one failure leaves the other
    // two figures valid.
    int32_t playing = -1;
    int32_t software = -1;
    int32_t hardware = -1;
    if (Mixer::System* system = System::GetSystem())
    {
        if (SNV_CHECK_EVENT(system->getChannelsPlaying(&playing)) != Mixer::Result::Ok)
            playing = -1;
        if (SNV_CHECK_EVENT(system->getSoftwareChannels(&software)) != Mixer::Result::Ok)
            software = -1;
        if (SNV_CHECK_EVENT(system->getHardwareChannels(nullptr, nullptr, &hardware)) != Mixer::Result::Ok)
            hardware = -1;
    }
    return crString::Printf("CHANNELS: %d (SOFTWARE: %d, HARDWARE: %d)", playing, software, hardware);
}

const char* GetSpeakerModeName(int32_t mode)
{
    switch (mode)
    {
    case 1: return "Mono";
    case 2: return "Stereo";
    case 3: return "Quad";
    case 4: return "Surround";
    case 5: return "5.1";
    case 6: return "7.1";
    case 7: return "5.1 Prologic";
    default: return "Unknown";
    }
}

crString GetSpeakerModeStatistics()
{
    // Raw stays in place when there is no system or the query fails.
    Mixer::SpeakerMode mode = Mixer::SpeakerMode::Raw;
    if (Mixer::System* system = System::GetSystem())
        SNV_CHECK_EVENT(system->getSpeakerMode(&mode));
    return crString::Printf("SPEAKER MODE: %s", GetSpeakerModeName(int32_t(mode)));
}

crString GetNetworkStatistics()
{
    const Configuration* configuration = System::GetConfiguration();
    // A missing configuration reads as disabled.
    const bool enabled = configuration != nullptr && configuration->NetworkEnabled;
    return crString::Printf("NETWORK ENABLED: %s", enabled ? "true" : "false");
}

crString GetEventDataStatistics()
{
    return crString("DATA NOT AVAILABLE WITH VERSION 4.20.01");
}

crString GetVersionStatistics()
{
    uint32_t version = 0;
    if (Mixer::System* system = System::GetSystem())
        SNV_CHECK_EVENT(system->getVersion(&version));
    // Printed in hexadecimal without a prefix: 0x42001 appears as 42001. Without a system the
    // number is 0.
    return crString::Printf("FMOD Ex %x\n", version);
}
}  // namespace SNV
