#include "Core/Linux/CO_PlatformLinux.h"
#include "Core/CO_StartupRegistrations.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Debugging/CR_CoreDump.h"
#include "Debugging/CR_Exception.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
int s_lockFile = -1;

// The core-dump request thread and the flag that tells it to end.
std::thread* s_coreDumpThread = nullptr;
std::atomic<bool> s_coreDumpStop{false};
// The outside request semaphore (named, so other programs can post it), the process's own one the
// abort handler posts (never the named one: another game waiting on it would take this one's
// abort as its own dump request), the thread's id (0 while it does not run) and whether the post
// was an abort.
std::atomic<sem_t*> s_coreDumpEvent{nullptr};
sem_t s_abortEvent;
bool s_abortEventMade = false;
std::atomic<pid_t> s_coreDumpThreadId{0};
std::atomic<bool> s_abortRequested{false};
// How long the abort handler waits for the thread to end the process before it ends it itself.
constexpr int k_abortWaitMilliseconds = 10000;
// How long one wait of the thread lasts before it looks at the stop flag.
constexpr long k_coreDumpPollNanoseconds = 50L * 1000L * 1000L;

std::atomic<bool> s_platformLinuxQuitRequested{false};
std::atomic<int> s_quitSignal{0};
bool s_quitSignalsInstalled = false;
struct sigaction s_previousTerm;
struct sigaction s_previousInt;

void coMainLinux_OnQuitSignal(int signal)
{
    // A second signal is not asked twice: the process ends at once.
    if (s_quitSignal.exchange(signal) != 0)
        _exit(coMainLinux_SignalExitCode(signal));
    s_platformLinuxQuitRequested.store(true);
}

// Monotonic milliseconds.
int64_t coMainLinux_NowMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Ends the process at once, without shutdown, after the crash report.
[[noreturn]] void coMainLinux_DumpAndExit(int32_t code)
{
    crException_SetReportUnhandled(false);
    crCoreDump_Write(coMainLinux_CrashFile);
    _exit(code);
}

// Ends the process from the abort handler. Not through _exit: the address sanitizer's hook before
// a no-return call may wait on the allocator's lock, which the interrupted thread may hold.
void coMainLinux_ExitFromHandler(int32_t code)
{
    syscall(SYS_exit_group, code);
    for (;;)
        pause();
}

// Async-signal-safe: a fixed line on stderr.
void coMainLinux_WriteStderr(const char* text, size_t size)
{
    if (write(STDERR_FILENO, text, size) < 0)
    {
    }
}

void coMainLinux_CoreDumpRequestThread(sem_t* event)
{
    // Process-directed abort signals go to the other threads, whose handler hands them here; an
    // abort() of this thread's own unblocks the signal and ends the process in the handler.
    sigset_t abortSignal;
    sigemptyset(&abortSignal);
    sigaddset(&abortSignal, SIGABRT);
    pthread_sigmask(SIG_BLOCK, &abortSignal, nullptr);
    s_coreDumpThreadId.store(pid_t(gettid()));

    int64_t signalledAt = 0;
    while (!s_coreDumpStop.load())
    {
        // A quit signal the game does not act on (its main thread is stuck) ends the process.
        if (const int signal = s_quitSignal.load(); signal != 0)
        {
            const int64_t now = coMainLinux_NowMilliseconds();
            if (signalledAt == 0)
                signalledAt = now;
            else if (now - signalledAt > coMainLinux_QuitGraceMilliseconds)
            {
                static const char k_stuck[] = "tarnwing: the game did not stop after the quit signal; ending it\n";
                coMainLinux_WriteStderr(k_stuck, sizeof(k_stuck) - 1);
                _exit(coMainLinux_SignalExitCode(signal));
            }
        }
        timespec until;
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_nsec += k_coreDumpPollNanoseconds;
        if (until.tv_nsec >= 1000000000L)
        {
            until.tv_nsec -= 1000000000L;
            ++until.tv_sec;
        }
        // The abort handler's post counts even when an outside request came with it.
        if (sem_clockwait(&s_abortEvent, CLOCK_MONOTONIC, &until) == 0 || s_abortRequested.load())
            coMainLinux_DumpAndExit(coMainLinux_AbortExitCode);
        if (sem_trywait(event) == 0)
            coMainLinux_DumpAndExit(s_abortRequested.load() ? coMainLinux_AbortExitCode
                                                            : coMainLinux_CoreDumpExitCode);
    }
}
}  // namespace

