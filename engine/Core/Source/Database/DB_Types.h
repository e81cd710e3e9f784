#pragma once
// Shared declarations of the object database: attribute kinds, the spelled
// names of C++ types and member offsets taken from member pointers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "String/CR_String.h"

class dbTypeManager;
class dbObjectType;
class dbAttributeType;
class dbVectorType;
class dbEnumType;
class dbMethodType;
class dbNamedObject;
class dbObjectManager;
class dbFolder;
template <class T>
class dbVector;

// Kind of value an attribute holds; stored as 32 bits in type descriptions.
enum dbAttributeKind : int32_t
{
    dbAttributeKind_Unknown = 0,
    dbAttributeKind_Bool = 1,
    dbAttributeKind_Enum = 2,
    dbAttributeKind_Char = 3,
    dbAttributeKind_UnsignedChar = 4,
    dbAttributeKind_Short = 5,
    dbAttributeKind_UnsignedShort = 6,
    dbAttributeKind_Int = 7,
    dbAttributeKind_UnsignedInt = 8,
    dbAttributeKind_Float = 9,
    dbAttributeKind_Double = 10,
    dbAttributeKind_Object = 11,
    dbAttributeKind_Vector = 12,
    dbAttributeKind_CrString = 13,
    dbAttributeKind_StdString = 14,
    dbAttributeKind_Count = 15
};

// Size of one value of the kind in bytes (0 for Unknown, Object, Vector and codes out of range).
int32_t dbAttributeKind_GetSize(int32_t kind);
// Fixed kind name; "Unknown" outside 1 to 14.
const char* dbAttributeKind_GetName(int32_t kind);
// The database name the registry gives the kind's compiled type ("enum", "Object", "Vector"
// for 2, 11, 12; "Unknown" otherwise).
const char* dbAttributeKind_GetRegisteredName(dbTypeManager* manager, int32_t kind);
// Kind of a database type name: a basic kind, else Enum for a registered enumeration, else
// Object for a registered object type, else Unknown.
dbAttributeKind dbAttributeKind_FromName(dbTypeManager* manager, const char* name);
inline bool dbAttributeKind_IsString(int32_t kind)
{
    return kind == dbAttributeKind_CrString || kind == dbAttributeKind_StdString;
}

// Size of the text buffers of the database code (paths, values, commands).
constexpr size_t dbText_Size = 1024;

// ---------------------------------------------------------------------------
// Spelled type names. The compiler's own spelling of the type (never a mangled
// name), with fixed names for the basic kinds, the strings and the maths records
// so that stored type names do not depend on the compiler.

template <class T>
constexpr std::string_view dbTypeName_Spelled()
{
    constexpr std::string_view text = __PRETTY_FUNCTION__;
    constexpr size_t start = text.find("T = ") + 4;
    constexpr size_t semicolon = text.find(';', start);
    constexpr size_t end = semicolon != std::string_view::npos ? semicolon : text.rfind(']');
    return text.substr(start, end - start);
}

template <class T>
struct dbTypeName
{
    static std::string Get() { return std::string(dbTypeName_Spelled<T>()); }
};
template <class T>
struct dbTypeName<T*>
{
    static std::string Get() { return dbTypeName<T>::Get() + "*"; }
};
template <class T>
struct dbTypeName<const T>
{
    static std::string Get() { return dbTypeName<T>::Get(); }
};
template <class T>
struct dbTypeName<dbVector<T>>
{
    static std::string Get() { return "dbVector<" + dbTypeName<T>::Get() + ">"; }
};

#define DB_FIXED_TYPE_NAME(T, name)                 \
    template <>                                     \
    struct dbTypeName<T>                            \
    {                                               \
        static std::string Get() { return name; }   \
    }
DB_FIXED_TYPE_NAME(bool, "bool");
DB_FIXED_TYPE_NAME(char, "char");
DB_FIXED_TYPE_NAME(signed char, "char");
DB_FIXED_TYPE_NAME(unsigned char, "unsigned char");
DB_FIXED_TYPE_NAME(short, "short");
DB_FIXED_TYPE_NAME(unsigned short, "unsigned short");
DB_FIXED_TYPE_NAME(int, "int");
DB_FIXED_TYPE_NAME(unsigned int, "unsigned int");
DB_FIXED_TYPE_NAME(float, "float");
DB_FIXED_TYPE_NAME(double, "double");
DB_FIXED_TYPE_NAME(crString, "crString");
DB_FIXED_TYPE_NAME(std::string, "std::string");

// Byte offset of a data member, from its member pointer (on this ABI a data
// member pointer holds the member's offset). Works for classes with virtual
// functions, where offsetof is not defined.
template <class T, class M>
int32_t dbMemberOffset(M T::*member)
{
    static_assert(sizeof(member) == sizeof(ptrdiff_t), "data member pointers are offsets on this ABI");
    ptrdiff_t offset;
    std::memcpy(&offset, &member, sizeof(offset));
    return static_cast<int32_t>(offset);
}
