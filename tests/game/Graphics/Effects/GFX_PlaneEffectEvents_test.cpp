#include <gtest/gtest.h>

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "WeaponSystem/WS_WeaponTypes.h"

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
    fired.launchPointIndex = 1;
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

// The firing events keep the handler's firing and overheat bits: only guns, cannons and jazz
// guns count, turret weapons leave the overheat bits alone, a stop takes the overheat state it
// reports.
TEST(PlaneEffectEvents, FiringEventsKeepTheFiringAndOverheatBits)
{
    struct Step
    {
        bool start;
        int32_t kind;
        uint8_t flags;
        uint32_t bits;
    };
    const Step steps[] = {
        {true, wsWeaponType_Rocket, 1, 0x0},         {true, wsWeaponType_MachineGun, 1, 0x1},
        {true, wsWeaponType_Cannon, 0x11, 0x3},      {true, wsWeaponType_Jazz, 0x11, 0x7},
        {false, wsWeaponType_Jazz, 0x01, 0x2},       {true, wsWeaponType_MachineGun, 0x1, 0x1},
        {false, wsWeaponType_MachineGun, 0x11, 0x2}, {true, wsWeaponType_MachineGun, 0x12, 0x3},
        {false, wsWeaponType_Cannon, 0x01, 0x0},     {false, wsWeaponType_Bomb, 0x11, 0x0},
    };
    gfxPlaneEffectsHandler handler(3);
    int32_t row = 0;
    for (const Step& step : steps)
    {
        if (step.start)
        {
            evEvent_FiringStarted event;
            event.entityId = 3;
            event.weaponKind = step.kind;
            event.flags = step.flags;
            handler.OnGameEvent(11, &event);
        }
        else
        {
            evEvent_FiringStopped event;
            event.entityId = 3;
            event.weaponKind = step.kind;
            event.flags = step.flags;
            handler.OnGameEvent(12, &event);
        }
        EXPECT_EQ(handler.GetEffectBits(), step.bits) << "row " << row;
        ++row;
    }
}
} // namespace
