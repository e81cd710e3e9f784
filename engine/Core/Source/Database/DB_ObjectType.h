#pragma once
// An object type: one class exposed to the database, with its create and
// destroy functions, base type, attributes, enumerations and methods, and the
// access to attributes by path ("Settings.Speed", "Waypoints[3].x", "Filters.length").

#include <string>
#include <string_view>
#include <vector>

#include "Database/DB_AttributeType.h"
#include "Database/DB_TypeManager.h"
#include "Memory/MEM_PoolSTLAllocator.h"

struct dbMethodArguments;

typedef dbNamedObject* (*dbCreateFunction)(dbObjectType* type, void* memory, void* extra);
typedef void (*dbDestroyFunction)(dbNamedObject* object, bool inPlace);

// Modes of attribute access.
enum dbAccessMode : int32_t
{
    dbAccess_GetText = 0,
    dbAccess_SetText = 1,
    dbAccess_GetAddress = 2,
    // The address the found attribute type takes as its object (the owner of the value)
    dbAccess_GetOwner = 3
};

// A member whose attribute type could not be made yet.
struct dbPendingAttribute
{
    std::string name;
    dbTypeInfo info; // a full copy of the member's type record
    int32_t offset = 0;
    bool owned = false;
    dbAttributeChangeCallback changeCallback = nullptr;
};

class dbObjectType
{
public:
    dbObjectType(dbTypeManager* manager, const dbTypeInfo* info, const char* displayName);
    // The root scope: empty names, size 0.
    explicit dbObjectType(dbTypeManager* manager);
    ~dbObjectType();
    dbObjectType(const dbObjectType&) = delete;
    dbObjectType& operator=(const dbObjectType&) = delete;

    // A deep copy (attributes cloned, methods not copied) with id 0.
    dbObjectType* Copy() const;

    int32_t GetTypeId() const { return m_typeId; }
    void SetTypeId(int32_t id) { m_typeId = id; }
    dbTypeManager* GetTypeManager() const { return m_manager; }
    void SetTypeManager(dbTypeManager* manager) { m_manager = manager; }
    const char* GetTypeName() const { return m_typeName.c_str(); }
    const char* GetDisplayName() const { return m_displayName.c_str(); }
    int32_t GetSize() const { return m_size; }

    void SetCreateFunction(dbCreateFunction function) { m_create = function; }
    void SetDestroyFunction(dbDestroyFunction function) { m_destroy = function; }
    dbCreateFunction GetCreateFunction() const { return m_create; }
    void SetBaseTypeName(const char* name);
    const char* GetBaseTypeName() const;
    void SetBaseType(dbObjectType* type);
    dbObjectType* GetBaseType() const { return m_baseType; }
    void SetAttributeTypeFactory(dbAttributeTypeFactoryInterface* factory) { m_factory = factory; }
    dbAttributeTypeFactoryInterface* GetAttributeTypeFactory() const { return m_factory; }

    // The member's attribute type, or null when it is kept pending for a later resolution.
    dbAttributeType* AddAttribute(const char* name, const dbTypeInfo* info, int32_t offset,
                                  dbAttributeChangeCallback callback);
    dbEnumType* AddEnumType(const char* name, uint32_t flags, const char* const* valueNames, int32_t count);
    void AddMethod(dbMethodType* method);
    void SetAttributeOwned(const char* name);

    dbNamedObject* CreateInstance(const char* name, void* memory, void* extra);
    void DestroyInstance(dbNamedObject* object, bool inPlace);
    bool IsA(const dbObjectType* type) const;
    bool IsANamed(const char* name) const;

    // The attribute at a path (through embedded objects and vector elements), or null.
    dbAttributeType* FindAttribute(const char* path);
    // Reads (mode 0), writes (mode 1) or addresses (mode 2) the value at a path of the
    // data at the address. Outputs are cleared first; false when the path does not resolve,
    // the mode is not supported or the conversion fails (the value is then unchanged).
    bool AccessAttribute(void* data, const char* path, const char* input, char* output, size_t outputSize,
                         void** addressOutput, int32_t mode);
    void* GetAttributeAddress(void* data, const char* path);
    // The address to hand the attribute type that FindAttribute answers for the path (the
    // object, embedded object or vector element holding the value), or null.
    void* GetAttributeOwner(void* data, const char* path);
    bool GetAttributeText(void* data, const char* path, char* output, size_t outputSize)
    {
        return AccessAttribute(data, path, nullptr, output, outputSize, nullptr, dbAccess_GetText);
    }
    bool SetAttributeText(void* data, const char* path, const char* text)
    {
        return AccessAttribute(data, path, text, nullptr, 0, nullptr, dbAccess_SetText);
    }

    dbMethodType* FindMethod(const char* name) const;
    bool CallMethod(dbNamedObject* object, const char* name, const dbMethodArguments& arguments) const;

    void ResolvePendingAttributes();
    // Links the base chain and makes the pending members of the chain's types.
    void Resolve();
    void SortAttributes();
    bool HasInheritedAttribute(const char* name) const;
    bool HasInheritedMethod(const dbMethodType* method) const;

    size_t GetAttributeCount() const { return m_attributes.size(); }
    dbAttributeType* GetAttribute(size_t index) const { return m_attributes[index]; }
    size_t GetMethodCount() const { return m_methods.size(); }
    dbMethodType* GetMethod(size_t index) const { return m_methods[index]; }
    size_t GetPendingAttributeCount() const { return m_pending.size(); }
    // Appends an attribute type made elsewhere (type descriptions read from files); owned.
    void AppendAttribute(dbAttributeType* attribute) { m_attributes.push_back(attribute); }

    // Why the last access on this thread failed (a static text; empty after success).
    static const char* GetLastAccessError();

private:
    dbAttributeType* CreateAttribute(const dbPendingAttribute& member);
    // The attribute of this type or a base with the exact name, or null.
    dbAttributeType* FindOwnAttribute(std::string_view name) const;
    dbAttributeType* FindStep(std::string_view path);
    bool AccessObject(dbAttributeType* attribute, void* data, std::string_view rest, const char* input,
                      char* output, size_t outputSize, void** addressOutput, int32_t mode);
    bool AccessVector(dbAttributeType* attribute, void* data, int32_t index, std::string_view rest,
                      const char* input, char* output, size_t outputSize, void** addressOutput, int32_t mode);
    bool AccessPath(void* data, std::string_view path, const char* input, char* output, size_t outputSize,
                    void** addressOutput, int32_t mode);

    template <class T>
    using PoolVector = std::vector<T, memPoolSTLAllocator<T>>;

    int32_t m_typeId = 0;
    dbTypeManager* m_manager;
    std::string m_typeName;
    std::string m_displayName;
    PoolVector<dbAttributeType*> m_attributes;
    std::vector<dbMethodType*> m_methods;
    dbCreateFunction m_create = nullptr;
    dbDestroyFunction m_destroy = nullptr;
    dbObjectType* m_baseType = nullptr;
    crString* m_pendingBaseName = nullptr;
    int32_t m_size = 0;
    std::vector<dbPendingAttribute> m_pending;
    dbAttributeTypeFactoryInterface* m_factory;
};

// One step of an attribute path: "Name" or "Name[index]".
struct dbPathStep
{
    std::string_view name;
    int32_t index = -1;      // -1 without brackets, an empty or negative index
    std::string_view rest;   // the path after the step's "."
};
// Splits the first step off a path (leading dots skipped); false for invalid brackets.
bool dbPath_SplitStep(std::string_view path, dbPathStep* step);
