// The asset viewer's rules apart from drawing: what a path names, which paths are refused, the
// level-of-detail and state keys, the settings' fall-back to "default", and the viewer object
// itself without a device (its database object, its keys, the order in which assets are replaced).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_MethodType.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Metagame/ME_AssetViewer.h"
#include "Metagame/ME_AssetViewerPaths.h"
#include "TW_TestSupport.h"

namespace
{
struct ClassifyCase
{
    const char* path;
    int32_t kind;
    const char* name;
    const char* message;
};

TEST(AssetViewerPaths, EachKindIsRecognisedByTheFirstMarkerWithAName)
{
    const ClassifyCase cases[] = {
        {"swarms/planes/spitfire.plane", meAssetKind_Plane, "spitfire", "Showing Plane spitfire"},
        // Backslashes are separators too; the name keeps its case.
        {"swarms\\ships\\Destroyer.ship", meAssetKind_Ship, "Destroyer", "Showing Ship Destroyer"},
        {"Swarms\\Vehicles\\Tiger.VEHICLE", meAssetKind_Vehicle, "Tiger", "Showing Vehicle Tiger"},
        {"swarms/trains/Goods.trains", meAssetKind_Train, "Goods", "Showing Train Goods"},
        {"swarms/spotlights/Searchlight.weapons", meAssetKind_Spotlight, "Searchlight", "Showing Spotlight Searchlight"},
        {"swarms/weapons/Flak88.weapons", meAssetKind_FlakGun, "Flak88", "Showing Weapon Flak88"},
        {"swarms/landmarks/Windmill.landmark", meAssetKind_Landmark, "Windmill", "Showing Landmark Windmill"},
        // The landmark test comes before the plane test.
        {"swarms/x.plane/Mill.landmark", meAssetKind_Landmark, "Mill", "Showing Landmark Mill"},
        {"levels/demo/chunks/cityscape/cities/demo", meAssetKind_EntireCity, "demo", "Showing Entire City demo"},
        {"chunks\\cityscape\\cities\\demo\\layout.txt", meAssetKind_EntireCity, "demo", "Showing Entire City demo"},
        {"levels/demo/chunks/cityscape/house_a.chunk", meAssetKind_CityscapeBuilding, "/house_a",
         "Showing Cityscape Building /house_a"},
        // A city without a name is not a city: the building test takes it.
        {"levels/demo/chunks/cityscape/cities", meAssetKind_CityscapeBuilding, "/cities",
         "Showing Cityscape Building /cities"},
        // An empty name fails its test and the next one is tried.
        {"swarms/planes/.plane", meAssetKind_None, "", ""},
        {"swarms/planes/spitfire.txt", meAssetKind_None, "", ""},
        {"", meAssetKind_None, "", ""},
    };
    for (const ClassifyCase& c : cases)
    {
        const meAssetViewerAsset asset = meAssetViewer_Classify(c.path);
        EXPECT_EQ(asset.kind, c.kind) << c.path;
        EXPECT_EQ(asset.name, c.name) << c.path;
        EXPECT_EQ(asset.message, c.message) << c.path;
    }
    EXPECT_EQ(meAssetViewer_Classify(nullptr).kind, meAssetKind_None);
}

TEST(AssetViewerPaths, LevelCountsByKind)
{
    const int32_t expected[] = {4, 3, 4, 3, 3, 3, 3, 3, 5, 0};
    for (int32_t kind = 0; kind <= meAssetKind_None; ++kind)
        EXPECT_EQ(meAssetViewer_GetLodCount(kind), expected[kind]) << kind;
}

TEST(AssetViewerPaths, OnlyNamesUnderTheDataRootAreTaken)
{
    struct Case
    {
        const char* path;
        bool allowed;
    };
    const Case cases[] = {
        {"", true},
        {"swarms/planes/spitfire.plane", true},
        {"swarms\\planes\\spitfire.plane", true},
        {"a..b/c.plane", true},
        {".../x.plane", true},
        {"/etc/passwd.plane", false},
        {"\\\\server\\share\\x.ship", false},
        {"C:/art/x.ship", false},
        {"c:x.ship", false},
        {"../x.plane", false},
        {"swarms/../../x.plane", false},
        {"swarms\\..\\x.plane", false},
        {"swarms/planes/..", false},
        {"..", false},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_EQ(meAssetViewer_IsPathAllowed(c.path, &error), c.allowed) << c.path;
        EXPECT_EQ(error.empty(), c.allowed) << c.path << ": " << error;
        if (!c.allowed)
        {
            EXPECT_NE(error.find(c.path), std::string::npos) << error;
        }
    }
}

TEST(AssetViewerLods, PageRightAndPageLeftCycleThroughTheEnginesChoice)
{
    std::vector<int32_t> right;
    int32_t lod = -1;
    for (int32_t press = 0; press < 6; ++press)
        right.push_back(lod = meAssetViewer_StepLod(lod, 5, 1));
    EXPECT_EQ(right, (std::vector<int32_t>{0, 1, 2, 3, 4, -1}));
    std::vector<int32_t> left;
    for (int32_t press = 0; press < 6; ++press)
        left.push_back(lod = meAssetViewer_StepLod(lod, 3, -1));
    EXPECT_EQ(left, (std::vector<int32_t>{2, 1, 0, -1, 2, 1}));
    // Without levels nothing moves.
    EXPECT_EQ(meAssetViewer_StepLod(-1, 0, 1), -1);
    EXPECT_EQ(meAssetViewer_LodMessage(-1), "Engine selects LOD");
    EXPECT_EQ(meAssetViewer_LodMessage(3), "Forcing LOD 3");
}

TEST(AssetViewerStates, CityStatesAndPlaneHitLocations)
{
    EXPECT_STREQ(meAssetViewer_CityStateName(0), "Main State");
    EXPECT_STREQ(meAssetViewer_CityStateName(1), "Minor Damage State");
    EXPECT_STREQ(meAssetViewer_CityStateName(2), "Major Damage State");
    EXPECT_STREQ(meAssetViewer_CityStateName(3), "Dead State");
    EXPECT_STREQ(meAssetViewer_CityStateName(4), "");

    // Three hit locations: 0, 1, 2 damaged, then the reset, then round again.
    std::vector<std::string> messages;
    int32_t counter = 0;
    for (int32_t step = 0; step < 5; ++step)
    {
        const meAssetViewerHitStep hit = meAssetViewer_StepHitLocation(counter, 3);
        EXPECT_EQ(hit.reset, step == 3) << step;
        messages.push_back(hit.message);
        counter = hit.nextCounter;
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Set hit location 0 to Damaged", "Set hit location 1 to Damaged",
                                                  "Set hit location 2 to Damaged", "Reseting hit location damage",
                                                  "Set hit location 0 to Damaged"}));
    // A plane without hit locations only resets.
    const meAssetViewerHitStep none = meAssetViewer_StepHitLocation(0, 0);
    EXPECT_TRUE(none.reset);
    EXPECT_EQ(none.nextCounter, 0);
}

class AssetViewerDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
    }
    void TearDown() override { dbObjectManager::Instance()->Clear(); }
    static void Read(const char* folder, const char* text)
    {
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
            dbTypeManager::Instance(), dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder), text));
    }
};

TEST_F(AssetViewerDatabase, SettingsFallBackToTheKindsDefault)
{
    Read("global/swarms/ships", R"(<?xml version="1.0" ?><dbNamedObject name="default" type="gfxSwarmActorVehicleProperties" />)");
    Read("global/swarms/ships", R"(<?xml version="1.0" ?><dbNamedObject name="Destroyer" type="gfxSwarmActorVehicleProperties" />)");
    Read("global/swarms/vehicles", R"(<?xml version="1.0" ?><dbNamedObject name="default" type="gfxSwarmActorVehicleProperties" />)");
    dbNamedObject* own = meAssetViewer_FindSettings("global/swarms/ships", "Destroyer", "global/swarms/ships");
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->GetName(), "Destroyer");
    dbNamedObject* fallback = meAssetViewer_FindSettings("global/swarms/ships", "Liner", "global/swarms/ships");
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->GetName(), "default");
    // A spotlight without settings of its own takes the vehicles' default.
    dbNamedObject* spotlight =
        meAssetViewer_FindSettings("global/swarms/spotlights", "Lamp", "global/swarms/vehicles");
    ASSERT_NE(spotlight, nullptr);
    EXPECT_EQ(spotlight->GetFolder(), dbObjectManager::Instance()->FindObject("global/swarms/vehicles"));
    EXPECT_EQ(meAssetViewer_FindSettings("global/swarms/trains", "Goods", "global/swarms/trains"), nullptr);
}

