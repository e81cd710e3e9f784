// The landmark buildings over test chunks and the data's records: creation by id, the lists,
// the per-frame LOD choice under its budgets, the near-model streaming it drives, destruction,
// checkpoints and the segment test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AI/Events/EV_DamageEvents.h"
#include "Character/RG_SkeletonPrototype.h"
#include "Interpolation/RG_Animation.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/SkyDefences/AI_FireZone.h"
#include "Database/DB_TreeFixture.h"
#include "GFX_LandMarkTestChunks.h"
#include "GFX_LandMarkWindmillChunks.h"
#include "Graphics/Effects/GFX_FireLights.h"
#include "Graphics/Simulation/Effects/GFX_Fires.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "Graphics/Scene/Environmental/GFX_LandMarkSettings.h"
#include "Graphics/Scene/Environmental/GFX_LandMarkStreaming.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Graphics/Scene/Environmental/GFX_WorldAppearance.h"
#include "Maths/MA_Projection.h"
#include "StandardGame/CS_CutsceneExecutor.h"
#include "StandardGame/CS_CutsceneManager.h"
#include "StandardGame/CS_SequenceData.h"
#include "Maths/MA_Scalar.h"
#include "PM_Model.h"
#include "PH_Tool.h"
#include "PHY_CollisionModelPrototype.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_RenderState.h"
#include "FileIO/FI_MemoryFile.h"
#include "PM_TestSupport.h"
#include "PM_TexturePackTestSupport.h"
#include "SW_Landmark.h"
#include "TP_Tool.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"

namespace
{
const maQuaternion kUpright(1.0f, 0.0f, 0.0f, 0.0f);

// The records in "global/swarms/landmarks" with their defaults, and the chunks of five types
// "a" to "e" (low and high chunks of 100 bytes) and "flat" (low chunk only), two near-model slots.
class gfxLandMarkBuildingsTest : public tdbFixture
{
protected:
    void SetUp() override
    {
        tdbFixture::SetUp();
        dbFolder* folder = root->CreateFolderPath("global/swarms/landmarks");
        lods = Make<gfxLandmarkLODSettings>(folder, "lodsettings");
        reflections = Make<gfxLandmarkReflectionList>(folder, "landmarkReflectionList");
        disabled = Make<gfxLandmarkLod0DisableList>(folder, "landmarkLod0DisableList");
        // The collapse's slerps read the arc-cosine table, which start-up fills in a run.
        maFastArcCos_Initialise();
        std::vector<pkChunk> chunks;
        for (const char* type : {"a", "b", "c", "d", "e"})
        {
            chunks.push_back(fiTest_Chunk(gfxLandMarkTest_LowName(type), gfxLandMarkTest_LowChunk(64), {}, false));
            chunks.push_back(fiTest_Chunk(gfxLandMarkTest_HighName(type), gfxLandMarkTest_HighChunk(100), {}, false));
        }
        chunks.push_back(fiTest_Chunk(gfxLandMarkTest_LowName("flat"), gfxLandMarkTest_LowChunk(64), {}, false));
        chunks.push_back(
            fiTest_Chunk(gfxLandMarkTest_LowName("Amiens_Cathedral"), gfxLandMarkTest_LowChunk(64), {}, false));
        // The set's texture packs: the damaged models' and the Amiens landmarks'.
        for (const auto& [chunk, texture] : {std::pair{gfxLandMarkBuildings::kDamagePack, "LandmarkDamage_D"},
                                             std::pair{gfxLandMarkBuildings::kAmiensPack, "Amiens_Stone_D"}})
        {
            const pmTestPack pack = pmTestBuildPack({{texture, pmTestImage(8)}});
            chunks.push_back(fiTest_Chunk(chunk, fiTestBytes(pack.header.begin(), pack.header.end()),
                                          fiTestBytes(pack.images.begin(), pack.images.end()), false));
        }
        // test_mission's bridge as the data describes it, built by twswarm's library.
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        const char* root = std::getenv("TW_SOURCE_DIR");
        swLandmark bridge;
        std::string error;
        ASSERT_TRUE(swLandmark_Parse(
            twReadFile(std::string(root != nullptr ? root : ".") + "/data/swarms/landmarks/bridge.landmark.txt"),
            &bridge, &error))
            << error;
        std::vector<uint8_t> low, high;
        ASSERT_TRUE(swLandmark_BuildLow(bridge, {}, {}, &low, &error)) << error;
        ASSERT_TRUE(swLandmark_BuildHigh(bridge, &high, &error)) << error;
        chunks.push_back(fiTest_Chunk(gfxLandMarkTest_LowName("bridge"), fiTestBytes(low.begin(), low.end()), {}, false));
        chunks.push_back(
            fiTest_Chunk(gfxLandMarkTest_HighName("bridge"), fiTestBytes(high.begin(), high.end()), {}, false));
        // The data's Windmill, destructible with its collapse, with its collision shape from the
        // data's text as twphys builds it.
        std::unique_ptr<phyCollisionModelPrototype> shape(phTool_BuildFromText(
            twReadFile(std::string(root != nullptr ? root : ".") + "/data/swarms/landmarks/Windmill.collision.txt"),
            &error));
        ASSERT_NE(shape, nullptr) << error;
        std::vector<uint8_t> collision;
        shape->SaveToMemory(&collision);
        gfxLandMarkTest_AddWindmill(collision, &chunks);
        if (HasFatalFailure())
            return;
        files.Restart(fiChunkSource_BigFiles);
        fiTest_WriteBigFileToc(dir.Path() + "/chunks", chunks);
        ASSERT_TRUE(fiTest_Mount("chunks"));
    }
    void TearDown() override
    {
        gfxLandMarkBuildings::SetLandmarksDetail(1);
        types->SetChangeNotification(false);
        tdbFixture::TearDown();
    }

    // Buildings of the types at x = the distances along +z from the origin, each of the radius
    // given, their low chunks loaded.
    void AddAt(gfxLandMarkBuildings& buildings, const std::vector<std::pair<const char*, float>>& placed,
               const std::vector<float>& radii)
    {
        for (size_t i = 0; i < placed.size(); ++i)
        {
            gfxLandMarkBuilding* building = buildings.AddLandmark(
                placed[i].first, maVector3D(0.0f, 0.0f, placed[i].second), kUpright, uint32_t(100 + i));
            ASSERT_NE(building, nullptr) << placed[i].first;
        }
        LoadLowChunks(buildings);
        for (size_t i = 0; i < radii.size(); ++i)
            buildings.GetLandmark(int32_t(i))->boundsRadius = radii[i];
    }

    // As the mission loader does: updates until no low chunk is pending.
    void LoadLowChunks(gfxLandMarkBuildings& buildings)
    {
        WaitUntil([&] {
            buildings.Update(0.0f, view);
            return buildings.AreLandmarksLoaded();
        });
    }
    static void WaitUntil(const std::function<bool()>& condition) { ASSERT_TRUE(fiTest_WaitUntil(condition)); }

    std::vector<uint32_t> Lods(const gfxLandMarkBuildings& buildings) const
    {
        std::vector<uint32_t> states;
        for (int32_t i = 0; i < buildings.GetLandmarkCount(); ++i)
            states.push_back(buildings.GetLandmark(i)->lodState);
        return states;
    }

