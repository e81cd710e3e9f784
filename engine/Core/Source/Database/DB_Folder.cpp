/*
 * Maintains a tree in which each folder keeps its sub-folders and objects in attach order.
 * Attaching asks the listeners, takes the item out of its previous folder, appends it to the list,
 * sets its folder pointer and then reports the change. Path calls split their text with
 * dbObjectPath and step down through FindSubFolder, and AccessPath ends at a folder, an object or
 * an object's attribute. Name look-ups scan the list unless an index has been begun, so the attach
 * and detach code has to keep list and index in step.
 */
#include "Database/DB_Folder.h"

#include "Database/DB_ObjectPath.h"
#include "Database/DB_ObjectType.h"
#include "Debugging/CR_Debug.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_PathText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// The folder's own name for the four texts that stand for "here".
bool dbFolder_IsSelfPath(const char* path)
{
    return path == nullptr || path[0] == '\0' || std::strcmp(path, "/") == 0 || std::strcmp(path, ".") == 0 ||
           std::strcmp(path, "\\") == 0;
}
// Lowers only the letters A to Z, so "Lamp2" and "LAMP2" share the key "lamp2". A null name gives
// the same key as an empty one.
std::string dbFolder_IndexKey(const char* name)
{
    std::string key = name != nullptr ? name : "";
    for (char& c : key)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return key;
}
}  // namespace

dbFolder::dbFolder(const char* name) : dbNamedObject(name), persistedFlag(1)
{
}

// The contents go first, while this folder is still attached. A listener of the parent can refuse
// RemoveSubFolder, so the folder pointer is cleared afterwards in either case.
dbFolder::~dbFolder()
{
    DeleteSubFolders();
    DeleteObjects();
    if (dbFolder* parent = dbNamedObject_GetFolder(this))
        parent->RemoveSubFolder(this);
    SetFolder(nullptr);
}

// ---------------------------------------------------------------------------
// Notifications

bool dbFolder::Notify(int32_t kind, dbFolder* subFolder, dbNamedObject* object)
{
    // Without listeners the answer stays false and the change goes ahead.
    bool refused = false;
    // A copy: a listener may remove itself.
    std::vector<dbFolderListener> listeners = m_listeners;
    for (const dbFolderListener& listener : listeners)
    {
        dbFolderNotification notification = {kind, this, subFolder, object, listener.context};
        refused = listener.function(&notification);
    }
    return refused;
}

void dbFolder::AddListener(dbFolderListenerFunction function, void* context)
{
    if (function != nullptr)
        m_listeners.push_back({function, context});
}

// Function and context must both match. Only the first match is taken out, so a pair added twice
// needs two calls.
void dbFolder::RemoveListener(dbFolderListenerFunction function, void* context)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
    {
        if (it->function == function && it->context == context)
        {
            m_listeners.erase(it);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Attaching and detaching

void dbFolder::AddObject(dbNamedObject* object, bool uniqueName)
{
    if (object == nullptr || object->GetFolder() == this)
        return;
    if (uniqueName)
    {
        const char* name = object->GetName();
        // A nameless object is named after its type, or gets an empty base name when it has no
        // type.
        if (name[0] == '\0')
        {
            dbObjectType* type = object->GetObjectType();
            name = type != nullptr ? type->GetTypeName() : "";
        }
        char unique[1024];
        MakeUniqueName(name, unique, sizeof(unique));
        object->SetName(unique);
    }
    if (Notify(ObjectAdding, nullptr, object))
        return;
    if (dbFolder* previous = dbNamedObject_GetFolder(object))
    {
        previous->RemoveObject(object);
        // A refused removal keeps the object where it is.
        if (object->GetFolder() != nullptr)
            return;
    }
    // List, folder pointer and index are all updated before ObjectAdded goes out, so a listener
    // that looks the object up by name already finds it.
    m_objects.push_back(object);
    object->SetFolder(this);
    IndexObject(object);
    Notify(ObjectAdded, nullptr, object);
}

void dbFolder::RemoveObject(dbNamedObject* object)
{
    if (object == nullptr || object->GetFolder() != this)
        return;
    if (Notify(ObjectRemoving, nullptr, object))
        return;
    m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), object), m_objects.end());
    UnindexObject(object);
    if (object->GetFolder() == this)
        object->SetFolder(nullptr);
    Notify(ObjectRemoved, nullptr, object);
}

