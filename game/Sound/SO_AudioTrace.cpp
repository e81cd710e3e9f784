/*
 * Formats sound trace messages into a fixed ring of lines and sends each one to the log. A new
 * line goes into the slot after the newest; once the ring is full, the start moves on by one, so
 * the oldest line is lost. Readers count from that start, which makes index 0 the oldest.
 */
#include "Sound/SO_AudioTrace.h"

#include <cstdarg>
#include <cstdio>

#include "Sound/SNV_OfflineCapture.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
char s_lines[soAudio_TraceCapacity][soAudio_TraceLineLength];
size_t s_first = 0;
size_t s_count = 0;
} // namespace

void soAudio_Trace(const char* format, ...)
{
    // In a full ring this is the oldest line's own slot: with s_first 3 and s_count 64, 67 % 64
    // gives 3, and s_first then becomes 4.
    const size_t slot = (s_first + s_count) % soAudio_TraceCapacity;
    char* line = s_lines[slot];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, soAudio_TraceLineLength, format, arguments);
    va_end(arguments);
    if (s_count < soAudio_TraceCapacity)
        ++s_count;
    else
        s_first = (s_first + 1) % soAudio_TraceCapacity;
    crLog_Trace("audio", "%s\n", line);
}

size_t soAudio_GetTraceCount() { return s_count; }

const char* soAudio_GetTraceLine(size_t index)
{
    return index < s_count ? s_lines[(s_first + index) % soAudio_TraceCapacity] : nullptr;
}

std::vector<std::string> soAudio_GetTraceLines()
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < s_count; ++i)
        lines.emplace_back(soAudio_GetTraceLine(i));
    return lines;
}

void soAudio_ClearTraceLines()
{
    s_first = 0;
    s_count = 0;
}

void soAudio_TraceMixed(const char* kind, const char* name)
{
    // Read once, on the first call.
    static const bool trace = enEnvironment_HasOption("traceSounds");
    if (!trace || !SNV::OfflineCapture::IsActive())
        return;
    crLog_Info("traceSounds - %s %s at %.3f s of the offline mix\n", kind, name != nullptr ? name : "",
               double(SNV::OfflineCapture::GetFrames()) / double(SNV::OfflineCapture::Rate));
}
