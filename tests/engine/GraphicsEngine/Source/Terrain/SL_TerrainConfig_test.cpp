/*
 * Checks how a terrain gets its configuration record and what the record's accessors make of the
 * stored values. A look-up tries the terrain's name with the platform extension, then the plain
 * name, then "default", which it creates when the folder lacks it. The earlier tests put records
 * into an empty folder by hand; the last one loads the built global database and passes the demo
 * record on to the terrain's renderer, whose loaders and block budgets must agree with it. The
 * object manager is shared by the whole process, so the tests that use it clear it before and
 * after.
 */
#include "Terrain/SL_TerrainConfig.h"

#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "PM_TestSupport.h"
#include "Terrain/SL_Terrain.h"
#include "Terrain/SL_TerrainGeometryStreaming.h"
#include "Terrain/SL_TerrainRenderer.h"
#include "Tracing/CR_Log.h"
#include "SL_TerrainGeometryTestSupport.h"
#include "SL_TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// What a record's accessors give.
struct ConfigValues
{
    // The tables below fill these fields by position, so a field added or moved here must be
    // matched in each of them.
    uint32_t geoBlockSize, geoBlockCount, geoActiveCount;
    uint32_t splatBlockSize, splatBlockCount, splatActiveCount;
    uint32_t clipmapResolution, clipmapStartingTexels, presplatSlots;
    uint32_t collisionBlockSize, collisionBlockCount, tileFromCamCenter;
    float focusTileDistance;
    uint32_t tileFromFocusTile;
};

// The defaults, sizes in bytes.
const ConfigValues k_defaultValues = {1153433u, 9u, 2u, 1572864u, 2u, 1u, 1024u, 1024u, 6u, 209715u, 6u, 1u, 700.0f, 1u};

void ExpectValues(const slTerrainConfig& record, const ConfigValues& expected)
{
    // Adds the record's name to any failure below, since several records go through the same
    // checks.
    SCOPED_TRACE(record.GetName());
    EXPECT_EQ(record.GetGeoGroupStreamableBlockSize(), expected.geoBlockSize);
    EXPECT_EQ(record.GetGeoGroupStreamableBlockCount(), expected.geoBlockCount);
    EXPECT_EQ(record.GetGeoGroupActiveStreamableBlockCount(), expected.geoActiveCount);
    EXPECT_EQ(record.GetSplatGroupStreamableBlockSize(), expected.splatBlockSize);
    EXPECT_EQ(record.GetSplatGroupStreamableBlockCount(), expected.splatBlockCount);
    EXPECT_EQ(record.GetSplatGroupActiveStreamableBlockCount(), expected.splatActiveCount);
    // The stack size is 4 for every record checked here, so it has no field in ConfigValues.
    EXPECT_EQ(record.ClipmapStackSize, 4u);
    EXPECT_EQ(record.GetClipmapStackSize(), 4u);
    EXPECT_EQ(record.GetClipmapTextureResolution(), expected.clipmapResolution);
    EXPECT_EQ(record.GetClipmapStartingTexels(), expected.clipmapStartingTexels);
    EXPECT_EQ(record.GetHiResPresplatSlotCount(), expected.presplatSlots);
    EXPECT_EQ(record.GetHiResCollisionBlockSize(), expected.collisionBlockSize);
    EXPECT_EQ(record.GetHiResCollisionBlockCount(), expected.collisionBlockCount);
    EXPECT_EQ(record.GetTileFromCamCenter(), expected.tileFromCamCenter);
    EXPECT_EQ(record.GetFocusTileDistance(), expected.focusTileDistance);
    EXPECT_EQ(record.GetTileFromFocusTile(), expected.tileFromFocusTile);
}

// An object manager with an empty "global/terrains/" folder.
class TerrainConfigTest : public ::testing::Test, protected slTerrainTestScope
{
protected:
    // The test scope is a base class, so it is set up before this body runs and still exists when
    // the destructor clears the manager.
    TerrainConfigTest()
    {
        dbObjectManager::Instance()->Clear();
        m_folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/terrains");
    }
    ~TerrainConfigTest() override
    {
        dbObjectManager::Instance()->Clear();
    }

