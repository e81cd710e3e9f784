// Debug primitives on the null device: counted start-up, the vertices each shape writes
// (read back from the last immediate draw), guards for degenerate shapes, the line list's
// free chain, and the shader a shape draws with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PM_Draw.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "SL_Primitive.h"
#include "SL_PrimitiveTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// Each test renders a shape and checks the number and kind of draws, and often the vertices
// themselves, which Last() unpacks from the raw bytes of the most recent immediate draw into
// Vertex records. The fixture creates the null device and then the graphics state on it. Only the
// last draw can be read back, so shapes that draw several times are judged by their final batch
// and their draw count. The statistics add up until they are reset, and tests that count draws of
// several shapes reset them before each one.
struct Vertex
{
    maVector3D position;
    maVector3D normal;
    // Bytes as they lie in the buffer: the colour 0x11223344 reads back as 0x11 first and 0x44
    // last.
    uint8_t colour[4];
    float u, v;
};

class SlPrimitive : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(m_control.Get(), nullptr); }

    // The vertices of the last draw (normals only for lit shapes).
    static std::vector<Vertex> Last(bool lit)
    {
        std::vector<Vertex> out;
        const pmDrawStats& stats = pmDrawStats_Get();
        // With nothing drawn there are no vertices to read. Callers check the size before they
        // index the result.
        if (stats.draws == 0)
            return out;
        // A lit vertex is 12 bytes of position, 12 of normal, 4 of colour and 8 of texture
        // coordinates, 36 in all; an unlit one lacks the normal and has 24. This is an EXPECT
        // because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(stats.lastStride, lit ? 36u : 24u);
        const uint8_t* at = pmDraw_GetLastVertices();
        for (uint32_t i = 0; i < stats.lastCount; ++i, at += stats.lastStride)
        {
            // Zeroed, so the normal of an unlit vertex reads as 0 and not as garbage.
            Vertex v{};
            std::memcpy(&v.position, at, 12);
            const uint8_t* rest = at + 12;
            if (lit)
            {
                std::memcpy(&v.normal, rest, 12);
                rest += 12;
            }
            std::memcpy(v.colour, rest, 4);
            std::memcpy(&v.u, rest + 4, 4);
            std::memcpy(&v.v, rest + 8, 4);
            out.push_back(v);
        }
        return out;
    }

    // Declared before m_graphics so that the device is built first and destroyed last.
    pmTestControl m_control{pmBackEnd_Null, 64, 64};
    slTestGraphics m_graphics;
};

float Length(const maVector3D& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
}  // namespace

