/*
 * Describes one member of a reflected object by kind, offset and pointer depth, and moves its
 * value between memory, text and a serialiser. SetFromText parses through the dbText functions
 * into a local and stores it only on success, while GetAsText formats the same member back;
 * pointers to objects are set by SetPointerFromText, which counts references and may defer a path
 * that does not resolve yet. Typed setters and text setters both end in NotifyChange, which calls
 * the change callback if the type manager has notification on. An object type may be known only by
 * a pending name until SetObjectType supplies the type itself.
 */
#include "Database/DB_AttributeType.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "Database/DB_EnumType.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_SerialiserInfo.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_Vector.h"
#include "Utility/CR_CStr.h"

// ---------------------------------------------------------------------------
// Kinds

namespace
{
// Built-in name and size in bytes of a kind; the size is 0 where the kind alone does not determine
// it.
struct dbKindRecord
{
    const char* name;
    int32_t size;
};
// Indexed directly by dbAttributeKind, so the rows must stay in the order of that enumeration.
const dbKindRecord s_kinds[dbAttributeKind_Count] = {
    {"Unknown", 0},       {"bool", 1},          {"enum", 4},  {"char", 1},     {"unsigned char", 1},
    {"short", 2},         {"unsigned short", 2}, {"int", 4},  {"unsigned int", 4}, {"float", 4},
    {"double", 8},        {"Object", 0},        {"Vector", 0}, {"crString", int32_t(sizeof(crString))},
    {"StdString", int32_t(sizeof(std::string))}};

bool dbKind_IsValid(int32_t kind)
{
    return kind > dbAttributeKind_Unknown && kind < dbAttributeKind_Count;
}
}  // namespace

int32_t dbAttributeKind_GetSize(int32_t kind)
{
    return kind >= 0 && kind < dbAttributeKind_Count ? s_kinds[kind].size : 0;
}

const char* dbAttributeKind_GetName(int32_t kind)
{
    return dbKind_IsValid(kind) ? s_kinds[kind].name : "Unknown";
}

// Enum, Object and Vector use their built-in names; the other kinds go by the name the manager
// registered, and by "Unknown" when there is no manager or no such name.
const char* dbAttributeKind_GetRegisteredName(dbTypeManager* manager, int32_t kind)
{
    if (kind == dbAttributeKind_Enum || kind == dbAttributeKind_Object || kind == dbAttributeKind_Vector)
        return s_kinds[kind].name;
    const char* name = manager != nullptr ? manager->GetKindTypeName(kind) : nullptr;
    return name != nullptr ? name : "Unknown";
}

// Tries the kinds first, by registered or built-in name, then enumerations, then object types. A
// name used by more than one of them therefore resolves to the earliest, and without a manager
// only built-in names are found.
dbAttributeKind dbAttributeKind_FromName(dbTypeManager* manager, const char* name)
{
    if (name == nullptr)
        return dbAttributeKind_Unknown;
    for (int32_t kind = 0; kind < dbAttributeKind_Count; ++kind)
    {
        const char* registered = manager != nullptr ? manager->GetKindTypeName(kind) : nullptr;
        if ((registered != nullptr && std::strcmp(registered, name) == 0) || std::strcmp(s_kinds[kind].name, name) == 0)
            return dbAttributeKind(kind);
    }
    if (manager == nullptr)
        return dbAttributeKind_Unknown;
    // Enumerations are looked up as attributes of the root type, not in a list of their own.
    dbAttributeType* enumeration = manager->GetRootType()->FindAttribute(name);
    if (dbAttributeType_IsEnum(enumeration))
        return dbAttributeKind_Enum;
    if (manager->FindObjectType(name) != nullptr)
        return dbAttributeKind_Object;
    return dbAttributeKind_Unknown;
}

// ---------------------------------------------------------------------------
// Text conversions

