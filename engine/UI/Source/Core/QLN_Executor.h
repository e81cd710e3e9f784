#pragma once
// qlnExecutor: the one script executor of the UI player. It is the UI language and owns the
// virtual machine that runs every movie's byte code; a script command runs to completion
// (yields are continued at once, a break waits for a debugging tool). Failed script checks
// are reported and then break, abort or go on by the process-wide assert mode. Also the hook
// through which movies call into the game.

#include "UI/Core/QLN_Hook.h"
#include "UI/Core/QLN_Language.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <memory>

class memGarbageCollectedPool;
class pdrOperand;
class qlnPindrelCommand;

// What a failed script check does.
enum qlnAssertMode : uint32_t
{
    qlnAssertMode_Break = 0,
    qlnAssertMode_Abort = 1,
    qlnAssertMode_Continue = 2
};

void qlnSetScriptAssertMode(uint32_t mode);
uint32_t qlnGetScriptAssertMode();

class qlnExecutor : public qlnLanguage, public crSingleton<qlnExecutor>
{
public:
    static constexpr uint32_t StackSize = 128;
    static constexpr uint32_t FrameCount = 32;
    static constexpr uint32_t RegisterCount = 256;

    // The machine with the language's operations, the assert handler as its error callback and
    // the heap.
    explicit qlnExecutor(memGarbageCollectedPool* heap);
    ~qlnExecutor() override;

    // Runs the command's program with the "this" until it finishes or aborts; the final status.
    uint8_t Execute(qlnPindrelCommand& command, const pdrOperand& thisValue);
    // Pops every frame above the bottom one (runs left broken or yielded end).
    void UnwindAll();
    // Clears the paused flag of the current command (a debugging tool's resume).
    void ClearPaused();

    qlnPindrelCommand* GetCurrentCommand() const { return m_current; }
    pdrVirtualMachine& GetMachine() { return *m_machine; }

    // The machine's error callback: "Assert failed!" or "Assert failed : ¡%s!", then the mode's action.
    static void OnAssert(pdrVirtualMachine& machine, const char* message);

private:
    std::unique_ptr<pdrVirtualMachine> m_machine;
    qlnPindrelCommand* m_current = nullptr;
};

