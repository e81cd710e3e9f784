/*
 * Lets types described only by type files be used like compiled ones. dbProxy_CreateObjectType
 * registers a type with the proxy create and destroy functions and the proxy attribute factory, so
 * its instances are dbProxyObjects and its factory supplies proxy attribute types. An attribute's
 * GetAddress or GetVector asks the object for the storage kept under the attribute's name, which
 * is made on first use; the offset plays no part in finding it. Enumerations hold their own names
 * or defer to a referenced enumeration, and methods keep only a parameter list.
 */
#include "Database/DB_ProxyType.h"

#include <algorithm>
#include <new>

#include "Database/DB_ObjectType.h"
#include "Database/DB_ProxyData.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// Room reserved up front for the names of an enumeration read from a file: a larger count
// given there is not trusted for an allocation, the names still grow the list as they come.
constexpr uint32_t kMaxReservedNames = 1024;

// The pointer must have started as a dbNamedObject pointer to a dbProxyObject. The casts check
// nothing, so passing an object of a compiled type would read foreign memory as the storage maps.
dbProxyObject* dbProxy_ObjectOf(void* object)
{
    return static_cast<dbProxyObject*>(static_cast<dbNamedObject*>(object));
}
}  // namespace

// ---------------------------------------------------------------------------
// Factory

dbProxyAttributeTypeFactory* dbProxyAttributeTypeFactory::Instance()
{
    dbProxyAttributeTypeFactory* instance = GetInstance();
    return instance != nullptr ? instance : CreateInstance();
}

dbAttributeType* dbProxyAttributeTypeFactory::CreateAttributeType(dbObjectType* owner, const char* name,
                                                                  int32_t offset, int32_t kind,
                                                                  dbObjectType* objectType)
{
    return new dbProxyAttributeType(owner, name, offset, kind, objectType);
}

dbVectorType* dbProxyAttributeTypeFactory::CreateVectorType(dbObjectType* owner, const char* name, int32_t offset,
                                                            dbAttributeType* elementType)
{
    // Elements without vector storage would leave every access to the attribute without a vector.
    const int32_t kind = elementType != nullptr ? elementType->GetKind() : dbAttributeKind_Unknown;
    // The first comparison relies on the unknown kind and bool coming first in the kind order. On
    // refusal the element type is not deleted here, whereas the vector type made below takes it
    // over.
    if (kind <= dbAttributeKind_Bool || kind == dbAttributeKind_Vector || kind >= dbAttributeKind_Count)
    {
        crLog_Error("Database: vector attribute '%s' of '%s' elements cannot be stored.", name != nullptr ? name : "",
                    dbAttributeKind_GetName(kind));
        return nullptr;
    }
    return new dbProxyVectorType(owner, name, offset, elementType);
}

dbEnumType* dbProxyAttributeTypeFactory::CreateEnumType(dbObjectType* owner, const char* name, int32_t offset,
                                                        dbEnumType* enumeration)
{
    return new dbProxyEnumType(owner, name, enumeration, offset);
}

// ---------------------------------------------------------------------------
// Attribute types

void* dbProxyAttributeType::GetAddress(void* object) const
{
    return object != nullptr ? dbProxy_ObjectOf(object)->GetAttributeAddress(this) : nullptr;
}

namespace
{
// A plain attribute type for the elements of a proxy vector: same kind, name, depth and object
// type, addressed by offset.
dbAttributeType* dbProxy_PlainElementCopy(const dbAttributeType* element)
{
    if (element == nullptr)
        return nullptr;
    // Enumerations need their own class to keep the link to the enumeration they refer to; a copy
    // made as a plain attribute type would lose the value names.
    if (element->GetKind() == dbAttributeKind_Enum)
    {
        const dbEnumType* enumeration = static_cast<const dbEnumType*>(element);
        return new dbEnumType(element->GetOwner(), element->GetName(), enumeration->GetReferencedEnum(), 0);
    }
    dbAttributeType* copy =
        new dbAttributeType(element->GetOwner(), element->GetName(), 0, element->GetKind(), element->GetObjectType());
    copy->SetPointerDepth(element->GetPointerDepth());
    copy->SetChangeCallback(element->GetChangeCallback());
    if (element->IsOwned())
        copy->SetOwned(true);
    return copy;
}
}  // namespace