    gfxLandmarkLODSettings* lods = nullptr;
    gfxLandmarkReflectionList* reflections = nullptr;
    gfxLandmarkLod0DisableList* disabled = nullptr;
    gfxLandMarkView view;
};

TEST_F(gfxLandMarkBuildingsTest, OneBuildingPerIdAndNoneWithoutALowChunk)
{
    reflections->ReflectionList.resize(1);
    reflections->ReflectionList[0].name = "B";
    reflections->ReflectionList[0].ReflectionEnabled = false;
    gfxLandMarkBuildings buildings(8, 2);
    gfxLandMarkBuilding* a = buildings.AddLandmark("a", maVector3D(1.0f, 2.0f, 3.0f), kUpright, 7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(buildings.AddLandmark("b", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 7), a) << "the id has one";
    EXPECT_EQ(buildings.AddLandmark("missing", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 8), nullptr);
    gfxLandMarkBuilding* b = buildings.AddLandmark("b", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 9);
    gfxLandMarkBuilding* b2 = buildings.AddLandmark("b", maVector3D(0.0f, 0.0f, 10.0f), kUpright, 10);
    ASSERT_TRUE(b && b2);
    EXPECT_EQ(b->record, b2->record) << "one record per type";
    EXPECT_EQ(buildings.GetLandmarkCount(), 3);
    EXPECT_EQ(buildings.FindLandmarkIndex(9), 1);
    EXPECT_EQ(buildings.FindLandmarkIndex(8), -1);
    EXPECT_EQ(maMatrix4x4_GetAxis(a->worldMatrix, 3).z, 3.0f);
    EXPECT_EQ(a->lowLoadState, 1u);
    EXPECT_EQ(a->lodState, 0u);
    EXPECT_TRUE(buildings.IsReflected(0));
    EXPECT_FALSE(buildings.IsReflected(1)) << "named in the list without case";
    EXPECT_FALSE(buildings.IsLod0Disabled(0));
    LoadLowChunks(buildings);
    EXPECT_TRUE(a->IsLowLoaded());
    EXPECT_EQ(a->boundsCentre.x, 1.0f) << "no model: the bounds are the placement";
}

TEST_F(gfxLandMarkBuildingsTest, TheTexturePacksComeWithTheSetTheFirstAmiensBuildingAndTheLowChunk)
{
    pmTestControl control(pmBackEnd_Null, 64, 64);
    pmTexturePack_Startup(8, 32);
    {
        gfxLandMarkBuildings buildings(8, 2);
        ASSERT_NE(buildings.GetDamagePack().pack, nullptr) << "read at construction";
        ASSERT_NE(buildings.AddLandmark("a", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 1), nullptr);
        EXPECT_EQ(buildings.AddLandmark("amiens_missing", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 2), nullptr);
        EXPECT_FALSE(buildings.IsAmiensPackRequested()) << "no building, no pack";
        EXPECT_EQ(buildings.GetAmiensPack().pack, nullptr);
        ASSERT_NE(buildings.AddLandmark("Amiens_Cathedral", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 3), nullptr);
        ASSERT_TRUE(buildings.IsAmiensPackRequested()) << "the prefix compares without case";
        const pmTexturePack* amiens = buildings.GetAmiensPack().pack;
        ASSERT_NE(amiens, nullptr);
        ASSERT_NE(buildings.AddLandmark("Amiens_Cathedral", maVector3D(0.0f, 0.0f, 9.0f), kUpright, 4), nullptr);
        EXPECT_EQ(buildings.GetAmiensPack().pack, amiens) << "read once";
        WaitUntil([&] {
            pmTexturePack_UpdateAll();
            return buildings.GetDamagePack().IsDone() && buildings.GetAmiensPack().IsDone();
        });
        EXPECT_TRUE(buildings.GetDamagePack().IsLoaded());
        EXPECT_TRUE(buildings.GetAmiensPack().IsLoaded());
        for (const char* name : {"LandmarkDamage_D", "Amiens_Stone_D"})
            EXPECT_EQ(pmTexture_GetWidth(pmTextureDictionary_Find(name)), 8u) << name;
        // The data's Windmill brings its own pack in its low chunk.
        gfxLandMarkBuilding* windmill = buildings.AddLandmark("Windmill", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 5);
        ASSERT_NE(windmill, nullptr);
        LoadLowChunks(buildings);
        ASSERT_TRUE(windmill->IsLowLoaded());
        ASSERT_NE(windmill->lods[1], nullptr);
        ASSERT_NE(windmill->record->GetTexturePack(), nullptr);
        EXPECT_EQ(pmTexturePack_GetTextureCount(windmill->record->GetTexturePack()), 2);
        for (const char* name : {"Windmill_Brick_D", "Windmill_Wood_D"})
            EXPECT_EQ(pmTexture_GetWidth(pmTextureDictionary_Find(name)), 32u) << name;
    }
    EXPECT_EQ(pmTexturePack_GetEntryCount(), 0) << "both packs go with the set";
    pmTexturePack_Shutdown();
}

TEST_F(gfxLandMarkBuildingsTest, BuildingsEnterTheEntityRegistryWhenMadeAndLeaveWhenReleased)
{
    gfxLandMarkBuilding standIn;
    gfxLandMarks_Register(3, &standIn);
    gfxLandMarkBuilding* a = nullptr;
    gfxLandMarkBuilding* b = nullptr;
    {
        gfxLandMarkBuildings buildings(8, 2);
        a = buildings.AddLandmark("a", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 7);
        b = buildings.AddLandmark("b", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 9);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(buildings.AddLandmark("missing", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 8), nullptr);
        EXPECT_EQ(gfxLandMarks_FindByEntity(7), a);
        EXPECT_EQ(gfxLandMarks_FindByEntity(9), b);
        EXPECT_EQ(gfxLandMarks_FindByEntity(8), nullptr) << "no building, no entry";
        EXPECT_EQ(buildings.AddLandmark("b", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 7), a);
        EXPECT_EQ(gfxLandMarks_FindByEntity(7), a) << "asking again keeps the entry";
        const std::vector<gfxLandMarkBuilding*> all = gfxLandMarks_GetAll();
        EXPECT_EQ(all, (std::vector<gfxLandMarkBuilding*>{&standIn, a, b}));
        // The fire lights reach the registered buildings.
        a->boundsRadius = 5.0f;
        gfxBuildingFireLight light;
        light.position = maVector3D(0.0f, 0.0f, 0.0f);
        light.size = 1.0f;
        EXPECT_EQ(gfxLandMarks_AddFireLight(light), 3) << "the stand-in and both buildings";
        EXPECT_EQ(a->fireLightCount, 1);
        // An entry taken over by another landmark is not the set's to drop.
        gfxLandMarks_Register(9, &standIn);
    }
    EXPECT_EQ(gfxLandMarks_FindByEntity(7), nullptr) << "released with the set";
    EXPECT_EQ(gfxLandMarks_FindByEntity(9), &standIn);
    EXPECT_EQ(gfxLandMarks_FindByEntity(3), &standIn);
    gfxLandMarks_Unregister(3, a);
    EXPECT_EQ(gfxLandMarks_FindByEntity(3), &standIn) << "only the landmark it holds";
    gfxLandMarks_Unregister(3, &standIn);
    EXPECT_EQ(gfxLandMarks_FindByEntity(3), nullptr);
    gfxLandMarks_Clear();
}

TEST_F(gfxLandMarkBuildingsTest, MissingRecordsAreFatal)
{
    EXPECT_DEATH(
        {
            objects->Clear();
            gfxLandMarkBuildings buildings(8, 2);
        },
        "Failed to find landmark LOD settings global/swarms/landmarks/lodsettings");
    EXPECT_DEATH(
        {
            root->FindFolder("global/swarms/landmarks")->RemoveObject(disabled);
            gfxLandMarkBuildings buildings(8, 2);
            buildings.AddLandmark("a", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 1);
        },
        "Unable to find /global/swarms/landmarks/landmarkLod0DisableList in database");
    EXPECT_DEATH(
        {
            root->FindFolder("global/swarms/landmarks")->RemoveObject(reflections);
            gfxLandMarkBuildings buildings(8, 2);
            buildings.AddLandmark("a", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 1);
        },
        "Unable to find /global/swarms/landmarks/landmarkReflectionList in database");
}

TEST_F(gfxLandMarkBuildingsTest, AListEditReReadsBothListsForEveryBuilding)
{
    types->SetChangeNotification(true);
    auto* buildings = gfxLandMarkBuildings::CreateInstance(8u, 2u);
    buildings->AddLandmark("a", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 1);
    buildings->AddLandmark("b", maVector3D(0.0f, 0.0f, 0.0f), kUpright, 2);
    ASSERT_TRUE(reflections->SetAttributeText("ReflectionList[0].name", "b"));
    ASSERT_TRUE(reflections->SetAttributeText("ReflectionList[0].ReflectionEnabled", "false"));
    ASSERT_TRUE(disabled->SetAttributeText("Lod0DisabledList[0].name", "A"));
    ASSERT_TRUE(disabled->SetAttributeText("Lod0DisabledList[0].Lod0Disabled", "true"));
    EXPECT_TRUE(buildings->IsReflected(0));
    EXPECT_FALSE(buildings->IsReflected(1));
    EXPECT_TRUE(buildings->IsLod0Disabled(0));
    EXPECT_FALSE(buildings->IsLod0Disabled(1));
    gfxLandMarkBuildings::DestroyInstance();
    // With no buildings running an edit does nothing.
    ASSERT_TRUE(reflections->SetAttributeText("ReflectionList[0].ReflectionEnabled", "true"));
}

// Near buildings ask for LOD0; past MaxLod0Drawn a building takes LOD0 from the first earlier
// holder that looks smaller than it, else it gets LOD1.
TEST_F(gfxLandMarkBuildingsTest, LodChoiceUnderTheLod0Budget)
{
    const struct
    {
        const char* what;
        std::vector<float> radii;
        std::vector<uint32_t> lods;
        uint32_t lod1Count;
    } cases[] = {
        {"the third, larger than both, takes from the first", {10.0f, 20.0f, 30.0f}, {1, 0, 0}, 1},
        {"the third takes from the first smaller one", {40.0f, 20.0f, 30.0f}, {0, 1, 0}, 1},
        {"neither looks smaller", {40.0f, 50.0f, 30.0f}, {0, 0, 1}, 1},
    };
    for (const auto& c : cases)
    {
        gfxLandMarkBuildings buildings(8, 2);
        AddAt(buildings, {{"a", 500.0f}, {"b", 500.0f}, {"c", 500.0f}}, c.radii);
        buildings.Update(0.0f, view);
        EXPECT_EQ(Lods(buildings), c.lods) << c.what;
        EXPECT_EQ(buildings.GetLod1Count(), c.lod1Count) << c.what;
    }
    // By distance: LOD0 within Lod0MaxDistance, LOD1 within Lod1MaxDistance, else LOD2; hidden
    // buildings take nothing.
    gfxLandMarkBuildings buildings(8, 2);
    AddAt(buildings, {{"a", 1999.0f}, {"b", 2001.0f}, {"c", 3499.0f}, {"d", 3501.0f}, {"e", -100.0f}},
          {5.0f, 5.0f, 5.0f, 5.0f, 5.0f});
    // Six planes facing +z through the origin: what lies behind the camera is hidden.
    maPlane front[6];
    for (maPlane& plane : front)
        plane = maPlane{maVector3D(0.0f, 0.0f, 1.0f), 0.0f};
    view.planes = front;
    buildings.Update(0.0f, view);
    EXPECT_EQ(Lods(buildings), (std::vector<uint32_t>{0, 1, 1, 2, 2}));
    EXPECT_FALSE(buildings.IsVisible(4));
    EXPECT_LT(buildings.GetScreenSize(4), 0.0f) << "not computed for a hidden building";
    EXPECT_NEAR(buildings.GetScreenSize(0), std::atan(5.0f / 1999.0f) / view.verticalFov, 1e-6f);
}

TEST_F(gfxLandMarkBuildingsTest, AnAnimatingBuildingFarAwayTakesLod0FromAStillHolder)
{
    twLogCapture log;
    gfxLandMarkBuildings buildings(8, 2);
    AddAt(buildings, {{"a", 100.0f}, {"b", 200.0f}, {"c", 3000.0f}}, {50.0f, 50.0f, 1.0f});
    buildings.GetLandmark(2)->animating = true;
    buildings.Update(0.0f, view);
    EXPECT_EQ(Lods(buildings), (std::vector<uint32_t>{1, 0, 0}));

    // Every holder animating too: the error names the holders and the building gets LOD1.
    buildings.GetLandmark(0)->animating = true;
    buildings.GetLandmark(1)->animating = true;
    buildings.Update(0.0f, view);
    EXPECT_EQ(Lods(buildings), (std::vector<uint32_t>{0, 0, 1}));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Failed to kick enough LOD0 landmarks to load animated landmark c"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Landmark a is holding LOD 0 slot"), std::string::npos) << text;
    EXPECT_NE(text.find("Landmark b is holding LOD 0 slot"), std::string::npos) << text;
}

