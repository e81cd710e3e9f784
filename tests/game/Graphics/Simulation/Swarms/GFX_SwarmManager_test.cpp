/*
 * Checks how a level's swarm actors are built from an actor index, found again by kind and slot,
 * scaled, tagged for collision, drawn and torn down, and how high-detail plane models share a few
 * streaming slots. The manager tests go through one fixture, which seeds the object database with
 * records before a level is created and destroys the level before that database is cleared. An
 * actor's position in its index list becomes its registry slot, and the infantry stores, scales
 * and collision tags are checked against that same number. The streaming tests mostly build their
 * own manager and feed it draws frame by frame through a file-level actor list. Registries,
 * loader, switches and database are process-wide, so each test has to put back what it changes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Graphics/GFX_RenderBuffer.h"
#include "Graphics/GFX_RenderSwitches.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Collision/CN_CollisionModelPrototype.h"
#include "Core/CO_FileSystemStartup.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "FileIO/FI_Wad.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "GFX_DebugDraw.h"
#include "GFX_DebugShapes.h"
#include "Interpolation/RG_Animation.h"
#include "PM_Model.h"
#include "PM_ShaderSymbols.h"
#include "RG_TestImages.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Graphics/Scene/Swarms/GFX_PlaneStreamingManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Graphics/Scene/Swarms/GFX_SwarmScaleFactorList.h"
#include "PM_Draw.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "TW_TestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
// Gives each test a database holding a scale list, one flak record and a default actor record per
// folder. No level exists after SetUp; a test creates its own, and TearDown destroys whatever
// level is left.
class gfxSwarmManagerTest : public ::testing::Test
{
protected:
    // The type manager is given its object manager and resolved before any XML is read, because
    // Read parses through the type manager. Clear comes before the reads, so records of an earlier
    // test can't mix with these.
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        // The entry is spelled "opel" while the level's actor is "Opel", which lets the scale test
        // prove that case is ignored. Searchlight has its own entry too, while Beacon and Flak88
        // have none and must fall back to the global scales.
        Read("global/swarms/swarmScaleFactorList", R"(<dbNamedObject name="default" type="gfxSwarmScaleFactorList">
            <dbVector name="swarmList" size="2">
                <dbVectorElement><dbAttribute name="name" value="opel" /><dbAttribute name="scaleFactor" value="1.25" /></dbVectorElement>
                <dbVectorElement><dbAttribute name="name" value="Searchlight" /><dbAttribute name="scaleFactor" value="3" /></dbVectorElement>
            </dbVector>
            <dbAttribute name="littlePeopleGlobalScale" value="1.5" />
            <dbAttribute name="vehicleGlobalScale" value="0.5" />
            <dbAttribute name="spotlightGlobalScale" value="0.75" />
        </dbNamedObject>)");
        // Flak88 is the one record here with weapon points, and that makes its actor a different
        // class from Opel's. It shares its folder with the default record added by the loop below.
        Read("global/swarms/Vehicles", R"(<dbNamedObject name="Flak88" type="gfxSwarmActorProperties">
            <dbVector name="WeaponPoints" size="1"><dbVectorElement value="Flak88Shell" /></dbVector>
        </dbNamedObject>)");
        for (const char* folder : {"global/swarms/Planes", "global/swarms/Vehicles", "global/swarms/Trains",
                                   "global/swarms/LittlePersons", "global/swarms/Spotlights", "global/swarms/Ships"})
            Read(folder, R"(<dbNamedObject name="default" type="gfxSwarmActorProperties" />)");
    }
    // The level goes first, while its records and any loading query are still in place. It also
    // runs after tests that have already destroyed their level or never made one, so destroying
    // twice has to be harmless. Notification is switched off before Clear because the live-edit
    // test leaves it on.
    void TearDown() override
    {
        gfxSwarmManager_DestroyLevelActors();
        gfxSwarmManager_SetLoadingQuery(nullptr);
        dbTypeManager::Instance()->SetChangeNotification(false);
        dbObjectManager::Instance()->Clear();
    }
    // Creates the folder path if needed and parses one object into it. A failed ASSERT leaves this
    // helper and not the calling test, so the test carries on with the record missing and the
    // failure recorded.
    void Read(const char* folder, const char* xml)
    {
        dbFolder* target = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder);
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), target, xml)) << xml;
    }
    // The test mission's actors.
    static void FillIndex(gfxSwarmActorIndex& index)
    {
        // The order within each type fixes the slots the tests use later: Spitfire, Hurricane and
        // Bf109 are planes 0, 1 and 2, and Flak88 is vehicle 1. The last argument is the instance
        // count that the actor must report.
        index.AddActor(gfxSwarmActorType_Plane, "Spitfire", 1);
        index.AddActor(gfxSwarmActorType_Plane, "Hurricane", 2);
        index.AddActor(gfxSwarmActorType_Plane, "Bf109", 2);
        index.AddActor(gfxSwarmActorType_Vehicle, "Opel", 1);
        index.AddActor(gfxSwarmActorType_Vehicle, "Flak88", 1);
        index.AddActor(gfxSwarmActorType_Train, "Goods", 2);
        index.AddActor(gfxSwarmActorType_LittlePerson, "Villager", 4);
        index.AddActor(gfxSwarmActorType_Spotlight, "Searchlight", 1);
        index.AddActor(gfxSwarmActorType_Spotlight, "Beacon", 1);
        index.AddActor(gfxSwarmActorType_Ship, "Destroyer", 1);
        // Properties are resolved once all actors are listed and before the level is created, so
        // the vehicle code can see Flak88's weapon points.
        index.ResolveActorProperties();
    }
};

// Loading query for the teardown test. The counter is static, so calls 1 to 3 in the process
// answer true and the fourth answers false, as do later ones. The ship registry is checked on each
// call because ships are the first kind to be freed: if it still exists, freeing has not begun.
bool gfxSwarmManagerTest_StillLoading()
{
    static int passes = 0;
    // Three passes report a pending read; the teardown must not free anything before.
    EXPECT_NE(gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Ship), nullptr);
    return ++passes <= 3;
}
}  // namespace

TEST_F(gfxSwarmManagerTest, LevelActorsTakeTheSlotsOfTheirIndexPositions)
{
    gfxSwarmActorIndex index;
    FillIndex(index);
    ASSERT_TRUE(gfxSwarmManager_CreateLevelActors(index));
    // One registry kind, the index type that fills it, and its fixed slot count. Kind and type are
    // separate enumerations, so both are needed to compare a registry with its list.
    struct Case
    {
        int32_t kind;
        int32_t actorType;
        uint32_t slots;
    };
    // Slot counts are limits of the registry and not the number of actors: the plane registry has
    // 128 slots though the index lists three planes.
    for (const Case& c : {Case{gfxSwarmRegistryKind_Plane, gfxSwarmActorType_Plane, 128},
                          Case{gfxSwarmRegistryKind_Vehicle, gfxSwarmActorType_Vehicle, 20},
                          Case{gfxSwarmRegistryKind_Train, gfxSwarmActorType_Train, 10},
                          Case{gfxSwarmRegistryKind_Infantry, gfxSwarmActorType_LittlePerson, 10},
                          Case{gfxSwarmRegistryKind_Spotlight, gfxSwarmActorType_Spotlight, 10},
                          Case{gfxSwarmRegistryKind_Ship, gfxSwarmActorType_Ship, 10}})
    {
        const gfxSwarmSlotRegistry* registry = gfxSwarmManager_GetRegistry(c.kind);
        ASSERT_NE(registry, nullptr) << c.kind;
        EXPECT_EQ(registry->GetSlotCount(), c.slots);
        EXPECT_EQ(registry->GetPrototypes().GetCapacity(), 100u);
        // This must stop the test on a mismatch, since the loop below uses the registry's count to
        // walk the index list as well.
        ASSERT_EQ(int32_t(registry->GetCount()), index.GetActorCount(c.actorType)) << c.kind;
        for (int32_t slot = 0; slot < int32_t(registry->GetCount()); ++slot)
        {
            int32_t instances = 0;
            // Name and instance count come from the same index position as the slot. For plane
            // slot 2 that means "Bf109" with 2 instances; an actor registered out of order would
            // fail here.
            EXPECT_STREQ(registry->GetName(slot), index.GetActorName(c.actorType, slot, &instances));
            ASSERT_NE(registry->GetActor(slot), nullptr);
            EXPECT_EQ(int32_t(registry->GetActor(slot)->GetInstanceCount()), instances);
        }
    }
    // The registries hand out a common base type, so the casts prove that each kind built its own
    // actor class. Plane slot 2 is Bf109 and infantry slot 0 is Villager.
    EXPECT_NE(dynamic_cast<gfxSwarmPlanePool*>(gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Plane)->GetActor(2)),
              nullptr);
    EXPECT_NE(dynamic_cast<gfxSwarmInfantryActor*>(gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Infantry)->GetActor(0)),
              nullptr);
    // A vehicle whose properties give weapon points is a flak gun.
    const gfxSwarmSlotRegistry* vehicles = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Vehicle);
    // Opel has no record of its own and no weapon points, so it must not become a flak actor.
    EXPECT_EQ(dynamic_cast<gfxSwarmFlakActor*>(vehicles->GetActor(0)), nullptr);
    const auto* flak = dynamic_cast<gfxSwarmFlakActor*>(vehicles->GetActor(1));
    ASSERT_NE(flak, nullptr);
    EXPECT_THAT(flak->weaponPoints, ElementsAre("Flak88Shell"));
    // One debug-box actor of 300 boxes.
    const gfxSwarmSlotRegistry* boxes = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_DebugBox);
    // The debug boxes are not in the index: the manager adds this actor itself, with a prototype
    // capacity of 300 to match its boxes instead of the 100 of the other kinds.
    ASSERT_EQ(boxes->GetCount(), 1u);
    EXPECT_STREQ(boxes->GetName(0), "DebugBox");
    EXPECT_EQ(boxes->GetActor(0)->GetInstanceCount(), 300u);
    EXPECT_EQ(boxes->GetPrototypes().GetCapacity(), 300u);
}

// The infantry groups take their soldiers' render records from the store of their actor's slot:
// as many as the actor's instances, found by slot until the level's actors go.
TEST_F(gfxSwarmManagerTest, EachInfantryActorsStoreIsFoundByItsSlotUntilTheTeardown)
{
    gfxSwarmActorIndex index;
    // Different counts, 4 and 6, make sure each store is sized from its own actor and that the two
    // slots are not mixed up.
    index.AddActor(gfxSwarmActorType_LittlePerson, "Villager", 4);
    index.AddActor(gfxSwarmActorType_LittlePerson, "Soldier", 6);
    index.ResolveActorProperties();
    ASSERT_TRUE(gfxSwarmManager_CreateLevelActors(index));
    const gfxSwarmSlotRegistry* infantry = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Infantry);
    ASSERT_NE(infantry, nullptr);
    for (uint32_t slot : {0u, 1u})
    {
        auto* actor = dynamic_cast<gfxSwarmInfantryActor*>(infantry->GetActor(int32_t(slot)));
        ASSERT_NE(actor, nullptr) << slot;
        gfxSwarmInfantryStore* store = gfxSwarmInfantry_GetStore(slot);
        // The lookup must give the very store inside the actor, not a copy, because soldiers
        // allocated through one have to be seen through the other.
        ASSERT_EQ(store, &actor->store) << slot;
        ASSERT_EQ(store->GetCount(), actor->GetInstanceCount()) << slot;
        // An unused store hands out its records in order. Slot 0 gives 0, 1, 2, 3 and then -1, so
        // a caller has to check for -1 before using the index.
        for (uint32_t i = 0; i < store->GetCount(); ++i)
            EXPECT_EQ(store->Allocate(), int32_t(i)) << slot;
        EXPECT_EQ(store->Allocate(), -1) << "slot " << slot << " is full";
    }
    EXPECT_EQ(gfxSwarmInfantry_GetStore(2), nullptr);
    // The stores are members of the actors, so the lookup has to forget them at teardown or it
    // would return pointers into freed memory.
    gfxSwarmManager_DestroyLevelActors();
    EXPECT_EQ(gfxSwarmInfantry_GetStore(0), nullptr);
    EXPECT_EQ(gfxSwarmInfantry_GetStore(1), nullptr);
}

// Soldiers at level start-up: each infantry actor loads its files, with its own record, from the
// little-people wad, which is closed again before the next kind.
class gfxSwarmManagerInfantryTest : public gfxSwarmManagerTest
{
protected:
    // The base SetUp runs first because it clears the database, which would drop the Soldier
    // record if that were read earlier. Model types and shader symbols are set up before the
    // loader is installed, so they are ready by the time a test creates a level.
    void SetUp() override
    {
        gfxSwarmManagerTest::SetUp();
        pmModelStream_RegisterTypes();
        pmShaderSymbols_Startup(256);
        Read("global/swarms/LittlePersons", R"(<dbNamedObject name="Soldier" type="gfxSwarmActorLittlePersonProperties">
            <dbVector name="LodThresholds" size="2"><dbVectorElement value="0.3" /><dbVectorElement value="0.1" /></dbVector>
        </dbNamedObject>)");
        gfxSwarmInfantryModels_InstallLoader();
    }
    // The base TearDown comes first so that the actors, and the model files they own, are gone
    // before the loader, the wad and the shader symbols are taken away.
    void TearDown() override
    {
        gfxSwarmManagerTest::TearDown();
        gfxSwarmInfantry_SetLoader(nullptr);
        // Not every test registers the wad; a filled buffer is the sign that there is something to
        // unregister. This happens while m_wad still holds the bytes.
        if (!m_wad.empty())
            fiMemoryFile_Unregister("wads/littlepeople.wad.w32");
        pmShaderSymbols_Shutdown();
    }
    // Serves the built wad from memory under the name the game opens. The bytes stay in m_wad, so
    // the registered pointer remains valid until TearDown. If the file can't be opened the helper
    // returns early with m_wad empty, and TearDown then has nothing to unregister.
    void RegisterWad()
    {
        std::ifstream file(twBinaryDir() + "/data/wads/littlepeople.wad.w32", std::ios::binary);
        ASSERT_TRUE(file) << "the data build makes wads/littlepeople.wad.w32";
        m_wad.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        fiMemoryFile_Register("wads/littlepeople.wad.w32", m_wad.data(), uint32_t(m_wad.size()));
    }
    // Returns null both when no level exists and when the slot holds another class, so a test can
    // assert on the result instead of crashing.
    static gfxSwarmInfantryActor* Infantry(int32_t slot)
    {
        const gfxSwarmSlotRegistry* registry = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Infantry);
        return registry != nullptr ? dynamic_cast<gfxSwarmInfantryActor*>(registry->GetActor(slot)) : nullptr;
    }

    rgTestFiles m_files;
    std::vector<char> m_wad;
};

TEST_F(gfxSwarmManagerInfantryTest, EachActorLoadsItsFilesFromTheWadWithItsRecord)
{
    RegisterWad();
    // Capturing starts before the level is created, so that read errors during creation are seen
    // at the end of the test.
    twLogCapture log;
    gfxSwarmActorIndex index;
    index.AddActor(gfxSwarmActorType_LittlePerson, "Soldier", 3);
    index.ResolveActorProperties();
    ASSERT_TRUE(gfxSwarmManager_CreateLevelActors(index));
    // The wad and the current block are global loading state. Left open or set, they would leak
    // into the loading of the next actor kind.
    EXPECT_FALSE(fiWad_IsOpen()) << "the wad closes once the infantry is made";
    EXPECT_EQ(fiGetCurrentBlock(), nullptr);

    gfxSwarmInfantryActor* actor = Infantry(0);
    ASSERT_NE(actor, nullptr);
    // The actor holds its files through a base pointer. The cast shows that the installed loader
    // made them.
    auto* models = dynamic_cast<gfxSwarmInfantryModels*>(actor->files.get());
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(models->GetLodCount(), 4);
    EXPECT_EQ(actor->store.GetLodCount(), 4);
    // The Soldier record lists 0.3 and 0.1, while the folder's default record lists no thresholds,
    // so these values show that the record was matched by name.
    EXPECT_EQ(actor->store.lodThresholds, (std::vector<float>{0.3f, 0.1f})) << "the Soldier record, not the default";
    ASSERT_NE(models->GetAnimation(0), nullptr);
    EXPECT_FLOAT_EQ(actor->store.GetAnimationSet(0).duration, 1.0f);
    EXPECT_EQ(actor->store.GetCount(), 3u);
    EXPECT_EQ(gfxSwarmInfantry_GetStore(0), &actor->store);
    EXPECT_EQ(log.Text().find("Failed to read"), std::string::npos) << log.Text();

    gfxSwarmManager_DestroyLevelActors();
    // Animations go through a shared cache. A count of zero after teardown shows that the models
    // gave back their references and nothing stays behind for the next level.
    EXPECT_EQ(rgAnimation::GetCacheSize(), 0u) << "the files go with the actor";
}

TEST_F(gfxSwarmManagerInfantryTest, WithoutALoaderNoWadIsOpened)
{
    // Undoes the loader that SetUp installed. The wad is still registered, so the missing files
    // can be put down to the loader and not to an absent wad.
    gfxSwarmInfantry_SetLoader(nullptr);
    RegisterWad();
    twLogCapture log;
    gfxSwarmActorIndex index;
    index.AddActor(gfxSwarmActorType_LittlePerson, "Soldier", 2);
    index.ResolveActorProperties();
    ASSERT_TRUE(gfxSwarmManager_CreateLevelActors(index));
    ASSERT_NE(Infantry(0), nullptr);
    // The actor itself is still made; it just has no files. Code that uses them has to allow for
    // null.
    EXPECT_EQ(Infantry(0)->files, nullptr);
    EXPECT_EQ(log.Text().find("littlepeople"), std::string::npos) << log.Text();
}

TEST_F(gfxSwarmManagerInfantryTest, TheFrameUpdatesEveryInfantryActorAndTracesItsSoldiers)
{
    RegisterWad();
    gfxSwarmActorIndex index;
    index.AddActor(gfxSwarmActorType_LittlePerson, "Soldier", 2);
    index.ResolveActorProperties();
    ASSERT_TRUE(gfxSwarmManager_CreateLevelActors(index));
    gfxSwarmInfantryStore& store = Infantry(0)->store;
    // The first allocation in a new store gives record 0, so the result can be dereferenced
    // without a check for -1. These references point into the actor's store and must not be used
    // after the level is destroyed.
    gfxSwarmInfantryInstance& soldier = *store.GetInstance(store.Allocate());
    soldier.Attach(store, 0, 0, -1);
    soldier.renderFlags |= gfxSwarmInfantryFlag_Drawn;
    // Row 3 of the matrix holds the position, so the soldier stands 3 units along z. The distance
    // expected below is 9, the square 3 * 3, so the stored distance is squared.
    soldier.matrix.m[3][2] = 3.0f;
    soldier.SetBehaviourPhase(0, 1);
    gfxSwarmInfantryAnimationPhase& phase = store.GetAnimationSet(0).phases[1];
    // A start time other than zero shows that the update adds to the phase and doesn't overwrite
    // it: 0.25 + 0.125 = 0.375.
    phase.time = 0.25f;
    // The argument, 7, is printed as the line's label. One soldier is counted out of two
    // instances, so the count follows attached soldiers and not capacity.
    const std::string before = gfxSwarmInfantry_Digest(7);
    EXPECT_NE(before.find("Infantry 7: actor 0 soldiers 1 visible 1 digest "), std::string::npos) << before;

    gfxSwarmInfantry_UpdateAll(0.125f);
    EXPECT_FLOAT_EQ(phase.time, 0.375f) << "the frame advances the actor's phases";
    EXPECT_FLOAT_EQ(soldier.distance, 9.0f) << "from the camera (at the origin without one)";
    EXPECT_EQ(soldier.lod, 0);
    const std::string after = gfxSwarmInfantry_Digest(7);
    EXPECT_NE(after, before) << "the digest follows the phase time";

    // The drawing switch: off, nothing is drawn.
    gfxSwarmInfantry_SetDrawingEnabled(false);
    EXPECT_EQ(gfxSwarmInfantry_RenderAll(), 0);
    // The switch is global and outlives the level, so it is turned back on for later tests.
    gfxSwarmInfantry_SetDrawingEnabled(true);
    EXPECT_TRUE(gfxSwarmInfantry_IsDrawingEnabled());
    // The soldier lets go of its store while that store still exists; the teardown on the next
    // line frees both.
    soldier.Detach();
    gfxSwarmManager_DestroyLevelActors();
    EXPECT_EQ(gfxSwarmInfantry_Digest(8), "") << "no level, no actors";
}

TEST_F(gfxSwarmManagerTest, ScalesComeFromTheListAndALiveEditAppliesThemAgain)
{
    gfxSwarmActorIndex index;
    FillIndex(index);
    ASSERT_TRUE(gfxSwarmManager_CreateLevelActors(index));
    // Looks the actor up afresh on each call, so the same helper reads the value in force before
    // and after the edits.
    auto scale = [](int32_t kind, int32_t slot) { return gfxSwarmManager_GetRegistry(kind)->GetActor(slot)->GetScale(); };
    EXPECT_EQ(scale(gfxSwarmRegistryKind_Vehicle, 0), 1.25f);    // its own entry, case ignored
    EXPECT_EQ(scale(gfxSwarmRegistryKind_Vehicle, 1), 0.5f);     // vehicleGlobalScale
    EXPECT_EQ(scale(gfxSwarmRegistryKind_Spotlight, 0), 3.0f);
    EXPECT_EQ(scale(gfxSwarmRegistryKind_Spotlight, 1), 0.75f);  // spotlightGlobalScale
    // Villager has no entry of its own and takes littlePeopleGlobalScale. Ships and trains have no
    // global scale in the list, so they end up at 1.
    EXPECT_EQ(scale(gfxSwarmRegistryKind_Infantry, 0), 1.5f);
    EXPECT_EQ(scale(gfxSwarmRegistryKind_Ship, 0), 1.0f);
    EXPECT_EQ(scale(gfxSwarmRegistryKind_Train, 0), 1.0f);

    gfxSwarmScaleFactorList* list = gfxSwarmManager_GetScaleFactorList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetScaleFactor("Destroyer", gfxSwarmActorType_Ship), 1.0f);
    // No Tiger exists in this level. The list answers from the name and the type alone, falling
    // back to the type's global scale.
    EXPECT_EQ(list->GetScaleFactor("Tiger", gfxSwarmActorType_Vehicle), 0.5f);
    // Notification has to be on before the edits: it is what carries a changed attribute to actors
    // that already exist.
    dbTypeManager::Instance()->SetChangeNotification(true);
    ASSERT_TRUE(list->GetObjectType()->SetAttributeText(list, "vehicleGlobalScale", "2.5"));
    ASSERT_TRUE(list->GetObjectType()->SetAttributeText(list, "littlePeopleGlobalScale", "0.25"));
    EXPECT_EQ(scale(gfxSwarmRegistryKind_Vehicle, 1), 2.5f);
    EXPECT_EQ(scale(gfxSwarmRegistryKind_Infantry, 0), 0.25f);
    // Opel keeps 1.25 after vehicleGlobalScale went from 0.5 to 2.5, so an actor's own entry still
    // wins when the scales are applied again.
    EXPECT_EQ(scale(gfxSwarmRegistryKind_Vehicle, 0), 1.25f);
}

TEST_F(gfxSwarmManagerTest, AListOverItsRegistrysSlotsIsRefusedNamingTheKind)
{
    gfxSwarmActorIndex index;
    for (int32_t i = 0; i < 21; ++i)
        index.AddActor(gfxSwarmActorType_Vehicle, ("Lorry" + std::to_string(i)).c_str(), 1);
    twLogCapture log;
    // One actor too many refuses the whole level: 21 lorries against 20 slots. The loop after the
    // message check shows that no kind keeps a registry, so a caller that gets false has nothing
    // to look up.
    EXPECT_FALSE(gfxSwarmManager_CreateLevelActors(index));
    EXPECT_THAT(log.Text(), HasSubstr("The level's Vehicle list holds 21 actors, more than the 20 its registry has"));
    for (int32_t kind = 0; kind < gfxSwarmRegistryKind_Count; ++kind)
        EXPECT_EQ(gfxSwarmManager_GetRegistry(kind), nullptr) << kind;

    // A registry filled by hand refuses the actor past its slots.
    gfxSwarmSlotRegistry ships("Ship", 1, 1);
    // Register returns the slot taken, or -1 when full. With one slot the first ship gets 0, and
    // the second is refused, leaving the count at 1.
    EXPECT_EQ(ships.Register("Destroyer", new gfxSwarmActorShip(1)), 0);
    EXPECT_EQ(ships.Register("Cruiser", new gfxSwarmActorShip(1)), -1);
    EXPECT_THAT(log.Text(), HasSubstr("Swarm registry Ship is full (1 actors): Cruiser is left out"));
    EXPECT_EQ(ships.GetCount(), 1u);
    // Names are kept to 31 characters.
    gfxSwarmSlotRegistry trains("Train", 2, 1);
    // A 40-character name is cut to 31 and not refused, so two long names with the same first 31
    // characters would read alike. A null actor is accepted here and still takes a slot.
    trains.Register(std::string(40, 'x').c_str(), nullptr);
    EXPECT_EQ(std::string(trains.GetName(0)), std::string(31, 'x'));
    // Slot 5 lies outside this registry's two slots. The name comes back as an empty string and
    // not null, so it can be printed without a check; the actor does come back null.
    EXPECT_STREQ(trains.GetName(5), "");
    EXPECT_EQ(trains.GetActor(5), nullptr);
}

TEST_F(gfxSwarmManagerTest, TeardownWaitsForLoadsThenFreesInOrder)
{
    gfxSwarmActorIndex index;
    FillIndex(index);
    ASSERT_TRUE(gfxSwarmManager_CreateLevelActors(index));
    // Set after creation so that the three pending passes are spent on the teardown below. The
    // query stays installed for the second level, where its counter has run out and it reports
    // nothing pending.
    gfxSwarmManager_SetLoadingQuery(&gfxSwarmManagerTest_StillLoading);
    gfxSwarmManager_DestroyLevelActors();
    // The order is fixed and not simply that of the enumeration or of creation. The list covers
    // all seven kinds, with ships first and planes last; a change here also breaks the ship check
    // in the loading query.
    EXPECT_THAT(gfxSwarmManager_GetTeardownOrder(),
                ElementsAre(gfxSwarmRegistryKind_Ship, gfxSwarmRegistryKind_Spotlight, gfxSwarmRegistryKind_Vehicle,
                            gfxSwarmRegistryKind_Infantry, gfxSwarmRegistryKind_Train, gfxSwarmRegistryKind_DebugBox,
                            gfxSwarmRegistryKind_Plane));
    for (int32_t kind = 0; kind < gfxSwarmRegistryKind_Count; ++kind)
        EXPECT_EQ(gfxSwarmManager_GetRegistry(kind), nullptr) << kind;
    // A level may start again.
    EXPECT_TRUE(gfxSwarmManager_CreateLevelActors(index));
}

using gfxSwarmManagerDeathTest = gfxSwarmManagerTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// has an alias.
TEST_F(gfxSwarmManagerDeathTest, ASecondRegistryIsFatal)
{
    gfxSwarmActorIndex index;
    FillIndex(index);
    ASSERT_TRUE(gfxSwarmManager_CreateLevelActors(index));
    // The second creation dies in a child process. The first level is untouched in this one, and
    // TearDown destroys it as usual.
    EXPECT_DEATH(gfxSwarmManager_CreateLevelActors(index), "Singleton initialised twice");
}

TEST_F(gfxSwarmManagerTest, DebugPrototypesStopAtCapacityUntilCleared)
{
    // The capacity, 100, is also the number printed in the refusal message below.
    gfxDebugPrototypeRegistry prototypes(100);
    const maVector3D half(0.5f, 0.5f, 0.5f);
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_NE(prototypes.RegisterPrototype(half, 1000000.0f, maVector3D(0, 0, 0)), nullptr) << i;
    {
        twLogCapture log;
        // The 101st prototype is refused with null and a log line, and the count stays at 100, so
        // callers have to test the result.
        EXPECT_EQ(prototypes.RegisterPrototype(half, 1000000.0f, maVector3D(0, 0, 0)), nullptr);
        EXPECT_THAT(log.Text(), HasSubstr("Tried to Register a cnCollisionModelPrototype in gfxDebugPrototypeRegistry "
                                          "when the capacity(100) was full."));
    }
    EXPECT_EQ(prototypes.GetCount(), 100u);
    // Clear makes the whole capacity usable again. The pointers returned earlier are not used
    // after it.
    prototypes.Clear();
    EXPECT_EQ(prototypes.GetCount(), 0u);
    cnCollisionModelPrototype* box = prototypes.RegisterPrototype(maVector3D(1, 2, 3), 1000000.0f, maVector3D(0, 0, 0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Mass, 1000000.0f);
}

TEST_F(gfxSwarmManagerTest, CollisionPrototypesAreTaggedWithTheirKindAndSlot)
{
    gfxSwarmActorIndex index;
    FillIndex(index);
    ASSERT_TRUE(gfxSwarmManager_CreateLevelActors(index));
    // Makes a new two-unit cube on each call, so every actor carries a prototype of its own and
    // one tag can't overwrite another.
    auto makePrototype = [] {
        maAlignedBox bounds;
        bounds.min = maVector3D(-1.0f, -1.0f, -1.0f);
        bounds.max = maVector3D(1.0f, 1.0f, 1.0f);
        return cnCollisionModelPrototype::CreateFromBounds(bounds, 1000.0f, maVector3D(1.0f, 1.0f, 1.0f));
    };
    struct Case
    {
        int32_t kind;
        int32_t slot;
        int32_t actorType;
    };
    // Actors without a prototype (the other slots, infantry) are left out.
    const Case cases[] = {{gfxSwarmRegistryKind_Plane, 2, gfxSwarmActorType_Plane},
                          {gfxSwarmRegistryKind_Ship, 0, gfxSwarmActorType_Ship},
                          {gfxSwarmRegistryKind_Vehicle, 1, gfxSwarmActorType_Vehicle},
                          {gfxSwarmRegistryKind_Spotlight, 1, gfxSwarmActorType_Spotlight},
                          {gfxSwarmRegistryKind_Train, 0, gfxSwarmActorType_Train}};
    for (const Case& c : cases)
        gfxSwarmManager_GetRegistry(c.kind)->GetActor(c.slot)->SetCollisionPrototype(makePrototype());
    gfxDebugPrototypeRegistry& buildings = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_DebugBox)->GetPrototypes();
    for (int32_t i = 0; i < 3; ++i)
        buildings.RegisterPrototype(maVector3D(0.5f, 0.5f, 0.5f), 1000000.0f, maVector3D(0, 0, 0));
    // -1 means not tagged yet. Checking it first proves that the building tags found later come
    // from the tagging call.
    EXPECT_EQ(buildings.GetPrototype(1)->GetSwarmActorType(), -1);
    // Landmarks carry their landmark index, not their entity id.
    std::unique_ptr<cnCollisionModelPrototype> tower(makePrototype());
    // The ids 40 and 41 differ from the indices 4 and 5 on purpose, so a tag taken from the wrong
    // number would show. The second building has no prototype and must be skipped, not
    // dereferenced.
    gfxLandMarkBuilding landmark, bare;
    landmark.index = 4;
    landmark.collisionPrototype = tower.get();
    bare.index = 5;
    gfxLandMarks_Register(40, &landmark);
    gfxLandMarks_Register(41, &bare);

    // Five actors, three debug boxes and one landmark give 9. The landmark without a prototype and
    // the actors without one add nothing to the result.
    EXPECT_EQ(gfxSwarmManager_TagCollisionPrototypes(), 5 + 3 + 1);
    // The landmark list holds pointers to two locals of this test, so it is emptied before they go
    // out of scope.
    gfxLandMarks_Clear();
    for (const Case& c : cases)
    {
        const cnCollisionModelPrototype* prototype =
            gfxSwarmManager_GetRegistry(c.kind)->GetActor(c.slot)->GetCollisionPrototype();
        EXPECT_EQ(prototype->GetSwarmActorType(), c.actorType) << c.kind;
        EXPECT_EQ(prototype->GetSwarmIndex(), c.slot) << c.kind;
    }
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Buildings are not tagged by actor slot, since all the boxes belong to one actor; their
        // index is the prototype's position in the debug-box registry.
        EXPECT_EQ(buildings.GetPrototype(i)->GetSwarmActorType(), gfxSwarmActorType_Building);
        EXPECT_EQ(buildings.GetPrototype(i)->GetSwarmIndex(), int32_t(i));
    }
    EXPECT_EQ(tower->GetSwarmActorType(), gfxSwarmActorType_Landmark);
    EXPECT_EQ(tower->GetSwarmIndex(), 4);
}

TEST_F(gfxSwarmManagerTest, ThePlaneStreamingManagerLivesWithTheLevelAndTakesThePlayersPlane)
{
    gfxSwarmActorIndex index;
    FillIndex(index);
    // Names plane 1, the Hurricane, before creation, because its model is requested while the
    // level is being made.
    index.SetPlayerPlaneActor(1);
    ASSERT_TRUE(gfxSwarmManager_CreateLevelActors(index));
    const gfxPlaneStreamingManager* streaming = gfxPlaneStreamingManager::GetInstance();
    ASSERT_NE(streaming, nullptr);
    // The first number, 3, is the count of planes in the index. The others are the manager's sizes
    // for a level: 2 model slots, 5 buckets, a history of 10, a change interval of 8 and 4 skin
    // slots.
    EXPECT_THAT((std::vector<int32_t>{streaming->GetPlaneTypeCount(), streaming->GetModelSlotCount(),
                                      streaming->GetBucketCount(), streaming->GetHistoryLength(),
                                      streaming->GetChangeInterval(), streaming->GetSkinSlotCount()}),
                ElementsAre(3, 2, 5, 10, 8, 4));
    EXPECT_TRUE(streaming->IsInitialised());
    // The player's plane takes the last free model slot, and the level's creation waits for its
    // read: the first frame has it.
    EXPECT_EQ(streaming->GetModelSlotPlaneType(1), 1);
    EXPECT_EQ(streaming->GetModelSlotState(1), gfxPlaneStreamingSlot_InUse);
    EXPECT_TRUE(streaming->IsIdle());
    // The other model slot stays empty, free for whichever plane type is drawn most.
    EXPECT_EQ(streaming->GetModelSlotPlaneType(0), -1);
    gfxSwarmManager_DestroyLevelActors();
    EXPECT_EQ(gfxPlaneStreamingManager::GetInstance(), nullptr);
}

TEST(gfxPlaneStreamingManager, ModelRequestsFillFreeSlotsFromTheLast)
{
    gfxPlaneStreamingManager streaming(3, 2, 5, 10, 8, 4);
    // Without Initialise even a valid type is refused, so the order of construction, Initialise,
    // then requests matters.
    EXPECT_FALSE(streaming.RequestHighModel(0)) << "nothing before Initialise";
    streaming.Initialise();
    struct Case
    {
        int32_t planeType;
        bool taken;
    };
    // Type 0 takes slot 1, and asking again succeeds without using a second slot. Type 2 takes
    // slot 0. Type 1 is then refused because both slots are held, and 3 and -1 because they lie
    // outside the three types.
    for (const Case& c : {Case{0, true}, Case{0, true}, Case{2, true}, Case{1, false}, Case{3, false}, Case{-1, false}})
        EXPECT_EQ(streaming.RequestHighModel(c.planeType), c.taken) << c.planeType;
    EXPECT_EQ(streaming.GetModelSlotPlaneType(1), 0);
    EXPECT_EQ(streaming.GetModelSlotPlaneType(0), 2);
    EXPECT_TRUE(streaming.IsIdle());
    // Release empties the slots and ends the initialised state, so the manager would need
    // Initialise again before another request.
    EXPECT_TRUE(streaming.Release());
    EXPECT_FALSE(streaming.IsInitialised());
    EXPECT_EQ(streaming.GetModelSlotPlaneType(1), -1);
}

namespace
{
// Plane types without chunks: every read fails at once, so a slot is in use one update after
// its load starts, and the choice of types can be followed frame by frame.
std::vector<std::unique_ptr<gfxSwarmActorPlane>> s_streamedActors;
// Actor lookup handed to the manager as a plain function, which is why the actors live in a
// file-level list. The sign is tested before the cast, as -1 would turn into a huge index.
gfxSwarmActorPlane* StreamedActor(int32_t type)
{
    return type >= 0 && size_t(type) < s_streamedActors.size() ? s_streamedActors[size_t(type)].get() : nullptr;
}

// Draws each listed type at level 0 once, then updates.
void DrawFrame(gfxPlaneStreamingManager& streaming, std::initializer_list<int32_t> types)
{
    // A type listed twice counts as two draws in the same frame. The draws are noted before Update
    // because that call turns them into tallies and picks models from them.
    for (const int32_t type : types)
        streaming.NoteUse(type, 0, 0);
    streaming.Update();
}
}  // namespace

// Two model slots and three types drawn at level 0 every frame: the first two to reach the
// history length take the free slots and keep them while the tallies are equal; a type drawn
// more often evicts the least used one once the change interval has passed, the slot passing
// through both freeing states; draws at other levels never count.
TEST(gfxPlaneStreamingManager, LevelZeroUseChoosesTheResidentModels)
{
    twLogCapture log;
    // The list is shared by the streaming tests, so each one starts from an empty list and fills
    // it in type order: alpha is 0, bravo 1, charlie 2.
    s_streamedActors.clear();
    for (const char* name : {"alpha", "bravo", "charlie"})
        s_streamedActors.push_back(std::make_unique<gfxSwarmActorPlane>(name));
    gfxPlaneStreamingManager streaming(3, 2, 5, 10, 8, 4);
    streaming.SetActorLookup(&StreamedActor);
    streaming.Initialise();
    // Out of range: ignored.
    streaming.NoteUse(3, 0, 0);
    // In turn the three calls go past the plane types, the second argument's range and the levels.
    // Each would otherwise write outside the tally storage.
    streaming.NoteUse(0, 3, 0);
    streaming.NoteUse(0, 0, 5);
    // Level 1 draws do not count.
    for (int32_t frame = 0; frame < 12; ++frame)
    {
        // Twelve such frames are more than both the history length of 10 and the interval of 8, so
        // the lack of a choice can't be put down to too few frames.
        streaming.NoteUse(0, 0, 1);
        streaming.Update();
    }
    EXPECT_EQ(streaming.GetModelTally(0), 0);
    EXPECT_EQ(streaming.GetModelSlotState(0), gfxPlaneStreamingSlot_Free);
    // Ten frames of one draw each reach the history length.
    for (int32_t frame = 0; frame < 9; ++frame)
        DrawFrame(streaming, {0, 1, 2});
    // A tally of 9 is one short of the history length, so both slots stay free. The tenth frame
    // brings it to 10 and the first load starts in that same update.
    EXPECT_EQ(streaming.GetModelTally(0), 9);
    EXPECT_EQ(streaming.GetModelSlotState(0), gfxPlaneStreamingSlot_Free);
    DrawFrame(streaming, {0, 1, 2});
    EXPECT_EQ(streaming.GetModelTally(2), 10);
    // Models chosen by use fill slot 0 first here, whereas RequestHighModel starts from the last
    // slot.
    EXPECT_EQ(streaming.GetModelSlotPlaneType(0), 0) << "the first type on equal tallies";
    EXPECT_EQ(streaming.GetModelSlotState(0), gfxPlaneStreamingSlot_StreamingIn);
    DrawFrame(streaming, {0, 1, 2});
    // A failed read still moves the slot on to in use. The slot is therefore occupied by type 0
    // without a loaded model, and the failure shows up in the log.
    EXPECT_EQ(streaming.GetModelSlotState(0), gfxPlaneStreamingSlot_InUse);
    EXPECT_NE(log.Text().find("IO Error streaming plane geometry"), std::string::npos);
    // Twenty more frames leave room for the change interval, after which type 1 gets the second
    // slot.
    for (int32_t frame = 0; frame < 20; ++frame)
        DrawFrame(streaming, {0, 1, 2});
    EXPECT_EQ(streaming.GetModelSlotPlaneType(0), 0);
    EXPECT_EQ(streaming.GetModelSlotPlaneType(1), 1);
    // After 31 frames of one draw each the tally is still 10 and not 31, so old frames drop out
    // and a type that is no longer drawn can lose its slot.
    EXPECT_EQ(streaming.GetModelTally(2), 10);
    // The third type is drawn twice a frame, the first no more: it takes the first's slot.
    bool freeing = false;
    for (int32_t frame = 0; frame < 12 && !freeing; ++frame)
    {
        // Type 1 goes on at one draw a frame and keeps its place. Type 0 gets none, so its tally
        // falls while that of type 2 does not, making alpha the least used resident.
        DrawFrame(streaming, {1, 2, 2});
        freeing = streaming.GetModelSlotState(0) == gfxPlaneStreamingSlot_Freeing1;
    }
    ASSERT_TRUE(freeing);
    // The slot already names the incoming type while the old model is still being freed, so the
    // plane type alone doesn't tell whether that model is ready; the state has to be read too.
    EXPECT_EQ(streaming.GetModelSlotPlaneType(0), 2);
    EXPECT_NE(log.Text().find("Streaming OUT model: alpha for charlie"), std::string::npos) << log.Text();
    // Each update moves the slot by one state: Freeing1, Freeing2, StreamingIn, InUse. The new
    // load starts only after both freeing steps have passed.
    DrawFrame(streaming, {1, 2, 2});
    EXPECT_EQ(streaming.GetModelSlotState(0), gfxPlaneStreamingSlot_Freeing2);
    DrawFrame(streaming, {1, 2, 2});
    EXPECT_EQ(streaming.GetModelSlotState(0), gfxPlaneStreamingSlot_StreamingIn);
    DrawFrame(streaming, {1, 2, 2});
    EXPECT_EQ(streaming.GetModelSlotState(0), gfxPlaneStreamingSlot_InUse);
    EXPECT_EQ(streaming.GetModelSlotPlaneType(1), 1);
    EXPECT_TRUE(streaming.IsIdle());

    // Prioritise: the largest tally at once and a choice in the very next update.
    streaming.Prioritise(0, 0, 4);
    // 10000 is multiplied by the history length of 10, giving 100000, far above what one or two
    // draws a frame can reach. The model and texture tallies are both raised.
    EXPECT_EQ(streaming.GetModelTally(0), 10000 * 10);
    EXPECT_EQ(streaming.GetTextureTally(0, 0), 10000 * 10);
    streaming.Update();
    // Either slot may be given up, since the test cares just that type 0 is resident after a
    // single update.
    EXPECT_EQ(streaming.GetModelSlotPlaneType(0) == 0 || streaming.GetModelSlotPlaneType(1) == 0, true);
    // The slots are released before the actors they refer to are destroyed.
    EXPECT_TRUE(streaming.Release());
    s_streamedActors.clear();
}

// Prioritising a type that already has a model slot changes its tallies and nothing else: no
// load starts, no slot is evicted, even right after the change interval.
TEST(gfxPlaneStreamingManager, PrioritisingAResidentTypeChangesOnlyItsTallies)
{
    twLogCapture log;
    s_streamedActors.clear();
    for (const char* name : {"alpha", "bravo", "charlie"})
        s_streamedActors.push_back(std::make_unique<gfxSwarmActorPlane>(name));
    gfxPlaneStreamingManager streaming(3, 2, 5, 10, 8, 4);
    streaming.SetActorLookup(&StreamedActor);
    streaming.Initialise();
    // Thirty frames are enough for types 0 and 1 to fill both slots and finish loading, while type
    // 2 is left waiting.
    for (int32_t frame = 0; frame < 30; ++frame)
        DrawFrame(streaming, {0, 1, 2});
    ASSERT_EQ(streaming.GetModelSlotPlaneType(0), 0);
    ASSERT_EQ(streaming.GetModelSlotPlaneType(1), 1);
    ASSERT_EQ(streaming.GetModelSlotState(0), gfxPlaneStreamingSlot_InUse);
    ASSERT_EQ(streaming.GetModelSlotState(1), gfxPlaneStreamingSlot_InUse);
    // Remembers where the log ends, so the search below covers just what is written after the call
    // to Prioritise.
    const size_t logged = log.Text().size();

    // Type 1 is already in slot 1. Its tallies jump to 100000, but there is nothing to load for
    // it.
    streaming.Prioritise(1, 0, 0);
    EXPECT_EQ(streaming.GetModelTally(1), 10000 * 10);
    EXPECT_EQ(streaming.GetTextureTally(1, 0), 10000 * 10);
    // An eviction would take a slot out of the in-use state for several updates, so checking after
    // each of these frames would catch it.
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        DrawFrame(streaming, {0, 1, 2});
        EXPECT_EQ(streaming.GetModelSlotPlaneType(0), 0) << frame;
        EXPECT_EQ(streaming.GetModelSlotPlaneType(1), 1) << frame;
        EXPECT_EQ(streaming.GetModelSlotState(0), gfxPlaneStreamingSlot_InUse) << frame;
        EXPECT_EQ(streaming.GetModelSlotState(1), gfxPlaneStreamingSlot_InUse) << frame;
    }
    EXPECT_EQ(log.Text().find("Streaming OUT model", logged), std::string::npos) << log.Text();
    EXPECT_TRUE(streaming.Release());
    s_streamedActors.clear();
}

TEST_F(gfxSwarmManagerTest, AFreedDebugBoxIsNotDrawn)
{
    // Nothing needs to reach a screen, so the null back end is used; draws are still counted in
    // the statistics.
    pmTestControl control(pmBackEnd_Null, 64, 64);
    ASSERT_NE(control.Get(), nullptr);
    // The immediate vertices, matrix stack and vertex formats must exist before a box is drawn.
    // They are shut down in the opposite order at the end.
    pmDrawImmediateVertices_Startup(1 << 16);
    pmMatrixStack_Startup(8);
    gfxDebugDraw_CreateVertexFormats();
    gfxSwarmActorIndex index;
    // An empty index is accepted and still gives the debug-box actor.
    ASSERT_TRUE(gfxSwarmManager_CreateLevelActors(index));
    auto* boxes = dynamic_cast<gfxSwarmDebugBoxActor*>(gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_DebugBox)->GetActor(0));
    ASSERT_NE(boxes, nullptr);
    for (int32_t i = 0; i < 3; ++i)
    {
        // Boxes come from a pool, and the returned index is what GetInstance and Free take. Half
        // extents of 0.5 make a unit cube.
        const int32_t box = boxes->AllocateInstance();
        boxes->GetInstance(box)->colour = 0xFF00FFFFu;
        for (float& half : boxes->GetInstance(box)->halfExtents)
            half = 0.5f;
    }
    pmDrawStats_Reset();
    EXPECT_EQ(gfxSwarmActorDebugBox_RenderAll(), 3);
    const uint32_t threeBoxes = pmDrawStats_Get().draws;
    // With zero draws the comparison after the free would pass for nothing, so there must be some.
    EXPECT_GT(threeBoxes, 0u);
    // Frees the middle box and not the last, so the renderer has to skip a gap between boxes 0 and
    // 2.
    boxes->Free(1);
    pmDrawStats_Reset();
    EXPECT_EQ(gfxSwarmActorDebugBox_RenderAll(), 2);
    // Each box costs the same number of draws. If three boxes took 6, two must take 6 / 3 * 2 = 4.
    EXPECT_EQ(pmDrawStats_Get().draws, threeBoxes / 3 * 2);
    // The matrix stack is left as it was.
    EXPECT_EQ(pmMatrixStack_GetDepth(), 0);
    // The frame's other swarms draw the boxes only while the debug model is on, never with the ships alone.
    gfxRenderSwitches& switches = gfxRender_GetSwitches();
    // The argument asks for the ships alone. With the debug model on, false draws the two
    // remaining boxes and true draws none.
    EXPECT_EQ(gfxRender_OtherSwarms(false), 0);
    switches.debugModel = true;
    EXPECT_EQ(gfxRender_OtherSwarms(false), 2);
    EXPECT_EQ(gfxRender_OtherSwarms(true), 0);
    // The switches are a shared object held by reference, so the change is undone before the test
    // ends.
    switches.debugModel = false;
    // The actors go while the drawing resources still exist.
    gfxSwarmManager_DestroyLevelActors();
    gfxDebugDraw_DestroyVertexFormats();
    pmMatrixStack_Shutdown();
    pmDrawImmediateVertices_Shutdown();
}

// With the demo data mounted, a requested plane type's high chunk is read into its slot and its
// levels 0 and 1 are installed into its actor by the update that sees the read end; eviction
// takes them out again.
TEST(gfxPlaneStreamingManager, AReadHighChunkInstallsLevelsZeroAndOne)
{
    // TW_BINARY_DIR has to be set in the environment, because a std::string can't be built from a
    // null pointer.
    const std::string root = std::string(std::getenv("TW_BINARY_DIR")) + "/data";
    // Supplies the command line from which the file system takes its data root, so it has to be in
    // place before the startup call.
    twScopedEnvironment environment({"tarnwing", "-dataroot", root, "-forceretail"});
    twLogCapture log;
    ASSERT_TRUE(coFileSystem_Startup()) << log.Text();
    s_streamedActors.clear();
    for (const char* name : {"spitfire", "bf109"})
    {
        s_streamedActors.push_back(std::make_unique<gfxSwarmActorPlane>(name));
        // The load is asynchronous: CompleteLoad is polled until it reports the end, and
        // fiSystem_Update has to run in between to move the reads along.
        s_streamedActors.back()->StartLoad();
        while (!s_streamedActors.back()->CompleteLoad())
            fiSystem_Update();
        ASSERT_NE(s_streamedActors.back()->GetLODs(), nullptr) << name;
        // An actor's own load brings in its LOD data without the level 0 model. That level is left
        // to the streaming manager, so finding it later proves that the manager installed it.
        EXPECT_FALSE(s_streamedActors.back()->HasLODModel(0));
    }
    {
        // The inner scope destroys the manager before the actors are cleared and the file system
        // is shut down. With one slot for two types, loading one plane must push out the other.
        gfxPlaneStreamingManager streaming(2, 1, 5, 10, 8, 4);
        streaming.SetActorLookup(&StreamedActor);
        streaming.Initialise();
        ASSERT_TRUE(streaming.RequestHighModel(1));
        EXPECT_FALSE(streaming.RequestHighModel(0)) << "one slot";
        // Waits for a real read, with a limit: 5000 frames of at least 1 ms give it about five
        // seconds before the assertion below fails.
        for (int32_t frame = 0; frame < 5000 && streaming.GetModelSlotState(0) != gfxPlaneStreamingSlot_InUse; ++frame)
        {
            // Reads are moved along first, so a read that ends in this frame can be seen by the
            // streaming update right after it.
            fiSystem_Update();
            streaming.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(streaming.GetModelSlotState(0), gfxPlaneStreamingSlot_InUse);
        EXPECT_TRUE(s_streamedActors[1]->HasLODModel(0));
        EXPECT_TRUE(s_streamedActors[1]->HasLODModel(1));
        EXPECT_FALSE(s_streamedActors[0]->HasLODModel(0));
        // The spitfire is drawn at level 0 and the bf109 no more: after the interval it takes the slot.
        for (int32_t frame = 0; frame < 5000 && !s_streamedActors[0]->HasLODModel(0); ++frame)
        {
            // Type 0 gains one draw a frame, while type 1, which got its slot by request, gains
            // none. The loop also covers the freeing states and the second read, as it waits for
            // the installed model itself.
            streaming.NoteUse(0, 0, 0);
            fiSystem_Update();
            streaming.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(s_streamedActors[0]->HasLODModel(0));
        EXPECT_TRUE(s_streamedActors[0]->HasLODModel(1));
        // Eviction must remove the model from the old actor, or it would go on pointing at slot
        // data that now belongs to the other plane.
        EXPECT_FALSE(s_streamedActors[1]->HasLODModel(0));
        EXPECT_EQ(streaming.GetModelSlotPlaneType(0), 0);
        // Here the chunks exist, unlike in the tests with invented plane names, so a read error
        // would mean the data is missing or damaged.
        EXPECT_EQ(log.Text().find("IO Error"), std::string::npos) << log.Text();
    }
    // The actors and their loaded data go before the file system is shut down.
    s_streamedActors.clear();
    coFileSystem_Shutdown();
}