    slTerrainConfig* Add(const char* name)
    {
        // The folder holds the record from here on. A test that takes it out again with
        // RemoveObject has to delete it itself.
        auto* record = new slTerrainConfig();
        record->SetName(name);
        m_folder->AddObject(record, false);
        return record;
    }

    dbFolder* m_folder = nullptr;
};
}  // namespace

TEST_F(TerrainConfigTest, LookUpPrefersPlatformThenNameThenDefault)
{
    slTerrainConfig* platform = Add("alps_w32");
    slTerrainConfig* plain = Add("alps");
    slTerrainConfig* fallback = Add("default");
    // A record for another terrain, which must not be picked when "fjords" is looked up.
    Add("dunes");
    EXPECT_EQ(slTerrainConfig_Find("alps"), platform);
    // Taken out before it is deleted, so that the folder keeps no pointer to a dead record. The
    // same look-up then falls through to the plain name.
    m_folder->RemoveObject(platform);
    delete platform;
    EXPECT_EQ(slTerrainConfig_Find("alps"), plain);
    EXPECT_EQ(slTerrainConfig_Find("fjords"), fallback);
    EXPECT_EQ(slTerrainConfig_Find(""), fallback);
    EXPECT_EQ(LogText().find("creating default"), std::string::npos);
    // Four records were added and one removed, so a count of three shows that the look-ups created
    // none.
    EXPECT_EQ(m_folder->GetObjectCount(), 3u);
}

TEST_F(TerrainConfigTest, EmptyFolderGetsOneDefaultRecordAndOneWarning)
{
    slTerrainConfig* first = slTerrainConfig_Find("alps");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "default");
    // The record made by the first call was stored in the folder, so later calls find it as
    // "default" whatever name they ask for.
    EXPECT_EQ(slTerrainConfig_Find("alps"), first);
    EXPECT_EQ(slTerrainConfig_Find("dunes"), first);
    EXPECT_EQ(m_folder->GetObjectCount(), 1u);
    const std::string log = LogText();
    EXPECT_EQ(CountOf(log, "Unable to find terrain config 'alps', creating default."), 1) << log;
    // The shorter text matches a warning for any name, so one hit also shows that the look-up of
    // "dunes" gave no warning.
    EXPECT_EQ(CountOf(log, "creating default"), 1) << log;

    // The new record carries every default.
    ExpectValues(*first, k_defaultValues);
    // One texel per metre times the resolution of 1024 gives the 1024 starting texels in the
    // defaults.
    EXPECT_EQ(first->GetClipmapStartingTexelsPerMetre(), 1.0f);
}

TEST_F(TerrainConfigTest, MissingManagerOrFolderGivesNullAndAFatalMessage)
{
    // Clearing removes the folder that the fixture made but leaves the manager, which is the first
    // of the two failures. The second needs the manager gone and so comes after.
    dbObjectManager::Instance()->Clear();
    EXPECT_EQ(slTerrainConfig_Find("alps"), nullptr);
    EXPECT_NE(LogText().find("Unable to find terrains folder: global/terrains/"), std::string::npos)
        << LogText();
    dbObjectManager::Destroy();
    EXPECT_EQ(slTerrainConfig_Find("alps"), nullptr);
    EXPECT_NE(LogText().find("Unable to get dbObjectManager instance."), std::string::npos) << LogText();
    // Leave a manager behind for the fixture's tear-down.
    dbObjectManager::Instance();
}

