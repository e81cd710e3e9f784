/*
 * Provides the storage behind attributes of proxy objects. The two functions at the end choose a
 * storage class from an attribute kind: a heap record for a single value, or a vector for a vector
 * attribute. Vectors of embedded objects use dbProxyObjectVector, which holds one pointer per
 * element, hands out the element's data rather than the pointer, and creates missing elements when
 * they are accessed. Creation uses the element type, destruction the object's own type.
 */
#include "Database/DB_ProxyData.h"

#include <string>

#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectType.h"
#include "Utility/CR_CStr.h"

// ---------------------------------------------------------------------------
// dbProxyObjectVector

dbProxyObjectVector::~dbProxyObjectVector()
{
    for (dbNamedObject* object : m_objects)
        DestroyElement(object);
}

// Returns null when the element type names no object type or the instance cannot be made; callers
// store that null, and At tries again on the next access. The element type is read here each time,
// so it must outlive the vector's use.
dbNamedObject* dbProxyObjectVector::CreateElement(const char* name) const
{
    dbObjectType* type = m_elementType != nullptr ? m_elementType->GetObjectType() : nullptr;
    return type != nullptr ? type->CreateInstance(name, nullptr, nullptr) : nullptr;
}

void dbProxyObjectVector::DestroyElement(dbNamedObject* object) const
{
    if (object == nullptr)
        return;
    // The object's own type is asked, not the element type, so an object of a derived type that
    // was pushed in is destroyed by the type it belongs to.
    dbObjectType* type = object->GetObjectType();
    if (type != nullptr && type->GetCreateFunction() != nullptr)
        type->DestroyInstance(object, false);
    else
        delete object;
}

// The argument is the address of an object pointer, not the object's data as in IndexOf. The
// vector takes over the object and destroys it later, so the caller must not delete it.
void dbProxyObjectVector::PushBack(const void* element)
{
    m_objects.push_back(*static_cast<dbNamedObject* const*>(element));
}

void dbProxyObjectVector::Insert(int32_t index, const void* element)
{
    // The index is not checked: it must lie between 0 and the size, where the size itself appends.
    m_objects.insert(m_objects.begin() + index, *static_cast<dbNamedObject* const*>(element));
}

void dbProxyObjectVector::InsertDefault(int32_t index)
{
    char name[dbText_Size];
    // The new element is named after the element type and its position: "wheel" inserted at 2
    // becomes "wheel[2]". Later insertions do not rename it.
    crCStr_Format(name, sizeof(name), "%s[%d]", m_elementType != nullptr ? m_elementType->GetName() : "", index);
    m_objects.insert(m_objects.begin() + index, CreateElement(name));
}

void dbProxyObjectVector::Erase(int32_t index)
{
    DestroyElement(m_objects[size_t(index)]);
    m_objects.erase(m_objects.begin() + index);
}

// Access can create: a null entry gets an object with an empty name, which stays in the vector.
// The result is null only if creation fails or the object has no data.
void* dbProxyObjectVector::At(int32_t index)
{
    dbNamedObject*& entry = m_objects[size_t(index)];
    if (entry == nullptr)
        entry = CreateElement("");
    return entry != nullptr ? entry->GetData() : nullptr;
}

const void* dbProxyObjectVector::At(int32_t index) const
{
    return const_cast<dbProxyObjectVector*>(this)->At(index);
}

void dbProxyObjectVector::Resize(int32_t count)
{
    // Entries cut off take their objects with them.
    for (size_t i = size_t(count); i < m_objects.size(); ++i)
        DestroyElement(m_objects[i]);
    // Growing only adds null entries: from 2 to 4, entries 2 and 3 have no object until At is
    // called, and GetObject returns null for them until then.
    m_objects.resize(size_t(count), nullptr);
}

int32_t dbProxyObjectVector::IndexOf(const void* element) const
{
    // The element objects do not lie side by side: the index is found by the object's data.
    for (size_t i = 0; i < m_objects.size(); ++i)
    {
        if (m_objects[i] != nullptr && m_objects[i]->GetData() == element)
            return int32_t(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Creation by kind

dbProxyDataInterface* dbProxyData_Create(int32_t kind)
{
    switch (kind)
    {
    case dbAttributeKind_Bool:
        return new dbProxyData<bool>(false);
    case dbAttributeKind_Char:
        return new dbProxyData<char>(0);
    case dbAttributeKind_UnsignedChar:
        return new dbProxyData<unsigned char>(0);
    case dbAttributeKind_Short:
        return new dbProxyData<short>(0);
    case dbAttributeKind_UnsignedShort:
        return new dbProxyData<unsigned short>(0);
    case dbAttributeKind_Enum:
    case dbAttributeKind_Int:
        return new dbProxyData<int>(0);
    case dbAttributeKind_UnsignedInt:
        return new dbProxyData<unsigned int>(0);
    case dbAttributeKind_Float:
        return new dbProxyData<float>(0.0f);
    case dbAttributeKind_Double:
        return new dbProxyData<double>(0.0);
    case dbAttributeKind_CrString:
        return new dbProxyData<crString>(crString());
    case dbAttributeKind_StdString:
        return new dbProxyData<std::string>(std::string());
    default:
        return nullptr;
    }
}

dbVectorBase* dbProxyVector_Create(dbAttributeType* elementType)
{
    if (elementType == nullptr)
        return nullptr;
    switch (elementType->GetKind())
    {
    case dbAttributeKind_Enum:
    case dbAttributeKind_UnsignedInt:
        return new dbVector<unsigned int>();
    case dbAttributeKind_Char:
        return new dbVector<char>();
    case dbAttributeKind_UnsignedChar:
        return new dbVector<unsigned char>();
    case dbAttributeKind_Short:
        return new dbVector<short>();
    case dbAttributeKind_UnsignedShort:
        return new dbVector<unsigned short>();
    case dbAttributeKind_Int:
        return new dbVector<int>();
    case dbAttributeKind_Float:
        return new dbVector<float>();
    case dbAttributeKind_Double:
        return new dbVector<double>();
    case dbAttributeKind_CrString:
        return new dbVector<crString>();
    case dbAttributeKind_StdString:
        return new dbVector<std::string>();
    case dbAttributeKind_Object:
        // A non-zero pointer depth means the elements refer to objects, so plain pointers are
        // stored; at depth 0 the objects are embedded and the vector must own them.
        if (elementType->GetPointerDepth() != 0)
            return new dbVector<dbNamedObject*>();
        return new dbProxyObjectVector(elementType);
    default:
        return nullptr;
    }
}
