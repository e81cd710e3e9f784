#include "Debugging/CR_Debug.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Debugging/CR_CoreDump.h"
#include "Debugging/CR_Exception.h"
#include "Debugging/Linux/CR_DebugLinux.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

namespace
{
crDebugFatalErrorHandler s_fatalHandler = nullptr;
void* s_fatalHandlerUser = nullptr;
std::atomic<bool> s_inFatal{false};
std::atomic<int32_t> s_heldThreads{0};
thread_local bool t_raisedFatal = false;
crDebugMemoryHooks s_memoryHooks = {nullptr, nullptr, nullptr};
}  // namespace

// ---------------------------------------------------------------------------
// Fatal path

void (crDebug_FatalError)(const char* format, ...)
{
    // A fatal error raised again on the thread that raised the first is ignored; any other
    // thread must not run on past its fault, so it waits here until the process ends.
    if (s_inFatal.exchange(true))
    {
        if (t_raisedFatal)
            return;
        s_heldThreads.fetch_add(1);
        crDebug_WaitForProcessEnd();
    }
    t_raisedFatal = true;

    va_list args;
    va_start(args, format);
    if (s_fatalHandler != nullptr)
    {
        s_fatalHandler(format, args, s_fatalHandlerUser);
        va_end(args);
        return;
    }
    char message[crLog_MessageSize];
    crCStr_FormatV(message, sizeof(message), format, args);
    va_end(args);

    // A retail run logs nothing: the one line on standard error says why the program stops.
    if (!enEnvironment_IsLoggingEnabled())
    {
        size_t length = std::strlen(message);
        while (length > 0 && (message[length - 1] == '\n' || message[length - 1] == '\r'))
            --length;
        std::fprintf(stderr, "FATAL ERROR: %.*s\n", static_cast<int>(length), message);
        std::fflush(stderr);
    }
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    (crLog_Info)("FATAL ERROR -- unhandled: %s\n", message);
    crDebug_FlushMemoryTrace();
    // Inside the exception filter the report of the fault itself is already written.
    if (!crException_IsInFilter())
        crCoreDump_Write("Crash.dmp");
    crDebug_TerminateProcess();
}

void crDebug_SetFatalErrorHandler(crDebugFatalErrorHandler handler, void* user)
{
    s_fatalHandler = handler;
    s_fatalHandlerUser = user;
}

int32_t crDebug_GetHeldThreadCount()
{
    return s_heldThreads.load();
}

void crDebug_SetAssertCallback(crDebugAssertCallback, void*)
{
}

void crDebug_GetCallstack(void**, int, int)
{
}

void crDebug_SetMemoryHooks(const crDebugMemoryHooks& hooks)
{
    s_memoryHooks = hooks;
}

void crDebug_FlushMemoryTrace()
{
    if (s_memoryHooks.flushTrace != nullptr)
        s_memoryHooks.flushTrace();
}

void crDebug_PushDefaultPool()
{
    if (s_memoryHooks.pushDefaultPool != nullptr)
        s_memoryHooks.pushDefaultPool();
}

void crDebug_PopPool()
{
    if (s_memoryHooks.popPool != nullptr)
        s_memoryHooks.popPool();
}

// ---------------------------------------------------------------------------
// Debugger output

void crDebug_OutputDebugString(const char* text)
{
    if (text != nullptr && enEnvironment_IsLoggingEnabled())
        fputs(text, stderr);
}
