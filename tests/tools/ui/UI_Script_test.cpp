// The movie-script compiler: sources compiled, translated and run on the UI player's machine with
// a clip as "this", the UI globals (meta values, hook) and the script operations; then what the
// scripts left on the clip. Bad sources are refused with the line of the fault.
#include "../../engine/Metagame/Source/Database/FW_TestTables.h"
#include "../../engine/UI/Source/Stage/QLN_StageTestWorld.h"
#include "Database/FW_MetaValues.h"
#include "Scripting/PDR_Program.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Executor.h"
#include "UI/Core/QLN_Language.h"
#include "UI/Core/QLN_ScriptFunction.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI_Movie.h"
#include "UI_Script.h"

#include <functional>

using namespace qlnStageTest;

namespace
{
// The texts passed to hook(), in call order. It is global because the callback is a plain function
// pointer, and SetUp empties it so that tests do not see each other's calls.
std::vector<std::string> g_hooks;
// Copies the text, so the record does not depend on how long the caller's string lives. The other
// two arguments are the null and the 0 registered in SetUp and are not used.
int32_t RecordHook(const char* text, void*, int32_t)
{
    g_hooks.push_back(text);
    return 0;
}

// Gives each test a stage with one clip and a script machine, and runs sources on that clip. What
// a script leaves on the clip stays there for later runs of the same test, and this is how the
// tests read results.
class UIScript : public ::testing::Test
{
public:
    // The databases and meta values come before the world and the global objects, and TearDown
    // takes them down in the exact reverse order. Something added here needs its counterpart at
    // the mirrored place there.
    void SetUp() override
    {
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        m_world = std::make_unique<World>();
        qlnGlobalObjects::CreateInstance();
        qlnInstallMethodInvokers();
        // Puts the script operations on this world's machine. It is repeated for every test
        // because each test makes a new world.
        m_language.RegisterOperations(*m_world->script.machine);
        qlnSetHookFunctionCallback(&RecordHook, nullptr, 0);
        g_hooks.clear();
        m_world->movie.m_resources[1] = Box(4.0f);
        // The two Show commands make two frames, so that a script has a frame 2 to go to.
        m_world->movie.m_commands = {Place(1, 1, "box"), Show(), Show(), Finish()};
        m_stage = m_world->Root();
        ASSERT_NE(m_stage, nullptr);
        // The first update comes before the clip's script object is fetched and before a script
        // runs.
        m_stage->Update();
        m_clip = m_stage->GetScriptObject();
    }
    // The values that refer to script objects are dropped first, then the stage is released, and
    // only then do the world and the singletons go.
    void TearDown() override
    {
        qlnSetHookFunctionCallback(nullptr, nullptr, 0);
        // These two are globals that outlast the fixture. Emptied here, they cannot carry a value
        // from this test's machine into the next test.
        qlnLastLoadName = pdrOperand();
        qlnLastMemberName = pdrOperand();
        // The programs go while m_codes still holds the bytes they were made from.
        m_programs.clear();
        m_clip = pdrOperand();
        m_stage->Release();
        qlnGlobalObjects::DestroyInstance();
        m_world.reset();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
    }

    // Compiles and runs the source with the clip as "this"; the final status.
    uint8_t Run(const std::string& source)
    {
        std::vector<uint8_t> code;
        std::string error;
        EXPECT_TRUE(twuiScript_CompileToCode(source, code, error)) << error;
        // The bytes are kept for the rest of the test, since the program is built on a pointer to
        // them and a function defined in this run may be called in a later one. A local vector
        // would be gone by then.
        m_codes.push_back(std::make_unique<std::vector<uint8_t>>(std::move(code)));
        m_programs.push_back(std::make_unique<pdrProgram>(m_codes.back()->data(), uint32_t(m_codes.back()->size())));
        // The clip is passed as "this", so bare names in a source, such as r = 1, end up as
        // properties of the clip.
        return m_world->script.machine->RunCode(m_programs.back().get(), nullptr, m_clip);
    }
    pdrScriptObject& Clip() { return *m_clip.GetScriptObject(); }
    // Reads a property as text, whatever its type, so that one table can expect numbers and
    // strings alike. A value of nothing reads as {NULL}, and the text has to fit the 256 bytes.
    std::string Text(const char* name)
    {
        const pdrOperand value = Clip().GetProperty(name);
        char text[256];
        value.ToString(text, sizeof(text));
        return text;
    }

