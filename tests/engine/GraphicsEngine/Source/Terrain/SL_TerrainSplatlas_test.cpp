// The splatlas: layer insertion, packing and layer counts, atlas coordinates, the file with its
// malformed forms, and the volume export read back through the DDS reader.
#include <gtest/gtest.h>

#include "PM_DDS.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "SL_TerrainSplatTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/SL_TerrainGeometry.h"
#include "Terrain/SL_TerrainSplatlas.h"
#include "Terrain/SL_TerrainTextureCacheTiles.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <set>
#include <vector>

namespace
{
// The tests take slSplatlas from placing rectangles in a single layer, through packing and saving,
// to the pixels of a written DDS volume. The fixture supplies a null device, the captured log and
// a temporary folder, and it keeps the textures that the splatlas entries refer to alive until
// TearDown. An export asks the pixel source set on the class, here SplatlasTestPixels, for each
// entry's texels, so a test sets the source and its colours before building a volume. The layer
// and decoding tests need no fixture, and the last test reads files that the data build has
// written.
class SplatlasTest : public ::testing::Test
{
protected:
    // This runs while the fixture's members still exist, so the textures go before the device
    // does. The pixel source is static state shared by all splatlases, and without the reset one
    // test's source would still be set in the next.
    void TearDown() override
    {
        slSplatlas::SetPixelSource(nullptr);
        for (pmTexture* texture : textures)
            pmTexture_Destroy(texture);
    }
    // The fixture owns the returned texture, so a test must not destroy it. Every texel is the
    // same grey, since the tests look at names and sizes and the export takes its colours from
    // s_splatlasTestColours instead.
    pmTexture* Texture(const char* name, uint32_t w, uint32_t h)
    {
        textures.push_back(slSplatTest_NamedTexture(name, w, h, 0xFF808080u));
        return textures.back();
    }

    // Members are built from the top and destroyed from the bottom, so the device is there before
    // the first texture is made and outlives the log scope.
    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
    // These stand in the order of the Texture calls, which a test may rely on: textures[0] is the
    // first one it asked for.
    std::vector<pmTexture*> textures;
};

// Each texture's pixels for the export: a solid colour per name.
std::map<std::string, uint32_t> s_splatlasTestColours;

// A name without a colour, or an entry without a texture such as one loaded from a file, is
// refused before anything is written to the outputs. The size is the texture's own, not that of
// the entry's box, so the caller has to filter when the two differ.
bool SplatlasTestPixels(const slSplatlasEntry& entry, std::vector<uint32_t>* argb, uint32_t* w, uint32_t* h)
{
    const auto found = s_splatlasTestColours.find(entry.name);
    if (found == s_splatlasTestColours.end() || entry.texture == nullptr)
        return false;
    *w = pmTexture_GetWidth(entry.texture);
    *h = pmTexture_GetHeight(entry.texture);
    argb->assign(size_t(*w) * *h, found->second);
    return true;
}
}  // namespace

TEST(SplatlasLayer, TheInsertionExampleStepByStep)
{
    struct Step
    {
        uint32_t w, h;
        bool fits;
        uint32_t x, y;
    };
    // The seventh step fails because the lower left quarter, the last one open, already holds
    // three smaller pieces. The eighth step shows that the refusal cost nothing: the strip 512
    // wide and 256 high at row 768 is still free and is handed out.
    const Step steps[] = {{512, 512, true, 0, 0},     {512, 512, true, 512, 0},   {256, 256, true, 0, 512},
                          {128, 256, true, 256, 512}, {128, 128, true, 384, 512}, {512, 512, true, 512, 512},
                          {512, 512, false, 0, 0},    {512, 256, true, 0, 768}};
    slSplatlasLayer layer(1024, 1024);
    for (const Step& step : steps)
    {
        // No step expects 99, so an Insert that reports success without setting the position is
        // caught.
        uint32_t x = 99, y = 99;
        ASSERT_EQ(layer.Insert(step.w, step.h, &x, &y), step.fits) << step.w << " x " << step.h;
        if (step.fits)
        {
            EXPECT_EQ(x, step.x) << step.w << " x " << step.h;
            EXPECT_EQ(y, step.y) << step.w << " x " << step.h;
        }
    }
    // The seven placed rectangles cover 1032192 of the layer's 1048576 texels. The 16384 left are
    // one square of 128 x 128 at (384, 640), so the loop below can succeed once at most before the
    // layer counts as full.
    EXPECT_FALSE(layer.IsFull());
    uint32_t x, y;
    EXPECT_FALSE(layer.Insert(2048, 16, &x, &y)) << "wider than the layer";
    // Filling the rest makes it full.
    while (layer.Insert(128, 128, &x, &y))
    {
    }
    EXPECT_TRUE(layer.IsFull());
}

