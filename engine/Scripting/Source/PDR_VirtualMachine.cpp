/*
 * Owns the frames of the virtual machine and drives the runs through them. RunCode begins a frame
 * above the current one and RunLoop executes until the top context has a status, choosing on each
 * pass between the fast RunPlain and single instructions with checks. A finished or aborted run
 * has its frames popped; one that breaks or yields keeps them, so that Continue can resume it. The
 * base index of a frame tells EndOfCode whether the end of its code ends the run or just returns
 * to the frame below.
 */
#include "Scripting/PDR_VirtualMachine.h"

#include <cstdarg>

#include "Scripting/PDR_Program.h"
#include "Profiling/CR_Profiler.h"
#include "Utility/CR_CStr.h"

namespace
{
// Closes the profiling scope it opened on every way out.
class VmProfileScope
{
public:
    explicit VmProfileScope(const char* name) { crExecutionProfiling_Begin(name); }
    ~VmProfileScope() { crExecutionProfiling_End(); }
    // A copy would close the same scope a second time, so copying is ruled out.
    VmProfileScope(const VmProfileScope&) = delete;
    VmProfileScope& operator=(const VmProfileScope&) = delete;
};
}  // namespace

// At least one frame is made even when none is asked for, because m_contexts[m_top] is used with
// m_top at 0.
pdrVirtualMachine::pdrVirtualMachine(void* owner, uint32_t stackSize, uint32_t frameCount, uint32_t registerCount)
    : m_owner(owner),
      m_top(0),
      m_runBase(0),
      m_frameCount(frameCount > 0 ? frameCount : 1),
      m_stackSize(stackSize),
      m_registerCount(registerCount),
      m_stepLimit(0),
      m_stepsTaken(0),
      m_skipStepCallback(false),
      m_heap(nullptr),
      m_errorCallback(nullptr),
      m_stepCallback(nullptr),
      m_stepUserData(nullptr),
      m_lastLoadName(nullptr)
{
    for (pdrOpcodeHandler& handler : m_handlers)
        handler = nullptr;
    // An opcode takes the full step unless a faster way is entered for it, so an unknown one still
    // reaches the report in Execute.
    for (uint8_t& kind : m_plainKinds)
        kind = kPlainStep;
    m_plainKinds[pdrOpcode_Push] = kPlainPush;
    m_plainKinds[pdrOpcode_Pop] = kPlainPop;
    m_plainKinds[pdrOpcode_Add] = kPlainAdd;
    m_plainKinds[pdrOpcode_Jump] = kPlainJump;
    m_plainKinds[pdrOpcode_JumpIf] = kPlainJumpIf;
    // One array serves all frames, each with its stack first and its registers after it. With 64
    // stack slots and 8 registers, frame 2 starts at operand 144 and its registers at 208.
    const uint32_t perFrame = m_stackSize + m_registerCount;
    m_operands.reset(new pdrOperand[size_t(perFrame) * m_frameCount]);
    m_contexts.reset(new pdrCallContext[m_frameCount]);
    m_baseIndices.reset(new uint32_t[m_frameCount]);
    for (uint32_t frame = 0; frame < m_frameCount; ++frame)
    {
        pdrOperand* storage = &m_operands[size_t(perFrame) * frame];
        m_contexts[frame].Bind(this, m_stackSize > 0 ? storage : nullptr, m_stackSize,
                               m_registerCount > 0 ? storage + m_stackSize : nullptr, m_registerCount);
        m_baseIndices[frame] = frame;
    }
}

pdrVirtualMachine::~pdrVirtualMachine()
{
    // Contexts first: their locals and "this" may hold references the operands keep alive.
    m_contexts.reset();
    m_operands.reset();
}

// Returns the condition, so callers can branch on it whether or not a callback is set. The message
// is formatted only when there is a callback to receive it, and its buffer lasts only for that
// call.
bool pdrVirtualMachine::Assert(bool condition, const char* format, ...)
{
    if (condition || m_errorCallback == nullptr)
        return condition;
    char message[kMessageSize];
    va_list arguments;
    va_start(arguments, format);
    crCStr_FormatV(message, sizeof(message), format, arguments);
    va_end(arguments);
    m_errorCallback(*this, message);
    return false;
}

uint8_t pdrVirtualMachine::RunCode(pdrProgram* program, const uint8_t* start, const pdrOperand& thisValue)
{
    VmProfileScope scope("pdrVirtualMachine::RunCode");
    // The depth an abort unwinds to, so it is taken before the new frame is counted.
    m_runBase = m_top;
    // Frame 0 stays below the first run: with 4 frames, m_top reaches 3 at most.
    if (m_top + 1 >= m_frameCount) [[unlikely]]
    {
        Assert(false, "Unable to recurse this deep, code needs to be simplified");
        return pdrStatus_Break;
    }
    if (program != nullptr)
        program->Attach(*this);
    ++m_top;
    // A frame that is its own base marks the start of a run; EndOfCode finishes the run there.
    m_baseIndices[m_top] = m_top;
    m_contexts[m_top].Begin(nullptr, program, start, thisValue);
    m_stepsTaken = 0;
    m_skipStepCallback = false;
    return RunLoop();
}

