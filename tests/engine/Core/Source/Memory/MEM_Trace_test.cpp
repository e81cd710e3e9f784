/*
 * Checks the allocation trace written to memorytrace.txt and the stack of scope labels that its
 * ALLOC lines quote. Each trace test makes pools over regions of their own, names the pool to
 * trace, starts tracing, allocates and frees, then reads the file back as text. Events wait in a
 * batch of nineteen, so a test has to fill the batch, flush or stop before it can expect lines in
 * the file. The pool limit and the label stack outlive a single test, so both must be left
 * cleared.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "MEM_TestSupport.h"
#include "Memory/MEM_PoolTable.h"
#include "TW_TestSupport.h"

namespace
{
class memTraceTest : public memPoolTest
{
protected:
    // Tracing ends before the pools are destroyed, and the limit is lifted so that the next test
    // does not inherit the name of a pool that is gone.
    void TearDown() override
    {
        mem_StopTrace();
        mem_SetTracePool(nullptr);
        memPoolTest::TearDown();
    }

    std::string ReadTrace() const { return twReadFile("memorytrace.txt"); }

    // Matches the trace's spelling of an address: lowercase hex without 0x or padding, so 0x7f10
    // gives 7f10.
    static std::string Hex(const void* address)
    {
        char text[32];
        snprintf(text, sizeof(text), "%" PRIxPTR, reinterpret_cast<uintptr_t>(address));
        return text;
    }

    twScopedTempDir m_directory;
};
}  // namespace

TEST_F(memTraceTest, TracesOnePoolWithTheThreadsScopeLabels)
{
    const int32_t traced = MakeSpacePool("traced", 65536);
    const int32_t other = MakeSpacePool("other", 65536);
    twLogCapture capture;
    mem_SetTracePool("traced");
    mem_StartTrace();
    EXPECT_TRUE(mem_IsTracing());
    const std::vector<std::string> lines = capture.Take();
    EXPECT_TRUE(memTest_Contains(lines, "Limiting memory tracing to pool [traced]"));
    EXPECT_TRUE(memTest_Contains(lines, "numberOfTraceElements is 19\n"));

    mem_PushScopeLabel("coGame::LoadStartupData");
    mem_PushScopeLabel("dbLoader::Load");
    void* block = mem_AllocateFromPool(traced, 100, 0);
    mem_PopScopeLabel();
    // Made while the outer label is still pushed, so only the pool limit can keep it out of the
    // trace.
    void* untraced = mem_AllocateFromPool(other, 100, 0);
    mem_Free(untraced);
    mem_Free(block);
    mem_PopScopeLabel();
    EXPECT_EQ(mem_GetScopeLabelCount(), 0);
    mem_StopTrace();
    EXPECT_FALSE(mem_IsTracing());

    const std::string trace = ReadTrace();
    EXPECT_EQ(trace.rfind("Config=Release,Platform=Windows\r\n", 0), 0u) << trace;
    EXPECT_NE(trace.find("POOL,traced,"), std::string::npos);
    // The labels follow the requested size, outermost first; the FREE line carries neither size
    // nor labels.
    const std::string alloc = "ALLOC," + Hex(block) + ",traced,100,coGame::LoadStartupData,dbLoader::Load\r\n";
    const std::string free = "FREE," + Hex(block) + ",traced\r\n";
    EXPECT_NE(trace.find(alloc), std::string::npos) << trace;
    EXPECT_GT(trace.find(free), trace.find(alloc));
    EXPECT_EQ(trace.find(Hex(untraced)), std::string::npos);
}

// The named call stack keeps 128 names and counts deeper pushes; a pop clears the entry it
// leaves, and the scope helper pops what it pushed.
TEST(memScopeLabels, KeepsOneHundredAndTwentyEightNamesAndCountsTheRest)
{
    static const char* const kNames[3] = {"outer", "inner", "deep"};
    const int32_t before = mem_GetScopeLabelCount();
    ASSERT_EQ(before, 0);
    // Push 0 is outer, 1 to 126 are inner and 127 to 129 are deep, so index 127 holds the last
    // name kept, while 128 and 129 are only counted.
    for (int32_t i = 0; i < 130; ++i)
        mem_PushScopeLabel(kNames[i == 0 ? 0 : i < 127 ? 1 : 2]);
    EXPECT_EQ(mem_GetScopeLabelCount(), 130);
    EXPECT_STREQ(mem_GetScopeLabel(0), "outer");
    EXPECT_STREQ(mem_GetScopeLabel(127), "deep");
    EXPECT_EQ(mem_GetScopeLabel(128), nullptr) << "beyond 128 only counted";
    EXPECT_EQ(mem_GetScopeLabel(-1), nullptr);
    for (int32_t i = 0; i < 129; ++i)
        mem_PopScopeLabel();
    EXPECT_EQ(mem_GetScopeLabelCount(), 1);
    EXPECT_EQ(mem_GetScopeLabel(1), nullptr);
    mem_PopScopeLabel();
    mem_PopScopeLabel();  // not below 0
    EXPECT_EQ(mem_GetScopeLabelCount(), 0);
    EXPECT_EQ(mem_GetScopeLabel(0), nullptr) << "the popped entry is cleared";
    {
        const memScopeLabel scope("scoped");
        EXPECT_STREQ(mem_GetScopeLabel(0), "scoped");
    }
    EXPECT_EQ(mem_GetScopeLabelCount(), 0);
}

TEST_F(memTraceTest, EventsAreWrittenNineteenAtATime)
{
    const int32_t traced = MakeSpacePool("batched", 65536);
    mem_SetTracePool("batched");
    mem_StartTrace();
    std::vector<void*> blocks;
    for (int i = 0; i < 18; ++i)
        blocks.push_back(mem_AllocateFromPool(traced, 16, 0));
    EXPECT_EQ(ReadTrace(), "");
    blocks.push_back(mem_AllocateFromPool(traced, 16, 0));
    std::string trace = ReadTrace();
    size_t lines = 0;
    for (size_t at = trace.find("ALLOC,"); at != std::string::npos; at = trace.find("ALLOC,", at + 1))
        ++lines;
    EXPECT_EQ(lines, 19u);

    // A flush writes what is pending.
    mem_Free(blocks.back());
    // Already freed, so it must not reach the loop below that frees the rest.
    blocks.pop_back();
    mem_FlushTrace();
    EXPECT_NE(ReadTrace().find("FREE,"), std::string::npos);
    for (void* block : blocks)
        mem_Free(block);
}

TEST_F(memTraceTest, AnUnknownPoolNameTracesEveryPool)
{
    twLogCapture capture;
    mem_SetTracePool("no such pool");
    EXPECT_FALSE(memTest_Contains(capture.Take(), "Limiting memory tracing"));
    const int32_t a = MakeSpacePool("first", 65536);
    const int32_t b = MakeSpacePool("second", 65536);
    mem_StartTrace();
    void* x = mem_AllocateFromPool(a, 10, 0);
    void* y = mem_AllocateFromPool(b, 10, 0);
    mem_Free(x);
    mem_Free(y);
    // Four events do not fill a batch of nineteen, so it is the stop that gets them into the file
    // before it is read.
    mem_StopTrace();
    const std::string trace = ReadTrace();
    EXPECT_NE(trace.find("ALLOC," + Hex(x) + ",first,10"), std::string::npos);
    EXPECT_NE(trace.find("ALLOC," + Hex(y) + ",second,10"), std::string::npos);
}
