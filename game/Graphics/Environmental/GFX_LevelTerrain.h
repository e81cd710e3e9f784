#pragma once
// The level's terrain as the environment's terrain load makes it: the terrain record of the level
// folder ("Terrain.tfl"), the channels' splat groups and the diffuse tile packing read from the
// folder, and the terrain texture cache over them, whose streamed chunks (splat arrays, tile
// texture packs) come from the table of contents under the folder's chunk name. The terrain
// renderer is not made yet, so nothing draws with the cache.

#include <cstdint>
#include <string>
#include <vector>

#include "Utility/CR_Singleton.h"

class slTerrain;
class slTerrainTextureCache;
class slTerrainTileSplatGroup;

class gfxLevelTerrain : public crSingleton<gfxLevelTerrain>
{
public:
    gfxLevelTerrain() = default;
    ~gfxLevelTerrain() override;
    gfxLevelTerrain(const gfxLevelTerrain&) = delete;
    gfxLevelTerrain& operator=(const gfxLevelTerrain&) = delete;

    // folder: the level folder as a path ("<data root>/levels/<name>/"); chunkFolder: the same
    // folder as chunk names ("levels/<name>/"); name: the terrain's name for its configuration
    // record. False (a warning, nothing made) when the folder holds no terrain record.
    bool Load(const std::string& folder, const std::string& chunkFolder, const char* name);

    slTerrain* GetTerrain() const { return m_terrain; }
    slTerrainTextureCache* GetTextureCache() const { return m_textureCache; }

private:
    slTerrain* m_terrain = nullptr;
    slTerrainTileSplatGroup* m_splatGroups[2] = {};
    std::vector<uint8_t> m_diffusePacking;
    std::string m_chunkFolder;
    slTerrainTextureCache* m_textureCache = nullptr;
};
