// The terrain collision driven by its hi-res streamer: chunks written from a finer sampling of the
// ground answer the queries around the streamed points and the base tiles answer elsewhere; the
// finer sampling itself; chunks as loose files; the demo level's chunks from the data build.
#include <gtest/gtest.h>

#include "SL_TerrainGeometryTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/Collision/SL_CollisionArrayLoader.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/SL_TerrainConfig.h"
#include "Terrain/Collision/SL_TerrainFileIO.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
slTerrainHeightGrid HiResGrid(const std::string& text)
{
    slTerrainHeightGrid grid;
    EXPECT_TRUE(grid.LoadText(text.data(), text.size(), "test"));
    return grid;
}

float HiResHeight(const slTerrainCollision& collision, float x, float z, slTerrainCollisionCache* cache = nullptr)
{
    float height = -1.0e6f;
    EXPECT_TRUE(collision.GetHeight(x, z, &height, cache)) << x << ", " << z;
    return height;
}
}  // namespace

// 4 x 4 tiles of 100 (chunks of 2 x 2 tiles); the hi-res chunks from the ground sampled four times
// finer; one slot, so that a request elsewhere evicts.
TEST(TerrainHiResCollision, ResidentChunksAnswerTheQueriesAroundThePointAndTheBaseTilesElsewhere)
{
    slTerrainTestScope scope;
    const slTerrainHeightGrid grid = HiResGrid(slTerrainTest_GridText(4));
    std::unique_ptr<slTerrainCollision> base(slTerrainCollision_CreateFromGrid(grid, 1));
    std::unique_ptr<slTerrainCollision> fine(slTerrainCollision_CreateFromGrid(grid.Refined(4), 4));
    ASSERT_NE(base, nullptr);
    ASSERT_NE(fine, nullptr);
    ASSERT_EQ(fine->GetTileColumns(), 4);
    ASSERT_TRUE(fine->SaveHiResChunks(scope.Prefix().c_str(), 1));
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t r = 0; r < 2; ++r)
            EXPECT_TRUE(std::filesystem::exists(slCollisionArrayLoader_ChunkName(scope.Prefix().c_str(), c, r)));
    EXPECT_FALSE(std::filesystem::exists(slCollisionArrayLoader_ChunkName(scope.Prefix().c_str(), 2, 0)));

    // Reads that finish only after a few file system updates: the update waits for them.
    slTerrainTestIO io;
    io.finishAt = 3;
    ASSERT_TRUE(base->EnableHiRes(scope.Prefix().c_str(), 65536, 1, &io));
    const maVector3D p(37.0f, 0.0f, 61.0f), q(371.0f, 0.0f, 333.0f);
    const float coarseP = HiResHeight(*base, p.x, p.z), coarseQ = HiResHeight(*base, q.x, q.z);
    const float fineP = HiResHeight(*fine, p.x, p.z), fineQ = HiResHeight(*fine, q.x, q.z);
    ASSERT_GT(std::fabs(fineP - coarseP), 1e-3f) << "the finer ground must differ to be seen";
    ASSERT_GT(std::fabs(fineQ - coarseQ), 1e-3f);
    slTerrainCollisionCache cache;
    EXPECT_EQ(HiResHeight(*base, p.x, p.z, &cache), coarseP);
    EXPECT_EQ(cache.onBaseTile, 1);

    // Around p (tile 0, 0) at priority 2; q's chunk cannot take the one slot at priority 1.
    base->UpdateHiRes(p, 0, q, 0);
    EXPECT_EQ(io.Pending(), 0u);
    EXPECT_EQ(io.reads.size(), 1u);
    EXPECT_NE(base->GetHiResTile(1, 1), nullptr) << "the chunk's four tiles";
    EXPECT_EQ(base->GetHiResTile(2, 2), nullptr);
    EXPECT_EQ(HiResHeight(*base, p.x, p.z), fineP);
    EXPECT_EQ(HiResHeight(*base, q.x, q.z), coarseQ);
    // The cache's triangle named a base tile's: it is dropped, not read on the hi-res tile.
    EXPECT_EQ(HiResHeight(*base, p.x, p.z, &cache), fineP);
    EXPECT_EQ(cache.onBaseTile, 0);
    maVector3D hit;
    ASSERT_TRUE(base->IntersectSegment(maVector3D(p.x, 500.0f, p.z), maVector3D(p.x, -500.0f, p.z), &hit));
    EXPECT_NEAR(hit.y, fineP, 1e-3f);

    // Now around q: its chunk evicts p's, whose queries fall back to the base tiles.
    base->UpdateHiRes(q, 0, p, 0);
    EXPECT_EQ(HiResHeight(*base, q.x, q.z), fineQ);
    EXPECT_EQ(HiResHeight(*base, p.x, p.z, &cache), coarseP);
    EXPECT_EQ(cache.onBaseTile, 1);
    EXPECT_EQ(base->GetHiResTile(0, 0), nullptr);

    // A point off the grid streams nothing more; a radius reaches the neighbouring chunks.
    const size_t reads = io.reads.size();
    base->UpdateHiRes(maVector3D(-1000.0f, 0.0f, -1000.0f), 3, maVector3D(1e9f, 0.0f, 1e9f), 0);
    EXPECT_EQ(io.reads.size(), reads);
    ASSERT_TRUE(base->EnableHiRes(scope.Prefix().c_str(), 65536, 4, &io));
    base->UpdateHiRes(p, 2, p, 0);
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 4; ++r)
            EXPECT_NE(base->GetHiResTile(c, r), nullptr) << c << ", " << r;
    EXPECT_EQ(HiResHeight(*base, q.x, q.z), fineQ);
    EXPECT_EQ(scope.LogText().find("ERROR"), std::string::npos) << scope.LogText();
}

