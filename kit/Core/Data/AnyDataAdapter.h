#pragma once
// The data adapter: a data record goes as its type name, a 32-bit length L and L bytes that hold
// a complete message (its 4-byte header, then the fields). The reader makes the record from the
// prototype registered under the name, or a dynamic record when "DynamicData" is registered;
// names from the bytes only ever select a registered prototype.

#include <list>

#include "kit/Calls/Core/Data.h"
#include "kit/Core/Data/AnyObjectAdapter.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class AnyDataAdapter : public AnyObjectAdapter<Data, String>
{
public:
    AnyDataAdapter() = default;
    // An adapter of another family of records: its kind names it in the log lines, and its
    // record bodies may carry a body length that is not compared with the outer one.
    AnyDataAdapter(const char* kind, bool compareBodyLength) : m_kind(kind), m_compareBodyLength(compareBodyLength) {}
    // Leaves the prototypes to whoever registered them (unregistering deletes one).
    ~AnyDataAdapter() override = default;
    AnyDataAdapter(const AnyDataAdapter&) = delete;
    AnyDataAdapter& operator=(const AnyDataAdapter&) = delete;

    // The process-wide adapter the data holders use.
    static AnyDataAdapter* GetInstance();

    // Takes the record when true. False for a null record, a type already registered or a record
    // whose empty copy names another type (logged; the caller keeps the record).
    bool RegisterPrototype(Data* prototype);
    // Deletes the first prototype of the type; false when there is none.
    bool UnregisterPrototype(const String& typeName);
    // Deletes every prototype.
    void UnregisterAll();
    Data* FindPrototype(const String& typeName) const;
    // A new record of the type, a dynamic record carrying the name, or null (logged).
    Data* CreateInstance(const String& typeName) const;
    size_t GetPrototypeCount() const { return m_prototypes.size(); }

    bool Write(ByteStream& stream, const Data& record) override;
    // The stream is left after the record whatever the record's reader took; the out record is
    // null when no prototype could make one. False when the record did not read whole (the
    // stream's flag is set then) or could not be made.
    bool Read(ByteStream& stream, Data*& record) override;

protected:
    // The record for a type with no prototype, from the family's dynamic prototype, or null.
    virtual Data* CreateDynamic(const String& typeName) const;

private:
    const char* m_kind = "Data";
    bool m_compareBodyLength = true;
    std::list<Data*, KitAllocator<Data*>> m_prototypes;
};
}  // namespace Ostrel
