/*
 * Follows a sky from its source text to the files the tool writes. The text and the grey maps it
 * names become byte channels, which clSky_Build turns, with the generation properties, into a
 * density map image and a population image. Both are flat blocks that have to be copied to aligned
 * memory and resolved before their records can be read. The tests go from refused input, through a
 * small sky built in the process, to the demo data and the tool run as a separate process.
 */
#include "CL_Sky.h"
#include "CL_Tool.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "SL_Cloud.h"
#include "SL_CloudDensityMap.h"
#include "SL_CloudGenerationProperties.h"
#include "SL_CloudParticleGroup.h"
#include "SL_Clouds.h"
#include "SL_CloudsPopulation.h"
#include "Maths/MA_Matrix.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The bytes end with the text, without a terminating zero, so a truncated map really ends where
// its literal does.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An image in an aligned block, resolved.
struct SkyLoaded
{
    uint8_t* block = nullptr;
    void* root = nullptr;
    // The copy gives the image a start aligned to 16 bytes and leaves the caller's vector as it
    // was, so the same bytes can be loaded again later. The root must not be used once this object
    // is gone, since the destructor frees the block.
    explicit SkyLoaded(const std::vector<uint8_t>& image)
    {
        block = static_cast<uint8_t*>(mem_AllocateAligned(image.size(), 16));
        std::memcpy(block, image.data(), image.size());
        root = crInPlaceDataBuilder::Resolve(block, image.size());
    }
    ~SkyLoaded() { mem_Free(block); }
};

std::string SourceDir()
{
    const char* dir = std::getenv("TW_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}
}  // namespace

TEST(CloudSky, BadSourcesAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"channel blobs\n", "line 1: the size line must come first"},
        {"size 0 4\n", "line 1: expected: size <width> <height>, each 1..4096"},
        {"size 5000 4\n", "line 1: expected: size <width> <height>, each 1..4096"},
        {"size 4 4\nsize 4 4\n", "line 2: a second size line"},
        {"size 4 4\n", "line 1: no channel"},
        {"size 4 4\nblob 1 1 1 10\n", "line 2: a blob outside a blobs channel"},
        {"size 4 4\nchannel blobs\nblob 1 1 0 10\n", "line 3: expected: blob <x> <y> <sigma above 0> <peak 0..255>"},
        {"size 4 4\nchannel blobs\nblob 1 1 2 300\n", "line 3: expected: blob <x> <y> <sigma above 0> <peak 0..255>"},
        {"size 4 4\nchannel blobs\nblob 1 1 nan 30\n", "line 3: expected: blob <x> <y> <sigma above 0> <peak 0..255>"},
        {"size 4 4\nchannel dots\n", "line 2: expected: channel blobs | channel pgm <file>"},
        {"size 4 4\nchannel pgm\n", "line 2: expected: channel pgm <file>"},
        {"size 4 4\nchannel pgm missing.pgm\n", "line 2: cannot read missing.pgm"},
        {"size 4 4\nchannel blobs\nchannel blobs\nchannel blobs\nchannel blobs\nchannel blobs\n",
         "line 6: more than four channels"},
        {"size 4 4 4\n", "line 1: unexpected '4'"},
        {"size 4 4\ncloud 1\n", "line 2: unknown word 'cloud'"},
    };
    for (const Case& c : cases)
    {
        clSkyImages images;
        std::string error;
        EXPECT_FALSE(clSky_ReadSource(c.source, ".", &images, &error)) << c.source;
        EXPECT_EQ(error, c.error) << c.source;
    }
}

