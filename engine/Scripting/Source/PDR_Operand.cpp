/*
 * Holds the out-of-line half of the tagged script value: counted assignment, conversion between
 * types, printing and comparison. The inline accessors in the header settle the common cases and
 * come here for the rest, and each method picks its reading of the shared 8 data bytes from the
 * type and the reference flag. Pools, programs and host objects are stored as registry handles and
 * looked up on use, so a lookup that finds nothing ends in null. Counts change only in assignment
 * and reference setting; the conversions and comparisons leave the operand as it is.
 */
#include "Scripting/PDR_Operand.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_Program.h"
#include "Scripting/PDR_Registry.h"
#include "Utility/CR_CStr.h"

namespace
{
// Both tables are indexed by pdrOperandType, so their order must follow the enum: entry 8 is the
// String name in each.
const char* const kOperandTypeNames[pdrType_Count] = {
    "Type_Null",    "Type_Bool",     "Type_Register", "Type_UInt32", "Type_Int32",        "Type_Float32",
    "Type_Float64", "Type_Constant", "Type_String",   "Type_ScriptObject",
    "Type_Method",  "Type_Object"};
const char* const kOperandHeapTypeNames[pdrType_Count] = {
    "HeapObject : Type_Null",     "HeapObject : Type_Bool",     "HeapObject : Type_Register",
    "HeapObject : Type_UInt32",   "HeapObject : Type_Int32",    "HeapObject : Type_Float32",
    "HeapObject : Type_Float64",  "HeapObject : Type_Constant", "HeapObject : Type_String",
    "HeapObject : Type_ScriptObject", "HeapObject : Type_Method", "HeapObject : Type_Object"};

// Float to integer by truncation; NaN and values outside the signed range give INT32_MIN.
int32_t OperandFloatToInt(double value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, takes this return
    // too. The bounds are exclusive and one past the range because truncation comes after:
    // -2147483648.5 passes and becomes -2147483648.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return int32_t(value);
}

// Float to a 64-bit integer by truncation, low 32 bits kept (NaN and values outside give 0).
uint32_t OperandFloatToUInt(double value)
{
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    // Going through the signed 64-bit type makes negative values wrap: -1.0 gives 4294967295, and
    // 4294967297.0 gives 1.
    return uint32_t(uint64_t(int64_t(value)));
}

// Takes a 64-bit difference because the callers subtract 32-bit values: 0 minus 4294967295 stays
// negative here, where 32 bits would wrap to 1.
int32_t OperandSign(int64_t difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}
}  // namespace

pdrOperand pdrOperand::MakeConstant(const pdrProgram* program, uint16_t index)
{
    return MakeConstant(program != nullptr ? program->GetHandle() : 0u, index);
}

pdrOperand pdrOperand::MakeObject(uint32_t handle)
{
    // No reference flag is set, so the operand owns no count and copies of it are plain copies.
    pdrOperand operand;
    operand.SetScalar(pdrType_Object, handle);
    return operand;
}

void pdrOperand::AssignCounted(const pdrOperand& other)
{
    // Without this test a counted operand assigned to itself would take a count, then be cleared
    // by its own release before the fields are copied, ending as Null with a count nobody gives
    // back.
    if (this == &other)
        return;
    // The new value's count first: releasing ours may end the block other reads.
    if (other.IsCounted())
        other.AddCount();
    ReleaseCounted();
    m_data = other.m_data;
    m_type = other.m_type;
    // The borrowed bit travels with the value: a copy of a borrowed reference is borrowed as well,
    // which is why no count was taken for it above.
    m_flags = other.m_flags;
}

void pdrOperand::SetReference(const memGCHandle& handle, uint32_t type)
{
    ReleaseCounted();
    m_type = type;
    m_flags = 0;
    m_data.bits = 0;
    m_data.ref.id = -1;
    if (handle.IsEmpty() || handle.GetPool() == nullptr)
        return;
    // One word store (see MakeConstant).
    Data data;
    data.ref.heap = pdrRegistry_Heaps().Register(handle.GetPool());
    data.ref.id = handle.GetId();
    m_data.bits = data.bits;
    // The flag must be set before AddCount, which finds the heap through GetHeap and would get
    // null from an operand not marked as a reference.
    m_flags = pdrOperandFlag_Reference;
    AddCount();
}