TEST_F(gfxLandMarkBuildingsTest, DisabledBuildingsAndNoDetailTakeLod1AndTheBudgetDropsTheSmallest)
{
    disabled->Lod0DisabledList.resize(1);
    disabled->Lod0DisabledList[0].name = "a";
    disabled->Lod0DisabledList[0].Lod0Disabled = true;
    {
        gfxLandMarkBuildings buildings(8, 2);
        AddAt(buildings, {{"a", 100.0f}, {"b", 100.0f}, {"a", 3400.0f}}, {10.0f, 10.0f, 10.0f});
        EXPECT_TRUE(buildings.IsLod0Disabled(0));
        buildings.Update(0.0f, view);
        EXPECT_EQ(Lods(buildings), (std::vector<uint32_t>{1, 0, 1}));
    }
    {
        // "LandmarksDetail" 0: every visible building on LOD1 whatever its distance, then the
        // smallest on screen dropped to LOD2 down to MaxLod1Drawn (4).
        gfxLandMarkBuildings::SetLandmarksDetail(0);
        gfxLandMarkBuildings buildings(8, 2);
        AddAt(buildings, {{"a", 100.0f}, {"b", 200.0f}, {"c", 300.0f}, {"d", 5000.0f}, {"e", 9000.0f}, {"b", 50.0f}},
              {10.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f});
        for (int32_t i = 0; i < buildings.GetLandmarkCount(); ++i)
            EXPECT_TRUE(buildings.IsLod0Disabled(i)) << i;
        buildings.Update(0.0f, view);
        EXPECT_EQ(Lods(buildings), (std::vector<uint32_t>{1, 1, 1, 2, 2, 1}));
        EXPECT_EQ(buildings.GetLod1Count(), 4u);
    }
}

// Streaming follows the choice: all releases come before all requests in a frame, so the slot a
// building gives up is taken by another in the same frame.
TEST_F(gfxLandMarkBuildingsTest, ReleasesPrecedeRequestsEachFrame)
{
    gfxLandMarkBuildings buildings(8, 1);
    AddAt(buildings, {{"b", 5000.0f}, {"a", 100.0f}}, {10.0f, 10.0f});
    buildings.AllocateHighLodBuffers();
    gfxLandMarkBuilding* far = buildings.GetLandmark(0);
    gfxLandMarkBuilding* near = buildings.GetLandmark(1);
    buildings.Update(0.0f, view);
    EXPECT_EQ(near->highState, gfxLandMarkBuilding::HighRequested);
    WaitUntil([near] { return near->record->GetHighRequestStatus() != 0; });
    buildings.Update(0.0f, view);
    ASSERT_EQ(near->highState, gfxLandMarkBuilding::HighResident);
    EXPECT_TRUE(near->record->IsHighResolved());

    // They swap places: the near one's release is refused twice (the models just resolved), and
    // in the frame it succeeds the other takes the slot.
    maMatrix4x4_SetAxis(&far->worldMatrix, 3, maVector3D(0.0f, 0.0f, 100.0f), 1.0f);
    maMatrix4x4_SetAxis(&near->worldMatrix, 3, maVector3D(0.0f, 0.0f, 5000.0f), 1.0f);
    buildings.Update(0.0f, view);
    EXPECT_EQ(near->highState, gfxLandMarkBuilding::HighReleaseWaiting);
    EXPECT_EQ(far->highState, gfxLandMarkBuilding::HighNone);
    buildings.Update(0.0f, view);
    EXPECT_EQ(near->highState, gfxLandMarkBuilding::HighReleaseWaiting);
    EXPECT_EQ(far->highState, gfxLandMarkBuilding::HighNone);
    buildings.Update(0.0f, view);
    EXPECT_EQ(near->highState, gfxLandMarkBuilding::HighNone);
    EXPECT_EQ(far->highState, gfxLandMarkBuilding::HighRequested);
    EXPECT_EQ(buildings.GetStreaming()->GetSlotOwner(0), far->record);
}

