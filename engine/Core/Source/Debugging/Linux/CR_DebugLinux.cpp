#include "Debugging/Linux/CR_DebugLinux.h"

#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <unistd.h>

#include "Debugging/CR_Debug.h"

void crDebug_WaitForProcessEnd()
{
    for (;;)
        pause();
}

void crDebug_TerminateProcess()
{
    fflush(stdout);
    fflush(stderr);
    // abort() without the exception filter: the crash report is written already.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(SIGABRT, &action, nullptr);
    abort();
}