TEST(CloudSky, GreyMapsAreReadAndScaled)
{
    std::vector<uint8_t> pixels;
    std::string error;
    // Values are scaled to 0..255 and rounded to the nearest: with a most value of 10, 5 gives
    // 127.5 and so 128, and 3 gives 76.5 and so 77. The comment line inside the header is skipped.
    ASSERT_TRUE(clSky_ReadPgm(Bytes("P2\n# grey\n2 2\n10\n0 5\n10 3\n"), 2, 2, &pixels, &error)) << error;
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 128, 255, 77}));
    // In the binary form a single white space byte ends the header and the raw pixels follow at
    // once. A most value of 255 leaves them unchanged.
    std::vector<uint8_t> binary = Bytes("P5 3 1 255\n");
    binary.insert(binary.end(), {7, 0, 255});
    ASSERT_TRUE(clSky_ReadPgm(binary, 3, 1, &pixels, &error)) << error;
    EXPECT_EQ(pixels, (std::vector<uint8_t>{7, 0, 255}));

    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // One pixel byte where 3 x 1 needs three.
    std::vector<uint8_t> shortBinary = Bytes("P5 3 1 255\n");
    shortBinary.push_back(1);
    // The width 99999999999 does not fit in 32 bits and counts as a malformed header, not as a
    // size mismatch. A most value of 0 would leave nothing to scale by, and one of 256 would need
    // more than a byte per pixel.
    const Case cases[] = {
        {Bytes("P6 2 2 255\n"), "not a grey map (P5 or P2)"},
        {Bytes(""), "not a grey map (P5 or P2)"},
        {Bytes("P2 2 x 255\n"), "a malformed grey map header"},
        {Bytes("P2 2 2\n"), "a malformed grey map header"},
        {Bytes("P2 99999999999 2 255\n"), "a malformed grey map header"},
        {Bytes("P2 3 2 255\n"), "a grey map of 3 x 2 where the size is 2 x 2"},
        {Bytes("P2 2 2 0\n0 0 0 0\n"), "a grey map's most value must lie in 1..255"},
        {Bytes("P2 2 2 256\n0 0 0 0\n"), "a grey map's most value must lie in 1..255"},
        {Bytes("P2 2 2 9\n0 1 2\n"), "the grey map holds fewer pixels than its size"},
        {Bytes("P2 2 2 9\n0 1 2 10\n"), "a grey map value above its most value"},
        {shortBinary, "the grey map holds fewer pixels than its size"},
    };
    for (const Case& c : cases)
    {
        // The truncated binary map is 3 x 1 and the other cases are asked for as 2 x 2. Its
        // message is shared with a truncated text map, so the second byte, '5' or '2', tells them
        // apart. The message is compared first, which keeps bytes[1] from being read in the case
        // with no bytes.
        const uint32_t w = c.error == std::string("the grey map holds fewer pixels than its size") && c.bytes[1] == '5'
                               ? 3
                               : 2;
        const uint32_t h = w == 3 ? 1 : 2;
        EXPECT_FALSE(clSky_ReadPgm(c.bytes, w, h, &pixels, &error));
        EXPECT_EQ(error, c.error);
    }
}

