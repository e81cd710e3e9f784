/*
 * Checks how an entity's component records are found and when reading them is reported. The tests
 * but the last build a three-entity mission through the fixture; some then mark update groups as
 * run in the manager's phase flags before reading through the entity accessors or the array views.
 * A read is judged by the pointer it gives and, where the phases matter, by the text it leaves in
 * the log. The turret count hook is in place before any mission is built and is put back in
 * TearDown.
 */
#include <gtest/gtest.h>

#include <string>

#include "AI/World/AI_ComponentAccess.h"
#include "AI_EntityManagerTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// Entity 1 has three turrets, every other entity none.
uint32_t ThreeTurretsForEntityOne(const aiEntityPlacement* placement)
{
    return placement->entityID == 1 ? 3u : 0u;
}

class ComponentAccessTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        aiComponentCountHooks hooks;
        hooks.turrets = ThreeTurretsForEntityOne;
        aiComponent_SetCountHooks(hooks);
    }
    void TearDown() override
    {
        // The hooks are set through a free function and outlive the fixture, so without this a
        // later test would also find three turrets on entity 1.
        aiComponent_SetCountHooks(aiComponentCountHooks());
        EntityManagerTest::TearDown();
    }

    // 0 the player, 1 another aircraft with turrets, 2 a building.
    aiEntityManager& BuildMission()
    {
        // The ids follow the order of these calls, and the turret hook, the player id below and
        // the case tables rely on it.
        Add({aiEntityType_PlayerAircraft});
        Add({aiEntityType_ComplexAIAircraft});
        Add({aiEntityType_Building});
        meGameState::GetInstance()->SetPlayerEntityId(0);
        return Build();
    }

    void* TableElement(int32_t id, int32_t component)
    {
        // Goes by type, slot and component straight to the table, past the entity's own records,
        // so it gives an address to compare the accessors with. The id must name an existing
        // entity.
        const aiEntity& entity = *m_manager->GetEntity(id);
        return m_manager->GetComponents(entity.currentType)->GetElement(entity.m_componentSlot, component);
    }
};

// The groups that have run: 2 player physics, 3 the other physics, 4 logic, 5 the rest.
void SetGroupsRun(aiEntityPhaseFlags& phases, int32_t lastGroup)
{
    // The groups are cumulative: 3 sets the network, player and physics flags and clears the other
    // two, and 0 clears all five.
    phases.networkPhysicsDone = lastGroup >= 1 ? 1 : 0;
    phases.playerFlightDone = lastGroup >= 2 ? 1 : 0;
    phases.physicsDone = lastGroup >= 3 ? 1 : 0;
    phases.logicDone = lastGroup >= 4 ? 1 : 0;
    phases.aiJobsDone = lastGroup >= 5 ? 1 : 0;
}
} // namespace

TEST_F(ComponentAccessTest, JobUnsafeReadsFollowTheGroupsThatWriteTheRecord)
{
    aiEntityManager& manager = BuildMission();
    typedef void* (aiEntity::*Accessor)() const;
    struct Case
    {
        int32_t groupsRun;
        int32_t id;
        Accessor accessor;
        const char* component; // null: the read is safe
    };
    // Physics turns safe earlier for the player, after group 2, than for entity 1, after group 3.
    // Logic is still reported after group 4 and is quiet after group 5.
    const Case cases[] = {
        {2, 0, &aiEntity::GetPhysicsData, nullptr},
        {2, 1, &aiEntity::GetPhysicsData, "Physics"},
        {1, 0, &aiEntity::GetPhysicsData, "Physics"},
        {3, 1, &aiEntity::GetPhysicsData, nullptr},
        {3, 1, &aiEntity::GetKnowledgeData, "Knowledge"},
        {4, 0, &aiEntity::GetLogicData, "Logic"},
        {4, 1, &aiEntity::GetLogicData, "Logic"},
        {4, 1, &aiEntity::GetControlsData, "Controls"},
        {4, 1, &aiEntity::GetTurretData, "Turret"},
        {4, 1, &aiEntity::GetAvoidanceData, "AvoidanceData"},
        {4, 1, &aiEntity::GetNetworkPhysicsData, "NetworkPhysics"},
        {4, 2, &aiEntity::GetTokensData, "Tokens"},
        {5, 1, &aiEntity::GetLogicData, nullptr},
        {5, 1, &aiEntity::GetTurretData, nullptr},
        {5, 2, &aiEntity::GetPhysicsData, nullptr},
    };
    for (const Case& c : cases)
    {
        SetGroupsRun(manager.GetPhaseFlags(), c.groupsRun);
        const aiEntity& entity = *manager.GetEntity(c.id);
        // A new capture for each row keeps a warning from an earlier row out of the search below.
        twLogCapture log;
        // An unsafe read still gives the record; the check logs and does not block.
        EXPECT_NE((entity.*c.accessor)(), nullptr) << c.id << " after group " << c.groupsRun;
        if (c.component != nullptr)
        {
            const std::string expected = std::string("Job-unsafe reading of entity type ") +
                                         k_aiEntityTypeNames[entity.currentType] + " component data " + c.component;
            EXPECT_NE(log.Text().find(expected), std::string::npos) << expected << " after group " << c.groupsRun;
        }
        else
        {
            EXPECT_EQ(log.Text().find("Job-unsafe"), std::string::npos) << c.id << " after group " << c.groupsRun;
        }
    }
}

