/*
 * Finds the texture a terrain tile wears and where in that texture the tile lies. A channel whose
 * packing image passes the checks keeps textures and packs by page, and two streaming managers
 * load the packs; otherwise it keeps one slot per tile, filled from tile files, from an atlas
 * joined out of them, or with the channel's default. The constructor settles which of the two
 * layouts applies, and Load must come next, since it creates the packs or records the folder that
 * later tile reads use. Separately, a request manager collects wanted tiles by priority and hands
 * a fixed pool of textures on from frame to frame.
 */
#include "SL_TerrainTextureCacheTiles.h"

#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_DDS.h"
#include "PM_Texture.h"
#include "SL_StreamingManager.h"
#include "SL_TerrainGeometry.h"
#include "Collision/SL_TerrainFileIO.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr float s_slTileCacheDecay = 0.3f;
// The atlas keeps a tile's first levels only: each one more doubles the border's side.
constexpr uint32_t s_slTileCacheAtlasLevels = 4;

// The size is compared with the bytes left after the pointer, not added to the pointer, so a huge
// count from a damaged image can't wrap round and pass. The address must also be a multiple of 4,
// as the records are read as 32-bit values.
bool slTileCache_Inside(const uint8_t* begin, const uint8_t* end, const void* at, uint64_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(at);
    return p >= begin && p <= end && bytes <= uint64_t(end - p) && reinterpret_cast<uintptr_t>(p) % 4 == 0;
}

// Letter and page are passed for all formats; one without a page field, like the base pack's,
// ignores the surplus argument. Names longer than 511 characters are cut.
std::string slTileCache_Name(const char* format, const char* directory, char letter, uint32_t page)
{
    char name[512];
    std::snprintf(name, sizeof(name), format, directory != nullptr ? directory : "", letter, page);
    return name;
}
}  // namespace

// Returns an empty vector unless the map holds exactly one page index per tile, row by row, and
// each index names an existing page. These are conditions that slTerrainTexturePacking_Resolve
// checks again on the finished image.
std::vector<uint8_t> slTerrainTexturePacking_BuildImage(uint32_t mapWidth, uint32_t mapHeight,
                                                        const std::vector<uint32_t>& pageOfTile,
                                                        const std::vector<slTerrainTexturePage>& pages)
{
    if (mapWidth == 0 || mapHeight == 0 || pageOfTile.size() != size_t(mapWidth) * mapHeight || pages.empty() ||
        std::any_of(pageOfTile.begin(), pageOfTile.end(), [&](uint32_t page) { return page >= pages.size(); }))
        return {};
    slTerrainTexturePacking root{1, int32_t(mapWidth), int32_t(mapHeight), {}, uint32_t(pages.size()), {}};
    // The serialiser's callbacks take mutable references, so the const inputs are copied first.
    std::vector<uint32_t> map(pageOfTile);
    std::vector<slTerrainTexturePage> records(pages);
    crInPlaceDataBuilder builder;
    builder.SerialiseRoot(&root, [&](crInPlaceDataBuilder& b, slTerrainTexturePacking& r) {
        // Three consecutive 32-bit values starting at the packed flag are written as one run, the
        // map's width and height being the other two. The members must stay adjacent and in this
        // order.
        b.AddMembers32(&r.packed, 3);
        b.AddMember32(&r.pageCount);
        b.SerialiseArray(&r.pageOfTile, map.data(), uint32_t(map.size()),
                         [](crInPlaceDataBuilder& b2, uint32_t& page) { b2.AddMember32(&page); });
        b.SerialiseArray(&r.pages, records.data(), uint32_t(records.size()),
                         [](crInPlaceDataBuilder& b2, slTerrainTexturePage& page) { b2.AddMembers32(&page.firstColumn, 4); });
    });
    uint32_t size = 0;
    uint8_t* image = builder.GetImage(crInPlaceData_LittleEndian, &size);
    // A null image gives an empty range and so an empty vector. The bytes are copied out so that
    // the builder's buffer can be freed here.
    std::vector<uint8_t> out(image, image + (image != nullptr ? size : 0));
    mem_Free(image);
    return out;
}