void dbFolder::AddSubFolder(dbFolder* folder)
{
    if (folder == nullptr || folder == this || folder->GetFolder() == this)
        return;
    // A folder cannot go below itself.
    for (dbNamedObject* up = GetFolder(); up != nullptr; up = up->GetFolder())
    {
        // If A holds B, adding A to B climbs from B to A and stops here. Without this test the
        // folder links would form a ring, and walks such as dbFolder_FindRoot would never end.
        if (up == folder)
        {
            crLog_Error("dbFolder::AddSubFolder - '%s' would become its own sub-folder", folder->GetName());
            return;
        }
    }
    if (Notify(FolderAdding, folder, nullptr))
        return;
    if (dbFolder* parent = dbNamedObject_GetFolder(folder))
    {
        parent->RemoveSubFolder(folder);
        if (folder->GetFolder() != nullptr)
            return;
    }
    m_subFolders.push_back(folder);
    folder->SetFolder(this);
    Notify(FolderAdded, folder, nullptr);
}

void dbFolder::RemoveSubFolder(dbFolder* folder)
{
    if (folder == nullptr || folder->GetFolder() != this)
        return;
    if (Notify(FolderRemoving, folder, nullptr))
        return;
    folder->SetFolder(nullptr);
    m_subFolders.erase(std::remove(m_subFolders.begin(), m_subFolders.end(), folder), m_subFolders.end());
    Notify(FolderRemoved, folder, nullptr);
}

// ---------------------------------------------------------------------------
// Lookup

void dbFolder::IndexObject(dbNamedObject* object)
{
    // emplace leaves an existing key alone, so the first attached object of a name keeps the
    // entry. That matches the list scan in FindObject, which also returns the first one.
    if (m_index != nullptr)
        m_index->emplace(dbFolder_IndexKey(object->GetName()), object);
}

void dbFolder::UnindexObject(dbNamedObject* object)
{
    if (m_index == nullptr)
        return;
    auto found = m_index->find(dbFolder_IndexKey(object->GetName()));
    // Only the object that holds the entry matters. With two objects named "box", removing the
    // second leaves the entry on the first and nothing needs repair.
    if (found == m_index->end() || found->second != object)
        return;
    // The next object of the same name, in attach order, takes its place.
    m_index->erase(found);
    for (dbNamedObject* other : m_objects)
    {
        if (other != object && crCStr_EqualNoCase(other->GetName(), object->GetName()))
        {
            IndexObject(other);
            break;
        }
    }
}

// Calls are counted: only the first one builds the index, and later ones share it. Filling it in
// list order lets the first of several equal names win.
void dbFolder::BeginIndexedLookups()
{
    if (m_indexUsers++ > 0)
        return;
    m_index = std::make_unique<std::unordered_map<std::string, dbNamedObject*>>();
    m_index->reserve(m_objects.size());
    for (dbNamedObject* object : m_objects)
        IndexObject(object);
}

// The index is dropped when the last user ends. A call without a matching begin finds the count at
// zero and does nothing.
void dbFolder::EndIndexedLookups()
{
    if (m_indexUsers > 0 && --m_indexUsers == 0)
        m_index.reset();
}

void dbFolder::BeginIndexedLookupsBelow()
{
    BeginIndexedLookups();
    for (dbFolder* folder : m_subFolders)
        folder->BeginIndexedLookupsBelow();
}

// A sub-folder attached since the begin call may have no index user of its own. EndIndexedLookups
// ignores it, so the count cannot go below zero.
void dbFolder::EndIndexedLookupsBelow()
{
    EndIndexedLookups();
    for (dbFolder* folder : m_subFolders)
        folder->EndIndexedLookupsBelow();
}