pdrOperand pdrOperand::BorrowedCopy() const
{
    pdrOperand copy;
    copy.m_data = m_data;
    copy.m_type = m_type;
    // With both bits set the flags are 3, which IsCounted rejects, so destroying the copy releases
    // nothing. The copy does not keep the block alive.
    copy.m_flags = IsReference() ? uint8_t(m_flags | pdrOperandFlag_Borrowed) : m_flags;
    return copy;
}

uint16_t pdrOperand::GetHeapRefCount() const
{
    memGarbageCollectedPool* heap = GetHeap();
    if (heap == nullptr)
        return 0;
    const int32_t count = heap->GetRefCountById(m_data.ref.id);
    // A negative count is answered as 0, since the cast would turn -1 into 65535.
    return count < 0 ? 0 : uint16_t(count);
}

bool pdrOperand::GetBool() const
{
    switch (m_type)
    {
    case pdrType_Bool:
        return m_data.u8 != 0;
    case pdrType_UInt32:
    case pdrType_Int32:
        return m_data.u32[0] != 0;
    default:
        return false;
    }
}

int32_t pdrOperand::ConvertToInt() const
{
    // GetInt answers integers inline and calls this for the other types. Floats drop their
    // fraction, so 2.9 gives 2; types without a number give 0.
    switch (m_type)
    {
    case pdrType_Bool:
        return m_data.u8 != 0 ? 1 : 0;
    case pdrType_UInt32:
    case pdrType_Int32:
        return m_data.i32;
    case pdrType_Float32:
        return OperandFloatToInt(m_data.f32);
    case pdrType_Float64:
        return OperandFloatToInt(m_data.f64);
    default:
        return 0;
    }
}

uint32_t pdrOperand::ConvertToUInt() const
{
    // Floats differ from ConvertToInt above the signed range: 3000000000.0 is kept here but gives
    // INT32_MIN there.
    switch (m_type)
    {
    case pdrType_Bool:
        return m_data.u8 != 0 ? 1u : 0u;
    case pdrType_UInt32:
    case pdrType_Int32:
        return m_data.u32[0];
    case pdrType_Float32:
        return OperandFloatToUInt(m_data.f32);
    case pdrType_Float64:
        return OperandFloatToUInt(m_data.f64);
    default:
        return 0;
    }
}

float pdrOperand::GetFloat() const
{
    switch (m_type)
    {
    case pdrType_UInt32:
        return float(m_data.u32[0]);
    case pdrType_Int32:
        return float(m_data.i32);
    case pdrType_Float32:
        return m_data.f32;
    case pdrType_Float64:
        return float(m_data.f64);
    default:
        return 0.0f;
    }
}

double pdrOperand::GetDouble() const
{
    switch (m_type)
    {
    case pdrType_UInt32:
        return double(m_data.u32[0]);
    case pdrType_Int32:
        return double(m_data.i32);
    case pdrType_Float32:
        return double(m_data.f32);
    case pdrType_Float64:
        return m_data.f64;
    default:
        return 0.0;
    }
}

const char* pdrOperand::GetStringOther() const
{
    if (m_type == pdrType_String)
        return IsReference() ? static_cast<const char*>(GetReferencedData()) : static_cast<const char*>(m_data.pointer);
    if (m_type == pdrType_Constant)
    {
        // A Constant carries only the program's handle and an index, so the text is found anew on
        // each call and is null when the registry does not know the program.
        const pdrProgram* program = static_cast<const pdrProgram*>(pdrRegistry_Programs().Find(m_data.constant.program));
        return program != nullptr ? program->FindConstant(m_data.constant.index) : nullptr;
    }
    return "";
}