TEST(TerrainHiResCollision, TheFinerGroundKeepsTheSamplesAndFollowsARampBetweenThem)
{
    const slTerrainHeightGrid grid = HiResGrid(slTerrainTest_GridText(4));
    for (const int32_t factor : {1, 2, 5})
    {
        const slTerrainHeightGrid fine = grid.Refined(factor);
        ASSERT_EQ(fine.cellsX, 4 * factor);
        EXPECT_FLOAT_EQ(fine.cellSize, 100.0f / float(factor));
        for (int32_t j = 0; j <= 4; ++j)
            for (int32_t i = 0; i <= 4; ++i)
                EXPECT_EQ(fine.At(i * factor, j * factor), grid.At(i, j)) << factor << ": " << i << ", " << j;
    }
    // A ramp (3 a cell along x, 2 along z) is a ramp between the inner samples too.
    std::string text = "grid 4 4 10 0 0\n";
    for (int32_t j = 0; j <= 4; ++j)
    {
        text += "row";
        for (int32_t i = 0; i <= 4; ++i)
            text += " " + std::to_string(3 * i + 2 * j);
        text += "\n";
    }
    const slTerrainHeightGrid ramp = HiResGrid(text).Refined(4);
    for (int32_t j = 4; j <= 12; ++j)
        for (int32_t i = 4; i <= 12; ++i)
            EXPECT_NEAR(ramp.At(i, j), 0.75f * float(i) + 0.5f * float(j), 1e-4f) << i << ", " << j;

    const struct
    {
        int32_t factor;
        const char* why;
    } refused[] = {{0, "no factor"}, {-2, "negative"}, {257, "past the largest grid"}};
    for (const auto& r : refused)
        EXPECT_TRUE(grid.Refined(r.factor).heights.empty()) << r.why;
    EXPECT_TRUE(slTerrainHeightGrid().Refined(2).heights.empty());
}

TEST(TerrainHiResCollision, LooseFileChunksAreReadWholeWhenAskedAndRefusedWhenTheyGrew)
{
    slTerrainTestScope scope;
    slTerrainFileIO* io = slTerrainFileIO_GetLooseFiles();
    const std::string name = scope.Prefix() + "tcf_0000_0000.w32.chunk";
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    ASSERT_TRUE(slTerrainFile_WriteAtomically(name, bytes.data(), bytes.size()));
    EXPECT_EQ(io->GetChunkSize((scope.Prefix() + "absent").c_str()), 0u);
    ASSERT_EQ(io->GetChunkSize(name.c_str()), 100u);
    std::vector<uint8_t> buffer(100, 0xEE);
    const uint32_t id = io->RequestChunk(name.c_str(), buffer.data());
    ASSERT_NE(id, 0u);
    EXPECT_EQ(buffer, bytes);
    // Pending until the file system's next update, as a queued read.
    EXPECT_EQ(io->GetRequestStatus(id), 0);
    io->Update();
    EXPECT_EQ(io->GetRequestStatus(id), 1);
    // A read not preceded by its size is refused, as is a file that grew past the size asked.
    EXPECT_EQ(io->RequestChunk(name.c_str(), buffer.data()), 0u);
    ASSERT_EQ(io->GetChunkSize(name.c_str()), 100u);
    bytes.resize(140, 1);
    ASSERT_TRUE(slTerrainFile_WriteAtomically(name, bytes.data(), bytes.size()));
    EXPECT_EQ(io->RequestChunk(name.c_str(), buffer.data()), 0u);
    EXPECT_EQ(io->GetRequestStatus(0), -1);
}

