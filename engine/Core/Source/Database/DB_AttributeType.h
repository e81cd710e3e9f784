#pragma once
// Attribute types: the description of one exposed member (name, kind, byte
// offset) through which every read and write of a member by text or by value
// passes.

#include <list>
#include <string>

#include "Database/DB_Types.h"

struct dbAttributeChangeInfo;
class SerialiserInfo;
typedef void (*dbAttributeChangeCallback)(const dbAttributeChangeInfo* info);

// Context of a change made through a vector element.
struct dbVectorElementContext
{
    dbVectorType* vectorType;
    int32_t index;
    void* object; // the instance that owns the vector
};

// What a change callback receives.
struct dbAttributeChangeInfo
{
    dbAttributeType* attributeType;
    void* object;     // the address given to the setter
    uint32_t reserved;
    void* context;    // null, or a dbVectorElementContext for vector elements

    // The instance whose member changed.
    void* GetObject() const
    {
        return context != nullptr ? static_cast<dbVectorElementContext*>(context)->object : object;
    }
};

struct dbAttributeListenerEvent
{
    int32_t code; // 1: the attribute type is being destroyed
    dbAttributeType* attributeType;
    void* context;
};
typedef void (*dbAttributeListenerCallback)(const dbAttributeListenerEvent* event);

class dbAttributeType
{
public:
    explicit dbAttributeType(dbObjectType* owner);
    dbAttributeType(dbObjectType* owner, const char* name, int32_t offset, int32_t kind, dbObjectType* objectType);
    dbAttributeType(const dbAttributeType& other);
    dbAttributeType& operator=(const dbAttributeType&) = delete;
    virtual ~dbAttributeType();

    virtual const char* GetTypeName() const;
    virtual const char* GetName() const { return m_name.c_str(); }

    // Typed setters: false, nothing changed, when the kind does not match.
    virtual bool SetStdString(void* object, const std::string& value);
    virtual bool SetCrString(void* object, const crString& value);
    virtual bool SetDouble(void* object, double value);
    virtual bool SetFloat(void* object, float value);
    virtual bool SetUnsignedInt(void* object, uint32_t value);
    virtual bool SetInt(void* object, int32_t value);
    virtual bool SetUnsignedShort(void* object, uint16_t value);
    virtual bool SetShort(void* object, int16_t value);
    virtual bool SetUnsignedChar(void* object, uint8_t value);
    virtual bool SetChar(void* object, int8_t value);
    virtual bool SetBool(void* object, bool value);
    // Parses the text by kind; on success runs the change callback with the context.
    virtual bool SetFromText(void* object, const char* text, void* context);

    virtual bool GetCString(void* object, const char** value) const;
    virtual bool GetStdString(void* object, std::string* value) const;
    virtual bool GetCrString(void* object, crString* value) const;
    virtual bool GetDouble(void* object, double* value) const;
    virtual bool GetFloat(void* object, float* value) const;
    virtual bool GetUnsignedInt(void* object, uint32_t* value) const;
    virtual bool GetInt(void* object, int32_t* value) const;
    virtual bool GetUnsignedShort(void* object, uint16_t* value) const;
    virtual bool GetShort(void* object, int16_t* value) const;
    virtual bool GetUnsignedChar(void* object, uint8_t* value) const;
    virtual bool GetChar(void* object, int8_t* value) const;
    virtual bool GetBool(void* object, bool* value) const;
    // Prints the value into the buffer (cut to size - 1 characters, terminated).
    virtual bool GetAsText(void* object, char* buffer, size_t size) const;
    virtual void* GetAddress(void* object) const { return static_cast<char*>(object) + m_offset; }
    // Direction 0 reads into the buffer, 1 sets from the text; other directions do nothing.
    virtual bool TransferText(void* object, void* unused, const char* text, char* buffer, size_t size,
                              int32_t direction);
    virtual dbAttributeType* Clone() const { return new dbAttributeType(*this); }
    virtual bool IsEmptyString(void* object) const;
    // Reads or writes the description: kind, name, offset, owned flag, pointer depth and
    // object type name, each field always transferred; true when all transfers succeeded.
    virtual bool Serialise(SerialiserInfo& info);
    virtual void NotifyListeners();

