#pragma once
// The session's network players, indexed by player index (0 to 15), and which of them belong to
// this machine's four local controller slots.

#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "Network/NG_Types.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ngPlayer
{
public:
    static constexpr int32_t NoLocalIndex = 4;

    // One value per player property definition of the property manager (none without one).
    ngPlayer();
    // Every field and the property values back to the reset state (the definitions' defaults).
    void Reset();

    ngPropertySet m_properties;
    ngPlayerIndex m_playerIndex = ngInvalidId;
    bool m_active = false;
    int32_t m_localIndex = NoLocalIndex;
    uint64_t m_uniqueId = 0xFFFFFFFFu;
    ngPeerNodeId m_peerNodeId = ngInvalidId;
    bool m_ready = false;
    bool m_isPrivate = false;
    uint32_t m_joinKey = 0;
    std::string m_name;
};

class ngPlayerManager : public ngNamedService, public crSingleton<ngPlayerManager>
{
public:
    static constexpr int32_t MaxLocalPlayers = 4;
    static constexpr int32_t MaxPlayers = 16;
    // The current local user when there is none.
    static constexpr int32_t NoLocalUser = 4;

    ngPlayerManager();
    ~ngPlayerManager() override;

    // A new active player in the first null or inactive entry (or a new one at the end); its index.
    ngPlayerIndex AddPlayer(int32_t localIndex, uint64_t uniqueId, ngPeerNodeId node, const std::string& name);
    // Stores a copy under the record's index (growing the entries); false above 15.
    bool SetPlayer(const ngPlayer& record);
    void SetLocalPlayer(ngPlayerIndex index, int32_t localSlot);
    ngPlayer* GetLocalPlayer(int32_t localSlot) const;
    ngPlayerIndex GetLocalPlayerIndex(int32_t localSlot) const;
    bool IsLocalPlayer(ngPlayerIndex index) const;
    ngPlayer* FindPlayerByNode(ngPeerNodeId node) const;
    void RecountActivePlayers();
    static void ClearChangedFlags(ngPlayer& player);
    void Clear();

    ngPlayer* GetPlayer(uint32_t index) const { return index < m_players.size() ? m_players[index].get() : nullptr; }
    size_t GetPlayerCount() const { return m_players.size(); }
    uint8_t GetActivePlayerCount() const { return m_activePlayerCount; }
    int32_t GetMaxLocalPlayers() const { return m_maxLocalPlayers; }
    // The local user (0 to 3) the menus act for; NoLocalUser after Clear. Other values are ignored.
    int32_t GetCurrentLocalUser() const { return m_currentLocalUser; }
    void SetCurrentLocalUser(int32_t user)
    {
        if (user >= 0 && user <= NoLocalUser)
            m_currentLocalUser = user;
    }

private:
    std::vector<std::unique_ptr<ngPlayer>> m_players;
    uint8_t m_activePlayerCount = 0;
    int32_t m_maxLocalPlayers = MaxLocalPlayers;
    int32_t m_currentLocalUser = NoLocalUser;
    ngPlayer* m_localPlayers[MaxLocalPlayers] = {};
};
