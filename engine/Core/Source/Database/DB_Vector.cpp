/*
 * Implements the attribute type for list members. It finds the vector inside an object through
 * dbVectorBase and leaves the conversion of each element to an element type it owns, which works
 * directly on the element's address. Text reads use the range-checked address lookup, text writes
 * the one that may grow the vector. A serialised description holds the base part first and the
 * element type's part second, and reading creates the element type from the kind found there.
 */
#include "Database/DB_Vector.h"

#include "Database/DB_SerialiserInfo.h"
#include "Utility/CR_CStr.h"

dbVectorType::dbVectorType(dbObjectType* owner) : dbAttributeType(owner)
{
    m_kind = dbAttributeKind_Vector;
}

dbVectorType::dbVectorType(dbObjectType* owner, const char* name, int32_t offset, dbAttributeType* elementType)
    : dbAttributeType(owner, name, offset, dbAttributeKind_Vector, nullptr)
{
    SetElementType(elementType);
}

// The element type is cloned, so each copy deletes its own.
dbVectorType::dbVectorType(const dbVectorType& other)
    : dbAttributeType(other), m_elementType(other.m_elementType != nullptr ? other.m_elementType->Clone() : nullptr)
{
}

dbVectorType::~dbVectorType()
{
    delete m_elementType;
}

void dbVectorType::SetElementType(dbAttributeType* elementType)
{
    // Without this early return the delete below would free the very object that is stored next.
    if (elementType == m_elementType)
        return;
    delete m_elementType;
    m_elementType = elementType;
    if (m_elementType != nullptr)
        m_elementType->SetOffset(0);
}

void dbVectorType::ResizeVector(dbVectorBase* vector, int32_t count) const
{
    const int32_t oldSize = vector->GetSize();
    // A negative count must stop here: converted to size_t it would become huge.
    if (count == oldSize || count < 0)
        return;
    vector->Resize(count);
    if (dbAttributeType_IsObjectPointer(m_elementType))
    {
        // Growing from 2 to 5 nulls slots 2, 3 and 4; shrinking skips the loop.
        for (int32_t i = oldSize; i < count; ++i)
            *static_cast<void**>(vector->At(i)) = nullptr;
    }
}

void* dbVectorType::GetElementAddress(void* object, int32_t index) const
{
    dbVectorBase* vector = GetVector(object);
    if (index < 0 || index >= vector->GetSize())
        return nullptr;
    return vector->At(index);
}

void* dbVectorType::GetElementAddressForWrite(void* object, int32_t index) const
{
    dbVectorBase* vector = GetVector(object);
    const int32_t size = vector->GetSize();
    if (index < 0)
        return nullptr;
    // With size 3 and capacity 8, index 6 grows the vector to 7 elements and index 8 is refused.
    if (index >= size)
    {
        // Growth is limited to appending one element or filling the reserved room, so
        // that a stray index cannot make a huge allocation.
        if (index != size && index >= vector->GetCapacity())
            return nullptr;
        ResizeVector(vector, index + 1);
    }
    return vector->At(index);
}

bool dbVectorType::GetElementAsText(void* object, int32_t index, char* buffer, size_t size) const
{
    void* address = GetElementAddress(object, index);
    if (address == nullptr || m_elementType == nullptr)
    {
        if (size > 0)
            crCStr_Copy(buffer, "Array index out of bounds.", size);
        return false;
    }
    return m_elementType->GetAsText(address, buffer, size);
}

bool dbVectorType::SetElementFromText(void* object, int32_t index, const char* text)
{
    if (object == nullptr || m_elementType == nullptr)
        return false;
    void* address = GetElementAddressForWrite(object, index);
    if (address == nullptr)
        return false;
    // A refused text leaves the element, grown or not, at its default: later elements keep their places.
    dbVectorElementContext context = {this, index, object};
    return m_elementType->SetFromText(address, text, &context);
}

bool dbVectorType::Serialise(SerialiserInfo& info)
{
    bool ok = dbAttributeType::Serialise(info);
    if (!info.IsReading())
        return (m_elementType != nullptr && m_elementType->Serialise(info)) && ok;
    // The kind is peeked, not consumed, so it is still in the stream when the element type reads
    // its own description.
    uint32_t kind = 0;
    if (!info.PeekU32(&kind))
        return false;
    // Elements may be vectors themselves, to a bounded depth.
    const bool nested = kind == dbAttributeKind_Vector;
    if (nested && !info.EnterNesting())
        return false;
    dbAttributeType* element = dbAttributeType_CreateOfKind(int32_t(kind), m_owner);
    bool elementOk = element != nullptr;
    if (elementOk)
    {
        // Ownership passes on before the element is read, so a failed read leaves nothing to free
        // here.
        SetElementType(element);
        elementOk = element->Serialise(info);
    }
    if (nested)
        info.LeaveNesting();
    return elementOk && ok;
}
