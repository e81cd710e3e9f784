// twterrain: the terrain builder.
//   twterrain build <terrain.txt> <output folder> [cells per tile] [geometry budget in bytes]
// reads the text height grid and writes "<folder>/Terrain.tfl" (the terrain record),
// "<folder>/Terrain.tcf.w32" and "<folder>/Tile_CCCC_RRRR.tcf" (the collision), the hi-res collision
// chunks "<folder>/tcf_CCCC_RRRR.w32.chunk" (the ground sampled finer), and the drawn
// geometry: per level "TGG_LL.tgg.w32" with its block chunks and the per-tile ".tgfl" files, and
// "TerrainBoundingHierarchy.tbh.w32", and the splat data (TT_Splats.h); then checks every streamed
// array chunk against the budget (the terrain record's streaming block size, 1.1 MiB unless given)
// and fails on an overflow. The splats follow the layout "splats.txt" beside the height grid
// (none without one), their ground textures read from the textures folder (default
// "<output folder>/../../textures/").
// "<folder>/<level>.terrain.w32.chunk" gathers the record and the collision image into the level's
// terrain chunk.
//   twterrain geometryseed <terrain.txt> <file>
//   twterrain hierarchyseed <terrain.txt> <file>
//   twterrain hirescollisionseed <terrain.txt> <file>
//   twterrain chunkseed <terrain.txt> <file>
// write the coarsest level's group image, the bounding hierarchy, the first hi-res collision
// chunk, or the terrain chunk of that terrain to one file (the fuzz targets' seeds).
//   twterrain splatlasseed|splatseed|splatgroupseed <splats.txt> <file>
// write the diffuse splatlas file, one tile's captured splat data, or a splat group's array chunk
// of that layout.

#include "TL_OutputFiles.h"
#include "TT_Splats.h"
#include "Terrain/Collision/SL_CollisionArrayLoader.h"
#include "Terrain/SL_Terrain.h"
#include "Terrain/SL_TerrainChunk.h"
#include "Terrain/SL_TerrainConfig.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/Collision/SL_TerrainCullRecords.h"
#include "Terrain/SL_TerrainGeometry.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
int ttUsage()
{
    std::fprintf(stderr, "usage: twterrain build <terrain.txt> <output folder> [cells per tile, default 1] "
                         "[geometry budget in bytes, default 1153433] [textures folder]\n"
                         "       twterrain geometryseed|hierarchyseed|hirescollisionseed|chunkseed <terrain.txt> <file>\n"
                         "       twterrain splatlasseed|splatseed|splatgroupseed <splats.txt> <file>\n");
    return 2;
}

// Chunk sizes from the files themselves: the tool has no table of contents.
class ttDiskFileIO final : public slTerrainFileIO
{
public:
    uint32_t GetChunkSize(const char* name) override
    {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(name, error);
        return error ? 0u : uint32_t(size);
    }
    uint32_t RequestChunk(const char*, void*) override { return 0; }
    int32_t GetRequestStatus(uint32_t) override { return -1; }
    bool ReadFile(const char* name, std::vector<uint8_t>* bytes) override { return slTerrainFile_ReadWhole(name, bytes); }
};

void ttInfo(const char* text)
{
    std::printf("twterrain: %s\n", text);
}

void ttError(const char* text)
{
    std::fprintf(stderr, "twterrain: %s\n", text);
}

// Every streamed level's chunks against the budget.
bool ttValidateBudgets(const std::string& prefix, uint32_t budget)
{
    ttDiskFileIO io;
    slTerrainFileIO_Set(&io);
    bool fits = true;
    for (uint32_t level = 0; level < slTerrainLod_MaxLevels; ++level)
    {
        // The group's image alone (no device here, so its tiles are not resolved).
        size_t size = 0;
        uint8_t* image = slTerrainFile_ReadAligned(slTerrainGeometry_GroupFileName(prefix.c_str(), level).c_str(), &size);
        auto* group = static_cast<slTerrainTileGeometryGroup*>(slTerrainImage_Resolve(image, size));
        if (group != nullptr && group->CheckInImage(image, image + size) && group->IsStreamed() &&
            !group->ValidateStreamingBudget(prefix.c_str(), level, budget, ttInfo, ttError))
            fits = false;
        slTerrainImage_Free(image);
    }
    slTerrainFileIO_Set(nullptr);
    return fits;
}

