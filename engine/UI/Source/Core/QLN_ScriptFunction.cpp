#include "UI/Core/QLN_ScriptFunction.h"

#include <cstring>
#include <new>

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_Program.h"
#include "Scripting/PDR_Registry.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"

const char* qlnCurrentMethodName = nullptr;

namespace
{
void ScriptFunctionDestroyInHeap(void* data)
{
    static_cast<qlnScriptFunction*>(data)->~qlnScriptFunction();
}

void ScriptFunctionMethodDestroyInHeap(void* data)
{
    static_cast<pdrNativeMethod*>(data)->~pdrNativeMethod();
}

// A block of the type's size whose count the handle holds; the empty handle when it does not fit.
template <class T>
memGCHandle AllocateInHeap(memGarbageCollectedPool* heap, memGCDestructor destructor, T*& data)
{
    data = nullptr;
    if (heap == nullptr)
        return memGCHandle();
    const int32_t id = heap->Allocate(sizeof(T), true, destructor);
    if (id < 0)
        return memGCHandle();
    data = static_cast<T*>(heap->Lookup(id));
    return memGCHandle(heap, id);
}

// A call that cannot be made: the arguments go and Null is its result.
void DropCall(pdrCallContext& context, int32_t count)
{
    pdrNativeCall_DropArguments(context, count > 0 ? uint32_t(count) : 0u);
    context.Push(pdrOperand());
}

const char* CurrentMethodName()
{
    return qlnCurrentMethodName != nullptr ? qlnCurrentMethodName : "";
}
}  // namespace

void qlnScriptFunction::Set(const pdrProgram& code, uint32_t parameters, uint32_t registers,
                            const pdrOperand& currentObject)
{
    program = code.GetHandle();
    parameterCount = parameters;
    registerOffset = registers;
    thisValue = currentObject.BorrowedCopy();
}

pdrProgram* qlnScriptFunction::GetProgram() const
{
    return static_cast<pdrProgram*>(pdrRegistry_Programs().Find(program));
}

uint8_t qlnScriptFunction::GetRegisterByte(const pdrProgram& code, uint32_t index) const
{
    const uint64_t at = uint64_t(registerOffset) + index;
    return at < code.GetSize() ? code.GetCode()[at] : 0;
}

void qlnScriptFunction::GetParameterNames(const pdrProgram& code, const char** names, uint32_t count) const
{
    const uint8_t* bytes = code.GetCode();
    uint64_t at = uint64_t(registerOffset) + parameterCount;
    for (uint32_t i = 0; i < count; ++i)
    {
        names[i] = nullptr;
        if (i >= parameterCount || at >= code.GetSize())
            continue;
        const uint8_t* nul = pdrProgram_FindTextEnd(bytes + at, size_t(code.GetSize() - at));
        if (nul == nullptr)
        {
            at = code.GetSize();
            continue;
        }
        names[i] = reinterpret_cast<const char*>(bytes + at);
        at = uint64_t(nul - bytes) + 1;
    }
}

memGCHandle qlnNewScriptObject(memGarbageCollectedPool* heap)
{
    return pdrScriptObject::NewInHeap(heap);
}

memGCHandle qlnNewScriptFunction(memGarbageCollectedPool* heap)
{
    qlnScriptFunction* data;
    memGCHandle handle = AllocateInHeap(heap, ScriptFunctionDestroyInHeap, data);
    if (data != nullptr)
        ::new (data) qlnScriptFunction{0, 0, 0, pdrOperand()};
    return handle;
}

memGCHandle qlnNewScriptFunctionMethod(memGarbageCollectedPool* heap, const pdrOperand& record, uint16_t entry)
{
    pdrNativeMethod* data;
    memGCHandle handle = AllocateInHeap(heap, ScriptFunctionMethodDestroyInHeap, data);
    if (data != nullptr)
        ::new (data) pdrNativeMethod(record, entry);
    return handle;
}

pdrOperand qlnScriptFunctionOperand(const memGCHandle& record)
{
    pdrOperand operand;
    if (!record.IsEmpty())
        operand.SetReference(record, pdrType_Object);
    return operand;
}

pdrOperand qlnMethodOperand(const memGCHandle& method)
{
    pdrOperand operand;
    if (!method.IsEmpty())
        operand.SetReference(method, pdrType_Method);
    return operand;
}

