#pragma once
// The lobby base: what the online and local-network lobbies share. A state machine of thirteen
// named states whose transitions are queued and entered at the start of the next update, the
// embedded player management, the end reason, the listener delegates of the network UI and the
// game, the lobby messages' handlers and the handling of peers that connect or drop.

#include "Network/Lobby/NG_LobbyPlayerManagement.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "Network/NG_Types.h"
#include "Utility/CR_Delegate.h"

#include <cstdint>
#include <string>
#include <vector>

struct ngJoinEntry;
class ngMessage_NetPlayerJoinResponse;

enum ngLobbyStateId : int32_t
{
    ngLobbyState_Uninitialised = 0,
    ngLobbyState_Initialised = 1,
    ngLobbyState_CreatingGame = 2,
    ngLobbyState_BrowsingGames = 3,
    ngLobbyState_Connecting = 4,
    ngLobbyState_RetrievingGameInfo = 5,
    ngLobbyState_InLobby = 6,
    ngLobbyState_LobbyEnded = 7,
    ngLobbyState_GameStarting = 8,
    ngLobbyState_GamePlaying = 9,
    ngLobbyState_GameEnded = 10,
    ngLobbyState_CancelLobby = 11,
    ngLobbyState_QuittingCreateGame = 12,
    ngLobbyState_Count = 13
};

// Why a lobby ends (the value of a lobby-ended message).
enum ngLobbyEndReason : int32_t
{
    ngLobbyEnd_None = 0,
    ngLobbyEnd_Cancelled = 1,  // cancelled, or the connection to the host was lost
    ngLobbyEnd_HostEnded = 2,
    ngLobbyEnd_StartFailed = 3,
    ngLobbyEnd_Kicked = 4
};

// What the state-change listeners are given.
struct ngLobbyStateChange
{
    int32_t m_newState;
    int32_t m_oldState;
};

// A state of the online lobby run as an object.
class ngLobbyState
{
public:
    virtual ~ngLobbyState() = default;
    virtual void OnEnter() = 0;
    virtual void Update(float elapsedSeconds) = 0;
    virtual void OnExit() = 0;
};

class ngLobby : public ngNamedService
{
public:
    explicit ngLobby(const char* name);
    ~ngLobby() override;
    ngLobby(const ngLobby&) = delete;
    ngLobby& operator=(const ngLobby&) = delete;

    // The state's name ("ngLobbyState_InLobby"); "ngLobbyState_Invalid" outside 0..12.
    static const char* GetStateName(int32_t state);
    static void GetStateName(int32_t state, std::string& name) { name = GetStateName(state); }

    virtual void Initialise(int32_t userIndex) = 0;
    virtual void Shutdown() = 0;
    // One frame of the lobby (every network update).
    virtual void Update() = 0;
    virtual void CancelLobby() = 0;
    virtual void BrowseGames();
    virtual void StopBrowsing();
    virtual void JoinGame(const ngLobby_GameDetails& details) = 0;
    virtual bool CreateGame(const ngLobby_GameDetails& details) = 0;
    virtual void StartGame() = 0;
    virtual void SetGamePlaying();
    virtual ngLobby_GameDetails& GetGameDetails() = 0;
    virtual const ngLobby_GameDetails* GetFoundGame(int32_t index) const = 0;
    virtual void GetFoundGameNames(std::vector<std::string>& names) const = 0;
    virtual int32_t GetFoundGameCount() const = 0;
    virtual int32_t GetMaxFoundGames() const = 0;
    virtual bool IsGameFlagSet() const { return false; }
    // The online services' signed-in player becomes stored account 0 (online lobbies only).
    virtual void UseOnlineAccount() {}
    virtual bool SupportsPrivateSlots() const = 0;
    virtual void EnableJoining() = 0;
    virtual void DisableJoining() = 0;
    // Host: the game takes no more players (no discovery answer or open session, no admission)
    // until the lobby is entered again.
    void CloseToNewPlayers() { DisableJoining(); }
    // Made ready for the user's games (Initialise) and in Initialised at once; a lobby already
    // past Uninitialised, or on its way out of it, is left as it is.
    void Prepare(int32_t userIndex);
    // Back to Uninitialised with no end reason; listeners and delegates stay.
    virtual void Reset();
    // Performs a queued transition at the start of an update.
    virtual void TransitionTo(int32_t state, float now) = 0;
    // The state work queued another state.
    virtual void OnExitState(int32_t state) = 0;
    // The lobby messages, with the node they came from.
    virtual void OnReceiveJoinRequest(ngPeerNodeId node, const ngJoinEntry* entries);
    virtual void OnReceiveJoinResponse(ngPeerNodeId node, const ngMessage_NetPlayerJoinResponse& response);
    virtual void OnReceiveJoinAnnouncement(ngPeerNodeId node, const ngPlayer& record);
    virtual void OnReceivePlayerLeaving(ngPeerNodeId node, ngPlayerIndex player);
    virtual void OnReceivePlayerLeftAnnouncement(ngPeerNodeId node, ngPlayerIndex player);
    virtual void OnReceiveReadyStateChange(ngPeerNodeId node, ngPlayerIndex player, bool ready);
    virtual void OnReceivePlayerUpdate(const ngPlayer& record);
    // Keeps this lobby's host address, port, reserved word and name; takes the rest.
    virtual void OnReceiveGameDetails(ngLobby_GameDetails& details);
    virtual void OnNetworkInterfaceLost() = 0;
    virtual void OnReceiveLobbyEnded(ngPeerNodeId node, int32_t reason) = 0;
    virtual void OnReceiveTransitionToStarting(ngPeerNodeId node) = 0;
    virtual void OnPeerConnect(ngPeerNodeId node);
    virtual void OnPeerDisconnect(ngPeerNodeId node);
    virtual void RemovePlayer(ngPlayerIndex player);

