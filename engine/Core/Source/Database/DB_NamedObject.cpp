#include "Database/DB_NamedObject.h"

#include <cstring>
#include <string>

#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_Vector.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

dbNamedObject::dbNamedObject(const char* name)
{
    dbNamedObject::SetName(name);
}

dbNamedObject::dbNamedObject(const dbNamedObject& other)
    : dbObject(other), m_userData(other.m_userData), m_name(other.m_name), m_folder(other.m_folder)
{
    CopyListeners(other);
}

dbNamedObject& dbNamedObject::operator=(const dbNamedObject& other)
{
    if (this == &other)
        return *this;
    dbObject::operator=(other);
    m_userData = other.m_userData;
    m_name = other.m_name;
    m_folder = other.m_folder;
    ClearListeners();
    CopyListeners(other);
    return *this;
}

dbNamedObject::~dbNamedObject()
{
    ClearListeners();
    if (m_folder != nullptr)
        crLog_Error("dbNamedObject destroyed, but still attached to folder");
}

dbObjectType* dbNamedObject::GetObjectType() const
{
    static dbObjectType* s_type = nullptr;
    static uint32_t s_generation = 0;
    if (s_type == nullptr || s_generation != dbTypeManager::GetGeneration())
    {
        s_type = dbTypeManager::Instance()->FindObjectType("dbNamedObject");
        s_generation = dbTypeManager::GetGeneration();
    }
    return s_type;
}

void dbNamedObject::SetName(const char* name)
{
    if (name != nullptr)
        m_name = crString(name);
}

bool dbNamedObject::GetAttributeText(const char* path, char* buffer, size_t size)
{
    return AccessAttribute(path, nullptr, buffer, size, nullptr, dbAccess_GetText);
}

bool dbNamedObject::SetAttributeText(const char* path, const char* text)
{
    return AccessAttribute(path, text, nullptr, 0, nullptr, dbAccess_SetText);
}

bool dbNamedObject::AccessAttribute(const char* path, const char* input, char* buffer, size_t size, void** address,
                                    int32_t mode)
{
    dbObjectType* type = GetObjectType();
    if (type == nullptr)
    {
        if (mode == dbAccess_GetText && buffer != nullptr && size > 0)
            buffer[0] = '\0';
        if (mode == dbAccess_GetAddress && address != nullptr)
            *address = nullptr;
        return false;
    }
    return type->AccessAttribute(GetData(), path, input, buffer, size, address, mode);
}

void dbNamedObject::NotifyChanged()
{
    NotifyListeners(dbNotification_Changed);
}

void dbNamedObject::NotifyDestroyed()
{
    NotifyListeners(dbNotification_Destroyed);
}

// ---------------------------------------------------------------------------
// Listeners

void dbNamedObject::AddListener(dbNamedObjectCallback callback, uint32_t value)
{
    dbNamedObjectListener* listener = new dbNamedObjectListener();
    if (listener == nullptr)
        return;
    listener->callback = callback;
    listener->value = value;
    m_listeners.PushBack(listener);
}

void dbNamedObject::RemoveListener(dbNamedObjectCallback callback, uint32_t value)
{
    for (crIntrusiveListNode* node = m_listeners.First(); node != nullptr; node = node->next)
    {
        dbNamedObjectListener* listener = static_cast<dbNamedObjectListener*>(node);
        if (listener->callback == callback && listener->value == value)
        {
            m_listeners.Remove(node);
            delete listener;
            return;
        }
    }
}

void dbNamedObject::NotifyListeners(int32_t code)
{
    for (crIntrusiveListNode* node = m_listeners.First(); node != nullptr;)
    {
        // The callback may remove its own record.
        crIntrusiveListNode* next = node->next;
        dbNamedObjectListener* listener = static_cast<dbNamedObjectListener*>(node);
        const dbNamedObjectNotification notification = {code, this, listener->value};
        if (listener->callback != nullptr)
            listener->callback(&notification);
        node = next;
    }
}

void dbNamedObject::ClearListeners()
{
    while (crIntrusiveListNode* node = m_listeners.First())
    {
        m_listeners.Remove(node);
        delete static_cast<dbNamedObjectListener*>(node);
    }
}

