#pragma once
// An invitation: two ids and a text.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_Invitation : public RootObject
{
public:
    virtual ~_DDL_Invitation() = default;
    auto Fields() const { return std::tie(m_firstId, m_secondId, m_text); }
    auto Fields() { return std::tie(m_firstId, m_secondId, m_text); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_Invitation& other) const { return Fields() == other.Fields(); }

    uint32_t m_firstId = 0;
    uint32_t m_secondId = 0;
    String m_text;
};

class Invitation : public _DDL_Invitation
{
};
}  // namespace Ostrel