namespace
{
// Fixed set of characters, so the answer does not depend on the locale and a negative char is
// fine, which std::isspace does not promise.
bool dbText_IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Parses an optionally signed integer prefix as strtol does (leading white space,
// sign, digits of the base); the magnitude saturates. False when no digit was read.
bool dbText_ParseMagnitude(const char* text, int base, bool* negative, uint64_t* magnitude)
{
    const char* at = text;
    while (dbText_IsSpace(*at))
        ++at;
    *negative = false;
    if (*at == '+' || *at == '-')
        *negative = *at++ == '-';
    // The prefix is skipped only if a hexadecimal digit follows. Otherwise, as in "0xg", the 0 is
    // read as the number and parsing stops at the x.
    if (base == 16 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X') && std::isxdigit(static_cast<unsigned char>(at[2])))
        at += 2;
    // Cannot overflow: a value below 2^40 times 16 plus 15 is still below 2^44. Once it has
    // reached 2^40, the next digit sets it to 2^44 and later digits keep it there.
    uint64_t value = 0;
    bool any = false;
    for (;; ++at)
    {
        int digit;
        if (*at >= '0' && *at <= '9')
            digit = *at - '0';
        else if (base == 16 && *at >= 'a' && *at <= 'f')
            digit = *at - 'a' + 10;
        else if (base == 16 && *at >= 'A' && *at <= 'F')
            digit = *at - 'A' + 10;
        else
            break;
        any = true;
        // Saturates far above the 32-bit range, which is all the callers test.
        value = value < (uint64_t(1) << 40) ? value * uint64_t(base) + uint64_t(digit) : (uint64_t(1) << 44);
    }
    *magnitude = value;
    return any;
}

// The sign and magnitude of an integer text: hexadecimal after a leading "0x", else
// decimal. False for a null text. Only the plain literal "0" may read as zero: the
// callers refuse any other text that does.
bool dbText_ReadInteger(const char* text, bool* negative, uint64_t* magnitude)
{
    if (text == nullptr)
        return false;
    // Only the first two characters choose the base. "-0x10" is therefore read as decimal, stops
    // at the x with magnitude 0 and is refused by the callers.
    const int base = text[0] == '0' && text[1] == 'x' ? 16 : 10;
    // The result can be ignored: a text without digits leaves the magnitude at 0, which the
    // callers refuse unless the text is "0".
    dbText_ParseMagnitude(text, base, negative, magnitude);
    return true;
}
}  // namespace

// Checks the number against the 32-bit range, then cuts it to bits by keeping the low ones: with 8
// bits "200" becomes -56 and "300" becomes 44. Characters after the digits are ignored, so "12abc"
// gives 12. On failure *value is not written.
bool dbText_ParseSigned(const char* text, int32_t bits, int32_t* value)
{
    bool negative;
    uint64_t magnitude;
    if (!dbText_ReadInteger(text, &negative, &magnitude))
        return false;
    // A number outside the 32-bit range is refused rather than clamped.
    if (negative ? magnitude > uint64_t(1) << 31 : magnitude > uint64_t(std::numeric_limits<int32_t>::max()))
        return false;
    // Negated in 64 bits because the magnitude of "-2147483648" does not fit a positive int32_t.
    const int64_t wide = negative ? -int64_t(magnitude) : int64_t(magnitude);
    int32_t cut;
    if (bits == 8)
        cut = int8_t(uint8_t(uint64_t(wide)));
    else if (bits == 16)
        cut = int16_t(uint16_t(uint64_t(wide)));
    else
        cut = int32_t(wide);
    // Tested after the cut, so it refuses "abc" and "00" as well as "256" cut to 8 bits, whose low
    // byte is zero.
    if (cut == 0 && std::strcmp(text, "0") != 0)
        return false;
    *value = cut;
    return true;
}

// The range test applies to the magnitude before the sign, so "-4294967295" passes and gives 1,
// while "4294967296" is refused. On failure *value is not written.
bool dbText_ParseUnsigned(const char* text, uint32_t* value)
{
    bool negative;
    uint64_t magnitude;
    if (!dbText_ReadInteger(text, &negative, &magnitude))
        return false;
    if (magnitude > std::numeric_limits<uint32_t>::max())
        return false;
    // As strtoul: a minus sign negates in the unsigned range ("-1" is all bits set).
    const uint32_t result = negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
    if (result == 0 && std::strcmp(text, "0") != 0)
        return false;
    *value = result;
    return true;
}

namespace
{
// True for the texts that spell zero: only '-', '.', '0' and 'f', at most one of
// '-', '.' and 'f', the '-' first and the 'f' last.
bool dbText_IsZeroLiteral(const char* text)
{
    // "-0.00f" passes, "0-" and "0f0" do not. An empty text would pass as well, so the callers
    // test for it first.
    int minus = 0, dot = 0, f = 0;
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        if (c == '-')
        {
            if (++minus > 1 || i != 0)
                return false;
        }
        else if (c == '.')
        {
            if (++dot > 1)
                return false;
        }
        else if (c == 'f')
        {
            if (++f > 1 || i != length - 1)
                return false;
        }
        else if (c != '0')
            return false;
    }
    return true;
}

// The real number at the start of the text, as atof reads it but independent of the
// locale. False when nothing converts, or when the number is beyond the double range.
bool dbText_ReadReal(const char* text, double* value)
{
    const char* at = text;
    while (dbText_IsSpace(*at))
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    // std::from_chars accepts a minus sign of its own, so without this test "--1" would be read as
    // 1.
    if (*at == '+' || *at == '-')
        return false;
    std::chars_format format = std::chars_format::general;
    // std::from_chars does not accept the "0x" prefix, even in hexadecimal format, so it is
    // stepped over here.
    if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X'))
    {
        format = std::chars_format::hex;
        at += 2;
    }
    const char* end = at + std::strlen(at);
    double parsed = 0.0;
    const std::from_chars_result result = std::from_chars(at, end, parsed, format);
    // A text that holds no number gives 0 and a true result; both callers refuse a zero that comes
    // from this function.
    if (result.ec == std::errc::invalid_argument)
    {
        *value = 0.0;
        return true;
    }
    // std::from_chars reports overflow and underflow with the same code and leaves parsed alone,
    // so the sign of the exponent tells them apart: "1e-400" counts as tiny, "1e400" does not.
    if (result.ec == std::errc::result_out_of_range)
    {
        // Underflow reads as zero (refused by the callers); overflow is refused here.
        bool tiny = false;
        for (const char* p = at; p < result.ptr; ++p)
        {
            if ((*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P') && p[1] == '-')
                tiny = true;
        }
        if (!tiny)
            return false;
        parsed = 0.0;
    }
    *value = negative ? -parsed : parsed;
    return true;
}
}  // namespace

// Zero is accepted only through the literal test, because a zero from the conversion may just as
// well mean that nothing was read. The sign of a zero is not kept: "-0.0" stores positive zero.
bool dbText_ParseDouble(const char* text, double* value)
{
    if (text == nullptr || text[0] == '\0')
        return false;
    if (dbText_IsZeroLiteral(text))
    {
        *value = 0.0;
        return true;
    }
    double parsed;
    if (!dbText_ReadReal(text, &parsed) || parsed == 0.0)
        return false;
    *value = parsed;
    return true;
}

bool dbText_ParseFloat(const char* text, float* value)
{
    if (text == nullptr || text[0] == '\0')
        return false;
    if (dbText_IsZeroLiteral(text))
    {
        *value = 0.0f;
        return true;
    }
    double parsed;
    if (!dbText_ReadReal(text, &parsed))
        return false;
    // Parsed as double first, then narrowed: "1e39" becomes infinite and "1e-50" becomes 0, and
    // both are refused below. The text "inf" is already infinite as a double and is accepted.
    const float narrowed = float(parsed);
    // Refused: texts that read as zero, and finite numbers beyond the float range.
    if (narrowed == 0.0f || (std::isinf(narrowed) && std::isfinite(parsed)))
        return false;
    *value = narrowed;
    return true;
}

// Takes "true" and "false" in any case, "1" and "0". Any other text, such as "yes" or "01",
// returns false and leaves *value as it was.
bool dbText_ParseBool(const char* text, bool* value)
{
    if (text == nullptr)
        return false;
    if (crCStr_EqualNoCase(text, "true") || std::strcmp(text, "1") == 0)
    {
        *value = true;
        return true;
    }
    if (crCStr_EqualNoCase(text, "false") || std::strcmp(text, "0") == 0)
    {
        *value = false;
        return true;
    }
    return false;
}

// Writes the value with a fixed number of decimals, independent of the locale. Returns the length
// of the whole text, even if the caller's buffer is smaller, or -1 on failure.
int dbText_FormatFixed(char* buffer, size_t size, double value, int decimals)
{
    if (size == 0)
        return -1;
    // Enough for the largest double: 309 digits before the point, a sign, the point and the 6
    // decimals that GetAsText asks for. One byte is held back for the terminator.
    char text[400];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
    {
        buffer[0] = '\0';
        return -1;
    }
    *result.ptr = '\0';
    crCStr_Copy(buffer, text, size);
    return int(result.ptr - text);
}

// ---------------------------------------------------------------------------
// dbAttributeType

dbAttributeType::dbAttributeType(dbObjectType* owner) : m_owner(owner) {}

dbAttributeType::dbAttributeType(dbObjectType* owner, const char* name, int32_t offset, int32_t kind,
                                 dbObjectType* objectType)
    : m_owner(owner), m_kind(kind), m_name(name != nullptr ? name : ""), m_offset(offset), m_objectType(objectType)
{
}

// The pending type name is left out: each attribute deletes its own in the destructor, so a shared
// pointer would be freed twice. The listeners are copied, so they are also called when the copy is
// destroyed.
dbAttributeType::dbAttributeType(const dbAttributeType& other)
    : m_owner(other.m_owner), m_pointerDepth(other.m_pointerDepth), m_kind(other.m_kind), m_name(other.m_name),
      m_offset(other.m_offset), m_objectType(other.m_objectType), m_owned(other.m_owned),
      m_listeners(other.m_listeners), m_changeCallback(other.m_changeCallback)
{
}

dbAttributeType::~dbAttributeType()
{
    delete m_pendingTypeName;
    m_pendingTypeName = nullptr;
    // Listeners receive this attribute while its base members still exist, but the part of a
    // derived class such as dbEnumType is already destroyed.
    NotifyListeners();
}

// A pending name is enough: an attribute whose object type has not been resolved yet still counts
// as an object.
bool dbAttributeType_IsObject(const dbAttributeType* type)
{
    return type != nullptr && type->GetKind() == dbAttributeKind_Object &&
           (type->GetObjectType() != nullptr || type->GetObjectTypeName() != nullptr);
}

// Enumerations and vectors have classes of their own, the remaining kinds share the plain one. The
// result is newly allocated, with an empty name and offset 0 for the plain class, and is the
// caller's to keep or delete.
dbAttributeType* dbAttributeType_CreateOfKind(int32_t kind, dbObjectType* owner)
{
    if (kind == dbAttributeKind_Unknown)
        return nullptr;
    if (kind == dbAttributeKind_Enum)
        return new dbEnumType(owner);
    if (kind == dbAttributeKind_Vector)
        return new dbVectorType(owner);
    return new dbAttributeType(owner, "", 0, kind, nullptr);
}

const char* dbAttributeType::GetTypeName() const
{
    if (m_kind == dbAttributeKind_Object)
    {
        if (m_objectType != nullptr)
            return m_objectType->GetTypeName();
        // Only a pending name is known (a description read from a file).
        const char* pending = GetObjectTypeName();
        return pending != nullptr ? pending : "Object";
    }
    return dbAttributeKind_GetName(m_kind);
}

// The pending name has to go, since GetObjectTypeName prefers it and would otherwise keep
// answering the old name instead of the type's.
void dbAttributeType::SetObjectType(dbObjectType* type)
{
    m_objectType = type;
    delete m_pendingTypeName;
    m_pendingTypeName = nullptr;
}

// Has no effect beyond clearing the old name once the object type is known; null just clears. The
// name must not point into the current pending name, which is deleted before the new one is
// copied.
void dbAttributeType::SetPendingTypeName(const char* name)
{
    delete m_pendingTypeName;
    m_pendingTypeName = nullptr;
    if (m_objectType == nullptr && name != nullptr)
        m_pendingTypeName = new crString(name);
}

const char* dbAttributeType::GetObjectTypeName() const
{
    if (m_pendingTypeName != nullptr)
        return m_pendingTypeName->c_str();
    return m_objectType != nullptr ? m_objectType->GetTypeName() : nullptr;
}

// Only switches ownership on: false changes nothing, and neither does true on an attribute that is
// not a pointer. The pointer depth must therefore be set first.
void dbAttributeType::SetOwned(bool owned)
{
    if (owned && m_pointerDepth != 0)
        m_owned = true;
}

void dbAttributeType::AddListener(dbAttributeListenerCallback callback, void* context)
{
    m_listeners.push_back(Listener{callback, context});
}

// Callback and context must both match. The list may hold the same pair more than once, and one
// call removes only the first.
void dbAttributeType::RemoveListener(dbAttributeListenerCallback callback, void* context)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
    {
        if (it->callback == callback && it->context == context)
        {
            m_listeners.erase(it);
            return;
        }
    }
}

// Walks the live list, so a callback must not add or remove listeners of this attribute while it
// runs.
void dbAttributeType::NotifyListeners()
{
    for (const Listener& listener : m_listeners)
    {
        const dbAttributeListenerEvent event = {1, this, listener.context};
        listener.callback(&event);
    }
}

// Silent unless there is a callback, an owner with a type manager, and change notification is
// switched on in that manager. It runs after the value is stored, so the callback sees the new
// one.
void dbAttributeType::NotifyChange(void* object, void* context)
{
    if (m_changeCallback == nullptr || m_owner == nullptr)
        return;
    dbTypeManager* manager = m_owner->GetTypeManager();
    if (manager == nullptr || !manager->GetChangeNotification())
        return;
    const dbAttributeChangeInfo info = {this, object, 0, context};
    m_changeCallback(&info);
}

// Typed access: the value at the member's address when the kind matches.
#define DB_TYPED_SETTER(Function, Type, Condition)                      \
    bool dbAttributeType::Function(void* object, Type value)            \
    {                                                                   \
        if (!(Condition) || m_pointerDepth != 0)                        \
            return false;                                               \
        *static_cast<std::remove_cv_t<std::remove_reference_t<Type>>*>(GetAddress(object)) = value; \
        NotifyChange(object, nullptr);                                  \
        return true;                                                    \
    }
// Copies the member out, or returns false with *value untouched if the kind differs or the member
// is a pointer. The address is not tested for null, so the object must be a real one.
#define DB_TYPED_GETTER(Function, Type, Condition)                      \
    bool dbAttributeType::Function(void* object, Type* value) const     \
    {                                                                   \
        if (!(Condition) || m_pointerDepth != 0)                        \
            return false;                                               \
        *value = *static_cast<const Type*>(GetAddress(object));         \
        return true;                                                    \
    }

// Kinds must match exactly, with no conversion: SetInt fails on a short. The exception is Enum,
// which is stored in 4 bytes and can be reached as int or unsigned int.
DB_TYPED_SETTER(SetStdString, const std::string&, m_kind == dbAttributeKind_StdString)
DB_TYPED_SETTER(SetCrString, const crString&, m_kind == dbAttributeKind_CrString)
DB_TYPED_SETTER(SetDouble, double, m_kind == dbAttributeKind_Double)
DB_TYPED_SETTER(SetFloat, float, m_kind == dbAttributeKind_Float)
DB_TYPED_SETTER(SetUnsignedInt, uint32_t, m_kind == dbAttributeKind_UnsignedInt || m_kind == dbAttributeKind_Enum)
DB_TYPED_SETTER(SetInt, int32_t, m_kind == dbAttributeKind_Int || m_kind == dbAttributeKind_Enum)
DB_TYPED_SETTER(SetUnsignedShort, uint16_t, m_kind == dbAttributeKind_UnsignedShort)
DB_TYPED_SETTER(SetShort, int16_t, m_kind == dbAttributeKind_Short)
DB_TYPED_SETTER(SetUnsignedChar, uint8_t, m_kind == dbAttributeKind_UnsignedChar)
DB_TYPED_SETTER(SetChar, int8_t, m_kind == dbAttributeKind_Char)
DB_TYPED_SETTER(SetBool, bool, m_kind == dbAttributeKind_Bool)

DB_TYPED_GETTER(GetStdString, std::string, m_kind == dbAttributeKind_StdString)
DB_TYPED_GETTER(GetCrString, crString, m_kind == dbAttributeKind_CrString)
DB_TYPED_GETTER(GetDouble, double, m_kind == dbAttributeKind_Double)
DB_TYPED_GETTER(GetFloat, float, m_kind == dbAttributeKind_Float)
DB_TYPED_GETTER(GetUnsignedInt, uint32_t, m_kind == dbAttributeKind_UnsignedInt || m_kind == dbAttributeKind_Enum)
DB_TYPED_GETTER(GetInt, int32_t, m_kind == dbAttributeKind_Int || m_kind == dbAttributeKind_Enum)
DB_TYPED_GETTER(GetUnsignedShort, uint16_t, m_kind == dbAttributeKind_UnsignedShort)
DB_TYPED_GETTER(GetShort, int16_t, m_kind == dbAttributeKind_Short)
DB_TYPED_GETTER(GetUnsignedChar, uint8_t, m_kind == dbAttributeKind_UnsignedChar)
DB_TYPED_GETTER(GetChar, int8_t, m_kind == dbAttributeKind_Char)
DB_TYPED_GETTER(GetBool, bool, m_kind == dbAttributeKind_Bool)

#undef DB_TYPED_SETTER
#undef DB_TYPED_GETTER

bool dbAttributeType::GetCString(void* object, const char** value) const
{
    // No text is copied: for a std::string the pointer leads into the object's own string and
    // lasts only until that string changes or is destroyed.
    void* address = GetAddress(object);
    if (address == nullptr)
        *value = nullptr;
    else if (m_kind == dbAttributeKind_StdString)
        *value = static_cast<const std::string*>(address)->c_str();
    else if (m_kind == dbAttributeKind_CrString)
        *value = static_cast<const crString*>(address)->c_str();
    return *value != nullptr;
}

bool dbAttributeType::IsEmptyString(void* object) const
{
    void* address = GetAddress(object);
    if (address == nullptr)
        return true;
    if (m_kind == dbAttributeKind_StdString)
        return static_cast<const std::string*>(address)->empty();
    // A length field below 2 means no characters; Serialise uses the same limit to decide whether
    // a type name was given.
    if (m_kind == dbAttributeKind_CrString)
        return static_cast<const crString*>(address)->GetLengthField() < 2;
    return true;
}

// Sets an object pointer from text in one of two ways: an owned pointer gets a newly created
// object and the text is a type name, any other pointer gets an existing object and the text is
// its path.
bool dbAttributeType::SetPointerFromText(void* object, const char* text, void* context)
{
    dbNamedObject** slot = static_cast<dbNamedObject**>(GetAddress(object));
    dbTypeManager* manager = m_owner != nullptr ? m_owner->GetTypeManager() : dbTypeManager::GetInstance();
    if (manager == nullptr)
        return false;
    dbNamedObject* target = nullptr;
    if (m_owned)
    {
        // An owned pointer makes a new object of the named type; a text that names no
        // type leaves the pointer as it was.
        target = manager->CreateObject(text, "");
        if (target == nullptr)
            return false;
        target->AddReference();
        *slot = target;
        NotifyChange(object, context);
        return true;
    }
    // Null, empty and "NULL" texts skip the search and clear the pointer. "NULL" is what GetAsText
    // writes for a null pointer, so that text reads back correctly.
    if (text != nullptr && text[0] != '\0' && std::strcmp(text, "NULL") != 0)
    {
        const dbObjectTreeHooks& hooks = manager->GetObjectTreeHooks();
        if (hooks.resolvePath != nullptr)
            target = hooks.resolvePath(manager->GetObjectManager(), text);
        if (target == nullptr)
        {
            // The path may name an object that does not exist yet. The hook is given the
            // attribute, object and text to settle it later, and the pointer is null until then;
            // if there is no hook or it declines, the pointer keeps its old target.
            if (hooks.deferReference == nullptr ||
                !hooks.deferReference(manager->GetObjectManager(), this, object, text))
                return false;
        }
    }
    // The slot holds one reference to its target: the old one is given up and the new one counted.
    // A cleared or deferred pointer arrives here with a null target.
    if (*slot != nullptr)
        (*slot)->RemoveReference();
    if (target != nullptr)
        target->AddReference();
    *slot = target;
    NotifyChange(object, context);
    return true;
}

// Each number or bool is parsed into a local first, so a refused text leaves the member as it was
// and sends no notification. Pointers take their own path, and a pointer to anything but an object
// is refused.
bool dbAttributeType::SetFromText(void* object, const char* text, void* context)
{
    if (m_pointerDepth != 0)
        return m_kind == dbAttributeKind_Object && SetPointerFromText(object, text, context);
    void* address = GetAddress(object);
    if (address == nullptr)
        return false;
    switch (m_kind)
    {
    case dbAttributeKind_Bool: {
        bool value;
        if (!dbText_ParseBool(text, &value))
            return false;
        *static_cast<bool*>(address) = value;
        break;
    }
    case dbAttributeKind_Char:
    case dbAttributeKind_UnsignedChar:
    case dbAttributeKind_Short:
    case dbAttributeKind_UnsignedShort:
    case dbAttributeKind_Int: {
        // These kinds share the signed parser, unsigned ones included, because only the low bits
        // matter: for an unsigned char "200" is cut to -56, and storing it as uint8_t gives 200
        // again.
        const int32_t bits = dbAttributeKind_GetSize(m_kind) * 8;
        int32_t value;
        if (!dbText_ParseSigned(text, bits, &value))
            return false;
        if (bits == 8)
            *static_cast<uint8_t*>(address) = uint8_t(value);
        else if (bits == 16)
            *static_cast<uint16_t*>(address) = uint16_t(value);
        else
            *static_cast<int32_t*>(address) = value;
        break;
    }
    // Needs its own parser, since the signed one refuses numbers above 2147483647.
    case dbAttributeKind_UnsignedInt: {
        uint32_t value;
        if (!dbText_ParseUnsigned(text, &value))
            return false;
        *static_cast<uint32_t*>(address) = value;
        break;
    }
    case dbAttributeKind_Float: {
        float value;
        if (!dbText_ParseFloat(text, &value))
            return false;
        *static_cast<float*>(address) = value;
        break;
    }
    case dbAttributeKind_Double: {
        double value;
        if (!dbText_ParseDouble(text, &value))
            return false;
        *static_cast<double*>(address) = value;
        break;
    }
    case dbAttributeKind_CrString:
        // A text longer than a crString holds is refused (the value keeps what it held).
        if (text != nullptr && std::strlen(text) > crString::kMaxCharacters)
            return false;
        *static_cast<crString*>(address) = crString(text != nullptr ? text : "");
        break;
    case dbAttributeKind_StdString:
        static_cast<std::string*>(address)->assign(text != nullptr ? text : "");
        break;
    // Enum, Object and Vector members held by value cannot be set from text here.
    default:
        return false;
    }
    NotifyChange(object, context);
    return true;
}

// The buffer is emptied first, so it holds a valid string even when false is returned. A null
// object pointer returns false as well, but with "NULL" in the buffer.
bool dbAttributeType::GetAsText(void* object, char* buffer, size_t size) const
{
    if (size == 0 || buffer == nullptr)
        return false;
    buffer[0] = '\0';
    void* address = GetAddress(object);
    if (m_pointerDepth != 0)
    {
        if (m_kind != dbAttributeKind_Object)
            return false;
        dbNamedObject* target = address != nullptr ? *static_cast<dbNamedObject**>(address) : nullptr;
        if (target == nullptr)
        {
            crCStr_Copy(buffer, "NULL", size);
            return false;
        }
        target->GetPath(buffer, size);
        return true;
    }
    if (address == nullptr)
        return false;
    switch (m_kind)
    {
    // Capitalised, which SetFromText can read back because dbText_ParseBool ignores case.
    case dbAttributeKind_Bool:
        crCStr_Copy(buffer, *static_cast<const bool*>(address) ? "True" : "False", size);
        return true;
    case dbAttributeKind_Char:
        crCStr_Format(buffer, size, "%d", int(*static_cast<const int8_t*>(address)));
        return true;
    case dbAttributeKind_UnsignedChar:
        crCStr_Format(buffer, size, "%u", unsigned(*static_cast<const uint8_t*>(address)));
        return true;
    case dbAttributeKind_Short:
        crCStr_Format(buffer, size, "%d", int(*static_cast<const int16_t*>(address)));
        return true;
    case dbAttributeKind_UnsignedShort:
        crCStr_Format(buffer, size, "%u", unsigned(*static_cast<const uint16_t*>(address)));
        return true;
    case dbAttributeKind_Int:
        crCStr_Format(buffer, size, "%d", *static_cast<const int32_t*>(address));
        return true;
    case dbAttributeKind_UnsignedInt:
        crCStr_Format(buffer, size, "%u", *static_cast<const uint32_t*>(address));
        return true;
    // Three decimals for a float and six for a double, so small values are lost in text: a float
    // of 0.0004 is written as "0.000" and reads back as 0.
    case dbAttributeKind_Float:
        dbText_FormatFixed(buffer, size, double(*static_cast<const float*>(address)), 3);
        return true;
    case dbAttributeKind_Double:
        dbText_FormatFixed(buffer, size, *static_cast<const double*>(address), 6);
        return true;
    // An object held by value is represented by its type's name, not by its contents.
    case dbAttributeKind_Object:
        crCStr_Copy(buffer, GetTypeName(), size);
        return true;
    case dbAttributeKind_Vector:
        crCStr_Copy(buffer, "Vector", size);
        return true;
    case dbAttributeKind_CrString:
        crCStr_Copy(buffer, static_cast<const crString*>(address)->c_str(), size);
        return true;
    case dbAttributeKind_StdString:
        crCStr_Copy(buffer, static_cast<const std::string*>(address)->c_str(), size);
        return true;
    case dbAttributeKind_Enum:
        return false;
    default:
        crCStr_Copy(buffer, "Unknown", size);
        return true;
    }
}

bool dbAttributeType::TransferText(void* object, void*, const char* text, char* buffer, size_t size,
                                   int32_t direction)
{
    // Direction 0 writes the member to the buffer and reports success whatever GetAsText returns,
    // so a null pointer's "NULL" counts as a result. Direction 1 sets the member from text and
    // passes on the outcome; other values do nothing and return true.
    if (direction == 0)
    {
        GetAsText(object, buffer, size);
        return true;
    }
    if (direction == 1)
        return SetFromText(object, text, nullptr);
    return true;
}

// One routine serves both directions: the locals start with the current values, pass through the
// serialiser, and are copied back only when reading. The order and width of the exchanges are the
// data layout, so changing them makes data written earlier unreadable.
bool dbAttributeType::Serialise(SerialiserInfo& info)
{
    uint32_t kind = uint32_t(m_kind);
    crString name(m_name.c_str());
    uint32_t offset = uint32_t(m_offset);
    uint8_t owned = m_owned ? 1 : 0;
    uint32_t depth = uint32_t(m_pointerDepth);
    const char* typeName = m_kind == dbAttributeKind_Object ? GetObjectTypeName() : nullptr;
    crString objectTypeName(typeName != nullptr ? typeName : "");
    bool ok = info.ExchangeU32(&kind);
    // The exchange stands before "&& ok" so that it still runs after an earlier one has failed.
    ok = info.ExchangeCrString(&name) && ok;
    ok = info.ExchangeU32(&offset) && ok;
    ok = info.ExchangeU8(&owned) && ok;
    ok = info.ExchangeU32(&depth) && ok;
    ok = info.ExchangeCrString(&objectTypeName) && ok;
    if (info.IsReading())
    {
        m_kind = int32_t(kind);
        m_name = name.c_str();
        m_offset = int32_t(offset);
        m_pointerDepth = int32_t(depth);
        // Follows the rule of SetOwned: ownership needs a pointer, and reading a 0 does not switch
        // it off.
        if (owned != 0 && depth != 0)
            m_owned = true;
        // Only the name of the object type is stored, so after reading it stays pending until
        // SetObjectType is called with the type it names.
        if (objectTypeName.GetLengthField() >= 2)
            SetPendingTypeName(objectTypeName.c_str());
    }
    return ok;
}
