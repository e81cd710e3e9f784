#pragma once
// pdrVirtualMachine: the stack machine that runs script byte code, with a
// fixed number of frames, each an execution context (pdrCallContext) with its
// operand stack, registers, parameters, "this" and locals. Opcodes 0 to 17 are
// built in; the host installs handlers for 18 to 255. Every failed check goes
// to Assert and on to the error callback, and execution carries on with the
// check's fallback: bad byte code never throws, loops or reads outside the code.
// All frames are made at construction; running allocates only the heap blocks
// of text concatenation. Used on one thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "Memory/MEM_PoolSTLAllocator.h"
#include "Scripting/PDR_Operand.h"
#include "Scripting/PDR_Program.h"
#include "Scripting/PDR_ScriptObject.h"

class memGarbageCollectedPool;
class pdrCallContext;
class pdrProgram;
class pdrVirtualMachine;

// Context status bits.
constexpr uint8_t pdrStatus_Finished = 1;
constexpr uint8_t pdrStatus_Yielded = 2;
constexpr uint8_t pdrStatus_Break = 4;
constexpr uint8_t pdrStatus_Abort = 8;

enum pdrOpcode : uint8_t
{
    pdrOpcode_End = 0,
    pdrOpcode_Return = 1,
    pdrOpcode_Push = 2,
    pdrOpcode_Pop = 3,
    pdrOpcode_StoreToRegister = 4,
    pdrOpcode_Add = 5,
    pdrOpcode_Subtract = 6,
    pdrOpcode_Multiply = 7,
    pdrOpcode_Divide = 8,
    pdrOpcode_Not = 9,
    pdrOpcode_And = 10,
    pdrOpcode_Or = 11,
    pdrOpcode_Compare = 12,
    pdrOpcode_Jump = 13,
    pdrOpcode_JumpIf = 14,
    pdrOpcode_Call = 15,
    pdrOpcode_DebugBreak = 16,
    pdrOpcode_Yield = 17,
    pdrOpcode_FirstHost = 18
};

// PUSH kinds (the operand type numbers).
enum pdrPushKind : uint8_t
{
    pdrPush_Null = 0,
    pdrPush_Bool = 1,
    pdrPush_Register = 2,
    pdrPush_Integer = 3,
    pdrPush_SInteger = 4,
    pdrPush_Single = 5,
    pdrPush_Double = 6,
    pdrPush_Constant = 7,
    pdrPush_String = 8,
    pdrPush_Object = 11
};

enum pdrCallKind : uint8_t
{
    pdrCall_Local = 0,
    pdrCall_External = 1,
    pdrCall_StackBased = 2,
    pdrCall_ScriptObjectMethod = 3,
    pdrCall_LinkedMethod = 4
};

typedef void (*pdrOpcodeHandler)(pdrCallContext& context);

// Common host instructions the machine can run in place (when nothing asks for the step checks)
// on the usual operands, calling the handler for anything else. Each must be exactly what its
// handler does in those cases:
//   LoadLocal     u8 index: a Constant of the index is the name; pushes the local remembered by
//                 it (and sets the given last-name operand to the name)
//   StoreLocal    name, value on the stack: sets the local remembered by a Constant name
//   Less, Greater two integers become Int32 1 when the one below compares less (greater), else 0
//   Increment     an Int32 or UInt32 on top becomes UInt32 one more
//   JumpIfNot     s16 offset: pops a value that holds no count and jumps when it is 0
// Three more take no operands of their own: each heads the sequence it stands for, which follows
// it in the code and is what its handler leaves to run (so a checked run, or any case the form
// does not take, runs the sequence itself). In place, the form does the whole sequence on the
// locals' registers without touching the stack, when every local it names is remembered and
// holds an integer:
//   LocalTest      LoadLocal a; PUSH Integer or SInteger k; Less or Greater; JumpIfNot t
//   LocalAdd       PUSH Constant d; LoadLocal a; LoadLocal b; ADD; StoreLocal  (d = a + b)
//   LocalIncrement PUSH Constant d; LoadLocal a; Increment; StoreLocal         (d = a + 1)
enum pdrInlineForm : uint8_t
{
    pdrInline_None = 0,
    pdrInline_LoadLocal,
    pdrInline_StoreLocal,
    pdrInline_Less,
    pdrInline_Greater,
    pdrInline_Increment,
    pdrInline_JumpIfNot,
    pdrInline_LocalTest,
    pdrInline_LocalAdd,
    pdrInline_LocalIncrement
};
// The bytes of the sequence each of the three heads (after its own opcode byte).
constexpr uint32_t pdrLocalTestSize = 12;
constexpr uint32_t pdrLocalAddSize = 9;
constexpr uint32_t pdrLocalIncrementSize = 7;
typedef void (*pdrErrorCallback)(pdrVirtualMachine& machine, const char* message);
typedef void (*pdrStepCallback)(pdrVirtualMachine& machine, void* userData);