int32_t pdrOperand::ToString(char* buffer, size_t size) const
{
    if (buffer == nullptr || size == 0)
        return 0;
    // Objects and methods print their handle (heap id or host-object handle), or the
    // pointer's low word for a plain pointer.
    const uint32_t word = IsReference() ? uint32_t(m_data.ref.id) : m_data.u32[0];
    switch (m_type)
    {
    case pdrType_Null:
        crCStr_Copy(buffer, "{NULL}", size);
        break;
    case pdrType_UInt32:
    case pdrType_Int32:
    {
        // As "%d" prints it, without the formatter.
        char digits[16];
        const std::to_chars_result printed = std::to_chars(digits, digits + sizeof(digits), m_data.i32);
        // to_chars writes no terminator, so one byte is kept for it: -12345 into a buffer of 4
        // prints "-12".
        const size_t length = std::min(size_t(printed.ptr - digits), size - 1);
        std::memcpy(buffer, digits, length);
        buffer[length] = '\0';
        break;
    }
    case pdrType_Float32:
        crCStr_Format(buffer, size, "%f", double(m_data.f32));
        break;
    case pdrType_Float64:
        crCStr_Format(buffer, size, "%f", m_data.f64);
        break;
    case pdrType_Constant:
    case pdrType_String:
    {
        const char* text = GetString();
        crCStr_Copy(buffer, text != nullptr ? text : "{null}", size);
        break;
    }
    case pdrType_ScriptObject:
        crCStr_Format(buffer, size, "script object 0x%08x", word);
        break;
    case pdrType_Method:
        crCStr_Format(buffer, size, "method 0x%08x", word);
        break;
    case pdrType_Object:
        crCStr_Format(buffer, size, "object 0x%08x", word);
        break;
    default:
        buffer[0] = '\0';
        break;
    }
    return 0;
}

const char* pdrOperand::GetTypeName() const
{
    // Guards the table lookups below against a type past the last entry.
    if (m_type >= pdrType_Count)
        return IsReference() ? "HeapObject : Type_Unknown" : "Type_Unknown";
    return IsReference() ? kOperandHeapTypeNames[m_type] : kOperandTypeNames[m_type];
}

const void* pdrOperand::GetIdentity() const
{
    switch (m_type)
    {
    case pdrType_String:
    case pdrType_ScriptObject:
    case pdrType_Method:
        return IsReference() ? GetReferencedData() : m_data.pointer;
    case pdrType_Object:
        return GetObject();
    default:
        return nullptr;
    }
}

int32_t pdrOperand::Compare(const pdrOperand& other) const
{
    switch (m_type)
    {
    case pdrType_Bool:
    {
        const bool mine = m_data.u8 != 0;
        if (mine == other.GetBool())
            return 0;
        return mine ? 1 : -1;
    }
    case pdrType_UInt32:
        // The other side is read as this operand's type: UInt32 1 against Int32 -1 compares 1 with
        // 4294967295 and gives -1.
        return OperandSign(int64_t(m_data.u32[0]) - int64_t(other.GetUInt()));
    case pdrType_Int32:
        return OperandSign(int64_t(m_data.i32) - int64_t(other.GetInt()));
    case pdrType_Constant:
    case pdrType_String:
        return CompareText(other);
    case pdrType_ScriptObject:
    case pdrType_Object:
        // Identity: the same object (whether held by pointer, heap reference or handle).
        if (other.m_type != pdrType_ScriptObject && other.m_type != pdrType_Object)
            return -1;
        // Two values without an address never count as equal, so references to destroyed blocks do
        // not match each other. Here -1 means only "different", not an order.
        return GetIdentity() != nullptr && GetIdentity() == other.GetIdentity() ? 0 : -1;
    default:
        return -1;
    }
}

int32_t pdrOperand::CompareText(const pdrOperand& other) const
{
    const char* mine = GetString();
    const char* theirs = other.GetString();
    // Also covers two null texts, which are equal; a single null sorts before any text.
    if (mine == theirs)
        return 0;
    if (mine == nullptr)
        return -1;
    if (theirs == nullptr)
        return 1;
    // Names are short: a byte loop here costs less than the call.
    for (size_t i = 0;; ++i)
    {
        // Unsigned bytes make characters from 0x80 up sort after ASCII. A shorter text meets its
        // terminator first: "ab" against "abc" compares 0 with 'c' and gives -1.
        const unsigned char a = static_cast<unsigned char>(mine[i]);
        const unsigned char b = static_cast<unsigned char>(theirs[i]);
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
}

pdrNativeMethod* pdrOperand::GetMethod() const
{
    if (m_type != pdrType_Method)
        return nullptr;
    // The pointer comes back without a count, so for a heap reference the caller must keep an
    // owner alive while using it.
    return static_cast<pdrNativeMethod*>(IsReference() ? GetReferencedData() : const_cast<void*>(m_data.pointer));
}

void* pdrOperand::GetObject() const
{
    if (m_type != pdrType_Object)
        return nullptr;
    // The flag decides what the first word means: a heap handle in a reference, a host-object
    // handle otherwise. Looking it up in the wrong registry would name an unrelated entry.
    return IsReference() ? GetReferencedData() : pdrRegistry_Objects().Find(m_data.u32[0]);
}

