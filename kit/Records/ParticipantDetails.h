#pragma once
// A participant of a gathering: an id and two texts.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_ParticipantDetails : public RootObject
{
public:
    virtual ~_DDL_ParticipantDetails() = default;
    auto Fields() const { return std::tie(m_id, m_firstText, m_secondText); }
    auto Fields() { return std::tie(m_id, m_firstText, m_secondText); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_ParticipantDetails& other) const { return Fields() == other.Fields(); }

    uint32_t m_id = 0;
    String m_firstText;
    String m_secondText;
};

class ParticipantDetails : public _DDL_ParticipantDetails
{
};
}  // namespace Ostrel
