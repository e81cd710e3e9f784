#pragma once
// Enumerations: a registered enumeration holds the table of value names (a
// value is the index of its name); enumeration attributes refer to it.

#include "Database/DB_AttributeType.h"

class dbEnumType : public dbAttributeType
{
public:
    // Registered enumeration.
    dbEnumType(dbObjectType* owner, const char* name, int32_t offset, const char* const* valueNames, int32_t count);
    // Attribute of an enumeration type, using the registered enumeration's names.
    dbEnumType(dbObjectType* owner, const char* name, dbEnumType* enumeration, int32_t offset);
    explicit dbEnumType(dbObjectType* owner);
    dbEnumType(const dbEnumType& other);

    const char* GetTypeName() const override;
    bool SetFromText(void* object, const char* text, void* context) override;
    bool GetAsText(void* object, char* buffer, size_t size) const override;
    dbAttributeType* Clone() const override { return new dbEnumType(*this); }

    virtual int32_t GetValueCount() const;
    virtual const char* const* GetValueNames() const;
    virtual void SetValueNames(const char* const* names, int32_t count);
    const char* GetValueName(int32_t index) const { return GetValueNames()[index]; }
    dbEnumType* GetReferencedEnum() const { return m_enumeration; }

private:
    dbEnumType* m_enumeration = nullptr;
    const char* const* m_valueNames = nullptr;
    int32_t m_valueCount = 0;
};
