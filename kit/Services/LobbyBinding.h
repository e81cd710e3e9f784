#pragma once
// The lobby binding of the online services (instance-table slot 9), in its least form: it
// registers itself while it lives and owns the leaderboard context, which lives and dies with it.

#include "kit/Core/InstanceTable.h"
#include "kit/Services/Leaderboard.h"

namespace Ostrel
{
class LobbyBinding : public PseudoSingleton
{
public:
    LobbyBinding();
    ~LobbyBinding() override;

    // The registered binding, or null.
    static LobbyBinding* GetInstance();
    // The registered binding's leaderboard context, or null when there is no binding.
    static Leaderboard* GetLeaderboard();
    Leaderboard& GetOwnLeaderboard() { return m_leaderboard; }

private:
    Leaderboard m_leaderboard;
};
}  // namespace Ostrel
