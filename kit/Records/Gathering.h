#pragma once
// Base of the gathering records of matchmaking, in its least form: a data record whose type
// name selects its class when the gathering adapter reads one.

#include "kit/Calls/Data.h"

namespace Ostrel
{
class Gathering : public Data
{
public:
    static const char* const TypeName;
    Data* CreateInstance() const override { return new Gathering(); }
    String GetDataType() const override { return TypeName; }
    bool IsAKindOf(const String& typeName) const override { return typeName == TypeName || Data::IsAKindOf(typeName); }
};
}  // namespace Ostrel
