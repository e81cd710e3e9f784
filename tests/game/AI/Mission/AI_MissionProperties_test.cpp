/*
 * Covers three small pieces that entity placements rely on: id lists parsed from comma-separated
 * text, a fixed-capacity table of pairs, and the mapping from entity type to swarm kind. The list
 * tests build a list from text, read it back by index and compare the captured log with what that
 * text should report. The last test resolves the registered types before it asks an entity for its
 * own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityPropertiesTable.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;

TEST(aiEntityListTest, MembersComeFromTheTextAndInvalidOnesAreReported)
{
    struct Case
    {
        const char* text;
        std::vector<int32_t> members;
        bool reported;
    };
    // An empty field between commas gives no member, so "1,2,,5" ends with three. A parsed -1
    // stays in the list and is merely reported, here as member 1 of "4,-1,6".
    for (const Case& c : {Case{"", {}, false}, Case{"3", {3}, false}, Case{"1,2,,5", {1, 2, 5}, false},
                          Case{"4,-1,6", {4, -1, 6}, true}})
    {
        twLogCapture log;
        aiEntityList list(12, c.text);
        EXPECT_EQ(list.GetId(), 12);
        ASSERT_EQ(list.GetCount(), c.members.size()) << c.text;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            EXPECT_EQ(list.GetMember(i), c.members[i]) << c.text;
            EXPECT_TRUE(list.Contains(c.members[i])) << c.text;
        }
        // One past the end answers -1, the same value a stored -1 gives, so only the count tells
        // the two apart.
        EXPECT_EQ(list.GetMember(list.GetCount()), -1) << c.text;
        EXPECT_FALSE(list.Contains(99)) << c.text;
        EXPECT_EQ(log.Text().find("aiEntityList(12) member 1 is Invalid. (i.e. Not an entity)") != std::string::npos,
                  c.reported)
            << c.text;
    }
}

// A member that is no whole number is left out with one warning a list: never read as entity 0.
TEST(aiEntityListTest, MembersThatAreNoNumbersAreLeftOut)
{
    struct Case
    {
        const char* text;
        std::vector<int32_t> members;
        int warnings;
    };
    // Blanks around a number are accepted. In the fourth text 99999999999 overflows and 1e3 and
    // 0x4 are no plain decimals; all three are dropped with a single warning.
    for (const Case& c : {Case{"1, x ,3", {1, 3}, 1}, Case{"abc", {}, 1}, Case{" 7 ", {7}, 0},
                          Case{"2,99999999999,1e3,0x4,5", {2, 5}, 1}, Case{"0", {0}, 0}})
    {
        twLogCapture log;
        aiEntityList list(13, c.text);
        ASSERT_EQ(list.GetCount(), c.members.size()) << c.text;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list.GetMember(i), c.members[i]) << c.text;
        const std::string text = log.Text();
        int warnings = 0;
        // Searching again from one past each hit counts the warnings, so a second one for the same
        // list would fail.
        for (size_t at = text.find("is not an entity id"); at != std::string::npos;
             at = text.find("is not an entity id", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, c.warnings) << c.text << text;
    }
}

TEST(aiEntityPropertiesTableTest, EachPairTakesOneEntryUntilTheTableIsFull)
{
    aiEntityPropertiesTable table(2);
    EXPECT_EQ(table.Add(0, 0), 0);
    EXPECT_EQ(table.Add(1, 0), 1);
    // A repeated pair answers its existing index and uses no capacity; the new pair (1, 2) would
    // be the third entry and gets -1.
    EXPECT_EQ(table.Add(0, 0), 0);
    EXPECT_EQ(table.Add(1, 2), -1);
    EXPECT_EQ(table.GetCount(), 2);
    ASSERT_NE(table.GetEntry(1), nullptr);
    EXPECT_EQ(table.GetEntry(1)->actorId, 1);
    EXPECT_EQ(table.GetEntry(2), nullptr);
    aiEntityPropertiesTable empty(0);
    EXPECT_EQ(empty.Add(0, 0), -1);
}

TEST(aiEntityTest, SwarmKindsFollowTheEntityType)
{
    struct Case
    {
        aiEntityType type;
        int32_t kind;
    };
    // A dying type shares the kind of its group: DyingAircraft answers 0 like SimpleAIAircraft,
    // DyingVehicle 1 like FlakGun.
    for (const Case& c : {Case{aiEntityType_SimpleAIAircraft, 0}, Case{aiEntityType_DyingAircraft, 0},
                          Case{aiEntityType_FlakGun, 1}, Case{aiEntityType_DyingVehicle, 1},
                          Case{aiEntityType_TrainCarriage, 3}, Case{aiEntityType_Spotlight, 5},
                          Case{aiEntityType_DyingShip, 6}, Case{aiEntityType_LandMark, 7},
                          Case{aiEntityType_Building, 2}, Case{aiEntityType_Anchor, 2},
                          Case{aiEntityType_LittlePeopleGroup, 2}})
        EXPECT_EQ(aiEntity_GetSwarmKind(c.type), c.kind) << c.type;
    dbTypeManager::Instance()->ResolveAll();
    aiEntity entity;
    EXPECT_STREQ(entity.GetObjectType()->GetTypeName(), "aiEntity");
    EXPECT_TRUE(entity.GetObjectType()->IsA(aiEntityPlacement::GetStaticObjectType()));
}