TEST(TerrainConfig, AccessorsConvertTheStoredValues)
{
    struct Case
    {
        float mebibytes;
        uint32_t bytes;
    };
    // A mebibyte is 1048576 bytes and the fraction of a byte is dropped: 1.1 gives about
    // 1153433.6, so 1153433, and 0.2 gives 209715.2, so 209715. A negative size gives 0 instead of
    // a huge unsigned number.
    const Case sizes[] = {{0.5f, 524288u}, {1.1f, 1153433u}, {1.5f, 1572864u}, {0.2f, 209715u}, {0.0f, 0u},
                          {-1.0f, 0u}};
    for (const Case& c : sizes)
    {
        slTerrainConfig record;
        record.GeoGroupStreamableBlockSize = c.mebibytes;
        record.SplatGroupStreamableBlockSize = c.mebibytes;
        record.HiResCollisionBlockSize = c.mebibytes;
        EXPECT_EQ(record.GetGeoGroupStreamableBlockSize(), c.bytes) << c.mebibytes;
        EXPECT_EQ(record.GetSplatGroupStreamableBlockSize(), c.bytes) << c.mebibytes;
        EXPECT_EQ(record.GetHiResCollisionBlockSize(), c.bytes) << c.mebibytes;
    }

    slTerrainConfig record;
    // The accessor returns 4 even when the record stores 8.
    record.ClipmapStackSize = 8;
    EXPECT_EQ(record.GetClipmapStackSize(), 4u);
    record.ClipmapTextureResolution = 512;
    // Starting texels are resolution times density: 512 x 2.5 = 1280. With 0.3 the product is
    // about 153.6, which is cut to 153.
    record.ClipmapStartingTexelsPerMetre = 2.5f;
    EXPECT_EQ(record.GetClipmapStartingTexels(), 1280u);
    record.ClipmapStartingTexelsPerMetre = 0.3f;
    EXPECT_EQ(record.GetClipmapStartingTexels(), 153u);
}

TEST(TerrainConfig, RecordTypeHasItsKeys)
{
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectType* type = types->FindObjectType("slTerrainConfig");
    ASSERT_NE(type, nullptr);
    const char* const keys[] = {"GeoGroupStreamableBlockSize",   "GeoGroupStreamableBlockCount",
                                "GeoGroupActiveStreamableBlockCount", "SplatGroupStreamableBlockSize",
                                "SplatGroupStreamableBlockCount", "SplatGroupActiveStreamableBlockCount",
                                "ClipmapStackSize",              "ClipmapTextureResolution",
                                "ClipmapStartingTexelsPerMetre", "HiResPresplatSlotCount",
                                "HiResCollisionBlockSize",       "HiResCollisionBlockCount",
                                "TileFromCamCenter",             "FocusTileDistance",
                                "TileFromFocusTile"};
    // The count catches an attribute that the list lacks, and the loop catches a listed key that
    // the type lacks. Together they make the two sets equal.
    EXPECT_EQ(type->GetAttributeCount(), std::size(keys));
    for (const char* key : keys)
        EXPECT_NE(type->FindAttribute(key), nullptr) << key;
}

TEST(TerrainConfig, PlatformExtensions)
{
    slTerrainTestScope scope;
    EXPECT_STREQ(GetPlatformExtension(1), "_w32");
    EXPECT_STREQ(GetPlatformExtension(2), "_w32");
    EXPECT_STREQ(GetPlatformExtension(3), "_360");
    EXPECT_STREQ(GetPlatformExtension(4), "_ps3");
    // Checked before the unhandled value is passed, because that call is expected to log. The four
    // known platforms must not.
    EXPECT_TRUE(scope.LogText().empty()) << scope.LogText();
    EXPECT_STREQ(GetPlatformExtension(7), "_unknown");
    EXPECT_NE(scope.LogText().find("GetPlatformExtension has been passed an unhandled platform (7)."), std::string::npos)
        << scope.LogText();
}

namespace
{
// Text collected by the report callback of the test below. It lives outside the test because the
// lambda captures nothing, and only such a lambda converts to a plain function pointer.
std::string s_configReports;
}  // namespace