    // Entered at the next update; a later call before then replaces it.
    void QueueState(int32_t state);
    void SetEndReason(int32_t reason) { m_endReason = reason; }
    void SetLobbyEndPosted(bool posted);
    bool IsLobbyEndPosted() const { return m_lobbyEndPosted != 0; }
    void NotifyStateListeners(const ngLobbyStateChange* change);
    // Every message class's traffic statistics, then the network clock restarted.
    void ResetNetworkStatistics();
    // The machine lost its network interface: slot OnNetworkInterfaceLost, then Reset.
    void HandleNetworkInterfaceLost();
    // Sends the player records and game details that changed since the last poll.
    void SendChangedPlayers();
    void SendChangedGameDetails(ngLobby_GameDetails& details);
    // To every peer, when in the lobby or when hosting; then the game-details-changed delegate.
    void SendGameDetailsUpdate(const ngLobby_GameDetails& details);

    int32_t GetCurrentState() const { return m_currentState; }
    int32_t GetQueuedState() const { return m_queuedState; }
    float GetStateEntryTime() const { return m_stateEntryTime; }
    int32_t GetEndReason() const { return m_endReason; }
    bool GetTransitionToStarting() const { return m_transitionToStarting != 0; }
    void SetTransitionToStarting(bool flag) { m_transitionToStarting = flag ? 1 : 0; }
    ngLobbyPlayerManagement& GetPlayerManagement() { return m_playerManagement; }
    const ngLobbyPlayerManagement& GetPlayerManagement() const { return m_playerManagement; }

    void AddStateChangeListener(const crDelegate<ngLobbyStateChange>& listener);
    bool RemoveStateChangeListener(const crDelegate<ngLobbyStateChange>& listener);
    crDelegate<uint8_t> m_foundGames;
    crDelegate<bool> m_joinResult;
    crDelegate<bool> m_createResult;
    crDelegate<void> m_gameDetailsChanged;
    crDelegate<int32_t> m_lobbyEnded;

protected:
    // The frame every lobby runs: a queued transition first, then the state work, then
    // OnExitState when the work queued another state.
    void RunFrame();
    virtual void DoStateWork() {}
    // The common part of a transition: logged, the state and its entry time set; the old state.
    int32_t BeginTransition(int32_t state, float now);
    // Host: tells each active player on another machine not told yet that the game is starting,
    // once per node (a player who joins the game under way learns it once in the lobby; a node
    // that left is told again when its id comes back with another player).
    void TellPlayersStarting();

    int32_t m_currentState = ngLobbyState_Uninitialised;
    int32_t m_queuedState = ngLobbyState_Uninitialised;
    float m_stateEntryTime = 0.0f;
    int32_t m_endReason = ngLobbyEnd_None;
    uint8_t m_transitionToStarting = 0;
    ngLobbyPlayerManagement m_playerManagement;
    std::vector<crDelegate<ngLobbyStateChange>> m_stateListeners;
    uint8_t m_lobbyEndPosted = 0;
    // Host: the peer nodes told the game is starting (bit per node id).
    uint32_t m_toldStarting = 0;
    // Joiner: the host's start heard before this machine reached the lobby.
    bool m_startingHeard = false;
};

// The online-services server an online lobby signs in to: one set for the program. The
// credentials are never logged.
struct ngLobbyServerSettings
{
    static constexpr size_t MaxTextLength = 63;
    // Texts of at most MaxTextLength characters (no allocation: the set outlives every pool).
    char host[MaxTextLength + 1] = {};
    uint16_t port = 0;
    char firstCredential[MaxTextLength + 1] = {};
    char secondCredential[MaxTextLength + 1] = {};
    static void Copy(char (&to)[MaxTextLength + 1], const char* text);
};

// The lobby base's least form for tests and test drivers: the common state graph with no state
// work of its own (a created game is ready at once, a cancelled lobby returns to Initialised once
// no connection is left).
class ngLobbyStandIn : public ngLobby
{
public:
    using ngLobby::ngLobby;

    void Initialise(int32_t userIndex) override;
    void Shutdown() override {}
    void Update() override { RunFrame(); }
    void CancelLobby() override;
    void JoinGame(const ngLobby_GameDetails& details) override;
    bool CreateGame(const ngLobby_GameDetails& details) override;
    void StartGame() override;
    ngLobby_GameDetails& GetGameDetails() override { return m_details; }
    const ngLobby_GameDetails* GetFoundGame(int32_t) const override { return nullptr; }
    void GetFoundGameNames(std::vector<std::string>& names) const override { names.clear(); }
    int32_t GetFoundGameCount() const override { return 0; }
    int32_t GetMaxFoundGames() const override { return 0; }
    bool SupportsPrivateSlots() const override { return false; }
    void EnableJoining() override { m_playerManagement.EnableJoins(); }
    void DisableJoining() override { m_playerManagement.DisableJoins(); }
    void TransitionTo(int32_t state, float now) override;
    void OnExitState(int32_t) override {}
    void OnNetworkInterfaceLost() override { ++m_networkLost; }
    void OnReceiveLobbyEnded(ngPeerNodeId node, int32_t reason) override;
    void OnReceiveTransitionToStarting(ngPeerNodeId node) override;

    int32_t GetNetworkLostCount() const { return m_networkLost; }
    // No online services behind it: the call is counted.
    void UseOnlineAccount() override { ++m_storedLoggedIn; }
    int32_t GetStoredLoggedInCount() const { return m_storedLoggedIn; }

protected:
    void DoStateWork() override;

private:
    ngLobby_GameDetails m_details;
    int32_t m_networkLost = 0;
    int32_t m_storedLoggedIn = 0;
};
