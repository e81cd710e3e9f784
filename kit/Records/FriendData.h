#pragma once
// A friend: an id, a text, a byte kept as it is (not a flag), a value and a second text.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_FriendData : public RootObject
{
public:
    virtual ~_DDL_FriendData() = default;
    auto Fields() const { return std::tie(m_id, m_firstText, m_byte, m_value, m_secondText); }
    auto Fields() { return std::tie(m_id, m_firstText, m_byte, m_value, m_secondText); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_FriendData& other) const { return Fields() == other.Fields(); }

    uint32_t m_id = 0;
    String m_firstText;
    uint8_t m_byte = 0;
    uint32_t m_value = 0;
    String m_secondText;
};

class FriendData : public _DDL_FriendData
{
};
}  // namespace Ostrel
