/*
 * Holds the state of a script call while it runs: code position, operand stack, registers,
 * parameters and the return addresses of local calls. Bind lends it the stack and register
 * storage, Begin points it at a program, and Leave drops what the call still holds. In between,
 * inline operands are read through CheckRead, which aborts the call rather than read outside the
 * code. The Remember methods note where a constant name was found, or that it was absent, stamped
 * with an epoch and a map revision by which an outdated note can be told.
 */
#include <cstring>

#include "Scripting/PDR_Program.h"
#include "Scripting/PDR_VirtualMachine.h"

pdrCallContext::pdrCallContext()
    : m_machine(nullptr),
      m_status(0),
      m_hasInstruction(false),
      m_instruction(0),
      m_stackCapacity(0),
      m_stack(nullptr),
      m_stackTop(0),
      m_program(nullptr),
      m_code(nullptr),
      m_codeSize(0),
      m_registerCount(0),
      m_registers(nullptr),
      m_registersUsed(0),
      m_parametersUsed(0),
      m_returnTarget(nullptr)
{
    m_returnStack.reserve(kReturnStackReserve);
}

pdrCallContext::~pdrCallContext() {}

// Keeps only the pointers, so the storage must outlive its use here. A null array gets capacity 0,
// which makes the range checks in PushNull and SetRegister refuse it before it is dereferenced.
void pdrCallContext::Bind(pdrVirtualMachine* machine, pdrOperand* stack, uint32_t stackCapacity, pdrOperand* registers,
                          uint32_t registerCount)
{
    m_machine = machine;
    m_stack = stack;
    m_stackCapacity = stack != nullptr ? stackCapacity : 0;
    m_stackTop = 0;
    m_registers = registers;
    m_registerCount = registers != nullptr ? registerCount : 0;
}

// Without a bound machine a failed condition goes unreported, but it is still returned, so callers
// can check and bail out in one expression.
bool pdrCallContext::Report(bool condition, const char* message)
{
    if (!condition && m_machine != nullptr)
        m_machine->Assert(false, "%s", message);
    return condition;
}

bool pdrCallContext::ReportFullStack()
{
    return Report(false, "Operand stack is full");
}

void pdrCallContext::ReportEmptyStack()
{
    Report(false, "Attempting to pop from operand stack when it is empty");
}

// Parameters and registers are left alone, so values set before Begin are still there for the new
// call; End is what clears them.
void pdrCallContext::Begin(pdrOperand* returnTarget, pdrProgram* program, const uint8_t* start, const pdrOperand& thisValue)
{
    m_returnTarget = returnTarget;
    m_program = program;
    m_code = program != nullptr ? program->GetCode() : nullptr;
    m_codeSize = program != nullptr ? int64_t(program->GetSize()) : 0;
    m_hasInstruction = false;
    m_instruction = 0;
    UpdateSlotsLive();
    if (program != nullptr)
    {
        // With a null start, execution begins at offset 0.
        m_hasInstruction = true;
        // Offsets, not addresses: a start outside the code is caught by the pointer check.
        if (start != nullptr)
            m_instruction = reinterpret_cast<intptr_t>(start) - reinterpret_cast<intptr_t>(program->GetCode());
    }
    m_this = thisValue;
    m_status = 0;
    // Operands left on the stack give their references back now, not when overwritten.
    while (m_stackTop > 0)
        m_stack[--m_stackTop] = pdrOperand();
    m_returnStack.clear();
}

void pdrCallContext::Leave()
{
    m_returnTarget = nullptr;
    m_program = nullptr;
    m_code = nullptr;
    m_codeSize = 0;
    m_hasInstruction = false;
    m_instruction = 0;
    UpdateSlotsLive();
    m_this = pdrOperand();
    m_status = 0;
    while (m_stackTop > 0)
        m_stack[--m_stackTop] = pdrOperand();
    m_returnStack.clear();
    End();
}

// Also leaves the bound arrays in place. A write to m_registers or m_parameters that does not
// raise the used count would escape this clearing and keep its reference.
void pdrCallContext::End()
{
    // Only the slots written since the last clear can hold anything.
    for (uint32_t i = 0; i < m_parametersUsed; ++i)
        m_parameters[i] = pdrOperand();
    for (uint32_t i = 0; i < m_registersUsed; ++i)
        m_registers[i] = pdrOperand();
    m_parametersUsed = 0;
    m_registersUsed = 0;
}

