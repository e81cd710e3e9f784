/*
 * Calls coGameMain inside the test process with different command lines and checks its result, the
 * environment flags it leaves and the log. Each test first makes a temporary folder, then an
 * environment built from the arguments, whose Argc and Argv go to coGameMain. The environment must
 * outlive the call, because its flags are read afterwards. Runs on the demo data are bounded by
 * "-frames" or "-exit", so that they end by themselves.
 */
#include "Core/Main/CO_GameMain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
// The demo data tree that the build makes.
std::string DemoData()
{
    // With TW_BINARY_DIR set to /build this gives /build/data; unset, it gives ./data.
    const char* binary = getenv("TW_BINARY_DIR");
    return std::string(binary != nullptr ? binary : ".") + "/data";
}
}  // namespace

TEST(CoGameMain, TraceForcesLoggingAndSetsShuttingDown)
{
    twScopedTempDir directory;
    twLogCapture capture;
    twScopedEnvironment environment({"tarnwing", "-trace", "-dataroot", DemoData(), "-frames", "2"}, false);
    EXPECT_TRUE(environment.Get()->IsRetail());
    EXPECT_EQ(coGameMain(environment.Argc(), environment.Argv()), 0);
    EXPECT_TRUE(environment.Get()->IsLoggingForced());
    EXPECT_TRUE(environment.Get()->IsShuttingDown());
    EXPECT_EQ(access("log.txt", F_OK), -1);  // only with "tofile"
    const std::string text = capture.Text();
    EXPECT_THAT(text, HasSubstr("coGameMain - started on \"Main Thread\" (the main thread)"));
    EXPECT_THAT(text, HasSubstr("option \"trace\""));
    EXPECT_THAT(text, HasSubstr("startup/boot.txt"));
    EXPECT_THAT(text, HasSubstr("coGame::Run - stopped after 2 frame(s) by the frame limit"));
}

TEST(CoGameMain, MissingGameDataFailsTheRun)
{
    twScopedTempDir directory;
    twLogCapture capture;
    // Nothing creates "none" in the new temporary folder, so the data root is missing and the run
    // needs no frame limit.
    twScopedEnvironment environment({"tarnwing", "-trace", "-dataroot", directory.Path() + "/none"}, false);
    EXPECT_NE(coGameMain(environment.Argc(), environment.Argv()), 0);
    EXPECT_TRUE(environment.Get()->IsShuttingDown());
}

TEST(CoGameMain, TraceToFileWritesLogTxt)
{
    twScopedTempDir directory;
    twLogCapture capture;
    // The sink is remembered before the run so that the same pointer can be compared once the
    // environment's block has closed.
    crLogOutputSink before = crLog_GetInstance()->outputSink;
    {
        twScopedEnvironment environment({"tarnwing", "-trace", "-tofile", "-dataroot", DemoData(), "-frames", "1"}, false);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(coGameMain(environment.Argc(), environment.Argv()), 0);
        ::testing::internal::GetCapturedStderr();
    }
    // The game's sink is gone again afterwards.
    EXPECT_EQ(crLog_GetInstance()->outputSink, before);
    const std::string text = twReadFile("log.txt");
    EXPECT_THAT(text, HasSubstr("INFO \t-\tcoGameMain - started on \"Main Thread\""));
    EXPECT_THAT(text, HasSubstr("the log is also written to log.txt"));
}

TEST(CoGameMain, WithoutTraceNothingIsForced)
{
    twScopedTempDir directory;
    // Here "-tofile" stands without "-trace", so logging stays unforced and no log.txt may appear.
    twScopedEnvironment environment({"tarnwing", "-tofile", "-dataroot", DemoData(), "-exit"}, false);
    EXPECT_EQ(coGameMain(environment.Argc(), environment.Argv()), 0);
    EXPECT_FALSE(environment.Get()->IsLoggingForced());
    EXPECT_TRUE(environment.Get()->IsShuttingDown());
    EXPECT_EQ(access("log.txt", F_OK), -1);
}
