// The spatial searches over the occupancy tree: enemies and enemy aces counted around an
// entity, nearest members of entity lists, the nearest harassing enemy and list queries.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Squads/AI_QueryVisitors.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Containers/UTL_AABBTree.h"
#include "TW_TestSupport.h"

namespace
{
struct Placed
{
    aiEntityType type;
    aiTeam team;
    maVector3D position;
    int32_t unitType = aiUnitType_Fighter;
    int32_t tokens = 2;          // attack tokens on it
    bool ace = false;            // an aircraft with a model skin
    bool occupied = true;        // has an occupancy node
};

// Entities placed in the entity manager's occupancy tree with records written by hand (the
// token holders from the token system), as the entity manager's update would write them.
class aiQuerySearchesTest : public LifeCycleTest
{
protected:
    void TearDown() override
    {
        m_placed.clear();
        LifeCycleTest::TearDown();
    }

    void Place(const std::vector<Placed>& placed)
    {
        m_placed = placed;
        for (const Placed& p : placed)
        {
            if (p.ace || p.type <= aiEntityType_PlayerAircraft)
            {
                auto aircraft = std::make_unique<aiAircraftEntity>();
                aircraft->modelSkin = p.ace ? "Ace" : "";
                AddOwned(std::move(aircraft), p);
            }
            else
                AddOwned(std::make_unique<aiEntity>(), p);
        }
        Build();
        m_manager->ActivateInitialEntities();
        Refresh();
        m_available = SearchesAvailable(*m_manager);
    }

    void AddOwned(std::unique_ptr<aiEntity> entity, const Placed& p)
    {
        const size_t id = m_entities.size();
        entity->type = p.type;
        entity->entityID = uint32_t(id);
        entity->m_placementID = int32_t(id);
        entity->SetName(("entity" + std::to_string(id)).c_str());
        entity->currentHealth = 100.0f;
        entity->maxHealth = 100.0f;
        entity->initialHealth = 100.0f;
        entity->SetStatus(aiPlacementStatus_Active);
        entity->position = p.position;
        entity->team = p.team;
        entity->attackTokensOnMe = p.tokens;
        entity->defendTokensOnMe = p.tokens;
        m_entities.push_back(std::move(entity));
    }

    // The searches need the entity manager's occupancy tree and the query conditions; a build
    // that has them only as stand-ins skips (the flag is set by Place).
    static bool SearchesAvailable(const aiEntityManager& manager)
    {
        aiEntityOccupancyData untargeted;
        untargeted.tokenCount = 1;
        return manager.GetOccupancyTree() != nullptr && aiQueryConditions_IsUntargeted(untargeted);
    }

    // Rewrites every placed entity's record (tokens as the token system holds them now).
    void Refresh()
    {
        utlAlignedBoxTree* tree = m_manager->GetOccupancyTree();
        if (tree == nullptr)
            return;
        tree->nodeCount = 0;
        tree->root = utlAlignedBoxTree_None;
        for (size_t i = 0; i < m_placed.size(); ++i)
        {
            aiEntity& entity = *m_manager->GetEntity(int32_t(i));
            entity.m_occupancyId = aiOccupancy_NoNode;
            if (!m_placed[i].occupied)
                continue;
            aiEntityOccupancyData record;
            record.m_entityId = uint16_t(i);
            record.team = uint8_t(entity.team);
            record.type = uint8_t(entity.type);
            record.unitType = uint8_t(m_placed[i].unitType);
            record.position = entity.GetPosition();
            record.radius = 5.0f;
            const aiTokens* tokens = aiTokens_OfEntity(int32_t(i));
            record.tokenCount = uint8_t(tokens != nullptr ? tokens->maximum[aiTokenType_Attack] : 0);
            for (int32_t t = 0; t < record.tokenCount && t < aiOccupancy_MaxTokenHolders; ++t)
                record.tokenHolders[t] = tokens->onMe[aiTokenType_Attack][t] == aiTokens_Empty
                                             ? aiOccupancy_FreeToken
                                             : uint16_t(tokens->onMe[aiTokenType_Attack][t]);
            const maVector3D& p = record.position;
            const uint16_t node = utlAlignedBoxTree_AddNode(tree, p.x - 5, p.y - 5, p.z - 5, p.x + 5, p.y + 5, p.z + 5);
            std::memcpy(utlAlignedBoxTree_GetUserData(tree, node), &record, sizeof(record));
            if (tree->root == utlAlignedBoxTree_None)
                tree->root = node;
            else
                utlAlignedBoxTreeNode_InsertCoord(tree, tree->root, node, 0);
            entity.m_occupancyId = node;
        }
    }

