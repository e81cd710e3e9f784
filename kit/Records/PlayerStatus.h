#pragma once
// What the local player may do with another: friendship and game-invitation state, the
// gathering the player is in (0: none), a text the service fills and whether the game can be joined.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_PlayerStatus : public RootObject
{
public:
    virtual ~_DDL_PlayerStatus() = default;
    auto Fields() const { return std::tie(m_isFriend, m_friendshipRequested, m_friendshipPending, m_invitedToGame, m_gatheringId, m_statusText, m_gameJoinable); }
    auto Fields() { return std::tie(m_isFriend, m_friendshipRequested, m_friendshipPending, m_invitedToGame, m_gatheringId, m_statusText, m_gameJoinable); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_PlayerStatus& other) const { return Fields() == other.Fields(); }

    bool m_isFriend = false;
    bool m_friendshipRequested = false;
    bool m_friendshipPending = false;
    bool m_invitedToGame = false;
    uint32_t m_gatheringId = 0;
    String m_statusText;
    bool m_gameJoinable = false;
};

class PlayerStatus : public _DDL_PlayerStatus
{
};
}  // namespace Ostrel
