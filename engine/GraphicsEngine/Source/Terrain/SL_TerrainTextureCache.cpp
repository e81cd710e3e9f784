/*
 * Chooses and binds the diffuse and normal textures of each terrain tile, and draws splats into
 * two clipmap stacks, one per channel. TileCallback leads to TextureSetup, which asks the clipmap
 * controller about coverage and binds both channels through SetupChannel.
 * RequestTexturesAroundCamera raises streaming priorities near the view and composes tiles whose
 * splats have arrived, while RequestClipmapSplats asks for the splats that the clipmap levels
 * need. RenderClipmapLevel then draws one level, either whole or just the strip that a move
 * uncovered. The fade arrays, indexed y * m_tilesX + x, link the two sides: clipmap rendering
 * passes them to the splat loader and tile setup reads them.
 */
#include "SL_TerrainTextureCache.h"

#include "PM_RenderControl.h"
#include "PM_Texture.h"
#include "SL_Camera.h"
#include "SL_Terrain.h"
#include "SL_TerrainGeometryStreaming.h"
#include "SL_TerrainSplatStreaming.h"
#include "SL_TerrainSplatTarget.h"
#include "SL_TerrainTextureCacheTiles.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct slTextureCacheChannelNames
{
    char letter;
    const char* uvSymbol;
    const char* textureSymbol;
    const char* splatlas;
    const char* splatlas1;
    const char* stack;
};
// Indexed by channel number, so the rows have to stay in the order of the Diffuse and Normal
// constants.
const slTextureCacheChannelNames s_slTextureCacheChannels[2] = {
    {'D', "g_slTerrainDiffuseUVScaleOffset", "m_pmDiffuseTexture", "DiffuseSplatlas", "DiffuseSplatlas1", "diffuseclip"},
    {'N', "g_slTerrainNormalUVScaleOffset", "m_pmNormalTexture", "NormalSplatlas", "NormalSplatlas1", "normalclip"},
};

// A failed lookup is logged and its negative id is still returned, so the caller has to cope with
// it; SetupChannel tests uvSymbol for that reason.
pmShaderSymbolId slTextureCache_Symbol(const char* name)
{
    const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
    if (id < 0)
        crLog_Error("pmShaderSymbol() instance has been constructed with the symbol name \"%s\" which generated an "
                    "invalid shader id.",
                    name);
    return id;
}

void slTextureCache_AsyncOffError()
{
    // One counter for every caller, so the occurrences are numbered across channels and tiles.
    static int32_t s_occurrence = 0;
    crLog_ErrorRepeated(++s_occurrence, "g_slTerrain_EnableAsyncLoading is false. Clip-mapping only works with streaming!");
}

float* slTextureCache_Zeroed(size_t count)
{
    // At least one element is allocated, so a terrain without tiles still gets a valid array for
    // the destructor's delete[].
    float* values = new float[count > 0 ? count : 1];
    std::fill(values, values + (count > 0 ? count : 1), 0.0f);
    return values;
}

// Takes the pointer by reference and clears it, so calling it again for the same member does
// nothing.
void slTextureCache_DropTexture(pmTexture*& texture)
{
    if (texture != nullptr)
        pmTexture_Destroy(texture);
    texture = nullptr;
}
}  // namespace

