// The instruction set: one instruction of the top frame per Step.
#include <climits>
#include <cstring>

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_Program.h"
#include "Scripting/PDR_VirtualMachine.h"

namespace
{
// Each of the two operand texts of a concatenation gets a stack buffer of this many bytes in
// ExecuteAdd, terminating 0 included.
constexpr size_t kConcatBufferSize = 2048;

// Truth as AND and OR see it. JUMPIF and NOT do not come here: they test GetInt() against 0, so
// text may count differently there.
bool StepIsTrue(const pdrOperand& operand)
{
    switch (operand.GetType())
    {
    // The raw 32 bits are enough: an Int32 of -1 reads as 4294967295, which is still not 0.
    case pdrType_Bool:
    case pdrType_UInt32:
    case pdrType_Int32:
        return operand.GetUInt() != 0;
    case pdrType_Float32:
    case pdrType_Float64:
        // NaN counts as true.
        return !(operand.GetDouble() == 0.0);
    case pdrType_Constant:
    case pdrType_String:
    {
        // Text is true when it has at least one character, so "0" is true. A missing text is
        // false, and the null test must come first.
        const char* text = operand.GetString();
        return text != nullptr && text[0] != '\0';
    }
    case pdrType_ScriptObject:
    case pdrType_Method:
    case pdrType_Object:
        // References are judged by what they refer to: one that refers to nothing is false.
        return operand.GetIdentity() != nullptr;
    // Whatever has no case above, null included, is false.
    default:
        return false;
    }
}

// Applies one operator to two values already brought to one type. Signed callers pass uint32_t, so
// overflow wraps instead of being undefined: 3 - 5 gives 4294967294, which they cast back to -2.
// Division is the default case, so an integer caller must have ruled out a zero divisor first.
template <class T>
T StepApply(uint8_t opcode, T a, T b)
{
    switch (opcode)
    {
    case pdrOpcode_Subtract:
        return a - b;
    case pdrOpcode_Multiply:
        return a * b;
    default:
        return a / b;
    }
}
}  // namespace

// Makes none of the checks that RunLoop makes before an instruction: status, pointer, step
// callback and step limit are the caller's matter.
void pdrVirtualMachine::Step()
{
    Execute(m_contexts[m_top]);
}

// Reads the opcode through the context, which leaves the pointer on the instruction's operands for
// the cases and handlers below to read. A read that fails ends the instruction before it pushes,
// pops or jumps.
void pdrVirtualMachine::Execute(pdrCallContext& context)
{
    uint8_t opcode;
    if (!context.ReadUInt8(opcode))
        return;
    switch (opcode)
    {
    case pdrOpcode_End:
        EndOfCode(context);
        break;
    // The result is popped and stored first, because EndOfCode may finish or pop the frame.
    case pdrOpcode_Return:
        context.SetReturnValue(context.Pop());
        EndOfCode(context);
        break;
    case pdrOpcode_Push:
        ExecutePush(context);
        break;
    case pdrOpcode_Pop:
    case pdrOpcode_Add:
    case pdrOpcode_Subtract:
    case pdrOpcode_Multiply:
    case pdrOpcode_Divide:
    case pdrOpcode_Not:
    case pdrOpcode_And:
    case pdrOpcode_Or:
    case pdrOpcode_Compare:
        ExecuteOperation(context, opcode);
        break;
    // The index is read before the pop, so a failed read leaves the stack as it was. The value
    // goes back on the stack after the store, so the instruction leaves the depth unchanged and a
    // store can be used as an expression.
    case pdrOpcode_StoreToRegister:
    {
        uint8_t index;
        if (!context.ReadUInt8(index))
            break;
        pdrOperand value = context.Pop();
        context.SetRegister(index, value);
        context.Push(static_cast<pdrOperand&&>(value));
        break;
    }
    // The offset is a signed 16-bit place counted from the start of the code, not a distance from
    // this instruction: 16 goes to byte 16 wherever the jump stands.
    case pdrOpcode_Jump:
    {
        int16_t offset;
        if (context.ReadInt16(offset))
            context.SetInstructionOffset(offset);
        break;
    }
    case pdrOpcode_JumpIf:
    {
        int16_t offset;
        if (!context.ReadInt16(offset))
            break;
        // The condition leaves the stack whether or not the jump is taken, so both ways go on with
        // the same depth.
        if (context.Pop().GetInt() != 0)
            context.SetInstructionOffset(offset);
        break;
    }
    case pdrOpcode_Call:
        ExecuteCall(context);
        break;
    // The pointer is already past the opcode when the status stops the run, so Continue goes on
    // with the next instruction. The same holds for a yield.
    case pdrOpcode_DebugBreak:
        context.SetStatus(pdrStatus_Break);
        break;
    case pdrOpcode_Yield:
        context.SetStatus(pdrStatus_Yielded);
        break;
    default:
        // Opcodes without a case belong to the host. Its handler starts with the pointer just
        // after the opcode; RunPlain sets the same position when it calls a handler directly.
        if (m_handlers[opcode] != nullptr)
            m_handlers[opcode](context);
        else
            Assert(false, "Unrecognised opcode encountered");
        break;
    }
}

