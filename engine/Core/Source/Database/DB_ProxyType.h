#pragma once
// Proxy types: object types, enumerations and methods described only by type files.
// Objects of proxy types are dbProxyObjects, which keep each attribute's value by the
// attribute's name; the proxy attribute types find the value by asking the object,
// so every attribute operation works on them as on compiled objects.

#include <map>
#include <string>

#include "Database/DB_EnumType.h"
#include "Database/DB_MethodType.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_Vector.h"
#include "Memory/MEM_PoolSTLAllocator.h"
#include "Utility/CR_Singleton.h"

class dbProxyDataInterface;

// The attribute-type factory of every proxy object type.
class dbProxyAttributeTypeFactory : public dbAttributeTypeFactoryInterface,
                                    public crSingleton<dbProxyAttributeTypeFactory>
{
public:
    // The single instance, made on first use.
    static dbProxyAttributeTypeFactory* Instance();

    dbAttributeType* CreateAttributeType(dbObjectType* owner, const char* name, int32_t offset, int32_t kind,
                                         dbObjectType* objectType) override;
    // Null for elements that have no vector storage (bool, vectors, unknown kinds).
    dbVectorType* CreateVectorType(dbObjectType* owner, const char* name, int32_t offset,
                                   dbAttributeType* elementType) override;
    dbEnumType* CreateEnumType(dbObjectType* owner, const char* name, int32_t offset,
                               dbEnumType* enumeration) override;
};

class dbProxyAttributeType : public dbAttributeType
{
public:
    using dbAttributeType::dbAttributeType;
    void* GetAddress(void* object) const override;
    dbAttributeType* Clone() const override { return new dbProxyAttributeType(*this); }
};

class dbProxyVectorType : public dbVectorType
{
public:
    // Takes ownership of the element type and keeps a plain copy of it in its place: elements
    // lie in ordinary vector storage, addressed at offset 0.
    dbProxyVectorType(dbObjectType* owner, const char* name, int32_t offset, dbAttributeType* elementType);
    dbProxyVectorType(const dbProxyVectorType& other) : dbVectorType(other) {}

    dbAttributeType* Clone() const override { return new dbProxyVectorType(*this); }
    dbVectorBase* GetVector(void* object) const override;
    // The vector storage kept by the object, so that every user of the address finds the vector.
    void* GetAddress(void* object) const override { return GetVector(object); }
};

class dbProxyEnumType : public dbEnumType
{
public:
    // An enumeration attribute referring to a registered enumeration.
    dbProxyEnumType(dbObjectType* owner, const char* name, dbEnumType* enumeration, int32_t offset);
    // A registered enumeration with room for count names.
    dbProxyEnumType(dbObjectType* owner, const char* name, int32_t count);
    dbProxyEnumType(const dbProxyEnumType& other);
    ~dbProxyEnumType() override;

    void* GetAddress(void* object) const override;
    dbAttributeType* Clone() const override { return new dbProxyEnumType(*this); }
    int32_t GetValueCount() const override;
    const char* const* GetValueNames() const override;
    void SetValueNames(const char* const* names, int32_t count) override { SetValueNameList(names, count); }
    void SetValueNameList(const char* const* names, int32_t count);

    // Inserts a copy of the name before the index; an index past the end appends it.
    // Ignored when the enumeration refers to another one.
    void InsertValueName(uint32_t index, const char* name);
    void ClearValueNames();

private:
    void RebuildNameTable();

    const char** m_nameTable = nullptr;
    crVector<std::string> m_names;
};

class dbProxyMethodType : public dbMethodType
{
public:
    dbProxyMethodType(const char* name, int32_t parameterCount);

    int32_t GetParameterCount() const override { return int32_t(m_kinds.size()); }
    int32_t GetParameterType(int32_t index) const override;
    // Does nothing but warn: a proxy has no code to run.
    bool Invoke(dbNamedObject* object, const dbMethodArguments& arguments) const override;
    // Grows the list with unknown kinds up to the index; refuses negative indices.
    void SetParameterType(int32_t index, int32_t kind);

private:
    crVector<int32_t> m_kinds;
};

class dbProxyObject : public dbNamedObject
{
public:
    explicit dbProxyObject(dbObjectType* type);
    ~dbProxyObject() override;
    dbProxyObject(const dbProxyObject&) = delete;
    dbProxyObject& operator=(const dbProxyObject&) = delete;

    dbObjectType* GetObjectType() const override { return m_objectType; }
    bool IsValid() const override { return m_valid != 0; }
    void SetValid(bool valid) { m_valid = valid ? 1 : 0; }

    // The storage of the attribute in this object, made on first use; null when the
    // attribute's kind has none.
    void* GetAttributeAddress(const dbAttributeType* attribute);
    dbProxyDataInterface* GetValue(const dbAttributeType* attribute);
    dbNamedObject** GetPointerSlot(const dbAttributeType* attribute);
    dbVectorBase* GetVector(const dbVectorType* attribute);
    void* GetEmbeddedObjectData(const dbAttributeType* attribute);

    // Number of attribute storages made so far.
    size_t GetStorageCount() const;

private:
    template <class V>
    using Map = std::map<std::string, V, std::less<>, memPoolSTLAllocator<std::pair<const std::string, V>>>;
    struct Embedded
    {
        dbObjectType* type;
        dbNamedObject* object;
    };

    Map<dbProxyDataInterface*> m_values;
    Map<dbVectorBase*> m_vectors;
    Map<dbNamedObject*> m_pointers;
    Map<Embedded> m_embedded;
    dbObjectType* m_objectType;
    uint8_t m_valid = 1;
};

dbNamedObject* dbProxyObject_Create(dbObjectType* type, void* memory, void* extra);
void dbProxyObject_Destroy(dbNamedObject* object, bool inPlace);

// A registered object type whose instances are proxy objects. The alias becomes its display
// name; a base type name is kept for resolution.
dbObjectType* dbProxy_CreateObjectType(dbTypeManager* manager, const char* name, uint32_t size, const char* alias,
                                       const char* baseTypeName);
// A registered enumeration in the root scope with room for count names.
dbProxyEnumType* dbProxy_CreateEnumType(dbTypeManager* manager, const char* name, uint32_t count);
// True for object types made by dbProxy_CreateObjectType.
bool dbProxy_IsProxyType(const dbObjectType* type);