// The viewer without a device or files: a path that names no asset, or one whose asset cannot be
// made, leaves it empty; what it does is in its event log.
class AssetViewerObject : public AssetViewerDatabase
{
protected:
    void SetUp() override
    {
        AssetViewerDatabase::SetUp();
        // The empty world's sky: the data's default environment.
        ReadData("global/environment", "default.db.xml");
        // The landmarks' level settings, which a landmark's start-up insists on.
        for (const char* file : {"lodsettings.db.xml", "landmarkLod0DisableList.db.xml", "landmarkReflectionList.db.xml"})
            ReadData("global/swarms/landmarks", file);
        dbTypeManager::Instance()->ResolveAll();
        m_viewer = std::make_unique<meAssetViewerFocusObject>(nullptr);
        meAssetViewer_GetEventLog().clear();
    }
    void TearDown() override
    {
        m_viewer.reset();
        AssetViewerDatabase::TearDown();
    }
    // A record of the source tree's data into its folder.
    static void ReadData(const char* folder, const char* file)
    {
        const char* root = std::getenv("TW_SOURCE_DIR");
        const std::string text = twReadFile(std::string(root != nullptr ? root : ".") + "/data/databases/" + folder +
                                            "/" + file);
        ASSERT_FALSE(text.empty()) << file << " (set TW_SOURCE_DIR)";
        Read(folder, text.c_str());
    }
    static ctlInputData Press()
    {
        ctlInputData input{};
        input.value = 1.0f;
        input.change = 1.0f;
        return input;
    }
    static ctlInputData Hold()
    {
        ctlInputData input{};
        input.value = 1.0f;
        return input;
    }
    std::unique_ptr<meAssetViewerFocusObject> m_viewer;
};

TEST_F(AssetViewerObject, StartsEmptyWithTheOrbitCameraAndItsDatabaseObject)
{
    EXPECT_FALSE(m_viewer->HasAsset());
    EXPECT_EQ(m_viewer->GetAssetKind(), meAssetKind_None);
    EXPECT_EQ(m_viewer->GetForcedLod(), -1);
    EXPECT_EQ(m_viewer->GetLodCount(), 0);
    EXPECT_TRUE(m_viewer->IsOrbitCameraActive());
    const maVector3D target = m_viewer->GetTarget().GetPosition();
    EXPECT_EQ(target.x, 0.0f);
    EXPECT_EQ(target.y, 0.0f);
    EXPECT_EQ(target.z, 0.0f);
    dbNamedObject* object = dbObjectManager::Instance()->GetRootFolder()->FindObject("gfxAssetViewer");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object, m_viewer->GetDatabaseObject());
    EXPECT_EQ(object->GetObjectType(), gfxAssetViewer::GetStaticObjectType());
    // Without an asset the level keys say nothing and change nothing.
    EXPECT_TRUE(m_viewer->OnPageRight(Press()));
    EXPECT_EQ(m_viewer->GetForcedLod(), -1);
    EXPECT_TRUE(meAssetViewer_GetEventLog().empty());
}

TEST_F(AssetViewerObject, TheDatabaseObjectGoesWithTheViewer)
{
    m_viewer.reset();
    EXPECT_EQ(dbObjectManager::Instance()->GetRootFolder()->FindObject("gfxAssetViewer"), nullptr);
}

