#include "UI/Core/QLN_ScriptFunction.h"

#include "../../../Scripting/Source/PDR_TestWorld.h"
#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_Registry.h"

using namespace pdrBytes;

namespace
{
std::vector<std::string> g_calls;
// The method value host opcode 18 pushes; opcode 19 pops a method and invokes it with the
// running code's "this", as the by-name call operations do.
pdrOperand g_method;
pdrScriptObject* g_self = nullptr;
pdrScriptObject* g_other = nullptr;

void PushMethod(pdrCallContext& context)
{
    context.Push(g_method);
}

void InvokeWithThis(pdrCallContext& context)
{
    const pdrOperand method = context.Pop();
    if (const pdrNativeMethod* record = method.GetMethod())
        record->Invoke(context, context.GetThis());
    else
        context.Push(pdrOperand());
}

// As InvokeWithThis, with another object as "this" (a call of an object's method).
void InvokeWithOther(pdrCallContext& context)
{
    const pdrOperand method = context.Pop();
    if (const pdrNativeMethod* record = method.GetMethod())
        record->Invoke(context, pdrOperand(g_other));
}

std::string DescribeThis(const pdrOperand& value)
{
    pdrScriptObject* object = value.GetScriptObject();
    if (object == nullptr)
        return "none";
    if (object == g_other)
        return "other";
    return object == g_self ? "self" : "unknown";
}

// Runs the program up to its yield, compares the stack, the reports and the calls, and finishes.
void ExpectRun(pdrTestWorld& world, pdrProgram& program, const pdrOperand& thisValue,
               const std::vector<std::string>& stack, const std::vector<std::string>& messages,
               const std::vector<std::string>& calls)
{
    ASSERT_EQ(world.machine->RunCode(&program, nullptr, thisValue), pdrStatus_Yielded);
    EXPECT_EQ(pdrDescribeStack(world), stack);
    EXPECT_EQ(world.messages, messages);
    EXPECT_EQ(g_calls, calls);
    // Only the running frame is left: a native's context is closed, a function's body ended.
    EXPECT_EQ(world.machine->GetTop(), 1u);
    EXPECT_EQ(world.machine->Continue(), pdrStatus_Finished);
}

// A world with the invokers installed and the two host opcodes.
struct InvokeWorld : pdrTestWorld
{
    InvokeWorld()
    {
        qlnInstallMethodInvokers();
        machine->SetOpcodeHandler(18, &PushMethod);
        machine->SetOpcodeHandler(19, &InvokeWithThis);
        machine->SetOpcodeHandler(21, &InvokeWithOther);
        g_calls.clear();
        qlnCurrentMethodName = "fn";
        g_other = &other;
    }
    ~InvokeWorld()
    {
        g_method = pdrOperand();
        qlnCurrentMethodName = nullptr;
        g_other = nullptr;
    }

    pdrScriptObject other;
};

std::vector<uint8_t> Arguments(int32_t count)
{
    std::vector<uint8_t> code;
    for (int32_t i = count; i > 0; --i)
        code = Code({code, PushSInt(i)});
    return Code({code, PushSInt(count)});
}

// The caller's part, then the call and a yield.
std::vector<uint8_t> CallAndYield(const std::vector<uint8_t>& caller, uint8_t invoke = 19)
{
    return Code({caller, Op(18), Op(invoke), Op(pdrOpcode_Yield), Op(pdrOpcode_End)});
}

namespace natives
{
// Logs its frame, "this" and arguments and answers the argument count.
bool Record(pdrArgumentList& arguments, pdrCallContext& context)
{
    std::string call = "frame " + std::to_string(context.GetVirtualMachine()->GetTop()) + " " +
                       DescribeThis(context.GetThis());
    for (uint32_t i = 0; i < arguments.GetCount(); ++i)
        call += " " + pdrDescribe(arguments.Get(i));
    g_calls.push_back(call);
    context.SetReturnValue(pdrOperand(arguments.GetCount()));
    return true;
}

bool Silent(pdrArgumentList& arguments, pdrCallContext&)
{
    g_calls.push_back("silent " + std::to_string(arguments.GetCount()));
    return true;
}

bool ExpectsTwo(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!context.GetVirtualMachine()->Assert(arguments.GetCount() == 2, "Expected %d parameter(s), received %d\n", 2,
                                             int32_t(arguments.GetCount())))
        return true;
    context.SetReturnValue(pdrOperand(arguments.Get(0).GetInt() * 10 + arguments.Get(1).GetInt()));
    return true;
}

bool Bound(void* object, pdrArgumentList& arguments, pdrCallContext& context)
{
    g_calls.push_back(std::string(static_cast<const char*>(object)) + " " + std::to_string(arguments.GetCount()));
    context.SetReturnValue(pdrOperand("bound"));
    return true;
}
}  // namespace natives