TEST_F(SlPrimitive, StartupAndShutdownAreCounted)
{
    pmVertexDecl* pnct = slPrimitive_GetDeclPNCT();
    ASSERT_NE(pnct, nullptr);
    const int32_t loaded = pmShader_GetLoadedCount();
    EXPECT_TRUE(slPrimitive_AreShadersLoaded());
    twLogCapture log;
    // The fixture already started the primitives, so this raises the count to 2 without making
    // anything new: the declaration pointer below stays the same.
    slPrimitive_Startup();
    EXPECT_NE(log.Text().find(" slPrimitive_Startup() called redundantly 1 times. Ignoring redundant call."),
              std::string::npos);
    EXPECT_EQ(slPrimitive_GetDeclPNCT(), pnct);
    // Takes the count from 2 to 1, so the declarations and shaders must survive. Only the next
    // shutdown, which reaches 0, releases them.
    slPrimitive_Shutdown();
    EXPECT_NE(log.Text().find("slPrimitive has not been shut down."), std::string::npos);
    EXPECT_EQ(slPrimitive_GetDeclPNCT(), pnct);
    EXPECT_TRUE(slPrimitive_AreShadersLoaded());
    slPrimitive_Shutdown();
    EXPECT_EQ(slPrimitive_GetDeclPNCT(), nullptr);
    EXPECT_EQ(slPrimitive_GetDeclPCT(), nullptr);
    EXPECT_FALSE(slPrimitive_AreShadersLoaded());
    // The count from before the redundant start-up still fits, since that call loaded nothing. The
    // final shutdown gives back three shaders.
    EXPECT_EQ(pmShader_GetLoadedCount(), loaded - 3);

    // Every shape refuses to draw now, naming its class.
    log.Take();
    const maVector3D o(0, 0, 0), one(1, 1, 1);
    // The shapes are built after the shutdown on purpose: constructing one needs no start-up, only
    // rendering does.
    std::vector<std::unique_ptr<slPrimitive>> shapes;
    shapes.emplace_back(new slCube(one, 0, nullptr, nullptr));
    shapes.emplace_back(new slSphere(1.0f, 6.2831855f, 4, 4));
    shapes.emplace_back(new slCylinder(one, 4, 0, nullptr, nullptr));
    shapes.emplace_back(new slCapsule(1.0f, 1.0f));
    shapes.emplace_back(new slLine(o, one, 0, nullptr, nullptr));
    shapes.emplace_back(new slLineList(2, 0, nullptr, nullptr));
    shapes.emplace_back(new slLineColorBlend(o, one, 0, 0));
    shapes.emplace_back(new slArrow());
    shapes.emplace_back(new slPlane(one, 1, 1, 0, nullptr, nullptr));
    shapes.emplace_back(new slCircle(1, 1, one, 8));
    shapes.emplace_back(new slArc(o, one, one, 1, 0.5f, 1, 0, nullptr, nullptr));
    shapes.emplace_back(new slRoundedCube(2, 0.5f, one, 0, nullptr, nullptr));
    shapes.emplace_back(new slTriangle(o, one, maVector3D(1, 0, 0), 0, nullptr, nullptr));
    shapes.emplace_back(new slGrid(1, 1, 2, 2));
    shapes.emplace_back(new slBoundingBox(o, one, 0, nullptr, nullptr));
    shapes.emplace_back(new slBoundingSphere(o, 1, 8, 0, 0, 0, nullptr, nullptr));
    for (const auto& shape : shapes)
    {
        shape->Render();
        const std::string name = shape->GetType()->GetName();
        // The log keeps growing through the loop, so the search must match one class alone. The
        // space before the name and the colons after it keep slLine from matching the message of
        // slLineList.
        EXPECT_NE(log.Text().find(" " + name + "::Render() was called before slPrimitive_Startup(). Aborting function. "),
                  std::string::npos)
            << name;
        EXPECT_TRUE(shape->GetType()->IsDerivedFrom(&slPrimitive::TypeInfo())) << name;
    }
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
}

