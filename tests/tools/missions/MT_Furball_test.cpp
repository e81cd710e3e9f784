// The furball generator: its placements, and its mission text made into a mission database with
// twdb's code and loaded as the game loads a mission.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Decisions/AI_PriorityRecord.h"
#include "AI_MissionTestSupport.h"
#include "MT_Furball.h"
#include "TW_TestSupport.h"

namespace
{
TEST(MissionToolFurball, HalfASideFacingEachOtherForEveryCountItTakes)
{
    struct Case
    {
        int32_t count;
        bool taken;
    };
    const Case cases[] = {{8, true}, {64, true}, {256, true}, {258, true}, {4096, true},
                          {6, false}, {9, false}, {4098, false}, {-8, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        std::vector<mtFurballFighter> fighters;
        ASSERT_EQ(mtFurball_Fighters(c.count, &fighters), c.taken);
        if (!c.taken)
        {
            EXPECT_TRUE(fighters.empty());
            continue;
        }
        ASSERT_EQ(int32_t(fighters.size()), c.count);
        int32_t allies = 0;
        std::set<std::pair<float, std::pair<float, float>>> places;
        for (int32_t i = 0; i < c.count; ++i)
        {
            const mtFurballFighter& f = fighters[size_t(i)];
            EXPECT_EQ(f.entityId, i);
            // No placement id of a fighter, list or priority is also an entity id.
            EXPECT_GE(f.placementId, c.count);
            EXPECT_LT(f.placementId, mtFurball_AlliesList);
            allies += f.allies ? 1 : 0;
            EXPECT_EQ(f.facingBack, !f.allies);
            places.insert({f.x, {f.y, f.z}});
        }
        EXPECT_EQ(allies, c.count / 2);
        EXPECT_EQ(int32_t(places.size()), c.count); // nobody shares a place
    }
}

class MissionToolFurballLoad : public twMissionFixture
{
};

TEST_F(MissionToolFurballLoad, TheWrittenMissionBuildsAndLoadsWithBothSidesAttacking)
{
    std::string error;
    ASSERT_TRUE(mtFurball_Write(16, ".", &error)) << error;
    const std::string folder = "./" + mtFurball_Name(16);
    // As the data build does: twdb makes the database objects into "missiondata.db.w32".
    const std::string command =
        twBinaryDir() + "/tools/twdb xml2db /missionData " + folder + "/database missiondata.db.w32 > twdb.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << twReadFile("twdb.log");
    WriteText("furball_16.xml", twReadFile(folder + "/furball_16.xml"));
    spec = aiMissionSpec::Load("furball_16.xml", "furball_16", false);
    ASSERT_NE(spec, nullptr);
    EXPECT_STREQ(spec->GetMissionName(), "furball_16");
    EXPECT_EQ(spec->GetEntityCount(), 16u);
    EXPECT_EQ(spec->GetEntityTypeCount(aiEntityType_ComplexAIAircraft), 16u);
    int32_t axis = 0;
    for (uint32_t i = 0; i < spec->GetEntityPlacementCount(); ++i)
    {
        const aiEntityPlacement* placement = spec->GetEntityPlacement(i);
        ASSERT_NE(placement, nullptr);
        if (placement->team == aiTeam_Axis)
        {
            ++axis;
            EXPECT_EQ(placement->primaryPriority, mtFurball_AlliesAttack + 1);
            EXPECT_EQ(placement->orientation.y, 1.0f); // turned to face the Allies
        }
        else
        {
            EXPECT_EQ(placement->team, aiTeam_Allies);
            EXPECT_EQ(placement->primaryPriority, mtFurball_AlliesAttack);
        }
    }
    EXPECT_EQ(axis, 8);
    ASSERT_EQ(spec->GetPriorityCount(), 2u);
    EXPECT_EQ(spec->GetPriority(0)->type, aiPriorityType_Attack);
    EXPECT_EQ(spec->GetPriority(0)->target, mtFurball_AlliesList + 1);
    EXPECT_EQ(spec->GetPriority(1)->target, mtFurball_AlliesList);
}

TEST(MissionToolFurball, AFolderThatCannotBeWrittenIsReported)
{
    std::string error;
    EXPECT_FALSE(mtFurball_Write(8, "/proc/no-such-folder", &error));
    EXPECT_NE(error.find("cannot"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(mtFurball_Write(7, ".", &error));
    EXPECT_NE(error.find("even"), std::string::npos) << error;
}
} // namespace