// Works on the image in place and returns a pointer into it, so the image must outlive the result.
// Null means that the root, an array's extent or a page index failed a check.
const slTerrainTexturePacking* slTerrainTexturePacking_Resolve(uint8_t* image, size_t size)
{
    auto* packing = static_cast<const slTerrainTexturePacking*>(crInPlaceDataBuilder::Resolve(image, size));
    const uint8_t* end = image + size;
    if (packing == nullptr || !slTileCache_Inside(image, end, packing, sizeof(slTerrainTexturePacking)))
        return nullptr;
    // An image flagged as not packed is accepted without looking at its arrays, so callers must
    // test the flag before they read the map or the pages.
    if (packing->packed == 0)
        return packing;
    // Negative sides become 0 and are refused below. The product is 64 bits wide: even two sides
    // of 2^31 - 1 leave room for the multiplication by 4.
    const uint64_t tiles = uint64_t(uint32_t(std::max(packing->mapWidth, 0))) * uint32_t(std::max(packing->mapHeight, 0));
    if (tiles == 0 || packing->pageCount == 0 || !slTileCache_Inside(image, end, packing->pageOfTile.Get(), tiles * 4) ||
        !slTileCache_Inside(image, end, packing->pages.Get(), uint64_t(packing->pageCount) * sizeof(slTerrainTexturePage)))
        return nullptr;
    // Checking the whole map once lets PageOf's result index the pages, packs and textures later
    // without another test.
    for (uint64_t i = 0; i < tiles; ++i)
        if (packing->pageOfTile[ptrdiff_t(i)] >= packing->pageCount)
            return nullptr;
    return packing;
}

slTerrainTileTextureCache::slTerrainTileTextureCache(uint32_t tilesX, uint32_t tilesY, const void* packingImage,
                                                     size_t packingSize, char letter, uint32_t blockCount)
    : m_tilesX(tilesX), m_tilesY(tilesY), m_letter(letter), m_blockCount(std::max(1u, blockCount))
{
    if (packingImage != nullptr && packingSize > 0)
    {
        // The object keeps its own copy because resolving needs writable bytes and m_packing
        // points into them. The copy stays until the destructor even when the packing is refused.
        m_packingImage = slTerrainImage_Allocate(packingSize);
        std::memcpy(m_packingImage, packingImage, packingSize);
        const slTerrainTexturePacking* packing = slTerrainTexturePacking_Resolve(m_packingImage, packingSize);
        // The map must cover the grid; anything else is refused and the channel stays unpacked.
        if (packing == nullptr || (packing->packed != 0 && (uint32_t(packing->mapWidth) != tilesX ||
                                                            uint32_t(packing->mapHeight) < tilesY)))
            crLog_Error("slTerrainTextureCache::TextureCache: the packing of channel '%c' is not sound; its tiles are "
                        "unpacked.",
                        letter);
        else if (packing->packed != 0)
            m_packing = packing;
    }
    // Also reached by an image that is sound but flagged as not packed, which logs nothing. From
    // here the arrays are indexed by row * tilesX + column, with four placement floats a tile:
    // scale u, scale v, offset u, offset v.
    if (m_packing == nullptr)
    {
        m_textures.assign(size_t(tilesX) * tilesY, nullptr);
        m_texelAreas.assign(size_t(tilesX) * tilesY, 0);
        m_placements.assign(size_t(tilesX) * tilesY * 4, 0.0f);
        for (size_t i = 0; i < m_placements.size(); i += 4)
            m_placements[i] = m_placements[i + 1] = 1.0f;
        return;
    }
    m_pagePolicy = new slStreamingManager_BlockRequestCount(int32_t(m_blockCount), new slStreamingBlockAllocator,
                                                            int32_t(m_packing->pageCount), s_slTileCacheDecay);
    m_baseManager = new slStreamingManager(1, new slStreamingBlockAllocator);
    // In the packed layout packs and textures are indexed by page, not by tile, and the placement
    // and area arrays stay empty.
    m_pagePacks.assign(m_packing->pageCount, nullptr);
    m_textures.assign(m_packing->pageCount, nullptr);
}