char g_boundName[] = "object";

// Native methods run in a context of their own with the caller's "this"; their result, or Null,
// is left on the caller's stack; bad counts take their arguments and leave Null.
TEST(UiMethodInvocation, NativeMethodsRunInAContextOfTheirOwn)
{
    struct NativeCase
    {
        const char* name;
        pdrNativeMethod method;
        std::vector<uint8_t> code;
        std::vector<std::string> stack;
        std::vector<std::string> messages;
        std::vector<std::string> calls;
        uint8_t invoke = 19;
    };
    const NativeCase cases[] = {
        {"no arguments", pdrNativeMethod(nullptr, nullptr, &natives::Record), Arguments(0), {"UInt32:0"}, {},
         {"frame 2 self"}},
        {"three arguments, first on top",
         pdrNativeMethod(nullptr, nullptr, &natives::Record),
         Code({PushString("c"), PushString("b"), PushString("a"), PushSInt(3)}),
         {"UInt32:3"},
         {},
         {"frame 2 self String:a String:b String:c"}},
        {"another object as this", pdrNativeMethod(nullptr, nullptr, &natives::Record), Arguments(0), {"UInt32:0"},
         {}, {"frame 2 other"}, 21},
        {"a native that sets nothing", pdrNativeMethod(nullptr, nullptr, &natives::Silent), Arguments(2),
         {"Null:{NULL}"}, {}, {"silent 2"}},
        {"count as a float", pdrNativeMethod(nullptr, nullptr, &natives::Silent),
         Code({PushSInt(1), PushDouble(1.75)}), {"Null:{NULL}"}, {}, {"silent 1"}},
        {"two expected, two given", pdrNativeMethod(nullptr, nullptr, &natives::ExpectsTwo), Arguments(2),
         {"Int32:12"}, {}, {}},
        {"two expected, three given",
         pdrNativeMethod(nullptr, nullptr, &natives::ExpectsTwo),
         Code({PushSInt(99), Arguments(3)}),
         {"Int32:99", "Null:{NULL}"},
         {"Expected 2 parameter(s), received 3\n"},
         {}},
        {"bound to an object", pdrNativeMethod(g_boundName, &natives::Bound, &natives::Silent), Arguments(1),
         {"String:bound"}, {}, {"object 1"}},
        {"object without a member callback", pdrNativeMethod(g_boundName, nullptr, &natives::Silent), Arguments(1),
         {"Null:{NULL}"}, {}, {"silent 1"}},
        {"no callback", pdrNativeMethod(nullptr, nullptr, nullptr), Arguments(3), {"Null:{NULL}"}, {}, {}},
        {"16 arguments", pdrNativeMethod(nullptr, nullptr, &natives::Silent), Arguments(16), {"Null:{NULL}"}, {},
         {"silent 16"}},
        {"17 arguments",
         pdrNativeMethod(nullptr, nullptr, &natives::Silent),
         Code({PushSInt(99), Arguments(17)}),
         {"Int32:99", "Null:{NULL}"},
         {"Native call with 17 arguments; at most 16 are passed"},
         {}},
        // More arguments counted than the stack holds: the missing ones are Null.
        {"short stack", pdrNativeMethod(nullptr, nullptr, &natives::Record), Code({PushString("a"), PushSInt(2)}),
         {"UInt32:1"}, {"Attempting to pop from operand stack when it is empty"}, {"frame 2 self String:a"}},
        // Another kind is not invoked: the count and the arguments stay, nothing is pushed.
        {"empty record", pdrNativeMethod(), Arguments(1), {"Int32:1", "Int32:1"}, {}, {}},
    };
    for (const NativeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        InvokeWorld world;
        pdrScriptObject self;
        g_self = &self;
        pdrNativeMethod method = c.method;
        g_method = pdrOperand(&method);
        const std::vector<uint8_t> code = CallAndYield(c.code, c.invoke);
        pdrProgram program(code.data(), uint32_t(code.size()));
        ExpectRun(world, program, pdrOperand(&self), c.stack, c.messages, c.calls);
    }
}

