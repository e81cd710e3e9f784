#include "Database/DB_EnumType.h"

#include <cstring>

#include "Utility/CR_CStr.h"

dbEnumType::dbEnumType(dbObjectType* owner, const char* name, int32_t offset, const char* const* valueNames,
                       int32_t count)
    : dbAttributeType(owner, name, offset, dbAttributeKind_Enum, nullptr), m_valueNames(valueNames),
      m_valueCount(valueNames != nullptr ? count : 0)
{
}

dbEnumType::dbEnumType(dbObjectType* owner, const char* name, dbEnumType* enumeration, int32_t offset)
    : dbAttributeType(owner, name, offset, dbAttributeKind_Enum, nullptr), m_enumeration(enumeration)
{
}

dbEnumType::dbEnumType(dbObjectType* owner) : dbAttributeType(owner)
{
    m_kind = dbAttributeKind_Enum;
}

dbEnumType::dbEnumType(const dbEnumType& other) : dbAttributeType(other), m_enumeration(other.m_enumeration) {}

const char* dbEnumType::GetTypeName() const
{
    return m_enumeration != nullptr ? m_enumeration->GetName() : GetName();
}

int32_t dbEnumType::GetValueCount() const
{
    return m_enumeration != nullptr ? m_enumeration->GetValueCount() : m_valueCount;
}

const char* const* dbEnumType::GetValueNames() const
{
    return m_enumeration != nullptr ? m_enumeration->GetValueNames() : m_valueNames;
}

void dbEnumType::SetValueNames(const char* const* names, int32_t count)
{
    m_valueNames = names;
    m_valueCount = names != nullptr ? count : 0;
}

bool dbEnumType::SetFromText(void* object, const char* text, void* context)
{
    const int32_t count = GetValueCount();
    const char* const* names = GetValueNames();
    if (count <= 0 || names == nullptr || text == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        if (names[i] != nullptr && std::strcmp(names[i], text) == 0)
        {
            *static_cast<int32_t*>(GetAddress(object)) = i;
            NotifyChange(object, context);
            return true;
        }
    }
    return false;
}

bool dbEnumType::GetAsText(void* object, char* buffer, size_t size) const
{
    if (size == 0 || buffer == nullptr)
        return false;
    const uint32_t value = *static_cast<const uint32_t*>(GetAddress(object));
    const char* const* names = GetValueNames();
    if (names != nullptr && value < uint32_t(GetValueCount()) && names[value] != nullptr)
        crCStr_Copy(buffer, names[value], size);
    else
        crCStr_Format(buffer, size, "%d", int32_t(value));
    return true;
}