uint8_t pdrVirtualMachine::Continue()
{
    VmProfileScope scope("pdrVirtualMachine::RunCode");
    // RunLoop stops at once on a status other than 0, so the one that ended the last call must go
    // first. The step count also starts afresh.
    m_contexts[m_top].ClearStatus();
    m_stepsTaken = 0;
    // The instruction that stopped the run is not checked again: a breakpoint there would
    // otherwise stop every resumption before it runs.
    m_skipStepCallback = true;
    return RunLoop();
}

// RunPlain asks this again after each handler or step, so a limit or callback set by one takes
// effect from the next instruction.
bool pdrVirtualMachine::NeedsStepChecks() const
{
    if (m_skipStepCallback || m_stepLimit != 0)
        return true;
    // The breakpoint check of a program without breakpoints is skipped: it would find none.
    return m_stepCallback != nullptr &&
           !(m_stepCallback == &pdrProgram::CheckBreakpoint && m_stepUserData != nullptr &&
             !static_cast<const pdrProgram*>(m_stepUserData)->HasBreakpoints());
}

uint8_t pdrVirtualMachine::RunLoop()
{
    for (;;)
    {
        // Looked up on every pass, since the last instruction may have pushed or popped a frame.
        pdrCallContext& context = m_contexts[m_top];
        if (context.GetStatus() != 0)
            break;
        if (!context.CheckInstructionPointer())
        {
            // Nothing at the pointer to run: unless the error handling stopped the run, it ends here.
            if (context.GetStatus() == 0)
                context.SetStatus(pdrStatus_Abort);
            break;
        }
        if (!NeedsStepChecks())
        {
            RunPlain(context);
            continue;
        }
        if (m_skipStepCallback)
            m_skipStepCallback = false;
        else if (m_stepCallback != nullptr &&
                 !(m_stepCallback == &pdrProgram::CheckBreakpoint && m_stepUserData != nullptr &&
                   !static_cast<const pdrProgram*>(m_stepUserData)->HasBreakpoints()))
        {
            m_stepCallback(*this, m_stepUserData);
            // Only the callback can have stopped the run since the check above.
            if (context.GetStatus() != 0)
                break;
        }
        // With a limit of 100, a hundred instructions run and the next is refused. A limit of 0
        // means none.
        if (m_stepLimit != 0 && ++m_stepsTaken > m_stepLimit)
        {
            Assert(false, "Script ran for more than %u steps", m_stepLimit);
            context.SetStatus(pdrStatus_Abort);
            break;
        }
        Execute(context);
    }

    // Read before any frame is popped, while the context that stopped is still the top one.
    const uint8_t status = m_contexts[m_top].GetStatus();
    if ((status & pdrStatus_Finished) != 0)
        PopFrame();
    if ((status & pdrStatus_Abort) != 0)
    {
        while (m_top > m_runBase)
            PopFrame();
    }
    return status;
}

// Past the last frame it reports and returns the current top context, with m_top unchanged.
pdrCallContext* pdrVirtualMachine::PushFrame()
{
    if (m_top + 1 >= m_frameCount) [[unlikely]]
    {
        Assert(false, "Unable to recurse this deep, script needs to be simplified. (PS You'll probably need to reset "
                      "the program after this error).");
        return &m_contexts[m_top];
    }
    ++m_top;
    // Inherits the base of the frame below, so the end of this frame's code returns there instead
    // of finishing the run.
    m_baseIndices[m_top] = m_baseIndices[m_top - 1];
    return &m_contexts[m_top];
}

// Frame 0 is never popped.
void pdrVirtualMachine::PopFrame()
{
    if (m_top == 0)
        return;
    pdrCallContext& context = m_contexts[m_top];
    context.Leave();
    // An unwound frame's locals go too, not only those of a frame whose code ended.
    context.GetLocals().Clear();
    --m_top;
}

void pdrVirtualMachine::EndOfCode(pdrCallContext& context)
{
    // A local call returns inside the same frame, which keeps its program and locals.
    if (context.ReturnFromLocal())
        return;
    context.ClearProgram();
    context.GetLocals().Clear();
    // The base frame is left in place with its status set, so that RunLoop can read the status and
    // then pop it.
    if (m_baseIndices[m_top] == m_top)
        context.SetStatus(pdrStatus_Finished);
    else
        PopFrame();
}
