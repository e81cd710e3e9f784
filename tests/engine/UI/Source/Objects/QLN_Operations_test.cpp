// The UI script operations, the movie-clip methods and the bindings, run as assembled programs
// in a UI world: a root stage of a three-frame movie whose clip object is "this", the global
// objects, a record table and the meta values.
#include "../../../Metagame/Source/Database/FW_TestTables.h"
#include "../Stage/QLN_StageTestWorld.h"
#include "Database/FW_MetaValues.h"
#include "Memory/MEM_PoolTable.h"
#include "Scripting/PDR_Program.h"
#include "UI/Core/QLN_Executor.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Language.h"
#include "UI/Core/QLN_ScriptFunction.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "Utility/EN_Environment.h"

#include <functional>

using namespace qlnStageTest;

namespace
{
// Filled in step with g_hookLabels: entry i of both belongs to the same hook call. SetUp clears
// both.
std::vector<std::string> g_hooks;
// The innermost name on the thread's named call stack at each hook call.
std::vector<std::string> g_hookLabels;
int32_t RecordHook(const char* text, void*, int32_t)
{
    g_hooks.push_back(text);
    // Labels are counted from 0, so the innermost of n labels is n - 1. A null label is stored as
    // an empty string, which keeps the two vectors the same length.
    const char* label = mem_GetScopeLabel(mem_GetScopeLabelCount() - 1);
    g_hookLabels.push_back(label != nullptr ? label : "");
    return 0;
}

// The members are public because the cases' lambdas work on the fixture from outside, through a
// QlnOperations reference. The table-driven tests also call TearDown and SetUp themselves between
// cases, so the pair has to rebuild everything a case can change, not just what a single test
// needs.
class QlnOperations : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Each case sees a missing name reported as the first time.
        crLog_ResetFirstReports();
        // The databases come before the world and leave after it, as in TearDown. MakeTable, at
        // the end, needs them in place.
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        m_world = std::make_unique<World>();
        qlnGlobalObjects::CreateInstance();
        qlnInstallMethodInvokers();
        // m_language lives as long as the fixture, but the machine belongs to the world that was
        // just made. The operations must therefore be registered again on each SetUp.
        m_language.RegisterOperations(*m_world->script.machine);
        qlnSetHookFunctionCallback(&RecordHook, nullptr, 0);
        g_hooks.clear();
        g_hookLabels.clear();
        // Frame 1 places a box at depth 1; frame 3 is labelled "end"; three frames in all.
        m_box = Box(4.0f);
        m_world->movie.m_resources[1] = m_box;
        // Each Show closes a frame. The box placed before the first Show belongs to frame 1, frame
        // 2 adds nothing, and the label before the third Show names frame 3.
        m_world->movie.m_commands = {Place(1, 1, "box"), Show(), Show(), Label("end"), Show(), Finish()};
        m_stage = m_world->Root();
        ASSERT_NE(m_stage, nullptr);
        // This first Update brings the stage to frame 1, playing, with the box shown. The expected
        // frames of the cases count from there.
        m_stage->Update();
        m_clip = m_stage->GetScriptObject();
        MakeTable();
    }
    void TearDown() override
    {
        // The order matters from here on: the hook and the operands that may refer to script
        // objects are let go first, then the stage, then the global objects, then the world that
        // owns the machine, and the databases last.
        qlnSetHookFunctionCallback(nullptr, nullptr, 0);
        // Both are globals that a program's LOAD or LOADMEMBER can leave filled. Emptying them
        // here keeps them from holding a value of a world about to be destroyed.
        qlnLastLoadName = pdrOperand();
        qlnLastMemberName = pdrOperand();
        // The fixture's own operand for the clip object is dropped before the stage it came from
        // is released.
        m_clip = pdrOperand();
        m_stage->Release();
        qlnGlobalObjects::DestroyInstance();
        m_world.reset();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
    }

    // "Planes": Name (text 16, primary), Speed (integer), Ceiling (float), three rows.
    void MakeTable()
    {
        // Besides the three fields named above there is a fourth, Shape, so getDatabaseFieldCount
        // gives 4 and field index 4 is the first invalid one. Shape has a type that
        // getDatabaseValue reports as unsupported, and its rows are left unset.
        fwTable* table = fwDatabaseSet::GetInstance()->GetGameDatabase().CreateTable(
            crString("Planes"), fwTest_Definition({{"Name", 1, 16, true, true, nullptr},
                                                   {"Speed", 0, 4, false, false, nullptr},
                                                   {"Ceiling", 2, 4, false, false, nullptr},
                                                   {"Shape", 3, 12, false, false, nullptr}}));
        const char* names[] = {"spitfire", "hurricane", "mosquito"};
        // The -1 is there for the getDatabaseValue case, where the script sees an integer field as
        // unsigned and reads 4294967295.
        const int32_t speeds[] = {360, 340, -1};
        for (int i = 0; i < 3; ++i)
        {
            fwRecordItem record = table->AddRecord();
            // Fields are addressed by their position in the definition: 0 is Name, 1 is Speed, 2
            // is Ceiling. The checks further down use the same positions.
            record.SetFieldFromString(0u, names[i]);
            record.SetInt(1u, speeds[i]);
            // Gives 1000, 2000 and 3000 for rows 0, 1 and 2, so the lookup by the key "hurricane"
            // must find 2000.
            record.SetFloat(2u, 1000.0f * float(i + 1));
        }
    }

    // Assembles the listing, runs it with the clip object as "this"; the final status.
    uint8_t Run(const std::string& listing, const pdrOperand* self = nullptr)
    {
        // A listing that does not assemble fails the test with the assembler's message, and the
        // run goes on with the bytes it gave.
        const pdrAssembly assembly = m_language.Assemble(listing);
        EXPECT_TRUE(assembly.ok) << assembly.error;
        // The bytes and the program are members, not locals, because the machine is normally left
        // yielded inside the program when Run returns. The cases then look at its current context
        // and stack.
        m_code = assembly.bytes;
        m_program = std::make_unique<pdrProgram>(m_code.data(), uint32_t(m_code.size()));
        // Without an explicit "this" the program runs on the root stage's clip object. Passing
        // another operand gives it an object without the clip methods, or a clip of the test's
        // own.
        return m_world->script.machine->RunCode(m_program.get(), nullptr, self != nullptr ? *self : m_clip);
    }
    // Describes the operands as "Type:value", bottom of the stack first. PUSH INTEGER 5 followed
    // by a call that returns nothing reads "UInt32:5", "Null:{NULL}".
    std::vector<std::string> Stack() { return pdrDescribeStack(m_world->script); }
    pdrScriptObject& Clip() { return *m_clip.GetScriptObject(); }
    fwTable& Planes() { return *fwDatabaseSet::GetInstance()->FindTable("Planes"); }
    std::vector<std::string> Messages()
    {
        // The machine's own reports come first and the lines of the UI output after them, whatever
        // order they were made in. Expected reports must be listed the same way.
        std::vector<std::string> all = m_world->script.messages;
        // The log also holds lines from other sources. Those starting with "ui|" are UI output,
        // and the three characters of the mark are cut off: "ui|ERROR : x" becomes "ERROR : x".
        for (const std::string& line : s_log)
            if (line.rfind("ui|", 0) == 0)
                all.push_back(line.substr(3));
        return all;
    }

    // Held by pointer so that a world can be destroyed and a new one built within one test.
    std::unique_ptr<World> m_world;
    qlnLanguage m_language;
    qlnShape* m_box = nullptr;
    qlnStage* m_stage = nullptr;
    pdrOperand m_clip;
    std::vector<uint8_t> m_code;
    std::unique_ptr<pdrProgram> m_program;
};

