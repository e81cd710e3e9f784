/*
 * Subscribes four callbacks with empty bodies when the listener is constructed and removes the
 * same four when it is destroyed, both driven by one table.
 */
#include "AI/Network/AI_NetworkArbitration.h"

#include "AI/Events/EV_EventQueue.h"

namespace
{
void OnDamage(const void*) {}
void OnDying(const void*) {}
void OnAceKillActivated(const void*) {}
void OnAceKillStateChange(const void*) {}

struct Subscription
{
    int32_t type;
    evEventListener listener;
};
const Subscription kSubscriptions[] = {
    {0, &OnDamage}, {1, &OnDying}, {4, &OnAceKillActivated}, {5, &OnAceKillStateChange}};
// Kept in step with kSubscriptions by hand: a type added to one table has to be added to the
// other.
const int32_t kTypes[] = {0, 1, 4, 5};
}  // namespace

const int32_t* aiArbitrationEventListener::GetSubscribedEvents(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(sizeof(kTypes) / sizeof(kTypes[0]));
    return kTypes;
}

aiArbitrationEventListener::aiArbitrationEventListener()
{
    // Without an event manager nothing is subscribed.
    if (evEventManager* events = evEventManager::GetInstance())
        for (const Subscription& subscription : kSubscriptions)
            events->AddListener(subscription.type, subscription.listener);
}

aiArbitrationEventListener::~aiArbitrationEventListener()
{
    if (evEventManager* events = evEventManager::GetInstance())
        for (const Subscription& subscription : kSubscriptions)
            events->RemoveListener(subscription.type, subscription.listener);
}
