/*
 * Turns text into a height grid and a grid into terrain collision, and separately loads a named
 * level's collision image. LoadFile reads the file whole and passes it to LoadText, which takes
 * statements from slText_NextStatement and checks each number as it goes. Refined can resample the
 * grid before slTerrainCollision_CreateFromGrid builds from it. slTerrainCollisionLoader_Load
 * bypasses the grid: it joins the shared data folder with the level name, so the folder must be
 * set before the load. A failed grid load leaves the grid empty, and a failed collision comes back
 * as null.
 */
#include "SL_TerrainHeightGrid.h"
#include "SL_TerrainFileIO.h"

#include <algorithm>

#include "SL_TerrainCollision.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
std::string s_dataFolder = "data/levels";
} // namespace

bool slText_NextStatement(const char*& cursor, const char* end, std::vector<std::string>& tokens,
                          int32_t* lineNumber)
{
    // Blank and comment-only lines go round again but are still counted, so lineNumber names the
    // real line in the text when an error is reported.
    while (cursor < end)
    {
        tokens.clear();
        ++*lineNumber;
        const char* lineEnd = static_cast<const char*>(std::memchr(cursor, '\n', size_t(end - cursor)));
        if (lineEnd == nullptr)
            lineEnd = end;
        std::string token;
        // A '#' ends the line even inside a word: "12#3" gives the token "12".
        for (const char* p = cursor; p < lineEnd && *p != '#'; ++p)
        {
            const char c = *p;
            // Carriage returns count as blanks, so files with either line ending parse alike. Zero
            // bytes do too, so no token holds one and the parsers' c_str() ends where size() says.
            if (c == ' ' || c == '\t' || c == '\r' || c == '\0')
            {
                if (!token.empty())
                    tokens.push_back(token);
                token.clear();
            }
            else
                token += c;
        }
        // The last token of a line has no blank after it to push it.
        if (!token.empty())
            tokens.push_back(token);
        cursor = lineEnd < end ? lineEnd + 1 : end;
        if (!tokens.empty())
            return true;
    }
    return false;
}

