/*
 * Checks three ways of writing geometry into raw memory: an index iterator that counts against a
 * capacity, a vertex iterator that packs each component in the form its quality, range, dimension
 * and platform select, and 2D writers that append vertices of 20 bytes. The iterators are
 * initialised before the first write and carry their position from call to call, while the 2D
 * writers move the caller's pointer. Ending an index iterator checks that the buffer was filled.
 * Misused index iterators log a message and then repair, divert or drop the write, so those tests
 * look at both the log and the memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "PM_VertexPacking.h"
#include "PM_WriteIterators.h"
#include "TW_TestSupport.h"

TEST(PmWriteII, ExactlyCapacityEndsQuietlyAndOneMoreIsDiscarded)
{
    // One element more than the capacity given below, so that a write past the end would change
    // the last 9.
    uint16_t memory[5] = {9, 9, 9, 9, 9};
    pmWriteII it;
    pmWriteII_Initialise(&it, memory, 4, pmIndexType_16Bit);
    twLogCapture log;
    for (uint32_t i = 0; i < 4; ++i)
        pmWriteII16_Index(&it, 10 + i);
    pmWriteII_End(&it);
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    // The write is dropped whole: neither the count nor the last index moves, and the message is
    // logged once.
    pmWriteII16_Index(&it, 99);
    EXPECT_EQ(twCountOf(log.Text(), "full index buffer being written"), 1);
    EXPECT_EQ(memory[3], 13);
    EXPECT_EQ(memory[4], 9);
    EXPECT_EQ(it.written, 4u);
    EXPECT_EQ(it.last, 13u);
}

TEST(PmWriteII, AnIncompleteBufferWarnsWithTheRemainder)
{
    uint32_t memory[4] = {};
    pmWriteII it;
    pmWriteII_Initialise(&it, memory, 4, pmIndexType_32Bit);
    // 70000 does not fit in 16 bits, so finding it in memory proves that the full width was
    // written.
    pmWriteII32_Index(&it, 70000);
    twLogCapture log;
    pmWriteII_End(&it);
    EXPECT_NE(log.Text().find("There remains 3 indices to write."), std::string::npos);
    EXPECT_EQ(memory[0], 70000u);
}

TEST(PmWriteII, NewStripsRepeatTheLastIndexAndNeedThreeSlots)
{
    uint16_t memory[6] = {};
    pmWriteII it;
    pmWriteII_Initialise(&it, memory, 6, pmIndexType_16Bit);
    pmWriteII16_Index(&it, 1);
    pmWriteII16_Index(&it, 2);
    // Joins two strips by repeating the last index and writing the new one twice: 1, 2, 2, 7, 7.
    // The repeats make triangles without area, which draw nothing.
    pmWriteII16_NewPrimitiveIndex(&it, 7);
    EXPECT_EQ(it.written, 5u);
    EXPECT_EQ(memory[2], 2);
    EXPECT_EQ(memory[3], 7);
    EXPECT_EQ(memory[4], 7);
    // The last index is not changed by a new strip.
    EXPECT_EQ(it.last, 2u);
    pmWriteII_Initialise(&it, memory, 4, pmIndexType_16Bit);
    pmWriteII16_Index(&it, 5);
    pmWriteII16_Index(&it, 6);
    twLogCapture log;
    // Only two of the four slots are left and three are needed, so nothing is written, not even a
    // part of the join.
    pmWriteII16_NewPrimitiveIndex(&it, 8);
    EXPECT_EQ(it.written, 2u);
    EXPECT_NE(log.Text().find("insufficient room"), std::string::npos);
}

TEST(PmWriteII, MismatchedWidthsAreDiverted)
{
    uint16_t narrow[2] = {7, 7};
    pmWriteII it;
    pmWriteII_Initialise(&it, narrow, 2, pmIndexType_16Bit);
    twLogCapture log;
    pmWriteII32_Index(&it, 70000);
    // An index that doesn't fit is stored as 0, not as its low 16 bits (4464). It still uses up
    // its slot, so 300 goes into the second one.
    EXPECT_EQ(narrow[0], 0);
    EXPECT_NE(log.Text().find("Diverting to pmWriteII16_Index()"), std::string::npos);
    EXPECT_NE(log.Text().find("Diverted index 70000 is outside the range"), std::string::npos);
    pmWriteII32_Index(&it, 300);
    EXPECT_EQ(narrow[1], 300);

    uint32_t wide[4] = {};
    pmWriteII_Initialise(&it, wide, 4, pmIndexType_32Bit);
    pmWriteII16_Index(&it, 4);
    // The wide buffer receives the same join, 4, 4, 6, 6, through the 32-bit writer.
    pmWriteII16_NewPrimitiveIndex(&it, 6);
    EXPECT_EQ(wide[0], 4u);
    EXPECT_EQ(wide[1], 4u);
    EXPECT_EQ(wide[3], 6u);
    EXPECT_NE(log.Text().find("Diverting to pmWriteII32_NewPrimitiveIndex()"), std::string::npos);
}

TEST(PmWriteII, InitialiseRepairsCountAndType)
{
    uint32_t memory[2] = {};
    pmWriteII it;
    twLogCapture log;
    // A count of 0 becomes 1 and the unknown type 7 becomes 32-bit, each with its own message. The
    // memory is large enough for the repaired values.
    pmWriteII_Initialise(&it, memory, 0, 7);
    EXPECT_EQ(it.capacity, 1u);
    EXPECT_EQ(it.type, pmIndexType_32Bit);
    EXPECT_EQ(twCountOf(log.Text(), "Assuming"), 2);
    pmWriteII_End(nullptr);
    EXPECT_NE(log.Text().find("Skipping validation"), std::string::npos);
}

namespace
{
const pmVertexComponent s_smartLayout[3] = {
    pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
    pmVertexComponent_Make(pmVertexUsage_Normal, pmVertexRange_SignedNormalised, pmVertexQuality_Medium, 3),
    pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Medium, 2)};
}  // namespace

TEST(PmSmartWriteVI, StrideDependsOnThePlatform)
{
    // Position 12, normal 8 and texture coordinates 4 make 24. On platforms 1 and 2 the normal is
    // packed into one word of 4, which leaves 20.
    EXPECT_EQ(pmSmartWriteVI_GetStride(s_smartLayout, 3, 0), 24u);
    EXPECT_EQ(pmSmartWriteVI_GetStride(s_smartLayout, 3, 1), 20u);
    EXPECT_EQ(pmSmartWriteVI_GetStride(s_smartLayout, 3, 2), 20u);
}

TEST(PmSmartWriteVI, WritesEachComponentPackedAndWrapsToTheNextVertex)
{
    // Room for two vertices of 24 bytes. The second one is begun below to show where writing
    // continues.
    std::vector<uint8_t> memory(64, 0xEE);
    pmSmartWriteVI it;
    pmSmartWriteVI_Initialise(&it, s_smartLayout, 3, memory.data(), 0, 0);
    pmSmartWriteVI_Write3(&it, 1.0f, 2.0f, 3.0f);
    pmSmartWriteVI_Write3(&it, 1.0f, -1.0f, 0.0f);
    pmSmartWriteVI_Write2(&it, 0.5f, 1.0f);
    // After the third component the iterator is back at component 0, with its address at the start
    // of the next vertex.
    EXPECT_EQ(it.component, 0);
    EXPECT_EQ(it.at, memory.data() + 24);
    float position[3];
    std::memcpy(position, memory.data(), 12);
    EXPECT_EQ(position[2], 3.0f);
    uint32_t normal[2];
    std::memcpy(normal, memory.data() + 12, 8);
    EXPECT_EQ(normal[0], 0x80017FFFu);
    EXPECT_EQ(normal[1], 0x7FFF0000u);  // z 0, then the constant 1
    uint32_t uv;
    std::memcpy(&uv, memory.data() + 20, 4);
    EXPECT_EQ(uv, pmHalf2_FromFloats(0.5f, 1.0f));
    // Component 0 of the next vertex.
    pmSmartWriteVI_Write3(&it, 4.0f, 5.0f, 6.0f);
    std::memcpy(position, memory.data() + 24, 12);
    EXPECT_EQ(position[0], 4.0f);
    EXPECT_EQ(it.component, 1);
    // Moves only the component on. The address stays at 24 + 12 = 36, where the position just
    // written ended.
    pmSmartWriteVI_PostWrite(&it);
    EXPECT_EQ(it.component, 2);
    EXPECT_EQ(it.at, memory.data() + 36);
}

TEST(PmSmartWriteVI, TableCellsByQualityRangeDimensionAndPlatform)
{
    const struct
    {
        uint32_t quality, range, dimension;
        int32_t platform;
        uint32_t size;
        uint32_t firstWord;
    } cases[] = {
        {1, 2, 2, 0, 4, 0x00FFFFFFu},  // bytes 1, x, y, 0 from (1, 1)
        {3, 2, 3, 0, 4, 0x400080FFu},  // 1, x, y, z from (0.5, 0, 0.25)
        {1, 3, 2, 0, 8, 3u},           // 32-bit integers
        {1, 3, 2, 1, 4, 0x00040003u},  // shorts on platform 1
        {2, 3, 3, 0, 8, 0x00040003u},  // unsigned shorts, fourth value 1
        {3, 3, 2, 0, 4, 0x01000403u},  // bytes x, y, 0, 1 in colour order
        {2, 1, 3, 2, 4, pmPacked11_11_10_FromFloats(1.0f, 0.0f, 0.0f)},
        {3, 0, 1, 0, 4, 0x3F800000u},  // dimension 1 is a float
        {4, 0, 2, 0, 0, 0xEEEEEEEEu},  // outside the table: nothing written
    };
    // Row i belongs to case i, so a new case needs a row in both tables. The 3.7 shows that
    // integers are truncated, and the 9 that the fourth input is ignored where the form supplies
    // its own 1.
    const float inputs[][4] = {{1, 1, 0, 0}, {0.5f, 0, 0.25f, 0}, {3.7f, 4, 0, 0}, {3.7f, 4, 0, 0}, {3, 4, 5, 9},
                               {3, 4, 0, 0}, {1, 0, 0, 0},        {1, 0, 0, 0},    {1, 1, 0, 0}};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        const pmVertexComponent component =
            pmVertexComponent_Make(pmVertexUsage_Normal, c.range, c.quality, c.dimension);
        uint8_t memory[16];
        // A recognisable filling, so that the case outside the table can show that its memory was
        // not touched.
        std::memset(memory, 0xEE, sizeof(memory));
        pmSmartWriteVI it;
        pmSmartWriteVI_Initialise(&it, &component, 1, memory, 0, c.platform);
        pmSmartWriteVI_WriteFloats(&it, inputs[i]);
        EXPECT_EQ(uint32_t(it.at - memory), c.size) << i;
        // The stride must equal the bytes really written, or every vertex after the first would be
        // read from the wrong place.
        EXPECT_EQ(pmSmartWriteVI_GetStride(&component, 1, c.platform), c.size) << i;
        uint32_t word;
        std::memcpy(&word, memory, 4);
        EXPECT_EQ(word, c.firstWord) << i;
        // With a single component each write wraps back to 0, even the one that wrote nothing.
        EXPECT_EQ(it.component, 0) << i;
    }
}

TEST(PmSmartWriteVI, SwapLayoutMergesRunsOfOneWidth)
{
    pmSwapRun runs[8];
    // Floats ×3, then halves ×3 plus the padding half (merged), then halves ×2.
    ASSERT_EQ(pmSmartWriteVI_BuildSwapLayout(s_smartLayout, 3, 0, runs, 8), 2);
    EXPECT_EQ(runs[0].width, 4u);
    EXPECT_EQ(runs[0].count, 3u);
    EXPECT_TRUE(runs[0].swap);
    EXPECT_EQ(runs[1].width, 2u);
    // Four of the normal and two of the texture coordinates. The runs cover the vertex exactly: 3
    // * 4 + 6 * 2 = 24 bytes.
    EXPECT_EQ(runs[1].count, 6u);
    // Platform 1: floats ×3 and the packed word merge, then halves.
    ASSERT_EQ(pmSmartWriteVI_BuildSwapLayout(s_smartLayout, 3, 1, runs, 8), 2);
    EXPECT_EQ(runs[0].count, 4u);
    const pmVertexComponent colour =
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, 3, 3);
    ASSERT_EQ(pmSmartWriteVI_BuildSwapLayout(&colour, 1, 0, runs, 8), 1);
    EXPECT_EQ(runs[0].width, 1u);
    EXPECT_EQ(runs[0].count, 4u);
    // Single bytes have no byte order, so the run is listed but not swapped.
    EXPECT_FALSE(runs[0].swap);
}

TEST(PmImmediate2DWriters, RectWritesTwoTrianglesWithReversedColourBytes)
{
    uint8_t memory[6 * 20 + 4];
    uint8_t* at = memory;
    pmImmediate2D_WriteRect(&at, 0.0f, 0.0f, 2.0f, 1.0f, 0xAABBCCDDu, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(at, memory + 120);
    // x, y, u, v of each vertex: top-left, bottom-left, bottom-right, then top-left, bottom-right,
    // top-right. Two corners are written twice because the triangles are not indexed.
    const float expected[6][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {2, 1, 1, 1}, {0, 0, 0, 0}, {2, 1, 1, 1}, {2, 0, 1, 0}};
    for (int v = 0; v < 6; ++v)
    {
        float xy[2], uv[2];
        // A vertex is 20 bytes: x and y at 0, the colour at 8, u and v at 12.
        std::memcpy(xy, memory + v * 20, 8);
        std::memcpy(uv, memory + v * 20 + 12, 8);
        EXPECT_EQ(xy[0], expected[v][0]) << v;
        EXPECT_EQ(xy[1], expected[v][1]) << v;
        EXPECT_EQ(uv[0], expected[v][2]) << v;
        EXPECT_EQ(uv[1], expected[v][3]) << v;
    }
    // The colour's highest byte comes first in memory.
    EXPECT_EQ(memory[8], 0xAA);
    EXPECT_EQ(memory[9], 0xBB);
    EXPECT_EQ(memory[11], 0xDD);

    at = memory;
    pmImmediate2D_WriteLine(&at, 1, 2, 3, 4, 0x11223344u, 0x55667788u, 0, 0, 1, 1);
    EXPECT_EQ(at, memory + 40);
    // The second end of the line starts at 20, so its own colour is at 20 + 8 = 28.
    EXPECT_EQ(memory[28], 0x55);
}

TEST(PmImmediate2DWriters, RotatedRectTurnsAboutItsCentre)
{
    uint8_t memory[120];
    uint8_t* at = memory;
    // A quarter turn of a 2 x 1 rectangle centred on (1, 0.5).
    pmImmediate2D_WriteRotatedRect(&at, 0.0f, 0.0f, 2.0f, 1.0f, 0xFFFFFFFFu, 0, 0, 1, 1, float(M_PI / 2));
    EXPECT_EQ(at, memory + 120);
    // Top-left (-1, -0.5) turns to (0.5, -1) about the centre.
    float xy[2];
    std::memcpy(xy, memory, 8);
    // (0.5, -1) plus the centre (1, 0.5) gives (1.5, -0.5). The tolerance is there because the
    // float angle is not exactly a quarter turn.
    EXPECT_NEAR(xy[0], 1.5f, 1e-5f);
    EXPECT_NEAR(xy[1], -0.5f, 1e-5f);
    // Top-right (1, -0.5) last.
    std::memcpy(xy, memory + 100, 8);
    // The sixth vertex starts at 5 * 20 = 100. (1, -0.5) turns to (0.5, 1), and the centre added
    // gives (1.5, 1.5).
    EXPECT_NEAR(xy[0], 1.5f, 1e-5f);
    EXPECT_NEAR(xy[1], 1.5f, 1e-5f);
}