// The global database of the data build: the demo terrain's record wins over "default", carries the
// values written, and its geometry budget holds every streamed block of the demo terrain.
TEST(TerrainConfig, TheBuiltGlobalDatabaseHoldsTheDemoTerrainsRecord)
{
    slTerrainTestScope scope;
    pmTestFiles files;
    dbObjectManager* objects = dbObjectManager::Instance();
    // Records left by an earlier test would upset the count of six below and could be found in
    // place of the database's own.
    objects->Clear();
    const std::string database = twBinaryDir() + "/data/stage/startup/gdata/database/global.db.w32";
    ASSERT_TRUE(dbSerialiser_LoadFile(dbTypeManager::Instance(), objects, "/global", database.c_str(),
                                      dbByteOrder_Default, -1))
        << "the data build writes " << database << "\n" << scope.LogText();
    dbFolder* folder = objects->FindObject(slTerrainConfig_Folder);
    ASSERT_NE(folder, nullptr);
    // "default" and the demo, Dover, Alps, London and Berlin terrains' records.
    EXPECT_EQ(folder->GetObjectCount(), 6u);

    // Only the bare name is passed; the look-up adds the extension and so returns "demo_w32".
    slTerrainConfig* demo = slTerrainConfig_Find("demo");
    ASSERT_NE(demo, nullptr);
    EXPECT_STREQ(demo->GetName(), "demo_w32");
    // The block sizes are 0.125 and 0.03125 mebibytes in bytes, and 512 starting texels at a
    // resolution of 512 mean one texel per metre.
    ExpectValues(*demo, {131072u, 16u, 2u, 32768u, 16u, 4u, 512u, 512u, 6u, 209715u, 6u, 1u, 400.0f, 1u});

    // Any other terrain gets the stored "default" record, with no warning and nothing added.
    slTerrainConfig* other = slTerrainConfig_Find("normandy");
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->GetName(), "default");
    ExpectValues(*other, k_defaultValues);
    EXPECT_EQ(folder->GetObjectCount(), 6u);
    EXPECT_EQ(scope.LogText().find("creating default"), std::string::npos) << scope.LogText();

    // The demo terrain of the data build, initialised with the record: each streamed level has a
    // loader of the record's slots, and every block fits a slot without filling it.
    pmTestControl device{pmBackEnd_Null, 64, 64};
    const std::string level = twBinaryDir() + "/data/levels/demo/";
    slTerrain* terrain = slTerrain_Load(level.c_str());
    ASSERT_NE(terrain, nullptr) << "the data build writes " << level << "Terrain.tfl";
    terrain->CreateRenderer(level.c_str());
    slTerrainRenderer* renderer = terrain->GetRenderer();
    renderer->Initialise(*terrain, 0, demo, false, nullptr, nullptr);
    // The last level of detail is not streamed and is left out. Adding 1 to lod, instead of taking
    // 1 from the unsigned count, keeps a count of zero from wrapping round.
    for (uint32_t lod = 0; lod + 1 < terrain->GetRecord().lodCount; ++lod)
    {
        const slTerrainGeometryGroupArrayLoader* loader = renderer->GetLoader(lod);
        ASSERT_NE(loader, nullptr) << lod;
        EXPECT_EQ(loader->GetBlockSize(), 131072u) << lod;
        EXPECT_EQ(loader->GetSlotCount(), 16u) << lod;
        EXPECT_EQ(loader->GetActiveCount(), 2u) << lod;
    }
    // Chunk sizes from the files themselves (no table of contents is mounted here).
    slTerrainTestIO io;
    s_configReports.clear();
    const auto report = [](const char* text) { s_configReports += std::string(text) + "\n"; };
    // The same callback serves both report arguments, so any other message would land in the
    // string too and break the exact comparison.
    EXPECT_TRUE(renderer->ValidateBlockSizes(*terrain, report, report));
    // The largest block, 0.07MB, is below the slot size of 131072 bytes, or 0.125MB.
    EXPECT_EQ(s_configReports, "[TerrainValidation] Geometry Lod(0) budget. Maximum Size: 0.07MB\n"
                               "[TerrainValidation] Geometry Lod(1) budget. Maximum Size: 0.02MB\n"
                               "[TerrainValidation] Geometry Lod(2) budget. Maximum Size: 0.01MB\n");
    // The terrain is released first, while the record that its renderer was initialised with still
    // exists.
    terrain->Release();
    objects->Clear();
}