// Runs instructions of one frame without the per-step checks, until the pointer leaves the code or
// a step changes something RunLoop must look at. The caller has checked the pointer and found
// NeedsStepChecks() false. It gives no reason for returning: RunLoop examines the state again.
void pdrVirtualMachine::RunPlain(pdrCallContext& context)
{
    // Each way of running an opcode (its plain kind) ends by going straight on to the next
    // instruction's, so each has its own jump to predict.
    static constexpr uint32_t kKinds = kPlainHandler + pdrInline_LocalIncrement + 1;
    // The labels are found by position, so positions 0 to 6 must follow the order of the kPlain
    // constants and the rest that of the inline forms. Less and Greater share one label, as do
    // JUMPIF and JUMPIFNOT; the shared code tells them apart by the opcode.
    static void* const s_kinds[kKinds] = {
        &&step,      &&push,       &&pop,        &&add,  &&jump,      &&jumpIf,
        &&handler,   &&loadLocal,  &&storeLocal, &&less, &&less,      &&increment,
        &&jumpIf,    &&localTest,  &&localAdd,   &&localIncrement,
    };
    // Ties each in-place form to its position in the table. Without this, a reordered form would
    // compile and jump to another instruction's code.
    static_assert(kPlainHandler + pdrInline_LoadLocal == 7 && kPlainHandler + pdrInline_StoreLocal == 8 &&
                  kPlainHandler + pdrInline_Less == 9 && kPlainHandler + pdrInline_Greater == 10 &&
                  kPlainHandler + pdrInline_Increment == 11 && kPlainHandler + pdrInline_JumpIfNot == 12 &&
                  kPlainHandler + pdrInline_LocalTest == 13 && kPlainHandler + pdrInline_LocalAdd == 14 &&
                  kPlainHandler + pdrInline_LocalIncrement == 15);
    // Whether the code byte at the offset is an instruction of the given in-place form.
    const auto isForm = [this](uint8_t byte, pdrInlineForm form) { return m_plainKinds[byte] == kPlainHandler + form; };

    // Compared with m_top after each handler or step, to notice that a frame was pushed or popped
    // and this context is no longer the one to run.
    const uint32_t top = m_top;
    pdrOperand* const stack = context.m_stack;
    // The pointer, depth, code and program handle live here while the instructions run in place,
    // and go back to the context before a handler or step runs (and are read again after it).
    const uint8_t* code = context.m_code;
    // Pointer and size are signed 64-bit, so a jump to a negative offset can be tested as such and
    // sums like at + 6 cannot wrap.
    int64_t size = context.m_codeSize;
    uint32_t handle = context.m_program->GetHandle();
    uint64_t identity = context.m_program->GetIdentity();
    int64_t at = context.m_instruction;
    uint32_t depth = context.m_stackTop;
    // Outlives the dispatch, because shared labels and the handler path still need to know which
    // opcode brought them there.
    uint8_t opcode;
    // The index of the last local loaded in place, written to the last-name operand (when there is
    // one) before anything else can read it: a handler, a step or the end of the run.
    int32_t lastName = -1;
    // The local registers were found current since the last handler or step (nothing run in
    // place changes the locals' nodes or the constants).
    bool registersReady = false;
    // The frame's register stamp as the registers were found current (read once with them).
    uint64_t registerStamp = 0;
// For the heads of local sequences only: when the registers cannot be prepared it goes to
// skipHead, which steps over one byte. On an ordinary instruction that would land on its operand.
#define PDR_PREPARE_REGISTERS()                                   \
    do                                                            \
    {                                                             \
        if (!registersReady)                                      \
        {                                                         \
            if (!context.PrepareLocalRegisters())                 \
                goto skipHead;                                    \
            registersReady = true;                                \
            registerStamp = context.m_registerStamp;              \
        }                                                         \
    } while (false)
// Must run before the program handle is read again, since the constant belongs to the program that
// did the load. Keeping just the index lets a run of loads overwrite one integer instead of
// building an operand each time.
#define PDR_SET_LAST_NAME()                                                            \
    do                                                                                 \
    {                                                                                  \
        if (lastName >= 0)                                                             \
        {                                                                              \
            if (m_lastLoadName != nullptr)                                             \
                *m_lastLoadName = pdrOperand::MakeConstant(handle, uint16_t(lastName)); \
            lastName = -1;                                                             \
        }                                                                              \
    } while (false)

// The next instruction's way, once the pointer is checked to lie inside the code.
#define PDR_NEXT()                                                    \
    do                                                                \
    {                                                                 \
        if (at < 0 || at >= size)                                     \
            goto leave;                                               \
        opcode = code[at];                                            \
        const uint8_t kind = m_plainKinds[opcode];                    \
        goto* s_kinds[kind < kKinds ? kind : uint8_t(kPlainStep)];    \
    } while (false)

// A head's sequence is checked once per program and offset (the check remembered): a failed
// check runs the sequence itself. The check also keeps the nodes of the head's locals while the
// frame's local registers stay as they were when it found them.
#define PDR_CHECK_HEAD(fails)                                          \
    HeadCheck& check = m_headChecks[uint64_t(at) % kHeadChecks];       \
    if (check.at != at || check.identity != identity)                 \
    {                                                                  \
        if (fails)                                                     \
            goto skipHead;                                             \
        check.at = at;                                                 \
        check.identity = identity;                                     \
        check.context = nullptr;                                       \
    }
// The nodes of the head's locals by their constant indices (the registers checked first).
#define PDR_HEAD_LOCALS(count, first, second, third)                                            \
    PDR_PREPARE_REGISTERS();                                                                    \
    if (check.context != &context || check.stamp != registerStamp)                              \
    {                                                                                           \
        const uint8_t indices[3] = {first, second, third};                                      \
        for (uint32_t i = 0; i < count; ++i)                                                    \
            if ((check.nodes[i] = context.FindLocalRegister(indices[i])) == nullptr)            \
            {                                                                                   \
                check.context = nullptr;                                                        \
                goto skipHead;                                                                  \
            }                                                                                   \
        check.context = &context;                                                               \
        check.stamp = registerStamp;                                                            \
    }

// A loop's step ends in a JUMP back to its test: the jump, and the test's head, are taken here.
#define PDR_FOLLOW_JUMP()                                                                       \
    do                                                                                          \
    {                                                                                           \
        if (at + 3 <= size && m_plainKinds[code[at]] == kPlainJump)                             \
        {                                                                                       \
            at = int16_t(uint16_t(code[at + 1] | (code[at + 2] << 8)));                         \
            if (at >= 0 && at < size && m_plainKinds[code[at]] == kPlainHandler + pdrInline_LocalTest) \
            {                                                                                   \
                opcode = code[at];                                                              \
                goto localTest;                                                                 \
            }                                                                                   \
        }                                                                                       \
    } while (false)

    // The caller checked the pointer.
    PDR_NEXT();

    // The common instructions run here when their operands are in the code and their stack has
    // what they need; anything else takes the instruction's own step (or handler).
push:
    // Asks for the kind byte, at least one operand byte and a free stack slot. A kind not taken
    // below, such as null or a register, falls through to the full step.
    if (at + 2 < size && depth < context.m_stackCapacity)
    {
        const uint8_t kind = code[at + 1];
        // The whole instruction is six bytes: opcode, kind and four value bytes.
        if ((kind == pdrPush_Integer || kind == pdrPush_SInteger) && at + 6 <= size)
        {
            const uint8_t* value = code + at + 2;
            // The value is stored lowest byte first: 05 01 00 00 gives 0x105, or 261.
            const uint32_t bits =
                uint32_t(value[0]) | (uint32_t(value[1]) << 8) | (uint32_t(value[2]) << 16) | (uint32_t(value[3]) << 24);
            // Both kinds carry the same 32 bits and differ in type alone: FF FF FF FF is
            // 4294967295 as an Integer and -1 as an SInteger.
            stack[depth++] = kind == pdrPush_Integer ? pdrOperand(bits) : pdrOperand(int32_t(bits));
            at += 6;
            PDR_NEXT();
        }
        if (kind == pdrPush_Constant)
        {
            // The operand names the constant by program handle and index; its text is not looked
            // up here.
            stack[depth++] = pdrOperand::MakeConstant(handle, code[at + 2]);
            at += 3;
            PDR_NEXT();
        }
        // A text of the code, when its 0 lies inside the code.
        if (kind == pdrPush_String)
            if (const uint8_t* zero = pdrProgram_FindTextEnd(code + at + 2, size_t(size - (at + 2))))
            {
                // The operand points at the text inside the code, not at a copy. With the opcode
                // at 10, the text "ab" lies at 12 and 13 and its 0 at 14, so the pointer moves to
                // 15.
                stack[depth++] = pdrOperand(reinterpret_cast<const char*>(code + at + 2));
                at = zero - code + 1;
                PDR_NEXT();
            }
    }
    goto step;
pop:
    // An empty stack and a counted operand are left to the full step, which pops through the
    // context.
    if (depth == 0 || stack[depth - 1].IsCounted())
        goto step;
    stack[--depth] = pdrOperand();
    at += 1;
    PDR_NEXT();
add:
    {
        // Text, floating-point values and a short stack go to ExecuteAdd by way of the full step.
        if (depth < 2 || !stack[depth - 1].IsInteger() || !stack[depth - 2].IsInteger())
            goto step;
        // Added unsigned, so overflow wraps: Int32 2147483647 + 1 becomes 0x80000000, stored below
        // as -2147483648.
        const uint32_t sum = stack[depth - 2].GetUInt() + stack[depth - 1].GetUInt();
        // Both types must be read before the lower slot is overwritten. Mixed types give UInt32:
        // Int32 -1 plus UInt32 1 is UInt32 0.
        if (stack[depth - 1].GetType() == pdrType_Int32 && stack[depth - 2].GetType() == pdrType_Int32)
            stack[depth - 2] = pdrOperand(int32_t(sum));
        else
            stack[depth - 2] = pdrOperand(sum);
        stack[--depth] = pdrOperand();
        at += 1;
        PDR_NEXT();
    }
jump:
    if (at + 3 > size)
        goto step;
    // Low byte first, then taken as signed: 34 12 goes to 4660, FF FF to -1. The target needs no
    // check here, because the dispatch leaves the run when it lies outside the code.
    at = int16_t(uint16_t(code[at + 1] | (code[at + 2] << 8)));
    PDR_NEXT();
jumpIf:
    // JUMPIF, and the host's JUMPIFNOT.
    {
        // JUMPIF also goes to the handler label, where the opcode decides between the full step
        // and the host's handler.
        if (at + 3 > size || depth == 0 || stack[depth - 1].IsCounted())
            goto handler;
        // JUMPIF jumps on a value other than 0, JUMPIFNOT on 0.
        const bool taken = (stack[depth - 1].GetInt() != 0) == (opcode == pdrOpcode_JumpIf);
        stack[--depth] = pdrOperand();
        // With 0 on the stack, JUMPIFNOT has false == false and is taken; with 5 it has true ==
        // false and goes on three bytes further, past opcode and offset. JUMPIF gives the opposite
        // in both cases.
        at = taken ? int64_t(int16_t(uint16_t(code[at + 1] | (code[at + 2] << 8)))) : at + 3;
        PDR_NEXT();
    }
loadLocal:
    {
        if (at + 2 > size || depth >= context.m_stackCapacity)
            goto handler;
        const uint8_t index = code[at + 1];
        // Not the macro used by the heads: a failure here must go to this instruction's handler
        // with the pointer unmoved, since the byte after the opcode is an operand.
        if (!registersReady && context.PrepareLocalRegisters())
        {
            registersReady = true;
            registerStamp = context.m_registerStamp;
        }
        const pdrPropertyNode* local = registersReady ? context.FindLocalRegister(index) : nullptr;
        if (local == nullptr)
            goto handler;
        // Recorded only once the local is found. On the handler path the load is the handler's own
        // business.
        lastName = index;
        // The local keeps its value; the stack gets a copy.
        stack[depth++] = local->value;
        at += 2;
        PDR_NEXT();
    }
storeLocal:
    {
        // The stack holds the local's name with the value on top of it.
        if (depth < 2)
            goto handler;
        // A constant of the running program finds its local through the registers.
        const pdrOperand& name = stack[depth - 2];
        // The quick lookup by index holds only for constants of the running program, as the same
        // index in another program can name something else. Other names are looked up by the whole
        // operand.
        pdrPropertyNode* local = name.GetType() == pdrType_Constant && name.GetConstantProgram() == handle
                                     ? context.FindRememberedLocal(name.GetConstantIndex())
                                     : context.FindRememberedLocal(name);
        if (local == nullptr)
            goto handler;
        // The value is moved off the stack into the local's node. The name slot is cleared after
        // the lookup, because the name is a reference into that slot.
        local->value = static_cast<pdrOperand&&>(stack[depth - 1]);
        stack[depth - 2] = pdrOperand();
        depth -= 2;
        at += 1;
        PDR_NEXT();
    }
less:
    // The host's Less and Greater.
    {
        // Only integers compare here; other types need the handler.
        if (depth < 2 || !stack[depth - 1].IsInteger() || !stack[depth - 2].IsInteger())
            goto handler;
        const int32_t bound = m_plainKinds[opcode] == kPlainHandler + pdrInline_Less ? 1 : -1;
        // The top operand is the one compared with the lower, so a lower value less than the top
        // gives 1. Pushing 3, then 5: LESS finds 1 and pushes 1, while GREATER looks for -1 and
        // pushes 0. The result is an Int32.
        stack[depth - 2] = pdrOperand(int32_t(stack[depth - 1].Compare(stack[depth - 2]) == bound ? 1 : 0));
        stack[--depth] = pdrOperand();
        at += 1;
        PDR_NEXT();
    }
increment:
    // A full stack goes to the handler although the in-place way needs no extra slot. The
    // localIncrement head allows for this in its own room check.
    if (depth == 0 || depth >= context.m_stackCapacity ||
        (stack[depth - 1].GetType() != pdrType_Int32 && stack[depth - 1].GetType() != pdrType_UInt32))
        goto handler;
    // The result is UInt32 whatever the type was: Int32 5 becomes UInt32 6, and Int32 -1 becomes
    // UInt32 0.
    stack[depth - 1] = pdrOperand(uint32_t(stack[depth - 1].GetUInt() + 1));
    at += 1;
    PDR_NEXT();

    // The heads of local sequences: the whole sequence at once, or on to the sequence itself
    // (right after the head) for anything the form does not take. Every local is found before
    // anything changes, and the stack room the sequence would need is there.
localTest:
    {
        // The sequence begins after the head's own byte: load (0), local (1), push (2), kind (3),
        // bound (4 to 7), comparison (8), JUMPIFNOT (9) and target (10 and 11).
        const uint8_t* const s = code + at + 1;
        // Run one by one, the load and the push would need two free slots. Without them the
        // sequence itself has to run and meet the full stack.
        if (depth + 2 > context.m_stackCapacity)
            goto skipHead;
        // The length test comes first so that no byte past the end is read. The macro declares
        // check, which the lines below use. Heads whose offsets share a slot of m_headChecks
        // replace each other's entry and are simply checked again.
        PDR_CHECK_HEAD(at + 1 + pdrLocalTestSize > size || !isForm(s[0], pdrInline_LoadLocal) || s[2] != pdrOpcode_Push ||
                       (s[3] != pdrPush_Integer && s[3] != pdrPush_SInteger) ||
                       !(isForm(s[8], pdrInline_Less) || isForm(s[8], pdrInline_Greater)) ||
                       !isForm(s[9], pdrInline_JumpIfNot))
        PDR_HEAD_LOCALS(1, s[1], 0, 0)
        const pdrPropertyNode* local = check.nodes[0];
        // Tested on each pass, unlike the byte sequence: the code's shape is remembered, but the
        // local's type may have changed since.
        if (!local->value.IsInteger())
            goto skipHead;
        const uint32_t bits = uint32_t(s[4]) | (uint32_t(s[5]) << 8) | (uint32_t(s[6]) << 16) | (uint32_t(s[7]) << 24);
        // As LESS (GREATER) then JUMPIFNOT: the bound compares with the local as an operand of its
        // own type (Int32 signed, UInt32 unsigned), on when the comparison holds, else to the target.
        const int64_t bound = s[3] == pdrPush_Integer ? int64_t(bits) : int64_t(int32_t(bits));
        // An Integer bound makes the comparison unsigned, so a local of -1 against a bound of 10
        // reads as 4294967295 and is not less. Against an SInteger bound of 10 it stays -1 and is
        // less.
        const int64_t value = s[3] == pdrPush_Integer ? int64_t(local->value.GetUInt()) : int64_t(local->value.GetInt());
        const bool holds = m_plainKinds[s[8]] == kPlainHandler + pdrInline_Less ? value < bound : value > bound;
        // The load inside the sequence would have left this name as the last one loaded.
        lastName = s[1];
        // When the comparison holds, the run goes on after the whole sequence; otherwise it goes
        // to the JUMPIFNOT's target, counted from the start of the code.
        at = holds ? at + 1 + pdrLocalTestSize : int64_t(int16_t(uint16_t(s[10] | (s[11] << 8))));
        PDR_NEXT();
    }
localAdd:
    {
        // The bytes are push (0), constant kind (1), target name (2), load (3), first local (4),
        // load (5), second local (6), add (7) and store (8).
        const uint8_t* const s = code + at + 1;
        // At its deepest the sequence holds three operands: the target's name and both loaded
        // values.
        if (depth + 3 > context.m_stackCapacity)
            goto skipHead;
        // The nodes are asked for in the order first, second, target, which is the order they are
        // taken out of check.nodes below.
        PDR_CHECK_HEAD(at + 1 + pdrLocalAddSize > size || s[0] != pdrOpcode_Push || s[1] != pdrPush_Constant ||
                       !isForm(s[3], pdrInline_LoadLocal) || !isForm(s[5], pdrInline_LoadLocal) || s[7] != pdrOpcode_Add ||
                       !isForm(s[8], pdrInline_StoreLocal))
        PDR_HEAD_LOCALS(3, s[4], s[6], s[2])
        const pdrPropertyNode* a = check.nodes[0];
        const pdrPropertyNode* b = check.nodes[1];
        pdrPropertyNode* target = check.nodes[2];
        if (!a->value.IsInteger() || !b->value.IsInteger())
            goto skipHead;
        // Sum and type are worked out before the target is written, since the target may be one of
        // the two locals, as in x = x + y. Overflow wraps as in the ADD instruction.
        const uint32_t sum = a->value.GetUInt() + b->value.GetUInt();
        const bool signedSum = a->value.GetType() == pdrType_Int32 && b->value.GetType() == pdrType_Int32;
        // The second local is the one loaded last in the sequence.
        lastName = s[6];
        target->value = signedSum ? pdrOperand(int32_t(sum)) : pdrOperand(sum);
        at += 1 + pdrLocalAddSize;
        // If a JUMP follows and leads to a localTest head, that test runs next without two
        // dispatches. If the JUMP leads elsewhere, the pointer already stands at its target, and
        // the dispatch below checks it and goes on from there.
        PDR_FOLLOW_JUMP();
        PDR_NEXT();
    }
localIncrement:
    {
        // The bytes are push (0), constant kind (1), target name (2), load (3), source local (4),
        // increment (5) and store (6).
        const uint8_t* const s = code + at + 1;
        // The name and the value take two slots, and the increment asks for one more to be free.
        // With a capacity of 8 the depth may therefore be at most 5.
        if (depth + 3 > context.m_stackCapacity)
            goto skipHead;
        PDR_CHECK_HEAD(at + 1 + pdrLocalIncrementSize > size || s[0] != pdrOpcode_Push || s[1] != pdrPush_Constant ||
                       !isForm(s[3], pdrInline_LoadLocal) || !isForm(s[5], pdrInline_Increment) ||
                       !isForm(s[6], pdrInline_StoreLocal))
        PDR_HEAD_LOCALS(2, s[4], s[2], 0)
        const pdrPropertyNode* source = check.nodes[0];
        pdrPropertyNode* target = check.nodes[1];
        // Anything but an integer needs the increment's own handler, which the sequence after the
        // head reaches.
        if (!source->value.IsInteger())
            goto skipHead;
        lastName = s[4];
        // UInt32 for the same reason as in the single increment: both ways must leave the same
        // type in the local, or a later comparison could turn out differently.
        target->value = pdrOperand(uint32_t(source->value.GetUInt() + 1));
        at += 1 + pdrLocalIncrementSize;
        PDR_FOLLOW_JUMP();
        PDR_NEXT();
    }
// Reached before a head has changed the stack, a local or the last name, so the sequence starts
// from the same state as if there were no head.
skipHead:
    // The head's handler does nothing but this.
    at += 1;
    PDR_NEXT();

handler:
    // Name and depth go back before the call, as the handler may read both. The registers are then
    // in doubt, because the handler may change locals.
    PDR_SET_LAST_NAME();
    registersReady = false;
    context.m_stackTop = depth;
    // A base instruction's way comes here too: it takes its step.
    if (opcode < pdrOpcode_FirstHost)
    {
        // Execute reads the opcode itself, so the pointer goes back on the opcode.
        context.m_instruction = at;
        Execute(context);
    }
    else
    {
        // A host handler is entered with the opcode already consumed, as in the default case of
        // Execute.
        context.m_instruction = at + 1;
        m_handlers[opcode](context);
    }
    goto checked;
step:
    PDR_SET_LAST_NAME();
    registersReady = false;
    context.m_instruction = at;
    context.m_stackTop = depth;
    Execute(context);
// The return below writes nothing back: the context already holds the newest values, while the
// copies here date from before the call. Going to leave instead would overwrite the new pointer
// and depth with old ones.
checked:
    // A step may have stopped or left the frame, asked for the step checks or moved the pointer anywhere.
    if (context.m_status != 0 || m_top != top || !context.m_hasInstruction || context.m_instruction < 0 ||
        context.m_instruction >= context.m_codeSize || NeedsStepChecks())
        return;
    // Each copy is read again, since the step may have moved the pointer or depth or changed the
    // program the frame runs.
    code = context.m_code;
    size = context.m_codeSize;
    handle = context.m_program->GetHandle();
    identity = context.m_program->GetIdentity();
    at = context.m_instruction;
    depth = context.m_stackTop;
    PDR_NEXT();
#undef PDR_NEXT
#undef PDR_FOLLOW_JUMP
#undef PDR_PREPARE_REGISTERS
#undef PDR_CHECK_HEAD
#undef PDR_HEAD_LOCALS

// The pointer is outside the code. It is stored as it is and no status is set here; RunLoop's
// pointer check decides how the run ends.
leave:
    PDR_SET_LAST_NAME();
#undef PDR_SET_LAST_NAME
    context.m_instruction = at;
    context.m_stackTop = depth;
}

