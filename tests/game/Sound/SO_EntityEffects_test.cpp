// The entities' sound handlers: which components a plane handler builds, where each game event
// goes, the listener's stores and the engine switch; the engine component's RPM, load, crossfade,
// ground reverb, war speed and range. No sound module: no event is made.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventTypes.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SO_EntityEffects.h"
#include "Sound/SO_FlightComponents.h"
#include "Sound/SO_WeaponComponents.h"
#include "Sound/Records/SO_PlaneType.h"
#include "Sound/Records/SO_ShipType.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_TurretProperties.h"

namespace
{
using Handler = soEntityEffectsHandler;

// Counts what reaches it.
class CountingComponent : public soEntityEffectsComponent
{
public:
    // The component keeps only the address of the caller's array, so that array must have at least
    // five entries and must outlive any event sent to the component.
    explicit CountingComponent(int32_t* counts) : soEntityEffectsComponent(soComponentSetup()), m_counts(counts) {}
    void OnDamage(const evEvent_DamageEffect&) override { ++m_counts[0]; }
    void OnEntityDying(const evEvent_EntityDying&) override { ++m_counts[1]; }
    void OnEntityDead(const evEvent_EntityDead&) override { ++m_counts[2]; }
    void OnFiringStarted(const evEvent_FiringStarted&) override { ++m_counts[3]; }
    void OnFiringStopped(const evEvent_FiringStopped&) override { ++m_counts[4]; }

private:
    // The index is the event kind: 0 damage, 1 dying, 2 dead, 3 firing started, 4 firing stopped.
    // The tests below read counts by these numbers, so a new event needs a new index and a wider
    // array.
    int32_t* m_counts;
};

// A plane handler whose ten slots all count into counts[slot][event].
void FillCounting(soPlaneEffectsHandler& handler, int32_t (*counts)[5])
{
    // Each slot gets its own row of five counters, so a count shows which component received an
    // event and not just that one did. The handler takes the new components as raw pointers.
    for (int32_t slot = 0; slot < Handler::kComponentCount; ++slot)
        handler.SetComponent(slot, new CountingComponent(counts[slot]));
}

// Packs the filled slots into one number so that a test compares the whole set at once: a missing
// component and an unexpected one both fail. Components in slots 0 and 2 alone give binary 101,
// which is 5.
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
    // These three are expected in every case that has a sound type, whatever else the aircraft
    // carries. Each case below adds its own bits to this set.
    const uint32_t always = slot(Handler::Component_Engine) | slot(Handler::Component_Common) | slot(Handler::Component_Dive);
    struct Case
    {
        const char* what;
        soPlaneBuild build;
        uint32_t slots;
    };
    // The build structs are filled by position: sound type, name, player, cockpits, then guns,
    // cannon, jazz and gunners. Members left out take their defaults, so inserting a member in the
    // middle would silently shift the meaning of these rows.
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
        // A fresh handler for each case keeps components of an earlier build from showing up in
        // the set that is compared.
        soPlaneEffectsHandler handler;
        handler.Build(soComponentSetup(), c.build);
        EXPECT_EQ(PresentSlots(handler), c.slots) << c.what;
        EXPECT_TRUE(handler.m_initialised) << c.what;
        // Ten slots make 0 to 9 the valid indexes. One past the end and a negative index must both
        // give null and not read outside the array.
        EXPECT_EQ(handler.GetComponent(10), nullptr);
        EXPECT_EQ(handler.GetComponent(-1), nullptr);
    }
    // The player's guns are the player's kind.
    soPlaneEffectsHandler player;
    player.Build(soComponentSetup(), {&type, "", true, false, true});
    EXPECT_NE(dynamic_cast<soPlayerPrimaryWeapon*>(player.GetComponent(Handler::Component_MachineGun)), nullptr);
    soPlaneEffectsHandler ai;
    ai.Build(soComponentSetup(), {&type, "", false, false, true});
    // A null cast alone would also pass if the slot were empty or held something else, so the next
    // check proves that the AI aircraft does have a gun component of the ordinary kind.
    EXPECT_EQ(dynamic_cast<soPlayerPrimaryWeapon*>(ai.GetComponent(Handler::Component_MachineGun)), nullptr);
    EXPECT_NE(dynamic_cast<soPrimaryWeapon*>(ai.GetComponent(Handler::Component_MachineGun)), nullptr);
}

