// The types every registry starts with: the basic value types, the two
// strings, dbNamedObject and the composite maths records.
#include <cstring>

#include "Database/DB_Registration.h"

namespace
{
// A maths record wrapped in a dbNakedObject; the data block is always new and filled
// with the record's initial value.
template <class T>
dbNamedObject* dbMaths_Create(dbObjectType* type, void*, void*)
{
    dbNakedObject* wrapper = new dbNakedObject();
    if (wrapper == nullptr)
        return nullptr;
    T* data = new T();
    if (data == nullptr)
    {
        delete wrapper;
        return nullptr;
    }
    // A matrix starts as the identity; the other records start with every byte zero.
    if constexpr (std::is_same_v<T, maMatrix4x4>)
        *data = maMatrix4x4_Identity;
    else
        std::memset(static_cast<void*>(data), 0, sizeof(T));
    wrapper->SetObjectType(type);
    wrapper->SetData(data);
    return wrapper;
}

// The block has to be deleted as the same T that dbMaths_Create allocated, which is why both
// functions are registered together for one type. It goes before the wrapper, because the wrapper
// holds the only pointer to it.
template <class T>
void dbMaths_Destroy(dbNamedObject* object, bool)
{
    if (object == nullptr)
        return;
    delete static_cast<T*>(object->GetData());
    delete object;
}

// Treats T as consecutive floats listed in field order, so an attribute's offset is its index
// times the size of a float. With four-byte floats, "z" of a three-part vector has index 2 and
// lands at offset 8. A record with padding or other member types would not fit this scheme.
template <class T>
dbObjectType* dbMaths_Register(dbTypeManager* manager, const char* const* fields, int32_t count)
{
    dbObjectType* type = manager->CreateObjectType(manager->GetTypeInfoOf<T>(), dbTypeName<T>::Get().c_str(), true);
    type->SetCreateFunction(&dbMaths_Create<T>);
    type->SetDestroyFunction(&dbMaths_Destroy<T>);
    const dbTypeInfo* floatInfo = manager->GetTypeInfoOf<float>();
    for (int32_t i = 0; i < count; ++i)
        type->AddAttribute(fields[i], floatInfo, i * int32_t(sizeof(float)), nullptr);
    return type;
}
}  // namespace

void dbTypeManager_RegisterBuiltInTypes(dbTypeManager* manager)
{
    manager->CreateObjectType(manager->GetTypeInfoOf<dbNamedObject>(), "dbNamedObject", true);

    // Shared by the three vector types; each registers only as many leading names as it has
    // components.
    static const char* const vector[] = {"x", "y", "z", "w"};
    static const char* const quaternion[] = {"a", "b", "c", "d"};
    static const char* const rotation[] = {"angle", "x", "y", "z"};
    static const char* const matrix[] = {"m00", "m01", "m02", "m03", "m10", "m11", "m12", "m13",
                                         "m20", "m21", "m22", "m23", "m30", "m31", "m32", "m33"};
    // The names are bound by position, so the layout matters: "a" must reach the quaternion's w at
    // offset 0, and "x" of a rotation must reach the axis right after the angle. Reordering those
    // members stops the build here.
    static_assert(offsetof(maQuaternion, w) == 0 && offsetof(maRotationAboutAxis, axis) == 4);
    dbMaths_Register<maVector2D>(manager, vector, 2);
    dbMaths_Register<maVector3D>(manager, vector, 3);
    dbMaths_Register<maVector4D>(manager, vector, 4);
    dbMaths_Register<maMatrix4x4>(manager, matrix, 16);
    dbMaths_Register<maQuaternion>(manager, quaternion, 4);
    dbMaths_Register<maRotationAboutAxis>(manager, rotation, 4);
}