// A script function of a test program: the main code calls the method, then the body at kBody
// logs its frame (host opcode 20) and returns register 4.
constexpr uint16_t kRegisterBytes = 64;
constexpr uint16_t kBody = 70;

void LogFrame(pdrCallContext& context)
{
    std::string line = "frame " + std::to_string(context.GetVirtualMachine()->GetTop()) + " " +
                       DescribeThis(context.GetThis()) + " p0 " + DescribeThis(*context.GetParameter(0)) + " r0 " +
                       DescribeThis(*context.GetRegister(0));
    for (uint32_t i = 1; i < 4; ++i)
        line += " p" + std::to_string(i) + " " + pdrDescribe(*context.GetParameter(i));
    for (uint32_t r = 1; r < 6; ++r)
    {
        if (!context.GetRegister(r)->IsNull())
            line += " r" + std::to_string(r) + " " + pdrDescribe(*context.GetRegister(r));
    }
    g_calls.push_back(line);
}

// The main code padded to the register bytes and the body.
std::vector<uint8_t> FunctionProgram(const std::vector<uint8_t>& main, const std::vector<uint8_t>& registers,
                                     const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> code = main;
    EXPECT_LE(code.size(), size_t(kRegisterBytes));
    code.resize(kRegisterBytes, pdrOpcode_End);
    code = Code({code, registers});
    EXPECT_LE(code.size(), size_t(kBody));
    code.resize(kBody, pdrOpcode_End);
    return Code({code, body});
}

const std::vector<uint8_t> kLogAndReturnRegister4 = {20, 2, 2, 4, pdrOpcode_Return, pdrOpcode_End};

struct ScriptFunctionCase
{
    const char* name;
    uint32_t parameters;
    std::vector<uint8_t> registers;
    std::vector<uint8_t> caller;
    std::vector<std::string> stack;
    std::vector<std::string> messages;
    std::vector<std::string> calls;
};

// Runs the case's program with a record for it, defined by a heap object that is not the
// caller's "this".
void RunScriptFunction(const ScriptFunctionCase& c)
{
    SCOPED_TRACE(c.name);
    InvokeWorld world;
    world.machine->SetOpcodeHandler(20, &LogFrame);
    pdrScriptObject caller;
    const memGCHandle definingHandle = qlnNewScriptObject(world.heap.get());
    pdrOperand defining;
    defining.SetReference(definingHandle, pdrType_ScriptObject);
    g_self = defining.GetScriptObject();
    const std::vector<uint8_t> code = FunctionProgram(CallAndYield(c.caller), c.registers, kLogAndReturnRegister4);
    pdrProgram program(code.data(), uint32_t(code.size()));
    const pdrOperand record = qlnScriptFunctionOperand(qlnNewScriptFunction(world.heap.get()));
    qlnGetScriptFunction(record)->Set(program, c.parameters, kRegisterBytes, defining);
    g_method = qlnMethodOperand(qlnNewScriptFunctionMethod(world.heap.get(), record, kBody));
    ExpectRun(world, program, pdrOperand(&caller), c.stack, c.messages, c.calls);
    // The record borrows its "this": the handle and the operand are the only counts.
    EXPECT_EQ(defining.GetHeapRefCount(), 2u);
}