TEST(soPlaneEffectsHandler, WithoutASoundTypeItReportsOncePerInitAndHasNothing)
{
    // The capture has to exist before the first Build, because the message is written during the
    // build itself.
    twLogCapture log;
    soPlaneEffectsHandler handler;
    soPlaneType type;
    // Building with a type first gives the handler components to lose, so the empty result further
    // down is the work of the failed build and not just the starting state.
    handler.Build(soComponentSetup(), {&type});
    ASSERT_TRUE(handler.m_initialised);
    // A rebuild without a type drops what was there.
    handler.Build(soComponentSetup(), {nullptr, "Spitfire"});
    // The second failing build is what makes the expected count 2: the message comes once for each
    // build and is not suppressed after the first.
    handler.Build(soComponentSetup(), {nullptr, "Spitfire"});
    EXPECT_EQ(twCountOf(log.Text(), "No sound information specified for plane <Spitfire>"), 2);
    EXPECT_FALSE(handler.m_initialised);
    EXPECT_EQ(PresentSlots(handler), 0u);
    // Events find nothing to reach.
    evEvent_FiringStarted firing;
    // Kind 1 would be routed to slots 2 and 3, which are empty here, so the call has to cope with
    // null components.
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
    // The turret bit, 2, is tested before the weapon type: flags 3 with type 9 goes to slot 5
    // alone, though type 9 with flag 1 goes to slot 4. Without that bit, types 1 and 2 reach slots
    // 2 and 3 together, and types 0 and 3 reach nothing. Flags 16 shows that bit 1 is not required
    // for the gun slots.
    const Case cases[] = {
        {1, 1, slot(2) | slot(3)}, {1, 2, slot(2) | slot(3)}, {1, 9, slot(4)},  {2, 1, slot(5)},
        {3, 9, slot(5)},           {1, 3, 0},                 {1, 0, 0},        {16, 2, slot(2) | slot(3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(soPlaneEffectsHandler::FiringTargets(c.flags, c.weaponType), c.targets)
            << "flags " << c.flags << ", type " << c.weaponType;

    // Declared before the handler, so the counters are destroyed after the components that point
    // at them.
    int32_t counts[Handler::kComponentCount][5] = {};
    soPlaneEffectsHandler handler;
    FillCounting(handler, counts);
    evEvent_FiringStarted started;
    // Kind 1 on its own would mean the gun slots. Together with the turret flag it must reach the
    // turret only, which makes this event a check of the priority and not just of the delivery.
    started.weaponKind = 1;
    started.flags = 2;
    handler.OnFiringStarted(started);
    evEvent_FiringStopped stopped;
    // The flags keep their default here, so the stop event takes the weapon type route to machine
    // gun and cannon, while the start event above took the turret route.
    stopped.weaponKind = 2;
    handler.OnFiringStopped(stopped);
    handler.OnDamage(evEvent_DamageEffect());
    handler.OnEntityDying(evEvent_EntityDying());
    handler.OnEntityDead(evEvent_EntityDead());
    for (int32_t s = 0; s < Handler::kComponentCount; ++s)
    {
        // The five checks cover all ten slots, so they also prove that nothing leaks to the wrong
        // component: firing and damage are selective, while dying and dead go to every slot once.
        EXPECT_EQ(counts[s][3], s == Handler::Component_Turret ? 1 : 0) << s;
        EXPECT_EQ(counts[s][4], s == Handler::Component_MachineGun || s == Handler::Component_Cannon ? 1 : 0) << s;
        EXPECT_EQ(counts[s][0], s == Handler::Component_Damage ? 1 : 0) << s;
        EXPECT_EQ(counts[s][1], 1) << s;
        EXPECT_EQ(counts[s][2], 1) << s;
    }
}

TEST(soEntityEffectsListener, StoresFindHandlersAndFiringWithoutAnEntityReachesNone)
{
    // The listener is a single shared instance which the static callbacks look up themselves. It
    // must be created before they can reach a handler, and this test destroys it at its end so
    // that later tests start without one.
    soEntityEffectsListener* listener = soEntityEffectsListener::CreateInstance();
    soEntityEffectsHandler* first = listener->AddHandler(soEntityEffectsListener::Store_Planes, 4);
    soEntityEffectsHandler* second = listener->AddHandler(soEntityEffectsListener::Store_Planes, 4);
    soEntityEffectsHandler* ship = listener->AddHandler(soEntityEffectsListener::Store_Ships, 7);
    // A placement without an entity id maps to -1.
    auto* orphan = static_cast<soPlaneEffectsHandler*>(listener->AddHandler(soEntityEffectsListener::Store_Planes, -1));
    // The count is of handlers and not of ids: two were added under id 4 and one under -1, which
    // gives 3, although there are only two different ids.
    EXPECT_EQ(listener->GetHandlerCount(soEntityEffectsListener::Store_Planes), 3u) << "the store owns both";
    EXPECT_EQ(listener->GetHandler(4), second) << "the map keeps the later";
    EXPECT_NE(first, second);
    EXPECT_EQ(listener->GetShipHandler(7), ship);
    // Planes and ships are looked up separately. Id 7 exists only in the ship store, so the plane
    // lookup must return null and not the ship.
    EXPECT_EQ(listener->GetHandler(7), nullptr);
    EXPECT_NE(dynamic_cast<soShipEffectsHandler*>(ship), nullptr);

    // The components must be put in by hand, because a handler that was only added has none yet.
    int32_t counts[Handler::kComponentCount][5] = {};
    FillCounting(*orphan, counts);
    evEvent_FiringStarted started;
    started.entityId = -1;
    // Kind 1 would reach the machine gun slot if the event got as far as the handler. A count of
    // zero therefore shows that the listener stopped it because of the id, not that the routing
    // found no target.
    started.weaponKind = 1;
    soEntityEffectsListener::OnFiringStartedEvent(&started);
    evEvent_FiringStopped stopped;
    stopped.entityId = -1;
    stopped.weaponKind = 1;
    soEntityEffectsListener::OnFiringStoppedEvent(&stopped);
    // Start and stop are summed because both callbacks must refuse the id -1. Either one getting
    // through would make the sum positive.
    EXPECT_EQ(counts[Handler::Component_MachineGun][3] + counts[Handler::Component_MachineGun][4], 0);
    // Other events of the id do reach it.
    evEvent_EntityDead dead;
    dead.entityId = -1;
    soEntityEffectsListener::OnDeadEvent(&dead);
    // Slot 0 stands for the rest here, since a dead event goes to every slot. It also proves that
    // the orphan is registered under -1, so the zero above is a rule about firing and not a failed
    // lookup.
    EXPECT_EQ(counts[0][2], 1);

    // The engine switch reaches component 0 of a plane handler only.
    EXPECT_TRUE(soEntityEffects_SetEngineEnabled(-1, false));
    // Components start enabled, so reading false here means that the call changed this very
    // component.
    EXPECT_FALSE(orphan->GetComponent(Handler::Component_Engine)->m_enabled);
    // The handler for id 4 is found, but its engine slot is empty. The switch reports false when
    // it has no component to change, just as it does for an id that is not a plane.
    EXPECT_FALSE(soEntityEffects_SetEngineEnabled(4, false)) << "no components before Init";
    EXPECT_FALSE(soEntityEffects_SetEngineEnabled(7, false)) << "ships are not planes";

    // A reset drops the components and the entities.
    listener->Reset();
    // The orphan is still read after the reset, so a reset empties the handlers but does not
    // destroy them.
    EXPECT_EQ(PresentSlots(*orphan), 0u);
    EXPECT_EQ(orphan->m_entity, nullptr);
    // After this the handler pointers taken above must not be used, since the stores own the
    // handlers.
    soEntityEffectsListener::DestroyInstance();
    // Without a listener the callbacks do nothing.
    soEntityEffectsListener::OnDeadEvent(&dead);
}

TEST(soEntityEffectsComponent, UpdateCopiesTheFrameAndReleaseSilencesIt)
{
    // A default setup carries no handler or sound data, which is enough here because only the
    // copying of frame values is tested.
    soComponentSetup setup;
    soEntityEffectsComponent component(setup);
    EXPECT_TRUE(component.m_enabled);
    EXPECT_FALSE(component.m_active);
    soComponentUpdateInfo info;
    // Each value differs from its neighbours and from zero, so a field copied from the wrong
    // place, or not copied at all, would show.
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
    // Cleared by hand first, so that the true expected after the release comes from ReleaseSounds
    // and is not left over from the update above.
    component.m_paused = false;
    component.ReleaseSounds();
    EXPECT_TRUE(component.m_paused);
    EXPECT_FLOAT_EQ(component.m_volume, 0.0f);
    EXPECT_FLOAT_EQ(component.m_frequency, 0.0f);
    EXPECT_FLOAT_EQ(component.m_position.x, 0.0f);
    EXPECT_EQ(component.m_handler, nullptr);
}

namespace
{
// An engine type with the tuning of the engine cases.
soPlaneEngineType EngineTuning()
{
    // A smoothing of 1 lets RPM and load reach their targets in one step, so the cases can check
    // exact results. The in-air minimum of 0.3 is kept well above the ground minimum of 0.1, so
    // that a mix-up between them would be seen.
    soPlaneEngineType engine;
    engine.RPMFractionMinimum = 0.1f;
    engine.RPMFractionMinimumInAir = 0.3f;
    engine.RPMSmooth = 1.0f;
    engine.ThrottleMaxRPM = 0.25f;
    engine.ThrottleDecayRate = 0.05f;
    engine.LoadSmooth = 1.0f;
    engine.LoadScale = 2.0f;
    return engine;
}

soComponentUpdateInfo ActiveAt(float metres)
{
    soComponentUpdateInfo info;
    info.active = true;
    // Ranges are compared as squares, so the helper takes metres and squares them: 500 m becomes
    // 250000, which a float holds exactly and which lets the boundary case be tested.
    info.distanceSquared = metres * metres;
    info.timeStep = 0.1f;
    info.volume = 0.8f;
    info.frequency = 1.0f;
    return info;
}
} // namespace

TEST(soEngineComponent, HasItsEventWithin500MetresWhileEnabledAndActive)
{
    soPlaneEngineType engine = EngineTuning();
    soPlaneType type;
    type.PlaneEngineType = &engine;
    soEngineComponent component(soComponentSetup(), &type, false);
    struct Case
    {
        const char* what;
        float metres;
        bool enabled;
        bool entityActive;
        bool active;
    };
    // One component runs through all the rows in order, so each row starts from the state that the
    // previous one left. That is how the rows for coming back within range and switching on again
    // test a restart after a stop. The limit itself, 500 m, still counts as within range.
    const Case cases[] = {
        {"499 m", 499.0f, true, true, true},
        {"501 m", 501.0f, true, true, false},
        {"exactly 500 m", 500.0f, true, true, true},
        {"back within range", 10.0f, true, true, true},
        {"switched off", 10.0f, false, true, false},
        {"switched on again", 10.0f, true, true, true},
        {"the entity inactive", 10.0f, true, false, false},
    };
    for (const Case& c : cases)
    {
        // The switch is a field of the component while activity and distance arrive with the
        // frame, so the three conditions are set in different places. All of them must hold.
        component.m_enabled = c.enabled;
        soComponentUpdateInfo info = ActiveAt(c.metres);
        info.active = c.entityActive;
        component.UpdateWith(info, soEngineInput());
        EXPECT_EQ(component.m_active, c.active) << c.what;
        if (!c.active)
        {
            // The frame hands in a volume of 0.8, so a zero here shows that the inactive component
            // silences itself and does not keep the incoming value.
            EXPECT_EQ(component.m_volume, 0.0f) << c.what;
        }
    }
}

TEST(soEngineComponent, RpmSettlesAtTheLowestFractionAndOnlyADyingEngineGoesBelow)
{
    soPlaneEngineType engine = EngineTuning();
    soPlaneType type;
    type.PlaneEngineType = &engine;
    soEngineComponent component(soComponentSetup(), &type, true);
    soEngineInput airborne;
    airborne.localPlayer = true;
    // Starting at 0.5 leaves four full steps of 0.05 before the in-air minimum of 0.3 is reached.
    component.m_rpm = 0.5f;
    // No throttle: down by the decay rate each update, then exactly the in-air minimum.
    const float expected[] = {0.45f, 0.4f, 0.35f, 0.3f, 0.3f, 0.3f};
    for (float rpm : expected)
        EXPECT_NEAR(component.StepRpm(airborne), rpm, 1e-6f);
    // The comparison is exact on purpose: repeated subtraction only comes close to 0.3, so
    // equality proves that the value was clamped to the minimum.
    EXPECT_EQ(component.m_rpm, 0.3f);

    struct Case
    {
        const char* what;
        bool localPlayer;
        bool onGround;
        bool warSpeed;
        float throttle;
        float speed;
        float start;
        float rpm;
    };
    // With a smoothing of 1 the result equals the target. For the player that is the start plus
    // throttle times 0.25, then clamped: 0.9 + 0.25 = 1.15 becomes 1, and 0.4 - 0.25 = 0.15
    // becomes 0.3 in the air. An AI aircraft ignores the start value and uses speed over maximum
    // speed: 60 / 100 = 0.6, and 10 / 100 = 0.1 is raised to 0.3.
    const Case cases[] = {
        {"full throttle adds the maximum step", true, false, false, 1.0f, 0.0f, 0.5f, 0.75f},
        {"the target stops at 1", true, false, false, 1.0f, 0.0f, 0.9f, 1.0f},
        {"pulling back stops at the in-air minimum", true, false, false, -1.0f, 0.0f, 0.4f, 0.3f},
        {"on the ground the ground minimum", true, true, false, -1.0f, 0.0f, 0.2f, 0.1f},
        {"below the minimum with no input it rises", true, true, false, 0.0f, 0.0f, 0.0f, 0.1f},
        {"war speed is full throttle", true, false, true, -1.0f, 0.0f, 0.5f, 0.75f},
        {"an AI aircraft follows its speed", false, false, false, 0.0f, 60.0f, 0.5f, 0.6f},
        {"an AI aircraft's speed target stops at 1", false, false, false, 0.0f, 150.0f, 0.5f, 1.0f},
        {"a slow AI aircraft keeps the in-air minimum", false, false, false, 0.0f, 10.0f, 0.5f, 0.3f},
    };
    for (const Case& c : cases)
    {
        soEngineInput input;
        input.localPlayer = c.localPlayer;
        input.onGround = c.onGround;
        input.warSpeed = c.warSpeed;
        input.throttle = c.throttle;
        input.speed = c.speed;
        input.maxAirSpeed = 100.0f;
        // The step works from the current RPM, so overwriting it makes each row independent of the
        // one before.
        component.m_rpm = c.start;
        EXPECT_NEAR(component.StepRpm(input), c.rpm, 1e-6f) << c.what;
    }

    // Dying: the target is 0.2 whatever the throttle and below the minimum.
    evEvent_EntityDying dying{};
    // The update makes the component active, so the inactive state expected after the death is a
    // real change.
    component.UpdateWith(ActiveAt(10.0f), airborne);
    component.OnEntityDying(dying);
    EXPECT_TRUE(component.m_engineStopped);
    for (float throttle : {1.0f, 0.0f, -1.0f})
    {
        soEngineInput input = airborne;
        input.throttle = throttle;
        // RPM is put back to 0.8 for each throttle, otherwise the second and third passes would
        // start at 0.2 and prove nothing.
        component.m_rpm = 0.8f;
        EXPECT_NEAR(component.StepRpm(input), 0.2f, 1e-6f) << throttle;
        EXPECT_EQ(component.m_targetRpm, 0.2f);
    }
    // Death ends what dying began: the component goes inactive and the stopped mark is cleared, so
    // the mark holds only between the two events.
    component.OnEntityDead(evEvent_EntityDead{});
    EXPECT_FALSE(component.m_active);
    EXPECT_FALSE(component.m_engineStopped);
}

TEST(soEngineComponent, LoadFollowsTheRpmGapAndCrossfadeTheDive)
{
    soPlaneEngineType engine = EngineTuning();
    // Half smoothing leaves a gap between RPM and its target after one step. With the usual 1 the
    // gap would be zero and the load would rest at its middle value of 0.5.
    engine.RPMSmooth = 0.5f;
    soPlaneType type;
    type.PlaneEngineType = &engine;
    soEngineComponent component(soComponentSetup(), &type, true);
    soEngineInput input;
    input.localPlayer = true;
    input.throttle = 1.0f;
    component.m_rpm = 0.5f;
    // Target 0.75, RPM 0.625: load ((0.75 - 0.625) x 2 + 1) x 0.5.
    EXPECT_NEAR(component.StepRpm(input), 0.625f, 1e-6f);
    // StepLoad reads the target and the RPM that StepRpm has just stored, so it must run second.
    // The load equals the RPM here only through the choice of numbers.
    EXPECT_NEAR(component.StepLoad(), 0.625f, 1e-6f);

    struct Case
    {
        const char* what;
        float pitch;
        float speed;
        float crossfade;
    };
    // The speed limit is 100 x 1.5 = 150, and the result is the share of that limit, at most 1,
    // times the downward pitch: 75 / 150 x 0.8 = 0.4, and 400 is capped to give 1 x 0.5. A pitch
    // of -0.1 is too shallow to count as a dive, so it gives 0 and not a small value.
    const Case cases[] = {
        {"level flight", 0.0f, 100.0f, 0.0f},
        {"nose down a little", -0.1f, 100.0f, 0.0f},
        {"diving at half the limit", -0.8f, 75.0f, 0.4f},
        {"diving past the limit", -0.5f, 400.0f, 0.5f},
        {"climbing", 0.9f, 150.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        soEngineInput dive;
        dive.pitch = c.pitch;
        dive.speed = c.speed;
        dive.maxAirSpeed = 100.0f;
        dive.diveMaxSpeedMultiplier = 1.5f;
        EXPECT_NEAR(component.Crossfade(dive), c.crossfade, 1e-6f) << c.what;
        // Calling it again with the same input gives the same value, so the crossfade has no
        // smoothing that builds up from call to call, and the stored field matches the returned
        // one.
        EXPECT_EQ(component.m_crossfade, component.Crossfade(dive)) << c.what;
    }
}

TEST(soEngineComponent, GroundReverbArmsAbove75MetresAndScalesBelow)
{
    soPlaneType type;
    soEngineComponent component(soComponentSetup(), &type, true);
    struct Case
    {
        const char* what;
        bool onGround;
        float altitude;
        bool armed;
        bool on;
        float level;
    };
    // The order of the rows matters because arming is remembered. At 40 m the filter is off in the
    // first row and on after the 80 m row has armed it. The levels at 40 m and 74 m lie on the
    // line -2000 x (altitude - 5) / 70: 35 / 70 gives -1000 and 69 / 70 gives about -1971.43. At 4
    // m and 2 m the expected level is -100.
    const Case cases[] = {
        {"low before arming", false, 40.0f, false, false, 0.0f},
        {"on the ground high up never arms", true, 100.0f, false, false, 0.0f},
        {"airborne above 75 m arms, filter off", false, 80.0f, true, false, 0.0f},
        {"40 m", false, 40.0f, true, true, -1000.0f},
        {"4 m", false, 4.0f, true, true, -100.0f},
        {"just below 75 m", false, 74.0f, true, true, -1971.4286f},
        {"75 m is off", false, 75.0f, true, false, 0.0f},
        {"landed and low stays armed", true, 2.0f, true, true, -100.0f},
    };
    for (const Case& c : cases)
    {
        soEngineInput input;
        input.onGround = c.onGround;
        input.altitude = c.altitude;
        float level = 0.0f;
        // The step runs first because it also updates the armed mark checked next. The level is
        // compared only when the step returns true.
        EXPECT_EQ(component.StepReverb(input, &level), c.on) << c.what;
        EXPECT_EQ(component.m_reverbArmed, c.armed) << c.what;
        if (c.on)
        {
            EXPECT_NEAR(level, c.level, 1e-3f) << c.what;
        }
    }
}

TEST(soEngineComponent, WarSpeedBlendsVolumeAndPitch)
{
    soPlaneType type;
    soEngineComponent component(soComponentSetup(), &type, true);
    // With no war speed yet both values must pass through unchanged, hence the exact comparison.
    EXPECT_EQ(component.WarSpeedVolume(0.8f), 0.8f);
    EXPECT_EQ(component.WarSpeedPitch(1.0f), 1.0f);
    for (int i = 0; i < 5; ++i)
        component.StepWarSpeed(true, 0.1f);
    // The blend moves by the time step, a full change taking one second: five steps of 0.1 give
    // 0.5. At that point 0.8 becomes 0.7 in volume and the pitch of 1 becomes 1.1.
    EXPECT_NEAR(component.m_warSpeed, 0.5f, 1e-6f);
    EXPECT_NEAR(component.WarSpeedVolume(0.8f), 0.8f * 0.875f, 1e-6f);
    EXPECT_NEAR(component.WarSpeedPitch(1.0f), 1.1f, 1e-6f);
    for (int i = 0; i < 20; ++i)
        component.StepWarSpeed(true, 0.1f);
    // Twenty steps are two seconds, twice what a full change needs. Unclamped, the blend would
    // reach 2.5 here and then fall below zero on the way back, so the exact 1 and 0 prove both
    // limits.
    EXPECT_EQ(component.m_warSpeed, 1.0f);
    for (int i = 0; i < 20; ++i)
        component.StepWarSpeed(false, 0.1f);
    EXPECT_EQ(component.m_warSpeed, 0.0f);
}

TEST(soEngineComponent, WithoutAnEngineTypeItWarnsAndHasNoEvent)
{
    soPlaneType type;
    type.SetName("NoEngine");
    twLogCapture log;
    soEngineComponent component(soComponentSetup(), &type, true);
    // Checked before any update, so the warning comes from the constructor. The name in it is that
    // of the plane type, since there is no engine type to name.
    EXPECT_EQ(twCountOf(log.Text(), "soEngineComponent: No engine database entry set for <NoEngine>."), 1);
    component.UpdateWith(ActiveAt(10.0f), soEngineInput());
    EXPECT_EQ(component.m_effect, 0u);
    // The frame is active and in range, so only the absent engine type can keep the event from
    // being made. RPM still reads 0.5, though the test never sets it.
    EXPECT_EQ(component.m_rpm, 0.5f);
}

namespace
{
// A damage type whose records are told apart by their names.
struct DamageRecords
{
    DamageRecords()
    {
        // Each pair holds the address of a pointer field in the type, so the loop can fill seven
        // different fields with the same code. The names decay to plain character pointers, which
        // gives all the pairs one type as the list requires.
        for (auto [record, name] : {std::pair{&type.DamageMetal_Properties, "metal"},
                                    std::pair{&type.DamageGlass_Properties, "glass"},
                                    std::pair{&type.Player_DamageMetal_MachineGun_Properties, "player metal gun"},
                                    std::pair{&type.Player_DamageGlass_MachineGun_Properties, "player glass gun"},
                                    std::pair{&type.Player_DamageMetal_Cannon_Properties, "player metal cannon"},
                                    std::pair{&type.Player_DamageGlass_Cannon_Properties, "player glass cannon"},
                                    std::pair{&type.DamageRicochet_Properties, "ricochet"}})
        {
            records.push_back(std::make_unique<SNV::SoundProperties>());
            records.back()->SetName(name);
            *record = records.back().get();
        }
    }
    soDamageType type;
    // Owns the records that the type points to. They are allocated one by one, so growth of the
    // vector moves only the owning pointers and the addresses already stored in the type stay
    // valid.
    std::vector<std::unique_ptr<SNV::SoundProperties>> records;
};

// Makes a hit that differs only in weapon type. The source is a fixed id that the tests treat as
// an AI shooter, so the player's variants do not come into play.
evEvent_DamageEffect HitBy(int32_t weaponType)
{
    evEvent_DamageEffect event;
    event.m_source = 5;
    event.m_weaponType = weaponType;
    return event;
}
} // namespace

TEST(soDamageComponent, ChoosesThePlayersVariantsGlassAndTheRicochet)
{
    DamageRecords damage;
    struct Case
    {
        int32_t weapon;
        bool byPlayer;
        bool glass;
        bool ricochet;
        const char* record;
    };
    // Gun and cannon are told apart only for the player's hits: types 1 and 9 choose the gun
    // records, 2 and 8 the cannon ones. Ricochet outranks everything else, as the last two rows
    // show by combining it with the player and with glass.
    const Case cases[] = {
        {1, false, false, false, "metal"},
        {2, false, true, false, "glass"},
        {1, true, false, false, "player metal gun"},
        {9, true, true, false, "player glass gun"},
        {2, true, false, false, "player metal cannon"},
        {8, true, true, false, "player glass cannon"},
        {1, true, false, true, "ricochet"},
        {2, false, true, true, "ricochet"},
    };
    for (const Case& c : cases)
    {
        const SNV::SoundProperties* chosen =
            soDamageComponent::ChooseHit(damage.type, c.weapon, c.byPlayer, c.glass, c.ricochet);
        // An assertion and not an expectation, because the next line reads the name through this
        // pointer.
        ASSERT_NE(chosen, nullptr) << c.record;
        EXPECT_STREQ(chosen->GetName(), c.record) << c.weapon << " " << c.byPlayer << " " << c.glass;
    }
}

TEST(soDamageComponent, HitsWaitForTheCooldownAndOnlyGunsMakeThem)
{
    DamageRecords damage;
    soDamageComponent component(soComponentSetup(), &damage.type);
    soComponentUpdateInfo near;
    near.active = true;
    near.distanceSquared = 100.0f;
    near.timeStep = 0.01f;
    // Hits are accepted only by an active component, and activity is worked out in Update from the
    // frame, so one update has to come before the first hit.
    component.Update(near);
    ASSERT_TRUE(component.m_active);
    // No settings: no delay, so every hit after an update plays; two in one frame play once.
    component.OnDamage(HitBy(1));
    component.OnDamage(HitBy(1));
    EXPECT_EQ(component.m_hitsChosen, 1);
    EXPECT_STREQ(component.m_lastHit->GetName(), "metal");
    // The update opens the component to the next hit. Without it the cannon hit would be refused
    // like the second of the two above.
    component.Update(near);
    component.OnDamage(HitBy(2));
    EXPECT_EQ(component.m_hitsChosen, 2);
    // Rockets, bombs, torpedoes and flares play nothing here.
    for (int32_t weapon : {3, 4, 5, 7})
    {
        // Updating before each hit rules out the wait as the reason for the refusal, which leaves
        // the weapon type.
        component.Update(near);
        component.OnDamage(HitBy(weapon));
        EXPECT_EQ(component.m_hitsChosen, 2) << weapon;
    }
    // Out of range (300 m) an AI shooter's hit plays nothing.
    soComponentUpdateInfo far = near;
    // One metre past the limit, squared like the limit it is compared with. The rest of the frame
    // is copied from the near one, so distance is the only difference.
    far.distanceSquared = 301.0f * 301.0f;
    component.Update(far);
    EXPECT_FALSE(component.m_active);
    component.OnDamage(HitBy(1));
    EXPECT_EQ(component.m_hitsChosen, 2);
    // The component counts a hit as chosen before any sample is made, so it can reach 2 chosen
    // hits while the number of sounds stays at 0.
    EXPECT_EQ(soDamageComponent::GetHitSoundCount(), 0) << "no sound module: no sample";
}

// The alarm's rule: below 0.2 and alive; at 0 the loop count goes to 4 once; else an enabled
// alarm with a record and no sample starts (so it starts once: the sample then exists).
TEST(soShipEffectsHandler, AlarmStartsOnceBelowAFifthAndLoopsFourTimesAtZero)
{
    using Ship = soShipEffectsHandler;
    // Holds every input of the decision. ChooseAlarm is called without a ship, so it can depend on
    // nothing but these values.
    struct Row
    {
        float health;
        bool dead, enabled, hasRecord, hasSample;
        int32_t loopCount;
        Ship::AlarmAction action;
    };
    // At health 0 the rule needs an existing sample and a loop count other than 4. Counts of 0 and
    // 1 both lead to the change, and once it is 4 the action is not asked for again. The row with
    // 0.2 fixes the comparison as strictly below.
    const Row rows[] = {
        {0.1f, false, true, true, false, 0, Ship::Alarm_Start},
        {0.1f, false, true, true, true, 0, Ship::Alarm_None},   // already playing
        {0.1f, false, false, true, false, 0, Ship::Alarm_None}, // disabled by script
        {0.1f, false, true, false, false, 0, Ship::Alarm_None}, // no record
        {0.1f, true, true, true, false, 0, Ship::Alarm_None},   // dead
        {0.2f, false, true, true, false, 0, Ship::Alarm_None},  // not below a fifth
        {0.0f, false, true, true, true, 0, Ship::Alarm_LoopFour},
        {0.0f, false, false, true, true, 1, Ship::Alarm_LoopFour}, // the loop count ignores the switch
        {0.0f, false, true, true, true, 4, Ship::Alarm_None},
        {0.0f, false, true, true, false, 0, Ship::Alarm_None},     // nothing starts at 0
        {0.0f, true, true, true, true, 0, Ship::Alarm_None},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Ship::ChooseAlarm(row.health, row.dead, row.enabled, row.hasRecord, row.hasSample, row.loopCount),
                  row.action)
            << row.health << " dead " << row.dead << " enabled " << row.enabled << " record " << row.hasRecord
            << " sample " << row.hasSample << " loops " << row.loopCount;
}

// In range and active the engine is started (once, paused); out of range or inactive both sounds
// stop at once; a disabled alarm asks for nothing.
TEST(soShipEffectsHandler, RangeAndActivityStartAndStopAndTheSwitchHoldsTheAlarm)
{
    SNV::SoundProperties engine;
    SNV::SoundProperties alarm;
    soShipType type;
    type.Engine_Properties = &engine;
    type.Alarm_Properties = &alarm;
    soShipEffectsHandler ship;
    EXPECT_TRUE(ship.m_alarmEnabled) << "on from the start";
    // The type and the squared range are set by hand in place of a Build, so UpdateSounds can be
    // tested without components.
    ship.m_soundType = &type;
    ship.m_cullDistanceSquared = 1000.0f * 1000.0f;
    soComponentUpdateInfo near;
    near.active = true;
    near.distanceSquared = 100.0f;

    // A health of 0.1 is below a fifth, so this one call asks for the engine and the alarm
    // together.
    ship.UpdateSounds(near, 0.1f, false, 0.5f);
    EXPECT_TRUE(ship.m_initialised);
    // Counts requests to start the alarm. With no sound module there is no sample to look at, so
    // this count is what the test can observe.
    EXPECT_EQ(ship.m_alarmStarts, 1);

    soComponentUpdateInfo inactive = near;
    inactive.active = false;
    ship.UpdateSounds(inactive, 0.1f, false, 0.5f);
    EXPECT_FALSE(ship.m_initialised);
    EXPECT_EQ(ship.m_engineSample, nullptr);
    EXPECT_EQ(ship.m_alarmSample, nullptr);

    soComponentUpdateInfo far = near;
    far.distanceSquared = 1001.0f * 1001.0f;
    ship.UpdateSounds(far, 0.1f, false, 0.5f);
    EXPECT_FALSE(ship.m_initialised);
    // Health stayed at 0.1 in both stopped frames, so an unchanged count means that the alarm rule
    // is not acted on while the ship is inactive or too far away.
    EXPECT_EQ(ship.m_alarmStarts, 1) << "nothing out of range";

    // The engine must start again in the next call while the alarm count stays the same, which
    // shows that the switch affects the alarm alone.
    ship.m_alarmEnabled = false;
    ship.UpdateSounds(near, 0.1f, false, 0.5f);
    EXPECT_TRUE(ship.m_initialised);
    EXPECT_EQ(ship.m_alarmStarts, 1);
    // A dead ship in range starts nothing.
    ship.StopSounds();
    // The engine was stopped just before, so a false mark afterwards means that this call did not
    // start it. Everything but the dead flag is as in the calls that did start it.
    ship.UpdateSounds(near, 0.1f, true, 0.5f);
    EXPECT_FALSE(ship.m_initialised);
}

// A vehicle's engine starts on coming within range and stops beyond it or when inactive; a dying
// or dead vehicle starts none, and its death events stop a running one.
TEST(soVehicleEffectsHandler, EngineFollowsRangeActivityAndDeath)
{
    SNV::SoundProperties engine;
    soVehicleType type;
    type.Engine_Properties = &engine;
    soVehicleEffectsHandler vehicle;
    vehicle.m_vehicleType = &type;
    vehicle.m_cullDistanceSquared = 200.0f * 200.0f;
    soComponentUpdateInfo info;
    info.active = true;
    struct Step
    {
        float distance;
        bool active, dyingOrDead, started;
    };
    // One vehicle goes through the steps in order. Steps three and six have the same input but
    // different results: the dying flag keeps an engine from starting but does not stop one that
    // already runs. Stopping takes distance, inactivity or the death event tested below.
    const Step steps[] = {
        {250.0f, true, false, false}, {150.0f, true, false, true}, {150.0f, true, true, true},
        {250.0f, true, false, false}, {150.0f, false, false, false}, {150.0f, true, true, false},
    };
    for (const Step& step : steps)
    {
        info.distanceSquared = step.distance * step.distance;
        info.active = step.active;
        vehicle.UpdateSounds(info, step.dyingOrDead, 0.5f);
        EXPECT_EQ(vehicle.m_initialised, step.started) << step.distance << " " << step.active << " " << step.dyingOrDead;
    }
    info.active = true;
    info.distanceSquared = 0.0f;
    vehicle.UpdateSounds(info, false, 0.5f);
    // The engine must be running here, or the dying event would have nothing to stop and the
    // checks after it would pass without meaning.
    ASSERT_TRUE(vehicle.m_initialised);
    vehicle.OnEntityDying(evEvent_EntityDying());
    EXPECT_FALSE(vehicle.m_initialised);
    EXPECT_EQ(vehicle.m_engineSample, nullptr);
}

// Build takes the range from the type's records (the larger maximum distance), adds a damage
// component for a damage type and a turret component only for a loadout with turrets; without a
// type it keeps nothing and a range of 0.
TEST(soShipEffectsHandler, BuildTakesTheRangeAndTheComponentsOfItsType)
{
    SNV::SoundProperties engine;
    engine.MaxDistance = 400.0f;
    SNV::SoundProperties alarm;
    alarm.MaxDistance = 900.0f;
    soDamageType damage;
    soShipType type;
    type.Engine_Properties = &engine;
    type.Alarm_Properties = &alarm;
    aiTurretLoadout empty;
    aiTurretLoadout two;
    // Only the number of turrets matters to this test, so the two entries keep their default
    // contents.
    two.Turrets.resize(2);
    struct Case
    {
        const char* what;
        const soDamageType* damage;
        const aiTurretLoadout* turrets;
        uint32_t slots;
    };
    // The empty loadout is a separate case from a null one: a loadout that exists but has no
    // turrets must not produce a turret component either.
    const Case cases[] = {
        {"bare", nullptr, nullptr, 0u},
        {"a damage type", &damage, nullptr, 1u << Handler::Component_Damage},
        {"a loadout without turrets", nullptr, &empty, 0u},
        {"two turrets and a damage type", &damage, &two, (1u << Handler::Component_Turret) | (1u << Handler::Component_Damage)},
    };
    for (const Case& c : cases)
    {
        // The one type is reused with a different damage type for each case. The cast is sound
        // because the object it points to was not declared const.
        type.DamageType = const_cast<soDamageType*>(c.damage);
        soShipEffectsHandler ship;
        ship.Build(soComponentSetup(), &type, c.turrets);
        EXPECT_EQ(PresentSlots(ship), c.slots) << c.what;
        // The records give 400 and 900, and the larger must win in every case, whatever components
        // are built. The value is stored squared, ready for comparison with the squared distance
        // of a frame.
        EXPECT_FLOAT_EQ(ship.m_cullDistanceSquared, 900.0f * 900.0f) << c.what;
    }
    soShipEffectsHandler none;
    // The loadout has two turrets, so an empty handler shows that the missing type alone prevents
    // every component.
    none.Build(soComponentSetup(), nullptr, &two);
    EXPECT_EQ(PresentSlots(none), 0u);
    EXPECT_EQ(none.m_cullDistanceSquared, 0.0f);
    soVehicleType vehicleType;
    vehicleType.Engine_Properties = &engine;
    vehicleType.DamageType = &damage;
    soVehicleEffectsHandler vehicle;
    vehicle.Build(soComponentSetup(), &vehicleType, nullptr);
    EXPECT_EQ(PresentSlots(vehicle), 1u << Handler::Component_Damage);
    // A vehicle type supplies its engine record here and no alarm, so the range comes from the
    // engine's 400.
    EXPECT_FLOAT_EQ(vehicle.m_cullDistanceSquared, 400.0f * 400.0f);
    // Init without an entity: no type, nothing kept.
    vehicle.Init(nullptr);
    // The vehicle had a damage component and a range from the build above, so these checks prove
    // that Init clears an earlier state.
    EXPECT_EQ(PresentSlots(vehicle), 0u);
    EXPECT_EQ(vehicle.m_vehicleType, nullptr);
    EXPECT_EQ(vehicle.m_cullDistanceSquared, 0.0f);
}

// Hits reach the damage component; a ship's turret hears only turret fire, a vehicle's any fire;
// a ship's dying and death reach its turrets.
TEST(soShipEffectsHandler, HitsAndTurretFireReachTheirComponents)
{
    struct Case
    {
        const char* what;
        bool ship;
        uint8_t flags;
        int32_t turretFiring;
    };
    // The expected number is the sum of one start and one stop event, so 2 means that both arrived
    // and 0 that neither did.
    const Case cases[] = {
        {"ship, turret fire", true, 2, 2},
        {"ship, fixed fire", true, 1, 0},
        {"vehicle, turret fire", false, 2, 2},
        {"vehicle, fixed fire", false, 1, 2},
    };
    for (const Case& c : cases)
    {
        // Both branches convert to the vehicle handler's pointer, because the ship handler derives
        // from it. The calls below then go through the base type, which tests the ship's
        // overrides.
        std::unique_ptr<soVehicleEffectsHandler> handler =
            c.ship ? std::make_unique<soShipEffectsHandler>() : std::make_unique<soVehicleEffectsHandler>();
        // Separate counters for the two components let the checks tell a delivery to the wrong one
        // from a delivery to the right one.
        int32_t turret[5] = {};
        int32_t damage[5] = {};
        handler->SetComponent(Handler::Component_Turret, new CountingComponent(turret));
        handler->SetComponent(Handler::Component_Damage, new CountingComponent(damage));
        evEvent_FiringStarted started;
        started.flags = c.flags;
        evEvent_FiringStopped stopped;
        stopped.flags = c.flags;
        handler->OnFiringStarted(started);
        handler->OnFiringStopped(stopped);
        handler->OnDamage(evEvent_DamageEffect());
        handler->OnEntityDying(evEvent_EntityDying());
        handler->OnEntityDead(evEvent_EntityDead());
        EXPECT_EQ(turret[3] + turret[4], c.turretFiring) << c.what;
        EXPECT_EQ(turret[0], 0) << c.what;
        EXPECT_EQ(damage[0], 1) << c.what;
        // The damage component must hear no firing at all, even in the cases where the turret
        // does.
        EXPECT_EQ(damage[3] + damage[4], 0) << c.what;
        // One dying and one dead event make 2 for a ship. A vehicle's handler does not pass them
        // on to its turret, hence 0.
        EXPECT_EQ(turret[1] + turret[2], c.ship ? 2 : 0) << c.what;
    }
}
