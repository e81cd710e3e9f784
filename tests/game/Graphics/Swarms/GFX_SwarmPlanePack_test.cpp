/*
 * Checks how a plane pack replaces a mission's plane actors while they are gathered into a swarm
 * actor index. The fixture fills the shared object manager with plane records, a mission index and
 * placements, and each test then passes these and a pack to AddPlanePackPlanes on a separate,
 * empty index. A placement is tied to an actor by swarmActorID, its team and type limit which pack
 * entries can apply, and the plane record found by the actor's name supplies the unit type to
 * match. The results are read from the new index, the placements, the captured log or the fatal
 * message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "AI/Mission/AI_EntityPlacement.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Metagame/Simulation/ME_PlanePack.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
// A placement that counts how often it hears of a health change.
class gfxPlanePackTestPlacement : public aiEntityPlacement
{
public:
    // Overriding the health hook lets a test tell a placement that was notified from one whose
    // numbers were merely left alone.
    void DistributeHealthToHitLocations() override { ++healthChanges; }
    int32_t healthChanges = 0;
};

class gfxPlanePackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The managers are singletons that outlive a test, so the type manager is connected and
        // resolved first, and leftover objects are cleared before any folder pointer is taken.
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        root = dbObjectManager::Instance()->GetRootFolder();
        mission = root->CreateFolderPath("missions/m/swarmActorsData");
        placements = root->CreateFolderPath("missions/m/entityData");
        // These four names have plane records in every test. A mission actor with another name
        // needs its own AddPlane call, or the lookup of its properties is fatal.
        for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta"})
            AddPlane(name, aiUnitType_Fighter);
    }
    void TearDown() override { dbObjectManager::Instance()->Clear(); }

    void AddPlane(const char* name, aiUnitType unitType)
    {
        gfxSwarmActorPlaneProperties* plane = new gfxSwarmActorPlaneProperties();
        plane->SetName(name);
        plane->PhysicsAI.UnitType = unitType;
        root->CreateFolderPath("global/swarms/planes")->AddObject(plane, false);
    }
    // The actor argument must equal the id that AddMissionIndex gave the plane, which is its place
    // in the list: with {"Stuka", "Alpha"}, 1 means Alpha. The returned pointer stays usable for
    // checks until the object manager is cleared.
    gfxPlanePackTestPlacement* AddPlacement(const char* name, uint32_t actor, aiTeam team, float health,
                                            aiEntityType type = aiEntityType_ComplexAIAircraft)
    {
        gfxPlanePackTestPlacement* placement = new gfxPlanePackTestPlacement();
        placement->SetName(name);
        placement->type = type;
        placement->team = team;
        placement->swarmActorID = actor;
        // All three health values start equal, so a change to any one of them shows up against the
        // starting figure.
        placement->initialHealth = placement->currentHealth = placement->maxHealth = health;
        placements->AddObject(placement, false);
        return placement;
    }
    static void AddEntry(mePlanePack& pack, const char* plane, aiTeam team, aiUnitType unitType, float health)
    {
        mePlanePackPlane entry;
        entry.Plane = crString(plane);
        entry.Team = team;
        entry.UnitType = unitType;
        entry.Health = health;
        pack.Planes.push_back(entry);
    }
    // The mission's own index: its plane actors with ids 0.., and one vehicle.
    gfxSwarmActorIndex* AddMissionIndex(std::initializer_list<const char*> planes)
    {
        gfxSwarmActorIndex* index = new gfxSwarmActorIndex();
        index->SetName("actors");
        uint32_t id = 0;
        for (const char* name : planes)
        {
            // AddActor returns a position within the plane type, which is needed to reach the new
            // actor and set its id. Each plane gets 2 instances, so merged actors can be
            // recognised by their sum.
            const int32_t position = index->AddActor(gfxSwarmActorType_Plane, name, 2);
            index->GetActor(gfxSwarmActorType_Plane, position)->id = id++;
        }
        index->AddActor(gfxSwarmActorType_Vehicle, "Opel", 3);
        mission->AddObject(index, false);
        return index;
    }

    dbFolder* root = nullptr;
    dbFolder* mission = nullptr;
    dbFolder* placements = nullptr;
};
}  // namespace

// Alpha takes Spitfire, the first Allied fighter, and Bravo takes the still unused Hurricane. With
// both used up, Charlie falls back to Spitfire, giving it 2 + 2 = 4 instances. The Axis Bf109 is
// passed over throughout.
TEST_F(gfxPlanePackTest, PackPlanesReplaceMatchingPlacementsOnceEachThenFallBack)
{
    AddMissionIndex({"Alpha", "Bravo", "Charlie", "Delta"});
    gfxPlanePackTestPlacement* first = AddPlacement("first", 0, aiTeam_Allies, 50.0f);
    gfxPlanePackTestPlacement* second = AddPlacement("second", 1, aiTeam_Allies, 0.0f);
    gfxPlanePackTestPlacement* third = AddPlacement("third", 2, aiTeam_Allies, 40.0f);
    // Delta flies only as a ground placement: not replaced.
    AddPlacement("parked", 3, aiTeam_Allies, 10.0f, aiEntityType_ComplexVehicle);
    mePlanePack pack;
    AddEntry(pack, "Bf109", aiTeam_Axis, aiUnitType_Fighter, 70.0f);
    AddEntry(pack, "Spitfire", aiTeam_Allies, aiUnitType_Fighter, 80.0f);
    AddEntry(pack, "Hurricane", aiTeam_Allies, aiUnitType_Fighter, 90.0f);

    gfxSwarmActorIndex index;
    // The capture has to exist before the call, since the replacement messages are written during
    // it.
    twLogCapture log;
    index.AddPlanePackPlanes(mission, pack, placements);

    struct Case
    {
        const char* name;
        int32_t instances;
    };
    // Alpha and Charlie both became Spitfires: one actor with both counts.
    const Case expected[] = {{"Spitfire", 4}, {"Hurricane", 2}, {"Delta", 2}};
    // This is an assertion rather than an expectation because the loop below reads positions 0 to
    // 2.
    ASSERT_EQ(index.GetActorCount(gfxSwarmActorType_Plane), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        int32_t instances = 0;
        EXPECT_STREQ(index.GetActorName(gfxSwarmActorType_Plane, i, &instances), expected[i].name) << i;
        EXPECT_EQ(instances, expected[i].instances) << i;
    }
    EXPECT_EQ(index.GetActorCount(gfxSwarmActorType_Vehicle), 1);
    // The pack's health goes to placements that have health, and they hear of it.
    EXPECT_EQ(first->initialHealth, 80.0f);
    EXPECT_EQ(first->maxHealth, 80.0f);
    EXPECT_EQ(first->healthChanges, 1);
    // Bravo is still replaced by Hurricane, but a placement with zero health keeps it and does not
    // receive the entry's 90.
    EXPECT_EQ(second->initialHealth, 0.0f);
    EXPECT_EQ(second->healthChanges, 0);
    EXPECT_EQ(third->currentHealth, 80.0f);
    EXPECT_EQ(third->healthChanges, 1);
    EXPECT_THAT(log.Text(), HasSubstr("Replacing Plane pack plane Alpha with Spitfire"));
    EXPECT_THAT(log.Text(), HasSubstr("Replacing Plane pack plane Charlie with Spitfire"));
    // Three messages cover Alpha, Bravo and Charlie, so Delta was kept without one.
    EXPECT_EQ(twCountOf(log.Text(), "Replacing Plane pack plane"), 3);
}

TEST_F(gfxPlanePackTest, TheUnitTypeMatchesFirstThenAnyAircraft)
{
    AddPlane("Stuka", aiUnitType_DiveBomber);
    AddMissionIndex({"Stuka", "Alpha"});
    AddPlacement("bomber", 0, aiTeam_Axis, 0.0f);
    // A player aircraft placement counts as flying too, just like the default complex AI aircraft.
    AddPlacement("fighter", 1, aiTeam_Axis, 0.0f, aiEntityType_PlayerAircraft);
    mePlanePack pack;
    AddEntry(pack, "Bf109", aiTeam_Axis, aiUnitType_Fighter, 100.0f);
    AddEntry(pack, "Ju87", aiTeam_Axis, aiUnitType_DiveBomber, 100.0f);
    AddEntry(pack, "Lorry", aiTeam_Axis, aiUnitType_Car, 100.0f);
    gfxSwarmActorIndex index;
    index.AddPlanePackPlanes(mission, pack, placements);
    // The dive bomber takes the Ju87 though the Bf109 comes first; the fighter takes the Bf109.
    EXPECT_EQ(index.FindActor(gfxSwarmActorType_Plane, "Ju87"), 0);
    EXPECT_EQ(index.FindActor(gfxSwarmActorType_Plane, "Bf109"), 1);
    // No actor needs the car entry, and pack entries are not added for their own sake, so the
    // lookup gives -1.
    EXPECT_EQ(index.FindActor(gfxSwarmActorType_Plane, "Lorry"), -1);
}

using gfxPlanePackDeathTest = gfxPlanePackTest;

// The three failures are set up one after another on the same records. EXPECT_DEATH runs its
// statement in a child process, so the index and placements here are untouched by the earlier
// calls.
TEST_F(gfxPlanePackDeathTest, MissingRecordsAndPlanesAreFatal)
{
    AddMissionIndex({"Alpha", "Zulu"});
    AddPlacement("a", 0, aiTeam_Allies, 0.0f);
    mePlanePack axisOnly;
    AddEntry(axisOnly, "Bf109", aiTeam_Axis, aiUnitType_Fighter, 100.0f);
    gfxSwarmActorIndex index;
    EXPECT_DEATH(index.AddPlanePackPlanes(mission, axisOnly, placements), "Unable to find a plane to replace Alpha\\.");

    // With an Allied entry available Alpha can be replaced, so the call now gets as far as Zulu,
    // which has a placement but no plane record.
    AddPlacement("z", 1, aiTeam_Allies, 0.0f);
    mePlanePack allies;
    AddEntry(allies, "Spitfire", aiTeam_Allies, aiUnitType_Fighter, 100.0f);
    EXPECT_DEATH(index.AddPlanePackPlanes(mission, allies, placements), "Unable to find plane properties for Zulu");

    dbFolder* planes = root->FindFolder("global/swarms/planes");
    // The folder is detached from its parent before deletion, so the parent holds no pointer to a
    // deleted folder when the path is looked up again.
    root->FindFolder("global/swarms")->RemoveSubFolder(planes);
    dbDeleteNamedObject(&planes);
    EXPECT_DEATH(index.AddPlanePackPlanes(mission, allies, placements),
                 "Unable to find 'global/swarms/planes' DB folder\\.");
}