slTerrainTileTextureCache::~slTerrainTileTextureCache()
{
    // The managers unload the packs that hold their blocks; the packs then release their textures.
    delete m_pagePolicy;
    delete m_baseManager;
    for (slStreamingTexturePack* pack : m_pagePacks)
        delete pack;
    delete m_basePack;
    // A slot owns one reference, so a default or atlas shared by many slots is released once for
    // each slot that holds it.
    for (pmTexture* texture : m_textures)
        if (texture != nullptr)
            pmTexture_Destroy(texture);
    if (m_packingImage != nullptr)
        slTerrainImage_Free(m_packingImage);
}

// The result is borrowed: a caller that stores it must add a reference first, as the slots release
// what they hold.
pmTexture* slTerrainTileTextureCache::GetDefaultTexture() const
{
    switch (m_letter)
    {
    case 'D':
        return pmTextureDefaults_GetWhite();
    case 'N':
        return pmTextureDefaults_GetUnitNormalZ();
    case 'S':
        return pmTextureDefaults_GetBlack();
    default:
        crLog_Fatal("slTerrainTextureCache::TextureCache::GetDefaultTexture doesn't handle character code '%c'.",
                    m_letter);
        return pmTextureDefaults_GetWhite();
    }
}

// Consumes the caller's reference when the texture isn't good and puts a new reference to the
// default in its place. True means a swap took place, and the pointer can then be null if there is
// no default. False covers both a good texture and no texture, so callers test for null
// themselves.
bool slTerrainTileTextureCache::ReplaceIfNotLoaded(pmTexture** texture) const
{
    if (texture == nullptr || *texture == nullptr || pmTexture_IsGood(*texture))
        return false;
    pmTexture_Destroy(*texture);
    pmTexture* fallback = GetDefaultTexture();
    *texture = fallback != nullptr ? pmTexture_AddReference(fallback) : nullptr;
    return true;
}

// Returns true only for a packed channel, whose content arrives later through UpdateStreaming.
// False is the normal answer for an unpacked one, whether its textures came from files, the atlas
// or the default.
bool slTerrainTileTextureCache::Load(const char* directory, int32_t mode)
{
    if (m_packing != nullptr)
    {
        slStreamingBlockSizes pageSizes, baseSizes;
        for (uint32_t i = 0; i < m_packing->pageCount; ++i)
        {
            if (m_pagePacks[i] != nullptr)
                continue;
            m_pagePacks[i] = new slStreamingTexturePack(
                slTileCache_Name("%s%c_0_%04u.texpack.w32.chunk", directory, m_letter, i).c_str());
            // The packs are all registered with the policy and their sizes gathered before
            // Initialise runs below.
            m_pagePolicy->SetRequest(int32_t(i), m_pagePacks[i]);
            pageSizes.Add(m_pagePacks[i]);
        }
        // The base pack doubles as the mark of a first call: the managers are initialised once,
        // and a repeated Load skips this block.
        if (m_basePack == nullptr)
        {
            m_basePack = new slStreamingTexturePack(
                slTileCache_Name("%s%c_1.texpack.w32.chunk", directory, m_letter, 0).c_str());
            baseSizes.Add(m_basePack);
            m_pagePolicy->Initialise(pageSizes);
            m_baseManager->Initialise(baseSizes);
            m_baseManager->Load(m_basePack);
        }
        // The textures are created by name alone, without the directory: page 3 of channel 'D' is
        // "D_0003".
        for (uint32_t i = 0; i < m_packing->pageCount; ++i)
            if (m_textures[i] == nullptr)
                m_textures[i] = pmTexture_CreateNamed(slTileCache_Name("%s%c_%04u", "", m_letter, i).c_str());
        return true;
    }
    m_tileFolder = directory != nullptr ? directory : "";
    // On success the atlas has filled all slots, so the tile files aren't loaded one by one. On
    // failure no slot was touched and the loop below starts from the same state.
    if (mode == 0 && m_letter == 'N' && LoadAtlas())
        return false;
    // A mode other than 0 reads no files. Mode 1 then fills the empty slots with the default,
    // while higher modes leave them empty for EnsureTileTexture or SetTileTexture.
    bool missing = mode != 0;
    for (uint32_t y = 0; y < m_tilesY && !missing; ++y)
        for (uint32_t x = 0; x < m_tilesX && !missing; ++x)
        {
            pmTexture* texture = LoadTileTexture(x, y);
            if (texture == nullptr || ReplaceIfNotLoaded(&texture))
            {
                // One missing tile makes every tile still empty use the default.
                if (texture != nullptr)
                    pmTexture_Destroy(texture);
                missing = true;
                break;
            }
            // The slot takes a reference of its own, so the one from loading is dropped right
            // after.
            SetTileTexture(x, y, texture);
            pmTexture_Destroy(texture);
        }
    // Tiles loaded before the first missing one keep their textures. Those after it get the
    // default without their files being tried.
    if (missing && (mode == 0 || mode == 1))
    {
        pmTexture* fallback = GetDefaultTexture();
        for (pmTexture*& slot : m_textures)
            if (slot == nullptr && fallback != nullptr)
                slot = pmTexture_AddReference(fallback);
    }
    return false;
}