// Script functions take exactly their parameters, bind "this" and the arguments into the new
// frame (registers by their bytes) and leave the body's RETURN value as the call's result.
TEST(UiMethodInvocation, ScriptFunctionsBindTheirParameters)
{
    const ScriptFunctionCase cases[] = {
        {"two parameters, the second also in register 4",
         2,
         {0, 5},
         Code({PushString("second"), PushString("first"), PushSInt(2)}),
         {"String:second"},
         {},
         {"frame 2 self p0 self r0 self p1 String:first p2 String:second p3 Null:{NULL} r4 String:second"}},
        {"three parameters, registers 1 to 3",
         3,
         {2, 3, 4},
         Code({PushSInt(3), PushSInt(2), PushSInt(1), PushSInt(3)}),
         {"Null:{NULL}"},
         {},
         {"frame 2 self p0 self r0 self p1 Int32:1 p2 Int32:2 p3 Int32:3 r1 Int32:1 r2 Int32:2 r3 Int32:3"}},
        {"no parameters", 0, {}, Arguments(0), {"Null:{NULL}"}, {},
         {"frame 2 self p0 self r0 self p1 Null:{NULL} p2 Null:{NULL} p3 Null:{NULL}"}},
        {"two parameters, three given",
         2,
         {0, 5},
         Code({PushSInt(99), Arguments(3)}),
         {"Int32:99"},
         {"Incorrect parameter count (3, expected 2) while attempting to execute script object method 'fn'."},
         {}},
        {"two parameters, one given",
         2,
         {0, 5},
         Code({PushSInt(99), Arguments(1)}),
         {"Int32:99"},
         {"Incorrect parameter count (1, expected 2) while attempting to execute script object method 'fn'."},
         {}},
        {"a negative count",
         1,
         {0},
         Code({PushSInt(99), PushSInt(-1)}),
         {"Int32:99"},
         {"Incorrect parameter count (-1, expected 1) while attempting to execute script object method 'fn'."},
         {}},
        // Eight parameters do not fit the frame's slots: the eighth is reported, not stored.
        {"eight parameters",
         8,
         {},
         Arguments(8),
         {"Null:{NULL}"},
         {"Pindrel only supports a maximum of 8 parameters to a function"},
         {"frame 2 self p0 self r0 self p1 Int32:1 p2 Int32:2 p3 Int32:3"}},
    };
    for (const ScriptFunctionCase& c : cases)
        RunScriptFunction(c);
}

// Calls that cannot be made are reported, drop their arguments and leave Null.
TEST(UiMethodInvocation, ScriptFunctionsWithoutRecordOrCode)
{
    InvokeWorld world;
    const std::vector<uint8_t> code = Code({PushSInt(99), Arguments(2), Op(18), Op(19), Op(pdrOpcode_Yield),
                                            Op(pdrOpcode_End), Op(pdrOpcode_End)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    pdrScriptObject self;

    // A method whose record is Null.
    pdrNativeMethod noRecord(pdrOperand(), 0);
    g_method = pdrOperand(&noRecord);
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand(&self)), pdrStatus_Yielded);
    EXPECT_EQ(pdrDescribeStack(world), (std::vector<std::string>{"Int32:99", "Null:{NULL}"}));
    world.machine->Continue();

    // A record whose program is gone.
    const pdrOperand record = qlnScriptFunctionOperand(qlnNewScriptFunction(world.heap.get()));
    {
        const std::vector<uint8_t> gone = {0};
        pdrProgram goneProgram(gone.data(), 1);
        qlnGetScriptFunction(record)->Set(goneProgram, 2, 0, pdrOperand(&self));
    }
    g_method = qlnMethodOperand(qlnNewScriptFunctionMethod(world.heap.get(), record, 0));
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand(&self)), pdrStatus_Yielded);
    EXPECT_EQ(pdrDescribeStack(world), (std::vector<std::string>{"Int32:99", "Null:{NULL}"}));
    world.machine->Continue();

    // A host object's handle is no record.
    int hostObject = 0;
    const uint32_t handle = pdrRegistry_Objects().Register(&hostObject);
    pdrNativeMethod hostRecord(pdrOperand::MakeObject(handle), 0);
    EXPECT_EQ(qlnGetScriptFunction(hostRecord.GetRecord()), nullptr);
    g_method = pdrOperand(&hostRecord);
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand(&self)), pdrStatus_Yielded);
    EXPECT_EQ(pdrDescribeStack(world), (std::vector<std::string>{"Int32:99", "Null:{NULL}"}));
    world.machine->Continue();
    pdrRegistry_Objects().Unregister(handle);

    EXPECT_EQ(world.messages, (std::vector<std::string>{"Script function 'fn' has no function record",
                                                        "Script function 'fn' has lost its code",
                                                        "Script function 'fn' has no function record"}));
    EXPECT_EQ(world.machine->GetTop(), 0u);
}

