#pragma once
// Registration of exposed classes, structures and enumerations from static
// initialisers.
//
// In the class (it leaves the access at public):
//     class aiAnchor : public aiPlacement
//     {
//         DB_DECLARE_CLASS(aiAnchor);
//         ...
//     };
// In one .cpp file:
//     DB_REGISTER_CLASS(aiAnchor, aiPlacement)
//     {
//         DB_ATTRIBUTE(Radius);
//         DB_ATTRIBUTE_AS("Effect", m_effect);
//         DB_ATTRIBUTE_NOTIFY(Waypoints, OnWaypointsChanged);
//         DB_METHOD(Trigger);
//     }
//     DB_REGISTER_ENUM(aiAnchor::ProximityEffect, "None", "Birds");
// Plain structures used as embedded members (no dbNamedObject base, no virtual
// functions needed):
//     DB_REGISTER_STRUCT(aiWaypoint) { DB_ATTRIBUTE(x); DB_ATTRIBUTE(y); }
//
// Type names are the compiler's spelling of the type; the registered name is the
// text written in the macro. Offsets come from member pointers, so classes with
// virtual functions register like plain ones.

#include <new>
#include <type_traits>

#include "Database/DB_EnumType.h"
#include "Database/DB_MethodType.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"

DB_FIXED_TYPE_NAME(maVector2D, "maVector2D");
DB_FIXED_TYPE_NAME(maVector3D, "maVector3D");
DB_FIXED_TYPE_NAME(maVector4D, "maVector4D");
DB_FIXED_TYPE_NAME(maMatrix4x4, "maMatrix4x4");
DB_FIXED_TYPE_NAME(maQuaternion, "maQuaternion");
DB_FIXED_TYPE_NAME(maRotationAboutAxis, "maRotationAboutAxis");

// Every static registration of the program, in the order it first ran, so that a
// registry made again after dbTypeManager::Shutdown can be filled again.
struct dbStaticRegistration
{
    void (*function)();
    dbStaticRegistration* next;
};
// Appends the record and runs its function.
void dbStaticRegistration_Add(dbStaticRegistration* record);
// Runs every recorded registration again, in order.
void dbStaticRegistration_RunAll();

// A static object whose construction records and runs one registration function.
template <void (*Function)()>
struct dbStaticRegistrar
{
    dbStaticRegistrar()
    {
        static dbStaticRegistration record = {Function, nullptr};
        dbStaticRegistration_Add(&record);
    }
};

// The object type of T, cached; looked up again when the registry was remade.
template <class T>
struct dbClassTypeCache
{
    static dbObjectType* Get()
    {
        if (s_type == nullptr || s_generation != dbTypeManager::GetGeneration())
        {
            dbTypeManager* manager = dbTypeManager::Instance();
            Set(manager->FindObjectType(manager->GetTypeInfoOf<T>()->name.c_str()));
        }
        return s_type;
    }
    static void Set(dbObjectType* type)
    {
        s_type = type;
        s_generation = dbTypeManager::GetGeneration();
    }

private:
    static inline dbObjectType* s_type = nullptr;
    static inline uint32_t s_generation = 0;
};

// Create and destroy functions of a class derived from dbNamedObject.
template <class T>
dbNamedObject* dbClass_Create(dbObjectType*, void* memory, void*)
{
    if (memory != nullptr)
        return ::new (memory) T();
    return new T();
}
template <class T>
void dbClass_Destroy(dbNamedObject* object, bool inPlace)
{
    if (object == nullptr)
        return;
    if (inPlace)
        static_cast<T*>(object)->~T();
    else
        delete static_cast<T*>(object);
}

// Create and destroy functions of a plain structure wrapped in a dbNakedObject.
template <class T>
dbNamedObject* dbStruct_Create(dbObjectType* type, void* memory, void*)
{
    dbNakedObject* wrapper = new dbNakedObject();
    if (wrapper == nullptr)
        return nullptr;
    void* data = memory != nullptr ? ::new (memory) T() : new T();
    if (data == nullptr)
    {
        delete wrapper;
        return nullptr;
    }
    wrapper->SetData(data);
    wrapper->SetObjectType(type);
    // Bit 0 of the user word: the data lives in caller memory.
    wrapper->SetUserData(reinterpret_cast<void*>(uintptr_t(memory != nullptr ? 1 : 0)));
    return wrapper;
}
template <class T>
void dbStruct_Destroy(dbNamedObject* object, bool)
{
    if (object == nullptr)
        return;
    T* data = static_cast<T*>(object->GetData());
    if (data != nullptr)
    {
        if (reinterpret_cast<uintptr_t>(object->GetUserData()) & 1)
            data->~T();
        else
            delete data;
    }
    delete object;
}

// Collects the members of one class while its registration body runs.
template <class T>
class dbClassRegistration
{
public:
    dbClassRegistration(const char* registeredName, dbCreateFunction create, dbDestroyFunction destroy)
    {
        m_manager = dbTypeManager::Instance();
        m_type = m_manager->CreateObjectType(m_manager->GetTypeInfoOf<T>(), registeredName, false);
        m_type->SetCreateFunction(create);
        m_type->SetDestroyFunction(destroy);
        dbClassTypeCache<T>::Set(m_type);
    }

