/*
 * Formats a trace line once, then writes it to the log channel and passes the same text to the
 * sink if set.
 */
#include "RUDP_Log.h"

#include "Tracing/CR_Log.h"

#include <cstdarg>
#include <cstdio>

namespace
{
void (*s_rudpNetLogSink)(const char* line) = nullptr;
}

void rudp_net_log(const char* format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    // Longer lines are cut to 1023 characters.
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    crLog_ToChannelFile("net", "%s", line);
    if (s_rudpNetLogSink)
        s_rudpNetLogSink(line);
}

void rudp_set_net_log_sink(void (*sink)(const char* line))
{
    s_rudpNetLogSink = sink;
}
