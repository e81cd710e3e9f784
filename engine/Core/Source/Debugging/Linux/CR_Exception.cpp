/*
 * Turns fatal signals into exception records, writes the crash report and then lets the process
 * die of the same signal. The signal handler builds the record, offers it to the thread's own
 * filter and, for SIGABRT, to the abort handler, before one thread claims the right to report.
 * That thread runs the unhandled filter, which dumps first and raises the fatal error second.
 * Handlers belong to the whole process but alternate stacks to single threads, so each thread that
 * should survive a stack overflow long enough to report it must call the installer itself.
 */
#include "Debugging/CR_Exception.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <execinfo.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Debugging/CR_CoreDump.h"
#include "Debugging/CR_Debug.h"

namespace
{
std::atomic<bool> s_reportUnhandled{true};
std::atomic<bool> s_handlersInstalled{false};
std::atomic<crExceptionAbortHandler> s_abortHandler{nullptr};
std::atomic<int> s_handlingThread{0};  // the thread id inside the handler, 0 when none
// Read through crException_IsInFilter by the fatal path, which then skips its own dump because the
// filter has already written one.
thread_local bool t_inFilter = false;
// Per thread, so installing a filter affects the calling thread alone.
thread_local crExceptionThreadFilter t_threadFilter = nullptr;

constexpr size_t kAltStackSize = 128 * 1024;
// A stack installed by someone else is kept only from this size up, because the report places
// buffers, frame arrays and library calls on it.
constexpr size_t kMinUsableAltStack = 32 * 1024;
// A signal added here also needs a case in crException_CodeFromSignal, or it is reported with code
// 0, and one in the crash report's SignalName.
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

struct crExceptionName
{
    uint32_t code;
    const char* text;
};

// Each text ends in a space so that it joins the next part of the report line directly. Some codes
// here are never produced from a signal: a stack overflow, for one, arrives as SIGSEGV and is
// named an access violation.
const crExceptionName kNames[] = {
    {0x80000001, "(EXCEPTION_GUARD_PAGE) "},
    {0x80000002, "(EXCEPTION_DATATYPE_MISALIGNMENT) "},
    {0x80000003, "(EXCEPTION_BREAKPOINT) "},
    {0x80000004, "(EXCEPTION_SINGLE_STEP) "},
    {0xC0000005, "(EXCEPTION_ACCESS_VIOLATION) "},
    {0xC0000006, "(EXCEPTION_IN_PAGE_ERROR) "},
    {0xC0000008, "(EXCEPTION_INVALID_HANDLE) "},
    {0xC000001D, "(EXCEPTION_ILLEGAL_INSTRUCTION) "},
    {0xC0000025, "(EXCEPTION_NONCONTINUABLE_EXCEPTION) "},
    {0xC0000026, "(EXCEPTION_INVALID_DISPOSITION) "},
    {0xC000008C, "(EXCEPTION_ARRAY_BOUNDS_EXCEEDED) "},
    {0xC000008D, "(EXCEPTION_FLT_DENORMAL_OPERAND) "},
    {0xC000008E, "(EXCEPTION_FLT_DIVIDE_BY_ZERO) "},
    {0xC000008F, "(EXCEPTION_FLT_INEXACT_RESULT) "},
    {0xC0000090, "(EXCEPTION_FLT_INVALID_OPERATION) "},
    {0xC0000091, "(EXCEPTION_FLT_OVERFLOW) "},
    {0xC0000092, "(EXCEPTION_FLT_STACK_CHECK) "},
    {0xC0000093, "(EXCEPTION_FLT_UNDERFLOW) "},
    {0xC0000094, "(EXCEPTION_INT_DIVIDE_BY_ZERO) "},
    {0xC0000095, "(EXCEPTION_INT_OVERFLOW) "},
    {0xC0000096, "(EXCEPTION_PRIV_INSTRUCTION) "},
    {0xC00000FD, "(EXCEPTION_STACK_OVERFLOW) "},
};

// The calling thread's alternate signal stack, given back when the thread ends.
struct crAltStack
{
    void* memory = nullptr;
    size_t size = 0;