class pdrCallContext
{
    // The machine's run loop reads the instruction pointer, code and stack in place.
    friend class pdrVirtualMachine;

public:
    static constexpr uint32_t kParameterCount = 8;
    static constexpr uint32_t kReturnStackReserve = 32;
    // Local calls nested deeper than this are refused.
    static constexpr uint32_t kMaxReturnDepth = 4096;

    pdrCallContext();
    ~pdrCallContext();
    pdrCallContext(const pdrCallContext&) = delete;
    pdrCallContext& operator=(const pdrCallContext&) = delete;

    // Binds the context to its machine and storage (once, by the machine; a
    // context without a machine reports nothing).
    void Bind(pdrVirtualMachine* machine, pdrOperand* stack, uint32_t stackCapacity, pdrOperand* registers,
              uint32_t registerCount);

    // Starts the context: the start instruction, or the code start when it is null and a
    // program is given; clears the status, the operand stack and the local calls.
    void Begin(pdrOperand* returnTarget, pdrProgram* program, const uint8_t* start, const pdrOperand& thisValue);
    // Sets the parameters and registers to Null.
    void End();
    // As Begin without a program, target or "this", then End: a popped frame holds nothing.
    void Leave();

    __attribute__((always_inline)) bool Push(const pdrOperand& operand)
    {
        if (m_stackTop >= m_stackCapacity) [[unlikely]]
            return ReportFullStack();
        m_stack[m_stackTop++] = operand;
        return true;
    }
    __attribute__((always_inline)) bool Push(pdrOperand&& operand)
    {
        if (m_stackTop >= m_stackCapacity) [[unlikely]]
            return ReportFullStack();
        m_stack[m_stackTop++] = static_cast<pdrOperand&&>(operand);
        return true;
    }
    // Pushes Null and answers its slot; null when the stack is full.
    pdrOperand* PushNull();
    bool PushRegister(uint32_t index);
    // The top operand (its slot set to Null); Null from an empty stack.
    __attribute__((always_inline)) pdrOperand Pop()
    {
        if (m_stackTop == 0) [[unlikely]]
        {
            ReportEmptyStack();
            return pdrOperand();
        }
        return static_cast<pdrOperand&&>(m_stack[--m_stackTop]);
    }
    // The operand at the depth below the top (0: the top) in place; null past the bottom.
    pdrOperand* Peek(uint32_t depth) { return depth < m_stackTop ? &m_stack[m_stackTop - 1 - depth] : nullptr; }
    // Drops the top operand of a stack known to hold one (the caller peeked it).
    void DropTop() { m_stack[--m_stackTop] = pdrOperand(); }
    bool SetRegister(uint32_t index, const pdrOperand& operand);
    const pdrOperand* GetRegister(uint32_t index) const { return index < m_registerCount ? &m_registers[index] : nullptr; }
    uint32_t GetStackDepth() const { return m_stackTop; }
    // The operand at the position from the bottom; null past the top.
    const pdrOperand* GetStackOperand(uint32_t position) const { return position < m_stackTop ? &m_stack[position] : nullptr; }
    uint32_t GetStackCapacity() const { return m_stackCapacity; }