TEST_F(SlPrimitive, VertexCountsOfTheShapes)
{
    const maVector3D o(0, 0, 0), one(1, 1, 1);
    struct Case
    {
        const char* name;
        std::unique_ptr<slPrimitive> shape;
        uint32_t draws;
        uint32_t lastCount;
        int32_t kind;
    };
    // A case owns its shape through a unique_ptr, which cannot be copied out of an initializer
    // list, so the cases are pushed one at a time.
    std::vector<Case> cases;
    // Each of the 8 slices has two triangles per ring, less one at each pole where a quad shrinks
    // to a triangle: 8 * 8 * 3 = 192 vertices.
    cases.push_back({"full sphere", std::make_unique<slSphere>(1.0f, 6.2831855f, 8, 5), 1, 8 * (2 * 5 - 2) * 3,
                     pmPrimitive_TriangleList});
    // Only one pole is left, so one triangle per slice is saved and not two: 8 * 9 * 3 = 216
    // vertices.
    cases.push_back({"hemisphere", std::make_unique<slSphere>(1.0f, 3.1415927f, 8, 5), 1, 8 * (2 * 5 - 1) * 3,
                     pmPrimitive_TriangleList});
    // 96 vertices are 48 lines, three for each of the 16 segments.
    cases.push_back({"bounding sphere", std::make_unique<slBoundingSphere>(o, 2.0f, 16, 1, 2, 3, nullptr, nullptr), 1,
                     96, pmPrimitive_LineList});
    cases.push_back({"bounding sphere of 1 segment",
                     std::make_unique<slBoundingSphere>(o, 2.0f, 1, 1, 2, 3, nullptr, nullptr), 0, 0, 0});
    // A strip needs one vertex more than it has segments, so the 12 segments take 13 vertices.
    cases.push_back({"circle", std::make_unique<slCircle>(1.0f, 2.0f, one, 12), 1, 13, pmPrimitive_LineStrip});
    cases.push_back({"circle of 0 segments", std::make_unique<slCircle>(1.0f, 2.0f, one, 0), 0, 0, 0});
    // 4 divisions one way need 5 lines and 2 the other way need 3, at two vertices a line.
    cases.push_back({"grid", std::make_unique<slGrid>(4.0f, 2.0f, 4, 2), 1, 10 + 6, pmPrimitive_LineList});
    cases.push_back({"grid of 0 divisions", std::make_unique<slGrid>(4.0f, 2.0f, 0, 2), 0, 0, 0});
    // A fan of n triangles takes n + 2 vertices, here 4 triangles and 6 vertices.
    cases.push_back({"arc", std::make_unique<slArc>(o, maVector3D(0, 1, 0), maVector3D(1, 0, 0), 1.0f, 0.3f, 2.0f, 0,
                                                    nullptr, nullptr),
                     1, 4 + 2, pmPrimitive_TriangleFan});
    // Steps of 0 would never reach the end of the arc, so the shape must draw nothing.
    cases.push_back({"arc of step 0", std::make_unique<slArc>(o, maVector3D(0, 1, 0), maVector3D(1, 0, 0), 1.0f, 0.0f,
                                                              2.0f, 0, nullptr, nullptr),
                     0, 0, 0});
    // 12 vertices for each of the 6 segments, which is four triangles a segment.
    cases.push_back({"cylinder", std::make_unique<slCylinder>(one, 6, 0, nullptr, nullptr), 1, 72,
                     pmPrimitive_TriangleList});
    // The last of the three draws has the vertex count of a hemisphere with 16 slices and 8 rings:
    // 16 * 15 * 3 = 720.
    cases.push_back({"capsule", std::make_unique<slCapsule>(2.0f, 1.0f), 3, 16 * (2 * 8 - 1) * 3,
                     pmPrimitive_TriangleList});
    // 6 faces of 3 strips each make 18 draws, and a strip of 3 quads has 2 * (3 + 1) = 8 vertices.
    cases.push_back({"rounded cube", std::make_unique<slRoundedCube>(3, 0.5f, one, 0, nullptr, nullptr), 18, 8,
                     pmPrimitive_TriangleStrip});
    cases.push_back({"arrow", std::make_unique<slArrow>(), 1, 7, pmPrimitive_TriangleFan});
    cases.push_back({"plane", std::make_unique<slPlane>(one, 2.0f, 1.0f, 0, nullptr, nullptr), 1, 4,
                     pmPrimitive_TriangleStrip});
    cases.push_back({"line", std::make_unique<slLine>(o, one, 0, nullptr, nullptr), 1, 2, pmPrimitive_LineStrip});
    cases.push_back({"blend", std::make_unique<slLineColorBlend>(o, one, 0, 0), 1, 2, pmPrimitive_LineList});
    for (Case& c : cases)
    {
        pmDrawStats_Reset();
        c.shape->Render();
        EXPECT_EQ(pmDrawStats_Get().draws, c.draws) << c.name;
        // A shape that drew nothing has no last count or kind to compare.
        if (c.draws == 0)
            continue;
        EXPECT_EQ(pmDrawStats_Get().lastCount, c.lastCount) << c.name;
        EXPECT_EQ(pmDrawStats_Get().lastKind, c.kind) << c.name;
    }
}

