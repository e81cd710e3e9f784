/*
 * Draws simple solid and line shapes as immediate vertices, using one shared set of vertex layouts
 * and shaders. slPrimitive_Startup creates that set and must come before rendering;
 * slPrimitive_Shutdown releases it when the start-up count is back to one. A shape's Render builds
 * a slPrimitiveScope, which sets the layout, shader and texture, then calls Begin with an exact
 * vertex count, writes that many vertices, and lets the scope's destructor close the batch. Lit
 * shapes carry a normal per vertex and take the forward or deferred shader chosen by
 * slPrimitive_SetDeferred; unlit ones use the shorter layout. A capsule writes no vertices itself
 * but renders a cylinder and two half spheres.
 */
#include "SL_Primitive.h"

#include <algorithm>
#include <cmath>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "PM_Draw.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "SL_PrimitiveDraw.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr float kPrimitiveTwoPi = 6.2831855f;
constexpr float kPrimitivePi = 3.1415927f;
// Serves two different tests: the squared length below which a vector counts as zero, and the
// tolerance for calling a sphere's angle a full turn.
constexpr float kPrimitiveEpsilon = 1.1920929e-7f;

// One instance serves all the shapes. The pointers are null before start-up and again after the
// final shutdown.
struct PrimitiveShared
{
    // Start-ups not yet matched by a shutdown. Zero makes a scope that checks start-up refuse to
    // draw.
    int32_t startups = 0;
    // The layout with a normal, used by lit scopes; pct is the same without it.
    pmVertexDecl* pnct = nullptr;
    pmVertexDecl* pct = nullptr;
    pmShader* unlit = nullptr;
    pmShader* litForward = nullptr;
    pmShader* litDeferred = nullptr;
    // An alias of litForward or litDeferred, not a third shader to destroy.
    pmShader* lit = nullptr;
};
PrimitiveShared s_slPrimitive;

// The component order here is a contract with slPrimitiveScope::Vertex, which writes position,
// then the normal if lit, then colour and texture coordinates. Changing one without the other
// makes the shader read the wrong fields.
pmVertexDecl* PrimitiveMakeDecl(bool withNormal)
{
    pmVertexComponent components[4];
    int32_t count = 0;
    components[count++] = pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 3);
    if (withNormal)
        components[count++] =
            pmVertexComponent_Make(pmVertexUsage_Normal, pmVertexRange_Unbounded, pmVertexQuality_Full, 3);
    components[count++] =
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_High, 4);
    components[count++] =
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Full, 2);
    // Runs once the list is filled and takes count, 4 with a normal and 3 without, so the unused
    // last array element is not touched.
    pmVertexComponent_InitialiseDecl(components, count);
    return pmVertexDecl_Create(components, count, true);
}
}  // namespace

// ---------------------------------------------------------------------------
// Vector helpers shared by the shapes

maVector3D slPrim_Add(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x + b.x, a.y + b.y, a.z + b.z);
}

maVector3D slPrim_Sub(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x - b.x, a.y - b.y, a.z - b.z);
}

maVector3D slPrim_Scale(const maVector3D& v, float s)
{
    return maVector3D(v.x * s, v.y * s, v.z * s);
}

maVector3D slPrim_Mul(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x * b.x, a.y * b.y, a.z * b.z);
}

