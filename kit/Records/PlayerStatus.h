#pragma once
// A player's status: four flags, a value, a text and a fifth flag.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_PlayerStatus : public RootObject
{
public:
    virtual ~_DDL_PlayerStatus() = default;
    auto Fields() const { return std::tie(m_flag0, m_flag1, m_flag2, m_flag3, m_value, m_text, m_flag4); }
    auto Fields() { return std::tie(m_flag0, m_flag1, m_flag2, m_flag3, m_value, m_text, m_flag4); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_PlayerStatus& other) const { return Fields() == other.Fields(); }

    bool m_flag0 = false;
    bool m_flag1 = false;
    bool m_flag2 = false;
    bool m_flag3 = false;
    uint32_t m_value = 0;
    String m_text;
    bool m_flag4 = false;
};

class PlayerStatus : public _DDL_PlayerStatus
{
};
}  // namespace Ostrel
