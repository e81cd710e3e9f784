#pragma once
// The process-wide time base: ticks of the monotonic clock since crTime_Init.

#include <cstdint>

void crTime_Init();
void crTime_Shutdown();
uint64_t crTime_GetTicks();
uint64_t crTime_GetFrequency();
uint64_t crTime_TicksBetween(uint64_t earlier, uint64_t later);
float crTime_TicksToSeconds(uint64_t ticks);
float crTime_TicksToMilliseconds(uint64_t ticks);
float crTime_GetSeconds();
// The calling thread's CPU time in milliseconds (profiling only: never in game logic).
double crTime_GetThreadMilliseconds();

// Tests replace the monotonic counter (nanoseconds) with their own, e.g. a clock that jumps;
// null restores the real one.
typedef uint64_t (*crTimeCounterSource)();
void crTime_SetCounterSource(crTimeCounterSource source);
