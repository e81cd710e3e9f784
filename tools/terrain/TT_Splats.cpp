/*
 * Turns a text splat layout into the terrain's splat files. ttReadSplatLayout fills the layout.
 * ttWriteSplats then takes the diffuse and normal channels in turn: it packs a splatlas from the
 * ground textures, captures each tile's splats on a null device and writes them as tile files and
 * as a streamed group. Far normal textures come from the captured normal splats, and the diffuse
 * tile pages from the grounds' mean colours. Both channels and the pages pick grounds through
 * ttChooseGround, so they agree on a tile's ground. The decoded textures are shared through
 * s_ttSplatImages, which has to stay filled until the pages are written.
 */
#include "TT_Splats.h"
#include "TL_OutputFiles.h"

#include "PM_DDS.h"
#include "PM_Draw.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_Texture.h"
#include "PM_TexturePackBuild.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/SL_TerrainSplatData.h"
#include "Terrain/SL_TerrainSplatPicture.h"
#include "Terrain/SL_TerrainSplatTarget.h"
#include "Terrain/SL_TerrainSplatlas.h"
#include "Terrain/SL_TerrainTextureCacheTiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
// One output of the tool, written whole or not at all; false after the reason on standard error.
bool ttWriteWhole(const std::string& path, const void* data, size_t size)
{
    std::string error;
    if (tlWriteFile(path, data, size, error))
        return true;
    std::fprintf(stderr, "twterrain: %s\n", error.c_str());
    return false;
}

// The ground textures' level 0 by name, for the splatlas export.
struct ttSplatImage
{
    std::vector<uint32_t> argb;
    uint32_t width = 0, height = 0;
};
// Keyed by the name with its channel suffix, so "grass_d" and "grass_n" are held side by side.
// ttBuildSplatlas fills it, ttSplatPixels and ttWriteTilePages read it, and the two public writers
// clear it when they end.
std::map<std::string, ttSplatImage> s_ttSplatImages;

// The pixel callback that ttWriteSplats hands to slSplatlas. It copies the decoded level 0 out of
// the map; for a name that ttBuildSplatlas has not decoded it returns false and leaves the outputs
// untouched.
bool ttSplatPixels(const slSplatlasEntry& entry, std::vector<uint32_t>* argb, uint32_t* width, uint32_t* height)
{
    const auto found = s_ttSplatImages.find(entry.name);
    if (found == s_ttSplatImages.end())
        return false;
    *argb = found->second.argb;
    *width = found->second.width;
    *height = found->second.height;
    return true;
}

// The null device that textures, vertex declarations and the capture need: nothing is drawn.
class ttNullDevice
{
public:
    ttNullDevice()
    {
        // The back end is chosen before the startup and the render control is created last; the
        // destructor takes the two down in the opposite order. The object therefore has to be
        // declared before the atlas and textures that live under it.
        pmRenderControl_SetBackEnd(pmBackEnd_Null);
        pmDirect3D_Startup();
        pmRenderControlParams params = {2, 64, 64, 3, 2, 2, nullptr, 0, 0};
        m_control = pmRenderControl_Create(&params);
    }
    ~ttNullDevice()
    {
        pmRenderControl_Destroy(m_control);
        pmDirect3D_Shutdown();
    }
    // A copy would destroy the same control and shut the layer down a second time.
    ttNullDevice(const ttNullDevice&) = delete;
    ttNullDevice& operator=(const ttNullDevice&) = delete;
    bool IsReady() const { return m_control != nullptr; }

private:
    pmRenderControl* m_control = nullptr;
};

// A small generator of the tool's own, so that the layouts never depend on a library's.
struct ttSplatRandom
{
    uint32_t state;
    // The products wrap modulo 2^32 by design. The + 1 keeps column 0 and row 0 from dropping out
    // of the mix, so a tile's sequence depends on the seed and its own coordinates alone and not
    // on the order in which tiles are captured.
    ttSplatRandom(uint32_t seed, uint32_t x, uint32_t y) : state(seed * 2654435761u ^ (x + 1) * 40503u ^ (y + 1) * 9973u)
    {
        // A xorshift state of zero stays zero for ever, so it is replaced.
        if (state == 0)
            state = 1;
        // The first steps are thrown away, so that the close starting states of neighbouring tiles
        // have spread apart before a value is used.
        for (int i = 0; i < 4; ++i)
            Next();
    }
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1: the
    // largest is 16777215 / 16777216.
    float Unit() { return float(Next() >> 8) / 16777216.0f; }
};

