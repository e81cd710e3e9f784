// The level's terrain from the demo data the build makes, on the null device: the record, both
// splat groups and the texture cache, whose diffuse channel is packed and whose tile packs stream
// from the table of contents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Environmental/GFX_LevelTerrain.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "SL_StreamingManager.h"
#include "Terrain/SL_Terrain.h"
#include "Terrain/SL_TerrainChunk.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/Collision/SL_TerrainFileIO.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"
#include "Terrain/SL_TerrainTextureCache.h"
#include "Terrain/SL_TerrainTextureCacheTiles.h"
#include "TW_TestSupport.h"

// Loads the terrain through the table of contents, then polls the texture cache until its diffuse
// base pack has streamed in, and reads one tile back to check how a page is divided.
TEST(GfxLevelTerrain, TheDemoLevelLoadsWithItsDiffuseTilesPackedAndItsBasePackStreamed)
{
    const std::string data = twBinaryDir() + "/data";
    pmTestControl device{pmBackEnd_Null, 64, 64};
    pmTestChunkFiles files;
    // The root path comes first because the table of contents and the big files are named relative
    // to it.
    fiSetRootPath(data.c_str());
    ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"));
    dbObjectManager::Instance()->Clear();
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/terrains");
    twLogCapture log;
    {
        // The terrain lives in an inner scope so that it is destroyed before the final log check
        // and before the database is cleared. An IO error logged during release therefore fails
        // the test too.
        gfxLevelTerrain terrain;
        ASSERT_TRUE(terrain.Load(data + "/levels/demo/", "levels/demo/", "demo")) << log.Text();
        ASSERT_NE(terrain.GetTerrain(), nullptr);
        slTerrainTextureCache* cache = terrain.GetTextureCache();
        ASSERT_NE(cache, nullptr);
        const slTerrainTileTextureCache* diffuse = cache->GetChannel(0).tileCache;
        ASSERT_TRUE(diffuse->IsPacked()) << "the diffuse packing is read from the level folder";
        EXPECT_FALSE(cache->GetChannel(1).tileCache->IsPacked());
        ASSERT_NE(diffuse->GetBasePack(), nullptr);
        // Streaming advances only as the cache is updated, so each poll drives it. The wait also
        // ends on a logged IO error, which leaves the expectation below to fail with the log text
        // instead of running to the time limit.
        ASSERT_TRUE(pmTestPollUntil([&] {
            cache->UpdateTileTextureCaches();
            return diffuse->GetBasePack()->m_swappedIn ||
                   log.Text().find("IO Error streaming texture pack") != std::string::npos;
        }));
        EXPECT_TRUE(diffuse->GetBasePack()->m_swappedIn) << log.Text();
        float scaleOffset[4];
        // With four tiles along a page side, tile 15 falls in page 3 (15 / 4) at slot 3 (15 % 4),
        // so its offset is 3 * 0.25 = 0.75. The width follows the same way: a quarter of 128
        // texels is 32.
        pmTexture* texture = diffuse->GetTexture(15, 15, scaleOffset);
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(pmTexture_GetName(texture), "D_0015");
        EXPECT_EQ(pmTexture_GetWidth(texture), 32u) << "the base pack's quarter of a 128-texel page";
        EXPECT_EQ(scaleOffset[0], 0.25f) << "four tiles a page";
        EXPECT_EQ(scaleOffset[2], 0.75f) << "the last tile of its page";
    }
    EXPECT_EQ(log.Text().find("IO Error"), std::string::npos) << log.Text();
    dbObjectManager::Instance()->Clear();
}

// ---------------------------------------------------------------------------
// The level's terrain chunk, read through a file layer the test holds: the demo's chunk as the
// data build wrote it, or bytes of the test's own.


namespace
{
// A file layer that serves the chunk from memory and lets the test decide when, and whether, its
// read ends. Other files are read from disk unless their name matches the replaced suffix.
class gfxTerrainTestIO final : public slTerrainFileIO
{
public:
    std::vector<uint8_t> chunk;
    bool present = true;
    // 0 means still reading, 1 finished and -1 failed. The value is shared by every request,
    // whatever its id.
    int32_t status = 0;        // what a request reports
    int32_t finishAfter = -1;  // Update calls until a pending request finishes (-1: never)
    int32_t updates = 0;
    // Files whose name ends so are answered with these bytes (empty: as missing).
    std::string replacedSuffix;
    std::vector<uint8_t> replacement;

