#include "UI/Core/QLN_Executor.h"

#include "UI/Core/QLN_ActionTranslator.h"

#include "../../../Scripting/Source/PDR_TestWorld.h"
#include "Scripting/PDR_NativeMethod.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Core/QLN_ScriptFunction.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI/Resources/QLN_Sprite.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace pdrBytes;

namespace uiExecutorTest
{
std::vector<std::string> g_output;
std::vector<qlnPindrelCommand*> g_currents;
std::vector<std::string> g_thisSeen;
uint32_t g_reached = 0;
qlnPindrelCommand* g_inner = nullptr;

void Capture(const char* text) { g_output.push_back(text); }

// Host opcodes of the tests, outside the UI set: 60 counts, 61 runs the inner command, 62 records
// the current command, 63 records "this".
void Reach(pdrCallContext&) { ++g_reached; }
void RunInner(pdrCallContext& context)
{
    qlnExecutor::GetInstance()->Execute(*g_inner, context.GetThis());
}
void RecordCurrent(pdrCallContext&) { g_currents.push_back(qlnExecutor::GetInstance()->GetCurrentCommand()); }
void RecordThis(pdrCallContext& context)
{
    const pdrOperand self = context.GetThis();
    g_thisSeen.push_back(pdrDescribe(self) + " count " + std::to_string(self.GetHeapRefCount()));
}

constexpr uint8_t k_reach = 60;
constexpr uint8_t k_runInner = 61;
constexpr uint8_t k_recordCurrent = 62;
constexpr uint8_t k_recordThis = 63;
// The first opcode past the UI set, which has no operation.
constexpr uint8_t k_unknown = qlnOpcode_Last + 1;

class UIExecutor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pdrScriptObjectPropertyPool::CreateInstance(1024);
        m_heap = std::make_unique<memGarbageCollectedPool>(m_heapBuffer, sizeof(m_heapBuffer), 256);
        ASSERT_NE(qlnExecutor::CreateInstance(m_heap.get()), nullptr);
        pdrVirtualMachine& machine = qlnExecutor::GetInstance()->GetMachine();
        machine.SetOpcodeHandler(k_reach, &Reach);
        machine.SetOpcodeHandler(k_runInner, &RunInner);
        machine.SetOpcodeHandler(k_recordCurrent, &RecordCurrent);
        machine.SetOpcodeHandler(k_recordThis, &RecordThis);
        m_previousOutput = qlnSetDebugOutput(&Capture);
        g_output.clear();
        g_currents.clear();
        g_thisSeen.clear();
        g_reached = 0;
        g_inner = nullptr;
        qlnSetScriptAssertMode(qlnAssertMode_Abort);
    }
    void TearDown() override
    {
        qlnSetDebugOutput(m_previousOutput);
        qlnSetScriptAssertMode(qlnAssertMode_Abort);
        qlnExecutor::DestroyInstance();
        m_heap.reset();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }

    static uint8_t Run(qlnPindrelCommand& command, const std::vector<uint8_t>& code, const pdrOperand& self = pdrOperand())
    {
        command.SetCode(code);
        return qlnExecutor::GetInstance()->Execute(command, self);
    }

    alignas(8) uint8_t m_heapBuffer[16 * 1024];
    std::unique_ptr<memGarbageCollectedPool> m_heap;
    qlnDebugOutputFunction m_previousOutput = nullptr;
};

TEST_F(UIExecutor, MachineOfTheUIPlayer)
{
    qlnExecutor* executor = qlnExecutor::GetInstance();
    pdrVirtualMachine& machine = executor->GetMachine();
    EXPECT_EQ(machine.GetStackSize(), 128u);
    EXPECT_EQ(machine.GetFrameCount(), 32u);
    EXPECT_EQ(machine.GetRegisterCount(), 256u);
    EXPECT_EQ(machine.GetHeap(), m_heap.get());
    EXPECT_EQ(machine.GetOwner(), executor);
    EXPECT_EQ(executor->GetCurrentCommand(), nullptr);
    // The executor is the UI language: it lists UI instructions.
    ASSERT_NE(executor->FindInstruction(qlnOpcode_Trace), nullptr);
    EXPECT_EQ(executor->FindInstruction(qlnOpcode_Trace)->GetName(), "TRACE");
}

// Every UI opcode has its operation; an opcode past the UI set is reported as the machine reports
// any opcode without a handler.
TEST_F(UIExecutor, OpcodesPastTheUISetAreUnrecognised)
{
    qlnSetScriptAssertMode(qlnAssertMode_Continue);
    for (uint8_t opcode = qlnOpcode_First; opcode <= qlnOpcode_Last; ++opcode)
        EXPECT_NE(qlnLanguage::GetOperation(opcode), nullptr) << int(opcode);
    for (uint8_t opcode : {uint8_t(qlnOpcode_Last + 1), uint8_t(200)})
    {
        SCOPED_TRACE(int(opcode));
        g_output.clear();
        g_reached = 0;
        qlnPindrelCommand command;
        EXPECT_EQ(Run(command, {opcode, k_reach, 0}), pdrStatus_Finished);
        EXPECT_EQ(g_output, (std::vector<std::string>{"ERROR : Assert failed : ¡Unrecognised opcode encountered!\n"}));
        EXPECT_EQ(g_reached, 1u);
    }
}

