#pragma once
// Folders: the inner nodes of the object tree. A folder owns its sub-folders
// and its objects, keeps both in attach order and tells its listeners about
// every attach and detach (a listener may refuse the "-ing" events).

#include "Database/DB_NamedObject.h"
#include "Memory/MEM_PoolSTLAllocator.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum dbFolderEvent : int32_t
{
    ObjectAdding = 1,
    ObjectAdded = 2,
    ObjectRemoving = 3,
    ObjectRemoved = 4,
    FolderAdding = 5,
    FolderAdded = 6,
    FolderRemoving = 7,
    FolderRemoved = 8,
};

struct dbFolderNotification
{
    int32_t kind;             // a dbFolderEvent
    dbFolder* folder;         // the folder raising it
    dbFolder* subFolder;      // folder events only
    dbNamedObject* object;    // object events only
    void* context;
};

// Answers true to refuse an "-ing" change; the answer to other events is ignored.
typedef bool (*dbFolderListenerFunction)(const dbFolderNotification* notification);

struct dbFolderListener
{
    dbFolderListenerFunction function;
    void* context;
};

class dbFolder : public dbNamedObject
{
public:
    typedef std::vector<dbNamedObject*, memPoolSTLAllocator<dbNamedObject*>> ObjectList;
    typedef std::vector<dbFolder*, memPoolSTLAllocator<dbFolder*>> FolderList;
    typedef ObjectList::iterator ObjectIterator;

    explicit dbFolder(const char* name = nullptr);
    ~dbFolder() override;

    virtual const char* GetTypeName() const { return "Folder"; }
    virtual ObjectIterator ObjectsBegin() { return m_objects.begin(); }
    virtual ObjectIterator ObjectsEnd() { return m_objects.end(); }
    // Mode 0 reads the value at the path as text, 1 sets it from text, 2 stores the
    // object, folder or value address in out.
    virtual bool AccessPath(const char* path, const char* text, char* outBuffer, size_t outLength, void** out,
                            int32_t mode);

    void AddObject(dbNamedObject* object, bool uniqueName);
    void RemoveObject(dbNamedObject* object);
    void AddSubFolder(dbFolder* folder);
    void RemoveSubFolder(dbFolder* folder);
    void AddListener(dbFolderListenerFunction function, void* context);
    void RemoveListener(dbFolderListenerFunction function, void* context);

    dbNamedObject* FindObject(const char* name) const;
    dbFolder* FindSubFolder(const char* name) const;
    dbFolder* FindFolder(const char* path) const;
    dbNamedObject* FindObjectByPath(const char* path) const;
    bool ContainsObject(const dbNamedObject* object) const;
    bool ContainsSubFolder(const dbFolder* folder) const;
    dbNamedObject* GetObjectAt(uint32_t index) const;
    dbFolder* GetSubFolderAt(uint32_t index) const;
    uint32_t GetObjectCount() const { return static_cast<uint32_t>(m_objects.size()); }
    uint32_t GetSubFolderCount() const { return static_cast<uint32_t>(m_subFolders.size()); }
    const FolderList& GetSubFolders() const { return m_subFolders; }

    // The object or folder a path names (never a value inside an object); null when absent.
    dbNamedObject* ResolvePath(const char* path);
    bool GetTextByPath(const char* path, char* buffer, size_t size);
    bool SetTextByPath(const char* path, const char* text);

    dbFolder* CreateFolderPath(const char* path);
    // True when the name itself was free; otherwise out holds name2, name3, ...
    bool MakeUniqueName(const char* name, char* out, size_t size) const;
    void CopyInto(dbFolder* destination);
    void DeleteSubFolders();
    void DeleteObjects();
    void Clear();
    void DetachObjects();

    // While at least one caller has begun them, object look-ups by name use a hash index kept up
    // to date by attaching and detaching. Loaders use it while they fill a folder; objects must
    // not be renamed meanwhile.
    void BeginIndexedLookups();
    void EndIndexedLookups();
    // Begins (or ends) indexed look-ups on this folder and every folder below it.
    void BeginIndexedLookupsBelow();
    void EndIndexedLookupsBelow();

    void Dump(int32_t depth);
    void Print(bool recursive);
    bool AreAllNamed() const;

    uint8_t persistedFlag;

private:
    dbFolder(const dbFolder&) = delete;
    dbFolder& operator=(const dbFolder&) = delete;

    // The last listener's answer decides for the "-ing" kinds.
    bool Notify(int32_t kind, dbFolder* subFolder, dbNamedObject* object);

    void IndexObject(dbNamedObject* object);
    void UnindexObject(dbNamedObject* object);

    FolderList m_subFolders;
    ObjectList m_objects;
    std::vector<dbFolderListener> m_listeners;
    // Lower-cased name -> the first attached object of that name; present while indexed.
    std::unique_ptr<std::unordered_map<std::string, dbNamedObject*>> m_index;
    int32_t m_indexUsers = 0;
};

// The folder an object is attached to, or null.
inline dbFolder* dbNamedObject_GetFolder(const dbNamedObject* object)
{
    return object != nullptr ? static_cast<dbFolder*>(object->GetFolder()) : nullptr;
}

// Detaches the folder from its parent, deletes it and clears the pointer.
void dbDeleteNamedObject(dbFolder** folder);
// The top-most folder reached by following folder links (the argument without a folder).
dbNamedObject* dbFolder_FindRoot(dbNamedObject* object);
// Writes "/<path>" and a line break to standard output.
void dbNamedObject_PrintPath(const dbNamedObject* object);
