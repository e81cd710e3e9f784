/*
 * Loads the built dogfight mission and compares it with tables of expected entities, priorities
 * and target lists, first in the mission spec and then in an entity manager created from that
 * spec. The tables are linked by number: an entity's primary priority is the placement id of a
 * priority, and that priority's target is the id of an entity list. A change to the mission's ids
 * therefore has to be followed through all of them.
 */
#include <gtest/gtest.h>

#include <string>

#include "AI/World/AI_EntityClasses.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Decisions/AI_PriorityRecord.h"
#include "AI_FlakGunTestSupport.h"
#include "AI_MissionTestSupport.h"

namespace
{
using aiDogfightMissionTest = twMissionFixture;

// One placement as the mission should contain it, looked up by name. An empty logic string and a
// priority of -1 mark entities that have none, such as the player and the hangar.
struct ExpectedEntity
{
    const char* name;
    int32_t id;
    aiEntityType type;
    aiTeam team;
    const char* logic;
    int32_t primaryPriority;
};

// The demo dogfight: the player, a wingman and a bomber against three fighters over a depot.
TEST_F(aiDogfightMissionTest, TheDogfightMissionLoadsWithItsSidesAndPriorities)
{
    // The mission is a product of the data build, so a tree without it skips the test and does not
    // fail it.
    if (!LoadBuiltMission("dogfight"))
        GTEST_SKIP() << "the data tree has not been built";
    // The checks from here on dereference the spec, so a null must end the test at once.
    ASSERT_NE(spec, nullptr);
    EXPECT_STREQ(spec->GetMissionName(), "Dogfight");

    const ExpectedEntity entities[] = {
        {"player", 0, aiEntityType_PlayerAircraft, aiTeam_Allies, "", -1},
        {"wingman", 1, aiEntityType_ComplexAIAircraft, aiTeam_Allies, "Veteran", 500},
        {"bandit1", 2, aiEntityType_ComplexAIAircraft, aiTeam_Axis, "Veteran", 501},
        {"bandit2", 3, aiEntityType_ComplexAIAircraft, aiTeam_Axis, "Pilot", 501},
        {"bandit3", 4, aiEntityType_ComplexAIAircraft, aiTeam_Axis, "Rookie", 501},
        {"bomber", 5, aiEntityType_ComplexAIAircraft, aiTeam_Allies, "Bomber crew", 503},
        {"hangar", 6, aiEntityType_Building, aiTeam_Axis, "", -1},
        {"lorry", 7, aiEntityType_ComplexVehicle, aiTeam_Axis, "", -1},
        {"flakgun", 8, aiEntityType_FlakGun, aiTeam_Axis, "", -1},
    };
    // The counts catch additions that a lookup by name would miss. The five types below add up to
    // 1 + 5 + 1 + 1 + 1 = 9, so no placement of another type can be present.
    EXPECT_EQ(spec->GetEntityPlacementCount(), 9u);
    EXPECT_EQ(spec->GetEntityCount(), 9u);
    EXPECT_EQ(spec->GetEntityTypeCount(aiEntityType_PlayerAircraft), 1u);
    EXPECT_EQ(spec->GetEntityTypeCount(aiEntityType_ComplexAIAircraft), 5u);
    EXPECT_EQ(spec->GetEntityTypeCount(aiEntityType_Building), 1u);
    EXPECT_EQ(spec->GetEntityTypeCount(aiEntityType_ComplexVehicle), 1u);
    EXPECT_EQ(spec->GetEntityTypeCount(aiEntityType_FlakGun), 1u);
    for (const ExpectedEntity& e : entities)
    {
        // The folder lookup is by name, and the cast checks nothing: the entry has to be an entity
        // placement already. The null check comes before the first field is read.
        const aiEntityPlacement* placement =
            static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject(e.name));
        ASSERT_NE(placement, nullptr) << e.name;
        EXPECT_EQ(placement->entityID, e.id) << e.name;
        EXPECT_EQ(placement->type, e.type) << e.name;
        EXPECT_EQ(placement->team, e.team) << e.name;
        EXPECT_STREQ(placement->logicPropertiesID.c_str(), e.logic) << e.name;
        EXPECT_EQ(placement->primaryPriority, e.primaryPriority) << e.name;
    }
    EXPECT_EQ(spec->GetSwarmActorIndex()->GetPlayerPlaneActor(), 0);
    ASSERT_EQ(spec->GetPlayerWingmanCount(), 1u);
    // The wingman's id in the table above.
    EXPECT_EQ(spec->GetPlayerWingman(0)->ID, 1);