// The base class receives the copy before the body runs, so the original can be deleted here. The
// caller's pointer is invalid afterwards; the element type has to be fetched from the vector type
// instead.
dbProxyVectorType::dbProxyVectorType(dbObjectType* owner, const char* name, int32_t offset,
                                     dbAttributeType* elementType)
    : dbVectorType(owner, name, offset, dbProxy_PlainElementCopy(elementType))
{
    delete elementType;
}

dbVectorBase* dbProxyVectorType::GetVector(void* object) const
{
    return object != nullptr ? dbProxy_ObjectOf(object)->GetVector(this) : nullptr;
}

dbProxyEnumType::dbProxyEnumType(dbObjectType* owner, const char* name, dbEnumType* enumeration, int32_t offset)
    : dbEnumType(owner, name, enumeration, offset)
{
}

dbProxyEnumType::dbProxyEnumType(dbObjectType* owner, const char* name, int32_t count)
    : dbEnumType(owner, name, 0, nullptr, 0)
{
    // Only capacity is set aside: a count of 5000 reserves 1024 places and GetValueCount still
    // returns 0. The name table stays null until the list is first set, changed or cleared.
    if (count > 0)
        m_names.reserve(std::min<uint32_t>(uint32_t(count), kMaxReservedNames));
}

dbProxyEnumType::dbProxyEnumType(const dbProxyEnumType& other) : dbEnumType(other), m_names(other.m_names)
{
    // The copied table would point into the other enumeration's strings, so this one builds a
    // table over its own copies.
    RebuildNameTable();
}

dbProxyEnumType::~dbProxyEnumType()
{
    m_names.clear();
    delete[] m_nameTable;
}

void* dbProxyEnumType::GetAddress(void* object) const
{
    return object != nullptr ? dbProxy_ObjectOf(object)->GetAttributeAddress(this) : nullptr;
}

int32_t dbProxyEnumType::GetValueCount() const
{
    return GetReferencedEnum() != nullptr ? GetReferencedEnum()->GetValueCount() : int32_t(m_names.size());
}

const char* const* dbProxyEnumType::GetValueNames() const
{
    return GetReferencedEnum() != nullptr ? GetReferencedEnum()->GetValueNames() : m_nameTable;
}

// Builds the array of C strings that GetValueNames returns, closed by a null: two names give three
// entries. It has to run after every change to the list, because growing or shifting the vector
// moves the strings and their character pointers with them. Tables handed out earlier are deleted,
// so callers must not keep them across a change.
void dbProxyEnumType::RebuildNameTable()
{
    delete[] m_nameTable;
    m_nameTable = new const char*[m_names.size() + 1];
    if (m_nameTable == nullptr)
        return;
    for (size_t i = 0; i < m_names.size(); ++i)
        m_nameTable[i] = m_names[i].c_str();
    m_nameTable[m_names.size()] = nullptr;
}

void dbProxyEnumType::SetValueNameList(const char* const* names, int32_t count)
{
    // An enumeration that refers to another one reports that one's names, so names stored here
    // would never be seen.
    if (GetReferencedEnum() != nullptr)
        return;
    m_names.clear();
    if (names != nullptr && count > 0)
    {
        m_names.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            m_names.emplace_back(names[i] != nullptr ? names[i] : "");
    }
    RebuildNameTable();
}

void dbProxyEnumType::InsertValueName(uint32_t index, const char* name)
{
    if (GetReferencedEnum() != nullptr)
        return;
    // With three names, index 1 inserts before the second name, while index 10 is cut to 3 and
    // appends.
    const size_t at = std::min<size_t>(index, m_names.size());
    m_names.emplace(m_names.begin() + ptrdiff_t(at), name != nullptr ? name : "");
    RebuildNameTable();
}

void dbProxyEnumType::ClearValueNames()
{
    m_names.clear();
    RebuildNameTable();
}

// ---------------------------------------------------------------------------
// Methods

dbProxyMethodType::dbProxyMethodType(const char* name, int32_t parameterCount) : dbMethodType(name, parameterCount)
{
    // Reserves room without adding parameters: GetParameterCount stays 0 until SetParameterType
    // fills the list.
    if (parameterCount > 0)
        m_kinds.reserve(size_t(std::min(parameterCount, dbMethodArguments::MaxArguments)));
}