// A program's case: its listing, the stack it leaves at its YIELD and the reports it makes
// (each expected text found in one report, in order), and a check of what it changed.
struct OperationCase
{
    // Shown as the trace when a case fails. In OperationsActOnTheStackTheClipAndTheGlobals it also
    // picks the "this" object: a text containing "without the method" runs the case on a plain
    // object.
    const char* what;
    // Runs after SetUp and before the program, to set properties or the stage's state. It may be
    // null.
    std::function<void(QlnOperations&)> prepare;
    std::string listing;
    // Bottom of the stack first. OperationsActOnTheStackTheClipAndTheGlobals does not compare an
    // empty list when the case has a check, so such a check must look at the stack itself if it
    // matters.
    std::vector<std::string> stack;
    std::vector<std::string> reports;
    std::function<void(QlnOperations&)> check;
    // The listings stop at YIELD so that the stack can be read before the program ends. The
    // debugbreak case stops earlier and overrides this with pdrStatus_Break.
    uint8_t status = pdrStatus_Yielded;
};

void ExpectReports(const std::vector<std::string>& messages, const std::vector<std::string>& expected)
{
    // The counts must match, so a report nobody expected fails the case too. The assertion leaves
    // this helper before the loop could index past the shorter list, and the caller carries on.
    ASSERT_EQ(messages.size(), expected.size()) << ::testing::PrintToString(messages);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(messages[i].find(expected[i]), std::string::npos) << messages[i];
}