void dbNamedObject::CopyListeners(const dbNamedObject& other)
{
    m_listeners.Initialise();
    for (crIntrusiveListNode* node = other.m_listeners.First(); node != nullptr; node = node->next)
    {
        const dbNamedObjectListener* listener = static_cast<const dbNamedObjectListener*>(node);
        AddListener(listener->callback, listener->value);
    }
}

// ---------------------------------------------------------------------------
// Path and dump

namespace
{
void dbNamedObject_AppendFolderPath(std::string& path, const dbNamedObject* folder, const dbNamedObject* top,
                                    int depth)
{
    if (folder == nullptr || folder == top || depth > 4096)
        return;
    dbNamedObject_AppendFolderPath(path, folder->GetFolder(), top, depth + 1);
    path += '/';
    path += folder->GetName();
}
}  // namespace

void dbNamedObject::GetPath(char* buffer, size_t size) const
{
    if (buffer == nullptr || size == 0)
        return;
    const dbNamedObject* top = m_folder;
    for (int guard = 0; top != nullptr && top->GetFolder() != nullptr && guard < 4096; ++guard)
        top = top->GetFolder();
    std::string path;
    dbNamedObject_AppendFolderPath(path, m_folder, top, 0);
    path += '/';
    path += GetName();
    if (path.size() >= dbText_Size)
        path.resize(dbText_Size - 1);
    crCStr_Copy(buffer, path.c_str(), size);
}

void dbNamedObject::DumpToLog(int32_t depth)
{
    dbObjectType* type = GetObjectType();
    crLog_Info("%*c%s:%s", 4 * depth, ' ', GetName(), type != nullptr ? type->GetTypeName() : "");
    if (type != nullptr)
        DumpAttributes(GetData(), type, depth + 1);
}