    const std::string& GetNameString() const { return m_name; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetOffset() const { return m_offset; }
    void SetOffset(int32_t offset) { m_offset = offset; }
    void SetName(const char* name) { m_name = name != nullptr ? name : ""; }
    dbObjectType* GetOwner() const { return m_owner; }
    int32_t GetPointerDepth() const { return m_pointerDepth; }
    void SetPointerDepth(int32_t depth) { m_pointerDepth = depth; }
    dbObjectType* GetObjectType() const { return m_objectType; }
    void SetObjectType(dbObjectType* type);
    void SetPendingTypeName(const char* name);
    // The pending name when one is kept, else the object type's name, else null.
    const char* GetObjectTypeName() const;
    void SetChangeCallback(dbAttributeChangeCallback callback) { m_changeCallback = callback; }
    dbAttributeChangeCallback GetChangeCallback() const { return m_changeCallback; }
    bool IsOwned() const { return m_owned; }
    // Only pointer attributes can be owned.
    void SetOwned(bool owned);
    void AddListener(dbAttributeListenerCallback callback, void* context);
    void RemoveListener(dbAttributeListenerCallback callback, void* context);
    // Runs the change callback when there is one and the registry's switch is on.
    void NotifyChange(void* object, void* context);

protected:
    bool SetPointerFromText(void* object, const char* text, void* context);

    struct Listener
    {
        dbAttributeListenerCallback callback;
        void* context;
    };

    dbObjectType* m_owner;
    int32_t m_pointerDepth = 0;
    int32_t m_kind = dbAttributeKind_Unknown;
    std::string m_name;
    int32_t m_offset = 0;
    dbObjectType* m_objectType = nullptr;
    bool m_owned = false;
    std::list<Listener> m_listeners;
    dbAttributeChangeCallback m_changeCallback = nullptr;
    crString* m_pendingTypeName = nullptr;
};

// A new empty attribute type of the kind: null for Unknown, an empty enumeration
// for Enum, a vector type without element type for Vector.
dbAttributeType* dbAttributeType_CreateOfKind(int32_t kind, dbObjectType* owner);

inline bool dbAttributeType_IsVector(const dbAttributeType* type)
{
    return type != nullptr && type->GetKind() == dbAttributeKind_Vector;
}
inline bool dbAttributeType_IsEnum(const dbAttributeType* type)
{
    return type != nullptr && type->GetKind() == dbAttributeKind_Enum;
}
bool dbAttributeType_IsObject(const dbAttributeType* type);
inline bool dbAttributeType_IsObjectPointer(const dbAttributeType* type)
{
    return dbAttributeType_IsObject(type) && type->GetPointerDepth() != 0;
}
inline bool dbAttributeType_IsEmbeddedObject(const dbAttributeType* type)
{
    return dbAttributeType_IsObject(type) && type->GetPointerDepth() == 0;
}

// ---------------------------------------------------------------------------
// Text conversions of the basic kinds, exact and independent of the locale.
// Each answers false, leaving the value untouched, for a text it refuses.

// Integer text of the member widths (8, 16 or 32 bits): decimal, or hexadecimal after a
// leading "0x". Refuses a text that is not a plain zero but converts to zero.
bool dbText_ParseSigned(const char* text, int32_t bits, int32_t* value);
bool dbText_ParseUnsigned(const char* text, uint32_t* value);
bool dbText_ParseFloat(const char* text, float* value);
bool dbText_ParseDouble(const char* text, double* value);
bool dbText_ParseBool(const char* text, bool* value);
// Fixed notation with the given number of decimals ("%.3f" of a float, "%lf" of a double).
int dbText_FormatFixed(char* buffer, size_t size, double value, int decimals);
