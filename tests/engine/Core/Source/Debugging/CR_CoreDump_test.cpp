/*
 * Checks core dumps in two ways: direct calls, whose report is read back and searched for expected
 * fragments, and fatal errors raised in a death-test child, whose standard error and leftover
 * files the parent inspects. Dump names are relative, so each test first sets up a temporary or
 * crash directory object that has to outlive its checks. Log lines come from a capture or, in the
 * ordering test, go through a sink that also probes for the dump.
 */
#include "Debugging/CR_CoreDump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "Debugging/CR_Debug.h"
#include "Debugging/CR_Exception.h"
#include "TW_CrashDirectory.h"
#include "TW_TestSupport.h"

namespace
{
bool twTest_Contains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
    {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Writes each line and then whether "Crash.dmp" exists at that moment.
void twTest_OrderSink(const char* line)
{
    fputs(line, stderr);
    fprintf(stderr, "[Crash.dmp %s]\n", access("Crash.dmp", F_OK) == 0 ? "present" : "absent");
}

int s_handlerCalls = 0;
// Raises a second fatal error from inside the handling of the first. The count goes up before that
// call, so a nested entry into the handler would show as a value above 1.
void twTest_ReentrantHandler(const char*, va_list, void*)
{
    ++s_handlerCalls;
    crDebug_FatalError("raised by the handler");
}
}  // namespace

TEST(crCoreDump, ADumpOfTheCurrentStateReturnsToTheCaller)
{
    twScopedTempDir directory;
    twLogCapture capture;
    crCoreDump_Write("Crash.dmp");
    EXPECT_TRUE(twTest_Contains(capture.Take(), "INFO \t-\tDumped Core! (Crash.dmp)"));

    FILE* file = fopen("Crash.dmp", "rb");
    ASSERT_NE(file, nullptr);
    std::string dump(1 << 16, '\0');
    // The buffer holds 65536 zero bytes, and shrinking it to the count from fread drops the unused
    // tail. A longer report would be searched only in its first 65536 bytes.
    dump.resize(fread(dump.data(), 1, dump.size(), file));
    fclose(file);
    for (const char* part : {"Tarnwing crash report\n", "Signal: none (requested dump)", "Registers:\n  RIP ",
                             "Backtrace:\n", "Memory map:\n"})
        EXPECT_NE(dump.find(part), std::string::npos) << part;
}

TEST(crCoreDump, TheExceptionsDetailsGoIntoTheReport)
{
    twScopedTempDir directory;
    crExceptionPointers exception = {};
    exception.code = crException_AccessViolation;
    exception.signal = SIGSEGV;
    exception.signalCode = SEGV_MAPERR;
    exception.instruction = reinterpret_cast<const void*>(0x401000);
    exception.parameterCount = 2;
    // Parameter 0 gives the kind of access and parameter 1 the address, so 0 and 0x1234 must come
    // out as "0x0000000000001234 (read)".
    exception.parameters[0] = 0;
    exception.parameters[1] = 0x1234;
    EXPECT_EQ(crCoreDump_WriteWithException(&exception, "fault.dmp"), 0);
    FILE* file = fopen("fault.dmp", "rb");
    ASSERT_NE(file, nullptr);
    std::string dump(1 << 16, '\0');
    dump.resize(fread(dump.data(), 1, dump.size(), file));
    fclose(file);
    for (const char* part : {"Signal: SIGSEGV (11), code 1\n", "Exception: C0000005 (EXCEPTION_ACCESS_VIOLATION) \n",
                             "Instruction: 0x0000000000401000\n", "Fault address: 0x0000000000001234 (read)\n"})
        EXPECT_NE(dump.find(part), std::string::npos) << part;
}

TEST(crCoreDump, AFileThatCannotBeMadeIsReportedAndTheCallReturns)
{
    twScopedTempDir directory;
    twLogCapture capture;
    crCoreDump_Write("no/such/directory/Crash.dmp");
    EXPECT_TRUE(twTest_Contains(capture.Take(), "ERROR\t-\tFailed to dump core! Error: No such file or directory"));

    // Names are cut to 127 characters.
    const std::string longName(200, 'd');
    crCoreDump_Write(longName.c_str());
    // The 200-character name has to end up as a file whose name is its first 127 characters; a
    // file under the full name would not satisfy this check.
    EXPECT_EQ(access(longName.substr(0, 127).c_str(), F_OK), 0);
}

TEST(crFatalPathDeathTest, WithoutAHandlerTheLogComesFirstThenTheDumpThenTheEnd)
{
    twCrashDirectory crashDirectory;
    EXPECT_EXIT(
        {
            crLog_SetOutputSink(twTest_OrderSink);
            crDebug_FatalError("boom %d", 7);
            fputs("still running\n", stderr);
        },
        ::testing::KilledBySignal(SIGABRT),
        "FATAL ERROR -- unhandled: boom 7\n\\[Crash.dmp absent\\]\n.*Dumped Core! \\(Crash.dmp\\)\n\\[Crash.dmp "
        "present\\]\n$");
    // The child wrote this file and the parent reads it after the child has ended. No signal is
    // named because the fatal error path asked for the dump itself, without a fault.
    const std::string dump = crashDirectory.Read("Crash.dmp");
    EXPECT_NE(dump.find("Signal: none (requested dump)"), std::string::npos);
}

TEST(crFatalPathDeathTest, AFatalErrorRaisedWhileHandlingOneIsIgnored)
{
    twCrashDirectory crashDirectory;
    EXPECT_EXIT(
        {
            crDebug_SetFatalErrorHandler(twTest_ReentrantHandler, nullptr);
            crDebug_FatalError("first");
            crDebug_FatalError("second");
            fprintf(stderr, "handler calls %d\n", s_handlerCalls);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "handler calls 1\n");
    // An installed handler takes the place of the default ending, so neither the ignored errors
    // nor the handled one leaves a dump.
    EXPECT_FALSE(crashDirectory.Exists("Crash.dmp"));
}
