// The heap quarantine, preloaded into a probe program: a block written after its free is reported
// with the bytes that changed and the stack that freed it; clean runs, moved blocks and blocks too
// large to hold report nothing wrongly, and the program's exit status is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "TW_TestSupport.h"

namespace
{
struct ProbeCase
{
    const char* name;
    const char* settings;  // extra environment for the quarantine
    int found;             // blocks reported as written after their free
    const char* changed;   // a piece of the "changed bytes" line, or "" for none
};

struct ProbeRun
{
    int status = -1;
    std::string output;
};

ProbeRun RunProbe(const ProbeCase& probe)
{
    const std::string tools = twBinaryDir() + "/tools/";
    const std::string log = std::string("quarantine_") + probe.name + ".txt";
    const std::string command = twTimeoutPrefix(60) + "env TWQ_BLOCKS=256 TWQ_LOG= " + probe.settings +
                                " LD_PRELOAD=" + tools + "tw_heapquarantine.so " + tools +
                                "tw_heapquarantine_probe " + probe.name + " > " + log + " 2>&1";
    ProbeRun run;
    const int result = std::system(command.c_str());
    run.status = result != -1 && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.output = twReadFile(log);
    return run;
}

TEST(HeapQuarantine, ReportsOnlyTheBlocksWrittenAfterTheirFree)
{
    const ProbeCase cases[] = {
        {"clean", "", 0, ""},
        {"clean", "TWQ_KEEP=1", 0, ""},
        // A 32-bit zero at offset 8 of a filled block.
        {"store", "", 1, "+8:a5>00 +9:a5>00 +10:a5>00 +11:a5>00"},
        {"store", "TWQ_KEEP=1", 1, "+8:07>00"},
        // A late unlock of a lock kept as it was: its word goes back to 0 and its owner is cleared.
        {"unlock", "TWQ_KEEP=1", 1, "+8:01>00"},
        // The block a grow moved away from is freed through the quarantine too.
        {"realloc", "", 1, "+0:a5>62"},
        {"large", "", 0, ""},
    };
    for (const ProbeCase& probe : cases)
    {
        SCOPED_TRACE(std::string(probe.name) + " " + probe.settings);
        const ProbeRun run = RunProbe(probe);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(std::string("probe: ") + probe.name + " done"), std::string::npos) << run.output;
        EXPECT_EQ(twCountOf(run.output, "written after its free ("), probe.found) << run.output;
        if (probe.found > 0)
        {
            EXPECT_NE(run.output.find(probe.changed), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("the free's stack:"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("tw_heapquarantine_probe"), std::string::npos) << run.output;
        }
    }
}
} // namespace

// The GL driver (llvmpipe, Mesa 22.3) frees a fence as soon as an unlocked poll sees its last
// signal counted, while the signalling rasteriser thread still has to broadcast and unlock it: the
// unlock stores a 32-bit zero at the freed block's offset 8 (its lock word), clears its owner at 16
// and counts down 20. A sleep after the fence's last broadcast widens that window so that a short
// run of plain flushed draws shows it; this is the writer behind the heap's broken links. The day
// the driver holds its fence until the unlock, this test fails and the known fault can go.
TEST(HeapQuarantine, TheGLDriverUnlocksAFenceItHasFreed)
{
    const std::string tools = twBinaryDir() + "/tools/";
    const std::string command = twTimeoutPrefix(300) + "env TWQ_KEEP=1 TWQ_BLOCKS=2048 TWQ_LOG= TWQ_FENCE_DELAY_US=1000 "
                                "LD_PRELOAD=" + tools + "tw_heapquarantine.so " + tools +
                                "tw_querystress 10 64 4 2 > fence.txt 2>&1";
    const int result = std::system(command.c_str());
    const std::string output = twReadFile("fence.txt");
    ASSERT_TRUE(result != -1 && WIFEXITED(result) && WEXITSTATUS(result) == 0) << output;
    ASSERT_NE(output.find("querystress: 10 frames"), std::string::npos) << output;
    EXPECT_GT(twCountOf(output, "(120 usable) written after its free ("), 0) << output;
    EXPECT_NE(output.find("changed bytes: +8:01>00"), std::string::npos) << output;
    EXPECT_NE(output.find("swrast_dri.so"), std::string::npos) << output;
}
