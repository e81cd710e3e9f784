#pragma once
// The polymorphic record classes: DataRecord<Self, Base> gives a record derived from Base (a data
// record class) its empty copies, its type name (Self::TypeName), the kind test that walks the
// base records, and the field writing and reading: the base's fields first, then the fields that
// Self itself names through Fields() (a record that names none adds no fields).

#include <type_traits>

#include "kit/Calls/Core/Data.h"
#include "kit/Core/Data/Message.h"
#include "kit/Records/RecordFields.h"

namespace Ostrel
{
namespace RecordField
{
template <class T>
concept HasFields = requires(T& record) { record.Fields(); };

// The class that declares the const Fields() a record sees.
template <class Declaring, class Tuple>
Declaring* FieldsDeclaredBy(Tuple (Declaring::*)() const);

// Whether Self declares Fields() itself rather than taking its base's.
template <class Self>
constexpr bool NamesOwnFields()
{
    if constexpr (!HasFields<Self>)
        return false;
    else
        return std::is_same_v<decltype(FieldsDeclaredBy(&Self::Fields)), Self*>;
}
}  // namespace RecordField

template <class Self, class Base = Data>
class DataRecord : public Base
{
    static_assert(std::is_base_of_v<Data, Base>, "a data record derives from a data record");

public:
    Data* CreateInstance() const override { return new Self(); }
    String GetDataType() const override { return Self::TypeName; }
    bool IsAKindOf(const String& typeName) const override
    {
        return typeName == Self::TypeName || Base::IsAKindOf(typeName);
    }
    void WriteTo(Message& message) const override
    {
        Base::WriteTo(message);
        if constexpr (RecordField::NamesOwnFields<Self>())
            WriteRecord(message, static_cast<const Self&>(*this));
    }
    // A read cut short keeps what was read; the message's flag tells.
    void ExtractFrom(Message& message) override
    {
        Base::ExtractFrom(message);
        if constexpr (RecordField::NamesOwnFields<Self>())
            ReadRecord(message, static_cast<Self&>(*this));
    }
};
}  // namespace Ostrel
