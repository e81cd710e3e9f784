/*
 * Builds small missions through the EntityManagerTest fixture and checks how aiEntityManager
 * creates, finds, activates, saves and destroys their contents. A test describes entities with Add
 * and lists with AddList, then calls Build, which leaves the manager in m_manager; entity ids
 * follow the order of the Add calls from 0. The manager is a singleton, so a test that builds
 * twice resets m_manager in between, and references into the old manager end there. Game state,
 * attacker hooks and the database root are reached globally, so tests set them before use and some
 * put them back afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Flight/AI_LgcY_Physics.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Mission/AI_Waypoint.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Sound/SO_PlaneFilter.h"
#include "AI_EntityManagerTestSupport.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"

// Pins both sequences in full, because destruction is not simply construction reversed:
// aiDamageFactorManager is created last and also destroyed last, while the entity lists go first.
// Adding or moving a sub-manager means changing both lists here.
TEST_F(EntityManagerTest, ConstructionAndDestructionOrders)
{
    Add({aiEntityType_PlayerAircraft});
    meGameState::GetInstance()->SetPlayerEntityId(0);
    AddList(4, "0");
    Build();
    const std::vector<std::string> created = {
        "+aiPlayerEffectsListener", "+aiLittlePeopleManager", "+pipes", "+aiQueryManager", "+aiWingmenManager",
        "+aiDeathCutsceneManager", "+aiPlayerSupport", "+aiMission", "+aiCrewManager", "+componentTables",
        "+aiSquadManager", "+entityLists", "+aiDamageFactorManager",
    };
    EXPECT_EQ(aiManagerRecord_Get(), created);
    EXPECT_EQ(aiEntityManager::GetInstance(), m_manager.get());
    EXPECT_EQ(aiQueryManager::GetInstance()->GetCapacity(), 4u);  // four query slots per entity
    // Emptied so that the second comparison sees the destruction entries alone and not the
    // thirteen creation entries before them.
    aiManagerRecord_Get().clear();
    m_manager.reset();
    const std::vector<std::string> destroyed = {
        "-entityLists", "-aiCrewManager", "-aiWingmenManager", "-componentTables", "-aiSquadManager", "-aiMission",
        "-aiDeathCutsceneManager", "-aiPlayerSupport", "-aiQueryManager", "-pipes", "-aiLittlePeopleManager",
        "-aiPlayerEffectsListener", "-aiDamageFactorManager",
    };
    EXPECT_EQ(aiManagerRecord_Get(), destroyed);
    // Both singleton pointers must be null again once the manager is gone, or a later Build would
    // run into the stale instance.
    EXPECT_EQ(aiEntityManager::GetInstance(), nullptr);
    EXPECT_EQ(aiQueryManager::GetInstance(), nullptr);
}

TEST_F(EntityManagerTest, SecondManagerIsFatal)
{
    Add({aiEntityType_Building});
    Build();
    // Declared outside the death statement, so that the constructor of the second manager is what
    // ends the process. EXPECT_DEATH runs its statement in a child process, which leaves the first
    // manager in this one untouched.
    aiEntityManagerMission empty;
    EXPECT_DEATH(aiEntityManager second(empty),
                 "Singleton initialised twice.  Can't tell you which one <template>, need to check the callstack.");
}

TEST_F(EntityManagerTest, TablesCapacitiesAndPipes)
{
    // 2 simple, 1 complex, 1 player aircraft, 2 complex and 1 simple vehicles, 1 ship, 1 locomotive,
    // 1 group of people, 2 anchors.
    for (aiEntityType type :
         {aiEntityType_SimpleAIAircraft, aiEntityType_SimpleAIAircraft, aiEntityType_ComplexAIAircraft,
          aiEntityType_PlayerAircraft, aiEntityType_ComplexVehicle, aiEntityType_ComplexVehicle,
          aiEntityType_SimpleVehicle, aiEntityType_Ship, aiEntityType_TrainLocomotive, aiEntityType_LittlePeopleGroup,
          aiEntityType_Anchor, aiEntityType_Anchor})
        Add({type});
    // Id 3 is the player aircraft, the fourth entity added above. The order of that list also
    // fixes the ids used in the slot checks further down.
    meGameState::GetInstance()->SetPlayerEntityId(3);
    aiEntityManager& manager = Build();
    struct Case
    {
        aiEntityType type;
        int32_t capacity;
    };
    // Capacities follow the mission's contents, and a type that is absent still has a table, with
    // capacity 0. The dying types get room too: three vehicles give three dying vehicle slots and
    // one ship gives one dying ship slot, but the four aircraft give only two dying aircraft
    // slots.
    const Case cases[] = {
        {aiEntityType_SimpleAIAircraft, 2}, {aiEntityType_ComplexAIAircraft, 1}, {aiEntityType_PlayerAircraft, 1},
        {aiEntityType_DyingAircraft, 2},    {aiEntityType_Building, 0},          {aiEntityType_ComplexVehicle, 2},
        {aiEntityType_DyingVehicle, 3},     {aiEntityType_Ship, 1},              {aiEntityType_DyingShip, 1},
        {aiEntityType_Anchor, 2},           {aiEntityType_FlakGun, 0},
    };
    for (const Case& c : cases)
    {
        // ASSERT rather than EXPECT, since the next line dereferences the table.
        ASSERT_NE(manager.GetComponents(c.type), nullptr) << k_aiEntityTypeNames[c.type];
        EXPECT_EQ(manager.GetComponents(c.type)->GetCapacity(), c.capacity) << k_aiEntityTypeNames[c.type];
    }
    // 80 x (player, 3 vehicles, locomotive, people) + 146 x complex aircraft.
    EXPECT_EQ(manager.GetRemoteCallPipeCapacity(), 80u * 6 + 146u);
    // One results slot for each of the twelve entities.
    EXPECT_EQ(manager.GetResultsSlotCount(), 12u);
    EXPECT_EQ(manager.GetCollisionModelPoolCount(), 10u);
    // Every entity has its slot: the first of a type slot 0.
    EXPECT_EQ(manager.GetEntity(0)->m_componentSlot, 0);
    // Slots count per type, not per mission: entity 1 is the second simple aircraft and gets slot
    // 1, while entity 10 is the first anchor and starts again at 0.
    EXPECT_EQ(manager.GetEntity(1)->m_componentSlot, 1);
    EXPECT_EQ(manager.GetEntity(10)->m_componentSlot, 0);
    EXPECT_EQ(manager.GetAnchors().size(), 2u);
    EXPECT_EQ(manager.GetLocomotives().size(), 1u);
    // The AI jobs count as done straight after construction, before a first frame has run.
    EXPECT_EQ(manager.GetPhaseFlags().aiJobsDone.load(), 1);
}

TEST_F(EntityManagerTest, LookupsAndZeroHealth)
{
    // Zero health at placement makes the entity dead as soon as it is built, with no damage event
    // needed.
    Add({aiEntityType_Building, 0.0f});
    Add({aiEntityType_Building, 50.0f});
    Add({aiEntityType_Anchor});
    aiEntityManager& manager = Build();
    EXPECT_TRUE(manager.GetEntity(0)->IsDead());
    EXPECT_FALSE(manager.GetEntity(1)->IsDead());
    // Three entities give ids 0 to 2, so 3 is the first id past the end. Ids outside the range
    // yield null instead of an assertion, which callers such as the NearestMember test rely on.
    EXPECT_EQ(manager.GetEntity(3), nullptr);
    EXPECT_EQ(manager.GetEntity(-1), nullptr);
    EXPECT_EQ(manager.FindEntityByPlacementId(1), manager.GetEntity(1));
    EXPECT_EQ(manager.FindEntityByPlacementId(7), nullptr);
    // The second argument limits how many characters are compared, and 0 compares the whole name.
    // With 6, "entity9" is cut to "entity", which already fits the first entity, so the result is
    // 0 although no entity 9 exists.
    EXPECT_EQ(manager.FindEntityIdByName("entity1", 0), 1);
    EXPECT_EQ(manager.FindEntityIdByName("entity9", 6), 0);
    EXPECT_EQ(manager.FindEntityIdByName("nobody", 0), -1);
    EXPECT_EQ(manager.FindAnchorByPlacementId(2), manager.GetEntity(2));
    // Placement id 1 exists but belongs to a building, so the anchor lookup must not return it.
    EXPECT_EQ(manager.FindAnchorByPlacementId(1), nullptr);
    EXPECT_EQ(manager.FindPositionableByPlacementId(1, true), nullptr);
    EXPECT_NE(manager.FindPositionableByPlacementId(1, false), nullptr);

    // Waypoints placed on entities find them through the manager while it lives.
    aiWaypointEntityLookup lookup = aiWaypoint_GetEntityLookup();
    // The hook is a plain callable that gets no manager passed in, so it has to be there before
    // the calls below can be made.
    ASSERT_NE(lookup, nullptr);
    manager.GetEntity(1)->SetPosition(maVector3D(1.0f, 2.0f, 3.0f), true);
    maVector3D position(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(lookup(1, &position));
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_FALSE(lookup(7, &position));
    // From here on the reference called manager is dangling, so only the global hook is examined.
    // It must be cleared with the manager, or waypoints would go on asking a destroyed object.
    m_manager.reset();
    EXPECT_EQ(aiWaypoint_GetEntityLookup(), nullptr);
}

TEST_F(EntityManagerTest, MissingLocalPlayerIsLoggedAndConstructionGoesOn)
{
    struct Case
    {
        const char* what;
        int32_t playerId;
        const char* message;
    };
    // The mission has two entities, a simple aircraft as 0 and a player aircraft as 1. Ids -1 and
    // 5 find no entity, id 0 finds one that cannot serve as the player and gets a different
    // message, and id 1 must log nothing about a local player.
    const Case cases[] = {
        {"no player", -1, "There is no local player in the aiEntityManager"},
        {"player id out of range", 5, "There is no local player in the aiEntityManager"},
        {"player is not a player aircraft", 0, "The local player in aiEntityManager has no target manager."},
        {"player aircraft", 1, nullptr},
    };
    Add({aiEntityType_SimpleAIAircraft});
    Add({aiEntityType_PlayerAircraft});
    for (const Case& c : cases)
    {
        meGameState::GetInstance()->SetPlayerEntityId(c.playerId);
        // Capturing has to start before Build, because the messages are written during
        // construction.
        twLogCapture log;
        Build();
        EXPECT_NE(aiEntityManager::GetInstance(), nullptr) << c.what;
        if (c.message != nullptr)
            EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.what;
        else
            EXPECT_EQ(log.Text().find("local player"), std::string::npos) << c.what;
        // Only one manager may exist at a time, so it goes before the next turn builds another
        // from the same two entities.
        m_manager.reset();
    }
}

TEST_F(EntityManagerTest, Activation)
{
    Add({aiEntityType_SimpleAIAircraft});
    Add({aiEntityType_Anchor});
    // The false makes this entity start inactive, so ActivateInitialEntities passes it over and it
    // lands in the inactive list.
    Add({aiEntityType_ComplexAIAircraft, 100.0f, false});
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    aiEntityActivationList& active = manager.GetActiveList();
    // The lists are refreshed before they are read here and below; changes made by activation are
    // looked at only after a Refresh.
    active.Refresh();
    manager.GetInactiveList().Refresh();
    EXPECT_EQ(active.GetEntities(), (std::vector<aiEntity*>{manager.GetEntity(0), manager.GetEntity(1)}));
    EXPECT_EQ(manager.GetInactiveList().GetEntities(), (std::vector<aiEntity*>{manager.GetEntity(2)}));
    aiEntityComponents* simple = manager.GetComponents(aiEntityType_SimpleAIAircraft);
    EXPECT_EQ(simple->GetStatus(0), aiComponentStatus_Active);
    EXPECT_EQ(simple->GetActiveByte(0), 0x81);

    struct Step
    {
        const char* what;
        bool activate;
        int32_t id;
        bool result;
    };
    // The steps run in order and build on each other. Entity 0 is already active, so activating it
    // again returns false; it is then switched off, refused a second time and switched on again.
    // Ids -1 and 3 lie just outside the range 0 to 2.
    const Step steps[] = {
        {"second activation", true, 0, false},  {"deactivate", false, 0, true},
        {"second deactivation", false, 0, false}, {"reactivate", true, 0, true},
        {"id below range", true, -1, false},    {"id above range", false, 3, false},
    };
    for (const Step& step : steps)
    {
        twLogCapture log;
        EXPECT_EQ(step.activate ? manager.ActivateEntity(step.id) : manager.DeactivateEntity(step.id), step.result)
            << step.what;
        // A refused id is also logged under the name of the called function. Repeating a state
        // that already holds just returns false, and its log is not checked.
        if (step.id < 0 || step.id >= 3)
        {
            EXPECT_NE(log.Text().find(step.activate ? "ActivateEntity" : "DeactivateEntity"), std::string::npos)
                << step.what;
        }
    }

    // An anchor leaves the active anchors when deactivated and only RegisterAnchor brings it back.
    aiEntity* anchor = manager.GetEntity(1);
    // Registering twice must leave a single entry, so the size checked below is 1 and not 2.
    manager.RegisterAnchor(anchor);
    manager.RegisterAnchor(anchor);
    EXPECT_EQ(manager.GetActiveAnchors().size(), 1u);
    EXPECT_TRUE(manager.DeactivateEntity(1));
    EXPECT_TRUE(manager.GetActiveAnchors().empty());
    EXPECT_TRUE(manager.ActivateEntity(1));
    EXPECT_TRUE(manager.GetActiveAnchors().empty());

    // During a restore the slot changes but the lists are left alone.
    active.Refresh();
    // A copy, not a reference, so that it keeps the contents from before the activation.
    const std::vector<aiEntity*> before = active.GetEntities();
    meCheckpointManager::CreateInstance()->SetState(meCheckpointState_Restoring);
    // Entity 2 started inactive. The call succeeds and its component slot turns active, yet the
    // active list must stay as it was even after a Refresh.
    EXPECT_TRUE(manager.ActivateEntity(2));
    EXPECT_EQ(manager.GetComponents(aiEntityType_ComplexAIAircraft)->GetStatus(0), aiComponentStatus_Active);
    active.Refresh();
    EXPECT_EQ(active.GetEntities(), before);
    // The restoring state is left first, then OnCheckpointRestored brings the lists in line with
    // the slots. That is when entity 2 moves from the inactive to the active list.
    meCheckpointManager::GetInstance()->SetState(0);
    manager.OnCheckpointRestored();
    active.Refresh();
    manager.GetInactiveList().Refresh();
    EXPECT_EQ(active.GetEntities(),
              (std::vector<aiEntity*>{manager.GetEntity(0), manager.GetEntity(1), manager.GetEntity(2)}));
    EXPECT_TRUE(manager.GetInactiveList().GetEntities().empty());
}

// Reading a component before the phase that writes it has finished is logged, but the element is
// still returned. An entity's component cache answers without that check.
TEST_F(EntityManagerTest, JobUnsafeReadsAndTheComponentCache)
{
    Add({aiEntityType_PlayerAircraft});
    Add({aiEntityType_SimpleAIAircraft});
    meGameState::GetInstance()->SetPlayerEntityId(0);
    aiEntityManager& manager = Build();
    aiEntityPhaseFlags& phases = manager.GetPhaseFlags();
    // Between the player flight and the physics phases.
    phases.SetAll(0);
    // With just this flag set, the player's physics may be read, while AI physics and the player's
    // logic may not.
    phases.playerFlightDone = 1;
    struct Case
    {
        const char* what;
        int32_t id;
        aiEntityComponentType component;
        bool cached;
        const char* message;
    };
    // The uncached cases of an entity come before its cached one, because RebuildComponentCache
    // changes the entity and the effect lasts into later turns.
    const Case cases[] = {
        {"player physics", 0, aiEntityComponentType_Physics, false, nullptr},
        {"AI physics", 1, aiEntityComponentType_Physics, false,
         "Job-unsafe reading of entity type SimpleAIAircraft component data Physics"},
        {"player logic", 0, aiEntityComponentType_Logic, false,
         "Job-unsafe reading of entity type PlayerAircraft component data Logic"},
        {"AI physics cached", 1, aiEntityComponentType_Physics, true, nullptr},
        {"player logic cached", 0, aiEntityComponentType_Logic, true, nullptr},
    };
    for (const Case& c : cases)
    {
        aiEntity& entity = *manager.GetEntity(c.id);
        if (c.cached)
            manager.RebuildComponentCache(entity);
        twLogCapture log;
        void* element = manager.GetComponent(entity, c.component);
        EXPECT_NE(element, nullptr) << c.what;
        // Warned or not, cached or not, the pointer must be the one the component table gives for
        // the entity's slot.
        EXPECT_EQ(element, manager.GetComponents(entity.currentType)->GetElement(entity.m_componentSlot, c.component))
            << c.what;
        if (c.message != nullptr)
            EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.what;
        else
            EXPECT_EQ(log.Text().find("Job-unsafe"), std::string::npos) << c.what;
    }
    // Multi-instance components are never cached.
    EXPECT_EQ(manager.GetEntity(0)->m_componentCacheMask & (1u << aiEntityComponentType_Turret), 0u);
    EXPECT_EQ(manager.GetComponent(*manager.GetEntity(1), aiEntityComponentType_Turret), nullptr);
}

TEST_F(EntityManagerTest, TypeChangeKeepsAnActiveEntityActive)
{
    Add({aiEntityType_ComplexAIAircraft});
    Add({aiEntityType_ComplexAIAircraft});
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    aiEntity& entity = *manager.GetEntity(1);
    // The entity sits in slot 1 of its old table and moves to slot 0 of the new one, as slots are
    // given out per table. The old slot becomes free, the active state is carried over, and the
    // entity's type and slot number are updated to match.
    const int32_t slot = manager.ChangeEntityComponents(aiEntityType_ComplexAIAircraft, entity.m_componentSlot,
                                                        aiEntityType_DyingAircraft, &entity);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(entity.currentType, aiEntityType_DyingAircraft);
    EXPECT_EQ(entity.m_componentSlot, 0);
    EXPECT_EQ(manager.GetComponents(aiEntityType_DyingAircraft)->GetStatus(0), aiComponentStatus_Active);
    EXPECT_EQ(manager.GetComponents(aiEntityType_ComplexAIAircraft)->GetStatus(1), aiComponentStatus_Free);
    EXPECT_EQ(manager.GetComponent(entity, aiEntityComponentType_Physics),
              manager.GetComponents(aiEntityType_DyingAircraft)->GetElement(0, aiEntityComponentType_Physics));
    // The dying type has physics but no logic, so the lookup must give null and not a pointer into
    // the old table.
    EXPECT_EQ(manager.GetComponent(entity, aiEntityComponentType_Logic), nullptr);
    // Deactivation returns true only for an active entity, so this shows that the manager still
    // counts it as active after the change.
    EXPECT_TRUE(manager.DeactivateEntity(1));
}

TEST_F(EntityManagerTest, CheckpointOfTheTablesReadsBackByteEqual)
{
    Add({aiEntityType_Ship});
    Add({aiEntityType_Building});
    Add({aiEntityType_Ship, 100.0f, false});
    std::vector<uint8_t> image(4096);
    uint32_t used = 0;
    {
        aiEntityManager& manager = Build();
        manager.ActivateInitialEntities();
        utlSerialSaver saver(image.data(), uint32_t(image.size()));
        ASSERT_TRUE(manager.SerialiseComponentTables(saver));
        used = saver.GetUsed();
        m_manager.reset();
    }
    aiEntityManager& manager = Build();
    // Build alone leaves the ship inactive, and ActivateInitialEntities is not called this time.
    // The active status seen after loading can therefore only come from the image.
    EXPECT_EQ(manager.GetComponents(aiEntityType_Ship)->GetStatus(0), aiComponentStatus_Inactive);
    // The loader gets just the bytes written, not the whole 4096-byte buffer.
    utlSerialLoader loader(image.data(), used);
    ASSERT_TRUE(manager.SerialiseComponentTables(loader));
    EXPECT_EQ(manager.GetComponents(aiEntityType_Ship)->GetStatus(0), aiComponentStatus_Active);
    std::vector<uint8_t> again(4096);
    utlSerialSaver saver(again.data(), uint32_t(again.size()));
    ASSERT_TRUE(manager.SerialiseComponentTables(saver));
    // The sizes must agree before the contents are compared, since both ranges below are cut to
    // the same length.
    ASSERT_EQ(saver.GetUsed(), used);
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + used),
              std::vector<uint8_t>(image.begin(), image.begin() + used));
}

TEST_F(EntityManagerTest, PlaneSoundRamp)
{
    Add({aiEntityType_Building});
    aiEntityManager& manager = Build();
    // Without a started ramp, an update leaves the filter off.
    manager.UpdatePlaneSoundFilter(0.5f);
    EXPECT_FALSE(soPlaneFilter_Get().on);
    manager.StartPlaneSoundRamp(0);
    // The second start while a ramp is pending must change nothing; the steps below show one ramp
    // of normal length.
    manager.StartPlaneSoundRamp(0);
    struct Step
    {
        float parameter;
        bool on;
    };
    // Ramp of 3 seconds in 1.5-second steps: 5000, then 13500, then the end value.
    const Step steps[] = {{5000.0f, true}, {13500.0f, true}, {22000.0f, true}};
    for (const Step& step : steps)
    {
        manager.UpdatePlaneSoundFilter(1.5f);
        EXPECT_FLOAT_EQ(soPlaneFilter_Get().parameter0, step.parameter);
        EXPECT_EQ(soPlaneFilter_Get().on, step.on);
    }
    manager.UpdatePlaneSoundFilter(1.0f);
    EXPECT_FALSE(soPlaneFilter_Get().on);
}

TEST_F(EntityManagerTest, InvalidEntityListsAreFatal)
{
    struct Case
    {
        int32_t id;
        const char* members;
    };
    // A list with no members, one with a valid and an invalid member, and one with an invalid
    // member alone. Entity 0 is itself a valid member, so in the second list it is the -1 that is
    // fatal.
    const Case cases[] = {{7, ""}, {8, "0,-1"}, {9, "-1"}};
    Add({aiEntityType_Building});
    for (const Case& c : cases)
    {
        AddList(c.id, c.members);
        // The text is used as a regular expression, so the parentheses around the id are escaped.
        std::string message = "aiEntityList\\(" + std::to_string(c.id) +
                              "\\) has an invalid entities or zero inside it.  This is going to cause all sorts of "
                              "problems.";
        EXPECT_DEATH(Build(), message) << c.members;
        // Build dies in a child process, so no manager exists here and the loop can go on. The bad
        // list is removed so that the next message comes from the next list.
        m_lists.clear();
    }
}

TEST_F(EntityManagerTest, ListBoundsCountLiveActiveMembers)
{
    Add({aiEntityType_Building, 100.0f, true, maVector3D(0.0f, 0.0f, 0.0f)});
    Add({aiEntityType_Building, 100.0f, true, maVector3D(10.0f, 0.0f, 0.0f)});
    Add({aiEntityType_Building, 100.0f, true, maVector3D(0.0f, 4.0f, 2.0f)});
    Add({aiEntityType_Building, 100.0f, true, maVector3D(500.0f, 500.0f, 500.0f)});
    AddList(1, "0,1,2,3");
    aiEntityManager& manager = Build();
    aiRuntimeEntityList* list = manager.GetEntityList(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(manager.GetEntityList(2), nullptr);
    // Nothing active yet.
    list->UpdateBounds();
    // With no live active member the bounds fall back to a zero radius at the origin.
    EXPECT_EQ(list->GetLiveCount(), 0u);
    EXPECT_EQ(list->GetRadius(), 0.0f);
    EXPECT_EQ(list->GetCentre().x, 0.0f);
    EXPECT_EQ(list->GetCentre().y, 0.0f);
    EXPECT_EQ(list->GetCentre().z, 0.0f);

    manager.ActivateInitialEntities();
    EXPECT_TRUE(list->IsDirty());
    // Set directly on the entity, which by itself does not mark the list dirty as far as this test
    // shows; the list is already dirty from the activation, and the next UpdateBounds takes the
    // flag into account.
    manager.GetEntity(3)->m_stateFlags |= aiEntityFlag_Dying;
    list->UpdateBounds();
    EXPECT_FALSE(list->IsDirty());
    // The dying member stays among the active members but not in the bounds.
    EXPECT_EQ(list->GetActiveMembers().size(), 4u);
    EXPECT_EQ(list->GetLiveCount(), 3u);
    // The centre is the middle of the box around the live members: x from 0 to 10, y from 0 to 4
    // and z from 0 to 2 give (5, 2, 1). Counting entity 3 would move it to (250, 250, 250).
    EXPECT_FLOAT_EQ(list->GetCentre().x, 5.0f);
    EXPECT_FLOAT_EQ(list->GetCentre().y, 2.0f);
    EXPECT_FLOAT_EQ(list->GetCentre().z, 1.0f);
    // The radius is the largest half extent of the box, here 5 along x, and not the distance to
    // the farthest member, which would be about 5.48.
    EXPECT_FLOAT_EQ(list->GetRadius(), 5.0f);

    manager.DeactivateEntity(1);
    EXPECT_TRUE(list->IsDirty());
    list->UpdateBounds();
    EXPECT_EQ(list->GetActiveMembers().size(), 3u);
    // Members 0 and 2 remain, with half extents 0, 2 and 1, so the radius shrinks to 2.
    EXPECT_FLOAT_EQ(list->GetRadius(), 2.0f);
}

namespace
{
// Ignores the context pointer. In NearestMember it lets through ids 0, 2 and 4.
bool OnlyEven(const aiEntity* member, void*)
{
    return member->GetId() % 2 == 0;
}
} // namespace

TEST_F(EntityManagerTest, NearestMember)
{
    // Members 3 and 1 lie at the same distance from the origin; 3 comes first in the list.
    Add({aiEntityType_Building, 100.0f, true, maVector3D(0.0f, 0.0f, 1.0f)});
    Add({aiEntityType_Building, 100.0f, true, maVector3D(0.0f, 5.0f, 0.0f)});
    Add({aiEntityType_Building, 100.0f, true, maVector3D(9.0f, 0.0f, 0.0f)});
    Add({aiEntityType_Building, 100.0f, true, maVector3D(-5.0f, 0.0f, 0.0f)});
    Add({aiEntityType_Building, 100.0f, false, maVector3D(0.0f, 0.0f, 0.5f)});
    AddList(3, "3,1,2,0,4");
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    // Entity 0 is dead and entity 4 was never activated. Both are nearer to the origin than the
    // others, so a search that failed to skip them would return the wrong id.
    manager.GetEntity(0)->m_stateFlags |= aiEntityFlag_Dead;
    const aiRuntimeEntityList& list = *manager.GetEntityList(3);
    const maVector3D origin(0.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* what;
        int32_t exclude;
        aiRuntimeEntityList::Predicate predicate;
        bool boxed;
        maVector3D low, high;
        int32_t expected;
    };
    const maVector3D any(0.0f, 0.0f, 0.0f);
    // Distances from the origin are 5 for members 3 and 1 and 9 for member 2. OnlyEven leaves
    // member 2, as 0 and 4 are already out. The first box shuts out member 3 at x = -5 but holds 1
    // and 2 on its edges, and 1 is nearer. An empty result is -1.
    const Case cases[] = {
        {"equal distance: earlier member", -1, nullptr, false, any, any, 3},
        {"excluded", 3, nullptr, false, any, any, 1},
        {"predicate", -1, OnlyEven, false, any, any, 2},
        {"box, bounds included", -1, aiRuntimeEntityList::AnyMember, true, maVector3D(0.0f, 0.0f, 0.0f),
         maVector3D(9.0f, 5.0f, 0.0f), 1},
        {"box around the far one", -1, aiRuntimeEntityList::AnyMember, true, maVector3D(8.0f, -1.0f, -1.0f),
         maVector3D(10.0f, 1.0f, 1.0f), 2},
        {"box with nobody", -1, aiRuntimeEntityList::AnyMember, true, maVector3D(100.0f, 100.0f, 100.0f),
         maVector3D(101.0f, 101.0f, 101.0f), -1},
    };
    for (const Case& c : cases)
    {
        // For -1 this is null, which excludes nobody.
        const aiEntity* exclude = manager.GetEntity(c.exclude);
        const int32_t found = c.boxed ? list.FindNearestMemberInBox(origin, exclude, c.predicate, c.low, c.high)
                                      : list.FindNearestMember(origin, exclude, c.predicate);
        EXPECT_EQ(found, c.expected) << c.what;
    }
}

namespace
{
// Shared by RecentAttacker, which appends to it, and the test, which clears it before each case
// and then compares the member ids and thresholds in call order.
std::vector<std::pair<int32_t, float>>& AttackerQueries()
{
    static std::vector<std::pair<int32_t, float>> queries;
    return queries;
}
// Member 2 remembers attacker 9.
bool RecentAttacker(const aiEntity* member, int32_t attacker, float threshold)
{
    // Recorded before the answer is worked out, so members that answer false show up too.
    AttackerQueries().emplace_back(member->GetId(), threshold);
    return member->GetId() == 2 && attacker == 9;
}
// Member 1 has no logic properties.
float ThreatTime(const aiEntity* member)
{
    return member->GetId() == 1 ? -1.0f : 12.0f;
}
} // namespace

TEST_F(EntityManagerTest, RecentAttackerOfList)
{
    Add({aiEntityType_SimpleAIAircraft});
    Add({aiEntityType_SimpleAIAircraft, 100.0f, false});
    Add({aiEntityType_SimpleAIAircraft, 100.0f, false});
    Add({aiEntityType_Building});
    AddList(5, "3,1,2");
    aiEntityManager& manager = Build();
    aiRuntimeEntityList_SetAttackerHooks({RecentAttacker, ThreatTime});
    const aiRuntimeEntityList& list = *manager.GetEntityList(5);
    struct Case
    {
        int32_t attacker;
        bool expected;
        std::vector<std::pair<int32_t, float>> queries;
    };
    // Buildings have no Knowledge record and are skipped; inactive members count; member 1 uses 30.
    const Case cases[] = {
        {9, true, {{1, 30.0f}, {2, 12.0f}}},
        {8, false, {{1, 30.0f}, {2, 12.0f}}},
    };
    for (const Case& c : cases)
    {
        AttackerQueries().clear();
        EXPECT_EQ(list.IsRecentAttackerOfList(c.attacker), c.expected) << c.attacker;
        EXPECT_EQ(AttackerQueries(), c.queries) << c.attacker;
    }
    // The entity form asks by the entity's id.
    EXPECT_FALSE(list.IsRecentAttackerOfList(*manager.GetEntity(2)));
    // The hooks are global and would otherwise stay in place for later tests.
    aiRuntimeEntityList_SetAttackerHooks({});
}

// The legacy flight list is rebuilt from the plane records for each manager and gone with it.
TEST_F(EntityManagerTest, TheLegacyFlightListLivesWithTheManager)
{
    // The record must be in the folder before Build, because the flight list is filled during
    // construction.
    dbFolder* planes = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/swarms/planes");
    auto* plane = new gfxSwarmActorPlaneProperties();
    plane->SetName("Spitfire");
    planes->AddObject(plane, false);
    Add({aiEntityType_PlayerAircraft});
    meGameState::GetInstance()->SetPlayerEntityId(0);
    Build();
    EXPECT_EQ(lgcyFlightModelData_Count(), 1);
    EXPECT_NE(lgcyFlightModelData_Find("Spitfire"), nullptr);
    m_manager.reset();
    EXPECT_EQ(lgcyFlightModelData_Count(), 0);
    // The test deletes the plane itself, so it first takes it out of the shared folder, which
    // would otherwise keep a pointer to a deleted object.
    planes->RemoveObject(plane);
    delete plane;
}
