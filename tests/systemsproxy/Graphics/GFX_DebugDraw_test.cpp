/*
 * Draws with the debug functions and then reads back the vertices, primitive kind and count of the
 * last draw. The drawing layers, the current colour and the current vertex declaration are global,
 * so the fixture starts them in order and takes them down in reverse. Expected colours depend on
 * the path: the current colour is truncated when packed, the line's colour is rounded, and packed
 * colours are passed through or reordered.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "GFX_DebugDraw.h"
#include "PM_Draw.h"
#include "PM_Viewport.h"

namespace
{
class GfxDebugDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmDrawImmediateVertices_Startup(4096);
        pmMatrixStack_Startup(8);
        pmImmediate2D_Startup();
        gfxDebugDraw_CreateVertexFormats();
        pmDrawStats_Reset();
    }
    void TearDown() override
    {
        // Colour and declaration would carry over into the next test. The declaration is also
        // cleared before the formats are destroyed, so that none of them is still current.
        gfxDebugDraw_SetColour(1.0f, 1.0f, 1.0f, 1.0f);
        pmVertexDecl_Set(nullptr);
        gfxDebugDraw_DestroyVertexFormats();
        pmImmediate2D_Shutdown();
        pmMatrixStack_Shutdown();
        pmDrawImmediateVertices_Shutdown();
    }

    // Simple vertices are 16 bytes: a 12-byte position, then the 4-byte colour.
    static maVector3D Position(uint32_t vertex)
    {
        maVector3D p;
        std::memcpy(&p, pmDraw_GetLastVertices() + vertex * 16, 12);
        return p;
    }
    // The defaults fit the simple format; 2-D vertices need a stride of 20 and an offset of 8.
    static uint32_t Colour(uint32_t vertex, uint32_t stride = 16, uint32_t offset = 12)
    {
        uint32_t c;
        std::memcpy(&c, pmDraw_GetLastVertices() + vertex * stride + offset, 4);
        return c;
    }
};
}  // namespace

TEST(GfxDebugColour, PacksTruncatedAndWrappedBytes)
{
    const struct
    {
        float r, g, b, a;
        // Red is the lowest byte and alpha the highest. An alpha of 0.5 gives 127.5, cut to 0x7F,
        // and 0.999 gives 254.7, cut to 0xFE.
        uint32_t packed;
    } cases[] = {{1, 1, 1, 1, 0xFFFFFFFFu},
                 {1, 0, 0, 0.5f, 0x7F0000FFu},
                 {1.5f, 0, 0, 0, 0x0000007Eu},  // 382 keeps its low byte
                 {0.999f, 0, 0, 0, 0x000000FEu}};
    for (const auto& c : cases)
    {
        const float colour[4] = {c.r, c.g, c.b, c.a};
        EXPECT_EQ(gfxDebugDraw_PackColour(colour), c.packed) << c.r;
    }
}

TEST_F(GfxDebugDrawTest, VertexFormatsAreSixteenAndTwentyFourBytes)
{
    EXPECT_TRUE(gfxDebugDraw_AreVertexFormatsReady());
    EXPECT_EQ(pmVertexDecl_GetStreamStride(gfxDebugDraw_GetVertexFormatPC(), 0), 16u);
    EXPECT_EQ(pmVertexDecl_GetStreamStride(gfxDebugDraw_GetVertexFormatPCT(), 0), 24u);
}

TEST_F(GfxDebugDrawTest, LineUsesTheSimpleFormatAndRoundedColour)
{
    const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    gfxDebugDraw_Line(maVector3D(1, 2, 3), maVector3D(4, 5, 6), colour);
    const pmDrawStats& stats = pmDrawStats_Get();
    EXPECT_EQ(stats.lastKind, pmPrimitive_LineList);
    EXPECT_EQ(stats.lastCount, 2u);
    EXPECT_EQ(pmVertexDecl_GetCurrent(), gfxDebugDraw_GetVertexFormatPC());
    EXPECT_EQ(Position(1).z, 6.0f);
    // Green 0.5 gives 127.5, which is rounded up here to 0x80; the truncating pack would give
    // 0x7F.
    EXPECT_EQ(Colour(0), 0xFF0080FFu);
}

TEST_F(GfxDebugDrawTest, TrianglesAreStripsOfThreeOrClosedOutlinesOfFour)
{
    pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPC());
    gfxDebugDraw_SetColour(1.5f, 0.0f, 0.0f, 1.0f);
    const maVector3D a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    gfxDebugDraw_Triangle(a, b, c, true);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_TriangleStrip);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 3u);
    EXPECT_EQ(Colour(2), 0xFF00007Eu);
    gfxDebugDraw_Triangle(a, b, c, false);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_LineStrip);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 4u);
    // The fourth outline vertex repeats the first corner to close the line strip.
    EXPECT_EQ(Position(3).x, a.x);
    EXPECT_EQ(Position(3).y, a.y);
    EXPECT_EQ(Position(1).x, 1.0f);
}

TEST_F(GfxDebugDrawTest, IndexedFanPicksPositionsByIndex)
{
    pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPC());
    const maVector3D positions[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    // Out of order and with a gap, so a fan that ignored the indices would give other x values.
    const uint16_t indices[] = {3, 0, 2};
    gfxDebugDraw_IndexedFan(3, indices, positions, 0x12345678u);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_TriangleFan);
    EXPECT_EQ(Position(0).x, 3.0f);
    EXPECT_EQ(Position(1).x, 0.0f);
    EXPECT_EQ(Position(2).x, 2.0f);
    EXPECT_EQ(Colour(1), 0x12345678u);
}

TEST_F(GfxDebugDrawTest, Line2DStoresTheColourAlphaFirstAndKeepsTheMatrixStack)
{
    pmMatrixStack_PushIdentity();
    pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPC());
    gfxDebugDraw_Line2D(maVector2D(1, 2), maVector2D(3, 4), 0x11223344u);
    // The depth is still that of the one push above, so the function leaves the stack balanced.
    EXPECT_EQ(pmMatrixStack_GetDepth(), 1);
    EXPECT_EQ(pmDrawStats_Get().lastStride, 20u);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_LineList);
    // 0xRRGGBBAA goes to the 2-D vertex as the bytes AA RR GG BB.
    EXPECT_EQ(Colour(1, 20, 8), 0x33221144u);
    // The caller's declaration is current again.
    EXPECT_EQ(pmVertexDecl_GetCurrent(), gfxDebugDraw_GetVertexFormatPC());
    pmMatrixStack_PopMatrix();
}
