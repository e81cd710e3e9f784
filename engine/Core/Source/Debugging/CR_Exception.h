#pragma once
// Processor exceptions that nothing handled: on this platform the fault
// signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT), caught on an
// alternate signal stack, named with the matching Windows exception codes,
// dumped to "Crash.dmp" and, while reporting is on, raised as a fatal error.

#include <csignal>
#include <cstdint>

// The system's register context (<ucontext.h>), known only to the platform code.
struct ucontext_t;

// Exception codes.
constexpr uint32_t crException_GuardPage = 0x80000001;
constexpr uint32_t crException_DatatypeMisalignment = 0x80000002;
constexpr uint32_t crException_Breakpoint = 0x80000003;
constexpr uint32_t crException_SingleStep = 0x80000004;
constexpr uint32_t crException_AccessViolation = 0xC0000005;
constexpr uint32_t crException_InPageError = 0xC0000006;
constexpr uint32_t crException_IllegalInstruction = 0xC000001D;
constexpr uint32_t crException_ArrayBoundsExceeded = 0xC000008C;
constexpr uint32_t crException_FltDivideByZero = 0xC000008E;
constexpr uint32_t crException_FltInexactResult = 0xC000008F;
constexpr uint32_t crException_FltInvalidOperation = 0xC0000090;
constexpr uint32_t crException_FltOverflow = 0xC0000091;
constexpr uint32_t crException_FltUnderflow = 0xC0000093;
constexpr uint32_t crException_IntDivideByZero = 0xC0000094;
constexpr uint32_t crException_IntOverflow = 0xC0000095;
constexpr uint32_t crException_PrivInstruction = 0xC0000096;
constexpr uint32_t crException_StackOverflow = 0xC00000FD;
// abort(): the status a Windows program ends with after abort.
constexpr uint32_t crException_FatalAppExit = 0x40000015;

// The filter's answer: the system ends the process.
constexpr int32_t crException_ExecuteHandler = 1;

// What the filter knows of one exception. Access violations carry two
// parameters: 0 read, 1 write or 8 execute, and the inaccessible address.
struct crExceptionPointers
{
    uint32_t code;
    int signal;                   // 0 for a dump of the current state
    int signalCode;               // si_code
    const void* instruction;      // address of the faulting instruction
    uint32_t parameterCount;
    uintptr_t parameters[2];
    const ucontext_t* context;    // registers, when known
};

// Installs the process's fault handlers (once) and an alternate signal stack
// for the calling thread. Called by syThread_Entry on every engine thread.
void crException_InstallUnhandledFilter();
void crException_SetReportUnhandled(bool on);
// Takes the abort signal (SIGABRT) in place of the filter's report: the program entry installs
// one that writes its own crash report and ends the process with its own exit code. It runs on
// the alternate signal stack and must be async-signal-safe. Null gives the signal back to the
// filter.
typedef void (*crExceptionAbortHandler)(int signal);
void crException_SetAbortHandler(crExceptionAbortHandler handler);
bool crException_IsReportingUnhandled();
// The calling thread's own first look at its faults (a thread layer above installs one for its
// threads): called once, on the faulting thread, before the report. It runs in the signal
// handler, and may end the thread's work without returning (siglongjmp). Null removes it.
typedef void (*crExceptionThreadFilter)(const crExceptionPointers* exception);
void crException_SetThreadFilter(crExceptionThreadFilter filter);

// Dumps the exception to "Crash.dmp" and, while reporting is on, raises
// "Unhandled exception %08X %s%sat 0x%08X" as a fatal error.
int32_t crException_UnhandledFilter(const crExceptionPointers* exception);

// The name text of a code ("(EXCEPTION_ACCESS_VIOLATION) "), empty for unknown codes.
const char* crException_GetName(uint32_t code);
// The exception a signal stands for.
uint32_t crException_CodeFromSignal(int signal, int signalCode);
// The fatal-error text of the filter.
void crException_FormatReport(const crExceptionPointers* exception, char* buffer, size_t bufferSize);
// True while the calling thread runs the filter.
bool crException_IsInFilter();
