#pragma once
// Method types: named operations of an exposed class with parameters of basic
// kinds (bool, int, float, crString), callable by name with arguments as text.

#include <string>

#include "Database/DB_Types.h"

struct dbMethodArguments
{
    static constexpr int32_t MaxArguments = 8;
    struct Entry
    {
        int32_t kind;
        void* value;
        uint32_t extra;
    };
    Entry entries[MaxArguments] = {};
    int32_t count = 0;

    // False when all entries are used.
    bool Add(int32_t kind, void* value)
    {
        if (count >= MaxArguments)
            return false;
        entries[count++] = {kind, value, 0};
        return true;
    }
};

class dbMethodType
{
public:
    dbMethodType(const char* name, int32_t parameterCount);
    virtual ~dbMethodType() {}
    dbMethodType(const dbMethodType&) = delete;
    dbMethodType& operator=(const dbMethodType&) = delete;

    virtual int32_t GetParameterCount() const { return m_parameterCount; }
    // Calls the method when every argument has the expected kind and a value.
    virtual bool Invoke(dbNamedObject* object, const dbMethodArguments& arguments) const = 0;
    virtual int32_t GetParameterType(int32_t index) const
    {
        return m_parameterKinds != nullptr && index >= 0 && index < m_parameterCount ? m_parameterKinds[index]
                                                                                      : dbAttributeKind_Unknown;
    }
    const char* GetName() const { return m_name.c_str(); }

    // Parses the argument text by the parameter kinds and invokes the method.
    bool InvokeWithText(dbNamedObject* object, const char* text) const;

    // Argument readers: each reads one value at the cursor and moves past the next comma.
    static bool ParseBoolArgument(const char** cursor);
    static int32_t ParseIntArgument(const char** cursor);
    static float ParseFloatArgument(const char** cursor);
    static crString ParseStringArgument(const char** cursor);

protected:
    void SetParameterKinds(const int32_t* kinds) { m_parameterKinds = kinds; }

private:
    std::string m_name;
    int32_t m_parameterCount;
    const int32_t* m_parameterKinds = nullptr;
};

// ---------------------------------------------------------------------------
// The method type of a member function of T, made by the registration.

template <class P>
struct dbMethodParameter;
template <>
struct dbMethodParameter<bool>
{
    static constexpr int32_t kind = dbAttributeKind_Bool;
    typedef bool Stored;
};
template <>
struct dbMethodParameter<int>
{
    static constexpr int32_t kind = dbAttributeKind_Int;
    typedef int Stored;
};
template <>
struct dbMethodParameter<float>
{
    static constexpr int32_t kind = dbAttributeKind_Float;
    typedef float Stored;
};
template <>
struct dbMethodParameter<crString>
{
    static constexpr int32_t kind = dbAttributeKind_CrString;
    typedef crString Stored;
};

template <class T, class R, class... P>
class dbMemberMethodType : public dbMethodType
{
    static_assert(sizeof...(P) <= dbMethodArguments::MaxArguments, "a method has at most 8 parameters");

public:
    typedef R (T::*Function)(P...);

    dbMemberMethodType(const char* name, Function function) : dbMethodType(name, int32_t(sizeof...(P))), m_function(function)
    {
        SetParameterKinds(sizeof...(P) > 0 ? s_kinds : nullptr);
    }

    bool Invoke(dbNamedObject* object, const dbMethodArguments& arguments) const override
    {
        if (object == nullptr || arguments.count < int32_t(sizeof...(P)))
            return false;
        for (int32_t i = 0; i < int32_t(sizeof...(P)); ++i)
        {
            if (arguments.entries[i].kind != s_kinds[i] || arguments.entries[i].value == nullptr)
                return false;
        }
        Call(static_cast<T*>(object), arguments, std::index_sequence_for<P...>());
        return true;
    }

private:
    template <size_t... I>
    void Call(T* object, const dbMethodArguments& arguments, std::index_sequence<I...>) const
    {
        (object->*m_function)(
            *static_cast<typename dbMethodParameter<std::decay_t<P>>::Stored*>(arguments.entries[I].value)...);
    }

    static constexpr int32_t s_kinds[sizeof...(P) > 0 ? sizeof...(P) : 1] = {
        dbMethodParameter<std::decay_t<P>>::kind...};
    Function m_function;
};