TEST_F(ComponentAccessTest, OwnRecordsSkipTheCheck)
{
    aiEntityManager& manager = BuildMission();
    // With no group run even the physics flags are clear, so a silent log must come from the
    // entity having its own record.
    SetGroupsRun(manager.GetPhaseFlags(), 0);
    aiEntity& entity = *manager.GetEntity(1);
    uint8_t own[aiComponentSize_aiLogicComplex] = {};
    entity.m_componentCache[aiEntityComponentType_Logic] = own;
    entity.m_componentCacheMask |= 1u << aiEntityComponentType_Logic;
    twLogCapture log;
    EXPECT_EQ(entity.GetLogicData(), own);
    const aiEntityComponentArray view = aiEntityComponentArray::FromLogic(entity);
    EXPECT_EQ(view.first, own);
    EXPECT_EQ(view.count, 1u);
    EXPECT_EQ(log.Text().find("Job-unsafe"), std::string::npos);
    // The table's record is another one.
    EXPECT_NE(TableElement(1, aiEntityComponentType_Logic), static_cast<void*>(own));
}

TEST_F(ComponentAccessTest, MissingComponentsAndZeroCountsGiveNull)
{
    aiEntityManager& manager = BuildMission();
    const aiEntity& player = *manager.GetEntity(0);
    const aiEntity& building = *manager.GetEntity(2);
    // A building has no Logic; the player owns no turret.
    EXPECT_EQ(building.GetLogicData(), nullptr);
    EXPECT_EQ(player.GetTurretData(), nullptr);
    // The numbers just below and just past the valid components give null instead of indexing a
    // table.
    EXPECT_EQ(aiEntity_GetComponentData(player, -1), nullptr);
    EXPECT_EQ(aiEntity_GetComponentData(player, aiEntityComponentType_Count), nullptr);

    const aiEntityComponentArray none = aiEntityComponentArray::FromLogic(building);
    EXPECT_EQ(none.first, nullptr);
    EXPECT_EQ(none.count, 0u);
    const aiEntityComponentArray noTurrets = aiEntityComponentArray::FromTurrets(player);
    EXPECT_EQ(noTurrets.first, nullptr);
    EXPECT_EQ(noTurrets.count, 0u);
    // An empty view refuses index 0 too, so a caller may test the result of At instead of the
    // count.
    EXPECT_EQ(noTurrets.At(0), nullptr);
}

TEST_F(ComponentAccessTest, ViewsOfOneAndManyInstances)
{
    aiEntityManager& manager = BuildMission();
    const aiEntity& aircraft = *manager.GetEntity(1);

    const aiEntityComponentArray physics = aiEntityComponentArray::FromPhysics(aircraft);
    EXPECT_EQ(physics.count, 1u);
    EXPECT_EQ(physics.first, TableElement(1, aiEntityComponentType_Physics));
    EXPECT_EQ(physics.stride, aiComponentSize_aiFlightPhysicsComplex);

    const aiEntityComponentArray turrets = aiEntityComponentArray::FromTurrets(aircraft);
    EXPECT_EQ(turrets.count, 3u);
    EXPECT_EQ(turrets.first, aircraft.GetTurretData());
    EXPECT_EQ(turrets.stride, aiComponentSize_aiTurret);
    // Index 2 is the third record, two strides past the first; index 3 equals the count and gives
    // null.
    EXPECT_EQ(turrets.At(2), static_cast<uint8_t*>(turrets.first) + 2 * aiComponentSize_aiTurret);
    EXPECT_EQ(turrets.At(3), nullptr);

    // One view per record layout.
    EXPECT_EQ(aiEntityComponentArray::FromKnowledge(aircraft).count, 1u);
    EXPECT_EQ(aiEntityComponentArray::FromControls(aircraft).count, 1u);
    EXPECT_EQ(aiEntityComponentArray::FromAvoidanceData(aircraft).count, 1u);
    EXPECT_EQ(aiEntityComponentArray::FromNetworkPhysics(aircraft).first,
              TableElement(1, aiEntityComponentType_NetworkPhysics));
}

TEST(ComponentAccess, WithoutAManagerOnlyOwnRecordsAreFound)
{
    aiEntity entity;
    entity.currentType = aiEntityType_Building;
    // The mask is still 0 and there is no manager to ask for a table, so there is nothing to
    // return.
    EXPECT_EQ(entity.GetPhysicsData(), nullptr);
    uint8_t own[aiComponentSize_aiPhysics] = {};
    entity.m_componentCache[aiEntityComponentType_Physics] = own;
    entity.m_componentCacheMask = 1u << aiEntityComponentType_Physics;
    EXPECT_EQ(entity.GetPhysicsData(), own);
    EXPECT_EQ(aiEntityComponentArray::FromPhysics(entity).count, 1u);
}