// The instructions without operands in the code: they work on the stack alone. RunPlain handles
// the simple cases of POP and ADD itself and sends the others here through Execute.
void pdrVirtualMachine::ExecuteOperation(pdrCallContext& context, uint8_t opcode)
{
    switch (opcode)
    {
    case pdrOpcode_Pop:
        context.Pop();
        break;
    case pdrOpcode_Add:
        ExecuteAdd(context);
        break;
    case pdrOpcode_Subtract:
    case pdrOpcode_Multiply:
    case pdrOpcode_Divide:
        ExecuteArithmetic(context, opcode);
        break;
    case pdrOpcode_Not:
        // An uncounted top is replaced in its slot. A counted one, or an empty stack, goes through
        // Pop and Push. The result is an Int32: 0 gives 1 and 7 gives 0.
        if (pdrOperand* top = context.Peek(0); top != nullptr && !top->IsCounted())
            *top = pdrOperand(int32_t(top->GetInt() == 0 ? 1 : 0));
        else
            context.Push(pdrOperand(int32_t(context.Pop().GetInt() == 0 ? 1 : 0)));
        break;
    case pdrOpcode_And:
    case pdrOpcode_Or:
        ExecuteLogic(context, opcode);
        break;
    case pdrOpcode_Compare:
        ExecuteCompare(context);
        break;
    default:
        Assert(false, "Unrecognised opcode encountered");
        break;
    }
}