TEST_F(SlPrimitive, SpheresLieOnTheirEllipsoidAndCubesOnTheirFaces)
{
    const maVector3D radii(2.0f, 3.0f, 4.0f);
    for (float angle : {6.2831855f, 3.1415927f})
    {
        slSphere(radii, angle, 12, 6).Render();
        const std::vector<Vertex> vertices = Last(true);
        ASSERT_FALSE(vertices.empty());
        float lowest = 10.0f;
        for (const Vertex& v : vertices)
        {
            // Dividing by the radii maps the ellipsoid onto the unit sphere, so one length test
            // fits all three axes. The pole (0, 3, 0), for example, becomes (0, 1, 0).
            const maVector3D unit(v.position.x / radii.x, v.position.y / radii.y, v.position.z / radii.z);
            EXPECT_NEAR(Length(unit), 1.0f, 1e-4f);
            EXPECT_NEAR(Length(v.normal), 1.0f, 1e-4f);
            lowest = std::min(lowest, v.position.y);
        }
        // The hemisphere stops at the equator; the full sphere reaches the lower pole.
        EXPECT_NEAR(lowest, angle > 4.0f ? -3.0f : 0.0f, 1e-4f) << angle;
    }

    // The colour has four different bytes, so a swapped byte order would show.
    slCube(maVector3D(2.0f, 4.0f, 6.0f), 0x11223344u, nullptr, nullptr).Render();
    const std::vector<Vertex> cube = Last(true);
    ASSERT_EQ(cube.size(), 36u);
    for (const Vertex& v : cube)
    {
        // Each vertex lies on the face its normal names.
        EXPECT_FLOAT_EQ(v.position.x * v.normal.x + v.position.y * v.normal.y + v.position.z * v.normal.z,
                        std::fabs(v.normal.x) * 1.0f + std::fabs(v.normal.y) * 2.0f + std::fabs(v.normal.z) * 3.0f);
        EXPECT_EQ(v.colour[0], 0x11);
        EXPECT_EQ(v.colour[3], 0x44);
    }
    // No triangle is degenerate.
    for (size_t t = 0; t < 36; t += 3)
    {
        const maVector3D& a = cube[t].position;
        const maVector3D& b = cube[t + 1].position;
        const maVector3D& c = cube[t + 2].position;
        const maVector3D ab(b.x - a.x, b.y - a.y, b.z - a.z), ac(c.x - a.x, c.y - a.y, c.z - a.z);
        const maVector3D n(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
        // The triangle's cross product against its stored normal is 0 if the triangle has no area
        // or stands edge-on to its face. Only the size is tested, so either winding passes.
        const float facing = n.x * cube[t].normal.x + n.y * cube[t].normal.y + n.z * cube[t].normal.z;
        EXPECT_NE(facing, 0.0f) << t;
    }
}

TEST_F(SlPrimitive, RoundnessZeroIsABoxAndOneASphere)
{
    const maVector3D size(2.0f, 4.0f, 6.0f);
    for (float roundness : {0.0f, 1.0f})
    {
        slRoundedCube shape(2, roundness, size, 0xFFFFFFFFu, nullptr, nullptr);
        pmDrawStats_Reset();
        shape.Render();
        // 6 faces of 2 strips each, and 2 * (2 + 1) = 6 vertices in a strip.
        EXPECT_EQ(pmDrawStats_Get().draws, 12u);
        const std::vector<Vertex> strip = Last(true);
        ASSERT_EQ(strip.size(), 6u);
        for (const Vertex& v : strip)
        {
            // Scaled by half the size, the box becomes a cube from -1 to 1 and the ellipsoid a
            // unit sphere. On the cube's surface the largest coordinate is exactly 1.
            const maVector3D unit(v.position.x / 1.0f, v.position.y / 2.0f, v.position.z / 3.0f);
            if (roundness == 0.0f)
            {
                const float largest = std::max({std::fabs(unit.x), std::fabs(unit.y), std::fabs(unit.z)});
                EXPECT_FLOAT_EQ(largest, 1.0f);
            }
            else
                EXPECT_NEAR(Length(unit), 1.0f, 1e-5f);
            EXPECT_NEAR(Length(v.normal), 1.0f, 1e-5f);
        }
    }
}

TEST_F(SlPrimitive, BoundingBoxEdgesInOrder)
{
    slBoundingBox(maVector3D(-1, -2, -3), maVector3D(1, 2, 3), 0xAABBCCDDu, nullptr, nullptr).Render();
    const std::vector<Vertex> lines = Last(false);
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_LineList);
    // First the bottom face from (x0, z0) to (x1, z0); last a vertical edge at (x0, z1).
    EXPECT_FLOAT_EQ(lines[0].position.x, -1.0f);
    EXPECT_FLOAT_EQ(lines[1].position.x, 1.0f);
    EXPECT_FLOAT_EQ(lines[1].position.z, -3.0f);
    // The bottom face takes 4 edges, vertices 0 to 7, so vertex 8 is the first of the top face.
    EXPECT_FLOAT_EQ(lines[8].position.y, 2.0f);
    EXPECT_FLOAT_EQ(lines[22].position.x, -1.0f);
    EXPECT_FLOAT_EQ(lines[22].position.z, 3.0f);
    EXPECT_FLOAT_EQ(lines[23].position.y, 2.0f);
    // Counts the edges that change along each axis. A box has 4 per axis, and a diagonal would be
    // counted on more than one axis and spoil the totals.
    int perAxis[3] = {};
    for (size_t i = 0; i < 24; i += 2)
    {
        const maVector3D& a = lines[i].position;
        const maVector3D& b = lines[i + 1].position;
        perAxis[0] += a.x != b.x;
        perAxis[1] += a.y != b.y;
        perAxis[2] += a.z != b.z;
        // The texture coordinate u runs from 0 to 1 along every edge, starting afresh at each one.
        EXPECT_EQ(lines[i].u, 0.0f);
        EXPECT_EQ(lines[i + 1].u, 1.0f);
        EXPECT_EQ(lines[i].colour[0], 0xAA);
        EXPECT_EQ(lines[i].colour[3], 0xDD);
    }
    EXPECT_EQ(perAxis[0], 4);
    EXPECT_EQ(perAxis[1], 4);
    EXPECT_EQ(perAxis[2], 4);
}