// Gives the text of a constant name if its slot may be remembered, or null if the name is not a
// constant of the current program. It may start a new epoch, so callers must run it before they
// read m_slotEpoch.
const char* pdrCallContext::PrepareSlots(const pdrOperand& name)
{
    if (name.GetType() != pdrType_Constant || m_program == nullptr || name.GetConstantProgram() != m_program->GetHandle())
        return nullptr;
    // The address alone does not identify a program, because a new one can be allocated where an
    // old one was freed; handle and identity are compared as well.
    if (m_program != m_slotProgram || m_program->GetHandle() != m_slotProgramHandle ||
        m_program->GetIdentity() != m_slotProgramIdentity)
    {
        // Raising the epoch outdates the notes in all four slot tables at once, without visiting
        // them.
        ++m_slotEpoch;
        m_slotProgram = m_program;
        m_slotProgramHandle = m_program->GetHandle();
        m_slotProgramIdentity = m_program->GetIdentity();
        m_slotsLive = true;
        RenewLocalRegisters();
    }
    return m_program->FindConstant(name.GetConstantIndex());
}

namespace
{
// What every remembered slot keeps; the slot, for the fields of its own kind.
template <typename Slot>
Slot& PdrFillSlot(Slot& slot, pdrPropertyNode* node, const char* text, uint64_t epoch, uint64_t revision, uint16_t index)
{
    slot.node = node;
    slot.text = text;
    slot.epoch = epoch;
    slot.mapRevision = revision;
    slot.index = index;
    return slot;
}
} // namespace

void pdrCallContext::RememberLocal(const pdrOperand& name, pdrPropertyNode* local)
{
    const char* text = local != nullptr ? PrepareSlots(name) : nullptr;
    if (text == nullptr)
        return;
    const uint16_t index = name.GetConstantIndex();
    // Constants whose indices differ by a multiple of kSlotCount share a slot and the latest wins,
    // so the full index is stored to tell them apart.
    PdrFillSlot(m_localSlots[index % kSlotCount], local, text, m_slotEpoch, m_locals.GetProperties().GetRevision(),
                index);
}

void pdrCallContext::RememberMember(const pdrOperand& name, const pdrPropertyMap& properties, pdrPropertyNode* node)
{
    const char* text = node != nullptr ? PrepareSlots(name) : nullptr;
    if (text == nullptr)
        return;
    const uint16_t index = name.GetConstantIndex();
    PdrFillSlot(m_memberSlots[index % kSlotCount], node, text, m_slotEpoch, properties.GetRevision(), index).map =
        &properties;
}

// The map's address is stored with its revision, since a revision number means something only for
// the map it came from.
void pdrCallContext::RememberAbsent(const pdrOperand& name, const pdrPropertyMap& properties)
{
    const char* text = PrepareSlots(name);
    if (text == nullptr)
        return;
    const uint16_t index = name.GetConstantIndex();
    // A null node marks the name as looked up and not found.
    auto& slot = PdrFillSlot(m_absentSlots[index % kSlotCount], nullptr, text, m_slotEpoch, properties.GetRevision(), index);
    slot.map = &properties;
    slot.count = properties.GetCount();
}

void pdrCallContext::RememberProperty(const pdrOperand& name, const pdrPropertyMap& properties, pdrPropertyNode* node)
{
    const char* text = node != nullptr ? PrepareSlots(name) : nullptr;
    if (text == nullptr)
        return;
    const uint16_t index = name.GetConstantIndex();
    auto& slot = PdrFillSlot(m_propertySlots[index % kSlotCount], node, text, m_slotEpoch, properties.GetRevision(), index);
    slot.map = &properties;
    // The state of the locals is recorded too, so a change to them after this lookup can be
    // noticed.
    slot.localsRevision = m_locals.GetProperties().GetRevision();
    slot.localsCount = m_locals.GetProperties().GetCount();
}

pdrOperand* pdrCallContext::PushNull()
{
    if (!Report(m_stackTop < m_stackCapacity, "Operand stack is full"))
        return nullptr;
    pdrOperand* slot = &m_stack[m_stackTop++];
    *slot = pdrOperand();
    return slot;
}

bool pdrCallContext::PushRegister(uint32_t index)
{
    if (!Report(index < m_registerCount, "Register index outside of allocated register space"))
        return false;
    return Push(m_registers[index]);
}

bool pdrCallContext::SetRegister(uint32_t index, const pdrOperand& operand)
{
    if (!Report(index < m_registerCount, "Register index outside of allocated register space"))
        return false;
    m_registers[index] = operand;
    // A high-water mark: writing only register 5 sets it to 6, and End then clears registers 0 to
    // 5.
    if (index >= m_registersUsed)
        m_registersUsed = index + 1;
    return true;
}