// The kind byte decides how many operand bytes follow. When one of those reads fails, nothing is
// pushed.
void pdrVirtualMachine::ExecutePush(pdrCallContext& context)
{
    uint8_t kind;
    if (!context.ReadUInt8(kind))
        return;
    switch (kind)
    {
    case pdrPush_Null:
        context.PushNull();
        break;
    case pdrPush_Bool:
    {
        // Any byte other than 0 is true.
        uint8_t value;
        if (context.ReadUInt8(value))
            context.Push(pdrOperand(value != 0));
        break;
    }
    case pdrPush_Register:
    {
        uint8_t index;
        if (context.ReadUInt8(index))
            context.PushRegister(index);
        break;
    }
    case pdrPush_Integer:
    {
        uint32_t value;
        if (context.ReadUInt32(value))
            context.Push(pdrOperand(value));
        break;
    }
    case pdrPush_SInteger:
    {
        // Read as unsigned and converted afterwards, so the bytes FE FF FF FF become -2.
        uint32_t value;
        if (context.ReadUInt32(value))
            context.Push(pdrOperand(int32_t(value)));
        break;
    }
    case pdrPush_Double:
    {
        double value;
        if (context.ReadFloat64(value))
            context.Push(pdrOperand(value));
        break;
    }
    case pdrPush_Constant:
    {
        // A single byte, so an instruction can name constants 0 to 255.
        uint8_t index;
        if (context.ReadUInt8(index))
            context.Push(pdrOperand::MakeConstant(context.GetProgram(), index));
        break;
    }
    case pdrPush_String:
    {
        const char* text;
        if (context.ReadText(text))
            context.Push(pdrOperand(text));
        break;
    }
    case pdrPush_Object:
    {
        uint32_t handle;
        if (context.ReadUInt32(handle))
            context.Push(pdrOperand::MakeObject(handle));
        break;
    }
    default:
        Assert(false, "Push type not supported");
        break;
    }
}