    ~crAltStack()
    {
        if (memory == nullptr)
            return;
        stack_t current;
        // Disables the stack only if it is still the one installed here; another may have replaced
        // it since. This must come before munmap, or a later signal on this thread would be
        // delivered onto unmapped memory.
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory)
        {
            stack_t disable = {};
            disable.ss_flags = SS_DISABLE;
            sigaltstack(&disable, nullptr);
        }
        munmap(memory, size);
    }
};
thread_local crAltStack t_altStack;

void crException_InstallThreadStack()
{
    // Repeated calls on one thread keep the first stack.
    if (t_altStack.memory != nullptr)
        return;
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kMinUsableAltStack)
        return;  // the thread has a large enough one already (for instance a sanitizer's)
    void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    // Failure is silent: the thread goes on without an alternate stack, and since t_altStack stays
    // empty a later call tries again.
    if (memory == MAP_FAILED)
        return;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0)
    {
        munmap(memory, kAltStackSize);
        return;
    }
    // Recorded only after sigaltstack accepted the memory, so the destructor never unmaps it
    // twice.
    t_altStack.memory = memory;
    t_altStack.size = kAltStackSize;
}

void crException_SignalHandler(int signal, siginfo_t* info, void* context)
{
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    crExceptionPointers exception = {};
    exception.signal = signal;
    exception.signalCode = info != nullptr ? info->si_code : 0;
    exception.code = crException_CodeFromSignal(signal, exception.signalCode);
    exception.context = uc;
#if defined(__x86_64__)
    exception.instruction = uc != nullptr ? reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]) : nullptr;
#endif
    if (exception.code == crException_AccessViolation && info != nullptr)
    {
        uintptr_t access = 0;
#if defined(__x86_64__)
        // The page-fault error code: bit 1 a write, bit 4 an instruction fetch.
        const greg_t error = uc != nullptr ? uc->uc_mcontext.gregs[REG_ERR] : 0;
        // The instruction fetch is tested first. An error code of 0x14 gives 8, 0x6 gives 1 and
        // 0x4 gives 0, a read.
        access = (error & 0x10) ? 8 : (error & 0x2) ? 1 : 0;
#endif
        exception.parameterCount = 2;
        exception.parameters[0] = access;
        exception.parameters[1] = reinterpret_cast<uintptr_t>(info->si_addr);
    }

    // The thread's own filter looks first, once; it may end the thread's work without returning.
    if (crExceptionThreadFilter filter = t_threadFilter)
    {
        // Cleared before the call, so a fault inside the filter does not enter it again. A filter
        // that leaves by siglongjmp must be installed anew to catch the next fault. It runs before
        // s_handlingThread is claimed, so such a jump leaves no claim behind.
        t_threadFilter = nullptr;
        filter(&exception);
    }
    // If the handler returns, or none is set, the abort goes on to the ordinary report.
    if (signal == SIGABRT)
    {
        if (crExceptionAbortHandler handler = s_abortHandler.load())
            handler(signal);
    }
    // One report at a time; a second fault on another thread waits for the process to end.
    const int self = int(gettid());
    int expected = 0;
    if (!s_handlingThread.compare_exchange_strong(expected, self))
    {
        // A failed exchange has put the current holder's thread id in expected, which tells a
        // nested fault on this thread from a fault on another one.
        if (expected == self)
        {
            // A fault while reporting a fault: end at once.
            struct sigaction action = {};
            action.sa_handler = SIG_DFL;
            sigaction(signal, &action, nullptr);
            raise(signal);
            return;
        }
        for (;;)
            pause();
    }

    // With reporting on and no fatal-error handler installed, this does not return, as the fatal
    // path ends the process. The lines below serve the other cases.
    crException_UnhandledFilter(&exception);

    // The process ends with the signal.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    // The signal is blocked while its handler runs, so raise leaves it pending; the default action
    // takes effect when the handler returns.
    raise(signal);
    s_handlingThread.store(0);
}
}  // namespace

