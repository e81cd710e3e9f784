// The plane's low chunk read in place: a written chunk opens with every table where it was
// written; truncated or corrupted chunks are refused with a reason and leave the view empty.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "GFX_SwarmPlaneTestChunk.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLowChunk.h"

using namespace planetest;

namespace
{
// Index counts 32-bit words while the chunk stores byte offsets, so a corrupter that follows a
// stored offset divides it by 4 before it comes back here. The vector is never grown, so the index
// has to lie inside the good chunk.
void SetWord(std::vector<uint8_t>& bytes, uint32_t index, uint32_t value)
{
    std::memcpy(bytes.data() + index * 4u, &value, 4);
}
// Lets a corrupter follow an offset the writer stored, so it hits the right table wherever that
// table was placed.
uint32_t GetWord(const std::vector<uint8_t>& bytes, uint32_t index)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + index * 4u, 4);
    return value;
}
// Level records start at word 21 and take 19 words each: RecordWord(1, 5) is 21 + 19 + 5 = 45.
// Five levels end before word 116, below the words from 117 up that the table cases address
// directly.
uint32_t RecordWord(int32_t level, uint32_t word)
{
    return 21 + uint32_t(level) * 19 + word;
}
}  // namespace

TEST(SwarmPlaneLowChunk, AWrittenChunkOpensWithItsTables)
{
    swLowChunk plane = MakePlane();
    // Only level 3 gets a model, so the zero sizes expected of levels 0 and 2 show that a size is
    // not read from a neighbour's entry.
    plane.levels[3].model = {1, 2, 3, 4, 5};
    plane.collision = {9, 9, 9};
    // The chunk points into these bytes, so they must outlive every read made through it.
    const std::vector<uint8_t> bytes = swLowChunk_Write(plane);
    gfxSwarmPlaneLowChunk chunk;
    std::string error;
    ASSERT_TRUE(chunk.Open(bytes.data(), bytes.size(), &error)) << error;
    EXPECT_EQ(chunk.GetLargestNodeCount(), uint32_t(NodeCount));
    EXPECT_EQ(chunk.GetLevelModel(3).size, 5u);
    EXPECT_EQ(chunk.GetLevelModel(3).data[4], 5);
    EXPECT_EQ(chunk.GetLevelModel(2).size, 0u);
    EXPECT_EQ(chunk.GetLevelModel(0).size, 0u);
    EXPECT_EQ(chunk.GetCollisionMesh().size, 3u);
    EXPECT_EQ(chunk.GetSubModel(0).model.size, 0u);

    const gfxSwarmPlaneLevelTables& level1 = chunk.GetLevel(1);
    EXPECT_EQ(level1.nodeCount, uint32_t(NodeCount));
    // An assertion, because the next line indexes the list and must not run on a short one.
    ASSERT_EQ(level1.names.size(), size_t(NodeCount));
    EXPECT_STREQ(level1.names[Turret], "L1_Turret");
    EXPECT_EQ(level1.hierarchy[Blade], Engine);
    EXPECT_EQ(level1.nodeFlags[Engine], 9u);
    EXPECT_EQ(level1.bindPose[Turret].m[3][2], -3.0f);
    ASSERT_EQ(level1.turretPairs.count, 1u);
    EXPECT_EQ(level1.turretPairs[0].pitch, Turret);
    EXPECT_EQ(level1.groupsG1.groupCount, 2u);
    EXPECT_EQ(level1.groupsG1.GetNode(1, 1), LWingTipGlass);
    // Group 1 has its last node at entry 1; entry 2 yields 0xFFFF, which is no node index.
    EXPECT_EQ(level1.groupsG1.GetNode(1, 2), 0xFFFF);
    EXPECT_EQ(level1.groupsG2.GetNode(0, 0), Engine);
    EXPECT_EQ(level1.highlightNodes.count, 2u);
    EXPECT_EQ(level1.highlightNodes[1], RWing);
    // Levels 2 to 4 take their names from their models.
    EXPECT_TRUE(chunk.GetLevel(2).names.empty());
    EXPECT_EQ(chunk.GetLevel(4).bindPose.count, uint32_t(NodeCount));
    EXPECT_EQ(chunk.GetLocators().count, uint32_t(plane.locators.size()));
    EXPECT_EQ(chunk.GetBoundingSphere()[3], 6.0f);
}

