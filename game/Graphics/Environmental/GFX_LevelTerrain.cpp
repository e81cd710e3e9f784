#include "Graphics/Environmental/GFX_LevelTerrain.h"

#include "Terrain/SL_Terrain.h"
#include "Terrain/SL_TerrainConfig.h"
#include "Terrain/SL_TerrainFileIO.h"
#include "Terrain/SL_TerrainSplatData.h"
#include "Terrain/SL_TerrainTextureCache.h"
#include "Tracing/CR_Log.h"

gfxLevelTerrain::~gfxLevelTerrain()
{
    // The cache's block loaders hand their arrays back before the groups go.
    delete m_textureCache;
    for (slTerrainTileSplatGroup* group : m_splatGroups)
        slTerrainTileSplatGroup::Free(group, true);
    if (m_terrain != nullptr)
        m_terrain->Release();
}

bool gfxLevelTerrain::Load(const std::string& folder, const std::string& chunkFolder, const char* name)
{
    if (m_terrain != nullptr)
        return true;
    // The record is read once more by the loader; its absence is no fault of a level without terrain.
    std::vector<uint8_t> record;
    if (!slTerrainFileIO_Get()->ReadFile((folder + "Terrain.tfl").c_str(), &record))
    {
        crLog_Warning("gfxLevelTerrain: no terrain record in \"%s\"\n", folder.c_str());
        return false;
    }
    m_terrain = slTerrain_Load(folder.c_str());
    if (m_terrain == nullptr)
        return false;
    const slTerrainFileRecord& terrain = m_terrain->GetRecord();
    const slTerrainConfig* config = slTerrainConfig_Find(name);
    const char letters[2] = {'D', 'N'};
    for (int32_t c = 0; c < 2; ++c)
        m_splatGroups[c] = slTerrainTileSplatGroup::Load(folder.c_str(), letters[c]);
    if (!slTerrainFileIO_Get()->ReadFile((folder + "TexturePacking_D.w32").c_str(), &m_diffusePacking))
        m_diffusePacking.clear();

    m_chunkFolder = chunkFolder;
    slTerrainTextureCacheSetup setup;
    setup.tilesX = terrain.tilesX;
    setup.tilesY = terrain.tilesY;
    setup.originX = terrain.originX;
    setup.originY = terrain.originY;
    setup.tileSize = terrain.tileSize;
    setup.directory = m_chunkFolder.c_str();
    setup.diffuseSplatGroups = m_splatGroups[0];
    setup.normalSplatGroups = m_splatGroups[1];
    setup.diffuseTileImage = m_diffusePacking.empty() ? nullptr : m_diffusePacking.data();
    setup.diffuseTileImageSize = m_diffusePacking.size();
    if (config != nullptr)
    {
        setup.clipmapResolution = config->GetClipmapTextureResolution();
        setup.levelCount = config->GetClipmapStackSize();
        setup.splatBlockSize = config->GetSplatGroupStreamableBlockSize();
        setup.splatBlockCount = config->GetSplatGroupStreamableBlockCount();
        setup.splatActiveCount = config->GetSplatGroupActiveStreamableBlockCount();
        setup.presplatSlots = config->GetHiResPresplatSlotCount();
    }
    m_textureCache = new slTerrainTextureCache(setup);
    // The data has no per-tile texture files (the normal channel is unpacked): such channels wear
    // their default texture, and nothing is read while the loader holds the file system.
    m_textureCache->LoadTextures(1);
    crLog_Info("gfxLevelTerrain: %s, %u x %u tiles of %g, texture cache made\n", name, uint32_t(terrain.tilesX),
               uint32_t(terrain.tilesY), double(terrain.tileSize));
    return true;
}