// A failed check is reported, then breaks (until a debugging tool clears the paused flag),
// aborts or goes on by the assert mode.
TEST_F(UIExecutor, AssertModes)
{
    struct Case
    {
        uint32_t mode;
        std::vector<uint8_t> code;
        const char* report;
        uint8_t status;
        uint32_t reached;
    };
    const Case cases[] = {
        {qlnAssertMode_Break, {k_reach, k_unknown, k_reach, 0}, "ERROR : Assert failed : ¡Unrecognised opcode encountered!\n",
         pdrStatus_Finished, 2},
        {qlnAssertMode_Abort, {k_reach, k_unknown, k_reach, 0}, "ERROR : Assert failed : ¡Unrecognised opcode encountered!\n",
         pdrStatus_Abort, 1},
        {qlnAssertMode_Continue, {k_reach, k_unknown, k_reach, 0},
         "ERROR : Assert failed : ¡Unrecognised opcode encountered!\n", pdrStatus_Finished, 2},
        {7, {k_reach, k_unknown, k_reach, 0}, "ERROR : Assert failed : ¡Unrecognised opcode encountered!\n",
         pdrStatus_Finished, 2},
        // An empty message (a jump out of the code) reads "Assert failed!"; the run ends there.
        {qlnAssertMode_Continue, Code({{k_reach}, Jump(pdrOpcode_Jump, 1000)}), "ERROR : Assert failed!\n",
         pdrStatus_Abort, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        g_output.clear();
        g_reached = 0;
        qlnSetScriptAssertMode(c.mode);
        qlnPindrelCommand command;
        std::atomic<bool> sawPause{false};
        std::thread tool;
        if (c.mode == qlnAssertMode_Break)
            tool = std::thread([&] {
                while (command.m_paused.load() == 0)
                    std::this_thread::yield();
                sawPause = true;
                qlnExecutor::GetInstance()->ClearPaused();
            });
        EXPECT_EQ(Run(command, c.code), c.status);
        if (tool.joinable())
            tool.join();
        EXPECT_EQ(sawPause.load(), c.mode == qlnAssertMode_Break);
        EXPECT_EQ(command.m_paused.load(), 0u);
        EXPECT_EQ(g_output, std::vector<std::string>{c.report});
        EXPECT_EQ(g_reached, c.reached);
        // Every run leaves the machine at its bottom frame.
        EXPECT_EQ(qlnExecutor::GetInstance()->GetMachine().GetTop(), 0u);
    }
}

TEST_F(UIExecutor, YieldsAreContinuedUntilTheRunFinishes)
{
    qlnPindrelCommand command;
    EXPECT_EQ(Run(command, {k_reach, pdrOpcode_Yield, k_reach, pdrOpcode_Yield, pdrOpcode_Yield, k_reach, 0}),
              pdrStatus_Finished);
    EXPECT_EQ(g_reached, 3u);
    EXPECT_TRUE(g_output.empty());
    // A breakpoint pauses like a failed check in break mode.
    command.GetProgram().ToggleBreakpoint(1);
    std::thread tool([&] {
        while (command.m_paused.load() == 0)
            std::this_thread::yield();
        qlnExecutor::GetInstance()->ClearPaused();
    });
    g_reached = 0;
    EXPECT_EQ(qlnExecutor::GetInstance()->Execute(command, pdrOperand()), pdrStatus_Finished);
    tool.join();
    EXPECT_EQ(g_reached, 3u);
}

// A run from inside another run's instruction makes its command current; the outer command is
// current again after it, and an abort of the outer run still unwinds the outer frame.
TEST_F(UIExecutor, RunsNest)
{
    qlnPindrelCommand inner;
    inner.SetCode({k_recordCurrent, 0});
    g_inner = &inner;
    qlnPindrelCommand outer;
    EXPECT_EQ(Run(outer, {k_recordCurrent, k_runInner, k_recordCurrent, k_unknown, k_reach, 0}), pdrStatus_Abort);
    EXPECT_EQ(g_currents, (std::vector<qlnPindrelCommand*>{&outer, &inner, &outer}));
    EXPECT_EQ(g_reached, 0u);
    EXPECT_EQ(qlnExecutor::GetInstance()->GetCurrentCommand(), nullptr);
    EXPECT_EQ(qlnExecutor::GetInstance()->GetMachine().GetTop(), 0u);
    // The machine is as good as new: a later run has every frame.
    qlnPindrelCommand later;
    EXPECT_EQ(Run(later, {k_reach, 0}), pdrStatus_Finished);
    EXPECT_EQ(g_reached, 1u);
}

// A run nested deeper than the machine's frames is reported and ends (it does not wait as a
// break would); the runs around it carry on or abort by the mode and unwind.
TEST_F(UIExecutor, RunsNestedPastTheFramesEnd)
{
    for (uint32_t mode : {uint32_t(qlnAssertMode_Continue), uint32_t(qlnAssertMode_Abort)})
    {
        SCOPED_TRACE(mode);
        qlnSetScriptAssertMode(mode);
        g_output.clear();
        g_reached = 0;
        qlnPindrelCommand command;
        g_inner = &command;
        const uint8_t status = Run(command, {k_runInner, k_reach, 0});
        EXPECT_EQ(status, pdrStatus_Finished);
        ASSERT_EQ(g_output.size(), 1u);
        EXPECT_EQ(g_output[0], "ERROR : Assert failed : ¡Unable to recurse this deep, code needs to be simplified!\n");
        // 31 runs: with mode 2 each goes on to its end; with mode 1 the innermost is aborted and
        // the others go on.
        EXPECT_EQ(g_reached, mode == qlnAssertMode_Abort ? 30u : 31u);
        EXPECT_EQ(qlnExecutor::GetInstance()->GetMachine().GetTop(), 0u);
        EXPECT_EQ(qlnExecutor::GetInstance()->GetCurrentCommand(), nullptr);
    }
}

TEST_F(UIExecutor, UnwindAllEndsLeftRuns)
{
    pdrVirtualMachine& machine = qlnExecutor::GetInstance()->GetMachine();
    const std::vector<uint8_t> code = {pdrOpcode_Yield, 0};
    pdrProgram program(code.data(), uint32_t(code.size()));
    EXPECT_EQ(machine.RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
    EXPECT_EQ(machine.RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
    EXPECT_EQ(machine.GetTop(), 2u);
    qlnExecutor::GetInstance()->UnwindAll();
    EXPECT_EQ(machine.GetTop(), 0u);
    qlnExecutor::GetInstance()->UnwindAll();
    EXPECT_EQ(machine.GetTop(), 0u);
}

// A counted "this" is held during the run (one count more than the frame's own and the
// instruction's copy) and given back after it.
TEST_F(UIExecutor, ThisIsHeldForTheRun)
{
    pdrOperand self;
    self.SetReference(qlnNewScriptObject(m_heap.get()), pdrType_ScriptObject);
    ASSERT_TRUE(self.IsCounted());
    const uint16_t before = self.GetHeapRefCount();
    qlnPindrelCommand command;
    EXPECT_EQ(Run(command, {k_recordThis, 0}, self), pdrStatus_Finished);
    ASSERT_EQ(g_thisSeen.size(), 1u);
    EXPECT_NE(g_thisSeen[0].find(" count " + std::to_string(before + 3)), std::string::npos) << g_thisSeen[0];
    EXPECT_EQ(self.GetHeapRefCount(), before);
}

// A frame's context that records what it is asked for.
class RecordingContext : public qlnFrameCounter
{
public:
    void GetThis(pdrOperand& out) override { out = pdrOperand(int32_t(7)); }
};

// A script command matched by a clip action queues its run; performing the context's actions
// runs it with the context's "this".
TEST_F(UIExecutor, QueuedScriptCommandRunsWithTheContextsThis)
{
    qlnClipActionList list;
    auto* action = new qlnClipAction;
    action->m_conditions = {{qlnClipEvent_Press, qlnKeyCode_None}};
    auto* command = new qlnPindrelCommand;
    command->SetCode({k_recordThis, k_recordCurrent, 0});
    action->m_command = command;
    list.m_actions.push_back(action);

    RecordingContext context;
    EXPECT_TRUE(list.CheckEvent(context, qlnClipEvent_Press, qlnKeyCode_None));
    EXPECT_EQ(context.GetActionCount(), 1u);
    EXPECT_TRUE(g_thisSeen.empty());
    context.PerformActions();
    EXPECT_EQ(g_thisSeen, (std::vector<std::string>{"Int32:7 count 0"}));
    EXPECT_EQ(g_currents, (std::vector<qlnPindrelCommand*>{command}));
}

// Action records for the locals test: a pool, pushes of pool entries, texts and integers.
std::vector<uint8_t> ActionRecord(uint8_t code, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> record = {code, uint8_t(data.size()), uint8_t(data.size() >> 8)};
    record.insert(record.end(), data.begin(), data.end());
    return record;
}
std::vector<uint8_t> ActionPool(std::initializer_list<const char*> names)
{
    std::vector<uint8_t> data = {uint8_t(names.size()), 0};
    for (const char* name : names)
        data.insert(data.end(), name, name + std::strlen(name) + 1);
    return ActionRecord(0x88, data);
}
std::vector<uint8_t> ActionPushEntry(uint8_t index) { return ActionRecord(0x96, {8, index}); }
std::vector<uint8_t> ActionPushText(const char* text)
{
    std::vector<uint8_t> data = {0};
    data.insert(data.end(), text, text + std::strlen(text) + 1);
    return ActionRecord(0x96, data);
}
std::vector<uint8_t> ActionPushInt(uint8_t value) { return ActionRecord(0x96, {7, value, 0, 0, 0}); }

// Locals named by the constant pool are read and written through the name each use gives: a
// local found once stays the local of its name, and a pool defined again mid-script renames
// the entries (the old entry then names a property of the clip).
TEST_F(UIExecutor, LocalsFollowThePoolsNames)
{
    constexpr uint8_t kGetVariable = 0x1C, kSetVariable = 0x1D, kDefineLocal = 0x3C;
    std::vector<uint8_t> stream;
    auto add = [&stream](std::initializer_list<std::vector<uint8_t>> records) {
        for (const std::vector<uint8_t>& record : records)
            stream.insert(stream.end(), record.begin(), record.end());
    };
    add({ActionPool({"x", "y"}), ActionPushEntry(0), ActionPushInt(5), {kDefineLocal}});
    add({ActionPushText("a"), ActionPushEntry(0), {kGetVariable}, {kSetVariable}});
    add({ActionPushEntry(0), ActionPushInt(6), {kSetVariable}});
    add({ActionPool({"y", "x"})});
    add({ActionPushText("b"), ActionPushEntry(0), {kGetVariable}, {kSetVariable}});
    add({ActionPushText("c"), ActionPushEntry(1), {kGetVariable}, {kSetVariable}});
    add({ActionPushEntry(0), ActionPushInt(7), {kSetVariable}});
    std::vector<uint8_t> code;
    ASSERT_TRUE(qlnTranslateActionStream(stream.data(), uint32_t(stream.size()), code));

    pdrOperand self;
    self.SetReference(qlnNewScriptObject(m_heap.get()), pdrType_ScriptObject);
    pdrScriptObject* clip = self.GetScriptObject();
    ASSERT_NE(clip, nullptr);
    clip->SetProperty("y", pdrOperand(int32_t(9)));
    // The clip's new properties are named by texts of the code: it is set once for both runs.
    qlnPindrelCommand command;
    command.SetCode(code);
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        ASSERT_EQ(qlnExecutor::GetInstance()->Execute(command, self), pdrStatus_Finished);
        EXPECT_EQ(clip->GetProperty("a").GetInt(), 5);
        EXPECT_EQ(clip->GetProperty("b").GetInt(), run == 0 ? 9 : 7);
        EXPECT_EQ(clip->GetProperty("c").GetInt(), 6);
        EXPECT_EQ(clip->GetProperty("y").GetInt(), 7);
        EXPECT_FALSE(clip->HasProperty("x"));
    }
    EXPECT_TRUE(g_output.empty());
}

// A constant pool that ran before and left the table as it still is steps over its stretch: the
// table keeps its revision. A table changed since, step checks, or anything but the pool's own
// instructions inside the stretch run it again.
TEST_F(UIExecutor, AConstantPoolThatRanBeforeIsSteppedOver)
{
    constexpr uint8_t kGetVariable = 0x1C, kSetVariable = 0x1D;
    std::vector<uint8_t> stream;
    for (const std::vector<uint8_t>& record :
         {ActionPool({"x", "y"}), ActionPushEntry(0), ActionPushInt(5), {kSetVariable}, ActionPushEntry(1),
          ActionPushEntry(0), {kGetVariable}, {kSetVariable}})
        stream.insert(stream.end(), record.begin(), record.end());
    std::vector<uint8_t> code;
    ASSERT_TRUE(qlnTranslateActionStream(stream.data(), uint32_t(stream.size()), code));

    pdrOperand self;
    self.SetReference(qlnNewScriptObject(m_heap.get()), pdrType_ScriptObject);
    pdrScriptObject* clip = self.GetScriptObject();
    ASSERT_NE(clip, nullptr);
    qlnPindrelCommand command;
    command.SetCode(code);
    pdrProgram& program = command.GetProgram();
    pdrVirtualMachine& machine = qlnExecutor::GetInstance()->GetMachine();
    const auto run = [&](const char* what, bool rebuilt) {
        SCOPED_TRACE(what);
        clip->SetProperty("y", pdrOperand(int32_t(0)));
        const uint64_t before = program.GetConstantsRevision();
        ASSERT_EQ(qlnExecutor::GetInstance()->Execute(command, self), pdrStatus_Finished);
        EXPECT_EQ(clip->GetProperty("x").GetInt(), 5);
        EXPECT_EQ(clip->GetProperty("y").GetInt(), 5);
        ASSERT_EQ(program.GetConstantCount(), 2u);
        EXPECT_STREQ(program.FindConstant(0), "x");
        EXPECT_STREQ(program.FindConstant(1), "y");
        EXPECT_EQ(program.GetConstantsRevision() != before, rebuilt);
    };
    run("the first run", true);
    run("the second", false);
    run("the third", false);
    program.ClearConstants();
    run("after the table was cleared", true);
    run("then again", false);
    machine.SetStepLimit(1000);
    run("with a step limit", true);
    machine.SetStepLimit(0);
    run("without it", true);
    run("without it again", false);
    EXPECT_TRUE(g_output.empty());

    // Another instruction inside the stretch: the pool runs every time.
    const std::vector<uint8_t> mixed = Code({{qlnOpcode_ClearConstantPool}, PushString("x"), Op(k_reach), PushUInt(1),
                                             {qlnOpcode_AddToConstantPool}, Op(pdrOpcode_End)});
    qlnPindrelCommand other;
    other.SetCode(mixed);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(qlnExecutor::GetInstance()->Execute(other, pdrOperand()), pdrStatus_Finished);
    EXPECT_EQ(g_reached, 3u);
    EXPECT_STREQ(other.GetProgram().FindConstant(0), "x");
}

namespace
{
int g_stopsA = 0;
int g_stopsB = 0;
bool StopA(pdrArgumentList&, pdrCallContext&)
{
    ++g_stopsA;
    return true;
}
bool StopB(pdrArgumentList&, pdrCallContext&)
{
    ++g_stopsB;
    return true;
}
}  // namespace

// A timeline call finds the current object's method where it found it before and reads it as it
// is now: a method replaced in place, an own method added or removed and another parent are each
// seen by the next call.
TEST_F(UIExecutor, TimelineCallsSeeTheMethodAsItIsNow)
{
    pdrNativeMethod stopA{nullptr, nullptr, &StopA};
    pdrNativeMethod stopB{nullptr, nullptr, &StopB};
    g_stopsA = g_stopsB = 0;
    pdrOperand first, second, self;
    first.SetReference(qlnNewScriptObject(m_heap.get()), pdrType_ScriptObject);
    second.SetReference(qlnNewScriptObject(m_heap.get()), pdrType_ScriptObject);
    self.SetReference(qlnNewScriptObject(m_heap.get()), pdrType_ScriptObject);
    ASSERT_NE(first.GetScriptObject(), nullptr);
    ASSERT_NE(second.GetScriptObject(), nullptr);
    pdrScriptObject* clip = self.GetScriptObject();
    ASSERT_NE(clip, nullptr);
    first.GetScriptObject()->SetProperty("stop", pdrOperand(&stopA));
    second.GetScriptObject()->SetProperty("stop", pdrOperand(&stopB));
    clip->SetProperty("x", pdrOperand(int32_t(1)));
    clip->SetParent(first.GetScriptObject());
    const uint8_t stop[] = {0x07};
    std::vector<uint8_t> code;
    ASSERT_TRUE(qlnTranslateActionStream(stop, sizeof(stop), code));
    qlnPindrelCommand command;
    command.SetCode(code);
    const auto run = [&](const char* what, int a, int b) {
        SCOPED_TRACE(what);
        ASSERT_EQ(qlnExecutor::GetInstance()->Execute(command, self), pdrStatus_Finished);
        EXPECT_EQ(g_stopsA, a);
        EXPECT_EQ(g_stopsB, b);
    };
    run("the parent's method", 1, 0);
    run("again", 2, 0);
    first.GetScriptObject()->SetProperty("stop", pdrOperand(&stopB));
    run("replaced in place", 2, 1);
    clip->SetProperty("stop", pdrOperand(&stopA));
    run("an own method", 3, 1);
    run("the own one again", 4, 1);
    clip->RemoveProperty("stop");
    run("the own one removed", 4, 2);
    first.GetScriptObject()->SetProperty("stop", pdrOperand(&stopA));
    clip->SetParent(second.GetScriptObject());
    run("another parent", 4, 3);
    clip->SetParent(nullptr);
    ASSERT_EQ(qlnExecutor::GetInstance()->Execute(command, self), pdrStatus_Finished);
    EXPECT_EQ(g_stopsA + g_stopsB, 7);
    ASSERT_EQ(g_output.size(), 1u);
    EXPECT_NE(g_output[0].find("no method 'stop'"), std::string::npos) << g_output[0];
}

// Members named by the pool are read and written on the object each use gives, never on the
// object the name was found in before.
TEST_F(UIExecutor, MembersFollowTheirObjects)
{
    constexpr uint8_t kGetVariable = 0x1C, kSetVariable = 0x1D, kGetMember = 0x4E, kSetMember = 0x4F;
    std::vector<uint8_t> stream;
    auto add = [&stream](std::initializer_list<std::vector<uint8_t>> records) {
        for (const std::vector<uint8_t>& record : records)
            stream.insert(stream.end(), record.begin(), record.end());
    };
    add({ActionPool({"a", "b", "v", "r1", "r2", "r3", "r4"})});
    add({ActionPushEntry(3), ActionPushEntry(0), {kGetVariable}, ActionPushEntry(2), {kGetMember}, {kSetVariable}});
    add({ActionPushEntry(4), ActionPushEntry(1), {kGetVariable}, ActionPushEntry(2), {kGetMember}, {kSetVariable}});
    add({ActionPushEntry(0), {kGetVariable}, ActionPushEntry(2), ActionPushInt(9), {kSetMember}});
    add({ActionPushEntry(5), ActionPushEntry(0), {kGetVariable}, ActionPushEntry(2), {kGetMember}, {kSetVariable}});
    add({ActionPushEntry(6), ActionPushEntry(1), {kGetVariable}, ActionPushEntry(2), {kGetMember}, {kSetVariable}});
    std::vector<uint8_t> code;
    ASSERT_TRUE(qlnTranslateActionStream(stream.data(), uint32_t(stream.size()), code));

    pdrOperand self;
    pdrOperand a;
    pdrOperand b;
    self.SetReference(qlnNewScriptObject(m_heap.get()), pdrType_ScriptObject);
    a.SetReference(qlnNewScriptObject(m_heap.get()), pdrType_ScriptObject);
    b.SetReference(qlnNewScriptObject(m_heap.get()), pdrType_ScriptObject);
    // "b" has "v" only from its parent, "a" has its own.
    pdrScriptObject parent;
    parent.SetProperty("v", pdrOperand(int32_t(2)));
    b.GetScriptObject()->SetParent(&parent);
    b.GetScriptObject()->SetProperty("w", pdrOperand(int32_t(0)));
    a.GetScriptObject()->SetProperty("v", pdrOperand(int32_t(1)));
    pdrScriptObject* clip = self.GetScriptObject();
    clip->SetProperty("a", a);
    clip->SetProperty("b", b);
    qlnPindrelCommand command;
    ASSERT_EQ(Run(command, code, self), pdrStatus_Finished);
    EXPECT_EQ(clip->GetProperty("r1").GetInt(), 1);
    EXPECT_EQ(clip->GetProperty("r2").GetInt(), 2);
    EXPECT_EQ(clip->GetProperty("r3").GetInt(), 9);
    EXPECT_EQ(clip->GetProperty("r4").GetInt(), 2);
    EXPECT_EQ(a.GetScriptObject()->GetProperty("v").GetInt(), 9);
    EXPECT_TRUE(g_output.empty());
    b.GetScriptObject()->SetParent(nullptr);
}

// Movie functions as the action format defines them: DefineFunction names its parameters, and
// DefineFunction2 names those it gives no register.
std::vector<uint8_t> Actions(std::initializer_list<std::vector<uint8_t>> records)
{
    std::vector<uint8_t> stream;
    for (const std::vector<uint8_t>& record : records)
        stream.insert(stream.end(), record.begin(), record.end());
    return stream;
}
std::vector<uint8_t> ActionPushInt32(int32_t value)
{
    std::vector<uint8_t> data = {7, 0, 0, 0, 0};
    std::memcpy(&data[1], &value, 4);
    return ActionRecord(0x96, data);
}
std::vector<uint8_t> ActionFunction(const char* name, std::initializer_list<const char*> parameters,
                                    const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> data(name, name + std::strlen(name) + 1);
    data.push_back(uint8_t(parameters.size()));
    data.push_back(0);
    for (const char* parameter : parameters)
        data.insert(data.end(), parameter, parameter + std::strlen(parameter) + 1);
    data.push_back(uint8_t(body.size()));
    data.push_back(uint8_t(body.size() >> 8));
    return Actions({ActionRecord(0x9B, data), body});
}
std::vector<uint8_t> ActionFunction2(const char* name,
                                     std::initializer_list<std::pair<uint8_t, const char*>> parameters,
                                     const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> data(name, name + std::strlen(name) + 1);
    data.insert(data.end(), {uint8_t(parameters.size()), 0, 8, 0, 0});
    for (const auto& [reg, parameter] : parameters)
    {
        data.push_back(reg);
        data.insert(data.end(), parameter, parameter + std::strlen(parameter) + 1);
    }
    data.push_back(uint8_t(body.size()));
    data.push_back(uint8_t(body.size() >> 8));
    return Actions({ActionRecord(0x8E, data), body});
}

// Parameters reach the function's frame by their names: any count, in the calling order, as
// locals that shadow the clip's properties of the same name, one set per frame of a recursion;
// a call with too few or too many arguments is reported and the run ends.
TEST_F(UIExecutor, FunctionsReadTheirParametersByName)
{
    constexpr uint8_t kGetVariable = 0x1C, kSetVariable = 0x1D, kCallFunction = 0x3D, kReturn = 0x3E,
                      kAdd = 0x47, kMultiply = 0x0C, kLess = 0x48, kNot = 0x12;
    // The pool: 0 r, 1 f, 2 a, 3 b, 4 c, 5 score, 6 n.
    enum : uint8_t { r, f, a, b, c, score, n };
    qlnInstallMethodInvokers();
    const auto get = [](uint8_t entry) { return Actions({ActionPushEntry(entry), {kGetVariable}}); };
    const std::vector<uint8_t> ret = {kReturn};
    const std::vector<uint8_t> callOne = Actions({ActionPushInt(1), ActionPushEntry(f), {kCallFunction}});
    // if (n < 2) return 1; return n * f(n + -1);
    const std::vector<uint8_t> factorial = Actions(
        {get(n), ActionPushInt(2), {kLess}, {kNot}, ActionRecord(0x9D, {9, 0}), ActionPushInt(1), ret, get(n),
         get(n), ActionPushInt32(-1), {kAdd}, callOne, {kMultiply}, ret});
    struct Case
    {
        const char* name;
        std::vector<uint8_t> function;
        std::vector<int32_t> arguments;
        int32_t result;  // INT32_MIN: the call is refused
        const char* report;
    };
    const Case cases[] = {
        {"no parameters", ActionFunction("f", {}, Actions({ActionPushInt(7), ret})), {}, 7, nullptr},
        {"one parameter", ActionFunction("f", {"a"}, Actions({get(a), ret})), {5}, 5, nullptr},
        {"two parameters in the calling order",
         ActionFunction("f", {"a", "b"}, Actions({get(a), ActionPushInt(10), {kMultiply}, get(b), {kAdd}, ret})),
         {1, 2}, 12, nullptr},
        {"three parameters",
         ActionFunction("f", {"a", "b", "c"},
                        Actions({get(a), ActionPushInt(10), {kMultiply}, get(b), {kAdd}, ActionPushInt(10),
                                 {kMultiply}, get(c), {kAdd}, ret})),
         {1, 2, 3}, 123, nullptr},
        {"a parameter shadows the clip's property and leaves it",
         ActionFunction("f", {"score"},
                        Actions({ActionPushEntry(score), get(score), ActionPushInt(1), {kAdd}, {kSetVariable},
                                 get(score), ret})),
         {10}, 11, nullptr},
        {"recursion keeps a parameter per frame", ActionFunction("f", {"n"}, factorial), {5}, 120, nullptr},
        // "a" has no register and is a local; "b" is in register 2 only, so its name is the clip's.
        {"a register parameter has no local",
         ActionFunction2("f", {{0, "a"}, {2, "b"}},
                         Actions({get(a), ActionPushInt(10), {kMultiply}, ActionRecord(0x96, {4, 2}), {kAdd},
                                  get(b), {kAdd}, ret})),
         {3, 4}, 1034, nullptr},
        {"too few arguments", ActionFunction("f", {"a", "b"}, Actions({get(a), ret})), {1}, INT32_MIN,
         "Incorrect parameter count (1, expected 2) while attempting to execute script object method 'f'."},
        {"too many arguments", ActionFunction("f", {"a"}, Actions({get(a), ret})), {1, 2}, INT32_MIN,
         "Incorrect parameter count (2, expected 1) while attempting to execute script object method 'f'."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        g_output.clear();
        // r = f(arguments...): the last argument is pushed first, then the count and the name.
        std::vector<uint8_t> stream = Actions({ActionPool({"r", "f", "a", "b", "c", "score", "n"}), test.function,
                                               ActionPushEntry(r)});
        for (size_t i = test.arguments.size(); i > 0; --i)
            stream = Actions({stream, ActionPushInt32(test.arguments[i - 1])});
        stream = Actions({stream, ActionPushInt(uint8_t(test.arguments.size())), ActionPushEntry(f),
                          {kCallFunction}, {kSetVariable}});
        std::vector<uint8_t> code;
        ASSERT_TRUE(qlnTranslateActionStream(stream.data(), uint32_t(stream.size()), code));

        pdrOperand self;
        self.SetReference(qlnNewScriptObject(m_heap.get()), pdrType_ScriptObject);
        pdrScriptObject* clip = self.GetScriptObject();
        ASSERT_NE(clip, nullptr);
        clip->SetProperty("score", pdrOperand(int32_t(1)));
        clip->SetProperty("b", pdrOperand(int32_t(1000)));
        // The clip's new properties are named by texts of the code: it is set once for both runs.
        qlnPindrelCommand command;
        command.SetCode(code);
        // Twice: the second run finds the frames and remembered locals the first left.
        for (int run = 0; run < 2; ++run)
        {
            SCOPED_TRACE(run);
            const uint8_t status = qlnExecutor::GetInstance()->Execute(command, self);
            if (test.result == INT32_MIN)
            {
                EXPECT_EQ(status, pdrStatus_Abort);
                EXPECT_FALSE(clip->HasProperty("r"));
                ASSERT_EQ(g_output.size(), size_t(run + 1));
                EXPECT_NE(g_output.back().find(test.report), std::string::npos) << g_output.back();
                continue;
            }
            EXPECT_EQ(status, pdrStatus_Finished);
            EXPECT_EQ(clip->GetProperty("r").GetType(), pdrType_Int32) << pdrDescribe(clip->GetProperty("r"));
            EXPECT_EQ(clip->GetProperty("r").GetInt(), test.result);
            EXPECT_EQ(clip->GetProperty("score").GetInt(), 1);
            EXPECT_FALSE(clip->HasProperty("a"));
            EXPECT_FALSE(clip->HasProperty("n"));
            EXPECT_TRUE(g_output.empty()) << g_output.front();
            clip->RemoveProperty("r");
        }
        EXPECT_EQ(qlnExecutor::GetInstance()->GetMachine().GetTop(), 0u);
    }
}

bool PublishedSeven(pdrArgumentList&, pdrCallContext& context)
{
    context.SetReturnValue(pdrOperand(int32_t(42)));
    return true;
}

// A call by name of the clip's own function, and of an object's own method, is remembered from
// one run to the next; it gives way to a method published under that name later, and a property
// that no longer holds a method is reported as before.
TEST_F(UIExecutor, RememberedCallsGiveWayToPublishedMethodsAndReplacedProperties)
{
    constexpr uint8_t kGetVariable = 0x1C, kSetVariable = 0x1D, kCallFunction = 0x3D, kCallMethod = 0x52,
                      kReturn = 0x3E;
    ASSERT_NE(qlnGlobalObjects::CreateInstance(), nullptr);
    qlnInstallMethodInvokers();
    // The pool: 0 r, 1 f, 2 o, 3 m, 4 s.
    enum : uint8_t { r, f, o, m, s };
    const std::vector<uint8_t> pool = ActionPool({"r", "f", "o", "m", "s"});
    // Run once: function f() { return 7; } and o.m = function() { return 9; } (through "m").
    std::vector<uint8_t> define = Actions({pool, ActionFunction("f", {}, Actions({ActionPushInt(7), {kReturn}})),
                                           ActionFunction("m", {}, Actions({ActionPushInt(9), {kReturn}})),
                                           ActionPushEntry(o), {kGetVariable}, ActionPushEntry(m), ActionPushEntry(m),
                                           {kGetVariable}, {0x4F}});
    // r = f(); s = o.m();
    std::vector<uint8_t> call = Actions({pool, ActionPushEntry(r), ActionPushInt(0), ActionPushEntry(f),
                                         {kCallFunction}, {kSetVariable}, ActionPushEntry(s), ActionPushInt(0),
                                         ActionPushEntry(o), {kGetVariable}, ActionPushEntry(m), {kCallMethod},
                                         {kSetVariable}});
    std::vector<uint8_t> defineCode;
    std::vector<uint8_t> callCode;
    ASSERT_TRUE(qlnTranslateActionStream(define.data(), uint32_t(define.size()), defineCode));
    ASSERT_TRUE(qlnTranslateActionStream(call.data(), uint32_t(call.size()), callCode));
    {
        pdrOperand self;
        pdrOperand object;
        self.SetReference(qlnNewScriptObject(m_heap.get()), pdrType_ScriptObject);
        object.SetReference(qlnNewScriptObject(m_heap.get()), pdrType_ScriptObject);
        pdrScriptObject* clip = self.GetScriptObject();
        ASSERT_NE(clip, nullptr);
        clip->SetProperty("o", object);
        object.GetScriptObject()->SetProperty("k", pdrOperand(int32_t(0)));
        qlnPindrelCommand defineCommand;
        qlnPindrelCommand callCommand;
        ASSERT_EQ(Run(defineCommand, defineCode, self), pdrStatus_Finished);
        ASSERT_EQ(object.GetScriptObject()->GetProperty("m").GetType(), pdrType_Method);
        callCommand.SetCode(callCode);
        qlnExecutor& executor = *qlnExecutor::GetInstance();
        for (int run = 0; run < 2; ++run)
        {
            SCOPED_TRACE(run);
            ASSERT_EQ(executor.Execute(callCommand, self), pdrStatus_Finished);
            EXPECT_EQ(clip->GetProperty("r").GetInt(), 7);
            EXPECT_EQ(clip->GetProperty("s").GetInt(), 9);
        }
        EXPECT_TRUE(g_output.empty()) << g_output.front();

        // A method published under the name takes the call.
        pdrNativeMethod published(nullptr, nullptr, &PublishedSeven);
        qlnAddGlobalMethod("f", pdrOperand(&published));
        ASSERT_EQ(executor.Execute(callCommand, self), pdrStatus_Finished);
        EXPECT_EQ(clip->GetProperty("r").GetInt(), 42);
        qlnRemoveGlobalMethod("f");
        ASSERT_EQ(executor.Execute(callCommand, self), pdrStatus_Finished);
        EXPECT_EQ(clip->GetProperty("r").GetInt(), 7);

        // The remembered nodes now hold numbers: each call is reported.
        clip->SetProperty("f", pdrOperand(int32_t(3)));
        executor.Execute(callCommand, self);
        ASSERT_FALSE(g_output.empty());
        EXPECT_NE(g_output.back().find("Attempted to call a function on a property which is not a function"),
                  std::string::npos)
            << g_output.back();
        g_output.clear();
        clip->RemoveProperty("f");
        object.GetScriptObject()->SetProperty("m", pdrOperand(int32_t(3)));
        executor.Execute(callCommand, self);
        ASSERT_FALSE(g_output.empty());
        EXPECT_NE(g_output.back().find("on a property which is NOT a method"), std::string::npos) << g_output.back();
        clip->RemoveProperty("o");
    }
    m_heap->Compact();
    qlnGlobalObjects::DestroyInstance();
}

int32_t Hook(const char* text, void* object, int32_t value)
{
    g_output.push_back(std::string(text) + "|" + static_cast<const char*>(object) + "|" + std::to_string(value));
    return value + 1;
}

int32_t OtherHook(const char*, void*, int32_t) { return -5; }

TEST_F(UIExecutor, HookCallsTheInstalledFunction)
{
    EXPECT_EQ(qlnCallHook("goto"), 0);
    char owner[] = "owner";
    EXPECT_EQ(qlnSetHookFunctionCallback(&Hook, owner, 41).function, nullptr);
    EXPECT_EQ(qlnCallHook("goto:menu"), 42);
    EXPECT_EQ(qlnCallHook(nullptr), 42);
    EXPECT_EQ(g_output, (std::vector<std::string>{"goto:menu|owner|41", "|owner|41"}));
    // Replacing answers the replaced installation; putting it back restores the call.
    const qlnHookInstallation previous = qlnSetHookFunctionCallback(&OtherHook, nullptr, 0);
    EXPECT_EQ(previous.function, &Hook);
    EXPECT_EQ(previous.object, owner);
    EXPECT_EQ(previous.value, 41);
    EXPECT_EQ(qlnCallHook("x"), -5);
    qlnSetHookFunctionCallback(previous.function, previous.object, previous.value);
    EXPECT_EQ(qlnCallHook("y"), 42);
    EXPECT_EQ(qlnSetHookFunctionCallback(nullptr, nullptr, 0).function, &Hook);
    EXPECT_EQ(qlnCallHook("x"), 0);
}
}  // namespace