    uint8_t GetStatus() const { return m_status; }
    void SetStatus(uint8_t bits) { m_status = uint8_t(m_status | bits); }
    void ClearStatus() { m_status = 0; }

    // True when a program is set and the instruction pointer lies inside its code.
    bool CheckInstructionPointer()
    {
        if (m_hasInstruction && m_instruction >= 0 && m_instruction < m_codeSize)
            return true;
        return Report(false, "");
    }
    bool HasInstructionPointer() const { return m_hasInstruction; }
    // The next byte to execute, null when there is none or it lies outside the code.
    const uint8_t* GetInstructionPointer() const;
    // Offset of the next byte from the code start (may lie outside the code).
    int64_t GetInstructionOffset() const { return m_instruction; }
    void SetInstructionOffset(int64_t offset)
    {
        m_instruction = offset;
        m_hasInstruction = true;
    }

    // Inline operand reads at the instruction pointer, which moves past them. An operand
    // that runs past the code end is reported, the context aborted and false answered.
    bool ReadUInt8(uint8_t& value)
    {
        if (m_instruction >= 0 && m_instruction < m_codeSize)
        {
            value = m_code[m_instruction++];
            return true;
        }
        value = 0;
        return CheckRead(1);
    }
    bool ReadUInt16(uint16_t& value)
    {
        if (m_instruction >= 0 && m_instruction + 2 <= m_codeSize)
        {
            const uint8_t* at = m_code + m_instruction;
            value = uint16_t(at[0] | (at[1] << 8));
            m_instruction += 2;
            return true;
        }
        value = 0;
        return CheckRead(2);
    }
    bool ReadInt16(int16_t& value)
    {
        uint16_t bits;
        if (!ReadUInt16(bits))
            return false;
        value = int16_t(bits);
        return true;
    }
    bool ReadUInt32(uint32_t& value)
    {
        if (m_instruction >= 0 && m_instruction + 4 <= m_codeSize)
        {
            const uint8_t* at = m_code + m_instruction;
            value = uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
            m_instruction += 4;
            return true;
        }
        value = 0;
        return CheckRead(4);
    }
    bool ReadFloat64(double& value);
    // A zero-terminated text inside the code.
    bool ReadText(const char*& text);

    // Local calls: the return offsets.
    bool PushReturnAddress(int64_t offset);
    uint32_t GetReturnDepth() const { return uint32_t(m_returnStack.size()); }
    // Continues at the latest return offset; false when there is none.
    bool ReturnFromLocal();

    pdrProgram* GetProgram() const { return m_program; }
    void ClearProgram()
    {
        m_program = nullptr;
        m_code = nullptr;
        m_codeSize = 0;
        m_slotsLive = false;
        ++m_registerStamp;
    }
    const uint8_t* GetCode() const;
    // The constant's text; "" (reported) for an index outside the table or no program.
    const char* GetConstant(uint16_t index);
    // Appends to the program's table; the new index (0xFFFF, reported, when it cannot).
    uint16_t AddConstant(const char* text);
    void ClearConstants();

