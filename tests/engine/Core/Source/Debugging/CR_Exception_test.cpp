/*
 * Checks the way from a processor fault to an exception code, a one-line report and a dump file.
 * Table tests cover names, signal mapping and formatting without any fault. The death tests then
 * fault for real on an engine thread in a child, and the parent checks the ending signal, standard
 * error and Crash.dmp. The signal tells the paths apart: SIGABRT when the unhandled report becomes
 * a fatal error, the fault's own signal when reporting is off or a handler took the report.
 */
#include "Debugging/CR_Exception.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "Debugging/CR_Debug.h"
#include "SY_Thread.h"
#include "TW_CrashDirectory.h"

namespace
{
// Faults made in assembly, so that no compiler or sanitizer turns them into something else.
void twTest_NullWrite()
{
    // Stores the 32-bit value 1 at address 0. The report must therefore show the parameters "(1
    // 0x00000000)", a write at address zero.
    asm volatile("movl $1, (%0)" : : "r"(static_cast<int*>(nullptr)) : "memory");
}

int twTest_Divide(int dividend, int divisor)
{
    int quotient;
    // idivl divides the 64-bit value in EDX:EAX, so cltd first spreads the sign of EAX into EDX.
    // That overwrites EDX, hence the clobber, which also keeps the divisor out of that register.
    // Dividing 1 by 0 raises the processor's divide error, which arrives as SIGFPE.
    asm volatile("cltd\n\tidivl %2" : "=a"(quotient) : "a"(dividend), "r"(divisor) : "edx");
    return quotient;
}

uint64_t twTest_NullWriteThread(uint64_t)
{
    twTest_NullWrite();
    return 0;
}

uint64_t twTest_DivideThread(uint64_t)
{
    return uint64_t(twTest_Divide(1, 0));
}

// Runs the body on a new engine thread and waits for it.
void twTest_OnEngineThread(syThreadEntryFunction body)
{
    // The dump is later searched for this thread name. In the death tests the fault ends the whole
    // process, so the wait in the next call does not come back.
    syThread* thread = syThread_NewDefault(body, 0, 0, -1, "Faulting Thread");
    syThread_Destroy(thread);
}

void twTest_PrintingHandler(const char* format, va_list args, void*)
{
    fputs("handled: ", stderr);
    vfprintf(stderr, format, args);
    fputs("\n", stderr);
}
}  // namespace

TEST(crException, NamesFollowTheWindowsExceptionCodes)
{
    // Each name carries its own brackets and a trailing space, so a report can place it directly
    // between the code and what follows. A code without a name gives an empty string, not null,
    // and leaves no gap: "12345678 at 0x00000000".
    const struct
    {
        uint32_t code;
        const char* name;
    } cases[] = {
        {0x80000001, "(EXCEPTION_GUARD_PAGE) "},
        {0x80000003, "(EXCEPTION_BREAKPOINT) "},
        {0xC0000005, "(EXCEPTION_ACCESS_VIOLATION) "},
        {0xC000001D, "(EXCEPTION_ILLEGAL_INSTRUCTION) "},
        {0xC000008E, "(EXCEPTION_FLT_DIVIDE_BY_ZERO) "},
        {0xC0000094, "(EXCEPTION_INT_DIVIDE_BY_ZERO) "},
        {0xC00000FD, "(EXCEPTION_STACK_OVERFLOW) "},
        {0x12345678, ""},
        {crException_FatalAppExit, ""},
    };
    for (const auto& test : cases)
        EXPECT_STREQ(crException_GetName(test.code), test.name) << std::hex << test.code;
}

TEST(crException, SignalsMapToExceptionCodes)
{
    // The signal code decides where one signal covers several faults: SIGFPE becomes an integer
    // division by zero with FPE_INTDIV but a floating-point one with FPE_FLTDIV. Both SIGSEGV
    // codes give the same access violation.
    const struct
    {
        int signal;
        int signalCode;
        uint32_t code;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, crException_AccessViolation},
        {SIGSEGV, SEGV_ACCERR, crException_AccessViolation},
        {SIGBUS, BUS_ADRALN, crException_DatatypeMisalignment},
        {SIGBUS, BUS_ADRERR, crException_InPageError},
        {SIGFPE, FPE_INTDIV, crException_IntDivideByZero},
        {SIGFPE, FPE_INTOVF, crException_IntOverflow},
        {SIGFPE, FPE_FLTDIV, crException_FltDivideByZero},
        {SIGFPE, FPE_FLTINV, crException_FltInvalidOperation},
        {SIGILL, ILL_ILLOPC, crException_IllegalInstruction},
        {SIGILL, ILL_PRVOPC, crException_PrivInstruction},
        {SIGTRAP, TRAP_BRKPT, crException_Breakpoint},
        {SIGABRT, 0, crException_FatalAppExit},
    };
    for (const auto& test : cases)
        EXPECT_EQ(crException_CodeFromSignal(test.signal, test.signalCode), test.code)
            << test.signal << " " << test.signalCode;
}