slTerrainTextureCache::slTerrainTextureCache(const slTerrainTextureCacheSetup& setup)
    : m_tilesX(setup.tilesX),
      m_tilesY(setup.tilesY),
      m_originX(setup.originX),
      m_originY(setup.originY),
      m_tileSize(setup.tileSize),
      m_directory(setup.directory != nullptr ? setup.directory : ""),
      m_clipmappingOff(setup.clipmappingOff),
      m_clipmapResolution(setup.clipmapResolution)
{
    // The clipmap target and the controller exist just when clipmapping is on. Methods that draw
    // into levels check for this before they touch either.
    if (m_clipmappingOff == 0)
        m_clipmapTarget =
            new slSplatTarget(setup.clipmapResolution, setup.clipmapResolution, nullptr, pmTextureFormat(10), false);
    m_secondTarget = new slSplatTarget(setup.secondTargetSize, setup.secondTargetSize, nullptr, pmTextureFormat(12), false);

    slTerrainTileSplatGroup* const groups[2] = {setup.diffuseSplatGroups, setup.normalSplatGroups};
    pmTexture* const splatlases[2] = {setup.diffuseSplatlas, setup.normalSplatlas};
    for (int32_t c = 0; c < ChannelCount; ++c)
    {
        const slTextureCacheChannelNames& names = s_slTextureCacheChannels[c];
        ChannelRecord& channel = m_channels[c];
        channel.letter = names.letter;
        channel.textureSymbol = slTextureCache_Symbol(names.textureSymbol);
        channel.uvSymbol = slTextureCache_Symbol(names.uvSymbol);
        channel.tileCache = new slTerrainTileTextureCache(m_tilesX, m_tilesY, c == Diffuse ? setup.diffuseTileImage : nullptr,
                                                          c == Diffuse ? setup.diffuseTileImageSize : 0, names.letter,
                                                          setup.presplatSlots);
        // The cache holds a reference of its own to a splatlas passed in and drops it in the
        // destructor. A channel left null here gets its splatlas in LoadTextures.
        channel.splatlas = splatlases[c] != nullptr ? pmTexture_AddReference(splatlases[c]) : nullptr;
        channel.preSplat = new slTerrainTextureRequestManager(setup.levelCount);
        channel.splatManager = new slTerrainSplatManager(names.letter, m_tilesX, m_directory.c_str());
        channel.splatLoader = new slTerrainSplatGroupArrayLoader(setup.splatBlockSize, setup.splatBlockCount,
                                                                 setup.splatActiveCount, groups[c], m_directory.c_str(),
                                                                 names.letter);
    }
    const size_t tiles = size_t(m_tilesX) * m_tilesY;
    m_diffuseClipFade = slTextureCache_Zeroed(tiles);
    m_normalClipFade = slTextureCache_Zeroed(tiles);
    m_preSplatFade = slTextureCache_Zeroed(tiles);
    if (setup.presplatTextureSize != 0)
    {
        // The request managers' pools: textures of the composing target's size.
        m_presplatTarget = new slSplatTarget(setup.presplatTextureSize, setup.presplatTextureSize, nullptr,
                                             pmTextureFormat(10), false);
        // Each channel's pool is filled up to its capacity in advance. The textures have to match
        // m_presplatTarget because ComposeWantedTiles attaches them to it as colour textures. A
        // texture that can't be created just leaves the pool smaller.
        for (ChannelRecord& channel : m_channels)
            for (uint32_t i = 0; i < channel.preSplat->GetCapacity(); ++i)
                if (pmTexture* texture = m_presplatTarget->CreateMatchingTexture(1))
                {
                    channel.preSplat->PushFreeTexture(texture);
                    // Drops the reference from creation; from here on the texture belongs to the
                    // request manager's pool.
                    pmTexture_Destroy(texture);
                }
    }
    m_diffuseFadeSymbol = slTextureCache_Symbol("diffusefadeinamount");
    m_normalFadeSymbol = slTextureCache_Symbol("normalfadeinamount");
    m_splatlas1Symbol = slTextureCache_Symbol("g_splatlasTexture1");

    // Everything that follows serves the clipmap alone. The pools and symbols above are needed
    // without it too, so they have to be set up before this return.
    if (m_clipmappingOff != 0)
        return;
    const int32_t maximum = 2 * int32_t(m_tileSize);
    const slClipmapStackDesc descs[2] = {{4, maximum, setup.clipmapResolution, s_slTextureCacheChannels[0].stack},
                                         {4, maximum, setup.clipmapResolution, s_slTextureCacheChannels[1].stack}};
    m_controller = new slClipmapController(descs, 2);
    // Every level of every stack is drawn into a texture of its own.
    for (int32_t s = 0; s < m_controller->GetStackCount(); ++s)
        for (int32_t level = 0; level < SlClipmapStack::LevelCount; ++level)
            m_controller->GetStack(s)->SetTexture(level, m_clipmapTarget->CreateMatchingTexture(1));
}

slTerrainTextureCache::~slTerrainTextureCache()
{
    delete[] m_diffuseClipFade;
    delete[] m_normalClipFade;
    delete[] m_preSplatFade;
    delete m_controller;
    delete m_clipmapTarget;
    delete m_secondTarget;
    delete m_presplatTarget;
    for (ChannelRecord& channel : m_channels)
    {
        delete channel.tileCache;
        delete channel.preSplat;
        delete channel.splatManager;
        delete channel.splatLoader;
        slTextureCache_DropTexture(channel.splatlas);
        slTextureCache_DropTexture(channel.splatlas1);
    }
}

void slTerrainTextureCache::LoadTextures(uint32_t unpackedMode, const char* tileFolder)
{
    for (int32_t c = 0; c < ChannelCount; ++c)
    {
        ChannelRecord& channel = m_channels[c];
        // The separate folder applies to a channel whose tile cache isn't packed, and then just if
        // a folder was given; otherwise the terrain's own directory is used.
        const bool ownFiles = !channel.tileCache->IsPacked() && tileFolder != nullptr;
        channel.tileCache->Load(ownFiles ? tileFolder : m_directory.c_str(), unpackedMode);
        // A splatlas from the setup, or from an earlier call, is kept. In that case no second
        // splatlas is created for the channel either.
        if (channel.splatlas != nullptr)
            continue;
        // Empty until loaded.
        channel.splatlas = pmTexture_CreateNamed(s_slTextureCacheChannels[c].splatlas);
        channel.splatlas1 = pmTexture_CreateNamed(s_slTextureCacheChannels[c].splatlas1);
    }
}