    // Who goes after whom: the wingman the fighters, the fighters the allies, the wingman covers
    // the bomber, the bomber the depot.
    struct ExpectedPriority
    {
        // The number that an entity's primaryPriority refers to.
        int32_t placementID;
        int32_t type;
        int32_t list;
    };
    // Read with the entity table: bandit1, bandit2 and bandit3 share 501 and so attack list 401,
    // while the wingman's 500 leads to list 400. 502 is no entity's primary priority in the table.
    // The order counts, since the loop below fetches priorities by index.
    const ExpectedPriority priorities[] = {{500, aiPriorityType_Attack, 400},
                                           {501, aiPriorityType_Attack, 401},
                                           {502, aiPriorityType_Defend, 402},
                                           {503, aiPriorityType_Attack, 403}};
    ASSERT_EQ(spec->GetPriorityCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        const aiMissionSpec::Priority* priority = spec->GetPriority(i);
        ASSERT_NE(priority, nullptr);
        EXPECT_EQ(priority->placementID, priorities[i].placementID) << i;
        EXPECT_EQ(priority->type, priorities[i].type) << i;
        EXPECT_EQ(priority->targetType, aiPriorityTarget_EntityList) << i;
        EXPECT_EQ(priority->target, priorities[i].list) << i;
    }
    EXPECT_EQ(spec->GetEntityListCount(), 4u);

    // The entity manager over the mission: every entity of its kind, the target lists by id.
    const aiEntityPlacement* flak = static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject("flakgun"));
    ASSERT_NE(flak, nullptr);
    // Constructed before the manager and, because locals are destroyed in reverse order, still
    // alive until the manager is gone.
    twFlakGunSwarm flakGun(*flak);
    aiEntityManager manager(aiEntityManagerMission::FromSpec(*spec));
    ASSERT_EQ(manager.GetEntityCount(), 9);
    for (const ExpectedEntity& e : entities)
    {
        // Fetched by id and not by position, so the ids in the table must survive the step from
        // spec to manager.
        const aiEntity* entity = manager.GetEntity(e.id);
        ASSERT_NE(entity, nullptr) << e.name;
        EXPECT_EQ(entity->type, e.type) << e.name;
        // The entity's actual class must agree with the class assigned to its kind; a matching
        // type field alone would not show that.
        EXPECT_EQ(aiEntity_GetClass(*entity), aiEntityClass_ForKind(e.type)) << e.name;
    }
    // The ids of the entity table split by team. Only membership is tested, so a list may hold
    // further ids without failing here.
    const int32_t enemiesOfTheAllies[] = {2, 3, 4}, enemiesOfTheAxis[] = {0, 1, 5};
    ASSERT_NE(manager.GetEntityList(400), nullptr);
    ASSERT_NE(manager.GetEntityList(401), nullptr);
    for (int32_t id : enemiesOfTheAllies)
        EXPECT_TRUE(manager.GetEntityList(400)->GetList().Contains(id)) << id;
    for (int32_t id : enemiesOfTheAxis)
        EXPECT_TRUE(manager.GetEntityList(401)->GetList().Contains(id)) << id;
    ASSERT_NE(manager.GetEntityList(402), nullptr);
    EXPECT_TRUE(manager.GetEntityList(402)->GetList().Contains(5));
}
} // namespace
