#include "Database/DB_ObjectManager.h"

#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_MethodType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_PointerBinder.h"
#include "Database/DB_TypeManager.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <cstring>

namespace
{
void dbObjectManager_AttachToFolder(dbNamedObject* folder, dbNamedObject* object)
{
    if (folder != nullptr)
        static_cast<dbFolder*>(folder)->AddObject(object, false);
}

dbNamedObject* dbObjectManager_ResolvePath(dbObjectManager* manager, const char* path)
{
    if (manager == nullptr)
        manager = dbObjectManager::GetInstance();
    if (manager == nullptr || manager->GetRootFolder() == nullptr)
        return nullptr;
    return manager->GetRootFolder()->ResolvePath(path);
}

bool dbObjectManager_DeferReference(dbObjectManager* manager, dbAttributeType* attribute, void* object, const char* path)
{
    if (manager == nullptr)
        manager = dbObjectManager::GetInstance();
    dbPointerBinder* binder = manager != nullptr ? manager->GetPointerBinder() : nullptr;
    if (binder == nullptr || binder->suspendCount < 1)
        return false;
    binder->AddReference(attribute, object, path);
    return true;
}
}  // namespace

void dbObjectManager::InstallTreeHooks()
{
    dbObjectTreeHooks hooks = {};
    hooks.attachToFolder = dbObjectManager_AttachToFolder;
    hooks.resolvePath = dbObjectManager_ResolvePath;
    hooks.deferReference = dbObjectManager_DeferReference;
    dbTypeManager::Instance()->SetObjectTreeHooks(hooks);
}

dbObjectManager* dbObjectManager::Instance()
{
    if (s_instance == nullptr)
    {
        s_instance = new dbObjectManager();
        InstallTreeHooks();
    }
    return s_instance;
}

void dbObjectManager::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

dbObjectManager::dbObjectManager() : m_root(new dbFolder("")), m_binder(nullptr)
{
}

dbObjectManager::~dbObjectManager()
{
    delete m_root;
    m_root = nullptr;
    delete m_binder;
    m_binder = nullptr;
    if (dbTypeManager* types = dbTypeManager::GetInstance())
    {
        if (types->GetObjectManager() == this)
            types->SetObjectManager(nullptr);
    }
}

dbFolder* dbObjectManager::FindObject(const char* path) const
{
    return m_root != nullptr ? m_root->FindFolder(path) : nullptr;
}

dbNamedObject* dbObjectManager::FindObjectByPath(const char* path) const
{
    return m_root != nullptr ? m_root->FindObjectByPath(path) : nullptr;
}

dbFolder* dbObjectManager::CreateFolder(const char* name)
{
    return new dbFolder(name);
}

dbPointerBinder* dbObjectManager::CreatePointerBinder()
{
    // A binder still kept belongs to a load that is still running; it is replaced, not deleted.
    m_binder = new dbPointerBinder(this);
    return m_binder;
}

void dbObjectManager::DestroyPointerBinder()
{
    delete m_binder;
    m_binder = nullptr;
}

void dbObjectManager::Clear()
{
    if (m_root != nullptr)
        m_root->Clear();
    if (m_binder != nullptr)
        m_binder->Clear();
}

void dbObjectManager::CallMethod(const char* command)
{
    if (command == nullptr)
        return;
    char text[1024];
    crCStr_Copy(text, command, sizeof(text));
    char* dot = std::strchr(text, '.');
    const char* method = nullptr;
    const char* arguments = "";
    if (dot != nullptr)
    {
        *dot = '\0';
        method = dot + 1;
        if (char* open = std::strchr(dot + 1, '('))
        {
            *open = '\0';
            arguments = open + 1;
            if (char* close = std::strchr(open + 1, ')'))
                *close = '\0';
        }
    }
    dbNamedObject* object = FindObjectByPath(text);
    if (object == nullptr || method == nullptr)
        return;
    dbObjectType* type = object->GetObjectType();
    dbMethodType* found = type != nullptr ? type->FindMethod(method) : nullptr;
    if (found != nullptr)
        found->InvokeWithText(object, arguments);
}

bool dbObjectManager::LoadGlobalDatabase()
{
    const char* file = "startup/database/global.db.w32";
    bool loaded = dbSerialiser_LoadFile(dbTypeManager::Instance(), this, "/global", file, 3, -1);
    if (!loaded)
        crLog_Error("Failed to load global data from: %s", file);
    return loaded;
}