const char* coMainLinux_GetAlreadyRunningText(crLanguage language)
{
    switch (language)
    {
    case crLanguage_German:
        return "Tarnwing l\xC3\xA4uft bereits.";
    case crLanguage_French:
        return "Tarnwing est d\xC3\xA9j\xC3\xA0 en cours d'ex\xC3\xA9" "cution.";
    case crLanguage_Spanish:
        return "Tarnwing ya se est\xC3\xA1 ejecutando.";
    case crLanguage_Italian:
        return "Una sessione di Tarnwing \xC3\xA8 gi\xC3\xA0 in corso.";
    default:
        return "An instance of Tarnwing is already running.";
    }
}

bool coMainLinux_GetLockFilePath(char* out, size_t size)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    int written = 0;
    if (runtime != nullptr && runtime[0] == '/')
        written = snprintf(out, size, "%s/Tarnwing2.lock", runtime);
    else
        written = snprintf(out, size, "/tmp/Tarnwing2-%u.lock", unsigned(getuid()));
    return written > 0 && size_t(written) < size;
}

coSingleInstance coMainLinux_AcquireSingleInstance()
{
    if (s_lockFile >= 0)
        return coSingleInstance_Taken;
    char path[4096];
    if (!coMainLinux_GetLockFilePath(path, sizeof(path)))
    {
        fprintf(stderr, "tarnwing: the single-instance lock file's path is too long\n");
        return coSingleInstance_Unavailable;
    }
    // Never through a link: the fallback folder is shared with other users.
    const int file = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
    {
        fprintf(stderr, "tarnwing: cannot open the single-instance lock file %s: %s\n", path, strerror(errno));
        return coSingleInstance_Unavailable;
    }
    if (flock(file, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        close(file);
        if (error == EWOULDBLOCK)
            return coSingleInstance_HeldElsewhere;
        fprintf(stderr, "tarnwing: cannot lock the single-instance lock file %s: %s\n", path, strerror(error));
        return coSingleInstance_Unavailable;
    }
    s_lockFile = file;
    return coSingleInstance_Taken;
}

void coMainLinux_ReleaseSingleInstance()
{
    if (s_lockFile >= 0)
        close(s_lockFile);
    s_lockFile = -1;
}

int32_t coMainLinux_GameExplorerVerifyAccess()
{
    return 0;
}

const char* coMainLinux_GetCoreDumpEventName()
{
    const char* name = getenv("TW_COREDUMP_EVENT");
    return name != nullptr && name[0] == '/' ? name : "/Tarnwing2-Event-CoreDump";
}

bool coMainLinux_StartCoreDumpRequestThread()
{
    if (s_coreDumpThread != nullptr)
        return true;
    sem_t* event = sem_open(coMainLinux_GetCoreDumpEventName(), O_CREAT, 0600, 0);
    if (event == SEM_FAILED)
        return false;
    // Requests made while no game ran are not for this one.
    while (sem_trywait(event) == 0)
    {
    }
    if (!s_abortEventMade)
        s_abortEventMade = sem_init(&s_abortEvent, 0, 0) == 0;
    while (sem_trywait(&s_abortEvent) == 0)
    {
    }
    s_coreDumpStop.store(false);
    s_abortRequested.store(false);
    s_coreDumpEvent.store(event);
    s_coreDumpThread = new std::thread(coMainLinux_CoreDumpRequestThread, event);
    // The abort handler hands over only once the thread can take it.
    while (s_coreDumpThreadId.load() == 0)
        std::this_thread::yield();
    return true;
}

void coMainLinux_StopCoreDumpRequestThread()
{
    if (s_coreDumpThread == nullptr)
        return;
    // An abort from here on writes its own report; the semaphore is closed once the thread ended.
    s_coreDumpThreadId.store(0);
    sem_t* event = s_coreDumpEvent.exchange(nullptr);
    s_coreDumpStop.store(true);
    s_coreDumpThread->join();
    sem_close(event);
    delete s_coreDumpThread;
    s_coreDumpThread = nullptr;
}

bool coMainLinux_IsCoreDumpRequestThreadRunning()
{
    return s_coreDumpThread != nullptr;
}

void coMainLinux_OnAbortSignal(int)
{
    // Only async-signal-safe calls here: the interrupted thread may hold any lock (the allocator's
    // among them), so the report is written by the core-dump request thread.
    const pid_t self = pid_t(gettid());
    const pid_t dumper = s_coreDumpThreadId.load();
    sem_t* event = s_coreDumpEvent.load();
    if (dumper == 0 || event == nullptr)
    {
        // No thread to hand over to (before its start or after its stop): the report is written
        // here, as the only way left.
        coMainLinux_DumpAndExit(coMainLinux_AbortExitCode);
    }
    if (self == dumper)
    {
        // The request thread itself aborted (while writing a report, most likely): nobody is left
        // to write one.
        static const char k_ownAbort[] = "tarnwing: the crash report thread aborted; ending the run\n";
        coMainLinux_WriteStderr(k_ownAbort, sizeof(k_ownAbort) - 1);
        coMainLinux_ExitFromHandler(coMainLinux_AbortExitCode);
    }
    s_abortRequested.store(true);
    sem_post(&s_abortEvent);
    // The thread ends the process; should it be stuck on a lock this thread holds, end it here.
    for (int waited = 0; waited < k_abortWaitMilliseconds; waited += 10)
    {
        const timespec step = {0, 10L * 1000L * 1000L};
        nanosleep(&step, nullptr);
    }
    static const char k_noReport[] = "tarnwing: the crash report was not written in time; ending the run\n";
    coMainLinux_WriteStderr(k_noReport, sizeof(k_noReport) - 1);
    coMainLinux_ExitFromHandler(coMainLinux_AbortExitCode);
}

void coMainLinux_InstallAbortHandler()
{
    // The exception filter owns the fault signals; it hands the abort signal to this handler.
    crException_SetAbortHandler(coMainLinux_OnAbortSignal);
    crException_InstallUnhandledFilter();
}

void coMainLinux_InstallQuitSignals()
{
    if (s_quitSignalsInstalled)
        return;
    struct sigaction action = {};
    action.sa_handler = coMainLinux_OnQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, &s_previousTerm);
    sigaction(SIGINT, &action, &s_previousInt);
    s_quitSignalsInstalled = true;
}

