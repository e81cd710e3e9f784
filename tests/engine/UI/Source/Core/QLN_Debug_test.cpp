/*
 * Checks the text that the UI debug calls produce, first through a capturing output function and
 * then through the default output into the log's forward hook. Both routes are global state, so
 * each test empties its list first and restores the route at its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Debug.h"

namespace
{
std::vector<std::string> g_output;
std::vector<std::string> g_logged;

void Capture(const char* text)
{
    g_output.push_back(text);
}

void RecordLog(int32_t level, const char* message, const char*, int32_t)
{
    // Joins level and text, so "3 apples" at level 3 is kept as "3|3 apples".
    g_logged.push_back(std::to_string(level) + "|" + message);
}

TEST(UIDebugReporting, EachFormAddsItsPrefix)
{
    g_output.clear();
    const qlnDebugOutputFunction previous = qlnSetDebugOutput(&Capture);
    // Holds only if no earlier test left its own output installed.
    EXPECT_EQ(previous, &qlnDefaultDebugOutput);
    qlnDebugPrint("%s\n", "trace line");
    qlnDebugError("Debug break hit!");
    qlnDebugWarning("Can't find frame label named '%s'.", "intro");
    qlnDebugPrint("no newline");
    EXPECT_EQ(g_output, (std::vector<std::string>{"trace line\n", "ERROR : Debug break hit!\n",
                                                  "WARNING : Can't find frame label named 'intro'.\n", "no newline"}));

    // Long messages are cut to 16383 characters; the prefixed line too, losing its line end.
    g_output.clear();
    const std::string longText(20000, 'x');
    qlnDebugPrint("%s", longText.c_str());
    qlnDebugError("%s", longText.c_str());
    ASSERT_EQ(g_output.size(), 2u);
    EXPECT_EQ(g_output[0], std::string(16383, 'x'));
    // The prefix takes 8 of the 16383 characters, leaving room for 16375 of the 20000 x's.
    EXPECT_EQ(g_output[1].size(), 16383u);
    EXPECT_EQ(g_output[1].substr(0, 10), "ERROR : xx");
    EXPECT_EQ(g_output[1].back(), 'x');
    // Null brings back the default output, which the next test needs.
    EXPECT_EQ(qlnSetDebugOutput(nullptr), &Capture);
    EXPECT_EQ(qlnDebugOutput, &qlnDefaultDebugOutput);
}

TEST(UIDebugReporting, TheDefaultOutputLogsOneInfoText)
{
    g_logged.clear();
    crLog_SetForwardHook(&RecordLog);
    qlnDebugError("Debug break hit!");
    qlnDebugPrint("%d apples", 3);
    crLog_SetForwardHook(nullptr);
    EXPECT_EQ(g_logged, (std::vector<std::string>{"3|ERROR : Debug break hit!\n", "3|3 apples"}));
}
}  // namespace
