/*
 * Reads a nanosecond counter, by default the monotonic clock, and reports it relative to the base
 * that crTime_Init stores. Before that call the base is 0, so ticks are the raw counter. Changing
 * the source leaves the base alone, so call crTime_Init again to count from the new source's
 * present value.
 */
#include "Utility/CR_Time.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include "Tracing/CR_Log.h"

namespace
{
// Monotonic clock ticks are nanoseconds.
constexpr uint64_t kFrequency = 1000000000ull;
uint64_t s_base = 0;
std::atomic<crTimeCounterSource> s_source{nullptr};

uint64_t crTime_ReadCounter()
{
    // The acquire pairs with the release in crTime_SetCounterSource, so whatever the installing
    // thread wrote beforehand is visible to the source function.
    if (const crTimeCounterSource source = s_source.load(std::memory_order_acquire))
        return source();
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return uint64_t(now.tv_sec) * kFrequency + uint64_t(now.tv_nsec);
}
}  // namespace

void crTime_Init()
{
    s_base = crTime_ReadCounter();
}

void crTime_SetCounterSource(crTimeCounterSource source)
{
    s_source.store(source, std::memory_order_release);
}

void crTime_Shutdown()
{
}

uint64_t crTime_GetTicks()
{
    const uint64_t counter = crTime_ReadCounter();
    if (counter == 0)
        crLog_Info("PerformanceCOunter Error: %d\n", errno);
    return counter - s_base;
}

uint64_t crTime_GetFrequency()
{
    return kFrequency;
}

uint64_t crTime_TicksBetween(uint64_t earlier, uint64_t later)
{
    if (later >= earlier)
        return later - earlier;
    return later - earlier - 1;
}

float crTime_TicksToSeconds(uint64_t ticks)
{
    // Narrows to float only after the division: 1500000000 ticks give 1.5.
    return float(static_cast<long double>(ticks) / static_cast<long double>(kFrequency));
}

float crTime_TicksToMilliseconds(uint64_t ticks)
{
    return float(static_cast<long double>(ticks) * 1000.0L / static_cast<long double>(kFrequency));
}

float crTime_GetSeconds()
{
    return crTime_TicksToSeconds(crTime_GetTicks());
}

double crTime_GetThreadMilliseconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0.0;
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
}
