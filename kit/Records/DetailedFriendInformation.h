#pragma once
// What is known of a friend: an id, two texts, three flags, a real value and a third text.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_DetailedFriendInformation : public RootObject
{
public:
    virtual ~_DDL_DetailedFriendInformation() = default;
    auto Fields() const { return std::tie(m_id, m_firstText, m_secondText, m_flag0, m_flag1, m_flag2, m_value, m_thirdText); }
    auto Fields() { return std::tie(m_id, m_firstText, m_secondText, m_flag0, m_flag1, m_flag2, m_value, m_thirdText); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_DetailedFriendInformation& other) const { return Fields() == other.Fields(); }

    uint32_t m_id = 0;
    String m_firstText;
    String m_secondText;
    bool m_flag0 = false;
    bool m_flag1 = false;
    bool m_flag2 = false;
    float m_value = 0.0f;
    String m_thirdText;
};

class DetailedFriendInformation : public _DDL_DetailedFriendInformation
{
};
}  // namespace Ostrel