// Looks at this folder's own objects only, ignoring case. Both branches must give the same answer,
// because callers cannot tell whether an index is present.
dbNamedObject* dbFolder::FindObject(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    if (m_index != nullptr)
    {
        auto found = m_index->find(dbFolder_IndexKey(name));
        return found != m_index->end() ? found->second : nullptr;
    }
    for (dbNamedObject* object : m_objects)
    {
        if (crCStr_EqualNoCase(object->GetName(), name))
            return object;
    }
    return nullptr;
}

// Null, an empty text, "/", "\" and "." all answer this folder itself, so a null result means that
// a real name was not found.
dbFolder* dbFolder::FindSubFolder(const char* name) const
{
    if (dbFolder_IsSelfPath(name))
        return const_cast<dbFolder*>(this);
    for (dbFolder* folder : m_subFolders)
    {
        if (crCStr_EqualNoCase(folder->GetName(), name))
            return folder;
    }
    return nullptr;
}

dbFolder* dbFolder::FindFolder(const char* path) const
{
    if (dbFolder_IsSelfPath(path))
        return const_cast<dbFolder*>(this);
    dbObjectPath parsed(path);
    char walk[dbObjectPath::kSize];
    parsed.BuildFolderPath(walk, sizeof(walk));
    dbPathTokenizer tokenizer(walk);
    char component[dbPathTokenizer::kSize];
    const dbFolder* current = this;
    // A component that is not found makes current null, which ends the walk and becomes the
    // result. Empty components and "." stay on the current folder.
    while (current != nullptr && tokenizer.Next(component, sizeof(component)))
    {
        if (component[0] == '\0' || std::strcmp(component, ".") == 0)
            continue;
        current = current->FindSubFolder(component);
    }
    return const_cast<dbFolder*>(current);
}

dbNamedObject* dbFolder::FindObjectByPath(const char* path) const
{
    dbObjectPath parsed(path);
    dbFolder* folder = FindFolder(parsed.GetFolderPart());
    return folder != nullptr ? folder->FindObject(parsed.GetName()) : nullptr;
}