    void Kill(int32_t id) { m_manager->GetEntity(id)->m_stateFlags |= aiEntityFlag_Dead; }

    static aiQueryManager& Queries() { return *aiQueryManager::GetInstance(); }
    static aiTokenSystem& Tokens() { return *aiTokenSystem::GetInstance(); }

    std::vector<Placed> m_placed;
    bool m_available = false;
};

#define SKIP_WITHOUT_SEARCHES()                                                                                        \
    if (!m_available)                                                                                                  \
    GTEST_SKIP() << "no occupancy tree or query conditions in this build"

constexpr aiEntityType kFighter = aiEntityType_ComplexAIAircraft;
constexpr aiEntityType kVehicle = aiEntityType_ComplexVehicle;

aiQuery BoxQuery(int32_t querier, const maVector3D& low, const maVector3D& high)
{
    return {0xFFFFFFFFu, 0xFFFFFFFFu, aiQueryType_NearestEnemy, querier, aiQueryTokens_Any, aiQueryReadiness_Any,
            {low.x, low.y, low.z}, {high.x, high.y, high.z}};
}
} // namespace

TEST_F(aiQuerySearchesTest, EnemiesAndEnemyAcesAreCountedStrictlyWithinTheRadius)
{
    Place({
        {kFighter, aiTeam_Allies, {0, 0, 0}},                                  // 0: the counter
        {kFighter, aiTeam_Axis, {50, 0, 0}, aiUnitType_Fighter, 2, true},      // 1: an ace
        {kFighter, aiTeam_Axis, {100, 0, 0}, aiUnitType_Fighter, 2, true},     // 2: an ace at 100
        {kFighter, aiTeam_Allies, {10, 0, 0}, aiUnitType_Fighter, 2, true},    // 3: a friendly ace
        {kVehicle, aiTeam_Hostile, {0, 0, 99.5f}, aiUnitType_Car},             // 4
        {kFighter, aiTeam_Neutral, {20, 0, 0}},                                // 5
        {kFighter, aiTeam_Axis, {0, 60, 0}, aiUnitType_Bomber, 2, true},       // 6: skinned bomber
        {kFighter, aiTeam_Axis, {0, 30, 0}, aiUnitType_Fighter, 2, false},     // 7: no skin
        {kFighter, aiTeam_Axis, {30, 0, 0}, aiUnitType_Fighter, 2, true, false}, // 8: no node
    });
    SKIP_WITHOUT_SEARCHES();
    const struct
    {
        int32_t entity;
        float radius;
        uint32_t enemies;
        uint32_t aces;
    } cases[] = {
        {0, 0.0f, 0, 0},
        {0, 100.0f, 4, 1},      // 1, 4, 6, 7; 2 lies at the radius
        {0, 100.01f, 5, 2},
        {0, 40.0f, 1, 0},       // 7
        {8, 100.0f, 0, 0},      // no node: nothing counted
        {99, 100.0f, 0, 0},     // no entity
        {5, 1000.0f, 1, 0},     // Neutral fights only Hostile
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Queries().CountEnemiesNear(c.entity, c.radius), c.enemies) << c.entity << " " << c.radius;
        EXPECT_EQ(Queries().CountEnemyAcesNear(c.entity, c.radius), c.aces) << c.entity << " " << c.radius;
    }
}

