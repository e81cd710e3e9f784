#pragma once
// The fatal-error path and the debugger output.

#include <cstdarg>

#include "Tracing/CR_Log.h"

// A fatal-error handler receives the message's format and arguments and its user value.
typedef void (*crDebugFatalErrorHandler)(const char* format, va_list args, void* user);

// Ends the program through one path. Runs once per process: later calls on the thread
// that raised the first return at once; on any other thread they never return (the
// thread waits for the process to end rather than run on past the fault).
// With a handler installed it calls the handler and returns; without one it logs
// "FATAL ERROR -- unhandled: ..." and ends the process abnormally.
void crDebug_FatalError(const char* format, ...) CR_LOG_PRINTF(1, 2);
void crDebug_SetFatalErrorHandler(crDebugFatalErrorHandler handler, void* user);
// How many threads are held by the fatal path (raised a fatal error after another thread).
int32_t crDebug_GetHeldThreadCount();
// Ends the process at once, abnormally, running no further game code (the last
// step of the default fatal path; the log uses it after a fatal message with logging off).
[[noreturn]] void crDebug_TerminateProcess();
// Writes text to the debugger output (standard error here) when logging is enabled.
void crDebug_OutputDebugString(const char* text);

// Hooks that do nothing on this platform: the assert callback is not called,
// and the call stack leaves the caller's buffer as it was.
typedef void (*crDebugAssertCallback)(const char* message, void* user);
void crDebug_SetAssertCallback(crDebugAssertCallback callback, void* user);
void crDebug_GetCallstack(void** returnAddresses, int capacity, int skip);

// What the fatal path and the exception filter need of the memory system, which sits on
// a higher floor and registers these when it is linked in. Any of them may be null.
struct crDebugMemoryHooks
{
    void (*flushTrace)();       // writes out the memory trace before the process ends
    void (*pushDefaultPool)();  // makes the default pool current while a report is made
    void (*popPool)();
};
void crDebug_SetMemoryHooks(const crDebugMemoryHooks& hooks);
void crDebug_FlushMemoryTrace();
void crDebug_PushDefaultPool();
void crDebug_PopPool();

#define crDebug_FatalError(...) (crLog_SetSourceLocation(__FILE__, __LINE__, false), crDebug_FatalError(__VA_ARGS__))
