#pragma once
// One entry of the friends service's lists: a player id, the player's name, a relationship byte
// kept as it is (not a flag), a value and a text, all the service's.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_FriendData : public RootObject
{
public:
    virtual ~_DDL_FriendData() = default;
    auto Fields() const { return std::tie(pid, name, relationship, details, comment); }
    auto Fields() { return std::tie(pid, name, relationship, details, comment); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_FriendData& other) const { return Fields() == other.Fields(); }

    uint32_t pid = 0;
    String name;
    uint8_t relationship = 0;
    uint32_t details = 0;
    String comment;
};

class FriendData : public _DDL_FriendData
{
};
}  // namespace Ostrel