    // A size of 0 is how a missing chunk is reported. The name is kept so that a test can check
    // which path was asked for.
    uint32_t GetChunkSize(const char* name) override
    {
        lastName = name;
        return present ? uint32_t(chunk.size()) : 0u;
    }
    // The bytes are copied at once, although the status may still say the read is running. The
    // destination must hold the whole size given by GetChunkSize. The fixed id 7 turns up again in
    // the expected IO error message.
    uint32_t RequestChunk(const char*, void* destination) override
    {
        std::memcpy(destination, chunk.data(), chunk.size());
        return 7;
    }
    int32_t GetRequestStatus(uint32_t) override { return status; }
    bool ReadFile(const char* name, std::vector<uint8_t>* bytes) override
    {
        const std::string path = name;
        // The length test comes before the subtraction: sizes are unsigned, so a path shorter than
        // the suffix would wrap round to a huge start position and make compare throw.
        if (!replacedSuffix.empty() && path.size() >= replacedSuffix.size() &&
            path.compare(path.size() - replacedSuffix.size(), replacedSuffix.size(), replacedSuffix) == 0)
        {
            *bytes = replacement;
            return !replacement.empty();
        }
        return slTerrainFile_ReadWhole(name, bytes);
    }
    void Update() override
    {
        // Counts first, then compares: with finishAfter at 5 the fifth call ends the read. The
        // count starts from 1, so -1 is never met.
        if (++updates == finishAfter)
            status = 1;
    }
    std::string lastName;
};

// Gives each test its own file layer, an empty database with the terrain folder, and a new physics
// scene manager, which is where the loaded collision is looked up.
class gfxLevelTerrainChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        slTerrainFileIO_Set(&io);
        slTerrainCollisionLoader_SetDataFolder((twBinaryDir() + "/data/levels").c_str());
        dbObjectManager::Instance()->Clear();
        dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/terrains");
        twPhysicsSceneManager::CreateInstance();
    }
    // Runs before the fixture's members are destroyed, so the global file layer pointer is reset
    // while io still exists. Terrains local to a test body are already gone by then.
    void TearDown() override
    {
        twPhysicsSceneManager::DestroyInstance();
        slTerrainFileIO_Set(nullptr);
        dbObjectManager::Instance()->Clear();
    }
    // Reads straight from disk into the fake's buffer, past the fake itself. It must run before
    // StartChunk, which asks for the size and the bytes.
    bool ReadDemoChunk()
    {
        return slTerrainFile_ReadWhole(twBinaryDir() + "/data/levels/demo/demo.terrain.w32.chunk", &io.chunk);
    }

    gfxTerrainTestIO io;
    twLogCapture log;
};
} // namespace