TEST_F(gfxLandMarkBuildingsTest, DestructionProgressesAndSurvivesCheckpointsAndStreaming)
{
    gfxLandMarkBuildings buildings(8, 2);
    AddAt(buildings, {{"a", 100.0f}}, {10.0f});
    gfxLandMarkBuilding* building = buildings.GetLandmark(0);
    building->StartDestruction();
    EXPECT_FALSE(building->animating) << "not destructible";
    building->destructible = true;
    building->animationDuration = 4.0f;
    building->animationSpeed = 2.0f;
    building->StartDestruction();
    ASSERT_TRUE(building->animating);
    buildings.Update(1.0f, view);
    EXPECT_FLOAT_EQ(building->destructionProgress, 0.5f);
    EXPECT_EQ(building->destructionState, gfxLandMarkBuilding::Intact);
    buildings.Update(1.0f, view);
    EXPECT_FLOAT_EQ(building->destructionProgress, 1.0f);
    EXPECT_TRUE(building->animating) << "not past 1 yet";
    buildings.Update(0.25f, view);
    EXPECT_GT(building->destructionProgress, 1.0f);
    EXPECT_FALSE(building->animating);
    EXPECT_EQ(building->destructionState, gfxLandMarkBuilding::Destroyed);

    // The model choice: destroyed buildings draw the damaged models; LOD0 without a model
    // falls back to LOD1.
    pmModel* models[6];
    for (int32_t i = 0; i < 6; ++i)
        models[i] = reinterpret_cast<pmModel*>(uintptr_t(0x1000 * (i + 1)));
    building->lods[1] = models[1];
    building->lods[2] = models[2];
    building->damagedLods[1] = models[4];
    building->damagedLods[2] = models[5];
    EXPECT_EQ(building->ChooseModel(0), models[4]);
    EXPECT_EQ(building->ChooseModel(2), models[5]);
    building->lods[0] = models[0];
    building->damagedLods[0] = models[3];
    EXPECT_EQ(building->ChooseModel(0), models[3]);

    // Checkpoint: 4, 1 and 4 bytes in that order.
    utlSerialSizer sizer;
    building->Serialise(sizer);
    EXPECT_EQ(sizer.GetSize(), 9u);
    uint8_t saved[9] = {};
    utlSerialSaver saver(saved, sizeof(saved));
    building->animating = true;
    building->Serialise(saver);
    EXPECT_EQ(saved[0], 3);
    EXPECT_EQ(saved[4], 1);
    float progress = 0.0f;
    std::memcpy(&progress, saved + 5, 4);
    EXPECT_FLOAT_EQ(progress, building->destructionProgress);

    building->ResetDamage();
    EXPECT_EQ(building->destructionState, gfxLandMarkBuilding::Intact);
    EXPECT_EQ(building->destructionProgress, 0.0f);
    EXPECT_FALSE(building->animating);
    EXPECT_EQ(building->ChooseModel(0), models[0]);
    EXPECT_EQ(building->ChooseModel(1), models[1]);
    utlSerialLoader loader(saved, sizeof(saved));
    building->Serialise(loader);
    EXPECT_EQ(building->destructionState, gfxLandMarkBuilding::Destroyed);
    EXPECT_FALSE(building->animating) << "posed past the end: finished";
    EXPECT_FLOAT_EQ(building->destructionProgress, progress);

    // Streamed out and back in: the progress stays, so the destroyed look does.
    building->animating = false;
    building->ReleaseHighLod();
    building->highState = gfxLandMarkBuilding::HighResident;
    building->ReleaseHighLod();
    EXPECT_EQ(building->lods[0], nullptr);
    EXPECT_FLOAT_EQ(building->destructionProgress, progress);
    EXPECT_EQ(building->ChooseModel(0), models[4]) << "LOD1's damaged model in LOD0's place";
}

// A destructible building plays the cutscene sequence of its name (case ignored) with its
// collapse, each frame it animates; the script's play request reaches the entity's building.
TEST_F(gfxLandMarkBuildingsTest, TheCollapsePlaysTheSequenceOfItsName)
{
    csCutsceneManager cutscenes;
    sequenceData collapse;
    csSeqKeyframe keyframe;
    keyframe.startTime = 0.5f;
    keyframe.endTime = 0.6f;
    keyframe.oneShot = true;
    collapse.Keyframes.push_back(keyframe);
    cutscenes.AddSequence(&collapse, "A");

    gfxLandMarkBuildings& buildings = *gfxLandMarkBuildings::CreateInstance(8u, 2u);
    AddAt(buildings, {{"a", 100.0f}, {"b", 200.0f}}, {10.0f, 10.0f});
    gfxLandMarkBuilding* named = buildings.GetLandmark(0);
    gfxLandMarkBuilding* unnamed = buildings.GetLandmark(1);
    EXPECT_EQ(named->executor, nullptr) << "not destructible";
    named->entityValue = 7;
    for (gfxLandMarkBuilding* building : {named, unnamed})
    {
        building->MakeDestructible();
        building->animationDuration = 4.0f;
        ASSERT_NE(building->executor, nullptr);
    }
    EXPECT_EQ(named->sequence, &collapse);
    EXPECT_EQ(named->executor->ownerEntityId, 7);
    EXPECT_EQ(unnamed->sequence, nullptr);
    // A building made for its placement before the entity existed learns it later.
    unnamed->BindEntity(11);
    EXPECT_EQ(unnamed->entityValue, 11);
    EXPECT_EQ(unnamed->executor->ownerEntityId, 11);

    gfxLandMarkAnimation_Play(int32_t(named->id));
    ASSERT_TRUE(named->animating);
    EXPECT_EQ(named->executor->currentSequence, &collapse);
    EXPECT_FALSE(unnamed->animating);
    unnamed->StartDestruction();
    EXPECT_TRUE(unnamed->animating) << "no sequence: the animation alone";
    EXPECT_EQ(unnamed->executor->currentSequence, nullptr);

    buildings.Update(0.25f, view);
    EXPECT_FLOAT_EQ(named->executor->sequenceTime, 0.25f);
    EXPECT_FALSE(named->executor->IsDone(0));
    buildings.Update(0.5f, view);
    EXPECT_TRUE(named->executor->IsDone(0)) << "its end time has passed";
    EXPECT_FLOAT_EQ(named->destructionProgress, 0.75f / 4.0f);
    EXPECT_FLOAT_EQ(unnamed->destructionProgress, 0.75f / 4.0f);

    // An id without a building plays nothing.
    gfxLandMarkAnimation_Play(9999);
    gfxLandMarkBuildings::DestroyInstance();
}

// The data's bridge (twswarm's chunks): a plain landmark whose far models arrive with its low
// chunk and whose near model streams in when it is close; it is not destructible.
uint32_t LmNodeCount(const pmModel* model)
{
    const pmModelStream* hierarchy = pmModel_GetStreamOfType(model, pmModelStreamType_Hierarchy);
    return hierarchy != nullptr ? pmNodeHierarchyStream_GetNodeCount(hierarchy) : 0;
}

// The Windmill's posed damaged near model: every node drives the joint of its place (one joint
// per node), the fallen tower's node turned about x by the degrees on top of the stump (its own
// offset 0, 4, 0), the stump's node as the model has it.
void LmExpectTowerTurned(const gfxLandMarkBuilding& windmill, float degrees)
{
    ASSERT_NE(windmill.damagedLods[0], nullptr);
    ASSERT_NE(windmill.GetSkinnedStream(), nullptr);
    const pmModelStream* names = pmModel_GetStreamOfType(windmill.damagedLods[0], pmModelStreamType_NodeNames);
    ASSERT_NE(names, nullptr);
    const std::vector<uint32_t>& remap = windmill.skin.GetRemap();
    ASSERT_EQ(remap.size(), LmNodeCount(windmill.damagedLods[0]));
    int32_t fallen = -1, stump = -1;
    for (uint32_t n = 0; n < remap.size(); ++n)
    {
        EXPECT_EQ(remap[n], n) << "joint of node " << n;
        const char* name = pmModelNodeNameStream_GetName(names, uint16_t(n));
        fallen = std::strcmp(name, "D0_Fallen") == 0 ? int32_t(n) : fallen;
        stump = std::strcmp(name, "D0_Stump") == 0 ? int32_t(n) : stump;
    }
    ASSERT_GE(fallen, 0);
    ASSERT_GE(stump, 0);
    const float a = degrees * 3.14159265f / 180.0f;
    const float turned[16] = {1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 4, 0, 1};
    const float upright[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 4, 0, 1};
    const float* tower = pmModelTransformStream_GetMatrix(windmill.GetSkinnedStream(), uint16_t(fallen));
    const float* base = pmModelTransformStream_GetMatrix(windmill.GetSkinnedStream(), uint16_t(stump));
    for (int32_t i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(tower[i], turned[i], 1e-4f) << "tower element " << i << " at " << degrees << " degrees";
        EXPECT_NEAR(base[i], upright[i], 1e-4f) << "stump element " << i;
    }
}

