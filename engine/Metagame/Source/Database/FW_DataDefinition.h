#pragma once
// Field types and the ordered field list of a record table. Fields are packed
// in the order they are added, without padding.

#include <cstdint>
#include <vector>

#include "Memory/MEM_PoolSTLAllocator.h"
#include "String/CR_String.h"

enum : int32_t
{
    fwFieldType_Integer = 0,
    fwFieldType_String = 1,
    fwFieldType_Float = 2,
    fwFieldType_Vector3 = 3,
    fwFieldType_Vector4 = 4,
    fwFieldType_VariableString = 5,
    fwFieldType_Variant = 6,
    fwFieldType_Enumeration = 7,
    fwFieldType_Unknown = 8,
};

// "Not found" answer of the field searches.
constexpr uint32_t fwField_None = 0xFFFFFFFFu;

class fwFieldType
{
public:
    fwFieldType(int32_t code) : m_code(code) {}
    // Exact, case-sensitive match with the eight names; anything else is the unknown type.
    explicit fwFieldType(const char* name);
    explicit fwFieldType(const crString& name) : fwFieldType(name.c_str()) {}

    int32_t GetCode() const { return m_code; }
    operator int32_t() const { return m_code; }

    // The type's name; the empty text outside 0 to 7.
    static const crString& GetName(int32_t code);

private:
    int32_t m_code;
};

enum : uint8_t
{
    fwFieldFlag_Unique = 1,
    fwFieldFlag_Primary = 2,
};

struct fwFieldDefinition
{
    crString m_name;
    uint32_t m_offset = 0;
    uint32_t m_size = 0;
    int32_t m_type = fwFieldType_Unknown;
    uint8_t m_flags = 0;
    crString m_extra;   // enumerated table name (Enumeration) or layout (Variant)
};

class fwDataDefinition
{
public:
    // Largest record a definition makes; a field that would pass it (a negative
    // size included) gets size 0.
    static constexpr uint32_t kMaxRecordSize = 1u << 24;

    fwDataDefinition() = default;

    // Appends a field after the last one. A VariableString holds a text pointer, so
    // it is given room for one.
    const fwFieldDefinition& AddField(const crString& name, fwFieldType type, uint32_t size, bool unique, bool primary,
                                      const crString& extra);

    uint32_t GetFieldCount() const { return uint32_t(m_fields.size()); }
    const fwFieldDefinition& GetField(uint32_t index) const { return m_fields[index]; }
    uint32_t GetRecordSize() const;

    uint32_t FindField(const char* name) const;
    bool HasField(const char* name) const { return FindField(name) != fwField_None; }
    uint32_t FindFirstPrimaryField() const;

    bool IsUnique(uint32_t index) const { return (m_fields[index].m_flags & fwFieldFlag_Unique) != 0; }
    bool IsPrimary(uint32_t index) const { return (m_fields[index].m_flags & fwFieldFlag_Primary) != 0; }
    crString GetEnumerationName(uint32_t index) const;
    crString GetDescription(uint32_t index) const;

private:
    std::vector<fwFieldDefinition, memPoolSTLAllocator<fwFieldDefinition>> m_fields;
};