int32_t dbProxyMethodType::GetParameterType(int32_t index) const
{
    return index >= 0 && size_t(index) < m_kinds.size() ? m_kinds[size_t(index)] : dbAttributeKind_Unknown;
}

void dbProxyMethodType::SetParameterType(int32_t index, int32_t kind)
{
    // A method takes at most the arguments a call can carry; a larger index comes from a broken file.
    if (index < 0 || index >= dbMethodArguments::MaxArguments)
    {
        crLog_Error("Database: method '%s' has no parameter %d.", GetName(), index);
        return;
    }
    // Parameters may be set in any order: setting index 2 on an empty list makes three entries,
    // with 0 and 1 unknown until they are set themselves.
    while (m_kinds.size() <= size_t(index))
        m_kinds.push_back(dbAttributeKind_Unknown);
    m_kinds[size_t(index)] = kind;
}

bool dbProxyMethodType::Invoke(dbNamedObject*, const dbMethodArguments&) const
{
    // Returning false tells the caller that nothing was run.
    crLog_Warning("Executing a method on a proxy object presently does nothing!");
    return false;
}

// ---------------------------------------------------------------------------
// Objects

dbProxyObject::dbProxyObject(dbObjectType* type) : dbNamedObject(""), m_objectType(type) {}

dbProxyObject::~dbProxyObject()
{
    for (auto& entry : m_vectors)
        delete entry.second;
    // Only the slots go away here; the objects they point to are not destroyed with this one.
    m_vectors.clear();
    m_pointers.clear();
    for (auto& entry : m_embedded)
    {
        dbNamedObject* object = entry.second.object;
        if (object == nullptr)
            continue;
        // Embedded objects belong to this object and go back through their own type's destroy
        // function; an object whose type has no create function is deleted directly.
        dbObjectType* type = object->GetObjectType();
        if (type != nullptr && type->GetCreateFunction() != nullptr)
            type->DestroyInstance(object, false);
        else
            delete object;
    }
    m_embedded.clear();
    for (auto& entry : m_values)
        delete entry.second;
    m_values.clear();
}

size_t dbProxyObject::GetStorageCount() const
{
    return m_values.size() + m_vectors.size() + m_pointers.size() + m_embedded.size();
}

// What the address refers to depends on the kind: the pointer slot for an object pointer, the
// embedded object's data at depth 0, the dbVectorBase itself for a vector, and the stored value
// for the other kinds. Callers must cast the result accordingly.
void* dbProxyObject::GetAttributeAddress(const dbAttributeType* attribute)
{
    if (attribute == nullptr)
        return nullptr;
    switch (attribute->GetKind())
    {
    case dbAttributeKind_Object:
        if (attribute->GetPointerDepth() != 0)
            return GetPointerSlot(attribute);
        return GetEmbeddedObjectData(attribute);
    case dbAttributeKind_Vector:
        return GetVector(static_cast<const dbVectorType*>(attribute));
    default: {
        dbProxyDataInterface* value = GetValue(attribute);
        return value != nullptr ? value->GetValueAddress() : nullptr;
    }
    }
}

dbProxyDataInterface* dbProxyObject::GetValue(const dbAttributeType* attribute)
{
    // The name alone is the key, so attributes of the same name share one record, and its type is
    // that of the kind seen first.
    auto found = m_values.find(attribute->GetNameString());
    if (found != m_values.end())
        return found->second;
    dbProxyDataInterface* value = dbProxyData_Create(attribute->GetKind());
    if (value == nullptr)
        return nullptr;
    m_values.emplace(attribute->GetNameString(), value);
    return value;
}

dbNamedObject** dbProxyObject::GetPointerSlot(const dbAttributeType* attribute)
{
    // The slot starts as null. Map nodes do not move when others are added, so the returned
    // address remains valid for as long as this object lives.
    auto found = m_pointers.try_emplace(attribute->GetNameString(), nullptr).first;
    return &found->second;
}

