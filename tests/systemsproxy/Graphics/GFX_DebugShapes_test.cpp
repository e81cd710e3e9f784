/*
 * Checks the debug shapes, line batch, light beam and small meshes by what reaches the draw layer.
 * Most tests share a fixture on the null back end: a call is made, then the draw statistics, the
 * last immediate vertices or a mesh's vertex buffer are read back and compared with positions and
 * colours worked out by hand. The statistics add up until they are reset, so a test with several
 * draws must either reset them or expect the running total. One last test renders a small scene
 * through OpenGL and compares single pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "GFX_DebugDraw.h"
#include "GFX_DebugMeshes.h"
#include "GFX_DebugShapes.h"
#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"

namespace
{
// The immediate drawing and the simple formats without a device: every draw is counted.
class GfxDebugShapesTest : public ::testing::Test
{
protected:
    // Start-up order matters: the render control comes first, then the immediate vertices, the
    // matrix stack and the vertex formats. TearDown undoes these in the reverse order.
    void SetUp() override
    {
        // A null device: the meshes' vertex buffers need a render control.
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        // A failed ASSERT in SetUp makes gtest skip the test body, though TearDown still runs.
        ASSERT_NE(m_control->Get(), nullptr);
        pmDrawImmediateVertices_Startup(1 << 16);
        pmMatrixStack_Startup(8);
        pmImmediate2D_Startup();
        gfxDebugDraw_CreateVertexFormats();
        // Reset last, so that a test's counts start from zero.
        pmDrawStats_Reset();
    }
    void TearDown() override
    {
        // The current colour is shared state that outlives a test, and several tests change it, so
        // it goes back to white here.
        gfxDebugDraw_SetColour(1.0f, 1.0f, 1.0f, 1.0f);
        // The current declaration and buffer are cleared before the formats they may point to are
        // destroyed.
        pmVertexDecl_Set(nullptr);
        pmVertexBuffer_Set(nullptr);
        gfxDebugDraw_DestroyVertexFormats();
        pmImmediate2D_Shutdown();
        pmMatrixStack_Shutdown();
        pmDrawImmediateVertices_Shutdown();
        m_control.reset();
    }

    // Reset by hand at the end of TearDown, because the shutdown calls before it must run while
    // the control still exists.
    std::unique_ptr<pmTestControl> m_control;

    // Reads a vertex position from raw vertex bytes. The default stride of 16 is a 12-byte
    // position and a 4-byte colour; callers pass 24 for vertices that also carry 8 bytes of
    // texture coordinates. Vertex 5 at stride 16 is read from byte 80.
    static maVector3D At(const uint8_t* bytes, uint32_t vertex, uint32_t stride = 16)
    {
        // Copied with memcpy because the byte pointer promises neither the alignment nor the type
        // of a vector.
        maVector3D p;
        std::memcpy(&p, bytes + vertex * stride, 12);
        return p;
    }
    // Reads the packed colour that follows the position, as a native integer. On a little-endian
    // machine red is therefore the low byte: a colour given as 0xFF000080 (red 255, alpha 128)
    // reads back as 0x800000FF.
    static uint32_t ColourAt(const uint8_t* bytes, uint32_t vertex, uint32_t stride = 16)
    {
        uint32_t c;
        std::memcpy(&c, bytes + vertex * stride + 12, 4);
        return c;
    }
    // Valid for the 16-byte vertices only, and for the most recent immediate draw: an earlier line
    // of the same shape can't be read this way.
    static maVector3D LastVertex(uint32_t vertex) { return At(pmDraw_GetLastVertices(), vertex); }
};

// Compares by component with a tolerance. A failure is reported at the lines in here rather than
// at the caller's, and the test goes on.
void ExpectNear(const maVector3D& a, const maVector3D& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

const maVector3D kO(0, 0, 0), kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);
}  // namespace

// Pins the cost of each shape as draws and vertices. Line shapes cost one draw of two vertices per
// segment, so a circle of 8 segments gives 8 and 16. Zero or negative segment counts must draw
// nothing.
TEST_F(GfxDebugShapesTest, DrawCountsPerShape)
{
    // Five corners, so the closed polygon takes five lines and ten vertices.
    const maVector2D square[5] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 2}};
    const float red[4] = {1, 0, 0, 1};
    // Some sums behind the table: the solid cylinder with 6 sides is a side of 2 x (6 + 1) = 14
    // vertices and two caps of 6 + 2 = 8. The arrow is a shaft and four head lines, and without
    // length the head is left out, leaving one draw. The ring sector outline has 11 + 20 = 31
    // lines, hence 62 vertices.
    const struct
    {
        // Printed with a failed count, since the loop's line number is the same for every case.
        const char* name;
        std::function<void()> draw;
        uint32_t draws;
        uint32_t vertices;
    } cases[] = {
        {"circle 8", [] { gfxDebugDraw_Circle(kO, kX, kZ, 2, 8); }, 8, 16},
        {"circle 0", [] { gfxDebugDraw_Circle(kO, kX, kZ, 2, 0); }, 0, 0},
        {"circle -3", [] { gfxDebugDraw_Circle(kO, kX, kZ, 2, -3); }, 0, 0},
        {"ellipse", [] { gfxDebugDraw_Ellipse(kO, kX, kZ, 2, 1, 6); }, 6, 12},
        {"arc", [] { gfxDebugDraw_Arc(kO, kX, kZ, 2, 0, 1, 4); }, 4, 8},
        {"half circle", [] { gfxDebugDraw_HalfCircle(kO, kX, kZ, 2, 12); }, 12, 24},
        {"default sphere", [] { gfxDebugDraw_SphereDefault(kO, 1); }, 20 * 30, 20 * 60},
        {"box", [] { gfxDebugDraw_Box(maVector3D(-1, -2, -3), maVector3D(1, 2, 3)); }, 12, 24},
        {"oriented cube", [] { gfxDebugDraw_OrientedCube(maMatrix4x4_Identity, 1); }, 12, 24},
        {"solid box", [] { gfxDebugDraw_SolidBox(maVector3D(1, 1, 1), 0xFF0000FFu); }, 2, 16},
        {"cylinder", [] { gfxDebugDraw_Cylinder(kO, kY, 1, 6); }, 30, 60},
        {"cylinder 0", [] { gfxDebugDraw_Cylinder(kO, kY, 1, 0); }, 0, 0},
        {"solid cylinder", [] { gfxDebugDraw_SolidCylinder(kO, kY, 1, 6, 0xFFFFFFFFu); }, 3, 14 + 8 + 8},
        {"capsule", [] { gfxDebugDraw_Capsule(kO, kY, 1, 4); }, 4 * 27, 4 * 54},
        {"arrow", [] { gfxDebugDraw_Arrow(kO, kX, 0.2f); }, 5, 10},
        {"arrow of no length", [] { gfxDebugDraw_Arrow(kX, kX, 0.2f); }, 1, 2},
        {"axes", [] { gfxDebugDraw_Axes(kO, maQuaternion_Identity, 1); }, 3, 6},
        {"matrix axes", [] { gfxDebugDraw_MatrixAxes(maMatrix4x4_Identity, 1); }, 3, 6},
        {"ring sector", [] { gfxDebugDraw_FilledRingSector(kO, kX, kZ, 1, 1, 0.25f, 40); }, 1, 22},
        {"ring sector outline", [] { gfxDebugDraw_RingSectorOutline(kO, kX, kZ, 1, 1, 0.25f, 40); }, 11 + 20, 62},
        {"polygon", [&] { gfxDebugDraw_Polygon(square, 5, 3, red); }, 5, 10},
        {"circle 2D", [] { gfxDebugDraw_Circle2D(maVector2D(10, 10), 5, 0xFFFFFFFFu); }, 16, 32},
        {"outline 2D", [] { gfxDebugDraw_RectOutline2D(maVector2D(0, 0), maVector2D(5, 5), 0xFFFFFFFFu); }, 4, 8},
        {"triangle 2D", [] { gfxDebugDraw_Triangle2D(maVector2D(0, 0), maVector2D(5, 0), maVector2D(0, 5)); }, 1, 3},
        {"full-screen quad", [] { gfxDebugDraw_FullScreenQuad(0, 0, 1, 1); }, 1, 6},
    };
    // Taken once before the loop: a shape that pushes a matrix must pop it again, or the depth
    // drifts for what is drawn later.
    const int32_t depth = pmMatrixStack_GetDepth();
    for (const auto& c : cases)
    {
        // Without this reset the counts of earlier cases would be added to this one.
        pmDrawStats_Reset();
        c.draw();
        EXPECT_EQ(pmDrawStats_Get().draws, c.draws) << c.name;
        EXPECT_EQ(pmDrawStats_Get().vertices, c.vertices) << c.name;
        EXPECT_EQ(pmMatrixStack_GetDepth(), depth) << c.name;
    }
}

// The grid ignores the current colour: red is set first, yet its vertices come out white.
TEST_F(GfxDebugShapesTest, GridIsWhiteAndSpacedByItsCells)
{
    gfxDebugDraw_SetColour(1, 0, 0, 1);
    gfxDebugDraw_Grid(maVector3D(0, 0, 7), maVector2D(4, 2), maVector2D(4, 2));
    // Lines are one more than cells in each direction: 4 columns give 5 lines and 2 rows give 3.
    // With a size of 4 by 2 centred on the origin, x runs from -2 to 2 and y from -1 to 1.
    EXPECT_EQ(pmDrawStats_Get().draws, 5u + 3u);
    // The last line is the top row along x.
    ExpectNear(LastVertex(0), maVector3D(-2, 1, 7));
    ExpectNear(LastVertex(1), maVector3D(2, 1, 7));
    EXPECT_EQ(ColourAt(pmDraw_GetLastVertices(), 0), 0xFFFFFFFFu);
    pmDrawStats_Reset();
    // The last argument holds the cell counts. A count of -1 drops the column lines but keeps the
    // 2 + 1 = 3 row lines.
    gfxDebugDraw_Grid(kO, maVector2D(4, 2), maVector2D(-1, 2));
    EXPECT_EQ(pmDrawStats_Get().draws, 3u);  // no columns for a negative count
}

// Covers the 2D rectangle's corner positions and texture coordinates, then the unpacking of a
// packed colour.
TEST_F(GfxDebugShapesTest, RectanglesInPixels)
{
    gfxDebugDraw_Rect2D(10, 20, 100, 50, 0, 0, 1, 1);
    const uint8_t* v = pmDraw_GetLastVertices();
    float first[2], last[2], texture[2];
    std::memcpy(first, v, 8);
    // These vertices are 20 bytes: a 12-byte position, then 8 bytes of texture coordinates. The
    // sixth vertex, at byte 100, is the corner opposite the first.
    std::memcpy(last, v + 5 * 20, 8);
    std::memcpy(texture, v + 5 * 20 + 12, 8);
    // Positions are shifted by -0.49 of a pixel: 10 becomes 9.51, and the far edge 10 + 100
    // becomes 109.51.
    EXPECT_NEAR(first[0], 9.51f, 1e-4f);
    EXPECT_NEAR(first[1], 19.51f, 1e-4f);
    EXPECT_NEAR(last[0], 109.51f, 1e-4f);
    EXPECT_NEAR(last[1], 69.51f, 1e-4f);
    EXPECT_EQ(texture[0], 1.0f);
    EXPECT_EQ(texture[1], 1.0f);

    gfxDebugDraw_Rect2DColoured(maVector2D(0, 0), maVector2D(4, 4), 0xFF000080u, 0, 0, 1, 1);
    // The coloured variant leaves its colour as the current one. 0xFF000080 has red in the top
    // byte and alpha in the low one, so alpha is 128 / 255.
    const float* colour = gfxDebugDraw_GetColour();
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_NEAR(colour[3], 128.0f / 255.0f, 1e-6f);
}

TEST_F(GfxDebugShapesTest, CylinderAlongZTakesItsPerpendicularFromX)
{
    // The first point is the centre and the second the whole axis: an axis of length 4 along z
    // puts the bottom rim at z = -2.
    gfxDebugDraw_Cylinder(maVector3D(0, 0, 0), maVector3D(0, 0, 4), 2, 4);
    // The last line is the bottom rim's closing segment, ending at the first rim point: v' = (r, 0, 0).
    ExpectNear(LastVertex(1), maVector3D(2, 0, -2));
}

TEST_F(GfxDebugShapesTest, ArrowHeadLinesLeanTwentyDegreesBack)
{
    gfxDebugDraw_Arrow(maVector3D(0, 0, 0), maVector3D(0, 0, 5), 0.5f);  // along z: the other up vector
    const maVector3D tip = LastVertex(0);
    // The last line drawn is a head line, which starts at the tip and runs back towards the shaft.
    const maVector3D end = LastVertex(1);
    ExpectNear(tip, maVector3D(0, 0, 5));
    const maVector3D head(end.x - tip.x, end.y - tip.y, end.z - tip.z);
    EXPECT_NEAR(maVector3D::Length(head), 0.5f, 1e-5f);
    // The head line's length is 0.5, so -z / 0.5 is the cosine of its angle to the shaft; at 20
    // degrees, z is about -0.47.
    EXPECT_NEAR(std::acos(-head.z / 0.5f), 20.0f * 0.017453292f, 1e-4f);
}

TEST_F(GfxDebugShapesTest, SolidBoxUsesTheColourWithItsBytesReversed)
{
    gfxDebugDraw_SolidBox(maVector3D(1, 2, 3), 0x11223344u);
    EXPECT_EQ(ColourAt(pmDraw_GetLastVertices(), 0), 0x44332211u);
    ExpectNear(LastVertex(0), maVector3D(1, 2, 3));  // the second fan starts at corner 5
}

TEST_F(GfxDebugShapesTest, BillboardFacesTheIdentityCameraWithoutAViewport)
{
    const float colour[4] = {1, 0, 0, 1};
    // With no viewport set, right is +x and up is +y, so a half size of 0.5 moves each corner by
    // 0.5 in x and y from (1, 2).
    gfxDraw_Billboard(maVector3D(1, 2, 3), 0.5f, colour);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_TriangleStrip);
    // 24 bytes means position, colour and texture coordinates, so the reads below must pass that
    // stride.
    EXPECT_EQ(pmDrawStats_Get().lastStride, 24u);
    const uint8_t* v = pmDraw_GetLastVertices();
    ExpectNear(At(v, 0, 24), maVector3D(1.5f, 2.5f, 3));   // centre + s(R + Up)
    ExpectNear(At(v, 1, 24), maVector3D(0.5f, 2.5f, 3));   // centre - s(R - Up)
    ExpectNear(At(v, 2, 24), maVector3D(1.5f, 1.5f, 3));   // centre + s(R - Up)
    ExpectNear(At(v, 3, 24), maVector3D(0.5f, 1.5f, 3));   // centre - s(R + Up)
    EXPECT_EQ(ColourAt(v, 0, 24), 0xFF0000FFu);
}

TEST_F(GfxDebugShapesTest, LightBeamQuadsSitAtTheSquareOfTheirParameter)
{
    // Three quads over the beam, at s = 0, 0.5, 1: a quarter of the way for the middle one.
    const int32_t drawn = gfxDrawLightBeam(maVector3D(0, 0, 0), maVector3D(100, 0, 0), 2.0f, 10.0f, 1.0f, 0.2f, 3, 0.0f,
                                           1.0f);
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_TriangleList);
    // The quads go out as one list of two triangles each, 3 x 6 = 18 vertices, so quad n starts at
    // vertex 6n.
    EXPECT_EQ(pmDrawStats_Get().lastCount, 18u);
    const uint8_t* v = pmDraw_GetLastVertices();
    // Quad 1's first vertex: the top-left corner centre - r(R - Up), r = 2 + 8 x 0.25 = 4.
    ExpectNear(At(v, 6, 24), maVector3D(25.0f - 4.0f, 4.0f, 0));
    // Its grey (1 - 0.8 x 0.25 = 0.8) in all four channels: opacity equals brightness.
    const uint32_t grey = ColourAt(v, 6, 24);
    EXPECT_EQ(grey & 0xFFu, (grey >> 8) & 0xFFu);
    EXPECT_EQ(grey & 0xFFu, (grey >> 24) & 0xFFu);
    // 0.8 x 255 = 204; the tolerance of one allows for either way of rounding.
    EXPECT_NEAR(double(grey & 0xFFu), 0.8 * 255.0, 1.0);
    // The last quad at the end with the end radius.
    ExpectNear(At(v, 12, 24), maVector3D(100.0f - 10.0f, 10.0f, 0));
    // A range draws its share only; an empty one draws nothing.
    EXPECT_EQ(gfxDrawLightBeam(maVector3D(0, 0, 0), maVector3D(100, 0, 0), 2.0f, 10.0f, 1.0f, 0.2f, 3, 0.5f, 1.0f), 2);
    EXPECT_EQ(gfxDrawLightBeam(maVector3D(0, 0, 0), maVector3D(100, 0, 0), 2.0f, 10.0f, 1.0f, 0.2f, 3, 0.7f, 0.7f), 0);
}

// Follows a batch through Begin, AddLine, End and Draw: empty, partly filled and overfilled.
TEST_F(GfxDebugShapesTest, LineBatchDrawsOnceForAllItsLines)
{
    gfxLineBatch batch(5, false);
    // Capacity is counted in vertices, two for each of the 5 lines.
    EXPECT_EQ(batch.GetCapacity(), 10u);
    batch.Begin();
    batch.End();
    batch.Draw();
    // An empty batch issues no draw at all, rather than a draw of zero vertices.
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);

    batch.Begin();
    for (int i = 0; i < 3; ++i)
        batch.AddLine(maVector3D(float(i), 0, 0), 0xFF000080u, maVector3D(float(i), 1, 0), 0x00FF00FFu);
    batch.End();
    EXPECT_EQ(batch.GetVertexCount(), 6);
    batch.Draw();
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_LineList);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 6u);
    // Read from the batch's own vertex buffer, since it does not draw through the immediate
    // vertices. Vertices 4 and 5 are the two ends of the third line, i = 2.
    const uint8_t* bytes = pmVertexBuffer_GetData(batch.GetVertexBuffer());
    ExpectNear(At(bytes, 5), maVector3D(2, 1, 0));
    EXPECT_EQ(ColourAt(bytes, 4), 0x800000FFu);
    EXPECT_EQ(ColourAt(bytes, 5), 0xFF00FF00u);

    // Lines past the capacity are dropped until the next Begin.
    batch.Begin();
    // Eight lines ask for 16 vertices; the first five fill the 10 there are. The earlier six don't
    // count against them, because Begin starts again from zero.
    for (int i = 0; i < 8; ++i)
        batch.AddLine(maVector3D(0, 0, 0), 0, maVector3D(1, 1, 1), 0);
    batch.End();
    EXPECT_EQ(batch.GetVertexCount(), 10);
    batch.Release();
}

TEST(GfxDebugMeshColour, ReversedBytesEqualTheNormalisedFloats)
{
    // The meshes reverse the packed colour's bytes in place of dividing each by 255 and
    // normalising back: the two agree for every byte value.
    for (uint32_t b = 0; b < 256; ++b)
    {
        // The same value goes into all four channels, and multiplying by 0x01010101 repeats the
        // byte: 128 must give 0x80808080. Equality is exact, so rounding that lost even one step
        // would fail.
        const float f = float(b) / 255.0f;
        EXPECT_EQ(pmUByteNormalised_FromFloats(f, f, f, f), b * 0x01010101u) << b;
    }
}

// Checks the sphere's vertex and index layout, then that drawing it uses each index buffer once.
TEST_F(GfxDebugShapesTest, SphereMeshLayoutAndDraws)
{
    gfxSphereMesh sphere(5.0f, 0xFFFFFFFFu);
    ASSERT_EQ(sphere.GetIndexBufferCount(), 7u);
    // The counts fit 62 vertices as two poles and six rings of ten: 12 for a cap (pole, ten rim
    // vertices, the first again) and 2 x (10 + 1) = 22 for each of the five bands between rings.
    const uint16_t counts[7] = {12, 22, 22, 22, 22, 22, 12};
    for (uint32_t b = 0; b < 7; ++b)
        EXPECT_EQ(sphere.GetIndexCount(b), counts[b]) << b;
    EXPECT_EQ(pmVertexBuffer_GetSize(sphere.GetVertexBuffer()), 62u * 16u);
    const uint8_t* bytes = pmVertexBuffer_GetData(sphere.GetVertexBuffer());
    ExpectNear(At(bytes, 0), kY);
    ExpectNear(At(bytes, 61), maVector3D(0, -1, 0));
    for (uint32_t v = 0; v < 62; ++v)
        EXPECT_NEAR(maVector3D::Length(At(bytes, v)), 1.0f, 1e-5f) << v;
    // Every index names a vertex inside the buffer, or the draw would refuse it.
    const int32_t depth = pmMatrixStack_GetDepth();
    sphere.Draw();
    EXPECT_EQ(pmDrawStats_Get().draws, 7u);
    EXPECT_EQ(pmDrawStats_Get().vertices, 12u + 5 * 22 + 12);
    EXPECT_EQ(pmMatrixStack_GetDepth(), depth);
    sphere.Release();
}

// Checks the vertex colours by height, on a dome of radius 10.
TEST_F(GfxDebugShapesTest, DomeRimHasTheHorizonColourAndTheHighRingsTheTop)
{
    const uint32_t horizon = 0x204060FFu, top = 0xC0A080FFu;
    gfxDomeMesh dome(10.0f, 8, 4, horizon, top);
    // 72 vertices are 4 bands of 2 x (8 + 1) = 18, matching the four draws of 18 below;
    // neighbouring bands don't share vertices.
    ASSERT_EQ(dome.GetVertexCount(), 72u);
    const uint8_t* bytes = pmVertexBuffer_GetData(dome.GetVertexBuffer());
    for (uint32_t v = 0; v < 72; ++v)
    {
        const maVector3D p = At(bytes, v);
        // An exact comparison, so the rim must lie at y = 0 with no rounding error. Heights
        // between 0 and a quarter of the radius are left unchecked.
        if (p.y == 0.0f)
        {
            // The buffer holds the colour with its bytes reversed: 0x204060FF is stored as
            // 0xFF604020.
            EXPECT_EQ(ColourAt(bytes, v), __builtin_bswap32(horizon)) << v;
        }
        else if (p.y / 10.0f >= 0.25f)
        {
            EXPECT_EQ(ColourAt(bytes, v), __builtin_bswap32(top)) << v;
        }
    }
    dome.Draw();
    EXPECT_EQ(pmDrawStats_Get().draws, 4u);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 18u);
    dome.Release();
}

TEST_F(GfxDebugShapesTest, AxesAndBoxMeshes)
{
    gfxAxesMesh axes(2.0f, 1.0f);
    const uint8_t* bytes = pmVertexBuffer_GetData(axes.GetVertexBuffer());
    // Vertices 6 to 8 form a triangle pointing up y, with its tip 0.75 beyond the length of 2 and
    // its base 0.75 short of it.
    ExpectNear(At(bytes, 7), maVector3D(0, 2.75f, 0));
    ExpectNear(At(bytes, 6), maVector3D(0.5f, 1.25f, 0));
    ExpectNear(At(bytes, 8), maVector3D(-0.5f, 1.25f, 0));
    axes.Draw();
    EXPECT_EQ(pmDrawStats_Get().draws, 2u);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 9u);
    axes.Release();

    pmDrawStats_Reset();
    gfxBoxMesh box(maVector3D(1, 2, 3), 0xFFFFFFFFu);
    const uint8_t* boxBytes = pmVertexBuffer_GetData(box.GetVertexBuffer());
    // The size is a half extent: (1, 2, 3) puts the first corner at (-1, -2, -3).
    ExpectNear(At(boxBytes, 0, 24), maVector3D(-1, -2, -3));
    ExpectNear(At(boxBytes, 1, 24), maVector3D(-1, -2, 3));  // corner 6
    float uv[2];
    // Texture coordinates of vertex 1: one stride of 24, then 16 bytes past its position and
    // colour.
    std::memcpy(uv, boxBytes + 24 + 16, 8);
    EXPECT_EQ(uv[0], 0.0f);
    EXPECT_EQ(uv[1], 1.0f);
    box.Draw();
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(pmDrawStats_Get().lastStride, 24u);
    box.Release();

    gfxMarkerMesh marker(2, 1, 0.5f, 0xFFFFFFFFu, 0xFF0000FFu);
    marker.Draw();
    // The statistics were last reset before the box, so this total is the box's one draw and two
    // for the marker.
    EXPECT_EQ(pmDrawStats_Get().draws, 3u);
    marker.Release();
}

// Each call here reaches outside its buffer, and must be refused and logged instead of drawn. The
// buffer has room for four 16-byte vertices, 64 bytes.
TEST_F(GfxDebugShapesTest, BufferDrawsRefuseBadRanges)
{
    twLogCapture log;
    pmVertexBuffer* buffer = pmVertexBuffer_Create(4 * 16);
    pmVertexWriteIterator it = {nullptr, nullptr};
    // The range runs past the end of the buffer, and the iterator must be left without a write
    // position.
    pmVertexBuffer_LockIterator(buffer, gfxDebugDraw_GetVertexFormatPC(), 0, 32, 3, &it);
    EXPECT_EQ(it.at, nullptr);
    pmVertexBuffer_Set(buffer);
    pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPC());
    // Asks for vertices 3 and 4, where 3 is the last.
    pmDraw_Vertices(pmPrimitive_LineList, 3, 2);
    pmIndexBuffer* indices = pmIndexBuffer_Create(3, pmIndexType_16Bit);
    uint16_t* out = static_cast<uint16_t*>(pmIndexBuffer_Lock(indices, 0, 3));
    out[0] = 0;
    out[1] = 1;
    out[2] = 9;  // no such vertex
    pmIndexBuffer_Unlock(indices);
    pmIndexBuffer_Set(indices);
    pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, 3, 0, 0, 3);
    // Starting at index 2, three indices would need five in a buffer of three.
    pmDraw_IndexedVertices(pmPrimitive_TriangleList, 2, 3, 0, 0, 3);
    pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPCT());  // three vertices of 24 bytes against a buffer of 64
    // 3 x 24 = 72 bytes; the same buffer would have been large enough with the 16-byte format.
    pmDraw_Vertices(pmPrimitive_LineList, 0, 3);
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    // One message for each of the four refused draws.
    EXPECT_EQ(twCountOf(log.Text(), "pmDraw_"), 4);
    pmIndexBuffer_Destroy(indices);
    pmVertexBuffer_Destroy(buffer);
}

// A debug scene on the OpenGL device (EGL surfaceless), compared by its read-back pixels.
TEST(GfxDebugShapesGL, DebugSceneScreenshot)
{
    gfxTestGLDevice gl(64, 48);
    GFX_SKIP_WITHOUT_GL(gl);
    gfxRenderDevice* device = gl.Device();
    gfxViewport& viewport = gl.viewport;
    // Opaque blue, so a pixel that nothing covers reads 0x0000FF.
    viewport.clearColour[2] = 1.0f;
    viewport.clearColour[3] = 1.0f;

    // A band of red lines across the lower half, then a green sphere in the middle.
    gfxLineBatch band(400, false);
    band.Begin();
    for (int i = 0; i < 400; ++i)
    {
        // Runs from -0.5 down to -4.49 in steps of 0.01, close enough for the lines to merge into
        // a solid area. It starts below the sphere, whose radius is 0.4.
        const float y = -0.5f - float(i) * 0.01f;
        band.AddLine(maVector3D(-50, y, 5), 0xFF0000FFu, maVector3D(50, y, 5), 0xFF0000FFu);
    }
    band.End();
    gfxSphereMesh sphere(0.4f, 0x00FF00FFu);

    device->BeginScene();
    band.Draw();
    maMatrix4x4 at = maMatrix4x4_Identity;
    // Translation sits in the fourth row of the matrix; this puts the sphere at z = 5, the depth
    // of the lines.
    at.m[3][2] = 5.0f;
    pmMatrixStack_PushPostMultiplyMatrix(at);
    sphere.Draw();
    pmMatrixStack_PopMatrix();
    device->EndScene(1);

    uint8_t centre[4] = {}, low[4] = {}, high[4] = {};
    EXPECT_TRUE(pmRenderControl_ReadPixels(32, 24, 1, 1, centre));
    EXPECT_TRUE(pmRenderControl_ReadPixels(32, 44, 1, 1, low));
    EXPECT_TRUE(pmRenderControl_ReadPixels(32, 3, 1, 1, high));
    // Leaves out alpha, so only the visible colour is compared.
    const auto rgb = [](const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; };
    EXPECT_EQ(rgb(centre), 0x00FF00u);
    EXPECT_EQ(rgb(high), 0x0000FFu);
    // Row 44 counted from the top or the bottom: one of the two ends is the red band.
    uint8_t other[4] = {};
    EXPECT_TRUE(pmRenderControl_ReadPixels(32, 47 - 44, 1, 1, other));
    EXPECT_TRUE(rgb(low) == 0xFF0000u || rgb(other) == 0xFF0000u) << std::hex << rgb(low) << " " << rgb(other);

    // The batch and the mesh hold device buffers, so they are released before the device is
    // destroyed.
    band.Release();
    sphere.Release();
    gl.Destroy();
    EXPECT_EQ(pmShader_GetLoadedCount(), 0);
}