TEST_F(QlnOperations, OperationsActOnTheStackTheClipAndTheGlobals)
{
    const OperationCase cases[] = {
        {"LOAD of Selection beats a property of that name",
         [](QlnOperations& t) { t.Clip().SetProperty("Selection", pdrOperand(5u)); },
         "PUSH STRING Selection\nLOAD\nYIELD\nEND", {},
         {},
         [](QlnOperations& t) {
             // What was loaded is an object, so it is checked by identity rather than by its
             // description.
             ASSERT_EQ(t.Stack().size(), 1u);
             const pdrOperand* top = t.m_world->script.machine->GetCurrentContext()->GetStackOperand(0);
             EXPECT_EQ(top->GetScriptObject(), &qlnGlobalObjects::GetInstance()->GetSelection());
             // Loading Selection has a side effect: the clip that asked becomes the target against
             // which setFocus later resolves its path.
             EXPECT_EQ(qlnGlobalObjects::GetInstance()->GetSelectionTarget().GetScriptObject(), &t.Clip());
         }},
        {"LOAD of an unknown name", nullptr, "PUSH STRING nowhere\nLOAD\nYIELD\nEND", {"Null:{NULL}"}, {}, nullptr},
        {"STORE to a local spares the property", [](QlnOperations& t) { t.Clip().SetProperty("x", pdrOperand(1u)); },
         "PUSH STRING x\nPUSH INTEGER 7\nDEFINELOCAL\nPUSH STRING x\nPUSH INTEGER 9\nSTORE\nPUSH STRING x\nLOAD\n"
         "YIELD\nEND",
         {"UInt32:9"}, {}, [](QlnOperations& t) { EXPECT_EQ(t.Clip().GetProperty("x").GetUInt(), 1u); }},
        {"STORE without a local sets the property", nullptr, "PUSH STRING y\nPUSH INTEGER 4\nSTORE\nYIELD\nEND", {},
         {}, [](QlnOperations& t) { EXPECT_EQ(t.Clip().GetProperty("y").GetUInt(), 4u); }},
        {"LOADMEMBER creates a member, then reuses it", nullptr,
         "PUSH STRING this\nLOAD\nPUSH STRING wing\nLOADMEMBER\nPUSH STRING this\nLOAD\nPUSH STRING wing\n"
         "LOADMEMBER\nYIELD\nEND",
         {}, {},
         [](QlnOperations& t) {
             // Both LOADMEMBERs leave their result on the stack. The same pointer twice, and again
             // in the property, shows that the second found the object the first had created.
             pdrCallContext* context = t.m_world->script.machine->GetCurrentContext();
             ASSERT_EQ(context->GetStackDepth(), 2u);
             EXPECT_NE(context->GetStackOperand(0)->GetScriptObject(), nullptr);
             EXPECT_EQ(context->GetStackOperand(0)->GetScriptObject(), context->GetStackOperand(1)->GetScriptObject());
             EXPECT_EQ(t.Clip().GetProperty("wing").GetScriptObject(), context->GetStackOperand(0)->GetScriptObject());
         }},
        {"LOADMEMBER on a number", [](QlnOperations& t) { t.Clip().SetProperty("speed", pdrOperand(3u)); },
         "PUSH STRING speed\nLOAD\nPUSH STRING knots\nLOADMEMBER\nYIELD\nEND", {"Null:{NULL}"},
         {"Expected script object (speed?) while attempting to load member named knots."}, nullptr},
        {"SETMEMBER on a number sets nothing", nullptr,
         "PUSH INTEGER 3\nPUSH STRING a\nPUSH INTEGER 1\nSETMEMBER\nYIELD\nEND", {},
         {"Incorrect type for set member operation."}, nullptr},
        {"SETMEMBER on an object", nullptr,
         "PUSH STRING this\nLOAD\nPUSH STRING a\nPUSH INTEGER 1\nSETMEMBER\nYIELD\nEND", {}, {},
         [](QlnOperations& t) { EXPECT_EQ(t.Clip().GetProperty("a").GetUInt(), 1u); }},
        {"DUPLICATE", nullptr, "PUSH SINTEGER -3\nDUPLICATE\nYIELD\nEND", {"Int32:-3", "Int32:-3"}, {}, nullptr},
        {"TOSTRING of an Int32", nullptr, "PUSH SINTEGER 42\nTOSTRING\nYIELD\nEND", {"String:42"}, {}, nullptr},
        {"TOSTRING of a Float32", [](QlnOperations& t) { t.Clip().SetProperty("f", pdrOperand(1.5f)); },
         "PUSH STRING f\nLOAD\nTOSTRING\nYIELD\nEND", {"String:1.500000"}, {}, nullptr},
        {"TOSTRING of a String keeps it", nullptr, "PUSH STRING abc\nTOSTRING\nYIELD\nEND", {"String:abc"}, {},
         [](QlnOperations& t) {
             // The description "String:abc" would not tell whether the operand had become a
             // reference, so that is asked separately.
             EXPECT_FALSE(t.m_world->script.machine->GetCurrentContext()->GetStackOperand(0)->IsReference());
         }},
        {"TRACE without the option prints nothing and pops", nullptr,
         "PUSH INTEGER 5\nPUSH STRING hello\nTRACE\nYIELD\nEND", {"UInt32:5"}, {}, nullptr},
        {"CALLFUNCTION debugbreak with two arguments", nullptr,
         "PUSH INTEGER 5\nPUSH STRING a\nPUSH STRING b\nPUSH SINTEGER 2\nPUSH STRING debugbreak\nCALLFUNCTION\n"
         "YIELD\nEND",
         {"UInt32:5", "Null:{NULL}"}, {"ERROR : Debug break hit!"}, nullptr, pdrStatus_Break},
        {"CALLMETHOD with a Null name", nullptr,
         "PUSH INTEGER 5\nPUSH STRING a\nPUSH SINTEGER 1\nPUSH STRING this\nLOAD\nPUSH STRING nothing\nLOAD\n"
         "CALLMETHOD\nYIELD\nEND",
         {"UInt32:5", "Null:{NULL}"}, {}, nullptr},
        {"CALLMETHOD on a number", nullptr,
         "PUSH INTEGER 5\nPUSH SINTEGER 0\nPUSH INTEGER 1\nPUSH STRING play\nCALLMETHOD\nYIELD\nEND",
         {"UInt32:5", "Null:{NULL}"}, {"Attempting to call a method (.play) on an operand that is not a script object"},
         nullptr},
        {"CALLMETHOD of a property that is no method", [](QlnOperations& t) { t.Clip().SetProperty("n", pdrOperand(1u)); },
         "PUSH SINTEGER 0\nPUSH STRING this\nLOAD\nPUSH STRING n\nCALLMETHOD\nYIELD\nEND", {"Null:{NULL}"},
         {"Attempted call method (.n) on a property which is NOT a method"}, nullptr},
        {"CALLMETHOD of a clip method", nullptr,
         "PUSH INTEGER 3\nPUSH SINTEGER 1\nPUSH STRING this\nLOAD\nPUSH STRING gotoAndStop\nCALLMETHOD\nYIELD\nEND",
         {"Null:{NULL}"}, {},
         [](QlnOperations& t) {
             // The listing pushes the argument 3, the count 1, the object and then the method
             // name, which CALLMETHOD takes off in reverse. The Null left behind is the call's
             // result.
             EXPECT_EQ(t.m_stage->GetCurrentFrame(), 3u);
             EXPECT_FALSE(t.m_stage->IsPlaying());
             // The name of the method stays readable after the call, while the member name is
             // emptied by it.
             EXPECT_STREQ(qlnCurrentMethodName, "gotoAndStop");
             EXPECT_TRUE(qlnLastMemberName.IsNull());
         }},
        {"CALLFUNCTION of a property that is no function", [](QlnOperations& t) { t.Clip().SetProperty("n", pdrOperand(1u)); },
         "PUSH SINTEGER 0\nPUSH STRING n\nCALLFUNCTION\nYIELD\nEND", {"Null:{NULL}"},
         {"Attempted to call a function on a property which is not a function"}, nullptr},
        {"CALLFUNCTION of an unknown name with 20 arguments", nullptr,
         "PUSH INTEGER 5\n" + [] {
             // Builds twenty pushes in place. The call is refused for having too many arguments,
             // yet the expected stack is the 5 below them and one Null: the twenty are still
             // popped, so a refused call leaves the stack balanced.
             std::string pushes;
             for (int i = 0; i < 20; ++i)
                 pushes += "PUSH INTEGER 1\n";
             return pushes;
         }() + "PUSH SINTEGER 20\nPUSH STRING nosuch\nCALLFUNCTION\nYIELD\nEND",
         {"UInt32:5", "Null:{NULL}"},
         {"WARNING : No method 'nosuch' to call", "Too many arguments (20) in a call to 'nosuch'"}, nullptr},
        {"CALLFUNCTION of a global method: the hook", nullptr,
         "PUSH STRING extra\nPUSH STRING goto:options\nPUSH SINTEGER 2\nPUSH STRING hook\nCALLFUNCTION\nYIELD\nEND",
         {"Null:{NULL}"}, {}, [](QlnOperations&) {
             // The argument pushed last is the first one, so "goto:options" reaches the hook as
             // its text and "extra" does not.
             EXPECT_EQ(g_hooks, std::vector<std::string>{"goto:options"});
             EXPECT_EQ(g_hookLabels, std::vector<std::string>{"qlnHookFunction"}) << "on the named call stack";
             // The label exists just for the duration of the call. A count of 0 afterwards shows
             // that what was pushed on the named call stack was popped again.
             EXPECT_EQ(mem_GetScopeLabelCount(), 0);
         }},
        {"an anonymous DEFINEFUNCTION pushes a Method", nullptr, "DEFINEFUNCTION  6 0\nEND\nYIELD\nEND", {}, {},
         [](QlnOperations& t) {
             // A method operand is checked by depth and type. The case's stack list is empty,
             // which with a check present means it is not compared.
             pdrCallContext* context = t.m_world->script.machine->GetCurrentContext();
             ASSERT_EQ(context->GetStackDepth(), 1u);
             EXPECT_EQ(context->GetStackOperand(0)->GetType(), uint32_t(pdrType_Method));
         }},
        {"a named DEFINEFUNCTION adds a property", nullptr, "DEFINEFUNCTION f 7 0\nEND\nYIELD\nEND", {}, {},
         [](QlnOperations& t) { EXPECT_EQ(t.Clip().GetProperty("f").GetType(), uint32_t(pdrType_Method)); }},
        {"GOTOFRAMESTACKBASED with flags 3", [](QlnOperations& t) { t.m_stage->SetPlaying(false); },
         "PUSH INTEGER 2\nGOTOFRAMESTACKBASED PLAY 7\nYIELD\nEND", {}, {},
         [](QlnOperations& t) {
             // The frame comes from the stack, 2, not from the 7 in the listing. The stage was
             // stopped beforehand, so IsPlaying shows that the operation itself started it.
             EXPECT_EQ(t.m_stage->GetCurrentFrame(), 2u);
             EXPECT_TRUE(t.m_stage->IsPlaying());
         }},
        {"GOTOFRAMESTACKBASED with flags 0", nullptr, "PUSH INTEGER 3\nGOTOFRAMESTACKBASED STOP\nYIELD\nEND", {}, {},
         [](QlnOperations& t) {
             // The counterpart of the case above: the stage was playing, and the STOP form moves
             // it to 3 and halts it.
             EXPECT_EQ(t.m_stage->GetCurrentFrame(), 3u);
             EXPECT_FALSE(t.m_stage->IsPlaying());
         }},
        {"GOTOFRAME, PREVIOUSFRAME and STOP", nullptr,
         "GOTOFRAME 3\nPREVIOUSFRAME\nSTOP\nYIELD\nEND", {}, {},
         [](QlnOperations& t) {
             // Frame 3 less one is 2. The first two operations do not stop the stage, so the
             // stopped state is the work of STOP.
             EXPECT_EQ(t.m_stage->GetCurrentFrame(), 2u);
             EXPECT_FALSE(t.m_stage->IsPlaying());
         }},
        {"a timeline operation on an object without the method", nullptr, "NEXTFRAME\nYIELD\nEND", {},
         {"ERROR : The current object has no method 'nextFrame'."}, nullptr},
        {"constants added and cleared", nullptr,
         "PUSH STRING beta\nPUSH STRING alpha\nPUSH INTEGER 2\nADDTOCONSTANTPOOL\nPUSH CONSTANT 65\nYIELD\nEND",
         {"Constant:beta"}, {}, nullptr},
        {"the constant table cleared", nullptr, "PUSH INTEGER 1\nCLEARCONSTANTPOOL\nYIELD\nEND", {"UInt32:1"}, {},
         nullptr},
        {"a huge constant count pops what the stack holds", nullptr,
         "PUSH STRING a\nPUSH INTEGER 4000000000\nADDTOCONSTANTPOOL\nYIELD\nEND", {},
         {"Attempting to pop from operand stack when it is empty"}, nullptr},
    };
    for (const OperationCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp before the test body, so the first round tears that
        // world down. The SetUp of the last round is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        if (c.prepare)
            c.prepare(*this);
        // An object with none of the clip methods, for the case in which NEXTFRAME has to report
        // that nextFrame is missing.
        pdrScriptObject plain;
        const pdrOperand plainThis(&plain);
        const bool noMethods = std::string(c.what).find("without the method") != std::string::npos;
        EXPECT_EQ(Run(c.listing, noMethods ? &plainThis : nullptr), c.status);
        // A case with neither a stack list nor a check is still compared, against an empty stack.
        // Just the pairing of an empty list with a check skips the comparison.
        if (!c.stack.empty() || !c.check)
        {
            EXPECT_EQ(Stack(), c.stack);
        }
        // Reports are compared before the check runs, so nothing the check does can add to them.
        ExpectReports(Messages(), c.reports);
        if (c.check)
            c.check(*this);
    }
}
// The listing of a call by name: the arguments (listing lines, in argument order) pushed last
// first, the count, the name.
std::string Call(const char* name, std::vector<std::string> arguments)
{
    std::string listing;
    // The first argument has to lie nearest the top. Call("f", {"PUSH STRING a", "PUSH STRING b"})
    // gives PUSH STRING b, PUSH STRING a, PUSH SINTEGER 2, PUSH STRING f, CALLFUNCTION.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
        listing += *it + "\n";
    // No YIELD is added, so several calls can be joined into one listing. Each leaves one result,
    // which is why a listing of three calls expects three entries on the stack.
    return listing + "PUSH SINTEGER " + std::to_string(arguments.size()) + "\nPUSH STRING " + name + "\nCALLFUNCTION\n";
}

