/*
 * Keeps a program's breakpoints and constant table, and stops a script at a breakpoint through the
 * machine's step callback. Attach hands the machine a raw pointer to the program; CheckBreakpoint
 * gets it back at a step and sets the break status on the context. The constructor takes a handle
 * from the program registry and the destructor gives it back.
 */
#include "Scripting/PDR_Program.h"

#include <algorithm>
#include <atomic>

#include "Scripting/PDR_Registry.h"
#include "Scripting/PDR_VirtualMachine.h"

namespace
{
std::atomic<uint64_t> s_identities{0};
}  // namespace

pdrProgram::pdrProgram(const uint8_t* code, uint32_t size)
    : m_code(code),
      m_size(code != nullptr ? size : 0),
      m_handle(pdrRegistry_Programs().RegisterNew(this)),
      m_identity(s_identities.fetch_add(1, std::memory_order_relaxed) + 1)
{
    m_constants.assign(kInitialConstants, nullptr);
}

pdrProgram::~pdrProgram()
{
    pdrRegistry_Programs().Unregister(m_handle);
}

void pdrProgram::Attach(pdrVirtualMachine& machine)
{
    machine.SetStepCallback(&pdrProgram::CheckBreakpoint, this);
}

void pdrProgram::CheckBreakpoint(pdrVirtualMachine& machine, void* program)
{
    const pdrProgram* self = static_cast<const pdrProgram*>(program);
    pdrCallContext* context = machine.GetCurrentContext();
    // The machine may be running another program's code, whose offsets could match these
    // breakpoints by chance.
    if (self == nullptr || self->m_breakpoints.empty() || context->GetProgram() != self)
        return;
    const int64_t offset = context->GetInstructionOffset();
    // The range is checked before the cast: offset 0x100000005 would otherwise narrow to 5 and hit
    // a breakpoint there.
    if (offset >= 0 && offset <= int64_t(UINT32_MAX) && self->HasBreakpoint(uint32_t(offset)))
        context->SetStatus(pdrStatus_Break);
}

bool pdrProgram::HasBreakpoint(uint32_t offset) const
{
    return std::find(m_breakpoints.begin(), m_breakpoints.end(), offset) != m_breakpoints.end();
}

void pdrProgram::ToggleBreakpoint(uint32_t offset)
{
    auto found = std::find(m_breakpoints.begin(), m_breakpoints.end(), offset);
    if (found != m_breakpoints.end())
        m_breakpoints.erase(found);
    else
        m_breakpoints.push_back(offset);
}

// A new program's first added constant gets index 64, after the empty entries; after
// ClearConstants the first gets 0.
int32_t pdrProgram::AddConstant(const char* text)
{
    if (m_constants.size() >= kMaxConstants)
        return -1;
    m_constants.push_back(text);
    ++m_constantsRevision;
    return int32_t(m_constants.size() - 1);
}