    pdrOperand GetLocal(const pdrOperand& name) const { return m_locals.GetProperty(name); }
    bool HasLocal(const pdrOperand& name) const { return m_locals.HasProperty(name); }
    void SetLocal(const pdrString& name, const pdrOperand& value) { m_locals.SetProperty(name, value); }
    void DefineLocal(const pdrString& name, const pdrOperand& value) { m_locals.DefineProperty(name, value, true); }
    pdrScriptObject& GetLocals() { return m_locals; }
    // Names by a constant of the running program remember what they were found as, per pool
    // index: the local (while the locals keep their nodes) and the node of an object's own
    // properties (while that map keeps its nodes), both while the program is the same and the
    // index names the same text of its code. A remembered name skips its text and the search.
    pdrPropertyNode* FindRememberedLocal(const pdrOperand& name) const
    {
        if (!SlotsCurrent(name))
            return nullptr;
        return FindRememberedLocalAt(name.GetConstantIndex());
    }
    // The same for the running program's constant at the index (as an instruction's operand names
    // it): first through the frame's local registers, one per 8-bit index, each holding the local
    // a remembered name gave while the program, its constant table and the locals' nodes stay as
    // they were then.
    pdrPropertyNode* FindRememberedLocal(uint16_t index)
    {
        if (index < kLocalRegisterCount) [[likely]]
            return PrepareLocalRegisters() ? FindLocalRegister(uint8_t(index)) : nullptr;
        return m_slotsLive ? FindRememberedLocalAt(index) : nullptr;
    }
    // The local registers as two steps, for an instruction that reads several: whether they can
    // count (renewed when the locals or constants changed), then each register's local.
    __attribute__((always_inline)) bool PrepareLocalRegisters()
    {
        if (!m_slotsLive)
            return false;
        if (m_registerLocalsRevision != m_locals.GetProperties().GetRevision() ||
            m_registerConstantsRevision != m_program->GetConstantsRevision()) [[unlikely]]
            RenewLocalRegisters();
        return true;
    }
    __attribute__((always_inline)) pdrPropertyNode* FindLocalRegister(uint8_t index)
    {
        LocalRegister& slot = m_localRegisters[index];
        if (slot.stamp == m_registerStamp) [[likely]]
            return slot.node;
        pdrPropertyNode* node = FindRememberedLocalAt(index);
        if (node != nullptr)
        {
            slot.node = node;
            slot.stamp = m_registerStamp;
        }
        return node;
    }
    void RememberLocal(const pdrOperand& name, pdrPropertyNode* local);
    pdrPropertyNode* FindRememberedMember(const pdrOperand& name, const pdrPropertyMap& properties) const
    {
        if (!SlotsCurrent(name))
            return nullptr;
        const uint16_t index = name.GetConstantIndex();
        const MemberSlot& slot = m_memberSlots[index % kSlotCount];
        return slot.epoch == m_slotEpoch && slot.index == index && slot.map == &properties &&
                       slot.text == m_program->FindConstant(index) && slot.mapRevision == properties.GetRevision()
                   ? slot.node
                   : nullptr;
    }
    // The node must be one of the map's own.
    void RememberMember(const pdrOperand& name, const pdrPropertyMap& properties, pdrPropertyNode* node);
    // A name found among the own properties of "this" (no local of it then): answered for that map
    // while it keeps its nodes and no local could have taken the name since (the locals are empty,
    // or they have neither lost nor gained a node).
    pdrPropertyNode* FindRememberedProperty(const pdrOperand& name, const pdrPropertyMap& properties) const
    {
        if (!SlotsCurrent(name))
            return nullptr;
        const uint16_t index = name.GetConstantIndex();
        const PropertySlot& slot = m_propertySlots[index % kSlotCount];
        const pdrPropertyMap& locals = m_locals.GetProperties();
        return slot.epoch == m_slotEpoch && slot.index == index && slot.map == &properties &&
                       slot.text == m_program->FindConstant(index) && slot.mapRevision == properties.GetRevision() &&
                       (locals.GetCount() == 0 ||
                        (slot.localsRevision == locals.GetRevision() && slot.localsCount == locals.GetCount()))
                   ? slot.node
                   : nullptr;
    }
    void RememberProperty(const pdrOperand& name, const pdrPropertyMap& properties, pdrPropertyNode* node);
    // A name the map was searched for and did not hold: answered while the map has neither lost
    // nor gained a node since.
    bool IsRememberedAbsent(const pdrOperand& name, const pdrPropertyMap& properties) const
    {
        if (!SlotsCurrent(name))
            return false;
        const uint16_t index = name.GetConstantIndex();
        const AbsentSlot& slot = m_absentSlots[index % kSlotCount];
        return slot.epoch == m_slotEpoch && slot.index == index && slot.map == &properties &&
               slot.text == m_program->FindConstant(index) && slot.mapRevision == properties.GetRevision() &&
               slot.count == properties.GetCount();
    }
    void RememberAbsent(const pdrOperand& name, const pdrPropertyMap& properties);

