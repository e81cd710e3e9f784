#include "Database/DB_ObjectType.h"

#include <algorithm>
#include <cstring>

#include "Database/DB_EnumType.h"
#include "Database/DB_MethodType.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_Vector.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
thread_local const char* s_dbLastAccessError = "";

bool dbObjectType_Fail(const char* reason)
{
    s_dbLastAccessError = reason;
    return false;
}

// Reads, writes or addresses the value of one attribute of the data.
bool dbObjectType_AccessValue(dbAttributeType* attribute, void* data, const char* input, char* output,
                              size_t outputSize, void** addressOutput, int32_t mode)
{
    switch (mode)
    {
    case dbAccess_GetText:
        return output != nullptr && attribute->GetAsText(data, output, outputSize);
    case dbAccess_SetText:
        return attribute->SetFromText(data, input, nullptr) || dbObjectType_Fail("text does not convert");
    case dbAccess_GetAddress:
        if (addressOutput != nullptr)
            *addressOutput = attribute->GetAddress(data);
        return true;
    case dbAccess_GetOwner:
        if (addressOutput != nullptr)
            *addressOutput = data;
        return true;
    default:
        return dbObjectType_Fail("unsupported mode");
    }
}

bool dbText_EqualNoCase(std::string_view a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        char ca = a[i], cb = b[i];
        if (ca >= 'A' && ca <= 'Z')
            ca = char(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = char(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return true;
}
}  // namespace

const char* dbObjectType::GetLastAccessError()
{
    return s_dbLastAccessError;
}

// ---------------------------------------------------------------------------
// Paths

bool dbPath_SplitStep(std::string_view path, dbPathStep* step)
{
    size_t start = 0;
    while (start < path.size() && path[start] == '.')
        ++start;
    // One pass to the end of the step, noting the brackets.
    size_t end = start, open = std::string_view::npos, close = std::string_view::npos;
    int brackets = 0;
    for (; end < path.size() && path[end] != '.'; ++end)
    {
        if (path[end] == '[')
        {
            open = end;
            ++brackets;
        }
        else if (path[end] == ']')
        {
            close = end;
            ++brackets;
        }
    }
    step->rest = end < path.size() ? path.substr(end + 1) : std::string_view();
    step->index = -1;
    if (brackets == 0)
    {
        step->name = path.substr(start, end - start);
        return true;
    }
    // Exactly one "[" followed by one "]" that ends the step.
    if (brackets != 2 || open == std::string_view::npos || close == std::string_view::npos || close < open ||
        close + 1 != end)
        return false;
    step->name = path.substr(start, open - start);
    std::string_view inside = path.substr(open + 1, close - open - 1);
    if (inside.empty())
        return true;
    bool negative = false;
    size_t at = 0;
    if (inside[0] == '+' || inside[0] == '-')
        negative = inside[at++] == '-';
    if (at == inside.size())
        return false;
    int64_t value = 0;
    for (; at < inside.size(); ++at)
    {
        if (inside[at] < '0' || inside[at] > '9')
            return false;
        value = std::min<int64_t>(value * 10 + (inside[at] - '0'), int64_t(INT32_MAX));
    }
    step->index = negative ? -1 : int32_t(value);
    return true;
}

// ---------------------------------------------------------------------------
// Construction

dbObjectType::dbObjectType(dbTypeManager* manager, const dbTypeInfo* info, const char* displayName)
    : m_manager(manager), m_typeName(info->name), m_displayName(displayName != nullptr ? displayName : ""),
      m_size(info->size), m_factory(dbDefaultAttributeTypeFactory::GetInstance())
{
    if (m_displayName == m_typeName)
        m_displayName.clear();
}

dbObjectType::dbObjectType(dbTypeManager* manager)
    : m_manager(manager), m_factory(dbDefaultAttributeTypeFactory::GetInstance())
{
}

dbObjectType::~dbObjectType()
{
    if (m_manager != nullptr)
        m_manager->RemoveObjectType(this);
    for (dbAttributeType* attribute : m_attributes)
        delete attribute;
    for (dbMethodType* method : m_methods)
        delete method;
    delete m_pendingBaseName;
}

dbObjectType* dbObjectType::Copy() const
{
    dbObjectType* copy = new dbObjectType(m_manager);
    if (copy == nullptr)
        return nullptr;
    copy->m_typeId = 0;
    copy->m_typeName = m_typeName;
    copy->m_displayName = m_displayName;
    copy->m_create = m_create;
    copy->m_destroy = m_destroy;
    copy->m_baseType = m_baseType;
    if (m_pendingBaseName != nullptr)
        copy->m_pendingBaseName = new crString(*m_pendingBaseName);
    copy->m_size = m_size;
    copy->m_factory = m_factory;
    for (const dbAttributeType* attribute : m_attributes)
        copy->m_attributes.push_back(attribute->Clone());
    copy->m_pending = m_pending;
    // The copy is not registered until the registry adds it.
    copy->m_manager = nullptr;
    return copy;
}

// ---------------------------------------------------------------------------
// Registration

void dbObjectType::SetBaseTypeName(const char* name)
{
    delete m_pendingBaseName;
    m_pendingBaseName = nullptr;
    if (m_baseType == nullptr && name != nullptr)
        m_pendingBaseName = new crString(name);
}

const char* dbObjectType::GetBaseTypeName() const
{
    if (m_pendingBaseName != nullptr)
        return m_pendingBaseName->c_str();
    return m_baseType != nullptr ? m_baseType->GetTypeName() : nullptr;
}

void dbObjectType::SetBaseType(dbObjectType* type)
{
    m_baseType = type;
    delete m_pendingBaseName;
    m_pendingBaseName = nullptr;
}

dbAttributeType* dbObjectType::AddAttribute(const char* name, const dbTypeInfo* info, int32_t offset,
                                            dbAttributeChangeCallback callback)
{
    dbPendingAttribute member;
    member.name = name != nullptr ? name : "";
    member.info = *info;
    member.offset = offset;
    member.changeCallback = callback;
    dbAttributeType* attribute = CreateAttribute(member);
    if (attribute != nullptr)
        m_attributes.push_back(attribute);
    else
        m_pending.push_back(std::move(member));
    return attribute;
}

dbAttributeType* dbObjectType::CreateAttribute(const dbPendingAttribute& member)
{
    dbTypeManager* manager = m_manager != nullptr ? m_manager : dbTypeManager::GetInstance();
    if (manager == nullptr || m_factory == nullptr)
        return nullptr;
    const dbTypeInfo* stored = manager->FindTypeInfo(member.info);
    if (stored == nullptr)
        return nullptr;
    const int32_t kind = dbAttributeKind_FromName(manager, stored->name.c_str());
    const char* name = member.name.c_str();
    dbAttributeType* attribute;
    if (kind == dbAttributeKind_Object)
    {
        dbObjectType* objectType = manager->FindObjectType(stored->name.c_str());
        if (objectType == nullptr)
            return nullptr;
        attribute = m_factory->CreateAttributeType(this, name, member.offset, kind, objectType);
        if (attribute == nullptr)
            return nullptr;
        attribute->SetPointerDepth(stored->pointerDepth);
    }
    else if (kind == dbAttributeKind_Enum)
    {
        dbEnumType* enumeration =
            static_cast<dbEnumType*>(manager->GetRootType()->FindOwnAttribute(stored->name));
        if (enumeration == nullptr)
            return nullptr;
        attribute = m_factory->CreateEnumType(this, name, member.offset, enumeration);
        if (attribute == nullptr)
            return nullptr;
    }
    else if (kind == dbAttributeKind_Unknown)
        return nullptr;
    else
    {
        attribute = m_factory->CreateAttributeType(this, name, member.offset, kind, nullptr);
        if (attribute == nullptr)
            return nullptr;
        attribute->SetPointerDepth(stored->pointerDepth);
    }
    attribute->SetChangeCallback(member.changeCallback);
    if (stored->isVector)
    {
        dbAttributeType* vector = m_factory->CreateVectorType(this, name, member.offset, attribute);
        if (vector == nullptr)
        {
            delete attribute;
            return nullptr;
        }
        attribute = vector;
    }
    return attribute;
}

dbEnumType* dbObjectType::AddEnumType(const char* name, uint32_t, const char* const* valueNames, int32_t count)
{
    dbEnumType* enumeration = new dbEnumType(this, name, 0, valueNames, count);
    if (enumeration == nullptr)
        return nullptr;
    enumeration->SetObjectType(this);
    m_attributes.push_back(enumeration);
    return enumeration;
}

void dbObjectType::AddMethod(dbMethodType* method)
{
    if (method != nullptr)
        m_methods.push_back(method);
}

void dbObjectType::SetAttributeOwned(const char* name)
{
    if (name == nullptr)
        return;
    for (dbAttributeType* attribute : m_attributes)
    {
        if (std::strcmp(attribute->GetName(), name) == 0)
        {
            if (dbAttributeType_IsVector(attribute))
                attribute = static_cast<dbVectorType*>(attribute)->GetElementType();
            if (attribute != nullptr)
                attribute->SetOwned(true);
            return;
        }
    }
    for (dbPendingAttribute& pending : m_pending)
    {
        if (pending.name == name)
        {
            pending.owned = true;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Instances and relations

dbNamedObject* dbObjectType::CreateInstance(const char* name, void* memory, void* extra)
{
    if (m_create == nullptr)
        return nullptr;
    dbNamedObject* object = m_create(this, memory, extra);
    if (object != nullptr && name != nullptr)
        object->SetName(name);
    return object;
}

void dbObjectType::DestroyInstance(dbNamedObject* object, bool inPlace)
{
    if (m_destroy != nullptr)
        m_destroy(object, inPlace);
}

bool dbObjectType::IsA(const dbObjectType* type) const
{
    for (const dbObjectType* current = this; current != nullptr; current = current->m_baseType)
    {
        if (current == type)
            return true;
    }
    return false;
}

bool dbObjectType::IsANamed(const char* name) const
{
    dbTypeManager* manager = m_manager != nullptr ? m_manager : dbTypeManager::GetInstance();
    dbObjectType* type = manager != nullptr ? manager->FindObjectType(name) : nullptr;
    return type != nullptr && IsA(type);
}

bool dbObjectType::HasInheritedAttribute(const char* name) const
{
    for (const dbObjectType* base = m_baseType; base != nullptr; base = base->m_baseType)
    {
        for (const dbAttributeType* attribute : base->m_attributes)
        {
            if (std::strcmp(attribute->GetName(), name) == 0)
                return true;
        }
    }
    return false;
}

bool dbObjectType::HasInheritedMethod(const dbMethodType* method) const
{
    for (const dbObjectType* base = m_baseType; base != nullptr; base = base->m_baseType)
    {
        if (std::find(base->m_methods.begin(), base->m_methods.end(), method) != base->m_methods.end())
            return true;
    }
    return false;
}

dbMethodType* dbObjectType::FindMethod(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    if (m_manager != nullptr)
        m_manager->ResolveBaseTypes(const_cast<dbObjectType*>(this));
    for (const dbObjectType* type = this; type != nullptr; type = type->m_baseType)
    {
        for (dbMethodType* method : type->m_methods)
        {
            if (std::strcmp(method->GetName(), name) == 0)
                return method;
        }
    }
    return nullptr;
}

bool dbObjectType::CallMethod(dbNamedObject* object, const char* name, const dbMethodArguments& arguments) const
{
    dbMethodType* method = FindMethod(name);
    if (method == nullptr)
        return false;
    method->Invoke(object, arguments);
    return true;
}

// ---------------------------------------------------------------------------
// Resolution

void dbObjectType::ResolvePendingAttributes()
{
    if (m_pending.empty())
        return;
    std::vector<dbPendingAttribute> pending;
    pending.swap(m_pending);
    for (const dbPendingAttribute& member : pending)
    {
        bool exists = false;
        for (const dbAttributeType* attribute : m_attributes)
        {
            if (crCStr_EqualNoCase(attribute->GetName(), member.name.c_str()))
            {
                exists = true;
                break;
            }
        }
        if (exists)
            continue;
        dbAttributeType* attribute = CreateAttribute(member);
        if (attribute == nullptr)
        {
            crLog_Error("Database: Unable to create attribute '%s' of type '%s'.", member.name.c_str(),
                        member.info.name.c_str());
            continue;
        }
        if (member.owned)
        {
            dbAttributeType* target = dbAttributeType_IsVector(attribute)
                                          ? static_cast<dbVectorType*>(attribute)->GetElementType()
                                          : attribute;
            if (target != nullptr)
                target->SetOwned(true);
        }
        m_attributes.push_back(attribute);
    }
}

void dbObjectType::Resolve()
{
    // Cheap when everything is resolved: one walk of the chain with two tests per type.
    size_t steps = 4096;
    for (dbObjectType* type = this; type != nullptr && steps-- > 0; type = type->m_baseType)
    {
        if (type->m_baseType == nullptr && type->m_pendingBaseName != nullptr && m_manager != nullptr)
            m_manager->ResolveBaseTypes(type);
        if (!type->m_pending.empty())
            type->ResolvePendingAttributes();
    }
}

void dbObjectType::SortAttributes()
{
    Resolve();
    std::stable_sort(m_attributes.begin(), m_attributes.end(), [](const dbAttributeType* a, const dbAttributeType* b) {
        return std::strcmp(a->GetName(), b->GetName()) < 0;
    });
}

// ---------------------------------------------------------------------------
// Look-up and access by path

dbAttributeType* dbObjectType::FindOwnAttribute(std::string_view name) const
{
    for (dbAttributeType* attribute : m_attributes)
    {
        if (attribute->GetNameString() == name)
            return attribute;
    }
    return nullptr;
}

dbAttributeType* dbObjectType::FindStep(std::string_view name)
{
    // Bounded walk: a cycle of linked bases cannot loop.
    size_t steps = 4096;
    for (dbObjectType* type = this; type != nullptr && steps-- > 0; type = type->m_baseType)
    {
        if (dbAttributeType* attribute = type->FindOwnAttribute(name))
            return attribute;
    }
    return nullptr;
}

dbAttributeType* dbObjectType::FindAttribute(const char* path)
{
    if (path == nullptr)
        return nullptr;
    dbObjectType* type = this;
    std::string_view rest(path);
    for (int depth = 0; depth < 256 && type != nullptr; ++depth)
    {
        // Members whose types were registered late become attributes here too.
        type->Resolve();
        dbPathStep step;
        if (!dbPath_SplitStep(rest, &step))
            return nullptr;
        dbAttributeType* attribute = type->FindStep(step.name);
        if (attribute == nullptr)
            return nullptr;
        if (dbAttributeType_IsVector(attribute) && step.index >= 0)
            attribute = static_cast<dbVectorType*>(attribute)->GetElementType();
        if (step.rest.empty() || attribute == nullptr || attribute->GetKind() != dbAttributeKind_Object)
            return attribute;
        type = attribute->GetObjectType();
        rest = step.rest;
    }
    return nullptr;
}

bool dbObjectType::AccessAttribute(void* data, const char* path, const char* input, char* output,
                                   size_t outputSize, void** addressOutput, int32_t mode)
{
    if (mode == dbAccess_GetText && output != nullptr && outputSize > 0)
        output[0] = '\0';
    if (mode == dbAccess_GetAddress && addressOutput != nullptr)
        *addressOutput = nullptr;
    s_dbLastAccessError = "";
    if (path != nullptr && std::strlen(path) >= dbText_Size)
        return dbObjectType_Fail("path too long");
    return AccessPath(data, path != nullptr ? std::string_view(path) : std::string_view(), input, output, outputSize,
                      addressOutput, mode);
}

bool dbObjectType::AccessPath(void* data, std::string_view path, const char* input, char* output, size_t outputSize,
                              void** addressOutput, int32_t mode)
{
    Resolve();
    if (path.empty())
    {
        if (mode == dbAccess_GetText)
        {
            if (output != nullptr && outputSize > 0)
                crCStr_Copy(output, m_typeName.c_str(), outputSize);
            return true;
        }
        if (mode == dbAccess_GetAddress)
        {
            if (addressOutput != nullptr)
                *addressOutput = data;
            return true;
        }
        return dbObjectType_Fail("an object cannot be set from text");
    }
    if (data == nullptr)
        return dbObjectType_Fail("no object data");
    dbPathStep step;
    if (!dbPath_SplitStep(path, &step))
        return dbObjectType_Fail("malformed path step");
    dbAttributeType* attribute = FindStep(step.name);
    if (attribute == nullptr)
        return dbObjectType_Fail("unknown attribute");
    if (attribute->GetKind() == dbAttributeKind_Object)
        return AccessObject(attribute, data, step.rest, input, output, outputSize, addressOutput, mode);
    if (attribute->GetKind() == dbAttributeKind_Vector)
        return AccessVector(attribute, data, step.index, step.rest, input, output, outputSize, addressOutput, mode);
    if (!step.rest.empty() || step.index >= 0)
        return dbObjectType_Fail("path continues past a value");
    return dbObjectType_AccessValue(attribute, data, input, output, outputSize, addressOutput, mode);
}

bool dbObjectType::AccessObject(dbAttributeType* attribute, void* data, std::string_view rest, const char* input,
                                char* output, size_t outputSize, void** addressOutput, int32_t mode)
{
    if (!rest.empty())
    {
        if (attribute->GetPointerDepth() == 0)
        {
            dbObjectType* type = attribute->GetObjectType();
            if (type == nullptr)
                return dbObjectType_Fail("unresolved object type");
            const bool done =
                type->AccessPath(attribute->GetAddress(data), rest, input, output, outputSize, addressOutput, mode);
            // A member set inside an embedded value changes that value: its owner hears of it.
            if (done && mode == dbAccess_SetText)
                attribute->NotifyChange(data, nullptr);
            return done;
        }
        if (!dbAttributeType_IsObjectPointer(attribute) || !attribute->IsOwned())
            return dbObjectType_Fail("path continues through a reference");
        dbNamedObject* target = *static_cast<dbNamedObject**>(attribute->GetAddress(data));
        if (target == nullptr)
            return dbObjectType_Fail("null object pointer");
        dbObjectType* type = target->GetObjectType();
        if (type == nullptr)
            return dbObjectType_Fail("object without type");
        return type->AccessPath(target->GetData(), rest, input, output, outputSize, addressOutput, mode);
    }
    return dbObjectType_AccessValue(attribute, data, input, output, outputSize, addressOutput, mode);
}

bool dbObjectType::AccessVector(dbAttributeType* attribute, void* data, int32_t index, std::string_view rest,
                                const char* input, char* output, size_t outputSize, void** addressOutput,
                                int32_t mode)
{
    dbVectorType* vectorType = static_cast<dbVectorType*>(attribute);
    if (index < 0)
    {
        if (mode == dbAccess_GetText)
        {
            const int32_t size = vectorType->GetSize(data);
            if (rest.empty())
            {
                if (output != nullptr && outputSize > 0)
                    crCStr_Format(output, outputSize, "Vector, Length: %d", size);
                return true;
            }
            if (dbText_EqualNoCase(rest, "length"))
            {
                if (output != nullptr && outputSize > 0)
                    crCStr_Format(output, outputSize, "%d", size);
                return true;
            }
            return dbObjectType_Fail("unknown vector property");
        }
        if ((mode == dbAccess_GetAddress || mode == dbAccess_GetOwner) && rest.empty())
        {
            if (addressOutput != nullptr)
                *addressOutput = mode == dbAccess_GetOwner ? data : vectorType->GetAddress(data);
            return true;
        }
        return dbObjectType_Fail("a vector cannot be set from text");
    }
    dbAttributeType* element = vectorType->GetElementType();
    if (element == nullptr)
        return dbObjectType_Fail("vector without element type");
    if (element->GetKind() != dbAttributeKind_Object && !rest.empty())
        return dbObjectType_Fail("path continues past a value");
    if (mode != dbAccess_SetText)
    {
        void* address = vectorType->GetElementAddress(data, index);
        if (address == nullptr)
            return dbObjectType_Fail("index out of range");
        if (element->GetKind() == dbAttributeKind_Object)
            return AccessObject(element, address, rest, input, output, outputSize, addressOutput, mode);
        if (mode == dbAccess_GetText)
            return output != nullptr && element->GetAsText(address, output, outputSize);
        if (addressOutput != nullptr)
            *addressOutput = address;
        return mode == dbAccess_GetAddress || mode == dbAccess_GetOwner || dbObjectType_Fail("unsupported mode");
    }
    if (element->GetKind() != dbAttributeKind_Object)
        return vectorType->SetElementFromText(data, index, input) || dbObjectType_Fail("text does not convert");
    // A write into an element object: grow for it, and shrink back when the write fails.
    dbVectorBase* vector = vectorType->GetVector(data);
    const int32_t oldSize = vector->GetSize();
    void* address = vectorType->GetElementAddressForWrite(data, index);
    if (address == nullptr)
        return dbObjectType_Fail("index out of range");
    if (AccessObject(element, address, rest, input, output, outputSize, addressOutput, mode))
        return true;
    if (vector->GetSize() > oldSize)
        vectorType->ResizeVector(vector, oldSize);
    return false;
}

void* dbObjectType::GetAttributeAddress(void* data, const char* path)
{
    void* address = nullptr;
    return AccessAttribute(data, path, nullptr, nullptr, 0, &address, dbAccess_GetAddress) ? address : nullptr;
}

void* dbObjectType::GetAttributeOwner(void* data, const char* path)
{
    void* owner = nullptr;
    return AccessAttribute(data, path, nullptr, nullptr, 0, &owner, dbAccess_GetOwner) ? owner : nullptr;
}