TEST_F(aiQuerySearchesTest, TheNearestHarassingEnemyPrefersUntargetedOnesAndKeepsToTheList)
{
    AddList(40, "1,7");
    AddList(41, "2");
    Place({
        {kFighter, aiTeam_Allies, {0, 0, 0}},                          // 0: the querier
        {kFighter, aiTeam_Axis, {100, 0, 0}},                          // 1: targeted by 5
        {kFighter, aiTeam_Axis, {300, 0, 0}},                          // 2: untargeted
        {kFighter, aiTeam_Axis, {50, 0, 0}, aiUnitType_LandMark},      // 3: not a harassing unit
        {kFighter, aiTeam_Axis, {200, 0, 0}, aiUnitType_Fighter, 0},   // 4: no tokens at all
        {kFighter, aiTeam_Allies, {5, 0, 0}},                          // 5
        {kFighter, aiTeam_Axis, {3500, 0, 0}},                         // 6: out of reach
        {kFighter, aiTeam_Axis, {80, 0, 0}, aiUnitType_Fighter, 1},    // 7: its one token held by 5
    });
    SKIP_WITHOUT_SEARCHES();
    ASSERT_EQ(Tokens().RequestToken(5, 1, aiTokenType_Attack), 1);
    ASSERT_EQ(Tokens().RequestToken(5, 7, aiTokenType_Attack), 1);
    Refresh();
    const struct
    {
        int32_t querier;
        int32_t list;
        int32_t found;
    } cases[] = {
        {0, -1, 2},             // no list: the untargeted one, though farther
        {0, 40, 1},             // the list holds no untargeted one: the nearest with a free slot
        {0, 41, 2},
        {5, 40, 7},             // 5 holds 7's only token: a free slot for 5
        {8, 40, -1},            // no such querier
    };
    for (const auto& c : cases)
        EXPECT_EQ(Queries().FindNearestHarassingInList(c.querier, c.list), c.found) << c.querier << " " << c.list;
}

TEST_F(aiQuerySearchesTest, ADefendedListsHarassersAreFoundThoughTheyAreNotInTheList)
{
    // List 42 holds the defended bomber (1); 2 attacks it (holds an attack token on it), 3 is a
    // nearer enemy that leaves it alone.
    AddList(42, "1");
    Place({
        {kFighter, aiTeam_Allies, {0, 0, 0}},                          // 0: the defender
        {kFighter, aiTeam_Allies, {0, 0, 400}, aiUnitType_Bomber, 4},  // 1: the bomber
        {kFighter, aiTeam_Axis, {0, 0, 600}},                          // 2: its attacker
        {kFighter, aiTeam_Axis, {100, 0, 0}},                          // 3: an enemy elsewhere
    });
    SKIP_WITHOUT_SEARCHES();
    EXPECT_EQ(Queries().FindNearestHarassingInList(0, 42), -1); // nobody harasses the bomber yet
    ASSERT_EQ(Tokens().RequestToken(2, 1, aiTokenType_Attack), 1);
    Refresh();
    EXPECT_EQ(Queries().FindNearestHarassingInList(0, 42), 2);
    // Without the list every enemy competes, and the nearer one wins.
    EXPECT_EQ(Queries().FindNearestHarassingInList(0, -1), 3);
}

TEST_F(aiQuerySearchesTest, ListMembersNearestUntargetedThenWithAFreeSlot)
{
    AddList(50, "1,2,3");
    Place({
        {kFighter, aiTeam_Allies, {0, 0, 0}},          // 0: the querier
        {kFighter, aiTeam_Axis, {100, 0, 0}},          // 1
        {kFighter, aiTeam_Axis, {300, 0, 0}},          // 2
        {kFighter, aiTeam_Axis, {50, 0, 0}, aiUnitType_Fighter, 1},  // 3
        {kFighter, aiTeam_Allies, {10, 0, 0}},         // 4
    });
    SKIP_WITHOUT_SEARCHES();
    Tokens().RequestToken(4, 1, aiTokenType_Attack);
    Tokens().RequestToken(4, 3, aiTokenType_Attack);
    Refresh();
    // 3 (its one token taken) and 1 are targeted: 2 is the untargeted one.
    EXPECT_EQ(Queries().FindNearestUntargetedInList(0, 50), 2);
    Kill(2);
    // Then the nearest with a free token: 1 (3 has none left); for 4, which holds 3's, 3.
    EXPECT_EQ(Queries().FindNearestUntargetedInList(0, 50), 1);
    EXPECT_EQ(Queries().FindNearestUntargetedInList(4, 50), 3);
    Kill(1);
    Kill(3);
    EXPECT_EQ(Queries().FindNearestUntargetedInList(0, 50), -1);
    EXPECT_EQ(Queries().FindNearestUntargetedInList(9, 50), -1);
}