TEST_F(SplatlasTest, OneLargeAndFourSmallTexturesFillTwoLayers)
{
    slSplatlas atlas(512, 512);
    const char* small[4] = {"s0", "s1", "s2", "s3"};
    for (const char* name : small)
        atlas.AddTexture(Texture(name, 256, 256));
    atlas.AddTexture(Texture("big", 512, 512));
    atlas.AddTexture(Texture("BIG", 512, 512));  // the same name without regard to case
    atlas.AddTexture(Texture("huge", 1024, 256));
    EXPECT_NE(scope.LogText().find("Texture \"huge\" has dimensions (1024 256) which doesn't fit in the splatlas (512 512)"),
              std::string::npos);
    // Seven textures were offered: "BIG" is taken as "big" again and "huge" is wider than a layer,
    // which leaves the four small ones and "big".
    ASSERT_EQ(atlas.GetEntryCount(), 5u);
    atlas.Pack();
    const slSplatlasEntry* big = atlas.FindTexture("Big");
    ASSERT_NE(big, nullptr);
    // "big" was added last but gets the first layer, so the packing does not simply follow the
    // order of addition. The four small ones then fill layer 1 exactly, and among equal sizes the
    // order of addition does hold.
    EXPECT_EQ(big->layer, 0);
    const float places[4][2] = {{0, 0}, {256, 0}, {0, 256}, {256, 256}};
    for (int i = 0; i < 4; ++i)
    {
        const slSplatlasEntry* entry = atlas.FindTexture(small[i]);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->layer, 1) << small[i];
        EXPECT_EQ(entry->x, places[i][0]) << small[i];
        EXPECT_EQ(entry->y, places[i][1]) << small[i];
    }
    EXPECT_EQ(atlas.GetUsedLayers(), 2u);
    EXPECT_EQ(atlas.GetLayerCount(), 2u);

    // PackLinear: one layer each, no rounding.
    atlas.PackLinear();
    // Pack would round five used layers up to eight, whereas the linear form keeps the plain count
    // and puts each entry at the corner of the layer with its own index.
    EXPECT_EQ(atlas.GetLayerCount(), 5u);
    EXPECT_EQ(atlas.GetEntry(4)->layer, 4);
    EXPECT_EQ(atlas.GetEntry(4)->x, 0.0f);

    // The texture at index 0 is "s0". Removal takes only the entry away and must leave the texture
    // itself alone, as TearDown still destroys it. The second call finds no entry and only logs.
    atlas.RemoveTexture(textures[0]);
    EXPECT_EQ(atlas.FindTexture("s0"), nullptr);
    atlas.RemoveTexture(textures[0]);
    EXPECT_NE(scope.LogText().find("slSplatlas::RemoveTexture called to remove a texture not in Splatlas!"),
              std::string::npos);
}

