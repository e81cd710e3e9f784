#pragma once
// The two arbitration objects of a network mission: shells made by the mission loader and
// deleted with the mission. The listener subscribes one callback, which does nothing, to each of
// the damage, dying, ace-kill activation and ace-kill state events.

#include "Utility/CR_Singleton.h"

class aiNetworkArbitration : public crSingleton<aiNetworkArbitration>
{
public:
    // Every frame of the in-game simulation step: nothing to arbitrate.
    void Update() {}
};

class aiArbitrationEventListener : public crSingleton<aiArbitrationEventListener>
{
public:
    aiArbitrationEventListener();
    ~aiArbitrationEventListener() override;
    aiArbitrationEventListener(const aiArbitrationEventListener&) = delete;
    aiArbitrationEventListener& operator=(const aiArbitrationEventListener&) = delete;

    // The event types subscribed to, in order.
    static const int32_t* GetSubscribedEvents(uint32_t* count);
};