TEST_F(QlnOperations, BindingsReadAndWriteTheMetaValuesAndTables)
{
    const std::string planes = "PUSH STRING Planes";
    const OperationCase cases[] = {
        {"setMetaValue then getMetaValue", nullptr,
         Call("setMetaValue", {"PUSH STRING feLanguage", "PUSH STRING french"}) +
             Call("getMetaValue", {"PUSH STRING feLanguage"}) + "YIELD\nEND",
         {"Null:{NULL}", "String:french"}, {}, nullptr},
        {"getMetaValue with two arguments", nullptr,
         Call("getMetaValue", {"PUSH STRING a", "PUSH STRING b"}) + "YIELD\nEND", {"Null:{NULL}"},
         {"getMetaValue requires a single parameter"}, nullptr},
        {"getDatabaseValue row 2.7 reads row 2; -1 is 4294967295", nullptr,
         Call("getDatabaseValue", {planes, "PUSH STRING Speed", "PUSH DOUBLE 2.7"}) + "YIELD\nEND",
         {"UInt32:-1"}, {},
         [](QlnOperations& t) {
             // The description prints the unsigned operand as -1, so the value is read here as
             // well: the stored -1 is 2^32 - 1 to the script. The row 2.7 is cut to 2; rounded up
             // to 3 it would have been past the last row.
             EXPECT_EQ(t.m_world->script.machine->GetCurrentContext()->GetStackOperand(0)->GetUInt(), 4294967295u);
         }},
        {"getDatabaseValue with a String row", nullptr,
         Call("getDatabaseValue", {planes, "PUSH STRING Speed", "PUSH STRING 2"}) + "YIELD\nEND", {"Null:{NULL}"},
         {"getDatabaseValue's third parameter must be an integer."}, nullptr},
        {"getDatabaseValue on the row past the last", nullptr,
         Call("getDatabaseValue", {planes, "PUSH STRING Speed", "PUSH INTEGER 3"}) + "YIELD\nEND", {"Null:{NULL}"},
         {"ERROR : Invalid row index 3 specified for table Planes"}, nullptr},
        {"getDatabaseValue on a negative row", nullptr,
         Call("getDatabaseValue", {planes, "PUSH STRING Speed", "PUSH SINTEGER -1"}) + "YIELD\nEND",
         {"Null:{NULL}"}, {"ERROR : Invalid row index -1 specified for table Planes"}, nullptr},
        {"getDatabaseValue of a missing field", nullptr,
         Call("getDatabaseValue", {planes, "PUSH STRING Range", "PUSH INTEGER 0"}) + "YIELD\nEND", {"Null:{NULL}"},
         {"ERROR : Invalid field Range specified for table Planes"}, nullptr},
        {"getDatabaseValue of a type without support", nullptr,
         Call("getDatabaseValue", {planes, "PUSH STRING Shape", "PUSH INTEGER 0"}) + "YIELD\nEND", {"Null:{NULL}"},
         {"ERROR : No support for retrieving current type from the database"}, nullptr},
        {"getDatabaseValue of a missing table is silent", nullptr,
         Call("getDatabaseValue", {"PUSH STRING Ships", "PUSH STRING Speed", "PUSH INTEGER 0"}) + "YIELD\nEND",
         {"Null:{NULL}"}, {}, nullptr},
        {"getDatabaseValueByKey", nullptr,
         Call("getDatabaseValueByKey", {planes, "PUSH STRING Ceiling", "PUSH STRING hurricane"}) +
             Call("getDatabaseValueByKey", {planes, "PUSH STRING Name", "PUSH STRING mosquito"}) + "YIELD\nEND",
         {"Float32:2000.000000", "String:mosquito"}, {}, nullptr},
        {"getDatabaseValueByKey of a missing record", nullptr,
         Call("getDatabaseValueByKey", {planes, "PUSH STRING Speed", "PUSH STRING bf109"}) + "YIELD\nEND",
         {"Null:{NULL}"}, {"ERROR : Invalid record 'bf109' specified for table Planes"}, nullptr},
        {"setDatabaseValue by field type", nullptr,
         Call("setDatabaseValue", {planes, "PUSH STRING Speed", "PUSH INTEGER 0", "PUSH INTEGER 12"}) +
             Call("setDatabaseValue", {planes, "PUSH STRING Speed", "PUSH INTEGER 1", "PUSH STRING 12"}) +
             Call("setDatabaseValue", {planes, "PUSH STRING Name", "PUSH INTEGER 2", "PUSH INTEGER 12"}) +
             "YIELD\nEND",
         {"Null:{NULL}", "Null:{NULL}", "Null:{NULL}"}, {},
         [](QlnOperations& t) {
             // The field's type decides what is accepted. The integer 12 is stored in Speed, the
             // text "12" is not parsed and leaves 0 in place of 340, and the integer 12 given to
             // the text field Name empties "mosquito".
             EXPECT_EQ(t.Planes().GetRecordAt(0).GetInt(1u), 12);
             EXPECT_EQ(t.Planes().GetRecordAt(1).GetInt(1u), 0);
             EXPECT_STREQ(t.Planes().GetRecordAt(2).GetText(0u), "");
         }},
        {"setDatabaseValue errors change nothing", nullptr,
         Call("setDatabaseValue", {planes, "PUSH STRING Speed", "PUSH INTEGER 3", "PUSH INTEGER 1"}) +
             Call("setDatabaseValue", {planes, "PUSH STRING Range", "PUSH INTEGER 0", "PUSH INTEGER 1"}) +
             Call("setDatabaseValue", {planes, "PUSH STRING Speed", "PUSH INTEGER 0"}) + "YIELD\nEND",
         {"Null:{NULL}", "Null:{NULL}", "Null:{NULL}"},
         // The machine's reports are listed before the UI output's.
         {"Expected 4 parameter(s), received 3", "ERROR : Invalid row index 3 specified for table Planes",
          "ERROR : Invalid field Range specified"},
         [](QlnOperations& t) {
             // Writing to row 3 of a three-row table must not append one, and the call lacking its
             // value must leave Speed of row 0 at the 360 from MakeTable.
             EXPECT_EQ(t.Planes().GetRecordCount(), 3u);
             EXPECT_EQ(t.Planes().GetRecordAt(0).GetInt(1u), 360);
         }},
        {"the counts", nullptr,
         Call("getDatabaseRecordCount", {planes}) + Call("getDatabaseFieldCount", {planes}) +
             Call("getDatabaseRecordCount", {"PUSH STRING Ships"}) + "YIELD\nEND",
         {"UInt32:3", "UInt32:4", "UInt32:0"}, {}, nullptr},
        {"isDatabaseFieldValid", nullptr,
         Call("isDatabaseFieldValid", {planes, "PUSH STRING Ceiling"}) +
             Call("isDatabaseFieldValid", {planes, "PUSH STRING Range"}) +
             Call("isDatabaseFieldValid", {"PUSH STRING Ships", "PUSH STRING Speed"}) + "YIELD\nEND",
         {"UInt32:1", "UInt32:0", "UInt32:0"}, {}, nullptr},
        {"getDatabaseFieldName", nullptr,
         Call("getDatabaseFieldName", {planes, "PUSH INTEGER 1"}) +
             Call("getDatabaseFieldName", {planes, "PUSH INTEGER 4"}) + "YIELD\nEND",
         {"String:Speed", "Null:{NULL}"}, {"ERROR : Invalid field index 4 specified for table Planes"}, nullptr},
        {"hook without arguments", nullptr, Call("hook", {}) + "YIELD\nEND", {"Null:{NULL}"},
         {"hook function requires at least one parameter"},
         [](QlnOperations&) { EXPECT_TRUE(g_hooks.empty()); }},
    };
    for (const OperationCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Values and rows written by one case must not reach the next: "setDatabaseValue errors
        // change nothing" relies on 360 although the case before it wrote 12 to that field.
        TearDown();
        SetUp();
        EXPECT_EQ(Run(c.listing), c.status);
        // Here the stack is compared for each case, with or without a check, so the expected list
        // must be complete.
        EXPECT_EQ(Stack(), c.stack);
        ExpectReports(Messages(), c.reports);
        if (c.check)
            c.check(*this);
    }
}
// Holds addresses for comparing identity; the objects are not accessed through it.
std::vector<const void*> g_focused;
// Receives the object its pdrNativeMethod was made with, so one function can serve several buttons
// and still tell which was asked. It sets no return value.
bool RecordFocus(void* object, pdrArgumentList&, pdrCallContext&)
{
    g_focused.push_back(object);
    return true;
}
// The form of native method that takes no object. Its 7 against the 9 of Pong shows in a call's
// result which of the two ran.
bool Ping(pdrArgumentList&, pdrCallContext& context)
{
    context.SetReturnValue(pdrOperand(7u));
    return true;
}

