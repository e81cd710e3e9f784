#pragma once
// An invitation with the two texts a list of invitations shows: the player's name and the
// gathering's description.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/Invitation.h"

namespace Ostrel
{
class _DDL_DetailedInvitation : public Invitation
{
public:
    virtual ~_DDL_DetailedInvitation() = default;
    auto Fields() const { return std::tuple_cat(Invitation::Fields(), std::tie(m_playerName, m_description)); }
    auto Fields() { return std::tuple_cat(Invitation::Fields(), std::tie(m_playerName, m_description)); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_DetailedInvitation& other) const { return Fields() == other.Fields(); }

    String m_playerName;
    String m_description;
};

class DetailedInvitation : public _DDL_DetailedInvitation
{
};
}  // namespace Ostrel
