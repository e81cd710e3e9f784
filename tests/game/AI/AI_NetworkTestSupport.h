#pragma once
// A network controller for a test, its slots set by hand: a slot holds its player aircraft,
// which it also owns, and is active. A slot's network player (its name) is set by hand too. The
// controller and the player manager go with the helper when the helper made them.

#include <cstdint>
#include <memory>

#include "AI/Network/AI_NetworkController.h"
#include "Network/NG_PlayerManager.h"

class twNetworkSlots
{
public:
    twNetworkSlots()
    {
        if (aiNetworkController::GetInstance() == nullptr)
        {
            aiNetworkController::CreateInstance();
            m_owns = true;
        }
    }
    ~twNetworkSlots()
    {
        if (m_owns)
            aiNetworkController::DestroyInstance();
    }
    twNetworkSlots(const twNetworkSlots&) = delete;
    twNetworkSlots& operator=(const twNetworkSlots&) = delete;

    aiNetworkController& Controller() { return *aiNetworkController::GetInstance(); }

    void Set(int32_t entityId, uint32_t slot)
    {
        aiNetworkPlayerSlot& record = *Controller().GetSlot(slot);
        record.active = true;
        record.playerEntity = entityId;
        record.ownedEntities.assign(1, entityId);
    }
    void Release(uint32_t slot) { *Controller().GetSlot(slot) = aiNetworkPlayerSlot(); }

    // The network player of the index, active, with the name.
    void Name(uint32_t index, const char* name)
    {
        if (ngPlayerManager::GetInstance() == nullptr)
            m_players = std::make_unique<ngPlayerManager>();
        ngPlayer player;
        player.m_playerIndex = ngPlayerIndex(index);
        player.m_active = true;
        player.m_name = name;
        ngPlayerManager::GetInstance()->SetPlayer(player);
    }
    // The network player of the index (named first) is this machine's.
    void Local(uint32_t index) { ngPlayerManager::GetInstance()->SetLocalPlayer(ngPlayerIndex(index), 0); }

private:
    bool m_owns = false;
    std::unique_ptr<ngPlayerManager> m_players;
};
