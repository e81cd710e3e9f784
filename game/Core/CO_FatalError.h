#pragma once
// The fatal-error handler: logs the message, writes a crash report in retail runs
// (or without an environment), and, while the render device is up, turns the window
// into a fatal-error screen until the window is closed or the process is told to quit
// (SIGTERM, SIGINT). The process then ends with the exit code given at installation.

#include <cstdarg>
#include <cstdint>
#include <vector>

// The version change number the screen shows.
constexpr int32_t coFatalError_ChangeNumber = 18769;

// Installs the handler on the core's fatal-error path.
void coFatalErrorHandler_Install(int32_t exitCode);
// The handler itself; ends the process.
[[noreturn]] void coFatalErrorHandler_Handle(const char* format, va_list args, void* user);
// The screen loop; ends the process.
[[noreturn]] void coFatalErrorHandler_ShowScreen(int32_t exitCode);
// How many frames a screen without a window shows before the process ends (nobody can
// close it): 1 by default; 0 shows frames until the process is told to quit.
void coFatalErrorHandler_SetHeadlessFrameLimit(uint32_t frames);
// The last formatted message (empty before any).
const char* coFatalErrorHandler_GetMessage();

// The screen's lines below the title, from the first line step down: "Debug Stack:" at x 64,
// then the calling thread's named call stack (at most 128 names, outermost first) at x 90, one a
// line, the innermost in yellow; the message is printed on the line after them.
struct coFatalErrorLine
{
    const char* text;
    float x;
    uint32_t colour;
};
std::vector<coFatalErrorLine> coFatalErrorHandler_DebugStackLines();
