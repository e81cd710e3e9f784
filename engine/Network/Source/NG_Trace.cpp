/*
 * Formats a trace line, keeps its text for later inspection and logs it stamped with the network
 * time.
 */
#include "Network/NG_Trace.h"

#include "Network/NG_TimeManager.h"
#include "Tracing/CR_Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
constexpr size_t kTraceSize = 2048;
// Fixed buffers: the last line outlives whatever pools were current when it was written.
char g_lastTraceLine[kTraceSize] = "";
}  // namespace

void ngPrintf(const char* format, ...)
{
    // A local buffer lets the arguments include the kept last line itself, which is overwritten
    // only after formatting.
    char text[kTraceSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    std::memcpy(g_lastTraceLine, text, sizeof(text));
    const char* newline = std::strchr(text, '\n') ? "" : "\n";
    crLog_ToChannelFile("net", "@%7.3f: %s%s", double(ngTimeManager::GetNetworkTime()), text, newline);
}

const char* ngTrace_GetLastLine()
{
    // Points at the shared buffer, so the next ngPrintf changes the text.
    return g_lastTraceLine;
}

void ngTrace_Clear()
{
    g_lastTraceLine[0] = '\0';
}
