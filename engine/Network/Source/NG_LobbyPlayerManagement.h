#pragma once
// The lobby's player management, least form: the listener lists, the four join slots, whether
// joins are accepted, and what the lobby base needs of it: a new peer is sent this machine's
// players, a peer that drops loses its players, received player records are stored. The join
// protocol itself (requests, admission, kicks) comes with the lobbies.

#include "NG_Types.h"
#include "Utility/CR_Delegate.h"

#include <cstdint>
#include <vector>

class ngPlayer;

class ngLobbyPlayerManagement
{
public:
    using Listener = crDelegate<uint8_t>;

    struct JoinSlot
    {
        uint8_t m_wantsPrivate = 0;
        int32_t m_state = 0;  // 0 idle, 1 requested, 2 joined, 3 refused, 4 timed out
        float m_requestTime = 0.0f;
        int32_t m_result = 0;
    };

    ngLobbyPlayerManagement();

    void AddPlayerUpdatedListener(const Listener& listener) { m_updated.push_back(listener); }
    void AddPlayerJoinedListener(const Listener& listener) { m_joined.push_back(listener); }
    void AddPlayerLeftListener(const Listener& listener) { m_left.push_back(listener); }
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

    // Sends the player's record to every peer and tells the player-updated listeners.
    void SendPlayerUpdate(ngPlayerIndex player);
    // A new peer node is sent this machine's players.
    void OnPeerConnect(ngPeerNodeId node);
    // The players of a node that dropped leave.
    void OnPeerDisconnect(ngPeerNodeId node);
    // A received record is stored; the listeners hear of a player who joined or changed.
    void OnPlayerUpdate(const ngPlayer& record);
    void OnJoinAnnouncement(const ngPlayer& record);
    // The player leaves: the left listeners are told, then the record is reset.
    void RemovePlayer(ngPlayerIndex player);

private:
    static bool Remove(std::vector<Listener>& list, const Listener& listener);
    static void Tell(const std::vector<Listener>& list, ngPlayerIndex player);
    // Stores the record; whether the player is new to the session.
    static bool Store(const ngPlayer& record);

    std::vector<Listener> m_updated;
    std::vector<Listener> m_joined;
    std::vector<Listener> m_left;
    JoinSlot m_slots[4];
    uint8_t m_acceptingJoins = 1;
};