void crException_InstallUnhandledFilter()
{
    // The exchange lets only the first caller set the process-wide handlers; later callers just
    // get their thread's stack.
    if (!s_handlersInstalled.exchange(true))
    {
        // Load the unwinder now: its first use may allocate, which a signal handler must not.
        void* frames[2];
        backtrace(frames, 2);

        struct sigaction action = {};
        action.sa_sigaction = crException_SignalHandler;
        // SA_ONSTACK runs the handler on the alternate stack, without which an overflowed stack
        // would leave no room for it.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // No other signal is blocked during the handler, so a different fault while reporting
        // still arrives and reaches the nested-fault branch.
        sigemptyset(&action.sa_mask);
        for (int signal : kSignals)
            sigaction(signal, &action, nullptr);
    }
    crException_InstallThreadStack();
}

void crException_SetThreadFilter(crExceptionThreadFilter filter)
{
    t_threadFilter = filter;
}

void crException_SetAbortHandler(crExceptionAbortHandler handler)
{
    s_abortHandler.store(handler);
}

void crException_SetReportUnhandled(bool on)
{
    s_reportUnhandled.store(on);
}

bool crException_IsReportingUnhandled()
{
    return s_reportUnhandled.load();
}

bool crException_IsInFilter()
{
    return t_inFilter;
}

const char* crException_GetName(uint32_t code)
{
    for (const crExceptionName& name : kNames)
    {
        if (name.code == code)
            return name.text;
    }
    // An abort ends up here: 0x40000015 is not in the table, so its report reads "Unhandled
    // exception 40000015 at 0x...".
    return "";
}

uint32_t crException_CodeFromSignal(int signal, int signalCode)
{
    switch (signal)
    {
    case SIGSEGV:
        return crException_AccessViolation;
    case SIGBUS:
        // Only a misaligned access counts as such; other bus errors, such as touching a mapped
        // file past its end, become in-page errors.
        return signalCode == BUS_ADRALN ? crException_DatatypeMisalignment : crException_InPageError;
    case SIGFPE:
        switch (signalCode)
        {
        case FPE_INTDIV:
            return crException_IntDivideByZero;
        case FPE_INTOVF:
            return crException_IntOverflow;
        case FPE_FLTDIV:
            return crException_FltDivideByZero;
        case FPE_FLTOVF:
            return crException_FltOverflow;
        case FPE_FLTUND:
            return crException_FltUnderflow;
        case FPE_FLTRES:
            return crException_FltInexactResult;
        case FPE_FLTSUB:
            return crException_ArrayBoundsExceeded;
        // Codes not listed, including those of a SIGFPE sent by a process, count as an invalid
        // operation.
        default:
            return crException_FltInvalidOperation;
        }
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? crException_PrivInstruction
                                                                     : crException_IllegalInstruction;
    case SIGTRAP:
        return signalCode == TRAP_TRACE ? crException_SingleStep : crException_Breakpoint;
    case SIGABRT:
        return crException_FatalAppExit;
    default:
        return 0;
    }
}

// A write to address 0 from 0x401000 gives "Unhandled exception C0000005
// (EXCEPTION_ACCESS_VIOLATION) (1 0x00000000) at 0x00401000". The name and access parts bring
// their own trailing spaces, so either may be empty; text too long for the buffer is cut.
void crException_FormatReport(const crExceptionPointers* exception, char* buffer, size_t bufferSize)
{
    char access[64] = "";
    if (exception->code == crException_AccessViolation && exception->parameterCount >= 2)
        snprintf(access, sizeof(access), "(%i 0x%08" PRIXPTR ") ", int(exception->parameters[0]),
                 exception->parameters[1]);
    snprintf(buffer, bufferSize, "Unhandled exception %08X %s%sat 0x%08" PRIXPTR, exception->code,
             crException_GetName(exception->code), access, reinterpret_cast<uintptr_t>(exception->instruction));
}

int32_t crException_UnhandledFilter(const crExceptionPointers* exception)
{
    t_inFilter = true;
    char report[256];
    crDebug_PushDefaultPool();
    crException_FormatReport(exception, report, sizeof(report));
    crDebug_PopPool();
    // Written before the fatal error, which may end the process and makes no dump of its own while
    // t_inFilter is set.
    crCoreDump_WriteWithException(exception, "Crash.dmp");
    if (s_reportUnhandled.load())
        crDebug_FatalError("%s", report);
    // Reached when reporting is off or the fatal path returned, as it does after calling an
    // installed handler.
    t_inFilter = false;
    return crException_ExecuteHandler;
}
