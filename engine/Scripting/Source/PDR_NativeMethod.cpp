/*
 * Carries calls between script code and C++: a call's arguments travel on a context's operand
 * stack, with element 0 on top of the others and the count above it. ExecuteNativeCall takes the
 * callee from the byte code or the stack, then either calls the C++ function or hands a method
 * record to Invoke. Native records run at once, while byte-code records only get a frame prepared
 * or go to an installed invoker. In the other direction, pdrScriptObject's call methods build that
 * stack layout in a fresh frame or a local context and run native methods only. The table of
 * registered functions and the pair of invokers are shared by the whole process.
 */
#include "Scripting/PDR_NativeMethod.h"

#include "Scripting/PDR_Program.h"
#include "Scripting/PDR_Registry.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"

namespace
{
pdrRegistry& NativeFunctions()
{
    // Built on first use, so a registration made while another file's static objects are being
    // constructed still finds a ready registry.
    static pdrRegistry registry("native function");
    return registry;
}
}  // namespace

const pdrOperand pdrArgumentList::s_null;

bool pdrNativeCall_CheckArgumentCount(pdrCallContext& context, const pdrArgumentList& arguments, uint32_t expected)
{
    // The count must match exactly. A mismatch is reported only if the context has a machine, and
    // neither the arguments nor the stack change, so the caller decides what a false result leads
    // to.
    if (arguments.GetCount() == expected)
        return true;
    if (pdrVirtualMachine* machine = context.GetVirtualMachine())
        machine->Assert(false, "Expected %d parameter(s), received %d\n", int32_t(expected), int32_t(arguments.GetCount()));
    return false;
}

bool pdrArgumentList::Append(const pdrOperand& operand)
{
    if (m_count >= kCapacity)
        return false;
    // Constructs a new operand in the slot just past the last one instead of assigning to it, and
    // m_count moves on in the same step. A full list is refused before that, so Slot is not asked
    // for index kCapacity.
    new (Slot(m_count++)) pdrOperand(operand);
    return true;
}

bool pdrArgumentList::Append(pdrOperand&& operand)
{
    if (m_count >= kCapacity)
        return false;
    new (Slot(m_count++)) pdrOperand(static_cast<pdrOperand&&>(operand));
    return true;
}

pdrNativeMethod::pdrNativeMethod()
    : m_kind(pdrNativeMethod_None), m_entry(0), m_object(nullptr), m_member(nullptr), m_function(nullptr), m_program(0)
{
}

// Holds a member with its object, a plain function, or both; with both, Invoke without a "this"
// prefers the member.
pdrNativeMethod::pdrNativeMethod(void* object, pdrNativeMemberFunction member, pdrNativeFunction function)
    : m_kind(pdrNativeMethod_Native), m_entry(0), m_object(object), m_member(member), m_function(function), m_program(0)
{
}

pdrNativeMethod::pdrNativeMethod(uint32_t programHandle, uint16_t entry)
    : m_kind(pdrNativeMethod_ByteCode), m_entry(entry), m_object(nullptr), m_member(nullptr), m_function(nullptr),
      m_program(programHandle)
{
}

// Keeps the record operand instead of a program handle, so m_program stays 0; the scriptFunction
// invoker later receives this record together with the entry.
pdrNativeMethod::pdrNativeMethod(const pdrOperand& record, uint16_t entry)
    : m_kind(pdrNativeMethod_ByteCode), m_entry(entry), m_object(nullptr), m_member(nullptr), m_function(nullptr),
      m_program(0), m_record(record)
{
}

namespace
{
// Both start as null, so until SetInvokers is called, native calls with an explicit "this" and
// script function calls end in RefuseInvocation.
pdrMethodInvokers g_methodInvokers = {nullptr, nullptr};

// No invoker for the call: reported; the count and arguments go and Null is the result.
void RefuseInvocation(pdrCallContext& context, const char* what)
{
    if (pdrVirtualMachine* machine = context.GetVirtualMachine())
        machine->Assert(false, "No invoker is installed for %s", what);
    const int32_t count = context.Pop().GetInt();
    // A negative count drops nothing: -1 becomes 0 here, whereas a plain cast would turn it into
    // about four billion.
    pdrNativeCall_DropArguments(context, count > 0 ? uint32_t(count) : 0u);
    context.Push(pdrOperand());
}
}  // namespace