    pdrVirtualMachine* GetVirtualMachine() const { return m_machine; }
    const pdrOperand& GetThis() const { return m_this; }
    // Assigns to the return-value target; without a target the value is dropped.
    void SetReturnValue(const pdrOperand& value);
    pdrOperand* GetReturnTarget() const { return m_returnTarget; }
    // Parameter slot (below 8), mirrored into a register unless the register is -1.
    bool SetParameter(const pdrOperand& value, uint32_t index, int32_t registerIndex);
    const pdrOperand* GetParameter(uint32_t index) const { return index < kParameterCount ? &m_parameters[index] : nullptr; }

private:
    static constexpr uint32_t kSlotCount = 64;
    static constexpr uint32_t kLocalRegisterCount = 256;
    struct LocalRegister
    {
        pdrPropertyNode* node = nullptr;
        // Counts while it is the frame's register stamp.
        uint64_t stamp = 0;
    };
    // Forgets every local register (a new stamp) and notes the states they hold for.
    void RenewLocalRegisters()
    {
        ++m_registerStamp;
        m_registerLocalsRevision = m_locals.GetProperties().GetRevision();
        m_registerConstantsRevision = m_program != nullptr ? m_program->GetConstantsRevision() : 0;
    }
    struct LocalSlot
    {
        pdrPropertyNode* node = nullptr;
        // The text the index named (never null in a slot that counts).
        const char* text = nullptr;
        uint64_t epoch = 0;
        uint64_t mapRevision = 0;
        uint16_t index = 0;
    };
    struct MemberSlot : LocalSlot
    {
        const pdrPropertyMap* map = nullptr;
    };
    struct AbsentSlot : MemberSlot
    {
        uint32_t count = 0;
    };
    struct PropertySlot : MemberSlot
    {
        uint64_t localsRevision = 0;
        uint32_t localsCount = 0;
    };

    // The running program is the one the slots were filled for (kept by UpdateSlotsLive whenever
    // either changes).
    bool SlotsCurrent(const pdrOperand& name) const
    {
        return m_slotsLive && name.GetType() == pdrType_Constant && name.GetConstantProgram() == m_slotProgramHandle;
    }
    void UpdateSlotsLive()
    {
        RenewLocalRegisters();
        m_slotsLive = m_program != nullptr && m_program == m_slotProgram && m_program->GetHandle() == m_slotProgramHandle &&
                      m_program->GetIdentity() == m_slotProgramIdentity;
    }
    pdrPropertyNode* FindRememberedLocalAt(uint16_t index) const
    {
        const LocalSlot& slot = m_localSlots[index % kSlotCount];
        return slot.epoch == m_slotEpoch && slot.index == index && slot.text == m_program->FindConstant(index) &&
                       slot.mapRevision == m_locals.GetProperties().GetRevision()
                   ? slot.node
                   : nullptr;
    }
    // The text the name's index gives, null when the name is no constant of the running program
    // (or its entry is empty); renews the slots when the program changed.
    const char* PrepareSlots(const pdrOperand& name);

    bool Report(bool condition, const char* message);
    __attribute__((noinline, cold)) bool ReportFullStack();
    __attribute__((noinline, cold)) void ReportEmptyStack();
    bool CheckRead(uint32_t bytes);

