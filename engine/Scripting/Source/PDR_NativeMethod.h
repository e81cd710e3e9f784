#pragma once
// Native calls: the argument list a native function receives, the callable
// record (pdrNativeMethod) that Method values hold, and the table of native
// functions that EXTERNAL calls name by a 32-bit handle (byte code holds no
// addresses).

#include <cstdint>
#include <new>

#include "Scripting/PDR_Operand.h"

class pdrCallContext;

// Up to 16 arguments; argument 0 is the first of the script call.
class pdrArgumentList
{
public:
    static constexpr uint32_t kCapacity = 16;

    pdrArgumentList() : m_count(0) {}
    // Only the slots in use hold operands: a call builds and drops those alone.
    ~pdrArgumentList()
    {
        for (uint32_t i = m_count; i > 0; --i)
            Slot(i - 1)->~pdrOperand();
    }
    pdrArgumentList(const pdrArgumentList&) = delete;
    pdrArgumentList& operator=(const pdrArgumentList&) = delete;

    // Copies the operand into the next slot; false when the list is full.
    bool Append(const pdrOperand& operand);
    bool Append(pdrOperand&& operand);
    uint32_t GetCount() const { return m_count; }
    const pdrOperand& Get(uint32_t index) const { return index < m_count ? *Slot(index) : s_null; }

private:
    pdrOperand* Slot(uint32_t index) { return std::launder(reinterpret_cast<pdrOperand*>(m_slots) + index); }
    const pdrOperand* Slot(uint32_t index) const
    {
        return std::launder(reinterpret_cast<const pdrOperand*>(m_slots) + index);
    }

    static const pdrOperand s_null;
    alignas(pdrOperand) unsigned char m_slots[kCapacity * sizeof(pdrOperand)];
    uint32_t m_count;
};

// The result flag is true by convention and read by nothing.
typedef bool (*pdrNativeFunction)(pdrArgumentList& arguments, pdrCallContext& context);
typedef bool (*pdrNativeMemberFunction)(void* object, pdrArgumentList& arguments, pdrCallContext& context);

enum pdrNativeMethodKind : uint32_t
{
    pdrNativeMethod_Native = 1,
    pdrNativeMethod_ByteCode = 3,
    pdrNativeMethod_None = 5
};

// The UI player's invokers, which the two-argument Invoke hands method records to: the script
// language calls up into the UI only through these (installed by the UI, null until then).
struct pdrMethodInvokers
{
    // A native: pops the count and arguments, runs the callback in a context of its own with the
    // given "this" and leaves one result on the caller's stack.
    void (*native)(pdrCallContext& context, void* object, pdrNativeMemberFunction member, pdrNativeFunction function,
                   const pdrOperand& thisValue);
    // A script function: the record operand (an Object reference to the function record) and the
    // entry offset; pops the count and arguments and continues in the function's frame.
    void (*scriptFunction)(pdrCallContext& context, const pdrOperand& record, uint16_t entry);
};

class pdrNativeMethod
{
public:
    // Empty record (kind 5).
    pdrNativeMethod();
    // Native function, bound to an object (member callback) or free.
    pdrNativeMethod(void* object, pdrNativeMemberFunction member, pdrNativeFunction function);
    // Byte-code function at the entry offset of a program (held by its handle).
    pdrNativeMethod(uint32_t programHandle, uint16_t entry);
    // Script function of the UI language: the record operand (an Object reference to its
    // function record, counted while this method lives) and the entry offset.
    pdrNativeMethod(const pdrOperand& record, uint16_t entry);

    uint32_t GetKind() const { return m_kind; }
    uint16_t GetEntry() const { return m_entry; }
    void* GetBoundObject() const { return m_object; }
    pdrNativeMemberFunction GetMemberCallback() const { return m_member; }
    pdrNativeFunction GetFreeCallback() const { return m_function; }
    uint32_t GetProgramHandle() const { return m_program; }
    const pdrOperand& GetRecord() const { return m_record; }
    // A kind-3 record of the UI language (no program handle): the invokers run it.
    bool IsScriptFunction() const { return m_kind == pdrNativeMethod_ByteCode && m_program == 0; }

    // Calls the record for the context: a native pops its count and arguments; a
    // byte-code function continues in a new frame with the caller's "this".
    void Invoke(pdrCallContext& context) const;
    // Calls the record with the given "this" through the installed invokers: kind 1 to the
    // native invoker, a script function to the script-function invoker, a program's function
    // as Invoke does (with this "this"); any other kind does nothing. Without an invoker the
    // call is reported, its count and arguments popped and Null pushed.
    void Invoke(pdrCallContext& context, const pdrOperand& thisValue) const;
    // A native member callback for a given object (LINKEDMETHOD); false when there is none.
    bool CallLinked(void* object, pdrArgumentList& arguments, pdrCallContext& context) const;

    // Installs the invokers (null puts none back).
    static void SetInvokers(const pdrMethodInvokers* invokers);
    static const pdrMethodInvokers& GetInvokers();

private:
    void InvokeByteCode(pdrCallContext& context, const pdrOperand& thisValue) const;
    void InvokeProgram(pdrCallContext& context, const pdrOperand& thisValue) const;

    uint32_t m_kind;
    uint16_t m_entry;
    void* m_object;
    pdrNativeMemberFunction m_member;
    pdrNativeFunction m_function;
    uint32_t m_program;
    pdrOperand m_record;
};

// Pops the count (GetUInt) and that many arguments; the first popped is argument 0; a stack
// that runs out gives Null. A count above the list's 16 slots is reported, every argument
// popped, a Null pushed as the call's result and false answered: the caller calls nothing.
bool pdrNativeCall_PopArguments(pdrCallContext& context, pdrArgumentList& arguments);
// Pops and drops count operands (a stack that runs out is reported once).
void pdrNativeCall_DropArguments(pdrCallContext& context, uint32_t count);

// A native function's check of its argument count: true when the list holds exactly the expected
// count, else "Expected %d parameter(s), received %d\n" goes to the context's machine (when it has
// one) and false is answered.
bool pdrNativeCall_CheckArgumentCount(pdrCallContext& context, const pdrArgumentList& arguments, uint32_t expected);

// The table of native functions that EXTERNAL calls name.
uint32_t pdrNative_Register(pdrNativeFunction function);
void pdrNative_Unregister(uint32_t handle);
pdrNativeFunction pdrNative_Find(uint32_t handle);