// The directory is put in front unchanged, so it must end with its separator. Tile 3, 12 of
// channel 'N' gives "Tile_0003_0012_N.dds".
std::string slTerrainTileTexture_FileName(const char* directory, uint32_t x, uint32_t y, char letter)
{
    char name[32];
    std::snprintf(name, sizeof(name), "Tile_%04u_%04u_%c.dds", x, y, letter);
    return std::string(directory != nullptr ? directory : "") + name;
}

// An empty file counts as missing. The folder is the one the last unpacked Load recorded.
bool slTerrainTileTextureCache::ReadTileFile(uint32_t x, uint32_t y, std::vector<uint8_t>* bytes) const
{
    // Read as the terrain's own files, not through the file system's current block: the level's
    // load holds a block of its own while the terrain loads.
    const std::string path = slTerrainTileTexture_FileName(m_tileFolder.c_str(), x, y, m_letter);
    slTerrainFileIO* io = slTerrainFileIO_Get();
    return io != nullptr && io->ReadFile(path.c_str(), bytes) && !bytes->empty();
}

// The caller owns the returned reference. Null means that the file couldn't be read or no texture
// was made from it; a texture that was made can still fail pmTexture_IsGood, so callers follow
// with ReplaceIfNotLoaded.
pmTexture* slTerrainTileTextureCache::LoadTileTexture(uint32_t x, uint32_t y) const
{
    std::vector<uint8_t> bytes;
    if (!ReadTileFile(x, y, &bytes))
        return nullptr;
    const std::string path = slTerrainTileTexture_FileName(m_tileFolder.c_str(), x, y, m_letter);
    return pmTexture_CreateFromMemory(path.c_str(), bytes.data(), bytes.size());
}

