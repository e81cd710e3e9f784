#pragma once
// The least terrain loader: a level's terrain as a regular height grid kept as text, turned
// into the terrain collision. Also the small statement reader that the level's text data use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class slTerrainCollision;

// One statement a line, tokens split by blanks, '#' to the end of the line is a comment.
// Fills tokens with the next non-empty statement; false at the end. lineNumber counts lines.
bool slText_NextStatement(const char*& cursor, const char* end, std::vector<std::string>& tokens,
                          int32_t* lineNumber);
// The whole token is a finite number.
bool slText_ParseFloat(const std::string& token, float* value);
bool slText_ParseInt(const std::string& token, int32_t* value);
// The whole file; false when it cannot be read.
bool slText_ReadFile(const char* path, std::string* text);

struct slTerrainHeightGrid
{
    static constexpr int32_t MaxCells = 1024;

    // Text:
    //   grid <cellsX> <cellsZ> <cellSize> <originX> <originZ>
    //   row <h0> ... <h cellsX>          cellsZ + 1 of them, z growing, x fastest within a row
    // False with an error naming the line on bad input; the grid is left empty then.
    bool LoadText(const char* text, size_t length, const char* name);
    bool LoadFile(const char* path);
    float At(int32_t i, int32_t j) const { return heights[size_t(j) * size_t(cellsX + 1) + size_t(i)]; }
    // The same ground sampled factor times finer along each axis (a Catmull-Rom curve through the
    // samples, the edges' neighbours repeated): the old samples stay, new ones lie between them.
    // Empty when the result would pass MaxCells or the grid is empty.
    slTerrainHeightGrid Refined(int32_t factor) const;

    int32_t cellsX = 0;
    int32_t cellsZ = 0;
    float cellSize = 0.0f;
    float originX = 0.0f;
    float originZ = 0.0f;
    std::vector<float> heights;
};

// The folder that level names resolve in: "md:<level>" is "<folder>/<level>/", where the terrain
// tool wrote "Terrain.tcf.w32" and the tile files.
void slTerrainCollisionLoader_SetDataFolder(const char* folder);
const std::string& slTerrainCollisionLoader_GetDataFolder();
// The terrain collision of a named level, checked against the description's grid counts and cell
// size (one tile a cell); null with an error when it cannot be read or does not match. The caller
// owns it.
// With hiResBlockSize and hiResSlots not 0 and an image that asks for it (version 2), the
// collision streams the hi-res chunks the tool wrote beside it, read as loose files.
slTerrainCollision* slTerrainCollisionLoader_Load(const char* name, uint16_t cellsX, uint16_t cellsZ, float cellSize,
                                                  uint32_t hiResBlockSize = 0, uint32_t hiResSlots = 0);
// The collision over a grid the caller loaded; null on a bad grid.
slTerrainCollision* slTerrainCollision_CreateFromGrid(const slTerrainHeightGrid& grid, int32_t cellsPerTile);
