/*
 * Maps the eight field type names to codes and back, and lays out records as fields packed one
 * behind the other. AddField places a field at the current record size, so every offset follows
 * from the fields added before it. The searches scan the list in that order and answer with an
 * index, which the per-field getters take without checking it.
 */
#include "Database/FW_DataDefinition.h"

#include <cstring>

#include "Tracing/CR_Log.h"

namespace
{
// The order is the numbering of the type codes: a name's position here is its code, so both must
// change together.
const crString* TypeNames()
{
    // Borrowed literals: the table allocates nothing.
    static const crString names[] = {
        crString("Integer", false),        crString("String", false),  crString("Float", false),
        crString("Vector3", false),        crString("Vector4", false), crString("VariableString", false),
        crString("Variant", false),        crString("Enumeration", false),
    };
    return names;
}
}

fwFieldType::fwFieldType(const char* name) : m_code(fwFieldType_Unknown)
{
    if (name == nullptr)
        return;
    const crString* names = TypeNames();
    for (int32_t code = 0; code < fwFieldType_Unknown; ++code)
    {
        if (std::strcmp(names[code].c_str(), name) == 0)
        {
            m_code = code;
            return;
        }
    }
}

const crString& fwFieldType::GetName(int32_t code)
{
    // Static because a reference is returned.
    static const crString empty("", false);
    return code >= 0 && code < fwFieldType_Unknown ? TypeNames()[code] : empty;
}

const fwFieldDefinition& fwDataDefinition::AddField(const crString& name, fwFieldType type, uint32_t size, bool unique,
                                                    bool primary, const crString& extra)
{
    if (type.GetCode() == fwFieldType_VariableString && size < sizeof(char*))
        size = sizeof(char*);
    // The sizes are unsigned, so -1 arrives as 4294967295 and fails here. The subtraction cannot
    // wrap, since no record passes the limit, whereas adding the sizes first could.
    if (size > kMaxRecordSize - GetRecordSize())
    {
        crLog_Warning("fwDataDefinition::AddField - field '%s' has an invalid size (%d); it gets none\n", name.c_str(),
                      int32_t(size));
        size = 0;
    }
    fwFieldDefinition field;
    field.m_name = name;
    // Read before the push: after fields of 4 and 32 bytes the next offset is 36.
    field.m_offset = GetRecordSize();
    field.m_size = size;
    field.m_type = type.GetCode();
    field.m_flags = uint8_t((unique ? fwFieldFlag_Unique : 0) | (primary ? fwFieldFlag_Primary : 0));
    field.m_extra = extra;
    m_fields.push_back(field);
    // The reference lasts only until the next AddField, which may move the vector's storage.
    return m_fields.back();
}

uint32_t fwDataDefinition::GetRecordSize() const
{
    return m_fields.empty() ? 0 : m_fields.back().m_offset + m_fields.back().m_size;
}

uint32_t fwDataDefinition::FindField(const char* name) const
{
    if (name == nullptr)
        return fwField_None;
    // Duplicate names are not refused by AddField; the earliest one is found.
    for (uint32_t i = 0; i < m_fields.size(); ++i)
    {
        if (std::strcmp(m_fields[i].m_name.c_str(), name) == 0)
            return i;
    }
    return fwField_None;
}

uint32_t fwDataDefinition::FindFirstPrimaryField() const
{
    for (uint32_t i = 0; i < m_fields.size(); ++i)
    {
        if (IsPrimary(i))
            return i;
    }
    return fwField_None;
}

crString fwDataDefinition::GetEnumerationName(uint32_t index) const
{
    return m_fields[index].m_type == fwFieldType_Enumeration ? m_fields[index].m_extra : crString();
}

crString fwDataDefinition::GetDescription(uint32_t index) const
{
    return m_fields[index].m_type == fwFieldType_Variant ? m_fields[index].m_extra : crString();
}