TEST_F(gfxLandMarkBuildingsTest, TheDataBridgeStreamsItsThreeLevels)
{
    gfxLandMarkBuildings buildings(8, 2);
    AddAt(buildings, {{"bridge", 300.0f}}, {60.0f});
    buildings.AllocateHighLodBuffers();
    gfxLandMarkBuilding* bridge = buildings.GetLandmark(0);
    ASSERT_TRUE(bridge->IsLowLoaded());
    EXPECT_FALSE(bridge->destructible);
    ASSERT_NE(bridge->lods[1], nullptr);
    ASSERT_NE(bridge->lods[2], nullptr);
    EXPECT_EQ(bridge->lods[0], nullptr);
    EXPECT_EQ(LmNodeCount(bridge->lods[1]), 2u);
    EXPECT_EQ(LmNodeCount(bridge->lods[2]), 1u);
    EXPECT_EQ(bridge->ChooseModel(0), bridge->lods[1]) << "LOD1 until the near model is in";
    buildings.Update(0.0f, view);
    ASSERT_EQ(bridge->highState, gfxLandMarkBuilding::HighRequested);
    WaitUntil([bridge] { return bridge->record->GetHighRequestStatus() != 0; });
    buildings.Update(0.0f, view);
    ASSERT_EQ(bridge->highState, gfxLandMarkBuilding::HighResident);
    ASSERT_NE(bridge->lods[0], nullptr);
    EXPECT_EQ(LmNodeCount(bridge->lods[0]), 3u);
    EXPECT_EQ(bridge->ChooseModel(0), bridge->lods[0]);
}

// The data's Windmill carries its collapse in the high chunk: a skeleton of one joint per node of
// the damaged near model (names, parents and local matrices of the nodes) and the three-second
// "collapse" animation that turns the fallen tower's joint alone. A collapse naming no node of
// the damaged near model, or a type without damaged levels, is refused.
TEST(gfxLandMarkCollapseChunk, TheWindmillsHighChunkHoldsItsSkeletonAndCollapse)
{
    pmModelStream_ResetTypes();
    pmModelStream_RegisterTypes();
    const char* root = std::getenv("TW_SOURCE_DIR");
    const std::string text =
        twReadFile(std::string(root != nullptr ? root : ".") + "/data/swarms/landmarks/Windmill.landmark.txt");
    swLandmark windmill;
    std::string error;
    ASSERT_TRUE(swLandmark_Parse(text, &windmill, &error)) << error;
    ASSERT_TRUE(windmill.hasCollapse);
    std::vector<uint8_t> high;
    ASSERT_TRUE(swLandmark_BuildHigh(windmill, &high, &error)) << error;
    gfxLandMarkHighHeader header{};
    ASSERT_TRUE(gfxLandMarkHighHeader_Read(high.data(), uint32_t(high.size()), "Windmill", &header));
    EXPECT_EQ(header.damagePresent, 1u);
    ASSERT_GT(header.skeletonOffset, header.damagedLod0Offset);
    ASSERT_GT(header.animationOffset, header.skeletonOffset);
    EXPECT_EQ(header.skeletonOffset % 16, 0u);
    EXPECT_EQ(header.animationOffset % 16, 0u);

    std::vector<uint8_t> skeletonImage(high.begin() + header.skeletonOffset, high.begin() + header.animationOffset);
    EXPECT_EQ(rgSkeletonPrototype::CheckImage(skeletonImage.data(), skeletonImage.size()), nullptr);
    rgSkeletonPrototype* skeleton = rgSkeletonPrototype::FixUp(skeletonImage.data(), skeletonImage.size());
    ASSERT_NE(skeleton, nullptr);
    const std::vector<rgJointDesc> joints = skeleton->Describe();
    const std::vector<mtNode>& nodes = windmill.damaged[0].nodes;
    ASSERT_EQ(joints.size(), nodes.size());
    int32_t fallen = -1;
    for (size_t j = 0; j < joints.size(); ++j)
    {
        EXPECT_EQ(joints[j].m_name, nodes[j].name);
        EXPECT_EQ(joints[j].m_parent, nodes[j].parent);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(joints[j].m_localBind.m[3][k], nodes[j].matrix[12 + k]) << nodes[j].name;
        if (nodes[j].name == "D0_Fallen")
            fallen = int32_t(j);
    }
    ASSERT_GT(fallen, 0);

    std::vector<uint8_t> animationImage(high.begin() + header.animationOffset, high.end());
    EXPECT_EQ(rgAnimation::CheckImage(animationImage.data(), animationImage.size()), nullptr);
    rgAnimation* collapse = rgAnimation::FixUp(animationImage.data(), animationImage.size());
    ASSERT_NE(collapse, nullptr);
    EXPECT_STREQ(collapse->GetName(), "collapse");
    EXPECT_FLOAT_EQ(collapse->GetDuration(), 3.0f);
    collapse->BindToSkeleton(*skeleton);
    for (int32_t j = 0; j < int32_t(joints.size()); ++j)
        EXPECT_EQ(collapse->FindRotationChannel(j) != nullptr, j == fallen) << j;

    swLandmark refused;
    const std::string noJoint = "collapse 3 85 D0_Nowhere\n" + text.substr(text.find("level 0"));
    ASSERT_TRUE(swLandmark_Parse(noJoint, &refused, &error)) << error;
    EXPECT_FALSE(swLandmark_BuildHigh(refused, &high, &error));
    EXPECT_NE(error.find("D0_Nowhere"), std::string::npos) << error;
    const std::string plain = "collapse 3 85\n" + text.substr(text.find("level 0"), text.find("damaged 0") - text.find("level 0"));
    EXPECT_FALSE(swLandmark_Parse(plain, &refused, &error));
    EXPECT_NE(error.find("damaged levels"), std::string::npos) << error;
}

// The data's Windmill streamed near: its skeleton and collapse are fixed up in the resident high
// chunk, and the collapse's three seconds pace the destruction (destroyed past 3 s); the length
// stays when the near models stream out, which takes the skeleton and animation with them.
TEST_F(gfxLandMarkBuildingsTest, TheStreamedCollapsePacesTheDestruction)
{
    gfxLandMarkBuildings buildings(8, 2);
    AddAt(buildings, {{"Windmill", 60.0f}}, {20.0f});
    gfxLandMarkBuilding* windmill = buildings.GetLandmark(0);
    ASSERT_TRUE(windmill->destructible);
    EXPECT_EQ(windmill->animationDuration, 0.0f);
    buildings.AllocateHighLodBuffers();
    buildings.Update(0.0f, view);
    ASSERT_EQ(windmill->highState, gfxLandMarkBuilding::HighRequested);
    WaitUntil([windmill] { return windmill->record->GetHighRequestStatus() != 0; });
    buildings.Update(0.0f, view);
    ASSERT_EQ(windmill->highState, gfxLandMarkBuilding::HighResident);
    gfxStreamedLandmark* record = windmill->record;
    ASSERT_NE(record->GetSkeleton(), nullptr);
    ASSERT_NE(record->GetCollapse(), nullptr);
    EXPECT_EQ(record->GetSkeleton()->GetJointCount(), LmNodeCount(windmill->damagedLods[0]));
    EXPECT_FLOAT_EQ(windmill->animationDuration, 3.0f);
    ASSERT_NE(windmill->skeletonInstance, nullptr);
    ASSERT_NE(windmill->animationPlayer, nullptr);
    LmExpectTowerTurned(*windmill, 0.0f);
    EXPECT_EQ(windmill->ChooseLod(0), &windmill->lodDraws[0]) << "intact before the collapse";

    windmill->StartDestruction();
    ASSERT_TRUE(windmill->animating);
    buildings.Update(1.5f, view);
    EXPECT_FLOAT_EQ(windmill->destructionProgress, 0.5f);
    EXPECT_EQ(windmill->destructionState, gfxLandMarkBuilding::Intact);
    LmExpectTowerTurned(*windmill, 42.5f);
    EXPECT_EQ(windmill->ChooseLod(0), &windmill->damagedLodDraws[0]);
    buildings.Update(1.6f, view);
    EXPECT_EQ(windmill->destructionState, gfxLandMarkBuilding::Destroyed);
    EXPECT_FALSE(windmill->animating);
    LmExpectTowerTurned(*windmill, 85.0f);

    windmill->ReleaseHighLod();
    EXPECT_EQ(windmill->GetSkinnedStream(), nullptr) << "the pose goes with the near models";
    EXPECT_EQ(windmill->animationPlayer, nullptr);
    EXPECT_EQ(windmill->skeletonInstance, nullptr);
    WaitUntil([&] {
        buildings.Update(0.0f, view);
        return record->GetSkeleton() == nullptr;
    });
    EXPECT_EQ(record->GetCollapse(), nullptr);
    EXPECT_FLOAT_EQ(windmill->animationDuration, 3.0f);

    // Wanted near again, it streams back in fallen: posed at the progress it kept.
    WaitUntil([&] {
        buildings.Update(0.0f, view);
        return windmill->highState == gfxLandMarkBuilding::HighResident && windmill->GetSkinnedStream() != nullptr;
    });
    LmExpectTowerTurned(*windmill, 85.0f);
    EXPECT_EQ(windmill->ChooseLod(0), &windmill->damagedLodDraws[0]);
}