TEST_F(aiQuerySearchesTest, ListQueriesTakeMembersInTheBoxElseTheFullQuery)
{
    AddList(60, "1,2");
    Place({
        {kFighter, aiTeam_Allies, {0, 0, 0}},          // 0
        {kFighter, aiTeam_Axis, {100, 0, 0}},          // 1
        {kFighter, aiTeam_Axis, {-50, 0, 0}},          // 2
        {kFighter, aiTeam_Axis, {40, 0, 0}},           // 3: not in the list
    });
    SKIP_WITHOUT_SEARCHES();
    const aiQuery all = BoxQuery(0, {-200, -10, -10}, {200, 10, 10});
    const aiQuery right = BoxQuery(0, {0, -10, -10}, {100, 10, 10});
    const aiQuery empty = BoxQuery(0, {500, 0, 0}, {600, 10, 10});
    EXPECT_EQ(Queries().QueryEntityList(all, 60, 0), 2);
    EXPECT_EQ(Queries().QueryEntityList(right, 60, 0), 1);     // bounds inclusive
    EXPECT_EQ(Queries().QueryEntityList(empty, 60, 0), -1);
    EXPECT_EQ(Queries().QueryEntityList(empty, 60, 1), -1);    // the full query finds none there either
    Kill(1);
    Kill(2);
    EXPECT_EQ(Queries().QueryEntityList(all, 60, 0), -1);
    EXPECT_EQ(Queries().QueryEntityList(all, 60, 1), 3);       // every member dead: the full query
    aiQuery stranger = all;
    stranger.m_querierId = 9;
    EXPECT_EQ(Queries().QueryEntityList(stranger, 60, 1), -1);
}

TEST_F(aiQuerySearchesTest, ListsWithSomethingToAttack)
{
    AddList(70, "1,2");
    Place({
        {kFighter, aiTeam_Allies, {0, 0, 0}},                          // 0
        {kFighter, aiTeam_Axis, {100, 0, 0}, aiUnitType_Fighter, 1},   // 1
        {kFighter, aiTeam_Axis, {200, 0, 0}, aiUnitType_Fighter, 1},   // 2
        {kFighter, aiTeam_Allies, {10, 0, 0}},                         // 3
    });
    SKIP_WITHOUT_SEARCHES();
    EXPECT_TRUE(Queries().CanAttackAnyInList(0, 70));
    ASSERT_EQ(Tokens().RequestToken(3, 1, aiTokenType_Attack), 1);
    ASSERT_EQ(Tokens().RequestToken(3, 2, aiTokenType_Attack), 1);
    // Every token taken by 3: nothing left for 0, while 3 already holds its own.
    EXPECT_FALSE(Queries().CanAttackAnyInList(0, 70));
    EXPECT_TRUE(Queries().CanAttackAnyInList(3, 70));
    Tokens().ReleaseToken(3, 2, aiTokenType_Attack);
    EXPECT_TRUE(Queries().CanAttackAnyInList(0, 70));
    Kill(2);
    EXPECT_FALSE(Queries().CanAttackAnyInList(0, 70));
    EXPECT_FALSE(Queries().CanAttackAnyInList(0, 71));         // no such list
}

TEST_F(aiQuerySearchesTest, TheNearestEnemyAroundPrefersUntargetedOnes)
{
    Place({
        {kFighter, aiTeam_Allies, {0, 0, 0}},          // 0
        {kFighter, aiTeam_Axis, {100, 0, 0}},          // 1
        {kFighter, aiTeam_Axis, {2900, 0, 0}},         // 2
        {kFighter, aiTeam_Axis, {3100, 0, 0}},         // 3: out of reach
        {kFighter, aiTeam_Allies, {5, 0, 0}},          // 4
    });
    SKIP_WITHOUT_SEARCHES();
    for (int32_t kind : {1, 5, 6, 7, 8})
        EXPECT_EQ(Queries().FindNearestEnemy(0, kind), 1) << kind;
    Tokens().RequestToken(4, 1, aiTokenType_Attack);
    Refresh();
    EXPECT_EQ(Queries().FindNearestEnemy(0, 1), 2);
    EXPECT_EQ(Queries().FindNearestEnemy(9, 1), -1);
}
