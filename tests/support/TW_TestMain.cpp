// The test programs' main: starts the log and the environment (with logging
// forced on, so that fatal messages reach standard error) and runs the tests
// as the engine's "Main Thread".
#include <gtest/gtest.h>

#include <cstring>

#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

namespace
{
uint64_t twTestMain_Run(uint64_t)
{
    syThread_MainThread = syThread_GetCurrentInfo()->thread;
    return static_cast<uint64_t>(RUN_ALL_TESTS());
}
}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    crLog_Startup();
    syThread_AllocTlsIndex();
    if (enEnvironment* environment = enEnvironment_Create(argc, argv))
        environment->SetLoggingForced(true);

    syThread mainThread;
    memset(&mainThread, 0, sizeof(mainThread));
    crCStr_Copy(mainThread.name, "Main Thread", sizeof(mainThread.name));
    mainThread.entry = twTestMain_Run;
    mainThread.stackSize = -1;
    const int result = static_cast<int>(syThread_RunEntry(&mainThread));
    syThread_MainThread = nullptr;

    enEnvironment_Delete();
    syThread_FreeTlsIndex();
    crLog_Shutdown();
    return result;
}
