// Primitive factory: vertex counts, the sphere's sweep rule, normals of stretched shapes, the
// box's winding, unfilled usages, and the calls that must write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "PM_VertexDecl.h"
#include "SL_PrimitiveFactory.h"
#include "TW_TestSupport.h"

namespace
{
// The closed-sphere rule compares the sweep exactly, so this must be the same float as the
// factory's own: the next float on either side already makes a dome.
constexpr float c_pfTestTwoPi = 6.28318530717958647692f;
// Fills the buffers before a creator runs. It differs from zero, so a field that was written as
// zero can be told from one that was left alone.
constexpr uint8_t c_pfTestFill = 0xCD;

// Position 3, normal 3, texture coordinate 2, colour 4, all 32-bit floats; optionally a
// tangent (usage 14) of 3 after the normal.
struct PfVertex
{
    // The unpacked form of one vertex. It has room for a tangent in every case, so it is not the
    // layout of the buffer: there a vertex without a tangent has 12 floats, and one with a tangent
    // 15.
    float position[3];
    float normal[3];
    float tangent[3];
    float uv[2];
    float colour[4];
};

// Owns the declarations the tests make. Run is the way into the factory: it builds a declaration,
// hands a filled buffer to the creator, checks the bytes after the last vertex and returns the
// vertices unpacked.
class SlPrimitiveFactory : public ::testing::Test
{
protected:
    // The dictionary has to exist before Decl makes its first declaration and is destroyed only
    // after the last one is gone.
    void SetUp() override { pmVertexDeclDictionary_Create(); }
    void TearDown() override
    {
        for (pmVertexDecl* decl : m_decls)
            pmVertexDecl_Destroy(decl);
        pmVertexDeclDictionary_Destroy();
    }

    // The fixture keeps the declaration and destroys it in TearDown, so callers must not.
    pmVertexDecl* Decl(bool tangent)
    {
        std::vector<pmVertexComponent> components = {
            pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 3),
            pmVertexComponent_Make(pmVertexUsage_Normal, pmVertexRange_Unbounded, pmVertexQuality_Full, 3)};
        // The tangent goes between normal and texture coordinate, which moves all later fields by
        // 12 bytes. Run follows the same order when it unpacks.
        if (tangent)
            components.push_back(
                pmVertexComponent_Make(pmVertexUsage_Tangent, pmVertexRange_Unbounded, pmVertexQuality_Full, 3));
        components.push_back(
            pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Full, 2));
        components.push_back(
            pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_Unbounded, pmVertexQuality_Full, 4));
        pmVertexComponent_InitialiseDecl(components.data(), int32_t(components.size()));
        pmVertexDecl* decl = pmVertexDecl_Create(components.data(), int32_t(components.size()), true);
        m_decls.push_back(decl);
        return decl;
    }

    // Runs a creator into a buffer of room vertices plus a guard and answers the vertices; the
    // bytes past written vertices must keep the fill.
    template <typename Create>
    std::vector<PfVertex> Run(bool tangent, uint32_t written, uint32_t room, const Create& create)
    {
        pmVertexDecl* decl = Decl(tangent);
        const uint32_t stride = pmVertexDecl_GetStreamStride(decl, 0);
        // 3 + 3 + 2 + 4 floats of 4 bytes make 48, and three more for the tangent make 60. The
        // float offsets below depend on this packing.
        EXPECT_EQ(stride, tangent ? 60u : 48u);
        // Four extra vertices behind the room act as the guard, so a creator that runs slightly
        // too far still stays inside the buffer and is caught by the fill check.
        std::vector<uint8_t> memory(size_t(room + 4) * stride, c_pfTestFill);
        create(memory.data(), decl);
        // For a refused call, written is 0: nothing is unpacked and the whole buffer has to keep
        // its fill.
        std::vector<PfVertex> out(written);
        for (uint32_t i = 0; i < written; ++i)
        {
            const float* f = reinterpret_cast<const float*>(memory.data() + size_t(i) * stride);
            PfVertex& v = out[i];
            std::memcpy(v.position, f, 12);
            std::memcpy(v.normal, f + 3, 12);
            // Position and normal take six floats, so f now stands on the tangent if there is one
            // and on the texture coordinate if not.
            f += 6;
            if (tangent)
            {
                std::memcpy(v.tangent, f, 12);
                f += 3;
            }
            else
                v.tangent[0] = v.tangent[1] = v.tangent[2] = 0.0f;
            std::memcpy(v.uv, f, 8);
            std::memcpy(v.colour, f + 2, 16);
        }
        // Starts at the first byte after the expected vertices: for 36 vertices of 48 bytes that
        // is byte 1728. It stops at the first changed byte, so an overrun gives one failure and
        // not thousands.
        for (size_t i = size_t(written) * stride; i < memory.size(); ++i)
            if (memory[i] != c_pfTestFill)
            {
                ADD_FAILURE() << "byte " << i << " written past vertex " << written;
                break;
            }
        return out;
    }

    std::vector<pmVertexDecl*> m_decls;
};

