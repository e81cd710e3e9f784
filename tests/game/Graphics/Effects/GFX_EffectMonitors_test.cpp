// The effect monitors made for a mission: their pools sized by the mission's counts, one handler
// per listed entity of their kinds, the three orders of creation, restart and tear-down, and the
// plane monitor's routing of events by entity id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI_MissionTestSupport.h"
#include "Graphics/Effects/GFX_EffectListeners.h"
#include "Graphics/Simulation/Effects/GFX_MuzzleFlare.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"

namespace
{
// The trace hook is a plain function pointer and cannot carry a fixture, so it reaches the running
// test's list through this global.
std::vector<std::string>* g_monitorTrace = nullptr;

// Writes one entry per call, "+" for a creation and "-" for a destruction, so a single list shows
// the order of both.
void TraceMonitor(const char* monitor, bool created)
{
    if (g_monitorTrace != nullptr)
        g_monitorTrace->push_back(std::string(created ? "+" : "-") + monitor);
}

// The entities are listed out of id order: the update list keeps the folder's order, the
// handlers' entities-created calls run by ascending id.
class EffectMonitorsTest : public twMissionFixture
{
protected:
    void SetUp() override
    {
        twMissionFixture::SetUp();
        // The second column is the entity id, the third its type. The planes are thus listed as 4,
        // 0, 2, which tells folder order from id order.
        WriteDatabase({{100, 4, aiEntityType_SimpleAIAircraft, aiTeam_Axis, 0},
                       {101, 0, aiEntityType_PlayerAircraft, aiTeam_Allies, 0},
                       {102, 7, aiEntityType_Ship, aiTeam_Axis, 0},
                       {103, 2, aiEntityType_ComplexAIAircraft, aiTeam_Axis, 0},
                       {104, 1, aiEntityType_ComplexVehicle, aiTeam_Axis, 0},
                       {105, 3, aiEntityType_SimpleVehicle, aiTeam_Axis, 0},
                       {106, 5, aiEntityType_TrainLocomotive, aiTeam_Axis, 0},
                       {107, 6, aiEntityType_TrainCarriage, aiTeam_Axis, 0},
                       {108, 8, aiEntityType_FlakGun, aiTeam_Axis, 0}},
                      nullptr);
        // The tests create their monitors from the loaded mission, so a failed load must end the
        // set-up here.
        ASSERT_NE(LoadMission("", ""), nullptr);
        // The monitors listen to this manager, so it has to exist before a test creates them.
        m_events = evEventManager::CreateInstance();
        g_monitorTrace = &m_trace;
        gfxEffectMonitors_SetTrace(&TraceMonitor);
    }

    void TearDown() override
    {
        // The monitors go while the event manager they listen to is still alive and before the
        // trace is cut off from m_trace.
        gfxEffectMonitors_Destroy();
        gfxEffectMonitors_SetTrace(nullptr);
        g_monitorTrace = nullptr;
        evEventManager::DestroyInstance();
        twMissionFixture::TearDown();
    }