bool slTerrainTextureCache::ValidateBlockSizes(void (*error)(const char*), void (*warning)(const char*)) const
{
    bool fits = true;
    // The loop goes on after a failure, so that one call reports the problems of both channels. A
    // loader without a group counts as fitting.
    for (const ChannelRecord& channel : m_channels)
        if (channel.splatLoader->GetGroup() != nullptr &&
            !channel.splatLoader->GetGroup()->ValidateStreamingBudget(warning, error, m_directory.c_str(), channel.letter,
                                                                       channel.splatLoader->GetBlockSize()))
            fits = false;
    return fits;
}

// Adds up the clipmap levels and the splat blocks; tile caches and pre-splat textures are not in
// the sum. The total is the same whether or not line is given.
size_t slTerrainTextureCache::ReportMemory(void (*passed)(const char*), void (*line)(const char*)) const
{
    size_t total = 0;
    if (m_controller != nullptr)
    {
        // Each level of each stack is a target texture of four bytes a texel.
        const size_t levels = size_t(m_controller->GetStackCount()) * SlClipmapStack::LevelCount;
        // A 1024 x 1024 level counts as 1024 * 1024 * 4 bytes, which is 4 MB. The product starts
        // with a size_t, so it isn't cut to 32 bits on a 64-bit platform.
        const size_t bytes = levels * m_clipmapResolution * m_clipmapResolution * 4u;
        total += bytes;
        if (line != nullptr)
        {
            char text[256];
            std::snprintf(text, sizeof(text), "[TerrainMemory] Clipmaps: %u levels of %u x %u, %.2fMB", uint32_t(levels),
                          m_clipmapResolution, m_clipmapResolution, double(bytes) / (1024.0 * 1024.0));
            line(text);
        }
    }
    for (const ChannelRecord& channel : m_channels)
    {
        const slTerrainSplatGroupArrayLoader* loader = channel.splatLoader;
        if (loader == nullptr || !loader->HasBlocks())
            continue;
        const char label[] = {'S', 'p', 'l', 'a', 't', 's', '(', channel.letter, ')', 0};
        // The address of slot 0 is taken just when there is one, since indexing an empty list
        // would be invalid.
        total += slTerrainSlots_ReportMemory(label, loader->GetSlotCount() != 0 ? &loader->GetSlot(0) : nullptr,
                                             loader->GetSlotCount(), loader->GetBlockSize(), line);
    }
    slTerrainSlots_ReportTotal("Terrain textures", total, passed);
    return total;
}

void slTerrainTextureCache::UpdateTileTextureCaches()
{
    for (ChannelRecord& channel : m_channels)
        channel.tileCache->UpdateStreaming();
}

// Matches the renderer's callback signature; user has to be the cache itself. A null cache gives
// the same answer as a tile that the clipmap doesn't cover.
uint32_t slTerrainTextureCache::TileCallback(slTerrainRenderer*, void* user, uint32_t tileX, uint32_t tileY)
{
    slTerrainTextureCache* cache = static_cast<slTerrainTextureCache*>(user);
    return cache != nullptr && cache->TextureSetup(tileX, tileY) ? 6u : 2u;
}

maVector2D slTerrainTextureCache::GetTileOrigin(uint32_t tileX, uint32_t tileY) const
{
    // The tile whose index equals the origin starts at world 0: with tiles of 100 units and origin
    // 8, tile 10 starts at 200 and tile 7 at -100.
    return maVector2D(m_tileSize * float(tileX) - m_tileSize * float(m_originX),
                      m_tileSize * float(tileY) - m_tileSize * float(m_originY));
}

void slTerrainTextureCache::WorldToTile(float x, float z, uint32_t* tileX, uint32_t* tileY) const
{
    *tileX = slTerrain_WorldToTileIndex(x, m_originX, m_tileSize, uint16_t(m_tilesX));
    *tileY = slTerrain_WorldToTileIndex(z, m_originY, m_tileSize, uint16_t(m_tilesY));
}

// Any channel other than Normal reads the diffuse fades. The indexes aren't checked, so x and y
// have to lie inside the tile grid.
float slTerrainTextureCache::GetClipFade(int32_t channel, uint32_t x, uint32_t y) const
{
    const float* fades = channel == Normal ? m_normalClipFade : m_diffuseClipFade;
    return fades[size_t(y) * m_tilesX + x];
}

