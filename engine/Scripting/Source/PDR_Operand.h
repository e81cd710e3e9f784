#pragma once
// pdrOperand: every value the script language handles, a tagged 8-byte value.
//
// Data by type:
//   Bool, UInt32, Int32, Float32  the value in the first bytes
//   Float64                       all 8 bytes
//   Constant                      program handle (pdrRegistry_Programs), 16-bit index
//   String, ScriptObject, Method  a plain pointer, or (flags bit 0) a heap reference
//   Object                        a host-object handle (pdrRegistry_Objects), or a heap reference
// A heap reference is the heap's handle (pdrRegistry_Heaps) and the block's id
// in that heap. An operand owns one count on its block when the reference bit
// is set and the borrowed bit clear; copies, assignment and destruction keep
// the counts exact.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_Registry.h"

class memGarbageCollectedPool;
class memGCHandle;
class pdrScriptObject;
class pdrNativeMethod;
class pdrProgram;

enum pdrOperandType : uint32_t
{
    pdrType_Null = 0,
    pdrType_Bool = 1,
    pdrType_Register = 2,
    pdrType_UInt32 = 3,
    pdrType_Int32 = 4,
    pdrType_Float32 = 5,
    pdrType_Float64 = 6,
    pdrType_Constant = 7,
    pdrType_String = 8,
    pdrType_ScriptObject = 9,
    pdrType_Method = 10,
    pdrType_Object = 11,
    pdrType_Count = 12
};

constexpr uint8_t pdrOperandFlag_Reference = 1;
constexpr uint8_t pdrOperandFlag_Borrowed = 2;

class pdrOperand
{
public:
    pdrOperand() : m_type(pdrType_Null), m_flags(0) { m_data.bits = 0; }
    explicit pdrOperand(bool value) : pdrOperand() { SetScalar(pdrType_Bool, uint8_t(value ? 1 : 0)); }
    explicit pdrOperand(uint32_t value) : pdrOperand() { SetScalar(pdrType_UInt32, value); }
    explicit pdrOperand(int32_t value) : pdrOperand() { SetScalar(pdrType_Int32, value); }
    explicit pdrOperand(float value) : pdrOperand() { SetScalar(pdrType_Float32, value); }
    explicit pdrOperand(double value) : pdrOperand() { SetScalar(pdrType_Float64, value); }
    explicit pdrOperand(const char* text) : pdrOperand() { SetPointer(pdrType_String, text); }
    explicit pdrOperand(pdrScriptObject* object) : pdrOperand() { SetPointer(pdrType_ScriptObject, object); }
    explicit pdrOperand(pdrNativeMethod* method) : pdrOperand() { SetPointer(pdrType_Method, method); }
    // A Constant: entry index of the program's constant table.
    static pdrOperand MakeConstant(const pdrProgram* program, uint16_t index);
    static pdrOperand MakeConstant(uint32_t programHandle, uint16_t index)
    {
        // The fields are put together first and stored as one word: narrower stores followed by
        // the word-wide loads of a copy stall.
        Data data;
        data.bits = 0;
        data.constant.program = programHandle;
        data.constant.index = index;
        pdrOperand operand;
        operand.m_type = pdrType_Constant;
        operand.m_data.bits = data.bits;
        return operand;
    }
    // An Object: a handle of pdrRegistry_Objects.
    static pdrOperand MakeObject(uint32_t handle);

    pdrOperand(const pdrOperand& other) : m_data(other.m_data), m_type(other.m_type), m_flags(other.m_flags)
    {
        if (IsCounted())
            AddCount();
    }
    __attribute__((always_inline)) pdrOperand& operator=(const pdrOperand& other)
    {
        Assign(other);
        return *this;
    }
    // Moves take the count over; the source is left Null.
    pdrOperand(pdrOperand&& other) noexcept : m_data(other.m_data), m_type(other.m_type), m_flags(other.m_flags)
    {
        other.m_type = pdrType_Null;
        other.m_flags = 0;
        other.m_data.bits = 0;
    }
    __attribute__((always_inline)) pdrOperand& operator=(pdrOperand&& other) noexcept
    {
        if (this != &other)
        {
            const Data data = other.m_data;
            const uint32_t type = other.m_type;
            const uint8_t flags = other.m_flags;
            other.m_type = pdrType_Null;
            other.m_flags = 0;
            other.m_data.bits = 0;
            ReleaseCounted();
            m_data = data;
            m_type = type;
            m_flags = flags;
        }
        return *this;
    }
    __attribute__((always_inline)) ~pdrOperand() { ReleaseCounted(); }

