#pragma once
// The terrain geometry tests' files: a small height grid written by the tool's geometry builder,
// and a file interface whose chunk reads finish only when the test says so.

#include "Terrain/Collision/SL_TerrainHeightGrid.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/SL_TerrainGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Chunks and files come from disk unless given in memory; reads stay pending until finished.
class slTerrainTestIO final : public slTerrainFileIO
{
public:
    struct Read
    {
        std::string name;
        void* destination;
        int32_t status;  // 0 pending, 1 done, -1 failed
    };

    slTerrainTestIO() { slTerrainFileIO_Set(this); }
    ~slTerrainTestIO() override { slTerrainFileIO_Set(nullptr); }
    slTerrainTestIO(const slTerrainTestIO&) = delete;
    slTerrainTestIO& operator=(const slTerrainTestIO&) = delete;

    uint32_t GetChunkSize(const char* name) override
    {
        std::vector<uint8_t> bytes;
        return Bytes(name, &bytes) ? uint32_t(bytes.size()) : 0u;
    }
    uint32_t RequestChunk(const char* name, void* destination) override
    {
        reads.push_back({name, destination, 0});
        return uint32_t(reads.size());
    }
    int32_t GetRequestStatus(uint32_t id) override { return id >= 1 && id <= reads.size() ? reads[id - 1].status : -1; }
    bool ReadFile(const char* name, std::vector<uint8_t>* bytes) override
    {
        ++fileReads;
        return Bytes(name, bytes);
    }
    // The file system's per-frame work: pending reads finish at the update numbered finishAt
    // (0: the first), so a wait for them ends.
    void Update() override
    {
        ++updates;
        if (updates >= finishAt)
            FinishAll();
    }

    // Finishes a read: its bytes land in the destination.
    void Finish(uint32_t id, bool succeed = true)
    {
        Read& read = reads.at(id - 1);
        std::vector<uint8_t> bytes;
        if (succeed && Bytes(read.name.c_str(), &bytes))
        {
            std::memcpy(read.destination, bytes.data(), bytes.size());
            read.status = 1;
        }
        else
            read.status = -1;
    }
    void FinishAll()
    {
        for (uint32_t id = 1; id <= reads.size(); ++id)
            if (reads[id - 1].status == 0)
                Finish(id);
    }
    uint32_t Pending() const
    {
        uint32_t n = 0;
        for (const Read& read : reads)
            n += read.status == 0 ? 1u : 0u;
        return n;
    }

    std::map<std::string, std::vector<uint8_t>> memory;
    std::vector<Read> reads;
    uint32_t fileReads = 0;
    uint32_t updates = 0;
    uint32_t finishAt = 0;

private:
    bool Bytes(const char* name, std::vector<uint8_t>* bytes)
    {
        const auto found = memory.find(name);
        if (found != memory.end())
        {
            *bytes = found->second;
            return true;
        }
        return slTerrainFile_ReadWhole(name, bytes);
    }
};

// A grid of cells x cells (one tile a cell) of size 100 from the origin, heights rising along x
// and z, as text.
// Bytes in a block of the terrain image memory, where in-place images are resolved.
struct slTerrainTestImage
{
    explicit slTerrainTestImage(const std::vector<uint8_t>& bytes)
        : data(slTerrainImage_Allocate(bytes.size() > 0 ? bytes.size() : 1)), size(bytes.size())
    {
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
    }
    ~slTerrainTestImage() { slTerrainImage_Free(data); }
    slTerrainTestImage(const slTerrainTestImage&) = delete;
    slTerrainTestImage& operator=(const slTerrainTestImage&) = delete;
    // Hands the block to an owner (a group that adopted it).
    uint8_t* Release()
    {
        uint8_t* d = data;
        data = nullptr;
        return d;
    }
    uint8_t* data;
    size_t size;
};

inline void slTerrainTest_PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes->data() + at, &value, 4);
}

inline std::string slTerrainTest_GridText(int32_t cells)
{
    std::string text = "grid " + std::to_string(cells) + " " + std::to_string(cells) + " 100 0 0\n";
    for (int32_t j = 0; j <= cells; ++j)
    {
        text += "row";
        for (int32_t i = 0; i <= cells; ++i)
            text += " " + std::to_string(i * 3 + j * 2 + ((i * 7 + j * 5) % 4));
        text += "\n";
    }
    return text;
}

// Writes the geometry of that grid (4 levels, blocks of blockTiles) below prefix.
inline void slTerrainTest_WriteGeometry(const std::string& prefix, int32_t cells, uint32_t blockTiles)
{
    slTerrainHeightGrid grid;
    const std::string text = slTerrainTest_GridText(cells);
    ASSERT_TRUE(grid.LoadText(text.data(), text.size(), "test"));
    ASSERT_TRUE(slTerrainGeometry_WriteFromGrid(grid, 1, 4, blockTiles, prefix.c_str()));
}

// A flat quad of two triangles (0, 3, 1) and (0, 2, 3) with 60-byte source vertices.
inline slTerrainSourceMesh slTerrainTest_QuadMesh()
{
    slTerrainSourceMesh mesh;
    const float corners[4][3] = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {100, 0, 100}};
    for (const auto& corner : corners)
    {
        const float vertex[15] = {corner[0], corner[1], corner[2], 0, 1, 0};
        const uint8_t* b = reinterpret_cast<const uint8_t*>(vertex);
        mesh.vertices.insert(mesh.vertices.end(), b, b + sizeof(vertex));
    }
    // Edges (a, b), (b, c), (c, a) give the corners a, b, c back.
    for (const auto& t : {std::array<uint32_t, 3>{0, 3, 1}, std::array<uint32_t, 3>{0, 2, 3}})
    {
        const uint32_t first = uint32_t(mesh.edges.size() / 2);
        for (uint32_t index : {t[0], t[1], t[1], t[2], t[2], t[0]})
            mesh.edges.push_back(index);
        mesh.triangles.push_back({0, {first, first + 1, first + 2}});
    }
    return mesh;
}

// The hunk file of that quad (box 0..100 on x and z), padded with zeros to size bytes.
inline std::vector<uint8_t> slTerrainTest_TileRecord(size_t size = 0)
{
    slTerrainTileGeometry* tile = slTerrainTileGeometry::BuildFromMesh24(slTerrainTest_QuadMesh());
    const float box[6] = {0, 0, 0, 100, 0, 100};
    std::memcpy(tile->m_box, box, sizeof(box));
    const std::string path = ::testing::TempDir() + "slTerrainTest_tile.hunk";
    EXPECT_TRUE(slTerrainTileGeometry::SaveToHunkFile(tile, path.c_str(), false));
    slTerrainTileGeometry::Free(tile);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(slTerrainFile_ReadWhole(path, &bytes));
    std::remove(path.c_str());
    if (bytes.size() < size)
        bytes.resize(size, 0);
    return bytes;
}