TEST_F(SplatlasTest, LayerCountsRoundUpToPowersOfTwoAndManyLayersAreReported)
{
    struct Case
    {
        uint32_t used, count;
    };
    // Zero stays zero and an exact power stays as it is, so 4 gives 4, while 5 gives 8 and 513
    // gives 1024.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{4, 4}, Case{5, 8}, Case{513, 1024}})
        EXPECT_EQ(slSplatlas_LayerCountFor(c.used), c.count) << c.used;
    // This helper gives the power strictly above its argument, so 4 becomes 8 here although four
    // used layers need only four.
    EXPECT_EQ(slSplatlas_NextPowerOfTwo(4), 8u);
    EXPECT_EQ(slSplatlas_NextPowerOfTwo(1), 2u);

    // Three full-size textures: three used layers, a volume of four.
    slSplatlas three(64, 64);
    for (const char* name : {"a", "b", "c"})
        three.AddTexture(Texture(name, 64, 64));
    three.Pack();
    EXPECT_EQ(three.GetUsedLayers(), 3u);
    EXPECT_EQ(three.GetLayerCount(), 4u);
    float uvw[3];
    three.FindTexture("c")->GetAtlasCoordinates(three, 0.5f, 0.5f, uvw);
    // The third coordinate aims at the middle of the layer, (2 + 0.5) / 4 = 0.625. It divides by
    // the rounded count of four, which is the depth of the volume, and not by the three used
    // layers, which would give about 0.833.
    EXPECT_FLOAT_EQ(uvw[2], 0.625f) << "layer 2 of 4";
    EXPECT_FLOAT_EQ(uvw[0], 0.5f);

    slSplatlas many(4, 4);
    // Each texture fills a whole layer, so 513 of them use 513 layers. That is the smallest number
    // whose rounded count exceeds 512 and so brings the warning.
    for (int i = 0; i < 513; ++i)
        many.AddTexture(Texture(("t" + std::to_string(i)).c_str(), 4, 4));
    many.Pack();
    EXPECT_EQ(many.GetUsedLayers(), 513u);
    EXPECT_EQ(many.GetLayerCount(), 1024u);
    EXPECT_NE(scope.LogText().find("Splatlas packed with 1024 layers. Having more than 512 is likely to fail on target "
                                   "platforms, or not even export!"),
              std::string::npos);
}

TEST_F(SplatlasTest, PackedAdditionsTakeTheSourcePlacementRescaled)
{
    slSplatlas source(512, 512);
    source.AddTexture(Texture("big", 512, 512));
    source.AddTexture(Texture("small", 256, 256));
    source.Pack();
    slSplatlas half(256, 256);
    // The source has "big" on layer 0 and "small" on layer 1 in a box 256 wide. The new splatlas
    // is half as wide, so the box is scaled by 256 / 512 and becomes 128 wide, on the same layer.
    half.AddTexturePacked(Texture("small_low", 128, 128), &source, source.FindTexture("small"));
    ASSERT_EQ(half.GetEntryCount(), 1u);
    const slSplatlasEntry* entry = half.GetEntry(0);
    EXPECT_EQ(entry->layer, 1);
    EXPECT_EQ(entry->x, 0.0f);
    EXPECT_EQ(entry->width, 128.0f);
    // The count is the source's two layers, although this splatlas has a single entry. Both can
    // then be sampled with the same third coordinate.
    EXPECT_EQ(half.GetLayerCount(), source.GetLayerCount());
    half.AddTexturePacked(nullptr, &source, source.FindTexture("small"));
    EXPECT_NE(scope.LogText().find("Attempted to AddTexturePacked, but invalid texture passed in!"), std::string::npos);
    half.AddTexturePacked(Texture("other", 8, 8), &source, nullptr);
    EXPECT_NE(scope.LogText().find("Attempted to AddTexturePacked, but splatlas texture not passed in for matching!"),
              std::string::npos);
    EXPECT_EQ(half.GetEntryCount(), 1u);
}