// Binds the textures of one tile and tells whether the clipmap covers it. The textures are bound
// in either case, so the caller can draw the tile without the clipmap.
bool slTerrainTextureCache::TextureSetup(uint32_t x, uint32_t y)
{
    if (x >= m_tilesX || y >= m_tilesY)
    {
        crLog_Fatal("Out of bounds tile access in slTerrainTextureCache::TextureSetup\nx:%d y:%d = %d, max %d", int(x),
                    int(y), int(x + y * m_tilesX), int(m_tilesX * m_tilesY));
        return false;
    }
    bool covered = false;
    if (m_controller != nullptr && m_clipmappingOff == 0)
    {
        const maVector2D origin = GetTileOrigin(x, y);
        covered = m_controller->IsCovered(origin.x, origin.y, m_tileSize, m_tileSize);
    }
    const uint32_t frame = pmRenderControl_GetBeginCount();
    // The first tile set up after the begin count has changed restarts the per-frame counters of
    // both channels.
    if (frame != m_lastFrame)
    {
        m_lastFrame = frame;
        for (ChannelRecord& channel : m_channels)
            channel.frameCounter = 0;
    }
    SetupChannel(x, y, Diffuse);
    SetupChannel(x, y, Normal);
    // An uncovered tile starts its clip fade again from zero, so the clipmap blends in when it
    // returns. This comes after both channels are bound, so the cleared value reaches the shader
    // at the tile's next setup.
    if (!covered)
    {
        const size_t index = size_t(y) * m_tilesX + x;
        m_diffuseClipFade[index] = 0.0f;
        m_normalClipFade[index] = 0.0f;
    }
    return covered;
}

// Tries three sources in turn: the composed pre-splat texture, the streamed tile texture, then a
// default. The default is a flat normal for the normal channel and no texture for diffuse.
void slTerrainTextureCache::SetupChannel(uint32_t x, uint32_t y, int32_t c)
{
    ChannelRecord& channel = m_channels[c];
    ++channel.frameCounter;
    const size_t index = size_t(y) * m_tilesX + x;
    pmTexture* texture = channel.preSplat->GetResidentTexture(x, y);
    if (texture != nullptr)
    {
        // A pre-splat texture covers exactly one tile, so it needs scale 1 and offset 0. The tile
        // cache writes its own values for a tile inside a larger texture.
        m_uvScaleOffset[0] = m_uvScaleOffset[1] = 1.0f;
        m_uvScaleOffset[2] = m_uvScaleOffset[3] = 0.0f;
    }
    else
        texture = channel.tileCache->GetTexture(x, y, m_uvScaleOffset);
    if (texture == nullptr || !pmTexture_IsGood(texture))
        texture = c == Normal ? pmTextureDefaults_GetUnitNormalZ() : nullptr;
    pmSamplerState sampler = pmSamplerState_TrilinearWrap;
    sampler.addressU = 2;
    sampler.addressV = 2;
    if (c == Normal)
        pmShaderSymbolId_SetFloat(m_normalFadeSymbol, 1.0f - m_normalClipFade[index]);
    else
    {
        if (texture != nullptr)
        {
            float& fade = m_preSplatFade[index];
            // The texture's width is the one sign used here to tell a pre-splatted tile. A pool
            // built with another presplatTextureSize would not get the sharpening or the clamped
            // sampler.
            if (pmTexture_GetWidth(texture) == 2048)
            {
                // A pre-splatted tile: its detail sharpens in as the fade rises.
                sampler = pmSamplerState_TrilinearClamp;
                sampler.filter = 10;
                // The bias falls from 4 mip levels at fade 0 through 2 at fade 0.5 to none at fade
                // 1.
                sampler.mipLodBias = (1.0f - fade) * 4.0f;
                if (fade < 1.0f)
                    fade = std::min(1.0f, fade + 0.033f);
            }
            else
                fade = 0.0f;
        }
        // The shader receives the complement: a clip fade of 0 is sent as 1, and a completed fade
        // as 0.
        pmShaderSymbolId_SetFloat(m_diffuseFadeSymbol, 1.0f - m_diffuseClipFade[index]);
    }
    pmShaderSymbolId_SetTextureWithSampler(channel.textureSymbol, texture, &sampler);
    if (channel.uvSymbol >= 0)
        pmShaderSymbolId_SetVector4D(channel.uvSymbol, m_uvScaleOffset[0], m_uvScaleOffset[1], m_uvScaleOffset[2],
                                     m_uvScaleOffset[3]);
}