bool dbFolder::ContainsObject(const dbNamedObject* object) const
{
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

bool dbFolder::ContainsSubFolder(const dbFolder* folder) const
{
    return std::find(m_subFolders.begin(), m_subFolders.end(), folder) != m_subFolders.end();
}

dbNamedObject* dbFolder::GetObjectAt(uint32_t index) const
{
    return index < m_objects.size() ? m_objects[index] : nullptr;
}

dbFolder* dbFolder::GetSubFolderAt(uint32_t index) const
{
    return index < m_subFolders.size() ? m_subFolders[index] : nullptr;
}

// Works in stages: a folder part is resolved first and the rest is handed to that folder, then a
// bare name is tried as a folder, and finally as an object. Whatever is left as an attribute goes
// to the object's AccessAttribute with the same mode and buffers.
bool dbFolder::AccessPath(const char* path, const char* text, char* outBuffer, size_t outLength, void** out,
                          int32_t mode)
{
    dbObjectPath parsed(path);
    if (parsed.IsAbsolute() || parsed.HasFolderPart())
    {
        dbFolder* folder = FindFolder(parsed.GetFolderPart());
        if (folder == nullptr)
            return false;
        // Only the name and attribute are passed on, such as "lamp.x", so the target folder does
        // not walk the folder part again. AccessPath is virtual, so a derived folder can answer
        // for its own contents.
        char rest[1024];
        crCStr_Format(rest, sizeof(rest), "%s.%s", parsed.GetName(), parsed.GetAttribute());
        return folder->AccessPath(rest, text, outBuffer, outLength, out, mode);
    }
    if (!parsed.HasAttribute())
    {
        // For a bare name a sub-folder is preferred over an object of the same name. A folder has
        // no text value, so reading or setting it fails and only mode 2 succeeds.
        if (dbFolder* folder = FindFolder(parsed.GetName()))
        {
            if (mode != 2)
                return false;
            if (out != nullptr)
                *out = folder;
            return true;
        }
    }
    dbNamedObject* object = FindObjectByPath(parsed.GetName());
    if (object == nullptr)
        return false;
    // Without an attribute, mode 2 yields the object itself. The reading and setting modes go on
    // to AccessAttribute even with an empty attribute name.
    if (mode == 2 && parsed.GetAttribute()[0] == '\0')
    {
        if (out != nullptr)
            *out = object;
        return true;
    }
    return object->AccessAttribute(parsed.GetAttribute(), text, outBuffer, outLength, out, mode);
}

dbNamedObject* dbFolder::ResolvePath(const char* path)
{
    // A path with an attribute part names a value, not an object: answering its address
    // would hand a non-object to callers that store object pointers.
    dbObjectPath parsed(path);
    if (parsed.GetAttribute()[0] != '\0')
        return nullptr;
    void* found = nullptr;
    if (!AccessPath(path, nullptr, nullptr, 0, &found, 2))
        return nullptr;
    // The address went through a void pointer and may have started as a dbFolder. This cast relies
    // on dbNamedObject lying at the start of dbFolder, which a base class added in front of it
    // would break.
    return static_cast<dbNamedObject*>(found);
}

bool dbFolder::GetTextByPath(const char* path, char* buffer, size_t size)
{
    return AccessPath(path, nullptr, buffer, size, nullptr, 0);
}

bool dbFolder::SetTextByPath(const char* path, const char* text)
{
    return AccessPath(path, text, nullptr, 0, nullptr, 1);
}

// ---------------------------------------------------------------------------
// Building and copying

dbFolder* dbFolder::CreateFolderPath(const char* path)
{
    // These texts name no folder to create, so the answer is null, whereas FindFolder answers the
    // folder itself for them.
    if (path == nullptr || path[0] == '\0' || std::strcmp(path, ".") == 0 || std::strcmp(path, "/") == 0)
        return nullptr;
    dbObjectPath parsed(path);
    char walk[dbObjectPath::kSize];
    parsed.BuildFolderPath(walk, sizeof(walk));
    dbPathTokenizer tokenizer(walk);
    char component[dbPathTokenizer::kSize];
    dbFolder* current = this;
    while (tokenizer.Next(component, sizeof(component)))
    {
        // Existing folders are reused and only missing ones are created. If a later step is
        // refused, the folders created before it stay in the tree.
        dbFolder* next = current->FindFolder(component);
        if (next == nullptr)
        {
            next = new dbFolder(component);
            if (next == nullptr)
                return nullptr;
            current->AddSubFolder(next);
            if (next->GetFolder() != current)
            {
                // A listener refused the new folder.
                delete next;
                return nullptr;
            }
        }
        current = next;
    }
    return current;
}

bool dbFolder::MakeUniqueName(const char* name, char* out, size_t size) const
{
    if (name == nullptr)
        name = "";
    if (FindObjectByPath(name) == nullptr)
    {
        crCStr_Copy(out, name, size);
        return true;
    }
    // The counter starts at 2: when "box" is taken, "box2" is tried, then "box3", until one is
    // free. The false result says that out differs from the name asked for.
    for (int32_t suffix = 2;; ++suffix)
    {
        crCStr_Format(out, size, "%s%d", name, suffix);
        if (FindObjectByPath(out) == nullptr)
            return false;
    }
}

void dbFolder::CopyInto(dbFolder* destination)
{
    if (destination == nullptr)
        return;
    // Iterates over a copy of the list, so attaching folders to the destination cannot disturb the
    // loop even if the destination is this folder.
    for (dbFolder* source : FolderList(m_subFolders))
    {
        dbFolder* copy = new dbFolder(source->GetName());
        if (copy == nullptr)
            continue;
        // The copy is filled before it is attached, so the destination's listeners see it with its
        // contents. If they refuse it, it still belongs to this function and is deleted below.
        source->CopyInto(copy);
        destination->AddSubFolder(copy);
        if (copy->GetFolder() != destination)
            delete copy;
    }
    for (ObjectIterator it = ObjectsBegin(); it != ObjectsEnd(); ++it)
        destination->AddObject((*it)->Clone(nullptr), false);
}

void dbFolder::DeleteObjects()
{
    ObjectList objects;
    // The list is emptied before any object is destroyed, so code run by a destructor cannot find
    // a half-deleted object through this folder. Folder listeners get no removal events here.
    objects.swap(m_objects);
    if (m_index != nullptr)
        m_index->clear();
    for (dbNamedObject* object : objects)
    {
        dbObjectType* type = object->GetObjectType();
        object->SetFolder(nullptr);
        // Objects of a type with a create function go back through that type, because they may own
        // more than a plain delete would release, as the wrapped maths records do.
        if (type != nullptr && type->GetCreateFunction() != nullptr)
            type->DestroyInstance(object, false);
        else
            delete object;
    }
}

void dbFolder::DeleteSubFolders()
{
    // A copy is needed because each folder's destructor calls RemoveSubFolder on this one, which
    // erases from m_subFolders during the loop.
    FolderList folders = m_subFolders;
    for (dbFolder* folder : folders)
        delete folder;
    // A refused removal leaves a pointer to a deleted folder in the list, and this drops it.
    m_subFolders.clear();
    m_subFolders.shrink_to_fit();
}

void dbFolder::Clear()
{
    DeleteSubFolders();
    DeleteObjects();
}

// Neither deletes the objects nor tells the listeners. Afterwards this folder no longer destroys
// them, so something else has to own them.
void dbFolder::DetachObjects()
{
    while (!m_objects.empty())
        m_objects.pop_back();
    if (m_index != nullptr)
        m_index->clear();
}

// ---------------------------------------------------------------------------
// Diagnostics

void dbFolder::Dump(int32_t depth)
{
    char path[1024];
    GetPath(path, sizeof(path));
    // The width pads a single blank to four columns per level: depth 2 gives eight blanks. Depth 0
    // still prints one, since %c writes at least its character.
    crLog_Info("%*c%s", depth * 4, ' ', path);
    for (ObjectIterator it = ObjectsBegin(); it != ObjectsEnd(); ++it)
        (*it)->DumpToLog(depth + 1);
    for (dbFolder* folder : m_subFolders)
        folder->Dump(depth + 1);
}

// Without recursion the direct sub-folders are still listed by name, but their contents are not.
void dbFolder::Print(bool recursive)
{
    for (ObjectIterator it = ObjectsBegin(); it != ObjectsEnd(); ++it)
    {
        std::fputs("\t", stdout);
        (*it)->DumpToLog(0);
    }
    for (dbFolder* folder : m_subFolders)
    {
        std::printf("/%s\n", folder->GetName());
        if (recursive)
            folder->Print(recursive);
    }
}

bool dbFolder::AreAllNamed() const
{
    for (const dbFolder* folder : m_subFolders)
    {
        if (folder->GetName()[0] == '\0')
            return false;
        for (const dbNamedObject* object : folder->m_objects)
        {
            if (object->GetName()[0] == '\0')
                return false;
        }
        if (!folder->AreAllNamed())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

void dbDeleteNamedObject(dbFolder** folder)
{
    if (folder == nullptr || *folder == nullptr)
        return;
    // Detaching first lets the parent's listeners see a folder that still has its contents, as the
    // destructor would empty it before detaching.
    if (dbFolder* parent = dbNamedObject_GetFolder(*folder))
        parent->RemoveSubFolder(*folder);
    delete *folder;
    *folder = nullptr;
}

dbNamedObject* dbFolder_FindRoot(dbNamedObject* object)
{
    if (object == nullptr)
        return nullptr;
    while (object->GetFolder() != nullptr)
        object = object->GetFolder();
    return object;
}

void dbNamedObject_PrintPath(const dbNamedObject* object)
{
    if (object == nullptr)
        return;
    char path[1024];
    object->GetPath(path, sizeof(path));
    std::printf("/%s\n", path);
}
