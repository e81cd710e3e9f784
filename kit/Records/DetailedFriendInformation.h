#pragma once
// What the friends page shows of a player: the id and name, the presence text ("Online" when
// logged in), three flags (one carried only, one for a player who asks for friendship, one for a
// friendship still pending), a value carried as a float, and the text of what the player plays.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_DetailedFriendInformation : public RootObject
{
public:
    virtual ~_DDL_DetailedFriendInformation() = default;
    auto Fields() const { return std::tie(pid, name, status, isFriend, wantsFriendship, isPending, rating, playing); }
    auto Fields() { return std::tie(pid, name, status, isFriend, wantsFriendship, isPending, rating, playing); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_DetailedFriendInformation& other) const { return Fields() == other.Fields(); }

    uint32_t pid = 0;
    String name;
    String status;
    bool isFriend = false;
    bool wantsFriendship = false;
    bool isPending = false;
    float rating = 0.0f;
    String playing;
};

class DetailedFriendInformation : public _DDL_DetailedFriendInformation
{
public:
    // The presence text of a logged-in player.
    static constexpr const char* OnlineStatus = "Online";
    bool IsOnline() const { return status == OnlineStatus; }
};
}  // namespace Ostrel
