#pragma once
// The program entry's services on Linux: the single-instance lock, the two crash-report
// triggers (the abort signal and an outside core-dump request), the quit signals that stand for
// the window's quit message, and the message pump that the game object calls every frame.

#include <cstddef>
#include <cstdint>

#include "Localisation/CR_Localisation.h"
#include "Utility/EN_Main.h"

// Exit statuses of a run that a trigger ended (POSIX keeps the low 8 bits: -42 is 214).
constexpr int32_t coMainLinux_AbortExitCode = 3;
// The status of a -bootlevel run ended by SIGTERM or SIGINT (and of any run whose main thread
// did not stop within the grace time after one): 128 plus the signal, as a shell reports it.
constexpr int32_t coMainLinux_SignalExitCode(int signal) { return 128 + signal; }
constexpr int64_t coMainLinux_QuitGraceMilliseconds = 20000;
constexpr int32_t coMainLinux_CoreDumpExitCode = -42;

// The crash report the triggers write, in the working folder.
constexpr const char* coMainLinux_CrashFile = "Crash.dmp";

// The "already running" text in a language (English for any language without its own text).
const char* coMainLinux_GetAlreadyRunningText(crLanguage language);

// The single-instance lock file: "Tarnwing2.lock" in $XDG_RUNTIME_DIR, else a per-user file in
// /tmp. False when the path does not fit.
bool coMainLinux_GetLockFilePath(char* out, size_t size);

enum coSingleInstance
{
    coSingleInstance_Taken,         // this process holds the lock
    coSingleInstance_HeldElsewhere, // another copy runs
    coSingleInstance_Unavailable,   // the lock file could not be opened (the reason is on stderr)
};
// Takes the lock without waiting; the kernel releases it when the process ends.
coSingleInstance coMainLinux_AcquireSingleInstance();
void coMainLinux_ReleaseSingleInstance();

// Whether parental controls allow the game: 0 allowed, 1 refused, 3 the check failed. There is
// no such service here, which counts as allowed.
int32_t coMainLinux_GameExplorerVerifyAccess();

// The POSIX named semaphore that stands for the named event "Tarnwing2-Event-CoreDump". The
// environment variable TW_COREDUMP_EVENT names another one (tests use their own, so that they
// never reach a game that someone else runs).
const char* coMainLinux_GetCoreDumpEventName();
// Starts the thread that waits for a post to the core-dump semaphore (posts made before the
// start are drained first); a post writes the crash report and ends the process with -42.
bool coMainLinux_StartCoreDumpRequestThread();
void coMainLinux_StopCoreDumpRequestThread();
bool coMainLinux_IsCoreDumpRequestThreadRunning();

// The abort-signal handler: hands the crash report to the core-dump request thread, which writes
// it and ends the process with 3 (the handler itself calls only async-signal-safe functions). An
// abort while that thread does not run writes the report in the handler; an abort of that thread
// itself ends the process with 3 at once.
void coMainLinux_OnAbortSignal(int signal);
void coMainLinux_InstallAbortHandler();

// SIGTERM and SIGINT stand for the quit message until the game has a window.
void coMainLinux_InstallQuitSignals();
void coMainLinux_RemoveQuitSignals();
// Asks for a quit as the signals do.
void coMainLinux_RequestQuit();
void coMainLinux_ClearQuitRequest();
// The quit signal received (SIGTERM, SIGINT), 0 for none.
int coMainLinux_GetQuitSignal();
// Handles what has arrived since the last call; true when the quit message was seen.
bool coMainLinux_PumpMessages();

// The whole program entry: instance check, access check, triggers, the engine main with the
// game main, and the clean-up. Returns the process's exit status.
int32_t coMainLinux_Run(int argc, char** argv, enGameMainFunction gameMain);
