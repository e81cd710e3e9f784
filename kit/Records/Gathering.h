#pragma once
// Base of the gathering records of matchmaking, in its least form: a data record whose type
// name selects its class when the gathering adapter reads one. Records derived from it read and
// write its fields before their own.

#include "kit/Records/DataRecord.h"

namespace Ostrel
{
class Gathering : public DataRecord<Gathering>
{
public:
    static const char* const TypeName;
};
}  // namespace Ostrel
