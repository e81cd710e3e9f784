/*
 * Holds the session's player records, one per player index, and counts the active ones. AddPlayer
 * picks a free slot for a new player, while SetPlayer stores a record under the index it carries.
 * An existing record is overwritten in place, because the local player slots keep raw pointers to
 * the records without owning them. A player is local when it is active and its node equals the
 * peer list's local node. Code that changes m_active on a stored record must call
 * RecountActivePlayers afterwards.
 */
#include "Network/NG_PlayerManager.h"

#include "Network/Peers/NG_PeerList.h"

namespace
{
ngPeerNodeId LocalNode()
{
    const ngPeerList* peers = ngPeerList::GetInstance();
    return peers ? peers->GetLocalNodeId() : ngInvalidId;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Player

ngPlayer::ngPlayer()
{
    if (const ngPropertyManager* manager = ngPropertyManager::GetInstance())
    {
        m_properties.Reserve(uint32_t(manager->GetPlayerPropertyCount()));
        // The values must be created before Reset runs, because it sets them to their defaults.
        manager->CreatePlayerValues(m_properties);
    }
    Reset();
}

void ngPlayer::Reset()
{
    m_properties.ResetToDefaults();
    m_playerIndex = ngInvalidId;
    m_peerNodeId = ngInvalidId;
    m_active = false;
    m_localIndex = NoLocalIndex;
    m_uniqueId = 0xFFFFFFFFu;
    m_ready = false;
    m_isPrivate = false;
    m_joinKey = 0;
    m_name.clear();
}

// ---------------------------------------------------------------------------------------------
// Manager

ngPlayerManager::ngPlayerManager() : ngNamedService("player manager")
{
    if (!GetInstance())
        SetInstance(this);
}

ngPlayerManager::~ngPlayerManager()
{
    Clear();
    if (GetInstance() == this)
        SetInstance(nullptr);
}

ngPlayerIndex ngPlayerManager::AddPlayer(int32_t localIndex, uint64_t uniqueId, ngPeerNodeId node,
                                         const std::string& name)
{
    size_t index = 0;
    // Stops at the first empty or inactive slot, so the index of a player who left is used again:
    // with 0 and 2 active and 1 reset, the next player gets 1.
    while (index < m_players.size() && m_players[index] && m_players[index]->m_active)
        ++index;
    if (index >= size_t(MaxPlayers))
        return ngInvalidId;  // the session is full
    // The records live as long as the network; a player may be added from a mission's update.
    const PoolScope pool(*this);
    ngPlayer fresh;
    fresh.m_playerIndex = ngPlayerIndex(index);
    fresh.m_active = true;
    fresh.m_localIndex = localIndex;
    fresh.m_uniqueId = uniqueId;
    fresh.m_peerNodeId = node;
    fresh.m_name = name;
    if (index == m_players.size())
        m_players.push_back(std::make_unique<ngPlayer>(fresh));
    else if (m_players[index])
        *m_players[index] = fresh;
    else
        m_players[index] = std::make_unique<ngPlayer>(fresh);
    RecountActivePlayers();
    return ngPlayerIndex(index);
}

bool ngPlayerManager::SetPlayer(const ngPlayer& record)
{
    if (record.m_playerIndex >= MaxPlayers)
        return false;
    const size_t index = record.m_playerIndex;
    const PoolScope pool(*this);
    // An index past the end leaves null slots in between: storing index 5 in a list of 2 makes 2,
    // 3 and 4 null, and AddPlayer can fill them later.
    if (m_players.size() <= index)
        m_players.resize(index + 1);
    if (m_players[index])
        *m_players[index] = record;
    else
        m_players[index] = std::make_unique<ngPlayer>(record);
    // The stored record starts out with no property marked as changed.
    ClearChangedFlags(*m_players[index]);
    RecountActivePlayers();
    return true;
}

void ngPlayerManager::SetLocalPlayer(ngPlayerIndex index, int32_t localSlot)
{
    if (localSlot < 0 || localSlot >= MaxLocalPlayers)
        return;
    ngPlayer* player = GetPlayer(index);
    if (!player)
        return;
    m_localPlayers[localSlot] = player;
    // From here on IsLocalPlayer holds for this player as long as the record is active and the
    // local node id stays the same.
    player->m_peerNodeId = LocalNode();
}

ngPlayer* ngPlayerManager::GetLocalPlayer(int32_t localSlot) const
{
    return localSlot >= 0 && localSlot < MaxLocalPlayers ? m_localPlayers[localSlot] : nullptr;
}

ngPlayerIndex ngPlayerManager::GetLocalPlayerIndex(int32_t localSlot) const
{
    const ngPlayer* player = GetLocalPlayer(localSlot);
    return player ? player->m_playerIndex : ngInvalidId;
}

bool ngPlayerManager::IsLocalPlayer(ngPlayerIndex index) const
{
    const ngPlayer* player = GetPlayer(index);
    // The m_active test matters when there is no peer list: LocalNode then gives ngInvalidId, the
    // same node value that a reset record holds.
    return player && player->m_active && player->m_peerNodeId == LocalNode();
}

ngPlayer* ngPlayerManager::FindPlayerByNode(ngPeerNodeId node) const
{
    for (size_t i = 0; i < m_players.size() && i < size_t(MaxPlayers); ++i)
        if (m_players[i] && m_players[i]->m_active && m_players[i]->m_peerNodeId == node)
            return m_players[i].get();
    return nullptr;
}

void ngPlayerManager::RecountActivePlayers()
{
    uint8_t count = 0;
    for (const std::unique_ptr<ngPlayer>& player : m_players)
        count = uint8_t(count + (player && player->m_active ? 1 : 0));
    m_activePlayerCount = count;
}

void ngPlayerManager::ClearChangedFlags(ngPlayer& player)
{
    player.m_properties.ClearChanged();
}

void ngPlayerManager::Clear()
{
    // These slots point at the records destroyed just below, so they must not keep their values
    // past this call.
    for (ngPlayer*& slot : m_localPlayers)
        slot = nullptr;
    m_players.clear();
    m_maxLocalPlayers = MaxLocalPlayers;
    m_activePlayerCount = 0;
    m_currentLocalUser = NoLocalUser;
}
