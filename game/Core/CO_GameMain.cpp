/*
 * Carries out the program's main sequence: it checks the options, sends the log to a file if
 * asked, mounts and reads the game data, raises the shutting-down flag and returns the result of
 * the data check as the exit code. The log sink and coGameMain share s_traceFile, which has to be
 * open for as long as the sink is installed.
 */
#include "Core/CO_GameMain.h"

#include "Core/CO_FileSystemStartup.h"

#include <cstdio>

#include "Debugging/CR_Debug.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"
#include "Utility/EN_Main.h"

namespace
{
// Null except while coGameMain has the log file open.
FILE* s_traceFile = nullptr;
}  // namespace

// Flushes after each line, so the file holds the log up to the last line even if the process then
// dies.
void coGame_TraceToFileSink(const char* line)
{
    crDebug_OutputDebugString(line);
    if (s_traceFile != nullptr)
    {
        fputs(line, s_traceFile);
        fflush(s_traceFile);
    }
}

int32_t coGameMain(int argc, char** argv)
{
    const uint64_t start = crTime_GetTicks();
    enEnvironment* environment = enEnvironment_GetInstance();
    // The count passed to FindOptionWithoutValue below must match the length of this array.
    static const char* const k_valueOptions[] = {"dataroot", "sync", "ProjectName"};
    if (const char* option = environment != nullptr ? environment->FindOptionWithoutValue(k_valueOptions, 3) : nullptr)
    {
        enMain_PrintError("option -%s needs a value", option);
        return enMain_UsageError;
    }

    // Start-up: "trace" forces logging on; with "tofile" the log also goes to "log.txt".
    crLogOutputSink previousSink = nullptr;
    // Kept apart from previousSink, whose null value could not tell whether the sink was
    // installed.
    bool sinkInstalled = false;
    if (enEnvironment_HasOption("trace"))
    {
        if (environment != nullptr)
            environment->SetLoggingForced(true);
        if (enEnvironment_HasOption("tofile"))
        {
            // Mode "w" empties a log left by an earlier run; the path is relative to the working
            // directory.
            s_traceFile = fopen("log.txt", "w");
            if (s_traceFile != nullptr)
            {
                previousSink = crLog_SetOutputSink(coGame_TraceToFileSink);
                sinkInstalled = true;
            }
            else
            {
                crLog_Warning("coGameMain - could not create log.txt\n");
            }
        }
    }

    const syThreadInfo* info = syThread_GetCurrentInfo();
    crLog_Info("coGameMain - started on \"%s\"%s\n", info != nullptr ? info->name : "?",
               syThread_IsMainThread() ? " (the main thread)" : "");
    crLog_Info("coGameMain - executable \"%s\", %d argument(s), %s mode\n", enEnvironment_GetExecutablePath(), argc,
               enEnvironment_IsRetail() ? "retail" : "development");
    char commandLine[512] = "";
    for (int i = 1; i < argc; ++i)
    {
        // The separator is skipped for the first argument, so two arguments give "a b" with no
        // leading space.
        crCStr_Append(commandLine, sizeof(commandLine), i > 1 ? " " : "");
        crCStr_Append(commandLine, sizeof(commandLine), argv[i] != nullptr ? argv[i] : "");
    }
    crLog_Info("coGameMain - arguments: %s\n", commandLine);
    if (enEnvironment_HasOption("trace"))
        crLog_Info("coGameMain - option \"trace\": logging forced on\n");
    if (sinkInstalled)
        crLog_Info("coGameMain - option \"tofile\": the log is also written to log.txt\n");
    // Mount the game data and read from it.
    const int32_t fileSystemResult = coFileSystem_RunStartupCheck();
    // The log says why in a development run; a retail run gets the reason on one line.
    if (fileSystemResult != 0 && !enEnvironment_IsLoggingEnabled())
        enMain_PrintError("%s", coFileSystem_GetStartupError());
    crLog_Info("coGameMain - no game to run yet; shutting down after %.3f ms\n",
               crTime_TicksToMilliseconds(crTime_TicksBetween(start, crTime_GetTicks())));

    // The run is over: other subsystems' loops test this flag.
    if (environment != nullptr)
        environment->SetShuttingDown();

    // The former sink is put back before the file is closed, so no later log line is written to a
    // closed file.
    if (sinkInstalled)
    {
        crLog_SetOutputSink(previousSink);
        fclose(s_traceFile);
        s_traceFile = nullptr;
    }
    return fileSystemResult;
}