TEST_F(gfxLevelTerrainChunkTest, TheDemoChunksCollisionAnswersAsTheLevelFolderDoes)
{
    ASSERT_TRUE(ReadDemoChunk());
    gfxLevelTerrain terrain;
    ASSERT_TRUE(terrain.StartChunk("demo"));
    EXPECT_EQ(io.lastName, "terrain/demo.terrain.w32.chunk");
    EXPECT_THAT(log.Text(), ::testing::HasSubstr("Streaming low res terrain for demo..."));
    // A chunk is held: the collision comes from it, not from the folder.
    terrain.LoadCollision();
    EXPECT_EQ(twPhysicsSceneManager::GetInstance()->GetTerrainCollision(), nullptr);
    EXPECT_TRUE(terrain.Stream()) << "still reading";
    io.status = 1;
    EXPECT_FALSE(terrain.Stream());
    EXPECT_FALSE(terrain.WasPrefilled()) << "no camera start: no prefill";
    ASSERT_NE(terrain.GetTerrain(), nullptr);
    EXPECT_FLOAT_EQ(terrain.GetWidth(), 16 * 500.0f);
    const slTerrainCollision* fromChunk = twPhysicsSceneManager::GetInstance()->GetTerrainCollision();
    ASSERT_NE(fromChunk, nullptr);
    // The reference copy is loaded separately from the level folder and owned here, while the
    // chunk's collision is only borrowed from the scene manager.
    std::unique_ptr<slTerrainCollision> fromFolder(slTerrainCollisionLoader_Load("md:demo", 16, 64, 500.0f));
    ASSERT_NE(fromFolder, nullptr);
    EXPECT_EQ(fromChunk->GetMaxHeight(), fromFolder->GetMaxHeight());
    // The steps of 137 and 151 do not divide the 500-unit chunk size, so the 22 by 20 samples fall
    // at varying places within the chunks rather than on their edges.
    for (float x = -1500.0f; x <= 1500.0f; x += 137.0f)
        for (float z = -1500.0f; z <= 1500.0f; z += 151.0f)
        {
            // The two start values differ, so a hit that leaves either height unwritten cannot
            // pass as equal.
            float a = -1.0f, b = -2.0f;
            const bool hitA = fromChunk->GetHeight(x, z, &a);
            const bool hitB = fromFolder->GetHeight(x, z, &b);
            ASSERT_EQ(hitA, hitB) << x << " " << z;
            if (hitA)
            {
                // Exact equality is intended: both sources must yield the same heights, not merely
                // close ones.
                ASSERT_EQ(a, b) << x << " " << z;
            }
        }
    EXPECT_THAT(log.Text(), ::testing::HasSubstr("Terrain loaded"));
}

TEST_F(gfxLevelTerrainChunkTest, WithoutAChunkTheCollisionLoadsAtOnceAndStreamingEndsAtOnce)
{
    // The fake now reports size 0, so StartChunk returns false and no chunk is held. That is why
    // LoadCollision takes the folder route here, unlike in the test above.
    io.present = false;
    gfxLevelTerrain terrain;
    ASSERT_TRUE(terrain.Load(twBinaryDir() + "/data/levels/demo/", "levels/demo/", "demo"));
    EXPECT_FALSE(terrain.StartChunk("demo"));
    EXPECT_THAT(log.Text(), ::testing::HasSubstr("Unable to load terrain/demo.terrain.w32.chunk for terrain"));
    EXPECT_FALSE(terrain.HasChunk());
    EXPECT_FALSE(terrain.Stream());
    terrain.LoadCollision();
    EXPECT_THAT(log.Text(), ::testing::HasSubstr("Loading terrain collision synchronously"));
    EXPECT_NE(twPhysicsSceneManager::GetInstance()->GetTerrainCollision(), nullptr);
}

TEST_F(gfxLevelTerrainChunkTest, ABadChunkOrAFailedReadIsReportedAndBuildsNothing)
{
    std::vector<uint8_t> bad;
    slTerrainChunkContents contents;
    contents.collision.assign(32, 0);
    ASSERT_TRUE(slTerrainChunk_Build(contents, &bad));
    // The block count is spoiled after a valid build, so the rest of the chunk stays well formed
    // and the count alone causes the refusal.
    bad[16] = 9;  // nine texture blocks
    const struct
    {
        std::vector<uint8_t> chunk;
        int32_t status;
        const char* message;
    } cases[] = {
        {bad, 1, "more than 8 texture blocks"},
        {bad, -1, "IO Error streaming terrain block ( async ID = 7 )"},
    };
    for (const auto& c : cases)
    {
        io.chunk = c.chunk;
        io.status = c.status;
        gfxLevelTerrain terrain;
        // Starting succeeds even for the bad chunk, because its contents are judged only once the
        // read has ended, in Stream.
        ASSERT_TRUE(terrain.StartChunk("demo"));
        EXPECT_FALSE(terrain.Stream());
        EXPECT_THAT(log.Text(), ::testing::HasSubstr(c.message));
        EXPECT_THAT(log.Text(), ::testing::HasSubstr("IO Error streaming terrain block"));
        EXPECT_EQ(terrain.GetTerrain(), nullptr);
        EXPECT_EQ(twPhysicsSceneManager::GetInstance()->GetTerrainCollision(), nullptr);
    }
    // Version 0: read, valid, nothing built.
    slTerrainChunkContents empty;
    empty.version = 0;
    ASSERT_TRUE(slTerrainChunk_Build(empty, &io.chunk));
    // The last case left the status at -1, so it must be set back for this read to count as
    // finished.
    io.status = 1;
    gfxLevelTerrain terrain;
    ASSERT_TRUE(terrain.StartChunk("demo"));
    EXPECT_FALSE(terrain.Stream());
    EXPECT_EQ(terrain.GetTerrain(), nullptr);
    EXPECT_EQ(twPhysicsSceneManager::GetInstance()->GetTerrainCollision(), nullptr);
}