    pdrVirtualMachine* m_machine;
    uint8_t m_status;
    bool m_hasInstruction;
    int64_t m_instruction;
    uint32_t m_stackCapacity;
    pdrOperand* m_stack;
    uint32_t m_stackTop;
    std::vector<uint32_t, memPoolSTLAllocator<uint32_t>> m_returnStack;
    pdrProgram* m_program;
    // The program's code and size (size 0 without a program).
    const uint8_t* m_code;
    int64_t m_codeSize;
    pdrOperand m_this;
    uint32_t m_registerCount;
    pdrOperand* m_registers;
    // Registers and parameters below these may hold values (End clears only those).
    uint32_t m_registersUsed;
    uint32_t m_parametersUsed;
    pdrOperand* m_returnTarget;
    pdrOperand m_parameters[kParameterCount];
    pdrScriptObject m_locals;
    // Remembered names: a slot counts when its epoch is the current one (the epoch moves on
    // whenever the program changes), its index names the same text and its map has the revision
    // it had.
    const pdrProgram* m_slotProgram = nullptr;
    bool m_slotsLive = false;
    uint32_t m_slotProgramHandle = 0;
    uint64_t m_slotProgramIdentity = 0;
    uint64_t m_slotEpoch = 1;
    LocalSlot m_localSlots[kSlotCount];
    MemberSlot m_memberSlots[kSlotCount];
    PropertySlot m_propertySlots[kSlotCount];
    AbsentSlot m_absentSlots[kSlotCount];
    uint64_t m_registerStamp = 1;
    uint64_t m_registerLocalsRevision = 0;
    uint64_t m_registerConstantsRevision = 0;
    LocalRegister m_localRegisters[kLocalRegisterCount];
};

class pdrVirtualMachine
{
public:
    static constexpr uint32_t kMessageSize = 4096;

    pdrVirtualMachine(void* owner, uint32_t stackSize, uint32_t frameCount, uint32_t registerCount);
    ~pdrVirtualMachine();
    pdrVirtualMachine(const pdrVirtualMachine&) = delete;
    pdrVirtualMachine& operator=(const pdrVirtualMachine&) = delete;

    void* GetOwner() const { return m_owner; }
    void SetHeap(memGarbageCollectedPool* heap) { m_heap = heap; }
    memGarbageCollectedPool* GetHeap() const { return m_heap; }
    void SetErrorCallback(pdrErrorCallback callback) { m_errorCallback = callback; }
    void SetStepCallback(pdrStepCallback callback, void* userData)
    {
        m_stepCallback = callback;
        m_stepUserData = userData;
    }
    void* GetStepUserData() const { return m_stepUserData; }
    // A new handler runs every time: the opcode loses its in-place form.
    void SetOpcodeHandler(uint8_t opcode, pdrOpcodeHandler handler)
    {
        ForgetHeadChecks();
        m_handlers[opcode] = handler;
        if (opcode >= pdrOpcode_FirstHost)
            m_plainKinds[opcode] = handler != nullptr ? kPlainHandler : kPlainStep;
    }
    // The opcode's in-place form (its handler stays for every other case); LoadLocal sets the
    // last-name operand when one is given. Only an opcode with a handler takes one.
    void SetInlineForm(uint8_t opcode, pdrInlineForm form, pdrOperand* lastName = nullptr)
    {
        if (opcode < pdrOpcode_FirstHost || m_handlers[opcode] == nullptr)
            return;
        ForgetHeadChecks();
        m_plainKinds[opcode] = form == pdrInline_None ? kPlainHandler : uint8_t(kPlainHandler + form);
        if (form == pdrInline_LoadLocal)
            m_lastLoadName = lastName;
    }
    // Steps one RunCode or Continue may take before the run is reported and aborted (0: no limit).
    void SetStepLimit(uint32_t steps) { m_stepLimit = steps; }