// Local calls stay in this frame and only move the pointer; the other known kinds go to
// ExecuteNativeCall with their operands still unread.
void pdrVirtualMachine::ExecuteCall(pdrCallContext& context)
{
    uint8_t kind;
    if (!context.ReadUInt8(kind))
        return;
    switch (kind)
    {
    case pdrCall_Local:
    {
        uint16_t offset;
        // The offset is read first, so the saved return address is the instruction after the call.
        // If the address cannot be pushed, the jump is not made. EndOfCode takes the address back
        // through ReturnFromLocal. The offset is unsigned here, unlike that of JUMP.
        if (context.ReadUInt16(offset) && context.PushReturnAddress(context.GetInstructionOffset()))
            context.SetInstructionOffset(offset);
        break;
    }
    case pdrCall_External:
    case pdrCall_StackBased:
    case pdrCall_ScriptObjectMethod:
    case pdrCall_LinkedMethod:
        ExecuteNativeCall(context, kind);
        break;
    default:
        Assert(false, "Call type not supported");
        break;
    }
}

// Integers add in their slots, equal floating-point types add as that type, and operands that are
// not both numeric are joined as text, lower operand first.
void pdrVirtualMachine::ExecuteAdd(pdrCallContext& context)
{
    // Two integers add in place: Int32 when both are, else UInt32.
    pdrOperand* top = context.Peek(0);
    // Testing this one for null is enough: when there is a second operand there is also a top one.
    pdrOperand* below = context.Peek(1);
    if (below != nullptr && top->IsInteger() && below->IsInteger())
    {
        const uint32_t sum = below->GetUInt() + top->GetUInt();
        if (top->GetType() == pdrType_Int32 && below->GetType() == pdrType_Int32)
            *below = pdrOperand(int32_t(sum));
        else
            *below = pdrOperand(sum);
        context.DropTop();
        return;
    }
    // The right-hand operand was pushed last, so it comes off first. The order matters for text.
    const pdrOperand b = context.Pop();
    const pdrOperand a = context.Pop();
    const uint32_t typeA = a.GetType();
    const uint32_t typeB = b.GetType();
    if (typeA == pdrType_Float64 && typeB == pdrType_Float64)
        context.Push(pdrOperand(a.GetDouble() + b.GetDouble()));
    else if (typeA == pdrType_Float32 && typeB == pdrType_Float32)
        context.Push(pdrOperand(a.GetFloat() + b.GetFloat()));
    else if (typeA == pdrType_Int32 && typeB == pdrType_Int32)
        context.Push(pdrOperand(int32_t(a.GetUInt() + b.GetUInt())));
    else if (a.IsNumeric() && b.IsNumeric())
        context.Push(pdrOperand(a.GetUInt() + b.GetUInt()));
    else
    {
        // Text concatenation into a new heap block.
        char textA[kConcatBufferSize];
        char textB[kConcatBufferSize];
        a.ToString(textA, sizeof(textA));
        b.ToString(textB, sizeof(textB));
        const size_t lengthA = strlen(textA);
        const size_t lengthB = strlen(textB);
        // One byte more for the terminating 0: "ab" and "cde" need 6.
        const size_t size = lengthA + lengthB + 1;
        // No heap, a text beyond the largest block and a failed allocation all end as a negative
        // id, so the one check below covers them.
        const int32_t id = m_heap != nullptr && size <= size_t(memGarbageCollectedPool::kMaxBlockSize)
                               ? m_heap->Allocate(uint32_t(size), true, nullptr)
                               : -1;
        if (!Assert(id >= 0, "Ran out of space allocating from a Quillane script heap."))
        {
            // The null takes the result's place, so the stack has the same depth as after a
            // successful add.
            context.PushNull();
            return;
        }
        char* text = static_cast<char*>(m_heap->Lookup(id));
        memcpy(text, textA, lengthA);
        // Copies the second text together with its terminating 0.
        memcpy(text + lengthA, textB, lengthB + 1);
        // The handle holds the new block until the operand has its own reference to it.
        memGCHandle handle(m_heap, id);
        pdrOperand result;
        result.SetReference(handle, pdrType_String);
        context.Push(static_cast<pdrOperand&&>(result));
    }
}

