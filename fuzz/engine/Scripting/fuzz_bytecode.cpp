// Runs each input as script byte code: the first byte chooses what a failed check does (bit 0:
// abort the run, bit 1: break it), the rest is the program. The machine has host opcodes, a
// registered native, constants and a script heap, and a step limit: every run must end without
// reading outside the code, the constants or the stacks, and leave no frame or heap count behind.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_Program.h"
#include "Scripting/PDR_Registry.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"

namespace
{
uint8_t g_mode = 0;
pdrScriptObject* g_object = nullptr;

void OnError(pdrVirtualMachine& machine, const char*)
{
    if ((g_mode & 1) != 0)
        machine.Abort();
    else if ((g_mode & 2) != 0)
        machine.Break();
}

bool Native(pdrArgumentList& arguments, pdrCallContext& context)
{
    context.SetReturnValue(arguments.Get(0));
    return true;
}

bool Member(void*, pdrArgumentList& arguments, pdrCallContext& context)
{
    context.SetReturnValue(pdrOperand(arguments.GetCount()));
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    pdrScriptObjectPropertyPool::CreateInstance(4096);
    pdrNative_Register(&Native);
    static pdrScriptObject object;
    static pdrNativeMethod method(&object, &Member, nullptr);
    object.SetProperty("m", pdrOperand(&method));
    g_object = &object;
    pdrRegistry_Objects().Register(&object);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    g_mode = data[0];
    // The code in a buffer of its own size: a read past it is caught by the sanitizer.
    std::vector<uint8_t> code(data + 1, data + size);
    std::unique_ptr<uint64_t[]> heapBuffer(new uint64_t[1024]);
    memGarbageCollectedPool heap(heapBuffer.get(), 8192, 64);
    const uint32_t freeNodes = pdrScriptObjectPropertyPool::GetInstance()->GetFreeCount();
    {
        pdrVirtualMachine machine(nullptr, 16, 8, 8);
        machine.SetHeap(&heap);
        machine.SetErrorCallback(&OnError);
        machine.SetStepLimit(4096);
        // 18 pushes the host's object, 19 and 20 set and read a local by the name on the stack.
        machine.SetOpcodeHandler(18, [](pdrCallContext& context) { context.Push(pdrOperand(g_object)); });
        machine.SetOpcodeHandler(19, [](pdrCallContext& context) {
            const pdrOperand value = context.Pop();
            context.DefineLocal(pdrString(context.Pop()), value);
        });
        machine.SetOpcodeHandler(20, [](pdrCallContext& context) { context.Push(context.GetLocal(context.Pop())); });
        pdrProgram program(code.empty() ? nullptr : code.data(), uint32_t(code.size()));
        program.AddConstant("constant");
        program.ToggleBreakpoint(3);
        uint8_t status = machine.RunCode(&program, nullptr, pdrOperand());
        for (int resume = 0; resume < 8 && (status & (pdrStatus_Yielded | pdrStatus_Break)) != 0; ++resume)
            status = machine.Continue();
        while (machine.GetTop() > 0)
            machine.PopFrame();
    }
    if (pdrScriptObjectPropertyPool::GetInstance()->GetFreeCount() != freeNodes)
        std::abort();
    return 0;
}
