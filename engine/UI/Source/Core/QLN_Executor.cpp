/*
 * Runs UI movie commands on one virtual machine and turns failed script checks into a report and a
 * machine action. A run starts with RunCode and goes on through Continue until its status shows
 * finished or aborted. Runs may nest, so the current command and the machine's run base are saved
 * first and put back at the end. The assert mode and the game hook belong to the process, not to
 * the executor.
 */
#include "UI/Core/QLN_Executor.h"

#include "Profiling/CR_Profiler.h"
#include "Scripting/PDR_Operand.h"
#include "Scripting/PDR_Program.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Resources/QLN_Sprite.h"

#include <atomic>
#include <thread>

namespace
{
std::atomic<uint32_t> s_assertMode{qlnAssertMode_Abort};

qlnHookInstallation s_hook;

class ExecuteProfileScope
{
public:
    ExecuteProfileScope() { crExecutionProfiling_Begin("Executor::Execute"); }
    ~ExecuteProfileScope() { crExecutionProfiling_End(); }
    ExecuteProfileScope(const ExecuteProfileScope&) = delete;
    ExecuteProfileScope& operator=(const ExecuteProfileScope&) = delete;
};
}  // namespace

void qlnSetScriptAssertMode(uint32_t mode) { s_assertMode.store(mode); }

uint32_t qlnGetScriptAssertMode() { return s_assertMode.load(); }

qlnExecutor::qlnExecutor(memGarbageCollectedPool* heap)
    : m_machine(std::make_unique<pdrVirtualMachine>(this, StackSize, FrameCount, RegisterCount))
{
    // Installs the handler table as it stands now; a handler set later does not reach this machine
    // until the operations are registered again.
    RegisterOperations(*m_machine);
    m_machine->SetErrorCallback(&qlnExecutor::OnAssert);
    m_machine->SetHeap(heap);
}

qlnExecutor::~qlnExecutor() = default;

uint8_t qlnExecutor::Execute(qlnPindrelCommand& command, const pdrOperand& thisValue)
{
    ExecuteProfileScope scope;
    qlnPindrelCommand* const previous = m_current;
    // A run nested in another's instruction must not leave the outer run's abort base behind.
    const uint32_t outerBase = m_machine->GetRunBase();
    m_current = &command;
    command.m_paused.store(0);
    // A counted "this" is held for the run (the copy takes a count).
    const pdrOperand held = thisValue.IsCounted() ? thisValue : pdrOperand();
    (void)held;

    pdrProgram& program = command.GetProgram();
    // An unchanged top with neither end bit set means no frame was pushed. Without this check the
    // loop below would call Continue on whatever frame lies beneath.
    const uint32_t topBefore = m_machine->GetTop();
    uint8_t status = m_machine->RunCode(&program, program.GetCode(), thisValue);
    // No free frame (reported): the run never started and no tool could resume it.
    if (m_machine->GetTop() == topBefore && (status & (pdrStatus_Finished | pdrStatus_Abort)) == 0)
        status = pdrStatus_Abort;
    while ((status & (pdrStatus_Finished | pdrStatus_Abort)) == 0)
    {
        // A break holds this thread here until the flag is 0 again, so the resume has to come from
        // another thread. Without the break bit the run continues at once.
        if ((status & pdrStatus_Break) != 0)
        {
            command.m_paused.store(1);
            while (command.m_paused.load() != 0)
                std::this_thread::yield();
        }
        status = m_machine->Continue();
    }

    m_machine->SetRunBase(outerBase);
    m_current = previous;
    ResetRunState();
    return status;
}

void qlnExecutor::UnwindAll()
{
    while (m_machine->GetTop() > 0)
        m_machine->PopFrame();
}

void qlnExecutor::ClearPaused()
{
    if (m_current != nullptr)
        m_current->m_paused.store(0);
}

void qlnExecutor::OnAssert(pdrVirtualMachine& machine, const char* message)
{
    if (message == nullptr || message[0] == '\0')
        qlnDebugError("Assert failed!");
    else
        qlnDebugError("Assert failed : \xC2\xA1%s!", message);
    // Read at each failed check, so a new mode counts from the next one. Continue, or a value
    // outside the enum, leaves the machine running after the report.
    switch (s_assertMode.load())
    {
    case qlnAssertMode_Break:
        machine.Break();
        break;
    case qlnAssertMode_Abort:
        machine.Abort();
        break;
    default:
        break;
    }
}

qlnHookInstallation qlnSetHookFunctionCallback(qlnHookCallback function, void* object, int32_t value)
{
    // Copied before the overwrite, so a caller can restore it by passing its three fields back.
    const qlnHookInstallation previous = s_hook;
    s_hook = qlnHookInstallation{function, object, value};
    return previous;
}

int32_t qlnCallHook(const char* text)
{
    if (s_hook.function == nullptr)
        return 0;
    return s_hook.function(text != nullptr ? text : "", s_hook.object, s_hook.value);
}