void dbNamedObject::DumpAttributes(void* data, dbObjectType* type, int32_t depth)
{
    const int w = 4 * depth;
    char text[dbText_Size];
    type->Resolve();
    for (dbObjectType* level = type; level != nullptr; level = level->GetBaseType())
    {
        for (size_t i = 0; i < level->GetAttributeCount(); ++i)
        {
            dbAttributeType* attribute = level->GetAttribute(i);
            const char* name = attribute->GetName();
            if (dbAttributeType_IsEnum(attribute) && attribute->GetObjectType() == level)
                continue; // an enumeration registered in this scope, not a member
            if (attribute->GetKind() == dbAttributeKind_Object && attribute->GetPointerDepth() != 0)
            {
                level->GetAttributeText(data, name, text, sizeof(text));
                crLog_Info("%*c%s:%s* = %s", w, ' ', name, attribute->GetTypeName(), text);
            }
            else if (attribute->GetKind() == dbAttributeKind_Object)
            {
                crLog_Info("%*c%s:%s", w, ' ', name, attribute->GetTypeName());
                if (attribute->GetObjectType() != nullptr)
                    DumpAttributes(attribute->GetAddress(data), attribute->GetObjectType(), depth + 1);
            }
            else if (attribute->GetKind() == dbAttributeKind_Vector)
            {
                dbVectorType* vectorType = static_cast<dbVectorType*>(attribute);
                dbAttributeType* element = vectorType->GetElementType();
                const int32_t count = vectorType->GetSize(data);
                const bool pointer = element != nullptr && element->GetPointerDepth() != 0;
                crLog_Info("%*c%s:dbVector<%s%s>[%d]", w, ' ', name, element != nullptr ? element->GetName() : name,
                           pointer ? "*" : "", count);
                for (int32_t index = 0; index < count && element != nullptr; ++index)
                {
                    void* address = vectorType->GetElementAddress(data, index);
                    if (dbAttributeType_IsEmbeddedObject(element) && element->GetObjectType() != nullptr)
                    {
                        DumpAttributes(address, element->GetObjectType(), depth + 1);
                        continue;
                    }
                    char path[dbText_Size];
                    crCStr_Format(path, sizeof(path), "%s[%d]", name, index);
                    level->GetAttributeText(data, path, text, sizeof(text));
                    crLog_Info("%*c%s = %s", w, ' ', path, text);
                }
            }
            else
            {
                level->GetAttributeText(data, name, text, sizeof(text));
                crLog_Info("%*c%s:%s = %s", w, ' ', name, attribute->GetTypeName(), text);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Clone and copy

dbNamedObject* dbNamedObject::Clone(dbNamedObject* folder)
{
    dbObjectType* type = GetObjectType();
    if (type == nullptr)
        return nullptr;
    dbNamedObject* copy = type->CreateInstance(GetName(), nullptr, nullptr);
    if (copy == nullptr)
        return nullptr;
    CopyAttributes(type, copy->GetData(), GetData());
    if (folder != nullptr)
    {
        dbTypeManager* manager = type->GetTypeManager();
        if (manager != nullptr && manager->GetObjectTreeHooks().attachToFolder != nullptr)
            manager->GetObjectTreeHooks().attachToFolder(folder, copy);
    }
    return copy;
}

void dbNamedObject::CopyAttributes(dbObjectType* type, void* destination, const void* source)
{
    if (type == nullptr || destination == nullptr || source == nullptr || destination == source)
        return;
    type->Resolve();
    for (dbObjectType* level = type; level != nullptr; level = level->GetBaseType())
    {
        for (size_t i = 0; i < level->GetAttributeCount(); ++i)
        {
            dbAttributeType* attribute = level->GetAttribute(i);
            if (dbAttributeType_IsEnum(attribute) && attribute->GetObjectType() == level)
                continue; // an enumeration registered in this scope, not a member
            void* to = attribute->GetAddress(destination);
            const void* from = attribute->GetAddress(const_cast<void*>(source));
            const int32_t kind = attribute->GetKind();
            if (kind >= dbAttributeKind_Bool && kind <= dbAttributeKind_Double)
                std::memcpy(to, from, size_t(dbAttributeKind_GetSize(kind)));
            else if (kind == dbAttributeKind_Object && attribute->GetPointerDepth() == 0)
                CopyAttributes(attribute->GetObjectType(), to, from);
            else if (kind == dbAttributeKind_Vector)
                CopyVector(static_cast<dbVectorType*>(attribute)->GetElementType(), to, from);
            else if (kind == dbAttributeKind_CrString)
                *static_cast<crString*>(to) = *static_cast<const crString*>(from);
            else if (kind == dbAttributeKind_StdString)
                *static_cast<std::string*>(to) = *static_cast<const std::string*>(from);
            // Single object pointers keep what the create function put there.
        }
    }
}

namespace
{
template <class T>
void dbNamedObject_AssignVector(void* destination, const void* source)
{
    *static_cast<dbVector<T>*>(destination) = *static_cast<const dbVector<T>*>(source);
}
}  // namespace

void dbNamedObject::CopyVector(const dbAttributeType* elementType, void* destination, const void* source)
{
    if (elementType == nullptr || destination == nullptr || source == nullptr || destination == source)
        return;
    dbVectorBase* to = static_cast<dbVectorBase*>(destination);
    const dbVectorBase* from = static_cast<const dbVectorBase*>(source);
    const int32_t kind = elementType->GetKind();
    const bool pointers = kind == dbAttributeKind_Object && elementType->GetPointerDepth() != 0;
    if ((kind >= dbAttributeKind_Enum && kind <= dbAttributeKind_Double) || pointers)
    {
        // Plain values and shared pointers: the element bytes, through the untyped interface
        // (the member's element type may be an enumeration or a derived class pointer).
        const int32_t count = from->GetSize();
        to->Resize(count);
        if (count > 0)
            std::memcpy(to->At(0), from->At(0), size_t(count) * size_t(from->GetElementSize()));
        return;
    }
    if (kind == dbAttributeKind_CrString)
    {
        dbNamedObject_AssignVector<crString>(destination, source);
        return;
    }
    if (kind == dbAttributeKind_StdString)
    {
        dbNamedObject_AssignVector<std::string>(destination, source);
        return;
    }
    if (kind != dbAttributeKind_Object)
        return;
    // Elements held by value: resize, then copy element by element.
    to->Resize(from->GetSize());
    for (int32_t i = 0; i < from->GetSize(); ++i)
        CopyAttributes(elementType->GetObjectType(), to->At(i), from->At(i));
}
