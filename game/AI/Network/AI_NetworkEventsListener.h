#pragma once
// Connects the game-event queue to the network event handlers: for every event that can become
// a network message it picks the handler of the entity's current type (or the non-entity
// handler) and calls it. Made by the mission loader of a network game, deleted with the
// mission; the controller, the match flow and the statistics reach the non-entity handler
// through it.

#include <cstdint>

#include "AI/Network/AI_NetworkEventsHandlers.h"
#include "Utility/CR_Singleton.h"

class aiNetworkEventsListener : public crSingleton<aiNetworkEventsListener>
{
public:
    static constexpr int32_t kEntryCount = 18;
    static constexpr int32_t kNonEntityEntry = 17;

    aiNetworkEventsListener();
    ~aiNetworkEventsListener() override;
    aiNetworkEventsListener(const aiNetworkEventsListener&) = delete;
    aiNetworkEventsListener& operator=(const aiNetworkEventsListener&) = delete;

    aiNetworkEventsHandler_NonEntity* GetNonEntityHandler() const;
    // Entry 0..16 by entity type, 17 the non-entity handler; null when empty.
    aiNetworkEventsHandler* GetHandler(int32_t entry) const
    {
        return entry >= 0 && entry < kEntryCount ? m_handlers[entry] : nullptr;
    }
    // The event types the listener subscribes to, in subscription order.
    static const int32_t* GetSubscribedEvents(uint32_t* count);

private:
    aiNetworkEventsHandler* m_handlers[kEntryCount] = {};
};

// The non-entity handler of the listener; null without one.
aiNetworkEventsHandler_NonEntity* aiNetwork_GetNonEntityHandler();
