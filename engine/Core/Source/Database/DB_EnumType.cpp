/*
 * Stores an enumeration value as a 32-bit integer inside the owning object and converts it to and
 * from text. An instance either holds the name table itself or points to another dbEnumType that
 * does, and the count and name getters follow that pointer. SetFromText and GetAsText go through
 * those getters, so both forms convert alike. The index of a name in the table is the stored
 * value.
 */
#include "Database/DB_EnumType.h"

#include <charconv>
#include <cstring>

#include "Utility/CR_CStr.h"

// A null table forces the count to zero, so a later loop over the names never reads through it.
dbEnumType::dbEnumType(dbObjectType* owner, const char* name, int32_t offset, const char* const* valueNames,
                       int32_t count)
    : dbAttributeType(owner, name, offset, dbAttributeKind_Enum, nullptr), m_valueNames(valueNames),
      m_valueCount(valueNames != nullptr ? count : 0)
{
}

// The enumeration is referenced, not owned, so it must outlive this attribute. Note that it comes
// before the offset here, while the other constructor takes the offset first.
dbEnumType::dbEnumType(dbObjectType* owner, const char* name, dbEnumType* enumeration, int32_t offset)
    : dbAttributeType(owner, name, offset, dbAttributeKind_Enum, nullptr), m_enumeration(enumeration)
{
}

dbEnumType::dbEnumType(dbObjectType* owner) : dbAttributeType(owner)
{
    // The kind is set here because this base constructor is given the owner alone.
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

// Names are compared with case and win over numbers. With names "Off" and "On", the text "On"
// stores 1 and "7" stores 7 although no name has that index. "7x" and an empty text return false
// and leave the object untouched.
bool dbEnumType::SetFromText(void* object, const char* text, void* context)
{
    if (text == nullptr)
        return false;
    const int32_t count = GetValueCount();
    const char* const* names = GetValueNames();
    int32_t value = 0;
    bool named = false;
    for (int32_t i = 0; names != nullptr && i < count && !named; ++i)
    {
        if (names[i] != nullptr && std::strcmp(names[i], text) == 0)
        {
            value = i;
            named = true;
        }
    }
    // A value without a name is written as its number ("%d"), so the whole text as a decimal
    // number reads back as that value.
    if (!named)
    {
        const char* end = text + std::strlen(text);
        const auto [last, error] = std::from_chars(text, end, value);
        if (text == end || error != std::errc() || last != end)
            return false;
    }
    *static_cast<int32_t*>(GetAddress(object)) = value;
    NotifyChange(object, context);
    return true;
}

bool dbEnumType::GetAsText(void* object, char* buffer, size_t size) const
{
    if (size == 0 || buffer == nullptr)
        return false;
    // Reading the value as unsigned lets one comparison reject negatives too: -1 becomes
    // 4294967295, fails the range test and is written as "-1" by the fallback.
    const uint32_t value = *static_cast<const uint32_t*>(GetAddress(object));
    const char* const* names = GetValueNames();
    if (names != nullptr && value < uint32_t(GetValueCount()) && names[value] != nullptr)
        crCStr_Copy(buffer, names[value], size);
    else
        crCStr_Format(buffer, size, "%d", int32_t(value));
    return true;
}
