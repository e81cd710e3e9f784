// twterrain: the terrain builder.
//   twterrain build <terrain.txt> <output folder> [cells per tile]
// reads the text height grid and writes "<folder>/Terrain.tfl" (the terrain record),
// "<folder>/Terrain.tcf.w32" and "<folder>/Tile_CCCC_RRRR.tcf" (the collision), and the drawn
// geometry: per level "TGG_LL.tgg.w32" with its block chunks and the per-tile ".tgfl" files, and
// "TerrainBoundingHierarchy.tbh.w32".
//   twterrain geometryseed <terrain.txt> <file>
//   twterrain hierarchyseed <terrain.txt> <file>
// write the coarsest level's group image, or the bounding hierarchy, of that terrain to one file
// (the fuzz targets' seeds).

#include "Terrain/SL_Terrain.h"
#include "Terrain/SL_TerrainCollision.h"
#include "Terrain/SL_TerrainCullRecords.h"
#include "Terrain/SL_TerrainGeometry.h"
#include "Terrain/SL_TerrainHeightGrid.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
int ttUsage()
{
    std::fprintf(stderr, "usage: twterrain build <terrain.txt> <output folder> [cells per tile, default 1]\n");
    return 2;
}

int ttBuild(const char* source, const char* folder, int32_t cellsPerTile)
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
    if (!collision->Save(prefix.c_str(), 1, false) || !collision->SaveTiles(prefix.c_str(), 1))
        return 1;
    // The terrain record: the same tiles, tile (originX, originY) at the world origin (Save checked
    // that the origin sits on a tile corner).
    const float tileSize = collision->GetTileSize();
    slTerrain* terrain = new slTerrain(uint16_t(collision->GetTileColumns()), uint16_t(collision->GetTileRows()),
                                       uint16_t(-collision->GetOriginX() / tileSize),
                                       uint16_t(-collision->GetOriginZ() / tileSize), slTerrainLod_MaxLevels, tileSize);
    const bool saved = slTerrain_Save(terrain, (prefix + "Terrain.tfl").c_str(), false);
    terrain->Release();
    if (!saved)
        return 1;
    // Geometry blocks of 4 x 4 tiles.
    if (!slTerrainGeometry_WriteFromGrid(grid, cellsPerTile, slTerrainLod_MaxLevels, 4, prefix.c_str()))
        return 1;
    std::printf("twterrain: %s -> %sTerrain.tcf.w32 (%d x %d tiles of %g)\n", source, prefix.c_str(),
                collision->GetTileColumns(), collision->GetTileRows(), double(collision->GetTileSize()));
    return 0;
}
// Builds the geometry in a folder beside the file and keeps one of its files.
int ttSeed(const char* source, const char* file, bool hierarchy)
{
    slTerrainHeightGrid grid;
    if (!grid.LoadFile(source))
        return 1;
    const std::string parts = std::string(file) + ".parts/";
    std::error_code error;
    std::filesystem::create_directories(parts, error);
    const std::string kept = hierarchy ? parts + "TerrainBoundingHierarchy.tbh.w32"
                                       : slTerrainGeometry_GroupFileName(parts.c_str(), slTerrainLod_MaxLevels - 1);
    const bool written = slTerrainGeometry_WriteFromGrid(grid, 1, slTerrainLod_MaxLevels, 4, parts.c_str()) &&
                         std::filesystem::copy_file(kept, file, std::filesystem::copy_options::overwrite_existing,
                                                    error);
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
    if (argc >= 4 && argc <= 5 && std::strcmp(argv[1], "build") == 0)
    {
        int32_t cellsPerTile = 1;
        if (argc == 5 && !slText_ParseInt(argv[4], &cellsPerTile))
            result = ttUsage();
        else
            result = ttBuild(argv[2], argv[3], cellsPerTile);
    }
    else if (argc == 4 && (std::strcmp(argv[1], "geometryseed") == 0 || std::strcmp(argv[1], "hierarchyseed") == 0))
        result = ttSeed(argv[2], argv[3], argv[1][0] == 'h');
    else
        result = ttUsage();
    enEnvironment_Delete();
    crLog_Shutdown();
    return result;
}
