/*
 * Formats memory reports and passes them to the log, or holds them per thread while
 * mem_HoldsLock() is true. mem_Report chooses between the two; held reports wait as finished text
 * in t_pending until mem_FlushReports sends them through mem_Emit and empties the list.
 * t_memPendingReports mirrors the number held, so the two counts must change together.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Debugging/CR_Debug.h"
#include "Memory/MEM_Internal.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr int32_t kPendingCount = 4;
constexpr size_t kPendingText = 640;

struct memPendingReports
{
    int32_t count;
    struct
    {
        int32_t level;
        int32_t occurrence;
        char text[kPendingText];
    } items[kPendingCount];
};

thread_local memPendingReports t_pending;

void mem_Emit(int32_t level, int32_t occurrence, const char* text)
{
    // The text is already formatted, so the log calls take it through "%s"; a percent sign in it
    // would otherwise be read as a conversion. In the first four cases an occurrence of 0 selects
    // the plain call and any other value the Repeated one.
    switch (level)
    {
    case memReport_Fatal:
        if (occurrence != 0)
            crLog_FatalRepeated(occurrence, "%s", text);
        else
            crLog_Fatal("%s", text);
        break;
    case memReport_Error:
        if (occurrence != 0)
            crLog_ErrorRepeated(occurrence, "%s", text);
        else
            crLog_Error("%s", text);
        break;
    case memReport_Warning:
        if (occurrence != 0)
            crLog_WarningRepeated(occurrence, "%s", text);
        else
            crLog_Warning("%s", text);
        break;
    case memReport_Info:
        if (occurrence != 0)
            crLog_InfoRepeated(occurrence, "%s", text);
        else
            crLog_Info("%s", text);
        break;
    case memReport_FatalError:
        crDebug_FatalError("%s", text);
        break;
    default:
        crLog_ChannelOutput(nullptr, text);
        break;
    }
}

bool mem_IsFatalLevel(int32_t level)
{
    return level == memReport_Fatal || level == memReport_FatalError;
}
}  // namespace

thread_local constinit int32_t t_memPendingReports = 0;

void mem_Report(int32_t level, int32_t occurrence, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (mem_HoldsLock())
    {
        memPendingReports& pending = t_pending;
        int32_t slot = pending.count;
        // With four warnings held, a fifth warning is dropped, while a fatal report overwrites
        // slot 3 and the count stays 4.
        if (slot >= kPendingCount)
        {
            // Full: a fatal report replaces the last one unless that is fatal too.
            slot = kPendingCount - 1;
            if (!mem_IsFatalLevel(level) || mem_IsFatalLevel(pending.items[slot].level))
            {
                va_end(args);
                return;
            }
        }
        else
        {
            ++pending.count;
            t_memPendingReports = pending.count;
        }
        pending.items[slot].level = level;
        pending.items[slot].occurrence = occurrence;
        // Expanded now, because the arguments may not outlive this call; text beyond 639
        // characters is cut off.
        vsnprintf(pending.items[slot].text, kPendingText, format, args);
    }
    else
    {
        char text[crLog_MessageSize];
        vsnprintf(text, sizeof(text), format, args);
        mem_Emit(level, occurrence, text);
    }
    va_end(args);
}

void mem_FlushReports()
{
    memPendingReports& pending = t_pending;
    // Fatal reports go last, so that everything else is on record first.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int32_t i = 0; i < pending.count; ++i)
        {
            // Each pass keeps slot order: a held warning, fatal and error come out as warning,
            // error, fatal.
            if (mem_IsFatalLevel(pending.items[i].level) == (pass == 1))
                mem_Emit(pending.items[i].level, pending.items[i].occurrence, pending.items[i].text);
        }
    }
    pending.count = 0;
    t_memPendingReports = 0;
}