void slTerrainTextureCache::RequestTexturesAroundCamera()
{
    // The tile counts are tested because m_tilesX - 1 and m_tilesY - 1 below would wrap round at
    // zero.
    if (m_controller == nullptr || m_tilesX == 0 || m_tilesY == 0)
        return;
    maVector3D forward(0.0f, 0.0f, 0.0f);
    if (slCamera* camera = slCamera_GetCount() > 0 ? slCamera_Get(0) : nullptr)
        camera->GetForwardAxis(&forward);
    const slClipmapRect& level0 = m_controller->GetStack(0)->GetLevel(0).current;
    // Looks 5000 units ahead of the finest level's centre, so that tiles in the viewing direction
    // are streamed first. Without a camera, forward is zero and the centre itself is used.
    const float px = float(level0.centreX) + std::trunc(5000.0f * forward.x);
    const float pz = float(level0.centreZ) + std::trunc(5000.0f * forward.z);
    uint32_t tx, ty;
    WorldToTile(px, pz, &tx, &ty);
    // Old priorities fade before new weight is added; otherwise tiles the camera has left would
    // keep competing with those ahead.
    for (ChannelRecord& channel : m_channels)
        channel.tileCache->DecayPriorities();
    // A window of ten tiles each way, cut at the terrain's edge. The comparison comes before the
    // subtraction because the values are unsigned: tile 3 gives the range 0 to 13.
    const uint32_t y0 = ty >= 10 ? ty - 10 : 0, y1 = std::min(ty + 10, m_tilesY - 1);
    const uint32_t x0 = tx >= 10 ? tx - 10 : 0, x1 = std::min(tx + 10, m_tilesX - 1);
    for (uint32_t y = y0; y <= y1; ++y)
        for (uint32_t x = x0; x <= x1; ++x)
        {
            const float distance = float(std::abs(int32_t(x) - int32_t(tx)) + std::abs(int32_t(y) - int32_t(ty)));
            // Distance is counted in steps along the axes. The target tile gets 10, a direct
            // neighbour 5, and a corner of the window 10 / 21, about 0.48.
            const float weight = 10.0f / (distance + 1.0f);
            for (ChannelRecord& channel : m_channels)
            {
                channel.tileCache->PrioritisePage(x, y, weight);
                channel.preSplat->AddRequest(x, y, weight);
            }
        }
    // Closes the round of requests in both channels before ComposeWantedTiles looks for the most
    // wanted tile.
    for (ChannelRecord& channel : m_channels)
        channel.preSplat->EndFrame();
    for (int32_t c = 0; c < ChannelCount; ++c)
        ComposeWantedTiles(c);
}

void slTerrainTextureCache::ComposeWantedTiles(int32_t c)
{
    if (m_presplatTarget == nullptr || !g_slTerrain_EnableAsyncLoading)
        return;
    ChannelRecord& channel = m_channels[c];
    // Highest priority first; a tile whose splats are not in yet waits (and so do those after it).
    while (slTerrainTextureRequestManager::Request* record = channel.preSplat->FindFirstWithoutTexture())
    {
        // Splats come from the block loader when it has blocks, and otherwise from the splat
        // manager, the same choice as in GetSplatData.
        slSplatData* data = channel.splatLoader->HasBlocks() ? channel.splatLoader->Get(record->column, record->row)
                                                             : channel.splatManager->GetSplatData(record->column, record->row);
        if (data == nullptr || !data->CanDraw())
            break;
        // Taken after the data check, so that no texture leaves the pool for a tile that can't be
        // drawn yet.
        pmTexture* texture = channel.preSplat->PopFreeTexture();
        if (texture == nullptr)
            break;
        // Storing the texture is what moves the loop on: the next search passes over this record,
        // so it ends when records, ready splats or free textures run out.
        record->texture = texture;
        m_presplatTarget->SetColorTexture(texture);
        m_presplatTarget->SetMode(c);
        m_presplatTarget->SetClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        pmCommonShaderSymbols_SetDiffuseTextureAndSampler(channel.splatlas, &pmSamplerState_TrilinearWrap2);
        data->Render(m_presplatTarget);
    }
    // Detaches the last tile's texture, so that the target no longer refers to it while tiles are
    // drawn with it.
    m_presplatTarget->SetColorTexture(nullptr);
}

void slTerrainTextureCache::RequestClipmapSplats()
{
    if (m_controller == nullptr)
        return;
    for (int32_t c = 0; c < ChannelCount; ++c)
    {
        const SlClipmapStack* stack = m_controller->GetStack(c);
        ChannelRecord& channel = m_channels[c];
        for (int32_t level = 0; level < SlClipmapStack::LevelCount; ++level)
        {
            const slClipmapRect& rect = stack->GetLevel(level).current;
            uint32_t tx0, ty0, tx1, ty1;
            WorldToTile(float(rect.minX), float(rect.minZ), &tx0, &ty0);
            WorldToTile(float(rect.maxX), float(rect.maxZ), &tx1, &ty1);
            for (uint32_t y = ty0; y <= ty1; ++y)
                for (uint32_t x = tx0; x <= tx1; ++x)
                {
                    if (!g_slTerrain_EnableAsyncLoading)
                        slTextureCache_AsyncOffError();
                    else if (channel.splatLoader->HasBlocks() && !channel.splatLoader->Request(x, y))
                        break;
                }
        }
    }
}

