// The entities' sound handlers: which components a plane handler builds, where each game event
// goes, the listener's stores and the engine switch. No sound module: the components only keep
// their frame state so far.
#include <gtest/gtest.h>

#include <string>

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventTypes.h"
#include "Sound/SO_EntityEffects.h"
#include "Sound/SO_PlaneType.h"
#include "TW_TestSupport.h"

namespace
{
using Handler = soEntityEffectsHandler;

// Counts what reaches it.
class CountingComponent : public soEntityEffectsComponent
{
public:
    explicit CountingComponent(int32_t* counts) : soEntityEffectsComponent(soComponentSetup()), m_counts(counts) {}
    void OnDamage(const evEvent_DamageEffect&) override { ++m_counts[0]; }
    void OnEntityDying(const evEvent_EntityDying&) override { ++m_counts[1]; }
    void OnEntityDead(const evEvent_EntityDead&) override { ++m_counts[2]; }
    void OnFiringStarted(const evEvent_FiringStarted&) override { ++m_counts[3]; }
    void OnFiringStopped(const evEvent_FiringStopped&) override { ++m_counts[4]; }

private:
    int32_t* m_counts;
};

// A plane handler whose ten slots all count into counts[slot][event].
void FillCounting(soPlaneEffectsHandler& handler, int32_t (*counts)[5])
{
    for (int32_t slot = 0; slot < Handler::kComponentCount; ++slot)
        handler.SetComponent(slot, new CountingComponent(counts[slot]));
}

uint32_t PresentSlots(const Handler& handler)
{
    uint32_t slots = 0;
    for (int32_t slot = 0; slot < Handler::kComponentCount; ++slot)
        if (handler.GetComponent(slot) != nullptr)
            slots |= 1u << slot;
    return slots;
}
} // namespace

TEST(soPlaneEffectsHandler, BuildsTheComponentsTheAircraftHas)
{
    soPlaneType type;
    soPlaneType damaged;
    soDamageType damage;
    damaged.DamageType = &damage;
    const auto slot = [](int32_t s) { return 1u << s; };
    const uint32_t always = slot(Handler::Component_Engine) | slot(Handler::Component_Common) | slot(Handler::Component_Dive);
    struct Case
    {
        const char* what;
        soPlaneBuild build;
        uint32_t slots;
    };
    const Case cases[] = {
        {"a bare AI plane", {&type}, always},
        {"an AI plane with guns, cannon, jazz and gunners",
         {&type, "", false, true, true, true, true, true},
         always | slot(2) | slot(3) | slot(4) | slot(5)},
        {"a player without cockpits", {&type, "", true}, always | slot(Handler::Component_Reload)},
        {"a player with cockpits", {&type, "", true, true}, always | slot(9) | slot(Handler::Component_Cockpit)},
        {"cockpits are the player's only", {&type, "", false, true}, always},
        {"a damage type brings the damage component", {&damaged}, always | slot(Handler::Component_Damage)},
    };
    for (const Case& c : cases)
    {
        soPlaneEffectsHandler handler;
        handler.Build(soComponentSetup(), c.build);
        EXPECT_EQ(PresentSlots(handler), c.slots) << c.what;
        EXPECT_TRUE(handler.m_initialised) << c.what;
        EXPECT_EQ(handler.GetComponent(10), nullptr);
        EXPECT_EQ(handler.GetComponent(-1), nullptr);
    }
    // The player's guns are the player's kind.
    soPlaneEffectsHandler player;
    player.Build(soComponentSetup(), {&type, "", true, false, true});
    EXPECT_NE(dynamic_cast<soPlayerPrimaryWeapon*>(player.GetComponent(Handler::Component_MachineGun)), nullptr);
    soPlaneEffectsHandler ai;
    ai.Build(soComponentSetup(), {&type, "", false, false, true});
    EXPECT_EQ(dynamic_cast<soPlayerPrimaryWeapon*>(ai.GetComponent(Handler::Component_MachineGun)), nullptr);
    EXPECT_NE(dynamic_cast<soPrimaryWeapon*>(ai.GetComponent(Handler::Component_MachineGun)), nullptr);
}

TEST(soPlaneEffectsHandler, WithoutASoundTypeItReportsOncePerInitAndHasNothing)
{
    twLogCapture log;
    soPlaneEffectsHandler handler;
    soPlaneType type;
    handler.Build(soComponentSetup(), {&type});
    ASSERT_TRUE(handler.m_initialised);
    // A rebuild without a type drops what was there.
    handler.Build(soComponentSetup(), {nullptr, "Spitfire"});
    handler.Build(soComponentSetup(), {nullptr, "Spitfire"});
    EXPECT_EQ(twCountOf(log.Text(), "No sound information specified for plane <Spitfire>"), 2);
    EXPECT_FALSE(handler.m_initialised);
    EXPECT_EQ(PresentSlots(handler), 0u);
    // Events find nothing to reach.
    evEvent_FiringStarted firing;
    firing.weaponKind = 1;
    handler.OnFiringStarted(firing);
    handler.OnDamage(evEvent_DamageEffect());
    handler.UpdateComponents(soComponentUpdateInfo());
}