// Smooth value noise in -1..1 on a lattice of cells, seeded.
float ttValueNoise(uint32_t seed, float u, float v)
{
    // floor and not a cast, so that negative coordinates keep a fraction in 0..1: u = -0.25 gives
    // cell -1 and fraction 0.75, where a cast would give cell 0 and fraction -0.25.
    const float fu = std::floor(u), fv = std::floor(v);
    const int32_t iu = int32_t(fu), iv = int32_t(fv);
    // The value at a lattice point comes from a fresh generator seeded by the point, so the four
    // cells around it see the same number and the noise is continuous across their edges. Negative
    // indices wrap as unsigned numbers.
    auto lattice = [seed](int32_t i, int32_t j) {
        ttSplatRandom random(seed, uint32_t(i) * 7919u, uint32_t(j) * 104729u);
        return 2.0f * random.Unit() - 1.0f;
    };
    const float tu = u - fu, tv = v - fv;
    // The smoothstep weight has zero slope at 0 and 1, which hides the creases at cell borders. A
    // fraction of 0.25 gives 0.0625 * 2.5 = 0.15625, and 0.5 stays 0.5.
    const float su = tu * tu * (3.0f - 2.0f * tu), sv = tv * tv * (3.0f - 2.0f * tv);
    const float a = lattice(iu, iv) + su * (lattice(iu + 1, iv) - lattice(iu, iv));
    const float b = lattice(iu, iv + 1) + su * (lattice(iu + 1, iv + 1) - lattice(iu, iv + 1));
    return a + sv * (b - a);
}

// A one-level A8R8G8B8 file filled with one colour. The image description only points into pixels,
// so the file has to be written while that vector is alive.
std::vector<uint8_t> ttSolidDds(uint32_t width, uint32_t height, uint32_t argb)
{
    std::vector<uint32_t> pixels(size_t(width) * height, argb);
    pmDdsImage image{pmD3DFormat_A8R8G8B8, width, height, 1, 1, 1, false, false,
                     reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4};
    std::vector<uint8_t> file;
    pmDds_Write(image, &file);
    return file;
}

// One channel's splatlas of the grounds' textures (stand-ins of the declared size without a
// folder); the textures in ground order.
bool ttBuildSplatlas(const ttSplatLayout& layout, char letter, const std::string& textureFolder, slSplatlas* atlas,
                     std::vector<pmTexture*>* textures)
{
    // The suffix makes both the file name and the atlas entry's name: ground "grass" is read from
    // "<folder>grass_d.dds" for 'D' and "<folder>grass_n.dds" for 'N'. The folder is joined as it
    // stands, so it has to end in a slash.
    const char suffix = letter == 'D' ? 'd' : 'n';
    for (const ttSplatGround& ground : layout.grounds)
    {
        const std::string name = ground.name + "_" + suffix;
        std::vector<uint8_t> file;
        if (textureFolder.empty())
            file = ttSolidDds(ground.width, ground.height, 0xFF808080u);
        else if (!slTerrainFile_ReadWhole(textureFolder + name + ".dds", &file))
        {
            std::fprintf(stderr, "twterrain: the splat texture %s%s.dds is missing\n", textureFolder.c_str(), name.c_str());
            return false;
        }
        pmDdsImage image{};
        const char* reason = nullptr;
        ttSplatImage decoded;
        if (!pmDds_Parse(file.data(), file.size(), &image, &reason) || !pmDds_DecodeLevel0(image, &decoded.argb) ||
            image.width != ground.width || image.height != ground.height)
        {
            std::fprintf(stderr, "twterrain: the splat texture %s is not a %u x %u texture\n", name.c_str(),
                         ground.width, ground.height);
            return false;
        }
        decoded.width = image.width;
        decoded.height = image.height;
        s_ttSplatImages[name] = decoded;
        pmTexture* texture = pmTexture_CreateFromMemory(name.c_str(), file.data(), file.size());
        atlas->AddTexture(texture);
        // Pushed in ground order, so that an index from ttChooseGround also selects the texture.
        // The caller owns the textures and has to release them after a failure too, since those
        // made before the failing ground are already in the vector.
        textures->push_back(texture);
    }
    atlas->Pack();
    // A ground without an entry of its own in the packed atlas fails the build here, before any
    // splat refers to it.
    return atlas->GetEntryCount() == layout.grounds.size();
}

// One quad, corners in order around it, texture coordinates 0..1.
void ttSplatQuad(slSplatTarget& target, const float corners[4][2], uint32_t colour)
{
    static const float s_uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        target.AddVertex(corners[i][0], corners[i][1], colour, s_uv[i][0], s_uv[i][1]);
}

