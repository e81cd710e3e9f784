#pragma once
// The type registry: a record for every type a registration mentions, the
// object type of every exposed class and the root scope of global enumerations.

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "Database/DB_Types.h"
#include "Memory/MEM_PoolSTLAllocator.h"
#include "Utility/CR_Singleton.h"

// What the registry knows of one type.
struct dbTypeInfo
{
    bool isVector = false;    // a dbVector of the described element type
    int32_t pointerDepth = 0; // number of "*" in the name
    int32_t size = 0;         // bytes, as given by the registering code
    std::string compilerName; // the name as spelled by the compiler (may be empty)
    std::string name;         // the reduced database type name

    dbTypeInfo() = default;
    // From a compiler type name, reduced as the database names types.
    dbTypeInfo(const char* compilerTypeName, int32_t byteSize);
    dbTypeInfo(bool vector, int32_t depth, int32_t byteSize, const char* compilerTypeName, const char* databaseName);
    // From a database name (binary database, proxies): depth 0, no compiler name.
    dbTypeInfo(const char* databaseName, int32_t byteSize, bool vector);

    bool IsSameType(const dbTypeInfo& other) const;
};

// Makes the attribute types of an object type's members.
class dbAttributeTypeFactoryInterface
{
public:
    virtual dbAttributeType* CreateAttributeType(dbObjectType* owner, const char* name, int32_t offset, int32_t kind,
                                                 dbObjectType* objectType) = 0;
    virtual dbVectorType* CreateVectorType(dbObjectType* owner, const char* name, int32_t offset,
                                           dbAttributeType* elementType) = 0;
    virtual dbEnumType* CreateEnumType(dbObjectType* owner, const char* name, int32_t offset,
                                       dbEnumType* enumeration) = 0;
    virtual ~dbAttributeTypeFactoryInterface() {}
};

class dbDefaultAttributeTypeFactory : public dbAttributeTypeFactoryInterface,
                                      public crSingleton<dbDefaultAttributeTypeFactory>
{
public:
    dbAttributeType* CreateAttributeType(dbObjectType* owner, const char* name, int32_t offset, int32_t kind,
                                         dbObjectType* objectType) override;
    dbVectorType* CreateVectorType(dbObjectType* owner, const char* name, int32_t offset,
                                   dbAttributeType* elementType) override;
    dbEnumType* CreateEnumType(dbObjectType* owner, const char* name, int32_t offset,
                               dbEnumType* enumeration) override;
};

// Services of the folder tree and the object manager that the lower layers
// reach through functions the object manager registers. Any entry may be null.
struct dbObjectTreeHooks
{
    // Attaches an object to a folder (name not made unique).
    void (*attachToFolder)(dbNamedObject* folder, dbNamedObject* object);
    // The object at a path below the object manager's root folder, or null.
    dbNamedObject* (*resolvePath)(dbObjectManager* manager, const char* path);
    // While a load is in progress: records a reference for binding after the load
    // and answers true; false when no load is in progress.
    bool (*deferReference)(dbObjectManager* manager, dbAttributeType* attribute, void* object, const char* path);
};

class dbTypeManager
{
public:
    // The registry, made on first use with the built-in types.
    static dbTypeManager* Instance();
    // The registry when it exists, else null (never creates it).
    static dbTypeManager* GetInstance() { return s_instance; }
    // Deletes the registry and the default factory; a later Instance starts afresh.
    static void Shutdown();
    // Changes each time a registry is made, so that cached type pointers can tell they are stale.
    static uint32_t GetGeneration() { return s_generation; }

    // The stored record for a compiler type name and size, added when missing.
    const dbTypeInfo* GetTypeInfo(const char* compilerTypeName, int32_t size);
    template <class T>
    const dbTypeInfo* GetTypeInfoOf()
    {
        return GetTypeInfo(dbTypeName<T>::Get().c_str(), int32_t(sizeof(T)));
    }
    // The stored record with the same database name, depth and vector flag, or null.
    const dbTypeInfo* FindTypeInfo(const dbTypeInfo& info) const;
    // Stores a copy unless an equal record is stored; the stored record either way.
    const dbTypeInfo* AddTypeInfo(const dbTypeInfo& info);