TEST_F(SlPrimitive, LineListsReuseFreedEntries)
{
    slLineList list(3, 0x10203040u, nullptr, nullptr);
    const int32_t a = list.AddLine(maVector3D(0, 0, 0), maVector3D(1, 0, 0));
    const int32_t b = list.AddLine(maVector3D(0, 0, 0), maVector3D(2, 0, 0));
    const int32_t c = list.AddLine(maVector3D(0, 0, 0), maVector3D(3, 0, 0));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, 2);
    twLogCapture log;
    // All three entries are taken, so the call must return -1 and log, and not grow the list.
    EXPECT_EQ(list.AddLine(maVector3D(0, 0, 0), maVector3D(4, 0, 0)), -1);
    EXPECT_NE(log.Text().find("full list of 3 lines"), std::string::npos);
    list.RemoveLine(b);
    // A second removal must not chain the entry as free again, or two later AddLine calls would
    // both be given it. The -1 from the second of the two adds below proves that it does not.
    list.RemoveLine(b);   // no line there any more
    list.RemoveLine(7);   // outside the list
    EXPECT_EQ(list.GetLineCount(), 2u);
    list.Render();
    std::vector<Vertex> lines = Last(false);
    // Entry 1 is free and is left out, so entries 0 and 2 are drawn next to each other as four
    // vertices.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FLOAT_EQ(lines[1].position.x, 1.0f);
    EXPECT_FLOAT_EQ(lines[3].position.x, 3.0f);
    // The freed entry is taken again, once.
    EXPECT_EQ(list.AddLine(maVector3D(0, 0, 0), maVector3D(5, 0, 0)), b);
    EXPECT_EQ(list.AddLine(maVector3D(0, 0, 0), maVector3D(6, 0, 0)), -1);
    list.SetLineEnd(c, maVector3D(9, 0, 0));
    list.SetLineColor(a, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(list.GetLineEnd(c).x, 9.0f);
    list.Render();
    lines = Last(false);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].colour[0], 0xFF);
    // Vertex 2 begins the line that reused entry 1. It has the list's own colour, because
    // SetLineColor changed only entry 0.
    EXPECT_EQ(lines[2].colour[0], 0x10);
    EXPECT_FLOAT_EQ(lines[5].position.x, 9.0f);
}