    __attribute__((always_inline)) void Assign(const pdrOperand& other)
    {
        if (!IsCounted() && !other.IsCounted())
        {
            m_data = other.m_data;
            m_type = other.m_type;
            m_flags = other.m_flags;
            return;
        }
        AssignCounted(other);
    }
    // Makes this a counted reference of the type to the handle's block (one count taken).
    void SetReference(const memGCHandle& handle, uint32_t type);
    // A copy that reads the same block without counting (a plain copy for other values).
    pdrOperand BorrowedCopy() const;

    uint32_t GetType() const { return m_type; }
    uint8_t GetFlags() const { return m_flags; }
    bool IsNull() const { return m_type == pdrType_Null; }
    bool IsReference() const { return (m_flags & pdrOperandFlag_Reference) != 0; }
    bool IsBorrowed() const { return (m_flags & pdrOperandFlag_Borrowed) != 0; }
    bool IsCounted() const { return (m_flags & (pdrOperandFlag_Reference | pdrOperandFlag_Borrowed)) == pdrOperandFlag_Reference; }
    // Int32 and UInt32.
    bool IsInteger() const { return m_type == pdrType_Int32 || m_type == pdrType_UInt32; }
    // Bool, UInt32, Int32, Float32 and Float64.
    bool IsNumeric() const { return m_type == pdrType_Bool || (m_type >= pdrType_UInt32 && m_type <= pdrType_Float64); }

    bool GetBool() const;
    __attribute__((always_inline)) int32_t GetInt() const
    {
        if (m_type == pdrType_Int32 || m_type == pdrType_UInt32)
            return m_data.i32;
        return ConvertToInt();
    }
    __attribute__((always_inline)) uint32_t GetUInt() const
    {
        if (m_type == pdrType_Int32 || m_type == pdrType_UInt32)
            return m_data.u32[0];
        return ConvertToUInt();
    }
    float GetFloat() const;
    // The value as a double: Float64 as stored, integers by value, Float32 widened, others 0.
    double GetDouble() const;
    // The text of a String or Constant (may be null); "" for every other type.
    const char* GetString() const
    {
        if (m_type == pdrType_String && m_flags == 0)
            return static_cast<const char*>(m_data.pointer);
        return GetStringOther();
    }
    // Prints the value into the buffer (cut to size); returns 0.
    int32_t ToString(char* buffer, size_t size) const;
    const char* GetTypeName() const;

    // Compare with other by this operand's type: -1, 0 or 1.
    int32_t Compare(const pdrOperand& other) const;
    int32_t CompareText(const pdrOperand& other) const;
    bool LessText(const pdrOperand& other) const { return CompareText(other) < 0; }
    bool GreaterText(const pdrOperand& other) const { return CompareText(other) > 0; }
    bool EqualText(const pdrOperand& other) const { return CompareText(other) == 0; }

    // The referenced value: through the heap for a reference, else the pointer; null otherwise.
    pdrScriptObject* GetScriptObject() const;
    pdrNativeMethod* GetMethod() const;
    // The host object of an Object value, or the heap block an Object reference names (null for
    // an unknown handle, a block that is gone or another type).
    void* GetObject() const;
    // The host-object handle (0 for an Object held by heap reference).
    uint32_t GetObjectHandle() const { return m_type == pdrType_Object && !IsReference() ? m_data.u32[0] : 0; }

