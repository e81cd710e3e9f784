#pragma once
// Result reporting of the sound module, its resource counters and the one-line statistics texts.

#include <cstddef>
#include <cstdint>

#include "Sound/SNV_Mixer.h"
#include "String/CR_String.h"

namespace SNV
{
// Kinds of mixer objects the module counts.
enum ResourceType : int32_t
{
    ResourceType_SoundGroup = 0,
    ResourceType_SampleSound = 1,
    ResourceType_DSP = 2,
    ResourceType_StreamSound = 3,
    ResourceType_ChannelGroup = 4,
    ResourceType_Count = 5,
};

// Reports a failed mixer call (result not Ok) with the caller's file and line; answers the result.
Mixer::Result CheckResult(Mixer::Result result, const char* file, int32_t line);
// The reporter of the event-effect code: invalid handles and parameters pass silently, a full
// memory block is an error with the memory statistics.
Mixer::Result CheckEventResult(Mixer::Result result, const char* file, int32_t line);

// Forgets the reporters' occurrence counts (a fresh repeat filter).
void ResetReportCounts();

void AdjustResourceCount(int32_t kind, int32_t delta);
uint32_t GetResourceCount(int32_t kind);
void ResetResourceCounts();

crString GetMemoryStatistics();
crString GetCPUStatistics();
crString GetChannelStatistics();
crString GetSpeakerModeStatistics();
crString GetNetworkStatistics();
crString GetEventDataStatistics();
crString GetVersionStatistics();
// The name of a speaker mode in the statistics ("Unknown" for values without one).
const char* GetSpeakerModeName(int32_t mode);
}  // namespace SNV

// Reports the result of a mixer call made at this line.
#define SNV_CHECK(call) SNV::CheckResult((call), __FILE__, __LINE__)
#define SNV_CHECK_EVENT(call) SNV::CheckEventResult((call), __FILE__, __LINE__)