TEST_F(QlnOperations, ClipMethodsMoveTheirStage)
{
    struct Case
    {
        const char* what;
        std::string listing;
        // Frames count from 1. The 0 expected after going back from frame 1 means that no frame is
        // shown, which is why the display list is empty then.
        uint32_t frame;
        bool playing;
        // The number of entries in the display list: 1 while the box of frame 1 is up, which
        // frames 2 and 3 keep.
        size_t shown;
    };
    const Case cases[] = {
        {"prevFrame on frame 1 empties the display list", "PREVIOUSFRAME\nYIELD\nEND", 0, true, 0},
        {"nextFrame on the last frame changes nothing", "GOTOFRAME 3\nNEXTFRAME\nYIELD\nEND", 3, true, 1},
        {"gotoAndStop with Null only stops", "PUSH STRING nothing\nLOAD\nGOTOFRAMESTACKBASED STOP\nYIELD\nEND", 1,
         false, 1},
        {"gotoAndPlay by label", "PUSH STRING end\nGOTOFRAMESTACKBASED PLAY\nYIELD\nEND", 3, true, 1},
        {"a missing label goes back to the frame", "GOTOLABEL nowhere\nYIELD\nEND", 1, true, 1},
        {"setFocus with two arguments does nothing",
         "PUSH STRING b\nPUSH STRING a\nPUSH SINTEGER 2\nPUSH STRING this\nLOAD\nPUSH STRING setFocus\n"
         "CALLMETHOD\nYIELD\nEND",
         1, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // The status is not looked at; these cases are judged by the state of the stage alone.
        Run(c.listing);
        EXPECT_EQ(m_stage->GetCurrentFrame(), c.frame);
        EXPECT_EQ(m_stage->IsPlaying(), c.playing);
        EXPECT_EQ(m_stage->GetDisplayList().size(), c.shown);
        // Checked in each case, but it is the setFocus call with two arguments that it is meant
        // for: the call must leave the stage without a focused child.
        EXPECT_EQ(m_stage->GetFocusedChild(), qlnStage::NoFocus);
    }
}

TEST_F(QlnOperations, SelectionResolvesAgainstTheLastClipThatAskedAndGlobalsComeAndGo)
{
    // Two clips, each with a child "button" whose setFocus records which child was asked.
    pdrScriptObject first;
    pdrScriptObject second;
    pdrScriptObject firstButton;
    pdrScriptObject secondButton;
    // Both methods share RecordFocus and differ in the object they are bound to, so the recorded
    // address names the button whose setFocus was called.
    pdrNativeMethod firstFocus(&firstButton, &RecordFocus, nullptr);
    pdrNativeMethod secondFocus(&secondButton, &RecordFocus, nullptr);
    firstButton.SetProperty("setFocus", pdrOperand(&firstFocus));
    secondButton.SetProperty("setFocus", pdrOperand(&secondFocus));
    first.SetProperty("button", pdrOperand(&firstButton));
    second.SetProperty("button", pdrOperand(&secondButton));
    g_focused.clear();
    // The load is wanted for its side effect, making the clip that asks the selection's target.
    // The loaded object itself is popped.
    const std::string select = "PUSH STRING Selection\nLOAD\nPOP\nYIELD\nEND";
    const pdrOperand firstThis(&first);
    const pdrOperand secondThis(&second);
    Run(select, &firstThis);
    // Run after the first clip, so the second is the last that asked and its "button" must be the
    // one found.
    Run(select, &secondThis);
    pdrScriptObject& selection = qlnGlobalObjects::GetInstance()->GetSelection();
    pdrOperand result;
    // The program has yielded, not ended, so the machine still has a current context to make the
    // calls below in.
    pdrCallContext& context = *m_world->script.machine->GetCurrentContext();
    selection.CallMethod(result, context, "setFocus", pdrOperand("button"));
    EXPECT_EQ(g_focused, std::vector<const void*>{&secondButton});
    // Without exactly one argument the machine's assertion reports it and nothing is called.
    m_world->script.messages.clear();
    // The messages were cleared just before, so the exact comparison below covers this call alone.
    // The focus record must stay at its one earlier entry.
    selection.CallMethod(result, context, "setFocus");
    EXPECT_EQ(g_focused.size(), 1u);
    EXPECT_EQ(m_world->script.messages, std::vector<std::string>{"Expected 1 parameter(s), received 0\n"});

    // A published method is called by name until it is removed; a second removal is silent.
    pdrNativeMethod ping(nullptr, nullptr, &Ping);
    // The method is a local object. It is removed from the globals again before the test ends.
    qlnAddGlobalMethod("ping", pdrOperand(&ping));
    const std::string call = "PUSH SINTEGER 0\nPUSH STRING ping\nCALLFUNCTION\nYIELD\nEND";
    Run(call);
    EXPECT_EQ(Stack(), std::vector<std::string>{"UInt32:7"});
    EXPECT_EQ(qlnFindGlobalMethod(pdrString("ping")).GetMethod(), &ping);
    // Cleared so that the emptiness check covers both removals, the one that finds the method and
    // the one that finds nothing.
    s_log.clear();
    qlnRemoveGlobalMethod("ping");
    qlnRemoveGlobalMethod("ping");
    EXPECT_TRUE(s_log.empty()) << ::testing::PrintToString(s_log);
    EXPECT_TRUE(qlnFindGlobalMethod(pdrString("ping")).IsNull());
    // A global that is no method is kept, with an error.
    qlnGlobalObjects::GetInstance()->GetGlobalObject().SetProperty("flag", pdrOperand(1u));
    // Removal looks at the type first: a number is reported and left in place, and the lookup
    // below still reads 1.
    qlnRemoveGlobalMethod("flag");
    EXPECT_EQ(LogCount("Error while trying to qlnRemoveGlobalMethod! methodName: flag"), 1);
    EXPECT_EQ(qlnFindGlobalMethod(pdrString("flag")).GetUInt(), 1u);
}
// The same shape as Ping with another result, so that a call still reaching a replaced method
// would show as 7 instead of 9.
bool Pong(pdrArgumentList&, pdrCallContext& context)
{
    context.SetReturnValue(pdrOperand(9u));
    return true;
}

// A published method called by a constant of the program is found again in later runs of the
// same program, until it is replaced, removed (the clip's own method of the name then), or the
// name stops being a method.
TEST_F(QlnOperations, PublishedMethodsCalledByAConstantFollowTheirName)
{
    // Clearing the constant table first makes "ping" its constant 0, which the call then names by
    // number. The count 1 is the number of names added.
    const pdrAssembly assembly = m_language.Assemble(
        "CLEARCONSTANTPOOL\nPUSH STRING ping\nPUSH INTEGER 1\nADDTOCONSTANTPOOL\nPUSH SINTEGER 0\nPUSH CONSTANT "
        "0\nCALLFUNCTION\nYIELD\nEND");
    ASSERT_TRUE(assembly.ok) << assembly.error;
    // One program is kept for all the calls below, unlike Run, which builds a new one each time.
    // That lets a method found in one run be met again in the next, where a stale one would show.
    pdrProgram program(assembly.bytes.data(), uint32_t(assembly.bytes.size()));
    pdrVirtualMachine& machine = *m_world->script.machine;
    auto call = [&]() {
        EXPECT_EQ(machine.RunCode(&program, nullptr, m_clip), pdrStatus_Yielded);
        // The stack has to be read while the program stands at its YIELD. Continue then takes it
        // on to END, so the next call begins with this run finished.
        const std::vector<std::string> stack = Stack();
        machine.Continue();
        return stack;
    };
    pdrNativeMethod ping(nullptr, nullptr, &Ping);
    pdrNativeMethod pong(nullptr, nullptr, &Pong);
    qlnAddGlobalMethod("ping", pdrOperand(&ping));
    EXPECT_EQ(call(), std::vector<std::string>{"UInt32:7"});
    // The same program with nothing changed in between: the second run must find the method just
    // as the first did.
    EXPECT_EQ(call(), std::vector<std::string>{"UInt32:7"});
    qlnRemoveGlobalMethod("ping");
    // The name is removed and published again with another method between two runs, so the next
    // call must give 9 and not the 7 it gave before.
    qlnAddGlobalMethod("ping", pdrOperand(&pong));
    EXPECT_EQ(call(), std::vector<std::string>{"UInt32:9"});
    // The same node given another value.
    qlnGlobalObjects::GetInstance()->GetGlobalObject().SetProperty("ping", pdrOperand(&ping));
    EXPECT_EQ(call(), std::vector<std::string>{"UInt32:7"});
    qlnRemoveGlobalMethod("ping");
    // With the global gone the name falls to the clip's own property, so Pong answers as a method
    // of "this".
    Clip().SetProperty("ping", pdrOperand(&pong));
    EXPECT_EQ(call(), std::vector<std::string>{"UInt32:9"});
    // A global of that name exists again but is a number, not a method. It must not hide the
    // clip's method, so the result stays 9.
    qlnGlobalObjects::GetInstance()->GetGlobalObject().SetProperty("ping", pdrOperand(1u));
    EXPECT_EQ(call(), std::vector<std::string>{"UInt32:9"});
}

// With "enableFlashTracing" on the command line TRACE prints the value's text.
TEST_F(QlnOperations, TracePrintsWithTheTracingOption)
{
    // The argument count and array are read out before the environment is destroyed, because they
    // are needed to create it again at the end.
    enEnvironment* saved = enEnvironment_GetInstance();
    const int32_t savedArgc = saved != nullptr ? saved->GetArgumentCount() : 0;
    char** savedArgv = saved != nullptr ? saved->GetArguments() : nullptr;
    std::string program = "/opt/tw/tarnwing";
    std::string option = "-enableFlashTracing";
    // Laid out like the arguments of main: writable text, a null after the last entry, and a count
    // of 2 that leaves the null out. The two strings outlive the environment made from them, which
    // is deleted before the test returns.
    char* arguments[] = {program.data(), option.data(), nullptr};
    enEnvironment_Delete();
    enEnvironment_Create(2, arguments);
    // Drops what SetUp and the new environment may have logged, so the single match below can come
    // from TRACE alone.
    s_log.clear();
    EXPECT_EQ(Run("PUSH SINTEGER 42\nTRACE\nYIELD\nEND"), pdrStatus_Yielded);
    // TRACE takes its operand off the stack when it prints, just as it does without the option.
    EXPECT_TRUE(Stack().empty());
    // The expected line is the UI output's mark, the number as text and the line break that TRACE
    // adds.
    EXPECT_EQ(LogCount("ui|42\n"), 1) << ::testing::PrintToString(s_log);
    enEnvironment_Delete();
    // An environment is put back if there was one with arguments before; otherwise the test leaves
    // none, as it found it.
    if (savedArgv != nullptr)
        enEnvironment_Create(savedArgc, savedArgv);
}
}  // namespace