// A landmark entity that begins dying collapses its building, destructible ones only; a dying
// entity without a building, or one raised after the buildings went, starts nothing.
TEST_F(gfxLandMarkBuildingsTest, AnEntityBeginningToDieCollapsesItsBuilding)
{
    evEventManager* events = evEventManager::CreateInstance();
    gfxLandMarkBuildings& buildings = *gfxLandMarkBuildings::CreateInstance(8u, 2u);
    AddAt(buildings, {{"a", 100.0f}, {"b", 200.0f}, {"c", 300.0f}}, {10.0f, 10.0f, 10.0f});
    gfxLandMarkBuilding* dying = buildings.GetLandmark(0);
    gfxLandMarkBuilding* plain = buildings.GetLandmark(1);
    gfxLandMarkBuilding* standing = buildings.GetLandmark(2);
    dying->MakeDestructible();
    standing->MakeDestructible();
    const auto die = [&](int32_t entity) {
        const evEvent_EntityDying event(entity, 1, 0, evEvent_DamageEffect(), -1);
        events->RaiseEvent(evEventType_EntityDying, &event);
        events->DispatchEvents();
    };
    die(int32_t(dying->id));
    die(int32_t(plain->id));
    die(9999);
    EXPECT_TRUE(dying->animating);
    EXPECT_FALSE(plain->animating) << "not destructible";
    EXPECT_FALSE(standing->animating);
    const int32_t standingId = int32_t(standing->id);
    gfxLandMarkBuildings::DestroyInstance();
    EXPECT_EQ(events->GetListenerCount(evEventType_EntityDying), 0u);
    die(standingId);
    evEventManager::DestroyInstance();
}