const uint8_t* pdrCallContext::GetInstructionPointer() const
{
    if (m_program == nullptr || !m_hasInstruction || m_instruction < 0 || m_instruction >= int64_t(m_program->GetSize()))
        return nullptr;
    return m_program->GetCode() + m_instruction;
}

const uint8_t* pdrCallContext::GetCode() const
{
    return m_program != nullptr ? m_program->GetCode() : nullptr;
}

// The sum is 64-bit, so a large count cannot wrap past the test. In 10 bytes of code, an 8-byte
// read passes at offset 2 (2 + 8 = 10) and fails at offset 3.
bool pdrCallContext::CheckRead(uint32_t bytes)
{
    if (m_program != nullptr && m_hasInstruction && m_instruction >= 0 &&
        m_instruction + int64_t(bytes) <= int64_t(m_program->GetSize()))
        return true;
    Report(false, "Instruction operands run past the end of the code");
    SetStatus(pdrStatus_Abort);
    return false;
}

bool pdrCallContext::ReadFloat64(double& value)
{
    if (!CheckRead(8))
        return false;
    const uint8_t* at = m_program->GetCode() + m_instruction;
    uint64_t bits = 0;
    // Builds the value from the last byte down, so the code is read as little-endian on any host
    // and at any alignment. 1.0 is stored as six 00 bytes, F0, 3F and gives 0x3FF0000000000000.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | at[i];
    std::memcpy(&value, &bits, sizeof(value));
    m_instruction += 8;
    return true;
}

bool pdrCallContext::ReadText(const char*& text)
{
    if (!CheckRead(1))
        return false;
    const uint8_t* at = m_program->GetCode() + m_instruction;
    const size_t room = size_t(int64_t(m_program->GetSize()) - m_instruction);
    const uint8_t* terminator = pdrProgram_FindTextEnd(at, room);
    if (terminator == nullptr)
    {
        // Moving to the end first makes CheckRead fail, so unterminated text takes the same report
        // and abort as any other short read.
        m_instruction = m_program->GetSize();
        return CheckRead(1);
    }
    text = reinterpret_cast<const char*>(at);
    m_instruction += terminator - at + 1;
    return true;
}

bool pdrCallContext::PushReturnAddress(int64_t offset)
{
    if (!Report(m_returnStack.size() < kMaxReturnDepth, "Local calls nest too deep"))
        return false;
    // An offset that does not fit 32 bits is stored as UINT32_MAX instead of being truncated to
    // one that might lie inside the code.
    m_returnStack.push_back(offset < 0 || offset > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(offset));
    return true;
}

bool pdrCallContext::ReturnFromLocal()
{
    if (m_returnStack.empty())
        return false;
    SetInstructionOffset(m_returnStack.back());
    m_returnStack.pop_back();
    return true;
}

// Returns an empty text rather than null on failure, so the result can be used as a string without
// a check.
const char* pdrCallContext::GetConstant(uint16_t index)
{
    if (!Report(m_program != nullptr && index < m_program->GetConstantCount(),
                "Constant index points outside the constant table"))
        return "";
    const char* text = m_program->FindConstant(index);
    return text != nullptr ? text : "";
}

// 0xFFFF is the failure result, also when no program is set.
uint16_t pdrCallContext::AddConstant(const char* text)
{
    const int32_t index = m_program != nullptr ? m_program->AddConstant(text) : -1;
    if (!Report(index >= 0, "Constant table is full"))
        return 0xFFFF;
    return uint16_t(index);
}

void pdrCallContext::ClearConstants()
{
    if (m_program != nullptr)
        m_program->ClearConstants();
}

// The value is dropped when the caller gave no target, and also after Leave, which clears the
// target.
void pdrCallContext::SetReturnValue(const pdrOperand& value)
{
    if (m_returnTarget != nullptr)
        *m_returnTarget = value;
}

bool pdrCallContext::SetParameter(const pdrOperand& value, uint32_t index, int32_t registerIndex)
{
    if (!Report(index < kParameterCount, "Pindrel only supports a maximum of 8 parameters to a function"))
        return false;
    m_parameters[index] = value;
    if (index >= m_parametersUsed)
        m_parametersUsed = index + 1;
    // -1 means no register copy. Any other negative index becomes a huge unsigned one, which
    // SetRegister refuses.
    if (registerIndex != -1)
        SetRegister(uint32_t(registerIndex), value);
    return true;
}