    std::unique_ptr<World> m_world;
    qlnLanguage m_language;
    // Not a smart pointer: TearDown gives it back with Release, before the world is destroyed.
    qlnStage* m_stage = nullptr;
    pdrOperand m_clip;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_codes;
    // Declared after m_codes so that, by the language's reverse order of destruction, programs
    // still here go before their bytes.
    std::vector<std::unique_ptr<pdrProgram>> m_programs;
};

// Each source sets properties of the clip; their texts afterwards.
TEST_F(UIScript, SourcesRunAsWritten)
{
    struct Case
    {
        const char* what;
        const char* source;
        // Property names with the text each must have after the run.
        std::vector<std::pair<const char*, const char*>> expected;
    };
    // Some results worked out: 2 + 3 * 4 - 10 / 2 is 2 + 12 - 5 = 9. In the logic case x and y are
    // decided by their left side, so bump runs just for z and w and n ends at 2. In pair(2, 3) the
    // empty text in front makes both additions join, giving "23", while sum adds the numbers to 5.
    // The cases share one clip, so a name used again, such as r or t, must be set anew by its own
    // source.
    const Case cases[] = {
        {"precedence and integer arithmetic", "r = 2 + 3 * 4 - 10 / 2; s = (2 + 3) * 4; m = -(2 + 3); k = 7 - -2;",
         {{"r", "9"}, {"s", "20"}, {"m", "-5"}, {"k", "9"}}},
        {"comparisons both ways",
         "a = 1 < 2; b = 2 < 1; c = 3 >= 3; d = 2 > 3; e = 2 <= 2; f = \"x\" == \"x\"; g = 1 != 1; h = 4 > 3;",
         {{"a", "1"}, {"b", "0"}, {"c", "1"}, {"d", "0"}, {"e", "1"}, {"f", "1"}, {"g", "0"}, {"h", "1"}}},
        {"texts concatenate with numbers", "t = \"Item \" + 3 + \"/\" + 4; q = \"say \\\"hi\\\"\";",
         {{"t", "Item 3/4"}, {"q", "say \"hi\""}}},
        {"short-circuit logic evaluates only what decides",
         "n = 0; function bump() { n = n + 1; return 1; }\n"
         "x = 0 && bump(); y = 1 || bump(); z = 1 && bump(); w = 0 || bump();",
         {{"n", "2"}, {"x", "0"}, {"y", "1"}, {"z", "1"}, {"w", "1"}}},
        {"functions: parameters, locals, recursion and return values",
         "function fact(k) { if (k <= 1) { return 1; } return k * fact(k - 1); }\n"
         "function pair(a, b) { var sum = a + b; var both = \"\" + a + b; return both + \"=\" + sum; }\n"
         "r = fact(5); p = pair(2, 3); function none() { } v = none();",
         {{"r", "120"}, {"p", "23=5"}, {"v", "{NULL}"}}},
        {"members by name and by key", "this.rec.label = \"hi\"; t = rec.label; this[\"re\" + \"c\"].w = 4; u = rec.w;",
         {{"t", "hi"}, {"u", "4"}}},
        {"else-if chains take the first true branch",
         "function grade(v) { if (v > 8) { return \"a\"; } else if (v > 4) { return \"b\"; } else { return \"c\"; } }\n"
         "g1 = grade(9); g2 = grade(5); g3 = grade(1); flag = !true; nf = !0;",
         {{"g1", "a"}, {"g2", "b"}, {"g3", "c"}, {"flag", "0"}, {"nf", "1"}}},
        {"globals: meta values",
         "setMetaValue(\"feCurrentMission\", \"DEMO\" + 1); m = getMetaValue(\"feCurrentMission\");",
         {{"m", "DEMO1"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that a message from the machine is reported under the case
        // that caused it.
        m_world->script.messages.clear();
        EXPECT_EQ(Run(c.source), pdrStatus_Finished);
        for (const auto& [name, text] : c.expected)
            EXPECT_EQ(Text(name), text) << name;
        // A run may finish and still have complained, so the status alone is not enough.
        EXPECT_TRUE(m_world->script.messages.empty()) << ::testing::PrintToString(m_world->script.messages);
    }
    // Loops and compound assignment.
    EXPECT_EQ(Run("sum = 0; for (var i = 1; i <= 4; i++) { sum += i; } n = 10; while (n > 3) n -= 3; i2 = 0; "
                  "for (; i2 < 2;) i2++;"),
              pdrStatus_Finished);
    // The loop adds 1 + 2 + 3 + 4. Below, n goes 10, 7, 4, 1 and stops as 1 is no longer above 3,
    // and i2 stops on reaching 2.
    EXPECT_EQ(Text("sum"), "10");
    EXPECT_EQ(Text("n"), "1");
    EXPECT_EQ(Text("i2"), "2");
}

// Calls reach the host: hooks with their names, clip methods on the clip's stage.
TEST_F(UIScript, CallsReachHooksAndClipMethods)
{
    EXPECT_EQ(Run("hook(\"goto\" + \"Briefing\"); this.gotoAndStop(2); stop();"), pdrStatus_Finished);
    // Exactly one call, with its argument joined before the host sees it.
    EXPECT_EQ(g_hooks, std::vector<std::string>{"gotoBriefing"});
    EXPECT_EQ(m_stage->GetCurrentFrame(), 2u);
}

// A function defined by one run is called by a later one (a clip action calling the root's
// function), with "this" the clip it was defined on.
TEST_F(UIScript, FunctionsOutliveTheRunThatDefinedThem)
{
    // This run just sets focus and defines the function. The calls come from a second program
    // below.
    EXPECT_EQ(Run("focus = 0; function move(step) { focus = focus + step; if (focus < 0) { focus = 2; } return focus; }"),
              pdrStatus_Finished);
    EXPECT_EQ(Run("a = move(1); b = this.move(-2);"), pdrStatus_Finished);
    // move(1) takes focus from 0 to 1. Then move(-2) gives -1, which the function turns into 2.
    // The changes show on the clip, so the function's focus is the clip's property and not a local
    // of the run.
    EXPECT_EQ(Text("a"), "1");
    EXPECT_EQ(Text("b"), "2");
    EXPECT_EQ(Text("focus"), "2");
}

// A call of a method no one publishes gives nothing: it is said once in the log by its name however
// often it comes, and the script goes on; a table that does not exist reads as nothing, silently.
TEST_F(UIScript, AMissingMethodIsSaidOnceByNameAndTheScriptGoesOn)
{
    // The log remembers which reports it has made. Without this reset, a name already reported
    // earlier in the process would stay silent and the counts below would be too low.
    crLog_ResetFirstReports();
    s_log.clear();
    EXPECT_EQ(Run("for (var i = 0; i < 3; i++) { a = noSuchMethod(i); b = getDatabaseValue(\"NoSuchTable\", \"F\", 0); } "
                  "c = otherMissing(); done = 1;"),
              pdrStatus_Finished);
    EXPECT_EQ(Text("done"), "1");
    // Three calls in the loop, one line in the log.
    EXPECT_EQ(LogCount("No method 'noSuchMethod' to call"), 1);
    EXPECT_EQ(LogCount("No method 'otherMissing' to call"), 1);
    EXPECT_EQ(LogCount("NoSuchTable"), 0);
    // Known names are never said.
    EXPECT_EQ(Run("hook(\"x\"); stop();"), pdrStatus_Finished);
    // The log was not cleared in between, so these are the two lines from the first run and
    // nothing new.
    EXPECT_EQ(LogCount("No method"), 2);
}

// Faults name their line.
TEST(UIScriptErrors, BadSourcesNameTheLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"x = ;", "line 1: expected a value before ';'"},
        {"\n\nif (x { }", "line 3: expected ')' before '{'"},
        {"return 1;", "line 1: return outside a function"},
        {"function f() { function g() { } }", "functions do not nest"},
        {"if (a) { function f() { } }", "a function is defined at the top of the script"},
        {"t = \"abc;", "line 1: a text is not closed on its line"},
        {"t = \"a\\qb\";", "unknown escape \\q"},
        {"1 = 2;", "only a name or a member takes a value"},
        {"f(1)(2);", "only a name or a member can be called"},
        {"{ x = 1;", "expected '}' at the end of the script"},
        {"x = 3abc;", "a number runs into a name"},
        {"/* never closed", "a comment is not closed"},
        {"x = @;", "unexpected character '@'"},
        {"x = 1", "expected ';' at the end of the script"},
        {"var if = 2;", "expected a name before 'if'"},
        {"function f(a, a) { }", "the parameter 'a' is named twice"},
        {"x = a.;", "expected a member name before ';'"},
    };
    for (const auto& [source, message] : cases)
    {
        SCOPED_TRACE(source);
        std::vector<uint8_t> actions;
        std::string error;
        // Stops at the action records: these faults must be found by the compiler itself, before
        // any translation to machine code.
        EXPECT_FALSE(twuiScript_Compile(source, actions, error));
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    // Nesting past the limit is refused, not a stack overflow.
    std::vector<uint8_t> actions;
    std::string error;
    // Brackets and blocks are tried separately, as an expression and as statements, so that each
    // way of nesting is shown to stop at the limit.
    EXPECT_FALSE(twuiScript_Compile("x = " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";", actions, error));
    EXPECT_NE(error.find("nests deeper than 200"), std::string::npos) << error;
    // The blocks are never closed, yet the message must be about the depth: the limit has to be
    // met before the end of the source is.
    EXPECT_FALSE(twuiScript_Compile(std::string(5000, '{'), actions, error));
    EXPECT_NE(error.find("nests deeper than 200"), std::string::npos) << error;
}

// A movie's <script> builds the same script command as its compiled listing; a bad script names
// the movie's line and the script's.
TEST(UIScriptErrors, MoviesTakeScriptSource)
{
    const std::string head = "<movie><timeline><qlnPindrelCommand>";
    const std::string tail = "</qlnPindrelCommand><qlnShowFrame/></timeline></movie>";
    std::vector<uint8_t> fromSource, fromListing, code;
    std::string error;
    ASSERT_TRUE(twuiMovie_Build(head + "<script>hook(\"gotoNext\");</script>" + tail, fromSource, error)) << error;
    ASSERT_TRUE(twuiScript_CompileToCode("hook(\"gotoNext\");", code, error)) << error;
    const qlnLanguage language;
    std::string listing;
    const std::vector<std::string> lines = language.ListProgram(code.data(), uint32_t(code.size()));
    // The first two lines of the listing are not instructions and are left out. From the others,
    // everything up to the first tab is cut, which leaves the text the assembler takes. A line
    // without a tab would stay whole, since npos + 1 is 0.
    for (size_t i = 2; i < lines.size(); ++i)
        listing += lines[i].substr(lines[i].find('\t') + 1) + "\n";
    ASSERT_TRUE(twuiMovie_Build(head + "<asm>" + listing + "</asm>" + tail, fromListing, error)) << error;
    EXPECT_EQ(fromSource, fromListing);
    EXPECT_FALSE(twuiMovie_Build("<movie><timeline>\n<qlnPindrelCommand>\n<script>\nx = ;</script>" + tail, fromSource, error));
    EXPECT_NE(error.find("line 3: <script>: line 2: expected a value"), std::string::npos) << error;
}
}  // namespace
