/*
 * Draws debug lines and checks what was recorded of the last draw. The fixture starts the
 * immediate vertex store and clears the draw statistics before each test; the tests then compare
 * the statistics' kind and count with positions and colours copied out of the raw vertex bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "PM_DebugLines.h"
#include "PM_Draw.h"
#include "PM_Viewport.h"

namespace
{
class PmDebugLines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmDrawImmediateVertices_Startup(4096);
        pmDrawStats_Reset();
    }
    void TearDown() override
    {
        // The colour outlives a test, and the line test expects white without setting it, so white
        // is put back here.
        pmDebugLines_SetColour(0xFFFFFFFFu);
        pmDebugLines_Shutdown();
        pmDrawImmediateVertices_Shutdown();
    }
    static maVector3D Position(uint32_t vertex)
    {
        // A vertex is 16 bytes: three floats, then the colour at byte 12. Vertex 2 therefore
        // starts at byte 32.
        maVector3D p;
        std::memcpy(&p, pmDraw_GetLastVertices() + vertex * 16, 12);
        return p;
    }
    static uint32_t Colour(uint32_t vertex)
    {
        uint32_t c;
        std::memcpy(&c, pmDraw_GetLastVertices() + vertex * 16 + 12, 4);
        return c;
    }
};
}  // namespace

TEST_F(PmDebugLines, ABoxIsItsTwelveEdgesInTheCurrentColour)
{
    pmDebugLines_SetColour(0x11223344u);
    EXPECT_EQ(pmDebugLines_GetColour(), 0x11223344u);
    pmDebugLines_DrawBox(maVector3D(-1, -2, -3), maVector3D(1, 2, 3));
    const pmDrawStats& stats = pmDrawStats_Get();
    ASSERT_EQ(stats.draws, 1u);
    EXPECT_EQ(stats.lastKind, pmPrimitive_LineList);
    ASSERT_EQ(stats.lastCount, 24u);
    EXPECT_EQ(stats.lastStride, 16u);
    // Each line runs along one axis over the box's whole side, between two corners.
    int perAxis[3] = {};
    for (uint32_t line = 0; line < 12; ++line)
    {
        const maVector3D a = Position(line * 2), b = Position(line * 2 + 1);
        EXPECT_EQ(Colour(line * 2), 0x11223344u);
        const float d[3] = {std::fabs(b.x - a.x), std::fabs(b.y - a.y), std::fabs(b.z - a.z)};
        int moved = 0;
        for (int axis = 0; axis < 3; ++axis)
            if (d[axis] != 0.0f)
            {
                ++moved;
                ++perAxis[axis];
                // The corners lie at plus and minus 1, 2 and 3, so the sides are 2, 4 and 6 long
                // for axes 0, 1 and 2.
                EXPECT_FLOAT_EQ(d[axis], float(2 * (axis + 1)));
            }
        EXPECT_EQ(moved, 1);
        EXPECT_FLOAT_EQ(std::fabs(a.x), 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(a.z), 3.0f);
    }
    EXPECT_EQ(perAxis[0], 4);
    EXPECT_EQ(perAxis[1], 4);
    EXPECT_EQ(perAxis[2], 4);
    // The caller's declaration is left as it was.
    EXPECT_EQ(pmVertexDecl_GetCurrent(), nullptr);
}

TEST_F(PmDebugLines, ALineIsTwoVertices)
{
    pmDebugLines_DrawLine(maVector3D(0, 0, 0), maVector3D(5, 0, 0));
    ASSERT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 2u);
    EXPECT_FLOAT_EQ(Position(1).x, 5.0f);
    EXPECT_EQ(Colour(0), 0xFFFFFFFFu);
}
