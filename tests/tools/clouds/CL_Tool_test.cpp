/*
 * Turns a short text of clouds into a population image and checks it by loading it the way a
 * reader would, from an aligned block through slClouds_ResolvePopulationImage. The loaded records
 * are then compared with the text and queried with lines through space. The same text written in
 * the other byte order must be refused on load, and faulty texts must give a message with their
 * line and no image.
 */
#include "CL_Tool.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_Memory.h"
#include "SL_Cloud.h"
#include "SL_CloudParticleGroup.h"
#include "SL_Clouds.h"
#include "SL_CloudsPopulation.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The capacity of 3 is one more than the clouds given, so capacity and count can be told apart.
// The second cloud has neither points nor particles. Leading spaces and comments after the values
// are part of the test.
const char* const k_clToolSource = "# two clouds\n"
                                   "population 3 tiling\n"
                                   "cloud 100 0 0 20 10 20 2 4\n"
                                   " point 0 1 0   # the metaball\n"
                                   " particle 0 0 0\n particle 1 2 3\n"
                                   "cloud -300 0 300 20 10 20 2 4\n";

// The image in an aligned block, resolved.
struct clToolLoaded
{
    uint8_t* block = nullptr;
    slCloudsPopulation* population = nullptr;
    // A refused image leaves population null but the block allocated, so the destructor frees it
    // in both cases. A resolved population is good only while this object lives.
    explicit clToolLoaded(const std::vector<uint8_t>& image)
    {
        block = static_cast<uint8_t*>(mem_AllocateAligned(image.size(), 16));
        std::memcpy(block, image.data(), image.size());
        population = slClouds_ResolvePopulationImage(block, image.size());
    }
    ~clToolLoaded() { mem_Free(block); }
};

TEST(CloudTool, WritesAPopulationImageThatResolves)
{
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(clTool_BuildPopulationImage(k_clToolSource, crInPlaceData_LittleEndian, &image, &error)) << error;
    clToolLoaded loaded(image);
    ASSERT_NE(loaded.population, nullptr);
    const slCloudsPopulation& p = *loaded.population;
    EXPECT_EQ(p.GetCapacity(), 3u);
    EXPECT_EQ(p.GetCount(), 2u);
    EXPECT_TRUE(p.GetTileIndefinitely());
    const slCloud* first = p.GetSlot(0).cloud.Get();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetGroupCount(), 1u);
    EXPECT_EQ(first->GetGroup(0)->GetParticleCount(), 2u);
    // A cloud without particle lines gets no particle group at all, so GetGroup(0) must not be
    // called on it.
    EXPECT_EQ(p.GetSlot(1).cloud->GetGroupCount(), 0u);
    // Through the first cloud's metaball there is cloud; far above both there is none.
    EXPECT_GT(p.OpacityThroughLine(maVector3D(50, 1, 0), maVector3D(150, 1, 0)), 0.0f);
    // The line runs along x from 50 to 150 at height 1, through the metaball of the cloud at x
    // 100. The other cloud, at x -300 and z 300, is well off it, which leaves one volume.
    EXPECT_EQ(p.CountVolumesCrossed(maVector3D(50, 1, 0), maVector3D(150, 1, 0)), 1);
    EXPECT_EQ(p.OpacityThroughLine(maVector3D(-500, 900, 0), maVector3D(500, 900, 0)), 0.0f);

    // The big-endian image is the same size with its header swapped; this machine refuses it.
    std::vector<uint8_t> big;
    ASSERT_TRUE(clTool_BuildPopulationImage(k_clToolSource, crInPlaceData_BigEndian, &big, &error)) << error;
    ASSERT_EQ(big.size(), image.size());
    EXPECT_EQ(std::memcmp(big.data(), "1DPI", 4), 0);
    // The capture is set up before the load so that it is in place when the image is refused.
    twLogCapture log;
    clToolLoaded refused(big);
    EXPECT_EQ(refused.population, nullptr);
}

TEST(CloudTool, RefusesBadSourcesWithTheLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "line 0: no population line"},
        {"cloud 0 0 0 1 1 1 1 1\n", "line 1: the population line must come first"},
        {"population 2 fixed\npopulation 2 fixed\n", "line 2: a second population line"},
        {"population 0 fixed\n", "line 1: the capacity must lie in 1..4096"},
        {"population 2 sideways\n", "line 1: expected: population <capacity> tiling|fixed"},
        {"population 1 fixed\ncloud 0 0 0 1 1 1 1 1\ncloud 0 0 0 1 1 1 1 1\n", "line 3: more clouds than the capacity"},
        {"population 1 fixed\ncloud 0 0 0 1 1 1 1\n", "line 2: expected: cloud"},
        {"population 1 fixed\npoint 0 0 0\n", "line 2: a point before any cloud"},
        {"population 1 fixed\ncloud 0 0 0 1 1 1 1 1\nparticle 0 0\n", "line 3: expected: particle <x> <y> <z>"},
        {"population 1 fixed\nrain 1\n", "line 2: unknown word 'rain'"},
        {"population 1 fixed extra\n", "line 1: unexpected 'extra'"},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(clTool_BuildPopulationImage(c.text, crInPlaceData_LittleEndian, &image, &error)) << c.text;
        // A match at position 0 means that the message starts with the expected text, so the line
        // number is checked too.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
        EXPECT_TRUE(image.empty()) << c.text;
    }
}
}  // namespace