void pdrNativeMethod::SetInvokers(const pdrMethodInvokers* invokers)
{
    // The pair is copied, so the caller's structure need not outlive this call; null removes both
    // invokers.
    g_methodInvokers = invokers != nullptr ? *invokers : pdrMethodInvokers{nullptr, nullptr};
}

const pdrMethodInvokers& pdrNativeMethod::GetInvokers()
{
    return g_methodInvokers;
}

void pdrNativeCall_DropArguments(pdrCallContext& context, uint32_t count)
{
    // The depth test bounds the loop whatever the count says: with count 5 and two operands left,
    // two are dropped, the third pop reports the empty stack, and the function returns.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (context.GetStackDepth() == 0)
        {
            // Reports the empty stack once.
            context.Pop();
            return;
        }
        context.Pop();
    }
}

bool pdrNativeCall_PopArguments(pdrCallContext& context, pdrArgumentList& arguments)
{
    // On true, the count and arguments are off the stack and no result has been pushed. On false,
    // the arguments are dropped and Null is already pushed, so the caller must return without
    // pushing another result.
    const uint32_t count = context.Pop().GetUInt();
    if (count > pdrArgumentList::kCapacity)
    {
        if (pdrVirtualMachine* machine = context.GetVirtualMachine())
            machine->Assert(false, "Native call with %u arguments; at most %u are passed", count,
                            pdrArgumentList::kCapacity);
        pdrNativeCall_DropArguments(context, count);
        context.Push(pdrOperand());
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // An empty stack reports once; the missing arguments stay Null.
        if (context.GetStackDepth() == 0)
        {
            context.Pop();
            break;
        }
        // The top operand becomes element 0. With count 3 but only two operands left, the list
        // ends up with two elements, so a callee must go by GetCount and not by the count that was
        // pushed.
        arguments.Append(context.Pop());
    }
    return true;
}

void pdrNativeMethod::Invoke(pdrCallContext& context) const
{
    if (m_kind == pdrNativeMethod_Native)
    {
        // A native method runs to its end inside this call. A byte-code method takes the context's
        // own "this" and, when it runs from a program handle, has only had its frame set up on
        // return.
        pdrArgumentList arguments;
        if (!pdrNativeCall_PopArguments(context, arguments))
            return;
        if (m_object != nullptr && m_member != nullptr)
            m_member(m_object, arguments, context);
        else if (m_function != nullptr)
            m_function(arguments, context);
        return;
    }
    if (m_kind == pdrNativeMethod_ByteCode)
        InvokeByteCode(context, context.GetThis());
}

void pdrNativeMethod::Invoke(pdrCallContext& context, const pdrOperand& thisValue) const
{
    if (m_kind == pdrNativeMethod_Native)
    {
        // The count and arguments are still on the stack here, so the installed invoker has to
        // take them off itself, unlike the overload without a "this", which passes a filled list.
        if (g_methodInvokers.native != nullptr)
            g_methodInvokers.native(context, m_object, m_member, m_function, thisValue);
        else
            RefuseInvocation(context, "native methods");
        return;
    }
    if (m_kind == pdrNativeMethod_ByteCode)
        InvokeByteCode(context, thisValue);
}

void pdrNativeMethod::InvokeByteCode(pdrCallContext& context, const pdrOperand& thisValue) const
{
    if (!IsScriptFunction())
    {
        InvokeProgram(context, thisValue);
        return;
    }
    // A script function runs with the "this" its record keeps, not the caller's.
    if (g_methodInvokers.scriptFunction != nullptr)
        g_methodInvokers.scriptFunction(context, m_record, m_entry);
    else
        RefuseInvocation(context, "script functions");
}

void pdrNativeMethod::InvokeProgram(pdrCallContext& context, const pdrOperand& thisValue) const
{
    // The program is looked up by handle on each call, so the record holds no pointer that could
    // outlive the program's registration.
    pdrProgram* program = static_cast<pdrProgram*>(pdrRegistry_Programs().Find(m_program));
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    if (program == nullptr || machine == nullptr)
        return;
    // PushFrame's success is judged by whether the top moved, not by its returned pointer.
    const uint32_t top = machine->GetTop();
    pdrCallContext* frame = machine->PushFrame();
    // No free frame: the caller's context must not be restarted.
    if (machine->GetTop() == top)
        return;
    program->Attach(*machine);
    frame->Begin(nullptr, program, nullptr, thisValue);
    frame->SetInstructionOffset(m_entry);
}