// The data build's demo level: 16 x 16 tiles, 8 x 8 chunks within the terrain record's block,
// each a sound chunk; loaded by level name, the collision streams them and answers with the
// ground the tool sampled finer.
TEST(TerrainHiResCollision, TheDemoLevelsChunksFitTheirBlocksAndAnswerForTheFinerGround)
{
    slTerrainTestScope scope;
    const std::string levels = twBinaryDir() + "/data/levels";
    const uint32_t block = slTerrainConfig().GetHiResCollisionBlockSize();
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c)
        {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(slTerrainFile_ReadWhole(slCollisionArrayLoader_ChunkName((levels + "/demo/").c_str(), c, r), &bytes))
                << c << ", " << r;
            EXPECT_LE(bytes.size(), block);
            std::vector<uint8_t> aligned(block + 16);
            uint8_t* image = aligned.data() + (16 - reinterpret_cast<uintptr_t>(aligned.data()) % 16) % 16;
            std::copy(bytes.begin(), bytes.end(), image);
            const slTerrainCollisionTileRecord* tiles[4] = {};
            ASSERT_TRUE(slCollisionArrayLoader_ResolveChunk(image, bytes.size(), tiles)) << c << ", " << r;
            for (const slTerrainCollisionTileRecord* tile : tiles)
                ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tiles[0]->triangleCount, 128u) << "8 x 8 cells of two triangles a tile";
        }

    const char* source = std::getenv("TW_SOURCE_DIR");
    slTerrainHeightGrid grid;
    ASSERT_TRUE(grid.LoadFile((std::string(source != nullptr ? source : ".") + "/data/levels/demo/terrain.txt").c_str()));
    std::unique_ptr<slTerrainCollision> fine(slTerrainCollision_CreateFromGrid(grid.Refined(8), 8));
    ASSERT_NE(fine, nullptr);
    slTerrainCollisionLoader_SetDataFolder(levels.c_str());
    std::unique_ptr<slTerrainCollision> demo(slTerrainCollisionLoader_Load("md:demo", 16, 64, 500.0f, block, 6));
    std::unique_ptr<slTerrainCollision> plain(slTerrainCollisionLoader_Load("md:demo", 16, 64, 500.0f));
    slTerrainCollisionLoader_SetDataFolder("data/levels");
    ASSERT_NE(demo, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(demo->GetHiResLoader(), nullptr);
    EXPECT_EQ(plain->GetHiResLoader(), nullptr);
    const maVector3D nearPoint(130.0f, 0.0f, -470.0f), farPoint(-1210.0f, 0.0f, 1330.0f);
    demo->UpdateHiRes(nearPoint, 1, nearPoint, 1);
    // The four chunks around the point are resident.
    for (int32_t c = 7; c <= 9; ++c)
        for (int32_t r = 4; r <= 6; ++r)
            EXPECT_NE(demo->GetHiResTile(c, r), nullptr) << c << ", " << r;
    EXPECT_EQ(HiResHeight(*demo, nearPoint.x, nearPoint.z), HiResHeight(*fine, nearPoint.x, nearPoint.z));
    EXPECT_EQ(HiResHeight(*demo, farPoint.x, farPoint.z), HiResHeight(*plain, farPoint.x, farPoint.z));
    EXPECT_NE(HiResHeight(*demo, nearPoint.x, nearPoint.z), HiResHeight(*plain, nearPoint.x, nearPoint.z));
    EXPECT_EQ(scope.LogText().find("ERROR"), std::string::npos) << scope.LogText();
}
