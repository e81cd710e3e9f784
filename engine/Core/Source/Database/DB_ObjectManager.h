#pragma once
// The object manager: owns the root folder of the object tree and, while a
// file is being read, the pointer binder.

#include <cstdint>

class dbFolder;
class dbNamedObject;
class dbPointerBinder;

class dbObjectManager
{
public:
    // The manager, made on first use (and registered with the type registry's tree hooks).
    static dbObjectManager* Instance();
    static dbObjectManager* GetInstance() { return s_instance; }
    static void Destroy();

    dbFolder* GetRootFolder() const { return m_root; }
    // The folder a path names from the root ("", "/", "." and "\" give the root).
    dbFolder* FindObject(const char* path) const;
    // The object at folder/.../name below the root.
    dbNamedObject* FindObjectByPath(const char* path) const;
    // A new unattached folder.
    dbFolder* CreateFolder(const char* name);

    dbPointerBinder* CreatePointerBinder();
    void DestroyPointerBinder();
    dbPointerBinder* GetPointerBinder() const { return m_binder; }

    // Deletes everything below the root and drops recorded references.
    void Clear();
    // Runs "path.Method(arguments)"; does nothing when the object or method is missing.
    void CallMethod(const char* command);

    // Loads "startup/database/global.db.w32" into "/global".
    bool LoadGlobalDatabase();

    // Registers the folder and binder services with the type registry.
    static void InstallTreeHooks();

private:
    dbObjectManager();
    ~dbObjectManager();
    dbObjectManager(const dbObjectManager&) = delete;
    dbObjectManager& operator=(const dbObjectManager&) = delete;

    dbFolder* m_root;
    dbPointerBinder* m_binder;

    static inline dbObjectManager* s_instance = nullptr;
};
