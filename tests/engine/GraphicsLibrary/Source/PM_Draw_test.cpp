/*
 * Exercises the drawing layer on the null device: vertex declarations, immediate vertices,
 * immediate 2D, quads, index checks, instancing and queries. Most tests make a declaration
 * current, draw, and then read the draw statistics, the bytes of the last vertices or the null
 * device's log, while a log capture shows why a call was refused. Current declaration, buffers and
 * statistics are shared by all draws, so tests reset the statistics before counting and unbind
 * what they destroy where it matters. A few tests run without the fixture and do their own
 * start-up and shutdown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "PM_Draw.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "TW_TestSupport.h"

namespace
{
// Supplies a control on the null device, a small immediate vertex store and one declaration of
// 16-byte vertices: three floats for the position and a packed colour. The declaration is created
// but not made current, which lets tests check the refusal without one.
class PmDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null device: vertex buffers need a render control.
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        ASSERT_NE(m_control->Get(), nullptr);
        // 256 bytes are exactly 16 vertices of 16 bytes or 12 of 20, so the limits can be reached
        // with small counts.
        pmDrawImmediateVertices_Startup(256);
        pmVertexDeclDictionary_Create();
        // Works out the component offsets, so it has to come before the declaration is created.
        // The colour lands at byte 12, behind the three floats.
        pmVertexComponent_InitialiseDecl(m_components, 2);
        m_decl = pmVertexDecl_Create(m_components, 2, 1);
    }
    void TearDown() override
    {
        // Clears the current declaration before destroying it, so that no destroyed one stays
        // current. The control goes last because the rest was set up while it existed.
        pmVertexDecl_Set(nullptr);
        pmVertexDecl_Destroy(m_decl);
        pmVertexDeclDictionary_Destroy();
        pmDrawImmediateVertices_Shutdown();
        m_control.reset();
    }

    pmVertexComponent m_components[2] = {
        pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low, 4)};
    pmVertexDecl* m_decl = nullptr;
    std::unique_ptr<pmTestControl> m_control;
};
}  // namespace

TEST_F(PmDraw, DeclarationsAreSharedAndCounted)
{
    EXPECT_EQ(m_components[1].offset, 12u);
    EXPECT_EQ(pmVertexDecl_GetStreamStride(m_decl, 0), 16u);
    // Equal components give back the same declaration with a higher count, so every create needs
    // its own destroy. Comparing pointers is enough to tell whether two declarations are equal in
    // the tests below.
    pmVertexDecl* same = pmVertexDecl_Create(m_components, 2, 1);
    EXPECT_EQ(same, m_decl);
    EXPECT_EQ(pmVertexDecl_GetReferenceCount(m_decl), 2);
    pmVertexDecl_Destroy(same);
    EXPECT_EQ(pmVertexDecl_GetReferenceCount(m_decl), 1);
    pmVertexComponent other[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 2)};
    pmVertexDecl* different = pmVertexDecl_Create(other, 1, false);
    EXPECT_NE(different, m_decl);
    pmVertexDecl_Destroy(different);
}

TEST_F(PmDraw, ImmediateDrawsAreRefusedWhenTheyCannotBeMade)
{
    twLogCapture log;
    EXPECT_EQ(pmDrawImmediateVertices_BeginIterator(pmPrimitive_LineList, 2), nullptr);
    EXPECT_NE(log.Text().find("without a current vertex declaration"), std::string::npos);
    pmVertexDecl_Set(m_decl);
    EXPECT_EQ(pmDrawImmediateVertices_Begin(pmPrimitive_LineList, 17), nullptr);  // 272 bytes > 256
    EXPECT_EQ(pmDrawImmediateVertices_Begin(pmPrimitive_LineList, 0), nullptr);
    EXPECT_EQ(pmDrawImmediateVertices_Begin(6, 4), nullptr);  // quad lists only through BeginExtended
    // The refused calls above left no draw open, or this one would be refused as well.
    ASSERT_NE(pmDrawImmediateVertices_Begin(pmPrimitive_LineList, 2), nullptr);
    EXPECT_EQ(pmDrawImmediateVertices_BeginIterator(pmPrimitive_LineList, 2), nullptr);
    EXPECT_NE(log.Text().find("prior call to Begin or BeginExtended() is active"), std::string::npos);
    pmDrawImmediateVertices_End();
    // The refused second begin did not disturb the open draw, which still ends with its own two
    // vertices.
    EXPECT_EQ(pmDrawStats_Get().lastCount, 2u);
}

TEST_F(PmDraw, WritesStopAtTheEndOfTheDraw)
{
    pmVertexDecl_Set(m_decl);
    pmDrawStats_Reset();
    pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_PointList, 1);
    ASSERT_NE(it, nullptr);
    pmWrite_Float3(it, 1.0f, 2.0f, 3.0f);
    pmWrite_Colour(it, 0xAABBCCDDu);
    pmWrite_Float3(it, 7.0f, 7.0f, 7.0f);  // past the single vertex: dropped
    pmWrite_Colour(it, 0x11111111u);
    pmDrawImmediateVertices_EndIterator();
    const pmDrawStats& stats = pmDrawStats_Get();
    EXPECT_EQ(stats.draws, 1u);
    EXPECT_EQ(stats.vertices, 1u);
    EXPECT_EQ(stats.lastKind, pmPrimitive_PointList);
    const uint8_t* bytes = pmDraw_GetLastVertices();
    float position[3];
    uint32_t colour;
    std::memcpy(position, bytes, 12);
    std::memcpy(&colour, bytes + 12, 4);
    EXPECT_EQ(position[2], 3.0f);
    EXPECT_EQ(colour, 0xAABBCCDDu);
    // The first byte after the only vertex is still zero, so the dropped writes left no trace
    // there.
    EXPECT_EQ(bytes[16], 0);
}

// Out-of-range values keep the low bits of trunc(v * 255 + 0.5): 510 and -254.
TEST(PmVertexColour, PacksRoundedBytesRedLowest)
{
    // Each channel becomes one byte, with red lowest. 0.2 gives trunc(51.5) = 51 = 0x33 and 0.5
    // gives trunc(128.0) = 0x80. Nothing is clamped: 2.0 gives 510 = 0x1FE and keeps 0xFE, and
    // -1.0 gives -254, whose low byte is 0x02.
    const struct
    {
        float r, g, b, a;
        uint32_t expected;
    } cases[] = {{1, 0, 0, 0, 0x000000FFu},
                 {0, 0, 0, 1, 0xFF000000u},
                 {0.5f, 0.5f, 0.5f, 0.5f, 0x80808080u},
                 {2.0f, -1.0f, 0, 0, 0x000002FEu},
                 {0.2f, 0.4f, 0.6f, 0.8f, 0xCC996633u}};
    for (const auto& c : cases)
        EXPECT_EQ(pmUByteNormalised_FromFloats(c.r, c.g, c.b, c.a), c.expected) << c.r << " " << c.g;
}

TEST(PmMatrixStack, PushesProductsAndIgnoresAnExtraPop)
{
    // Depth 3: the identity at level 0 and two levels above it.
    pmMatrixStack_Startup(3);
    maMatrix4x4 translate;
    maMatrix4x4_MakeTranslation(&translate, maVector3D(1.0f, 2.0f, 3.0f));
    maMatrix4x4 scale;
    maMatrix4x4_MakeScale(&scale, maVector3D(2.0f, 2.0f, 2.0f));
    const uint32_t parent = pmMatrixStack_PushPostMultiplyMatrix(translate);
    const uint32_t child = pmMatrixStack_PushPostMultiplyMatrix(scale);
    EXPECT_GT(child, parent);
    EXPECT_EQ(pmMatrixStack_GetTopVersion(), child);
    // The child's scale applies first, then the parent's translation.
    maVector3D p;
    // (1, 1, 1) doubles to (2, 2, 2) and then moves to (3, 4, 5). In the opposite order x would be
    // (1 + 1) * 2 = 4.
    maMatrix4x4_TransformPoint(&p, pmMatrixStack_GetTop(), maVector3D(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.z, 5.0f);
    {
        twLogCapture log;
        // Version 0 means that nothing was pushed; real levels start at 1. The depth stays at 2
        // because it counts the pushed levels without the identity at the bottom.
        EXPECT_EQ(pmMatrixStack_PushIdentity(), 0u);
        EXPECT_NE(log.Text().find("at stack capacity"), std::string::npos);
        EXPECT_EQ(pmMatrixStack_GetDepth(), 2);
        pmMatrixStack_PopMatrix();
        pmMatrixStack_PopMatrix();
        // The third pop has nothing left to remove. It is logged and the depth stays 0 instead of
        // going below it.
        pmMatrixStack_PopMatrix();
        EXPECT_NE(log.Text().find("called on an empty matrix stack"), std::string::npos);
    }
    EXPECT_EQ(pmMatrixStack_GetDepth(), 0);
    // Level 0 stays the identity.
    maMatrix4x4_TransformPoint(&p, pmMatrixStack_GetTop(), maVector3D(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(p.x, 1.0f);
    // A version belongs to its level: after the pops the top reports the identity's own version
    // again, not a new one.
    EXPECT_EQ(pmMatrixStack_GetTopVersion(), 1u);
    pmMatrixStack_Shutdown();
}

TEST(PmPrimitive, CountsConvertByKind)
{
    const struct
    {
        // Leftover vertices are dropped: 5 vertices make 5 / 2 = 2 lines and 7 make 7 / 3 = 2
        // triangles. A line strip gives one less than its vertices, triangle strips and fans two
        // less, and a strip of 2 gives 0.
        int32_t kind, vertices, primitives;
    } cases[] = {{pmPrimitive_PointList, 5, 5},    {pmPrimitive_LineList, 5, 2},      {pmPrimitive_LineStrip, 5, 4},
                 {pmPrimitive_TriangleList, 7, 2}, {pmPrimitive_TriangleStrip, 2, 0}, {pmPrimitive_TriangleStrip, 6, 4},
                 {pmPrimitive_TriangleFan, 5, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(pmPrimitive_GetPrimitiveCountFromVertexCount(c.kind, c.vertices), c.primitives) << c.kind;
    // The way back gives the fewest vertices for that many primitives, so a round trip can lose
    // some: 5 line-list vertices make 2 lines, and 2 lines need 4 vertices.
    EXPECT_EQ(pmPrimitive_GetVertexCountFromPrimitiveCount(pmPrimitive_LineList, 2), 4);
    EXPECT_EQ(pmPrimitive_GetVertexCountFromPrimitiveCount(pmPrimitive_LineStrip, 4), 5);
    EXPECT_EQ(pmPrimitive_GetVertexCountFromPrimitiveCount(pmPrimitive_TriangleList, 2), 6);
    EXPECT_EQ(pmPrimitive_GetVertexCountFromPrimitiveCount(pmPrimitive_TriangleFan, 3), 5);
    twLogCapture log;
    EXPECT_EQ(pmPrimitive_GetVertexCountFromPrimitiveCount(6, 3), 0);
    EXPECT_EQ(pmPrimitive_GetPrimitiveCountFromVertexCount(-1, 3), 0);
    EXPECT_EQ(twCountOf(log.Text(), "invalid primitive type"), 2);
}

TEST_F(PmDraw, QuadListsDrawTrianglesAndKeepTheIndexBuffer)
{
    pmVertexDecl_Set(m_decl);
    pmVertexBuffer* buffer = pmVertexBuffer_Create(8 * 16);
    pmVertexBuffer_Set(buffer);
    pmIndexBuffer* mine = pmIndexBuffer_Create(3, pmIndexType_16Bit);
    pmIndexBuffer_Set(mine);
    pmDrawStats_Reset();
    // Eight vertices are two quads. Each becomes two triangles with six indices, so the draw
    // counts 12 indices, or 4 triangles.
    pmDrawVertices_Extended(pmExtendedPrimitive_QuadList, 8);
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_TriangleList);
    EXPECT_EQ(
        pmPrimitive_GetPrimitiveCountFromVertexCount(pmPrimitive_TriangleList, int32_t(pmDrawStats_Get().lastCount)),
        4);
    // The quads are drawn through the library's own index buffer; the caller's has to be current
    // again afterwards.
    EXPECT_EQ(pmIndexBuffer_GetCurrent(), mine);
    twLogCapture log;
    // Neither call may draw. Kind 1 is not an extended primitive, and 12 vertices need 192 bytes
    // where the buffer has 8 * 16 = 128. The count therefore stays at the one draw from above.
    pmDrawVertices_Extended(1, 8);
    pmDrawVertices_Extended(pmExtendedPrimitive_QuadList, 12);  // more than the buffer holds
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_NE(log.Text().find("invalid extended primitive type"), std::string::npos);
    EXPECT_NE(log.Text().find("lie outside the buffer"), std::string::npos);
    pmIndexBuffer_Set(nullptr);
    pmIndexBuffer_Destroy(mine);
    pmVertexBuffer_Destroy(buffer);
}

TEST_F(PmDraw, QuadListsBeyondTheQuadIndicesDrawInChunks)
{
    pmVertexDecl_Set(m_decl);
    // The quad indices cover 8192 quads, so 100 more force a second draw. Together they make 8292
    // * 6 indices, and the last draw holds 100 * 6 = 600.
    const uint32_t quads = 8192 + 100;
    pmVertexBuffer* buffer = pmVertexBuffer_Create(int32_t(quads * 4 * 16));
    pmVertexBuffer_Set(buffer);
    pmDrawStats_Reset();
    twLogCapture log;
    pmDrawVertices_Extended(pmExtendedPrimitive_QuadList, quads * 4);
    // The warning stays; the draws never index past the quad buffer.
    EXPECT_NE(log.Text().find("exceeds the supported number of quads"), std::string::npos);
    EXPECT_EQ(pmDrawStats_Get().draws, 2u);
    EXPECT_EQ(pmDrawStats_Get().vertices, quads * 6);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 600u);
    pmVertexBuffer_Destroy(buffer);
}

TEST_F(PmDraw, ImmediateQuadsAreDrawnAsTrianglesAtEnd)
{
    pmVertexDecl_Set(m_decl);
    pmDrawStats_Reset();
    twLogCapture log;
    EXPECT_EQ(pmDrawImmediateVertices_BeginExtended(3, 4), nullptr);
    EXPECT_NE(log.Text().find("Unknown or invalid extended primitive type"), std::string::npos);
    pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginExtendedIterator(pmExtendedPrimitive_QuadList, 8);
    ASSERT_NE(it, nullptr);
    // A second begin is refused while the first is open, and the first keeps its 8 vertices: two
    // quads, drawn as 12 indices when it ends.
    EXPECT_EQ(pmDrawImmediateVertices_BeginExtended(pmExtendedPrimitive_QuadList, 4), nullptr);
    EXPECT_NE(log.Text().find("prior call to Begin or BeginExtended() is active"), std::string::npos);
    pmDrawImmediateVertices_EndIterator();
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 12u);
    // The next immediate draw is a plain one again.
    ASSERT_NE(pmDrawImmediateVertices_Begin(pmPrimitive_LineList, 2), nullptr);
    pmDrawImmediateVertices_End();
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_LineList);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 2u);
}

TEST_F(PmDraw, UnpairedEndsAreLoggedAndDrawNothing)
{
    // The plain PmDraw fixture does not start immediate 2D, so this test starts it and shuts it
    // down itself.
    pmImmediate2D_Startup();
    pmVertexDecl_Set(m_decl);
    pmDrawStats_Reset();
    twLogCapture log;
    ASSERT_NE(pmImmediate2D_Begin(pmPrimitive_LineList, 2), nullptr);
    EXPECT_EQ(pmImmediate2D_Begin(pmPrimitive_LineList, 2), nullptr);
    pmImmediate2D_End();
    EXPECT_EQ(pmVertexDecl_GetCurrent(), m_decl);
    // Begin and end were already paired above, so this end and the iterator's end below have
    // nothing to close. Both are logged, and the statistics stay at the one real draw.
    pmImmediate2D_End();
    pmDrawImmediateVertices_EndIterator();
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_NE(log.Text().find("pmImmediate2D_End() has not been called before a call to pmImmediate2D_Begin()"),
              std::string::npos);
    EXPECT_NE(log.Text().find("immediate vertices iterator is not in use"), std::string::npos);
    pmImmediate2D_Shutdown();
}

namespace
{
// Immediate 2D without a device: the matrix, the projections and the batch rules.
class PmImmediate2D : public PmDraw
{
protected:
    // The base set-up comes first because immediate 2D needs the control, the vertex store and the
    // declaration dictionary. Symbols and matrix stack follow before immediate 2D starts, since
    // its begin combines the stack's top into a matrix that Placed reads through a symbol.
    // Tear-down goes the opposite way.
    void SetUp() override
    {
        PmDraw::SetUp();
        pmShaderSymbols_Startup(16);
        pmMatrixStack_Startup(4);
        pmImmediate2D_Startup();
    }
    void TearDown() override
    {
        pmImmediate2D_Shutdown();
        pmMatrixStack_Shutdown();
        pmShaderSymbols_Shutdown();
        PmDraw::TearDown();
    }

    // Where the 2-D matrix set at the last begin takes (x, y).
    static maVector3D Placed(float x, float y)
    {
        const float* m = pmShaderSymbolId_Get(pmShaderSymbols_GetId("g_pmModelView2DProj2D"));
        // Points are row vectors with z = 0 and w = 1, so the third row drops out and elements 12
        // to 14 carry the translation. There is no division by w.
        return maVector3D(x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13], x * m[2] + y * m[6] + m[14]);
    }
    static maVector3D Projected(float x, float y)
    {
        // Reads the projection alone, without the stack or the view, so a mode can be checked
        // before any begin.
        const maMatrix4x4& p = pmImmediate2D_GetProjectionMatrix();
        return maVector3D(x * p.m[0][0] + y * p.m[1][0] + p.m[3][0], x * p.m[0][1] + y * p.m[1][1] + p.m[3][1], 0.0f);
    }
};
}  // namespace

TEST_F(PmImmediate2D, ModesPlaceTheUnitSquareAndKeepTheProjectionWithoutAViewport)
{
    // Start-up sets mode 1: (0, 0) is the top left, (0.5, 0.5) the centre, (1, 1) the bottom right.
    const struct
    {
        float x, y, clipX, clipY;
    } unitSquare[] = {{0.0f, 0.0f, -1.0f, 1.0f}, {0.5f, 0.5f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, -1.0f}};
    for (const auto& c : unitSquare)
    {
        EXPECT_FLOAT_EQ(Projected(c.x, c.y).x, c.clipX) << c.x;
        EXPECT_FLOAT_EQ(Projected(c.x, c.y).y, c.clipY) << c.y;
    }
    twLogCapture log;
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    EXPECT_NE(log.Text().find("there is no current viewport"), std::string::npos);
    EXPECT_FLOAT_EQ(Projected(0.5f, 0.5f).x, 0.0f);  // unchanged
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_MinusOneToOne);
    // In this mode y points up: (1, 1) stays (1, 1), while the unit square takes the same point to
    // (1, -1).
    EXPECT_FLOAT_EQ(Projected(1.0f, 1.0f).x, 1.0f);
    EXPECT_FLOAT_EQ(Projected(1.0f, 1.0f).y, 1.0f);
    // An invalid mode falls back to mode 0, which needs a viewport: both are logged.
    pmImmediate2D_SetProjectionMode(7);
    // The second viewport message comes from the fallback; the first is still in the capture from
    // the pixel mode tried above.
    EXPECT_NE(log.Text().find("invalid projection mode 7"), std::string::npos);
    EXPECT_EQ(twCountOf(log.Text(), "there is no current viewport"), 2);
}

TEST_F(PmImmediate2D, TheMatrixIsStackTopThenViewThenProjection)
{
    maMatrix4x4 view;
    maMatrix4x4_MakeTranslation(&view, maVector3D(0.25f, 0.0f, 0.0f));
    pmImmediate2D_SetViewMatrix(&view);
    maMatrix4x4 scale;
    maMatrix4x4_MakeScale(&scale, maVector3D(2.0f, 2.0f, 1.0f));
    pmMatrixStack_PushPostMultiplyMatrix(scale);
    // The matrix is combined and set at begin, which is why the stack may be popped before Placed
    // reads the result.
    ASSERT_NE(pmImmediate2D_Begin(pmPrimitive_PointList, 1), nullptr);
    pmImmediate2D_End();
    pmMatrixStack_PopMatrix();
    // (0.125, 0.25) doubles to (0.25, 0.5), moves to (0.5, 0.5): the centre.
    EXPECT_FLOAT_EQ(Placed(0.125f, 0.25f).x, 0.0f);
    EXPECT_FLOAT_EQ(Placed(0.125f, 0.25f).y, 0.0f);
    EXPECT_FLOAT_EQ(pmImmediate2D_GetViewMatrix().m[3][0], 0.25f);
    twLogCapture log;
    // A null pointer is logged and ignored, so the view set before stays in force.
    pmImmediate2D_SetViewMatrix(nullptr);
    EXPECT_NE(log.Text().find("NULL matrix pointer"), std::string::npos);
    EXPECT_FLOAT_EQ(pmImmediate2D_GetViewMatrix().m[3][0], 0.25f);
}

TEST_F(PmImmediate2D, BatchesUseTheTwentyByteLayoutAndRestoreWhatWasCurrent)
{
    pmVertexDecl_Set(m_decl);
    EXPECT_EQ(pmDrawImmediateVertices_GetMaxVertexCount(), 16u);  // 256 bytes of 16
    pmDrawStats_Reset();
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, 6);
    ASSERT_NE(it, nullptr);
    EXPECT_NE(pmVertexDecl_GetCurrent(), m_decl);
    EXPECT_EQ(pmVertexDecl_GetStreamStride(pmVertexDecl_GetCurrent(), 0), 20u);
    // The limit follows the current declaration: begin made the 20-byte one current, and 256 / 20
    // leaves 12 whole vertices.
    EXPECT_EQ(pmDrawImmediateVertices_GetMaxVertexCount(), 12u);  // 256 bytes of 20
    // A rectangle is two triangles, hence the six vertices asked for at begin. They take 6 * 20 =
    // 120 of the 256 bytes.
    pmImmediate2D_WriteRect(&it->at, 0.0f, 0.0f, 2.0f, 1.0f, 0xFF112233u, 0.0f, 0.0f, 1.0f, 1.0f);
    pmImmediate2D_End();
    EXPECT_EQ(pmVertexDecl_GetCurrent(), m_decl);
    EXPECT_EQ(pmDrawStats_Get().lastStride, 20u);
    const uint8_t* bytes = pmDraw_GetLastVertices();
    // Bytes 8 to 11 of a vertex hold the colour, highest byte first, so 0xFF112233 is stored as FF
    // 11 22 33 on any host. A plain copy of the integer would give 33 22 11 FF on a little-endian
    // machine.
    EXPECT_EQ(std::vector<uint8_t>(bytes + 8, bytes + 12), (std::vector<uint8_t>{0xFF, 0x11, 0x22, 0x33}));

    // More than fit is a fatal error.
    EXPECT_DEATH(pmImmediate2D_Begin(pmPrimitive_TriangleList, 13),
                 "cannot draw 13 vertices as the max supported vertex count is 12");
    // Quads through the extended begin are drawn as triangles.
    ASSERT_NE(pmImmediate2D_BeginExtended(pmExtendedPrimitive_QuadList, 8), nullptr);
    // The death check above ran its begin in a child process, so no batch was left open here and
    // this end closes the quad batch alone. Its 8 vertices are two quads, or 12 indices.
    pmImmediate2D_End();
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_TriangleList);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 12u);
    EXPECT_EQ(pmVertexDecl_GetCurrent(), m_decl);
}

TEST(PmImmediate2DLifetime, StartupsAreCountedAndCallsBeforeStartupAreRefused)
{
    twLogCapture log;
    pmImmediate2D_SetProjectionMode(1);
    EXPECT_EQ(pmImmediate2D_Begin(pmPrimitive_PointList, 1), nullptr);
    pmImmediate2D_End();
    // Even before start-up the getter returns a usable matrix, the identity, and so m[0][0] is 1.
    EXPECT_FLOAT_EQ(pmImmediate2D_GetViewMatrix().m[0][0], 1.0f);
    pmImmediate2D_Shutdown();
    for (const char* text :
         {"pmImmediate2D_SetProjectionMode() has been called before pmImmediate2D_Startup()",
          "pmImmediate2D_BeginCommon() has been called before pmImmediate2D_Startup()",
          "pmImmediate2D_End() has been called before pmImmediate2D_Startup()",
          "pmImmediate2D_GetViewMatrix() has been called before pmImmediate2D_Startup(). Returning an identity matrix.",
          "pmImmediate2D_Shutdown() has been called when it is currently shut down"})
        EXPECT_NE(log.Text().find(text), std::string::npos) << text;
    // The dictionary must exist before start-up and outlast the final shutdown, because immediate
    // 2D keeps its own vertex declaration.
    pmVertexDeclDictionary_Create();
    pmImmediate2D_Startup();
    // Start-ups are counted: after two of them the first shutdown only lowers the count and says
    // so, and the second one really shuts down.
    pmImmediate2D_Startup();
    EXPECT_NE(log.Text().find("pmImmediate2D_Startup() has been called redundantly 1 times."), std::string::npos);
    // No shader files here: start-up says so and goes on.
    EXPECT_NE(log.Text().find("couldn't load shader \"PM_Im2DPCT\""), std::string::npos);
    pmImmediate2D_Shutdown();
    EXPECT_NE(log.Text().find("It has not shut down pmImmediate2D."), std::string::npos);
    pmImmediate2D_Shutdown();
    pmVertexDeclDictionary_Destroy();
}

TEST_F(PmDraw, TrianglesAreWhiteStripsOrClosedOutlines)
{
    const maVector3D a(1.0f, 2.0f, 3.0f), b(4.0f, 5.0f, 6.0f), c(7.0f, 8.0f, 9.0f);
    const struct
    {
        // A filled triangle is a strip of its three corners. An outline is a line strip that needs
        // the first corner a second time to close, hence 4 vertices and the final a in the
        // expected list.
        uint8_t filled;
        int32_t kind;
        uint32_t vertices;
    } cases[] = {{1, pmPrimitive_TriangleStrip, 3}, {0, pmPrimitive_LineStrip, 4}};
    pmVertexDecl_Set(m_decl);
    for (const auto& t : cases)
    {
        pmDrawStats_Reset();
        pmDraw_Triangle(a, b, c, t.filled);
        EXPECT_EQ(pmDrawStats_Get().draws, 1u) << int(t.filled);
        EXPECT_EQ(pmDrawStats_Get().lastKind, t.kind);
        EXPECT_EQ(pmDrawStats_Get().lastCount, t.vertices);
        const uint8_t* bytes = pmDraw_GetLastVertices();
        const maVector3D expected[4] = {a, b, c, a};
        for (uint32_t v = 0; v < t.vertices; ++v)
        {
            float p[3];
            uint32_t colour = 0;
            std::memcpy(p, bytes + 16 * v, 12);
            std::memcpy(&colour, bytes + 16 * v + 12, 4);
            EXPECT_EQ(p[0], expected[v].x) << v;
            EXPECT_EQ(p[2], expected[v].z) << v;
            EXPECT_EQ(colour, 0xFFFFFFFFu) << v;
        }
    }
    // Without a declaration nothing is drawn.
    pmVertexDecl_Set(nullptr);
    twLogCapture log;
    pmDraw_Triangle(a, b, c, 1);
    // The statistics were not reset after the last outline, so a count still at 1 means that the
    // refused triangle added nothing.
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_NE(log.Text().find("without a current vertex declaration"), std::string::npos);
}

TEST_F(PmDraw, TheBracketCountsEachDrawAndQuadsStayInsideTheQuadIndices)
{
    pmVertexDecl_Set(m_decl);
    pmVertexBuffer* buffer = pmVertexBuffer_Create(16 * 16);
    pmVertexBuffer_Set(buffer);
    pmIndexBuffer* mine = pmIndexBuffer_Create(3, pmIndexType_16Bit);
    pmIndexBuffer_Set(mine);
    pmDrawStats_Reset();
    pmDraw_BeginDraw();
    pmDraw_DrawPrimitive(pmPrimitive_LineList, 0, 4);
    pmDraw_DrawIndexedPrimitive(pmPrimitive_TriangleList, 0, 3, 2, 0, 2);
    pmDraw_DrawPrimitive(9, 0, 4);  // not a kind: nothing
    pmDraw_EndDraw();
    EXPECT_EQ(pmDrawStats_Get().draws, 2u);
    // Four vertices from the plain draw and three indices from the indexed one; the invalid kind
    // adds neither a draw nor vertices.
    EXPECT_EQ(pmDrawStats_Get().vertices, 7u);
    pmDraw_SetQuadIndexBuffer();
    EXPECT_EQ(pmIndexBuffer_GetCurrent(), pmQuadIndexBuffer_Get());
    pmDrawStats_Reset();
    const struct
    {
        // One draw takes at most 8192 quads. 4 * 8193 vertices need a second draw with a single
        // quad and so 6 indices; 4 * 16385 are two full draws and one quad more, which makes
        // three.
        uint32_t vertices, draws, lastIndices;
    } quads[] = {{4, 1, 6}, {4 * 8192, 1, 6 * 8192}, {4 * 8193, 2, 6}, {4 * 16385, 3, 6}};
    for (const auto& q : quads)
    {
        pmDrawStats_Reset();
        pmDraw_DrawQuads(q.vertices);
        EXPECT_EQ(pmDrawStats_Get().draws, q.draws) << q.vertices;
        EXPECT_EQ(pmDrawStats_Get().lastCount, q.lastIndices) << q.vertices;
        EXPECT_EQ(pmDrawStats_Get().vertices, q.vertices / 4 * 6) << q.vertices;
    }
    pmIndexBuffer_Set(nullptr);
    pmIndexBuffer_Destroy(mine);
    pmVertexBuffer_Destroy(buffer);
}

// Each index of a drawn stretch is checked against the draw's bounds, also when the same stretch
// was drawn before and its indices were rewritten since.
TEST_F(PmDraw, IndexedDrawsAreRefusedWhileAnIndexLiesOutsideTheirBounds)
{
    pmVertexDecl_Set(m_decl);
    // Room for vertices 0 to 70000, so the highest index in the wide list is just inside the
    // buffer and too large for 16 bits.
    pmVertexBuffer* vertices = pmVertexBuffer_Create(70001 * 16);
    pmVertexBuffer_Set(vertices);
    const uint16_t narrow[6] = {0, 1, 2, 3, 1, 2};
    pmIndexBuffer* small = pmIndexBuffer_CreateFromData(6, pmIndexType_16Bit, narrow);
    const uint32_t wide[3] = {0, 70000, 5};
    pmIndexBuffer* large = pmIndexBuffer_CreateFromData(3, pmIndexType_32Bit, wide);
    const struct
    {
        const char* name;
        pmIndexBuffer* indices;
        int32_t rewriteAt;  // an index set to 7 before the draw, or -1
        uint32_t first, count, minIndex, maxIndex;
        bool drawn;
    } steps[] = {
        {"all inside", small, -1, 0, 6, 0, 3, true},
        {"the same stretch, again", small, -1, 0, 6, 0, 3, true},
        {"highest above the bounds", small, -1, 0, 6, 0, 2, false},
        {"lowest below the bounds", small, -1, 0, 6, 1, 3, false},
        {"rewritten outside since", small, 4, 0, 6, 0, 3, false},
        {"a stretch before the rewrite", small, -1, 0, 3, 0, 3, true},
        {"a stretch holding it", small, -1, 3, 3, 0, 3, false},
        {"wider bounds take it", small, -1, 0, 6, 0, 7, true},
        {"32-bit, one short", large, -1, 0, 3, 0, 69999, false},
        {"32-bit, all inside", large, -1, 0, 3, 0, 70000, true},
    };
    // The steps depend on their order, because a rewrite stays in the buffer. After the fifth step
    // the small buffer holds 0, 1, 2, 3, 7, 2: indices 0 to 2 still pass bounds of 0 to 3, indices
    // 3 to 5 fail on the 7, and all six pass once the upper bound is 7.
    for (const auto& step : steps)
    {
        if (step.rewriteAt >= 0)
        {
            // The lock covers just the one index at rewriteAt and returns its address, so the
            // write below changes nothing else.
            uint16_t* at = static_cast<uint16_t*>(pmIndexBuffer_Lock(step.indices, uint32_t(step.rewriteAt), 1));
            ASSERT_NE(at, nullptr) << step.name;
            *at = 7;
            pmIndexBuffer_Unlock(step.indices);
        }
        pmIndexBuffer_Set(step.indices);
        pmDrawStats_Reset();
        // A new capture for each step, so that a message from an earlier refusal cannot count for
        // this draw.
        twLogCapture log;
        pmDraw_IndexedVertices(pmPrimitive_TriangleList, step.first, step.count, 0, step.minIndex, step.maxIndex);
        EXPECT_EQ(pmDrawStats_Get().draws, step.drawn ? 1u : 0u) << step.name;
        EXPECT_EQ(log.Text().find("lies outside") != std::string::npos, !step.drawn) << step.name;
    }
    pmIndexBuffer_Set(nullptr);
    pmVertexBuffer_Set(nullptr);
    pmIndexBuffer_Destroy(large);
    pmIndexBuffer_Destroy(small);
    pmVertexBuffer_Destroy(vertices);
}

// Instancing needs shader model 3: on a shader model 2 device the call logs the version and
// changes nothing.
TEST(PmStreamFrequency, DivisorsAndInstancesFollowTheKindsOnShaderModel3Only)
{
    for (const int32_t model : {2, 3})
    {
        SCOPED_TRACE(model);
        pmNullDevice_Reset();
        // The model is scripted before the control is made, so that the device is created with it.
        // Each round therefore needs its own reset and its own control.
        pmNullDevice_GetScript()->shaderModel = model;
        pmTestControl control(pmBackEnd_Null, 64, 64);
        ASSERT_NE(control.Get(), nullptr);
        twLogCapture log;
        // Stream 0 carries the indexed geometry for 5 instances and stream 1 the data per
        // instance. On model 3 the instance count becomes 5, stream 0 has no divisor and stream 1
        // gets 1, although 0 was passed. On model 2 both calls are logged and the count stays 1.
        pmDraw_SetStreamFrequency(0, pmStreamFrequency_IndexedData, 5);
        pmDraw_SetStreamFrequency(1, pmStreamFrequency_InstanceData, 0);
        const bool set = model == 3;
        EXPECT_EQ(pmDraw_GetInstanceCount(), set ? 5u : 1u);
        EXPECT_EQ(pmDraw_GetStreamDivisor(0), 0u);
        EXPECT_EQ(pmDraw_GetStreamDivisor(1), set ? 1u : 0u);
        EXPECT_EQ(pmNullDevice_CountOf("SetStreamSourceFreq"), set ? 2 : 0);
        EXPECT_EQ(twCountOf(log.Text(), "requires a Shader Model 3 card. Vertex shader version 2.0 detected."),
                  set ? 0 : 2);
        // Stream 16 lies past the last Direct3D 9 stream, 15. Streams 0 and 1 are put back to
        // normal so that no instancing is left for later draws.
        pmDraw_SetStreamFrequency(16, pmStreamFrequency_Normal, 1);
        pmDraw_SetStreamFrequency(0, pmStreamFrequency_Normal, 1);
        pmDraw_SetStreamFrequency(1, pmStreamFrequency_Normal, 1);
        EXPECT_EQ(pmDraw_GetInstanceCount(), 1u);
        EXPECT_EQ(pmDraw_GetStreamDivisor(1), 0u);
    }
    pmNullDevice_Reset();
}

TEST_F(PmDraw, QueriesKeepTheirLastResultUntilTheDeviceHasANewOne)
{
    pmNullDeviceScript* script = pmNullDevice_GetScript();
    EXPECT_DEATH(pmQuery_Create(3), "pmQueryType 3 not implemented or not supported");
    pmQuery* query = pmQuery_Create(pmQueryType_Occlusion);
    ASSERT_NE(query, nullptr);
    // The fatal creation above happened in the death check's child process, so only this query is
    // counted.
    EXPECT_EQ(pmQuery_GetCount(), 1);
    script->queryResult = 120;
    pmQuery_Begin(query);
    pmQuery_End(query);
    EXPECT_EQ(pmQuery_GetResult(query), 120u);
    // Not available yet: the previous result.
    script->queryPending = 1;
    script->queryResult = 7;
    pmQuery_Begin(query);
    pmQuery_End(query);
    EXPECT_EQ(pmQuery_GetResult(query), 120u);
    script->queryPending = 0;
    // With the result no longer pending, asking again is enough to get 7; no new begin and end are
    // needed.
    EXPECT_EQ(pmQuery_GetResult(query), 7u);
    // A query still counting answers its last result too.
    script->queryResult = 99;
    pmQuery_Begin(query);
    EXPECT_EQ(pmQuery_GetResult(query), 7u);
    pmQuery_End(query);
    pmQuery_Destroy(query);
    EXPECT_EQ(pmQuery_GetCount(), 0);
    // PmDraw's tear-down does not reset the script itself, so the changed value is put back by
    // hand.
    script->queryResult = 0;
}

// A lost device takes the dynamic buffers' storage and the queries with it; the reset makes
// them again, the buffers writing from the start and the queries ended with result 0.
TEST_F(PmDraw, DeviceResetRestartsDynamicBuffersAndQueries)
{
    pmDynamicVertexBuffer* buffer = pmDynamicVertexBuffer_Create(100);
    ASSERT_NE(pmDynamicVertexBuffer_Lock(buffer, 10, 4), nullptr);
    pmDynamicVertexBuffer_Unlock(buffer);
    // Ten elements of 4 bytes move the write position to 40 of the buffer's 100 bytes. It has to
    // be away from 0 here, or the restart after the reset would prove nothing.
    EXPECT_EQ(pmDynamicVertexBuffer_GetPosition(buffer), 40u);
    pmNullDeviceScript* script = pmNullDevice_GetScript();
    script->queryResult = 33;
    pmQuery* query = pmQuery_Create(pmQueryType_Occlusion);
    pmQuery_Begin(query);
    pmQuery_End(query);
    ASSERT_EQ(pmQuery_GetResult(query), 33u);
    // Left open on purpose: the device is lost while the query is still counting.
    pmQuery_Begin(query);

    script->presentLost = 1;
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    pmNullDevice_ClearLog();
    // No lost frames are scripted, so this call finds the device ready to be reset, recovers it
    // and begins the frame in one go.
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmRenderControl_EndRender();
    EXPECT_EQ(pmDynamicVertexBuffer_GetPosition(buffer), 0u);
    EXPECT_EQ(pmNullDevice_CountOf("IssueQuery end"), 1);  // the begun query is ended first
    EXPECT_EQ(pmNullDevice_CountOf("ReleaseQuery"), 1);
    EXPECT_EQ(pmNullDevice_CountOf("CreateQuery"), 1);
    // While the new query is pending, the result is the stored one. It is 0 and not the 33 from
    // before the loss, so the reset cleared it.
    script->queryPending = 1;
    EXPECT_EQ(pmQuery_GetResult(query), 0u);
    script->queryPending = 0;
    script->queryResult = 0;
    pmQuery_Destroy(query);
    pmDynamicVertexBuffer_Destroy(buffer);
}
