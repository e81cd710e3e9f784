// Every registered script function called with hostile argument tuples: wrong kinds, NaN, the
// infinities, huge numbers, empty and 100,000-character strings. A call may raise a Lua error or
// report and return its default; it never ends the process (no fatal error) and never breaks the
// state for the next call.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "AI_ScriptFunctionsTestSupport.h"
#include "Debugging/CR_Debug.h"

namespace
{
std::vector<std::string>* s_fatal = nullptr;

void RecordFatal(const char* format, va_list arguments, void*)
{
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, arguments);
    if (s_fatal != nullptr)
        s_fatal->push_back(text);
}

class ScriptFunctionSweepTest : public ScriptFunctionsTest
{
};

TEST_F(ScriptFunctionSweepTest, NoFunctionEndsTheProcessOnHostileArguments)
{
    // Values one argument place gets; every place of a call gets the same one, then each place
    // in turn gets it while the others hold an ordinary 1.
    const char* const values[] = {"nil",     "{}",          "0/0",           "1/0",  "-1/0", "1e300",
                                  "-1e300",  "''",          "__long",        "-1",   "true", "2147483648",
                                  "'0/0'",   "'\\0'",       "function() end"};
    ASSERT_TRUE(Run("__long = string.rep('x', 100000)"));
    std::vector<std::string> fatal;
    s_fatal = &fatal;
    crDebug_SetFatalErrorHandler(RecordFatal, nullptr);
    std::set<std::string> fatalFunctions;
    const size_t count = aiScriptFunctions_GetCount();
    for (size_t index = 0; index < count; ++index)
    {
        const aiScriptFunctionEntry* entry = aiScriptFunctions_GetEntry(index);
        ASSERT_NE(entry, nullptr);
        const std::string name = entry->name;
        // Functions that end the mission or the run on purpose are called by the other tests.
        std::vector<std::string> calls;
        for (const char* value : values)
        {
            std::string all;
            for (int32_t i = 0; i < entry->argumentCount; ++i)
                all += (i > 0 ? ", " : "") + std::string(value);
            calls.push_back(all);
            for (int32_t place = 0; place < entry->argumentCount && entry->argumentCount > 1; ++place)
            {
                std::string one;
                for (int32_t i = 0; i < entry->argumentCount; ++i)
                    one += (i > 0 ? ", " : "") + std::string(i == place ? value : "1");
                calls.push_back(one);
            }
        }
        for (const std::string& arguments : calls)
        {
            const size_t before = fatal.size();
            // pcall: a Lua error is an answer; only a fatal error or a crash fails.
            const std::string code = "pcall(" + name + (arguments.empty() ? "" : ", " + arguments) + ")";
            std::string error;
            EXPECT_TRUE(twLuaRunChunk(m_engine.get(), code, error)) << code << ": " << error;
            if (fatal.size() != before)
            {
                fatalFunctions.insert(name + "(" + arguments.substr(0, 60) + "): " + fatal.back());
                break;
            }
        }
        // The state still runs scripts.
        ASSERT_TRUE(Run("__alive = 1")) << name;
    }
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
    s_fatal = nullptr;
    std::string list;
    for (const std::string& line : fatalFunctions)
        list += line + "\n";
    EXPECT_TRUE(fatalFunctions.empty()) << fatalFunctions.size() << " function(s) end the process:\n" << list;
}
// No function takes a text longer than an engine string holds: given one in any argument place
// (the others 1), every call is a script error naming the function, whatever the place's kind.
TEST_F(ScriptFunctionSweepTest, ATextLongerThanAnEngineStringIsAnArgumentErrorOfEveryFunction)
{
    ASSERT_TRUE(Run("__long = string.rep('x', 65535)"));
    std::vector<std::string> accepted;
    int32_t lengthErrors = 0;
    for (size_t index = 0; index < aiScriptFunctions_GetCount(); ++index)
    {
        const aiScriptFunctionEntry* entry = aiScriptFunctions_GetEntry(index);
        const std::string name = entry->name;
        for (int32_t place = 0; place < entry->argumentCount; ++place)
        {
            std::string arguments;
            for (int32_t i = 0; i < entry->argumentCount; ++i)
                arguments += (i > 0 ? ", " : "") + std::string(i == place ? "__long" : "1");
            const std::string error = ErrorOf(name + "(" + arguments + ")");
            if (error.find("to '" + name + "'") == std::string::npos)
                accepted.push_back(name + " #" + std::to_string(place + 1) + ": " + error.substr(0, 80));
            if (error.find("more than the 65534 an engine string holds") != std::string::npos)
                ++lengthErrors;
        }
    }
    std::string list;
    for (const std::string& line : accepted)
        list += line + "\n";
    EXPECT_TRUE(accepted.empty()) << accepted.size() << " call(s) without the argument error:\n" << list;
    // The mission family alone takes texts in many places (_TriggerCheckpoint's name among them).
    EXPECT_GT(lengthErrors, 20);
    EXPECT_NE(ErrorOf("_TriggerCheckpoint(__long)").find("bad argument #1 to '_TriggerCheckpoint' (a text of 65535 "
                                                         "characters, more than the 65534 an engine string holds)"),
              std::string::npos);
}

// A factor that is not a finite number is refused: NaN would freeze the clock for good.
TEST_F(ScriptFunctionSweepTest, TimeDilationTakesOnlyFiniteFactors)
{
    for (const char* factor : {"0/0", "1/0", "-1/0"})
    {
        EXPECT_EQ(ErrorOf(std::string("World_SetTimeDilation(") + factor + ")"), "") << factor;
        EXPECT_NE(LastReport().find("the factor is not a finite number"), std::string::npos) << LastReport();
    }
}
} // namespace