TEST(SwarmPlaneLowChunk, MalformedChunksAreRefusedWithAReason)
{
    const std::vector<uint8_t> good = swLowChunk_Write(MakePlane());
    struct Case
    {
        const char* what;
        // Edits a private copy of the good chunk and may also resize it, which is why it takes the
        // vector itself.
        std::function<void(std::vector<uint8_t>&)> corrupt;
    };
    // Many values are derived from the chunk's size so that a table begins inside and ends
    // outside: a bind pose at size - 64 has room for one 64-byte matrix, a sphere at size - 12 for
    // three of its four floats. Others aim at 32-bit overflow: 0xFFFFFFF0 + 0x20 wraps to 0x10,
    // which would pass a check that simply adds offset and size.
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"header cut", [](std::vector<uint8_t>& b) { b.resize(133 * 4); }},
        {"tail cut", [](std::vector<uint8_t>& b) { b.resize(b.size() - 4); }},
        {"model past the end", [](std::vector<uint8_t>& b) { SetWord(b, 2, uint32_t(b.size())); SetWord(b, 1, 8); }},
        {"model size wraps", [](std::vector<uint8_t>& b) { SetWord(b, 1, 0xFFFFFFF0u); SetWord(b, 2, 0x20); }},
        {"collision past the end", [](std::vector<uint8_t>& b) { SetWord(b, 19, uint32_t(b.size()) - 1); SetWord(b, 20, 2); }},
        {"sub-model without skeleton", [](std::vector<uint8_t>& b) { SetWord(b, 7, 0); SetWord(b, 8, 4); SetWord(b, 9, 0xFFFFFF00u); }},
        {"largest node count absurd", [](std::vector<uint8_t>& b) { SetWord(b, 0, 0xFFFF); }},
        {"level above the largest", [](std::vector<uint8_t>& b) { SetWord(b, RecordWord(2, 1), NodeCount + 1); }},
        {"node flags past the end", [](std::vector<uint8_t>& b) { SetWord(b, RecordWord(0, 2), uint32_t(b.size()) - 8); }},
        {"blade count huge", [](std::vector<uint8_t>& b) { SetWord(b, RecordWord(1, 5), 0x80000000u); }},
        {"blade node out of range", [](std::vector<uint8_t>& b) {
             // Word 6 of the record holds the byte offset of the blade nodes; the offset stays
             // good and only the first index goes bad.
             const uint32_t at = GetWord(b, RecordWord(3, 6));
             b[at] = 200;
         }},
        {"turret node out of range", [](std::vector<uint8_t>& b) {
             // Skipping two bytes leaves the start of the first pair good, so checking only its
             // first field would miss this.
             const uint32_t at = GetWord(b, RecordWord(0, 14));
             b[at + 2] = 99;
         }},
        {"group table past the end", [](std::vector<uint8_t>& b) { SetWord(b, 117, uint32_t(b.size()) - 6); }},
        {"group list offset odd", [](std::vector<uint8_t>& b) {
             // Changes the low byte of a list offset inside the table to 5, leaving the table
             // itself in bounds.
             const uint32_t table = GetWord(b, 117);
             b[table + 12] = 5;
         }},
        {"group list offset past the end", [](std::vector<uint8_t>& b) {
             // The two bytes make 0xFFFE, an even offset, so the parity check cannot be what
             // refuses this one.
             const uint32_t table = GetWord(b, 118);
             b[table + 12] = 0xFE;
             b[table + 13] = 0xFF;
         }},
        {"G2 offset past the end", [](std::vector<uint8_t>& b) { SetWord(b, GetWord(b, 117) / 4 + 1, 0x7FFFFFFF); }},
        {"highlight list past the end", [](std::vector<uint8_t>& b) { SetWord(b, GetWord(b, 119) / 4 + 2, uint32_t(b.size())); }},
        {"bind pose past the end", [](std::vector<uint8_t>& b) { SetWord(b, 124, uint32_t(b.size()) - 64); }},
        {"hierarchy cycle", [](std::vector<uint8_t>& b) {
             // Blade hangs below Engine, so making it the root's parent closes a loop, and a walk
             // towards the root would not end.
             const uint32_t at = GetWord(b, 127);
             b[at] = Blade;  // the root's parent
             b[at + 1] = 0;
         }},
        {"names unterminated", [](std::vector<uint8_t>& b) { SetWord(b, 130, uint32_t(b.size()) - 2); }},
        {"names offset past the end", [](std::vector<uint8_t>& b) { SetWord(b, 129, 0xFFFFFFFFu); }},
        {"bounding data past the end", [](std::vector<uint8_t>& b) { SetWord(b, 131, uint32_t(b.size()) - 8); }},
        {"locator count huge", [](std::vector<uint8_t>& b) { SetWord(b, GetWord(b, 132) / 4, 0x10000000u); }},
        {"locator node out of range", [](std::vector<uint8_t>& b) {
             // The table starts with its count, so the first locator follows 4 bytes later.
             const uint32_t at = GetWord(b, 132) + 4;
             b[at] = 77;
         }},
        {"locator table offset wraps", [](std::vector<uint8_t>& b) { SetWord(b, 132, 0xFFFFFFFEu); }},
        {"sphere past the end", [](std::vector<uint8_t>& b) { SetWord(b, 133, uint32_t(b.size()) - 12); }},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case keeps one corruption from hiding the next.
        std::vector<uint8_t> bytes = good;
        c.corrupt(bytes);
        gfxSwarmPlaneLowChunk chunk;
        std::string error;
        EXPECT_FALSE(chunk.Open(bytes.data(), bytes.size(), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(chunk.IsOpen()) << c.what;
        // A caller that ignores the result must still find zero counts, whichever table was
        // refused.
        EXPECT_EQ(chunk.GetLargestNodeCount(), 0u) << c.what;
        EXPECT_EQ(chunk.GetLocators().count, 0u) << c.what;
    }
    gfxSwarmPlaneLowChunk chunk;
    // Null data with a nonzero size must be refused, and the null error pointer shows that the
    // reason is optional.
    EXPECT_FALSE(chunk.Open(nullptr, 1000, nullptr));
}