TEST_F(AssetViewerObject, CancelTogglesTheOrbitAndSlewCameras)
{
    EXPECT_TRUE(m_viewer->OnCancel(Press()));
    EXPECT_FALSE(m_viewer->IsOrbitCameraActive());
    // Held down (no change) it does nothing more.
    EXPECT_TRUE(m_viewer->OnCancel(Hold()));
    EXPECT_FALSE(m_viewer->IsOrbitCameraActive());
    EXPECT_TRUE(m_viewer->OnCancel(Press()));
    EXPECT_TRUE(m_viewer->IsOrbitCameraActive());
    EXPECT_EQ(meAssetViewer_GetEventLog(), (std::vector<std::string>{"slew camera", "orbit camera"}));
}

TEST_F(AssetViewerObject, TheWingmenKeysNudgeTheTwoValuesWhileHeld)
{
    for (int32_t frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(m_viewer->OnFirstValueUp(Hold()));
    EXPECT_TRUE(m_viewer->OnFirstValueDown(Hold()));
    EXPECT_TRUE(m_viewer->OnSecondValueDown(Hold()));
    EXPECT_TRUE(m_viewer->OnSecondValueUp(ctlInputData{}));  // released: nothing
    EXPECT_NEAR(m_viewer->GetFirstValue(), 0.02f, 1e-6f);
    EXPECT_NEAR(m_viewer->GetSecondValue(), -0.01f, 1e-6f);
}

TEST_F(AssetViewerObject, RefusedAndUnknownPathsLeaveTheViewerEmpty)
{
    m_viewer->LoadAsset("../swarms/planes/spitfire.plane");
    m_viewer->LoadAsset("/data/swarms/planes/spitfire.plane");
    m_viewer->LoadAsset("swarms/planes/spitfire.txt");
    EXPECT_FALSE(m_viewer->HasAsset());
    EXPECT_EQ(meAssetViewer_GetEventLog(), (std::vector<std::string>{"refused", "refused"}));
}

TEST_F(AssetViewerObject, LoadAssetThroughTheDatabaseNeedsAText)
{
    dbNamedObject* object = m_viewer->GetDatabaseObject();
    // A string without text fails and the viewer does nothing.
    EXPECT_FALSE(gfxAssetViewer_CallLoadAsset(object, ""));
    EXPECT_TRUE(meAssetViewer_GetEventLog().empty());
    // Another argument kind fails.
    int32_t number = 3;
    dbMethodArguments arguments;
    arguments.Add(dbAttributeKind_Int, &number);
    EXPECT_FALSE(gfxAssetViewer_CallLoadAsset(object, arguments));
    // A text goes to the viewer (here one it refuses).
    EXPECT_TRUE(gfxAssetViewer_CallLoadAsset(object, "../x.plane"));
    EXPECT_EQ(meAssetViewer_GetEventLog(), (std::vector<std::string>{"refused"}));
}

TEST_F(AssetViewerObject, ASecondAssetReleasesTheFirstBeforeAnythingNew)
{
    // Without files the landmark and the ship cannot be made: each attempt is released again, and
    // the next load releases before it creates.
    m_viewer->LoadAsset("swarms/landmarks/Windmill.landmark");
    m_viewer->LoadAsset("swarms/ships/Destroyer.ship");
    const std::vector<std::string>& events = meAssetViewer_GetEventLog();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0], "Showing Landmark Windmill");
    EXPECT_EQ(events[1], "create landmark Windmill");
    size_t ship = 0;
    while (ship < events.size() && events[ship] != "create ship Destroyer")
        ++ship;
    ASSERT_LT(ship, events.size());
    // Between the two creations the landmark was released.
    bool released = false;
    for (size_t i = 2; i < ship; ++i)
        released = released || events[i].rfind("release", 0) == 0;
    EXPECT_TRUE(released);
    EXPECT_FALSE(m_viewer->HasAsset());
}
} // namespace
