#pragma once
// The lobby's player management: turns this machine's signed-in accounts into network players of
// the lobby's game and keeps the players of every machine in step. A client asks the host to admit
// its local players; the host checks its state, its kicked list and its free slots, admits them
// under unique names, announces them and answers. Ready flags, player records, leaving players and
// dropped peers are propagated afterwards; listener lists tell the game and the UI.

#include "Network/NG_Types.h"
#include "RUDP_Socket.h"
#include "Utility/CR_Delegate.h"

#include <cstdint>
#include <string>
#include <vector>

class ngLobby;
class ngPlayer;
class ngMessage_NetPlayerJoinResponse;
struct ngJoinEntry;

class ngLobbyPlayerManagement
{
public:
    using Listener = crDelegate<uint8_t>;

    enum SlotState : int32_t
    {
        Slot_Idle = 0,
        Slot_Requested = 1,
        Slot_Joined = 2,
        Slot_Refused = 3,
        Slot_TimedOut = 4
    };

    struct JoinSlot
    {
        uint8_t m_wantsPrivate = 0;
        int32_t m_state = Slot_Idle;
        float m_requestTime = 0.0f;
        int32_t m_result = 0;
    };

    struct KickedPlayer
    {
        uint64_t m_uniqueId = 0;
        rudpAddress m_address = {};
    };

    // Seconds a join request waits for its answer.
    static constexpr float JoinTimeout = 5.0f;
    // Players a join request may name (one per local account).
    static constexpr int32_t MaxJoinEntries = 4;

    ngLobbyPlayerManagement();

    // The lobby that embeds this (its details, slots, delegates and state).
    void SetLobby(ngLobby* lobby) { m_lobby = lobby; }

    // The lists grow in the lobby's pool, whoever adds to them.
    void AddPlayerUpdatedListener(const Listener& listener) { Add(m_updated, listener); }
    void AddPlayerJoinedListener(const Listener& listener) { Add(m_joined, listener); }
    void AddPlayerLeftListener(const Listener& listener) { Add(m_left, listener); }
    bool RemovePlayerUpdatedListener(const Listener& listener) { return Remove(m_updated, listener); }
    bool RemovePlayerJoinedListener(const Listener& listener) { return Remove(m_joined, listener); }
    bool RemovePlayerLeftListener(const Listener& listener) { return Remove(m_left, listener); }
    void ClearPlayerUpdatedListeners() { std::vector<Listener>().swap(m_updated); }
    void ClearPlayerJoinedListeners() { std::vector<Listener>().swap(m_joined); }
    void ClearPlayerLeftListeners() { std::vector<Listener>().swap(m_left); }

    void EnableJoins() { m_acceptingJoins = 1; }
    void DisableJoins() { m_acceptingJoins = 0; }
    // The active lobby is InLobby, GameStarting or GamePlaying and joins are accepted.
    bool IsAcceptingJoins() const;
    // Joins accepted again; the join slots cleared.
    void Reset();
    void RequestPrivateSlots();
    const JoinSlot& GetJoinSlot(int32_t index) const { return m_slots[index & 3]; }
    // The four slots back to zero (the lobby ended).
    void ClearJoinSlots();
    const std::vector<KickedPlayer>& GetKickedList() const { return m_kicked; }

    // The host admits its own players, a client asks the host; nothing while a join is under way.
    void JoinLocalPlayers();
    // Requests older than the timeout become timed out (error 5), once each.
    void CheckJoinTimeouts(float now);
    void LeaveLocalPlayers();
    // Sends the player's record to every peer and tells the player-updated listeners.
    void SendPlayerUpdate(ngPlayerIndex player);
    void SendLocalPlayerUpdate(int32_t localIndex);
    // Host: the player's machine is told it was removed and is refused from then on.
    bool KickPlayer(ngPlayerIndex player);
    // Filled public and private slots recounted from the active players.
    void RecountSlots();

    // Host side of a join request from peer node `node`.
    void OnJoinRequest(ngPeerNodeId node, const ngJoinEntry* entries);
    void OnJoinResponse(const ngMessage_NetPlayerJoinResponse& response);
    void OnJoinAnnouncement(const ngPlayer& record);
    // A leaving message from `node`: refused unless the player plays on that node.
    void OnPlayerLeaving(ngPeerNodeId node, ngPlayerIndex player);
    void OnPlayerLeft(ngPlayerIndex player);
    // A ready change from `node`; the host takes it only for a player of that node.
    void OnReadyStateChange(ngPeerNodeId node, ngPlayerIndex player, bool ready);
    void OnPlayerUpdate(const ngPlayer& record);
    // Host: the player leaves and every peer is told.
    void RemovePlayer(ngPlayerIndex player);
    // A new peer node is sent this machine's players.
    void OnPeerConnect(ngPeerNodeId node);
    void OnPeerDisconnect(ngPeerNodeId node);

    // The requested name made unique among the other active players ("N", "N(1)", "N(2)").
    static std::string MakeUniqueName(const std::string& requested, ngPlayerIndex self);

    // Host: a player of another machine is in the lobby once its machine has sent the player's
    // record after being admitted (a joiner sends it on entering its lobby, after the details
    // and the join response the host sent it). Forgotten when the player is admitted or leaves
    // and when a game starts (each lobby after a game is entered again).
    bool HasBeenHeardInLobby(ngPlayerIndex player) const;
    // Every active player of another machine heard in the lobby (true with none).
    bool AreRemotePlayersInLobby() const;
    void ForgetPlayersInLobby() { m_heardInLobby = 0; }

private:
    struct PlanEntry
    {
        bool m_joining = false;
        bool m_private = false;
        int32_t m_localIndex = 4;
        ngPlayerIndex m_playerIndex = ngInvalidId;
    };

    void Add(std::vector<Listener>& list, const Listener& listener);
    static bool Remove(std::vector<Listener>& list, const Listener& listener);
    static void Tell(const std::vector<Listener>& list, ngPlayerIndex player);
    void DetailsChanged() const;
    void PostError(int32_t id) const;
    int32_t CurrentState() const;
    void SendJoinRequest();
    bool HostJoinLocalPlayers();
    int32_t AdmitLocalPlayer(int32_t localIndex);
    // Why a request from the node must not be admitted at all; null when it may be.
    const char* RefuseRequest(ngPeerNodeId node, const ngJoinEntry* entries) const;
    void SendJoinResponse(ngPeerNodeId node, int32_t status, const PlanEntry* plan);
    uint32_t NewJoinKey();

    ngLobby* m_lobby = nullptr;
    std::vector<Listener> m_updated;
    std::vector<Listener> m_joined;
    std::vector<Listener> m_left;
    JoinSlot m_slots[4];
    std::vector<KickedPlayer> m_kicked;
    uint8_t m_acceptingJoins = 1;
    uint32_t m_keyState = 0;
    // One bit a player index: heard in the lobby (host).
    uint32_t m_heardInLobby = 0;
};
