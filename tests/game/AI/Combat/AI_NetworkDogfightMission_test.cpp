/*
 * Loads the built network dogfight mission and compares its placements with a table of expected
 * entities. Each entity is found by name in the mission's folder, and its plane is then resolved
 * through the swarm actor index, so both the placement and the link to its actor are tested.
 */
#include <gtest/gtest.h>

#include <string>

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI_MissionTestSupport.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"

namespace
{
using aiNetworkDogfightMissionTest = twMissionFixture;

// The network test dogfight: two player aircraft a side, each side with its own planes, so the
// in-game plane select of either team has planes to offer; and an AI fighter a side.
TEST_F(aiNetworkDogfightMissionTest, EachTeamHasPlayerAircraftOfItsOwnPlanes)
{
    // The mission comes from built data, so a tree without it skips the test instead of failing
    // it.
    if (!LoadBuiltMission("network_dogfight"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    EXPECT_STREQ(spec->GetMissionName(), "Network dogfight");
    struct Expected
    {
        const char* name;
        int32_t id;
        aiTeam team;
        const char* plane;
        // Default for the first four rows; the two raiders override it.
        aiEntityType type = aiEntityType_PlayerAircraft;
    };
    const Expected aircraft[] = {
        {"player", 0, aiTeam_Allies, "Spitfire"},
        {"ally", 1, aiTeam_Allies, "Hurricane"},
        {"axis1", 2, aiTeam_Axis, "Bf109"},
        {"axis2", 3, aiTeam_Axis, "Bf109"},
        {"raider1", 4, aiTeam_Allies, "Hurricane", aiEntityType_ComplexAIAircraft},
        {"raider2", 5, aiTeam_Axis, "Bf109", aiEntityType_ComplexAIAircraft},
    };
    // The exact count matters, since the loop below finds only the names it knows and would not
    // notice an extra entity.
    EXPECT_EQ(spec->GetEntityCount(), 6u);
    EXPECT_EQ(spec->GetEntityTypeCount(aiEntityType_PlayerAircraft), 4u);
    gfxSwarmActorIndex* actors = spec->GetSwarmActorIndex();
    ASSERT_NE(actors, nullptr);
    for (const Expected& e : aircraft)
    {
        const auto* placement = static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject(e.name));
        ASSERT_NE(placement, nullptr) << e.name;
        EXPECT_EQ(placement->entityID, uint32_t(e.id)) << e.name;
        EXPECT_EQ(placement->type, e.type) << e.name;
        EXPECT_EQ(placement->team, e.team) << e.name;
        int32_t instances = 0;
        // The placement stores only an actor number. Looking up its name catches a number that is
        // valid but points at the wrong plane.
        const char* plane = actors->GetActorName(gfxSwarmActorType_Plane, int32_t(placement->swarmActorID), &instances);
        ASSERT_NE(plane, nullptr) << e.name;
        EXPECT_STREQ(plane, e.plane) << e.name;
    }
}
} // namespace
