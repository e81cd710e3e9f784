// The test programs' main: starts the log and the environment (with logging
// forced on, so that fatal messages reach standard error) and runs the tests
// as the engine's "Main Thread".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

namespace
{
// After a failed test, one short line per failed check (where, and the start of its
// message), so that a long failure message cut in the middle still tells what failed.
class twFailureDigest : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const ::testing::TestResult* result = info.result();
        if (result == nullptr || !result->Failed())
            return;
        for (int i = 0; i < result->total_part_count(); ++i)
        {
            const ::testing::TestPartResult& part = result->GetTestPartResult(i);
            if (!part.failed())
                continue;
            // The first three lines ("Value of: ...", "  Actual: ...", "Expected: ..."), cut to 300.
            std::string message = part.message();
            size_t end = 0;
            for (int line = 0; line < 3 && end != std::string::npos; ++line)
                end = message.find('\n', end == 0 ? 0 : end + 1);
            message = message.substr(0, std::min(end, size_t(300)));
            std::replace(message.begin(), message.end(), '\n', ' ');
            printf("[  DIGEST  ] %s:%d: %s\n", part.file_name() != nullptr ? part.file_name() : "?", part.line_number(),
                   message.c_str());
        }
        fflush(stdout);
    }
};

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new twFailureDigest);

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