    std::vector<std::string> m_trace;
    // Borrowed: the instance is released through DestroyInstance in TearDown, not through this
    // pointer.
    evEventManager* m_events = nullptr;
};

TEST_F(EffectMonitorsTest, PoolsAreSizedByTheMissionAndHoldEveryListedEntityOfTheirKinds)
{
    gfxEffectMonitors_Create(spec);
    const gfxPlaneEffectsListener* planes = gfxPlaneEffectsListener::GetInstance();
    ASSERT_NE(planes, nullptr);
    // The mission has one player, one simple and one complex AI aircraft, so the capacity of 3
    // leaves no spare slot.
    EXPECT_EQ(planes->GetPool().GetCapacity(), 3u);
    EXPECT_EQ(planes->GetPool().GetCount(), 3u);
    std::vector<int32_t> order;
    for (const gfxPlaneEffectsListener::UpdateEntry& entry : planes->GetUpdateList())
        order.push_back(entry.entityId);
    EXPECT_EQ(order, (std::vector<int32_t>{4, 0, 2}));
    // Only the player's aircraft, id 0, gets the derived player handler; the AI plane with id 4
    // must not have it.
    EXPECT_NE(dynamic_cast<gfxPlayerPlaneEffectsHandler*>(planes->GetHandler(0)), nullptr);
    EXPECT_EQ(dynamic_cast<gfxPlayerPlaneEffectsHandler*>(planes->GetHandler(4)), nullptr);
    // These are the mission's other entities, plus 99, which it does not hold; a lookup of any of
    // them gives null.
    for (int32_t other : {1, 3, 5, 6, 7, 8, 99})
        EXPECT_EQ(planes->GetHandler(other), nullptr) << other;
    // No particle effect manager: no flares to own.
    EXPECT_EQ(gfxMuzzleFlareManager::GetInstance(), nullptr);

    // Collects the ids a monitor's pool is keyed by and checks along the way that every record
    // carries the id it is filed under.
    auto idsOf = [](const auto* monitor) {
        std::vector<int32_t> ids;
        for (const auto& [id, record] : monitor->GetPool().GetLookup())
        {
            ids.push_back(id);
            EXPECT_EQ(record->entityId, id);
        }
        return ids;
    };
    ASSERT_NE(gfxVehicleEffectsListener::GetInstance(), nullptr);
    ASSERT_NE(gfxTrainEffectsListener::GetInstance(), nullptr);
    ASSERT_NE(gfxShipEffectsListener::GetInstance(), nullptr);
    // One complex and one simple vehicle share a pool, as do the locomotive and the carriage. The
    // flak gun, id 8, is counted by none of these monitors.
    EXPECT_EQ(gfxVehicleEffectsListener::GetInstance()->GetPool().GetCapacity(), 2u);
    EXPECT_EQ(gfxTrainEffectsListener::GetInstance()->GetPool().GetCapacity(), 2u);
    EXPECT_EQ(gfxShipEffectsListener::GetInstance()->GetPool().GetCapacity(), 1u);
    EXPECT_EQ(idsOf(gfxVehicleEffectsListener::GetInstance()), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(idsOf(gfxTrainEffectsListener::GetInstance()), (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(idsOf(gfxShipEffectsListener::GetInstance()), (std::vector<int32_t>{7}));
}

TEST_F(EffectMonitorsTest, CreationRestartAndTearDownRunInTheirOwnOrders)
{
    const std::vector<std::string> created = {"+gfxPlaneEffectsListener",    "+gfxProjectileEffectsListener",
                                              "+gfxCityscapeEffectsListener", "+gfxLandMarksEffectsListener",
                                              "+gfxVehicleEffectsListener",   "+gfxTrainEffectsListener",
                                              "+gfxShipEffectsListener"};
    // Not the reverse of creation: the cityscape and landmark monitors go first, the plane monitor
    // only fourth, and the last three go in the order they were made.
    const std::vector<std::string> destroyed = {"-gfxCityscapeEffectsListener", "-gfxLandMarksEffectsListener",
                                                "-gfxProjectileEffectsListener", "-gfxPlaneEffectsListener",
                                                "-gfxVehicleEffectsListener",   "-gfxTrainEffectsListener",
                                                "-gfxShipEffectsListener"};
    // A restart is a complete tear-down followed by a creation with an order of its own: ships
    // come before trains here, but after them in a first creation.
    std::vector<std::string> restarted = destroyed;
    for (const char* name : {"+gfxPlaneEffectsListener", "+gfxProjectileEffectsListener", "+gfxCityscapeEffectsListener",
                             "+gfxLandMarksEffectsListener", "+gfxVehicleEffectsListener", "+gfxShipEffectsListener",
                             "+gfxTrainEffectsListener"})
        restarted.push_back(name);

    gfxEffectMonitors_Create(spec);
    EXPECT_EQ(m_trace, created);
    // Cleared between steps so that each comparison covers one operation alone.
    m_trace.clear();
    gfxEffectMonitors_Restart(spec);
    EXPECT_EQ(m_trace, restarted);
    // The restart has to refill the pools, not just create the monitors again.
    EXPECT_EQ(gfxPlaneEffectsListener::GetInstance()->GetPool().GetCount(), 3u);
    m_trace.clear();
    gfxEffectMonitors_Destroy();
    EXPECT_EQ(m_trace, destroyed);
    EXPECT_EQ(gfxPlaneEffectsListener::GetInstance(), nullptr);
    EXPECT_EQ(gfxShipEffectsListener::GetInstance(), nullptr);
    // Nothing left to tear down: silent.
    m_trace.clear();
    gfxEffectMonitors_Destroy();
    EXPECT_TRUE(m_trace.empty());
    // A listener left registered would be called for a monitor that no longer exists, so each of
    // these event types must be back to none.
    for (int32_t type : {0, 1, 2, 3, 6, 8, 10, 11, 12})
        EXPECT_EQ(m_events->GetListenerCount(type), 0u) << type;
}

// Records the order of the entities-created calls.
std::vector<int32_t>* g_createdOrder = nullptr;
// Inherits the base constructors so that CreateHandlerOf can build it just like an ordinary plane
// handler.
class OrderHandler : public gfxPlaneEffectsHandler
{
public:
    using gfxPlaneEffectsHandler::gfxPlaneEffectsHandler;
    // Writes through the global without a check, so the list must be set before OnEntitiesCreated
    // runs.
    void OnEntitiesCreated() override { g_createdOrder->push_back(GetEntityId()); }
};

TEST_F(EffectMonitorsTest, EntitiesCreatedReachesTheHandlersByAscendingId)
{
    gfxPlaneEffectsListener::CreateInstance();
    gfxPlaneEffectsListener* planes = gfxPlaneEffectsListener::GetInstance();
    // Added out of order, so a walk in order of insertion would fail the comparison below.
    for (int32_t id : {9, 2, 40, 0, 7})
        planes->CreateHandlerOf<OrderHandler>(id);
    std::vector<int32_t> order;
    // The global points at a local list, so it is set just before the call and cleared right after
    // it.
    g_createdOrder = &order;
    planes->OnEntitiesCreated();
    g_createdOrder = nullptr;
    EXPECT_EQ(order, (std::vector<int32_t>{0, 2, 7, 9, 40}));
    gfxPlaneEffectsListener::DestroyInstance();
}

TEST_F(EffectMonitorsTest, EventsReachOnlyListedPlanes)
{
    gfxEffectMonitors_Create(spec);
    const gfxPlaneEffectsListener* planes = gfxPlaneEffectsListener::GetInstance();
    // Damage and death of a ship, a vehicle and an unlisted id; damage of the AI fighter.
    for (int32_t target : {7, 1, 99, 4})
        m_events->RaiseDamageEffect(evEvent_DamageEffect(0, target, 5.0f));
    evEvent_EntityDead dead;
    dead.entityId = 7;
    m_events->RaiseEntityDead(dead);
    // No weapon system: the projectile slot is not in use and the launch is ignored.
    evEvent_ProjectileFired fired;
    fired.projectileIndex = 3;
    fired.launchPointIndex = 4;
    m_events->RaiseProjectileFired(fired);
    // The counts are read only after this call, which delivers the raised events.
    m_events->DispatchEvents();

    // Summing over all planes catches an event that was routed to the wrong handler; checking
    // handler 4 alone would miss it.
    int32_t damage = 0, deaths = 0, launches = 0;
    for (const gfxPlaneEffectsListener::UpdateEntry& entry : planes->GetUpdateList())
    {
        damage += entry.handler->GetGameEventCount(0);
        deaths += entry.handler->GetGameEventCount(2);
        launches += entry.handler->GetGameEventCount(6);
    }
    EXPECT_EQ(damage, 1);
    // Together with the sum of 1 this proves that no other plane counted the hit.
    EXPECT_EQ(planes->GetHandler(4)->GetGameEventCount(0), 1);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(launches, 0);
}
} // namespace