bool pdrNativeMethod::CallLinked(void* object, pdrArgumentList& arguments, pdrCallContext& context) const
{
    // The object comes from the call, not from m_object, so one record can serve many objects. A
    // record holding only a plain function answers false and runs nothing.
    if (m_kind != pdrNativeMethod_Native || m_member == nullptr)
        return false;
    m_member(object, arguments, context);
    return true;
}

uint32_t pdrNative_Register(pdrNativeFunction function)
{
    // The registry stores untyped pointers; pdrNative_Find casts back to the same function type,
    // which a registered function must therefore have.
    return NativeFunctions().Register(reinterpret_cast<void*>(function));
}

void pdrNative_Unregister(uint32_t handle)
{
    NativeFunctions().Unregister(handle);
}

pdrNativeFunction pdrNative_Find(uint32_t handle)
{
    return reinterpret_cast<pdrNativeFunction>(NativeFunctions().Find(handle));
}

// CALL kinds 1 to 4.
void pdrVirtualMachine::ExecuteNativeCall(pdrCallContext& context, uint8_t kind)
{
    switch (kind)
    {
    case pdrCall_External:
    {
        // The handle is an inline operand of the instruction, not a stack value; if it cannot be
        // read, the stack is left untouched.
        uint32_t handle;
        if (!context.ReadUInt32(handle))
            return;
        pdrArgumentList arguments;
        if (!pdrNativeCall_PopArguments(context, arguments))
            return;
        pdrNativeFunction function = pdrNative_Find(handle);
        if (Assert(function != nullptr, "Native function 0x%08x is not registered", handle))
            function(arguments, context);
        return;
    }
    case pdrCall_StackBased:
    {
        // The method lies on top of the count and must come off first, since Invoke expects the
        // count on top.
        const pdrOperand method = context.Pop();
        const pdrNativeMethod* record = method.GetMethod();
        if (Assert(record != nullptr, "Script property is not a method"))
            record->Invoke(context);
        else
            context.Push(pdrOperand());
        return;
    }
    case pdrCall_ScriptObjectMethod:
    {
        const pdrOperand name = context.Pop();
        const char* text = name.GetString();
        crLog_Trace("script", "Calling methodName %s\n", text != nullptr ? text : "");
        const pdrOperand object = context.Pop();
        pdrScriptObject* target = object.GetScriptObject();
        if (target == nullptr)
        {
            // The count and arguments stay, as for a property that is no method.
            Assert(false, "Calling method %s of something that is not a script object", text != nullptr ? text : "");
            context.Push(pdrOperand());
            return;
        }
        const pdrOperand method = target->GetProperty(name);
        const pdrNativeMethod* record = method.GetMethod();
        if (!Assert(record != nullptr, "Script property is not a method"))
            return;
        // The target is slipped in as the first argument. For a call with a0 and a1, the count 2
        // comes off, the target and 3 go on, and the native receives the list target, a0, a1.
        const uint32_t count = context.Pop().GetUInt();
        context.Push(pdrOperand(target));
        context.Push(pdrOperand(count + 1u));
        record->Invoke(context);
        return;
    }
    default:
    {
        // From the top the stack holds the method, the object, the count and the arguments, so
        // both must be popped before the count can be read.
        const pdrOperand function = context.Pop();
        const pdrOperand object = context.Pop();
        pdrArgumentList arguments;
        if (!pdrNativeCall_PopArguments(context, arguments))
            return;
        const pdrNativeMethod* record = function.GetMethod();
        // A host object and a script object both reach the member as a bare void pointer; the
        // member has to know which type to cast it back to.
        void* host = object.GetType() == pdrType_Object ? object.GetObject() : static_cast<void*>(object.GetScriptObject());
        if (Assert(record != nullptr && host != nullptr, "Linked method call without a method or an object"))
            record->CallLinked(host, arguments, context);
        else
            context.Push(pdrOperand());
        return;
    }
    }
}