// Cells a side of the grid on which the rules are asked inside a tile.
constexpr uint32_t k_ttGroundCells = 6;

// The tile's base: the ground of its centre over the whole tile, then every other ground the
// rules choose inside the tile over the cells it reaches, opaque at the grid corners it holds and
// clear at the others, so that the ground changes between texels instead of at the tile's edge.
void ttCaptureBase(const ttSplatLayout& layout, slSplatTarget& target, const std::vector<pmTexture*>& textures,
                   uint32_t x, uint32_t y, const ttTileHeights& heights)
{
    // The modulus keeps the index within the textures. It cannot be zero after a successful
    // ttBuildSplatlas, as ttReadSplatLayout refuses a layout without grounds.
    const uint32_t centre = ttChooseGround(layout, heights, float(x) + 0.5f, float(y) + 0.5f) % textures.size();
    target.SetSplatTexture(textures[centre]);
    target.AddPrimitives(pmExtendedPrimitive_QuadList, 4);
    static const float s_whole[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ttSplatQuad(target, s_whole, 0xFFFFFFFFu);
    target.EndPrimitives();
    // Without rules the grounds go by tile (a corner on the edge would take the neighbour's).
    if (layout.rules.empty() || !heights)
        return;
    constexpr uint32_t n = k_ttGroundCells;
    // Seven by seven corners bound the 6 x 6 cells. Corner 6 of tile x is sampled at exactly x +
    // 1, the same point as corner 0 of tile x + 1, so neighbouring tiles choose the same ground
    // along their common edge.
    uint32_t corners[n + 1][n + 1];
    for (uint32_t j = 0; j <= n; ++j)
        for (uint32_t i = 0; i <= n; ++i)
            corners[j][i] = ttChooseGround(layout, heights, float(x) + float(i) / n, float(y) + float(j) / n) %
                            textures.size();
    for (uint32_t ground = 0; ground < textures.size(); ++ground)
    {
        // The centre's ground already covers the whole tile beneath the others.
        if (ground == centre)
            continue;
        // The vertex count has to be given before the first vertex, so the cells are counted
        // first. This test and the one in the drawing loop below have to accept the same cells. A
        // ground held by one inner corner touches four cells and so announces 16 vertices.
        uint32_t cells = 0;
        for (uint32_t j = 0; j < n; ++j)
            for (uint32_t i = 0; i < n; ++i)
                cells += corners[j][i] == ground || corners[j][i + 1] == ground || corners[j + 1][i] == ground ||
                                 corners[j + 1][i + 1] == ground
                             ? 1
                             : 0;
        if (cells == 0)
            continue;
        target.SetSplatTexture(textures[ground]);
        target.AddPrimitives(pmExtendedPrimitive_QuadList, 4 * cells);
        for (uint32_t j = 0; j < n; ++j)
            for (uint32_t i = 0; i < n; ++i)
            {
                static const uint32_t s_step[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                bool reached = false;
                for (const auto& step : s_step)
                    reached = reached || corners[j + step[1]][i + step[0]] == ground;
                if (!reached)
                    continue;
                // The ground's texture lies over the tile as in the whole-tile splat.
                for (const auto& step : s_step)
                {
                    const float u = float(i + step[0]) / n, v = float(j + step[1]) / n;
                    const bool held = corners[j + step[1]][i + step[0]] == ground;
                    // Alpha is the lowest byte of the colour. A corner of another ground keeps the
                    // white and loses only the alpha, so the ground fades out across the cell
                    // without a change of tint.
                    target.AddVertex(u, v, held ? 0xFFFFFFFFu : 0xFFFFFF00u, u, v);
                }
            }
        target.EndPrimitives();
    }
}

// The captured splats of one tile (unresolved): its base, then a scatter of splats each of its
// centre's ground.
slSplatData* ttCaptureTile(const ttSplatLayout& layout, slSplatTarget& target, slSplatlas& atlas,
                           const std::vector<pmTexture*>& textures, uint32_t x, uint32_t y,
                           const ttTileHeights& heights = {})
{
    // Takes coordinates within the tile and adds the tile's own position, since ttChooseGround
    // works in tiles from the terrain's corner.
    auto groundAt = [&](float u, float v) {
        return textures[ttChooseGround(layout, heights, float(x) + u, float(y) + v) % textures.size()];
    };
    // The target is reused from tile to tile, so each capture has to be closed by EndCapture
    // before the next begins. The base goes in first because the scatter lies on top of it. The
    // caller owns the returned data and destroys it.
    target.BeginCapture(&atlas);
    ttCaptureBase(layout, target, textures, x, y, heights);
    // Both channels draw the same numbers in the same order for a tile, so a diffuse splat and its
    // normal splat get the same place, turn and alpha. An extra draw made for one channel only
    // would pull them apart.
    ttSplatRandom random(layout.seed, x, y);
    // The maximum is included: scatterMax 8 takes the remainder by 9 and gives 0 to 8 splats. Zero
    // draws no number at all.
    const uint32_t count = layout.scatterMax > 0 ? random.Next() % (layout.scatterMax + 1) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Inside the tile whatever the turn (a splat over the edge would be drawn over the
        // neighbour's ground), except one in eight wholly off it: those are culled.
        const float half = 0.5f * (layout.sizeMin + (layout.sizeMax - layout.sizeMin) * random.Unit());
        // Half the diagonal of the square, the farthest a corner gets from the centre at any turn.
        // Size 0.3 gives half 0.15 and reach 0.212, so the centre falls between 0.212 and 0.788.
        // The cap of 0.5 keeps that range from turning inside out; a capped splat sits at the
        // tile's middle.
        const float reach = std::min(0.5f, half * 1.4142136f);
        float cx = reach + (1.0f - 2.0f * reach) * random.Unit(), cy = reach + (1.0f - 2.0f * reach) * random.Unit();
        // With reach 0.212 the shift is 1.424, so the centre lands at 1.636 or beyond and the
        // leftmost corner at 1.424 or beyond, clear of the tile's edge at 1.
        if ((random.Next() & 7) == 0)
            cx += 1.0f + 2.0f * reach;
        const float angle = 6.2831853f * random.Unit();
        const float c = std::cos(angle) * half, s = std::sin(angle) * half;
        // The half-size square turned by the angle, its corners in order around it as ttSplatQuad
        // expects.
        const float corners[4][2] = {{cx - c + s, cy - s - c}, {cx + c + s, cy + s - c}, {cx + c - s, cy + s + c},
                                     {cx - c - s, cy - s + c}};
        // From 0x80 to 0xFF, so a scattered splat is at least about half opaque.
        const uint32_t alpha = 0x80u + (random.Next() & 0x7Fu);
        // A splat pushed off the tile asks for the ground at the tile's edge, so the rules are not
        // sampled far outside it.
        target.SetSplatTexture(groundAt(std::min(cx, 1.0f), cy));
        target.AddPrimitives(pmExtendedPrimitive_QuadList, 4);
        ttSplatQuad(target, corners, 0xFFFFFF00u | alpha);
        target.EndPrimitives();
    }
    slSplatData* data = target.CreateSplatData();
    target.EndCapture();
    return data;
}

// A channel's splat group of the tiles' records: the group file with an empty grid and a chunk
// for every array, streamed by the texture cache's block loader.
bool ttWriteSplatGroup(uint32_t tilesX, uint32_t tilesY, uint32_t arrayTiles, const std::string& prefix, char letter,
                       const std::vector<slSplatData*>& tiles)
{
    // The records are in row order, tile (x, y) at y * tilesX + x. The files are written one after
    // another, so a failure part way leaves the earlier ones in the folder.
    std::vector<slTerrainSplatGroupFile> files;
    if (!slTerrainTileSplatGroup_BuildFiles(tilesX, tilesY, arrayTiles, arrayTiles, tiles.data(), prefix.c_str(), letter,
                                            &files))
        return false;
    for (const slTerrainSplatGroupFile& file : files)
        if (!ttWriteWhole(file.name, file.bytes.data(), file.bytes.size()))
            return false;
    return true;
}

// The normal channel's far tile textures, "Tile_XXXX_YYYY_N.dds" of texels a side with every
// level: each the picture of the tile's captured normal splats, drawn as the clipmaps draw them at
// k_ttFarOversample times that side and box-filtered down, so that a far tile holds on average what
// the splatting shows near.
constexpr uint32_t k_ttFarOversample = 4;

// Needs the captured splats of the normal channel, in row order and not yet destroyed; a tile
// without data fails the whole write.
bool ttWriteFarNormals(uint32_t tilesX, uint32_t tilesY, const std::string& prefix, const ttSplatLayout& layout,
                       const slSplatlas& atlas, const std::vector<slSplatData*>& tiles)
{
    std::vector<uint32_t> volume;
    if (!atlas.BuildVolume(&volume))
        return false;
    // The volume is built once for all tiles. The source only points into it, so the vector has to
    // outlive the loops.
    const slSplatVolume source{volume.data(), atlas.GetWidth(), atlas.GetHeight(), atlas.GetLayerCount()};
    const uint32_t texels = std::max(4u, layout.pageTexels);
    for (uint32_t y = 0; y < tilesY; ++y)
        for (uint32_t x = 0; x < tilesX; ++x)
        {
            std::vector<float> picture;
            const slSplatData* data = tiles[size_t(y) * tilesX + x];
            if (data == nullptr || !slSplatData_DrawPicture(*data, 1, source, texels * k_ttFarOversample, &picture))
                return false;
            std::vector<uint32_t> pixels;
            uint32_t levels = 0;
            // Each level is filtered from the full picture and not from the level above, so
            // rounding does not build up. With 64 texels the picture is 256 a side, and the sides
            // 64, 32 and so on to 1 use factors 4, 8 and so on to 256: seven levels, appended from
            // the largest to the smallest.
            for (uint32_t side = texels, factor = k_ttFarOversample; side >= 1; side /= 2, factor *= 2, ++levels)
            {
                const std::vector<uint32_t> level =
                    slSplatPicture_ToArgb(slSplatPicture_BoxFilter(picture, texels * k_ttFarOversample, factor));
                pixels.insert(pixels.end(), level.begin(), level.end());
            }
            pmDdsImage image{pmD3DFormat_A8R8G8B8, texels, texels, 1, levels, 1, false, false,
                             reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4};
            std::vector<uint8_t> file;
            if (!pmDds_Write(image, &file) ||
                !ttWriteWhole(slTerrainTileTexture_FileName(prefix.c_str(), x, y, 'N'), file.data(), file.size()))
                return false;
        }
    return true;
}

void ttReleaseTextures(std::vector<pmTexture*>* textures)
{
    for (pmTexture* texture : *textures)
        pmTexture_Destroy(texture);
    textures->clear();
}

// A streamed texture pack as the table of contents holds it: the header as the chunk's main part
// (name) and the images as its video-memory part (name + ".vram").
bool ttWriteTexturePack(const std::vector<pmTexturePackSource>& sources, const std::string& name)
{
    // The header and the images are built together and handed over as a pair, since the header
    // describes images that lie in the other file.
    std::vector<uint8_t> header, images;
    std::string error;
    if (!pmTexturePack_BuildParts(sources, &header, &images, &error))
    {
        std::fprintf(stderr, "twterrain: the texture pack %s cannot be built: %s\n", name.c_str(), error.c_str());
        return false;
    }
    // The pair is renamed into place only once both are whole.
    return tlWriteOutputs("twterrain", {{name, header}, {name + ".vram", images}}, {}) == 0;
}

// The diffuse channel's tile textures: each tile its ground's mean colour, on pages of
// pageTiles x pageTiles tiles ("D_NNNN"), at full size in one pack a page and at a quarter in
// the base pack; the packing image beside them.
bool ttWriteTilePages(uint32_t tilesX, uint32_t tilesY, const std::string& prefix, const ttSplatLayout& layout,
                      const ttTileHeights& heights)
{
    std::vector<uint32_t> means;
    for (const ttSplatGround& ground : layout.grounds)
    {
        // The "_d" images are those ttBuildSplatlas decoded for the diffuse channel, so this has
        // to run before the map is cleared.
        const ttSplatImage& image = s_ttSplatImages[ground.name + "_d"];
        // The sums have 64 bits because a large image overflows 32: one channel of 8192 x 8192
        // texels can reach 255 * 67108864.
        uint64_t sum[4] = {};
        for (uint32_t v : image.argb)
            for (int c = 0; c < 4; ++c)
                sum[c] += v >> (8 * c) & 0xFF;
        uint32_t mean = 0;
        // Each channel, alpha included, is averaged on its own and rounded down: 10, 11 and 11
        // give 32 / 3 = 10. The lower bound of 1 avoids a division by zero for an image without
        // texels.
        for (int c = 0; c < 4; ++c)
            mean |= uint32_t(sum[c] / std::max<size_t>(1, image.argb.size())) << (8 * c);
        means.push_back(mean);
    }
    // At least 4 texels a tile, so that the quarter-size copy still has one.
    const uint32_t pt = std::max(1u, layout.pageTiles), texels = std::max(4u, layout.pageTexels);
    // Rounded up, so that a partly filled page at the far edges is kept: 10 x 6 tiles on pages of
    // 4 make 3 x 2 pages.
    const uint32_t pagesX = (tilesX + pt - 1) / pt, pagesY = (tilesY + pt - 1) / pt;
    std::vector<uint32_t> pageOfTile(size_t(tilesX) * tilesY);
    std::vector<slTerrainTexturePage> pages;
    std::vector<pmTexturePackSource> base;
    for (uint32_t py = 0; py < pagesY; ++py)
        for (uint32_t px = 0; px < pagesX; ++px)
        {
            // Taken before the push, so the number equals the page's index in pages, which is what
            // pageOfTile stores. Pages count along the rows: of 3 x 2 pages, page (2, 1) is number
            // 5.
            const uint32_t page = uint32_t(pages.size());
            // The page's first tile and the share of the page that one tile covers on each axis:
            // page (2, 1) of 4 x 4 tiles starts at tile (8, 4), with 0.25 a tile.
            pages.push_back({int32_t(px * pt), int32_t(py * pt), 1.0f / float(pt), 1.0f / float(pt)});
            char name[16];
            std::snprintf(name, sizeof(name), "D_%04u", page);
            for (uint32_t scale : {1u, 4u})
            {
                const uint32_t side = pt * texels / scale, tileSide = texels / scale;
                // Texels of a partly filled page that lie beyond the terrain's last tile keep this
                // opaque black.
                std::vector<uint32_t> pixels(size_t(side) * side, 0xFF000000u);
                for (uint32_t j = 0; j < side; ++j)
                    for (uint32_t i = 0; i < side; ++i)
                    {
                        // The texel's tile: with 4 tiles of 64 texels at scale 4 a tile is 16
                        // texels wide, so texel 40 of page column 1 belongs to tile 4 + 40 / 16 =
                        // 6. The ground is asked at the tile's centre, as for the captured base,
                        // so that all texels of a tile agree.
                        const uint32_t x = px * pt + i / tileSide, y = py * pt + j / tileSide;
                        if (x < tilesX && y < tilesY)
                            pixels[size_t(j) * side + i] =
                                means[ttChooseGround(layout, heights, float(x) + 0.5f, float(y) + 0.5f) % means.size()];
                    }
                pmDdsImage image{pmD3DFormat_A8R8G8B8, side, side, 1, 1, 1, false, false,
                                 reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4};
                pmTexturePackSource source;
                source.name = name;
                pmDds_Write(image, &source.image);
                source.info[0] = side;
                if (scale == 4)
                {
                    // The quarter-size images of all pages are gathered here and written as one
                    // pack after the loops, while the full-size image goes out at once in a pack
                    // of its own.
                    base.push_back(std::move(source));
                    continue;
                }
                char chunk[48];
                std::snprintf(chunk, sizeof(chunk), "d_0_%04u.texpack.w32.chunk", page);
                if (!ttWriteTexturePack({source}, prefix + chunk))
                    return false;
            }
            // The upper bounds are cut to the terrain, so a partly filled page does not write past
            // its row or past the end of pageOfTile.
            for (uint32_t y = py * pt; y < std::min(tilesY, (py + 1) * pt); ++y)
                for (uint32_t x = px * pt; x < std::min(tilesX, (px + 1) * pt); ++x)
                    pageOfTile[size_t(y) * tilesX + x] = page;
        }
    const std::vector<uint8_t> packing = slTerrainTexturePacking_BuildImage(tilesX, tilesY, pageOfTile, pages);
    // The packing image is written last, after the packs holding the pages it refers to.
    return !packing.empty() && ttWriteTexturePack(base, prefix + "d_1.texpack.w32.chunk") &&
           ttWriteWhole(prefix + "TexturePacking_D.w32", packing.data(), packing.size());
}
}  // namespace

// Reads one keyword a line into a fresh layout and stops at the first bad line, which is reported
// with its number. On false the layout may be partly filled and should not be used.
bool ttReadSplatLayout(const std::string& path, ttSplatLayout* layout)
{
    std::ifstream in(path);
    if (!in)
    {
        std::fprintf(stderr, "twterrain: cannot read the splat layout %s\n", path.c_str());
        return false;
    }
    *layout = ttSplatLayout{};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        // Everything from '#' on is dropped. Without one, find gives npos and substr keeps the
        // whole line; a line with nothing left is skipped but still counted.
        const size_t hash = line.find('#');
        std::istringstream words(line.substr(0, hash));
        std::string key;
        if (!(words >> key))
            continue;
        bool ok = true;
        if (key == "seed")
            ok = bool(words >> layout->seed);
        else if (key == "splatlas")
            ok = bool(words >> layout->atlasWidth >> layout->atlasHeight) && layout->atlasWidth > 0 &&
                 layout->atlasHeight > 0 && layout->atlasWidth <= 4096 && layout->atlasHeight <= 4096;
        else if (key == "ground")
        {
            ttSplatGround ground;
            ok = bool(words >> ground.name >> ground.width >> ground.height) && ground.width > 0 && ground.height > 0;
            layout->grounds.push_back(ground);
        }
        else if (key == "scatter")
            ok = bool(words >> layout->scatterMax >> layout->sizeMin >> layout->sizeMax) && layout->scatterMax <= 64 &&
                 layout->sizeMin > 0.0f && layout->sizeMax >= layout->sizeMin;
        else if (key == "choose")
        {
            std::string name;
            ttSplatRule rule;
            ok = bool(words >> name >> rule.heightMin >> rule.heightMax >> rule.slopeMin >> rule.slopeMax) &&
                 rule.heightMin <= rule.heightMax && rule.slopeMin <= rule.slopeMax;
            // The name is looked up among the grounds read so far, so a "choose" line has to
            // follow the "ground" line it names. The rule keeps the ground's index and not its
            // name.
            const auto found = std::find_if(layout->grounds.begin(), layout->grounds.end(),
                                            [&](const ttSplatGround& ground) { return ground.name == name; });
            ok = ok && found != layout->grounds.end();
            rule.ground = ok ? uint32_t(found - layout->grounds.begin()) : 0;
            layout->rules.push_back(rule);
        }
        else if (key == "variation")
            ok = bool(words >> layout->variation >> layout->variationCell) && layout->variation >= 0.0f &&
                 layout->variationCell > 0.0f;
        else if (key == "pages")
            ok = bool(words >> layout->pageTiles >> layout->pageTexels) && layout->pageTiles > 0 &&
                 layout->pageTiles <= 64 && layout->pageTexels >= 4 && layout->pageTexels <= 256;
        else
            ok = false;
        if (!ok)
        {
            std::fprintf(stderr, "twterrain: %s:%d: malformed line \"%s\"\n", path.c_str(), number, line.c_str());
            return false;
        }
    }
    if (layout->grounds.empty() || layout->atlasWidth == 0)
    {
        std::fprintf(stderr, "twterrain: %s needs a splatlas size and at least one ground\n", path.c_str());
        return false;
    }
    return true;
}