TEST(soPlaneEffectsHandler, FiringEventsGoToTheirGunsAndTurretFiringOnlyToTheTurret)
{
    const auto slot = [](int32_t s) { return 1u << s; };
    struct Case
    {
        uint32_t flags;
        int32_t weaponType;
        uint32_t targets;
    };
    const Case cases[] = {
        {1, 1, slot(2) | slot(3)}, {1, 2, slot(2) | slot(3)}, {1, 9, slot(4)},  {2, 1, slot(5)},
        {3, 9, slot(5)},           {1, 3, 0},                 {1, 0, 0},        {16, 2, slot(2) | slot(3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(soPlaneEffectsHandler::FiringTargets(c.flags, c.weaponType), c.targets)
            << "flags " << c.flags << ", type " << c.weaponType;

    int32_t counts[Handler::kComponentCount][5] = {};
    soPlaneEffectsHandler handler;
    FillCounting(handler, counts);
    evEvent_FiringStarted started;
    started.weaponKind = 1;
    started.flags = 2;
    handler.OnFiringStarted(started);
    evEvent_FiringStopped stopped;
    stopped.weaponKind = 2;
    handler.OnFiringStopped(stopped);
    handler.OnDamage(evEvent_DamageEffect());
    handler.OnEntityDying(evEvent_EntityDying());
    handler.OnEntityDead(evEvent_EntityDead());
    for (int32_t s = 0; s < Handler::kComponentCount; ++s)
    {
        EXPECT_EQ(counts[s][3], s == Handler::Component_Turret ? 1 : 0) << s;
        EXPECT_EQ(counts[s][4], s == Handler::Component_MachineGun || s == Handler::Component_Cannon ? 1 : 0) << s;
        EXPECT_EQ(counts[s][0], s == Handler::Component_Damage ? 1 : 0) << s;
        EXPECT_EQ(counts[s][1], 1) << s;
        EXPECT_EQ(counts[s][2], 1) << s;
    }
}

TEST(soEntityEffectsListener, StoresFindHandlersAndFiringWithoutAnEntityReachesNone)
{
    soEntityEffectsListener* listener = soEntityEffectsListener::CreateInstance();
    soEntityEffectsHandler* first = listener->AddHandler(soEntityEffectsListener::Store_Planes, 4);
    soEntityEffectsHandler* second = listener->AddHandler(soEntityEffectsListener::Store_Planes, 4);
    soEntityEffectsHandler* ship = listener->AddHandler(soEntityEffectsListener::Store_Ships, 7);
    // A placement without an entity id maps to -1.
    auto* orphan = static_cast<soPlaneEffectsHandler*>(listener->AddHandler(soEntityEffectsListener::Store_Planes, -1));
    EXPECT_EQ(listener->GetHandlerCount(soEntityEffectsListener::Store_Planes), 3u) << "the store owns both";
    EXPECT_EQ(listener->GetHandler(4), second) << "the map keeps the later";
    EXPECT_NE(first, second);
    EXPECT_EQ(listener->GetShipHandler(7), ship);
    EXPECT_EQ(listener->GetHandler(7), nullptr);
    EXPECT_NE(dynamic_cast<soShipEffectsHandler*>(ship), nullptr);

    int32_t counts[Handler::kComponentCount][5] = {};
    FillCounting(*orphan, counts);
    evEvent_FiringStarted started;
    started.entityId = -1;
    started.weaponKind = 1;
    soEntityEffectsListener::OnFiringStartedEvent(&started);
    evEvent_FiringStopped stopped;
    stopped.entityId = -1;
    stopped.weaponKind = 1;
    soEntityEffectsListener::OnFiringStoppedEvent(&stopped);
    EXPECT_EQ(counts[Handler::Component_MachineGun][3] + counts[Handler::Component_MachineGun][4], 0);
    // Other events of the id do reach it.
    evEvent_EntityDead dead;
    dead.entityId = -1;
    soEntityEffectsListener::OnDeadEvent(&dead);
    EXPECT_EQ(counts[0][2], 1);

    // The engine switch reaches component 0 of a plane handler only.
    EXPECT_TRUE(soEntityEffects_SetEngineEnabled(-1, false));
    EXPECT_FALSE(orphan->GetComponent(Handler::Component_Engine)->m_enabled);
    EXPECT_FALSE(soEntityEffects_SetEngineEnabled(4, false)) << "no components before Init";
    EXPECT_FALSE(soEntityEffects_SetEngineEnabled(7, false)) << "ships are not planes";

    // A reset drops the components and the entities.
    listener->Reset();
    EXPECT_EQ(PresentSlots(*orphan), 0u);
    EXPECT_EQ(orphan->m_entity, nullptr);
    soEntityEffectsListener::DestroyInstance();
    // Without a listener the callbacks do nothing.
    soEntityEffectsListener::OnDeadEvent(&dead);
}

TEST(soEntityEffectsComponent, UpdateCopiesTheFrameAndReleaseSilencesIt)
{
    soComponentSetup setup;
    soEntityEffectsComponent component(setup);
    EXPECT_TRUE(component.m_enabled);
    EXPECT_FALSE(component.m_active);
    soComponentUpdateInfo info;
    info.aceKill = true;
    info.paused = true;
    info.volume = 0.25f;
    info.frequency = 0.8f;
    info.position = maVector3D(1.0f, 2.0f, 3.0f);
    info.velocity = maVector3D(4.0f, 5.0f, 6.0f);
    component.Update(info);
    EXPECT_TRUE(component.m_aceKill);
    EXPECT_TRUE(component.m_paused);
    EXPECT_FLOAT_EQ(component.m_volume, 0.25f);
    EXPECT_FLOAT_EQ(component.m_frequency, 0.8f);
    EXPECT_FLOAT_EQ(component.m_velocity.z, 6.0f);
    component.m_paused = false;
    component.ReleaseSounds();
    EXPECT_TRUE(component.m_paused);
    EXPECT_FLOAT_EQ(component.m_volume, 0.0f);
    EXPECT_FLOAT_EQ(component.m_frequency, 0.0f);
    EXPECT_FLOAT_EQ(component.m_position.x, 0.0f);
    EXPECT_EQ(component.m_handler, nullptr);
}
