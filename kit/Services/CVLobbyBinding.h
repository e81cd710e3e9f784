#pragma once
// The binding to this program's online services. It holds the connection settings of the three
// service environments (only the production entry is used), the friends and invitation lists,
// the notification manager, the player context and the game context, built in that order and
// destroyed in the reverse one. The production access key becomes the kit's access key (a key
// over 127 characters is refused with a message, the previous one kept); no credential is ever
// logged, and the password is wiped when the settings are replaced or go. The five statistics
// calls take the current key of the binding's leaderboard context and go to the player context's
// game protocol client; false, with nothing sent, without a binding or while logged out.

#include <cstdint>

#include "kit/Records/ResultRange.h"
#include "kit/Services/CVGameContext.h"
#include "kit/Services/CVPlayerContext.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Services/FriendsList.h"
#include "kit/Services/LobbyBinding.h"
#include "kit/Services/NotificationEventManager.h"
#include "kit/Services/SandboxConnectionInfo.h"

namespace Ostrel
{
class ProtocolCallContext;

typedef EmbrinStatsList StatisticsOutput;
typedef EmbrinIdList StatisticsIdList;

class CVLobbyBinding : public LobbyBinding
{
public:
    // The failures that mean the service could not be reached.
    static constexpr uint32_t ConnectionFailure = 0x80030001;
    static constexpr uint32_t TransportConnectionFailure = 0x80050002;

    explicit CVLobbyBinding(const SandboxConnectionInfo& settings);
    ~CVLobbyBinding() override;
    CVLobbyBinding(const CVLobbyBinding&) = delete;
    CVLobbyBinding& operator=(const CVLobbyBinding&) = delete;

    // The registered binding when it is the game's, or null.
    static CVLobbyBinding* GetInstance();

    CVPlayerContext* GetPlayerContext() override { return &m_player; }
    CVGameContext* GetGameContext() override { return &m_game; }
    CVNotificationManager* GetNotificationManager() override { return &m_notifications; }
    // "Convene Error " and the result's text.
    String GetErrorString(const Result& result) override;
    bool IsConnectionError(const Result& result) override;
    // Under the core lock: logged in, the secure (and special) end point of the login disconnects
    // at once with reason 5; the player context still counts as logged in.
    void AbortConnections() override;

    // Copies the table and sets the kit's access key from its production entry again.
    void SetConnectionSettings(const SandboxConnectionInfo& settings);
    const SandboxConnectionInfo& GetConnectionSettings() const { return m_settings; }
    FriendsList& GetFriendsList() { return m_friendsList; }
    InvitationList& GetInvitationList() { return m_invitationList; }

    static bool StatsCall6(ProtocolCallContext* context, StatisticsOutput* output);
    static bool StatsCall7(ProtocolCallContext* context, const ResultRange& range, StatisticsOutput* output);
    // Sends the id of the game context's current game.
    static bool StatsCall8(ProtocolCallContext* context, StatisticsOutput* output);
    static bool StatsCall9(ProtocolCallContext* context, const StatisticsIdList& ids, const ResultRange& range,
                           StatisticsOutput* output);
    static bool StatsCall17(ProtocolCallContext* context, const ResultRange& range, StatisticsOutput* output);

    // The reason an aborted connection is dropped with.
    static constexpr uint32_t AbortReason = 5;

private:
    void ApplyAccessKey();

    SandboxConnectionInfo m_settings;
    FriendsList m_friendsList;
    InvitationList m_invitationList;
    CVNotificationManager m_notifications;
    CVPlayerContext m_player;
    CVGameContext m_game;
};
}  // namespace Ostrel