// Joins the tile files into one uncompressed DDS with a grid of bordered cells. The out parameters
// are written only on success.
bool slTerrainTileTextureCache::BuildAtlasFile(std::vector<uint8_t>* file, uint32_t* sideOut, uint32_t* borderOut,
                                               uint32_t* cellOut, uint32_t* widthOut, uint32_t* heightOut) const
{
    // The files and the pixels are the load's scratch, larger than the level's own pool holds.
    const memRootPoolScope root;
    const uint32_t tiles = m_tilesX * m_tilesY;
    std::vector<std::vector<uint8_t>> files(tiles);
    std::vector<pmDdsImage> images(tiles);
    for (uint32_t i = 0; i < tiles; ++i)
    {
        const char* reason = nullptr;
        pmDdsImage& image = images[i];
        // Tile 0 sets the format, side and level count that the others must match. A single
        // missing, compressed, non-square or differing tile rejects the whole atlas.
        if (!ReadTileFile(i % m_tilesX, i / m_tilesX, &files[i]) ||
            !pmDds_Parse(files[i].data(), files[i].size(), &image, &reason) || image.cube || image.volume ||
            image.faces != 1 || pmDds_IsCompressed(image.format) || pmDds_BytesPerPixel(image.format) == 0 ||
            image.width != image.height || image.format != images[0].format || image.width != images[0].width ||
            image.levels != images[0].levels)
            return false;
    }
    // A border of 2^(levels-1) texels keeps every level's cell edges on whole texels, at least one
    // border texel deep on the smallest level.
    const uint32_t side = images[0].width, bytesPerPixel = pmDds_BytesPerPixel(images[0].format);
    const uint32_t levels = std::min(images[0].levels, s_slTileCacheAtlasLevels);
    // Zero levels must be ruled out first, as the shift by levels - 1 would be undefined. The side
    // must halve evenly down to the last level kept.
    if (levels == 0 || side % (1u << (levels - 1)) != 0)
        return false;
    // With side 256 and 4 levels the border is 8 and the cell 272. At level 3 these become 32, 1
    // and 34, still whole texels.
    const uint32_t border = 1u << (levels - 1), cell = side + 2 * border;
    const uint64_t width = uint64_t(cell) * m_tilesX, height = uint64_t(cell) * m_tilesY;
    // Neither side may pass 8192 texels: cells of 272 allow 30 tiles in a row (8160), while 31
    // would need 8432.
    if (width > 8192 || height > 8192)
        return false;
    // The levels lie back to back in one buffer, largest first, and levelAt holds the byte at
    // which a level starts.
    std::vector<size_t> levelAt(levels, 0);
    size_t total = 0;
    for (uint32_t level = 0; level < levels; ++level)
    {
        levelAt[level] = total;
        total += size_t(width >> level) * size_t(height >> level) * bytesPerPixel;
    }
    std::vector<uint8_t> pixels(total, 0);
    for (uint32_t i = 0; i < tiles; ++i)
        for (uint32_t level = 0; level < levels; ++level)
        {
            const uint32_t tileSide = side >> level, cellSide = cell >> level, rim = border >> level;
            const size_t pitch = size_t(width >> level) * bytesPerPixel;
            const uint8_t* source = images[i].data + pmDds_SurfaceOffset(images[i], 0, level);
            // First texel of the tile's cell at this level: whole rows of cells down, then whole
            // cells across.
            uint8_t* origin = pixels.data() + levelAt[level] + size_t(i / m_tilesX) * cellSide * pitch +
                              size_t(i % m_tilesX) * cellSide * bytesPerPixel;
            // Each cell texel takes the tile's nearest texel: the clamp its own texture had.
            for (uint32_t row = 0; row < cellSide; ++row)
            {
                // With a rim of 8 and a tile side of 256, rows 0 to 8 read tile row 0, row 9 reads
                // row 1, and rows 263 to 271 read row 255. Filtering at a tile's edge thus meets
                // its own texels, not its neighbour's.
                const uint32_t v = uint32_t(std::clamp(int32_t(row) - int32_t(rim), 0, int32_t(tileSide) - 1));
                for (uint32_t column = 0; column < cellSide; ++column)
                {
                    const uint32_t u = uint32_t(std::clamp(int32_t(column) - int32_t(rim), 0, int32_t(tileSide) - 1));
                    std::memcpy(origin + row * pitch + size_t(column) * bytesPerPixel,
                                source + (size_t(v) * tileSide + u) * bytesPerPixel, bytesPerPixel);
                }
            }
        }
    const pmDdsImage atlasImage{images[0].format, uint32_t(width), uint32_t(height), 1, levels, 1, false, false,
                                pixels.data(), pixels.size()};
    if (!pmDds_Write(atlasImage, file))
        return false;
    *sideOut = side;
    *borderOut = border;
    *cellOut = cell;
    *widthOut = uint32_t(width);
    *heightOut = uint32_t(height);
    return true;
}