TEST_F(SplatlasTest, TheFileRoundTripsAndMalformedFilesChangeNothing)
{
    slSplatlas atlas(512, 512);
    atlas.AddTexture(Texture("ground_grass", 256, 256));
    atlas.AddTexture(Texture("ground_mud", 512, 512));
    atlas.Pack();
    std::vector<uint8_t> bytes;
    atlas.SaveToMemory(&bytes);
    // The parts are a byte-order byte, a header of five words, seven words for each entry, and the
    // names of 12 and 10 characters without a terminator, 99 bytes in all.
    ASSERT_EQ(bytes.size(), 1u + 20u + 2u * 28u + 12u + 10u);

    slSplatlas loaded;
    ASSERT_TRUE(loaded.LoadFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(loaded.GetWidth(), 512u);
    EXPECT_EQ(loaded.GetLayerCount(), 2u);
    EXPECT_EQ(loaded.GetUsedLayers(), 2u);
    ASSERT_EQ(loaded.GetEntryCount(), 2u);
    const slSplatlasEntry* grass = loaded.FindTexture("GROUND_GRASS");
    ASSERT_NE(grass, nullptr);
    // Textures are not part of the file, so a loaded entry has its name and placement but a null
    // texture.
    EXPECT_EQ(grass->texture, nullptr);
    EXPECT_EQ(grass->layer, atlas.FindTexture("ground_grass")->layer);
    EXPECT_EQ(grass->width, 256.0f);

    // A byte-swapped file reads the same.
    std::vector<uint8_t> swapped(bytes);
    swapped[0] = 1;
    // The five header words start at offset 1, right after the byte-order byte, and so are not
    // aligned to four bytes.
    for (size_t i = 1; i + 4 <= 21; i += 4)
        std::reverse(swapped.begin() + ptrdiff_t(i), swapped.begin() + ptrdiff_t(i + 4));
    size_t at = 21;
    for (int e = 0; e < 2; ++e)
    {
        for (int w = 0; w < 7; ++w, at += 4)
            std::reverse(swapped.begin() + ptrdiff_t(at), swapped.begin() + ptrdiff_t(at + 4));
        // The entry's last word is the length of its name and has just been reversed, so it is
        // turned back before it is used as a step. The name's characters are single bytes and stay
        // as they are. The walk goes from 21 to 61 and ends at 99, the end of the file.
        uint32_t length;
        std::memcpy(&length, &swapped[at - 4], 4);
        at += __builtin_bswap32(length);
    }
    slSplatlas fromSwapped;
    ASSERT_TRUE(fromSwapped.LoadFromMemory(swapped.data(), swapped.size()));
    EXPECT_EQ(fromSwapped.FindTexture("ground_mud")->width, 512.0f);

    // Malformed forms leave the loaded splatlas as it was.
    struct Spoil
    {
        const char* what;
        size_t offset;
        uint32_t value;
        size_t keep;  // bytes kept (0: all)
    };
    // Offset 1 is the version, 17 the header's last word with the entry count, and 21 + 24 the
    // first entry's name length. The cuts at 30, 96 and 9 bytes end inside the first entry, the
    // last name and the header.
    const Spoil spoils[] = {{"version 2", 1, 2, 0},
                            {"an entry count past the data", 17, 0x7FFFFFFF, 0},
                            {"a name length past the data", 21 + 24, 0xFFFFFF00u, 0},
                            {"cut inside an entry", 0, 0, 30},
                            {"cut inside the last name", 0, 0, bytes.size() - 3},
                            {"cut inside the header", 0, 0, 9}};
    for (const Spoil& spoil : spoils)
    {
        std::vector<uint8_t> bad(bytes);
        if (spoil.keep != 0)
            bad.resize(spoil.keep);
        else
            std::memcpy(&bad[spoil.offset], &spoil.value, 4);
        // The splatlas already holds two good entries, so a load that stored anything before it
        // had checked the whole file would show in the checks below.
        EXPECT_FALSE(loaded.LoadFromMemory(bad.data(), bad.size())) << spoil.what;
        EXPECT_NE(scope.LogText().find("slSplatlas::Load: "), std::string::npos) << spoil.what;
        EXPECT_EQ(loaded.GetEntryCount(), 2u) << spoil.what;
        EXPECT_NE(loaded.FindTexture("ground_grass"), nullptr) << spoil.what;
    }
    // An entry of another version keeps its defaults; the next entry follows its version word.
    std::vector<uint8_t> odd(bytes.begin(), bytes.begin() + 21);
    const uint32_t two = 2;
    odd.insert(odd.end(), reinterpret_cast<const uint8_t*>(&two), reinterpret_cast<const uint8_t*>(&two) + 4);
    // The header still announces two entries, but the first is now a lone version word. The second
    // is copied from offset 61, past the first one's 28 bytes and 12 characters, so a reader that
    // skipped a full entry would lose its place.
    odd.insert(odd.end(), bytes.begin() + 21 + 28 + 12, bytes.end());
    ASSERT_TRUE(loaded.LoadFromMemory(odd.data(), odd.size()));
    // A layer of -1 marks an entry without a placement.
    EXPECT_EQ(loaded.GetEntry(0)->layer, -1);
    EXPECT_TRUE(loaded.GetEntry(0)->name.empty());
    EXPECT_EQ(loaded.GetEntry(1)->name, "ground_mud");

    // Through a file.
    const std::string path = scope.Prefix() + "atlas.spl";
    ASSERT_TRUE(atlas.Save(path.c_str()));
    slSplatlas fromFile;
    EXPECT_TRUE(fromFile.Load(path.c_str()));
    EXPECT_EQ(fromFile.GetEntryCount(), 2u);
    EXPECT_FALSE(fromFile.Load((scope.Prefix() + "missing.spl").c_str()));
    EXPECT_EQ(fromFile.GetEntryCount(), 2u);
}

TEST_F(SplatlasTest, TheVolumeExportHoldsEveryPlacedTextureInItsBox)
{
    // Blue has an alpha of 0x80, so the export is also seen to keep alpha and not to force it to
    // opaque.
    s_splatlasTestColours = {{"red", 0xFFFF0000u}, {"green", 0xFF00FF00u}, {"blue", 0x800000FFu}, {"unread", 0}};
    slSplatlas::SetPixelSource(SplatlasTestPixels);
    slSplatlas atlas(64, 64);
    atlas.AddTexture(Texture("red", 64, 64));
    atlas.AddTexture(Texture("green", 32, 32));
    atlas.AddTexture(Texture("blue", 32, 16));
    atlas.Pack();
    slSplatlas wide(128, 128);
    const std::string path = scope.Prefix() + "splatlas.dds";
    ASSERT_TRUE(atlas.ExportVolumeTexture(path.c_str()));

    std::vector<uint8_t> file;
    ASSERT_TRUE(slTerrainFile_ReadWhole(path, &file));
    pmDdsImage image{};
    const char* reason = nullptr;
    ASSERT_TRUE(pmDds_Parse(file.data(), file.size(), &image, &reason)) << reason;
    EXPECT_TRUE(image.volume);
    EXPECT_EQ(image.format, uint32_t(pmD3DFormat_A8R8G8B8));
    EXPECT_EQ(image.width, 64u);
    // Red fills layer 0 by itself, and green and blue share layer 1.
    EXPECT_EQ(image.depth, 2u);
    EXPECT_EQ(image.levels, 1u);
    auto texel = [&](uint32_t x, uint32_t y, uint32_t layer) {
        uint32_t v;
        // Layers follow each other without padding, 64 rows of 64 texels of four bytes each. The
        // copy avoids reading a word through a byte pointer that may not be aligned.
        std::memcpy(&v, image.data + ((size_t(layer) * 64 + y) * 64 + x) * 4, 4);
        return v;
    };
    for (const char* name : {"red", "green", "blue"})
    {
        const slSplatlasEntry* entry = atlas.FindTexture(name);
        // The box excludes its right and lower edges. Every third texel is enough for a solid
        // colour, and in the 64 wide box the steps still reach the last column, 63.
        for (uint32_t y = uint32_t(entry->y); y < uint32_t(entry->y + entry->height); y += 3)
            for (uint32_t x = uint32_t(entry->x); x < uint32_t(entry->x + entry->width); x += 3)
                ASSERT_EQ(texel(x, y, uint32_t(entry->layer)), s_splatlasTestColours[name]) << name << " " << x << "," << y;
    }
    EXPECT_EQ(texel(63, 63, 1), 0u) << "outside every box";

    // A packed entry whose box (64 x 64) differs from its texture (32 x 32) is filtered into it.
    wide.AddTexturePacked(Texture("half", 32, 32), &atlas, atlas.FindTexture("green"));
    // Green's box is 32 wide in a splatlas of 64, so in one of 128 it doubles to 64, twice the
    // width of the new texture.
    EXPECT_EQ(wide.GetEntry(0)->width, 64.0f);
    std::vector<uint32_t> volume;
    // The colour has to be known before the volume is built, or the pixel source refuses the
    // entry. As it is solid, filtering must return exactly the same value.
    s_splatlasTestColours["half"] = 0xFF204060u;
    ASSERT_TRUE(wide.BuildVolume(&volume));
    const slSplatlasEntry* half = wide.GetEntry(0);
    EXPECT_EQ(volume[(size_t(half->layer) * 128 + uint32_t(half->y) + 5) * 128 + uint32_t(half->x) + 5], 0xFF204060u);

    // An empty splatlas has no volume.
    slSplatlas empty(64, 64);
    // Without entries there are no layers, and the export reports failure for a volume of depth
    // zero.
    EXPECT_FALSE(empty.ExportVolumeTexture((scope.Prefix() + "empty.dds").c_str()));
}

TEST(SplatlasDds, DecodingGivesTheBlockColours)
{
    // One DXT1 block: colour 0 pure red (0xF800), colour 1 pure blue (0x001F), indices 0,1,2,3 along the
    // first row and 0 elsewhere.
    uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    pmDdsImage image{pmD3DFormat_DXT1, 4, 4, 1, 1, 1, false, false, block, sizeof(block)};
    std::vector<uint32_t> argb;
    ASSERT_TRUE(pmDds_DecodeLevel0(image, &argb));
    EXPECT_EQ(argb[0], 0xFFFF0000u);
    EXPECT_EQ(argb[1], 0xFF0000FFu);
    // Colour 0 is the larger number, so the block has four colours. Index 2 is two thirds red and
    // one third blue, 170 and 85 or 0xAA and 0x55, and index 3 is the reverse.
    EXPECT_EQ(argb[2], 0xFFAA0055u);
    EXPECT_EQ(argb[3], 0xFF5500AAu);
    EXPECT_EQ(argb[15], 0xFFFF0000u);
    // DXT5 alpha: endpoints 255 and 0, index 1 everywhere gives 0; the colour block as above.
    uint8_t dxt5[16] = {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    // The alpha indices take three bits each, and the bytes 0x49, 0x92, 0x24 are 001 repeated for
    // eight texels. The colour indices are all 0 here, so every texel is red with an alpha of 0.
    image = {pmD3DFormat_DXT5, 4, 4, 1, 1, 1, false, false, dxt5, sizeof(dxt5)};
    ASSERT_TRUE(pmDds_DecodeLevel0(image, &argb));
    EXPECT_EQ(argb[0], 0x00FF0000u);
    // One DXT5 block takes 16 bytes, so with 8 the decoder has to refuse before it reads past the
    // data.
    image.dataSize = 8;
    EXPECT_FALSE(pmDds_DecodeLevel0(image, &argb)) << "short data";
}

TEST_F(SplatlasTest, TheDemoSplatlasesHoldEveryGroundInItsBox)
{
    const std::string directory = twBinaryDir() + "/data/levels/demo/";
    const std::string textures = twBinaryDir() + "/data/textures/";
    // The demo's six grounds (data/levels/demo/splats.txt): each box holds its texture's first
    // level texel for texel, the diffuse ones with detail (no flat colour); the normals as their
    // DXT1 sources decode, the rock's and the woods' with relief, the others flat.
    for (const char* name : {"DiffuseSplatlas", "NormalSplatlas"})
    {
        const bool diffuse = std::string(name) == "DiffuseSplatlas";
        slSplatlas atlas;
        ASSERT_TRUE(atlas.Load((directory + name + ".spl").c_str())) << "the data build writes " << name;
        ASSERT_EQ(atlas.GetEntryCount(), 6u);
        std::vector<uint8_t> file;
        ASSERT_TRUE(slTerrainFile_ReadWhole(directory + name + ".dds", &file));
        pmDdsImage image{};
        const char* reason = nullptr;
        ASSERT_TRUE(pmDds_Parse(file.data(), file.size(), &image, &reason)) << reason;
        ASSERT_TRUE(image.volume);
        ASSERT_EQ(image.depth, atlas.GetLayerCount());
        for (size_t e = 0; e < atlas.GetEntryCount(); ++e)
        {
            const slSplatlasEntry* entry = atlas.GetEntry(e);
            // An unplaced entry's -1 would become a huge offset once converted to size_t below, so
            // the test stops here first.
            ASSERT_GE(entry->layer, 0);
            std::vector<uint8_t> sourceFile;
            pmDdsImage source{};
            ASSERT_TRUE(slTerrainFile_ReadWhole(textures + entry->name + ".dds", &sourceFile)) << entry->name;
            ASSERT_TRUE(pmDds_Parse(sourceFile.data(), sourceFile.size(), &source, &reason)) << reason;
            // Box and texture must have the same size, since the comparison below goes texel by
            // texel without filtering.
            ASSERT_EQ(source.width, uint32_t(entry->width));
            ASSERT_EQ(source.height, uint32_t(entry->height));
            std::vector<uint32_t> decoded;
            // The diffuse sources are compared as stored, four bytes a texel, while the normals
            // come as blocks and have to be decoded first.
            if (!diffuse)
            {
                ASSERT_TRUE(pmDds_DecodeLevel0(source, &decoded)) << entry->name;
            }
            std::set<uint32_t> distinct;
            for (uint32_t y = 0; y < uint32_t(entry->height); ++y)
                for (uint32_t x = 0; x < uint32_t(entry->width); ++x)
                {
                    uint32_t v;
                    const size_t at = (size_t(entry->layer) * image.height + uint32_t(entry->y) + y) * image.width +
                                      uint32_t(entry->x) + x;
                    std::memcpy(&v, image.data + at * 4, 4);
                    uint32_t expected = 0;
                    if (diffuse)
                        std::memcpy(&expected, source.data + (size_t(y) * source.width + x) * 4, 4);
                    else
                        expected = decoded[size_t(y) * source.width + x];
                    distinct.insert(v);
                    // Each channel is compared separately, and as signed numbers, because an
                    // unsigned difference would wrap when the expected value is the larger.
                    // Diffuse texels must match exactly, while normals may be off by 8 in a
                    // channel.
                    for (int shift = 0; shift < 32; shift += 8)
                    {
                        ASSERT_LE(std::abs(int32_t(v >> shift & 0xFF) - int32_t(expected >> shift & 0xFF)),
                                  diffuse ? 0 : 8)
                            << name << " " << entry->name << " at " << x << ", " << y;
                    }
                }
            const std::string ground = entry->name;
            // The names decide which normals must have relief: those containing "rock" or "forest"
            // need at least 16 different texels, the other normals exactly one.
            if (diffuse || ground.find("rock") != std::string::npos || ground.find("forest") != std::string::npos)
            {
                EXPECT_GE(distinct.size(), 16u) << entry->name << " is a flat colour";
            }
            else
                EXPECT_EQ(distinct.size(), 1u) << entry->name << " is flat";
        }
    }
    // The diffuse channel's tile pages: every tile on a page that holds it.
    std::vector<uint8_t> packingFile;
    ASSERT_TRUE(slTerrainFile_ReadWhole(directory + "TexturePacking_D.w32", &packingFile));
    // The packing is resolved inside this memory and the result points into it, so the image is
    // freed only after the last page has been checked.
    uint8_t* image = slTerrainImage_Allocate(packingFile.size());
    std::memcpy(image, packingFile.data(), packingFile.size());
    const slTerrainTexturePacking* packing = slTerrainTexturePacking_Resolve(image, packingFile.size());
    ASSERT_NE(packing, nullptr);
    EXPECT_EQ(packing->mapWidth, 16);
    // The map has 16 x 64 = 1024 tiles and a page holds 4 x 4 of them, which makes 64 pages.
    EXPECT_EQ(packing->pageCount, 64u);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            // The map is stored row by row with 16 tiles a row, so tile (5, 2) is entry 5 + 2 * 16
            // = 37.
            const slTerrainTexturePage& page = packing->pages[packing->pageOfTile[x + y * 16]];
            EXPECT_TRUE(x >= page.firstColumn && x < page.firstColumn + 4 && y >= page.firstRow && y < page.firstRow + 4);
        }
    slTerrainImage_Free(image);
}