maVector3D slPrim_Cross(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A vector shorter than about 0.000345 (the square root of the epsilon) gives zero instead of a
// huge or infinite result. Callers lean on this: degenerate shapes collapse to a point or line
// rather than spreading NaNs.
maVector3D slPrim_Normalised(const maVector3D& v)
{
    const float lengthSquared = maVector3D::LengthSquared(v);
    if (lengthSquared < kPrimitiveEpsilon)
        return maVector3D(0.0f, 0.0f, 0.0f);
    return slPrim_Scale(v, 1.0f / std::sqrt(lengthSquared));
}

// ---------------------------------------------------------------------------
// The draw of one shape

slPrimitiveScope::slPrimitiveScope(const char* className, bool lit, pmShader* shader, pmTexture* texture,
                                   bool checkStartup)
    : m_lit(lit)
{
    // Returning early skips the m_ready assignment that Begin tests, so the shape's Render stops
    // at its own Begin check. With checkStartup false the test is skipped and the draw goes ahead
    // with whatever the shared pointers hold.
    if (checkStartup && s_slPrimitive.startups == 0)
    {
        crLog_Error(" %s::Render() was called before slPrimitive_Startup(). Aborting function. ", className);
        return;
    }
    m_ready = true;
    // The layout, shader and texture stay current after the scope ends; the destructor closes the
    // batch but restores none of them. A caller's own shader wins over the shared one and has to
    // accept the layout that lit selects.
    pmVertexDecl_Set(lit ? s_slPrimitive.pnct : s_slPrimitive.pct);
    pmShader_SetCurrent(shader != nullptr ? shader : lit ? s_slPrimitive.lit : s_slPrimitive.unlit);
    pmCommonShaderSymbols_SetDiffuseTexture(texture);
}

// Closes the open batch on every way out of a Render, so the shapes need no End call of their own.
slPrimitiveScope::~slPrimitiveScope()
{
    End();
}

// Opens a batch of count vertices, after closing one still open, so a single scope can draw many
// batches, as the rounded cube does. False means nothing may be written: Vertex does not test
// m_it. Shapes with a zero count, such as a cylinder of 0 slices, end here too.
bool slPrimitiveScope::Begin(int32_t kind, uint32_t count)
{
    End();
    if (!m_ready || count == 0)
        return false;
    m_it = pmDrawImmediateVertices_BeginIterator(kind, count);
    return m_it != nullptr;
}

void slPrimitiveScope::End()
{
    if (m_it != nullptr)
        pmDrawImmediateVertices_EndIterator();
    // Clearing the iterator makes a second End harmless, which matters because Begin and the
    // destructor both call it.
    m_it = nullptr;
}

// Writes fields in the order of the current layout. The colour is 0xRRGGBBAA: 0xFF8000FF is
// swapped to 0xFF0080FF, which a little-endian machine stores as the bytes FF 80 00 FF.
void slPrimitiveScope::Vertex(const maVector3D& position, const maVector3D& normal, uint32_t colour, float u, float v)
{
    pmWrite_Float3(m_it, position.x, position.y, position.z);
    if (m_lit)
        pmWrite_Float3(m_it, normal.x, normal.y, normal.z);
    // R, G, B, A in memory order.
    pmWrite_Colour(m_it, __builtin_bswap32(colour));
    pmWrite_Float2(m_it, u, v);
}

// For unlit shapes: the zero normal is only a filler, dropped because m_lit is false.
void slPrimitiveScope::Vertex(const maVector3D& position, uint32_t colour, float u, float v)
{
    Vertex(position, maVector3D(0.0f, 0.0f, 0.0f), colour, u, v);
}

// ---------------------------------------------------------------------------
// Start-up

void slPrimitive_Startup()
{
    // Only the call that finds the count at 0 loads anything. A second call raises the count to 2,
    // logs 1 redundant call and returns, and then needs its own shutdown.
    if (s_slPrimitive.startups++ != 0)
    {
        crLog_Warning(" slPrimitive_Startup() called redundantly %d times. Ignoring redundant call.",
                      s_slPrimitive.startups - 1);
        return;
    }
    s_slPrimitive.pnct = PrimitiveMakeDecl(true);
    s_slPrimitive.pct = PrimitiveMakeDecl(false);
    s_slPrimitive.unlit = pmShader_Load("SL_PrimitivePCT");
    s_slPrimitive.litForward = pmShader_Load("SL_PrimitivePNCT");
    s_slPrimitive.litDeferred = pmShader_Load("SL_PrimitiveDeferred");
    // Forward is the default after each real start-up, so a deferred choice made before this point
    // is lost.
    s_slPrimitive.lit = s_slPrimitive.litForward;
}

void slPrimitive_Shutdown()
{
    // Resources go only when the count is exactly 1. At 2 the call warns and steps down to 1,
    // leaving the release to the next call; at 0 it warns and the count stays at 0 rather than
    // turning negative.
    if (s_slPrimitive.startups != 1)
    {
        crLog_Warning(" slPrimitive_Shutdown() matches call to redundant call of slPrimitive_Startup(). slPrimitive "
                      "has not been shut down.");
        if (s_slPrimitive.startups > 0)
            --s_slPrimitive.startups;
        return;
    }
    s_slPrimitive.startups = 0;
    // lit is left out of the list because it points to one of these three, and including it would
    // destroy that shader twice.
    for (pmShader** shader : {&s_slPrimitive.unlit, &s_slPrimitive.litForward, &s_slPrimitive.litDeferred})
    {
        if (*shader != nullptr)
        {
            // Unset the shader before destroying it, so the renderer is not left with a destroyed
            // one as current. The layouts below follow the same order.
            if (pmShader_GetCurrent() == *shader)
                pmShader_SetCurrent(nullptr);
            pmShader_Destroy(*shader);
        }
        *shader = nullptr;
    }
    s_slPrimitive.lit = nullptr;
    for (pmVertexDecl** decl : {&s_slPrimitive.pnct, &s_slPrimitive.pct})
    {
        if (*decl != nullptr)
        {
            if (pmVertexDecl_GetCurrent() == *decl)
                pmVertexDecl_Set(nullptr);
            pmVertexDecl_Destroy(*decl);
        }
        *decl = nullptr;
    }
}

// Affects scopes built from now on; one already open keeps the shader it set. Shapes with their
// own shader ignore it.
void slPrimitive_SetDeferred(bool deferred)
{
    s_slPrimitive.lit = deferred ? s_slPrimitive.litDeferred : s_slPrimitive.litForward;
}

bool slPrimitive_AreShadersLoaded()
{
    return s_slPrimitive.litForward != nullptr && s_slPrimitive.unlit != nullptr &&
           s_slPrimitive.litDeferred != nullptr;
}

int32_t slPrimitive_GetStartupCount()
{
    return s_slPrimitive.startups;
}

pmVertexDecl* slPrimitive_GetDeclPNCT()
{
    return s_slPrimitive.pnct;
}

pmVertexDecl* slPrimitive_GetDeclPCT()
{
    return s_slPrimitive.pct;
}

pmShader* slPrimitive_GetUnlitShader()
{
    return s_slPrimitive.unlit;
}

pmShader* slPrimitive_GetLitShader()
{
    return s_slPrimitive.lit;
}

// Builds two vectors perpendicular to n and to each other. The helper axis is X when n is within
// about 45 degrees of vertical, else Y, so the cross product never has nearly parallel inputs. For
// n = (0, 1, 0), first is (0, 0, 1) and second is (-1, 0, 0). Only one result is normalised; the
// other is unit length only if n is. A zero n gives two zero vectors.
void slPrimitive_MakeTangents(const maVector3D& n, maVector3D* first, maVector3D* second)
{
    if (std::fabs(n.y) > 0.7071f)
    {
        *first = slPrim_Normalised(slPrim_Cross(maVector3D(1.0f, 0.0f, 0.0f), n));
        *second = slPrim_Cross(*first, n);
    }
    else
    {
        *second = slPrim_Normalised(slPrim_Cross(maVector3D(0.0f, 1.0f, 0.0f), n));
        *first = slPrim_Cross(*second, n);
    }
}

// ---------------------------------------------------------------------------
// Type records

const utlRTTI& slPrimitive::TypeInfo()
{
    // A function-local static is built on first use, so a derived record can take its address
    // during static initialisation in another source file.
    static const utlRTTI s_type("slPrimitive");
    return s_type;
}

const utlRTTI* slPrimitive::GetType() const
{
    return &TypeInfo();
}

// Defines both type functions of a shape class. The class name becomes the record's text through
// #name, and calling slPrimitive::TypeInfo() inside the initialiser ensures the base record exists
// before its address is passed.
#define SL_PRIMITIVE_DEFINE_TYPE(name)                             \
    const utlRTTI& name::TypeInfo()                                \
    {                                                              \
        static const utlRTTI s_type(#name, &slPrimitive::TypeInfo()); \
        return s_type;                                             \
    }                                                              \
    const utlRTTI* name::GetType() const { return &TypeInfo(); }

SL_PRIMITIVE_DEFINE_TYPE(slCube)
SL_PRIMITIVE_DEFINE_TYPE(slSphere)
SL_PRIMITIVE_DEFINE_TYPE(slCylinder)
SL_PRIMITIVE_DEFINE_TYPE(slCapsule)
SL_PRIMITIVE_DEFINE_TYPE(slLine)
SL_PRIMITIVE_DEFINE_TYPE(slLineList)
SL_PRIMITIVE_DEFINE_TYPE(slLineColorBlend)
SL_PRIMITIVE_DEFINE_TYPE(slArrow)
SL_PRIMITIVE_DEFINE_TYPE(slPlane)
SL_PRIMITIVE_DEFINE_TYPE(slCircle)
SL_PRIMITIVE_DEFINE_TYPE(slArc)
SL_PRIMITIVE_DEFINE_TYPE(slRoundedCube)
SL_PRIMITIVE_DEFINE_TYPE(slTriangle)
SL_PRIMITIVE_DEFINE_TYPE(slGrid)
SL_PRIMITIVE_DEFINE_TYPE(slBoundingBox)
SL_PRIMITIVE_DEFINE_TYPE(slBoundingSphere)

// ---------------------------------------------------------------------------
// Cube

slCube::slCube(const maVector3D& size, uint32_t colour, pmTexture* texture, pmShader* shader)
    : m_size(size), m_colour(colour), m_texture(texture), m_shader(shader)
{
}

void slCube::Render()
{
    // A corner as signs to be multiplied by the half size, with texture coordinates of 0 or 1.
    struct CubeVertex
    {
        int8_t sx, sy, sz;
        uint8_t u, v;
    };
    // Two triangles sharing one flat normal. Corners are repeated across faces because the same
    // position needs a different normal on each.
    struct CubeFace
    {
        float nx, ny, nz;
        CubeVertex vertices[6];
    };
    static const CubeFace kFaces[6] = {
        {0, 0, -1, {{-1, -1, -1, 1, 1}, {-1, 1, -1, 1, 0}, {1, -1, -1, 0, 1}, {1, -1, -1, 0, 1}, {-1, 1, -1, 1, 0}, {1, 1, -1, 0, 0}}},
        {0, 0, 1, {{-1, 1, 1, 0, 0}, {-1, -1, 1, 0, 1}, {1, 1, 1, 1, 0}, {1, 1, 1, 1, 0}, {1, -1, 1, 1, 1}, {-1, -1, 1, 0, 1}}},
        {1, 0, 0, {{1, 1, 1, 0, 0}, {1, 1, -1, 1, 0}, {1, -1, 1, 0, 1}, {1, -1, 1, 0, 1}, {1, -1, -1, 1, 1}, {1, 1, -1, 1, 0}}},
        {-1, 0, 0, {{-1, 1, -1, 0, 0}, {-1, -1, -1, 0, 1}, {-1, 1, 1, 1, 0}, {-1, 1, 1, 1, 0}, {-1, -1, -1, 0, 1}, {-1, -1, 1, 1, 1}}},
        {0, 1, 0, {{1, 1, 1, 0, 0}, {1, 1, -1, 0, 1}, {-1, 1, 1, 1, 0}, {-1, 1, 1, 1, 0}, {1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}}},
        {0, -1, 0, {{-1, -1, 1, 0, 0}, {-1, -1, -1, 0, 1}, {1, -1, 1, 1, 0}, {1, -1, 1, 1, 0}, {1, -1, -1, 1, 1}, {-1, -1, -1, 0, 1}}},
    };
    // The count passed to Begin, 36, is 6 faces of 6 vertices and has to follow any change to the
    // table.
    slPrimitiveScope draw("slCube", true, m_shader, m_texture);
    if (!draw.Begin(pmPrimitive_TriangleList, 36))
        return;
    // Half the size turns signs into corners around the local origin: size (2, 4, 6) puts the sign
    // triple (-1, 1, -1) at (-1, 2, -3).
    const maVector3D half = slPrim_Scale(m_size, 0.5f);
    for (const CubeFace& face : kFaces)
        for (const CubeVertex& v : face.vertices)
            draw.Vertex(maVector3D(v.sx * half.x, v.sy * half.y, v.sz * half.z), maVector3D(face.nx, face.ny, face.nz),
                        m_colour, float(v.u), float(v.v));
}

// ---------------------------------------------------------------------------
// Sphere

slSphere::slSphere(const maVector3D& radii, float angle, uint32_t slices, uint32_t stacks)
    : m_radii(radii), m_slices(slices), m_stacks(stacks), m_angle(angle)
{
}

slSphere::slSphere(float radius, float angle, uint32_t slices, uint32_t stacks)
    : slSphere(maVector3D(radius, radius, radius), angle, slices, stacks)
{
}

namespace
{
// Floats near two pi are about 4.8e-7 apart, more than the epsilon, so in effect only the float
// value of kPrimitiveTwoPi itself counts as full. An angle one step off is drawn as an open sphere
// without a bottom cap.
bool SphereIsFull(float angle)
{
    return std::fabs(angle - kPrimitiveTwoPi) <= kPrimitiveEpsilon;
}
}  // namespace

// Must equal what Render writes: one triangle per slice for the top cap, one more for the bottom
// cap of a full sphere, and two per slice for each band. Angle pi with 16 slices and 8 stacks
// gives 16 * 15 * 3 = 720; a full sphere gives 16 * 14 * 3 = 672. Signed 64-bit arithmetic lets
// too few stacks show up as zero or less, and a full sphere of 1 stack yields 0.
uint32_t slSphere::GetVertexCount() const
{
    const int64_t full = SphereIsFull(m_angle) ? 1 : 0;
    const int64_t per = 2 * int64_t(m_stacks) - 1 - full;
    if (m_slices == 0 || m_stacks == 0 || per <= 0)
        return 0;
    return uint32_t(int64_t(m_slices) * per * 3);
}

void slSphere::Render()
{
    slPrimitiveScope draw("slSphere", true, m_shader, m_texture);
    if (!draw.Begin(pmPrimitive_TriangleList, GetVertexCount()))
        return;
    const bool full = SphereIsFull(m_angle);
    // Negative, so longitudes run from 0 down to minus two pi. Zero slices or stacks never reach
    // these divisions, since the count is then 0 and Begin refuses it.
    const float step = -kPrimitiveTwoPi / float(m_slices);
    // Latitude covered by one stack. The angle is the opening measured across the top pole, so
    // half of it runs down one side: pi over 8 stacks gives pi / 16 each and ends at the equator.
    const float b = m_angle / 2.0f / float(m_stacks);
    // Takes latitude p and longitude q. The unit direction doubles as the normal, while the radii
    // scale only the position.
    const auto point = [&](float p, float q, float u, float v) {
        const maVector3D direction(std::cos(p) * std::cos(q), std::sin(p), std::cos(p) * std::sin(q));
        draw.Vertex(slPrim_Mul(direction, m_radii), direction, m_colour, u, v);
    };
    const float halfPi = kPrimitivePi / 2.0f;
    // Top cap.
    for (uint32_t i = 0; i < m_slices; ++i)
    {
        const float q = float(i) * step;
        // Steps past the pole instead of short of it: the sine equals that of halfPi - b, but the
        // cosine is negative, so the point lands on the opposite side at the first band's height.
        // With an even slice count the cap's rim points coincide with the band's. v becomes 1 + b
        // / pi, for example 1.0625, which matches the band's 0.0625 when the texture repeats.
        const float p = halfPi + b;
        const float v = (p + halfPi) / kPrimitivePi;
        draw.Vertex(maVector3D(0.0f, m_radii.y, 0.0f), maVector3D(0.0f, 1.0f, 0.0f), m_colour, 0.0f, 1.0f);
        point(p, q, q / kPrimitiveTwoPi, v);
        point(p, q + step, (q + step) / kPrimitiveTwoPi, v);
    }
    // Bottom cap of a full sphere, walked the other way round.
    if (full)
        for (uint32_t i = 0; i < m_slices; ++i)
        {
            // step is negative, so this starts at two pi and grows. The latitude below passes the
            // bottom pole in the same way as the top cap does, meeting the last band at -halfPi +
            // b.
            const float q = kPrimitiveTwoPi - float(i) * step;
            const float p = -halfPi - b;
            const float v = (p + halfPi) / kPrimitivePi;
            draw.Vertex(maVector3D(0.0f, -m_radii.y, 0.0f), maVector3D(0.0f, -1.0f, 0.0f), m_colour, 1.0f, 0.0f);
            point(p, q, q / kPrimitiveTwoPi, v);
            point(p, q - step, (q - step) / kPrimitiveTwoPi, v);
        }
    // The caps use up one stack each. This cannot wrap below zero, because GetVertexCount has
    // already returned 0 for a full sphere of 1 stack.
    const uint32_t bands = m_stacks - 1 - (full ? 1u : 0u);
    for (uint32_t band = 0; band < bands; ++band)
    {
        // Bands go down from the top cap's rim. The last ring of an open sphere lies at halfPi -
        // m_angle / 2 and is left uncovered; a capsule relies on that being the equator for angle
        // pi.
        const float p1 = halfPi - b - float(band) * b;
        const float p2 = p1 - b;
        for (uint32_t i = 0; i < m_slices; ++i)
        {
            const float q = float(i) * step;
            const auto at = [&](float p, float longitude) {
                point(p, longitude, 1.0f - longitude / kPrimitiveTwoPi, 1.0f - (p + halfPi) / kPrimitivePi);
            };
            at(p1, q);
            at(p2, q);
            at(p1, q + step);
            at(p1, q + step);
            at(p2, q);
            at(p2, q + step);
        }
    }
}

// ---------------------------------------------------------------------------
// Cylinder and capsule

slCylinder::slCylinder(const maVector3D& top, const maVector3D& bottom, uint32_t slices, uint32_t colour,
                       pmTexture* texture, pmShader* shader)
    : m_top(top), m_bottom(bottom), m_slices(slices), m_colour(colour), m_texture(texture), m_shader(shader)
{
}

// Uses the same vector for both ends, giving a symmetric cylinder.
slCylinder::slCylinder(const maVector3D& both, uint32_t slices, uint32_t colour, pmTexture* texture, pmShader* shader)
    : slCylinder(both, both, slices, colour, texture, shader)
{
}

// In m_top and m_bottom, x and z are the radii of that end and y is its distance from the origin,
// upwards for the top and downwards for the bottom. The total height is therefore the sum of the
// two y values, and different radii give a cone or a tapered shape.
void slCylinder::Render()
{
    slPrimitiveScope draw("slCylinder", true, m_shader, m_texture);
    // Each slice takes 3 vertices for the top, 3 for the bottom and 6 for the wall, 12 in all.
    // Zero slices stop here, before the division that gives step.
    if (!draw.Begin(pmPrimitive_TriangleList, 12 * m_slices))
        return;
    const float step = kPrimitiveTwoPi / float(m_slices);
    const maVector3D up(0.0f, 1.0f, 0.0f), down(0.0f, -1.0f, 0.0f);
    const auto top = [&](float a) {
        return maVector3D(m_top.x * std::cos(a), m_top.y, m_top.z * std::sin(a));
    };
    const auto bottom = [&](float a) {
        return maVector3D(m_bottom.x * std::cos(a), -m_bottom.y, m_bottom.z * std::sin(a));
    };
    // The top fan goes from q to q - step and the bottom one from q to q + step. The opposite
    // directions make both caps wind outwards.
    for (uint32_t i = 0; i < m_slices; ++i)
    {
        const float q = float(i) * step;
        draw.Vertex(maVector3D(0.0f, m_top.y, 0.0f), up, m_colour, 0.5f, 0.5f);
        draw.Vertex(top(q), up, m_colour, q / kPrimitiveTwoPi, 0.5f);
        draw.Vertex(top(q - step), up, m_colour, (q - step) / kPrimitiveTwoPi, 0.5f);
    }
    for (uint32_t i = 0; i < m_slices; ++i)
    {
        const float q = float(i) * step;
        draw.Vertex(maVector3D(0.0f, -m_bottom.y, 0.0f), down, m_colour, 0.5f, 0.5f);
        draw.Vertex(bottom(q), down, m_colour, q / kPrimitiveTwoPi, 0.5f);
        draw.Vertex(bottom(q + step), down, m_colour, (q + step) / kPrimitiveTwoPi, 0.5f);
    }
    for (uint32_t i = 0; i < m_slices; ++i)
    {
        const float q = float(i) * step;
        // The wall repeats the rim positions with horizontal normals, which keeps the edge to the
        // caps sharp. The first slice reaches back to -step, where u is slightly over 1 (1.0625
        // for 16 slices), so the texture runs on without a jump inside a slice.
        const auto side = [&](bool atTop, float a) {
            draw.Vertex(atTop ? top(a) : bottom(a), maVector3D(std::cos(a), 0.0f, std::sin(a)), m_colour,
                        1.0f - a / kPrimitiveTwoPi, atTop ? 0.0f : 1.0f);
        };
        side(true, q);
        side(false, q);
        side(false, q - step);
        side(true, q);
        side(false, q - step);
        side(true, q - step);
    }
}

slCapsule::slCapsule(float height, float radius) : m_height(height), m_radius(radius)
{
}

void slCapsule::Render()
{
    // Stops before any inner shape is drawn or any matrix pushed, with an error that names the
    // capsule.
    if (slPrimitive_GetStartupCount() == 0)
    {
        crLog_Error(" slCapsule::Render() was called before slPrimitive_Startup(). Aborting function. ");
        return;
    }
    slCylinder cylinder(maVector3D(m_radius, m_height, m_radius), 16, m_colour, m_texture, m_shader);
    cylinder.Render();
    // Angle pi makes this an open upper half. Its 16 slices equal the cylinder's, so the two rims
    // have vertices at the same longitudes.
    slSphere cap(m_radius, kPrimitivePi, 16, 8);
    cap.m_colour = m_colour;
    cap.m_texture = m_texture;
    cap.m_shader = m_shader;
    maMatrix4x4 up;
    maMatrix4x4_MakeTranslation(&up, maVector3D(0.0f, m_height / 2.0f, 0.0f));
    // The offset reaches the cap through the matrix stack, since a sphere has no centre of its
    // own. The cap's batch is closed when its Render returns, so popping afterwards does not
    // disturb it, and each push needs its pop to keep the caller's matrix.
    pmMatrixStack_PushPostMultiplyMatrix(up);
    cap.Render();
    pmMatrixStack_PopMatrix();
    maMatrix4x4 turned;
    // Negating both x and y is a half turn about z, so the upper half becomes the lower one with
    // its winding kept. Negating y alone would mirror it and reverse the triangles.
    maMatrix4x4_MakeScale(&turned, maVector3D(-1.0f, -1.0f, 1.0f));
    // Row 3 holds the translation; setting it directly keeps the offset from being negated by the
    // scale. With height 4 and radius 1 the pole at y = 1 goes to -1 - 2 = -3.
    turned.m[3][1] = -m_height / 2.0f;
    pmMatrixStack_PushPostMultiplyMatrix(turned);
    cap.Render();
    pmMatrixStack_PopMatrix();
}

// ---------------------------------------------------------------------------
// Lines

slLine::slLine(const maVector3D& start, const maVector3D& end, uint32_t colour, pmTexture* texture, pmShader* shader)
    : m_start(start), m_end(end), m_colour(colour), m_texture(texture), m_shader(shader)
{
}

void slLine::Render()
{
    slPrimitiveScope draw("slLine", false, m_shader, m_texture);
    if (!draw.Begin(pmPrimitive_LineStrip, 2))
        return;
    draw.Vertex(m_start, m_colour, 0.0f, 0.0f);
    draw.Vertex(m_end, m_colour, 1.0f, 1.0f);
}

slLineColorBlend::slLineColorBlend(const maVector3D& start, const maVector3D& end, uint32_t startColour,
                                   uint32_t endColour)
    : m_start(start), m_end(end), m_startColour(startColour), m_endColour(endColour)
{
}

void slLineColorBlend::Render()
{
    slPrimitiveScope draw("slLineColorBlend", false, m_shader, m_texture);
    if (!draw.Begin(pmPrimitive_LineList, 2))
        return;
    draw.Vertex(m_start, m_startColour, 0.0f, 0.0f);
    draw.Vertex(m_end, m_endColour, 1.0f, 1.0f);
}

// Entry 0 is not a line but the head of the free list, hence one entry more than the capacity. A
// link holds the index of the next free entry, -1 at the end of the list, or 0 for an entry in
// use; 0 is available for that because the head is never a next entry. Capacity 3 starts with the
// links 1, 2, 3, -1, and capacity 0 is full from the start.
slLineList::slLineList(uint32_t capacity, uint32_t colour, pmTexture* texture, pmShader* shader)
    : m_entryCount(capacity + 1), m_lineCount(0), m_entries(new Entry[capacity + 1]), m_texture(texture),
      m_shader(shader)
{
    for (uint32_t i = 0; i < m_entryCount; ++i)
        m_entries[i] = Entry{i + 1 < m_entryCount ? int32_t(i + 1) : -1, colour, maVector3D(0, 0, 0),
                             maVector3D(0, 0, 0)};
}

slLineList::~slLineList()
{
    delete[] m_entries;
}

// Turns a handle into its entry, or null if it names no line in use. Handles are the entry index
// less one; widening first keeps the largest handle from overflowing. The lower bound rejects the
// -1 of a failed AddLine and protects the head. Once an entry is reused its old handle refers to
// the new line, so callers must forget handles they removed.
slLineList::Entry* slLineList::Used(int32_t handle) const
{
    const int64_t index = int64_t(handle) + 1;
    if (index < 1 || index >= int64_t(m_entryCount) || m_entries[index].link != 0)
        return nullptr;
    return &m_entries[index];
}

// Takes the first free entry and returns its handle. With capacity 2 the first calls return 0 and
// 1, and a third logs an error and returns -1. The colour is not set here: the line takes whatever
// the entry last had, from the constructor, SetColor or an earlier line's SetLineColor.
int32_t slLineList::AddLine(const maVector3D& start, const maVector3D& end)
{
    const int32_t index = m_entries[0].link;
    if (index <= 0)
    {
        crLog_Error("slLineList::AddLine() has been called on a full list of %u lines. The line is not added.",
                    m_entryCount - 1);
        return -1;
    }
    Entry& entry = m_entries[index];
    // Pass the next free index to the head before the link is overwritten with 0, or the rest of
    // the free list is lost.
    m_entries[0].link = entry.link;
    entry.link = 0;
    entry.start = start;
    entry.end = end;
    ++m_lineCount;
    return index - 1;
}

// Puts the entry at the front of the free list, so it is the next one AddLine hands out. Removing
// the same handle twice in a row does nothing the second time, because the link is no longer 0;
// this keeps m_lineCount right.
void slLineList::RemoveLine(int32_t handle)
{
    Entry* entry = Used(handle);
    if (entry == nullptr)
        return;
    entry->link = m_entries[0].link;
    m_entries[0].link = handle + 1;
    --m_lineCount;
}

void slLineList::SetColor(uint32_t colour)
{
    // Covers free entries as well, so lines added later also get this colour.
    for (uint32_t i = 0; i < m_entryCount; ++i)
        m_entries[i].colour = colour;
}

void slLineList::SetLineColor(int32_t handle, uint32_t colour)
{
    if (Entry* entry = Used(handle))
        entry->colour = colour;
}

void slLineList::SetLineStart(int32_t handle, const maVector3D& point)
{
    if (Entry* entry = Used(handle))
        entry->start = point;
}

void slLineList::SetLineEnd(int32_t handle, const maVector3D& point)
{
    if (Entry* entry = Used(handle))
        entry->end = point;
}

// The zero vector also stands for a handle not in use, so the result alone cannot tell that from a
// line starting at the origin.
maVector3D slLineList::GetLineStart(int32_t handle) const
{
    const Entry* entry = Used(handle);
    return entry != nullptr ? entry->start : maVector3D(0.0f, 0.0f, 0.0f);
}

maVector3D slLineList::GetLineEnd(int32_t handle) const
{
    const Entry* entry = Used(handle);
    return entry != nullptr ? entry->end : maVector3D(0.0f, 0.0f, 0.0f);
}

// Relies on m_lineCount being the number of entries with link 0, as AddLine and RemoveLine keep
// it; otherwise the batch would get more or fewer vertices than it was opened for. Drawing follows
// entry order, not the order of adding.
void slLineList::Render()
{
    slPrimitiveScope draw("slLineList", false, m_shader, m_texture);
    if (!draw.Begin(pmPrimitive_LineList, 2 * m_lineCount))
        return;
    for (uint32_t i = 1; i < m_entryCount; ++i)
        if (m_entries[i].link == 0)
        {
            draw.Vertex(m_entries[i].start, m_entries[i].colour, 0.0f, 0.0f);
            draw.Vertex(m_entries[i].end, m_entries[i].colour, 1.0f, 1.0f);
        }
}

// ---------------------------------------------------------------------------
// Arrow, plane, circle, arc

slArrow::slArrow()
    : slArrow(maVector3D(0.0f, 0.0f, 0.0f), maVector3D(1.0f, 1.0f, 1.0f), slPrimitive_White, 1.0f, 1.0f, 0.4f)
{
}

slArrow::slArrow(const maVector3D& tip, const maVector3D& tail, uint32_t colour, float headHalfWidth,
                 float headLength, float shaftHalfWidth)
    : m_tip(tip), m_tail(tail), m_colour(colour), m_headHalfWidth(headHalfWidth), m_headLength(headLength),
      m_shaftHalfWidth(shaftHalfWidth)
{
}

// Draws a flat arrow turned about its own axis to face the camera. The facing is worked out in
// world space and brought back to local space, because the vertices still go through the current
// matrix.
void slArrow::Render()
{
    slPrimitiveScope draw("slArrow", false, m_shader, m_texture);
    if (!draw.Begin(pmPrimitive_TriangleFan, 7))
        return;
    const maMatrix4x4& localToWorld = pmMatrixStack_GetTop();
    maVector3D tipWorld, tailWorld;
    maMatrix4x4_TransformPoint(&tipWorld, localToWorld, m_tip);
    maMatrix4x4_TransformPoint(&tailWorld, localToWorld, m_tail);
    // World z stands in for the viewing direction when no viewport is on the stack.
    maVector3D forward(0.0f, 0.0f, 1.0f);
    if (const pmViewport* viewport = pmViewportStack_GetTop())
        forward = maMatrix4x4_GetAxis(pmViewport_GetCameraMatrix(viewport), 2);
    // Perpendicular to both the view and the arrow. If the arrow points straight along the view,
    // or has no length, this is zero and the shape collapses onto its axis.
    const maVector3D sideWorld =
        slPrim_Normalised(slPrim_Cross(forward, slPrim_Normalised(slPrim_Sub(tipWorld, tailWorld))));
    maVector3D side;
    maMatrix4x4_InverseTransformVector(&side, localToWorld, sideWorld);
    const maVector3D difference = slPrim_Sub(m_tip, m_tail);
    const float length = maVector3D::Length(difference);
    const maVector3D d = slPrim_Normalised(difference);
    const float h = m_headHalfWidth, w = m_shaftHalfWidth, l = m_headLength;
    // The head's share of the length, used as v at its base: a head of 1 on an arrow of 4 gives
    // 0.25. This and the next ratio fall back to 0 instead of dividing by zero.
    const float along = length > 0.0f ? l / length : 0.0f;
    const float across = h != 0.0f ? w / h : 0.0f;
    const maVector3D base = slPrim_Sub(m_tip, slPrim_Scale(d, l));
    // The tip is the hub of the fan, and the other six points must go round the outline in order:
    // head corner, shoulder, tail, then back up the other side. The tail is narrowed to 0.7 of the
    // shaft's half width, 0.28 for 0.4.
    draw.Vertex(m_tip, m_colour, 0.5f, 0.0f);
    draw.Vertex(slPrim_Sub(base, slPrim_Scale(side, h)), m_colour, 0.0f, along);
    draw.Vertex(slPrim_Sub(base, slPrim_Scale(side, w)), m_colour, across, along);
    draw.Vertex(slPrim_Sub(m_tail, slPrim_Scale(side, 0.7f * w)), m_colour, 0.5f, 1.0f);
    draw.Vertex(slPrim_Add(m_tail, slPrim_Scale(side, 0.7f * w)), m_colour, 0.5f, 1.0f);
    draw.Vertex(slPrim_Add(base, slPrim_Scale(side, w)), m_colour, 1.0f - across, along);
    draw.Vertex(slPrim_Add(base, slPrim_Scale(side, h)), m_colour, 1.0f, along);
}

slPlane::slPlane(const maVector3D& normal, float width, float height, uint32_t colour, pmTexture* texture,
                 pmShader* shader)
    : m_normal(normal), m_width(width), m_height(height), m_colour(colour), m_texture(texture), m_shader(shader)
{
}

void slPlane::Render()
{
    slPrimitiveScope draw("slPlane", true, m_shader, m_texture);
    if (!draw.Begin(pmPrimitive_TriangleStrip, 4))
        return;
    // Normalises the member itself, so the stored normal changes on the first draw. A zero normal
    // gives zero tangents, and all four corners fall on the origin.
    m_normal = slPrim_Normalised(m_normal);
    maVector3D first, second;
    slPrimitive_MakeTangents(m_normal, &first, &second);
    // Width runs along the second tangent and height along the first. For normal (0, 1, 0), width
    // 4 and height 2, x is (-2, 0, 0) and y is (0, 0, 1), with corners at plus or minus 2 and 1
    // around the origin.
    const maVector3D x = slPrim_Scale(second, m_width / 2.0f), y = slPrim_Scale(first, m_height / 2.0f);
    draw.Vertex(slPrim_Add(x, y), m_normal, m_colour, 1.0f, 0.0f);
    draw.Vertex(slPrim_Sub(x, y), m_normal, m_colour, 1.0f, 1.0f);
    draw.Vertex(slPrim_Sub(y, x), m_normal, m_colour, 0.0f, 0.0f);
    draw.Vertex(slPrim_Scale(slPrim_Add(x, y), -1.0f), m_normal, m_colour, 0.0f, 1.0f);
}

slCircle::slCircle(float firstRadius, float secondRadius, const maVector3D& normal, uint32_t segments)
    : m_firstRadius(firstRadius), m_secondRadius(secondRadius), m_normal(normal), m_segments(segments)
{
}

void slCircle::Render()
{
    slPrimitiveScope draw("slCircle", false, m_shader, m_texture);
    // Zero segments needs its own test: Begin would accept a count of 1, and t would then be 0 /
    // 0. The extra vertex repeats the starting point at t = 1 to close the strip.
    if (m_segments == 0 || !draw.Begin(pmPrimitive_LineStrip, m_segments + 1))
        return;
    maVector3D first, second;
    // The normal is used as given. It has to be unit length for both radii to hold, since one of
    // the two tangents scales with it.
    slPrimitive_MakeTangents(m_normal, &first, &second);
    for (uint32_t i = 0; i <= m_segments; ++i)
    {
        const float t = float(i) / float(m_segments);
        const maVector3D point = slPrim_Add(slPrim_Scale(second, std::cos(kPrimitiveTwoPi * t) * m_firstRadius),
                                            slPrim_Scale(first, std::sin(kPrimitiveTwoPi * t) * m_secondRadius));
        draw.Vertex(point, m_colour, t, 0.0f);
    }
}

slArc::slArc(const maVector3D& centre, const maVector3D& axis, const maVector3D& startDirection, float angle,
             float angleStep, float radius, uint32_t colour, pmTexture* texture, pmShader* shader)
    : m_centre(centre), m_axis(axis), m_startDirection(slPrim_Normalised(startDirection)), m_angle(angle),
      m_angleStep(angleStep), m_radius(radius), m_colour(colour), m_texture(texture), m_shader(shader)
{
}

void slArc::Render()
{
    slPrimitiveScope draw("slArc", false, m_shader, m_texture);
    // The step is an upper limit: the count is rounded up and the angle divided evenly. Angle 1.0
    // with step 0.3 gives 4 parts of 0.25. A negative angle needs a negative step. The range test
    // below is written as a negated condition so that NaN fails it too, and its upper bound keeps
    // the conversion to an integer in range.
    const float steps = m_angleStep != 0.0f ? std::ceil(m_angle / m_angleStep) : 0.0f;
    // A step of 0, or an arc of no steps, draws nothing.
    if (!(steps >= 1.0f && steps < 65536.0f))
        return;
    const uint32_t count = uint32_t(steps);
    // One vertex for the centre and count + 1 for the rim, as both ends of the arc are included.
    if (!draw.Begin(pmPrimitive_TriangleFan, count + 2))
        return;
    draw.Vertex(m_centre, m_colour, 1.0f, 1.0f);
    const maVector3D rim = slPrim_Scale(m_startDirection, m_radius);
    const maVector3D axis = slPrim_Normalised(m_axis);
    for (uint32_t i = 0; i <= count; ++i)
    {
        maQuaternion rotation;
        // Rotates the original rim vector each time rather than the previous result, so rounding
        // errors do not build up along the arc. A start direction that is not perpendicular to the
        // axis sweeps out a cone.
        maQuaternion_FromAxisAngle(&rotation, maRotationAboutAxis{m_angle / float(count) * float(i), axis});
        maVector3D turned;
        maQuaternion_RotateVector(&turned, rotation, rim);
        draw.Vertex(slPrim_Add(m_centre, turned), m_colour, 1.0f, 1.0f);
    }
}

// ---------------------------------------------------------------------------
// Rounded cube, triangle, grid, bounding shapes

slRoundedCube::slRoundedCube(uint32_t subdivisions, float roundness, const maVector3D& size, uint32_t colour,
                             pmTexture* texture, pmShader* shader)
    : m_subdivisions(subdivisions), m_roundness(roundness), m_size(size), m_colour(colour), m_texture(texture),
      m_shader(shader)
{
}

void slRoundedCube::Render()
{
    // Each face lists its first row of two corners, then its second row, on a cube from -1 to 1.
    // The normal below is computed from this order, so rearranging corners can turn it inwards.
    static const float kCorners[6][4][3] = {
        {{-1, 1, 1}, {1, 1, 1}, {-1, 1, -1}, {1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},     {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
        {{1, -1, -1}, {1, 1, -1}, {1, -1, 1}, {1, 1, 1}},     {{-1, -1, 1}, {-1, 1, 1}, {-1, -1, -1}, {-1, 1, -1}},
    };
    slPrimitiveScope draw("slRoundedCube", true, m_shader, m_texture);
    const uint32_t n = m_subdivisions;
    // Begin would accept 2 * 0 + 2 vertices, so zero subdivisions is caught here.
    if (n == 0)
        return;
    const float r = m_roundness;
    const maVector3D half = slPrim_Scale(m_size, 0.5f);
    for (const auto& face : kCorners)
    {
        const maVector3D first(face[0][0], face[0][1], face[0][2]), second(face[1][0], face[1][1], face[1][2]);
        const maVector3D third(face[2][0], face[2][1], face[2][2]), fourth(face[3][0], face[3][1], face[3][2]);
        const maVector3D normal =
            slPrim_Cross(slPrim_Normalised(slPrim_Sub(first, third)), slPrim_Normalised(slPrim_Sub(second, first)));
        // Finds the grid point on the flat face by blending the four corners, then moves it
        // towards the unit sphere by the roundness. 0 keeps a box and 1 gives an ellipsoid filling
        // the size. At 0.5 the corner (1, 1, 1) goes halfway to (0.577, 0.577, 0.577), about 0.789
        // on each axis, while face centres stay put.
        const auto vertex = [&](uint32_t k, uint32_t j) {
            const float across = float(k) / float(n), down = float(j) / float(n);
            maVector3D top, bottom, p;
            maVector3_Lerp(&top, across, first, second);
            maVector3_Lerp(&bottom, across, third, fourth);
            maVector3_Lerp(&p, down, top, bottom);
            const maVector3D unit = slPrim_Normalised(p);
            const maVector3D moved = slPrim_Add(p, slPrim_Scale(slPrim_Sub(unit, p), r));
            // The negation moves the point to the opposite side of the cube, so the table's +y
            // face is drawn at -y. The normal is negated as well and must stay so, or it would
            // point inwards.
            const maVector3D position = slPrim_Scale(slPrim_Mul(moved, half), -1.0f);
            const maVector3D bent =
                slPrim_Scale(slPrim_Normalised(slPrim_Add(normal, slPrim_Scale(slPrim_Sub(unit, normal), r))), -1.0f);
            draw.Vertex(position, bent, m_colour, across, down);
        };
        for (uint32_t j = 0; j < n; ++j)
        {
            // One strip per row, so n = 4 draws 24 strips of 10 vertices; Begin closes the
            // previous one. Adjacent strips compute their shared row from the same k and j, which
            // gives identical positions and leaves no gaps.
            if (!draw.Begin(pmPrimitive_TriangleStrip, 2 * n + 2))
                return;
            for (uint32_t k = 0; k <= n; ++k)
            {
                vertex(k, j);
                vertex(k, j + 1);
            }
        }
    }
}

slTriangle::slTriangle(const maVector3D& first, const maVector3D& second, const maVector3D& third, uint32_t colour,
                       pmTexture* texture, pmShader* shader)
    : m_corners{first, second, third}, m_colour(colour), m_texture(texture), m_shader(shader)
{
}

void slTriangle::Render()
{
    slPrimitiveScope draw("slTriangle", true, m_shader, m_texture);
    if (!draw.Begin(pmPrimitive_TriangleList, 3))
        return;
    // Follows the corner order by the right-hand rule: (0, 0, 0), (1, 0, 0), (0, 1, 0) gives (0,
    // 0, 1). Corners in a line give a zero normal.
    const maVector3D normal = slPrim_Normalised(
        slPrim_Cross(slPrim_Sub(m_corners[1], m_corners[0]), slPrim_Sub(m_corners[2], m_corners[0])));
    draw.Vertex(m_corners[0], normal, m_colour, 1.0f, 0.0f);
    draw.Vertex(m_corners[1], normal, m_colour, 1.0f, 1.0f);
    draw.Vertex(m_corners[2], normal, m_colour, 0.0f, 0.0f);
}

slGrid::slGrid(float width, float depth, uint32_t divisionsX, uint32_t divisionsZ)
    : m_width(width), m_depth(depth), m_divisionsX(divisionsX), m_divisionsZ(divisionsZ)
{
}

void slGrid::Render()
{
    slPrimitiveScope draw("slGrid", false, m_shader, m_texture);
    // Both divisions are divisors below. There is one line more than there are divisions in each
    // direction, so 10 by 10 takes 44 vertices.
    if (m_divisionsX == 0 || m_divisionsZ == 0 ||
        !draw.Begin(pmPrimitive_LineList, 2 * (m_divisionsX + 1) + 2 * (m_divisionsZ + 1)))
        return;
    const float left = m_centreX - m_width / 2.0f, right = m_centreX + m_width / 2.0f;
    const float near = m_centreZ - m_depth / 2.0f, far = m_centreZ + m_depth / 2.0f;
    // Width 10 with 5 divisions puts lines at -5, -3, -1, 1, 3 and 5 around the centre. The
    // integer index ends the loop, so rounding in the running sum cannot change the number of
    // lines written.
    float x = left;
    for (uint32_t i = 0; i <= m_divisionsX; ++i, x += m_width / float(m_divisionsX))
    {
        draw.Vertex(maVector3D(x, 0.0f, far), m_colour, 0.0f, 0.0f);
        draw.Vertex(maVector3D(x, 0.0f, near), m_colour, 1.0f, 1.0f);
    }
    float z = near;
    for (uint32_t j = 0; j <= m_divisionsZ; ++j, z += m_depth / float(m_divisionsZ))
    {
        draw.Vertex(maVector3D(right, 0.0f, z), m_colour, 0.0f, 0.0f);
        draw.Vertex(maVector3D(left, 0.0f, z), m_colour, 1.0f, 1.0f);
    }
}

slBoundingBox::slBoundingBox(const maVector3D& minimum, const maVector3D& maximum, uint32_t colour,
                             pmTexture* texture, pmShader* shader)
    : m_minimum(minimum), m_maximum(maximum), m_colour(colour), m_shader(shader), m_texture(texture)
{
}

void slBoundingBox::Render()
{
    slPrimitiveScope draw("slBoundingBox", false, m_shader, m_texture);
    // Twelve edges of two vertices: four around each of the two levels and four uprights.
    if (!draw.Begin(pmPrimitive_LineList, 24))
        return;
    const maVector3D& a = m_minimum;
    const maVector3D& b = m_maximum;
    // Corners of one face as (x, z) pairs, in edge order.
    const float ring[4][2] = {{a.x, a.z}, {b.x, a.z}, {b.x, b.z}, {a.x, b.z}};
    // The modulo joins the last corner back to the first, closing the outline at each level.
    for (float y : {a.y, b.y})
        for (int i = 0; i < 4; ++i)
        {
            draw.Vertex(maVector3D(ring[i][0], y, ring[i][1]), m_colour, 0.0f, 0.0f);
            draw.Vertex(maVector3D(ring[(i + 1) % 4][0], y, ring[(i + 1) % 4][1]), m_colour, 1.0f, 1.0f);
        }
    for (const auto& corner : ring)
    {
        draw.Vertex(maVector3D(corner[0], a.y, corner[1]), m_colour, 0.0f, 0.0f);
        draw.Vertex(maVector3D(corner[0], b.y, corner[1]), m_colour, 1.0f, 1.0f);
    }
}

slBoundingSphere::slBoundingSphere(const maVector3D& centre, float radius, uint32_t segments, uint32_t colourXZ,
                                   uint32_t colourXY, uint32_t colourYZ, pmTexture* texture, pmShader* shader)
    : m_centre(centre), m_radius(radius), m_segments(segments), m_colours{colourXZ, colourXY, colourYZ},
      m_shader(shader), m_texture(texture)
{
}

void slBoundingSphere::Render()
{
    slPrimitiveScope draw("slBoundingSphere", false, m_shader, m_texture);
    // One segment would make last zero, and the divisions below use it. Each segment writes three
    // lines, one per circle, hence 6 vertices.
    if (m_segments < 2 || !draw.Begin(pmPrimitive_LineList, 6 * m_segments))
        return;
    const float last = float(m_segments - 1);
    // The circle number selects the plane, XZ, XY or YZ, in the same order as the colours stored
    // by the constructor.
    const auto circlePoint = [&](int circle, float angle) {
        const float c = std::cos(angle) * m_radius, s = std::sin(angle) * m_radius;
        const maVector3D offset = circle == 0 ? maVector3D(c, 0.0f, s)
                                  : circle == 1 ? maVector3D(c, s, 0.0f)
                                                : maVector3D(0.0f, c, s);
        return slPrim_Add(m_centre, offset);
    };
    for (uint32_t i = 0; i < m_segments; ++i)
    {
        const float t0 = float(i) / last, t1 = float(i + 1) / last;
        // The three circles are interleaved in one line list, so they share a single batch
        // although their colours differ.
        for (int circle = 0; circle < 3; ++circle)
        {
            draw.Vertex(circlePoint(circle, kPrimitiveTwoPi * t0), m_colours[circle], t0, 0.0f);
            draw.Vertex(circlePoint(circle, kPrimitiveTwoPi * t1), m_colours[circle], t1, 0.0f);
        }
    }
}