    // Answers the condition; when it is false, formats the message and hands it to the error callback.
    bool Assert(bool condition, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Runs the program (from start, or its code start when null) in a new frame; the final status.
    uint8_t RunCode(pdrProgram* program, const uint8_t* start, const pdrOperand& thisValue);
    // Resumes the top frame after a yield or break; the final status.
    uint8_t Continue();
    // Executes one instruction of the top frame.
    void Step();
    // Executes a base instruction without inline operands (POP, the arithmetic and logic
    // instructions, NOT and COMPARE) on the context as its step would; others are reported.
    void ExecuteOperation(pdrCallContext& context, uint8_t opcode);

    // Enters the next frame for a nested call (the caller begins it); the top context
    // unchanged (reported) when no frame is free.
    pdrCallContext* PushFrame();
    void PopFrame();
    pdrCallContext* GetCurrentContext() { return &m_contexts[m_top]; }
    pdrCallContext* GetContext(uint32_t frame) { return frame < m_frameCount ? &m_contexts[frame] : nullptr; }
    void Break() { m_contexts[m_top].SetStatus(pdrStatus_Break); }
    void Abort() { m_contexts[m_top].SetStatus(pdrStatus_Abort); }

    uint32_t GetTop() const { return m_top; }
    uint32_t GetRunBase() const { return m_runBase; }
    // The frame an abort unwinds to; a host that nests runs puts the outer run's base back.
    void SetRunBase(uint32_t base) { m_runBase = base < m_frameCount ? base : m_runBase; }
    uint32_t GetFrameCount() const { return m_frameCount; }
    uint32_t GetStackSize() const { return m_stackSize; }
    uint32_t GetRegisterCount() const { return m_registerCount; }

    // Whether a step must pass the breakpoint, step-callback or step-limit checks first.
    bool NeedsStepChecks() const;

private:
    uint8_t RunLoop();
    // Runs the context's instructions while nothing needs those checks, the context runs, is the
    // top frame and its pointer lies inside its code (which the caller has checked).
    void RunPlain(pdrCallContext& context);
    // One instruction of the context (the top frame's).
    void Execute(pdrCallContext& context);
    // END and RETURN: back from a local call, else the end of the frame's code.
    void EndOfCode(pdrCallContext& context);
    void ExecutePush(pdrCallContext& context);
    void ExecuteCall(pdrCallContext& context);
    void ExecuteNativeCall(pdrCallContext& context, uint8_t kind);
    void ExecuteAdd(pdrCallContext& context);
    void ExecuteArithmetic(pdrCallContext& context, uint8_t opcode);
    void ExecuteLogic(pdrCallContext& context, uint8_t opcode);
    void ExecuteCompare(pdrCallContext& context);

    void* m_owner;
    uint32_t m_top;
    uint32_t m_runBase;
    uint32_t m_frameCount;
    uint32_t m_stackSize;
    uint32_t m_registerCount;
    uint32_t m_stepLimit;
    uint32_t m_stepsTaken;
    bool m_skipStepCallback;
    memGarbageCollectedPool* m_heap;
    pdrErrorCallback m_errorCallback;
    pdrStepCallback m_stepCallback;
    void* m_stepUserData;
    pdrOpcodeHandler m_handlers[256];
    // How the plain loop runs each opcode: a base instruction in place, the host handler, a
    // host form in place (kPlainHandler + the form), or the instruction's step.
    static constexpr uint8_t kPlainStep = 0, kPlainPush = 1, kPlainPop = 2, kPlainAdd = 3, kPlainJump = 4,
                             kPlainJumpIf = 5, kPlainHandler = 6;
    uint8_t m_plainKinds[256];
    // Heads found followed by their sequence, by program identity and offset (direct-mapped; a
    // program's code stays as it was made); forgotten whenever an opcode's way changes.
    struct HeadCheck
    {
        uint64_t identity = 0;
        int64_t at = -1;
        // The head's locals, while the frame's register stamp is the one noted.
        const pdrCallContext* context = nullptr;
        uint64_t stamp = 0;
        pdrPropertyNode* nodes[3] = {};
        // To 64 bytes: an entry's address is then a shift of its index.
        uint64_t padding = 0;
    };
    static_assert(sizeof(HeadCheck) == 64);
    static constexpr uint32_t kHeadChecks = 16;
    HeadCheck m_headChecks[kHeadChecks];
    void ForgetHeadChecks()
    {
        for (HeadCheck& check : m_headChecks)
            check = HeadCheck();
    }
    pdrOperand* m_lastLoadName;
    std::unique_ptr<pdrCallContext[]> m_contexts;
    std::unique_ptr<pdrOperand[]> m_operands;
    std::unique_ptr<uint32_t[]> m_baseIndices;
};