// False leaves the slots as they were, so Load can fall back to separate files. A single tile has
// nothing to join.
bool slTerrainTileTextureCache::LoadAtlas()
{
    const uint32_t tiles = m_tilesX * m_tilesY;
    if (tiles < 2)
        return false;
    uint32_t side = 0, border = 0, cell = 0, width = 0, height = 0;
    std::vector<uint8_t> file;
    if (!BuildAtlasFile(&file, &side, &border, &cell, &width, &height))
        return false;
    const std::string name = m_tileFolder + "Tiles_" + std::string(1, m_letter) + "_atlas";
    pmTexture* atlas = pmTexture_CreateFromMemory(name.c_str(), file.data(), file.size());
    // The swap serves only as the test for a good texture; a default put in by it is released
    // again, as it must not pass for an atlas.
    if (atlas == nullptr || ReplaceIfNotLoaded(&atlas))
    {
        if (atlas != nullptr)
            pmTexture_Destroy(atlas);
        return false;
    }
    // Four tiles across with side 256 and cell 272 give a width of 1088. The scale is 256 / 1088,
    // about 0.235, and column 1 starts at (272 + 8) / 1088, about 0.257, just inside its border.
    const float scaleU = float(side) / float(width), scaleV = float(side) / float(height);
    for (uint32_t i = 0; i < tiles; ++i)
    {
        // This must come before the area and placement, because SetTileTexture resets both as if
        // the tile owned the whole texture.
        SetTileTexture(i % m_tilesX, i / m_tilesX, atlas);
        m_texelAreas[i] = side * side;
        float* placement = &m_placements[size_t(i) * 4];
        placement[0] = scaleU;
        placement[1] = scaleV;
        placement[2] = float((i % m_tilesX) * cell + border) / float(width);
        placement[3] = float((i / m_tilesX) * cell + border) / float(height);
    }
    // The slots hold their own references now, so the one from creation goes.
    pmTexture_Destroy(atlas);
    return true;
}

// Needs a packed channel and a tile inside the grid, and checks neither. The constructor made sure
// that the map is as wide as the grid and has at least its rows.
uint32_t slTerrainTileTextureCache::PageOf(uint32_t x, uint32_t y) const
{
    return m_packing->pageOfTile[ptrdiff_t(x) + ptrdiff_t(y) * m_packing->mapWidth];
}