    // Heap references: the heap (null when it is not registered) and the block id (-1 for none).
    memGarbageCollectedPool* GetHeap() const;
    int32_t GetHeapId() const { return IsReference() ? m_data.ref.id : -1; }
    // The block's reference count, 0 when this is no heap reference.
    uint16_t GetHeapRefCount() const;

    // Constants: the program handle and the index.
    uint32_t GetConstantProgram() const { return m_type == pdrType_Constant ? m_data.constant.program : 0; }
    uint16_t GetConstantIndex() const { return m_type == pdrType_Constant ? m_data.constant.index : 0; }

    // The address the value stands for (identity of objects and methods); null when none.
    const void* GetIdentity() const;

private:
    union Data
    {
        uint64_t bits;
        uint8_t u8;
        uint32_t u32[2];
        int32_t i32;
        float f32;
        double f64;
        const void* pointer;
        struct
        {
            uint32_t heap;
            int32_t id;
        } ref;
        struct
        {
            uint32_t program;
            uint16_t index;
        } constant;
    };

    template <class T>
    void SetScalar(uint32_t type, T value);
    void SetPointer(uint32_t type, const void* pointer)
    {
        m_type = type;
        m_data.pointer = pointer;
    }
    void* GetReferencedData() const;
    const char* GetStringOther() const;
    int32_t ConvertToInt() const;
    uint32_t ConvertToUInt() const;
    void AssignCounted(const pdrOperand& other);
    void AddCount() const;
    __attribute__((always_inline)) void ReleaseCounted()
    {
        if (IsCounted())
            ReleaseReference();
    }
    void ReleaseReference();

    Data m_data;
    uint32_t m_type;
    uint8_t m_flags;
};

// The key type of script-object properties: always a String operand.
class pdrString : public pdrOperand
{
public:
    pdrString() : pdrOperand(static_cast<const char*>(nullptr)) {}
    explicit pdrString(const char* text) : pdrOperand(text) {}
    // A String value as it is (plain or heap); any other value gives a plain String of its
    // text (a Constant's entry, "" for the types without text).
    explicit pdrString(const pdrOperand& text)
        : pdrOperand(text.GetType() == pdrType_String ? text : pdrOperand(text.GetString()))
    {
    }
};

template <class T>
void pdrOperand::SetScalar(uint32_t type, T value)
{
    // One 8-byte store: a narrower store followed by the 8-byte loads of a copy stalls.
    m_type = type;
    if constexpr (sizeof(T) == 8)
        std::memcpy(&m_data.bits, &value, 8);
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        m_data.bits = bits;
    }
    else
        m_data.bits = uint8_t(value);
}

// The counts a heap value takes and gives back, inline: the script machine copies and drops such
// values on most steps.
inline memGarbageCollectedPool* pdrOperand::GetHeap() const
{
    if (!IsReference())
        return nullptr;
    return static_cast<memGarbageCollectedPool*>(pdrRegistry_Heaps().Find(m_data.ref.heap));
}

inline void* pdrOperand::GetReferencedData() const
{
    memGarbageCollectedPool* heap = GetHeap();
    if (heap == nullptr)
        return nullptr;
    // A block without counts has been destroyed (a borrowed reference may outlive its owners).
    return heap->LookupCounted(m_data.ref.id);
}

inline void pdrOperand::AddCount() const
{
    if (memGarbageCollectedPool* heap = GetHeap())
        heap->AddRefIfLive(m_data.ref.id);
}

inline void pdrOperand::ReleaseReference()
{
    // Cleared first: the block's destructor may reach this operand again.
    const Data data = m_data;
    m_flags = 0;
    m_type = pdrType_Null;
    m_data.bits = 0;
    if (memGarbageCollectedPool* heap = static_cast<memGarbageCollectedPool*>(pdrRegistry_Heaps().Find(data.ref.heap)))
        heap->ReleaseIfKnown(data.ref.id);
}

inline pdrScriptObject* pdrOperand::GetScriptObject() const
{
    if (m_type != pdrType_ScriptObject)
        return nullptr;
    return static_cast<pdrScriptObject*>(IsReference() ? GetReferencedData() : const_cast<void*>(m_data.pointer));
}