// Spreads the work over calls: one channel of one level each time, both channels before the next
// level, then round again from level 0. Refreshing everything takes ChannelCount * LevelCount
// calls. Passing false makes each of these draws a full one.
void slTerrainTextureCache::RenderNextClipmapLevel()
{
    if (m_controller == nullptr || m_clipmappingOff != 0)
        return;
    RenderClipmapLevel(int32_t(m_nextLevel), int32_t(m_nextChannel), false);
    if (++m_nextChannel == ChannelCount)
    {
        m_nextChannel = 0;
        m_nextLevel = (m_nextLevel + 1) % SlClipmapStack::LevelCount;
    }
}

void slTerrainTextureCache::RenderAllClipmapLevels()
{
    if (m_controller == nullptr || m_clipmappingOff != 0)
        return;
    // Incremental drawing is allowed here, so levels that moved a little redraw just their
    // uncovered strips.
    for (int32_t level = 0; level < SlClipmapStack::LevelCount; ++level)
        for (int32_t c = 0; c < ChannelCount; ++c)
            RenderClipmapLevel(level, c, true);
}

bool slTerrainTextureCache::IsLoading() const
{
    bool loading = false;
    for (const ChannelRecord& channel : m_channels)
        loading = channel.splatLoader->PollAll() || loading;
    return loading;
}

// Null means that the tile's splats can't be drawn now. RenderClipmapLevel then leaves the tile's
// row out of the validated region.
slSplatData* slTerrainTextureCache::GetSplatData(ChannelRecord& channel, uint32_t x, uint32_t y)
{
    if (!g_slTerrain_EnableAsyncLoading)
    {
        slTextureCache_AsyncOffError();
        return nullptr;
    }
    return channel.splatLoader->HasBlocks() ? channel.splatLoader->Get(x, y) : channel.splatManager->GetSplatData(x, y);
}

void slTerrainTextureCache::DrawTile(ChannelRecord&, slSplatData* data, const float rect[4], const slClipmapUpdate* update)
{
    // Without an update the whole tile is drawn at its place in the level. With one, the tile is
    // drawn once for each strip piece it overlaps, up to three times.
    if (update == nullptr)
    {
        m_clipmapTarget->DrawSplatData(data, rect, nullptr, nullptr);
        return;
    }
    float sources[3][4], destinations[3][4];
    const float texel = m_clipmapResolution != 0 ? 1.0f / float(m_clipmapResolution) : 0.0f;
    const int32_t pieces = WrapPieces(*update, rect, texel, sources, destinations);
    for (int32_t i = 0; i < pieces; ++i)
    {
        // The piece keeps its size and is just shifted, so a single offset takes it from its place
        // in the level to its wrapped place in the texture.
        const float offset[2] = {destinations[i][0] - sources[i][0], destinations[i][1] - sources[i][1]};
        m_clipmapTarget->DrawSplatData(data, rect, sources[i], offset);
    }
}