// A function that calls itself until the frames run out: the refused call is reported once and
// gives Null, which every level returns.
TEST(UiMethodInvocation, RecursionEndsWhenTheFramesRunOut)
{
    InvokeWorld world;
    // 0: push 0 (count); 6: push the method; 7: invoke; 8: return the result; 9: end.
    const std::vector<uint8_t> code = Code({Arguments(0), Op(18), Op(19), Op(pdrOpcode_Return), Op(pdrOpcode_End)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    const pdrOperand record = qlnScriptFunctionOperand(qlnNewScriptFunction(world.heap.get()));
    qlnGetScriptFunction(record)->Set(program, 0, 0, pdrOperand());
    g_method = qlnMethodOperand(qlnNewScriptFunctionMethod(world.heap.get(), record, 0));
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Finished);
    EXPECT_EQ(world.messages,
              std::vector<std::string>{"Unable to recurse this deep, script needs to be simplified. (PS You'll probably "
                                       "need to reset the program after this error)."});
    EXPECT_EQ(world.machine->GetTop(), 0u);
}

// The records live as long as their counts: the method value holds its record, the record
// borrows its "this" (the defining object goes with its last owner) and releases an owned one.
TEST(UiMethodInvocation, HeapRecordsEndWithTheirLastCount)
{
    InvokeWorld world;
    memGarbageCollectedPool& heap = *world.heap;
    const std::vector<uint8_t> code = {20, 0};
    pdrProgram program(code.data(), uint32_t(code.size()));

    pdrOperand object;
    object.SetReference(qlnNewScriptObject(&heap), pdrType_ScriptObject);
    ASSERT_NE(object.GetScriptObject(), nullptr);
    EXPECT_EQ(object.GetScriptObject()->GetPropertyCount(), 0u);
    const int32_t objectId = object.GetHeapId();
    EXPECT_EQ(heap.GetRefCountById(objectId), 1);

    pdrOperand record = qlnScriptFunctionOperand(qlnNewScriptFunction(&heap));
    const int32_t recordId = record.GetHeapId();
    qlnScriptFunction* function = qlnGetScriptFunction(record);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->GetProgram(), nullptr);
    EXPECT_EQ(function->parameterCount, 0u);
    EXPECT_TRUE(function->thisValue.IsNull());
    function->Set(program, 0, 0, object);
    EXPECT_TRUE(function->thisValue.IsBorrowed());
    EXPECT_EQ(function->GetProgram(), &program);
    EXPECT_EQ(heap.GetRefCountById(objectId), 1);
    EXPECT_EQ(heap.GetRefCountById(recordId), 1);

    pdrOperand method = qlnMethodOperand(qlnNewScriptFunctionMethod(&heap, record, 0));
    const int32_t methodId = method.GetHeapId();
    ASSERT_NE(method.GetMethod(), nullptr);
    EXPECT_EQ(method.GetMethod()->GetKind(), uint32_t(pdrNativeMethod_ByteCode));
    EXPECT_TRUE(method.GetMethod()->IsScriptFunction());
    EXPECT_EQ(heap.GetRefCountById(methodId), 1);
    EXPECT_EQ(heap.GetRefCountById(recordId), 2);
    record = pdrOperand();
    EXPECT_EQ(heap.GetRefCountById(recordId), 1);

    // The defining object goes; the function then runs with no "this".
    g_self = object.GetScriptObject();
    object = pdrOperand();
    EXPECT_EQ(heap.GetRefCountById(objectId), 0);
    world.machine->SetOpcodeHandler(20, &LogFrame);
    g_method = method;
    const std::vector<uint8_t> caller = CallAndYield(Arguments(0));
    pdrProgram callerProgram(caller.data(), uint32_t(caller.size()));
    // The function's body is the other program's: its record names that program.
    EXPECT_EQ(world.machine->RunCode(&callerProgram, nullptr, pdrOperand()), pdrStatus_Yielded);
    EXPECT_EQ(g_calls, std::vector<std::string>{
                           "frame 2 none p0 none r0 none p1 Null:{NULL} p2 Null:{NULL} p3 Null:{NULL}"});
    EXPECT_EQ(pdrDescribeStack(world), std::vector<std::string>{"Null:{NULL}"});
    world.machine->Continue();
    EXPECT_TRUE(world.messages.empty());

    // The method's last count ends it and its record.
    g_method = pdrOperand();
    method = pdrOperand();
    EXPECT_EQ(heap.GetRefCountById(methodId), 0);
    EXPECT_EQ(heap.GetRefCountById(recordId), 0);

    // A record that owns its "this" gives the count back when it ends.
    pdrOperand owned;
    owned.SetReference(qlnNewScriptObject(&heap), pdrType_ScriptObject);
    const int32_t ownedId = owned.GetHeapId();
    record = qlnScriptFunctionOperand(qlnNewScriptFunction(&heap));
    qlnGetScriptFunction(record)->thisValue = owned;
    EXPECT_EQ(heap.GetRefCountById(ownedId), 2);
    record = pdrOperand();
    EXPECT_EQ(heap.GetRefCountById(ownedId), 1);

    // Null or full heaps make nothing.
    std::unique_ptr<uint64_t[]> tiny(new uint64_t[4]);
    memGarbageCollectedPool small(tiny.get(), 32, 4);
    for (memGarbageCollectedPool* none : {static_cast<memGarbageCollectedPool*>(nullptr), &small})
    {
        EXPECT_TRUE(qlnNewScriptObject(none).IsEmpty());
        EXPECT_TRUE(qlnNewScriptFunction(none).IsEmpty());
        EXPECT_TRUE(qlnNewScriptFunctionMethod(none, owned, 0).IsEmpty());
    }
    EXPECT_TRUE(qlnScriptFunctionOperand(memGCHandle()).IsNull());
    EXPECT_TRUE(qlnMethodOperand(memGCHandle()).IsNull());
    EXPECT_EQ(heap.GetRefCountById(ownedId), 1);
}