// Positions are in tiles from the terrain's corner: (2.5, 0.5) is the centre of tile (2, 0). Rules
// are tried in the layout's order and the first match wins, so narrow rules belong before broad
// ones.
uint32_t ttChooseGround(const ttSplatLayout& layout, const ttTileHeights& heights, float u, float v)
{
    const uint32_t tx = uint32_t(std::max(0.0f, std::floor(u))), ty = uint32_t(std::max(0.0f, std::floor(v)));
    // The fallback when no rule matches, or without rules or heights, steps through the grounds
    // along both axes; two grounds make a checkerboard. Positions left of or before the terrain
    // count as tile 0.
    const uint32_t alternate = layout.grounds.empty() ? 0 : uint32_t((tx + ty) % layout.grounds.size());
    if (layout.rules.empty() || !heights)
        return alternate;
    const float height = heights(u, v);
    const float run = 0.25f;
    const float du = heights(u + run, v) - heights(u - run, v), dv = heights(u, v + run) - heights(u, v - run);
    // Rise over run from samples a quarter tile to either side. With tiles of 32 units the samples
    // are 16 apart, so a difference of 8 along u and none along v gives slope 0.5.
    const float slope = std::sqrt(du * du + dv * dv) / (2.0f * run * layout.tileSize);
    // The noise moves the height the rules see by up to the variation either way, so that borders
    // between height bands wander instead of following a contour line. The slope is left as it is.
    const float shifted =
        height + layout.variation * ttValueNoise(layout.seed ^ 0x9E37u, u / layout.variationCell, v / layout.variationCell);
    // The height range leaves out its upper end, so bands 0 to 10 and 10 to 20 do not both claim
    // 10. The slope range includes both ends.
    for (const ttSplatRule& rule : layout.rules)
        if (shifted >= rule.heightMin && shifted < rule.heightMax && slope >= rule.slopeMin && slope <= rule.slopeMax)
            return rule.ground;
    return alternate;
}