qlnScriptFunction* qlnGetScriptFunction(const pdrOperand& record)
{
    // Only a heap block is a record: a host object's handle is something else.
    if (record.GetType() != pdrType_Object || !record.IsReference())
        return nullptr;
    return static_cast<qlnScriptFunction*>(record.GetObject());
}

void qlnInvokeNativeMethod(pdrCallContext& context, void* object, pdrNativeMemberFunction member,
                           pdrNativeFunction function, const pdrOperand& thisValue)
{
    pdrArgumentList arguments;
    if (!pdrNativeCall_PopArguments(context, arguments))
        return;
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    if (machine == nullptr)
    {
        context.Push(pdrOperand());
        return;
    }
    const uint32_t top = machine->GetTop();
    pdrCallContext* frame = machine->PushFrame();
    if (machine->GetTop() == top)
    {
        // No free frame (reported): nothing is called.
        context.Push(pdrOperand());
        return;
    }
    frame->Begin(context.PushNull(), nullptr, nullptr, thisValue);
    if (object != nullptr && member != nullptr)
        member(object, arguments, *frame);
    else if (function != nullptr)
        function(arguments, *frame);
    // Frames a native left behind go with its own.
    while (machine->GetTop() > top)
        machine->PopFrame();
}

void qlnInvokeScriptFunction(pdrCallContext& context, const pdrOperand& record, uint16_t entry)
{
    const int32_t count = context.Pop().GetInt();
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    const qlnScriptFunction* function = qlnGetScriptFunction(record);
    if (function == nullptr)
    {
        if (machine != nullptr)
            machine->Assert(false, "Script function '%s' has no function record", CurrentMethodName());
        DropCall(context, count);
        return;
    }
    if (count < 0 || uint32_t(count) != function->parameterCount)
    {
        if (machine != nullptr)
            machine->Assert(false,
                            "Incorrect parameter count (%d, expected %d) while attempting to execute script object "
                            "method '%s'.",
                            count, int32_t(function->parameterCount), CurrentMethodName());
        pdrNativeCall_DropArguments(context, count > 0 ? uint32_t(count) : 0u);
        return;
    }
    pdrProgram* program = function->GetProgram();
    if (program == nullptr || machine == nullptr)
    {
        if (machine != nullptr)
            machine->Assert(false, "Script function '%s' has lost its code", CurrentMethodName());
        DropCall(context, count);
        return;
    }
    const uint32_t top = machine->GetTop();
    pdrCallContext* frame = machine->PushFrame();
    if (machine->GetTop() == top)
    {
        DropCall(context, count);
        return;
    }
    // The record may go while its arguments are popped (one of them may hold its last owner's
    // count): the frame works from a copy ("this" stays borrowed).
    const qlnScriptFunction called = *function;
    frame->SetParameter(called.thisValue, 0, 0);
    // Parameters without a register become locals of their names once the frame has begun.
    constexpr uint32_t kNamed = pdrCallContext::kParameterCount - 1;
    const char* names[kNamed];
    called.GetParameterNames(*program, names, kNamed);
    uint32_t named = 0;
    for (uint32_t i = 0; i < uint32_t(count); ++i)
    {
        const uint8_t registerByte = called.GetRegisterByte(*program, i);
        const pdrOperand value = context.Pop();
        if (frame->SetParameter(value, i + 1, registerByte != 0 ? int32_t(registerByte) - 1 : -1) &&
            registerByte == 0 && names[i] != nullptr && names[i][0] != '\0')
            named |= 1u << i;
    }
    program->Attach(*machine);
    frame->Begin(context.PushNull(), program, nullptr, called.thisValue);
    frame->SetInstructionOffset(entry);
    for (uint32_t i = 0; named != 0; ++i, named >>= 1)
        if ((named & 1u) != 0)
            frame->DefineLocal(pdrString(names[i]), *frame->GetParameter(i + 1));
}

void qlnInstallMethodInvokers()
{
    static const pdrMethodInvokers s_invokers = {&qlnInvokeNativeMethod, &qlnInvokeScriptFunction};
    pdrNativeMethod::SetInvokers(&s_invokers);
}
