/*
 * Builds a text log of calls, one line each, while recording is switched on, and holds one shared
 * script that callers fill in through the pointer they get. Appending, trimming, counting and
 * clearing work on the same string, so a pointer to the log's text holds only until the log next
 * changes.
 */
#include "PM_NullDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Memory/MEM_PoolTable.h"

namespace
{
pmNullDeviceScript s_nullDeviceScript;
std::string s_log;
bool s_recording = false;
// Passing this size cuts the log to about half of it, at a line start, so the erase runs rarely.
constexpr size_t k_logLimit = 1u << 20;
}  // namespace

pmNullDeviceScript* pmNullDevice_GetScript()
{
    return &s_nullDeviceScript;
}

void pmNullDevice_Reset()
{
    std::memset(&s_nullDeviceScript, 0, sizeof(s_nullDeviceScript));
    pmNullDevice_ClearLog();
}

void pmNullDevice_ClearLog()
{
    // Swapping with an empty string gives the buffer up too, where clear() would normally keep it.
    std::string().swap(s_log);
}

void pmNullDevice_Record(const char* format, ...)
{
    if (!s_recording)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // The log outlives any mission: it grows in the root pool, never in the caller's.
    mem_PushPool(0);
    s_log += line;
    s_log += '\n';
    // Long runs keep the latest calls only.
    if (s_log.size() > k_logLimit)
        s_log.erase(0, s_log.find('\n', s_log.size() - k_logLimit / 2) + 1);
    mem_PopPool();
}

const char* pmNullDevice_GetLog()
{
    return s_log.c_str();
}

int32_t pmNullDevice_CountOf(const char* prefix)
{
    const size_t length = std::strlen(prefix);
    int32_t count = 0;
    size_t at = 0;
    while (at < s_log.size())
    {
        const size_t end = s_log.find('\n', at);
        if (s_log.compare(at, length, prefix) == 0)
            ++count;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return count;
}

bool pmNullDevice_IsRecording()
{
    return s_recording;
}

void pmNullDevice_SetRecording(bool recording)
{
    s_recording = recording;
}
