#pragma once
// A script machine with a heap for the front-end screens' script methods: the methods published
// under a name are called with text or integer arguments, the machine's reports collected.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Objects/QLN_GlobalObjects.h"

// A script machine with a heap, whose reports are collected, and the UI globals.
struct ScriptMachine
{
    ScriptMachine() : buffer(new uint64_t[kHeapBytes / 8])
    {
        pdrScriptObjectPropertyPool::CreateInstance(256u);
        qlnGlobalObjects::CreateInstance();
        heap = std::make_unique<memGarbageCollectedPool>(buffer.get(), kHeapBytes, 64);
        machine = std::make_unique<pdrVirtualMachine>(this, 64, 16, 64);
        machine->SetHeap(heap.get());
        machine->SetErrorCallback([](pdrVirtualMachine& vm, const char* message) {
            static_cast<ScriptMachine*>(vm.GetOwner())->reports.push_back(message);
        });
    }
    ~ScriptMachine()
    {
        machine.reset();
        heap.reset();
        qlnGlobalObjects::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }
    // Calls the published global with the texts as arguments: whether it succeeded, its result.
    std::pair<bool, pdrOperand> Call(const char* name, std::vector<const char*> texts)
    {
        std::vector<pdrOperand> operands;
        for (const char* text : texts)
            operands.emplace_back(text);
        return CallWith(name, operands);
    }
    // The same with operands of any type.
    std::pair<bool, pdrOperand> CallWith(const char* name, const std::vector<pdrOperand>& operands)
    {
        const pdrOperand method = qlnFindGlobalMethod(pdrOperand(name));
        if (method.GetMethod() == nullptr || method.GetMethod()->GetFreeCallback() == nullptr)
            return {false, pdrOperand()};
        pdrOperand result;
        pdrCallContext* context = machine->PushFrame();
        context->Begin(&result, nullptr, nullptr, pdrOperand());
        pdrArgumentList arguments;
        for (const pdrOperand& operand : operands)
            arguments.Append(operand);
        const bool done = method.GetMethod()->GetFreeCallback()(arguments, *context);
        context->End();
        machine->PopFrame();
        return {done, result};
    }
    // The method object published under the name (null: none).
    static const pdrNativeMethod* Published(const char* name)
    {
        return qlnFindGlobalMethod(pdrOperand(name)).GetMethod();
    }
    static constexpr uint32_t kHeapBytes = 16 * 1024;
    std::unique_ptr<uint64_t[]> buffer;
    std::unique_ptr<memGarbageCollectedPool> heap;
    std::unique_ptr<pdrVirtualMachine> machine;
    std::vector<std::string> reports;
};
