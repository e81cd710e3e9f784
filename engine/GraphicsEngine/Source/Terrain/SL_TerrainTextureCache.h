#pragma once
// The terrain's ground textures, diffuse ('D') and normal ('N'): far tiles wear low-resolution
// per-tile textures, a few tiles near the focus pre-splatted ones, and near the camera each
// channel has a clipmap whose levels are splatted from the tiles' splat data. Before each tile is
// drawn, the tile callback binds the tile's textures and answers whether a clipmap covers it.

#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "SL_TerrainClipmap.h"

#include <cstdint>
#include <string>

class slSplatData;
class slSplatTarget;
class slTerrainRenderer;
class slTerrainSplatGroupArrayLoader;
class slTerrainSplatManager;
class slTerrainTileSplatGroup;
class slTerrainTileTextureCache;
class slTerrainTextureRequestManager;
struct pmTexture;

struct slTerrainTextureCacheSetup
{
    uint32_t tilesX = 0, tilesY = 0;
    uint32_t clipmapResolution = 1024;
    uint32_t secondTargetSize = 256;
    uint32_t levelCount = 4;
    uint32_t splatBlockSize = 0, splatBlockCount = 0, splatActiveCount = 0;
    pmTexture* diffuseSplatlas = nullptr;  // null: looked up by name at load
    pmTexture* normalSplatlas = nullptr;
    const char* directory = nullptr;  // the terrain's folder
    slTerrainTileSplatGroup* diffuseSplatGroups = nullptr;  // null: loaded from the folder
    slTerrainTileSplatGroup* normalSplatGroups = nullptr;
    const void* diffuseTileImage = nullptr;  // the diffuse channel's packing image, or null
    size_t diffuseTileImageSize = 0;
    float tileSize = 0.0f;
    uint16_t originX = 0, originY = 0;
    uint32_t presplatSlots = 0;
    // The side of the pre-splatted textures composed for the tiles nearest the focus (levelCount of
    // them a channel); 0: none are composed and every tile wears its pre-made texture.
    uint32_t presplatTextureSize = 0;
    uint32_t clipmappingOff = 0;
};

// What an incremental clipmap update redraws: the movement since the last full render, the
// toroidal offsets, the band edges, the three band rectangles (min u, min v, max u, max v) and the
// wrap case (bit 1: moved towards -x, bit 0: towards -z).
struct slClipmapUpdate
{
    int32_t dx = 0, dz = 0;
    float h = 0.0f, m = 0.0f;
    float u = 0.0f, v = 0.0f;
    float a = 0.0f, b = 0.0f;
    float rects[3][4] = {};
    int32_t wrapCase = 0;
};

class slTerrainTextureCache
{
public:
    enum Channel
    {
        Diffuse = 0,
        Normal = 1,
        ChannelCount = 2,
    };

    struct ChannelRecord
    {
        slTerrainTileTextureCache* tileCache = nullptr;
        pmTexture* splatlas = nullptr;
        pmTexture* splatlas1 = nullptr;
        uint32_t frameCounter = 0;
        slTerrainTextureRequestManager* preSplat = nullptr;
        slTerrainSplatManager* splatManager = nullptr;
        pmShaderSymbolId textureSymbol = -1;
        pmShaderSymbolId uvSymbol = -1;
        slTerrainSplatGroupArrayLoader* splatLoader = nullptr;
        char letter = 'D';
    };

    explicit slTerrainTextureCache(const slTerrainTextureCacheSetup& setup);
    ~slTerrainTextureCache();
    slTerrainTextureCache(const slTerrainTextureCache&) = delete;
    slTerrainTextureCache& operator=(const slTerrainTextureCache&) = delete;