// A burning zone's light reaches the buildings as an area light between its two sizes, with the
// colour that already carries the intensity; the frame's lights start cleared.
TEST_F(gfxLandMarkBuildingsTest, AZoneLightBecomesTheBuildingsAreaLight)
{
    gfxFires_Startup();
    gfxLandMarkBuildings& buildings = *gfxLandMarkBuildings::CreateInstance(8u, 2u);
    AddAt(buildings, {{"a", 0.0f}, {"b", 5000.0f}}, {30.0f, 30.0f});
    buildings.SetAreaLightsEnabled(true);
    gfxPlacedCityScape city;
    for (int32_t i = 0; i < 30; ++i)
        city.AddPlacement(maVector3D(2.0f * float(i) + 1.0f, 0.0f, 0.0f));
    gfxEnvironment_SetCityScape(&city);
    aiFireZonePlacement placement;
    placement.MaxRadius = 60.0f;
    placement.InitialProgress = 1.0f;
    aiFireZone burning;
    burning.InitFromPlacement(placement);
    ASSERT_GT(burning.GetFireCount(), 0);
    burning.SetFlicker(0.0f);
    gfxBuildingFireLightSettings settings;
    settings.LightColor = maVector4D(0.5f, 0.25f, 0.125f, 1.0f);
    settings.Intensity = 2.0f;
    settings.Reflectivity = 0.3f;
    settings.GlobalLightSizeNormalised = 3.0f;
    settings.DirectionalLightSizeNormalised = 1.0f;
    const gfxBuildingFireLight light = gfxFires_ZoneLight(burning, settings);
    ASSERT_GT(light.size, light.secondSize);
    EXPECT_TRUE(gfxFires_AddZoneLight(burning, settings, false, false));
    const gfxLandMarkBuilding* near = buildings.GetLandmark(0);
    ASSERT_EQ(near->areaLightCount, 1);
    EXPECT_EQ(buildings.GetLandmark(1)->areaLightCount, 0) << "out of reach";
    const gfxLandMarkAreaLight& kept = near->areaLights[0];
    EXPECT_FLOAT_EQ(kept.innerRadius, light.secondSize);
    EXPECT_FLOAT_EQ(kept.outerRadius, light.size);
    EXPECT_FLOAT_EQ(kept.intensity, 1.0f);
    EXPECT_FLOAT_EQ(kept.colour[0], 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(kept.colour[3], 0.3f);
    EXPECT_FLOAT_EQ(kept.position.x, light.position.x);
    buildings.ClearAreaLights();
    EXPECT_EQ(near->areaLightCount, 0);
    gfxLandMarkBuildings::DestroyInstance();
    gfxEnvironment_SetCityScape(nullptr);
    gfxFires_Shutdown();
}

TEST_F(gfxLandMarkBuildingsTest, SegmentsHitIntactPartBoxesOnly)
{
    gfxLandMarkBuildings buildings(8, 2);
    EXPECT_EQ(buildings.FindLandmarkHitBySegment(maVector3D(0, 0, 0), maVector3D(0, 0, 1000)), -1) << "none";
    // A quarter turn about y: the building's +x is the world's -z.
    const float s = std::sqrt(0.5f);
    gfxLandMarkBuilding* first = buildings.AddLandmark("a", maVector3D(0, 0, 100), maQuaternion(s, 0, s, 0), 1);
    gfxLandMarkBuilding* second = buildings.AddLandmark("b", maVector3D(0, 0, 200), kUpright, 2);
    ASSERT_TRUE(first && second);
    first->AddPartBox("tower", maVector3D(0, 0, -1), maVector3D(10, 5, 1));
    first->AddPartBox("tower_min", maVector3D(-50, -50, -50), maVector3D(50, 50, 50));
    first->AddPartBox("roof_maj", maVector3D(-50, -50, -50), maVector3D(50, 50, 50));
    first->AddPartBox("rubble_dead", maVector3D(-50, -50, -50), maVector3D(50, 50, 50));
    second->AddPartBox("hall", maVector3D(-5, 0, -5), maVector3D(5, 10, 5));
    EXPECT_EQ(first->partBoxes[gfxLandMarkParts_Intact].size(), 1u);
    EXPECT_EQ(first->partBoxes[gfxLandMarkParts_Minor].size(), 1u);
    EXPECT_EQ(first->partBoxes[gfxLandMarkParts_Major].size(), 1u);
    EXPECT_EQ(first->partBoxes[gfxLandMarkParts_Dead].size(), 1u);
    const struct
    {
        const char* what;
        maVector3D start, end;
        int32_t hit;
    } cases[] = {
        {"down through the turned tower", maVector3D(0, 10, 95), maVector3D(0, -10, 95), 0},
        {"where the unturned tower would be", maVector3D(5, 10, 100), maVector3D(5, -10, 100), -1},
        {"wholly inside the hall", maVector3D(1, 2, 201), maVector3D(-1, 3, 199), 1},
        {"through both: the first in list order", maVector3D(0, 2, 80), maVector3D(0, 2, 220), 0},
        {"only the damage boxes", maVector3D(30, 30, 100), maVector3D(30, 30, 120), -1},
        {"past everything", maVector3D(100, 0, 0), maVector3D(100, 0, 300), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildings.FindLandmarkHitBySegment(c.start, c.end), c.hit) << c.what;
}
// The data's Windmill takes its part boxes from its low chunk's collision shape: each box at its
// offset, sorted by name into the four lists, and a collision prototype made from the shape with
// all its boxes. A segment down through the tower hits; one through the rubble beside it (a dead
// box only) misses. The bridge's chunk has no shape: no boxes, no prototype, every segment misses.
TEST_F(gfxLandMarkBuildingsTest, TheDataWindmillsCollisionShapeGivesItsPartBoxesAndPrototype)
{
    gfxLandMarkBuildings buildings(8, 2);
    AddAt(buildings, {{"Windmill", 300.0f}, {"bridge", 600.0f}}, {});
    gfxLandMarkBuilding* windmill = buildings.GetLandmark(0);
    gfxLandMarkBuilding* bridge = buildings.GetLandmark(1);
    ASSERT_TRUE(windmill->IsLowLoaded());
    ASSERT_TRUE(bridge->IsLowLoaded());
    // The shape was read through the memory file "col", which is gone again.
    EXPECT_LT(fiMemoryFile_Find("col"), 0);
    EXPECT_EQ(windmill->partBoxes[gfxLandMarkParts_Intact].size(), 3u);
    EXPECT_EQ(windmill->partBoxes[gfxLandMarkParts_Minor].size(), 2u);
    EXPECT_EQ(windmill->partBoxes[gfxLandMarkParts_Major].size(), 1u);
    EXPECT_EQ(windmill->partBoxes[gfxLandMarkParts_Dead].size(), 2u);
    // The tower, first of the intact boxes: its corners about the origin of its node.
    const maAlignedBox& tower = windmill->partBoxes[gfxLandMarkParts_Intact][0];
    EXPECT_EQ(tower.min.x, -5.0f);
    EXPECT_EQ(tower.min.y, 0.0f);
    EXPECT_EQ(tower.max.y, 20.0f);
    EXPECT_EQ(tower.max.z, 5.0f);
    ASSERT_NE(windmill->collisionPrototype, nullptr);
    EXPECT_TRUE(windmill->ownsCollisionPrototype);
    ASSERT_NE(windmill->collisionPrototype->GetEnginePrototype(), nullptr);
    EXPECT_EQ(windmill->collisionPrototype->GetEnginePrototype()->GetBoxCount(), 8);
    EXPECT_EQ(windmill->collisionPrototype->Mass, 1000000.0f);
    EXPECT_TRUE(windmill->IsHitBySegment(maVector3D(0, 30, 300), maVector3D(0, 10, 300)));
    EXPECT_FALSE(windmill->IsHitBySegment(maVector3D(7, 1, 300), maVector3D(8, 1, 300)));
    EXPECT_EQ(buildings.FindLandmarkHitBySegment(maVector3D(-1, 12, 299), maVector3D(1, 13, 301)), 0)
        << "wholly inside the tower";
    for (const auto& list : bridge->partBoxes)
        EXPECT_TRUE(list.empty());
    EXPECT_EQ(bridge->collisionPrototype, nullptr);
    EXPECT_EQ(buildings.FindLandmarkHitBySegment(maVector3D(0, 30, 600), maVector3D(0, -10, 600)), -1);
}

// A building keeps two fire lights: the first two that reach it, then a nearer one replaces the
// farther kept one (by distance from its origin less the outer radius). Nothing while disabled.
TEST_F(gfxLandMarkBuildingsTest, AreaLightsKeepTwoNearFireLightsOnlyWhenEnabled)
{
    gfxLandMarkBuildings buildings(8, 2);
    AddAt(buildings, {{"a", 0.0f}, {"b", 1000.0f}}, {50.0f, 50.0f});
    gfxLandMarkBuilding* a = buildings.GetLandmark(0);
    gfxLandMarkBuilding* b = buildings.GetLandmark(1);
    const float red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    buildings.AddAreaLight(maVector3D(0, 0, 10), 5.0f, 20.0f, 1.0f, red);
    EXPECT_EQ(a->areaLightCount, 0) << "disabled";

    buildings.SetAreaLightsEnabled(true);
    const struct
    {
        float z, outer;
        std::vector<float> keys; // a's kept keys, slot by slot, after the light
    } steps[] = {
        {40.0f, 20.0f, {20.0f}},          // 40 - 20
        {60.0f, 20.0f, {20.0f, 40.0f}},   // a second slot
        {45.0f, 15.0f, {20.0f, 30.0f}},   // slot 2 (the larger key) replaced
        {50.0f, 40.0f, {20.0f, 10.0f}},   // slot 2 again
        {300.0f, 10.0f, {20.0f, 10.0f}},  // out of reach (50 + 10 < 300)
        {30.0f, 25.0f, {5.0f, 10.0f}},    // slot 1 now holds the larger key
        {-40.0f, 35.0f, {5.0f, 5.0f}},    // behind the building, slot 2
        {60.0f, 20.0f, {5.0f, 5.0f}},     // farther than both: kept neither
    };
    for (const auto& step : steps)
    {
        buildings.AddAreaLight(maVector3D(0, 0, step.z), 5.0f, step.outer, 2.0f, red);
        ASSERT_EQ(a->areaLightCount, int32_t(step.keys.size())) << step.z;
        for (size_t k = 0; k < step.keys.size(); ++k)
            EXPECT_FLOAT_EQ(a->areaLights[k].key, step.keys[k]) << step.z << " slot " << k;
    }
    EXPECT_EQ(b->areaLightCount, 0) << "none reached the far building";
    EXPECT_FLOAT_EQ(a->areaLights[0].outerRadius, 25.0f);
    EXPECT_FLOAT_EQ(a->areaLights[1].outerRadius, 35.0f);
    EXPECT_FLOAT_EQ(a->areaLights[0].innerRadius, 5.0f);
    EXPECT_FLOAT_EQ(a->areaLights[0].intensity, 2.0f);
    EXPECT_FLOAT_EQ(a->areaLights[0].colour[3], 0.5f);

    buildings.ClearAreaLights();
    EXPECT_EQ(a->areaLightCount, 0);
    EXPECT_FLOAT_EQ(a->areaLights[0].colour[0], 0.0f);
    EXPECT_FLOAT_EQ(a->areaLights[1].colour[0], 1.0f) << "only slot 1's colour is cleared";
}
} // namespace

// ---- The drawing passes (no device: the buildings here have no models, so only the choices
// and the flags are read).

namespace
{
// A view at the origin looking down +z: the near plane z = 0, the other planes far away.
struct LmPassView
{
    LmPassView()
    {
        const maVector3D normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (int32_t p = 0; p < 6; ++p)
            planes[p] = maPlane{normals[p], p == maFrustumPlane_Near ? 0.0f : 100000.0f};
        view.planes = planes;
        view.verticalFov = 1.0f;
    }
    maPlane planes[6];
    gfxLandMarkView view;
};
} // namespace

// Buildings of radius 60 at depths 5500 (the draw distance: not drawn), 4000 (fade 1: opaque
// pass only) and 5250 (fade 0.5: fading pass only); one behind the view is not visible.
TEST_F(gfxLandMarkBuildingsTest, PassesSplitByTheFadeAndStopAtTheDrawDistance)
{
    gfxLandMarkBuildings buildings(8, 2);
    AddAt(buildings, {{"a", 5500.0f}, {"b", 4000.0f}, {"c", 5250.0f}, {"d", -500.0f}}, {60.0f, 60.0f, 60.0f, 60.0f});
    LmPassView pv;
    buildings.Draw(1, 0.0f, pv.view);
    EXPECT_EQ(buildings.GetDrawnCount(), 1);
    EXPECT_EQ(buildings.GetDrawFlags(0), 0) << "d = D is not drawn";
    EXPECT_EQ(buildings.GetFade(0), 0.0f);
    EXPECT_EQ(buildings.GetDrawFlags(1), gfxLandMarkDraw_Drawn);
    EXPECT_EQ(buildings.GetFade(1), 1.0f);
    EXPECT_EQ(buildings.GetDrawFlags(2), gfxLandMarkDraw_Drawn);
    EXPECT_FLOAT_EQ(buildings.GetFade(2), 0.5f);
    EXPECT_FALSE(buildings.IsVisible(3));
    EXPECT_EQ(buildings.GetDrawFlags(3), 0);
    buildings.Draw(2, 0.0f, pv.view);
    EXPECT_EQ(buildings.GetDrawnCount(), 1) << "only the fading building";
    // The reflection pass takes 5 % of the view: buildings of radius 60 stop at about 2400.
    buildings.Draw(0, 0.0f, pv.view);
    EXPECT_EQ(buildings.GetDrawnCount(), 0);
    buildings.GetLandmark(1)->boundsRadius = 200.0f;
    buildings.Draw(0, 0.0f, pv.view);
    EXPECT_EQ(buildings.GetDrawnCount(), 1);
    // A smaller building stops sooner: S(2r, 0.01) = r / tan(0.005) for r = 10 is about 2000.
    buildings.GetLandmark(1)->boundsRadius = 10.0f;
    buildings.Draw(1, 0.0f, pv.view);
    EXPECT_EQ(buildings.GetDrawFlags(1), 0);
}

// Cascades: within the shadow sphere, a top more than 20 above the reference height and a centre
// nearer than S(2r, 0.05) to the cascade's near plane; a top within 20 casts in none.
// What a building's opaque draw runs under, seen from its debug boxes (drawn inside it): the
// sampler override unless the scene shadows render, the opaque blend; both set back after.
struct LmDrawState
{
    static inline const pmSamplerState* sampler = nullptr;
    static inline const pmBlendState* blend = nullptr;
    static inline int32_t calls = 0;
    static void Hook(const maMatrix4x4&, const maVector3D&, const maVector3D&)
    {
        sampler = pmModelRenderStateStream_GetSamplerOverride();
        blend = pmBlendState_GetCurrent();
        ++calls;
    }
};

TEST_F(gfxLandMarkBuildingsTest, TheOpaqueDrawTakesTheSamplerOverrideUnlessSceneShadowsRender)
{
    gfxLandMarkBuildings buildings(8, 2);
    AddAt(buildings, {{"a", 1000.0f}}, {60.0f});
    gfxLandMarkBuilding* building = buildings.GetLandmark(0);
    building->debugBoxes = true;
    building->AddPartBox("wall", maVector3D(-1.0f, 0.0f, -1.0f), maVector3D(1.0f, 2.0f, 1.0f));
    gfxLandMarks_DebugBoxHook = &LmDrawState::Hook;
    LmPassView pv;
    for (const bool shadows : {false, true})
    {
        SCOPED_TRACE(shadows ? "scene shadows rendering" : "no scene shadows");
        buildings.SetSceneShadowFlag(shadows);
        LmDrawState::calls = 0;
        LmDrawState::sampler = nullptr;
        buildings.Draw(1, 0.0f, pv.view);
        ASSERT_EQ(LmDrawState::calls, 1);
        EXPECT_EQ(LmDrawState::sampler, shadows ? nullptr : &pmSamplerState_LinearMipPointClamp);
        EXPECT_EQ(LmDrawState::blend, &pmBlendState_Opaque);
        EXPECT_EQ(pmModelRenderStateStream_GetSamplerOverride(), nullptr) << "set back after the pass";
        EXPECT_EQ(pmBlendState_GetCurrent(), &pmBlendState_Opaque);
    }
    gfxLandMarks_DebugBoxHook = nullptr;
}

TEST_F(gfxLandMarkBuildingsTest, TopsNearTheReferenceHeightCastInNoCascade)
{
    gfxLandMarkBuildings buildings(8, 2);
    AddAt(buildings, {{"a", 1000.0f}, {"b", 1000.0f}, {"c", 3000.0f}}, {60.0f, 60.0f, 60.0f});
    buildings.GetLandmark(0)->worldBox.max.y = 50.0f;
    buildings.GetLandmark(1)->worldBox.max.y = 20.0f;
    buildings.GetLandmark(2)->worldBox.max.y = 50.0f;
    LmPassView pv;
    maPlane frustums[5][6];
    for (auto& frustum : frustums)
        std::copy(pv.planes, pv.planes + 6, frustum);
    buildings.SetShadowViews(frustums, 100000.0f, maVector3D(0.0f, 0.0f, 0.0f));
    buildings.Draw(1, 0.0f, pv.view);
    EXPECT_EQ(buildings.GetDrawFlags(0), 0x1F);
    EXPECT_EQ(buildings.GetDrawFlags(1), gfxLandMarkDraw_Drawn) << "top exactly 20 above";
    EXPECT_EQ(buildings.GetDrawFlags(2), gfxLandMarkDraw_Drawn) << "beyond S(120, 0.05), about 2400";
    // The reference height the frame hands over until a level sets one (the collision manager's
    // lowest float): every top is far above it.
    buildings.Draw(1, -3.4028235e38f, pv.view);
    EXPECT_EQ(buildings.GetDrawFlags(1), 0x1F);
    buildings.Draw(1, 40.0f, pv.view);
    EXPECT_EQ(buildings.GetDrawFlags(0), gfxLandMarkDraw_Drawn) << "top 10 above a raised reference";
    // Outside the shadow sphere nothing casts.
    buildings.SetShadowViews(frustums, 500.0f, maVector3D(0.0f, 0.0f, 0.0f));
    buildings.Draw(1, 0.0f, pv.view);
    EXPECT_EQ(buildings.GetDrawFlags(0), gfxLandMarkDraw_Drawn);
    buildings.SetShadowViews(frustums, 100000.0f, maVector3D(0.0f, 0.0f, 0.0f));
    buildings.Draw(1, 0.0f, pv.view);
    for (int32_t cascade = 1; cascade <= 4; ++cascade)
    {
        buildings.DrawShadowCascade(cascade);
        EXPECT_EQ(buildings.GetDrawnCount(), 1) << cascade;
    }
}

// The casters' bounds and depth range count only the buildings drawn this frame.
TEST_F(gfxLandMarkBuildingsTest, ShadowCasterBoundsAndDepthRangeOfTheDrawnBuildings)
{
    gfxLandMarkBuildings buildings(8, 2);
    AddAt(buildings, {{"a", 1000.0f}, {"b", 2000.0f}, {"c", -500.0f}}, {60.0f, 30.0f, 90.0f});
    buildings.GetLandmark(0)->worldBox = maAlignedBox{{-10, 0, 990}, {10, 40, 1010}};
    buildings.GetLandmark(1)->worldBox = maAlignedBox{{-5, 0, 1995}, {5, 80, 2005}};
    LmPassView pv;
    buildings.Draw(1, 0.0f, pv.view);
    maAlignedBox box;
    const maMatrix4x4 lightView = maMatrix4x4_Identity;
    ASSERT_EQ(buildings.GetShadowCasterBounds(&box, lightView), 2);
    EXPECT_EQ(box.min.x, -10.0f);
    EXPECT_EQ(box.max.y, 80.0f);
    EXPECT_EQ(box.min.z, 990.0f);
    EXPECT_EQ(box.max.z, 2005.0f);
    ASSERT_EQ(buildings.GetShadowDepthRange(&box, lightView), 2);
    EXPECT_EQ(box.min.z, 1000.0f - 60.0f);
    EXPECT_EQ(box.max.z, 2000.0f + 30.0f);
    EXPECT_EQ(box.max.y, 60.0f);
    EXPECT_EQ(box.min.y, 0.0f);
    EXPECT_EQ(box.min.x, FLT_MAX);
    EXPECT_EQ(box.max.x, -FLT_MAX);
    EXPECT_EQ(buildings.GetShadowCasterRadius(), 60.0f);
}

// The LOD a pass draws: LOD1 without LOD0; a destroyed destructible building's damaged levels and
// its damaged LOD0 (final pose); the damaged LOD0 once destruction has begun, for a building with
// a collapse animation.
TEST_F(gfxLandMarkBuildingsTest, PassesDrawDamagedLevelsOfADestroyedBuilding)
{
    gfxLandMarkBuilding building;
    pmModel* models[6];
    for (int32_t i = 0; i < 6; ++i)
        models[i] = reinterpret_cast<pmModel*>(uintptr_t(0x1000 * (i + 1)));
    building.lods[1] = models[1];
    building.lods[2] = models[2];
    EXPECT_EQ(building.ChooseLod(0), &building.lodDraws[1]) << "no high chunk: LOD1 close up";
    EXPECT_EQ(building.ChooseModel(0), models[1]);
    building.lods[0] = models[0];
    building.damagedLods[0] = models[3];
    building.damagedLods[1] = models[4];
    building.damagedLods[2] = models[5];
    building.destructible = true;
    EXPECT_EQ(building.ChooseLod(0), &building.lodDraws[0]);
    EXPECT_EQ(building.ChooseLod(2), &building.lodDraws[2]);
    building.destructionProgress = 0.25f;
    EXPECT_EQ(building.ChooseLod(0), &building.lodDraws[0]) << "no collapse animation: the intact near model";
    building.animationDuration = 3.0f;
    EXPECT_EQ(building.ChooseLod(0), &building.damagedLodDraws[0]);
    EXPECT_EQ(building.ChooseLod(1), &building.lodDraws[1]) << "not destroyed yet";
    building.destructionState = gfxLandMarkBuilding::Destroyed;
    building.destructionProgress = 1.01f;
    for (uint32_t lod = 0; lod < 3; ++lod)
    {
        EXPECT_EQ(building.ChooseLod(lod), &building.damagedLodDraws[lod]) << lod;
        EXPECT_EQ(building.ChooseModel(lod), models[3 + lod]) << lod;
    }
    EXPECT_EQ(building.ChooseLod(3), nullptr);
}
