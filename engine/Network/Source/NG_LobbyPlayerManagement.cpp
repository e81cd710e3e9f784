/*
 * Keeps the lobby's view of who is in the session in step with the peers and passes changes on to
 * three listener lists. Received records come in through OnPlayerUpdate and OnJoinAnnouncement,
 * which both write them into ngPlayerManager through Store. The records live there; this class
 * holds just the listeners, the join slots and the accepting flag. Connects and disconnects walk
 * the same records: a new peer gets the local players, and a lost peer's players go through
 * RemovePlayer.
 */
#include "NG_LobbyPlayerManagement.h"

#include "NG_Lobby.h"
#include "NG_LobbyMessages.h"
#include "NG_PeerList.h"
#include "NG_PlayerManager.h"
#include "NG_Trace.h"

#include <algorithm>

ngLobbyPlayerManagement::ngLobbyPlayerManagement()
{
    m_updated.reserve(2);
    m_joined.reserve(2);
    m_left.reserve(2);
}

bool ngLobbyPlayerManagement::Remove(std::vector<Listener>& list, const Listener& listener)
{
    // Takes out the first equal entry, so a listener added twice must be removed twice.
    const auto found = std::find(list.begin(), list.end(), listener);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

void ngLobbyPlayerManagement::Tell(const std::vector<Listener>& list, ngPlayerIndex player)
{
    // A listener may change the list: walk a copy.
    const std::vector<Listener> listeners = list;
    for (const Listener& listener : listeners)
    {
        // Each listener gets a pointer to its own copy of the index, so one that writes through it
        // cannot change what the next one sees.
        uint8_t index = player;
        listener(&index);
    }
}

bool ngLobbyPlayerManagement::IsAcceptingJoins() const
{
    const ngSystem* system = ngSystem::GetInstance();
    const ngLobby* lobby = system ? system->GetActiveLobby() : nullptr;
    if (!lobby || !m_acceptingJoins)
        return false;
    const int32_t state = lobby->GetCurrentState();
    return state == ngLobbyState_InLobby || state == ngLobbyState_GameStarting || state == ngLobbyState_GamePlaying;
}

void ngLobbyPlayerManagement::Reset()
{
    m_acceptingJoins = 1;
    for (JoinSlot& slot : m_slots)
        slot = JoinSlot();
}

void ngLobbyPlayerManagement::RequestPrivateSlots()
{
    for (JoinSlot& slot : m_slots)
        slot.m_wantsPrivate = 1;
}

void ngLobbyPlayerManagement::SendPlayerUpdate(ngPlayerIndex player)
{
    const ngMessage_PlayerUpdate message(player);
    if (ngPeerList* peers = ngPeerList::GetInstance())
        peers->SendToAll(message);
    Tell(m_updated, player);
}

void ngLobbyPlayerManagement::OnPeerConnect(ngPeerNodeId node)
{
    ngPlayerManager* players = ngPlayerManager::GetInstance();
    ngPeerList* peers = ngPeerList::GetInstance();
    ngPeerNode* target = peers ? peers->GetNode(node) : nullptr;
    if (!players || !target)
        return;
    for (uint32_t i = 0; i < players->GetPlayerCount() && i < uint32_t(ngPlayerManager::MaxPlayers); ++i)
        if (players->IsLocalPlayer(ngPlayerIndex(i)))
            target->Send(ngMessage_PlayerUpdate(ngPlayerIndex(i)));
}

void ngLobbyPlayerManagement::OnPeerDisconnect(ngPeerNodeId node)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (!players)
        return;
    // RemovePlayer resets a record where it lies, so the indices of the remaining players do not
    // shift during this walk.
    for (uint32_t i = 0; i < players->GetPlayerCount() && i < uint32_t(ngPlayerManager::MaxPlayers); ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        if (player && player->m_active && player->m_peerNodeId == node)
            RemovePlayer(ngPlayerIndex(i));
    }
}

bool ngLobbyPlayerManagement::Store(const ngPlayer& record)
{
    ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (!players)
        return false;
    // Must be read before SetPlayer, which overwrites this same record in place. If index 3 is
    // already active, a further record for index 3 is not new, and OnJoinAnnouncement does not
    // tell the joined listeners again.
    const ngPlayer* known = players->GetPlayer(record.m_playerIndex);
    const bool isNew = !known || !known->m_active;
    return players->SetPlayer(record) && isNew;
}

void ngLobbyPlayerManagement::OnPlayerUpdate(const ngPlayer& record)
{
    if (record.m_playerIndex >= ngPlayerManager::MaxPlayers)
        return;
    Store(record);
    Tell(m_updated, record.m_playerIndex);
}

void ngLobbyPlayerManagement::OnJoinAnnouncement(const ngPlayer& record)
{
    if (record.m_playerIndex >= ngPlayerManager::MaxPlayers)
        return;
    if (Store(record) && record.m_active)
        Tell(m_joined, record.m_playerIndex);
}

void ngLobbyPlayerManagement::RemovePlayer(ngPlayerIndex index)
{
    ngPlayerManager* players = ngPlayerManager::GetInstance();
    ngPlayer* player = players ? players->GetPlayer(index) : nullptr;
    if (!player || !player->m_active)
        return;
    ngPrintf("ngLobbyPlayerManagement::RemovePlayer[playerIndex %d peerNodeId %d]\n", int(index),
             int(player->m_peerNodeId));
    // The listeners come first because Reset wipes the name, node and index they may want to read.
    Tell(m_left, index);
    player->Reset();
    // Reset clears m_active without touching the manager's count of active players, so it is
    // brought up to date here.
    players->RecountActivePlayers();
}