// Subtracts, multiplies or divides. The type is chosen by rank, Float64 over Float32 over Int32
// over UInt32, so the order of the branches below is the rule itself.
void pdrVirtualMachine::ExecuteArithmetic(pdrCallContext& context, uint8_t opcode)
{
    const pdrOperand b = context.Pop();
    const pdrOperand a = context.Pop();
    const uint32_t typeA = a.GetType();
    const uint32_t typeB = b.GetType();
    auto either = [&](uint32_t type) { return typeA == type || typeB == type; };

    // Integer rules: a zero divisor or INT_MIN / -1 gives Int32 0 after a report.
    auto pushInt32 = [&](int32_t x, int32_t y) {
        if (opcode == pdrOpcode_Divide)
        {
            // INT_MIN / -1 would be 2147483648, which an Int32 cannot hold. Assert returns the
            // condition even when no error callback is set, so the division is avoided in either
            // case.
            if (!Assert(y != 0, "Integer division by zero") || !Assert(!(x == INT_MIN && y == -1), "Integer division overflows"))
            {
                context.Push(pdrOperand(int32_t(0)));
                return;
            }
            context.Push(pdrOperand(x / y));
            return;
        }
        // Goes through unsigned arithmetic so that a result out of range wraps.
        context.Push(pdrOperand(int32_t(StepApply<uint32_t>(opcode, uint32_t(x), uint32_t(y)))));
    };

    // Two Int32 values that divide are kept out of this branch and reach pushInt32 further down,
    // where the divisor is checked.
    if (typeA == pdrType_Int32 && typeB == pdrType_Int32 && opcode != pdrOpcode_Divide)
        context.Push(pdrOperand(int32_t(StepApply<uint32_t>(opcode, a.GetUInt(), b.GetUInt()))));
    else if (either(pdrType_Float64))
        context.Push(pdrOperand(StepApply<double>(opcode, a.GetDouble(), b.GetDouble())));
    else if (either(pdrType_Float32))
        context.Push(pdrOperand(StepApply<float>(opcode, a.GetFloat(), b.GetFloat())));
    else if (either(pdrType_Int32))
        pushInt32(a.GetInt(), b.GetInt());
    else if (typeA == pdrType_UInt32 && typeB == pdrType_UInt32)
    {
        // Unsigned values stay unsigned: 3 - 5 is 4294967294.
        const uint32_t x = a.GetUInt();
        const uint32_t y = b.GetUInt();
        if (opcode == pdrOpcode_Divide && !Assert(y != 0, "Integer division by zero"))
            context.Push(pdrOperand(int32_t(0)));
        else
            context.Push(pdrOperand(StepApply<uint32_t>(opcode, x, y)));
    }
    else
    {
        // No floating-point or Int32 operand is left at this point. After the report, a UInt32
        // beside another type is worked out as float, and a Bool without a UInt32 by the Int32
        // rules.
        Assert(false, "Invalid parameters to multiply operation.");
        if (either(pdrType_UInt32))
            context.Push(pdrOperand(StepApply<float>(opcode, a.GetFloat(), b.GetFloat())));
        else if (either(pdrType_Bool))
            pushInt32(a.GetInt(), b.GetInt());
        else
            Assert(false, "Invalid parameters to multiply operation.");
    }
}