// The hi-res collision: the same ground sampled up to eight times finer, in chunks of 2 x 2 tiles,
// each within the terrain record's hi-res block.
bool ttWriteHiResCollision(const slTerrainHeightGrid& grid, int32_t cellsPerTile, const std::string& prefix)
{
    const int32_t factor = std::min(8, slTerrainCollision::MaxCellsPerTile / std::max(cellsPerTile, 1));
    const slTerrainHeightGrid fine = grid.Refined(factor);
    std::unique_ptr<slTerrainCollision> hiRes(fine.heights.empty() ? nullptr
                                                                   : slTerrainCollision_CreateFromGrid(fine, cellsPerTile * factor));
    if (hiRes == nullptr || !hiRes->SaveHiResChunks(prefix.c_str(), 1))
    {
        ttError("the hi-res collision cannot be built");
        return false;
    }
    const uint32_t budget = slTerrainConfig().GetHiResCollisionBlockSize();
    bool fits = true;
    for (int32_t row = 0; row < (hiRes->GetTileRows() + 1) / 2; ++row)
        for (int32_t column = 0; column < (hiRes->GetTileColumns() + 1) / 2; ++column)
        {
            const std::string name = slCollisionArrayLoader_ChunkName(prefix.c_str(), column, row);
            std::error_code error;
            const uintmax_t size = std::filesystem::file_size(name, error);
            if (error || size > budget)
            {
                char text[1024];
                std::snprintf(text, sizeof(text), "[TerrainValidation] Hi res collision chunk \"%s\" is %.2fMB, limit %.2fMB",
                              name.c_str(), double(error ? 0 : size) / 1048576.0, double(budget) / 1048576.0);
                ttError(text);
                fits = false;
            }
        }
    return fits;
}

// The terrain record: the collision's tiles, tile (originX, originY) at the world origin (the
// collision's Save checked that the origin sits on a tile corner).
bool ttWriteRecord(const slTerrainCollision& collision, const std::string& prefix)
{
    const float tileSize = collision.GetTileSize();
    slTerrain* terrain = new slTerrain(uint16_t(collision.GetTileColumns()), uint16_t(collision.GetTileRows()),
                                       uint16_t(-collision.GetOriginX() / tileSize),
                                       uint16_t(-collision.GetOriginZ() / tileSize), slTerrainLod_MaxLevels, tileSize);
    const bool saved = slTerrain_Save(terrain, (prefix + "Terrain.tfl").c_str(), false);
    terrain->Release();
    return saved;
}

// The chunk of the record and the collision image the folder holds (version 1: no texture blocks;
// the level's textures stream from their own chunks).
bool ttWriteTerrainChunk(const std::string& prefix, const std::string& path)
{
    slTerrainChunkContents contents;
    contents.version = 1;
    if (!slTerrainFile_ReadWhole(prefix + "Terrain.tfl", &contents.terrain) ||
        !slTerrainFile_ReadWhole(prefix + "Terrain.tcf.w32", &contents.collision))
    {
        ttError("cannot read the terrain record or the collision image for the terrain chunk");
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!slTerrainChunk_Build(contents, &bytes) || !slTerrainFile_WriteAtomically(path, bytes.data(), bytes.size()))
    {
        ttError("cannot write the terrain chunk");
        return false;
    }
    return true;
}