void coMainLinux_RemoveQuitSignals()
{
    if (!s_quitSignalsInstalled)
        return;
    sigaction(SIGTERM, &s_previousTerm, nullptr);
    sigaction(SIGINT, &s_previousInt, nullptr);
    s_quitSignalsInstalled = false;
}

void coMainLinux_RequestQuit()
{
    s_platformLinuxQuitRequested.store(true);
}

void coMainLinux_ClearQuitRequest()
{
    s_platformLinuxQuitRequested.store(false);
    s_quitSignal.store(0);
}

int coMainLinux_GetQuitSignal()
{
    return s_quitSignal.load();
}

bool coMainLinux_PumpMessages()
{
    return s_platformLinuxQuitRequested.load();
}

int32_t coMainLinux_Run(int argc, char** argv, enGameMainFunction gameMain)
{
    // Every static initialiser has run: the types take their numbers in the registration order.
    coStartupRegistrations_FixTypeOrder();
    // An empty argument becomes a null entry; the option lookups take it as a missing value.
    std::vector<char*> arguments(argv, argv + argc);
    for (char*& argument : arguments)
    {
        if (argument != nullptr && argument[0] == '\0')
            argument = nullptr;
    }
    arguments.push_back(nullptr);

    bool run = true;
    // Only a run without arguments is kept to one instance.
    if (argc == 1)
    {
        const coSingleInstance instance = coMainLinux_AcquireSingleInstance();
        if (instance == coSingleInstance_HeldElsewhere)
        {
            fprintf(stderr, "tarnwing: %s\n", coMainLinux_GetAlreadyRunningText(crLocalisation_GetSystemLanguage()));
            run = false;
        }
    }
    // Asked whatever the instance check said.
    const int32_t access = coMainLinux_GameExplorerVerifyAccess();
    if (access == 1)
        run = false;

    int32_t result = 0;
    if (run)
    {
        // The request thread runs before the abort handler hands reports to it, and after.
        coMainLinux_StartCoreDumpRequestThread();
        coMainLinux_InstallAbortHandler();
        coMainLinux_InstallQuitSignals();
        result = enMain(argc, arguments.data(), gameMain);
        coMainLinux_RemoveQuitSignals();
        crException_SetAbortHandler(nullptr);
        coMainLinux_StopCoreDumpRequestThread();
    }
    coMainLinux_ReleaseSingleInstance();
    return result;
}