TEST(crException, TheReportNamesCodeAccessAndInstruction)
{
    crExceptionPointers read = {};
    read.code = crException_AccessViolation;
    read.instruction = reinterpret_cast<const void*>(0x401000);
    read.parameterCount = 2;
    read.parameters[0] = 0;
    read.parameters[1] = 0x1234;
    crExceptionPointers divide = {};
    divide.code = crException_IntDivideByZero;
    divide.instruction = reinterpret_cast<const void*>(0x7F0012345678);
    crExceptionPointers unknown = {};
    unknown.code = 0x12345678;
    // Parameters appear in brackets only when there are some, so the division shows none.
    // Addresses are padded to eight hex digits but never cut: 0x401000 becomes 0x00401000, while
    // 0x7F0012345678 keeps its twelve digits.
    const struct
    {
        const crExceptionPointers* exception;
        const char* text;
    } cases[] = {
        {&read, "Unhandled exception C0000005 (EXCEPTION_ACCESS_VIOLATION) (0 0x00001234) at 0x00401000"},
        {&divide, "Unhandled exception C0000094 (EXCEPTION_INT_DIVIDE_BY_ZERO) at 0x7F0012345678"},
        {&unknown, "Unhandled exception 12345678 at 0x00000000"},
    };
    for (const auto& test : cases)
    {
        char text[256];
        crException_FormatReport(test.exception, text, sizeof(text));
        EXPECT_STREQ(text, test.text);
    }
}

TEST(crExceptionDeathTest, ANullWriteOnAnEngineThreadIsReportedAndDumped)
{
    twCrashDirectory crashDirectory;
    // The pattern needs the dump line before the fatal error line, the reverse of a plain
    // crDebug_FatalError, where the message is logged first. The dump made for the fault is the
    // one that holds its signal and address.
    EXPECT_EXIT(twTest_OnEngineThread(twTest_NullWriteThread), ::testing::KilledBySignal(SIGABRT),
                "Dumped Core! \\(Crash.dmp\\).*FATAL ERROR -- unhandled: Unhandled exception C0000005 "
                "\\(EXCEPTION_ACCESS_VIOLATION\\) \\(1 0x00000000\\) at 0x[0-9A-F]+");
    const std::string dump = crashDirectory.Read("Crash.dmp");
    EXPECT_NE(dump.find("Signal: SIGSEGV (11)"), std::string::npos) << dump.substr(0, 400);
    EXPECT_NE(dump.find("Exception: C0000005 (EXCEPTION_ACCESS_VIOLATION)"), std::string::npos);
    EXPECT_NE(dump.find("Fault address: 0x0000000000000000 (write)"), std::string::npos);
    EXPECT_NE(dump.find("\"Faulting Thread\""), std::string::npos);
    EXPECT_NE(dump.find("Registers:"), std::string::npos);
    EXPECT_NE(dump.find("Backtrace:"), std::string::npos);
    EXPECT_NE(dump.find("Memory map:"), std::string::npos);
}

TEST(crExceptionDeathTest, ADivisionByZeroOnAnEngineThreadIsReportedAndDumped)
{
    twCrashDirectory crashDirectory;
    EXPECT_EXIT(twTest_OnEngineThread(twTest_DivideThread), ::testing::KilledBySignal(SIGABRT),
                "FATAL ERROR -- unhandled: Unhandled exception C0000094 \\(EXCEPTION_INT_DIVIDE_BY_ZERO\\) at 0x");
    EXPECT_NE(crashDirectory.Read("Crash.dmp").find("Exception: C0000094 (EXCEPTION_INT_DIVIDE_BY_ZERO)"),
              std::string::npos);
}

TEST(crExceptionDeathTest, WithReportingOffOnlyTheDumpIsWritten)
{
    twCrashDirectory crashDirectory;
    // No fatal error: the process ends with the fault's own signal.
    EXPECT_EXIT(
        {
            crException_SetReportUnhandled(false);
            twTest_OnEngineThread(twTest_DivideThread);
        },
        ::testing::KilledBySignal(SIGFPE), "Dumped Core! \\(Crash.dmp\\)");
    // Dumping and reporting are separate steps, so switching the report off must still leave the
    // file.
    EXPECT_TRUE(crashDirectory.Exists("Crash.dmp"));
}

TEST(crExceptionDeathTest, AnInstalledHandlerGetsTheReportOnce)
{
    twCrashDirectory crashDirectory;
    // The printing handler returns, so control goes back to the fault path and the process ends
    // with SIGSEGV. Without a handler the same fault ends in SIGABRT.
    EXPECT_EXIT(
        {
            crDebug_SetFatalErrorHandler(twTest_PrintingHandler, nullptr);
            twTest_OnEngineThread(twTest_NullWriteThread);
        },
        ::testing::KilledBySignal(SIGSEGV), "handled: Unhandled exception C0000005 \\(EXCEPTION_ACCESS_VIOLATION\\)");
}
