#pragma once
// The trace lines of the game's sound side: each goes to the log's trace option "audio" and the
// last soAudio_TraceCapacity of them are kept (in fixed storage: tracing never allocates) so that
// a headless run can read back what was asked.

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t soAudio_TraceCapacity = 64;
constexpr size_t soAudio_TraceLineLength = 320;

void soAudio_Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Lines kept, at most soAudio_TraceCapacity; the index-th oldest, null past the end.
size_t soAudio_GetTraceCount();
const char* soAudio_GetTraceLine(size_t index);
// A copy of the kept lines, oldest first.
std::vector<std::string> soAudio_GetTraceLines();
void soAudio_ClearTraceLines();

// "traceSounds": one log line for a sound the player should hear (a spoken line, a hit), with
// where it starts in the offline mix ("traceSounds - <kind> <name> at <seconds> s of the offline
// mix"); nothing without the option or an offline mix.
void soAudio_TraceMixed(const char* kind, const char* name);