TEST_F(SlPrimitive, LitShapesFollowTheDeferredSwitchUnlitOnesDoNot)
{
    slCube cube(maVector3D(1, 1, 1), 0, nullptr, nullptr);
    slLine line(maVector3D(0, 0, 0), maVector3D(1, 1, 1), 0, nullptr, nullptr);
    // Renders the shape and reads which shader the draw left current. The name is copied into a
    // string, so it does not depend on the shader staying alive.
    const auto shaderOf = [](slPrimitive& shape) {
        shape.Render();
        return std::string(pmShader_GetName(pmShader_GetCurrent()));
    };
    EXPECT_EQ(shaderOf(cube), "SL_PrimitivePNCT");
    EXPECT_EQ(shaderOf(line), "SL_PrimitivePCT");
    slPrimitive_SetDeferred(true);
    EXPECT_EQ(shaderOf(cube), "SL_PrimitiveDeferred");
    EXPECT_EQ(shaderOf(line), "SL_PrimitivePCT");
    // A shape's own shader wins.
    pmShader* own = pmShader_Load("own");
    // Deferred drawing is still on here, so the shape's own shader is shown to win over that
    // switch too.
    cube.m_shader = own;
    EXPECT_EQ(shaderOf(cube), "own");
    // Cleared first so that the shader is not destroyed while it is current. The cube keeps its
    // pointer to it, so it must not be rendered after this.
    pmShader_SetCurrent(nullptr);
    pmShader_Destroy(own);
    slPrimitive_SetDeferred(false);
    EXPECT_EQ(shaderOf(line), "SL_PrimitivePCT");
    EXPECT_EQ(pmVertexDecl_GetCurrent(), slPrimitive_GetDeclPCT());
}

TEST_F(SlPrimitive, ArrowsFaceTheCameraAndPlanesSpanTheirSize)
{
    // Without a viewport the forward axis is z: an arrow along x is flat in the x-y plane.
    slArrow arrow(maVector3D(4, 0, 0), maVector3D(0, 0, 0), 0xFFFFFFFFu, 1.0f, 1.0f, 0.5f);
    arrow.Render();
    const std::vector<Vertex> fan = Last(false);
    ASSERT_EQ(fan.size(), 7u);
    // The fan starts at the tip, the first point given to the constructor. The next vertex is a
    // corner of the head, 1 back from the tip at x = 3 and 1 to the side.
    EXPECT_FLOAT_EQ(fan[0].position.x, 4.0f);
    for (const Vertex& v : fan)
        EXPECT_NEAR(v.position.z, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(fan[1].position.y), 1.0f, 1e-6f);
    EXPECT_NEAR(fan[1].position.x, 3.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(fan[3].position.y), 0.35f, 1e-6f);

    slPlane plane(maVector3D(0, 2, 0), 4.0f, 2.0f, 0, nullptr, nullptr);
    plane.Render();
    // The normal was given with length 2 and must come out with length 1.
    EXPECT_FLOAT_EQ(plane.m_normal.y, 1.0f);
    const std::vector<Vertex> strip = Last(true);
    ASSERT_EQ(strip.size(), 4u);
    for (const Vertex& v : strip)
    {
        EXPECT_NEAR(v.position.y, 0.0f, 1e-6f);
        // The corners lie half of 4 and half of 2 from the centre. The sum is 3 whichever of x and
        // z takes the longer side, so the test does not fix that choice.
        EXPECT_NEAR(std::fabs(v.position.x) + std::fabs(v.position.z), 2.0f + 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(v.normal.y, 1.0f);
    }
}
