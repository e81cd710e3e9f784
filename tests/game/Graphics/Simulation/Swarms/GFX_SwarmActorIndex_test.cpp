/*
 * Checks the swarm actor index at three levels: its empty state, adding and finding actors by
 * name, and matching actors to properties records in the database. The index keeps one list per
 * actor type, and an actor is addressed by its type plus its position in that list. Properties
 * tests first put records into database folders, then add actors, then call
 * ResolveActorProperties, since the lookup reads what the database holds at that moment.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
// The database managers are shared by the whole process, so the object manager is emptied both
// before and after each test; a leftover record could otherwise satisfy a lookup meant to fail.
class gfxSwarmActorIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
    }
    void TearDown() override { dbObjectManager::Instance()->Clear(); }

    // Returns the raw pointer so that tests can compare addresses and tell exactly which record
    // was chosen.
    gfxSwarmActorProperties* AddProperties(const char* folder, const char* name)
    {
        gfxSwarmActorProperties* properties = new gfxSwarmActorProperties();
        properties->SetName(name);
        dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder)->AddObject(properties, false);
        return properties;
    }
};
}  // namespace

TEST_F(gfxSwarmActorIndexTest, ANewIndexHasEightTypedListsAndNoPlayerActor)
{
    gfxSwarmActorIndex index;
    ASSERT_EQ(index.actorLists.size(), 8u);
    for (int32_t type = 0; type < 8; ++type)
    {
        EXPECT_EQ(index.actorLists[size_t(type)].actorType, type);
        // Compares addresses: the type number doubles as the index into actorLists, and the caller
        // gets the list itself.
        EXPECT_EQ(index.GetActorList(type), &index.actorLists[size_t(type)]);
        EXPECT_EQ(index.GetActorCount(type), 0);
    }
    EXPECT_EQ(index.GetPlayerPlaneActor(), -1);
    gfxSwarmActor actor;
    EXPECT_STREQ(actor.name.c_str(), "NO NAME!");
    EXPECT_EQ(actor.maxInstances, 1);
    EXPECT_STREQ(gfxSwarmActorType_GetName(4), "LittlePerson");
    EXPECT_STREQ(gfxSwarmActorType_GetName(9), "None");
}

TEST_F(gfxSwarmActorIndexTest, AddingANameAgainAddsItsCountToTheFirst)
{
    gfxSwarmActorIndex index;
    struct Case
    {
        int32_t type;
        const char* name;
        int32_t count;
        int32_t position;
    };
    // Names match without regard to case, within one type only. "spitFIRE" lands on position 0 and
    // raises that count from 2 to 5, while "Spitfire" under type 1 starts its own list at 0. Type
    // 9 has no list, so the add returns -1.
    for (const Case& c : {Case{0, "Spitfire", 2, 0}, Case{0, "Bf109", 1, 1}, Case{0, "spitFIRE", 3, 0},
                          Case{1, "Spitfire", 4, 0}, Case{9, "Nowhere", 1, -1}})
        EXPECT_EQ(index.AddActor(c.type, c.name, c.count), c.position) << c.name << " " << c.type;
    // A starting value no add could produce, so a count that was never written shows up.
    int32_t count = -7;
    EXPECT_STREQ(index.GetActorName(0, 0, &count), "Spitfire");
    EXPECT_EQ(count, 5);
    EXPECT_EQ(index.GetActorCount(0), 2);
    EXPECT_EQ(index.FindActor(0, "BF109"), 1);
    EXPECT_EQ(index.FindActor(0, "Hurricane"), -1);
    EXPECT_EQ(index.GetActorList(0)->FindActorByName("bf109"), index.GetActor(0, 1));
    // Past the end: the empty name, the count left alone.
    count = -7;
    EXPECT_STREQ(index.GetActorName(0, 2, &count), "");
    EXPECT_EQ(count, -7);
    EXPECT_EQ(index.GetActor(0, -1), nullptr);
    // Set to something other than -1 first, so the check after Clear proves a reset.
    index.SetPlayerPlaneActor(1);
    index.Clear();
    EXPECT_EQ(index.GetActorCount(0), 0);
    EXPECT_EQ(index.GetPlayerPlaneActor(), -1);
}

TEST_F(gfxSwarmActorIndexTest, PropertiesComeByNameElseTheKindsDefault)
{
    gfxSwarmActorProperties* spitfire = AddProperties("global/swarms/Planes", "Spitfire");
    gfxSwarmActorProperties* planes = AddProperties("global/swarms/Planes", "default");
    gfxSwarmActorProperties* ships = AddProperties("global/swarms/Ships", "default");
    gfxSwarmActorIndex index;
    index.AddActor(gfxSwarmActorType_Plane, "Spitfire", 1);
    index.AddActor(gfxSwarmActorType_Plane, "Bf109", 1);
    index.AddActor(gfxSwarmActorType_Ship, "Destroyer", 1);
    // Buildings and landmarks have no properties records and are not looked up.
    index.AddActor(gfxSwarmActorType_Building, "Hangar", 1);
    // Bf109 has no record of its own and falls back to the default in the Planes folder.
    index.ResolveActorProperties();
    EXPECT_EQ(index.GetActorProperties(gfxSwarmActorType_Plane, 0), spitfire);
    EXPECT_EQ(index.GetActorProperties(gfxSwarmActorType_Plane, 1), planes);
    EXPECT_EQ(index.GetActorProperties(gfxSwarmActorType_Ship, 0), ships);
    EXPECT_EQ(index.GetActorProperties(gfxSwarmActorType_Building, 0), nullptr);
    index.ClearActorProperties();
    EXPECT_EQ(index.GetActorProperties(gfxSwarmActorType_Plane, 0), nullptr);
}

using gfxSwarmActorIndexDeathTest = gfxSwarmActorIndexTest;

TEST_F(gfxSwarmActorIndexDeathTest, AMissingListOrPropertiesRecordIsFatal)
{
    gfxSwarmActorIndex index;
    // The statement runs in a child process, so the index here stays usable afterwards.
    EXPECT_DEATH(index.GetActorList(9), "Attempting to retrieve actor list for an invalid swarmActorType 9");
    index.AddActor(gfxSwarmActorType_Vehicle, "Opel", 1);
    // SetUp left the database empty, so both the named record and the default are missing. The
    // expected text is a regular expression, hence the escaped brackets.
    EXPECT_DEATH(index.ResolveActorProperties(),
                 "Failed to find \\[global/swarms/Vehicles/Opel\\] or \\[global/swarms/Vehicles/default\\] in the "
                 "database");
}