bool slText_ParseFloat(const std::string& token, float* value)
{
    if (token.empty())
        return false;
    errno = 0;
    char* endPointer = nullptr;
    const float v = std::strtof(token.c_str(), &endPointer);
    // The end pointer refuses trailing characters such as "1.5x", errno refuses overflow, and the
    // finite test refuses "inf" and "nan", which strtof accepts. The caller's value is untouched
    // on failure.
    if (endPointer != token.c_str() + token.size() || errno != 0 || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool slText_ParseInt(const std::string& token, int32_t* value)
{
    if (token.empty())
        return false;
    errno = 0;
    char* endPointer = nullptr;
    const long v = std::strtol(token.c_str(), &endPointer, 10);
    // The explicit range matters where long has 64 bits: 3000000000 converts without an error
    // there but does not fit the result.
    if (endPointer != token.c_str() + token.size() || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool slText_ReadFile(const char* path, std::string* text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool slTerrainHeightGrid::LoadText(const char* text, size_t length, const char* name)
{
    *this = slTerrainHeightGrid();
    const char* cursor = text;
    const char* end = text + length;
    std::vector<std::string> tokens;
    int32_t line = 0;
    int32_t rows = 0;
    auto fail = [&](const char* why) {
        crLog_Error("slTerrainHeightGrid - %s line %d: %s\n", name, static_cast<int>(line), why);
        *this = slTerrainHeightGrid();
        return false;
    };
    while (slText_NextStatement(cursor, end, tokens, &line))
    {
        if (tokens[0] == "grid")
        {
            // A cellsX other than 0 marks that the grid statement was seen; the range check below
            // refuses 0, so the mark holds.
            if (cellsX != 0)
                return fail("a second grid statement");
            if (tokens.size() != 6 || !slText_ParseInt(tokens[1], &cellsX) || !slText_ParseInt(tokens[2], &cellsZ) ||
                !slText_ParseFloat(tokens[3], &cellSize) || !slText_ParseFloat(tokens[4], &originX) ||
                !slText_ParseFloat(tokens[5], &originZ))
                return fail("expected grid <cellsX> <cellsZ> <cellSize> <originX> <originZ>");
            if (cellsX < 1 || cellsX > MaxCells || cellsZ < 1 || cellsZ > MaxCells || !(cellSize > 0.0f))
                return fail("grid counts must lie in 1..1024 and the cell size above 0");
            heights.reserve(size_t(cellsX + 1) * size_t(cellsZ + 1));
        }
        else if (tokens[0] == "row")
        {
            if (cellsX == 0)
                return fail("a row before the grid statement");
            // rows counts those already stored: with cellsZ 2, rows 0, 1 and 2 pass and a fourth
            // is refused.
            if (rows > cellsZ)
                return fail("more rows than the grid has");
            // The word "row" is a token as well: cellsX 4 means 5 heights and 6 tokens.
            if (tokens.size() != size_t(cellsX) + 2)
                return fail("a row needs cellsX + 1 heights");
            for (size_t i = 1; i < tokens.size(); ++i)
            {
                float h;
                if (!slText_ParseFloat(tokens[i], &h))
                    return fail("a height is not a finite number");
                heights.push_back(h);
            }
            ++rows;
        }
        else
            return fail("unknown statement");
    }
    if (cellsX == 0)
        return fail("no grid statement");
    // Past this test heights holds exactly (cellsX + 1) * (cellsZ + 1) values, which At, Refined
    // and the collision builder index by.
    if (rows != cellsZ + 1)
        return fail("a grid needs cellsZ + 1 rows");
    return true;
}

bool slTerrainHeightGrid::LoadFile(const char* path)
{
    std::string text;
    if (!slText_ReadFile(path, &text))
    {
        crLog_Error("slTerrainHeightGrid - cannot read %s\n", path);
        *this = slTerrainHeightGrid();
        return false;
    }
    return LoadText(text.data(), text.size(), path);
}

void slTerrainCollisionLoader_SetDataFolder(const char* folder) { s_dataFolder = folder != nullptr ? folder : ""; }

const std::string& slTerrainCollisionLoader_GetDataFolder() { return s_dataFolder; }

slTerrainCollision* slTerrainCollision_CreateFromGrid(const slTerrainHeightGrid& grid, int32_t cellsPerTile)
{
    // The fields are public, so the count is checked again here. A default grid expects 1 height
    // and has 0; the empty test covers a cell count of -1, where the product is 0 as well.
    if (grid.heights.size() != size_t(grid.cellsX + 1) * size_t(grid.cellsZ + 1) || grid.heights.empty())
    {
        crLog_Error("slTerrainCollision_CreateFromGrid - the grid holds no heights\n");
        return nullptr;
    }
    slTerrainCollision* collision = new slTerrainCollision;
    if (!collision->BuildFromHeights(grid.heights.data(), grid.cellsX, grid.cellsZ, grid.originX, grid.originZ,
                                     grid.cellSize, cellsPerTile))
    {
        delete collision;
        return nullptr;
    }
    return collision;
}

slTerrainHeightGrid slTerrainHeightGrid::Refined(int32_t factor) const
{
    slTerrainHeightGrid fine;
    // The products are taken in 64 bits so that a large factor cannot overflow and slip under
    // MaxCells.
    if (factor < 1 || heights.size() != size_t(cellsX + 1) * size_t(cellsZ + 1) || heights.empty() ||
        int64_t(cellsX) * factor > MaxCells || int64_t(cellsZ) * factor > MaxCells)
        return fine;
    fine.cellsX = cellsX * factor;
    fine.cellsZ = cellsZ * factor;
    fine.cellSize = cellSize / float(factor);
    fine.originX = originX;
    fine.originZ = originZ;
    fine.heights.resize(size_t(fine.cellsX + 1) * size_t(fine.cellsZ + 1));
    // Clamping repeats the border sample, so the curve can ask for neighbours one before and two
    // past a cell.
    const auto sample = [&](int32_t i, int32_t j) {
        return At(std::clamp(i, 0, cellsX), std::clamp(j, 0, cellsZ));
    };
    // At t = 0 this returns p1 exactly, which keeps the old samples. Between them it may pass the
    // straight line: 0, 0, 4, 0 at t = 0.5 gives 2.25, not 2.
    const auto curve = [](float p0, float p1, float p2, float p3, float t) {
        return p1 + 0.5f * t * (p2 - p0 + t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + t * (3.0f * (p1 - p2) + p3 - p0)));
    };
    for (int32_t fj = 0; fj <= fine.cellsZ; ++fj)
        for (int32_t fi = 0; fi <= fine.cellsX; ++fi)
        {
            // With factor 4, fine column 6 lies in coarse cell 1 at u = 0.5. The last column gives
            // i = cellsX and u = 0, so it lands on the border sample.
            const int32_t i = fi / factor, j = fj / factor;
            const float u = float(fi % factor) / float(factor), v = float(fj % factor) / float(factor);
            float rows[4];
            // Four rows, j - 1 to j + 2, are curved along x first; their results are then curved
            // along z.
            for (int32_t k = 0; k < 4; ++k)
                rows[k] = curve(sample(i - 1, j + k - 1), sample(i, j + k - 1), sample(i + 1, j + k - 1),
                                sample(i + 2, j + k - 1), u);
            fine.heights[size_t(fj) * size_t(fine.cellsX + 1) + size_t(fi)] = curve(rows[0], rows[1], rows[2], rows[3], v);
        }
    return fine;
}

slTerrainCollision* slTerrainCollisionLoader_Load(const char* name, uint16_t cellsX, uint16_t cellsZ, float cellSize,
                                                  uint32_t hiResBlockSize, uint32_t hiResSlots)
{
    const char* level = name;
    if (std::strncmp(level, "md:", 3) == 0)
        level += 3;
    // A level name is one folder name: nothing that leaves the data folder.
    if (*level == '\0' || std::strchr(level, '/') != nullptr || std::strchr(level, '\\') != nullptr ||
        std::strcmp(level, ".") == 0 || std::strcmp(level, "..") == 0)
    {
        crLog_Error("slTerrainCollisionLoader_Load - bad level name '%s'\n", name);
        return nullptr;
    }
    // The terrain tool writes one tile a cell: the level's grid counts are its tile counts.
    const std::string prefix = s_dataFolder + "/" + level + "/";
    const std::string image = prefix + "Terrain.tcf.w32";
    // The open only tests that the image can be read, so that the error can name it; Load gets the
    // folder prefix, not this handle.
    if (std::FILE* file = std::fopen(image.c_str(), "rb"))
        std::fclose(file);
    else
    {
        crLog_Error("slTerrainCollisionLoader_Load - cannot read %s\n", image.c_str());
        return nullptr;
    }
    slTerrainCollision* collision = slTerrainCollision::Load(prefix.c_str(), cellsX, cellsZ, cellSize, false);
    // The tile size is compared exactly, without tolerance. A null from Load skips this test and
    // the next and is returned as it is.
    if (collision != nullptr &&
        (collision->GetTileColumns() != cellsX || collision->GetTileRows() != cellsZ ||
         collision->GetTileSize() != cellSize))
    {
        crLog_Error("slTerrainCollisionLoader_Load - %s is %d x %d tiles of %g, the level asks for %d x %d of %g\n",
                    image.c_str(), collision->GetTileColumns(), collision->GetTileRows(),
                    double(collision->GetTileSize()), cellsX, cellsZ, double(cellSize));
        delete collision;
        return nullptr;
    }
    // Either hi-res argument at 0 leaves streaming off, as does an image of another version.
    if (collision != nullptr && hiResBlockSize != 0 && hiResSlots != 0 && collision->GetImageVersion() == 2)
        collision->EnableHiRes(prefix.c_str(), hiResBlockSize, hiResSlots, slTerrainFileIO_GetLooseFiles());
    return collision;
}
