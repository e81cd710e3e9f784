#pragma once
// The terrain tool's splat data: per tile and channel one splat over the whole tile, textured from
// one of the two cells along the top row of the channel's splat atlas ((x + y) mod 2), written as
// per-tile ".tsd" files and as splat groups of blocks of blockTiles x blockTiles tiles.

#include <cstdint>
#include <string>

bool ttWriteSplats(uint32_t tilesX, uint32_t tilesY, uint32_t blockTiles, const std::string& prefix);
