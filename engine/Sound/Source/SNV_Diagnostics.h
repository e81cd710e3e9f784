#pragma once
// Result reporting of the sound module, its resource counters and the one-line statistics texts.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Maths/MA_Vector.h"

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

// The occurrence count of one warning site for the log's repeat filter; ResetReportCounts clears
// every one of them.
class ReportCounter
{
public:
    ReportCounter();
    ReportCounter(const ReportCounter&) = delete;
    ReportCounter& operator=(const ReportCounter&) = delete;
    // Counts one occurrence and gives the count.
    int32_t Next() { return ++m_count; }

private:
    friend void ResetReportCounts();
    int32_t m_count = 0;
    ReportCounter* m_next;
};

// Forgets the reporters' occurrence counts and every ReportCounter's (a fresh repeat filter).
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
// Event effects (SNV_Effect.cpp): the live effects of every monitor; one monitor's path, live
// effects, maximum playbacks and effects whose events have channels playing ("" when it has none).
crString GetEffectPoolStatistics();
crString GetEventMonitorStatistics(int32_t slot, int32_t eventId);
// Bytes of the effect pool and its tables.
uint32_t GetEffectMemoryEstimate();
// One live effect as the debug listing shows it: its event's path, volume, own position, state
// bits (Effect::State_*), shape (Effect::Kind_*: a line's two ends and a box's two corners as
// offsets from the position, a sphere's radius) and its parameters' names and values.
struct EffectListing
{
    crString name;
    float volume = 1.0f;
    maVector3D position{0.0f, 0.0f, 0.0f};
    uint32_t state = 0;
    int32_t kind = 0;
    maVector3D first{0.0f, 0.0f, 0.0f};
    maVector3D second{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    std::vector<std::pair<crString, float>> parameters;
};
// The live effects in the effect pool's order (none before start-up).
std::vector<EffectListing> ListEffects();
// One event pool's line (GetEventMonitorStatistics without its line end) and its data state
// (EffectMonitor::Data_*).
struct EffectPoolListing
{
    crString line;
    uint32_t dataState = 0;
};
// The pools of every loaded project (up to 32 each), in project and event order, but those
// without a live effect.
std::vector<EffectPoolListing> ListEffectPools();
// The sound system's sample slots grouped by their sound definition, in the order of first
// appearance, at most 256 definitions (further ones are counted in the total only).
struct SampleListing
{
    crString name;
    int32_t count = 0;
};
std::vector<SampleListing> ListSamples(int32_t* total);
// Logs an event's state bits at info level.
void PrintEventState(Mixer::Event* event);
// The name of a speaker mode in the statistics ("Unknown" for values without one).
const char* GetSpeakerModeName(int32_t mode);
}  // namespace SNV

// Reports the result of a mixer call made at this line.
#define SNV_CHECK(call) SNV::CheckResult((call), __FILE__, __LINE__)
#define SNV_CHECK_EVENT(call) SNV::CheckEventResult((call), __FILE__, __LINE__)