int ttBuild(const char* source, const char* folder, int32_t cellsPerTile, uint32_t budget, const char* textures)
{
    slTerrainHeightGrid grid;
    if (!grid.LoadFile(source))
        return 1;
    std::unique_ptr<slTerrainCollision> collision(slTerrainCollision_CreateFromGrid(grid, cellsPerTile));
    if (collision == nullptr)
        return 1;
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    // The files of fixed names the build writes may not be what it reads.
    const std::filesystem::path layoutPath = std::filesystem::path(source).parent_path() / "splats.txt";
    const std::string level = std::filesystem::path(prefix).parent_path().filename().string();
    if (tlRefuseOutputsThatAreInputs("twterrain",
                                     {prefix + "Terrain.tfl", prefix + "Terrain.tcf.w32",
                                      prefix + "TerrainBoundingHierarchy.tbh.w32", prefix + level + ".terrain.w32.chunk"},
                                     {source, layoutPath.string()}))
        return 2;
    if (!collision->Save(prefix.c_str(), 1, false) || !collision->SaveTiles(prefix.c_str(), 1) ||
        !ttWriteHiResCollision(grid, cellsPerTile, prefix))
        return 1;
    if (!ttWriteRecord(*collision, prefix))
        return 1;
    // Geometry blocks of 4 x 4 tiles.
    if (!slTerrainGeometry_WriteFromGrid(grid, cellsPerTile, slTerrainLod_MaxLevels, 4, prefix.c_str()) ||
        !ttValidateBudgets(prefix, budget))
        return 1;
    if (std::filesystem::exists(layoutPath))
    {
        ttSplatLayout layout;
        std::string textureFolder = textures != nullptr ? textures : prefix + "../../textures";
        if (!textureFolder.empty() && textureFolder.back() != '/')
            textureFolder += '/';
        if (!ttReadSplatLayout(layoutPath.string(), &layout))
            return 1;
        // The rules read the terrain's heights: tile (column, row) spans x and z from the origin.
        layout.tileSize = collision->GetTileSize();
        const slTerrainCollision& terrain = *collision;
        const ttTileHeights heights = [&terrain](float u, float v) {
            float height = 0.0f;
            terrain.GetHeight(terrain.GetOriginX() + u * terrain.GetTileSize(),
                              terrain.GetOriginZ() + v * terrain.GetTileSize(), &height);
            return height;
        };
        if (!ttWriteSplats(uint32_t(collision->GetTileColumns()), uint32_t(collision->GetTileRows()), 4, prefix, layout,
                           textureFolder, heights))
            return 1;
    }
    // The level's terrain chunk, named after the folder (the level).
    if (!ttWriteTerrainChunk(prefix, prefix + level + ".terrain.w32.chunk"))
        return 1;
    std::printf("twterrain: %s -> %sTerrain.tcf.w32 (%d x %d tiles of %g)\n", source, prefix.c_str(),
                collision->GetTileColumns(), collision->GetTileRows(), double(collision->GetTileSize()));
    return 0;
}
// Builds the geometry (or the hi-res collision) in a folder beside the file and keeps one of its
// files.
int ttSeed(const char* source, const char* file, const char* kind)
{
    slTerrainHeightGrid grid;
    if (!grid.LoadFile(source))
        return 1;
    const std::string parts = std::string(file) + ".parts/";
    std::error_code error;
    std::filesystem::create_directories(parts, error);
    bool built = false;
    std::string kept;
    if (std::strcmp(kind, "chunkseed") == 0)
    {
        std::unique_ptr<slTerrainCollision> collision(slTerrainCollision_CreateFromGrid(grid, 1));
        built = collision != nullptr && collision->Save(parts.c_str(), 1, false) && ttWriteRecord(*collision, parts) &&
                ttWriteTerrainChunk(parts, parts + "seed.terrain.w32.chunk");
        kept = parts + "seed.terrain.w32.chunk";
    }
    else if (std::strcmp(kind, "hirescollisionseed") == 0)
    {
        built = ttWriteHiResCollision(grid, 1, parts);
        kept = slCollisionArrayLoader_ChunkName(parts.c_str(), 0, 0);
    }
    else
    {
        built = slTerrainGeometry_WriteFromGrid(grid, 1, slTerrainLod_MaxLevels, 4, parts.c_str());
        kept = kind[0] == 'h' ? parts + "TerrainBoundingHierarchy.tbh.w32"
                              : slTerrainGeometry_GroupFileName(parts.c_str(), slTerrainLod_MaxLevels - 1);
    }
    // The kept file replaces the seed whole or not at all.
    std::vector<uint8_t> bytes;
    std::string reason;
    const bool written = built && slTerrainFile_ReadWhole(kept, &bytes) && tlWriteFile(file, bytes, reason);
    if (!reason.empty())
        ttError(reason.c_str());
    std::filesystem::remove_all(parts, error);
    return written ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    crLog_Startup();
    if (enEnvironment* environment = enEnvironment_Create(argc, argv))
        environment->SetLoggingForced(true);
    int result = 2;
    if (argc >= 4 && argc <= 7 && std::strcmp(argv[1], "build") == 0)
    {
        int32_t cellsPerTile = 1, budget = 1153433;
        if ((argc >= 5 && !slText_ParseInt(argv[4], &cellsPerTile)) ||
            (argc >= 6 && (!slText_ParseInt(argv[5], &budget) || budget <= 0)))
            result = ttUsage();
        else
            result = ttBuild(argv[2], argv[3], cellsPerTile, uint32_t(budget), argc == 7 ? argv[6] : nullptr);
    }
    else if (argc == 4 && tlRefuseOutputsThatAreInputs("twterrain", {argv[3]}, {argv[2]}))
        result = 2;
    else if (argc == 4 && (std::strcmp(argv[1], "splatlasseed") == 0 || std::strcmp(argv[1], "splatseed") == 0 ||
                           std::strcmp(argv[1], "splatgroupseed") == 0))
        result = ttWriteSplatSeed(argv[2], argv[3], argv[1][5] == 'l' ? 'l' : argv[1][5] == 'g' ? 'g' : 's') ? 0 : 1;
    else if (argc == 4 && (std::strcmp(argv[1], "geometryseed") == 0 || std::strcmp(argv[1], "hierarchyseed") == 0 ||
                           std::strcmp(argv[1], "hirescollisionseed") == 0 || std::strcmp(argv[1], "chunkseed") == 0))
        result = ttSeed(argv[2], argv[3], argv[1]);
    else
        result = ttUsage();
    enEnvironment_Delete();
    crLog_Shutdown();
    return result;
}
