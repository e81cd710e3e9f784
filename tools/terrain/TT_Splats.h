#pragma once
// The terrain tool's splats, from a level's splat layout ("splats.txt" beside its height grid):
// per channel ('D' diffuse, 'N' normal) the ground textures packed into a splatlas (its file
// "<c>Splatlas.spl" and its volume "DiffuseSplatlas.dds" / "NormalSplatlas.dds"), every tile's
// splats captured through a splat target (a splat of the tile's ground over the whole tile, then
// a seeded scatter of smaller turned ones inside it) and written as per-tile ".tsd" files and as splat
// groups of blockTiles x blockTiles tiles; the diffuse channel's low-resolution tile textures on
// atlas pages, as texture packs with their packing image; and the normal channel's far tile
// textures "Tile_XXXX_YYYY_N.dds" (the page texels a side, every level), each the picture of the
// tile's normal splats drawn as the clipmaps draw them, box-filtered down.
//
// Layout lines: "seed N", "splatlas W H", "ground NAME W H" (textures NAME_d and NAME_n of
// that size), "scatter MAX MIN MAX", "pages TILES TEXELS", "choose NAME HMIN HMAX SMIN SMAX"
// (the ground NAME where the height, shifted by the variation, lies in [HMIN, HMAX) and the
// slope, rise over run, in [SMIN, SMAX]; the first rule that holds wins) and "variation AMP CELL"
// (a seeded value noise of amplitude AMP height units over cells of CELL tiles). Each splat takes
// the ground of its centre, the tile's whole splat that of the tile's centre; without rules or
// heights the grounds alternate by (column + row) mod count. '#' starts a comment.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ttSplatGround
{
    std::string name;
    uint32_t width = 0, height = 0;
};

struct ttSplatRule
{
    uint32_t ground = 0;
    float heightMin = 0.0f, heightMax = 0.0f;
    float slopeMin = 0.0f, slopeMax = 0.0f;
};

struct ttSplatLayout
{
    uint32_t seed = 1;
    uint32_t atlasWidth = 0, atlasHeight = 0;
    std::vector<ttSplatGround> grounds;
    uint32_t scatterMax = 0;
    float sizeMin = 0.1f, sizeMax = 0.3f;
    uint32_t pageTiles = 4, pageTexels = 32;
    std::vector<ttSplatRule> rules;
    float variation = 0.0f, variationCell = 1.0f;
    // World units a tile (not read: the terrain's), for the slopes of the rules.
    float tileSize = 1.0f;
};

// The terrain's height at a point in tile units (tile column + fraction, tile row + fraction).
using ttTileHeights = std::function<float(float u, float v)>;

// The ground of a point in tile units: the first rule that holds there, else (or without
// heights) the alternation by tile.
uint32_t ttChooseGround(const ttSplatLayout& layout, const ttTileHeights& heights, float u, float v);

// False (with the reason on stderr) for a missing file or a malformed line.
bool ttReadSplatLayout(const std::string& path, ttSplatLayout* layout);

// Writes everything above under prefix; the ground textures are read from textureFolder
// ("<name>_d.dds", "<name>_n.dds"). False (logged) on a missing texture or a failed write.
bool ttWriteSplats(uint32_t tilesX, uint32_t tilesY, uint32_t blockTiles, const std::string& prefix,
                   const ttSplatLayout& layout, const std::string& textureFolder, const ttTileHeights& heights = {});

// Fuzz seeds without the textures (stand-ins of the layout's sizes), by kind: 'l' the diffuse
// splatlas file, 's' the captured splat data of tile (1, 0) of the diffuse channel, 'g' the array
// chunk of tiles (0, 0) to (1, 1) in a group of 2 x 2 tiles in one array.
bool ttWriteSplatSeed(const std::string& layoutPath, const std::string& file, char kind);
