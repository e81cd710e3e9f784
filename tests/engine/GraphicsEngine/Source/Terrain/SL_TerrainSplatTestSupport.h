#pragma once
// The splat tests' data: a tile's splat data as file bytes, and a splat group with its block chunks
// placed in a test file interface.

#include "PM_DDS.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "SL_TerrainGeometryTestSupport.h"
#include "Terrain/SL_TerrainSplatData.h"

#include <memory>
#include <string>
#include <vector>

// A record of quads unit quads of colour, each covering the tile (unresolved).
inline slSplatData* slSplatTest_Data(uint32_t quads = 1, uint32_t colour = 0xFF0000FFu)
{
    std::vector<slSplatVertex> vertices;
    std::vector<uint32_t> indices;
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint32_t base = uint32_t(vertices.size());
        vertices.push_back({0, 0, colour, 0, 0, 0.5f});
        vertices.push_back({1, 0, colour, 1, 0, 0.5f});
        vertices.push_back({1, 1, colour, 1, 1, 0.5f});
        vertices.push_back({0, 1, colour, 0, 1, 0.5f});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(base + i);
    }
    return slSplatData::Create(vertices, indices);
}

// The same as a ".tsd" file's bytes.
inline std::vector<uint8_t> slSplatTest_Bytes(uint32_t quads = 1, uint32_t colour = 0xFF0000FFu)
{
    slSplatData* data = slSplatTest_Data(quads, colour);
    std::vector<uint8_t> bytes;
    slSplatData::SaveToMemory(data, &bytes);
    slSplatData::Destroy(data);
    return bytes;
}

// A group of tilesX x tilesY tiles in arrays of blockW x blockH, every tile with one quad of the
// colour 0xFF0000XY of its array (X its column, Y its row), written into io's memory under
// prefix; the array chunks' sizes are returned (row by row).
inline std::vector<uint32_t> slSplatTest_WriteGroup(slTerrainTestIO& io, const std::string& prefix, char letter,
                                                    uint32_t tilesX, uint32_t tilesY, uint32_t blockW, uint32_t blockH)
{
    std::vector<slSplatData*> tiles;
    for (uint32_t y = 0; y < tilesY; ++y)
        for (uint32_t x = 0; x < tilesX; ++x)
            tiles.push_back(slSplatTest_Data(1, 0xFF000000u | ((x / blockW) * 16 + y / blockH)));
    std::vector<slTerrainSplatGroupFile> files;
    slTerrainTileSplatGroup_BuildFiles(tilesX, tilesY, blockW, blockH, tiles.data(), prefix.c_str(), letter, &files);
    for (slSplatData* data : tiles)
        slSplatData::Destroy(data);
    std::vector<uint32_t> sizes;
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (i > 0)
            sizes.push_back(uint32_t(files[i].bytes.size()));
        io.memory[files[i].name] = std::move(files[i].bytes);
    }
    return sizes;
}

// A named texture of one colour (a DDS file's bytes, so that the name is kept as given).
inline pmTexture* slSplatTest_NamedTexture(const char* name, uint32_t width, uint32_t height, uint32_t argb)
{
    std::vector<uint32_t> pixels(size_t(width) * height, argb);
    pmDdsImage image{pmD3DFormat_A8R8G8B8, width, height, 1, 1, 1, false, false,
                     reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4};
    std::vector<uint8_t> file;
    pmDds_Write(image, &file);
    return pmTexture_CreateFromMemory(name, file.data(), file.size());
}

// The splat shaders of the start-up WAD's sources under files' "shaders", made the load root.
inline int32_t slSplatTest_WriteShaders(const pmTestFiles& files)
{
    for (const char* name : {"sl_splatpct3.shader.w32", "sl_splatnormalpct3.shader.w32"})
        files.Write(std::string("shaders/") + name,
                    pmTestFiles::SourceData(std::string("wads/startup/gdata/shaders/") + name));
    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "shaders");
    pmShader_SetLoadRoot(slot);
    return slot;
}

// The splat GL tests' shaders and shader symbols for the life of the object (nothing when the
// test has no GL control).
class slSplatTestGLScope
{
public:
    explicit slSplatTestGLScope(bool ready)
    {
        if (!ready)
            return;
        m_files = std::make_unique<pmTestFiles>();
        slSplatTest_WriteShaders(*m_files);
        pmShaderSymbols_Startup(512);
        pmCommonShaderSymbols_Startup();
    }
    ~slSplatTestGLScope()
    {
        if (m_files == nullptr)
            return;
        pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
    }
    slSplatTestGLScope(const slSplatTestGLScope&) = delete;
    slSplatTestGLScope& operator=(const slSplatTestGLScope&) = delete;

private:
    std::unique_ptr<pmTestFiles> m_files;
};