TEST_F(gfxLevelTerrainChunkTest, ReleasingWhileTheReadRunsWaitsForIt)
{
    ASSERT_TRUE(ReadDemoChunk());
    // The status stays 0 until the fifth Update, so Release has to keep the file layer running
    // itself. A read still under way could otherwise write into memory already given back.
    io.finishAfter = 5;
    {
        gfxLevelTerrain terrain;
        ASSERT_TRUE(terrain.StartChunk("demo"));
        EXPECT_TRUE(terrain.IsChunkPending());
        terrain.Release();
        EXPECT_EQ(io.updates, 5) << "the file system ran until the read ended";
        EXPECT_FALSE(terrain.HasChunk());
    }
    EXPECT_THAT(log.Text(), ::testing::HasSubstr("Releasing terrain.chunk memory"));
}

// The splat atlases the clipmaps splat with come from the level folder through the terrain's
// files: the data's are taken whole; a missing atlas is warned about and a malformed one refused
// by the texture loader, and either way the terrain loads and its clipmap steps run without one.
TEST_F(gfxLevelTerrainChunkTest, TheSplatAtlasesAreReadFromTheLevelFolderAndABadOneIsRefused)
{
    pmTestControl device{pmBackEnd_Null, 64, 64};
    const std::string folder = twBinaryDir() + "/data/levels/demo/";
    // An empty suffix replaces nothing, empty bytes make the named file missing, and a null logged
    // text marks the case that must load normally.
    struct Case
    {
        const char* what;
        std::string suffix;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    // Starts with the DDS magic but is only 12 bytes long, far short of the 128 that the magic and
    // header take.
    const std::vector<uint8_t> garbage = {'D', 'D', 'S', ' ', 1, 2, 3, 4, 5, 6, 7, 8};
    const Case cases[] = {
        {"the data's", "", {}, nullptr},
        {"missing", "NormalSplatlas.dds", {}, "no splat atlas"},
        {"malformed", "NormalSplatlas.dds", garbage, "pmTexture_LoadFromMemory() has failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        io.replacedSuffix = c.suffix;
        io.replacement = c.bytes;
        // Taken before each load so that the log checks below concern the current case.
        log.Take();
        gfxLevelTerrain terrain;
        ASSERT_TRUE(terrain.Load(folder, "levels/demo/", "demo")) << log.Text();
        slTerrainTextureCache* cache = terrain.GetTextureCache();
        ASSERT_NE(cache, nullptr);
        const pmTexture* diffuse = cache->GetChannel(slTerrainTextureCache::Diffuse).splatlas;
        const pmTexture* normal = cache->GetChannel(slTerrainTextureCache::Normal).splatlas;
        ASSERT_NE(diffuse, nullptr);
        EXPECT_GT(pmTexture_GetWidth(diffuse), 0u) << "the data's diffuse atlas";
        ASSERT_NE(normal, nullptr) << "a channel always has its atlas texture";
        if (c.logged == nullptr)
            EXPECT_GT(pmTexture_GetWidth(normal), 0u);
        else
        {
            // Without a usable atlas the channel still holds a texture object, but one of zero
            // width, so code that needs the picture must check the size and not just the pointer.
            EXPECT_EQ(pmTexture_GetWidth(normal), 0u);
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        }
        // No expectation follows: the steps pass by completing, including with the zero-width
        // normal atlas.
        for (int frame = 0; frame < 10; ++frame)
            terrain.UpdateOffscreen();
    }
}