bool ttWriteSplats(uint32_t tilesX, uint32_t tilesY, uint32_t blockTiles, const std::string& prefix,
                   const ttSplatLayout& layout, const std::string& textureFolder, const ttTileHeights& heights)
{
    ttNullDevice device;
    if (!device.IsReady())
        return false;
    // Set before the atlases are exported, as the callback supplies the pixels of their entries;
    // taken back below once the map is about to be emptied.
    slSplatlas::SetPixelSource(ttSplatPixels);
    bool written = true;
    for (char letter : {'D', 'N'})
    {
        slSplatlas atlas(layout.atlasWidth, layout.atlasHeight);
        std::vector<pmTexture*> textures;
        const std::string atlasName = letter == 'D' ? "DiffuseSplatlas" : "NormalSplatlas";
        written = ttBuildSplatlas(layout, letter, textureFolder, &atlas, &textures) &&
                  atlas.Save((prefix + atlasName + ".spl").c_str()) &&
                  atlas.ExportVolumeTexture((prefix + atlasName + ".dds").c_str());
        // Every tile's splats (each also as its own ".tsd" file), then the group.
        std::vector<slSplatData*> tiles(size_t(tilesX) * tilesY, nullptr);
        {
            // The block ends the target's life before the textures it was given are destroyed.
            slSplatTarget target(0, 0, nullptr, pmTextureFormat(10), false);
            for (uint32_t y = 0; y < tilesY && written; ++y)
                for (uint32_t x = 0; x < tilesX && written; ++x)
                {
                    slSplatData*& data = tiles[size_t(y) * tilesX + x];
                    data = ttCaptureTile(layout, target, atlas, textures, x, y, heights);
                    std::vector<uint8_t> bytes;
                    written = data != nullptr && slSplatData::SaveToMemory(data, &bytes) &&
                              ttWriteWhole(slSplatData_TileFileName(prefix.c_str(), x, y, letter),
                                                            bytes.data(), bytes.size());
                }
        }
        // Only the texture objects go here. The decoded images stay in the map, where
        // ttWriteTilePages still needs the diffuse ones.
        ttReleaseTextures(&textures);
        written = written && (letter != 'N' || ttWriteFarNormals(tilesX, tilesY, prefix, layout, atlas, tiles)) &&
                  ttWriteSplatGroup(tilesX, tilesY, blockTiles, prefix, letter, tiles);
        for (slSplatData* data : tiles)
            slSplatData::Destroy(data);
        // Checked only after the channel's textures and tiles have been released, so that a
        // failure leaks neither; tiles not reached by the capture are still null in the vector.
        if (!written)
            break;
    }
    written = written && ttWriteTilePages(tilesX, tilesY, prefix, layout, heights);
    slSplatlas::SetPixelSource(nullptr);
    s_ttSplatImages.clear();
    if (!written)
        std::fprintf(stderr, "twterrain: writing the splats under %s failed\n", prefix.c_str());
    return written;
}