namespace
{
// Invokes the method (the value of the name) with the context whose stack holds the arguments
// and the count; false (reported) when it is no native method.
bool InvokeNative(const pdrOperand& method, pdrCallContext& context, const char* name)
{
    const pdrNativeMethod* record = method.GetMethod();
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    const bool native = record != nullptr && record->GetKind() == pdrNativeMethod_Native;
    if (!native)
    {
        // A byte-code method's frame would be begun and never run here.
        if (machine != nullptr)
            machine->Assert(false, record == nullptr ? "Script property %s is not a method"
                                                     : "Script method %s is byte code and is not called from native code",
                            name);
        return false;
    }
    record->Invoke(context);
    return true;
}

// The method is the object's value of the name, looked up when null.
pdrOperand& CallInNewFrame(pdrScriptObject& object, pdrOperand& result, pdrCallContext& context, const char* name,
                           const pdrOperand* method, const pdrOperand* arguments, uint32_t count, bool listForm)
{
    // Cleared first, so each early return and a refused method give Null. For that reason
    // arguments and method must not refer to the result operand itself.
    result = pdrOperand();
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    if (machine == nullptr)
        return result;
    const uint32_t top = machine->GetTop();
    pdrCallContext* frame = machine->PushFrame();
    if (machine->GetTop() == top)
        return result;
    frame->Begin(&result, nullptr, nullptr, pdrOperand(&object));
    // Element 0 ends on top, where the native pops its first argument.
    for (uint32_t i = count; i > 0; --i)
        frame->Push(arguments[i - 1]);
    // The two forms differ only in the type of the count operand: unsigned for a call with an
    // argument list, signed otherwise.
    frame->Push(listForm ? pdrOperand(count) : pdrOperand(int32_t(count)));
    InvokeNative(method != nullptr ? *method : object.GetProperty(name), *frame, name);
    // Reached after a refused call too, so the frame pushed above does not stay on the machine.
    machine->PopFrame();
    return result;
}
}  // namespace

pdrOperand& pdrScriptObject::CallMethod(pdrOperand& result, pdrCallContext& context, const char* name)
{
    return CallInNewFrame(*this, result, context, name, nullptr, nullptr, 0, false);
}

pdrOperand& pdrScriptObject::CallMethod(pdrOperand& result, pdrCallContext& context, const char* name,
                                        const pdrOperand& argument)
{
    return CallInNewFrame(*this, result, context, name, nullptr, &argument, 1, false);
}

pdrOperand& pdrScriptObject::CallFoundMethod(pdrOperand& result, pdrCallContext& context, const char* name,
                                             const pdrOperand& method, const pdrOperand* argument)
{
    // Uses the value the caller already looked up, which saves a second property lookup; the name
    // then serves only for the report. A null argument means a call with count 0.
    return CallInNewFrame(*this, result, context, name, &method, argument, argument != nullptr ? 1 : 0, false);
}

pdrOperand& pdrScriptObject::CallMethod(pdrOperand& result, pdrCallContext& context, const char* name,
                                        const pdrArgumentList& arguments)
{
    // A missing property gives Null quietly here, while the other CallMethod overloads go on to
    // the lookup and report a value that is no method.
    if (!HasProperty(name))
    {
        result = pdrOperand();
        return result;
    }
    // The frame is filled from a plain array, so the elements are copied out first. They always
    // fit, because Append refuses more than kCapacity; the copies also let the result be one of
    // the arguments.
    pdrOperand values[pdrArgumentList::kCapacity];
    for (uint32_t i = 0; i < arguments.GetCount(); ++i)
        values[i] = arguments.Get(i);
    return CallInNewFrame(*this, result, context, name, nullptr, values, arguments.GetCount(), true);
}

pdrOperand& pdrScriptObject::CallMethodDetached(pdrOperand& result, const char* name)
{
    result = pdrOperand();
    if (!HasProperty(name))
        return result;
    // The call runs on a local stack of 32 operands instead of a machine frame. The stack is
    // declared before the context bound to it, so it is destroyed after it.
    pdrOperand stack[32];
    pdrCallContext context;
    context.Bind(nullptr, stack, 32, nullptr, 0);
    context.Begin(&result, nullptr, nullptr, pdrOperand(this));
    // The count is needed even without arguments, because a native method's Invoke pops it first.
    context.Push(pdrOperand(int32_t(0)));
    InvokeNative(GetProperty(name), context, name);
    context.End();
    return result;
}
