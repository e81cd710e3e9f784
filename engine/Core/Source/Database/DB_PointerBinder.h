#pragma once
// The pointer binder: references to objects that a load has not met yet are
// recorded while the load runs (suspended) and bound when it ends.

#include "Memory/MEM_PoolSTLAllocator.h"

#include <cstdint>
#include <list>
#include <string>

class dbAttributeType;
class dbObjectManager;

struct dbPointerBinderRecord
{
    dbAttributeType* attributeType;
    void* data;          // the data holding the pointer, as given to the attribute's set-from-text
    std::string path;    // the target's path
    const void* owner;   // the object being read when the reference was recorded (may be null)
};

class dbPointerBinder
{
public:
    explicit dbPointerBinder(dbObjectManager* manager);
    ~dbPointerBinder();

    void Clear();
    void AddReference(dbAttributeType* attributeType, void* data, const char* path);
    // Binds what can be bound now (nothing while suspended); unbound records are kept and logged.
    void Bind();
    size_t GetRecordCount() const { return m_records.size(); }
    // Drops the records made while the object was being read: the object is going away.
    void ForgetOwner(const void* owner);

    int32_t suspendCount;
    bool createPlaceholders;
    // Stamped on new records; loaders set it to the object they are filling.
    const void* currentOwner;

private:
    dbPointerBinder(const dbPointerBinder&) = delete;
    dbPointerBinder& operator=(const dbPointerBinder&) = delete;

    void CreatePlaceholders();

    std::list<dbPointerBinderRecord, memPoolSTLAllocator<dbPointerBinderRecord>> m_records;
    dbObjectManager* m_manager;
};

// False (with an error logged) when a pointer attribute's text names an existing object or folder
// that the pointer cannot hold: a folder, or an object whose type is not the attribute's target
// type or derived from it. Texts that name nothing are fit (they stay unresolved).
bool dbPointerBinder_IsFitTarget(const dbAttributeType* attribute, const char* path);