// The default is a unit sphere of 12 segments and 12 rings. The four bytes of the colour all
// differ, so a swapped channel would show.
slPrimitiveSphereParams PfSphere(float sweep, uint32_t segments = 12, uint32_t rings = 12, float rx = 1.0f,
                               float ry = 1.0f, float rz = 1.0f)
{
    return {rx, ry, rz, sweep, segments, rings, 0x11223344u};
}

slPrimitiveCylinderParams PfCylinder(uint32_t segments, float top = 1.0f, float bottom = 1.0f)
{
    // Each end has the same radius in x and z. The height of 2 goes up from the origin and the
    // depth of 3 goes down, so the body reaches from y = 2 to y = -3.
    return {top, 2.0f, top, bottom, 3.0f, bottom, segments, 0xFF8000FFu};
}

float PfMinY(const std::vector<PfVertex>& vertices)
{
    // Starts far above any point of the shapes used here, so the first vertex replaces it.
    float y = 1e9f;
    for (const PfVertex& v : vertices)
        y = std::min(y, v.position[1]);
    return y;
}

// The expected counts follow from triangles. A closed sphere of 12 by 12 has two caps of 36
// vertices and 10 bands of 72, so 72 + 720 = 792. A dome has one cap and 11 bands, so 36 + 792 =
// 828. A cylinder takes 12 vertices per segment: 3 for each cap and 6 for the wall.
TEST_F(SlPrimitiveFactory, CountsAndWrittenExtent)
{
    struct Case
    {
        const char* name;
        uint32_t expected;
        slPrimitiveSphereParams sphere;
        bool isCylinder;
        // Just one of the two parameter sets is used in a row, chosen by isCylinder; the other
        // stays at zero.
        slPrimitiveCylinderParams cylinder;
    };
    const Case cases[] = {
        {"closed sphere 12x12", 792, PfSphere(c_pfTestTwoPi), false, {}},
        {"dome 12x12", 828, PfSphere(c_pfTestTwoPi * 0.5f), false, {}},
        {"closed sphere 3x2", 18, PfSphere(c_pfTestTwoPi, 3, 2), false, {}},
        {"dome 5x1", 15, PfSphere(1.0f, 5, 1), false, {}},
        {"cylinder 8", 96, {}, true, PfCylinder(8)},
        {"cylinder 1", 12, {}, true, PfCylinder(1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t count = c.isCylinder ? slPrimitiveFactory::GetCylinderVertexCount(c.cylinder)
                                            : slPrimitiveFactory::GetSphereVertexCount(c.sphere);
        EXPECT_EQ(count, c.expected);
        // The buffer is sized by the expected number and not by the factory's answer, so a creator
        // that writes more than the count promises runs into the guard.
        Run(false, c.expected, c.expected, [&](void* memory, pmVertexDecl* decl) {
            if (c.isCylinder)
                slPrimitiveFactory::CreateCylinder(memory, decl, c.cylinder);
            else
                slPrimitiveFactory::CreateSphere(memory, decl, c.sphere);
        });
    }
    const slPrimitiveCubeParams cube = {2.0f, 4.0f, 6.0f, 0xFFFFFFFFu};
    Run(false, 36, 36, [&](void* memory, pmVertexDecl* decl) { slPrimitiveFactory::CreateCube(memory, decl, cube); });
    EXPECT_EQ(slPrimitiveFactory::c_cubeVertexCount, 36u);
}

TEST_F(SlPrimitiveFactory, SweepOfExactlyTwoPiClosesTheSphere)
{
    // The closest float under two pi: the smallest step away from the closed case.
    const float below = std::nextafter(c_pfTestTwoPi, 0.0f);
    EXPECT_TRUE(slPrimitiveFactory::IsClosedSweep(c_pfTestTwoPi));
    EXPECT_FALSE(slPrimitiveFactory::IsClosedSweep(below));
    EXPECT_FALSE(slPrimitiveFactory::IsClosedSweep(std::nextafter(c_pfTestTwoPi, 10.0f)));

    struct Case
    {
        float sweep;
        uint32_t count;
        // A dome's last ring lies at half the sweep, measured from the top, so its y is the cosine
        // of that angle: a sweep of pi ends at pi / 2 with y = 0, and one just under two pi ends
        // next to the bottom pole at -1.
        float lowestY; // of the unit sphere's points
    };
    const Case cases[] = {
        {c_pfTestTwoPi, 792, -1.0f},                                    // both poles
        {below, 828, -1.0f},                                      // dome reaching all but the pole
        {3.14159265358979f, 828, 0.0f},                           // upper hemisphere, open at the equator
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sweep);
        const slPrimitiveSphereParams params = PfSphere(c.sweep);
        ASSERT_EQ(slPrimitiveFactory::GetSphereVertexCount(params), c.count);
        const std::vector<PfVertex> vertices = Run(false, c.count, c.count, [&](void* memory, pmVertexDecl* decl) {
            slPrimitiveFactory::CreateSphere(memory, decl, params);
        });
        // The tolerance is needed because the ring positions come from rounded angles; the dome
        // just under two pi does not touch the pole itself.
        EXPECT_NEAR(PfMinY(vertices), c.lowestY, 1e-5f);
        // Only the closed sphere follows its top cap with a bottom cap, whose triangles start at the
        // bottom pole; a dome goes on with its first band.
        EXPECT_EQ(vertices[36].position[1] < -0.999f, c.count == 792);
        // Vertex 36 is the first after the top cap, 12 segments of 3 vertices. In a dome it
        // belongs to the band next to that cap, at most two rings of about 15 degrees from the
        // top, so its y is positive.
        EXPECT_EQ(vertices[36].position[1] > 0.0f, c.count != 792);
    }
}

TEST_F(SlPrimitiveFactory, StretchedShapesKeepUnitNormals)
{
    // Three different radii, so that mixing up two axes would show. Segments and rings equal those
    // of the unit sphere, so vertex i is the same point of the mesh in both.
    const slPrimitiveSphereParams ellipsoid = PfSphere(c_pfTestTwoPi, 7, 5, 2.0f, 0.5f, 3.0f);
    const slPrimitiveSphereParams unit = PfSphere(c_pfTestTwoPi, 7, 5);
    const uint32_t count = slPrimitiveFactory::GetSphereVertexCount(unit);
    const auto sphere = [&](const slPrimitiveSphereParams& p) {
        return Run(false, count, count,
                   [&](void* memory, pmVertexDecl* decl) { slPrimitiveFactory::CreateSphere(memory, decl, p); });
    };
    const std::vector<PfVertex> stretched = sphere(ellipsoid), round = sphere(unit);
    for (uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
        {
            // Normals do not depend on the radii: each is the point's direction on the unit
            // sphere. The position is that direction times the radius of its axis, so a unit y of
            // 0.8 becomes 0.4 while the normal keeps 0.8.
            EXPECT_FLOAT_EQ(stretched[i].normal[k], round[i].position[k]) << i;
            EXPECT_FLOAT_EQ(stretched[i].normal[k], round[i].normal[k]) << i;
            const float radius = k == 0 ? 2.0f : (k == 1 ? 0.5f : 3.0f);
            EXPECT_FLOAT_EQ(stretched[i].position[k], round[i].position[k] * radius) << i;
        }

    const auto cylinder = [&](const slPrimitiveCylinderParams& p) {
        return Run(false, 60, 60,
                   [&](void* memory, pmVertexDecl* decl) { slPrimitiveFactory::CreateCylinder(memory, decl, p); });
    };
    // One cylinder widens from 0.5 to 4 and the other is straight. Their normals must match vertex
    // by vertex, so the slope of the wall does not tilt them. The 60 vertices are 5 segments of
    // 12.
    const std::vector<PfVertex> cone = cylinder(PfCylinder(5, 0.5f, 4.0f)), straight = cylinder(PfCylinder(5));
    for (uint32_t i = 0; i < 60; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(cone[i].normal[k], straight[i].normal[k]) << i;
}

TEST_F(SlPrimitiveFactory, CylinderLayout)
{
    // Unequal end radii, 1 above and 2 below, so that the wall check can tell the ends apart.
    const slPrimitiveCylinderParams params = PfCylinder(8, 1.0f, 2.0f);
    const std::vector<PfVertex> v = Run(false, 96, 96, [&](void* memory, pmVertexDecl* decl) {
        slPrimitiveFactory::CreateCylinder(memory, decl, params);
    });
    // The order in the buffer is top cap, bottom cap, wall: 8 segments of 3 vertices put the top
    // cap at 0 to 23, the bottom cap at 24 to 47 and the wall at 48 to 95. Each cap triangle
    // begins with the centre, hence the step of 3.
    for (uint32_t s = 0; s < 8; ++s)
    {
        // Cap centres on the axis at +height and -depth, facing out of the cap.
        const PfVertex& top = v[3 * s];
        const PfVertex& bottom = v[24 + 3 * s];
        EXPECT_EQ(top.position[0], 0.0f);
        EXPECT_EQ(top.position[2], 0.0f);
        EXPECT_EQ(top.position[1], 2.0f);
        EXPECT_EQ(top.normal[1], 1.0f);
        EXPECT_EQ(bottom.position[1], -3.0f);
        EXPECT_EQ(bottom.normal[1], -1.0f);
        EXPECT_EQ(top.uv[0], 0.5f);
        EXPECT_EQ(top.uv[1], 0.5f);
    }
    // Side wall: v is 0 at the top and 1 at the bottom, radii follow the end.
    for (uint32_t i = 48; i < 96; ++i)
    {
        // Wall points have a y of either 2 or -3, so the sign is enough to tell the end.
        const bool top = v[i].position[1] > 0.0f;
        EXPECT_EQ(v[i].uv[1], top ? 0.0f : 1.0f) << i;
        // The distance from the axis has to be the radius of that end. It comes from a sine and a
        // cosine, hence the tolerance.
        EXPECT_NEAR(std::hypot(v[i].position[0], v[i].position[2]), top ? 1.0f : 2.0f, 1e-5f) << i;
        EXPECT_EQ(v[i].normal[1], 0.0f);
    }
    // The colour 0xFF8000FF is read from its highest byte down: 255, 128, 0 and 255, each divided
    // by 255. Vertex 50 lies on the wall.
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(v[50].colour[k], (k == 0 || k == 3 ? 255.0f : (k == 1 ? 128.0f : 0.0f)) / 255.0f);
}

TEST_F(SlPrimitiveFactory, BoxFacesWindAlongTheirNormals)
{
    // These are full edge lengths around the origin, so the faces lie at 1, 2 and 3 from the
    // centre.
    const slPrimitiveCubeParams params = {2.0f, 4.0f, 6.0f, 0x11223344u};
    const std::vector<PfVertex> v =
        Run(false, 36, 36, [&](void* memory, pmVertexDecl* decl) { slPrimitiveFactory::CreateCube(memory, decl, params); });
    // The faces in buffer order, two triangles each, so triangle t belongs to face t / 2: triangle
    // 5 is on face 2, which looks along +x.
    const float expectedNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int t = 0; t < 12; ++t)
    {
        const PfVertex& a = v[3 * t];
        const PfVertex& b = v[3 * t + 1];
        const PfVertex& c = v[3 * t + 2];
        const float* n = expectedNormals[t / 2];
        float e1[3], e2[3];
        for (int k = 0; k < 3; ++k)
        {
            e1[k] = b.position[k] - a.position[k];
            e2[k] = c.position[k] - a.position[k];
        }
        // The cross product of the edges a to b and a to c. Its direction depends on the order of
        // the corners, so a positive product with the face normal means the triangle winds
        // outward; swapping two corners would turn the sign.
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        EXPECT_GT(cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2], 0.0f) << "triangle " << t;
        for (const PfVertex* p : {&a, &b, &c})
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_EQ(p->normal[k], n[k]);
                if (n[k] != 0.0f)
                {
                    // Every corner lies in the plane of its face: on face 1, with normal +z, z
                    // must be 3, and on face 5, with normal -y, y must be -2. The other two axes
                    // are skipped because their normal component is 0.
                    EXPECT_EQ(p->position[k], n[k] * (k == 0 ? 1.0f : (k == 1 ? 2.0f : 3.0f)));
                }
            }
    }
    // The first and the last vertex of the box pin both ends of the texture coordinate order.
    EXPECT_EQ(v[0].uv[0], 1.0f);
    EXPECT_EQ(v[0].uv[1], 1.0f);
    EXPECT_EQ(v[35].uv[0], 0.0f);
    EXPECT_EQ(v[35].uv[1], 1.0f);
    // The highest byte of 0x11223344 goes to the first channel and the lowest to the fourth.
    EXPECT_FLOAT_EQ(v[7].colour[0], 0x11 / 255.0f);
    EXPECT_FLOAT_EQ(v[7].colour[1], 0x22 / 255.0f);
    EXPECT_FLOAT_EQ(v[7].colour[2], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(v[7].colour[3], 0x44 / 255.0f);
}

TEST_F(SlPrimitiveFactory, UnfilledUsageIsZeroAndWarnsPerVertexForRoundShapes)
{
    struct Case
    {
        const char* name;
        uint32_t count;
        // Part of the line that is expected once for every vertex. The counts come from a sphere
        // of 3 segments and 2 rings with 18 vertices, and a cylinder of 3 segments with 36.
        const char* warning; // null: the box stays quiet
    };
    const Case cases[] = {{"cube", 36, nullptr},
                          {"sphere", 18, "GetVertexDataForSpherePoint() was called with an unsupported vertex"},
                          {"cylinder", 36, "GetVertexDataForCylinderPoint() was called with an unsupported vertex"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set up before the creator runs so that its warnings are caught.
        twLogCapture log;
        const std::vector<PfVertex> v = Run(true, c.count, c.count, [&](void* memory, pmVertexDecl* decl) {
            // Cube and cylinder share their first letter, so the cube is told by its second;
            // renaming a row would change the shape it builds.
            if (c.name[1] == 'u')
                slPrimitiveFactory::CreateCube(memory, decl, {1.0f, 1.0f, 1.0f, 0xFFFFFFFFu});
            else if (c.name[0] == 's')
                slPrimitiveFactory::CreateSphere(memory, decl, PfSphere(c_pfTestTwoPi, 3, 2));
            else
                slPrimitiveFactory::CreateCylinder(memory, decl, PfCylinder(3));
        });
        for (const PfVertex& vertex : v)
        {
            // The buffer was filled with 0xCD, so a zero here was written by the factory and is
            // not simply left over.
            EXPECT_EQ(vertex.tangent[0], 0.0f);
            EXPECT_EQ(vertex.tangent[1], 0.0f);
            EXPECT_EQ(vertex.tangent[2], 0.0f);
            // The sphere's colour begins with the byte 0x11; those of the cube and the cylinder
            // begin with 0xFF, which gives 1. Correct values behind the tangent show that the
            // later fields kept their places.
            EXPECT_FLOAT_EQ(vertex.colour[0], c.name[0] == 's' ? 0x11 / 255.0f : 1.0f);
        }
        size_t warnings = 0;
        for (const std::string& line : log.Take())
            if (c.warning != nullptr && line.find(c.warning) != std::string::npos)
                ++warnings;
        EXPECT_EQ(warnings, c.warning != nullptr ? c.count : 0u);
    }
}

TEST_F(SlPrimitiveFactory, RefusedCallsLogAndWriteNothing)
{
    // A row is refused for a missing pointer or for a shape with too few parts. A closed sphere
    // needs at least 2 rings and a dome at least 1, as the smallest shapes in the count test show.
    struct Case
    {
        const char* name;
        bool nullMemory;
        bool nullDecl;
        int shape; // 0 cube, 1 sphere, 2 cylinder
        slPrimitiveSphereParams sphere;
        slPrimitiveCylinderParams cylinder;
        // Looked for anywhere in the log, so a part of the line will do.
        const char* message;
    };
    const Case cases[] = {
        {"cube, null memory", true, false, 0, {}, {},
         "slPrimitiveFactory::CreateCube() was called with a NULL vertex buffer. Aborting function."},
        {"cube, null decl", false, true, 0, {}, {},
         "slPrimitiveFactory::CreateCube() was called with a NULL vertex decl. Aborting function."},
        {"sphere, null memory", true, false, 1, PfSphere(c_pfTestTwoPi), {}, "CreateSphere() was called with a NULL vertex buffer"},
        {"cylinder, null decl", false, true, 2, {}, PfCylinder(4), "CreateCylinder() was called with a NULL vertex decl"},
        {"closed sphere of 1 ring", false, false, 1, PfSphere(c_pfTestTwoPi, 12, 1), {}, "too few for a sphere"},
        {"dome without rings", false, false, 1, PfSphere(2.0f, 12, 0), {}, "too few for a dome"},
        {"sphere without segments", false, false, 1, PfSphere(c_pfTestTwoPi, 0, 12), {}, "0 segments"},
        {"cylinder without segments", false, false, 2, {}, PfCylinder(0), "0 segments"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The row without memory is left out because its sphere is a valid one and has a count of
        // 792. The rows refused for their shape must also be counted as 0.
        if (c.shape == 1 && !c.nullMemory)
        {
            EXPECT_EQ(slPrimitiveFactory::GetSphereVertexCount(c.sphere), 0u);
        }
        // The row without a declaration holds a valid cylinder of 4 segments, which counts 48, so
        // only the one without segments is checked.
        if (c.shape == 2 && !c.nullDecl)
        {
            EXPECT_EQ(slPrimitiveFactory::GetCylinderVertexCount(c.cylinder), 0u);
        }
        twLogCapture log;
        // No vertex is expected, so all 12 vertices of the buffer, 8 of room and 4 of guard, must
        // keep their fill.
        Run(false, 0, 8, [&](void* memory, pmVertexDecl* decl) {
            // Run always brings a real buffer and declaration; the null is put in here, so the
            // fill can be checked afterwards even when the creator got no pointer to it.
            void* m = c.nullMemory ? nullptr : memory;
            pmVertexDecl* d = c.nullDecl ? nullptr : decl;
            if (c.shape == 0)
                slPrimitiveFactory::CreateCube(m, d, {1.0f, 1.0f, 1.0f, 0u});
            else if (c.shape == 1)
                slPrimitiveFactory::CreateSphere(m, d, c.sphere);
            else
                slPrimitiveFactory::CreateCylinder(m, d, c.cylinder);
        });
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    }
    // A count past 32 bits is refused rather than wrapped.
    EXPECT_EQ(slPrimitiveFactory::GetSphereVertexCount(PfSphere(c_pfTestTwoPi, 0xFFFFFFFFu, 0xFFFFFFFFu)), 0u);
    // 0x20000000 segments of 12 vertices make 6442450944, past the 32-bit limit of 4294967295.
    // Wrapped, that would read as 2147483648, a believable count that is far too small.
    EXPECT_EQ(slPrimitiveFactory::GetCylinderVertexCount(PfCylinder(0x20000000u)), 0u);
}
} // namespace
