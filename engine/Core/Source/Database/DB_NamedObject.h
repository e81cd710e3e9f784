#pragma once
// Named objects: the base of every object the database can find by path, load,
// save, clone, edit and print.

#include "Containers/CR_IntrusiveList.h"
#include "Database/DB_Types.h"

class dbObject
{
public:
    dbObject() = default;
    dbObject(const dbObject&) = default;
    dbObject& operator=(const dbObject&) = default;
    virtual ~dbObject() {}
    virtual void* GetUserData() const = 0;
    virtual dbObjectType* GetObjectType() const = 0;

    uint32_t GetReferenceCount() const { return m_referenceCount; }
    void AddReference() { ++m_referenceCount; }
    void RemoveReference()
    {
        if (m_referenceCount > 0)
            --m_referenceCount;
    }

private:
    uint32_t m_referenceCount = 0;
};

enum dbNamedObjectNotificationCode : int32_t
{
    dbNotification_Changed = 1,
    dbNotification_Destroyed = 2
};

struct dbNamedObjectNotification
{
    int32_t code;
    dbNamedObject* object;
    uint32_t value; // the listener's user value
};
typedef void (*dbNamedObjectCallback)(const dbNamedObjectNotification* notification);

struct dbNamedObjectListener : crIntrusiveListNode
{
    dbNamedObjectCallback callback;
    uint32_t value;
};

class dbNamedObject : public dbObject
{
public:
    explicit dbNamedObject(const char* name = nullptr);
    dbNamedObject(const dbNamedObject& other);
    dbNamedObject& operator=(const dbNamedObject& other);
    ~dbNamedObject() override;

    void* GetUserData() const override { return m_userData; }
    dbObjectType* GetObjectType() const override;
    // The address attribute offsets apply to.
    virtual void* GetData() { return this; }
    // A copy made through the object's type (null when the type cannot create
    // instances), attached to the folder when one is given.
    virtual dbNamedObject* Clone(dbNamedObject* folder);
    // Null leaves the name as it was.
    virtual void SetName(const char* name);
    virtual bool GetAttributeText(const char* path, char* buffer, size_t size);
    virtual bool SetAttributeText(const char* path, const char* text);
    virtual bool AccessAttribute(const char* path, const char* input, char* buffer, size_t size, void** address,
                                 int32_t mode);
    virtual void NotifyChanged();
    virtual bool IsValid() const { return true; }
    virtual void NotifyDestroyed();

    const char* GetName() const { return m_name.c_str(); }
    // The folder holding the object (a dbFolder), null when detached.
    dbNamedObject* GetFolder() const { return m_folder; }
    void SetFolder(dbNamedObject* folder) { m_folder = folder; }
    void SetUserData(void* data) { m_userData = data; }
    // "/folder/.../name" below the topmost folder, cut to size - 1 characters.
    void GetPath(char* buffer, size_t size) const;
    void DumpToLog(int32_t depth);
    static void DumpAttributes(void* data, dbObjectType* type, int32_t depth);

    void AddListener(dbNamedObjectCallback callback, uint32_t value);
    void RemoveListener(dbNamedObjectCallback callback, uint32_t value);
    void NotifyListeners(int32_t code);

    static void CopyAttributes(dbObjectType* type, void* destination, const void* source);
    static void CopyVector(const dbAttributeType* elementType, void* destination, const void* source);

private:
    void ClearListeners();
    void CopyListeners(const dbNamedObject& other);

    void* m_userData = nullptr;
    crString m_name;
    dbNamedObject* m_folder = nullptr;
    crIntrusiveList m_listeners;
};

// A named object with an empty name that wraps a plain data structure.
class dbNakedObject : public dbNamedObject
{
public:
    dbNakedObject() = default;
    ~dbNakedObject() override {}
    dbObjectType* GetObjectType() const override { return m_objectType; }
    void* GetData() override { return m_data; }
    void SetData(void* data) { m_data = data; }
    void SetObjectType(dbObjectType* type) { m_objectType = type; }

private:
    void* m_data = nullptr;
    dbObjectType* m_objectType = nullptr;
};