// Both operands are popped before either is combined, since the instruction has to take two off
// the stack whatever the first one says. The result is a UInt32, where NOT gives an Int32.
void pdrVirtualMachine::ExecuteLogic(pdrCallContext& context, uint8_t opcode)
{
    const bool b = StepIsTrue(context.Pop());
    const bool a = StepIsTrue(context.Pop());
    const bool result = opcode == pdrOpcode_And ? (a && b) : (a || b);
    context.Push(pdrOperand(uint32_t(result ? 1 : 0)));
}

// Pushes how the top operand compares with the one below it: after pushing 3 and then 5 the result
// is 1, after 5 and then 3 it is -1.
void pdrVirtualMachine::ExecuteCompare(pdrCallContext& context)
{
    // Two integers compare in place.
    pdrOperand* top = context.Peek(0);
    pdrOperand* below = context.Peek(1);
    if (below != nullptr && top->IsInteger() && below->IsInteger())
    {
        *below = pdrOperand(top->Compare(*below));
        context.DropTop();
        return;
    }
    const pdrOperand b = context.Pop();
    const pdrOperand a = context.Pop();
    // Nulls are settled before Compare is asked. Two nulls are equal, and a null ranks above any
    // value on either side: a null on top gives 1, a null below gives -1.
    if (b.IsNull())
        context.Push(pdrOperand(int32_t(a.IsNull() ? 0 : 1)));
    else if (a.IsNull())
        context.Push(pdrOperand(int32_t(-1)));
    else if (Assert(!(b.IsNumeric() && !a.IsNumeric()), "Types not compatible for compare operation"))
        context.Push(pdrOperand(b.Compare(a)));
}