// Draws the tiles under one level and records how much of it is valid. Levels and channels out of
// range are ignored. The splat loader's delays and fades also advance here, so their pace depends
// on how often levels are drawn.
void slTerrainTextureCache::RenderClipmapLevel(int32_t level, int32_t c, bool incrementalAllowed)
{
    if (m_controller == nullptr || m_clipmappingOff != 0 || level < 0 || level >= SlClipmapStack::LevelCount || c < 0 ||
        c >= ChannelCount)
        return;
    SlClipmapStack* stack = m_controller->GetStack(c);
    ChannelRecord& channel = m_channels[c];
    const slClipmapRect rect = stack->GetLevel(level).current;
    uint32_t tx0, ty0, tx1, ty1;
    WorldToTile(float(rect.minX), float(rect.minZ), &tx0, &ty0);
    WorldToTile(float(rect.maxX), float(rect.maxZ), &tx1, &ty1);
    slClipmapUpdate update;
    // Has to come before ResetValidatedRegion, because it reads the region left by the previous
    // draw to decide whether the old contents can be kept.
    const bool incremental = ComputeUpdate(*stack, level, &update, incrementalAllowed);

    static const float s_mapping[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    m_clipmapTarget->SetMapping(s_mapping, stack->GetTexture(level), c);
    channel.splatManager->Update();
    channel.splatLoader->UpdateDelays();
    channel.splatLoader->UpdateFades(c == Normal ? m_normalClipFade : m_diffuseClipFade, m_tilesX, m_tilesY);
    m_clipmapTarget->BeginClipmapLevel(level, !incremental);
    stack->ResetValidatedRegion(level);
    // Neighbours are fetched ahead around the middle tile of the last level, and just when loading
    // by blocks is in use.
    if (g_slTerrain_EnableAsyncLoading && channel.splatLoader->HasBlocks() && level == SlClipmapStack::LevelCount - 1)
        channel.splatLoader->PrefetchNeighbours((tx0 + tx1) / 2, (ty0 + ty1) / 2);

    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(channel.splatlas, &pmSamplerState_TrilinearWrap2);
    pmShaderSymbolId_SetTextureWithSampler(m_splatlas1Symbol, channel.splatlas1, &pmSamplerState_TrilinearWrap2);
    const float sizeX = rect.sizeX != 0 ? float(rect.sizeX) : 1.0f, sizeZ = rect.sizeZ != 0 ? float(rect.sizeZ) : 1.0f;
    for (uint32_t y = ty0; y <= ty1; ++y)
    {
        bool complete = true;
        // Starts inside out, so that the first tile's bounds replace these values through min and
        // max.
        float row[4] = {2.0f, 2.0f, -1.0f, -1.0f};
        for (uint32_t x = tx0; x <= tx1; ++x)
        {
            const maVector2D origin = GetTileOrigin(x, y);
            // The tile's rectangle as fractions of the level. With the level starting at 100 and
            // 1000 wide, a tile from 0 to 500 gives -0.1 to 0.4; the part outside 0..1 is cut off
            // when the row is validated.
            const float tile[4] = {(origin.x - float(rect.minX)) / sizeX, (origin.y - float(rect.minZ)) / sizeZ,
                                   (origin.x + m_tileSize - float(rect.minX)) / sizeX,
                                   (origin.y + m_tileSize - float(rect.minZ)) / sizeZ};
            row[0] = std::min(row[0], tile[0]);
            row[1] = std::min(row[1], tile[1]);
            row[2] = std::max(row[2], tile[2]);
            row[3] = std::max(row[3], tile[3]);
            slSplatData* data = GetSplatData(channel, x, y);
            if (data == nullptr)
            {
                // The row's other tiles are still drawn, which fills the level as far as possible,
                // but the row won't count as valid.
                complete = false;
                continue;
            }
            if (!incremental)
                DrawTile(channel, data, tile, nullptr);
            else if (TouchesBand(update, tile))
                DrawTile(channel, data, tile, &update);
        }
        // Stops at the first incomplete row. Validating a later row would stretch the region
        // across a gap that holds no finished pixels.
        if (!complete)
            break;
        for (float& value : row)
            value = std::clamp(value, 0.0f, 1.0f);
        stack->AddValidatedRegion(level, row[0], row[1], row[2], row[3]);
    }
    stack->UpdateBounds();
    // Also recorded after a full draw, since ComputeUpdate compares the next move with the
    // direction and distance kept here.
    stack->RecordUpdate(level, incremental, update.u, update.v, update.wrapCase, update.dx, update.dz);
    m_clipmapTarget->EndClipmapLevel();
}

// Works out how far the level has moved from its anchor and which strips that uncovers, as
// fractions of the level's side. True means that drawing those strips is enough. On false the
// level has to be redrawn whole, though update may already hold the move.
bool slTerrainTextureCache::ComputeUpdate(const SlClipmapStack& stack, int32_t level, slClipmapUpdate* update,
                                          bool allowed)
{
    slClipmapUpdate& u = *update;
    u = slClipmapUpdate{};
    if (level < 0 || level >= SlClipmapStack::LevelCount)
        return false;
    const slClipmapLevel& record = stack.GetLevel(level);
    if (record.current.sizeX <= 0 || record.current.sizeZ <= 0)
        return false;
    u.dx = record.current.minX - record.anchorMinX;
    u.dz = record.current.minZ - record.anchorMinZ;
    u.h = float(u.dx) / float(record.current.sizeX);
    u.m = float(u.dz) / float(record.current.sizeZ);
    // A move of more than the level's side either way leaves nothing to keep.
    if (std::fabs(u.h) > 1.0f || std::fabs(u.m) > 1.0f || (u.dx == 0 && u.dz == 0))
        return false;
    // The texture is addressed as a torus, so a negative move becomes the matching positive
    // offset: -0.1 turns into 0.9.
    u.u = u.h >= 0.0f ? u.h : u.h + 1.0f;
    u.v = u.m >= 0.0f ? u.m : u.m + 1.0f;
    // Where the uncovered strip begins or ends along x. A move of +0.1 gives 0.9 and the strip
    // 0.9..1; a move of -0.1 gives 0.1 and the strip 0..0.1.
    u.a = u.h >= 0.0f ? 1.0f - u.h : -u.h;
    u.b = u.m >= 0.0f ? 1.0f - u.m : -u.m;
    // Three rectangles that don't overlap: the strip along z, the strip along x and the corner
    // where they meet. Moves of 0.1 in x and 0.2 in z give 0.9 x 0.2, 0.1 x 0.8 and 0.1 x 0.2,
    // together 0.28 of the level. Without a move along one axis, two of them are empty.
    float(&r)[3][4] = u.rects;
    if (u.h >= 0.0f)
    {
        r[0][0] = 0.0f, r[0][2] = u.a;
        r[1][0] = u.a, r[1][2] = 1.0f;
        r[2][0] = u.a, r[2][2] = 1.0f;
        u.wrapCase = 0;
    }
    else
    {
        r[0][0] = u.a, r[0][2] = 1.0f;
        r[1][0] = 0.0f, r[1][2] = u.a;
        r[2][0] = 0.0f, r[2][2] = u.a;
        u.wrapCase = 2;
    }
    if (u.m >= 0.0f)
    {
        r[0][1] = u.b, r[0][3] = 1.0f;
        r[1][1] = 0.0f, r[1][3] = u.b;
        r[2][1] = u.b, r[2][3] = 1.0f;
    }
    else
    {
        r[0][1] = 0.0f, r[0][3] = u.b;
        r[1][1] = u.b, r[1][3] = 1.0f;
        r[2][1] = 0.0f, r[2][3] = u.b;
        // The case is a pair of bits, 2 for a negative x move and 1 for a negative z move, which
        // TouchesBand and the direction test below take apart again.
        u.wrapCase += 1;
    }
    bool answer = allowed;
    const int32_t previous = record.wrapCase;
    if (previous != -1)
    {
        // Back against the direction of the last update: the band would have to shrink.
        const bool xPositive = previous == 0 || previous == 1;
        const bool zPositive = previous == 0 || previous == 2;
        // The strips are measured from the anchor. If the last move in x was 100 and it is now 60,
        // part of what was overwritten would be needed again, so the level is redrawn.
        if (xPositive ? u.dx < record.lastMoveX : u.dx > record.lastMoveX)
            answer = false;
        if (zPositive ? u.dz < record.lastMoveZ : u.dz > record.lastMoveZ)
            answer = false;
    }
    const float* validated = stack.GetValidatedRegion(level);
    const float border = stack.GetBorder(), far = stack.GetOneMinusBorder();
    // The earlier contents must be valid to within the border on all four sides; otherwise the
    // kept part would show tiles that were missing last time.
    if (!(validated[0] <= border && validated[1] <= border && validated[2] >= far && validated[3] >= far))
        answer = false;
    float area = 0.0f;
    for (const float* rect : r)
        area += (rect[2] - rect[0]) * (rect[3] - rect[1]);
    // Past half the level, a full draw is chosen. Moves of 0.3 along both axes uncover 1 - 0.7 *
    // 0.7 = 0.51 and already exceed it.
    if (area > 0.5f)
        answer = false;
    return answer;
}

// A coarse test that may accept too much but skips tiles clear of both strips. With no z move, b
// is 1 and a tile ending at 1 passes even away from the x strip; WrapPieces then finds no piece
// for it.
bool slTerrainTextureCache::TouchesBand(const slClipmapUpdate& update, const float rect[4])
{
    const bool uSide = (update.wrapCase & 2) == 0 ? rect[2] >= update.a : rect[0] <= update.a;
    const bool vSide = (update.wrapCase & 1) == 0 ? rect[3] >= update.b : rect[1] <= update.b;
    return uSide || vSide;
}

int32_t slTerrainTextureCache::WrapPieces(const slClipmapUpdate& update, const float rect[4], float texel,
                                          float sources[3][4], float destinations[3][4])
{
    int32_t count = 0;
    const float move[2] = {update.h, update.m};
    for (const float* band : update.rects)
    {
        float piece[4] = {std::max(rect[0], band[0]), std::max(rect[1], band[1]), std::min(rect[2], band[2]),
                          std::min(rect[3], band[3])};
        // Pieces thinner than one texel are dropped, which also removes empty and negative
        // overlaps.
        if (piece[2] - piece[0] < texel || piece[3] - piece[1] < texel)
            continue;
        float* destination = destinations[count];
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            float start = piece[axis] + move[axis], end = piece[axis + 2] + move[axis];
            // Each end is wrapped into 0..1 separately. For a move of 0.1, the strip 0.9..1 goes
            // to 1.0..1.1 and then to 1.0 and 0.1.
            for (float* value : {&start, &end})
            {
                if (*value < 0.0f)
                    *value += 1.0f;
                if (*value > 1.0f)
                    *value -= 1.0f;
            }
            // Wrapping one end alone would turn the piece inside out, so the end is moved past the
            // start again: 1.0 and 0.1 become 1.0..1.1.
            if (end < start)
                end += 1.0f;
            // A piece lying wholly beyond the edge is brought back, giving 0..0.1 in the example:
            // the newly uncovered right strip is stored at the texture's left side.
            if (start >= 1.0f && end >= 1.0f)
            {
                start -= 1.0f;
                end -= 1.0f;
            }
            destination[axis] = start;
            destination[axis + 2] = end;
        }
        std::copy(piece, piece + 4, sources[count]);
        ++count;
    }
    return count;
}