bool ttWriteSplatSeed(const std::string& layoutPath, const std::string& file, char kind)
{
    ttSplatLayout layout;
    if (!ttReadSplatLayout(layoutPath, &layout))
        return false;
    ttNullDevice device;
    slSplatlas atlas(layout.atlasWidth, layout.atlasHeight);
    std::vector<pmTexture*> textures;
    bool written = device.IsReady() && ttBuildSplatlas(layout, 'D', "", &atlas, &textures);
    std::vector<uint8_t> bytes;
    if (written && kind == 'l')
        atlas.SaveToMemory(&bytes);
    else if (written)
    {
        // Tiles (0, 0) to (1, 1): one tile's hunk, or their array of a group in arrays of 2 x 2.
        std::vector<slSplatData*> tiles;
        {
            slSplatTarget target(0, 0, nullptr, pmTextureFormat(10), false);
            for (uint32_t i = 0; i < 4; ++i)
                tiles.push_back(ttCaptureTile(layout, target, atlas, textures, (i + 1) % 2, i / 2));
        }
        if (kind == 's')
            slSplatData::SaveToMemory(tiles[0], &bytes);
        else
        {
            // Four tiles in arrays of 2 x 2 make exactly one array, so the files are the group
            // file and then its single chunk; the chunk is the one kept.
            std::vector<slTerrainSplatGroupFile> files;
            if (slTerrainTileSplatGroup_BuildFiles(2, 2, 2, 2, tiles.data(), "", 'D', &files) && files.size() == 2)
                bytes = files[1].bytes;
        }
        for (slSplatData* data : tiles)
            slSplatData::Destroy(data);
    }
    ttReleaseTextures(&textures);
    s_ttSplatImages.clear();
    return written && !bytes.empty() && ttWriteWhole(file, bytes.data(), bytes.size());
}