// A stack-based call of a script-function method goes through the same invoker; a program's
// function given a "this" runs with it.
TEST(UiMethodInvocation, OtherCallsReachTheSameInvokers)
{
    InvokeWorld world;
    world.machine->SetOpcodeHandler(20, &LogFrame);
    pdrScriptObject self;
    g_self = &self;
    // One argument, the method and a stack-based call.
    const std::vector<uint8_t> code = FunctionProgram(
        Code({PushString("x"), PushSInt(1), Op(18), {15, 2}, Op(pdrOpcode_Yield), Op(pdrOpcode_End)}), {3},
        kLogAndReturnRegister4);
    pdrProgram program(code.data(), uint32_t(code.size()));
    const pdrOperand record = qlnScriptFunctionOperand(qlnNewScriptFunction(world.heap.get()));
    qlnGetScriptFunction(record)->Set(program, 1, kRegisterBytes, pdrOperand(&self));
    g_method = qlnMethodOperand(qlnNewScriptFunctionMethod(world.heap.get(), record, kBody));
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
    EXPECT_EQ(g_calls, std::vector<std::string>{"frame 2 self p0 self r0 self p1 String:x p2 Null:{NULL} p3 "
                                                "Null:{NULL} r2 String:x"});
    EXPECT_EQ(pdrDescribeStack(world), std::vector<std::string>{"Null:{NULL}"});
    world.machine->Continue();

    // A program's function (no record) continues at its entry with the given "this".
    g_calls.clear();
    pdrNativeMethod programFunction(program.GetHandle(), kBody);
    g_method = pdrOperand(&programFunction);
    const std::vector<uint8_t> call = CallAndYield({});
    pdrProgram callProgram(call.data(), uint32_t(call.size()));
    EXPECT_EQ(world.machine->RunCode(&callProgram, nullptr, pdrOperand(&self)), pdrStatus_Yielded);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].substr(0, 12), "frame 2 self");
    world.machine->Continue();
    EXPECT_TRUE(world.messages.empty());
}
}  // namespace