// The texture is borrowed and can be null, for a tile outside the grid or a slot not filled yet.
// The four values are written in those cases too, so the caller always gets a usable scale and
// offset.
pmTexture* slTerrainTileTextureCache::GetTexture(uint32_t x, uint32_t y, float scaleOffset[4]) const
{
    float values[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    pmTexture* texture = nullptr;
    if (x < m_tilesX && y < m_tilesY)
    {
        if (m_packing != nullptr)
        {
            const uint32_t page = PageOf(x, y);
            const slTerrainTexturePage& record = m_packing->pages[page];
            values[0] = record.scaleU;
            values[1] = record.scaleV;
            // The offset counts tiles from the page's first column: scale 0.25, first column 4 and
            // tile 6 give 0.25 * 2 = 0.5.
            values[2] = record.scaleU * float(int32_t(x) - record.firstColumn);
            values[3] = record.scaleV * float(int32_t(y) - record.firstRow);
            texture = m_textures[page];
        }
        else
        {
            texture = m_textures[size_t(y) * m_tilesX + x];
            std::copy_n(&m_placements[(size_t(y) * m_tilesX + x) * 4], 4, values);
        }
    }
    if (scaleOffset != nullptr)
        std::copy(values, values + 4, scaleOffset);
    return texture;
}

// Answers 0 while the area isn't known: outside the grid, for an empty slot, or while the page's
// pack isn't in memory.
uint32_t slTerrainTileTextureCache::GetTexelArea(uint32_t x, uint32_t y) const
{
    if (x >= m_tilesX || y >= m_tilesY)
        return 0;
    if (m_packing == nullptr)
        return m_texelAreas[size_t(y) * m_tilesX + x];
    const uint32_t page = PageOf(x, y);
    const slStreamingTexturePack* pack = m_pagePacks[page];
    if (m_textures[page] == nullptr || pack == nullptr || pack->m_pack == nullptr)
        return 0;
    // The pack's value is taken as the page's side and scaled to the tile's share: 0.25 of 1024 is
    // 256, an area of 65536.
    const uint32_t side = uint32_t(m_packing->pages[page].scaleU * float(pack->GetInfo0(0)));
    return side * side;
}

// Tiles on the same page raise the same pack. Unpacked channels have nothing to stream, so the
// call does nothing for them.
void slTerrainTileTextureCache::PrioritisePage(uint32_t x, uint32_t y, float amount)
{
    if (m_packing == nullptr || x >= m_tilesX || y >= m_tilesY)
        return;
    if (slStreamingTexturePack* pack = m_pagePacks[PageOf(x, y)])
        pack->AddPriority(amount);
}

void slTerrainTileTextureCache::DecayPriorities()
{
    if (m_pagePolicy != nullptr)
        m_pagePolicy->Decay();
}

// Both managers are null for an unpacked channel, so callers may run this on any channel.
void slTerrainTileTextureCache::UpdateStreaming()
{
    if (m_pagePolicy != nullptr)
        m_pagePolicy->Update();
    if (m_baseManager != nullptr)
        m_baseManager->Update();
}

// Takes a reference of its own and leaves the caller's alone. A packed channel ignores the call,
// as its slots stand for pages.
void slTerrainTileTextureCache::SetTileTexture(uint32_t x, uint32_t y, pmTexture* texture)
{
    if (x >= m_tilesX || y >= m_tilesY || m_packing != nullptr)
        return;
    const size_t index = size_t(y) * m_tilesX + x;
    pmTexture*& slot = m_textures[index];
    // The new reference is taken before the old one is dropped, so setting the texture a slot
    // already holds can't free it in between.
    if (texture != nullptr)
        pmTexture_AddReference(texture);
    if (slot != nullptr)
        pmTexture_Destroy(slot);
    slot = texture;
    // The area is the width squared, so the texture is taken to be square.
    const uint32_t width = texture != nullptr ? pmTexture_GetWidth(texture) : 0;
    m_texelAreas[index] = width * width;
    // A texture of the tile's own; the atlas sets its cells after this.
    const float identity[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    std::copy_n(identity, 4, &m_placements[index * 4]);
}

// Fills one empty slot on demand and leaves a filled one alone. Unlike Load, a missing file here
// affects only this tile.
void slTerrainTileTextureCache::EnsureTileTexture(uint32_t x, uint32_t y)
{
    if (x >= m_tilesX || y >= m_tilesY)
        return;
    if (m_packing != nullptr)
    {
        const uint32_t page = PageOf(x, y);
        if (m_textures[page] == nullptr)
            m_textures[page] = pmTexture_CreateNamed(slTileCache_Name("%s%c_%04u", "", m_letter, page).c_str());
        return;
    }
    if (m_textures[size_t(y) * m_tilesX + x] != nullptr)
        return;
    pmTexture* texture = LoadTileTexture(x, y);
    if (texture == nullptr && GetDefaultTexture() != nullptr)
        texture = pmTexture_AddReference(GetDefaultTexture());
    // Covers a file that was read but gave no good texture; the missing file was handled just
    // above.
    ReplaceIfNotLoaded(&texture);
    SetTileTexture(x, y, texture);
    if (texture != nullptr)
        pmTexture_Destroy(texture);
}

// ---------------------------------------------------------------------------
slTerrainTextureRequestManager::slTerrainTextureRequestManager(uint32_t capacity)
    : m_capacity(std::max(1u, capacity)),
      m_lists(new Request[size_t(m_capacity) * 2]()),
      m_free(new pmTexture*[m_capacity]())
{
    // Both lists are halves of one allocation and trade places in EndFrame, so only m_lists may be
    // deleted, never these two pointers.
    m_gathering = m_lists;
    m_current = m_lists + m_capacity;
}

slTerrainTextureRequestManager::~slTerrainTextureRequestManager()
{
    for (uint32_t i = 0; i < m_currentCount; ++i)
        if (m_current[i].texture != nullptr)
            pmTexture_Destroy(m_current[i].texture);
    for (uint32_t i = 0; i < m_gatheringCount; ++i)
        if (m_gathering[i].texture != nullptr)
            pmTexture_Destroy(m_gathering[i].texture);
    for (uint32_t i = 0; i < m_freeCount; ++i)
        pmTexture_Destroy(m_free[i]);
    delete[] m_lists;
    delete[] m_free;
}

// On equal priorities the earliest entry wins. The result is needed only while the list is full,
// so AddRequest refreshes it just then.
void slTerrainTextureRequestManager::FindLowest()
{
    m_lowest = 0;
    for (uint32_t i = 1; i < m_gatheringCount; ++i)
        if (m_gathering[i].priority < m_gathering[m_lowest].priority)
            m_lowest = i;
}

// Keeps the highest priorities up to the capacity. With room for two, 5 and 3 are taken, 4
// replaces 3, and a later 2 is dropped, as is a tie with the lowest. Entries for the same tile
// aren't merged, so a tile should be added once a frame.
void slTerrainTextureRequestManager::AddRequest(uint32_t column, uint32_t row, float priority)
{
    if (m_gatheringCount == m_capacity)
    {
        if (priority <= m_gathering[m_lowest].priority)
            return;
        m_gathering[m_lowest] = {column, row, priority, nullptr};
        FindLowest();
        return;
    }
    m_gathering[m_gatheringCount++] = {column, row, priority, nullptr};
    if (m_gatheringCount == m_capacity)
        FindLowest();
}

// Makes the gathered list current. Tiles wanted again keep their textures and need no new
// splatting; the textures of the others return to the free list.
void slTerrainTextureRequestManager::EndFrame()
{
    for (uint32_t i = 0; i < m_gatheringCount; ++i)
    {
        Request& wanted = m_gathering[i];
        for (uint32_t j = 0; j < m_currentCount; ++j)
            if (m_current[j].column == wanted.column && m_current[j].row == wanted.row)
            {
                wanted.texture = m_current[j].texture;
                // The reference moves to the new entry. Were the old one not cleared, ReleaseAll
                // would put a texture still in use on the free list.
                m_current[j].texture = nullptr;
                break;
            }
    }
    // Must run before the swap, since it empties m_current, which is still the old list here.
    ReleaseAll();
    std::swap(m_gathering, m_current);
    m_currentCount = m_gatheringCount;
    m_gatheringCount = 0;
    // Highest priority first, so FindFirstWithoutTexture yields the most wanted tile.
    std::sort(m_current, m_current + m_currentCount,
              [](const Request& a, const Request& b) { return a.priority > b.priority; });
}

// Null means either that the tile isn't in the current list or that it is still waiting for a
// texture. The result is borrowed.
pmTexture* slTerrainTextureRequestManager::GetResidentTexture(uint32_t column, uint32_t row) const
{
    for (uint32_t i = 0; i < m_currentCount; ++i)
        if (m_current[i].column == column && m_current[i].row == row)
            return m_current[i].texture;
    return nullptr;
}

// Points into the current list, so it holds only until the next EndFrame. A texture stored in the
// entry belongs to the manager from then on.
slTerrainTextureRequestManager::Request* slTerrainTextureRequestManager::FindFirstWithoutTexture()
{
    for (uint32_t i = 0; i < m_currentCount; ++i)
        if (m_current[i].texture == nullptr)
            return &m_current[i];
    return nullptr;
}

// The list adds its own reference, so the caller keeps the one it had. False means that nothing
// was taken.
bool slTerrainTextureRequestManager::PushFreeTexture(pmTexture* texture)
{
    if (texture == nullptr)
        return false;
    if (m_freeCount >= m_capacity)
    {
        crLog_Error("slTerrainTextureCache::RequestManager::PushFreeTexture: the free list already holds %u textures.",
                    m_capacity);
        return false;
    }
    m_free[m_freeCount++] = pmTexture_AddReference(texture);
    return true;
}

// The list's reference passes to the caller. Stored in a request, it returns through ReleaseAll.
pmTexture* slTerrainTextureRequestManager::PopFreeTexture()
{
    return m_freeCount > 0 ? m_free[--m_freeCount] : nullptr;
}

// Only the textures leave; the requests stay in the list. Called outside EndFrame, it makes the
// current tiles count as waiting again.
void slTerrainTextureRequestManager::ReleaseAll()
{
    for (uint32_t i = 0; i < m_currentCount; ++i)
        if (m_current[i].texture != nullptr)
        {
            // The free list holds at most the pool's textures: every texture here came from it.
            if (m_freeCount < m_capacity)
                m_free[m_freeCount++] = m_current[i].texture;
            else
                pmTexture_Destroy(m_current[i].texture);
            m_current[i].texture = nullptr;
        }
}

// Only the low 32 bits of a texture's address are printed, and a request still waiting shows
// zeros.
void slTerrainTextureRequestManager::DebugPrint() const
{
    for (uint32_t i = 0; i < m_currentCount; ++i)
        crLog_Info("Request %04d %04d at %g (%08x)\n", int(m_current[i].column), int(m_current[i].row),
                   double(m_current[i].priority), uint32_t(reinterpret_cast<uintptr_t>(m_current[i].texture)));
}
