#include "TT_Splats.h"

#include "Terrain/SL_TerrainCollision.h"
#include "Terrain/SL_TerrainSplatData.h"

#include <cstdio>
#include <vector>

namespace
{
// One splat covering the tile, sampling the middle of atlas cell 0 or 1.
std::vector<uint8_t> ttTileSplat(uint32_t cell)
{
    const float u0 = 0.0625f + 0.5f * float(cell), u1 = u0 + 0.375f;
    const float v0 = 0.0625f, v1 = 0.4375f;
    const uint32_t white = 0xFFFFFFFFu;
    const std::vector<slSplatVertex> vertices = {
        {0, 0, white, u0, v0, 0.5f}, {1, 0, white, u1, v0, 0.5f}, {1, 1, white, u1, v1, 0.5f}, {0, 1, white, u0, v1, 0.5f}};
    slSplatData* data = slSplatData::Create(vertices, {0, 1, 2, 0, 2, 3});
    std::vector<uint8_t> bytes;
    slSplatData::SaveToMemory(data, &bytes);
    slSplatData::Destroy(data);
    return bytes;
}
}  // namespace

bool ttWriteSplats(uint32_t tilesX, uint32_t tilesY, uint32_t blockTiles, const std::string& prefix)
{
    const std::vector<uint8_t> splats[2] = {ttTileSplat(0), ttTileSplat(1)};
    const uint32_t blocksX = (tilesX + blockTiles - 1) / blockTiles, blocksY = (tilesY + blockTiles - 1) / blockTiles;
    for (char letter : {'D', 'N'})
    {
        for (uint32_t y = 0; y < tilesY; ++y)
            for (uint32_t x = 0; x < tilesX; ++x)
            {
                const std::vector<uint8_t>& bytes = splats[(x + y) % 2];
                const std::string name = slSplatData_TileFileName(prefix.c_str(), x, y, letter);
                if (!slTerrainFile_WriteAtomically(name, bytes.data(), bytes.size()))
                    return false;
            }
        std::vector<uint32_t> sizes;
        for (uint32_t by = 0; by < blocksY; ++by)
            for (uint32_t bx = 0; bx < blocksX; ++bx)
            {
                std::vector<std::vector<uint8_t>> tiles;
                for (uint32_t j = 0; j < blockTiles; ++j)
                    for (uint32_t i = 0; i < blockTiles; ++i)
                    {
                        const uint32_t x = bx * blockTiles + i, y = by * blockTiles + j;
                        tiles.push_back(x < tilesX && y < tilesY ? splats[(x + y) % 2] : std::vector<uint8_t>());
                    }
                std::vector<uint8_t> chunk;
                slTerrainTileSplatGroup_WriteArray(blockTiles, blockTiles, tiles, &chunk);
                sizes.push_back(uint32_t(chunk.size()));
                const std::string name = slTerrainTileSplatGroup_ChunkName(prefix.c_str(), bx, by, letter);
                if (!slTerrainFile_WriteAtomically(name, chunk.data(), chunk.size()))
                    return false;
            }
        std::vector<uint8_t> header;
        slTerrainTileSplatGroup_WriteGroup(tilesX, tilesY, blockTiles, blockTiles, sizes, &header);
        if (!slTerrainFile_WriteAtomically(slTerrainTileSplatGroup_FileName(prefix.c_str(), letter), header.data(),
                                           header.size()))
            return false;
    }
    return true;
}
