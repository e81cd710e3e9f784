#pragma once
// A network controller for a test, its slots set by hand: a slot holds its player aircraft,
// which it also owns, and is active. The controller goes with the helper when the helper made it.

#include <cstdint>

#include "AI/Network/AI_NetworkController.h"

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

private:
    bool m_owns = false;
};