// A source's channels become the map's; the images are the same from run to run and read back.
TEST(CloudSky, BuildsTheSameMapAndPopulationEachRun)
{
    twScopedTempDir dir;
    {
        // The inner scope closes the stream, so the whole band is on disk before the source that
        // names it is read.
        std::ofstream pgm(dir.Path() + "/band.pgm", std::ios::binary);
        pgm << "P5 256 256 255\n";
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                pgm.put(char(x > 90 && x < 170 ? 240 : 0));
    }
    const std::string source = "size 256 256\n"
                               "channel blobs\nblob 80 80 20 250\nblob 190 170 25 240\n"
                               "channel pgm band.pgm\n";
    clSkyImages images;
    std::string error;
    ASSERT_TRUE(clSky_ReadSource(source, dir.Path(), &images, &error)) << error;
    ASSERT_EQ(images.channels.size(), 2u);
    // Pixels are stored row by row, so this is the centre of the first blob, where it reaches its
    // peak of 250. The second blob is about 142 pixels away, more than five times its sigma of 25,
    // and adds nothing that survives rounding.
    EXPECT_EQ(images.channels[0][80 * 256 + 80], 250);
    // Column 100 lies in the band, which covers columns 91 to 169 in every row.
    EXPECT_EQ(images.channels[1][10 * 256 + 100], 240);

    clToolDatabase database;
    slCloudGenerationProperties properties;
    properties.ParticleSpacingModifier = 6.0f;
    std::vector<uint8_t> maps[2], populations[2];
    uint32_t clouds[2] = {};
    for (int run = 0; run < 2; ++run)
        ASSERT_TRUE(clSky_Build(images, properties, &maps[run], &populations[run], &clouds[run], &error)) << error;
    // Within one process the image layout follows the records' addresses; the contents match.
    ASSERT_EQ(maps[0].size(), maps[1].size());
    ASSERT_EQ(populations[0].size(), populations[1].size());
    ASSERT_EQ(clouds[0], clouds[1]);
    ASSERT_GT(clouds[0], 1u);
    {
        // Both images are resolved and compared record by record, because their raw bytes may
        // differ in layout.
        SkyLoaded a(populations[0]), b(populations[1]);
        const auto* pa = static_cast<const slCloudsPopulation*>(a.root);
        const auto* pb = static_cast<const slCloudsPopulation*>(b.root);
        ASSERT_TRUE(pa != nullptr && pb != nullptr);
        for (uint32_t i = 0; i < clouds[0]; ++i)
        {
            const slCloud* ca = pa->GetSlot(i).cloud.Get();
            const slCloud* cb = pb->GetSlot(i).cloud.Get();
            EXPECT_EQ(std::memcmp(&ca->GetWorldTransform(), &cb->GetWorldTransform(), sizeof(maMatrix4x4)), 0);
            const slCloudParticleGroup* ga = ca->GetGroup(0);
            const slCloudParticleGroup* gb = cb->GetGroup(0);
            // Equal sizes are required before the bytes are compared, or memcmp could read past
            // the shorter buffer.
            ASSERT_EQ(ga->GetVertexDataSize(), gb->GetVertexDataSize());
            EXPECT_EQ(std::memcmp(ga->GetLocalVertexData(), gb->GetLocalVertexData(), ga->GetVertexDataSize()), 0);
        }
    }

    SkyLoaded map(maps[0]);
    ASSERT_NE(map.root, nullptr);
    const auto* loaded = static_cast<const slCloudDensityMap*>(map.root);
    EXPECT_EQ(loaded->GetVersion(), 3);
    EXPECT_EQ(loaded->GetChannelCount(), 2);
    // This copy is resolved by slClouds_ResolvePopulationImage instead of the general resolver in
    // SkyLoaded, so the block is allocated and freed by hand. It has to outlive the last use of
    // the population.
    uint8_t* block = static_cast<uint8_t*>(mem_AllocateAligned(populations[0].size(), 16));
    std::memcpy(block, populations[0].data(), populations[0].size());
    const slCloudsPopulation* population = slClouds_ResolvePopulationImage(block, populations[0].size());
    ASSERT_NE(population, nullptr);
    EXPECT_EQ(population->GetCount(), clouds[0]);
    // Clouds of both layers: the red layer at 1000 and the green one at 2000, above "Position" 0.
    bool low = false, high = false;
    // One cloud in each height range is enough for the two flags, while the particle check holds
    // for every cloud.
    for (uint32_t i = 0; i < population->GetCount(); ++i)
    {
        const float y = population->GetSlot(i).cloud->GetPosition().y;
        low = low || (y > 1000.0f && y < 1300.0f);
        high = high || (y > 2000.0f && y < 2300.0f);
        EXPECT_GT(population->GetSlot(i).cloud->GetGroup(0)->GetParticleCount(), 0u);
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
    mem_Free(block);
}

// The demo sky: the mission's record and the level's density source.
TEST(CloudSky, TheDemoSkyBuildsFromTheMissionsRecord)
{
    const std::string data = SourceDir() + "/data";
    clToolDatabase database;
    slCloudGenerationProperties* properties = database.ReadProperties(
        (data + "/databases/global/missions/demo_dogfight/cloudscapeGenerationProperties.db.xml").c_str());
    ASSERT_NE(properties, nullptr);
    // The record names its density map by the stem of the .cdm.txt file opened below.
    EXPECT_EQ(properties->CloudDensityMapName, "demo_dogfight");
    EXPECT_EQ(properties->Scale.x, 16000.0f);
    EXPECT_TRUE(properties->TileIndefinitely);
    // If the file cannot be opened the text is empty, and the assertion on clSky_ReadSource then
    // stops the test.
    std::ifstream in(data + "/levels/demo/cloudscape/demo_dogfight.cdm.txt");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    clSkyImages images;
    std::string error;
    // Grey maps named in the source are looked up in this folder, the one that holds the source.
    ASSERT_TRUE(clSky_ReadSource(text, data + "/levels/demo/cloudscape", &images, &error)) << error;
    std::vector<uint8_t> map, population, again;
    uint32_t clouds = 0;
    ASSERT_TRUE(clSky_Build(images, *properties, &map, &population, &clouds, &error)) << error;
    EXPECT_GT(clouds, 20u);
    // The limit is 1536 * 1024 = 1572864 bytes, so demo data that grows in clouds or particles can
    // run into it.
    EXPECT_LT(population.size(), 1536u * 1024u);
    // A file that holds no generation record gives none.
    EXPECT_EQ(database.ReadProperties((data + "/levels/demo/cloudscape/demo_dogfight.cdm.txt").c_str()), nullptr);
}

// twclouds run twice, with one and with four job workers, writes the same bytes.
TEST(CloudSky, TheToolWritesTheSameSkyEveryRun)
{
    twScopedTempDir dir;
    const std::string data = SourceDir() + "/data";
    const std::string tool = twBinaryDir() + "/tools/twclouds";
    std::vector<std::string> outputs[2];
    // Each run is a process of its own, so the files can be compared byte for byte, which the test
    // within one process cannot do. Any dependence on how jobs are split between workers would
    // show up as a difference.
    for (int run = 0; run < 2; ++run)
    {
        const std::string stem = dir.Path() + "/run" + std::to_string(run);
        // The assignment in front of the command sets the variable for that command alone. Only
        // standard output is dropped, so error messages still reach the test log.
        const std::string command = "TW_JOB_WORKERS=" + std::string(run == 0 ? "1" : "4") + " " + tool + " sky " + data +
                                    "/databases/global/missions/demo_dogfight/cloudscapeGenerationProperties.db.xml " +
                                    data + "/levels/demo/cloudscape/demo_dogfight.cdm.txt " + stem + ".cdm.w32 " + stem +
                                    ".cloudpop >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        outputs[run] = {twReadFile(stem + ".cdm.w32"), twReadFile(stem + ".cloudpop")};
    }
    // Missing output must not pass as equal output, so both files of the first run have to hold
    // something.
    ASSERT_FALSE(outputs[0][0].empty());
    ASSERT_FALSE(outputs[0][1].empty());
    EXPECT_TRUE(outputs[0][0] == outputs[1][0]);
    EXPECT_TRUE(outputs[0][1] == outputs[1][1]);
}
