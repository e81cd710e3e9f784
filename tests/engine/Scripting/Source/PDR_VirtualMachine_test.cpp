/*
 * Runs small hand-written byte-code programs and compares the operand stack, the reported messages
 * and the run status with what is expected. Most programs stop at a YIELD so that their frame can
 * still be read, and a following Continue lets them end and release it. Host opcodes 18 and 19 are
 * given handlers wherever a test needs something that byte code cannot push or show. The last
 * tests skip running code: they set up a call context by hand and check when its remembered
 * lookups of locals, members and properties must be forgotten.
 */
#include "PDR_TestWorld.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_Registry.h"

#include <optional>

using namespace pdrBytes;

namespace
{
// Ends every program with YIELD so its final stack stays readable, then END.
struct ProgramCase
{
    const char* name;
    // Holds the case's own bytes. The closing YIELD and END are appended by ExpectProgram, so a
    // case writes them out only when it needs them earlier, as the local call does.
    std::vector<uint8_t> code;
    std::vector<std::string> stack;
    // The reports in the order they are made; an empty list asserts that the program runs without
    // one.
    std::vector<std::string> messages;
};

// Runs the code up to its closing YIELD and compares the stack and the reports.
void ExpectProgram(const ProgramCase& c)
{
    // Adds the case's name to a failure, which would otherwise point at the same lines for all the
    // cases.
    SCOPED_TRACE(c.name);
    // A new world for each case keeps operands, registers and messages of one case out of the
    // next.
    pdrTestWorld world;
    std::vector<uint8_t> code = c.code;
    code.push_back(pdrOpcode_Yield);
    code.push_back(pdrOpcode_End);
    pdrProgram program(code.data(), uint32_t(code.size()));
    // An assertion and not an expectation, because a run that ended in another way has no frame
    // left whose stack could be compared.
    ASSERT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
    const std::vector<std::string> stack = pdrDescribeStack(world);
    EXPECT_EQ(stack, c.stack);
    EXPECT_EQ(world.messages, c.messages);
    EXPECT_EQ(world.machine->Continue(), pdrStatus_Finished);
    // END pops the frame that RunCode pushed, so the machine is back at its base context 0
    // whatever the program left on the stack.
    EXPECT_EQ(world.machine->GetTop(), 0u);
}

// Kept outside the test's table because several cases share it. Dividing two Bools reports this
// text as well.
const char kMultiply[] = "Invalid parameters to multiply operation.";

// The operand pushed first is the left one: 7, then 2, under opcode 6 gives 5. The result type
// depends on the operator. Addition joins texts when one side is a text or both are Null, keeps
// the type of two equal number types, and gives UInt32 for Int32 with Float64, so 2 + 0.5 is 2.
// Subtraction keeps the left operand's type in these cases: 5.5 - 2 stays Float64, and 3 minus a
// text stays Int32 3.
TEST(ScriptByteCode, ArithmeticFollowsItsTypeRules)
{
    // An operation that is reported still takes both operands, but what it leaves differs: two
    // texts multiplied leave nothing, a UInt32 times a text leaves Float32 0, and an integer
    // division by zero leaves Int32 0 even for UInt32 operands. INT32_MIN / -1 counts as an
    // overflow, since 2147483648 does not fit. Dividing a Float64 by zero is not reported and
    // gives inf. Integer sums wrap: 0xFFFFFFFF + 2 is 1.
    const ProgramCase cases[] = {
        {"subtract", Code({PushSInt(7), PushSInt(2), Op(6)}), {"Int32:5"}, {}},
        {"divide", Code({PushSInt(7), PushSInt(2), Op(8)}), {"Int32:3"}, {}},
        {"divide truncates toward zero", Code({PushSInt(-7), PushSInt(2), Op(8)}), {"Int32:-3"}, {}},
        {"multiply", Code({PushSInt(7), PushSInt(-2), Op(7)}), {"Int32:-14"}, {}},
        {"add int and double", Code({PushSInt(2), PushDouble(0.5), Op(5)}), {"UInt32:2"}, {}},
        {"add doubles", Code({PushDouble(1.5), PushDouble(1.0), Op(5)}), {"Float64:2.500000"}, {}},
        {"add ints wraps", Code({PushSInt(INT32_MAX), PushSInt(1), Op(5)}), {"Int32:-2147483648"}, {}},
        {"add uints wraps", Code({PushUInt(0xFFFFFFFFu), PushUInt(2), Op(5)}), {"UInt32:1"}, {}},
        {"add bool and int", Code({PushBool(true), PushSInt(4), Op(5)}), {"UInt32:5"}, {}},
        {"add int and text", Code({PushSInt(1), PushString("x"), Op(5)}), {"String:1x"}, {}},
        {"add two nulls", Code({PushNull(), PushNull(), Op(5)}), {"String:{NULL}{NULL}"}, {}},
        {"subtract double and int", Code({PushDouble(5.5), PushSInt(2), Op(6)}), {"Float64:3.500000"}, {}},
        {"divide double by zero", Code({PushDouble(1.0), PushSInt(0), Op(8)}), {"Float64:inf"}, {}},
        {"subtract uints", Code({PushUInt(2), PushUInt(3), Op(6)}), {"UInt32:-1"}, {}},
        {"divide uints", Code({PushUInt(7), PushUInt(2), Op(8)}), {"UInt32:3"}, {}},
        {"multiply bool and int", Code({PushBool(true), PushSInt(3), Op(7)}), {"Int32:3"}, {}},
        {"multiply two bools", Code({PushBool(true), PushBool(true), Op(7)}), {"Int32:1"}, {kMultiply}},
        {"multiply two texts", Code({PushString("a"), PushString("b"), Op(7)}), {}, {kMultiply, kMultiply}},
        {"multiply uint and text", Code({PushUInt(3), PushString("b"), Op(7)}), {"Float32:0.000000"}, {kMultiply}},
        {"subtract text from int", Code({PushSInt(3), PushString("b"), Op(6)}), {"Int32:3"}, {}},
        {"divide by zero", Code({PushSInt(5), PushSInt(0), Op(8)}), {"Int32:0"}, {"Integer division by zero"}},
        {"divide overflow", Code({PushSInt(INT32_MIN), PushSInt(-1), Op(8)}), {"Int32:0"}, {"Integer division overflows"}},
        {"divide uint by zero", Code({PushUInt(5), PushUInt(0), Op(8)}), {"Int32:0"}, {"Integer division by zero"}},
        {"divide bools by zero", Code({PushBool(true), PushBool(false), Op(8)}), {"Int32:0"},
         {kMultiply, "Integer division by zero"}},
    };
    for (const ProgramCase& c : cases)
        ExpectProgram(c);
}

// A comparison pushes 1 when the lower operand is the smaller one, -1 when it is the greater and 0
// when both are equal, so 3 then 5 gives 1. Signed and unsigned integers compare by value. Two
// equal doubles give -1, not 0. A Null on top gives 1 against the number 1, and a Null below gives
// -1.
TEST(ScriptByteCode, LogicAndComparison)
{
    // Reported when a text lies below a number, in which case nothing is pushed. The other way
    // round, a number below a text, gives 1 without a report.
    const char kCompare[] = "Types not compatible for compare operation";
    // NOT answers with an Int32, AND and OR with a UInt32, each 0 or 1. A double counts as true
    // without being cut to an integer first, so 0.5 AND -2.0 is 1. Null counts as false and the
    // text "t" as true.
    const ProgramCase cases[] = {
        {"compare less below", Code({PushSInt(3), PushSInt(5), Op(12)}), {"Int32:1"}, {}},
        {"compare greater below", Code({PushSInt(5), PushSInt(3), Op(12)}), {"Int32:-1"}, {}},
        {"compare equal", Code({PushSInt(4), PushUInt(4), Op(12)}), {"Int32:0"}, {}},
        {"compare doubles", Code({PushDouble(2.0), PushDouble(2.0), Op(12)}), {"Int32:-1"}, {}},
        {"compare texts", Code({PushString("abc"), PushString("abd"), Op(12)}), {"Int32:1"}, {}},
        {"compare text below a number", Code({PushString("a"), PushSInt(1), Op(12)}), {}, {kCompare}},
        {"compare number below a text", Code({PushSInt(1), PushString("a"), Op(12)}), {"Int32:1"}, {}},
        {"compare nulls", Code({PushNull(), PushNull(), Op(12)}), {"Int32:0"}, {}},
        {"compare with null on top", Code({PushSInt(1), PushNull(), Op(12)}), {"Int32:1"}, {}},
        {"compare with null below", Code({PushNull(), PushSInt(1), Op(12)}), {"Int32:-1"}, {}},
        {"not zero", Code({PushSInt(0), Op(9)}), {"Int32:1"}, {}},
        {"not five", Code({PushSInt(5), Op(9)}), {"Int32:0"}, {}},
        {"and", Code({PushSInt(1), PushBool(false), Op(10)}), {"UInt32:0"}, {}},
        {"and of doubles", Code({PushDouble(0.5), PushDouble(-2.0), Op(10)}), {"UInt32:1"}, {}},
        {"or", Code({PushSInt(0), PushUInt(3), Op(11)}), {"UInt32:1"}, {}},
        {"or of nothing", Code({PushNull(), PushString(""), Op(11)}), {"UInt32:0"}, {}},
        {"or of a text", Code({PushNull(), PushString("t"), Op(11)}), {"UInt32:1"}, {}},
    };
    for (const ProgramCase& c : cases)
        ExpectProgram(c);
}

// A push or call of an unsupported kind takes its two bytes, an unknown opcode takes one, and the
// run goes on with the byte after them. That is why the valid push behind each of them still lands
// on the stack.
TEST(ScriptByteCode, PushesStackOperationsAndJumps)
{
    // Store to register leaves the value on the stack, so the cases pop it before they look at the
    // register's own copy. JUMPIF takes its condition off the stack: with 1 it goes to 15 and only
    // 3 is left, with 0 it falls through and leaves 2 and 3. A local call shares the caller's
    // operand stack, which is why the 5 lies below the 1, and END inside it returns to offset 4
    // instead of ending the frame.
    const ProgramCase cases[] = {
        {"push kinds", Code({PushNull(), PushBool(true), PushUInt(9), PushSInt(-9), PushDouble(0.25), PushString("hi"),
                             {2, 11}, Le32(0x42)}),
         {"Null:{NULL}", "Bool:true", "UInt32:9", "Int32:-9", "Float64:0.250000", "String:hi", "Object:object 0x00000042"},
         {}},
        {"store to register keeps the value", Code({PushSInt(9), {4, 3}, Op(3), {2, 2, 3}}), {"Int32:9"}, {}},
        {"store to register then pop", Code({PushSInt(9), {4, 3}, Op(3)}), {}, {}},
        {"pop from empty", Code({Op(3), PushSInt(1)}), {"Int32:1"}, {"Attempting to pop from operand stack when it is empty"}},
        {"single is not pushable", Code({{2, 5}, PushSInt(7)}), {"Int32:7"}, {"Push type not supported"}},
        {"kind 9 is not pushable", Code({{2, 9}, Op(3)}), {}, {"Push type not supported", "Attempting to pop from operand stack when it is empty"}},
        {"call kind 5", Code({{15, 5}}), {}, {"Call type not supported"}},
        {"unknown opcode", Code({{200}, PushSInt(2)}), {"Int32:2"}, {"Unrecognised opcode encountered"}},
        // 0: push 1; 6: jump 15; 9: push 2; 15: push 3
        {"jump counts from the code start", Code({PushSInt(1), Jump(13, 15), PushSInt(2), PushSInt(3)}),
         {"Int32:1", "Int32:3"}, {}},
        {"jumpif taken", Code({PushSInt(1), Jump(14, 15), PushSInt(2), PushSInt(3)}), {"Int32:3"}, {}},
        {"jumpif not taken", Code({PushSInt(0), Jump(14, 15), PushSInt(2), PushSInt(3)}), {"Int32:2", "Int32:3"}, {}},
        // 0: call local 12; 4: push 1; 10: yield; 11: end; the function at 12 pushes 5 and ends back at 4.
        {"local call returns after the call", Code({{15, 0}, Le16(12), PushSInt(1), Op(17), Op(0), PushSInt(5), Op(0)}),
         {"Int32:5", "Int32:1"}, {}},
    };
    for (const ProgramCase& c : cases)
        ExpectProgram(c);
}

TEST(ScriptByteCode, ConstantsComeFromTheProgram)
{
    pdrTestWorld world;
    // Three pushes of kind 7, each with a one-byte constant index: one that will be filled, one
    // inside the table that is not, and one past its end.
    const std::vector<uint8_t> code = Code({{2, 7, 64}, {2, 7, 3}, {2, 7, 200}, Op(17), Op(0)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    // A new program's table already has 64 entries, so the first constant added gets index 64. The
    // first push in the code above relies on that number.
    EXPECT_EQ(program.AddConstant("speed"), 64);
    ASSERT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
    const std::vector<pdrOperand> stack = world.Stack();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_STREQ(stack[0].GetString(), "speed");
    // Index 3 was never filled and index 200 lies outside the table; read through an operand, both
    // give null.
    EXPECT_EQ(stack[1].GetString(), nullptr);
    EXPECT_EQ(stack[2].GetString(), nullptr);
    pdrCallContext* context = world.machine->GetCurrentContext();
    EXPECT_STREQ(context->GetConstant(64), "speed");
    EXPECT_STREQ(context->GetConstant(3), "");
    // Taken before the next lookup, to show that neither the push of index 200 nor the lookup of
    // the unfilled entry 3 was reported.
    EXPECT_TRUE(world.messages.empty());
    // The table now ends at entry 64, so 65 is the first index outside. The context answers with a
    // text and a report where the operand gave null.
    EXPECT_STREQ(context->GetConstant(65), "");
    EXPECT_EQ(world.messages, std::vector<std::string>{"Constant index points outside the constant table"});
    // The table lives in the program: cleared, the next constant is entry 0.
    context->ClearConstants();
    // Clearing removes the first 64 entries as well, so numbering starts at 0 and not at 64. The
    // later tests clear a new program's table for the same reason.
    EXPECT_EQ(context->AddConstant("first"), 0);
    EXPECT_STREQ(pdrOperand::MakeConstant(&program, 0).GetString(), "first");
    EXPECT_EQ(world.machine->Continue(), pdrStatus_Finished);
}

// Operands that run past the code end, jumps out of the code and endless loops end the run
// with status 8: no read outside the code, no loop.
TEST(ScriptByteCode, DamagedCodeEndsTheRun)
{
    const char kPast[] = "Instruction operands run past the end of the code";
    struct Damaged
    {
        const char* name;
        std::vector<uint8_t> code;
        const char* message;
    };
    // Most entries stop in the middle of an instruction: two of an integer's four bytes, seven of
    // a double's eight, a text without its closing zero. The short JUMPIF pushes a true Bool
    // first, so that the jump itself is reached. The two complete jumps aim at either side of the
    // code, -4 and 300, as the offset counts from its start.
    const Damaged cases[] = {
        {"push without kind", {2}, kPast},
        {"short integer", {2, 4, 1, 2}, kPast},
        {"short double", {2, 6, 1, 2, 3, 4, 5, 6, 7}, kPast},
        {"text without end", {2, 8, 'a', 'b'}, kPast},
        {"register without index", {4}, kPast},
        {"short jump", {13, 5}, kPast},
        {"short jumpif", {2, 1, 1, 14}, kPast},
        {"call without kind", {15}, kPast},
        {"short local call", {15, 0, 1}, kPast},
        {"short external call", {15, 1, 0, 0}, kPast},
        {"short object", {2, 11, 1}, kPast},
        {"jump before the code", Jump(13, -4), ""},
        {"jump past the code", Jump(13, 300), ""},
        {"run off the end", {3}, ""},
        {"empty code", {}, ""},
    };
    for (const Damaged& c : cases)
    {
        SCOPED_TRACE(c.name);
        pdrTestWorld world;
        std::vector<uint8_t> code = c.code;
        // Guard bytes after the code: a read of them would push or yield.
        code.insert(code.end(), {2, 4, 0, 0, 0, 0, 17});
        // The length passed leaves out the guard bytes, so the end of the code lies right in front
        // of them and a read too far would change the status.
        pdrProgram program(code.data(), uint32_t(c.code.size()));
        EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Abort);
        EXPECT_EQ(world.machine->GetTop(), 0u);
        ASSERT_FALSE(world.messages.empty());
        // Compares the last report only, since an earlier one may come first: the lone POP finds
        // an empty stack before the run goes off the end.
        EXPECT_EQ(world.messages.back(), c.message);
    }

    pdrTestWorld world;
    // A jump to offset 0 that stands at offset 0, so the program never gets past it and the step
    // limit has to end the run.
    const std::vector<uint8_t> loop = Jump(13, 0);
    pdrProgram program(loop.data(), uint32_t(loop.size()));
    world.machine->SetStepLimit(1000);
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Abort);
    EXPECT_EQ(world.messages, std::vector<std::string>{"Script ran for more than 1000 steps"});
    // A run without a program ends with the same status instead of starting a frame.
    EXPECT_EQ(world.machine->RunCode(nullptr, nullptr, pdrOperand()), pdrStatus_Abort);
}

TEST(ScriptMachine, EndYieldAndContinue)
{
    pdrTestWorld world;
    // Three pushes divided by a YIELD and a BREAK, so each stop shows how far the program came.
    const std::vector<uint8_t> code = Code({PushSInt(1), Op(17), PushSInt(2), Op(16), PushSInt(3), Op(0)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    pdrVirtualMachine& machine = *world.machine;
    EXPECT_EQ(machine.RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
    // Context 0 is the machine's base, so the frame of the run is number 1 while the program is
    // stopped.
    EXPECT_EQ(machine.GetTop(), 1u);
    EXPECT_EQ(world.Stack().size(), 1u);
    // The run goes on behind the YIELD in the same frame, so the first value is still below the
    // second one.
    EXPECT_EQ(machine.Continue(), pdrStatus_Break);
    ASSERT_EQ(world.Stack().size(), 2u);
    EXPECT_EQ(world.Stack()[1].GetInt(), 2);
    EXPECT_EQ(machine.Continue(), pdrStatus_Finished);
    EXPECT_EQ(machine.GetTop(), 0u);
    // The popped context can still be read, and its stack is empty although the program left three
    // values on it.
    EXPECT_EQ(machine.GetContext(1)->GetStackDepth(), 0u);
    EXPECT_TRUE(world.messages.empty());
}

TEST(ScriptMachine, BreakpointsStopBeforeTheirInstruction)
{
    pdrTestWorld world;
    // The first push covers bytes 0 to 5, the second starts at 6 and END is at 12. The breakpoints
    // below use the first two of these offsets.
    const std::vector<uint8_t> code = Code({PushSInt(1), PushSInt(2), Op(0)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    program.ToggleBreakpoint(0);
    program.ToggleBreakpoint(6);
    EXPECT_TRUE(program.HasBreakpoint(0));
    pdrVirtualMachine& machine = *world.machine;
    // The breakpoint at 0 stops the run before anything is pushed, with the same status that a
    // BREAK instruction gives.
    EXPECT_EQ(machine.RunCode(&program, nullptr, pdrOperand()), pdrStatus_Break);
    EXPECT_EQ(world.Stack().size(), 0u);
    // Continue runs the instruction it stopped at.
    EXPECT_EQ(machine.Continue(), pdrStatus_Break);
    // One value: Continue ran the push at 0 without stopping there again and then stopped in front
    // of the one at 6.
    EXPECT_EQ(world.Stack().size(), 1u);
    EXPECT_EQ(machine.Continue(), pdrStatus_Finished);
    // A second toggle at the same offset takes the breakpoint away, and the same program then runs
    // through to its end.
    program.ToggleBreakpoint(0);
    program.ToggleBreakpoint(6);
    EXPECT_FALSE(program.HasBreakpoint(0));
    EXPECT_EQ(machine.RunCode(&program, nullptr, pdrOperand()), pdrStatus_Finished);
}

TEST(ScriptMachine, StackAndRegisterLimits)
{
    pdrTestWorld world;
    std::vector<uint8_t> code;
    // Pushes the values 0 to 128, one more than the stack of 128 can take.
    for (int i = 0; i < 129; ++i)
        code = Code({code, PushSInt(i)});
    // Register 255 is the last of the machine's 256, so the store has to succeed with a full stack
    // and at the upper end of the registers.
    code = Code({code, {4, 255}, Op(17), Op(0)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
    // The 129th push is dropped; the store pops the top and pushes it back.
    EXPECT_EQ(world.messages, std::vector<std::string>{"Operand stack is full"});
    const std::vector<pdrOperand> stack = world.Stack();
    ASSERT_EQ(stack.size(), 128u);
    // The dropped value is the last one, 128, so 127 is on top and is what the store copied into
    // the register.
    EXPECT_EQ(stack.back().GetInt(), 127);
    EXPECT_EQ(world.machine->GetCurrentContext()->GetRegister(255)->GetInt(), 127);
    world.machine->Continue();

    // A machine with 4 registers refuses register 4.
    pdrVirtualMachine small(&world, 8, 2, 4);
    // The small machine has the same world as its owner, so its reports arrive in the same list,
    // which is cleared next.
    small.SetErrorCallback(&pdrTestWorld::OnError);
    world.messages.clear();
    // With registers 0 to 3, the store to 4 and the push from 4 are refused, one report each; the
    // same pair with register 3 works.
    const std::vector<uint8_t> registers = Code({PushSInt(5), {4, 4}, {2, 2, 4}, {4, 3}, {2, 2, 3}, Op(17), Op(0)});
    pdrProgram registerProgram(registers.data(), uint32_t(registers.size()));
    EXPECT_EQ(small.RunCode(&registerProgram, nullptr, pdrOperand()), pdrStatus_Yielded);
    const char kRegister[] = "Register index outside of allocated register space";
    EXPECT_EQ(world.messages, (std::vector<std::string>{kRegister, kRegister}));
    // The 5 and its copy from register 3. The refused push added nothing, not even a Null.
    EXPECT_EQ(small.GetCurrentContext()->GetStackDepth(), 2u);
    small.Continue();
}

// A check whose callback aborts unwinds every frame the run made.
TEST(ScriptMachine, AbortUnwindsToTheRunBase)
{
    pdrTestWorld world;
    world.statusOnError = pdrStatus_Abort;
    // An opcode handler here is a lambda without captures, so it reaches the nested program
    // through a static.
    static pdrProgram* s_nested = nullptr;
    // Pushes one value and pops twice; the second pop finds an empty stack and sets off the abort
    // inside the nested frame.
    const std::vector<uint8_t> inner = Code({PushSInt(1), Op(3), Op(3), Op(0)});
    pdrProgram nested(inner.data(), uint32_t(inner.size()));
    s_nested = &nested;
    // Opcode 18 enters a frame running the nested program.
    world.machine->SetOpcodeHandler(18, [](pdrCallContext& context) {
        // Pushing a frame and beginning it is all the handler does: the machine runs the top frame
        // next and comes back to the caller when that ends. It gets no return target and the
        // caller's "this".
        pdrCallContext* frame = context.GetVirtualMachine()->PushFrame();
        frame->Begin(nullptr, s_nested, nullptr, context.GetThis());
    });
    // The push of 8 must not be reached, as the nested frame aborts the whole run.
    const std::vector<uint8_t> outer = Code({PushSInt(7), Op(18), PushSInt(8), Op(0)});
    pdrProgram program(outer.data(), uint32_t(outer.size()));
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Abort);
    EXPECT_EQ(world.messages, std::vector<std::string>{"Attempting to pop from operand stack when it is empty"});
    EXPECT_EQ(world.machine->GetTop(), 0u);
    // The caller held a 7 when the abort came, so its operand stack is emptied too, not just that
    // of the frame that failed.
    EXPECT_EQ(world.machine->GetContext(1)->GetStackDepth(), 0u);
    // The nested frame was context 2, and unwinding also takes the program out of it.
    EXPECT_EQ(world.machine->GetContext(2)->GetProgram(), nullptr);

    // Without the abort the nested frame ends and the caller goes on.
    world.statusOnError = 0;
    world.messages.clear();
    // The same calls with a YIELD at the end, so the caller's stack of 7 and 8 can be read. The
    // nested program still pops once too often, but that report no longer stops it.
    const std::vector<uint8_t> tail = Code({PushSInt(7), Op(18), PushSInt(8), Op(17), Op(0)});
    pdrProgram resumed(tail.data(), uint32_t(tail.size()));
    EXPECT_EQ(world.machine->RunCode(&resumed, nullptr, pdrOperand()), pdrStatus_Yielded);
    EXPECT_EQ(world.Stack().size(), 2u);
    EXPECT_EQ(world.machine->GetTop(), 1u);
    world.machine->Continue();
}

TEST(ScriptMachine, FramesRunOut)
{
    pdrTestWorld world;
    pdrVirtualMachine& machine = *world.machine;
    // Of the 32 contexts number 0 is the base, so 31 pushes reach the last one without a report.
    for (int i = 0; i < 31; ++i)
        machine.PushFrame();
    ASSERT_EQ(machine.GetTop(), 31u);
    EXPECT_TRUE(world.messages.empty());
    const uint8_t code[] = {0};
    pdrProgram program(code, 1);
    // The refused run returns the status of a stop and not of an abort, and it executes nothing.
    EXPECT_EQ(machine.RunCode(&program, nullptr, pdrOperand()), pdrStatus_Break);
    // With no context left, PushFrame hands back the top one and not null. A caller that began a
    // frame on it would write over the frame already there.
    EXPECT_EQ(machine.PushFrame(), machine.GetContext(31));
    EXPECT_EQ(world.messages,
              (std::vector<std::string>{"Unable to recurse this deep, code needs to be simplified",
                                        "Unable to recurse this deep, script needs to be simplified. (PS You'll probably "
                                        "need to reset the program after this error)."}));
    // Popping the frames is enough to make the machine usable again, as the run after it shows.
    while (machine.GetTop() > 0)
        machine.PopFrame();
    EXPECT_EQ(machine.RunCode(&program, nullptr, pdrOperand()), pdrStatus_Finished);
}

// Return values, locals and the heap blocks a run makes.
TEST(ScriptMachine, RunsLeaveNoReferencesBehind)
{
    pdrTestWorld world;
    pdrVirtualMachine& machine = *world.machine;
    // Opcode 18 sets the local "v" to the top value, opcode 19 pushes it.
    machine.SetOpcodeHandler(18, [](pdrCallContext& context) { context.DefineLocal(pdrString("v"), context.Pop()); });
    machine.SetOpcodeHandler(19, [](pdrCallContext& context) { context.Push(context.GetLocal(pdrString("v"))); });
    // Adding the two texts makes "ab" in the script heap. Opcode 18 moves it into the local, 19
    // pushes it twice, and opcode 1 is the RETURN that follows the YIELD.
    const std::vector<uint8_t> code = Code({PushString("a"), PushString("b"), Op(5), Op(18), Op(19), Op(19), Op(17), Op(1)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    EXPECT_EQ(machine.RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
    const std::vector<pdrOperand> stack = world.Stack();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_TRUE(stack[0].IsReference());
    EXPECT_STREQ(stack[0].GetString(), "ab");
    // The id serves to read the count after the run's own operands are gone.
    const int32_t id = stack[0].GetHeapId();
    // Two on the stack, the local, and the two copies here.
    EXPECT_EQ(world.heap->GetRefCountById(id), 5);
    // RETURN without a target drops the value; the end clears the locals.
    EXPECT_EQ(machine.Continue(), pdrStatus_Finished);
    // Of the five counts, two operands and the local went with the frame; the two copies in the
    // vector are left.
    EXPECT_EQ(world.heap->GetRefCountById(id), 2);
    EXPECT_EQ(machine.GetContext(1)->GetLocals().GetPropertyCount(), 0u);

    // RETURN into a target.
    pdrOperand result;
    // The frame is pushed and begun by hand because RunCode offers no place for a return target.
    pdrCallContext* frame = machine.PushFrame();
    const std::vector<uint8_t> returning = Code({PushSInt(42), Op(1)});
    pdrProgram returnProgram(returning.data(), uint32_t(returning.size()));
    // RETURN writes the top value through the first argument, so result has to outlive the frame.
    frame->Begin(&result, &returnProgram, nullptr, pdrOperand());
    // A nested frame's end pops it.
    for (int step = 0; step < 10 && machine.GetTop() == 1 && frame->GetStatus() == 0; ++step)
        machine.Step();
    // Two steps do it, the push and the RETURN. The loop's limit of ten keeps a frame that never
    // ends from hanging the test.
    EXPECT_EQ(result.GetInt(), 42);
    EXPECT_EQ(machine.GetTop(), 0u);
    EXPECT_TRUE(world.messages.empty());
}

TEST(ScriptMachine, ConcatenationWithAFullHeapPushesNull)
{
    // The heap has 64 bytes in all, too few for the block that the joined text of 41 characters
    // needs.
    pdrTestWorld world(64, 64);
    const std::vector<uint8_t> code =
        Code({PushString("0123456789012345678901234567890123456789"), PushString("x"), Op(5), Op(17), Op(0)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
    ASSERT_EQ(world.Stack().size(), 1u);
    // The addition took both texts and put a single Null in their place, so the program goes on
    // with the stack depth it expects.
    EXPECT_TRUE(world.Stack()[0].IsNull());
    EXPECT_EQ(world.messages, std::vector<std::string>{"Ran out of space allocating from a Quillane script heap."});
    world.machine->Continue();
}

namespace natives
{
// Shared by all the native functions here and not tied to a world, so each test clears it before
// it looks at it.
std::vector<std::string> g_calls;

// Argument 0 is the one pushed last: pushing 4, then 3, then the count 2 is logged as "sum 3 4".
bool Sum(pdrArgumentList& arguments, pdrCallContext& context)
{
    // Assert hands its condition back and reports a false one, so a wrong count leaves before any
    // argument is read or a call is logged.
    if (!context.GetVirtualMachine()->Assert(arguments.GetCount() == 2, "Expected %d parameter(s), received %d\n", 2,
                                             int32_t(arguments.GetCount())))
        return true;
    // The result goes to the context and not onto the operand stack, which the test finds empty
    // after a sum of 7.
    context.SetReturnValue(pdrOperand(arguments.Get(0).GetInt() + arguments.Get(1).GetInt()));
    g_calls.push_back("sum " + std::to_string(arguments.Get(0).GetInt()) + " " + std::to_string(arguments.Get(1).GetInt()));
    return true;
}

// Receives the pointer the method record was made with, here a text, which shows that it is passed
// on unchanged.
bool Bound(void* object, pdrArgumentList& arguments, pdrCallContext&)
{
    g_calls.push_back(std::string(static_cast<const char*>(object)) + " " + std::to_string(arguments.GetCount()));
    return true;
}
}  // namespace natives

TEST(ScriptMachine, NativeCallsPopTheirArguments)
{
    pdrTestWorld world;
    natives::g_calls.clear();
    const uint32_t handle = pdrNative_Register(&natives::Sum);
    char name[] = "bound";
    pdrNativeMethod bound(name, &natives::Bound, nullptr);
    pdrScriptObject object;
    object.SetProperty("m", pdrOperand(&bound));
    // The object is pushed by a host opcode (no byte code names a script object).
    static pdrScriptObject* s_object = &object;
    world.machine->SetOpcodeHandler(18, [](pdrCallContext& context) { context.Push(pdrOperand(s_object)); });
    // Arguments are pushed first, then their count, then what is called. A call by name also
    // passes its object as an argument, so one argument arrives as "bound 2". The lookup of "none"
    // fails before a count is read, so that call needs none on the stack.
    const std::vector<uint8_t> code = Code({
        PushSInt(4), PushSInt(3), PushSInt(2), {15, 1}, Le32(handle),                      // sum 3 4
        PushSInt(1), PushSInt(1), Op(18), PushString("m"), {15, 3},                         // bound 2
        PushSInt(9), PushSInt(8), PushSInt(7), PushSInt(3), {15, 1}, Le32(handle),          // count mismatch
        PushSInt(0), {15, 1}, Le32(handle + 1),                                             // not registered
        Op(18), PushString("none"), {15, 3},                                                // not a method
        Op(17), Op(0)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
    EXPECT_EQ(natives::g_calls, (std::vector<std::string>{"sum 3 4", "bound 2"}));
    char unregistered[64];
    // The handle is not known before registration, so the expected message is built at run time.
    snprintf(unregistered, sizeof(unregistered), "Native function 0x%08x is not registered", handle + 1);
    EXPECT_EQ(world.messages, (std::vector<std::string>{"Expected 2 parameter(s), received 3\n", unregistered,
                                                        "Script property is not a method"}));
    // Every call took its count and arguments (the refused method call had none).
    EXPECT_EQ(world.Stack().size(), 0u);
    world.machine->Continue();
    // Registrations are not part of the world and would outlast it.
    pdrNative_Unregister(handle);
}
// Byte-code methods continue in a frame of their own with the caller's "this"; empty records
// call nothing; parameters stop at 8.
TEST(ScriptMachine, MethodRecordsAndParameters)
{
    pdrTestWorld world;
    // 0: push 4; 6: push the method (host 18); 7: call stack-based; 9: yield; 10: end;
    // the function at 11 pushes "this" (host 19) and ends.
    const std::vector<uint8_t> code = Code({PushSInt(4), Op(18), {15, 2}, Op(17), Op(0), Op(19), Op(0)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    // The record names a program by its handle and an offset in its code, here the function at 11
    // behind the caller's END.
    static pdrNativeMethod s_function(program.GetHandle(), 11);
    static pdrNativeMethod s_empty;
    // The handler pushes whatever this points to, so the second run uses the same program with
    // another record.
    static pdrNativeMethod* s_pushed = &s_function;
    world.machine->SetOpcodeHandler(18, [](pdrCallContext& context) { context.Push(pdrOperand(s_pushed)); });
    world.machine->SetOpcodeHandler(19, [](pdrCallContext& context) {
        // The function's frame is one above the caller's and sees the caller's "this"; it pushes
        // onto the caller's stack so that the result stays readable.
        pdrVirtualMachine* machine = context.GetVirtualMachine();
        // While the function runs, the frame below the top is the caller's.
        machine->GetContext(machine->GetTop() - 1)->Push(context.GetThis());
    });
    pdrScriptObject self;
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand(&self)), pdrStatus_Yielded);
    std::vector<pdrOperand> stack = world.Stack();
    // The 4 is still there: a stack-based call takes the method off the stack and nothing else.
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0].GetInt(), 4);
    EXPECT_EQ(stack[1].GetScriptObject(), &self);
    EXPECT_EQ(world.machine->GetTop(), 1u);
    world.machine->Continue();

    // An empty record is taken off the stack without a frame, a result or a report, so only the 4
    // is left.
    s_pushed = &s_empty;
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
    stack = world.Stack();
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0].GetInt(), 4);
    world.machine->Continue();
    EXPECT_TRUE(world.messages.empty());

    pdrCallContext* frame = world.machine->PushFrame();
    // The value goes both into parameter 7, the last of the eight, and into register 5.
    EXPECT_TRUE(frame->SetParameter(pdrOperand(int32_t(3)), 7, 5));
    EXPECT_EQ(frame->GetParameter(7)->GetInt(), 3);
    EXPECT_EQ(frame->GetRegister(5)->GetInt(), 3);
    // Index 8 is the first one refused, with a report and false as the answer.
    EXPECT_FALSE(frame->SetParameter(pdrOperand(int32_t(3)), 8, -1));
    EXPECT_EQ(world.messages, std::vector<std::string>{"Pindrel only supports a maximum of 8 parameters to a function"});
    world.machine->PopFrame();
    // Popping the frame resets its parameters to Null, so the next call on this context does not
    // see the old ones.
    EXPECT_EQ(world.machine->GetContext(1)->GetParameter(7)->GetType(), uint32_t(pdrType_Null));
}

namespace natives
{
bool Count(pdrArgumentList& arguments, pdrCallContext&)
{
    g_calls.push_back("count " + std::to_string(arguments.GetCount()));
    return true;
}

// Lets Count serve as a method with a bound object, so both kinds of call log in the same form.
bool BoundCount(void* object, pdrArgumentList& arguments, pdrCallContext& context)
{
    (void)object;
    return Count(arguments, context);
}
}  // namespace natives

// Calls that cannot be made (more than 16 arguments, a Null for the method or the object) are
// reported, take their arguments and leave a Null as their result; 16 arguments and none pass.
TEST(ScriptMachine, CallsThatCannotBeMadeLeaveNull)
{
    const uint32_t handle = pdrNative_Register(&natives::Count);
    // The record's own address is simply a pointer that is not null; the function makes no use of
    // it.
    static pdrNativeMethod s_bound(&s_bound, &natives::BoundCount, nullptr);
    static pdrScriptObject* s_object = nullptr;
    // Pushes the values 0 to count - 1 and then the count, the order in which a call expects them.
    auto arguments = [](int32_t count) {
        std::vector<uint8_t> code;
        for (int32_t i = 0; i < count; ++i)
            code = Code({code, PushSInt(i)});
        return Code({code, PushSInt(count)});
    };
    const std::vector<uint8_t> pushNull = {2, 0};
    struct CallCase
    {
        const char* name;
        std::vector<uint8_t> code;
        std::vector<std::string> stack;
        std::vector<std::string> messages;
        // The native calls that got through, so an empty list asserts that the function was not
        // entered.
        std::vector<std::string> calls;
    };
    // Sixteen arguments are the limit, and a call by name uses one for its object, so 15 is the
    // most it can be given. A call with 17 arguments takes them and its count but not the 99
    // below. A method asked of Null is refused before the count is read, so its 0 stays under the
    // result, while the linked call takes the count off first.
    const CallCase cases[] = {
        {"external, no arguments", Code({arguments(0), {15, 1}, Le32(handle)}), {}, {}, {"count 0"}},
        {"external, 16 arguments", Code({arguments(16), {15, 1}, Le32(handle)}), {}, {}, {"count 16"}},
        {"external, 17 arguments",
         Code({PushSInt(99), arguments(17), {15, 1}, Le32(handle)}),
         {"Int32:99", "Null:{NULL}"},
         {"Native call with 17 arguments; at most 16 are passed"},
         {}},
        // The object and the count + 1 go on top of the 16 arguments: 17 for the native.
        {"method, 16 arguments",
         Code({arguments(16), Op(18), PushString("m"), {15, 3}}),
         {"Null:{NULL}"},
         {"Native call with 17 arguments; at most 16 are passed"},
         {}},
        {"method, 15 arguments", Code({arguments(15), Op(18), PushString("m"), {15, 3}}), {}, {}, {"count 16"}},
        {"linked, 17 arguments",
         Code({arguments(17), Op(18), PushString("m"), {15, 4}}),
         {"Null:{NULL}"},
         {"Native call with 17 arguments; at most 16 are passed"},
         {}},
        {"stack-based Null", Code({pushNull, {15, 2}}), {"Null:{NULL}"}, {"Script property is not a method"}, {}},
        {"method of Null",
         Code({arguments(0), pushNull, PushString("m"), {15, 3}}),
         {"Int32:0", "Null:{NULL}"},
         {"Calling method m of something that is not a script object"},
         {}},
        {"linked Null function",
         Code({arguments(0), Op(18), pushNull, {15, 4}}),
         {"Null:{NULL}"},
         {"Linked method call without a method or an object"},
         {}},
    };
    for (const CallCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        pdrTestWorld world;
        natives::g_calls.clear();
        // Made after the world and so destroyed before it, which returns the object's node while
        // the pool still exists.
        pdrScriptObject object;
        object.SetProperty("m", pdrOperand(&s_bound));
        // Set anew for each case, because the handler reads the static when opcode 18 runs.
        s_object = &object;
        world.machine->SetOpcodeHandler(18, [](pdrCallContext& context) { context.Push(pdrOperand(s_object)); });
        const std::vector<uint8_t> code = Code({c.code, Op(17), Op(0)});
        pdrProgram program(code.data(), uint32_t(code.size()));
        EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
        const std::vector<std::string> stack = pdrDescribeStack(world);
        EXPECT_EQ(stack, c.stack);
        EXPECT_EQ(world.messages, c.messages);
        EXPECT_EQ(natives::g_calls, c.calls);
        world.machine->Continue();
    }
    pdrNative_Unregister(handle);
}

namespace natives
{
// Records its arguments and "this" and answers the count.
bool Record(pdrArgumentList& arguments, pdrCallContext& context)
{
    // The first word tells whether the call had an object as its "this"; the described arguments
    // follow in order.
    std::string call = context.GetThis().GetScriptObject() != nullptr ? "this" : "none";
    for (uint32_t i = 0; i < arguments.GetCount(); ++i)
        call += " " + pdrDescribe(arguments.Get(i));
    g_calls.push_back(call);
    // The count is unsigned, so callers read the answer with GetUInt.
    context.SetReturnValue(pdrOperand(arguments.GetCount()));
    return true;
}

// Reports success but sets no return value, to show that the caller then gets a Null.
bool Silent(pdrArgumentList&, pdrCallContext&) { return true; }
}  // namespace natives

TEST(ScriptMachine, NativeCodeCallsMethodsOfScriptObjects)
{
    pdrTestWorld world;
    natives::g_calls.clear();
    // A method made from the third argument alone has no bound object; it finds the script object
    // in the context's "this".
    pdrNativeMethod record(nullptr, nullptr, &natives::Record);
    pdrNativeMethod silent(nullptr, nullptr, &natives::Silent);
    // A lone END, there so that the byte-code record below refers to a real program.
    const std::vector<uint8_t> code = {0};
    pdrProgram program(code.data(), uint32_t(code.size()));
    pdrNativeMethod byteCode(program.GetHandle(), 0);
    pdrScriptObject object;
    object.SetProperty("record", pdrOperand(&record));
    object.SetProperty("silent", pdrOperand(&silent));
    object.SetProperty("script", pdrOperand(&byteCode));
    object.SetProperty("number", pdrOperand(int32_t(1)));
    // Nothing is running, so this is the base context. The checks at the end want it back as it
    // was.
    pdrCallContext& context = *world.machine->GetCurrentContext();

    pdrArgumentList list;
    list.Append(pdrOperand("a"));
    list.Append(pdrOperand("b"));
    list.Append(pdrOperand("c"));
    // Starts as 7, so a call that failed to write the result would show.
    pdrOperand result(int32_t(7));
    // Three forms of the call take a list, one value or nothing. The detached form below does
    // without a context, and the method still sees its "this".
    EXPECT_EQ(object.CallMethod(result, context, "record", list).GetUInt(), 3u);
    EXPECT_EQ(object.CallMethod(result, context, "record", pdrOperand(2.5)).GetUInt(), 1u);
    EXPECT_EQ(object.CallMethod(result, context, "record").GetUInt(), 0u);
    EXPECT_EQ(object.CallMethodDetached(result, "record").GetUInt(), 0u);
    EXPECT_EQ(natives::g_calls,
              (std::vector<std::string>{"this String:a String:b String:c", "this Float64:2.500000", "this", "this"}));
    EXPECT_TRUE(world.messages.empty());

    // A native that sets nothing, a missing name and a value that is no native method give Null.
    const char* const nulls[] = {"silent", "missing", "number", "script"};
    for (const char* name : nulls)
    {
        SCOPED_TRACE(name);
        // Set back to 7 before each call; otherwise the Null of one call could pass for that of
        // the next.
        result = pdrOperand(int32_t(7));
        EXPECT_TRUE(object.CallMethod(result, context, name, list).IsNull());
        result = pdrOperand(int32_t(7));
        EXPECT_TRUE(object.CallMethod(result, context, name).IsNull());
        result = pdrOperand(int32_t(7));
        EXPECT_TRUE(object.CallMethodDetached(result, name).IsNull());
    }
    // Each name is called in three ways, but not each failed call is reported: the missing name
    // gives one message, the number and the byte-code method two each, and the silent native none.
    EXPECT_EQ(world.messages, (std::vector<std::string>{
                                  "Script property missing is not a method",
                                  "Script property number is not a method",
                                  "Script property number is not a method",
                                  "Script method script is byte code and is not called from native code",
                                  "Script method script is byte code and is not called from native code",
                              }));
    EXPECT_EQ(world.machine->GetTop(), 0u);
    EXPECT_EQ(context.GetStackDepth(), 0u);
}
// A byte-code method called by name continues in its own frame with the caller's "this"; the
// object and the count + 1 stay on the caller's stack.
TEST(ScriptMachine, ByteCodeMethodsCalledByNameRunInTheirFrame)
{
    pdrTestWorld world;
    // 0: argument 5, count 1 (12 bytes); 12: the object (host 18); 13: the name; 17: call by
    // name; 19: yield; 20: end; the method at 21 logs its frame (host 19) and ends.
    const std::vector<uint8_t> code =
        Code({PushSInt(5), PushSInt(1), Op(18), PushString("f"), {15, 3}, Op(17), Op(0), Op(19), Op(0)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    // The method starts at 21, behind the caller's END, and lies in the same program.
    pdrNativeMethod method(program.GetHandle(), 21);
    pdrScriptObject object;
    object.SetProperty("f", pdrOperand(&method));
    static pdrScriptObject* s_object = &object;
    static std::vector<std::string> s_frames;
    // A static list keeps its entries when the test is run again in the same process.
    s_frames.clear();
    world.machine->SetOpcodeHandler(18, [](pdrCallContext& context) { context.Push(pdrOperand(s_object)); });
    world.machine->SetOpcodeHandler(19, [](pdrCallContext& context) {
        pdrScriptObject* self = context.GetThis().GetScriptObject();
        // Puts the frame number, whose "this" it is and the stack depth into one string, so a
        // single comparison covers all three.
        s_frames.push_back("frame " + std::to_string(context.GetVirtualMachine()->GetTop()) + " " +
                           (self == nullptr ? "none" : (self == s_object ? "object" : "caller")) + " stack " +
                           std::to_string(context.GetStackDepth()));
    });
    pdrScriptObject caller;
    EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand(&caller)), pdrStatus_Yielded);
    // Frame 2 lies above the caller's frame 1 and starts with an empty stack. Its "this" is the
    // caller's and not the object the method was found in.
    EXPECT_EQ(s_frames, std::vector<std::string>{"frame 2 caller stack 0"});
    std::vector<std::string> stack;
    // The called object is recognised by its address and shown as a fixed word; the other operands
    // are described as usual.
    for (const pdrOperand& operand : world.Stack())
        stack.push_back(operand.GetScriptObject() == &object ? "object" : pdrDescribe(operand));
    // The name is gone, the object stays above the argument, and the Int32 count of 1 has become a
    // UInt32 of 2 that includes the object. A native call would have taken all of these.
    EXPECT_EQ(stack, (std::vector<std::string>{"Int32:5", "object", "UInt32:2"}));
    EXPECT_TRUE(world.messages.empty());
    world.machine->Continue();
}

namespace natives
{
// Must not be entered: any entry it makes in the list fails the test.
bool Unexpected(pdrArgumentList&, pdrCallContext&)
{
    g_calls.push_back("called");
    return true;
}
}  // namespace natives

// Invoking with a "this" goes through the UI's invokers; without them the call is reported,
// takes its count and arguments and leaves Null. Other kinds are not invoked.
TEST(ScriptMachine, InvokingWithAThisNeedsTheInvokers)
{
    // The cases hold only while no invoker is installed, so the test stops here if one is.
    ASSERT_EQ(pdrNativeMethod::GetInvokers().native, nullptr);
    static pdrNativeMethod s_native(nullptr, nullptr, &natives::Unexpected);
    // A record for a script function with a Null in place of a program handle, which is enough
    // because the call is refused before any code is looked for.
    static pdrNativeMethod s_function(pdrOperand(), 0);
    static pdrNativeMethod s_empty;
    static pdrNativeMethod* s_method = nullptr;
    struct Case
    {
        const char* name;
        pdrNativeMethod* method;
        std::vector<std::string> stack;
        std::vector<std::string> messages;
    };
    // The 99 lies below the call's own operands and must survive. A refused call takes the count 2
    // and both arguments and leaves a Null, while the empty record does nothing and so leaves all
    // four values.
    const Case cases[] = {
        {"native", &s_native, {"Int32:99", "Null:{NULL}"}, {"No invoker is installed for native methods"}},
        {"script function", &s_function, {"Int32:99", "Null:{NULL}"}, {"No invoker is installed for script functions"}},
        {"empty record", &s_empty, {"Int32:99", "Int32:2", "Int32:1", "Int32:2"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        pdrTestWorld world;
        natives::g_calls.clear();
        s_method = c.method;
        // Invoke takes its arguments from the stack of the context it is given, which is why it is
        // called from within a running program.
        world.machine->SetOpcodeHandler(18, [](pdrCallContext& context) { s_method->Invoke(context, pdrOperand()); });
        const std::vector<uint8_t> code =
            Code({PushSInt(99), PushSInt(2), PushSInt(1), PushSInt(2), Op(18), Op(17), Op(0)});
        pdrProgram program(code.data(), uint32_t(code.size()));
        EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
        const std::vector<std::string> stack = pdrDescribeStack(world);
        EXPECT_EQ(stack, c.stack);
        EXPECT_EQ(world.messages, c.messages);
        EXPECT_TRUE(natives::g_calls.empty());
        world.machine->Continue();
    }
}
}  // namespace

// A local remembered by its constant name is answered only while nothing could have moved it:
// another program, another text at its index or a change of the locals' nodes forgets it; an
// insertion, or the table built again with the same texts, does not.
const char k_rememberedName[] = "x";

TEST(ScriptMachine, RememberedLocalsAreForgottenWhenTheyMayHaveMoved)
{
    struct Case
    {
        const char* name;
        // Plain function pointers are enough because the lambdas get what they change as
        // arguments.
        void (*change)(pdrCallContext& context, pdrProgram& program, pdrProgram& other);
        // The name asked for after the change: 0 the remembered constant, 1 the same text as a
        // String, 2 the same index of the other program, 3 an index sharing the slot.
        int asked;
        // Whether the remembered node is still the answer after the change; otherwise null is
        // expected.
        bool remembered;
    };
    // What counts is the text found at the constant's index when it is asked for: growing the
    // table or filling it again with the same text keeps the memory, while an empty table or "w"
    // at index 0 loses it. On the side of the locals, adding one or changing a value keeps it, but
    // removing even another one loses it.
    const Case cases[] = {
        {"nothing changed", [](pdrCallContext&, pdrProgram&, pdrProgram&) {}, 0, true},
        {"another local defined",
         [](pdrCallContext& context, pdrProgram&, pdrProgram&) { context.DefineLocal(pdrString("a"), pdrOperand(int32_t(2))); },
         0, true},
        {"the value set in place",
         [](pdrCallContext& context, pdrProgram&, pdrProgram&) { context.SetLocal(pdrString("x"), pdrOperand(int32_t(3))); },
         0, true},
        {"the table grew", [](pdrCallContext&, pdrProgram& program, pdrProgram&) { program.AddConstant("y"); }, 0, true},
        {"the table was cleared", [](pdrCallContext&, pdrProgram& program, pdrProgram&) { program.ClearConstants(); }, 0,
         false},
        {"the table built again with the same texts",
         [](pdrCallContext&, pdrProgram& program, pdrProgram&) {
             program.ClearConstants();
             // Index 0 gets the same array as before, so address and text both agree with the
             // remembered constant.
             program.AddConstant(k_rememberedName);
         },
         0, true},
        {"the index names another text",
         [](pdrCallContext&, pdrProgram& program, pdrProgram&) {
             program.ClearConstants();
             // "w" is itself the name of a local, so an answer that went by index alone would give
             // the node of "x" for it.
             program.AddConstant("w");
         },
         0, false},
        {"another local removed",
         [](pdrCallContext& context, pdrProgram&, pdrProgram&) { context.GetLocals().RemoveProperty("w"); }, 0, false},
        {"the locals cleared", [](pdrCallContext& context, pdrProgram&, pdrProgram&) { context.GetLocals().Clear(); }, 0,
         false},
        {"begun again with another program",
         [](pdrCallContext& context, pdrProgram&, pdrProgram& other) { context.Begin(nullptr, &other, nullptr, pdrOperand()); },
         0, false},
        {"asked by text", [](pdrCallContext&, pdrProgram&, pdrProgram&) {}, 1, false},
        {"asked by another program's constant", [](pdrCallContext&, pdrProgram&, pdrProgram&) {}, 2, false},
        {"asked by an index of the same slot", [](pdrCallContext&, pdrProgram&, pdrProgram&) {}, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        pdrTestWorld world;
        const std::vector<uint8_t> code = Code({Op(1)});
        pdrProgram program(code.data(), uint32_t(code.size()));
        pdrProgram other(code.data(), uint32_t(code.size()));
        // Drops the entries a new program starts with, so that the first constant added below gets
        // index 0.
        program.ClearConstants();
        other.ClearConstants();
        // Makes indexes 0 to 64. The last one shares the slot of index 0 but holds "z", and the
        // other program has "x" at index 0 too, so neither the slot nor the text alone identifies
        // the remembered constant.
        for (uint32_t i = 0; i < 65; ++i)
        {
            program.AddConstant(i == 0 ? k_rememberedName : "z");
            other.AddConstant("x");
        }
        // The context is used directly: no frame is pushed and no code runs.
        pdrCallContext& context = *world.machine->GetContext(1);
        context.Begin(nullptr, &program, nullptr, pdrOperand());
        // There to be removed in one of the cases, while "x" is the local that is remembered.
        context.DefineLocal(pdrString("w"), pdrOperand(int32_t(0)));
        context.DefineLocal(pdrString("x"), pdrOperand(int32_t(1)));
        pdrPropertyNode* node = context.GetLocals().GetProperties().Find(pdrString("x"));
        ASSERT_NE(node, nullptr);
        const pdrOperand name = pdrOperand::MakeConstant(&program, 0);
        // The local exists, but nothing was remembered yet: the call does not search the locals
        // itself.
        EXPECT_EQ(context.FindRememberedLocal(name), nullptr);
        context.RememberLocal(name, node);
        ASSERT_EQ(context.FindRememberedLocal(name), node);

        c.change(context, program, other);
        // The order matches the numbers in the field asked. The last entry is index 64 of the same
        // program.
        const pdrOperand asked[] = {name, pdrOperand("x"), pdrOperand::MakeConstant(&other, 0),
                                    pdrOperand::MakeConstant(&program, 64)};
        EXPECT_EQ(context.FindRememberedLocal(asked[c.asked]), c.remembered ? node : nullptr);
        // No run ends this context, so the locals are cleared by hand to return their nodes.
        context.GetLocals().Clear();
    }
}

// A member remembered by its constant name is answered only for the map it was found in, while
// that map keeps its nodes (a map made again in the same place is another map).
TEST(ScriptMachine, RememberedMembersBelongToTheirMap)
{
    pdrTestWorld world;
    const std::vector<uint8_t> code = Code({Op(1)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    program.ClearConstants();
    program.AddConstant("v");
    pdrCallContext& context = *world.machine->GetContext(1);
    context.Begin(nullptr, &program, nullptr, pdrOperand());
    const pdrOperand name = pdrOperand::MakeConstant(&program, 0);

    pdrScriptObject other;
    other.SetProperty("v", pdrOperand(int32_t(2)));
    // An optional lets the test destroy the object and make a new one in the same place.
    std::optional<pdrScriptObject> object(std::in_place);
    pdrPropertyNode* node = object->SetOwnProperty(pdrString("v"), pdrOperand(int32_t(1)));
    // Added after the node was taken, so that there is another property to remove later.
    object->SetProperty("w", pdrOperand(int32_t(0)));
    ASSERT_NE(node, nullptr);
    context.RememberMember(name, object->GetProperties(), node);
    EXPECT_EQ(context.FindRememberedMember(name, object->GetProperties()), node);
    // The other map has a "v" as well, so the answer depends on the map asked about and not just
    // on the name.
    EXPECT_EQ(context.FindRememberedMember(name, other.GetProperties()), nullptr);
    // The locals are another map: a member is no local.
    EXPECT_EQ(context.FindRememberedLocal(name), nullptr);

    object->SetProperty("x", pdrOperand(int32_t(3)));
    // Inserting "x" does not move the node of "v", so the pointer is still good.
    EXPECT_EQ(context.FindRememberedMember(name, object->GetProperties()), node);
    object->RemoveProperty("w");
    // The removal touched "w", not "v", but any removal ends what is remembered for the map.
    EXPECT_EQ(context.FindRememberedMember(name, object->GetProperties()), nullptr);

    // Looked up again and not taken from the old pointer, which is not relied on after a removal.
    node = object->GetProperties().Find(pdrString("v"));
    context.RememberMember(name, object->GetProperties(), node);
    const pdrPropertyMap* place = &object->GetProperties();
    object.reset();
    object.emplace();
    // The point of the next check: the address is the same, so the address cannot be what tells
    // the two maps apart.
    ASSERT_EQ(&object->GetProperties(), place);
    // The new map is empty, and the remembered node belonged to the destroyed one. Answering with
    // it would hand out a node that was given back.
    EXPECT_EQ(context.FindRememberedMember(name, object->GetProperties()), nullptr);

    node = object->SetOwnProperty(pdrString("v"), pdrOperand(int32_t(4)));
    context.RememberMember(name, object->GetProperties(), node);
    EXPECT_EQ(context.FindRememberedMember(name, object->GetProperties()), node);
    // Puts another text at index 0 without touching the map, which forgets a member just as it
    // does a local.
    program.ClearConstants();
    program.AddConstant("y");
    EXPECT_EQ(context.FindRememberedMember(name, object->GetProperties()), nullptr);
}

// A name remembered as absent from a map stays so only while that map neither gains nor loses a
// node, for that map and that constant's text alone.
TEST(ScriptMachine, RememberedAbsentNamesLastUntilTheMapGainsOrLosesANode)
{
    pdrTestWorld world;
    const std::vector<uint8_t> code = Code({Op(1)});
    pdrProgram program(code.data(), uint32_t(code.size()));
    program.ClearConstants();
    program.AddConstant("v");
    pdrCallContext& context = *world.machine->GetContext(1);
    context.Begin(nullptr, &program, nullptr, pdrOperand());
    const pdrOperand name = pdrOperand::MakeConstant(&program, 0);

    pdrScriptObject object;
    pdrScriptObject other;
    object.SetProperty("w", pdrOperand(int32_t(0)));
    // False says that nothing is known yet, not that the name is present: the map has just "w".
    EXPECT_FALSE(context.IsRememberedAbsent(name, object.GetProperties()));
    context.RememberAbsent(name, object.GetProperties());
    EXPECT_TRUE(context.IsRememberedAbsent(name, object.GetProperties()));
    // "v" is absent from this map too, but that was never recorded for it.
    EXPECT_FALSE(context.IsRememberedAbsent(name, other.GetProperties()));
    // A plain text is no constant: nothing is remembered for it.
    EXPECT_FALSE(context.IsRememberedAbsent(pdrOperand("v"), object.GetProperties()));

    // An insertion keeps every node (and the revision) but may add the name.
    object.SetProperty("v", pdrOperand(int32_t(1)));
    EXPECT_FALSE(context.IsRememberedAbsent(name, object.GetProperties()));
    // Takes the name out again, so that it is truly absent when it is remembered as such.
    object.RemoveProperty("v");
    context.RememberAbsent(name, object.GetProperties());
    EXPECT_TRUE(context.IsRememberedAbsent(name, object.GetProperties()));
    // A removal and an insertion keep the count: the revision tells.
    object.RemoveProperty("w");
    // One node before, "w", and one after, "v", so a check of the count alone would still call "v"
    // absent.
    object.SetProperty("v", pdrOperand(int32_t(2)));
    EXPECT_FALSE(context.IsRememberedAbsent(name, object.GetProperties()));

    object.RemoveProperty("v");
    // The map is empty now, and absence can be remembered for it as well.
    context.RememberAbsent(name, object.GetProperties());
    program.ClearConstants();
    // Nothing in the map changed, but index 0 now reads "y", and the record was made for "v".
    program.AddConstant("y");
    EXPECT_FALSE(context.IsRememberedAbsent(name, object.GetProperties()));
}

// An own property of "this" remembered by its constant name is answered for its map while that
// map keeps its nodes and no local can have taken the name: with no locals, or locals that have
// neither gained nor lost a node since.
TEST(ScriptMachine, RememberedPropertiesGiveWayToLocals)
{
    struct Case
    {
        const char* name;
        // Runs before the property is remembered, to set up the locals that exist at that moment.
        void (*before)(pdrCallContext& context);
        // Runs after it, and decides whether the node may still be answered.
        void (*change)(pdrCallContext& context, pdrScriptObject& object);
        bool remembered;
    };
    // A local hides a property of the same name, so the memory has to end as soon as a local could
    // have taken the name. Defining "v" ends it whether the locals were empty or already held "a".
    // Clearing them keeps it, although their number changed, because with no locals none can be in
    // the way. A property added to the object is harmless, and a removed one ends the memory.
    const Case cases[] = {
        {"nothing changed", [](pdrCallContext&) {}, [](pdrCallContext&, pdrScriptObject&) {}, true},
        {"a property added", [](pdrCallContext&) {},
         [](pdrCallContext&, pdrScriptObject& object) { object.SetProperty("w", pdrOperand(int32_t(0))); }, true},
        {"a property removed", [](pdrCallContext&) {},
         [](pdrCallContext&, pdrScriptObject& object) { object.RemoveProperty("u"); }, false},
        {"a local of the name defined", [](pdrCallContext&) {},
         [](pdrCallContext& context, pdrScriptObject&) { context.DefineLocal(pdrString("v"), pdrOperand(int32_t(9))); },
         false},
        {"another local there before, none since",
         [](pdrCallContext& context) { context.DefineLocal(pdrString("a"), pdrOperand(int32_t(1))); },
         [](pdrCallContext&, pdrScriptObject&) {}, true},
        {"another local there before, one defined since",
         [](pdrCallContext& context) { context.DefineLocal(pdrString("a"), pdrOperand(int32_t(1))); },
         [](pdrCallContext& context, pdrScriptObject&) { context.DefineLocal(pdrString("v"), pdrOperand(int32_t(9))); },
         false},
        {"the locals cleared", [](pdrCallContext& context) { context.DefineLocal(pdrString("a"), pdrOperand(int32_t(1))); },
         [](pdrCallContext& context, pdrScriptObject&) { context.GetLocals().Clear(); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        pdrTestWorld world;
        const std::vector<uint8_t> code = Code({Op(1)});
        pdrProgram program(code.data(), uint32_t(code.size()));
        program.ClearConstants();
        program.AddConstant("v");
        pdrCallContext& context = *world.machine->GetContext(1);
        context.Begin(nullptr, &program, nullptr, pdrOperand());
        const pdrOperand name = pdrOperand::MakeConstant(&program, 0);
        pdrScriptObject object;
        pdrScriptObject other;
        other.SetProperty("v", pdrOperand(int32_t(2)));
        // A second property for the case that removes one; "v" itself stays in place.
        object.SetProperty("u", pdrOperand(int32_t(0)));
        pdrPropertyNode* node = object.SetOwnProperty(pdrString("v"), pdrOperand(int32_t(1)));
        ASSERT_NE(node, nullptr);
        // Has to come before the property is remembered, because the state of the locals is taken
        // at that moment.
        c.before(context);
        context.RememberProperty(name, object.GetProperties(), node);
        ASSERT_EQ(context.FindRememberedProperty(name, object.GetProperties()), node);
        // The other object has its own "v", which must not be answered with this object's node.
        EXPECT_EQ(context.FindRememberedProperty(name, other.GetProperties()), nullptr);
        // A property is no member or local.
        EXPECT_EQ(context.FindRememberedMember(name, object.GetProperties()), nullptr);
        // The same constant is kept apart for locals, members and properties, so a memory of one
        // kind does not answer for another.
        EXPECT_EQ(context.FindRememberedLocal(name), nullptr);

        c.change(context, object);
        EXPECT_EQ(context.FindRememberedProperty(name, object.GetProperties()), c.remembered ? node : nullptr);
        // Returns the nodes of the locals that a case defined, as no run ends this context.
        context.GetLocals().Clear();
    }
}