    // Loads each channel's tile textures (unpacked channels by mode: 0 each tile's texture file
    // "Tile_XXXX_YYYY_<c>.dds" in tileFolder, or in the cache's directory when it is null, 1 the
    // channel's default texture everywhere) and takes the named splatlases.
    void LoadTextures(uint32_t unpackedMode = 0, const char* tileFolder = nullptr);
    bool ValidateBlockSizes(void (*error)(const char*), void (*warning)(const char*)) const;
    // The memory of the textures: the clipmap levels' targets, then each channel's splat block
    // slots as plain lines, their sum as a passed line. The bytes counted.
    size_t ReportMemory(void (*passed)(const char*), void (*line)(const char*)) const;
    void UpdateTileTextureCaches();
    // The terrain's tile texture callback (user: the cache): 6 when a clipmap covers the tile, else 2.
    static uint32_t TileCallback(slTerrainRenderer* renderer, void* user, uint32_t tileX, uint32_t tileY);
    // Binds the tile's textures; true when a clipmap covers it. A tile outside the grid is logged
    // and answered false without touching anything.
    bool TextureSetup(uint32_t x, uint32_t y);
    void RequestTexturesAroundCamera();
    void RequestClipmapSplats();
    void RenderNextClipmapLevel();
    void RenderAllClipmapLevels();
    bool IsLoading() const;
    // Renders one level of one channel's stack.
    void RenderClipmapLevel(int32_t level, int32_t channel, bool incrementalAllowed);

    maVector2D GetTileOrigin(uint32_t tileX, uint32_t tileY) const;
    void WorldToTile(float x, float z, uint32_t* tileX, uint32_t* tileY) const;

    // Whether a level can be updated incrementally, with what to redraw.
    static bool ComputeUpdate(const SlClipmapStack& stack, int32_t level, slClipmapUpdate* update, bool allowed);
    // Whether a tile rectangle (min u, min v, max u, max v) touches the update band.
    static bool TouchesBand(const slClipmapUpdate& update, const float rect[4]);
    // The pieces of a tile rectangle inside the bands, each with where it goes in the wrapped
    // texture: at most three (source, destination) pairs; their number.
    static int32_t WrapPieces(const slClipmapUpdate& update, const float rect[4], float texel, float sources[3][4],
                              float destinations[3][4]);

    slClipmapController* GetController() const { return m_controller; }
    const ChannelRecord& GetChannel(int32_t channel) const { return m_channels[channel]; }
    float GetClipFade(int32_t channel, uint32_t x, uint32_t y) const;
    float GetPreSplatFade(uint32_t x, uint32_t y) const { return m_preSplatFade[size_t(y) * m_tilesX + x]; }
    slSplatTarget* GetClipmapTarget() const { return m_clipmapTarget; }
    bool IsClipmappingOff() const { return m_clipmappingOff != 0; }

private:
    void SetupChannel(uint32_t x, uint32_t y, int32_t channel);
    // Splats the newly wanted tiles of the request manager into its free textures.
    void ComposeWantedTiles(int32_t channel);
    slSplatData* GetSplatData(ChannelRecord& channel, uint32_t x, uint32_t y);
    void DrawTile(ChannelRecord& channel, slSplatData* data, const float rect[4], const slClipmapUpdate* update);

    uint32_t m_tilesX;
    uint32_t m_tilesY;
    uint16_t m_originX;
    uint16_t m_originY;
    float m_tileSize;
    uint32_t m_lastFrame = 0xFFFFFFFFu;
    slSplatTarget* m_clipmapTarget = nullptr;
    slSplatTarget* m_secondTarget = nullptr;
    slSplatTarget* m_presplatTarget = nullptr;
    std::string m_directory;
    float m_uvScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    slClipmapController* m_controller = nullptr;
    ChannelRecord m_channels[ChannelCount];
    float* m_diffuseClipFade = nullptr;
    float* m_normalClipFade = nullptr;
    float* m_preSplatFade = nullptr;
    pmShaderSymbolId m_diffuseFadeSymbol = -1;
    pmShaderSymbolId m_normalFadeSymbol = -1;
    pmShaderSymbolId m_splatlas1Symbol = -1;
    uint32_t m_clipmappingOff;
    uint32_t m_clipmapResolution;
    uint32_t m_nextChannel = 0;
    uint32_t m_nextLevel = 0;
};