dbVectorBase* dbProxyObject::GetVector(const dbVectorType* attribute)
{
    auto found = m_vectors.find(attribute->GetNameString());
    if (found != m_vectors.end())
        return found->second;
    dbVectorBase* vector = dbProxyVector_Create(const_cast<dbVectorType*>(attribute)->GetElementType());
    if (vector == nullptr)
        return nullptr;
    m_vectors.emplace(attribute->GetNameString(), vector);
    return vector;
}

// Embedded objects are made on first access rather than in the constructor, so creating an object
// does not create the whole tree below it. A failed creation is not stored, and the next access
// tries again.
void* dbProxyObject::GetEmbeddedObjectData(const dbAttributeType* attribute)
{
    auto found = m_embedded.find(attribute->GetNameString());
    if (found == m_embedded.end())
    {
        dbObjectType* type = attribute->GetObjectType();
        if (type == nullptr)
            return nullptr;
        char name[dbText_Size];
        // An attribute "engine" of an object named "car" gives "car.engine". This is only the new
        // object's name; the map key is the attribute's name alone.
        crCStr_Format(name, sizeof(name), "%s.%s", GetName(), attribute->GetName());
        dbNamedObject* object = type->CreateInstance(name, nullptr, nullptr);
        if (object == nullptr)
            return nullptr;
        found = m_embedded.emplace(attribute->GetNameString(), Embedded{type, object}).first;
    }
    return found->second.object->GetData();
}

dbNamedObject* dbProxyObject_Create(dbObjectType* type, void* memory, void*)
{
    // Given memory must be large enough and aligned for a dbProxyObject. An object built there has
    // to be destroyed with inPlace set, since deleting it would free memory that did not come from
    // new.
    if (memory != nullptr)
        return ::new (memory) dbProxyObject(type);
    return new dbProxyObject(type);
}

void dbProxyObject_Destroy(dbNamedObject* object, bool inPlace)
{
    if (object == nullptr)
        return;
    if (inPlace)
        object->~dbNamedObject();
    else
        delete object;
}

// ---------------------------------------------------------------------------
// Registration

bool dbProxy_IsProxyType(const dbObjectType* type)
{
    // The create function is the mark of a proxy type, so a type that is given another one no
    // longer counts as a proxy.
    return type != nullptr && type->GetCreateFunction() == &dbProxyObject_Create;
}

dbObjectType* dbProxy_CreateObjectType(dbTypeManager* manager, const char* name, uint32_t size, const char* alias,
                                       const char* baseTypeName)
{
    if (manager == nullptr || name == nullptr || name[0] == '\0')
        return nullptr;
    // Sizes above the signed range are cut to INT32_MAX, as a plain cast could turn them negative.
    const dbTypeInfo* info = manager->AddTypeInfo(dbTypeInfo(name, int32_t(std::min<uint32_t>(size, INT32_MAX)), false));
    dbObjectType* type = manager->CreateObjectType(info, alias != nullptr && alias[0] != '\0' ? alias : nullptr, false);
    type->SetCreateFunction(&dbProxyObject_Create);
    type->SetDestroyFunction(&dbProxyObject_Destroy);
    // Set before the type is returned, so the caller can add attributes knowing that they will be
    // proxy attributes.
    type->SetAttributeTypeFactory(dbProxyAttributeTypeFactory::Instance());
    if (baseTypeName != nullptr && baseTypeName[0] != '\0')
        type->SetBaseTypeName(baseTypeName);
    return type;
}

dbProxyEnumType* dbProxy_CreateEnumType(dbTypeManager* manager, const char* name, uint32_t count)
{
    if (manager == nullptr || name == nullptr || name[0] == '\0')
        return nullptr;
    dbObjectType* root = manager->GetRootType();
    // The count is limited twice: here to the signed range, so that it cannot turn negative, and
    // in the constructor to the reserve limit. The names themselves are added later by the caller.
    dbProxyEnumType* enumeration =
        new dbProxyEnumType(root, name, int32_t(std::min<uint32_t>(count, uint32_t(INT32_MAX))));
    if (enumeration == nullptr)
        return nullptr;
    manager->AddTypeInfo(dbTypeInfo(name, 0, false));
    enumeration->SetObjectType(root);
    // The enumeration is registered as an attribute of the root type, and the caller receives that
    // same object, so names inserted through the result belong to the registered enumeration.
    root->AppendAttribute(enumeration);
    return enumeration;
}