    template <class B>
    void Base()
    {
        m_type->SetBaseTypeName(m_manager->GetTypeInfoOf<B>()->name.c_str());
    }

    // A member of T or of one of its bases.
    template <class M, class C>
    dbAttributeType* Attribute(const char* name, M C::*member, dbAttributeChangeCallback callback = nullptr)
    {
        static_assert(std::is_base_of_v<C, T>, "the member belongs to the class or a base");
        static_assert(!std::is_enum_v<M> || sizeof(M) == 4, "exposed enumerations are 32 bits");
        return m_type->AddAttribute(name, m_manager->GetTypeInfoOf<M>(),
                                    dbMemberOffset<T, M>(static_cast<M T::*>(member)), callback);
    }

    template <class C, class R, class... P>
    void Method(const char* name, R (C::*function)(P...))
    {
        static_assert(std::is_base_of_v<C, T>, "the method belongs to the class or a base");
        m_type->AddMethod(new dbMemberMethodType<T, R, P...>(name, static_cast<R (T::*)(P...)>(function)));
    }

    void Owned(const char* name) { m_type->SetAttributeOwned(name); }
    dbObjectType* GetType() const { return m_type; }

private:
    dbTypeManager* m_manager;
    dbObjectType* m_type;
};

// Registers an enumeration in the root scope.
template <class E>
dbEnumType* dbEnum_Register(const char* const* names, int32_t count)
{
    static_assert(sizeof(E) == 4, "exposed enumerations are 32 bits");
    dbTypeManager* manager = dbTypeManager::Instance();
    return manager->GetRootType()->AddEnumType(manager->GetTypeInfoOf<E>()->name.c_str(), 0, names, count);
}

#define DB_CONCAT_INNER(a, b) a##b
#define DB_CONCAT(a, b) DB_CONCAT_INNER(a, b)

#define DB_DECLARE_CLASS(T)                                                         \
public:                                                                             \
    static dbObjectType* GetStaticObjectType() { return dbClassTypeCache<T>::Get(); } \
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

// The registrar's name is numbered per translation unit, so that files compiled together in one
// batch do not clash.
#define DB_REGISTRATION_BODY(T, registeredName, create, destroy, baseStatement) \
    DB_REGISTRATION_BODY_NAMED(DB_CONCAT(dbRegistrar_, __COUNTER__), T, registeredName, create, destroy, baseStatement)
#define DB_REGISTRATION_BODY_NAMED(registrar, T, registeredName, create, destroy, baseStatement)   \
    namespace                                                                                   \
    {                                                                                           \
    struct registrar                                                                            \
    {                                                                                           \
        typedef T dbThisClass;                                                                  \
        static void Run()                                                                       \
        {                                                                                       \
            dbClassRegistration<T> dbReg(registeredName, create, destroy);                      \
            Register(dbReg);                                                                    \
            baseStatement;                                                                      \
        }                                                                                       \
        static void Register(dbClassRegistration<T>& dbReg);                                    \
    };                                                                                          \
    dbStaticRegistrar<&registrar::Run> DB_CONCAT(s_, registrar);                                \
    }                                                                                           \
    void registrar::Register([[maybe_unused]] dbClassRegistration<T>& dbReg)

// A class derived (directly or not) from dbNamedObject, with base class B.
#define DB_REGISTER_CLASS(T, B)                                                                       \
    DB_REGISTRATION_BODY(T, #T, dbCreateOf<T>(), &dbClass_Destroy<T>, dbReg.template Base<B>())

// A plain structure, wrapped in a dbNakedObject when created by the database.
#define DB_REGISTER_STRUCT(T) DB_REGISTRATION_BODY(T, #T, &dbStruct_Create<T>, &dbStruct_Destroy<T>, (void)0)

#define DB_ATTRIBUTE(member) dbReg.Attribute(#member, &dbThisClass::member)
#define DB_ATTRIBUTE_AS(name, member) dbReg.Attribute(name, &dbThisClass::member)
#define DB_ATTRIBUTE_NOTIFY(member, callback) dbReg.Attribute(#member, &dbThisClass::member, callback)
#define DB_METHOD(function) dbReg.Method(#function, &dbThisClass::function)
#define DB_OWNED(member) dbReg.Owned(#member)

#define DB_REGISTER_ENUM(E, ...) DB_REGISTER_ENUM_NAMED(DB_CONCAT(dbEnumRegistration_, __COUNTER__), E, __VA_ARGS__)
#define DB_REGISTER_ENUM_NAMED(registration, E, ...)                                                \
    namespace                                                                                       \
    {                                                                                               \
    void registration()                                                                             \
    {                                                                                               \
        static const char* const names[] = {__VA_ARGS__};                                           \
        dbEnum_Register<E>(names, int32_t(sizeof(names) / sizeof(names[0])));                       \
    }                                                                                               \
    dbStaticRegistrar<&registration> DB_CONCAT(s_, registration);                                   \
    }

// The create function of T, or null for classes that cannot be default-constructed.
template <class T>
constexpr dbCreateFunction dbCreateOf()
{
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        return &dbClass_Create<T>;
    else
        return nullptr;
}
