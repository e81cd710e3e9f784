#pragma once
// An invitation to a gathering: the gathering, the other party's principal id and a message.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_Invitation : public RootObject
{
public:
    virtual ~_DDL_Invitation() = default;
    auto Fields() const { return std::tie(m_gatheringId, m_playerId, m_message); }
    auto Fields() { return std::tie(m_gatheringId, m_playerId, m_message); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_Invitation& other) const { return Fields() == other.Fields(); }

    uint32_t m_gatheringId = 0;
    uint32_t m_playerId = 0;
    String m_message;
};

class Invitation : public _DDL_Invitation
{
};
}  // namespace Ostrel