    dbObjectType* GetRootType() const { return m_rootType; }
    void SetObjectManager(dbObjectManager* manager) { m_objectManager = manager; }
    dbObjectManager* GetObjectManager() const { return m_objectManager; }
    void SetObjectTreeHooks(const dbObjectTreeHooks& hooks) { m_hooks = hooks; }
    const dbObjectTreeHooks& GetObjectTreeHooks() const { return m_hooks; }

    // Change callbacks of attributes run only while this is on (off at creation).
    void SetChangeNotification(bool on) { m_changeNotification = on; }
    bool GetChangeNotification() const { return m_changeNotification; }

    // The first type whose type name or display name equals the text; null for null.
    dbObjectType* FindObjectType(const char* name) const;
    dbObjectType* CreateObjectType(const dbTypeInfo* info, const char* registeredName, bool builtIn);
    void AddObjectType(dbObjectType* type, bool builtIn);
    // The registered type of the same name (found = true), else an added deep copy.
    dbObjectType* AddOrFindObjectType(const dbObjectType* type, bool* found);
    void RemoveObjectType(dbObjectType* type);
    bool IsBuiltInType(const dbObjectType* type) const;
    void ResolveBaseTypes(dbObjectType* type);
    // Resolves and sorts the attributes of every type.
    void ResolveAll();
    // A new object of the named type, or null when there is no such type.
    dbNamedObject* CreateObject(const char* typeName, const char* objectName);

    // Numbers the types again, whatever order they were created in (link order): the built-in
    // types first as they are, then those named in order (by display name, in that order), then
    // every other by display name. Type ids follow from 1; the look-up by name is unchanged.
    void Renumber(const char* const* order, size_t count);

    size_t GetObjectTypeCount() const { return m_types.size(); }
    dbObjectType* GetObjectType(size_t index) const { return m_types[index]; }
    // Database names of the compiled types behind the basic kinds (null where none).
    const char* GetKindTypeName(int32_t kind) const;

    dbTypeManager(const dbTypeManager&) = delete;
    dbTypeManager& operator=(const dbTypeManager&) = delete;

private:
    dbTypeManager();
    ~dbTypeManager();
    void RegisterBuiltInTypes();
    void IndexObjectType(dbObjectType* type);
    void RebuildTypeIndex();

    template <class T>
    using PoolList = std::list<T, memPoolSTLAllocator<T>>;
    template <class T>
    using PoolVector = std::vector<T, memPoolSTLAllocator<T>>;
    struct InfoKey
    {
        std::string_view name;
        int32_t pointerDepth;
        bool isVector;
        bool operator==(const InfoKey& other) const = default;
    };
    struct InfoKeyHash
    {
        size_t operator()(const InfoKey& key) const;
    };

    dbObjectType* m_rootType = nullptr;
    PoolVector<dbObjectType*> m_types;
    PoolList<dbTypeInfo> m_typeInfos;
    PoolVector<dbObjectType*> m_builtInTypes;
    dbObjectManager* m_objectManager = nullptr;
    int32_t m_typeIdCounter = 0;
    bool m_changeNotification = false;
    dbObjectTreeHooks m_hooks = {};
    // Look-up indexes over the lists above (the first entry of a name wins).
    std::unordered_map<std::string_view, dbObjectType*> m_typesByName;
    std::unordered_map<InfoKey, const dbTypeInfo*, InfoKeyHash> m_infosByKey;
    const char* m_kindTypeNames[dbAttributeKind_Count] = {};

    static inline dbTypeManager* s_instance = nullptr;
    static inline uint32_t s_generation = 0;
};
