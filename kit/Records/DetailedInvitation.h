#pragma once
// An invitation with two detail texts after its own fields.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/Invitation.h"

namespace Ostrel
{
class _DDL_DetailedInvitation : public Invitation
{
public:
    virtual ~_DDL_DetailedInvitation() = default;
    auto Fields() const { return std::tuple_cat(Invitation::Fields(), std::tie(m_firstDetail, m_secondDetail)); }
    auto Fields() { return std::tuple_cat(Invitation::Fields(), std::tie(m_firstDetail, m_secondDetail)); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_DetailedInvitation& other) const { return Fields() == other.Fields(); }

    String m_firstDetail;
    String m_secondDetail;
};

class DetailedInvitation : public _DDL_DetailedInvitation
{
};
}  // namespace Ostrel
