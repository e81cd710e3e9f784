#include <gtest/gtest.h>

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "Graphics/Effects/GFX_PlaneEffects.h"

namespace
{
// The plane monitor's callbacks: an event reaches the handler of the entity it names and no other.
TEST(PlaneEffectEvents, EventsReachOnlyTheNamedPlanesHandler)
{
    evEventManager* events = evEventManager::CreateInstance();
    gfxPlaneEffectsListener* planes = gfxPlaneEffectsListener::CreateInstance();
    planes->StartEvents();
    planes->StartEvents(); // once only
    EXPECT_EQ(events->GetListenerCount(0), 1u);
    gfxPlaneEffectsHandler* plane = planes->CreateHandler(1);

    events->RaiseDamageEffect(evEvent_DamageEffect(7, 1, 10.0f));
    events->RaiseDamageEffect(evEvent_DamageEffect(1, 7, 10.0f)); // a ship: no plane handler
    evEvent_EntityDead dead;
    dead.entityId = 1;
    events->RaiseEntityDead(dead);
    evEvent_FiringStarted started;
    started.entityId = 1;
    events->RaiseFiringStarted(started);
    evEvent_FiringStopped stopped;
    stopped.entityId = 2;
    events->RaiseFiringStopped(stopped);
    evEvent_ProjectileFired fired; // no weapon system: the slot is not in use
    fired.projectileIndex = 0;
    fired.shooterId = 1;
    events->RaiseProjectileFired(fired);
    events->DispatchEvents();

    EXPECT_EQ(plane->GetGameEventCount(0), 1);
    EXPECT_EQ(plane->GetGameEventCount(2), 1);
    EXPECT_EQ(plane->GetGameEventCount(11), 1);
    EXPECT_EQ(plane->GetGameEventCount(12), 0);
    EXPECT_EQ(plane->GetGameEventCount(6), 0);

    gfxPlaneEffectsListener::DestroyInstance();
    for (int32_t type : {0, 1, 2, 3, 6, 11, 12})
        EXPECT_EQ(events->GetListenerCount(type), 0u) << type;
    evEventManager::DestroyInstance();
}
} // namespace
