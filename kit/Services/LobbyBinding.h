#pragma once
// The lobby binding of the online services (instance-table slot 9): the one way in for the game
// and the kit's menus. It registers itself while it lives and owns the leaderboard context, which
// lives and dies with it; the binding of this program's services derives from it.

#include <cstdint>

#include "kit/Core/InstanceTable.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Services/Leaderboard.h"

namespace Ostrel
{
class CVGameContext;
class NotificationManager;
class PlayerContext;

class LobbyBinding : public PseudoSingleton
{
public:
    LobbyBinding();
    // The leaderboard context's containers cleared, then the registration removed.
    ~LobbyBinding() override;

    // The registered binding, or null.
    static LobbyBinding* GetInstance();
    // The registered binding's leaderboard context, or null when there is no binding.
    static Leaderboard* GetLeaderboard();
    Leaderboard& GetOwnLeaderboard() { return m_leaderboard; }

    virtual PlayerContext* GetPlayerContext() = 0;
    virtual CVGameContext* GetGameContext() = 0;
    virtual NotificationManager* GetNotificationManager() = 0;
    virtual String GetErrorString(const Result& result) = 0;
    virtual bool IsConnectionError(const Result& result) = 0;
    // Drops the player's service connections at once.
    virtual void AbortConnections() {}

private:
    Leaderboard m_leaderboard;
};
}  // namespace Ostrel
