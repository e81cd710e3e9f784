/*
 * Keeps references whose targets may not exist yet and writes them into their pointers later.
 * AddReference stores the attribute type, the address of the pointer's data, the target path and
 * the current owner. Bind walks the list, drops references that were bound or whose target has the
 * wrong type, and leaves the rest for the next call. The records hold raw addresses, so
 * ForgetOwner has to run before an object that was being filled goes away, or a later Bind would
 * write into freed memory.
 */
#include "Database/DB_PointerBinder.h"

#include "Database/DB_AttributeType.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectPath.h"
#include "Database/DB_ObjectType.h"
#include "Tracing/CR_Log.h"

dbPointerBinder::dbPointerBinder(dbObjectManager* manager)
    : suspendCount(0), createPlaceholders(false), currentOwner(nullptr), m_manager(manager)
{
}

dbPointerBinder::~dbPointerBinder()
{
    Clear();
}

void dbPointerBinder::Clear()
{
    m_records.clear();
}

void dbPointerBinder::AddReference(dbAttributeType* attributeType, void* data, const char* path)
{
    m_records.push_back({attributeType, data, path != nullptr ? path : "", currentOwner});
}

void dbPointerBinder::ForgetOwner(const void* owner)
{
    // Records made while no object was being read carry a null owner, so a null argument would
    // otherwise drop all of them.
    if (owner == nullptr)
        return;
    m_records.remove_if([owner](const dbPointerBinderRecord& record) { return record.owner == owner; });
}

void dbPointerBinder::CreatePlaceholders()
{
    dbFolder* root = m_manager != nullptr ? m_manager->GetRootFolder() : nullptr;
    if (root == nullptr)
        return;
    for (const dbPointerBinderRecord& record : m_records)
    {
        // Several records may name the same path: once the first has added its object, the others
        // resolve here and no second one is made.
        if (root->ResolvePath(record.path.c_str()) != nullptr)
            continue;
        crLog_Info("Creating proxy for reference to %s", record.path.c_str());
        dbObjectPath parsed(record.path.c_str());
        dbFolder* folder = root->CreateFolderPath(parsed.GetFolderPart());
        dbObjectType* targetType = record.attributeType != nullptr ? record.attributeType->GetObjectType() : nullptr;
        dbNamedObject* object =
            targetType != nullptr ? targetType->CreateInstance(parsed.GetName(), nullptr, nullptr) : nullptr;
        // Folder and object are both attempted before either result is checked, so one pass can
        // report both failures.
        if (folder == nullptr)
        {
            crLog_Error("Failed to create folder %s", parsed.GetFolderPart());
            if (object == nullptr)
                crLog_Error("Failed to create proxy object of type %s",
                            targetType != nullptr ? targetType->GetTypeName() : "");
            // An object without a folder would be lost: destroy it.
            if (object != nullptr)
                targetType->DestroyInstance(object, false);
            continue;
        }
        if (object == nullptr)
        {
            crLog_Error("Failed to create proxy object of type %s", targetType != nullptr ? targetType->GetTypeName() : "");
            continue;
        }
        // Compiled classes have no validity flag of their own; they are attached as they are.
        folder->AddObject(object, false);
    }
}

bool dbPointerBinder_IsFitTarget(const dbAttributeType* attribute, const char* path)
{
    if (!dbAttributeType_IsObjectPointer(attribute) || attribute->IsOwned() || path == nullptr || path[0] == '\0')
        return true;
    dbObjectManager* manager = dbObjectManager::GetInstance();
    dbFolder* root = manager != nullptr ? manager->GetRootFolder() : nullptr;
    dbNamedObject* target = root != nullptr ? root->ResolvePath(path) : nullptr;
    if (target == nullptr)
        return true;
    dbObjectType* wanted = attribute->GetObjectType();
    // A folder is given no type to compare, so it leaves this null and is refused below, unless
    // the attribute names no target type at all.
    dbObjectType* found = dynamic_cast<dbFolder*>(target) != nullptr ? nullptr : target->GetObjectType();
    if (wanted == nullptr || (found != nullptr && found->IsA(wanted)))
        return true;
    crLog_Error("Pointer attribute '%s' of type '%s' cannot point to '%s' of type '%s'", attribute->GetName(),
                wanted->GetTypeName(), path, found != nullptr ? found->GetTypeName() : "Folder");
    return false;
}

void dbPointerBinder::Bind()
{
    if (suspendCount > 0)
        return;
    // Placeholders come first so that the loop below can already resolve paths to them.
    if (createPlaceholders)
        CreatePlaceholders();
    // Many references: resolve their paths through name indexes over the whole tree.
    dbFolder* root = m_manager != nullptr ? m_manager->GetRootFolder() : nullptr;
    // Decided once, because erasing shrinks the list during the loop and the begin and end calls
    // must stay paired. With 16 records the paths are resolved without indexes, with 17 the
    // indexes are used.
    const bool indexed = root != nullptr && m_records.size() > 16;
    if (indexed)
        root->BeginIndexedLookupsBelow();
    for (auto it = m_records.begin(); it != m_records.end();)
    {
        dbAttributeType* attribute = it->attributeType;
        // A misfit is erased with its pointer left untouched; keeping it would log the same error
        // on every later Bind.
        if (attribute != nullptr && !dbPointerBinder_IsFitTarget(attribute, it->path.c_str()))
            it = m_records.erase(it);
        else if (attribute != nullptr && attribute->SetFromText(it->data, it->path.c_str(), nullptr))
            it = m_records.erase(it);
        else
        {
            crLog_Warning("Unable to bind pointer attribute '%s' to '%s'", attribute != nullptr ? attribute->GetName() : "",
                          it->path.c_str());
            ++it;
        }
    }
    if (indexed)
        root->EndIndexedLookupsBelow();
}
